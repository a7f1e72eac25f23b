/*
 * type_choice.h - the file type each file is read as: the one --type names
 * (an id such as 4004, or a display name in any case such as "ascii 8 bit"),
 * or, for "auto", the one the detection rules choose.  The choice is a
 * struct so that it can carry more than the type (a character set).
 */
#ifndef VS_TEXT_READING_TYPE_CHOICE_H
#define VS_TEXT_READING_TYPE_CHOICE_H

#include <memory>
#include <string>

#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/prefixed_io.h"

namespace vs_text::reading {

// What --type asked for.
struct TypeRequest {
    bool automatic = true;   // auto: detection chooses
    int fileId = 0;          // otherwise the type given
    uint32_t charSetId = 0;  // --charset: the set the host kit reads the bytes in; 0 for none
    std::string reason{};    // a type the reading route gives: why; "" for --type or --charset
};

// The type a file is read as, and why.
struct TypeChoice {
    int fileId = 0;
    std::string name;    // the display name
    std::string reason;  // why: "given with --type" or the detection's reason
    // UTF-16 found little-endian without a byte-order mark: the stream reads
    // the file through an object that presents FF FE first.
    bool littleEndianWithoutMark = false;
    // A single-byte set no type names that the host kit reads the bytes in
    // (an id of NamedCharSetId; the stream is converted in it), or 0 for
    // the set the filter reports for the type.
    uint32_t charSetId = 0;
    int runnerUpId = 0;           // the reading detection weighed second; 0 when none
    std::string runnerUpName{};
    std::string runnerUpReason{};
    std::string binary{};         // detection found binary data: why ("ELF executable"); "" for text
};

// Throws ReadingError for a type the filter does not list, and for a set
// named with --charset and a type that is no 8-bit type.
TypeRequest ParseTypeRequest(const std::string &text, const vs_text::hostkit::FilterLibrary &library,
                             const std::string &charSet = "");

// An error for --charset NAME, or "" for a name it takes: a single-byte set
// ICU knows whose ASCII bytes are ASCII's.
std::string CharSetOptionError(const std::string &name);

// The type a file is read as: the one requested, or the one detection
// chooses from its first bytes.  Throws FileError when they cannot be read.
TypeChoice ChooseType(const TypeRequest &request, const vs_text::hostkit::FileIo &file,
                      const vs_text::hostkit::FilterLibrary &library);

// The choice for a type given by id, with the reason given.
TypeChoice GivenType(int fileId, std::string reason, const vs_text::hostkit::FilterLibrary &library);

// The object the stream reads for this choice: io itself, or for UTF-16
// without a mark found little-endian an object in holder that presents
// FF FE before io's bytes (holder must outlive the stream).
IoObject *StreamInput(const TypeChoice &choice, IoObject *io, std::unique_ptr<vs_text::hostkit::PrefixedIo> &holder);

}  // namespace vs_text::reading

#endif
