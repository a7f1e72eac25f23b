/*
 * tnef_test.cpp - Outlook's winmail.dat (TNEF) end to end: the files it
 * carries are the mail's attachments, with their own names and bytes, and
 * its body is text after the message's; a damaged stream stays the one
 * attachment it is.  The files are also unpacked by Debian's tnef and
 * ytnef, which must find the same bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <string>
#include <utility>
#include <vector>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

using vs_text::test::TnefAttachment;
using vs_text::test::TnefStream;
using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// The message before its second part, which mail and text show alike.
const std::string kHead =
    "From: ann@example.org\n"
    "Subject: the files\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"TT\"\n"
    "\n"
    "--TT\n"
    "Content-Type: text/plain\n"
    "\n"
    "See the attachments.\n"
    "--TT\n";

std::string PartHeader(const std::string &type, const std::string &name) {
    return "Content-Type: " + type + "; name=\"" + name + "\"\nContent-Transfer-Encoding: base64\n";
}

// A mail whose second part is the stream, in base64, under this type and name.
std::string MailWith(const std::string &stream, const std::string &type = "application/ms-tnef",
                     const std::string &name = "winmail.dat") {
    return kHead + PartHeader(type, name) + "\n" + Base64Lines(stream) + "--TT--\n";
}

// What `text` shows of MailWith, before the stream's body.
std::string TextOf(const std::string &type = "application/ms-tnef", const std::string &name = "winmail.dat") {
    return kHead + PartHeader(type, name) + "[attachment: " + name + "]\n";
}

const std::string kReport = "Quarterly figures\r\nup 3%\r\n";
const std::string kData = SampleBytes(3000, 7);

struct TnefCase {
    const char *name;
    std::string stream;
    std::string type, partName;
    std::string body;  // what `text` shows after the message
    Files files;       // what `attachments` writes, in the folder's order
};

std::vector<TnefCase> Streams() {
    return {
        {"two files and a body",
         TnefStream("Hello Bob,\r\nthe figures are attached.\r\n",
                    {{"report.txt", "", kReport}, {"data.bin", "", kData}}),
         "application/ms-tnef", "winmail.dat", "Hello Bob,\nthe figures are attached.\n",
         {{"data.bin", kData}, {"report.txt", kReport}}},
        // Sent as a file of no known type; the titles and body are in the
        // stream's code page, the long name wins over the 8.3 title.
        {"long name and code page 1252 as octet-stream",
         TnefStream("Caf\xe9 at noon", {{"LONGFI~1.PDF", "Long file name.pdf", "%PDF-1.4\n"},
                                         {"men\xfa.txt", "", "soup\n"}}),
         "application/octet-stream", "WINMAIL.DAT", "Caf\u00e9 at noon\n",
         {{"Long file name.pdf", "%PDF-1.4\n"}, {"men\u00fa.txt", "soup\n"}}},
        {"files and no body", TnefStream("", {{"b.txt", "", "b"}, {"a.txt", "", "a"}}), "application/ms-tnef",
         "winmail.dat", "", {{"a.txt", "a"}, {"b.txt", "b"}}},
    };
}

void PrintTo(const TnefCase &c, std::ostream *os) { *os << c.name; }

class Tnef : public testing::TestWithParam<TnefCase> {};

TEST_P(Tnef, FilesAndBody) {
    const TnefCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "m.eml", MailWith(c.stream, c.type, c.partName));
    RunResult text = RunVstext({"text", dir / "m.eml"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, TextOf(c.type, c.partName) + c.body);

    RunResult written = RunVstext({"attachments", "-o", dir / "out", dir / "m.eml"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    std::vector<std::string> names;
    for (const auto &file : c.files) names.push_back(file.first);
    ASSERT_EQ(ListFolder(dir / "out"), names);
    for (const auto &[name, bytes] : c.files) EXPECT_EQ(ReadFile(dir / ("out/" + name)), bytes) << name;
}

// Debian's two unpackers of TNEF find the bytes vstext writes.
TEST_P(Tnef, SameBytesAsTnefAndYtnef) {
    const TnefCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "winmail.dat", c.stream);
    WriteFile(dir / "m.eml", MailWith(c.stream, c.type, c.partName));
    RunResult written = RunVstext({"attachments", "-o", dir / "vstext", dir / "m.eml"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    RunOptions inFolder;
    inFolder.workingDir = dir.path();
    RunResult unpacked = RunShell("mkdir tnef ytnef && tnef --overwrite -C tnef winmail.dat && "
                                  "ytnef -f ytnef winmail.dat >/dev/null",
                                  inFolder);
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    // The tools write a name in the stream's code page as its bytes: the
    // files are compared by their bytes.
    auto contents = [&](const std::string &folder) {
        std::vector<std::string> all;
        for (const std::string &name : ListFolder(dir / folder)) all.push_back(ReadFile(dir / (folder + "/" + name)));
        std::sort(all.begin(), all.end());
        return all;
    };
    EXPECT_EQ(contents("tnef"), contents("vstext"));
    EXPECT_EQ(contents("ytnef"), contents("vstext"));
}

std::string CaseName(const testing::TestParamInfo<TnefCase> &info) {
    std::string name;
    for (const char *p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Streams, Tnef, testing::ValuesIn(Streams()), CaseName);

// A stream that cannot be read as TNEF, or that carries neither a file
// nor a plain text body, is the one attachment it was, its bytes as sent,
// and the text shows nothing of it.
TEST(Tnef, DamagedStreamStaysOneAttachment) {
    const std::string good = TnefStream("body\r\n", {{"report.txt", "", kReport}});
    std::string longAttribute = good;
    longAttribute[6 + 5] = '\xf0';  // the first attribute's length: 0xF0000004
    longAttribute[6 + 8] = '\x7f';
    const struct {
        const char *name;
        std::string stream;
    } cases[] = {
        {"not TNEF", "Hello, this is no TNEF stream at all.\n"},
        {"empty", ""},
        {"signature only", good.substr(0, 4)},
        {"wrong signature", "\x79" + good.substr(1)},
        {"cut inside the data", good.substr(0, good.size() - 12)},
        {"a length past the end", longAttribute},
        {"neither a file nor a body", TnefStream("", {})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "m.eml", MailWith(c.stream));
        RunResult text = RunVstext({"text", dir / "m.eml"});
        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_EQ(text.out, TextOf());
        RunResult written = RunVstext({"attachments", "-o", dir / "out", dir / "m.eml"});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        ASSERT_EQ(ListFolder(dir / "out"), std::vector<std::string>{"winmail.dat"});
        EXPECT_EQ(ReadFile(dir / "out/winmail.dat"), c.stream);
    }
}

}  // namespace
}  // namespace vs_text::cli_test
