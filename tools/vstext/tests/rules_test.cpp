/*
 * rules_test.cpp - the rules of vstext tested directly: safe attachment
 * names, numbered names for duplicates, the mail header block of --type auto,
 * and the quoting of names in messages.
 */
#include <gtest/gtest.h>

#include "vs_text/hostkit/detect.h"
#include "messages.h"
#include "vs_text/reading/output_folder.h"

namespace vs_text::cli {
namespace {

using vs_text::reading::NumberedName;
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

TEST(MailHeaderEvidence, FindsAHeaderBlockAtTheStart) {
    struct Case {
        const char *head;
        const char *evidence;
    } cases[] = {
        {"From: a@b\nSubject: x\n\nbody", "From:"},
        {"Received: by x\n\tfolded; Mon\nMessage-ID: <1@x>\n\n", "Received:, Message-ID:"},
        {"MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n", "MIME-Version:"},
        {"Newsgroups: comp.lang.c\nPath: a!b\n\n", "Newsgroups:, Path:"},
        {"From someone Mon Jan  1 10:00:00 2024\nSubject: x\n\n", "a From line"},
        {"From: a\nFrom: b\n\n", "From:"},
        {"Subject: notes\nDate: today\n\n", ""},       // headers, but none only mail has
        {"From the start\nplain prose\n", ""},         // not followed by header lines
        {"From: a@b\nthis is not a header\n\n", ""},   // the block must be headers to its end
        {"\nFrom: a@b\n", ""},                         // it must start the file
        {" From: a@b\n", ""},
        {"From : a@b\n", ""},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(vs_text::hostkit::MailHeaderEvidence(c.head), c.evidence) << Quote(c.head);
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
}  // namespace vs_text::cli
