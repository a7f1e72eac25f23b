/*
 * charset.h - turning the filter's character codes into UTF-8.
 *
 * The filter reports the character set of a stream as a 32-bit id (the
 * FilterInfo the open fills) and then sends characters as codes in that set:
 * byte values, double-byte codes (lead * 256 + trail), UTF-16 code units or
 * EBCDIC bytes.  A CharSetDecoder holds what one stream needs to convert them:
 * a 256-entry table of ready UTF-8 bytes (single-byte sets, EBCDIC, the 7-bit
 * Hebrew set) and a lazily filled table of double-byte codes, both built once
 * per process for each set and shared by every decoder of it; the pending
 * high surrogate of UTF-16, or the escape state of ISO-2022-JP.  The conversions
 * come from ICU, except the 7-bit Hebrew set SI 960, which ICU lacks and which
 * is a small table of our own.  Anything that does not convert becomes U+FFFD.
 */
#ifndef VS_TEXT_HOSTKIT_CHARSET_H
#define VS_TEXT_HOSTKIT_CHARSET_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vs_text::hostkit {

enum class CharSetKind {
    SingleByte,  // one byte, one character (8-bit sets, 7-bit sets, EBCDIC)
    DoubleByte,  // a code above 0xFF is a lead and a trail byte
    Utf16,       // UTF-16 code units
    Iso2022Jp,   // bytes with escape sequences that switch sets
    Composing,   // one byte, one character, some of them accents that follow their letter
                 // (windows-1258): the pair becomes one character, as text in NFC has it
    Unknown      // an id we have no table for: ASCII, everything else U+FFFD
};

// What a character-set id names.
struct CharSetDescription {
    uint32_t id = 0;
    CharSetKind kind = CharSetKind::Unknown;
    std::string name;     // for people: "windows-1252", "EBCDIC 273", ...
    std::string icuName;  // the ICU converter, empty when ICU is not used
};

CharSetDescription DescribeCharSet(uint32_t charSetId);

// Character-set ids of the host kit's own, for text that the filter passes
// on as byte values (any 8-bit type) in a single-byte set that no type
// names: Greek, Turkish, Baltic, Thai, ISO-8859-5 ...  A decoder of such an
// id reads the bytes in the set ICU has of that name.  The ids have all of
// bits 28-31 set and count the sets named so far in this process: they are
// valid in this process only, and the same name always gives the same id.
constexpr uint32_t kNamedCharSetFamily = 0xF0000000u;

// The id of the set ICU knows by this name or alias (in any case:
// "ISO-8859-7", "cp1253", "koi8-u"), or 0 with why set when ICU has no such
// set or it is not one that an 8-bit type can carry: a set of more than one
// byte a character, or one whose ASCII letters, digits, space and line ends
// are not ASCII's (EBCDIC, the 7-bit national sets).
uint32_t NamedCharSetId(std::string_view name, std::string *why = nullptr);
// True for an id NamedCharSetId gave.
constexpr bool IsNamedCharSet(uint32_t id) { return (id & kNamedCharSetFamily) == kNamedCharSetFamily; }

// A byte of SI 960, the 7-bit Hebrew set (ASCII with the Hebrew letters in
// place of the small letters), as a character; U+FFFD above 0x7F.
char32_t Si960ToUnicode(unsigned byte);

// Converts the codes of one stream to UTF-8.  Not thread-safe; one per stream
// (decoders of one set on many threads share its tables safely).
//
// The pointer forms write at out, which must have kMaxBytesPerCode bytes of
// room, and return the end of what they wrote: the common case, a table
// look-up, is then one fixed-size copy.  The string forms append.
class CharSetDecoder {
public:
    static constexpr size_t kMaxBytesPerCode = 32;

    explicit CharSetDecoder(uint32_t charSetId);
    // A decoder that gives each code 0 to 0xFF back as that one byte, not
    // as UTF-8: for a host that reads a single-byte stream's bytes itself
    // (the mail view, which learns their charset from the mail) through
    // the document's direct character routine.
    static std::unique_ptr<CharSetDecoder> ByteCopier();
    ~CharSetDecoder();
    CharSetDecoder(const CharSetDecoder &) = delete;
    CharSetDecoder &operator=(const CharSetDecoder &) = delete;

    // One code (only its low 16 bits count).
    char *put(uint32_t code, char *out) {
        if (kind_ == CharSetKind::SingleByte || kind_ == CharSetKind::Unknown) return putByte(code, out);
        return putSlow(code, out);
    }

