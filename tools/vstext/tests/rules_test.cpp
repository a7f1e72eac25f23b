/*
 * rules_test.cpp - the rules of vstext tested directly: the mail header
 * block of --type auto.
 */
#include <gtest/gtest.h>

#include "vs_text/hostkit/detect.h"
#include "messages.h"

namespace vs_text::cli {
namespace {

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

}  // namespace
}  // namespace vs_text::cli
