// Data spread over numbered part files beside the host file: reading on
// into the next file, going back into an earlier one, closing, and files
// that are missing or cannot be opened again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "substream_fixture.h"

namespace {

using namespace vstest;

/* ------------------------------------------------------------------
 * Part files
 * ---------------------------------------------------------------- */

TEST_F(PartFiles, DataContinuesInTheNumberedFiles) {
    IoObject *io = OpenMarker();
    ASSERT_NE(io, nullptr);
    const UueStream *uue = Record(io);
    EXPECT_EQ(uue->partNumber, 1);
    EXPECT_STREQ(uue->nameTemplate, "file\xFD\xFD.txt");
    EXPECT_EQ(ReadRest(io, 3000), data);
    ASSERT_EQ(uue->fileCount, 3);
    EXPECT_STREQ(uue->fileNames[0], "file01.txt");
    EXPECT_STREQ(uue->fileNames[1], "file02.txt");
    EXPECT_STREQ(uue->fileNames[2], "file03.txt");
    // Block 2 begins in file01 and runs into file02; block 3 begins in file02.
    EXPECT_EQ(uue->blockStarts[2].file, 0);
    EXPECT_EQ(uue->blockStarts[3].file, 1);
    EXPECT_EQ(uue->blockStarts[5].file, 2);
    EXPECT_EQ(folder.OpenCount("file02.txt"), 2);  // the template's test, then the data
    EXPECT_EQ(folder.OpenCount("file03.txt"), 1);
    EXPECT_EQ(folder.OpenAttempts("file04.txt"), 0);  // the end line came first
    EXPECT_EQ(folder.OpenObjects(), 1);               // file03 is being read
}

TEST_F(PartFiles, GoingBackReadsEachBlockFromItsOwnFile) {
    IoObject *io = OpenMarker();
    ASSERT_EQ(Seek(io, 0, 3 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(3 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 1);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(0, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 0);
    EXPECT_EQ(folder.OpenObjects(), 0);
    ASSERT_EQ(Seek(io, 0, 3 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(3 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 1);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    EXPECT_EQ(ReadRest(io), data);
    // After the end (read in file03) and back again: block 2 runs from file01
    // into file02 as the first time, not into a file named after a later
    // part number.
    ASSERT_EQ(Seek(io, 0, 2 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(2 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 1);
    EXPECT_EQ(Record(io)->fileCount, 3);
    EXPECT_EQ(folder.OpenAttempts("file04.txt"), 0);
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(ReadN(io, 5), data.substr(29999));
}

TEST_F(PartFiles, CloseReleasesThePartFileAndNeverTheHost) {
    IoObject *io = OpenMarker();
    ReadN(io, 12000);  // into file02
    ASSERT_EQ(Record(io)->currentFile, 1);
    ASSERT_EQ(folder.OpenObjects(), 1);
    Close(io);
    EXPECT_EQ(folder.OpenObjects(), 0);
    EXPECT_EQ(Closes("file02.txt"), 2);  // the template's test, then the reading
    EXPECT_FALSE(session->io->closed);
    EXPECT_EQ(session->io->counts.close, 0);
}

TEST_F(PartFiles, PartFileThatCannotBeReopenedEndsTheData) {
    IoObject *io = OpenMarker();
    EXPECT_EQ(ReadRest(io), data);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    folder.failOpenAt = folder.opens + 1;  // file02 cannot be opened again
    EXPECT_EQ(ReadRest(io), data.substr(0, 9000));
    EXPECT_EQ(Record(io)->lastIndex, 8999);
    EXPECT_EQ(Record(io)->scan.input, Record(io)->hostInput);
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 8999u);
    EXPECT_EQ(folder.OpenObjects(), 0);
}

TEST_F(PartFiles, BlockInAPartFileThatCannotBeReopened) {
    IoObject *io = OpenMarker();
    EXPECT_EQ(ReadRest(io), data);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    ReadN(io, 10);                          // back in the host file
    ASSERT_EQ(Seek(io, 0, 4 * kBlock), 0);  // block 4 begins in file02
    folder.failOpenAt = folder.opens + 1;
    EXPECT_EQ(ReadN(io, 100), "");
    EXPECT_EQ(Record(io)->lastIndex, static_cast<int32_t>(4 * kBlock - 1));
    EXPECT_EQ(Record(io)->scan.input, Record(io)->hostInput);
    ASSERT_EQ(Seek(io, 0, 100), 0);
    EXPECT_EQ(ReadRest(io), data.substr(100, 4 * kBlock - 100));
}

TEST_F(SubStreamTest, MissingNextFileEndsTheDataWithTheHostFile) {
    const std::string data = RandomBytes(90, 1);
    folder.Add("file03.txt", "begin 644 other\n");
    Host("file01.txt", "begin 644 a.bin\n" +
                           vstest::JoinLines(vstest::LengthCharLines(data, vstest::kUuAlphabet)));
    IoObject *io = OpenMarker();
    EXPECT_STREQ(Record(io)->nameTemplate, "file01.txt");  // no run had a successor
    EXPECT_EQ(Record(io)->partNumber, 0);
    EXPECT_EQ(ReadRest(io), data);
    EXPECT_EQ(folder.openLog, std::vector<std::string>{"file02.txt"});
}

}  // namespace
