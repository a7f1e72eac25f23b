// Faults of the host and of the heap, injected at every call of whole runs.
//
// Every document of the shared set is run through everything a host does
// with it (tests/support/workload.h): chunked reads with saves, every
// sub-stream read through and sought in, a restore and a read on.  First the
// run is counted: how many calls it makes on IO objects (reads, seeks,
// tells, info, sibling opens, over all objects), and how many allocations
// the filter makes.  Then it is repeated once for every k, failing the k-th
// IO call (as a failed read and as a read of 0 bytes), or the k-th
// allocation.  The filter must never crash, loop, leave a part file open,
// close the host's file or call with wrong user values; it must report the
// end of input; an allocation it cannot make must give its documented
// result (no instance, an open result of -1, OutBailOut from VwDoSpecial)
// or a clean end of the decoded data, never other bytes than the run
// without faults gives.
#include <gtest/gtest.h>

#include <string>

#include "documents.h"
#include "encoders.h"
#include "charinput/alloc.h"
#include "memory_io.h"
#include "session.h"
#include "substream_client.h"
#include "workload.h"

namespace {

using vstest::Document;
using vstest::Documents;
using vstest::FaultPlan;
using vstest::MemoryFolder;
using vstest::RunWorkload;
using vstest::WorkloadResult;

WorkloadResult RunDocument(const Document &doc, FaultPlan *plan, const vstest::WorkloadOptions &options = {}) {
    MemoryFolder folder;
    folder.plan = plan;
    doc.AddTo(folder);
    return RunWorkload(folder, doc, options);
}

// What holds after any fault.
void ExpectSound(const WorkloadResult &r, const std::string &where) {
    EXPECT_FALSE(r.overran) << where << ": the run did not end (a loop)";
    EXPECT_EQ(r.userMismatches, 0) << where;
    EXPECT_FALSE(r.hostFileClosed) << where << ": the filter closed the host's file";
    EXPECT_EQ(r.partFilesLeftOpen, 0) << where;
}

bool IsPrefix(const std::string &part, const std::string &whole) {
    return whole.compare(0, part.size(), part) == 0;
}

class EveryDocument : public ::testing::TestWithParam<Document> {};

std::string Label(const ::testing::TestParamInfo<Document> &info) { return info.param.label; }

// The runs reach what the documents hold: every encoded block is reported
// and its sub-stream gives the bytes that were encoded.
TEST_P(EveryDocument, CleanRunDecodesEveryBlock) {
    const Document &doc = GetParam();
    const WorkloadResult r = RunDocument(doc, nullptr);
    ExpectSound(r, "clean run");
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(r.resumedToEnd);
    EXPECT_TRUE(r.seekOutsideRefused);
    EXPECT_EQ(r.bailOuts, 0u);
    ASSERT_EQ(r.decoded.size(), doc.embedded.size());
    for (size_t i = 0; i < r.decoded.size(); ++i)
        EXPECT_EQ(r.decoded[i], doc.embedded[i]) << "block " << i;
}

TEST_P(EveryDocument, IoFailureAtEveryCallEndsTheInputCleanly) {
    const Document &doc = GetParam();
    FaultPlan counting;
    const WorkloadResult clean = RunDocument(doc, &counting);
    ASSERT_TRUE(clean.ended);
    ASSERT_EQ(clean.openResult, 0);
    ASSERT_GT(counting.calls, 0);
    for (const bool asShortRead : {false, true}) {
        for (long k = 1; k <= counting.calls + 1; ++k) {
            FaultPlan plan;
            plan.failAtCall = k;
            plan.failAsShortRead = asShortRead;
            const WorkloadResult r = RunDocument(doc, &plan);
            const std::string where = "call " + std::to_string(k) + (asShortRead ? " (short read)" : "");
            ExpectSound(r, where);
            EXPECT_TRUE(r.ended) << where << ": the end of input was never reported";
            EXPECT_EQ(r.openResult, 0) << where;
            EXPECT_EQ(r.bailOuts, 0u) << where;
            // A failed read ends the file it was made on: a block's data
            // ends there, unless a part file follows, which then goes on
            // where the failure cut the file short.
            ASSERT_LE(r.decoded.size(), clean.decoded.size()) << where;
            for (size_t i = 0; i < r.decoded.size() && doc.parts.empty(); ++i)
                EXPECT_TRUE(IsPrefix(r.decoded[i], clean.decoded[i]))
                    << where << ": sub-stream " << i << " delivered " << r.decoded[i].size()
                    << " bytes that are not the start of its data";
            if (k > counting.calls) {
                EXPECT_FALSE(plan.fired);
                EXPECT_EQ(r.transcript, clean.transcript) << "a plan that never fires changes the run";
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Fails every allocation of a run of doc in turn.
void CheckEveryAllocationFailure(const Document &doc) {
    vs_text::fault::ResetAllocationCount();
    const WorkloadResult clean = RunDocument(doc, nullptr);
    const long allocations = vs_text::fault::AllocationCount();
    ASSERT_TRUE(clean.ended);
    // The instance, the CharStream and the file name at least.
    ASSERT_GE(allocations, 3);
    for (long k = 0; k <= allocations; ++k) {
        vs_text::fault::FailAllocationAfter(k);
        const WorkloadResult r = RunDocument(doc, nullptr);
        vs_text::fault::FailAllocationAfter(-1);
        const std::string where = "allocation " + std::to_string(k + 1);
        ExpectSound(r, where);
        // A read that fails is the end of input only for that read: a block
        // decoded again later may reach further.  An allocation that fails
        // ends the data for good.
        EXPECT_TRUE(r.seekOutsideRefused) << where;
        if (k == 0) {
            EXPECT_FALSE(r.allocated) << "VwAllocProc must give null";
            continue;
        }
        ASSERT_TRUE(r.allocated) << where;
        if (k == 1) {
            // The CharStream: the open says so, and every read finds the end.
            EXPECT_EQ(r.openResult, -1);
            EXPECT_TRUE(r.ended);
            EXPECT_EQ(r.markers, 0u);
            continue;
        }
        EXPECT_EQ(r.openResult, 0) << where;
        EXPECT_TRUE(r.ended) << where;
        // Later allocations belong to the file name and the sub-streams: the
        // main stream is the same.
        EXPECT_EQ(r.mainCalls, clean.mainCalls) << where;
        EXPECT_EQ(r.resumedCalls, clean.resumedCalls) << where;
        ASSERT_EQ(r.decoded.size(), clean.decoded.size()) << where;
        EXPECT_EQ(r.subStreamsOpened + r.bailOuts, clean.subStreamsOpened) << where;
        for (size_t i = 0; i < r.decoded.size(); ++i)
            EXPECT_TRUE(IsPrefix(r.decoded[i], clean.decoded[i]))
                << where << ": sub-stream " << i << " delivered other bytes";
        if (k == allocations) {
            EXPECT_EQ(r.transcript, clean.transcript);
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST_P(EveryDocument, AllocationFailureGivesTheDocumentedResult) { CheckEveryAllocationFailure(GetParam()); }

// Decoded data of more than 16 blocks: the table of block starts grows
// while the sub-stream is read, and that allocation fails too.
TEST(FaultInjection, AllocationFailureWhileTheBlockTableGrows) {
    const std::string data = vstest::RandomBytes(17 * 4096 + 100, 5);
    const Document doc{"ManyBlocks", VW_TYPE_ANSI_8BIT, "many.txt",
                       vstest::EncodedMail(vstest::Wrapping::Uuencode, data, "many.bin").text, {}, {data}};
    vs_text::fault::ResetAllocationCount();
    const WorkloadResult clean = RunDocument(doc, nullptr);
    ASSERT_EQ(clean.decoded, doc.embedded);
    CheckEveryAllocationFailure(doc);
}

TEST_P(EveryDocument, ShortHostReadsChangeNothing) {
    const Document &doc = GetParam();
    const WorkloadResult whole = RunDocument(doc, nullptr);
    for (const uint32_t maxRead : {1u, 2u, 3u, 7u, 1000u, 2047u}) {
        vstest::WorkloadOptions options;
        options.maxRead = maxRead;
        EXPECT_EQ(RunDocument(doc, nullptr, options).transcript, whole.transcript) << "reads of " << maxRead;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, EveryDocument, ::testing::ValuesIn(Documents()), Label);

// A sub-stream of an instance whose open could not allocate its input has
// nothing to read from: the open stores a stream whose reads, seeks and
// tells give -4, and which closes cleanly.
TEST(FaultInjection, SubStreamOfAnInstanceWithoutInputHasNoInput) {
    vs_text::fault::FailAllocationAfter(1);  // the instance succeeds, the CharStream fails
    vstest::Session s("begin 644 a\nM!!!!\n", VW_TYPE_ANSI_8BIT);
    vs_text::fault::FailAllocationAfter(-1);
    ASSERT_EQ(s.openResult, -1);
    vstest::SubStream stream(s.proc, 0, 0);
    ASSERT_TRUE(stream.ok());
    std::string bytes;
    EXPECT_EQ(stream.Read(10, &bytes), VW_UUE_NO_INPUT);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(stream.Seek(0, 0), VW_UUE_NO_INPUT);
    int32_t status = 0;
    stream.Tell(&status);
    EXPECT_EQ(status, VW_UUE_NO_INPUT);
    EXPECT_EQ(stream.Close(), 0);
}

// A host that goes on reading long after the end of input, or that keeps
// answering 0 to the break of type 2 that the UTF-16, UTF-8 and EBCDIC
// readers repeat: every further get-character counts as one position past
// the end, more often than the 16-bit count of the input buffer can hold.
// The readers must go on reporting the end and nothing else.
struct EndCase {
    const char *label;
    int32_t fileId;
    std::string bytes;
};

class LongAfterTheEnd : public ::testing::TestWithParam<EndCase> {};

constexpr int kManyReads = 70000;

TEST_P(LongAfterTheEnd, EveryReadReportsOnlyTheEnd) {
    vstest::SessionOptions options;
    options.policy = vstest::BreakPolicy::AlwaysOne;
    vstest::Session s(GetParam().bytes, GetParam().fileId, options);
    s.ReadAll();
    for (int i = 0; i < kManyReads; ++i) {
        s.host.Clear();
        s.Read();
        ASSERT_EQ(s.host.Render(), "B2") << "read " << i << " after the end";
    }
}

TEST_P(LongAfterTheEnd, RepeatedEndBreakEndsWhenAnsweredOne) {
    vstest::Session s(GetParam().bytes, GetParam().fileId);
    s.host.endOfInputZeroes = kManyReads;
    s.ReadAll();
    s.host.Clear();
    s.Read();
    EXPECT_EQ(s.host.Render(), "B2");
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LongAfterTheEnd,
    ::testing::Values(EndCase{"Ansi8", VW_TYPE_ANSI_8BIT, "ab\n"}, EndCase{"Ascii7", VW_TYPE_ASCII_7BIT, "ab"},
                      EndCase{"Utf16", VW_TYPE_UNICODE, std::string("\xFF\xFE" "a\0", 4)},
                      EndCase{"Utf8", VW_TYPE_UTF8, "a\xC3\xA9"}, EndCase{"Ebcdic", VW_TYPE_EBCDIC_37, "\xC1\x15"}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
