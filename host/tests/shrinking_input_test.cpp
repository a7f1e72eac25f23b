/*
 * shrinking_input_test.cpp - a file cut shorter after it was opened ends
 * the filter's stream early, which looks like its end: the reading route
 * says so (an error record naming the file), never a short text as if it
 * were whole.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_folder.h"
#include "test_library.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input_lister.h"

namespace hostkit_test {
namespace {

using namespace vs_text::reading;

TEST(ShrinkingInput, ACutFileGivesAnErrorRecordNamingIt) {
    const vs_text::hostkit::FilterLibrary &library = Library();
    std::string lines;
    for (int i = 0; i < 40000; ++i) lines += "line " + std::to_string(i) + " of a file that will be cut\n";
    const std::string second = "From b@example.com Thu Jan  1 00:00:00 2026\nSubject: two\n\n" + lines;
    // Small enough for the one read a small file gets: cut before it.
    const std::string small = "From: a@example.com\nSubject: small\n\n" + lines.substr(0, 2000);
    const std::string mailbox = "From a@example.com Thu Jan  1 00:00:00 2026\nSubject: one\n\nfirst\n\n" + second;
    const struct {
        const char *name;
        std::string bytes;
        size_t document;  // which document of the file is read after the cut
        off_t cutTo;
        std::string message;
    } cases[] = {
        {"plain.txt", lines, 0, 10,
         "the file shrank from " + std::to_string(lines.size()) + " to 10 bytes while it was read"},
        {"small.eml", small, 0, 10,
         "the file shrank from " + std::to_string(small.size()) + " to 10 bytes while it was read"},
        {"mailbox", mailbox, 1, 100,
         "the file shrank from " + std::to_string(mailbox.size()) + " to 100 bytes while it was read"},
    };
    for (const auto &c : cases) {
        TestFolder dir;
        const std::string path = dir / c.name;
        WriteBytes(path, c.bytes);
        InputLister lister(ListingOptions{{path}, "", false, false, {}});
        std::vector<DocumentSource> sources;
        for (DocumentSource source; lister.next(source);) sources.push_back(std::move(source));
        ASSERT_EQ(sources.size(), c.document + 1) << c.name;
        ASSERT_EQ(::truncate(path.c_str(), c.cutTo), 0);
        std::vector<DocumentRecord> records = ExtractDocument(library, sources[c.document], ExtractSettings{});
        ASSERT_EQ(records.size(), 1u) << c.name;
        ASSERT_TRUE(records[0].error) << c.name << ": no error; text " << records[0].text->contents().size();
        EXPECT_EQ(records[0].error->stage, "read") << c.name;
        EXPECT_EQ(records[0].error->message,
                  "cannot read '" + path + "': " + c.message + " (the text is incomplete)")
            << c.name;
    }
}

}  // namespace
}  // namespace hostkit_test
