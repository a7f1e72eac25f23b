/*
 * extract_run.cpp - the worker threads and the in-order hand-over.
 *
 * One listing thread walks the inputs and queues the documents, numbered;
 * the workers take them from the queue; the caller's thread hands the
 * finished records on by number.  State shared under lock_: the queue, the
 * numbers of the next document to queue (taken_) and to hand on (handed_),
 * the finished records by number, and whether the listing ended or the run
 * stopped.  Invariants: taken_ - handed_ <= window_, and inFlightBytes_ <=
 * budget_ unless one document alone is larger; once either is reached, the
 * listing waits until half of it is free.  The lock is held only
 * to move a document or a record, never while reading one.
 */
#include "extract_run.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "messages.h"
#include "vs_text/hostkit/piece_reader.h"

namespace vs_text::cli {

namespace {

struct Finished {
    uint64_t bytes = 0;
    std::vector<DocumentRecord> records;
};

class Run {
public:
    Run(const vs_text::hostkit::FilterLibrary &library, InputLister &lister, const ExtractSettings &settings,
        unsigned jobs, const RunHooks &hooks)
        : library_(library), lister_(lister), settings_(settings), hooks_(hooks), jobs_(jobs), window_(kWindowPerJob * jobs), budget_(kBytesPerJob * jobs) {
        listing_ = std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "vstext-list");  // for top and profilers
            list();
        });
        for (unsigned i = 0; i < jobs; ++i)
            workers_.emplace_back([this] {
                ::pthread_setname_np(::pthread_self(), "vstext-work");
                work();
            });
    }

    RunCounts handOver() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            auto it = finished_.find(handed_);
            if (it == finished_.end()) {
                if (listed_ && handed_ == taken_) break;
                ready_.wait_for(hold, std::chrono::milliseconds(200));
                if (hooks_.progress) {
                    RunCounts now = counts_;
                    hold.unlock();
                    hooks_.progress(now);
                    hold.lock();
                }
                continue;
            }
            Finished done = std::move(it->second);
            finished_.erase(it);
            ++handed_;
            bool wasFull = inFlightBytes_ > budget_ / 2;
            inFlightBytes_ -= done.bytes;
            // The listing thread sleeps until half the window is free, so it
            // is woken once per half window, not once per document.
            if (taken_ - handed_ == window_ / 2 || (wasFull && inFlightBytes_ <= budget_ / 2)) room_.notify_one();
            hold.unlock();
            bool accepted = consume(done);
            hold.lock();
            if (!accepted) break;
        }
        return counts_;
    }

    ~Run() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        room_.notify_all();
        work_.notify_all();
        listing_.join();
        for (std::thread &t : workers_) t.join();
    }

    const std::exception_ptr &listingFailure() const { return listingFailure_; }

