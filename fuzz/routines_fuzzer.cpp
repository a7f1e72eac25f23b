/*
 * routines_fuzzer.cpp - the small routines of the filter against their
 * models: the line decoders, strcmpn, msubstr and mtolower, the data-line
 * test, the begin line's file name, the part-file name templates, and the
 * line scanner's cutting of lines.
 *
 * Input: byte 0 chooses the routine; the rest gives its arguments.  Lines
 * are laid out as the line scanner leaves them (len bytes, two zeros, then
 * stale bytes), decode tables are a standard one or any 128 bytes, strings
 * live in allocations of exactly their size so that a read past them is
 * caught.  Every routine must give its model's result, write nothing but its
 * result, and stay inside its buffers.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "fuzz_input.h"
#include "memory_io.h"
#include "routine_models.h"
#include "scan/begin_line.h"
#include "scan/data_lines.h"
#include "scan/decoders.h"
#include "scan/gen_tables.h"
#include "scan/mime_headers.h"
#include "substream/uuestream.h"

namespace {

using vsfuzz::FuzzInput;
using vsfuzz::Require;
using namespace vs_text;

// Longest text that still leaves room in the record for the two zeros that follow every line.
constexpr uint16_t kTrustedMax = kLineTextSize - 2;

// Reads the filler byte, the flags, a 16-bit length and then the text, in that order; the seed
// inputs are laid out the same way, so a new read in between would shift the meaning of every
// stored seed.
LineRecord TakeLine(FuzzInput &in, uint16_t maxLen = kTrustedMax) {
    LineRecord line;
    std::memset(&line, in.Byte(), sizeof line);  // stale bytes everywhere
    line.pos = 0x12345678u;
    // LINE_DECODED is cleared at the start, so CheckDecoded can tell from the flags whether the
    // decoder itself set it.
    line.lineFlags = static_cast<uint16_t>(in.Byte() & ~LINE_DECODED);
    const uint16_t wanted = static_cast<uint16_t>(in.U16() % (maxLen + 1));
    // The length is cut to the bytes left, so the text is never padded: a wanted length of 500
    // with 12 bytes remaining gives a line of 12.
    const uint16_t len = static_cast<uint16_t>(wanted < in.Left() ? wanted : in.Left());
    for (uint16_t i = 0; i < len; ++i) line.text[i] = in.Byte();
    // The zeros go in after the text, over the filler, and each is written only if its place lies
    // inside the array. Everything beyond them stays stale, so a routine that reads past len meets
    // the filler instead of more zeros.
    if (len < kLineTextSize) line.text[len] = 0;
    if (len + 1u < kLineTextSize) line.text[len + 1] = 0;
    line.len = len;
    return line;
}

// One byte chooses both the table and the loaded flag. A choice of 3 gives the base64 table with
// the flag clear; 0x80 is 128, and 128 % 5 is also 3, so it gives the same table with the flag
// set. All fields not set here stay zero, the base64 carry among them.
ScanState TakeScan(FuzzInput &in) {
    ScanState scan;
    std::memset(&scan, 0, sizeof scan);
    const uint8_t choice = in.Byte();
    scan.encoding = in.Byte() % 10;
    switch (choice % 5) {
        case 0: std::memset(scan.decodeTable, 255, sizeof scan.decodeTable); break;
        case 1: std::memcpy(scan.decodeTable, geninit::UudecodeTable(), kDecodeTableSize); break;
        case 2: std::memcpy(scan.decodeTable, geninit::XxdecodeTable(), kDecodeTableSize); break;
        case 3: std::memcpy(scan.decodeTable, geninit::Base64Table(), kDecodeTableSize); break;
        default:
            // This case alone takes further input, one byte for each table entry, so the line that
            // follows starts later in the input than it does after a standard table.
            for (uint8_t &v : scan.decodeTable) v = in.Byte();
            break;
    }
    if (choice & 0x80) scan.scanFlags |= SCAN_TABLE_LOADED;
    return scan;
}

// A zero-terminated string of at most max bytes without zeros inside, in an
// allocation of exactly its size.
std::unique_ptr<char[]> TakeString(FuzzInput &in, size_t max, std::string *text) {
    const size_t wanted = in.Byte() % (max + 1);
    text->clear();
    // Zeros are consumed but not counted: with 3 wanted, the bytes a, 0, b, c give "abc" and use
    // up four bytes. When the input runs out the string is simply shorter.
    while (text->size() < wanted && in.Left() > 0) {
        const char c = static_cast<char>(in.Byte());
        if (c != 0) *text += c;
    }
    auto s = std::make_unique<char[]>(text->size() + 1);
    std::memcpy(s.get(), text->c_str(), text->size() + 1);
    return s;
}

// Holds a decoder to one of three outcomes named by the model: decoded bytes with the decoded
// mark, an emptied line with its flags kept, or a record left as it was. Callers whose routine
// returns nothing pass 0, so the model's result must be 0 for them too.
void CheckDecoded(const LineRecord &before, const LineRecord &after, const vsmodel::Decoded &want,
                  bool result, const char *routine) {
    const std::string name(routine);
    Require(result == want.result, name + " gave the wrong result");
    Require(after.pos == before.pos, name + " changed the line's position");
    if (want.changed) {
        // The length is settled before the text and the two zeros are looked at, because both of
        // those checks index by it.
        Require(after.len == want.bytes.size(), name + " gave the wrong number of bytes");
        Require(std::memcmp(after.text, want.bytes.data(), want.bytes.size()) == 0,
                name + " decoded other bytes");
        Require(after.text[after.len] == 0 && after.text[after.len + 1] == 0,
                name + " left no two zeros after the decoded bytes");
        Require(after.lineFlags == (before.lineFlags | LINE_DECODED), name + " did not mark the line decoded");
    } else if (want.emptied) {
        Require(after.len == 0, name + " did not empty the line");
        Require(after.lineFlags == before.lineFlags, name + " changed the flags of an empty line");
    } else {
        // The whole record is compared, stale bytes included, so a stray write behind the text is
        // found as well.
        Require(std::memcmp(&after, &before, sizeof after) == 0, name + " changed a line it must leave");
    }
}

void FuzzDecodeLine(FuzzInput &in) {
    const ScanState scan = TakeScan(in);
    // The decoder works in place, so the model is given a copy of the line made before the call.
    LineRecord line = TakeLine(in);
    const LineRecord before = line;
    const bool r = DecodeLine(&line, &scan);
    CheckDecoded(before, line, vsmodel::DecodeLine(before, scan), r, "DecodeLine");
}

// Up to three values left by an earlier line (any count a restored state
// may hold), and values of any size.
void TakeCarry(FuzzInput &in, ScanState *scan) {
    const uint8_t pending = in.Byte();
    // With the high bit set the count is kept as it is, so 0x85 gives 133, far more than a group
    // can hold; otherwise it falls in 0 to 3, so 7 gives 3.
    scan->base64Carry.pending = pending & 0x80 ? pending : pending % 4;
    for (uint8_t &v : scan->base64Carry.values) v = in.Byte();
}

// Only the values in use are compared; those behind the count may hold anything. The count is
// tested first, so the comparison runs only when both sides hold equally many.
bool SameCarry(const ScanState &scan, const std::string &pending) {
    return scan.base64Carry.pending == pending.size() &&
           std::memcmp(scan.base64Carry.values, pending.data(), pending.size()) == 0;
}

void FuzzDecodeBase64(FuzzInput &in) {
    ScanState scan = TakeScan(in);
    TakeCarry(in, &scan);
    // DecodeBase64 updates the carry in scan, so the model must start from a copy made after
    // TakeCarry and before the call.
    const ScanState start = scan;
    LineRecord line = TakeLine(in);
    const LineRecord before = line;
    DecodeBase64(&line, &scan);
    const vsmodel::Decoded want = vsmodel::DecodeBase64(before, start);
    CheckDecoded(before, line, want, 0, "DecodeBase64");
    Require(SameCarry(scan, want.pending), "DecodeBase64 kept another unfinished group");
    // The data ends after the line: the unfinished group's bytes follow.
    const ScanState held = scan;
    // A second pair of copies, now of the decoded line and the carry left over, is the starting
    // point of the flush. The flush is then checked on the whole text, the bytes decoded earlier
    // as well as those it adds.
    const LineRecord decoded = line;
    FlushBase64(&line, &scan);
    const std::string all = vsmodel::FlushBase64(decoded, held);
    Require(line.len == all.size() && std::memcmp(line.text, all.data(), all.size()) == 0,
            "FlushBase64 gave other bytes");
    Require(scan.base64Carry.pending == 0, "FlushBase64 kept the group");
}

void FuzzDecodeQuoted(FuzzInput &in) {
    LineRecord line = TakeLine(in);
    // Now and then a length no scanner gives, which must be left alone.
    if (in.Byte() == 0xFF) line.len = static_cast<uint16_t>(1025 + in.U16() % 200);
    // Copied only after the length may have been replaced, so the routine and the model see the
    // same one, from 1025 to 1224 when it is out of range.
    const LineRecord before = line;
    DecodeQuoted(&line);
    CheckDecoded(before, line, vsmodel::DecodeQuoted(before), 0, "DecodeQuoted");
}

void FuzzDecodeMimeLine(FuzzInput &in) {
    ScanState scan = TakeScan(in);
    // The routine may write to scan, so the model works from the state as it was. Its carry is
    // empty, since TakeScan leaves it zero and TakeCarry is not called here.
    const ScanState start = scan;
    LineRecord line = TakeLine(in);
    const LineRecord before = line;
    const bool r = DecodeMimeLine(&line, &scan);
    CheckDecoded(before, line, vsmodel::DecodeMimeLine(before, start), r, "DecodeMimeLine");
}

void FuzzStrcmpn(FuzzInput &in) {
    std::string a, b;
    // The count reaches 99 while a string read here has at most 90 characters, so the comparison
    // can be asked to go beyond the end of either.
    const uint16_t n = static_cast<uint16_t>(in.Byte() % 100);
    auto sa = TakeString(in, 90, &a);
    auto sb = TakeString(in, 90, &b);
    if (in.Byte() & 1) {  // b begins with a, the usual delimiter case
        // The joined string needs a new allocation of its own size. With n = 5, a = "abc" and b =
        // "abcde", b becomes "abcabcde" and a ends before the count does.
        b = a + b;
        sb = std::make_unique<char[]>(b.size() + 1);
        std::memcpy(sb.get(), b.c_str(), b.size() + 1);
    }
    Require(strcmpn(sa.get(), sb.get(), n) == vsmodel::Strcmpn(a, b, n), "strcmpn disagrees with its model");
}

void FuzzMsubstr(FuzzInput &in) {
    std::string hay, needle;
    const uint8_t overlap = in.Byte();
    TakeString(in, 255, &hay);
    TakeString(in, 40, &needle);
    // An odd byte cuts the needle out of the haystack, so a match must exist. With "abcabc", a
    // byte of 7 and a needle of 2 characters, the start is 7 % 6 = 1 and the length 2 % 8 + 1 = 3,
    // giving "bca"; substr shortens the piece at the end of the haystack.
    if ((overlap & 1) && !hay.empty()) needle = hay.substr(overlap % hay.size(), needle.size() % 8 + 1);
    // Exactly hayLen and needleLen bytes, no terminators: msubstr must not
    // look further.
    auto h = std::make_unique<char[]>(hay.size() + 1);
    auto nd = std::make_unique<char[]>(needle.size() + 1);
    std::memcpy(h.get(), hay.data(), hay.size());
    std::memcpy(nd.get(), needle.data(), needle.size());
    // The haystack has at most 255 bytes, so no real index can equal this value, and finding it
    // unchanged after a failure shows that nothing was written.
    uint16_t index = 0xBEEF;
    const int16_t r = vs_text::msubstr(h.get(), static_cast<uint16_t>(hay.size()), nd.get(),
                              static_cast<uint16_t>(needle.size()), &index);
    const auto want = vsmodel::Msubstr(hay, needle);
    Require(r == (want ? 0 : -1), "msubstr gave the wrong result");
    Require(index == (want ? *want : 0xBEEF), "msubstr gave the wrong index, or wrote one on failure");
}

void FuzzLower(FuzzInput &in) {
    std::string s;
    auto src = TakeString(in, 1022, &s);
    auto dst = std::make_unique<char[]>(s.size() + 1);
    vs_text::mtolower(src.get(), dst.get());
    Require(std::string(dst.get()) == vsmodel::Lower(s) && dst[s.size()] == 0, "mtolower disagrees");
    // Runs from 0 to one more than the string's length, so the limit falls before, at and just
    // after the terminating zero.
    const uint16_t n = static_cast<uint16_t>(in.U16() % (s.size() + 2));
    auto dstn = std::make_unique<char[]>(n + 1);
    mtolowern(src.get(), dstn.get(), n);
    Require(std::string(dstn.get()) == vsmodel::Lower(s, n), "mtolowern disagrees");
}

void FuzzDataLine(FuzzInput &in) {
    const ScanState scan = TakeScan(in);
    const LineRecord line = TakeLine(in, 120);
    // Both arguments are copied so that the last check can show that neither the line nor the
    // state was changed by any of the tests.
    const LineRecord lineBefore = line;
    const ScanState scanBefore = scan;
    const std::string text = vsmodel::TrustedText(line);
    Require(ValidUueData(&line, &scan) == vsmodel::ValidUueData(text, scan), "ValidUueData disagrees");
    Require(ValidateData(&line, scan.decodeTable) == vsmodel::ValidateData(text, scan.decodeTable),
            "ValidateData disagrees");
    // The count is any 16-bit value and has nothing to do with the line above; CalcCodedLen is
    // checked on its own.
    const uint16_t count = in.U16();
    const bool padded = in.Byte() & 1;
    Require(CalcCodedLen(count, padded) == vsmodel::CalcCodedLen(count, padded), "CalcCodedLen disagrees");
    Require(std::memcmp(&line, &lineBefore, sizeof line) == 0 &&
                std::memcmp(&scan, &scanBefore, sizeof scan) == 0,
            "the data-line test changed its arguments");
}

void FuzzUueFilename(FuzzInput &in) {
    LineRecord line = TakeLine(in);
    // An odd byte turns the line into a begin line. No more than len bytes are overwritten, so the
    // two zeros stay in place: a line of 3 bytes becomes "beg".
    if (in.Byte() & 1) std::memcpy(line.text, "begin ", line.len < 6 ? line.len : 6);
    // The 32 extra bytes are a guard zone: filled with 0x77 before the call, they must still hold
    // it afterwards.
    char name[kNameBufferSize + 32];
    std::memset(name, 0x77, sizeof name);
    GetUueFilename(name, &line);
    // The zero must be found inside the buffer before the name is turned into a string, which
    // reads up to the first zero.
    Require(std::memchr(name, 0, kNameBufferSize) != nullptr, "GetUueFilename wrote no zero in 256 bytes");
    Require(std::string(name) == vsmodel::UueFilename(line), "GetUueFilename disagrees");
    for (size_t i = kNameBufferSize; i < sizeof name; ++i)
        Require(name[i] == 0x77, "GetUueFilename wrote past its 256 bytes");
}

void FuzzFillTemplate(FuzzInput &in) {
    char nameTemplate[kUueNameSize];
    // The marker also fills the space behind the template's end, so a routine that runs past the
    // zero would find more part digits there.
    std::memset(nameTemplate, static_cast<char>(kPartDigitMarker), sizeof nameTemplate);
    const size_t len = in.U16() % (kUueNameSize + 1);  // kUueNameSize: no zero at all
    for (size_t i = 0; i < len && i < kUueNameSize; ++i) {
        const uint8_t b = in.Byte();
        // A zero becomes 'z', as it would end the template before len; 1 to 7 become the digit
        // marker, which makes markers frequent; other bytes stand as they are.
        nameTemplate[i] = static_cast<char>(b == 0 ? 'z' : b < 8 ? kPartDigitMarker : b);
    }
    if (len < kUueNameSize) nameTemplate[len] = 0;
    const uint16_t number = in.U16();
    char out[kUueNameSize + 32];
    std::memset(out, 0x77, sizeof out);
    FillFNameTemplate(out, nameTemplate, number);
    // A template that fills its buffer without a zero must give an empty name.
    const std::string model =
        len < kUueNameSize ? vsmodel::FillTemplate(std::string(nameTemplate, len), number) : "";
    Require(std::memchr(out, 0, kUueNameSize) != nullptr, "FillFNameTemplate wrote no zero in 256 bytes");
    Require(std::string(out) == model, "FillFNameTemplate disagrees: '" + std::string(out) + "' vs '" + model + "'");
    for (size_t i = kUueNameSize; i < sizeof out; ++i) Require(out[i] == 0x77, "FillFNameTemplate overflowed");
}

// A host name and the files beside it; the template the sub-stream makes.
void FuzzMakeTemplate(FuzzInput &in) {
    std::string name;
    auto nameBytes = TakeString(in, 300, &name);
    vstest::MemoryFolder folder;
    std::set<std::string> existing;
    const size_t files = in.Byte() % 4;
    for (size_t i = 0; i < files; ++i) {
        // A neighbour: the name with one of its digits changed.
        std::string other = name;
        const size_t at = other.empty() ? 0 : in.Byte() % other.size();
        // Any one character may be replaced, digit or not. For "part1of3.uue", position 4 and
        // digit 2 give "part2of3.uue", the next part, while position 11 and digit 4 give
        // "part1of3.uu4".
        if (!other.empty()) other[at] = static_cast<char>('0' + in.Byte() % 10);
        folder.Add(other, "x");
        existing.insert(other);
    }
    vstest::MemoryIo &host = folder.Open("host");
    CharStream *cs = VwBlockToChar(host.io());
    Require(cs != nullptr, "no CharStream with memory to spare");
    auto uue = std::make_unique<UueStream>();
    std::memset(uue.get(), 0, sizeof(UueStream));
    // The host stream is the one field set; the rest of the sub-stream is zero, so
    // MakeFNameTemplate has to manage with that alone.
    uue->hostInput = cs;
    char nameTemplate[kUueNameSize + 32];
    std::memset(nameTemplate, 0x77, sizeof nameTemplate);
    const uint16_t number = MakeFNameTemplate(nameTemplate, nameBytes.get(), uue.get());
    // Ends what VwBlockToChar began, before the count of open objects below is taken.
    VwCharToBlock(cs);
    const vsmodel::TemplateChoice want = vsmodel::MakeTemplate(name, existing);
    Require(number == want.partNumber, "MakeFNameTemplate read another part number");
    Require(std::string(nameTemplate) == want.nameTemplate, "MakeFNameTemplate made another template");
    // The names tried are part of the result: the same template reached by asking for other files
    // still fails.
    Require(folder.openLog == want.asked, "MakeFNameTemplate asked for other files");
    Require(folder.OpenObjects() == 0, "MakeFNameTemplate left a file open");
    for (size_t i = kUueNameSize; i < sizeof nameTemplate; ++i)
        Require(nameTemplate[i] == 0x77, "MakeFNameTemplate overflowed its template");
}

// The line scanner's cutting, in the mode where classifying changes nothing
// (inside uuencoded data that is not decoded): every line's position, text,
// flags and result, and where the input stands after it, from bytes read
// through host reads of any size.
void FuzzLineCutting(FuzzInput &in) {
    constexpr uint32_t kReadSizes[] = {0, 1, 2, 3, 5, 1021, 1023, 2047};
    const uint32_t maxRead = kReadSizes[in.Byte() % 8];
    const std::string bytes = in.Rest();
    vstest::MemoryIo io(bytes);
    // Set before the CharStream is made, so that the limit holds from the first read.
    io.maxRead = maxRead;
    CharStream *cs = VwBlockToChar(io.io());
    Require(cs != nullptr, "no CharStream with memory to spare");
    ScanState scan;
    std::memset(&scan, 0, sizeof scan);
    std::memset(scan.decodeTable, 255, sizeof scan.decodeTable);
    scan.scanFlags = SCAN_IN_DATA;
    scan.encoding = ENC_UUENCODE;
    scan.input = cs;
    // Copied once, after the input is attached. Each line must leave the state exactly like this,
    // so the copy serves for the whole loop.
    const ScanState scanBefore = scan;
    // The model cuts all the bytes beforehand, and each of its lines is matched by one call of
    // ReadTextLine, so the calls must keep step with it to the end of the input.
    for (const vsmodel::CutLine &want : vsmodel::CutLines(bytes)) {
        LineRecord line;
        // The record is refilled for every line, so a field that ReadTextLine leaves unset shows
        // up as a mismatch instead of passing with the value of the line before.
        std::memset(&line, 0x5A, sizeof line);
        const ScanResult result = ReadTextLine(&line, &scan);
        const std::string where = " (line at " + std::to_string(want.pos) + ")";
        Require(result == want.result, "ReadTextLine gave result " + std::to_string(static_cast<int>(result)) + where);
        Require(line.pos == want.pos, "ReadTextLine gave the position " + std::to_string(line.pos) + where);
        Require(line.len == want.text.size() && std::memcmp(line.text, want.text.data(), line.len) == 0,
                "ReadTextLine cut other text" + where);
        Require(line.text[line.len] == 0 && line.text[line.len + 1] == 0, "no two zeros after the text" + where);
        uint16_t flags = 0;
        // Input that ends with no text left is LINE_EOF; input that ends after some text is
        // LINE_LAST. The data flags are added to these, so a last line "end" carries both
        // LINE_LAST and LINE_DATA_END.
        if (result == ScanResult::kInputEnded) flags = want.text.empty() ? LINE_EOF : LINE_LAST;
        // The end line is tested first, so it is never also judged as data.
        if (want.text == "end") {
            flags |= LINE_DATA_END;
        } else if (vsmodel::ValidUueData(want.text, scan) != 0) {
            flags |= LINE_DATA;
        }
        Require(line.lineFlags == flags, "ReadTextLine gave the flags " + std::to_string(line.lineFlags) + where);
        // The position is compared only while input remains; the line that ends the input is not
        // held to one.
        if (result != ScanResult::kInputEnded)
            Require(VwCharTell(cs) == want.after, "the input stands elsewhere after the line" + where);
        Require(std::memcmp(&scan, &scanBefore, sizeof scan) == 0, "cutting a data line changed the scan state" + where);
    }
    VwCharToBlock(cs);
}

}  // namespace

// The first byte picks the routine by its remainder, so 11 and 23 both reach the line cutting. The
// chosen routine reads its arguments from the same input, so renumbering the cases would change
// what every stored input tests.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    switch (in.Byte() % 12) {
        case 0: FuzzDecodeLine(in); break;
        case 1: FuzzDecodeBase64(in); break;
        case 2: FuzzDecodeQuoted(in); break;
        case 3: FuzzDecodeMimeLine(in); break;
        case 4: FuzzStrcmpn(in); break;
        case 5: FuzzMsubstr(in); break;
        case 6: FuzzLower(in); break;
        case 7: FuzzDataLine(in); break;
        case 8: FuzzUueFilename(in); break;
        case 9: FuzzFillTemplate(in); break;
        case 10: FuzzMakeTemplate(in); break;
        default: FuzzLineCutting(in); break;
    }
    // Mismatches are reported through Require, not through this value, which is 0 for every input.
    return 0;
}
