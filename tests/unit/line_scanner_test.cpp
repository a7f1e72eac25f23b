// The line scanner, ReadTextLine, driven directly over a CharStream on bytes
// in memory: line ends, the 1022-byte cut, zero bytes, keyword lines, the
// begin and table lookaheads (with the input position they leave), and the
// classification of lines inside encoded data.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "charinput/charstream.h"
#include "memory_io.h"
#include "scan/gen_tables.h"
#include "scan/lines.h"

namespace {

using namespace vs_text;

// A scan state over bytes in memory, as the open leaves it.
class Scanner {
public:
    explicit Scanner(std::string bytes, uint32_t maxRead = 0) : io_(std::move(bytes)) {
        io_.maxRead = maxRead;
        cs_ = VwBlockToChar(io_.io());
        // Zeroing clears the MIME state, the scan flags and both delimiters, so a test sets just
        // the fields its case depends on before the first Next(). The three assignments after it
        // must follow the memset, which would wipe them.
        std::memset(&scan, 0, sizeof scan);
        scan.input = cs_;
        scan.encoding = ENC_NONE;
        // 0xFF is the mark for a character outside the alphabet, the same 255 that a table line
        // gives for characters it does not list. With this fill no character has a value until a
        // test copies a real table in.
        std::memset(scan.decodeTable, 0xFF, sizeof scan.decodeTable);
    }
    // The body of the destructor runs before the members are destroyed, so the stream is released
    // while io_, which it reads from, still exists.
    ~Scanner() { VwCharToBlock(cs_); }
    // A copy would hold the same cs_, and both destructors would release it.
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    ScanResult Next() { return ReadTextLine(&line, &scan); }
    uint32_t Tell() const { return VwCharTell(cs_); }
    // Every line up to and including the one that meets the end of input, rendered.
    std::string All(size_t limit = 100000) {
        // Starts wherever the input stands, so a test can call it after some Next() calls to
        // render the rest. The limit makes a scanner that never reports the end give a failed
        // comparison instead of a hang.
        std::string out;
        for (size_t i = 0; i < limit; ++i) {
            const ScanResult r = Next();
            out += (out.empty() ? "" : " ") + Render(r);
            if (r == ScanResult::kInputEnded) break;
        }
        return out;
    }
    // text@pos/result, then the flags as letters: B begin, X data end,
    // T table, D data, L last, E end of input.
    std::string Render(ScanResult result) const {
        std::string out;
        for (uint16_t i = 0; i < line.len; ++i) {
            // The byte is unsigned, so 0xFF compares as 255 and is written as \xFF; a signed char
            // would be negative here.
            const uint8_t c = line.text[i];
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        // In the expected strings the digit 1 is kLineEnded and 2 is kInputEnded, so "a@0/1" is
        // the text a, begun at input offset 0 and closed by a line end.
        out += "@" + std::to_string(line.pos) + "/" + std::to_string(static_cast<int>(result));
        // LINE_DECODED has no letter here, so the decode tests compare lineFlags directly instead
        // of using rendered text.
        const struct { uint16_t bit; char letter; } names[] = {
            {LINE_DATA_BEGIN, 'B'}, {LINE_DATA_END, 'X'}, {LINE_TABLE, 'T'},
            {LINE_DATA, 'D'},       {LINE_LAST, 'L'},     {LINE_EOF, 'E'}};
        for (auto n : names)
            if (line.lineFlags & n.bit) out += n.letter;
        return out;
    }

    LineRecord line{};
    ScanState scan{};

private:
    vstest::MemoryIo io_;
    // Set in the constructor body, after io_ has been built, because the stream is opened on io_.
    // scan.input holds the same pointer, so scan must not be used once the Scanner is gone.
    CharStream *cs_;
};

// Stores both delimiter lines of a boundary: for "b" they are "--b" with length 3 and "--b--" with
// length 5. The lengths leave out the closing zero, which the copies of size() + 1 bytes bring
// along. Each length must fit a uint8_t. MIME_BOUNDARY is left alone, so the caller sets it if the
// delimiters are to count.
void SetDelimiters(ScanState &scan, const std::string &boundary) {
    const std::string open = "--" + boundary;
    const std::string close = open + "--";
    scan.boundary.length = static_cast<uint8_t>(open.size());
    std::memcpy(scan.boundary.text, open.c_str(), open.size() + 1);
    scan.closeBoundary.length = static_cast<uint8_t>(close.size());
    std::memcpy(scan.closeBoundary.text, close.c_str(), close.size() + 1);
}

// ------------------------------------------------------------- line ends

struct LineEndCase {
    const char *name;
    std::string input;
    const char *lines;
};
// GoogleTest finds this overload for the parameter type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const LineEndCase &c, std::ostream *os) { *os << c.name; }


class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

// Each case also runs with host reads of one byte, so that every line end
// straddles a refill and is given back across it.
TEST_P(LineEnds, CutsAtEveryFormOfLineEnd) {
    for (uint32_t maxRead : {0u, 1u, 2u}) {
        // A new scanner for each read size, since All() uses up the input; the same expected
        // string must come out however the reads are cut.
        Scanner s(GetParam().input, maxRead);
        EXPECT_EQ(s.All(), GetParam().lines) << "maxRead " << maxRead;
        // After the end every call is an empty line at the end of input.
        EXPECT_EQ(s.Next(), ScanResult::kInputEnded);
        EXPECT_EQ(s.line.len, 0);
        EXPECT_EQ(s.line.lineFlags, LINE_EOF);
    }
}

using std::string_literals::operator""s;

// LF CR, LF LF CR and CR CR LF each count as one line end, so up to two bytes are looked at beyond
// the first and given back if they do not fit. In "a\n\n\n\rb" the LF at 1 stands alone, then the
// empty line at 2 is ended by LF LF CR and b starts at 5. Text cut off by the end of input carries
// L; input that stops after a line end gives one more, empty line with E. Positions count dropped
// zero bytes too: "a\0b\0\0c\n" ends at 7.
INSTANTIATE_TEST_SUITE_P(
    Scanner, LineEnds,
    ::testing::Values(
        LineEndCase{"Empty", "", "@0/2E"},
        LineEndCase{"NoLineEnd", "abc", "abc@0/2L"},
        LineEndCase{"LfThenText", "a\nb", "a@0/1 b@2/2L"},
        LineEndCase{"LfCr", "a\n\rb", "a@0/1 b@3/2L"},
        LineEndCase{"LfLfCr", "x\n\n\ry", "x@0/1 y@4/2L"},
        LineEndCase{"LfLfText", "x\n\ny", "x@0/1 @2/1 y@3/2L"},
        LineEndCase{"LfLfLfCr", "a\n\n\n\rb", "a@0/1 @2/1 b@5/2L"},
        LineEndCase{"CrThenText", "a\rb", "a@0/1 b@2/2L"},
        LineEndCase{"CrLf", "a\r\nb", "a@0/1 b@3/2L"},
        LineEndCase{"CrCrLf", "a\r\r\nb", "a@0/1 b@4/2L"},
        LineEndCase{"CrCrText", "a\r\rb", "a@0/1 @2/1 b@3/2L"},
        LineEndCase{"CrCrCrLf", "a\r\r\r\nb", "a@0/1 @2/1 b@5/2L"},
        LineEndCase{"CrLfLf", "x\r\n\ny", "x@0/1 @3/1 y@4/2L"},
        LineEndCase{"CrLfCrLf", "a\r\n\r\nb", "a@0/1 @3/1 b@5/2L"},
        LineEndCase{"FinalCr", "a\r", "a@0/1 @2/2E"},
        LineEndCase{"FinalLf", "a\n", "a@0/1 @2/2E"},
        LineEndCase{"FinalLfLf", "a\n\n", "a@0/1 @2/1 @3/2E"},
        LineEndCase{"FinalCrCr", "a\r\r", "a@0/1 @2/1 @3/2E"},
        LineEndCase{"OnlyLf", "\n", "@0/1 @1/2E"},
        LineEndCase{"ZeroBytesDropped", "a\0b\0\0c\n"s, "abc@0/1 @7/2E"},
        LineEndCase{"OnlyZeroBytes", "\0\0"s, "@0/2E"},
        // Runs of zeros longer than the input buffer, and around a line end.
        LineEndCase{"LongZeroRuns", "a"s + std::string(3000, '\0') + "b\n" + std::string(70, '\0') + "\nc" +
                                        std::string(64, '\0'),
                    "ab@0/1 @3003/1 c@3074/2L"},
        LineEndCase{"ZerosAfterCr", "a\r"s + std::string(100, '\0') + "\nb", "a@0/1 @2/1 b@103/2L"},
        LineEndCase{"ControlBytesKept", "\x01\t\x0B\x0C\x7F\xFF\n", "\\x01\\x09\\x0B\\x0C\\x7F\\xFF@0/1 @7/2E"}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------- the limit

TEST(ScannerLimit, LineOfExactly1022BytesIsCutThenEndsEmpty) {
    // The cut comes as soon as 1022 bytes are stored, before the line end is looked at. The LF at
    // offset 1022 therefore stays in the input and comes back as an empty line of its own, and z
    // follows at 1023.
    Scanner s(std::string(1022, 'a') + "\nz");
    EXPECT_EQ(s.Next(), ScanResult::kLineCut);
    EXPECT_EQ(s.line.len, 1022);
    EXPECT_EQ(s.line.lineFlags, 0);
    // Two zero bytes follow the text even at the full length, so the record needs room for 1024
    // bytes.
    EXPECT_EQ(s.line.text[1022], 0);
    EXPECT_EQ(s.line.text[1023], 0);
    EXPECT_EQ(s.Tell(), 1022u);
    EXPECT_EQ(s.All(), "@1022/1 z@1023/2L");
}

TEST(ScannerLimit, LongLineComesInPiecesOf1022) {
    Scanner s(std::string(3000, 'q') + "\n");
    std::vector<std::pair<ScanResult, uint16_t>> pieces;
    // r starts as kLineEnded just to enter the loop; the call that meets the end is still
    // recorded, which gives the final pair with length 0.
    for (ScanResult r = ScanResult::kLineEnded; r != ScanResult::kInputEnded;) {
        r = s.Next();
        pieces.emplace_back(r, s.line.len);
    }
    // 3000 = 1022 + 1022 + 956, and the last piece is the one that takes the line end.
    const std::vector<std::pair<ScanResult, uint16_t>> expected = {{ScanResult::kLineCut, 1022},
                                                                   {ScanResult::kLineCut, 1022},
                                                                   {ScanResult::kLineEnded, 956},
                                                                   {ScanResult::kInputEnded, 0}};
    EXPECT_EQ(pieces, expected);
}

TEST(ScannerLimit, ZeroBytesDoNotCountTowardsTheLimit) {
    // 1021 letters, five zeros and b take 1027 bytes of input but store 1022, so b is the last
    // byte before the cut and c opens the next piece at 1027.
    std::string in = std::string(1021, 'a') + std::string(5, '\0') + "b" + "c\n";
    Scanner s(in);
    EXPECT_EQ(s.Next(), ScanResult::kLineCut);
    EXPECT_EQ(s.line.len, 1022);
    EXPECT_EQ(s.line.text[1021], 'b');
    EXPECT_EQ(s.Tell(), 1027u);  // the five zeros were consumed
    EXPECT_EQ(s.All(), "c@1027/1 @1029/2E");
}

TEST(ScannerLimit, ZeroRunAtTheLimitIsPassedOverWhole) {
    // The run is longer than the 2048-byte input buffer, so passing over it needs a refill in
    // mid-run. The cut falls after 1021 + 3000 + 1 = 4022 bytes.
    Scanner s(std::string(1021, 'a') + std::string(3000, '\0') + "bc\n");
    EXPECT_EQ(s.Next(), ScanResult::kLineCut);
    EXPECT_EQ(s.line.len, 1022);
    EXPECT_EQ(s.line.text[1021], 'b');
    EXPECT_EQ(s.Tell(), 4022u);
    EXPECT_EQ(s.All(), "c@4022/1 @4024/2E");
}

TEST(ScannerLimit, CutLineAtEndOfInputThenEndsWithEof) {
    // The full record is returned before the scanner learns that nothing follows. The end then
    // shows as an empty line with E, not as L on the cut line.
    Scanner s(std::string(1022, 'a'));
    EXPECT_EQ(s.Next(), ScanResult::kLineCut);
    EXPECT_EQ(s.All(), "@1022/2E");
}

// ------------------------------------------------------------- keyword lines

TEST(ScannerKeywords, MimeVersionOpensMimeHeaderModeAndResetsTheState) {
    Scanner s("MIME-Version: 1.0\nnext\n");
    // Leftovers of an earlier message: the keyword line must replace the whole state, so that
    // MIME_PART alone remains and the old boundary no longer counts.
    s.scan.mimeState = MIME_BOUNDARY | MIME_PREAMBLE | MIME_CLOSED;
    s.scan.mimeName.length = 3;
    std::memcpy(s.scan.mimeName.text, "a.b", 4);
    s.scan.contentTypeCont = 1;
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, 0);
    EXPECT_EQ(s.line.len, 17);
    EXPECT_EQ(s.scan.mimeState, MIME_PART);
    EXPECT_EQ(s.scan.encoding, ENC_MIME_UNKNOWN);
    EXPECT_EQ(s.scan.mimeName.text[0], 0);
    EXPECT_EQ(s.scan.mimeName.length, 3);  // only the text is emptied
    EXPECT_EQ(s.scan.contentTypeCont, 0);
    // 17 characters and the LF: the header line is consumed and the line after it is untouched.
    EXPECT_EQ(s.Tell(), 18u);
}

// The scanner's keyword test lower-cases only the first 26 bytes; it must
// decide exactly as a test on a lower-case copy of the whole line would.
struct KeywordCase {
    std::string text;
    bool mailFile;
};

// Independent statement of the rule to compare with: mime-version opens a header in any file, the
// two content keywords in mail files alone. The longest keyword, "content-transfer-encoding:", has
// 26 characters, which is why 26 lower-cased bytes are enough.
bool OracleIsKeywordLine(const KeywordCase &c) {
    std::string lower;
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char ch : c.text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // rfind with start position 0 can match at offset 0 only, which makes it a prefix test.
    auto begins = [&](const char *k) { return lower.rfind(k, 0) == 0; };
    return begins("mime-version:") ||
           (c.mailFile && (begins("content-type:") || begins("content-transfer-encoding:")));
}

TEST(ScannerKeywords, PrefixTestDecidesAsAFullLowerCaseCopyWould) {
    // Besides the keywords in mixed case, the list holds near misses: no colon, a space before the
    // colon or before the keyword, a letter short. The line with 1000 X is 1013 characters long,
    // below the 1022 at which it would be cut.
    const std::vector<std::string> texts = {
        "MIME-Version: 1.0", "mime-version:1.0", "MiMe-VeRsIoN:", "MIME-Version", "Mime",
        "MIME-Version 1.0", " MIME-Version: 1.0", "Content-Type: text/plain",
        "CONTENT-TYPE:x", "content-type", "Content-Transfer-Encoding: base64",
        "CONTENT-TRANSFER-ENCODING:", "Content-Transfer-Encoding", "Content-Transfer-Encodin:",
        "Content", "Content-Disposition: inline", "content-type:" + std::string(1000, 'X'),
        "X-Mime-Version: 1.0", ""};
    for (bool mail : {false, true}) {
        for (const std::string &t : texts) {
            Scanner s(t + "\n");
            if (mail) s.scan.scanFlags |= SCAN_MAIL_FILE;
            s.Next();
            // Exact equality works because none of the texts has a boundary parameter, which would
            // add MIME_BOUNDARY to the state.
            const bool opened = s.scan.mimeState == MIME_PART;
            EXPECT_EQ(opened, OracleIsKeywordLine({t, mail})) << t << " mail " << mail;
            EXPECT_EQ(s.line.lineFlags, 0) << t;
        }
    }
}

TEST(ScannerKeywords, ContentTypeInMailFileIsAlsoReadForItsParameters) {
    Scanner s("Content-Type: multipart/mixed; boundary=\"XyZ\"\nMIME-Version: 1.0\n");
    s.scan.scanFlags |= SCAN_MAIL_FILE;
    s.scan.contentTypeCont = 1;  // a keyword line starts it afresh
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, 0);
    EXPECT_EQ(s.scan.mimeState, MIME_PART | MIME_BOUNDARY);
    // The keyword is matched without regard to case, but the boundary keeps its own: XyZ is stored
    // as written, without its quotes.
    EXPECT_EQ(std::string(s.scan.boundary.text), "--XyZ");
    EXPECT_EQ(std::string(s.scan.closeBoundary.text), "--XyZ--");
    EXPECT_EQ(s.scan.contentTypeCont, 1);  // the next line is searched too
}

TEST(ScannerKeywords, ContentTransferEncodingInMailFileSetsTheEncoding) {
    Scanner s("Content-Transfer-Encoding: base64\n");
    s.scan.scanFlags |= SCAN_MAIL_FILE;
    s.Next();
    EXPECT_EQ(s.scan.mimeState, MIME_PART);
    // This keyword names the encoding at once, where a MIME-Version line leaves it at
    // ENC_MIME_UNKNOWN.
    EXPECT_EQ(s.scan.encoding, ENC_BASE64);
}

// A part's text may hold a uuencoded block: a begin line in MIME header
// mode or in a quoted-printable body opens the lookahead, but not in a
// preamble; the part's encoding stays when the line opens nothing.
TEST(ScannerKeywords, BeginLinesInMimeParts) {
    // M stands for 0x4D - 0x20 = 45 bytes, which take 60 characters, and # for 3 bytes, which take
    // 4. Both lines therefore have the length their count asks for.
    const std::string data = "begin 644 a\nM" + std::string(60, '!') + "\n#!!!!\n";
    const struct {
        const char *name;
        std::string bytes;
        uint16_t scanFlags, mimeState, encoding;  // before
        uint16_t lineFlags, encodingAfter;
    } cases[] = {
        {"part text", data, 0, MIME_PART, ENC_MIME_UNKNOWN, LINE_DATA_BEGIN, ENC_UUENCODE},
        {"quoted-printable text", data, SCAN_QUOTED, MIME_PART, ENC_QUOTED, LINE_DATA_BEGIN,
         ENC_UUENCODE},
        {"preamble", data, 0, MIME_PART | MIME_BOUNDARY | MIME_PREAMBLE, ENC_MIME_UNKNOWN, 0,
         ENC_MIME_UNKNOWN},
        {"no data after it", "begin 644 a\nnot data\n", 0, MIME_PART, ENC_QUOTED, 0, ENC_QUOTED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scanner s(c.bytes);
        s.scan.scanFlags = c.scanFlags;
        s.scan.mimeState = c.mimeState;
        s.scan.encoding = c.encoding;
        EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
        EXPECT_EQ(s.line.lineFlags & LINE_DATA_BEGIN, c.lineFlags);
        EXPECT_EQ(s.scan.encoding, c.encodingAfter);
        // The scanner reports the begin line but does not enter the data itself; SCAN_IN_DATA is
        // left for its caller to set.
        EXPECT_EQ(s.scan.scanFlags & SCAN_IN_DATA, 0);
        // 12 is the length of the begin line with its LF, so the input is back behind it whether
        // or not the lookahead found data.
        EXPECT_EQ(s.Tell(), 12u);
    }
}

// A uuencoded block in a quoted-printable body is encoded twice: its lines
// are decoded from quoted-printable before they are judged.
TEST(ScannerKeywords, DataLinesOfAQuotedPrintableBodyAreDecodedFirst) {
    // As it stands the line has six characters after the count #, where 3 bytes take four. With
    // =3D turned into = it becomes "#!=!!", which fits, and the record keeps this decoded text.
    Scanner s("#!=3D!!\n");
    s.scan.scanFlags = SCAN_IN_DATA | SCAN_QUOTED;
    s.scan.mimeState = MIME_PART;
    s.scan.encoding = ENC_UUENCODE;
    s.Next();
    EXPECT_EQ(s.line.lineFlags & LINE_DATA, LINE_DATA);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(s.line.text), s.line.len), "#!=!!");
}

// ------------------------------------------------------------- begin lookahead

const std::string kUuFull = "M" + std::string(60, '!');   // 45 bytes, uuencode
const std::string kUuLast = "#!!!!";                       // 3 bytes
// In the xxencode alphabet h has the value 45. It lies above the grave accent, the highest
// uuencode character, so the line cannot pass as uuencoded.
const std::string kXxFull = "h" + std::string(60, '+');   // 45 bytes, xxencode

TEST(ScannerBegin, TwoDataLinesConfirmTheBeginLineAndTheInputGoesBack) {
    Scanner s("begin 644 a.txt\n" + kUuFull + "\n" + kUuLast + "\n`\nend\n");
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, LINE_DATA_BEGIN);
    EXPECT_EQ(s.scan.encoding, ENC_UUENCODE);
    EXPECT_EQ(s.scan.scanFlags & SCAN_IN_DATA, 0);
    // The begin line takes 15 characters and its LF; the two data lines read to confirm it have
    // been given back.
    EXPECT_EQ(s.Tell(), 16u);
    // Without a block start (the readers' business) the lines come again as
    // plain lines.
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s.line.text), s.line.len), kUuFull);
}

