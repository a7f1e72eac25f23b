/*
 * names_test.cpp - the names the reading route writes and says: safe
 * attachment names, numbered names for duplicates, and the quoting of names
 * in messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vs_text/reading/error.h"
#include "vs_text/reading/output_folder.h"

namespace hostkit_test {
namespace {

using vs_text::reading::NameBook;
using vs_text::reading::NumberedName;
using vs_text::reading::Quote;
using vs_text::reading::SafeAttachmentName;

TEST(SafeAttachmentName, KeepsOnlyAPlainBaseName) {
    struct Case {
        const char *marker;
        const char *saved;
    } cases[] = {
        {"report.pdf", "report.pdf"},   {"../../x", "x"},          {"/etc/passwd", "passwd"},
        {"a/b", "b"},                   {"C:\\mail\\photo.jpg", "photo.jpg"},
        {"dir/", "attachment-3"},       {"", "part-3"},       {".", "attachment-3"},
        {"..", "attachment-3"},         {"x/..", "attachment-3"},   {"tab\there", "attachment-3"},
        {"bell\a", "attachment-3"},     {"del\x7F", "attachment-3"}, {".profile", ".profile"},
        {"-rf", "-rf"},                 {"naïve.txt", "naïve.txt"},
    };
    for (const Case &c : cases) EXPECT_EQ(SafeAttachmentName(c.marker, 3), c.saved) << Quote(c.marker);
    EXPECT_EQ(SafeAttachmentName(std::string("nul\0x", 5), 7), "attachment-7");
}

TEST(SafeAttachmentName, NamesAnUnnamedPartAfterItsNumberAndType) {
    struct Case {
        const char *type;
        const char *saved;
    } cases[] = {
        {"application/pdf", "part-4.pdf"}, {"IMAGE/JPEG; name=x", "part-4.jpg"},
        {"application/x-unheard-of", "part-4"}, {"", "part-4"},
    };
    for (const Case &c : cases) EXPECT_EQ(SafeAttachmentName("", 4, c.type), c.saved) << c.type;
    EXPECT_EQ(SafeAttachmentName("dir/", 4, "application/pdf"), "attachment-4") << "a name, though not a plain one";
}

// A name longer than a folder entry may be keeps its extension, and its
// stem ends on a whole UTF-8 character.
TEST(SafeAttachmentName, ShortensALongNameKeepingItsExtension) {
    auto repeat = [](const std::string &piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string ae = "\xC3\xA4";  // two bytes: a cut after 251 bytes falls inside one
    struct Case {
        std::string name, saved;
    } cases[] = {
        {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        {"xx" + repeat(ae, 150) + ".txt", "xx" + repeat(ae, 124) + ".txt"},
        {std::string(300, 'b'), std::string(255, 'b')},
        {std::string(280, 'c') + "." + std::string(20, 'd'), std::string(255, 'c')},
        {std::string(255, 'e'), std::string(255, 'e')},
    };
    for (const Case &c : cases) EXPECT_EQ(SafeAttachmentName(c.name, 1), c.saved) << c.name.size();
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(NumberedName("photo.jpg", 2), "photo-2.jpg");
    EXPECT_EQ(NumberedName("archive.tar.gz", 3), "archive.tar-3.gz");
    EXPECT_EQ(NumberedName("README", 2), "README-2");
    EXPECT_EQ(NumberedName(".profile", 2), ".profile-2");
    EXPECT_EQ(NumberedName(std::string(251, 'a') + ".pdf", 12), std::string(248, 'a') + "-12.pdf")
        << "a name at the limit stays within it";
}

TEST(NameBook, GivesEachNameOnceWithTheNextFreeNumber) {
    // A name given as it stands takes that number from the run of its stem,
    // and a numbered name asked for again is numbered in turn.
    const std::vector<std::string> wanted = {"a.pdf", "a-3.pdf", "a.pdf", "a.pdf", "a.pdf",
                                             "a-2.pdf", "README", "README", ".profile", ".profile"};
    const std::vector<std::string> given = {"a.pdf", "a-3.pdf", "a-2.pdf", "a-4.pdf", "a-5.pdf",
                                            "a-2-2.pdf", "README", "README-2", ".profile", ".profile-2"};
    NameBook book;
    std::vector<std::string> got;
    for (const std::string &name : wanted) got.push_back(book.claim(name));
    EXPECT_EQ(got, given);
}

TEST(NameBook, NumbersManyFilesOfOneNameInLinearLookups) {
    // Counting up from -2 for every file again would take 200 million lookups here.
    constexpr unsigned kFiles = 20000;
    NameBook book;
    std::string last;
    for (unsigned i = 0; i < kFiles; ++i) last = book.claim("invoice.pdf");
    EXPECT_EQ(last, "invoice-20000.pdf");
    EXPECT_EQ(book.lookups(), 2 * kFiles - 1);
    EXPECT_EQ(book.claim("invoice-20000.pdf"), "invoice-20000-2.pdf");
}

TEST(Quote, EscapesWhatCouldActOnATerminal) {
    EXPECT_EQ(Quote("plain name.txt"), "'plain name.txt'");
    EXPECT_EQ(Quote("caf\xC3\xA9"), "'caf\xC3\xA9'");
    EXPECT_EQ(Quote("a\tb\x1B[2J"), "'a\\x09b\\x1B[2J'");
    EXPECT_EQ(Quote("c1 \xC2\x9B x"), "'c1 \\xC2\\x9B x'");
    EXPECT_EQ(Quote("latin1 \xE9"), "'latin1 \\xE9'");
    EXPECT_EQ(Quote("it's"), "'it\\x27s'");
}

}  // namespace
}  // namespace hostkit_test
