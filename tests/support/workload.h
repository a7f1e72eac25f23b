/*
 * workload.h - one document driven through everything a host does with it,
 * for the tests that repeat whole runs under faults or on many threads.
 *
 * RunWorkload opens the document's host file in a folder (where a test may
 * have set a fault plan), reads it in chunks with a save after every read,
 * opens every encoded block it reports as a sub-stream and reads that
 * through, seeks in it and reads again, then restores a saved point of the
 * main stream and reads on to the end.  Every step is bounded, so a filter
 * that loops ends the run with `overran` instead of hanging the test.  The
 * transcript is everything the host saw, in order: equal transcripts mean
 * equal runs.
 */
#ifndef VS_TEXT_TESTS_WORKLOAD_H
#define VS_TEXT_TESTS_WORKLOAD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "documents.h"
#include "memory_io.h"

namespace vstest {

struct WorkloadOptions {
    uint32_t maxRead = 0;        // short reads from the host file
    bool subStreams = true;      // open the blocks the stream reports
    bool resume = true;          // restore a saved point and read on
};

struct WorkloadResult {
    std::string transcript;      // all of the below, in order
    std::string mainCalls;       // the main stream's calls, rendered
    std::string resumedCalls;    // the calls of the read on from a saved point
    bool allocated = false;      // VwAllocProc gave an instance
    int16_t openResult = 0;
    bool ended = false;          // the main stream reported the end of input
    bool resumedToEnd = false;   // so did the read on from a saved point
    bool overran = false;        // a bound on the work was passed: a hang
    int userMismatches = 0;
    size_t markers = 0;
    size_t subStreamsOpened = 0;
    size_t bailOuts = 0;         // OutBailOut calls
    bool seekOutsideRefused = true;  // every sub-stream refused a seek past its end
    bool hostFileClosed = false; // the filter closed the host's own object
    int partFilesLeftOpen = 0;
    std::vector<std::string> decoded;  // each sub-stream's bytes, by marker
};

WorkloadResult RunWorkload(MemoryFolder &folder, const Document &doc, const WorkloadOptions &options = {});

}  // namespace vstest

#endif
