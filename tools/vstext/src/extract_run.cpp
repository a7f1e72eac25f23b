/*
 * extract_run.cpp - the worker threads and the in-order hand-over.
 *
 * State shared under lock_: the lister, the sequence number of the next
 * document to take (taken_) and to hand on (handed_), the finished records
 * by sequence number, and whether the run is over (listing ended, failed or
 * stopped).  Invariant: taken_ - handed_ <= window while workers wait.
 */
#include "extract_run.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "messages.h"

namespace vstext_cli {

namespace {

struct Finished {
    uint64_t bytes = 0;
    std::vector<DocumentRecord> records;
};

class Run {
public:
    Run(const vs_text::hostkit::FilterLibrary &library, InputLister &lister, const ExtractSettings &settings,
        unsigned jobs, const RunHooks &hooks)
        : library_(library), lister_(lister), settings_(settings), hooks_(hooks), window_(kWindowPerJob * jobs) {
        for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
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
            room_.notify_all();
            hold.unlock();
            bool accepted = consume(done);
            hold.lock();
            if (!accepted) {
                stopped_ = true;
                room_.notify_all();
                break;
            }
        }
        return counts_;
    }

    ~Run() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        room_.notify_all();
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
        {
            std::lock_guard<std::mutex> hold(lock_);
            counts_.documents += add.documents;
            counts_.failed += add.failed;
            counts_.limited += add.limited;
            counts_.bytes += add.bytes;
        }
        if (hooks_.progress) {
            std::unique_lock<std::mutex> hold(lock_);
            RunCounts now = counts_;
            hold.unlock();
            hooks_.progress(now);
        }
        return accepted;
    }

    // Takes the next document not already done; false when there is none
    // or the run is over.  Called with the lock held.
    bool take(std::unique_lock<std::mutex> &hold, DocumentSource &source, uint64_t &sequence) {
        room_.wait(hold, [this] { return stopped_ || listed_ || taken_ - handed_ < window_; });
        while (!stopped_ && !listed_) {
            try {
                if (!lister_.next(source)) {
                    listed_ = true;
                    break;
                }
            } catch (...) {
                listingFailure_ = std::current_exception();
                listed_ = true;
                break;
            }
            if (hooks_.alreadyDone && hooks_.alreadyDone(SourceId(source))) {
                ++counts_.skipped;
                continue;
            }
            sequence = taken_++;
            return true;
        }
        ready_.notify_all();
        return false;
    }

    void work() {
        for (;;) {
            DocumentSource source;
            uint64_t sequence = 0;
            {
                std::unique_lock<std::mutex> hold(lock_);
                if (!take(hold, source, sequence)) return;
            }
            Finished done;
            done.bytes = source.size;
            done.records = ExtractDocument(library_, source, settings_);
            {
                std::lock_guard<std::mutex> hold(lock_);
                finished_.emplace(sequence, std::move(done));
            }
            ready_.notify_all();
        }
    }

    const vs_text::hostkit::FilterLibrary &library_;
    InputLister &lister_;
    const ExtractSettings &settings_;
    const RunHooks &hooks_;
    const uint64_t window_;

    std::mutex lock_;
    std::condition_variable ready_;  // a record finished, or the listing ended
    std::condition_variable room_;   // a record was handed on, or the run stopped
    uint64_t taken_ = 0;
    uint64_t handed_ = 0;
    bool listed_ = false;
    bool stopped_ = false;
    std::exception_ptr listingFailure_;
    std::map<uint64_t, Finished> finished_;
    RunCounts counts_;
    std::vector<std::thread> workers_;
};

}  // namespace

unsigned AllCores() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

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

}  // namespace vstext_cli

