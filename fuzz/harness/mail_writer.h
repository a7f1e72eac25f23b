/*
 * mail_writer.h - writes the mail a fuzz input describes, and keeps the
 * bytes of each attachment it wrote, for the mail target's oracle.
 *
 * The description is read from the input as the writer needs it: for each
 * part a kind (text, quoted-printable text, base64 attachment, multipart,
 * forwarded message); for a multipart the form of its Content-Type field
 * (the boundary on any of several folded lines, among other parameters, in
 * any case, quoted or not, or in RFC 2231 sections); for an attachment its
 * bytes, the length of its lines, whether its last group is padded,
 * characters outside the alphabet among its data and a rule after it, and
 * whether a blank line follows it.  Boundaries are unique and never begin
 * one another.
 */
#ifndef VS_TEXT_FUZZ_MAIL_WRITER_H
#define VS_TEXT_FUZZ_MAIL_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace vsfuzz {

struct WrittenMail {
    std::string bytes;                     // the file
    std::vector<std::string> attachments;  // the decoded bytes of each base64 part, in order
    uint64_t seed = 0;                     // for the reader's choices
};

WrittenMail WriteMail(FuzzInput &in);

}  // namespace vsfuzz

#endif
