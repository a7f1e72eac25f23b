/*
 * mail_headers.h - the values of mail header fields: encoded words, and the
 * parameters of Content-Type and Content-Disposition (through GMime).
 * Private to the host kit.
 */
#ifndef VS_TEXT_HOSTKIT_MAIL_HEADERS_H
#define VS_TEXT_HOSTKIT_MAIL_HEADERS_H

#include <optional>
#include <string>
#include <string_view>

namespace vs_text::hostkit::detail {

// The text of an unfolded header value with its encoded words decoded, as
// UTF-8: B and Q words in any charset ICU knows, adjacent words joined
// without the white space between them (a character cut between two words
// is joined first).  A malformed word (bad base64 or Q text, an unknown
// encoding letter or charset) stays as it stands.  Raw 8-bit bytes are read
// as UTF-8 when they are valid UTF-8 (RFC 6532), else in rawCharset (an ICU
// name; windows-1252 when ICU cannot open it).
std::string DecodeHeaderText(std::string_view raw, const std::string &rawCharset = "windows-1252");

// The length of the encoded word "=?charset?X?text?=" that text starts
// with, or 0 when it starts with none.  Only the word's extent is read:
// whether it decodes is DecodeHeaderText's business.
size_t EncodedWordLength(std::string_view text);

struct ContentType {
    std::string type;      // "text/plain", lower case; "" when the value has none
    std::string charset;   // the charset parameter as written, "" for none
    std::string name;      // the name parameter, decoded (RFC 2231 or RFC 2047), UTF-8
    std::string boundary;  // the boundary parameter of a multipart, "" for none
};
ContentType ParseContentType(std::string_view value);
// The common values ("text/plain; charset=utf-8", a quoted boundary) read
// without GMime; nullopt for any other, which ParseContentType gives GMime.
std::optional<ContentType> ParseSimpleContentType(std::string_view value);
// GMime's reading of any value.
ContentType ParseContentTypeByGMime(std::string_view value);

struct Disposition {
    std::string kind;      // "attachment", "inline", ... lower case; "" for none
    std::string filename;  // decoded like ContentType::name
};
Disposition ParseDisposition(std::string_view value);
// The common values ("attachment; filename=\"x.pdf\"") read without GMime;
// nullopt for any other, which ParseDisposition gives GMime.
std::optional<Disposition> ParseSimpleDisposition(std::string_view value);
// GMime's reading of any value.
Disposition ParseDispositionByGMime(std::string_view value);

// An unfolded header value with its white space at both ends removed and
// its transfer-encoding name in lower case ("base64", "quoted-printable").
std::string ParseTransferEncoding(std::string_view value);

}  // namespace vs_text::hostkit::detail

#endif
