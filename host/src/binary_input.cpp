/*
 * binary_input.cpp - the binary-data judgement: signatures first, then
 * counts of the bytes (or UTF-16 code units) that no text holds.  No state.
 */
#include "binary_input.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdint>

#include "vs_text/hostkit/detect.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit::detail {

namespace {

struct Signature {
    std::string_view bytes;
    const char *what;
};

// Signatures long or odd enough that no text starts with them.
constexpr Signature kSignatures[] = {
    {"\x7F" "ELF", "ELF executable"},
    {"\x89PNG\r\n\x1A\n", "PNG image"},
    {"\xFF\xD8\xFF", "JPEG image"},
    {"GIF87a", "GIF image"},
    {"GIF89a", "GIF image"},
    {"PK\x03\x04", "ZIP archive"},
    {"PK\x05\x06", "ZIP archive"},
    {"PK\x07\x08", "ZIP archive"},
    {"%PDF-", "PDF document"},
    {"\x1F\x8B", "gzip data"},
    {"BZh", "bzip2 data"},  // and a block size digit, tested below
    {"\xFD" "7zXZ", "xz data"},
    {"\x28\xB5\x2F\xFD", "Zstandard data"},
    {"7z\xBC\xAF\x27\x1C", "7-Zip archive"},
    {"Rar!\x1A\x07", "RAR archive"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "OLE2 compound document"},
    {std::string_view("SQLite format 3\0", 16), "SQLite database"},
};

// A byte that is a character, white space or a line end in no reading:
// a C0 control, but for white space, SUB, ESC and EBCDIC's HT (05) and NL
// (15).  NUL is counted apart.
bool IsJunkByte(unsigned char c) {
    if (c >= 0x20) return false;
    switch (c) {
    case 0x05: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x15: case 0x1A: case 0x1B:
        return false;
    default:
        return true;
    }
}

// A character no text holds: a control as above, a noncharacter, or a code
// point that is unassigned or for private use (random code units are
// mostly those).
bool IsJunkCharacter(UChar32 c) {
    if (c < 0x20) return c != 0x05 && c != 0x15 && IsJunkByte(static_cast<unsigned char>(c));
    if (u_isdefined(c) == 0 || U_IS_UNICODE_NONCHAR(c)) return true;
    return u_charType(c) == U_PRIVATE_USE_CHAR;
}

// More than this share of junk (in percent) is no text.
constexpr size_t kJunkPercent = 5;
// Junk below this count is a few stray bytes, whatever the share.
constexpr size_t kJunkFloor = 4;
// NUL bytes outside UTF-16: this share (in percent) is enough.
constexpr size_t kNulPercent = 1;

std::string Share(const char *what, size_t count, size_t of, const char *unit) {
    return std::string(what) + " (" + std::to_string(count * 100 / of) + "% of the first " + std::to_string(of) +
           " " + unit + ")";
}

BinaryJudgement Binary(std::string reason) { return {true, std::move(reason)}; }

// UTF-16 text, with or without its mark, judged by its code units: a lone
// surrogate or a character that no text holds counts.
BinaryJudgement JudgeUtf16(std::string_view head, bool littleEndian) {
    const size_t units = head.size() / 2;
    auto unitAt = [&](size_t i) {
        auto a = static_cast<unsigned char>(head[2 * i]), b = static_cast<unsigned char>(head[2 * i + 1]);
        return littleEndian ? static_cast<UChar>(a | b << 8) : static_cast<UChar>(a << 8 | b);
    };
    size_t junk = 0;
    for (size_t i = 0; i < units; ++i) {
        UChar32 c = unitAt(i);
        if (U16_IS_LEAD(c) && i + 1 < units && U16_IS_TRAIL(unitAt(i + 1))) {
            c = U16_GET_SUPPLEMENTARY(c, unitAt(i + 1));
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            ++junk;
            continue;
        }
        if (IsJunkCharacter(c)) ++junk;
    }
    if (junk > kJunkFloor && junk * 100 > units * kJunkPercent)
        return Binary(Share("characters that no text holds in UTF-16", junk, units, "code units"));
    return {};
}

}  // namespace

BinaryJudgement JudgeBinary(std::string_view head, bool wholeFile, const Detection *detected) {
    for (const Signature &s : kSignatures) {
        if (head.substr(0, s.bytes.size()) != s.bytes) continue;
        if (s.bytes == "BZh" && !(head.size() > 3 && head[3] >= '1' && head[3] <= '9' &&
                                  head.substr(4, 6) == "1AY&SY"))
            continue;
        return Binary(s.what);
    }
    // A byte-order mark: UTF-16 whatever its bytes (CJK text may hold no NUL).
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") return JudgeUtf16(head, head[0] == '\xFF');
    size_t nul = 0, junk = 0;
    for (char c : head) {
        if (c == '\0') ++nul;
        else if (IsJunkByte(static_cast<unsigned char>(c))) ++junk;
    }
    if (nul > 0) {
        Detection detection = detected ? *detected : DetectHead(head, wholeFile);
        if (detection.fileId == VW_TYPE_UNICODE) return JudgeUtf16(head, detection.littleEndianWithoutMark);
        if (nul > 1 && nul * 100 >= head.size() * kNulPercent)
            return Binary(Share("NUL bytes", nul, head.size(), "bytes"));
    }
    junk += nul;
    if (junk > kJunkFloor && junk * 100 > head.size() * kJunkPercent)
        return Binary(Share("control bytes that no text holds", junk, head.size(), "bytes"));
    return {};
}

}  // namespace vs_text::hostkit::detail
