/*
 * library_loading_test.cpp - vstext loads GMime, uchardet, ICU's charset
 * detector and libcrypto (extract's digests) when a file first needs them,
 * not at its start: a plain text file, the commonest small run, loads none
 * of them, and each of the others still does its work when it is loaded
 * late.  The loader's own trace (LD_DEBUG=files, one line per library it
 * opens) tells which it opened.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// The libraries among those loaded on demand that the trace shows opened,
// by short name, in alphabetical order, joined by spaces.
std::string OnDemandLibrariesOpened(const std::string &trace) {
    static const std::regex opened("file=lib(gmime|uchardet|icui18n|crypto)[-.0-9a-z]*\\.so");
    std::set<std::string> names;
    for (std::sregex_iterator it(trace.begin(), trace.end(), opened), end; it != end; ++it)
        names.insert((*it)[1].str());
    std::string joined;
    for (const std::string &name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

struct LoadingCase {
    const char *label;
    std::vector<std::string> options;  // between "text" and the file
    std::string bytes;
    std::string text;    // the run's standard output
    std::string opened;  // as OnDemandLibrariesOpened gives it
};

const LoadingCase kCases[] = {
    {"plain ASCII, type detected", {}, "hello world\nplain text\n", "hello world\nplain text\n", ""},
    {"windows-1252, type given", {"--type", "4005"}, "caf\xE9 cr\xE8me\n", "caf\xC3\xA9 cr\xC3\xA8me\n", ""},
    {"windows-1252, type detected: uchardet is asked", {}, "caf\xE9 cr\xE8me br\xFBl\xE9\x65, na\xEFve\n",
     "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, na\xC3\xAFve\n", "uchardet"},
    // uchardet names no set for these bytes; ICU's detector names Shift-JIS.
    {"Shift-JIS, type detected: both detectors are asked", {}, "\x81\x82\x83\x84\n",
     "\xE2\x89\xA0\xE3\x83\xA4\n", "icui18n uchardet"},
    // The RFC 2231 name is a parameter only GMime reads.
    {"mail with a parameter for GMime", {},
     "From: a@example.org\nSubject: report\nMIME-Version: 1.0\n"
     "Content-Type: multipart/mixed; boundary=b1\n\n--b1\nContent-Type: text/plain; charset=utf-8\n\n"
     "See the file.\n--b1\nContent-Type: application/octet-stream; name*=utf-8''caf%C3%A9.txt\n"
     "Content-Transfer-Encoding: base64\n\naGVsbG8K\n--b1--\n",
     "From: a@example.org\nSubject: report\nMIME-Version: 1.0\n"
     "Content-Type: multipart/mixed; boundary=b1\n\n--b1\nContent-Type: text/plain; charset=utf-8\n\n"
     "See the file.\n--b1\nContent-Type: application/octet-stream; name*=utf-8''caf%C3%A9.txt\n"
     "Content-Transfer-Encoding: base64\n[attachment: caf\xC3\xA9.txt]\n",
     "gmime"},
};

TEST(LibraryLoading, OnlyWhatTheFileNeedsIsLoaded) {
    TempDir dir;
    for (const LoadingCase &c : kCases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "input", c.bytes);
        std::vector<std::string> args{"text"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "input");
        RunOptions traced;
        traced.env["LD_DEBUG"] = "files";
        RunResult r = RunVstext(args, traced);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.text);
        EXPECT_EQ(OnDemandLibrariesOpened(r.err), c.opened);
    }
}

TEST(LibraryLoading, ExtractLoadsLibcryptoForAnAttachmentsDigestOnly) {
    TempDir dir;
    const std::string mail =
        "From: a@example.org\nSubject: report\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=b1\n\n--b1\nContent-Type: text/plain; charset=utf-8\n\n"
        "See the file.\n--b1\nContent-Type: application/octet-stream; name=data.bin\n"
        "Content-Transfer-Encoding: base64\n\naGVsbG8K\n--b1--\n";
    struct Case {
        const char *label;
        std::string bytes;
        std::string attachments;  // the record's attachments
        std::string opened;
    } cases[] = {
        {"plain text", "hello world\n", "\"attachments\":[]", ""},
        // The digest of "hello\n" as sha256sum gives it.
        {"mail with an attachment", mail,
         "\"attachments\":[{\"index\":1,\"name\":\"data.bin\",\"encoding\":\"base64\","
         "\"contentType\":\"application/octet-stream\",\"contentId\":null,\"disposition\":null,\"size\":6,"
         "\"sha256\":\"5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03\"}]",
         "crypto"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "input", c.bytes);
        RunOptions traced;
        traced.env["LD_DEBUG"] = "files";
        RunResult r = RunVstext({"extract", "--no-progress", dir / "input"}, traced);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.attachments + ",\"limit\":null,"), std::string::npos) << r.out;
        EXPECT_EQ(OnDemandLibrariesOpened(r.err), c.opened);
    }
}

}  // namespace
}  // namespace vs_text::cli_test
