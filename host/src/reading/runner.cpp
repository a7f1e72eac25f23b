/*
 * runner.cpp - the worker threads and the in-order hand-over.
 *
 * There are only the workers: each in turn lists, reads or hands on.  A
 * worker that finds the queue short takes the listing turn and queues the
 * next documents, numbered; workers take documents from the queue in
 * batches; a worker that finds the next record to hand on finished takes
 * the hand-over turn and hands on records by number for as long as the
 * next one is there.  Each turn is held by one worker at a time, so the
 * lister and the consumer are used by one thread at a time, and no thread
 * waits on another for a hand-over that it could do itself: with as many
 * workers as cores, a listing or writing thread of its own would have to
 * take a core from a worker, and every hand-over between threads would be
 * a wake-up.  The caller's thread only waits, and reports progress.
 *
 * State shared under lock_: the queue, the numbers of the next document to
 * queue (taken_), to read (read_) and to hand on (handed_), the finished
 * records by number, the two turns, and whether the listing ended or the
 * run stopped.  Invariants: handed_ <= read_ <= taken_, taken_ - handed_ <=
 * window_ (so the queue and the finished records are rings of window_
 * slots, document n in slot n % window_), and inFlightBytes_ <= budget_
 * unless one document alone is larger.  The lock is held only to move
 * documents or records, never while listing, reading or handing on; the
 * rings and the vectors that keep their room make moving them allocate
 * nothing.
 */
#include "vs_text/reading/runner.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "vs_text/reading/error.h"

#include "vs_text/hostkit/piece_reader.h"

namespace vs_text::reading {

namespace {

struct Finished {
    uint64_t bytes = 0;
    unsigned reader = 0;  // the worker that read it, which also frees it
    std::vector<DocumentRecord> records;
};

class Run {
public:
    Run(const vs_text::hostkit::FilterLibrary &library, InputLister &lister, const ExtractSettings &settings,
        unsigned jobs, const RunHooks &hooks)
        : library_(library), lister_(lister), settings_(settings), hooks_(hooks), jobs_(jobs),
          window_(kWindowPerJob * jobs), budget_(kBytesPerJob * jobs), refillBelow_(kBatchLimit * jobs),
          queue_(window_), finished_(window_), spent_(jobs) {
        try {
            for (unsigned i = 0; i < jobs; ++i)
                workers_.emplace_back([this, i] {
                    ::pthread_setname_np(::pthread_self(), "vstext-work");  // for top and profilers
                    workGuarded(i);
                });
        } catch (const std::system_error &e) {
            stop();
            throw ReadingError("cannot start " + std::to_string(jobs) + " worker threads: " + e.code().message(), "",
                               e.code().value());
        }
    }

    // Waits for the workers to end the run, reporting progress meanwhile.
    RunCounts wait() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!ended()) {
            ended_.wait_for(hold, std::chrono::milliseconds(200));
            if (hooks_.progress && !ended()) {
                RunCounts now = counts_;
                hold.unlock();
                hooks_.progress(now);
                hold.lock();
            }
        }
        RunCounts now = counts_;
        hold.unlock();
        if (hooks_.progress) hooks_.progress(now);
        return now;
    }

    ~Run() { stop(); }

