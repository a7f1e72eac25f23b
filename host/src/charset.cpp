/*
 * charset.cpp - the CharSetDecoder: one stream's codes to UTF-8.
 *
 * Single-byte sets are converted once per stream into a 256-entry table of
 * ready UTF-8 bytes, so the common case is a table look-up.  Double-byte codes
 * are converted on first sight and kept in a 65536-entry table.  ISO-2022-JP
 * goes through ICU byte by byte, since its meaning depends on the escape
 * sequences before it on its line; each line starts in ASCII.  UTF-16 units are paired here.  Every ICU converter
 * is opened with a callback that writes U+FFFD for what it cannot convert.
 */
#include "vs_text/hostkit/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#include <cstring>

#include "utf8.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

namespace {

using detail::kReplacement;

// ICU's to-Unicode error callback: every illegal, unassigned or truncated
// sequence becomes one U+FFFD.
void ReplaceWithFffd(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                      UConverterCallbackReason reason, UErrorCode *err) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    static const UChar kFffd = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kFffd, 1, 0, err);
}

// SI 960, the 7-bit Hebrew set: ASCII with the 27 Hebrew letters, alef to
// tav with the final forms in their alphabetical places, at 0x60 to 0x7A.
char32_t Si960ToUnicode(unsigned byte) {
    if (byte >= 0x60 && byte <= 0x7A) return 0x05D0 + (byte - 0x60);
    return byte < 0x80 ? byte : kReplacement;
}

char32_t AsciiOnly(unsigned byte) { return byte < 0x80 ? byte : kReplacement; }

char *WriteUtf16(const UChar *units, int count, char *out) {
    for (int i = 0; i < count;) {
        UChar32 cp;
        U16_NEXT(units, i, count, cp);
        out += detail::EncodeUtf8(static_cast<char32_t>(cp), out);
    }
    return out;
}

char *WriteFffd(char *out) { return out + detail::EncodeUtf8(kReplacement, out); }

}  // namespace

struct CharSetDecoder::Converter {
    UConverter *cnv = nullptr;
    ~Converter() {
        if (cnv) ucnv_close(cnv);
    }
};

CharSetDecoder::CharSetDecoder(uint32_t charSetId)
    : description_(DescribeCharSet(charSetId)), kind_(description_.kind) {
    replacement_.len = static_cast<uint8_t>(detail::EncodeUtf8(kReplacement, replacement_.bytes));
    if (!description_.icuName.empty()) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter *cnv = ucnv_open(description_.icuName.c_str(), &err);
        if (U_SUCCESS(err) && cnv) {
            ucnv_setToUCallBack(cnv, ReplaceWithFffd, nullptr, nullptr, nullptr, &err);
            converter_ = std::make_unique<Converter>();
            converter_->cnv = cnv;
        } else {
            kind_ = CharSetKind::Unknown;  // this ICU lacks the set: ASCII only
        }
    }
    if (kind_ == CharSetKind::DoubleByte) pairs_ = std::make_unique<Glyph[]>(0x10000);
    buildByteTable();
}

CharSetDecoder::~CharSetDecoder() = default;

// The code 0 never stands for a character of the file: the Unicode readers
// send it for malformed input, the others never send it.  It becomes U+FFFD.
void CharSetDecoder::buildByteTable() {
    for (unsigned b = 0; b < 256; ++b) {
        Glyph &g = bytes_[b];
        if (b == 0) {
            g = replacement_;
        } else if (kind_ == CharSetKind::Unknown) {
            g.len = static_cast<uint8_t>(detail::EncodeUtf8(AsciiOnly(b), g.bytes));
        } else if (description_.id == VW_CS_SI960) {
            g.len = static_cast<uint8_t>(detail::EncodeUtf8(Si960ToUnicode(b), g.bytes));
        } else if (converter_ && kind_ != CharSetKind::Iso2022Jp) {
            char byte = static_cast<char>(b);
            g = convertBytes(&byte, 1);
        }
    }
}