private:
    // Called without the lock; counts under it.
    bool consume(Finished &done) {
        RunCounts add;
        add.bytes = done.bytes;
        for (const DocumentRecord &r : done.records) {
            ++add.documents;
            if (r.error) ++add.failed;
            if (!r.limit.empty()) ++add.limited;
        }
        bool accepted = !hooks_.consume || hooks_.consume(done.records);
        RunCounts now;
        {
            std::lock_guard<std::mutex> hold(lock_);
            counts_.documents += add.documents;
            counts_.failed += add.failed;
            counts_.limited += add.limited;
            counts_.bytes += add.bytes;
            now = counts_;
        }
        if (hooks_.progress) hooks_.progress(now);
        return accepted;
    }

    // The listing thread: walks the inputs (folder reads, mailbox splitting)
    // outside the lock, and queues each document with its sequence number
    // while fewer than window_ are in flight.
    void list() {
        for (;;) {
            DocumentSource source;
            bool more = false;
            try {
                more = lister_.next(source);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock_);
                listingFailure_ = std::current_exception();
                more = false;
            }
            std::unique_lock<std::mutex> hold(lock_);
            if (!more || stopped_) {
                listed_ = true;
                work_.notify_all();
                ready_.notify_one();
                return;
            }
            if (hooks_.alreadyDone && hooks_.alreadyDone(SourceId(source))) {
                ++counts_.skipped;
                continue;
            }
            auto fits = [this, &source] {
                return taken_ - handed_ < window_ && (inFlightBytes_ == 0 || inFlightBytes_ + source.size <= budget_);
            };
            if (!fits())
                room_.wait(hold, [this, &fits] {
                    return stopped_ || (fits() && (taken_ - handed_ <= window_ / 2 || inFlightBytes_ <= budget_ / 2));
                });
            if (stopped_) continue;  // ends at the top
            inFlightBytes_ += source.size;
            queue_.emplace_back(taken_++, std::move(source));
            work_.notify_one();
        }
    }

    // Takes a few documents at a time when many are queued (each hand-over
    // between threads costs a wake-up), reads them, and leaves their
    // records together.
    void work() {
        std::vector<std::pair<uint64_t, DocumentSource>> batch;
        std::vector<std::pair<uint64_t, Finished>> done;
        for (;;) {
            std::unique_lock<std::mutex> hold(lock_);
            work_.wait(hold, [this] { return stopped_ || listed_ || !queue_.empty(); });
            if (queue_.empty() || stopped_) return;
            // A batch is handed on only when all of it is done: large
            // documents go alone, or the records after them would wait.
            size_t take = std::clamp<size_t>(queue_.size() / jobs_, 1, kBatchLimit);
            uint64_t bytes = 0;
            batch.clear();
            while (batch.size() < take && (batch.empty() || bytes + queue_.front().second.size <= kBatchBytes)) {
                bytes += queue_.front().second.size;
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            hold.unlock();
            done.clear();
            for (auto &[sequence, source] : batch) {
                Finished finished;
                finished.bytes = source.size;
                finished.records = ExtractDocument(library_, source, settings_);
                done.emplace_back(sequence, std::move(finished));
            }
            hold.lock();
            bool next = false;
            for (auto &[sequence, finished] : done) {
                next = next || sequence == handed_;
                finished_.emplace(sequence, std::move(finished));
            }
            if (next) ready_.notify_one();
        }
    }

    static constexpr size_t kBatchLimit = 8;          // documents in one batch at most
    static constexpr uint64_t kBatchBytes = 64 * 1024;  // input bytes in one batch at most (one larger goes alone)

    const vs_text::hostkit::FilterLibrary &library_;
    InputLister &lister_;
    const ExtractSettings &settings_;
    const RunHooks &hooks_;
    const unsigned jobs_;
    const uint64_t window_;  // documents in flight at most
    const uint64_t budget_;  // input bytes in flight at most (one larger document passes alone)

    std::mutex lock_;
    std::condition_variable ready_;  // the next record to hand on is finished, or the listing ended
    std::condition_variable room_;   // a record was handed on (the listing may go on), or the run stopped
    std::condition_variable work_;   // a document was queued, or the listing ended
    std::deque<std::pair<uint64_t, DocumentSource>> queue_;  // listed, not yet taken by a worker
    uint64_t taken_ = 0;   // documents queued so far (the next sequence number)
    uint64_t handed_ = 0;  // documents handed on so far
    uint64_t inFlightBytes_ = 0;  // input bytes of the documents queued and not yet handed on
    bool listed_ = false;
    bool stopped_ = false;
    std::exception_ptr listingFailure_;
    std::map<uint64_t, Finished> finished_;
    RunCounts counts_;
    std::thread listing_;
    std::vector<std::thread> workers_;
};

}  // namespace

unsigned AllCores() { return vs_text::hostkit::UsableCores(); }

RunCounts RunExtraction(const vs_text::hostkit::FilterLibrary &library, InputLister &lister,
                        const ExtractSettings &settings, unsigned jobs, const RunHooks &hooks) {
    std::optional<Run> run;
    run.emplace(library, lister, settings, jobs == 0 ? 1 : jobs, hooks);
    RunCounts counts = run->handOver();
    std::exception_ptr failure = run->listingFailure();
    run.reset();  // joins the workers
    if (failure) std::rethrow_exception(failure);
    return counts;
}

}  // namespace vs_text::cli

