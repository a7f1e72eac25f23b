/*
 * charset.cpp - the CharSetDecoder: one stream's codes to UTF-8.
 *
 * Single-byte sets are converted once per process into a 256-entry table of
 * ready UTF-8 bytes, so the common case is a table look-up.  Double-byte codes
 * are converted on first sight and kept in a 65536-entry table, also one per
 * process and set: decoders on many threads fill it at once, each entry with
 * one atomic store of the same value, so no lock is taken after the first
 * look-up.  ISO-2022-JP
 * goes through ICU byte by byte, since its meaning depends on the escape
 * sequences before it on its line; each line starts in ASCII.  UTF-16 units are paired here.  Every ICU converter
 * writes U+FFFD for what it cannot convert.
 */
#include "vs_text/hostkit/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "icu_converter.h"
#include "utf8.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

namespace {

using detail::kReplacement;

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

// The combining accents of Latin letters, which windows-1258 sends after
// the letter they belong to.
bool IsLatinAccent(char16_t c) { return c >= 0x0300 && c <= 0x036F; }

// The character a byte's UTF-8 bytes hold, when it is one of the BMP.
char16_t UnitOfGlyph(const char *bytes, uint8_t len) {
    auto b = [bytes](int i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    if (len == 1) return static_cast<char16_t>(b(0));
    if (len == 2) return static_cast<char16_t>((b(0) & 0x1F) << 6 | (b(1) & 0x3F));
    if (len == 3) return static_cast<char16_t>((b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F));
    return u'\uFFFD';
}

}  // namespace

// SI 960: the 27 Hebrew letters, alef to tav with the final forms in their
// alphabetical places, at 0x60 to 0x7A.
char32_t Si960ToUnicode(unsigned byte) {
    if (byte >= 0x60 && byte <= 0x7A) return 0x05D0 + (byte - 0x60);
    return byte < 0x80 ? byte : kReplacement;
}

struct CharSetDecoder::Converter {
    detail::IcuConverter cnv;  // null when ICU lacks the set
};

namespace {

// Every UTF-16 unit as its UTF-8 bytes, one to three from the lowest byte
// (the order a little-endian copy writes them), and their count in the top
// byte; 0 for the unit 0 and the surrogates, which take the general put.
// Made when the library is compiled.
constexpr std::array<uint32_t, 0x10000> UnitTable() {
    std::array<uint32_t, 0x10000> table{};
    // The bit layout of detail::EncodeUtf8, spelled out: through that call
    // and a loop over its bytes, the 65,536 steps exceed clang's limit on
    // constant evaluation.  The test of every unit against ICU holds both.
    for (uint32_t u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        if (u < 0x80)
            table[u] = 1u << 24 | u;
        else if (u < 0x800)
            table[u] = 2u << 24 | (0x80 | (u & 0x3F)) << 8 | (0xC0 | u >> 6);
        else
            table[u] = 3u << 24 | (0x80 | (u & 0x3F)) << 16 | (0x80 | ((u >> 6) & 0x3F)) << 8 | (0xE0 | u >> 12);
    }
    return table;
}
constexpr std::array<uint32_t, 0x10000> kUnitTable = UnitTable();
// What a decoder looks units up in while a high surrogate waits: every unit
// then takes the general put, which pairs it or replaces the surrogate.
// Never written; not const, so that it lies in .bss and costs neither the
// library's size nor memory until read (one shared zero page then).
uint32_t noUnits[0x10000];
static_assert(kUnitTable[0xE9] == (2u << 24 | 0xA9C3) && kUnitTable[0x20AC] == (3u << 24 | 0xAC82E2));
// The packed forms (these, and the Glyphs of the pairs) are copied as they
// lie in memory, their length read from the top byte.
static_assert(std::endian::native == std::endian::little);

}  // namespace

// The tables of one set, built on first use and kept to the end of the
// process.  Never changed once published, but for the pairs' atomic entries.
struct CharSetDecoder::Tables {
    CharSetKind kind;  // Unknown when this ICU lacks the set
    std::array<Glyph, 256> bytes{};
    std::array<char16_t, 256> units{};  // Composing only: the byte values as UTF-16
    std::unique_ptr<std::atomic<uint64_t>[]> pairs;  // DoubleByte only
};

namespace {

// Converts one complete code (one or two bytes) into at most seven UTF-8
// bytes; false when it is no character.
bool ConvertCode(UConverter *cnv, const char *bytes, int count, char out[7], uint8_t *len) {
    ucnv_reset(cnv);
    UChar units[8];
    UChar *target = units;
    const char *source = bytes;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(cnv, &target, units + 8, &source, bytes + count, nullptr, true, &err);
    int n = static_cast<int>(target - units);
    if (U_FAILURE(err) || n == 0) return false;
    *len = 0;
    for (int i = 0; i < n;) {
        UChar32 cp;
        U16_NEXT(units, i, n, cp);
        // ICU gives the bytes a set leaves undefined (0x81 in windows-1252,
        // 0x80 in code page 949) the C1 control of the same number, so that
        // they survive a round trip; in text they are no character at all.
        if (cp >= 0x80 && cp <= 0x9F) return false;
        char utf8[4];
        int length = detail::EncodeUtf8(static_cast<char32_t>(cp), utf8);
        if (*len + length > 7) return false;
        std::memcpy(out + *len, utf8, static_cast<size_t>(length));
        *len = static_cast<uint8_t>(*len + length);
    }
    return true;
}

}  // namespace

// The shared tables of a set, built under the lock on first use.  The code 0
// never stands for a character of the file: the Unicode readers send it for
// malformed input, the others never send it.  It becomes U+FFFD.
const CharSetDecoder::Tables &CharSetDecoder::TablesOf(const CharSetDescription &set) {
    static std::mutex lock;
    static std::unordered_map<uint32_t, std::unique_ptr<Tables>> built;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<Tables> &slot = built[set.id];
    if (slot) return *slot;
    auto tables = std::make_unique<Tables>();
    tables->kind = set.kind;
    std::unique_ptr<Converter> converter;
    if (!set.icuName.empty()) {
        converter = std::make_unique<Converter>();
        converter->cnv = detail::OpenIcuConverter(set.icuName.c_str());
        if (!converter->cnv) tables->kind = CharSetKind::Unknown;
    }
    for (unsigned b = 0; b < 256; ++b) {
        Glyph &g = tables->bytes[b];
        g = kReplacementGlyph;
        if (b == 0) continue;
        if (tables->kind == CharSetKind::Unknown) {
            g.len = static_cast<uint8_t>(detail::EncodeUtf8(AsciiOnly(b), g.bytes));
        } else if (set.id == VW_CS_SI960) {
            g.len = static_cast<uint8_t>(detail::EncodeUtf8(Si960ToUnicode(b), g.bytes));
        } else if (converter && tables->kind != CharSetKind::Iso2022Jp) {
            const char byte = static_cast<char>(b);
            Glyph converted;
            if (ConvertCode(converter->cnv.get(), &byte, 1, converted.bytes, &converted.len)) g = converted;
        }
    }
    // A set with accents that follow their letter composes them.
    if (tables->kind == CharSetKind::SingleByte && converter) {
        for (unsigned b = 0; b < 256; ++b) {
            tables->units[b] = UnitOfGlyph(tables->bytes[b].bytes, tables->bytes[b].len);
            if (IsLatinAccent(tables->units[b])) tables->kind = CharSetKind::Composing;
        }
    }
    if (tables->kind == CharSetKind::DoubleByte) {
        // No pair code is below 0x100 (its first byte would be 0): those
        // entries hold the single bytes, so that one look-up serves both.
        tables->pairs = std::make_unique<std::atomic<uint64_t>[]>(0x10000);
        for (unsigned b = 0; b < 256; ++b) {
            uint64_t packed;
            std::memcpy(&packed, &tables->bytes[b], sizeof packed);
            tables->pairs[b].store(packed, std::memory_order_relaxed);
        }
    }
    slot = std::move(tables);
    return *slot;
}

CharSetDecoder::CharSetDecoder(uint32_t charSetId) : description_(DescribeCharSet(charSetId)) {
    const Tables &tables = TablesOf(description_);
    kind_ = tables.kind;
    bytes_ = tables.bytes.data();
    pairs_ = tables.pairs.get();
    byteUnits_ = tables.units.data();
    if (kind_ == CharSetKind::Utf16) units_ = kUnitTable.data();
    // ISO-2022-JP converts every byte with the stream's own converter.
    if (kind_ == CharSetKind::Iso2022Jp) openConverter();
}

CharSetDecoder::~CharSetDecoder() = default;

std::unique_ptr<CharSetDecoder> CharSetDecoder::ByteCopier() {
    static const std::array<Glyph, 256> kIdentity = [] {
        std::array<Glyph, 256> table{};
        for (unsigned i = 0; i < 256; ++i) {
            table[i].bytes[0] = static_cast<char>(i);
            table[i].len = 1;
        }
        return table;
    }();
    auto decoder = std::make_unique<CharSetDecoder>(VW_CS_UNKNOWN);
    decoder->kind_ = CharSetKind::SingleByte;
    decoder->bytes_ = kIdentity.data();
    return decoder;
}

bool CharSetDecoder::openConverter() {
    if (converter_) return converter_->cnv != nullptr;
    converter_ = std::make_unique<Converter>();
    converter_->cnv = detail::OpenIcuConverter(description_.icuName.c_str());
    return converter_->cnv != nullptr;
}

char *CharSetDecoder::putSlow(uint32_t code, char *out) {
    switch (kind_) {
    case CharSetKind::Utf16: return putUtf16(code, out);
    case CharSetKind::DoubleByte: {
        char *end = tryPutPair(code, out);
        return end ? end : putNewPair(code & 0xFFFF, out);
    }
    case CharSetKind::Iso2022Jp: return putIso2022(code, out);
    case CharSetKind::Composing: return putComposing(code, out);
    default: return putByte(code, out);
    }
}

bool CharSetDecoder::tableServes(const void *table) const {
    return table == directTable() || (kind_ == CharSetKind::Utf16 && table == noUnits);
}

void CharSetDecoder::setPendingHigh(uint32_t high) {
    pendingHigh_ = high;
    units_ = high != 0 ? noUnits : kUnitTable.data();
}

char *CharSetDecoder::putUtf16(uint32_t unit, char *out) {
    if (pendingHigh_ != 0) {
        uint32_t high = pendingHigh_;
        setPendingHigh(0);
        if (U16_IS_TRAIL(unit))
            return out + detail::EncodeUtf8(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(high, unit)), out);
        out = WriteFffd(out);
    }
    if (U16_IS_LEAD(unit)) {
        setPendingHigh(unit);
        return out;
    }
    return out + detail::EncodeUtf8(unit == 0 ? kReplacement : static_cast<char32_t>(unit), out);
}

