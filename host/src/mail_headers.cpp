/*
 * mail_headers.cpp - encoded words, and header parameters through GMime.
 *
 * Encoded words are decoded here over ICU, not by GMime: GMime drops a
 * malformed word and loses the rest of a value when a character is cut
 * between two base64 words (a common way of folding long subjects), which
 * both must survive.  A value is cut into its encoded words and the text
 * between them; adjacent words in one charset are converted one after the
 * other by one converter, which carries a character cut between two words
 * over to the next and starts afresh after each word that ends whole.
 * The parameters of Content-Type and Content-Disposition (RFC 2231 with
 * charset, language and continuations; RFC 2047 words inside quotes) are
 * GMime's, initialised once per process on first use.
 */
#include "mail_headers.h"

#include <gmime/gmime.h>

#include "ascii_case.h"
#include "header_syntax.h"
#include "part_charset.h"

#include <cassert>
#include <cctype>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vs_text::hostkit::detail {

namespace {

GMimeParserOptions *Options() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    return g_mime_parser_options_get_default();
}

bool IsBase64Text(std::string_view text) {
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
        } else if (padding > 0 || !(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/')) {
            return false;
        }
    }
    return padding <= 2;
}

bool IsQText(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c >= 0x7F || c == '?') return false;
        if (c == '=' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return false;
    }
    return true;
}

// One "=?charset?X?text?=" found in a value.
struct Word {
    size_t begin, end;
    bool wellFormed;  // its text fits its encoding and ICU knows its charset
    std::string icuName;
    char encoding;
    std::string_view text;
};

// Finds the encoded words of a value, in order.
std::vector<Word> FindWords(std::string_view raw) {
    std::vector<Word> words;
    size_t at = 0;
    while ((at = raw.find("=?", at)) != std::string_view::npos) {
        size_t length = EncodedWordLength(raw.substr(at));
        if (length == 0) {
            if (raw.find("?=", at + 2) == std::string_view::npos) break;  // no word can end
            at += 2;
            continue;
        }
        size_t q1 = raw.find('?', at + 2);
        size_t close = at + length - 2;
        std::string_view charset = raw.substr(at + 2, q1 - at - 2);
        char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(raw[q1 + 1])));
        std::string_view text = raw.substr(q1 + 3, close - q1 - 3);
        charset = charset.substr(0, charset.find('*'));  // RFC 2231's language suffix
        bool charsetOk = !charset.empty() && charset.find_first_of(" \t\"()<>@,;:") == std::string_view::npos;
        std::string icuName = charsetOk ? ResolveWordCharset(charset) : std::string();
        bool ok = !icuName.empty() && ((encoding == 'B' && IsBase64Text(text)) || (encoding == 'Q' && IsQText(text)));
        words.push_back({at, close + 2, ok, std::move(icuName), encoding, text});
        at = close + 2;
    }
    return words;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// The bytes a well-formed word's text stands for.
std::string WordBytes(char encoding, std::string_view text) {
    std::string bytes;
    if (encoding == 'B') {
        uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            int v = Base64Value(c);
            if (v < 0) break;  // the padding
            bits = (bits << 6) | static_cast<uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
            }
        }
        return bytes;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes.push_back(' ');
        } else if (text[i] == '=') {
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

bool IsWhiteSpace(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Text outside encoded words: UTF-8 when it is valid UTF-8, else read in
// rawCharset (RFC 6532; then the set the caller knows the message by).
std::string RawText(std::string_view text, const std::string &rawCharset) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    // One decoder per thread for windows-1252 (finish() leaves it as new):
    // raw 8-bit headers are common in old mail, and opening one costs more
    // than reading them.
    thread_local const std::unique_ptr<PartDecoder> ansi = PartDecoder::Open("windows-1252");
    std::unique_ptr<PartDecoder> own;
    PartDecoder *decoder = ansi.get();
    if (rawCharset != "windows-1252" && (own = PartDecoder::Open(rawCharset))) decoder = own.get();
    decoder->put(text, out);
    decoder->finish(out);
    return out;
}

std::string Value(const char *text) { return text ? std::string(text) : std::string(); }

}  // namespace

size_t EncodedWordLength(std::string_view text) {
    if (text.substr(0, 2) != "=?") return 0;
    size_t q1 = text.find('?', 2);
    if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?') return 0;
    size_t close = text.find("?=", q1 + 3);
    return close == std::string_view::npos ? 0 : close + 2;
}

