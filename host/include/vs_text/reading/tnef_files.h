/*
 * tnef_files.h - a TNEF attachment (Outlook's winmail.dat) read as what it
 * carries: the files attached to the message, each an attachment of its
 * own, and the message's body, which is text of the document.
 *
 * A TNEF stream is parsed whole, in memory, once when its document is read
 * and again whenever one of its files is opened; a stream over
 * kMaxTnefStream bytes, a damaged one, one libytnef cannot read, or one
 * with neither a file nor a plain text body stays the one attachment it is.
 */
#ifndef VS_TEXT_READING_TNEF_FILES_H
#define VS_TEXT_READING_TNEF_FILES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vs_text/reading/attachment_source.h"
#include "vs_text/reading/record.h"

namespace vs_text::reading {

constexpr size_t kMaxTnefStream = 256u * 1024 * 1024;

struct TnefExpansion {
    std::vector<AttachmentEntry> files;  // the stream's source with tnefFile set; index 0 (to be numbered)
    std::string body;                    // UTF-8, lines ended by "\n"; "" for none
};

// What the TNEF attachment stream carries, its bytes read from bytes; nothing
// when it is no TNEF attachment (IsTnefPart) or cannot be read as one.
// Throws what bytes.read throws.
std::optional<TnefExpansion> ExpandTnef(const AttachmentEntry &stream, AttachmentReader &bytes);

// The reader of file number file of the TNEF stream that stream gives.
// Throws ReadingError when the stream no longer holds that file.
std::unique_ptr<AttachmentReader> OpenTnefFile(std::unique_ptr<AttachmentReader> stream, int file,
                                               const std::string &name);

}  // namespace vs_text::reading

#endif
