/*
 * make_corpus.cpp - writes the seed inputs of the fuzz targets, built from
 * the documents of the tests (tests/support/documents.h), into
 * <folder>/<target>/.
 *
 *   fuzz_make_corpus <folder>
 *
 * The seeds are laid out as the targets read them (harness/input_layouts.h):
 * every document for the main stream under varied settings and types, the
 * documents with encoded blocks (and their part files) for the sub-streams,
 * and lines of every encoding, strings and names for the small routines.
 * fuzz/README.md tells how they are merged into the committed corpus.
 */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents.h"
#include "encoders.h"
#include "input_layouts.h"

namespace {

namespace fs = std::filesystem;
using namespace vsfuzz;

std::string Header(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

void Write(const fs::path &dir, const std::string &name, const std::string &bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string TableHeadersTwice();

void MainStreamSeeds(const fs::path &dir) {
    const auto &docs = vstest::Documents();
    for (size_t i = 0; i < docs.size(); ++i) {
        const auto &doc = docs[i];
        const uint8_t type = FileTypeIndex(kFileTypes, kFileTypeCount, doc.fileId);
        const uint8_t options = static_cast<uint8_t>(
            (i % 5 == 4 ? kNoFilterInfo : 0) | ScheduleBits(static_cast<uint8_t>(i)) |
            ReadSizeBits(static_cast<uint8_t>(i % 3 == 0 ? 0 : i)));
        Write(dir, doc.label, Header(type, options, static_cast<uint8_t>(3 + i), static_cast<uint8_t>(i)) + doc.bytes);
    }
    // Lines at the limits, every line end, and the same text under other readers.
    const std::string lines = "a\r\r\nb\r\rc\n\r\nd\n\n\re\r" + std::string(1023, 'L') + "\n" +
                              std::string(2049, 'M') + "\ntable\n" + std::string(32, 'x') + "\nbegin 644 z\n";
    Write(dir, "table-twice", Header(FileTypeIndex(kFileTypes, kFileTypeCount, 4005), 0, 1, 1) + TableHeadersTwice());
    for (int32_t type : {4005, 4000, 4003, 4025, 4026, 4009, 4023, 1132})
        Write(dir, "lines-" + std::to_string(type),
              Header(FileTypeIndex(kFileTypes, kFileTypeCount, type), ScheduleBits(0), 1, 1) + lines);
}

// Table headers before a begin line: the first gives the uudecode alphabet
// as a table of its own, the second then finds the standard table in use.
std::string TableHeadersTwice() {
    const std::string uu(vstest::kUuAlphabet, 64);
    const std::string header = "table\n" + uu.substr(0, 32) + "\n" + uu.substr(32) + "\n";
    const auto lines = vstest::LengthCharLines("two tables before the data", vstest::kUuAlphabet);
    return header + header + "begin 644 t.bin\n" + vstest::JoinLines(lines) + "end\n";
}

void SubstreamSeeds(const fs::path &dir) {
    Write(dir, "table-twice", Header(1, 4, 0, 3) + TableHeadersTwice());
    for (const auto &doc : vstest::Documents()) {
        if (doc.embedded.empty()) continue;
        const uint8_t type = FileTypeIndex(kLineTypes, kLineTypeCount, doc.fileId);
        uint8_t naming = 4;  // notes.txt: no part files
        std::string files = doc.bytes;
        if (!doc.parts.empty()) {
            naming = 0;  // mail07.txt, then mail08.txt
            for (const auto &part : doc.parts) files += kPartSeparator + part.second;
        }
        Write(dir, doc.label, Header(type, naming, ScheduleBits(1), 7) + files);
    }
    // A block over three part files named part1of3.uue, part2of3.uue, part3of3.uue.
    const auto lines = vstest::LengthCharLines(vstest::RandomBytes(5000, 11), vstest::kUuAlphabet);
    const size_t third = lines.size() / 3;
    auto slice = [&](size_t from, size_t to) {
        return vstest::JoinLines(std::vector<std::string>(lines.begin() + from, lines.begin() + to));
    };
    Write(dir, "three-parts",
          Header(1, 1, 0, 9) + "begin 600 three.bin\n" + slice(0, third) + kPartSeparator + slice(third, 2 * third) +
              kPartSeparator + slice(2 * third, lines.size()) + "end\n");
}

std::string MailFixture(const char *name) {
    std::ifstream in(fs::path(VS_TEXT_MAIL_FIXTURES) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mail written by Python's email package (tests/mail_fixtures): nested
// multiparts, a mailbox, soft line breaks, UTF-8 beyond 16 bits, within the
// length the targets take.
void MailFixtureSeeds(const fs::path &root) {
    constexpr size_t kMaxSeed = 16384;
    const struct {
        const char *name;
        int32_t fileId;
    } fixtures[] = {{"nested.eml", 1132},      {"three_levels.eml", 1132},
                    {"missing_inner_close.eml", 1132}, {"soft_breaks.eml", 1132},
                    {"mailbox_five.mbox", 1132}, {"utf8_supplementary.txt", 4025}};
    uint8_t seed = 40;
    for (const auto &f : fixtures) {
        const std::string bytes = MailFixture(f.name).substr(0, kMaxSeed - 4);
        const std::string label = std::string("python-") + f.name;
        Write(root / "main_stream", label,
              Header(FileTypeIndex(kFileTypes, kFileTypeCount, f.fileId), ScheduleBits(1), 3, seed++) + bytes);
        if (f.fileId == 4025) continue;
        Write(root / "substream", label,
              Header(FileTypeIndex(kLineTypes, kLineTypeCount, f.fileId), 4, ScheduleBits(1), seed++) + bytes);
    }
}

void RoutineSeeds(const fs::path &dir) {
    auto len16 = [](size_t n) { return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)}; };
    auto line = [&](const std::string &text) { return std::string("\x5A\x00", 2) + len16(text.size()) + text; };
    const std::string uuLine = vstest::LengthCharLines("hello, world, this is a line", vstest::kUuAlphabet)[0];
    const std::string b64Line = vstest::Base64Lines("hello, world, this is a line")[0];
    // routine, then its arguments (see routines_fuzzer.cpp).
    Write(dir, "decode-line-uu", std::string("\x00\x81\x00", 3) + line(uuLine));
    Write(dir, "decode-line-xx", std::string("\x00\x82\x00", 3) + line("h" + std::string(60, '+')));
    Write(dir, "decode-base64", std::string("\x01\x83\x00", 3) + line(b64Line + "="));
    Write(dir, "decode-quoted", std::string("\x02", 1) + line("caf=E9 =3D =3d =4") + "\x00");
    Write(dir, "decode-mime-b64", std::string("\x03\x83\x06", 3) + line(b64Line));
    Write(dir, "decode-mime-qp", std::string("\x03\x83\x07", 3) + line("a=41=\tb="));
    Write(dir, "strcmpn", std::string("\x04\x05\x03", 3) + "abc\x05" + "abcde\x01");
    Write(dir, "msubstr", std::string("\x05\x00\x06", 3) + "abcabc\x02" + "ca");
    Write(dir, "lower", std::string("\x06\x0C", 2) + "Content-TYPE" + "\x05\x00");
    Write(dir, "data-line", std::string("\x07\x01\x02", 3) + line("M" + std::string(60, '!')) + "\x2D\x00\x01");
    Write(dir, "uue-filename", std::string("\x08", 1) + line("begin 644 photo.jpg") + "\x00");
    Write(dir, "fill-template", std::string("\x09", 1) + len16(10) + "mail\x01\x01.txt" + len16(8));
    Write(dir, "line-cutting", std::string("\x0B\x02", 2) + "a\r\r\nb\r\rc\n\r\nd\n\n\r" + std::string("e\0f\r", 4) +
                                   std::string(1023, 'L') + "\nM" + std::string(60, '!') + "\nend\nlast");
    Write(dir, "make-template", std::string("\x0A\x0C", 2) + "part1of3.uue" + "\x02\x04\x02\x0B\x04");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path root(argv[1]);
    MainStreamSeeds(root / "main_stream");
    SubstreamSeeds(root / "substream");
    RoutineSeeds(root / "routines");
    MailFixtureSeeds(root);
    return 0;
}