std::string DecodeHeaderText(std::string_view raw, const std::string &rawCharset) {
    if (raw.find("=?") == std::string_view::npos) return RawText(raw, rawCharset);
    std::string out;
    // Adjacent words in one charset: each is decoded on its own (a word of
    // a stateful set such as ISO-2022-JP begins and ends in its initial
    // state), unless a character is cut at its end, which the next word's
    // bytes then complete.
    std::unique_ptr<PartDecoder> decoder;
    const Word *run = nullptr;
    auto flush = [&] {
        if (decoder) decoder->finish(out);
        decoder.reset();
        run = nullptr;
    };
    auto take = [&](const Word &w) {
        if (!decoder) decoder = PartDecoder::Open(w.icuName);
        if (!decoder) return;
        decoder->put(WordBytes(w.encoding, w.text), out);
        if (!decoder->pending()) decoder->finish(out);
    };
    size_t at = 0;
    std::vector<Word> words = FindWords(raw);
    for (const Word &w : words) {
        std::string_view between = raw.substr(at, w.begin - at);
        at = w.end;
        if (!w.wellFormed) {
            flush();
            out += RawText(between, rawCharset);
            out += RawText(raw.substr(w.begin, w.end - w.begin), rawCharset);
            continue;
        }
        // White space between two words is not text.
        if (!(run && IsWhiteSpace(between))) {
            flush();
            out += RawText(between, rawCharset);
        } else if (run->icuName != w.icuName) {
            flush();
        }
        take(w);
        run = &w;
    }
    flush();
    out += RawText(raw.substr(at), rawCharset);
    return out;
}

namespace {

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '+' ||
           c == '.' || c == '_';
}

// Takes a run of token characters (plus '=' in a parameter's value) from the
// front of text.
std::string_view TakeToken(std::string_view &text, bool inValue) {
    size_t n = 0;
    while (n < text.size() && (IsTokenChar(text[n]) || (inValue && text[n] == '='))) ++n;
    std::string_view token = text.substr(0, n);
    text.remove_prefix(n);
    return token;
}

// Spaces and tabs (a folded value keeps the tab that began its next line).
void SkipSpaces(std::string_view &text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// The parameter value at the front of text: a token, or a quoted string of
// printable ASCII without quotes, backslashes or an encoded word's "=?".
std::optional<std::string_view> TakeValue(std::string_view &text) {
    if (text.empty() || text.front() != '"') {
        std::string_view token = TakeToken(text, true);
        if (token.empty()) return std::nullopt;
        return token;
    }
    size_t close = 1;
    while (close < text.size() && text[close] != '"') {
        char c = text[close];
        if (c < ' ' || c > '~' || c == '\\' || (c == '=' && close + 1 < text.size() && text[close + 1] == '?'))
            return std::nullopt;
        ++close;
    }
    if (close == text.size()) return std::nullopt;
    std::string_view quoted = text.substr(1, close - 1);
    text.remove_prefix(close + 1);
    return quoted;
}

// Reads the parameters after a value's type, "; name=value" each, from the
// front of rest; the value of names[k] goes to *slots[k].  False for
// anything else (a stray or a name given twice among names), which GMime is
// left to read.
bool ReadSimpleParameters(std::string_view rest, std::span<const std::string_view> names,
                          std::span<std::string *const> slots) {
    assert(names.size() == slots.size() && names.size() <= 3);
    bool seen[3] = {false, false, false};
    for (;;) {
        SkipSpaces(rest);
        if (rest.empty()) return true;
        if (rest.front() != ';') return false;
        rest.remove_prefix(1);
        SkipSpaces(rest);
        if (rest.empty()) return true;
        std::string_view name = TakeToken(rest, false);
        if (name.empty() || rest.empty() || rest.front() != '=') return false;
        rest.remove_prefix(1);
        std::optional<std::string_view> text = TakeValue(rest);
        if (!text) return false;
        for (size_t k = 0; k < names.size(); ++k) {
            if (!EqualsAsciiLower(name, names[k])) continue;
            if (seen[k]) return false;
            seen[k] = true;
            slots[k]->assign(*text);
        }
    }
}

}  // namespace

// Most values are "type/subtype" and a few parameters of tokens or plain
// quoted strings; those are read here, GMime (thousands of instructions and
// several allocations for each) only for the rest: RFC 2231 names, encoded
// words, comments, escapes, 8-bit bytes, stray spaces or separators, and a
// parameter named twice.  On the values read here both give the same.
std::optional<ContentType> ParseSimpleContentType(std::string_view value) {
    std::string_view rest = value;
    std::string_view media = TakeToken(rest, false);
    if (media.empty() || rest.empty() || rest.front() != '/') return std::nullopt;
    rest.remove_prefix(1);
    std::string_view sub = TakeToken(rest, false);
    if (sub.empty()) return std::nullopt;
    ContentType result;
    // Built in place: a temporary for each piece cost more than the rest of a common value.
    result.type.reserve(media.size() + 1 + sub.size());
    result.type.append(media).append(1, '/').append(sub);
    for (char &c : result.type) c = AsciiLower(c);
    static constexpr std::string_view kNames[3] = {"charset", "name", "boundary"};
    std::string *const slots[3] = {&result.charset, &result.name, &result.boundary};
    if (!ReadSimpleParameters(rest, kNames, slots)) return std::nullopt;
    return result;
}

