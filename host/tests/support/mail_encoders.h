/*
 * mail_encoders.h - base64 and uuencode writers for building test mails,
 * for the tests of the host kit and of vstext.  They are written from the
 * encodings' definitions, apart from anything the filter has, so an
 * extraction test compares the filter's decoding with an independent
 * encoding.
 */
#ifndef VS_TEXT_HOST_TEST_MAIL_ENCODERS_H
#define VS_TEXT_HOST_TEST_MAIL_ENCODERS_H

#include <string>
#include <vector>

namespace vs_text::test {

// Base64 in lines of 76 characters, each ended by CRLF ("\r\n") or LF.
std::string Base64Lines(const std::string &bytes, const std::string &lineEnd = "\n");

// The data lines of uuencode (45 bytes a line, '`' for the value 0), without
// the begin and end lines, each ended by lineEnd.
std::vector<std::string> UuencodeLines(const std::string &bytes);
// A whole uuencoded block: "begin 644 NAME", the data lines, "`", "end".
std::string UuencodeBlock(const std::string &bytes, const std::string &name, const std::string &lineEnd = "\n");

// A file attached in a TNEF stream: its 8.3 title (attAttachTitle), its
// long name as a MAPI property ("" for none) and its bytes.
struct TnefAttachment {
    std::string title;
    std::string longName;
    std::string data;
};

// A TNEF stream (winmail.dat) as Outlook writes one: the signature, the
// message's version, OEM code page, class and plain text body, then each
// attachment's rendering, title, data and (with a long name) properties;
// every attribute with its checksum.
std::string TnefStream(const std::string &body, const std::vector<TnefAttachment> &attachments,
                       unsigned codePage = 1252);

// Bytes 0..255 repeated to the given length, with a twist so that no block
// of 256 equals the next.
std::string SampleBytes(size_t length, unsigned seed = 1);

}  // namespace vs_text::test

#endif
