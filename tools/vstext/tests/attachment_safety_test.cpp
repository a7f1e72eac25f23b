/*
 * attachment_safety_test.cpp - names taken from the input never write
 * outside the output folder: hostile names are cut to their base name or
 * replaced by attachment-N, duplicates are numbered, existing files and
 * symbolic links planted in the folder are never written through.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// Every file under root, as paths relative to it.
std::set<std::string> AllFiles(const std::string &root) {
    std::set<std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(root))
        if (!e.is_directory()) files.insert(std::filesystem::relative(e.path(), root).string());
    return files;
}

struct Hostile {
    std::string name;   // as the begin line gives it
    std::string saved;  // what it must become inside the folder
};

TEST(AttachmentSafety, HostileNamesLandInsideTheFolderUnderSafeNames) {
    TempDir root;
    // The run starts two folders deep, so '../../up.txt' taken from work/a/b/out would land in
    // work/a, still under root, where the final listing sees it. The folder 'outside' exists
    // beforehand, so a write to the absolute name would not fail merely for want of a folder.
    std::filesystem::create_directories(root / "work/a/b");
    std::filesystem::create_directories(root / "outside");
    const std::vector<Hostile> cases = {
        {"../../up.txt", "up.txt"},
        {root / "outside/abs.txt", "abs.txt"},
        {"a/b.txt", "b.txt"},
        {"c\\d.txt", "d.txt"},
        {"tab\there.txt", "attachment-5"},
        {"form\ffeed.txt", "attachment-6"},
        {"..", "attachment-7"},
        {"dup.txt", "dup.txt"},
        {"dup.txt", "dup-2.txt"},
        {"dup.txt", "dup-3.txt"},
    };
    std::string input = "Hostile names\n";
    for (size_t i = 0; i < cases.size(); ++i)
        input += UuencodeBlock(SampleBytes(100 + i, static_cast<unsigned>(i)), cases[i].name);
    WriteFile(root / "work/a/b/hostile.txt", input);

    RunOptions in;
    in.workingDir = root / "work/a/b";
    RunResult r = RunVstext({"attachments", "--type", "4005", "-o", "out", "hostile.txt"}, in);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The whole tree under root is compared, the input file included, so a stray file in any
    // folder fails the test as much as a missing one.
    std::set<std::string> expected{"work/a/b/hostile.txt"};
    std::string listed;
    for (size_t i = 0; i < cases.size(); ++i) {
        expected.insert("work/a/b/out/" + cases[i].saved);
        listed += "out/" + cases[i].saved + "\n";
        EXPECT_EQ(ReadFile(root / "work/a/b/out/" + cases[i].saved), SampleBytes(100 + i, static_cast<unsigned>(i)))
            << cases[i].saved;
    }
    EXPECT_EQ(AllFiles(root.path()), expected);
    EXPECT_EQ(r.out, listed);
    // Each changed name is said on standard error, quoted so no control
    // character reaches the terminal.
    EXPECT_NE(r.err.find("attachment 5: name 'tab\\x09here.txt' is not a plain file name; saved as 'attachment-5'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\t'), std::string::npos);
}

// The output folder exists before vstext runs, so each test can put something of its own at
// out/victim.txt, the name the attachment in mail.txt asks for, and then extract with or without
// --force.
class PlantedEntry : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "out");
        WriteFile(root_ / "target.txt", "keep me");
        WriteFile(root_ / "mail.txt", "See the file.\n" + UuencodeBlock(payload_, "victim.txt"));
    }
    RunResult Extract(bool force) {
        std::vector<std::string> args{"attachments", "--type", "4005", "-o", root_ / "out", root_ / "mail.txt"};
        // begin() + 1 places the option right behind the command name 'attachments'.
        if (force) args.insert(args.begin() + 1, "--force");
        return RunVstext(args);
    }
    TempDir root_;
    const std::string payload_ = SampleBytes(500, 9);
};

TEST_F(PlantedEntry, ASymbolicLinkIsNeverFollowed) {
    ASSERT_EQ(symlink((root_ / "target.txt").c_str(), (root_ / "out/victim.txt").c_str()), 0);
    RunResult r = Extract(false);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vstext: '" + (root_ / "out") + "/victim.txt' already exists (use --force to overwrite it)\n");
    EXPECT_EQ(ReadFile(root_ / "target.txt"), "keep me");

    RunResult forced = Extract(true);
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    // lstat looks at the entry itself. stat would follow a link that was still there and report
    // the regular file target.txt, so the check would pass wrongly.
    struct stat st {};
    ASSERT_EQ(lstat((root_ / "out/victim.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced, not written through";
    EXPECT_EQ(ReadFile(root_ / "out/victim.txt"), payload_);
    EXPECT_EQ(ReadFile(root_ / "target.txt"), "keep me");
}

TEST_F(PlantedEntry, AnExistingFileIsOverwrittenOnlyWithForce) {
    WriteFile(root_ / "out/victim.txt", "old");
    RunResult r = Extract(false);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(root_ / "out/victim.txt"), "old");

    RunResult forced = Extract(true);
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.out, (root_ / "out") + "/victim.txt\n");
    EXPECT_EQ(ReadFile(root_ / "out/victim.txt"), payload_);
}

TEST_F(PlantedEntry, AFolderOfThatNameIsNeverReplaced) {
    // The inner folder makes victim.txt a folder with contents, and finding it afterwards shows
    // that nothing in there was removed, even with --force.
    std::filesystem::create_directories(root_ / "out/victim.txt/inner");
    RunResult forced = Extract(true);
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_NE(forced.err.find("victim.txt': Is a directory"), std::string::npos) << forced.err;
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "out/victim.txt/inner"));
}

TEST(AttachmentSafety, NothingIsCreatedWhenThereIsNothingToExtract) {
    TempDir root;
    WriteFile(root / "plain.txt", "no attachments here\n");
    RunResult r = RunVstext({"attachments", "--type", "4005", "-o", root / "out", root / "plain.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // A mail without attachments is a success, and the folder given with -o must not be left
    // behind empty.
    EXPECT_FALSE(Exists(root / "out"));
}

}  // namespace
}  // namespace vs_text::cli_test
