/*
 * extract_test.cpp - "vstext extract" end to end: the walk of a folder tree
 * (order, links, FIFOs, the run's own output left alone), manifests, mailboxes
 * split into messages, attachments (digests, files written, text attachments
 * read as documents to a depth), text files, limits, resume, and failures
 * that never stop the run.  Records are compared whole.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "vs_text/reading/json.h"
#include "vs_text/reading/sha256.h"
#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// The fields of a document that is no mail.
const std::string kNoMailFields =
    "\"dateIso\":null,\"addresses\":{\"from\":[],\"sender\":[],\"replyTo\":[],\"to\":[],\"cc\":[],\"bcc\":[]},"
    "\"messageId\":null,\"inReplyTo\":[],\"references\":[],\"headers\":[],";

// The record of a document read as ASCII 8 bit (--type 4004), no mail
// fields, no attachments.
std::string PlainRecord(const std::string &id, size_t size, const std::string &jsonText,
                        const std::string &limit = "null") {
    // The id doubles as the path, so this fits documents that are not messages of a mailbox or
    // attachments. jsonText goes in as it stands: the caller escapes it, writing a newline as
    // backslash and n. limit is raw JSON too, so a limit's name needs its own quotes, as in
    // "\"max-size\"".
    return "{\"id\":\"" + id + "\",\"path\":\"" + id + "\",\"depth\":0,\"range\":[0," + std::to_string(size) +
           "],\"type\":{\"id\":4004,\"name\":\"ASCII 8 bit\",\"reason\":\"given with --type\"},"
           "\"charSet\":{\"id\":297074688,\"name\":\"IBM437\"},\"from\":null,\"subject\":null,\"date\":null," +
           kNoMailFields + "\"attachments\":[],\"limit\":" + limit + ",\"body\":null,\"text\":\"" + jsonText + "\"}\n";
}

// A failed document still takes its place among the records, with a null range and an error object
// instead of the type and text fields. The message is not escaped here, so it must hold nothing
// that JSON would escape.
std::string ErrorRecord(const std::string &id, const std::string &stage, const std::string &message) {
    return "{\"id\":\"" + id + "\",\"path\":\"" + id + "\",\"depth\":0,\"range\":null,\"error\":{\"stage\":\"" +
           stage + "\",\"message\":\"" + message + "\"}}\n";
}

// The summary line with its seconds blanked out.
std::string Summary(const std::string &err) {
    // The pattern wants a decimal point and a following s, so ", 0.12 s" is replaced while counts
    // such as ", 16 bytes" stay and are compared exactly.
    return std::regex_replace(err, std::regex(", [0-9]+\\.[0-9]+ s"), ", T s");
}

// Each line keeps its newline, so joined lines give back the text. A piece after the last newline
// is dropped: "a\nb" gives one line, which means that a record cut short is not counted.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    // The condition sets nl before the body or the step reads it. For "ab\nc\n" it takes 3
    // characters from 0, then 2 from 3, and stops when no newline is left.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl + 1 - at));
    return lines;
}

// Running inside the temporary folder lets the tests pass relative names, so the ids and paths in
// the records do not depend on where that folder lies.
RunOptions In(const TempDir &dir) {
    RunOptions options;
    options.workingDir = dir.path();
    return options;
}

TEST(ExtractWalk, FolderTreeInNameOrderWithLinksSkippedAndFifosReported) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "t").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "t/sub").c_str(), 0777), 0);
    // The files are made out of name order, so the sorted records expected below cannot come from
    // the order of creation.
    WriteFile(dir / "t/b.txt", "bee\n");
    WriteFile(dir / "t/a.txt", "ay\n");
    WriteFile(dir / "t/sub/c.txt", "sea\tside\n");
    // An empty file is still a document: it gets a record with the range [0,0] and an empty text.
    WriteFile(dir / "t/z.txt", "");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // walk has to report it without waiting, or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "t/pipe").c_str(), 0666), 0);
    // A link's target is resolved from the folder that holds the link, so "a.txt" means t/a.txt
    // and "sub" means t/sub.
    ASSERT_EQ(::symlink("a.txt", (dir / "t/link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "t/sublink").c_str()), 0);

    RunResult r = RunVstext({"extract", "-t", "4004", "--no-progress", "t"}, In(dir));
    EXPECT_EQ(r.exitCode, 1);
    // The contents of a folder stand where its own name sorts: sub/c.txt comes after pipe and
    // before z.txt. The two links leave no record at all in this run.
    EXPECT_EQ(r.out, PlainRecord("t/a.txt", 3, "ay\\n") + PlainRecord("t/b.txt", 4, "bee\\n") +
                         ErrorRecord("t/pipe", "open", "cannot read 't/pipe': not a regular file") +
                         PlainRecord("t/sub/c.txt", 9, "sea\\tside\\n") + PlainRecord("t/z.txt", 0, ""));
    // The 5 documents include the one that failed: four files read and the FIFO. The bytes are 3 +
    // 4 + 9 + 0 = 16.
    EXPECT_EQ(Summary(r.err), "vstext: cannot read 't/pipe': not a regular file\n"
                              "vstext: 5 documents, 0 attachments, 1 failed, 16 bytes, T s, 2 symbolic links not followed\n");

    // With --follow the links are documents too; a link back up is a loop.
    ASSERT_EQ(::symlink("..", (dir / "t/sub/up").c_str()), 0);
    // The link "up" points from t/sub to t, a folder the walk is already inside. Without the loop
    // check, following it would lead down through sub again and again.
    r = RunVstext({"extract", "-t", "4004", "--follow", "t"}, In(dir));
    // Being reached twice is not a loop: c.txt is read under t/sub and again under t/sublink, each
    // record with the path it was reached by. Only the link back to a folder above is refused,
    // once on each of the two ways.
    EXPECT_EQ(r.out, PlainRecord("t/a.txt", 3, "ay\\n") + PlainRecord("t/b.txt", 4, "bee\\n") +
                         PlainRecord("t/link", 3, "ay\\n") +
                         ErrorRecord("t/pipe", "open", "cannot read 't/pipe': not a regular file") +
                         PlainRecord("t/sub/c.txt", 9, "sea\\tside\\n") +
                         ErrorRecord("t/sub/up", "open", "cannot read 't/sub/up': a symbolic link leads back into 't'") +
                         PlainRecord("t/sublink/c.txt", 9, "sea\\tside\\n") +
                         ErrorRecord("t/sublink/up", "open",
                                     "cannot read 't/sublink/up': a symbolic link leads back into 't'") +
                         PlainRecord("t/z.txt", 0, ""));
}

TEST(ExtractWalk, OrderIsTheInputOrderWhateverTheJobs) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "many").c_str(), 0777), 0);
    std::string manifest, expected;
    // Numbers from 1000 to 1149 all have four digits, so name order equals number order and one
    // expected text serves both the walk and the manifest. With plain numbers f10 would sort
    // before f2.
    for (int i = 0; i < 150; ++i) {
        // Sizes that vary a lot, so that later documents often finish first.
        std::string name = "many/f" + std::to_string(1000 + i) + ".txt";
        std::string line = "line " + std::to_string(i) + "\n";
        std::string text;
        for (int k = 0; k < (i % 7 == 0 ? 3000 : 1); ++k) text += line;
        WriteFile(dir / name, text);
        manifest += name + "\n";
        std::string escaped;
        // The same text as JSON shows it. The repeat count must match the loop above, or the
        // expected record no longer belongs to the file.
        for (int k = 0; k < (i % 7 == 0 ? 3000 : 1); ++k) escaped += "line " + std::to_string(i) + "\\n";
        expected += PlainRecord(name, text.size(), escaped);
    }
    // The list lies beside the folder "many", not in it, so the walk does not meet it as one more
    // document.
    WriteFile(dir / "list", manifest);
    for (const char *jobs : {"1", "3", "16"}) {
        RunResult walk = RunVstext({"extract", "-t", "4004", "--jobs", jobs, "many"}, In(dir));
        EXPECT_EQ(walk.exitCode, 0) << jobs;
        // Comparing inside EXPECT_TRUE makes a failure print just the label, not two outputs of
        // more than half a megabyte each.
        EXPECT_TRUE(walk.out == expected) << "folder, --jobs " << jobs;
        RunResult listed = RunVstext({"extract", "-t", "4004", "--jobs", jobs, "--manifest", "list"}, In(dir));
        EXPECT_TRUE(listed.out == expected) << "manifest, --jobs " << jobs;
    }
}

TEST(ExtractWalk, DocumentsLargerThanTheBytesInFlightStillGoThroughInOrder) {
    // With one job at most 8 MiB of input is in flight: a 9 MiB document
    // must pass alone, and the small ones around it wait their turn.
    TempDir dir;
    // Neighbours are chosen to collide with the 8 MiB: 5 + 9 and 6 + 3 MiB are both too much
    // together, 9 MiB is too much even alone, and the 100 bytes of c sit between two large files.
    std::vector<std::pair<std::string, size_t>> files = {
        {"a", 5 << 20}, {"b", 9 << 20}, {"c", 100}, {"d", 6 << 20}, {"e", 3 << 20}};
    std::string manifest;
    for (const auto &[name, size] : files) {
        // One x less than the size, then the newline, makes the file exactly as long as the table
        // says.
        std::string text(size - 1, 'x');
        text += '\n';
        WriteFile(dir / name, text);
        manifest += name + "\n";
    }
    WriteFile(dir / "list", manifest);
    for (const char *jobs : {"1", "2"}) {
        RunResult r = RunVstext({"extract", "-t", "4004", "--jobs", jobs, "--manifest", "list"}, In(dir));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), files.size()) << jobs;
        for (size_t i = 0; i < files.size(); ++i) {
            const auto &[name, size] = files[i];
            std::string head = PlainRecord(name, size, "");
            // Drops the closing quote, the brace and the newline, which leaves the record up to
            // the opening quote of its text. The huge text can then be checked by length.
            head.resize(head.size() - 3);
            EXPECT_EQ(lines[i].substr(0, head.size()), head) << jobs;
            // The newline in the file counts as two characters in JSON. For c with its 100 bytes
            // that is 99 + 2 + 3 = 104 characters after the head.
            EXPECT_EQ(lines[i].size(), head.size() + size - 1 + 2 + 3) << name;  // the x's, \n, "}\n
        }
    }
}

TEST(ExtractInputs, ManifestsArgumentsAndStandardInput) {
    TempDir dir;
    WriteFile(dir / "one", "1\n");
    WriteFile(dir / "two words", "2\n");
    // One list covers several rules: the empty line names nothing, the carriage return before a
    // newline is not part of the name, a space does not split a name, and a missing file gives an
    // error record.
    WriteFile(dir / "nl.list", "one\n\ntwo words\r\nmissing\n");
    // The length is given because a plain C string would end at the first NUL: 9 + 1 + 3 + 1 = 14
    // bytes, with the last NUL included.
    WriteFile(dir / "nul.list", std::string("two words\0one\0", 14));
    const std::string one = PlainRecord("one", 2, "1\\n"), two = PlainRecord("two words", 2, "2\\n");
    const std::string missing = ErrorRecord("missing", "open", "cannot read 'missing': No such file or directory");

    // The row that mixes arguments with a manifest shows the order: both arguments come first,
    // although one stands after --manifest, then the names of the manifest. Its input "one" has no
    // newline at the end and still counts, and a file named twice is read twice.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string expected;
        int exitCode;
    } cases[] = {
        {{"--manifest", "nl.list"}, "", one + two + missing, 1},
        {{"-0", "--manifest", "nul.list"}, "", two + one, 0},
        {{"--manifest", "-"}, "two words\none\n", two + one, 0},
        {{"one", "--manifest", "-", "two words"}, "one", one + two + one, 0},
        {{"-"}, "from stdin\n", "", 0},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"extract", "-t", "4004"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOptions options = In(dir);
        options.input = c.input;
        RunResult r = RunVstext(args, options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        // This matches the row that reads the document itself from standard input; the manifest
        // rows begin with an option. Both id and path are then "-", and the range ends at 11, the
        // length of "from stdin\n".
        if (c.args[0] == "-") {
            EXPECT_EQ(r.out, "{\"id\":\"-\",\"path\":\"-\",\"depth\":0,\"range\":[0,11],\"type\":{\"id\":4004,"
                             "\"name\":\"ASCII 8 bit\",\"reason\":\"given with --type\"},\"charSet\":{\"id\":297074688,"
                             "\"name\":\"IBM437\"},\"from\":null,\"subject\":null,\"date\":null," +
                             kNoMailFields + "\"attachments\":[],\"limit\":null,\"body\":null,\"text\":\"from stdin\\n\"}\n");
        } else {
            EXPECT_EQ(r.out, c.expected) << c.args[0];
        }
    }
    // Exit code 2 stands for a command line that makes no sense, as here and in the next case. A
    // manifest that cannot be opened is a failure of the run and gives 1.
    RunResult none = RunVstext({"extract"}, In(dir));
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, "vstext: extract needs an INPUT or --manifest FILE\n");
    RunResult twice = RunVstext({"extract", "-", "--manifest", "-"}, In(dir));
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_EQ(twice.err, "vstext: standard input cannot be both a document and the manifest\n");
    RunResult badManifest = RunVstext({"extract", "--manifest", "nope"}, In(dir));
    EXPECT_EQ(badManifest.exitCode, 1);
    EXPECT_EQ(badManifest.err, "vstext: cannot open 'nope': No such file or directory\n");
}

// A producer that writes the next name only once it has read the record of
// the last (a coprocess over two pipes) is never left waiting: each record
// reaches the output pipe before the next name comes, on one job or many.
TEST(ExtractInputs, AManifestOnAPipeGetsEachRecordBeforeItGivesTheNextName) {
    TempDir dir;
    for (const char *name : {"a", "b", "c"}) WriteFile(dir / name, std::string(name) + "\n");
    for (const char *jobs : {"1", "3"}) {
        // Opening a FIFO blocks until its other end is opened, so both sides must open "names"
        // first and "records" second; swapped on one side, each would wait for the other. As the
        // next name is sent after the last record was read, head finds no more than one record to
        // take. The timeout turns a record held back into an error instead of a hang. Closing
        // descriptor 3 ends the manifest, which lets the background run finish before wait
        // returns.
        RunResult r = RunShell(std::string("mkfifo names records\n"
                                           "\"$VSTEXT\" extract -t 4004 --jobs ") + jobs +
                                   " --manifest - < names > records &\n"
                                   "exec 3> names 4< records\n"
                                   "for f in a b c; do\n"
                                   "  echo \"$f\" >&3\n"
                                   "  timeout 5 head -n 1 <&4 || { echo \"no record of $f\"; exit 1; }\n"
                                   "done\n"
                                   "exec 3>&-\n"
                                   "wait\n",
                               In(dir));
        EXPECT_EQ(r.exitCode, 0) << jobs << " jobs: " << r.err;
        EXPECT_EQ(r.out, PlainRecord("a", 2, "a\\n") + PlainRecord("b", 2, "b\\n") + PlainRecord("c", 2, "c\\n"))
            << jobs << " jobs";
    }
}

TEST(ExtractInputs, OwnOutputInsideTheWalkedFolderIsNotRead) {
    TempDir dir;
    WriteFile(dir / "a.txt", "a\n");
    // Both the output file and the text folder lie inside ".", the folder being walked. Names
    // found from "." start with "./", which is why the id below is "./a.txt".
    RunResult r = RunVstext({"extract", "-t", "4004", ".", "-o", "out.jsonl", "--text-dir", "texts"}, In(dir));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The text file's name comes from the first 16 hex digits of the digest of the string
    // "./a.txt", not of the file's contents.
    std::string tag = vs_text::reading::Sha256Hex("./a.txt").substr(0, 16);
    // With --text-dir the record ends in "textFile" instead of "text". Comparing the whole file
    // also shows that out.jsonl and texts got no records of their own.
    EXPECT_EQ(ReadFile(dir / "out.jsonl"),
              "{\"id\":\"./a.txt\",\"path\":\"./a.txt\",\"depth\":0,\"range\":[0,2],\"type\":{\"id\":4004,"
              "\"name\":\"ASCII 8 bit\",\"reason\":\"given with --type\"},\"charSet\":{\"id\":297074688,"
              "\"name\":\"IBM437\"},\"from\":null,\"subject\":null,\"date\":null," +
              kNoMailFields + "\"attachments\":[],\"limit\":null,\"body\":null,"
              "\"textFile\":\"texts/" + tag + ".txt\"}\n");
    EXPECT_EQ(ReadFile(dir / ("texts/" + tag + ".txt")), "a\n");
    EXPECT_EQ(ListFolder(dir / "texts"), std::vector<std::string>{tag + ".txt"});
    // Opening the output for writing would normally empty it, so the clash has to be noticed
    // before that. The last check of this test makes sure that the input still has its contents.
    RunResult over = RunVstext({"extract", "a.txt", "-o", "a.txt"}, In(dir));
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_EQ(over.err, "vstext: cannot write 'a.txt': it is also an input file\n");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "a\n");
}

TEST(ExtractMailbox, EachMessageIsADocumentWithItsOffset) {
    TempDir dir;
    // The last line begins with "From " too, but it follows a line of text and carries no address
    // or date. It has to stay in the second message's body.
    const std::string box =
        "From ann@example.org Mon Jan  1 10:00:00 2024\n"
        "From: Ann <ann@example.org>\n"
        "Subject: First\n"
        "\n"
        "Hello.\n"
        "\n"
        "From bob@example.org Mon Jan  1 11:00:00 2024\n"
        "From: Bob <bob@example.org>\n"
        "Subject: Second\n"
        "\n"
        "Bye.\n"
        "From here on, not a separator.\n";
    WriteFile(dir / "inbox", box);
    RunResult r = RunVstext({"extract", "inbox", "--jobs", "2"}, In(dir));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string kind = "\"type\":{\"id\":1132,\"name\":\"Text Mail\",\"reason\":\"auto: a message of a mailbox\"},"
                             "\"charSet\":{\"id\":350486528,\"name\":\"windows-1252\"},";
    // The space in "From bob" matters: the header "From: Bob" has a colon there, so this finds the
    // separator line.
    size_t second = box.find("From bob");
    // An id holds the offset of the separator line, while the range starts after that line. The
    // first message is inbox#0 with the range [46,97], ending before the empty line at 97. The
    // second is inbox#98 with [144,225], up to the end of the file.
    size_t firstStart = box.find('\n') + 1, secondStart = box.find('\n', second) + 1;
    EXPECT_EQ(r.out,
              "{\"id\":\"inbox#0\",\"path\":\"inbox\",\"depth\":0,\"range\":[" + std::to_string(firstStart) + "," +
                  std::to_string(second - 1) + "]," + kind +
                  "\"from\":\"Ann <ann@example.org>\",\"subject\":\"First\",\"date\":null,\"dateIso\":null,"
                  "\"addresses\":{\"from\":[{\"name\":\"Ann\",\"address\":\"ann@example.org\"}],\"sender\":[],"
                  "\"replyTo\":[],\"to\":[],\"cc\":[],\"bcc\":[]},\"messageId\":null,\"inReplyTo\":[],\"references\":[],"
                  "\"headers\":[[\"From\",\"Ann <ann@example.org>\"],[\"Subject\",\"First\"]],\"attachments\":[],"
                  "\"limit\":null,\"body\":\"Hello.\\n\",\"text\":\"From: Ann <ann@example.org>\\nSubject: First\\n\\nHello.\\n\"}\n"
                  "{\"id\":\"inbox#" + std::to_string(second) + "\",\"path\":\"inbox\",\"depth\":0,\"range\":[" +
                  std::to_string(secondStart) + "," + std::to_string(box.size()) + "]," + kind +
                  "\"from\":\"Bob <bob@example.org>\",\"subject\":\"Second\",\"date\":null,\"dateIso\":null,"
                  "\"addresses\":{\"from\":[{\"name\":\"Bob\",\"address\":\"bob@example.org\"}],\"sender\":[],"
                  "\"replyTo\":[],\"to\":[],\"cc\":[],\"bcc\":[]},\"messageId\":null,\"inReplyTo\":[],\"references\":[],"
                  "\"headers\":[[\"From\",\"Bob <bob@example.org>\"],[\"Subject\",\"Second\"]],\"attachments\":[],"
                  "\"limit\":null,\"body\":\"Bye.\\nFrom here on, not a separator.\\n\",\"text\":\"From: Bob <bob@example.org>\\nSubject: Second\\n\\nBye.\\nFrom here on, not a separator.\\n\"}\n");
    // The bytes of the messages: all but the empty line between them.
    EXPECT_EQ(Summary(r.err), "vstext: 2 documents, 0 attachments, 0 failed, " + std::to_string(box.size() - 1) + " bytes, T s\n");
}

// A mail with a binary attachment and a text attachment that itself holds a
// uuencoded text file: depth 0, 1 and 2 read more of it as documents.
struct NestedMail {
    // text is the mail as written to disk; the other three are the decoded contents, kept so that
    // the tests can compare digests, sizes and written files with them.
    std::string text, binary, inner, outer;
};

// Built from the inside out, as each layer encodes the one before. The first part of the mail has
// no name and becomes its text, so data.bin is attachment 1 and notes.txt is attachment 2.
NestedMail BuildNestedMail() {
    NestedMail m;
    m.binary = SampleBytes(1000);
    m.inner = "inner text\n";
    // Text stands before and after the uuencoded block, so the test can see that the marker for
    // the attachment appears exactly where the block was.
    m.outer = "outer notes\n" + UuencodeBlock(m.inner, "inner.txt") + "after\n";
    m.text = "From: Ann <ann@example.org>\nSubject: Files\nMIME-Version: 1.0\n"
             "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\nContent-Type: text/plain\n\nSee files.\n"
             "--B\nContent-Type: application/octet-stream; name=\"data.bin\"\nContent-Transfer-Encoding: base64\n\n" +
             Base64Lines(m.binary) +
             "--B\nContent-Type: text/plain; name=\"notes.txt\"\nContent-Transfer-Encoding: base64\n\n" +
             Base64Lines(m.outer) + "--B--\n";
    return m;
}

TEST(ExtractAttachments, DigestsFilesAndTextAttachmentsToADepth) {
    TempDir dir;
    NestedMail mail = BuildNestedMail();
    WriteFile(dir / "m.eml", mail.text);
    std::string binSha = vs_text::reading::Sha256Hex(mail.binary), outerSha = vs_text::reading::Sha256Hex(mail.outer);

    struct Case {
        const char *depth;
        // Each "!" with a number goes one level down: m.eml!2!1 is the first attachment of the
        // mail's second one. data.bin, number 1, is not text and gets no record of its own at any
        // of these depths.
        std::vector<std::string> ids;  // the records, in order
    } cases[] = {{"0", {"m.eml"}}, {"1", {"m.eml", "m.eml!2"}}, {"2", {"m.eml", "m.eml!2", "m.eml!2!1"}}};
    // The three runs share the folder "att", so the later ones find the files already there and
    // must still name them as written.
    for (const Case &c : cases) {
        RunResult r = RunVstext({"extract", "m.eml", "--depth", c.depth, "--attachments", "att"}, In(dir));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), c.ids.size()) << c.depth;
        // The opening {"id":" has 7 characters and the closing quote is the eighth. Including that
        // quote keeps "m.eml" from also matching "m.eml!2".
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, 8 + c.ids[i].size()), "{\"id\":\"" + c.ids[i] + "\"") << c.depth;
        // Attachments are stored under the digest of their decoded contents, with the extension
        // taken from their name.
        std::string binFile = "att/" + binSha + ".bin", outerFile = "att/" + outerSha + ".txt";
        // The mail's record lists both attachments whatever the depth; --depth decides which of
        // them are also read as documents.
        EXPECT_NE(lines[0].find("\"attachments\":[{\"index\":1,\"name\":\"data.bin\",\"encoding\":\"base64\",\"contentType\":\"application/octet-stream\",\"contentId\":null,\"disposition\":null,\"size\":1000,"
                                "\"sha256\":\"" + binSha + "\",\"written\":\"" + binFile + "\"},{\"index\":2,\"name\":"
                                "\"notes.txt\",\"encoding\":\"base64\",\"contentType\":\"text/plain\",\"contentId\":null,\"disposition\":null,\"size\":" + std::to_string(mail.outer.size()) +
                                ",\"sha256\":\"" + outerSha + "\",\"written\":\"" + outerFile + "\"}]"),
                  std::string::npos)
            << lines[0];
        EXPECT_EQ(ReadFile(dir / binFile), mail.binary);
        EXPECT_EQ(ReadFile(dir / outerFile), mail.outer);
        if (lines.size() > 1) {
            EXPECT_NE(lines[1].find("\"parent\":\"m.eml\",\"name\":\"notes.txt\",\"depth\":1,"), std::string::npos);
            EXPECT_NE(lines[1].find(",\"text\":\"outer notes\\n[attachment: inner.txt]\\nafter\\n\"}"),
                      std::string::npos)
                << lines[1];
            // inner.txt is listed here even at depth 1, where it gets no record. A uuencoded block
            // carries no content type, so that field is an empty string, while the id and
            // disposition are null.
            EXPECT_NE(lines[1].find("{\"index\":1,\"name\":\"inner.txt\",\"encoding\":\"uuencode\",\"contentType\":\"\",\"contentId\":null,\"disposition\":null,\"size\":11,\"sha256\":\"" +
                                    vs_text::reading::Sha256Hex(mail.inner) + "\""),
                      std::string::npos)
                << lines[1];
        }
        if (lines.size() > 2) {
            EXPECT_NE(lines[2].find("\"parent\":\"m.eml!2\",\"name\":\"inner.txt\",\"depth\":2,"), std::string::npos);
            EXPECT_NE(lines[2].find(",\"text\":\"inner text\\n\"}"), std::string::npos) << lines[2];
        }
    }
}

TEST(ExtractMail, TextAndFieldsAreThoseOfVstextText) {
    // Encoded header words and a part in its own charset: read through the
    // same mail view as "vstext text" and "vstext info".
    TempDir dir;
    // The parts and headers use different character sets on purpose: UTF-8 and ISO-8859-1 in the
    // header words, koi8-r in the first part. Reading the whole mail in a single one would spoil
    // at least one of the checks below.
    WriteFile(dir / "m.eml",
              "From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\n"
              "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= aus Bern\n"
              "MIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
              "--b\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n"
              "\xF0\xD2\xC9\xD7\xC5\xD4\n"
              "--b\nContent-Type: text/plain; name=\"=?UTF-8?Q?n=C3=B6tes.txt?=\"\nContent-Transfer-Encoding: base64\n\n" +
                  Base64Lines("inside\n") + "--b--\n");
    RunResult text = RunVstext({"text", "m.eml"}, In(dir));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Makes sure that the text used as the reference is itself decoded properly; otherwise two
    // equally wrong outputs would pass as equal.
    ASSERT_NE(text.out.find("Привет"), std::string::npos) << text.out;
    // Depth 0 keeps the named text part from getting a record, so the output ends with the mail's
    // own record and its tail can be compared.
    RunResult r = RunVstext({"extract", "m.eml", "--depth", "0"}, In(dir));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(",\"from\":\"Jürgen <j@example.org>\",\"subject\":\"Grüße aus Bern\","), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"attachments\":[{\"index\":1,\"name\":\"nötes.txt\",\"encoding\":\"base64\",\"contentType\":\"text/plain\",\"contentId\":null,\"disposition\":null,\"size\":7,"),
              std::string::npos)
        << r.out;
    // JsonString brings its own quotes, so none are added here, unlike in PlainRecord.
    std::string tail = ",\"text\":" + vs_text::reading::JsonString(text.out) + "}\n";
    // Without this check a shorter output would make the subtraction below wrap around, as sizes
    // are unsigned.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST(ExtractLimits, MaxSizeAndTimeoutCutADocumentShortAndSaySo) {
    TempDir dir;
    WriteFile(dir / "small", "0123456789\n");
    // Being cut short is not a failure, so the exit code stays 0. The record covers 4 bytes, yet
    // the summary counts all 11 of the file.
    RunResult r = RunVstext({"extract", "-t", "4004", "--max-size", "4", "small"}, In(dir));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, PlainRecord("small", 4, "0123", "\"max-size\"")) << "the range is what was read";
    EXPECT_EQ(Summary(r.err), "vstext: 1 document, 0 attachments, 0 failed, 11 bytes, T s, 1 cut short by a limit\n");

    std::string line(99, 'x');
    line += '\n';
    std::string big;
    for (int i = 0; i < 200000; ++i) big += line;  // 20 MB: far more than a millisecond of work
    WriteFile(dir / "big", big);
    r = RunVstext({"extract", "-t", "4004", "--timeout", "0.001", "big"}, In(dir));
    EXPECT_EQ(r.exitCode, 0);
    // Unlike with --max-size, the range still covers the whole file, all 20000000 bytes; the limit
    // field is what tells that the text is incomplete.
    std::string head = PlainRecord("big", big.size(), "", "\"timeout\"");
    head.resize(head.size() - 3);  // up to the opening quote of the text
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    // What remains after the head and the three closing characters is the text as escaped in JSON.
    size_t textLength = r.out.size() - head.size() - 3;
    EXPECT_LT(textLength, big.size());
    std::string escapedLine(99, 'x');
    escapedLine += "\\n";
    // How far the run gets in a millisecond varies, so just the first line is compared, and no
    // more of it than came out. With an empty text both sides are empty and match.
    EXPECT_EQ(r.out.substr(head.size(), std::min(textLength, escapedLine.size())),
              escapedLine.substr(0, std::min(textLength, escapedLine.size())));

    // A negative number, an unknown unit and a unit without a number. Each must be refused, not
    // read as some other limit.
    for (const char *bad : {"-1", "12Q", "K"}) {
        RunResult b = RunVstext({"extract", "--max-size", bad, "small"}, In(dir));
        EXPECT_NE(b.exitCode, 0) << bad;
    }
}

TEST(ExtractResume, SkipsWhatIsDoneAndMendsACutLastLine) {
    TempDir dir;
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        std::string name = "d" + std::to_string(i);
        WriteFile(dir / name, name + "\n");
        expected += PlainRecord(name, 3, name + "\\n");
    }
    RunResult full = RunVstext({"extract", "-t", "4004", "d0", "d1", "d2", "d3", "d4", "-o", "out"}, In(dir));
    // The cut file below is built from expected, so this has to hold for it to look like what a
    // real run leaves behind.
    ASSERT_EQ(ReadFile(dir / "out"), expected);
    // Cut off in the middle of the fourth record: three whole lines and a piece.
    std::vector<std::string> lines = Lines(expected);
    // The fourth piece has no newline, which marks it as incomplete. Appending straight after it
    // would join two records on one line.
    WriteFile(dir / "out", lines[0] + lines[1] + lines[2] + lines[3].substr(0, 20));
    RunResult resumed =
        RunVstext({"extract", "-t", "4004", "d0", "d1", "d2", "d3", "d4", "-o", "out", "--resume"}, In(dir));
    EXPECT_EQ(resumed.exitCode, 0);
    // The result is the same as that of an uninterrupted run: the piece of d3 is gone and its
    // record is written anew.
    EXPECT_EQ(ReadFile(dir / "out"), expected);
    // Two documents are left, d3 and d4, with 3 bytes each; the three whole records count as
    // already done.
    EXPECT_EQ(Summary(resumed.err), "vstext: 2 documents, 0 attachments, 0 failed, 6 bytes, T s, 3 already done\n");
    RunResult noFile = RunVstext({"extract", "d0", "--resume"}, In(dir));
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_EQ(noFile.err, "vstext: --resume needs -o FILE\n");
}

// The output file's blocks are reserved ahead of the writes; what the run
// did not use goes back when it ends, also when it appends (--resume).
TEST(ExtractOutput, LeavesNoBlocksReservedPastItsEnd) {
    TempDir dir;
    for (int i = 0; i < 3; ++i) WriteFile(dir / ("d" + std::to_string(i)), std::string(3000, 'a' + i) + "\n");
    // Compares the space the file occupies with its size. st_blocks counts units of 512 bytes, and
    // the size is rounded up to 64 KiB first: a file of 7000 bytes may occupy 65536 before this
    // returns true.
    auto reservedPastTheEnd = [&dir] {
        struct stat st {};
        EXPECT_EQ(::stat((dir / "out").c_str(), &st), 0);
        uint64_t kept = (static_cast<uint64_t>(st.st_size) + 65535) / 65536 * 65536;  // any file system's rounding
        return static_cast<uint64_t>(st.st_blocks) * 512 > kept;
    };
    RunResult first = RunVstext({"extract", "-t", "4004", "d0", "d1", "-o", "out"}, In(dir));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_FALSE(reservedPastTheEnd());
    RunResult resumed = RunVstext({"extract", "-t", "4004", "d0", "d1", "d2", "-o", "out", "--resume"}, In(dir));
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(Lines(ReadFile(dir / "out")).size(), 3u);
    EXPECT_FALSE(reservedPastTheEnd());
    // A run killed midway leaves its reservation; the next one gives it back,
    // even with nothing left to write.
    int fd = ::open((dir / "out").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // FALLOC_FL_KEEP_SIZE adds blocks without changing the file's size, so the records stay as
    // they are while 16 MiB are reserved past them. Not every file system supports this, so a
    // failure is allowed.
    bool reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 16 << 20) == 0;
    ::close(fd);
    // Confirms that the helper can see such a reservation at all; without it the check at the end
    // would prove little.
    if (reserved) {
        EXPECT_TRUE(reservedPastTheEnd());
    }
    // All three documents are done, so no record is written. The blocks have to be given back by
    // opening and closing the output alone.
    RunResult again = RunVstext({"extract", "-t", "4004", "d0", "d1", "d2", "-o", "out", "--resume"}, In(dir));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find(", 3 already done\n"), std::string::npos) << again.err;
    EXPECT_FALSE(reservedPastTheEnd());
}

// The records of a mail's text attachments follow the mail's own: a run cut
// off between them must not leave the attachments out when it is resumed.
TEST(ExtractResume, ReadsAMailAgainWhoseAttachmentRecordsMayBeMissing) {
    TempDir dir;
    WriteFile(dir / "d0", "d0\n");
    WriteFile(dir / "m.eml", BuildNestedMail().text);
    std::vector<std::string> arguments = {"extract", "d0", "m.eml", "-o", "out"};
    ASSERT_EQ(RunVstext(arguments, In(dir)).exitCode, 0);
    std::string full = ReadFile(dir / "out");
    std::vector<std::string> lines = Lines(full);
    // No --depth is given, so four records also show that the default reaches at least two levels
    // down.
    ASSERT_EQ(lines.size(), 4u);  // d0, m.eml, m.eml!2, m.eml!2!1
    struct Case {
        const char *what;
        std::string left;  // what the cut-off run left in the file
    } cases[] = {
        {"cut after the mail's record", lines[0] + lines[1]},
        {"cut after the first attachment's record", lines[0] + lines[1] + lines[2]},
        {"cut inside the last record", lines[0] + lines[1] + lines[2] + lines[3].substr(0, 30)},
        {"not cut at all", full},
    };
    // Added after the first run, which had to write the complete file; from here on the same
    // arguments resume.
    arguments.push_back("--resume");
    for (const Case &c : cases) {
        WriteFile(dir / "out", c.left);
        RunResult resumed = RunVstext(arguments, In(dir));
        EXPECT_EQ(resumed.exitCode, 0) << c.what << ": " << resumed.err;
        // Equality also rules out duplicates: records of the mail that were already there must be
        // removed before it is read again.
        EXPECT_EQ(ReadFile(dir / "out"), full) << c.what;
        // The numbers are the same for each case, even for the file that was not cut: d0 is
        // skipped and the mail is read again. The 2 attachments are those with records of their
        // own, notes.txt and inner.txt; data.bin is not counted.
        EXPECT_NE(resumed.err.find("1 document, 2 attachments, 0 failed"), std::string::npos) << c.what << ": " << resumed.err;
        EXPECT_NE(resumed.err.find(", 1 already done\n"), std::string::npos) << c.what << ": " << resumed.err;
    }
}

TEST(ExtractFailures, BrokenDocumentsDoNotStopTheRunButAFailedOutputDoes) {
    TempDir dir;
    WriteFile(dir / "ok", "fine\n");
    // Writing to /dev/full fails with "No space left on device", which gives an output error
    // without filling a disk.
    RunResult r = RunVstext({"extract", "-t", "4004", "gone", "ok", ".", "-o", "/dev/full"}, In(dir));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // Searched for, not compared whole, because the missing input may have its own message on the
    // same stream.
    EXPECT_NE(r.err.find("vstext: cannot write '/dev/full': No space left on device\n"), std::string::npos) << r.err;

    // The same missing file without the failing output: it gets an error record, the next document
    // is still read, and the exit code 1 tells that something failed.
    r = RunVstext({"extract", "-t", "4004", "gone", "ok"}, In(dir));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, ErrorRecord("gone", "open", "cannot read 'gone': No such file or directory") +
                         PlainRecord("ok", 5, "fine\\n"));
}

// The progress line goes to the error stream. The pattern allows one or more draws, each starting
// with a carriage return, with 0 or 1 documents and 0 or 2 bytes so far, since how many draws
// there are and what they catch depends on timing.
TEST(ExtractProgress, ShownWhenAskedAndNeverInTheRecords) {
    TempDir dir;
    WriteFile(dir / "a", "a\n");
    RunResult r = RunVstext({"extract", "-t", "4004", "a", "--progress"}, In(dir));
    EXPECT_EQ(r.out, PlainRecord("a", 2, "a\\n"));
    // Redrawn in place (the total may come after the first draw), cleared, then the summary.
    EXPECT_TRUE(std::regex_match(r.err, std::regex("(\r[01](/1)? documents?, 0 attachments, [02]( of 2)? B\033\\[K)+"
                                                   "\r\033\\[Kvstext: 1 document, 0 attachments, 0 failed, 2 bytes, "
                                                   "[0-9]+\\.[0-9]+ s\n")))
        << r.err;
}

}  // namespace
}  // namespace vs_text::cli_test