// A double-byte code seen for the first time in this process.
char *CharSetDecoder::putNewPair(uint32_t code, char *out) {
    Glyph g = kReplacementGlyph;
    const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    Glyph converted;
    if (openConverter() && ConvertCode(converter_->cnv.get(), pair, 2, converted.bytes, &converted.len))
        g = converted;
    uint64_t packed;
    std::memcpy(&packed, &g, sizeof packed);
    pairs_[code].store(packed, std::memory_order_relaxed);
    return copy(g, out);
}

// One byte of ISO-2022-JP; the converter keeps the escape state between calls.
char *CharSetDecoder::putIso2022(uint32_t code, char *out) {
    if (code == 0 || code > 0xFF || !openConverter()) return WriteFffd(out);
    char byte = static_cast<char>(code);
    UChar units[8];
    UChar *target = units;
    const char *source = &byte;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(converter_->cnv.get(), &target, units + 8, &source, &byte + 1, nullptr, false, &err);
    return WriteUtf16(units, static_cast<int>(target - units), out);
}

// A letter waits for the accents after it; an accent joins the letters
// before it, up to kComposingUnits of them, and the run is written in NFC
// when the next letter, the line's end or a tab comes.
char *CharSetDecoder::putComposing(uint32_t code, char *out) {
    const char16_t unit = code <= 0xFF && code != 0 ? byteUnits_[code] : u'\uFFFD';
    if (!IsLatinAccent(unit) || composingLength_ == kComposingUnits) out = flushComposing(out);
    composing_[composingLength_++] = unit;
    return out;
}