TEST(ScannerBegin, EncodingIsThatOfTheSecondDataLine) {
    Scanner s("begin 644 a.txt\n" + kXxFull + "\n" + kXxFull + "\nend\n");
    s.Next();
    EXPECT_EQ(s.line.lineFlags, LINE_DATA_BEGIN);
    EXPECT_EQ(s.scan.encoding, ENC_XXENCODE);
}

struct BeginCase {
    const char *name;
    std::string input;
};
void PrintTo(const BeginCase &c, std::ostream *os) { *os << c.name; }


class BeginNotConfirmed : public ::testing::TestWithParam<BeginCase> {};

TEST_P(BeginNotConfirmed, LeavesAPlainLineAndTheInputAfterIt) {
    Scanner s(GetParam().input);
    const ScanResult r = s.Next();
    EXPECT_EQ(s.line.lineFlags & LINE_DATA_BEGIN, 0);
    // The encoding is tried out during the lookahead, so a begin line that is not confirmed must
    // leave the value from before the call.
    EXPECT_EQ(s.scan.encoding, ENC_NONE);
    EXPECT_EQ(s.scan.scanFlags, 0);
    // Without an LF, find gives npos and substr returns the whole input, which is what the
    // AtEndOfInput case needs.
    const std::string first = GetParam().input.substr(0, GetParam().input.find('\n'));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s.line.text), s.line.len), first);
    // The AtEndOfInput case has no line end to count, so the position is compared only for lines
    // that were ended by one.
    if (r == ScanResult::kLineEnded) {
        EXPECT_EQ(s.Tell(), first.size() + 1);
    }
}

