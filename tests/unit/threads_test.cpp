// Instances on many threads at once.  The filter keeps no mutable global
// state, so separate instances, each with its own sub-streams, may run on
// separate threads.  Every thread here runs the whole host workload
// (tests/support/workload.h) over every document, each thread starting at a
// different document so that different files are read at the same moment,
// and every transcript must equal the one a single thread gives.  Built with
// ThreadSanitizer (VS_TEXT_TSAN), the run must also raise no report.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "documents.h"
#include "memory_io.h"
#include "workload.h"

namespace {

using vstest::Document;
using vstest::Documents;

constexpr size_t kThreads = 8;
constexpr size_t kRounds = 2;

std::string TranscriptOf(const Document &doc, uint32_t maxRead) {
    vstest::MemoryFolder folder;
    doc.AddTo(folder);
    vstest::WorkloadOptions options;
    options.maxRead = maxRead;
    return vstest::RunWorkload(folder, doc, options).transcript;
}

// Short host reads on some threads: the output does not depend on them.
uint32_t MaxReadOf(size_t thread) { return thread % 3 == 0 ? 0 : static_cast<uint32_t>(thread * 97); }

TEST(Threads, InstancesOnManyThreadsGiveTheSingleThreadedOutput) {
    const std::vector<Document> &docs = Documents();
    std::vector<std::string> expected;
    for (const Document &doc : docs) expected.push_back(TranscriptOf(doc, 0));

    // got[t][i]: thread t's transcripts of document i, every round.
    std::vector<std::vector<std::vector<std::string>>> got(
        kThreads, std::vector<std::vector<std::string>>(docs.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < docs.size(); ++k) {
                    const size_t i = (k + t * 5) % docs.size();
                    got[t][i].push_back(TranscriptOf(docs[i], MaxReadOf(t)));
                }
            }
        });
    }
    for (std::thread &th : threads) th.join();

    for (size_t t = 0; t < kThreads; ++t) {
        for (size_t i = 0; i < docs.size(); ++i) {
            ASSERT_EQ(got[t][i].size(), kRounds);
            for (const std::string &transcript : got[t][i])
                EXPECT_EQ(transcript, expected[i]) << "thread " << t << ", " << docs[i].label;
        }
    }
}

}  // namespace
