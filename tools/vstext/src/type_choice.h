/*
 * type_choice.h - the file type each file is read as: the one --type names
 * (an id such as 4004, or a display name in any case such as "ascii 8 bit"),
 * or, for "auto", the one the detection rules choose.
 */
#ifndef VSTEXT_TYPE_CHOICE_H
#define VSTEXT_TYPE_CHOICE_H

#include <string>

#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/prefixed_io.h"

namespace vs_text::cli {

struct TypeRequest {
    bool automatic = true;
    int fileId = 0;
    uint32_t charSetId = 0;  // --charset: the set the host kit reads the bytes in; 0 for none
};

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
};

// Throws CommandError for a type the filter does not list, and for a set
// named with --charset and a type that is no 8-bit type.
TypeRequest ParseTypeRequest(const std::string &text, const vs_text::hostkit::FilterLibrary &library,
                             const std::string &charSet = "");

// An error for --charset NAME, or "" for a name it takes: a single-byte set
// ICU knows whose ASCII bytes are ASCII's.
std::string CharSetOptionError(const std::string &name);

TypeChoice ChooseType(const TypeRequest &request, const vs_text::hostkit::FileIo &file,
                      const vs_text::hostkit::FilterLibrary &library);

}  // namespace vs_text::cli

namespace vs_text::cli {

// The object the stream reads for this choice: io itself, or for UTF-16
// without a mark found little-endian an object in holder that presents
// FF FE before io's bytes (holder must outlive the stream).
IoObject *StreamInput(const TypeChoice &choice, IoObject *io, std::unique_ptr<vs_text::hostkit::PrefixedIo> &holder);

}  // namespace vs_text::cli

#endif