// One data line is not enough, whether an end line or the end of input follows it, and the line
// right after begin must already be data. Unlike the MIME keywords, begin is matched in lower case
// only and needs a space after it.
INSTANTIATE_TEST_SUITE_P(
    Scanner, BeginNotConfirmed,
    ::testing::Values(
        BeginCase{"OneDataLineThenEnd", "begin 644 a.txt\n" + kUuFull + "\nend\n"},
        BeginCase{"OneDataLineThenInputEnds", "begin 644 a.txt\n" + kUuFull + "\n"},
        BeginCase{"EndAtOnce", "begin 644 a.txt\nend\n" + kUuFull + "\n"},
        BeginCase{"CapitalB", "Begin 644 a.txt\n" + kUuFull + "\n" + kUuFull + "\n"},
        BeginCase{"NoSpace", "begin\n" + kUuFull + "\n" + kUuFull + "\n"},
        BeginCase{"AtEndOfInput", "begin 644 a.txt"},
        BeginCase{"TextAfter", "begin 644 a.txt\nhello there\n" + kUuFull + "\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------- table lookahead

std::string Chars(int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(c);
    return s;
}
// The uuencode alphabet with the grave accent for 0, as a header lists it.
const std::string kTable1 = "`" + Chars(0x21, 0x3F);
// 0x40 to 0x5F are the 32 characters for the values 32 to 63. kTable1 holds those for 0 to 31: the
// grave accent and the 31 characters from 0x21 to 0x3F.
const std::string kTable2 = Chars(0x40, 0x5F);

TEST(ScannerTable, HeaderAndTwoLinesOf32CharactersMakeATable) {
    const std::string in = "table\n" + kTable1 + "\n" + kTable2 + "\nnext\n";
    Scanner s(in);
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, LINE_TABLE);
    // The text of the header line is replaced by a decode table with one entry for each 7-bit
    // character. Entry c holds the place of c among the 64 listed characters, or 255 if it is not
    // listed.
    EXPECT_EQ(s.line.len, 128);
    EXPECT_EQ(s.line.pos, 0u);
    for (int c = 0; c < 128; ++c) {
        int expected = 255;
        if (c == 0x60) expected = 0;
        // For example ! (0x21) gives 1 and ? (0x3F) gives 31; the second line goes on with @
        // (0x40) as 32 and ends with _ (0x5F) as 63.
        if (c >= 0x21 && c <= 0x3F) expected = c - 0x20;
        if (c >= 0x40 && c <= 0x5F) expected = c - 0x40 + 32;
        EXPECT_EQ(s.line.text[c], expected) << c;
    }
    EXPECT_EQ(s.line.text[128], 0);
    // A table that stands uses up all three lines: 6 + 33 + 33 = 72 bytes, with the 5 bytes of the
    // last line left over.
    EXPECT_EQ(s.Tell(), in.size() - 5);  // after the third line
    EXPECT_EQ(s.All(), "next@72/1 @77/2E");
}

TEST(ScannerTable, TableFollowedBySpaceAndTextOpensTheLookahead) {
    // A space after the word is enough, whatever text follows it, so the two lines of 32
    // characters decide whether this is a table.
    Scanner s("table of contents\n" + kTable1 + "\n" + kTable2 + "\n");
    s.Next();
    EXPECT_EQ(s.line.lineFlags, LINE_TABLE);
}

struct TableCase {
    const char *name;
    std::string input;
};
void PrintTo(const TableCase &c, std::ostream *os) { *os << c.name; }


class TableNotStanding : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableNotStanding, LeavesAPlainLineAndTheInputAfterIt) {
    Scanner s(GetParam().input);
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, 0);
    const std::string first = GetParam().input.substr(0, GetParam().input.find('\n'));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s.line.text), s.line.len), first);
    // The lines looked at have been given back, and the scanner stands right after the first line.
    EXPECT_EQ(s.Tell(), first.size() + 1);
}