    // The common cases for a caller that knows the kind() and calls the form
    // of its kind only: no test of the kind, inline, and no call, so that the
    // caller's own path stays free of calls too.  The try forms return null
    // when the code needs the general put (a double-byte code not converted
    // yet; a UTF-16 unit that is 0, a surrogate or follows a high surrogate).
    //   putByte: SingleByte and Unknown; tryPutPair: DoubleByte; tryPutUnit: Utf16.
    char *putByte(uint32_t code, char *out) const { return PutByteFrom(bytes_, code, out); }
    char *tryPutPair(uint32_t code, char *out) const { return TryPutPairFrom(pairs_, code, out); }
    // The table putByte (SingleByte, Unknown), tryPutPair (DoubleByte) or
    // tryPutUnit (Utf16) reads, and the three forms that read it given, for
    // a caller that keeps the table beside its buffer: a code then costs one
    // dependent load less than through the decoder, which shows in the time
    // of every character.  The table lives as long as the decoder and does
    // not move; null for ISO-2022-JP.  A UTF-16 decoder switches tables
    // while a high surrogate waits: a caller asks again after every general
    // put.  A copy kept past the end of a line or run may still be the
    // waiting table (tableServes says whether a copy is still sound).
    const void *directTable() const {
        if (kind_ == CharSetKind::SingleByte || kind_ == CharSetKind::Unknown) return bytes_;
        if (kind_ == CharSetKind::DoubleByte) return pairs_;
        return kind_ == CharSetKind::Utf16 ? units_ : nullptr;
    }
    // Whether a copy of directTable() still converts as this decoder would:
    // it is the table, or the table of a waiting high surrogate, whose zeros
    // only send every unit to the general put (which then pairs it, or
    // replaces the surrogate, as the decoder's state says).
    bool tableServes(const void *table) const;
    static char *PutByteFrom(const void *bytes, uint32_t code, char *out) {
        code &= 0xFFFF;
        return copy(code <= 0xFF ? static_cast<const Glyph *>(bytes)[code] : kReplacementGlyph, out);
    }
    static char *TryPutPairFrom(const void *pairs, uint32_t code, char *out) {
        // One look-up for single bytes and pairs alike, with no test between
        // them: text that mixes the two (Japanese with ASCII words) would
        // mispredict such a test at every change.
        const uint64_t packed =
            static_cast<const std::atomic<uint64_t> *>(pairs)[code & 0xFFFF].load(std::memory_order_relaxed);
        if (packed == 0) return nullptr;
        std::memcpy(out, &packed, sizeof packed);
        return out + (packed >> 56);  // the length, the Glyph's last byte
    }
    char *tryPutUnit(uint32_t unit, char *out) const { return TryPutUnitFrom(units_, unit, out); }
    static char *TryPutUnitFrom(const void *units, uint32_t unit, char *out) {
        // A table look-up, not a test of the unit's range: prose that mixes
        // ASCII with accented letters and punctuation would mispredict such
        // a test at every change between one, two and three bytes.  While a
        // high surrogate waits, units_ is a table of zeros, so no test of
        // pendingHigh_ is needed here either.
        const uint32_t packed = static_cast<const uint32_t *>(units)[unit & 0xFFFF];
        if (packed == 0) return nullptr;
        std::memcpy(out, &packed, sizeof packed);
        return out + (packed >> 24);
    }

    // Ends a line: a half-finished UTF-16 pair, and an unfinished escape or
    // double-byte code of ISO-2022-JP, become U+FFFD, and ISO-2022-JP starts
    // the next line in ASCII, as each line of such text must end in ASCII.
    // The filter does not pass the line-end bytes on, so without the reset
    // the escape that closes one line and the one that opens the next would
    // meet, which ICU rightly rejects.
    char *endLine(char *out) {
        // Inline for the common case, nothing pending: it is asked at every line.
        return pendingHigh_ == 0 && composingLength_ == 0 && kind_ != CharSetKind::Iso2022Jp ? out
                                                                                              : endLineSlowly(out);
    }
    // A tab or page break between codes: a half-finished UTF-16 pair becomes
    // U+FFFD; the ISO-2022-JP state goes on.
    char *endRun(char *out);
    // Ends the stream: whatever is pending becomes U+FFFD.
    char *finish(char *out);

    void put(uint32_t code, std::string &out);
    void endLine(std::string &out);
    void endRun(std::string &out);
    void finish(std::string &out);

    const CharSetDescription &description() const { return description_; }
    // How codes are converted: the description's kind, or Unknown when this
    // ICU lacks the set.
    CharSetKind kind() const { return kind_; }

private:
    // The UTF-8 bytes of one code, padded to eight bytes so that a copy is
    // one move; len 0 marks a double-byte code not converted yet.
    struct Glyph {
        char bytes[7] = {};
        uint8_t len = 0;
    };
    static_assert(sizeof(Glyph) == 8);
    struct Converter;  // the ICU converter, when one is used
    struct Tables;     // a set's shared tables

    static constexpr Glyph kReplacementGlyph = {{'\xEF', '\xBF', '\xBD'}, 3};

    static char *copy(const Glyph &g, char *out) {
        std::memcpy(out, &g, sizeof g);  // the bytes and the bytes beyond them
        return out + g.len;
    }
    char *putSlow(uint32_t code, char *out);
    char *endLineSlowly(char *out);
    char *putUtf16(uint32_t unit, char *out);
    char *putNewPair(uint32_t code, char *out);
    char *putIso2022(uint32_t code, char *out);
    char *flushIso2022(char *out);
    bool openConverter();
    static const Tables &TablesOf(const CharSetDescription &set);

    CharSetDescription description_;
    CharSetKind kind_;
    std::unique_ptr<Converter> converter_;  // opened when first needed
    const Glyph *bytes_;                    // the set's 256 byte values, shared
    std::atomic<uint64_t> *pairs_ = nullptr; // the set's 65536 codes as packed Glyphs: 0 to
                                            // 0xFF the single bytes, filled when built;
                                            // the pairs 0 until converted; shared
    const char16_t *byteUnits_ = nullptr;   // Composing: the set's 256 byte values as UTF-16, shared
    const uint32_t *units_ = nullptr;       // Utf16: the 65536 units' UTF-8 bytes, packed
                                            // as tryPutUnit copies them, 0 for 0 and the
                                            // surrogates; all 0 while pendingHigh_ is set
    uint32_t pendingHigh_ = 0;              // a UTF-16 high surrogate waiting for its pair;
                                            // set only through setPendingHigh
    void setPendingHigh(uint32_t high);
    // Composing: the letter and the accents after it not written yet, as UTF-16
    // (at most kComposingUnits; a longer run is written as it stands).
    static constexpr size_t kComposingUnits = 4;
    char16_t composing_[kComposingUnits] = {};
    uint8_t composingLength_ = 0;
    char *putComposing(uint32_t code, char *out);
    char *flushComposing(char *out);
};

}  // namespace vs_text::hostkit

#endif