char *CharSetDecoder::flushComposing(char *out) {
    if (composingLength_ == 0) return out;
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&err);
    UChar composed[kComposingUnits];
    int32_t n = U_SUCCESS(err) ? unorm2_normalize(nfc, reinterpret_cast<const UChar *>(composing_), composingLength_,
                                                   composed, kComposingUnits, &err)
                               : 0;
    // Composition never lengthens these runs; one that would is written as it stands.
    if (U_FAILURE(err) || n <= 0 || n > static_cast<int32_t>(kComposingUnits))
        out = WriteUtf16(reinterpret_cast<const UChar *>(composing_), composingLength_, out);
    else
        out = WriteUtf16(composed, n, out);
    composingLength_ = 0;
    return out;
}

char *CharSetDecoder::endRun(char *out) {
    out = flushComposing(out);
    if (pendingHigh_ == 0) return out;
    setPendingHigh(0);
    return WriteFffd(out);
}

char *CharSetDecoder::endLineSlowly(char *out) {
    out = endRun(out);
    return kind_ == CharSetKind::Iso2022Jp ? flushIso2022(out) : out;
}

char *CharSetDecoder::finish(char *out) { return endLine(out); }

// Converts what the ISO-2022-JP converter still holds (a partial escape or a
// lone byte of a double-byte code becomes U+FFFD) and returns it to ASCII.
char *CharSetDecoder::flushIso2022(char *out) {
    if (!openConverter()) return out;
    UChar units[8];
    UChar *target = units;
    const char nothing = 0;
    const char *source = &nothing;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(converter_->cnv.get(), &target, units + 8, &source, &nothing, nullptr, true, &err);
    ucnv_reset(converter_->cnv.get());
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
