/*
 * vsd_text.cpp - the filter's exported constant tables.
 *
 * VwGenOverlayId lists the 36 file types the filter reads; GenInit holds the
 * decode tables, the UTF-8 tables and the MIME keywords that the readers and
 * decoders share.  Both are built at compile time and never change.
 */
#include <array>
#include <cstddef>
#include <cstdint>

#include "scan/gen_tables.h"
#include "vs_text/vs_text_api.h"

// Builds two constant tables and exports them with C linkage. Type() fills the fixed-size records
// of the file type list, while BuildGenInit() writes one flat byte array at the offsets named in
// geninit, calling PutKeyword() for its text records. The array needs its 255 fill before the
// decode values go in. The macros at the end then copy it element by element into GenInit. The
// asserts stop the build if the record's size or field offsets shift.
static_assert(sizeof(FileTypeRecord) == VW_FILE_TYPE_RECORD_SIZE);
static_assert(offsetof(FileTypeRecord, marker) == 2 && offsetof(FileTypeRecord, name) == 3);

namespace {

constexpr FileTypeRecord Type(uint16_t id, const char *name) {
    FileTypeRecord r{};
    r.fileId = id;
    r.marker = 'x';
    for (int i = 0; i < 40 && name[i] != '\0'; ++i) r.name[i] = name[i];  // the bound first: no read past it
    return r;
}

using Table = std::array<uint8_t, VW_GENINIT_SIZE>;

// Stores a length byte and then the text without its terminating zero: "name=" becomes 5 followed
// by five characters. Text and length byte must fit in kKeywordRecord, or they run into the next
// record.
constexpr void PutKeyword(Table &t, int record, const char *text) {
    size_t at = vs_text::geninit::kKeywords + record * vs_text::geninit::kKeywordRecord;
    uint8_t len = 0;
    while (text[len] != '\0') {
        t[at + 1 + len] = static_cast<uint8_t>(text[len]);
        ++len;
    }
    t[at] = len;
}

constexpr Table BuildGenInit() {
    using namespace vs_text::geninit;
    Table t{};
    // 255 marks a character without a value. This has to run before the loops below, or it would
    // wipe out their entries.
    for (size_t i = 0; i < kUtf8Masks; ++i) t[i] = 255;
    // uudecode: 0x20..0x5F are 0..63, the grave accent is 0
    for (int c = 0x20; c <= 0x5F; ++c) t[kUudecode + c] = static_cast<uint8_t>(c - 0x20);
    t[kUudecode + 0x60] = 0;
    // xxdecode: + - 0-9 A-Z a-z
    const char xx[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The character is the index and its position the value: '+' is 0, '0' is 2, 'A' is 12 and 'a'
    // is 38.
    for (int v = 0; v < 64; ++v) t[kXxdecode + static_cast<uint8_t>(xx[v])] = static_cast<uint8_t>(v);
    // base64: A-Z a-z 0-9 + /; "=" stays 255
    const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int v = 0; v < 64; ++v) t[kBase64 + static_cast<uint8_t>(b64[v])] = static_cast<uint8_t>(v);
    // UTF-8 lead-byte masks by sequence length 0..7
    const uint8_t masks[8] = {0x00, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
    // The mask keeps the payload bits of a lead byte: 0xC3 starts a sequence of two, and 0xC3 &
    // 0x1F leaves 3.
    for (int n = 0; n < 8; ++n) t[kUtf8Masks + n] = masks[n];
    // UTF-8 sequence lengths for the bytes 0x80..0xFF
    for (int b = 0x80; b <= 0xFF; ++b) {
        // Continuation bytes, 0xFE and 0xFF cannot start a sequence and get 0.
        uint8_t n = b <= 0xBF ? 0 : b <= 0xDF ? 2 : b <= 0xEF ? 3 : b <= 0xF7 ? 4 : b <= 0xFB ? 5
                  : b <= 0xFD ? 6 : 0;
        t[kUtf8Lengths + (b - 0x80)] = n;
    }
    PutKeyword(t, kMimeVersion, "mime-version:");
    PutKeyword(t, kContentType, "content-type:");
    PutKeyword(t, kContentTransferEncoding, "content-transfer-encoding:");
    PutKeyword(t, kContentDisposition, "content-disposition:");
    PutKeyword(t, kName, "name=");
    PutKeyword(t, kBoundary, "boundary=");
    PutKeyword(t, kBase64Word, "base64");
    PutKeyword(t, kQuotedPrintable, "quoted-printable");
    return t;
}

constexpr Table kGenInit = BuildGenInit();

}  // namespace

extern "C" {

// With fewer than VW_FILE_TYPE_COUNT entries the last records would silently be zero; with more
// the build fails.
const FileTypeRecord VwGenOverlayId[VW_FILE_TYPE_COUNT] = {
    Type(4000, "ASCII 7 bit"),
    Type(4004, "ASCII 8 bit"),
    Type(4002, "ANSI 7 bit"),
    Type(4005, "ANSI 8 bit"),
    Type(4007, "Mac 7 bit"),
    Type(4008, "Mac 8 bit"),
    Type(4003, "Unicode"),
    Type(4013, "Latin2"),
    Type(4009, "ShiftJIS"),
    Type(4014, "Japanese EUC"),
    Type(4010, "Chinese GB"),
    Type(4011, "Korean Hangul"),
    Type(4012, "Chinese Big 5"),
    Type(1118, "Cyrillic (Ansi 1251)"),
    Type(1119, "Cyrillic (KOI8-R)"),
    Type(1132, "Text Mail"),
    Type(4022, "7-Bit Text"),
    Type(4023, "Japanese JIS"),
    Type(4024, "Central European"),
    Type(4015, "Hebrew (7-bit)"),
    Type(4018, "Hebrew"),
    Type(4021, "Arabic"),
    Type(4025, "UTF-8 encoded Unicode"),
    Type(1184, "EBCDIC Text"),
    Type(4026, "U.S. English/Portuguese (EBCDIC 37)"),
    Type(4027, "Austrian/German (EBCDIC 273)"),
    Type(4028, "Danish/Norwegian (EBCDIC 277)"),
    Type(4029, "Finnish/Swedish (EBCDIC 278)"),
    Type(4030, "Italian (EBCDIC 280)"),
    Type(4031, "Spanish (EBCDIC 284)"),
    Type(4032, "U.K. English (EBCDIC 285)"),
    Type(4033, "French (EBCDIC 297)"),
    Type(4034, "Belgian/International (EBCDIC 500)"),
    Type(4035, "Eastern European (EBCDIC 870)"),
    Type(4036, "Icelandic (EBCDIC 871)"),
    Type(4037, "Turkish (EBCDIC 1026)"),
};

// A plain array cannot be initialized from a std::array, so the macros spell out 12 * 64 + 8 = 776
// elements. If VW_GENINIT_SIZE grows, extend the list too, or the new tail stays zero.
const uint8_t GenInit[VW_GENINIT_SIZE] = {
#define B(i) kGenInit[i]
#define B8(i) B(i), B(i + 1), B(i + 2), B(i + 3), B(i + 4), B(i + 5), B(i + 6), B(i + 7)
#define B64(i) B8(i), B8(i + 8), B8(i + 16), B8(i + 24), B8(i + 32), B8(i + 40), B8(i + 48), B8(i + 56)
    B64(0), B64(64), B64(128), B64(192), B64(256), B64(320), B64(384), B64(448),
    B64(512), B64(576), B64(640), B64(704), B8(768),
#undef B64
#undef B8
#undef B
};

}  // extern "C"
