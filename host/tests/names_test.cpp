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
        {"dir/", "attachment-3"},       {"", "attachment-3"},       {".", "attachment-3"},
        {"..", "attachment-3"},         {"x/..", "attachment-3"},   {"tab\there", "attachment-3"},
        {"bell\a", "attachment-3"},     {"del\x7F", "attachment-3"}, {".profile", ".profile"},
        {"-rf", "-rf"},                 {"naïve.txt", "naïve.txt"},
    };
    for (const Case &c : cases) EXPECT_EQ(SafeAttachmentName(c.marker, 3), c.saved) << Quote(c.marker);
    EXPECT_EQ(SafeAttachmentName(std::string("nul\0x", 5), 7), "attachment-7");
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(NumberedName("photo.jpg", 2), "photo-2.jpg");
    EXPECT_EQ(NumberedName("archive.tar.gz", 3), "archive.tar-3.gz");
    EXPECT_EQ(NumberedName("README", 2), "README-2");
    EXPECT_EQ(NumberedName(".profile", 2), ".profile-2");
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
