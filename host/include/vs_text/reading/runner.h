/*
 * runner.h - many documents on many threads, their records in the order
 * of the input: the run of "vstext extract" and of the Python module's
 * iter_extract.
 *
 * The jobs are worker threads, and there are no others: each worker in turn
 * lists the next documents, reads a batch of them with its own filter
 * instances, or hands the finished records on strictly in input order.
 * The documents in flight are bounded in number and in bytes (below), so
 * the records waiting stay bounded.  A document's failure is its record;
 * the run stops early only when the consumer refuses a record (the output
 * failed) or a listing error that is not one document's (the manifest could
 * not be read).
 */
#ifndef VS_TEXT_READING_RUNNER_H
#define VS_TEXT_READING_RUNNER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vs_text/hostkit/library.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input_lister.h"

namespace vs_text::reading {

struct RunCounts {
    uint64_t documents = 0;  // records handed on, attachments read as documents included
    uint64_t inputs = 0;     // of which documents of the input (the others are attachments)
    uint64_t failed = 0;     // of which with an error
    uint64_t limited = 0;    // of which cut short by a limit
    uint64_t unsaved = 0;    // attachments of the records whose bytes could not be read or written
    uint64_t binary = 0;     // of which binary data, not read
    uint64_t bytes = 0;      // input bytes of the documents handed on
    uint64_t skipped = 0;    // documents left out because they were already done
};

struct RunHooks {
    // True for a document id already done (--resume); called while listing,
    // on one worker at a time.
    std::function<bool(const std::string &id)> alreadyDone;
    // Called on the worker that read a document, right after reading it,
    // on many workers at once: the consumer's work on its records that
    // needs no order (formatting them), so that consume has less to do.
    std::function<void(std::vector<DocumentRecord> &records)> prepare;
    // Receives the records of one input document, in input order, on one
    // worker at a time (not always the same); false stops the run.  The
    // records given in one hand-over turn stay alive, unchanged, until
    // turnEnded returns, so consume may keep pointers into them.
    std::function<bool(std::vector<DocumentRecord> &records)> consume;
    // Called at the end of each hand-over turn that consumed something, on
    // the same worker; false stops the run.
    std::function<bool()> turnEnded;
    // Called on the caller's thread every 200 ms while the run goes on, and
    // once at its end.
    std::function<void(const RunCounts &counts)> progress;
};

// Documents in flight (queued, being read, or waiting to be handed on): at
// most kWindowPerJob per job, and at most kBytesPerJob of input per job
// (one larger document is always let through).  Each holds at most a
// TextSpool's memory, so a worker's memory stays bounded.  The window lets
// the workers run about 10 ms ahead of the hand-over over small mails: a
// machine busy with other work pauses the hand-over turn for a time slice
// now and then, and a window of 32 a job made all the workers wait for it.
constexpr unsigned kWindowPerJob = 128;
constexpr uint64_t kBytesPerJob = 8 * 1024 * 1024;

// Runs to the end of the lister, or until consume refuses.  Throws
// ReadingError when the lister fails, and what consume throws, after the
// workers have stopped.
RunCounts RunExtraction(const vs_text::hostkit::FilterLibrary &library, InputLister &lister,
                        const ExtractSettings &settings, unsigned jobs, const RunHooks &hooks);

// The number of worker threads "all cores" means: the cores this process
// may run on (its CPU affinity), not all the machine has.
unsigned AllCores();

}  // namespace vs_text::reading

#endif