    const std::exception_ptr &listingFailure() const { return listingFailure_; }
    const std::exception_ptr &consumeFailure() const { return consumeFailure_; }
    const std::exception_ptr &workerFailure() const { return workerFailure_; }

private:
    // Ends the run and joins the workers.
    void stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::thread &t : workers_) t.join();
        workers_.clear();
    }

    // A worker that fails outside any one document (memory ran out while
    // it listed or handed on) stops the run, which its caller is told of,
    // instead of ending the process.
    void workGuarded(unsigned self) {
        try {
            work(self);
        } catch (...) {
            std::lock_guard<std::mutex> hold(lock_);
            if (!workerFailure_) workerFailure_ = std::current_exception();
            stopped_ = true;
            changed_.notify_all();
            ended_.notify_one();
        }
    }

    using Queued = std::pair<uint64_t, DocumentSource>;

    // The listing turn is free and would queue something: the queue is short
    // and there is room in the window, and in the budget for a document
    // left over from the last turn.
    // A manifest that may wait is listed only when nothing is queued, one
    // document a turn, so that every document listed is read at once.
    bool mayList() const {
        const size_t below = lister_.mayWait() ? 1 : refillBelow_;
        return !listing_ && !listed_ && queued() < below && taken_ - handed_ < window_ &&
               (pendingBytes_ == 0 || inFlightBytes_ == 0 || inFlightBytes_ + pendingBytes_ <= budget_);
    }

    std::optional<Finished> &finishedAt(uint64_t sequence) { return finished_[sequence % window_]; }
    DocumentSource &sourceAt(uint64_t sequence) { return queue_[sequence % window_]; }
    uint64_t queued() const { return taken_ - read_; }

    // All is done: everything listed was handed on, or the run stopped.
    bool ended() const { return stopped_ || (listed_ && queued() == 0 && handed_ == taken_ && !listing_); }

    void work(unsigned self) {
        std::vector<Queued> batch;
        std::vector<std::pair<uint64_t, Finished>> done;
        std::vector<Finished> spent;  // empty between batches
        // Opening the files to list next is most of the listing's work: every
        // worker opens as many ahead as it read (once its records could be
        // handed on), and more when it has nothing else to do, so that the
        // listing turn only takes them in order.  One worker lists them itself.
        const bool openAhead = jobs_ > 1;
        size_t owed = 0;
        bool openedWhileIdle = !openAhead;  // tried since the last wait
        std::unique_lock<std::mutex> hold(lock_);
        while (!ended()) {
            if (!handing_ && finishedAt(handed_)) {
                handOn(hold);
            } else if (owed > 0 && !listed_) {
                hold.unlock();
                lister_.openAhead(owed);
                owed = 0;
                hold.lock();
            } else if (mayList()) {
                list(hold);
            } else if (queued() != 0) {
                size_t taken = read(self, hold, batch, done, spent);
                if (openAhead) owed += taken;
            } else if (!openedWhileIdle && !listed_) {
                hold.unlock();
                openedWhileIdle = lister_.openAhead(kBatchLimit) == 0;  // none left to open: wait next time
                hold.lock();
            } else {
                openedWhileIdle = !openAhead;
                changed_.wait(hold);
            }
        }
        changed_.notify_all();  // the others see the end too
        ended_.notify_one();
    }

    // The hand-over turn: hands on records by number while the next is
    // finished, in rounds of what is finished at once (up to kRound
    // documents and about kRoundBytes of input), so that the consumer can
    // gather a round into few writes.  What a round hands on leaves the
    // window and the byte budget only at its end, so rounds stay short.
    void handOn(std::unique_lock<std::mutex> &hold) {
        handing_ = true;
        bool freed = false;
        std::vector<Finished> &round = round_;
        while (!stopped_) {
            round.clear();
            uint64_t roundBytes = 0;
            for (std::optional<Finished> *next = &finishedAt(handed_);
                 *next && round.size() < kRound && roundBytes < kRoundBytes;
                 next = &finishedAt(handed_ + round.size())) {
                roundBytes += (*next)->bytes;
                round.push_back(std::move(**next));
                next->reset();
            }
            if (round.empty()) break;
            hold.unlock();
            RunCounts add;
            bool accepted = true;
            std::exception_ptr failure;
            try {
                for (Finished &next : round) {
                    add.bytes += next.bytes;
                    ++add.inputs;
                    for (const DocumentRecord &r : next.records) {
                        ++add.documents;
                        if (r.error) ++add.failed;
                        if (!r.limit.empty()) ++add.limited;
                        for (const AttachmentEntry &a : r.attachments) add.unsaved += !a.error.empty();
                        if (r.skipped == "binary") ++add.binary;
                    }
                    if (hooks_.consume && !hooks_.consume(next.records)) {
                        accepted = false;
                        break;
                    }
                }
                if (hooks_.turnEnded && !hooks_.turnEnded()) accepted = false;
            } catch (...) {
                failure = std::current_exception();  // thrown to the caller once the workers stopped
                accepted = false;
            }
            hold.lock();
            if (failure) consumeFailure_ = failure;
            // Freed by the thread that allocated it: a thread freeing memory
            // of another's malloc arena takes that arena's lock.
            for (Finished &next : round) spent_[next.reader].push_back(std::move(next));
            handed_ += round.size();
            inFlightBytes_ -= add.bytes;
            counts_.documents += add.documents;
            counts_.inputs += add.inputs;
            counts_.failed += add.failed;
            counts_.limited += add.limited;
            counts_.unsaved += add.unsaved;
            counts_.binary += add.binary;
            counts_.bytes += add.bytes;
            freed = true;
            if (!accepted) stopped_ = true;
        }
        handing_ = false;
        // Room in the window lets a waiting worker list; the last record ends the run.
        if (freed && (stopped_ || queued() == 0 || ended())) changed_.notify_all();
        if (ended()) ended_.notify_one();
    }

    // The listing turn: queues documents, numbered, while they fit in the
    // window and the byte budget, up to kListTurn at a time.  The lister
    // runs outside the lock; only this turn's holder touches it or pending_.
    void list(std::unique_lock<std::mutex> &hold) {
        listing_ = true;
        uint64_t room = window_ - (taken_ - handed_);
        uint64_t bytes = inFlightBytes_;  // only the listing adds to it, so it is an upper bound while we list
        hold.unlock();
        std::vector<DocumentSource> listed;
        uint64_t skipped = 0;
        bool more = true;
        std::exception_ptr failure;
        const uint64_t most = std::min<uint64_t>(room, lister_.mayWait() ? 1 : kListTurn);
        while (listed.size() < most) {
            DocumentSource source;
            if (pending_) {
                source = std::move(*pending_);
                pending_.reset();
            } else {
                // Read these while standard input is copied, or while the
                // next file is opened on another thread.
                if (!listed.empty() && (lister_.nextIsStandardInput() || lister_.nextIsBeingOpened())) break;
                try {
                    more = lister_.next(source);
                } catch (...) {
                    failure = std::current_exception();
                    more = false;
                }
                if (!more) break;
                if (hooks_.alreadyDone && hooks_.alreadyDone(SourceId(source))) {
                    ++skipped;
                    continue;
                }
            }
            if (bytes != 0 && bytes + source.size > budget_) {
                pending_ = std::move(source);  // queued once enough is handed on
                break;
            }
            bytes += source.size;
            listed.push_back(std::move(source));
        }
        hold.lock();
        listing_ = false;
        pendingBytes_ = pending_ ? std::max<uint64_t>(pending_->size, 1) : 0;
        counts_.skipped += skipped;
        if (failure) listingFailure_ = failure;
        if (!more) listed_ = true;
        for (DocumentSource &source : listed) {
            inFlightBytes_ += source.size;
            sourceAt(taken_++) = std::move(source);
        }
        changed_.notify_all();  // documents to read, or the end of the listing
        if (ended()) ended_.notify_one();
    }

    // Takes a batch from the queue, reads it and leaves its records; returns
    // how many documents it read.  A batch is handed on only when all of it
    // is done, so large documents go alone, or the records after them would
    // wait.
    size_t read(unsigned self, std::unique_lock<std::mutex> &hold, std::vector<Queued> &batch,
              std::vector<std::pair<uint64_t, Finished>> &done, std::vector<Finished> &spent) {
        spent.swap(spent_[self]);  // leaves it an empty vector with room, for the next hand-overs
        size_t take = std::clamp<size_t>(queued() / jobs_, 1, kBatchLimit);
        uint64_t bytes = 0;
        batch.clear();
        while (batch.size() < take && queued() != 0 && (batch.empty() || bytes + sourceAt(read_).size <= kBatchBytes)) {
            bytes += sourceAt(read_).size;
            batch.emplace_back(read_, std::move(sourceAt(read_)));
            ++read_;
        }
        hold.unlock();
        spent.clear();  // the records of this worker handed on since its last batch
        const size_t taken = batch.size();
        done.clear();
        for (auto &[sequence, source] : batch) {
            Finished finished;
            finished.bytes = source.size;
            finished.reader = self;
            finished.records = ExtractDocument(library_, source, settings_);
            if (hooks_.prepare) hooks_.prepare(finished.records);
            done.emplace_back(sequence, std::move(finished));
        }
        batch.clear();  // closes the files outside the lock
        hold.lock();
        for (auto &[sequence, finished] : done) finishedAt(sequence) = std::move(finished);
        done.clear();
        return taken;
    }

    static constexpr size_t kBatchLimit = 8;            // documents in one batch at most
    static constexpr uint64_t kBatchBytes = 64 * 1024;  // input bytes in one batch at most (one larger goes alone)
    static constexpr uint64_t kListTurn = 64;           // documents queued in one listing turn at most
    static constexpr size_t kRound = 64;                // documents handed on in one round at most
    static constexpr uint64_t kRoundBytes = 1024 * 1024;  // input bytes after which a round ends

    const vs_text::hostkit::FilterLibrary &library_;
    InputLister &lister_;
    const ExtractSettings &settings_;
    const RunHooks &hooks_;
    const unsigned jobs_;
    const uint64_t window_;       // documents in flight at most
    const uint64_t budget_;       // input bytes in flight at most (one larger document passes alone)
    const size_t refillBelow_;    // a worker lists when fewer documents than this are queued

    std::mutex lock_;
    std::condition_variable changed_;  // documents were queued, the listing may go on, or the run ended
    std::condition_variable ended_;    // the run ended (for the caller's thread)
    // The sources of the documents listed and not yet taken by a worker,
    // read_ to taken_ - 1, document n in slot n % window_ (as finished_).
    std::vector<DocumentSource> queue_;
    uint64_t read_ = 0;                // documents taken by the workers so far
    uint64_t taken_ = 0;               // documents queued so far (the next sequence number)
    uint64_t handed_ = 0;              // documents handed on so far
    uint64_t inFlightBytes_ = 0;       // input bytes of the documents queued and not yet handed on
    bool listing_ = false;             // a worker holds the listing turn
    bool handing_ = false;             // a worker holds the hand-over turn
    bool listed_ = false;              // the lister has no more documents
    bool stopped_ = false;             // the consumer refused a record, or the run is being torn down
    std::optional<DocumentSource> pending_;  // listed but over the byte budget; the listing turn's
    uint64_t pendingBytes_ = 0;              // its size (at least 1), 0 when there is none
    std::exception_ptr listingFailure_;
    std::exception_ptr consumeFailure_;  // what consume threw, which stopped the run
    std::exception_ptr workerFailure_;   // what a worker threw outside a document, which stopped the run
    // The records of document n, finished and not yet handed on, in slot
    // n % window_: the documents in flight are fewer than the slots, so no
    // two share one, and none is allocated or freed under the lock.
    std::vector<std::optional<Finished>> finished_;
    std::vector<std::vector<Finished>> spent_;  // by reader: handed on, to be freed by it
    std::vector<Finished> round_;               // the hand-over turn's: the records of its round
    RunCounts counts_;
    std::vector<std::thread> workers_;
};

}  // namespace

unsigned AllCores() { return vs_text::hostkit::UsableCores(); }

RunCounts RunExtraction(const vs_text::hostkit::FilterLibrary &library, InputLister &lister,
                        const ExtractSettings &settings, unsigned jobs, const RunHooks &hooks) {
    std::optional<Run> run;
    run.emplace(library, lister, settings, jobs == 0 ? 1 : jobs, hooks);
    RunCounts counts = run->wait();
    std::exception_ptr failure = run->workerFailure()    ? run->workerFailure()
                                 : run->consumeFailure() ? run->consumeFailure()
                                                         : run->listingFailure();
    run.reset();  // joins the workers
    if (failure) std::rethrow_exception(failure);
    return counts;
}

}  // namespace vs_text::reading