// Converts one complete code (one or two bytes) with the stream's converter.
CharSetDecoder::Glyph CharSetDecoder::convertBytes(const char *bytes, int count) {
    UConverter *cnv = converter_->cnv;
    ucnv_reset(cnv);
    UChar units[8];
    UChar *target = units;
    const char *source = bytes;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(cnv, &target, units + 8, &source, bytes + count, nullptr, true, &err);
    int n = static_cast<int>(target - units);
    if (U_FAILURE(err) || n == 0) return replacement_;
    Glyph g;
    for (int i = 0; i < n;) {
        UChar32 cp;
        U16_NEXT(units, i, n, cp);
        // ICU gives the bytes a set leaves undefined (0x81 in windows-1252,
        // 0x80 in code page 949) the C1 control of the same number, so that
        // they survive a round trip; in text they are no character at all.
        if (cp >= 0x80 && cp <= 0x9F) return replacement_;
        char utf8[4];
        int len = detail::EncodeUtf8(static_cast<char32_t>(cp), utf8);
        if (g.len + len > static_cast<int>(sizeof g.bytes)) return replacement_;
        std::memcpy(g.bytes + g.len, utf8, static_cast<size_t>(len));
        g.len = static_cast<uint8_t>(g.len + len);
    }
    return g;
}

char *CharSetDecoder::putSlow(uint32_t code, char *out) {
    switch (kind_) {
    case CharSetKind::Utf16: return putUtf16(code, out);
    case CharSetKind::DoubleByte: return putDoubleByte(code, out);
    case CharSetKind::Iso2022Jp: return putIso2022(code, out);
    default: break;
    }
    std::memcpy(out, &bytes_[code & 0xFF], sizeof(Glyph));
    return out + bytes_[code & 0xFF].len;
}

char *CharSetDecoder::putUtf16(uint32_t unit, char *out) {
    if (pendingHigh_ != 0) {
        uint32_t high = pendingHigh_;
        pendingHigh_ = 0;
        if (U16_IS_TRAIL(unit))
            return out + detail::EncodeUtf8(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(high, unit)), out);
        out = WriteFffd(out);
    }
    if (U16_IS_LEAD(unit)) {
        pendingHigh_ = unit;
        return out;
    }
    return out + detail::EncodeUtf8(unit == 0 ? kReplacement : static_cast<char32_t>(unit), out);
}

char *CharSetDecoder::putDoubleByte(uint32_t code, char *out) {
    Glyph &g = code <= 0xFF ? bytes_[code] : pairs_[code];
    if (g.len == 0) {
        const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        g = convertBytes(pair, 2);
    }
    std::memcpy(out, &g, sizeof g);
    return out + g.len;
}

// One byte of ISO-2022-JP; the converter keeps the escape state between calls.
char *CharSetDecoder::putIso2022(uint32_t code, char *out) {
    if (code == 0 || code > 0xFF || !converter_) return WriteFffd(out);
    char byte = static_cast<char>(code);
    UChar units[8];
    UChar *target = units;
    const char *source = &byte;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(converter_->cnv, &target, units + 8, &source, &byte + 1, nullptr, false, &err);
    return WriteUtf16(units, static_cast<int>(target - units), out);
}

char *CharSetDecoder::endRun(char *out) {
    if (pendingHigh_ == 0) return out;
    pendingHigh_ = 0;
    return WriteFffd(out);
}

char *CharSetDecoder::endLine(char *out) {
    out = endRun(out);
    return kind_ == CharSetKind::Iso2022Jp ? flushIso2022(out) : out;
}

char *CharSetDecoder::finish(char *out) { return endLine(out); }

// Converts what the ISO-2022-JP converter still holds (a partial escape or a
// lone byte of a double-byte code becomes U+FFFD) and returns it to ASCII.
char *CharSetDecoder::flushIso2022(char *out) {
    if (!converter_) return out;
    UChar units[8];
    UChar *target = units;
    const char nothing = 0;
    const char *source = &nothing;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(converter_->cnv, &target, units + 8, &source, &nothing, nullptr, true, &err);
    ucnv_reset(converter_->cnv);
    return WriteUtf16(units, static_cast<int>(target - units), out);
}

void CharSetDecoder::put(uint32_t code, std::string &out) {
    char bytes[kMaxBytesPerCode];
    out.append(bytes, static_cast<size_t>(put(code, bytes) - bytes));
}

void CharSetDecoder::endLine(std::string &out) {
    char bytes[kMaxBytesPerCode];
    out.append(bytes, static_cast<size_t>(endLine(bytes) - bytes));
}

void CharSetDecoder::endRun(std::string &out) {
    char bytes[kMaxBytesPerCode];
    out.append(bytes, static_cast<size_t>(endRun(bytes) - bytes));
}

void CharSetDecoder::finish(std::string &out) {
    char bytes[kMaxBytesPerCode];
    out.append(bytes, static_cast<size_t>(finish(bytes) - bytes));
}

}  // namespace vs_text::hostkit
