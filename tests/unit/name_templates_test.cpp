// Part-file name templates: which digit run of the host file's name numbers
// the part files (found by asking the host for the next-numbered file beside
// it), the template that marks that run, and the names it fills in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charinput/charstream.h"
#include "charinput/alloc.h"
#include "memory_io.h"
#include "substream/uuestream.h"

namespace {

using vstest::MemoryFolder;

const std::string kMarks2 = "\xFD\xFD";

// A sub-stream record that knows only its host file, in a folder of files.
class Templates : public ::testing::Test {
protected:
    void Beside(const std::string &host, const std::vector<std::string> &siblings) {
        folder.Add(host, "host");
        for (const auto &s : siblings) folder.Add(s, "x");
        cs = vs_text::VwBlockToChar(folder.Open(host).io());
        ASSERT_NE(cs, nullptr);
        std::memset(&uue, 0, sizeof uue);
        uue.hostInput = cs;
    }
    void TearDown() override {
        if (cs != nullptr) vs_text::VwCharToBlock(cs);
    }
    uint16_t Make(const std::string &name) {
        std::memset(tmpl, 0x55, sizeof tmpl);
        return vs_text::MakeFNameTemplate(tmpl, name.c_str(), &uue);
    }
    static std::string Fill(const std::string &t, uint16_t n) {
        char out[vs_text::kUueNameSize + 8];
        std::memset(out, 0x55, sizeof out);
        vs_text::FillFNameTemplate(out, t.c_str(), n);
        EXPECT_EQ(static_cast<uint8_t>(out[vs_text::kUueNameSize]), 0x55);  // nothing past the field
        return out;
    }

    MemoryFolder folder;
    vs_text::CharStream *cs = nullptr;
    UueStream uue;
    char tmpl[vs_text::kUueNameSize];
};

struct TemplateCase {
    std::string host;
    std::vector<std::string> siblings;
    std::string expectedTemplate;
    uint16_t expectedNumber;
    std::vector<std::string> expectedOpens;  // every name asked for, in order
};

class TemplateTable : public Templates, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateTable, RunChosenAndNamesAskedFor) {
    const TemplateCase &c = GetParam();
    Beside(c.host, c.siblings);
    EXPECT_EQ(Make(c.host), c.expectedNumber);
    EXPECT_EQ(std::string(tmpl), c.expectedTemplate);
    EXPECT_EQ(folder.openLog, c.expectedOpens);
    EXPECT_EQ(folder.OpenObjects(), 0);  // every file tried was closed again
}

const std::string kDigits20 = "12345678901234567890";

INSTANTIATE_TEST_SUITE_P(
    Names, TemplateTable,
    ::testing::Values(
        TemplateCase{"mail07.txt",
                     {"mail08.txt"},
                     std::string("mail") + kMarks2 + ".txt",
                     7,
                     {"mail08.txt"}},
        TemplateCase{"part1of3.uue",
                     {"part2of3.uue"},
                     "part\xFDof3.uue",
                     1,
                     {"part1of4.uue", "part2of3.uue"}},
        TemplateCase{"2004.txt", {"2005.txt"}, "2004.txt", 0, {}},
        TemplateCase{"notes.txt", {}, "notes.txt", 0, {}},
        TemplateCase{"mail07.txt", {}, "mail07.txt", 0, {"mail08.txt"}},
        // Digits in a directory part may number the files.
        TemplateCase{
            "dir3/notes.txt", {"dir4/notes.txt"}, "dir\xFD/notes.txt", 3, {"dir4/notes.txt"}},
        // A run of more than 16 digits is never used; the run before it is.
        TemplateCase{std::string("x") + kDigits20 + ".txt",
                     {"x12345678901234567891.txt"},
                     std::string("x") + kDigits20 + ".txt",
                     0,
                     {}},
        TemplateCase{std::string("v7-") + kDigits20 + ".txt",
                     {std::string("v8-") + kDigits20 + ".txt"},
                     std::string("v\xFD-") + kDigits20 + ".txt",
                     7,
                     {std::string("v8-") + kDigits20 + ".txt"}},
        // Sixteen digits still fit: the run is read modulo 65536, and the
        // number written keeps the width.
        TemplateCase{"a1234567890123456.txt",
                     {"a0000000000047809.txt"},
                     std::string("a") + std::string(16, '\xFD') + ".txt",
                     47808,
                     {"a0000000000047809.txt"}},
        // A name that is already holding the marker byte is not templated.
        TemplateCase{"odd\xFD"
                     "07.txt",
                     {"odd\xFD"
                      "08.txt"},
                     "",
                     0,
                     {}},
        // A name that does not fit the template: no part files at all.
        TemplateCase{
            std::string(294, 'n') + "07.txt", {std::string(294, 'n') + "08.txt"}, "", 0, {}},
        // The longest name that fits.
        TemplateCase{std::string(249, 'n') + "07.txt",
                     {std::string(249, 'n') + "08.txt"},
                     std::string(249, 'n') + kMarks2 + ".txt",
                     7,
                     {std::string(249, 'n') + "08.txt"}}));