// The same for Content-Disposition: "attachment; filename=\"x.pdf\"" and
// the like, read here; GMime reads the rest.
std::optional<Disposition> ParseSimpleDisposition(std::string_view value) {
    std::string_view rest = value;
    std::string_view kind = TakeToken(rest, false);
    if (kind.empty()) return std::nullopt;
    Disposition result;
    result.kind = AsciiLower(kind);
    static constexpr std::string_view kNames[1] = {"filename"};
    std::string *const slots[1] = {&result.filename};
    if (!ReadSimpleParameters(rest, kNames, slots)) return std::nullopt;
    return result;
}

namespace {

// True when value holds "%00" or "=00": a NUL that RFC 2231 or an encoded
// word may decode to.
bool MayEncodeNul(std::string_view value) {
    for (size_t at = value.find("00"); at != std::string_view::npos; at = value.find("00", at + 1))
        if (at > 0 && (value[at - 1] == '%' || value[at - 1] == '=')) return true;
    return false;
}

// GMime hands decoded parameters back as C strings, which end at an encoded
// NUL: "ESC%00APE4" would read as "ESC", a name that looks safe.  When the
// value may encode one, it is read again with each "%00" and "=00" as
// "%01" and "=01"; a stand-in byte 01 in what that gives (which the value
// itself encodes nowhere) is the NUL, put back so that the name is seen
// for what it is.  parse reads a value and gives the parameter.
template <class Parse>
std::string WithEncodedNuls(std::string_view value, std::string first, Parse parse) {
    if (!MayEncodeNul(value) || value.find('\x01') != std::string_view::npos ||
        value.find("%01") != std::string_view::npos || value.find("=01") != std::string_view::npos)
        return first;
    std::string marked(value);
    for (size_t at = marked.find("00"); at != std::string::npos; at = marked.find("00", at + 1))
        if (at > 0 && (marked[at - 1] == '%' || marked[at - 1] == '=')) marked[at + 1] = '1';
    std::string second = parse(marked);
    if (second.find('\x01') == std::string::npos) return first;
    for (char &c : second)
        if (c == '\x01') c = '\0';
    return second;
}

}  // namespace

ContentType ParseContentType(std::string_view value) {
    if (std::optional<ContentType> simple = ParseSimpleContentType(value)) return std::move(*simple);
    return ParseContentTypeByGMime(value);
}

ContentType ParseContentTypeByGMime(std::string_view value) {
    std::string copy(value);
    ContentType result;
    GMimeContentType *type = g_mime_content_type_parse(Options(), copy.c_str());
    if (!type) return result;
    const char *media = g_mime_content_type_get_media_type(type);
    const char *sub = g_mime_content_type_get_media_subtype(type);
    // GMime answers application/octet-stream for a value it cannot read;
    // a value with no slash names no type.
    if (media && sub && copy.find('/') != std::string::npos) result.type = AsciiLower(Value(media) + "/" + sub);
    result.charset = Value(g_mime_content_type_get_parameter(type, "charset"));
    result.name = WithEncodedNuls(value, Value(g_mime_content_type_get_parameter(type, "name")),
                                  [](const std::string &marked) { return ParseContentTypeByGMime(marked).name; });
    result.boundary = Value(g_mime_content_type_get_parameter(type, "boundary"));
    g_object_unref(type);
    return result;
}

Disposition ParseDisposition(std::string_view value) {
    if (std::optional<Disposition> simple = ParseSimpleDisposition(value)) return std::move(*simple);
    return ParseDispositionByGMime(value);
}

Disposition ParseDispositionByGMime(std::string_view value) {
    std::string copy(value);
    Disposition result;
    GMimeContentDisposition *disposition = g_mime_content_disposition_parse(Options(), copy.c_str());
    if (!disposition) return result;
    result.kind = AsciiLower(Value(g_mime_content_disposition_get_disposition(disposition)));
    result.filename = WithEncodedNuls(
        value, Value(g_mime_content_disposition_get_parameter(disposition, "filename")),
        [](const std::string &marked) { return ParseDispositionByGMime(marked).filename; });
    g_object_unref(disposition);
    return result;
}

std::string ParseTransferEncoding(std::string_view value) {
    return AsciiLower(TrimIf(value, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }));
}

}  // namespace vs_text::hostkit::detail
