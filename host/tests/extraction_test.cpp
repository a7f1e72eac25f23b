/*
 * extraction_test.cpp - the reading route's extraction tested in process:
 * SHA-256 against the published test vectors, the text spool's handling of
 * characters split between pieces and of spilling, and the run on many
 * threads over generated hostile trees (the ExtractThreads and
 * ExtractHandOver tests, which CI also runs under ThreadSanitizer).
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/mail_encoders.h"
#include "test_folder.h"
#include "test_library.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/reading/error.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input_lister.h"
#include "vs_text/reading/json.h"
#include "vs_text/reading/record_json.h"
#include "vs_text/reading/runner.h"
#include "vs_text/reading/sha256.h"
#include "vs_text/reading/text_spool.h"

namespace hostkit_test {
namespace {

using namespace vs_text::reading;
using vs_text::test::Base64Lines;
using vs_text::test::SampleBytes;

TEST(Sha256, PublishedVectorsWhateverThePieces) {
    struct Case {
        std::string message;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size();
        // Pieces of 1, 63 and 65 bytes cross every block boundary.
        for (size_t step : {1, 63, 65}) {
            if (c.message.size() > 100000 && step == 1) continue;
            Sha256 digest;
            for (size_t at = 0; at < c.message.size(); at += step)
                digest.update(c.message.data() + at, std::min(step, c.message.size() - at));
            EXPECT_EQ(digest.hexDigest(), c.digest) << c.message.size() << " in pieces of " << step;
        }
    }
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendJsonEscaped(out, text);
    return out;
}

TEST(JsonEscape, EveryByteThatNeedsALookIsSeenWhereverItLiesInAWord) {
    // Runs are passed over eight bytes at a time: each byte that needs an
    // escape or a look at its sequence, at every place in the first words
    // of a text and in its tail shorter than a word.
    struct Case {
        std::string bytes;
        const char *escaped;
    } cases[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\n", "\\n"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x1F", "\\u001F"},
        {"\x7F", "\\u007F"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xFF", "\\uFFFD"},
        {"\xC2", "\\uFFFD"},
        {"\xE2\x82", "\\uFFFD\\uFFFD"},
        {"\xED\xA0\x80", "\\uFFFD\\uFFFD\\uFFFD"},  // a surrogate's form
        {"\xE0\x80\xAF", "\\uFFFD\\uFFFD\\uFFFD"},  // an overlong form
    };
    const std::string filler = "abcdefghijklmnopqrstuvwxyz ~!#$%";  // every byte taken as it is
    for (const Case &c : cases) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after : {0, 1, 7, 8, 9}) {
                const std::string text = filler.substr(0, before) + c.bytes + filler.substr(0, after);
                EXPECT_EQ(Escaped(text), filler.substr(0, before) + c.escaped + filler.substr(0, after))
                    << before << " before, " << after << " after";
            }
        }
    }
    EXPECT_EQ(Escaped(filler), filler);
}

TEST(JsonEscape, ValidUtf8IsWrittenAsTheGeneralWriterWritesIt) {
    // The writer for valid UTF-8 passes over sixteen or eight bytes at a
    // time and takes bytes above 0x7F as they are: each byte it escapes,
    // at every place of the first blocks and of a tail shorter than a
    // block, among letters of one to four bytes.
    const std::string escaped[] = {"\"", "\\", "\n", "\r", "\t", std::string(1, '\0'), "\x1F", "\x7F"};
    const std::string fillers[] = {"abcdefghijklmnopqrstuvwxyz0123456789 ~!#$%",
                                   "\xC3\xA9t\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC" "5 \xF0\x9F\x98\x80 na\xC3\xAFve"};
    for (const std::string &filler : fillers) {
        for (const std::string &bytes : escaped) {
            // Cuts of the filler at a character's start only.
            auto cut = [&filler](size_t at) {
                while (at < filler.size() && (static_cast<unsigned char>(filler[at]) & 0xC0) == 0x80) ++at;
                return at;
            };
            for (size_t before = 0; before <= 33; before = cut(before + 1)) {
                for (size_t after : {0, 1, 7, 8, 9, 15, 16, 17}) {
                    const std::string text = filler.substr(0, before) + bytes +
                                             filler.substr(before, cut(std::min(before + after, filler.size())) - before);
                    std::string general, valid;
                    AppendJsonString(general, text);
                    AppendValidUtf8JsonString(valid, text);
                    EXPECT_EQ(valid, general) << before << " before, " << after << " after";
                }
            }
        }
    }
    std::string valid;
    AppendValidUtf8JsonString(valid, fillers[1]);
    EXPECT_EQ(valid, "\"" + fillers[1] + "\"");
}

TEST(TextSpool, CharactersSplitBetweenPiecesComeOutWhole) {
    // Two-, three- and four-byte characters, a malformed byte and quotes.
    const std::string text = "a\xC3\xA9" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80" "d\xFF\"\\\n\x01\x7F\r";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        for (size_t cut2 = cut; cut2 <= text.size(); ++cut2) {
            TextSpool spool;
            ASSERT_TRUE(spool.write(std::string_view(text).substr(0, cut)));
            ASSERT_TRUE(spool.write(std::string_view(text).substr(cut, cut2 - cut)));
            ASSERT_TRUE(spool.write(std::string_view(text).substr(cut2)));
            spool.finish();
            EXPECT_EQ(spool.contents(), "a\xC3\xA9" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80" "d\\uFFFD\\\"\\\\\\n\\u0001\\u007F\\r")
                << cut << " " << cut2;
        }
    }
    // A character cut off at the very end is malformed, not lost.
    TextSpool spool;
    ASSERT_TRUE(spool.write("x\xE2\x82"));
    spool.finish();
    EXPECT_EQ(spool.contents(), "x\\uFFFD\\uFFFD");
}

TEST(TextSpool, LargeTextsSpillToAFileAndComeBackInOrder) {
    std::string text;
    for (int i = 0; text.size() < 3 * TextSpool::kMemoryLimit; ++i) text += "line " + std::to_string(i) + "\t\xC3\xA9\n";
    text += "\xFF\xE2\x82";  // kept as they are in the UTF-8 form, for its reader to judge
    for (TextSpool::Form form : {TextSpool::Form::JsonEscaped, TextSpool::Form::Utf8}) {
        TextSpool spool(0, form);
        for (size_t at = 0; at < text.size(); at += 70001)
            ASSERT_TRUE(spool.write(std::string_view(text).substr(at, 70001)));
        spool.finish();
        std::string_view unused;
        EXPECT_FALSE(spool.inMemory(unused));
        const std::string expected = form == TextSpool::Form::Utf8 ? text : Escaped(text);
        EXPECT_EQ(spool.size(), expected.size());
        EXPECT_TRUE(spool.contents() == expected);
    }
}

// --- the run on many threads over generated hostile trees ---

struct Tree {
    std::set<std::string> inputs;  // every path that must appear exactly once
    std::string changing;          // a file rewritten while the run reads it
};

// Writes a tree of folders with ordinary files, broken bytes, mail with
// attachments, FIFOs, unreadable files and folders, and links.  Links are
// not followed, so they are not inputs.
Tree BuildTree(const std::string &root, unsigned seed) {
    std::mt19937 random(seed);
    Tree tree;
    std::vector<std::string> folders{root};
    for (int i = 0; i < 60; ++i) {
        const std::string &parent = folders[random() % folders.size()];
        std::string path = parent + "/e" + std::to_string(i);
        switch (random() % 8) {
            case 0:
                std::filesystem::create_directory(path);
                folders.push_back(path);
                continue;  // a folder holds inputs; it is not one
            case 1:
                if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("cannot make a FIFO");
                break;
            case 2:
                WriteBytes(path, SampleBytes(random() % 5000, seed + i));  // any bytes at all
                break;
            case 3:
                WriteBytes(path, "From: x@y\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                                "--b\nContent-Type: text/plain; name=a.txt\nContent-Transfer-Encoding: base64\n\n" +
                                    Base64Lines(SampleBytes(random() % 300, i)) + "--b--\n");
                break;
            case 4:
                WriteBytes(path, "secret\n");
                ::chmod(path.c_str(), 0);  // unreadable, except to root
                break;
            case 5: {
                std::string target = random() % 2 ? "e0" : "../" + std::string("nowhere");
                if (::symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot make a link");
                continue;  // not followed: not an input
            }
            default:
                WriteBytes(path, "plain text " + std::to_string(i) + "\n");
                break;
        }
        tree.inputs.insert(path);
    }
    tree.changing = root + "/changing";
    WriteBytes(tree.changing, std::string(100000, 'c'));
    tree.inputs.insert(tree.changing);
    std::string shut = root + "/shut";
    std::filesystem::create_directory(shut);
    WriteBytes(shut + "/inside", "x\n");
    ::chmod(shut.c_str(), 0);
    tree.inputs.insert(::geteuid() == 0 ? shut + "/inside" : shut);
    return tree;
}

// Every entry below root with its size, links not followed.
std::map<std::string, uintmax_t> Snapshot(const std::string &root, const std::string &skip) {
    std::map<std::string, uintmax_t> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        std::string path = it->path().string();
        if (path == skip) continue;
        entries[path] = it->is_regular_file() && !it->is_symlink() ? it->file_size() : 0;
    }
    return entries;
}

std::string IdOf(const std::string &line) {
    size_t end = line.find("\",\"path\"");
    return line.substr(7, end - 7);
}

TEST(ExtractThreads, EveryInputOfAHostileTreeExactlyOnceAndNothingWrittenOutside) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    for (unsigned seed : {1u, 2u, 3u}) {
        TestFolder dir;
        std::string root = dir / "tree";
        std::filesystem::create_directory(root);
        Tree tree = BuildTree(root, seed);
        std::string outside = dir / "out";
        std::filesystem::create_directory(outside);
        auto before = Snapshot(root, tree.changing);

        std::atomic<bool> done{false};
        std::thread changer([&] {
            // Grows, shrinks and replaces the file while it may be read; it
            // is replaced by a rename, so its name never goes missing.
            for (unsigned n = 0; !done; ++n) {
                if (n % 3 == 0) WriteBytes(tree.changing, std::string(n % 1000 * 100, 'd') + "\n");
                else if (n % 3 == 1) ::truncate(tree.changing.c_str(), n % 500);
                else WriteBytes(dir / "new", "new\n"), std::filesystem::rename(dir / "new", tree.changing);
            }
        });
        SharedFolder attachments(outside + "/att"), texts(outside + "/text");
        ExtractSettings settings;
        settings.attachmentFolder = &attachments;
        settings.textFolder = seed == 2 ? &texts : nullptr;
        settings.timeout = std::chrono::milliseconds(seed == 3 ? 1 : 0);
        InputLister lister(ListingOptions{{root}, "", false, false, {}});
        std::vector<std::string> lines;
        RunHooks hooks;
        hooks.consume = [&lines](std::vector<DocumentRecord> &records) {
            for (const DocumentRecord &r : records) lines.push_back(RecordJson(r));
            return true;
        };
        RunCounts counts = RunExtraction(library, lister, settings, 4, hooks);
        done = true;
        changer.join();

        std::map<std::string, int> seen;
        for (const std::string &line : lines) {
            ASSERT_EQ(line.back(), '\n');
            if (line.find("\"parent\":") == std::string::npos) ++seen[IdOf(line)];
        }
        for (const std::string &input : tree.inputs) EXPECT_EQ(seen[input], 1) << input << " seed " << seed;
        EXPECT_EQ(seen.size(), tree.inputs.size()) << "seed " << seed;
        EXPECT_EQ(counts.documents, lines.size());
        // The tree is as it was; the output folders hold only what records name.
        EXPECT_EQ(Snapshot(root, tree.changing), before) << "seed " << seed;
        std::set<std::string> named, written;
        for (const std::string &line : lines)
            for (size_t at = 0; (at = line.find("\"" + outside, at)) != std::string::npos; ++at)
                named.insert(line.substr(at + 1, line.find('"', at + 1) - at - 1));
        for (const auto &[path, size] : Snapshot(outside, ""))
            if (std::filesystem::is_regular_file(path)) written.insert(path);
        EXPECT_EQ(written, named) << "seed " << seed;
        ::chmod((root + "/shut").c_str(), 0755);
    }
}

TEST(ExtractThreads, ManyJobsGiveTheOneJobRecords) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    TestFolder dir;
    std::string manifest;
    for (int i = 0; i < 40; ++i) {
        std::string path = dir / ("m" + std::to_string(i));
        WriteBytes(path, "From: a@b\nSubject: n" + std::to_string(i) + "\nMIME-Version: 1.0\n"
                        "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; name=t.txt\n"
                        "Content-Transfer-Encoding: base64\n\n" + Base64Lines(std::string(i * 50, 'q') + "\n") + "--b--\n");
        manifest += path + "\n";
    }
    WriteBytes(dir / "list", manifest);
    std::vector<std::string> runs[2];
    for (unsigned jobs : {1u, 8u}) {
        InputLister lister(ListingOptions{{}, dir / "list", false, false, {}});
        RunHooks hooks;
        auto &lines = runs[jobs == 1 ? 0 : 1];
        hooks.consume = [&lines](std::vector<DocumentRecord> &records) {
            for (const DocumentRecord &r : records) lines.push_back(RecordJson(r));
            return true;
        };
        RunExtraction(library, lister, ExtractSettings{}, jobs, hooks);
    }
    ASSERT_EQ(runs[0].size(), 80u);  // each mail and its text attachment
    EXPECT_EQ(runs[0], runs[1]);
}

// The workers take turns to list and to hand on: records go to consume one
// at a time and in order; a refused record stops the run with nothing
// handed on after it, and so does one that consume throws on (the run
// throws it); a listing that fails part way hands on what it listed, then
// throws.
TEST(ExtractThreads, TurnsHandOnInOrderStopWhenRefusedAndReportTheListingFailure) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    TestFolder dir;
    std::vector<std::string> names;
    std::string manifest;
    for (int i = 0; i < 300; ++i) {
        names.push_back(dir / ("f" + std::to_string(i) + ".txt"));
        WriteBytes(names.back(), std::string(i % 13 == 0 ? 70000 : 10, 'a' + i % 26) + "\n");
        manifest += names.back() + "\n";
    }
    WriteBytes(dir / "list", manifest);
    ExtractSettings settings;
    settings.type = TypeRequest{false, 4004};
    for (unsigned jobs : {1u, 4u, 16u}) {
        for (size_t refuseAt : {size_t(0), size_t(150), size_t(1000)}) {
            InputLister lister(ListingOptions{{}, dir / "list", false, false, {}});
            std::vector<std::string> handed;
            std::atomic<bool> inside{false};
            RunHooks hooks;
            hooks.consume = [&](std::vector<DocumentRecord> &records) {
                EXPECT_FALSE(inside.exchange(true)) << "two threads in consume at once";
                EXPECT_EQ(records.size(), 1u);
                handed.push_back(records[0].id);
                inside = false;
                return handed.size() != refuseAt;
            };
            RunCounts counts = RunExtraction(library, lister, settings, jobs, hooks);
            size_t expected = std::min(refuseAt == 0 ? names.size() : refuseAt, names.size());
            ASSERT_EQ(handed.size(), expected) << jobs << " jobs, refused at " << refuseAt;
            EXPECT_TRUE(std::equal(handed.begin(), handed.end(), names.begin())) << jobs << " jobs";
            EXPECT_EQ(counts.documents, expected);
        }
        {
            // What consume throws stops the run and comes out of it, on the caller's thread.
            InputLister lister(ListingOptions{{}, dir / "list", false, false, {}});
            size_t calls = 0;
            RunHooks hooks;
            hooks.consume = [&](std::vector<DocumentRecord> &) {
                if (++calls == 5) throw std::runtime_error("consumer broke");
                return true;
            };
            EXPECT_THROW(
                {
                    try {
                        RunExtraction(library, lister, settings, jobs, hooks);
                    } catch (const std::runtime_error &e) {
                        EXPECT_STREQ(e.what(), "consumer broke");
                        throw;
                    }
                },
                std::runtime_error);
            EXPECT_EQ(calls, 5u) << jobs << " jobs";
        }
        // The manifest is a folder: reading it fails once the arguments are listed.
        InputLister lister(ListingOptions{{names[0], names[1]}, dir.path(), false, false, {}});
        std::vector<std::string> handed;
        RunHooks hooks;
        hooks.consume = [&](std::vector<DocumentRecord> &records) {
            handed.push_back(records[0].id);
            return true;
        };
        EXPECT_THROW(RunExtraction(library, lister, settings, jobs, hooks), ReadingError);
        EXPECT_EQ(handed, std::vector<std::string>(names.begin(), names.begin() + 2)) << jobs << " jobs";
    }
}

// A manifest on a pipe may be fed by a producer that waits for the records
// of the names it wrote (a coprocess): each record must be handed on
// before the next name comes.
TEST(ExtractThreads, AManifestOnAPipeHasEachRecordHandedOnBeforeTheNextName) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    TestFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back(dir / ("p" + std::to_string(i)));
        WriteBytes(names.back(), "text " + std::to_string(i) + "\n");
    }
    ExtractSettings settings;
    settings.type = TypeRequest{false, 4004};
    for (unsigned jobs : {1u, 3u}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        InputLister lister(ListingOptions{{}, "/dev/fd/" + std::to_string(fds[0]), false, false, {}});
        ::close(fds[0]);  // the lister opened the pipe again
        std::mutex lock;
        std::condition_variable arrived;
        std::vector<std::string> handed;
        RunHooks hooks;
        hooks.consume = [&](std::vector<DocumentRecord> &records) {
            std::lock_guard<std::mutex> hold(lock);
            handed.push_back(records[0].id);
            arrived.notify_all();
            return true;
        };
        std::thread run([&] { RunExtraction(library, lister, settings, jobs, hooks); });
        for (size_t i = 0; i < names.size(); ++i) {
            std::string line = names[i] + "\n";
            ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
            std::unique_lock<std::mutex> hold(lock);
            EXPECT_TRUE(arrived.wait_for(hold, std::chrono::seconds(5), [&] { return handed.size() == i + 1; }))
                << "record " << i << " waited for the next name, " << jobs << " jobs";
        }
        ::close(fds[1]);
        run.join();
        EXPECT_EQ(handed, names);
    }
}

// The lister opens each file of a folder once and passes it on open: the
// reader reads the file that was listed even when the name is replaced in
// between.  At most maxOpenFiles are held so at a time; beyond that a file
// is opened again by name by its reader (and gives what the name then holds).
TEST(ExtractHandOver, TheListedFileIsReadAndOpenFilesStayBounded) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    TestFolder dir;
    const std::string folder = dir / "in";
    std::filesystem::create_directories(folder);
    for (char c : std::string("abcd")) WriteBytes(folder + "/" + c + ".txt", std::string("listed ") + c + "\n");
    ListingOptions options{{folder}, "", false, false, {}};
    options.maxOpenFiles = 2;
    InputLister lister(options);
    std::vector<DocumentSource> sources(4);
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(lister.next(sources[i]));
    std::vector<DocumentRecord> early = ExtractDocument(library, sources[1], ExtractSettings{});
    sources[1].opened.reset();  // read and let go: d.txt may be held open in its place
    ASSERT_TRUE(lister.next(sources[3]));
    for (const char *name : {"a.txt", "c.txt"}) {
        WriteBytes(dir / "new", std::string("replaced ") + name + "\n");
        ASSERT_EQ(std::rename((dir / "new").c_str(), (folder + "/" + name).c_str()), 0);
    }
    const struct {
        bool opened;
        std::string text;
    } expected[] = {
        {true, "listed a\\n"}, {false, "listed b\\n"}, {false, "replaced c.txt\\n"}, {true, "listed d\\n"},
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i].opened != nullptr, expected[i].opened) << sources[i].path;
        std::vector<DocumentRecord> records =
            i == 1 ? std::move(early) : ExtractDocument(library, sources[i], ExtractSettings{});
        ASSERT_EQ(records.size(), 1u);
        ASSERT_FALSE(records[0].error) << records[0].error->message;
        EXPECT_EQ(records[0].path, sources[i].path);
        EXPECT_EQ(records[0].text->contents(), expected[i].text) << sources[i].path;
    }
    // A source read again (the Python module's attachment bytes) reads the same file.
    EXPECT_EQ(ExtractDocument(library, sources[0], ExtractSettings{})[0].text->contents(), "listed a\\n");
}

// Workers open the files of the folder being walked ahead of the listing
// (openAhead) while it goes on; the listing takes them in order, so the
// documents are those, in the order, of a lister left alone.  A file
// opened ahead is the one read even when its name is replaced before the
// listing reaches it, and at most half of maxOpenFiles entries are taken
// ahead of the listing.
TEST(ExtractHandOver, FilesOpenedAheadAreListedInOrderAndStayBounded) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    TestFolder dir;
    const std::string folder = dir / "in";
    std::filesystem::create_directories(folder + "/sub");
    for (char c : std::string("abcdefghij")) WriteBytes(folder + "/" + c + ".txt", std::string("listed ") + c + "\n");
    WriteBytes(folder + "/box", "From a@example.org Mon Jan  1 00:00:00 2024\nSubject: one\n\nfirst\n\n"
                               "From b@example.org Mon Jan  1 00:00:01 2024\nSubject: two\n\nsecond\n");
    WriteBytes(folder + "/sub/x.txt", "in sub\n");
    ASSERT_EQ(::symlink("a.txt", (folder + "/link").c_str()), 0);
    ListingOptions options{{folder}, "", false, false, {}};
    std::vector<std::string> expected;
    {
        InputLister alone(options);
        DocumentSource source;
        while (alone.next(source)) expected.push_back(SourceId(source));
    }
    ASSERT_EQ(expected.size(), 13u);  // ten files, two messages, the file in sub; the link is skipped
    EXPECT_EQ(expected[2], folder + "/box#0");

    options.maxOpenFiles = 8;
    InputLister lister(options);
    EXPECT_EQ(lister.openAhead(100), 0u);  // the folder is walked from the first next on
    std::vector<DocumentSource> sources(2);
    ASSERT_TRUE(lister.next(sources[0]));
    EXPECT_EQ(lister.openAhead(100), 4u);  // b.txt, box, c.txt, d.txt
    EXPECT_EQ(lister.openAhead(100), 0u);
    WriteBytes(dir / "new", "replaced\n");
    ASSERT_EQ(std::rename((dir / "new").c_str(), (folder + "/b.txt").c_str()), 0);
    ASSERT_TRUE(lister.next(sources[1]));
    EXPECT_EQ(lister.openAhead(100), 1u);  // one more entry listed: room for one more
    std::atomic<bool> listed{false};
    std::thread ahead([&] {
        while (!listed) lister.openAhead(2);
    });
    for (DocumentSource source; lister.next(source);) sources.push_back(std::move(source));
    listed = true;
    ahead.join();
    std::vector<std::string> ids;
    for (const DocumentSource &source : sources) ids.push_back(SourceId(source));
    EXPECT_EQ(ids, expected);
    ASSERT_TRUE(sources[1].opened);
    EXPECT_EQ(ExtractDocument(library, sources[1], ExtractSettings{})[0].text->contents(), "listed b\\n");
}

}  // namespace
}  // namespace hostkit_test