TEST_F(Templates, FillingTheTemplate) {
    const std::string t = std::string("mail") + kMarks2 + ".txt";
    EXPECT_EQ(Fill(t, 8), "mail08.txt");
    EXPECT_EQ(Fill(t, 9), "mail09.txt");
    EXPECT_EQ(Fill(t, 10), "mail10.txt");
    EXPECT_EQ(Fill(t, 100), "mail100.txt");
    EXPECT_EQ(Fill("p\xFDx", 0), "p0x");
    EXPECT_EQ(Fill("\xFD\xFD\xFD", 5), "005");
    EXPECT_EQ(Fill("a\xFD"
                   "b\xFD",
                   42),
              "a42b");  // every marker counts, the number goes first
    EXPECT_EQ(Fill("2004.txt", 5), "");
    EXPECT_EQ(Fill("", 5), "");
    EXPECT_EQ(Fill(std::string(16, '\xFD'), 65535), "0000000000065535");
    EXPECT_EQ(Fill(std::string(17, '\xFD'), 1), "");  // wider than the work area
}

TEST_F(Templates, FilledNameThatWouldNotFitIsEmpty) {
    const std::string t = std::string(252, 'n') + std::string("\xFD") + "xx";  // 255 bytes
    EXPECT_EQ(Fill(t, 7), std::string(252, 'n') + "7xx");
    EXPECT_EQ(Fill(t, 65535), "");  // 259 bytes: never a name cut short
    EXPECT_EQ(Fill(std::string(300, 'n'), 1), "");
}

TEST_F(Templates, ValidateFileLeavesNothingOpen) {
    Beside("host.txt", {"there.txt"});
    EXPECT_TRUE(vs_text::ValidateFile("there.txt", &uue));
    EXPECT_FALSE(vs_text::ValidateFile("missing.txt", &uue));
    EXPECT_FALSE(vs_text::ValidateFile("", &uue));
    EXPECT_FALSE(vs_text::ValidateFile(std::string(300, 't').c_str(), &uue));
    EXPECT_EQ(folder.OpenObjects(), 0);
    EXPECT_EQ(folder.OpenCount("there.txt"), 1);
    EXPECT_EQ(folder.openLog, (std::vector<std::string>{"there.txt", "missing.txt"}));
    folder.failOpenAt = folder.opens + 1;
    EXPECT_FALSE(vs_text::ValidateFile("there.txt", &uue));
}

TEST_F(Templates, FileNamesListAndLastName) {
    std::memset(&uue, 0, sizeof uue);
    EXPECT_EQ(vs_text::UUEAddFile("a.txt", &uue), 0);
    EXPECT_EQ(vs_text::UUEAddFile(nullptr, &uue), 1);
    EXPECT_EQ(vs_text::UUEAddFile("b.txt", &uue), 2);
    EXPECT_EQ(vs_text::UUEAddFile(std::string(256, 'c').c_str(), &uue), vs_text::kNotAdded);
    ASSERT_EQ(uue.fileCount, 3);
    EXPECT_STREQ(uue.fileNames[0], "a.txt");
    EXPECT_STREQ(uue.fileNames[1], "");
    EXPECT_STREQ(uue.fileNames[2], "b.txt");
    EXPECT_STREQ(uue.lastFileName, "b.txt");
    EXPECT_EQ(vs_text::UUEAddFile(std::string(255, 'd').c_str(), &uue), 3);
    EXPECT_EQ(std::strlen(uue.lastFileName), 255u);
    vs_text::VtFree(uue.fileNames);
}

}  // namespace
