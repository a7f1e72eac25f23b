/*
 * extract_command.cpp - "vstext extract": every document of files, folders
 * and manifests as one JSON Lines record each, on all cores.
 *
 * The output goes to standard output or -o FILE.  With --resume, the ids of
 * the records already in FILE are read first and those documents skipped;
 * an incomplete last line (the run was cut off while writing it) is cut
 * away before the file is appended to, and so is the last document when it
 * has attachments: the records of the attachments read as documents follow
 * their parent's, and the run may have been cut off between them.  A
 * document whose text or attachment files were lost is read again, with
 * those after it.  The run's own output file and folders are never read as
 * inputs.  Each document's records are written once they are whole.
 * Progress goes to standard error when it is a terminal (or with
 * --progress); a summary line always does.  Exit code 1 when any document
 * failed, an attachment could not be saved or the output could not be
 * written.
 */
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>

#include "commands.h"
#include "extract_progress.h"
#include "messages.h"
#include "session.h"
#include "vs_text/hostkit/buffered_writer.h"
#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/extraction.h"
#include "vs_text/reading/input_lister.h"
#include "vs_text/reading/json.h"
#include "vs_text/reading/record_json.h"
#include "vs_text/reading/runner.h"

namespace vs_text::cli {

namespace {

using Clock = std::chrono::steady_clock;
using vs_text::reading::DocumentRecord;
using vs_text::reading::DocumentSource;
using vs_text::reading::ExtractSettings;
using vs_text::reading::InputLister;
using vs_text::reading::JsonString;
using vs_text::reading::ListingOptions;
using vs_text::reading::RunHooks;
using vs_text::reading::SharedFolder;

// What a resumed run needs to know of one whole line of the output file.
struct DoneLine {
    std::string id;           // the escaped id, quotes included; empty when the line has none
    bool topLevel = true;     // not the record of an attachment read as a document
    bool mayHaveChildren = true;  // lists attachments, or shows too little to tell
    bool lostFiles = false;       // a file it names (text, attachment) is gone, or one could not be written
};

// The end of the JSON string that begins at line[at] (its closing quote),
// or npos when the line ends first.
size_t JsonStringEnd(std::string_view line, size_t at) {
    if (at >= line.size() || line[at] != '"') return std::string_view::npos;
    size_t end = at + 1;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    return end < line.size() ? end : std::string_view::npos;
}

// The string whose JSON literal begins at line[at], or nullopt when the
// line ends first.  Our records escape only quotes, backslashes and
// control characters (\u00XX).
std::optional<std::string> JsonStringAt(std::string_view line, size_t at) {
    size_t end = JsonStringEnd(line, at);
    if (end == std::string_view::npos) return std::nullopt;
    std::string out;
    for (size_t i = at + 1; i < end; ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        char c = line[++i];
        if (c == 'u' && i + 4 < end) {
            out += static_cast<char>(std::stoi(std::string(line.substr(i + 1, 4)), nullptr, 16));
            i += 4;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
        }
    }
    return out;
}

// True when the record names a text or attachment file that is no longer
// there, or lists an attachment that could not be saved for want of room
// or rights: a resumed run writes it again.  Failures of the input itself
// (an attachment that does not decode) would fail again, and are kept.
bool LostFiles(std::string_view line) {
    for (std::string_view key : {std::string_view(",\"written\":"), std::string_view(",\"textFile\":")})
        for (size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
            std::optional<std::string> path = JsonStringAt(line, at + key.size());
            struct stat st {};
            if (path && ::stat(path->c_str(), &st) != 0) return true;
        }
    constexpr std::string_view kError = ",\"error\":\"";
    for (size_t at = line.find(kError); at != std::string_view::npos; at = line.find(kError, at + 1)) {
        std::string_view message = line.substr(at + kError.size());
        for (std::string_view output : {"cannot write", "cannot make a temporary file"})
            if (message.substr(0, output.size()) == output) return true;
    }
    return false;
}

// Reads the start of a record: {"id":ID,"path":PATH[,"parent":...]...,
// "attachments":[...].  The escaped strings end at the first quote no
// backslash escapes, and the text, which could hold anything, comes last.
DoneLine ReadDoneLine(std::string_view line) {
    DoneLine done;
    constexpr std::string_view kId = "{\"id\":", kPath = ",\"path\":", kParent = ",\"parent\":";
    if (line.substr(0, kId.size()) != kId) return done;
    size_t idEnd = JsonStringEnd(line, kId.size());
    if (idEnd == std::string_view::npos) return done;
    done.id = std::string(line.substr(kId.size(), idEnd + 1 - kId.size()));
    size_t pathEnd = line.substr(idEnd + 1, kPath.size()) == kPath ? JsonStringEnd(line, idEnd + 1 + kPath.size())
                                                                 : std::string_view::npos;
    if (pathEnd != std::string_view::npos) done.topLevel = line.substr(pathEnd + 1, kParent.size()) != kParent;
    constexpr std::string_view kList = ",\"attachments\":[";
    size_t list = line.find(kList);
    bool error = line.find(",\"error\":{") != std::string_view::npos && list == std::string_view::npos;
    done.mayHaveChildren = !error && (list == std::string_view::npos || line.substr(list + kList.size(), 1) != "]");
    done.lostFiles = LostFiles(line);
    return done;
}

// The escaped ids (quotes included) of the documents whose records are
// whole in the output file.  The file is cut back to its last whole line,
// and further back to the start of the last document when that may have
// records of attachments still to come, so that the run reads it again.
// A document whose files were lost is read again too: the file is cut back
// to its start, and the documents after it are read again with it, so that
// every document keeps one record.
std::unordered_set<std::string> ReadDoneIds(const std::string &path) {
    std::unordered_set<std::string> ids;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ids;
        throw CommandError("cannot open " + Quote(path) + " to resume: " + std::strerror(errno));
    }
    std::string line;
    uint64_t offset = 0, wholeEnd = 0;
    uint64_t lastStart = 0;           // where the last top-level record begins
    std::vector<std::string> lastIds;  // its id and those of the records after it
    bool lastMayHaveChildren = false;
    bool lost = false;  // a document to read again was met: the rest is read again too
    std::vector<char> piece(256 * 1024);
    for (;;) {
        ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            throw CommandError("cannot read " + Quote(path) + " to resume: " + std::strerror(error));
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            char c = piece[static_cast<size_t>(i)];
            if (c != '\n') {
                if (line.size() < 64 * 1024) line += c;  // the id and the attachments come before the text
                continue;
            }
            DoneLine done = ReadDoneLine(line);
            if (done.lostFiles) {
                lost = true;
                break;
            }
            if (done.topLevel) {
                // A later document began, so the one before it is whole.
                ids.insert(lastIds.begin(), lastIds.end());
                lastIds.clear();
                lastStart = wholeEnd;
                lastMayHaveChildren = done.mayHaveChildren;
            }
            if (!done.id.empty()) lastIds.push_back(std::move(done.id));
            wholeEnd = offset + static_cast<uint64_t>(i) + 1;
            line.clear();
        }
        if (lost) break;
        offset += static_cast<uint64_t>(n);
    }
    // A lost line's own document, when it is its first line, begins where the last whole line ended.
    if (lost && ReadDoneLine(line).topLevel) {
        ids.insert(lastIds.begin(), lastIds.end());  // the document before it is whole
        lastStart = wholeEnd;
    }
    uint64_t keep = lastMayHaveChildren || lost ? lastStart : wholeEnd;
    if (!lastMayHaveChildren && !lost) ids.insert(lastIds.begin(), lastIds.end());
    if (lost) offset = UINT64_MAX;  // cut even when the lost document is the last
    int failed = offset != keep && ::ftruncate(fd, static_cast<off_t>(keep)) != 0 ? errno : 0;
    ::close(fd);
    if (failed) throw CommandError("cannot cut the incomplete end of " + Quote(path) + ": " + std::strerror(failed));
    return ids;
}