// Takes the string by value, so the shared constant passed in stays as it is; at must be below its
// length.
std::string With(std::string s, size_t at, char c) {
    s[at] = c;
    return s;
}

// The alphabet must be 64 different characters below 128 in two lines of exactly 32. The ! put
// into the second line already stands for 1 in the first, and 0xE9 has no entry in a table of 128.
// The short line has 31 characters and the long one 33.
INSTANTIATE_TEST_SUITE_P(
    Scanner, TableNotStanding,
    ::testing::Values(
        TableCase{"RepeatedCharacter", "table\n" + kTable1 + "\n" + With(kTable2, 5, '!') + "\n"},
        TableCase{"CharacterAbove127", "table\n" + kTable1 + "\n" + With(kTable2, 31, '\xE9') + "\n"},
        TableCase{"FirstLineShort", "table\n" + kTable1.substr(1) + "\n" + kTable2 + "\n"},
        TableCase{"SecondLineLong", "table\n" + kTable1 + "\n" + kTable2 + "a\n"},
        TableCase{"InputEnds", "table\n" + kTable1 + "\n"},
        TableCase{"WordFollowedByLetter", "tablex\n" + kTable1 + "\n" + kTable2 + "\n"},
        TableCase{"CapitalT", "Table\n" + kTable1 + "\n" + kTable2 + "\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Lookahead lines open no table lookahead of their own: a line that begins
// with "table" can be the first line of a header, and a long run of "table"
// lines costs two line scans each instead of nesting.
TEST(ScannerTable, LookaheadLinesDoNotNest) {
    // The first alphabet line itself begins with "table " and would open a lookahead if read as an
    // ordinary line. The second leaves out t, a, b, l and e, so the 64 characters are all
    // different; t comes first with value 0 and + last with 63.
    const std::string first = "table ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string second = "0123456789cdfghijkmnopqrsuvwxyz+";
    ASSERT_EQ(first.size(), 32u);
    ASSERT_EQ(second.size(), 32u);
    Scanner s("table\n" + first + "\n" + second + "\n");
    s.Next();
    EXPECT_EQ(s.line.lineFlags, LINE_TABLE);
    EXPECT_EQ(s.line.text[static_cast<uint8_t>('t')], 0);
    EXPECT_EQ(s.line.text[static_cast<uint8_t>('+')], 63);

    std::string run;
    for (int i = 0; i < 400; ++i) run += "table\n";
    Scanner many(run);
    std::string expected;
    // Each "table" line takes 6 bytes and is followed by one of 5 characters, not 32, so all 400
    // come back as plain lines at multiples of 6.
    for (int i = 0; i < 400; ++i) expected += "table@" + std::to_string(6 * i) + "/1 ";
    EXPECT_EQ(many.All(), expected + "@2400/2E");
}

// A header that does not stand leaves the scan state as it found it: the
// lines it looked at are read again exactly as if never looked at.
TEST(ScannerTable, HeaderThatDoesNotStandLeavesTheStateAlone) {
    // The lookahead reads the MIME-Version line, which on an ordinary read changes the MIME state
    // and the encoding. Having 17 characters it is no alphabet line, and its effects must be
    // undone with the input position.
    Scanner s("table\nMIME-Version: 1.0\nContent-Type: text/plain; name=\"a.txt\"\n");
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, 0);
    EXPECT_EQ(s.scan.mimeState, 0);
    EXPECT_EQ(s.scan.encoding, ENC_NONE);
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.scan.mimeState, MIME_PART);  // the keyword line, read afresh
    // The Content-Type line has not been returned yet, so neither its continuation mark nor the
    // name a.txt may show.
    EXPECT_EQ(s.scan.contentTypeCont, 0);
    EXPECT_EQ(s.scan.mimeName.text[0], 0);
}

// ------------------------------------------------------------- encoded data

TEST(ScannerData, UuDataLinesAndTheEndLine) {
    Scanner s(kUuFull + "\n" + kUuLast + "\nend \nhello\nend\nend\n");
    s.scan.scanFlags = SCAN_IN_DATA;
    s.scan.encoding = ENC_UUENCODE;
    // "end " with a space after it is neither data nor the end line, and hello is plain text;
    // neither stops the data. The second end is marked X as well, because the scanner leaves
    // SCAN_IN_DATA set after the first.
    EXPECT_EQ(s.All(), kUuFull + "@0/1D " + kUuLast + "@62/1D end @68/1 hello@73/1 end@79/1X end@83/1X @87/2E");
}

TEST(ScannerData, MimeDelimitersEndTheData) {
    Scanner s("QUJD\n\n--b\n--b--\n--bx\n");
    s.scan.scanFlags = SCAN_IN_DATA;
    s.scan.mimeState = MIME_PART | MIME_BOUNDARY;
    s.scan.encoding = ENC_BASE64;
    SetDelimiters(s.scan, "b");
    EXPECT_EQ(s.Render(s.Next()), "QUJD@0/1D");
    // An empty line inside base64 data is a plain line: it is not data, and it does not end the
    // data either.
    EXPECT_EQ(s.Render(s.Next()), "@5/1");
    EXPECT_EQ(s.Render(s.Next()), "--b@6/1X");
    EXPECT_EQ(s.scan.mimeState & MIME_CLOSED, 0);
    EXPECT_EQ(s.Render(s.Next()), "--b--@10/1X");
    // "--b--" also begins with the opening delimiter "--b", so the line flags are the same for
    // both; MIME_CLOSED is what tells the last delimiter from one between parts.
    EXPECT_EQ(s.scan.mimeState & MIME_CLOSED, MIME_CLOSED);
    EXPECT_EQ(s.Render(s.Next()), "--bx@16/1X");  // begins with the delimiter
}

TEST(ScannerData, MimeDataWithoutDelimitersRunsOn) {
    Scanner s("--b\n");
    s.scan.scanFlags = SCAN_IN_DATA;
    // Both delimiters are filled in, but without MIME_BOUNDARY in the state they are not compared,
    // so the line is taken as data.
    s.scan.mimeState = MIME_PART;
    SetDelimiters(s.scan, "b");
    EXPECT_EQ(s.Render(s.Next()), "--b@0/1D");
}

TEST(ScannerData, DecodeModeDecodesDataLinesInPlace) {
    // # announces 3 bytes; 8, 6, ) and C have the values 24, 22, 9 and 35, whose 24 bits are the
    // bytes 0x61 0x62 0x63, "abc".
    Scanner s("#86)C\nend\n");
    s.scan.scanFlags = SCAN_IN_DATA | SCAN_DECODE | SCAN_TABLE_LOADED;
    s.scan.encoding = ENC_UUENCODE;
    // The test supplies the table itself, and SCAN_TABLE_LOADED goes with it; the fill from the
    // constructor holds no usable values.
    std::memcpy(s.scan.decodeTable, geninit::UudecodeTable(), kDecodeTableSize);
    EXPECT_EQ(s.Next(), ScanResult::kLineEnded);
    EXPECT_EQ(s.line.lineFlags, LINE_DATA | LINE_DECODED);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s.line.text), s.line.len), "abc");

    // Base64 lines have no count character, so all four characters carry data: Q, U, J and D are
    // 16, 20, 9 and 3, which join to "ABC".
    Scanner b("QUJD\n--b\n");
    b.scan.scanFlags = SCAN_IN_DATA | SCAN_DECODE | SCAN_TABLE_LOADED;
    b.scan.mimeState = MIME_PART | MIME_BOUNDARY;
    b.scan.encoding = ENC_BASE64;
    SetDelimiters(b.scan, "b");
    std::memcpy(b.scan.decodeTable, geninit::Base64Table(), kDecodeTableSize);
    b.Next();
    EXPECT_EQ(b.line.lineFlags, LINE_DATA | LINE_DECODED);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b.line.text), b.line.len), "ABC");
    b.Next();
    // The delimiter is recognised before decoding: the line has neither LINE_DATA nor
    // LINE_DECODED.
    EXPECT_EQ(b.line.lineFlags, LINE_DATA_END);
}

TEST(ScannerData, InsideDataNoKeywordOrLookaheadIsLookedFor) {
    Scanner s("MIME-Version: 1.0\nbegin 644 x\n" + kUuFull + "\n" + kUuFull + "\ntable\n");
    s.scan.scanFlags = SCAN_IN_DATA;
    s.scan.encoding = ENC_UUENCODE;
    s.Next();
    EXPECT_EQ(s.scan.mimeState, 0);
    s.Next();
    // Two full data lines follow this begin line, which outside data would confirm it; here it
    // stays plain.
    EXPECT_EQ(s.line.lineFlags, 0);
    // 18 + 12 = 30 bytes, the two lines returned so far.
    EXPECT_EQ(s.Tell(), 30u);
}

}  // namespace
