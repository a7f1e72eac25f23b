/*
 * tnef.h - what a TNEF stream (Outlook's winmail.dat, a part of type
 * application/ms-tnef) carries: the files attached to the message and the
 * message's body.
 *
 * The stream is parsed by libytnef, opened when the first TNEF stream is
 * read (a run that meets none does not load it).  Bytes that are no TNEF
 * stream, a damaged one, or a missing library give no contents: the caller
 * keeps the stream as the one file it is.
 */
#ifndef VS_TEXT_HOSTKIT_TNEF_H
#define VS_TEXT_HOSTKIT_TNEF_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vs_text::hostkit {

struct TnefFile {
    std::string name;   // UTF-8: its long file name, else its title; may be empty or unsafe
    std::string bytes;  // the file as it was attached
};

struct TnefContents {
    std::string body;              // the plain text body as UTF-8, "" for none
    std::vector<TnefFile> files;   // in the order of the stream
};

// True when a MIME part of this type (lower case, without parameters) and
// name is a TNEF stream: application/ms-tnef, or a file named winmail.dat
// (any case) as mail programs also send it as application/octet-stream.
bool IsTnefPart(std::string_view contentType, std::string_view name);

// The contents of a TNEF stream; nothing when bytes are no TNEF stream the
// library reads, or libytnef cannot be loaded.
std::optional<TnefContents> ReadTnef(std::string_view bytes);

}  // namespace vs_text::hostkit

#endif