// A second lister over the same inputs, run beside the work, gives the
// progress line its totals.
class TotalCounter {
public:
    TotalCounter(ListingOptions options, ExtractProgress &progress) {
        options.standardInputUnread = true;  // the run reads it; here it only counts
        thread_ = std::thread([this, options, &progress] {
            try {
                InputLister lister(options);
                DocumentSource source;
                uint64_t documents = 0, bytes = 0;
                while (!cancel_ && lister.next(source)) {
                    ++documents;
                    bytes += source.size;
                }
                if (!cancel_) progress.setTotals(documents, bytes);
            } catch (const ReadingError &) {
                // The run itself reports listing failures.
            }
        });
    }
    ~TotalCounter() {
        cancel_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

// The failures a run says on standard error besides its records: the first
// kShown in full, then how many more.  Filled by the hand-over turn, which
// one thread holds at a time, and said once the progress line is gone.
class FailureNotes {
public:
    void add(const DocumentRecord &record) {
        if (shown_.size() < kShown) shown_.push_back(record.error->message);
        else ++more_;
    }
    void say(const std::string &output) const {
        for (const std::string &message : shown_) ReportError(message);
        if (more_ > 0)
            ReportError("and " + std::to_string(more_) + " more failed (their records in " +
                        (output.empty() ? std::string("standard output") : Quote(output)) + " say why)");
    }

private:
    static constexpr size_t kShown = 20;
    std::vector<std::string> shown_;
    uint64_t more_ = 0;
};

// Every document allocates and frees its buffers and text (up to a few MB)
// on some worker thread.  glibc by default serves the larger ones with mmap
// and gives freed memory back to the system early; with many threads that
// means page faults, zeroed pages and TLB shootdowns on every core for
// every document.  Memory stays bounded by the documents in flight, so it
// is kept for reuse instead.
void KeepFreedMemoryForReuse() {
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace

int RunExtract(const ExtractOptions &options) {
    Clock::time_point start = Clock::now();
    KeepFreedMemoryForReuse();
    try {
        auto library = LoadFilter(options);
        ExtractSettings settings;
        static_cast<vs_text::reading::ReadSettings &>(settings) = SettingsOf(options, *library);
        settings.maxSize = options.maxSize;
        settings.timeout = vs_text::reading::TimeoutOf(options.timeout);
        settings.depth = options.depth;
        settings.body = true;
        settings.text = !options.noText;
        settings.preferHtml = options.preferHtml;
        settings.pieceJobs = options.jobs;

        ListingOptions listing{options.inputs, options.manifest, options.nulSeparated, options.follow, {}};
        listing.maxSize = settings.maxSize;
        listing.timeout = settings.timeout;
        std::unique_ptr<SharedFolder> textFolder, attachmentFolder;
        if (!options.textDir.empty()) textFolder = std::make_unique<SharedFolder>(options.textDir);
        if (!options.attachmentDir.empty()) attachmentFolder = std::make_unique<SharedFolder>(options.attachmentDir);
        settings.textFolder = textFolder.get();
        settings.attachmentFolder = attachmentFolder.get();

        std::unordered_set<std::string> done;
        if (options.resume) done = ReadDoneIds(options.output);
        int fd = STDOUT_FILENO;
        if (!options.output.empty()) {
            int mode = options.resume ? O_APPEND : O_TRUNC;
            RefuseOutputOverInputs(options.inputs, options.output);
            size_t slash = options.output.find_last_of('/');
            if (slash != std::string::npos && slash != 0)
                if (int error = vs_text::reading::MakeFolders(options.output.substr(0, slash)))
                    throw CommandError("cannot write " + Quote(options.output) + ": " + std::strerror(error));
            fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0666);
            if (fd < 0) throw CommandError("cannot write " + Quote(options.output) + ": " + std::strerror(errno));
        }
        for (const std::string &own : {options.output, options.textDir, options.attachmentDir})
            if (auto id = FileIdentity(own)) listing.excluded.insert(*id);

        InputLister lister(listing);
        bool show = options.progress == 1 || (options.progress == -1 && ::isatty(STDERR_FILENO));
        ExtractProgress progress(show);
        std::optional<TotalCounter> totals;
        if (show && !lister.streaming()) totals.emplace(listing, progress);

        // With -o FILE the file's blocks are reserved ahead of the writes.
        vs_text::hostkit::BufferedWriter::Options writing;
        writing.owned = writing.reserve = fd != STDOUT_FILENO;
        vs_text::hostkit::BufferedWriter writer(fd, options.output.empty() ? "standard output" : options.output, writing);
        RunHooks hooks;
        if (!done.empty()) hooks.alreadyDone = [&done](const std::string &id) { return done.count(JsonString(id)) != 0; };
        // The records are formatted on the workers that read them; the
        // hand-over turn only gathers their lines and writes them.
        hooks.prepare = [](std::vector<DocumentRecord> &records) {
            for (DocumentRecord &r : records) vs_text::reading::PrepareRecordJson(r);
        };
        FailureNotes failures;
        hooks.consume = [&writer, &failures, pieces = std::vector<std::string_view>()](
                            std::vector<DocumentRecord> &records) mutable {
            try {
                for (const DocumentRecord &r : records) {
                    if (r.error) failures.add(r);
                    pieces.clear();
                    if (vs_text::reading::PreparedJsonPieces(r, pieces)) {
                        for (std::string_view piece : pieces)
                            if (!writer.refer(piece)) return false;
                    } else if (!vs_text::reading::WriteRecordJson(
                                   r, [&writer](std::string_view piece) { return writer.write(piece); })) {
                        return false;
                    }
                }
            } catch (...) {
                // Memory ran out: the turn ends here, and the records the
                // writer points at go away with it.
                writer.flush();
                throw;
            }
            return true;
        };
        // A round of the hand-over gives only documents already read, so its
        // records go out together at its end: a pipe's reader (Spark's
        // RDD.pipe) sees each as soon as it is done, a run killed loses at
        // most the round it was writing, and the records of many small
        // documents take one write, not one each (a write costs about 9 us
        // on top of its bytes, as much as the copy of 30 KB).
        hooks.turnEnded = [&writer] { return writer.flush(); };
        hooks.progress = [&progress](const RunCounts &counts) { progress.update(counts); };

        RunCounts counts;
        std::string listingFailure;
        try {
            counts = vs_text::reading::RunExtraction(*library, lister, settings,
                                                     options.jobs == 0 ? vs_text::reading::AllCores() : options.jobs,
                                                     hooks);
        } catch (const ReadingError &e) {
            listingFailure = e.what();
        }
        totals.reset();
        CloseOutput(writer);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        progress.clear();
        failures.say(options.output);
        progress.finish(counts, lister.skippedLinks(), seconds);
        if (!listingFailure.empty()) throw CommandError(listingFailure);
        return counts.failed > 0 || counts.unsaved > 0 ? kExitFailure : kExitOk;
    } catch (const std::exception &e) {
        return ReportFailure("cannot extract", e);
    }
}

}  // namespace vs_text::cli
