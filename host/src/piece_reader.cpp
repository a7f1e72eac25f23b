/*
 * piece_reader.cpp - WriteTextInPieces: speculative streams per piece on a
 * pool of threads, and the one thread that accepts their text in order or
 * reads a piece again in sequence.
 *
 * State: the piece table (fixed before any thread starts), one slot per
 * piece for the outcome of its speculative read, the blocks that hold the
 * text of pieces read ahead, and the chain's end (where the stream that gave
 * the text so far stopped, and its save area), which only the accepting
 * thread touches.  Workers take pieces in order and stay at most `ahead`
 * pieces in front of the accepting thread.
 *
 * Memory: a stream read in order (the sequential chain, a piece read again)
 * writes to the caller's sink as it goes, through its collector's buffer.
 * A piece read ahead holds its text until it is accepted, in blocks lent by
 * the speculation and kept for reuse: pieces after the next one may hold at
 * most kHeldBlocks blocks together and wait for more, the next one never
 * waits.  So what is held stays within a few tens of MiB whatever the size
 * of the file, the number of cores or the growth of the text over its bytes.
 */
#include "vs_text/hostkit/piece_reader.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "save_area.h"
#include "vs_text/hostkit/file_types.h"

namespace vs_text::hostkit {

namespace {

using save_area::Area;

constexpr uint64_t kProbeLimit = 1u << 20;    // how far the first stream is followed
constexpr size_t kScanChunk = 64 * 1024;      // bytes read at once to find a line start
constexpr size_t kBlockSize = 256 * 1024;     // a block of the text of a piece read ahead
// The blocks pieces after the next one may hold together: 24 MiB, the text of
// about twenty pieces of 1 MiB of single-byte text, more than the cores read.
constexpr size_t kHeldBlocks = 96;

struct Piece {
    uint64_t start, end;  // [start, end) of the source
};

// The text of a piece read ahead: blocks of kBlockSize bytes lent by the
// speculation, all full but the last, which holds lastUsed bytes.
struct HeldText {
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t lastUsed = 0;
};

// One stream's reading of a piece: its text, when it was held, and where and
// how it stopped.
struct Outcome {
    HeldText held;            // empty for a stream that wrote to the sink itself
    bool sinkFailed = false;  // the sink it wrote to refused the text
    MailFields mail;
    std::vector<WindowMarker> markers;
    Area endState;            // the save area the stream stopped with
    uint64_t endOffset = 0;   // the source offset it stopped at
    uint32_t lastBreak = 0;   // the type of the break it stopped after
    bool ended = false;       // it reached the end of input
    std::exception_ptr error;
};

class Reader {
public:
    Reader(const FilterLibrary &library, std::shared_ptr<const ByteSource> source, int fileId,
           const std::string &fileName, uint32_t convertIn)
        : library_(library), source_(std::move(source)), fileId_(fileId), fileName_(fileName), convertIn_(convertIn) {}

    // Opens the first stream and follows it past the mail-header lines, for
    // the character set and the state expected at a line start.
    void probe(uint64_t limit);
    bool canRunInParallel() const;
    uint32_t charSet() const { return charSet_; }
    const Area &lineStartState() const { return lineStart_; }
    const save_area::InstanceBytes &instanceBytes() const { return instance_; }

    // Reads [from, to) of the source with a stream starting from state (none:
    // as opened), writing its text to sink (null: discarding it); to at the
    // source's end reads to the end of input.
    Outcome read(uint64_t from, uint64_t to, const Area *state, TextSink *sink) const;

private:
    const FilterLibrary &library_;
    std::shared_ptr<const ByteSource> source_;
    int fileId_;
    std::string fileName_;
    uint32_t charSet_ = 0;
    uint32_t convertIn_ = 0;  // PieceOptions::charSet
    bool utf16Mark_ = false;  // the file begins with a UTF-16 byte-order mark
    save_area::InstanceBytes instance_;
    Area lineStart_;
};

// Where the line after the first blank line of bytes begins, or after the
// last line end when there is no blank line; 0 when there is no line end.
uint64_t AfterFirstBlankLine(const std::string &bytes) {
    size_t best = std::string::npos;
    for (const char *blank : {"\n\n", "\r\n\r\n", "\n\r\n", "\r\r"}) {
        size_t at = bytes.find(blank);
        if (at != std::string::npos) best = std::min(best, at + std::strlen(blank));
    }
    if (best != std::string::npos) return best;
    size_t last = bytes.find_last_of('\n');
    return last == std::string::npos ? 0 : last + 1;
}

FileWindow WindowFrom(const std::shared_ptr<const ByteSource> &source, uint64_t from) {
    return FileWindow(source, from, std::min<uint64_t>(source->size() - from, FileWindow::kMaxLength));
}

void Reader::probe(uint64_t limit) {
    FileWindow window = WindowFrom(source_, 0), twin = WindowFrom(source_, 0);
    TextCollector discard(nullptr), discardTwin(nullptr);
    Document doc(library_, window.io(), fileId_, fileName_, discard);
    Document other(library_, twin.io(), fileId_, fileName_, discardTwin);
    instance_ = save_area::InstanceBytes(doc.saveArea(), other.saveArea());
    doc.convertIn(convertIn_);
    charSet_ = doc.charSet();
    discard.start(charSet_);
    std::string head(static_cast<size_t>(std::min<uint64_t>(limit, source_->size())), '\0');
    ssize_t n = source_->readAt(0, head.data(), head.size());
    if (n < 0) throw FileError(source_->name(), errno, "cannot read: " + std::string(std::strerror(errno)));
    head.resize(static_cast<size_t>(n));
    utf16Mark_ = head.size() >= 2 && ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'));
    // The mail-header display ends at the first blank line; what the stream
    // knows after it holds for every later line start of plain text.
    doc.readTo(static_cast<uint32_t>(AfterFirstBlankLine(head)));
    lineStart_ = doc.saveArea();
}

// The 8-bit, 7-bit and UTF-8 readers keep their state per line; UTF-16 and
// EBCDIC text has no line feed byte to cut at, and mail is read by message.
bool Reader::canRunInParallel() const { return !utf16Mark_ && ReadsInPieces(fileId_); }

Outcome Reader::read(uint64_t from, uint64_t to, const Area *state, TextSink *sink) const {
    Outcome out;
    FileWindow window = WindowFrom(source_, from);
    TextCollector collector(sink);
    Document doc(library_, window.io(), fileId_, fileName_, collector);
    collector.start(charSet_);
    if (state) doc.resumeFrom(instance_.adopted(*state, doc.saveArea(), 0));
    if (to >= source_->size()) {
        doc.readToEnd();
    } else {
        doc.readTo(static_cast<uint32_t>(to - from));
        if (doc.atEnd() && window.sourceOffset(window.length()) < source_->size())
            throw DocumentError("an encoded block or a line runs on for more than 3 GiB");
    }
    out.sinkFailed = !collector.finish();
    out.mail = collector.mailFields();
    for (const AttachmentMarker &m : collector.markers()) out.markers.push_back({m, from});
    out.endState = doc.saveArea();
    out.endOffset = window.sourceOffset(doc.position());
    out.lastBreak = doc.lastBreakType();
    out.ended = doc.atEnd();
    return out;
}

// Cuts [0, size) into pieces of about pieceSize that begin at line starts.
std::vector<Piece> CutAtLineStarts(const ByteSource &source, uint64_t pieceSize) {
    std::vector<Piece> pieces;
    const uint64_t size = source.size();
    uint64_t start = 0;
    while (start < size) {
        uint64_t nominal = start + pieceSize;
        uint64_t end = nominal >= size ? size : NextLineStart(source, nominal, std::min(size, nominal + pieceSize));
        pieces.push_back({start, end});
        start = end;
    }
    return pieces;
}

// Cuts [0, size) into steps of the sequential chain: any place will do, the
// stream stops after the line that reaches it.
std::vector<Piece> CutInSteps(uint64_t size, uint64_t step) {
    std::vector<Piece> pieces;
    for (uint64_t start = 0; start < size || pieces.empty(); start += step)
        pieces.push_back({start, std::min(size, start + step)});
    return pieces;
}

// Speculative reads of pieces 1.. on a pool of threads, handed out in order.
class Speculation {
public:
    Speculation(const Reader &reader, const std::vector<Piece> &pieces, unsigned jobs, bool keepText)
        : reader_(reader), pieces_(pieces), slots_(pieces.size()), ahead_(jobs + 2), keepText_(keepText) {
        // Fewer threads than asked read the same pieces, only later; none is a failure.
        try {
            for (unsigned j = 0; j < jobs; ++j) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            if (threads_.empty()) throw;
            std::lock_guard<std::mutex> lock(mutex_);
            ahead_ = threads_.size() + 2;  // no more text held ahead than the threads made can read
        }
    }
    ~Speculation() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread &t : threads_) t.join();
    }
    // Waits for piece i's outcome and takes it; lets the workers move on.
    Outcome take(size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slots_[i].has_value(); });
        Outcome out = std::move(*slots_[i]);
        slots_[i].reset();
        taken_ = i + 1;
        changed_.notify_all();
        return out;
    }

    // A block for the text of piece i: at once for the next piece to be
    // taken, otherwise once the pieces after it hold fewer than kHeldBlocks.
    // Null when the reading is being stopped.
    std::unique_ptr<char[]> lend(size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || i == taken_ || lent_ < kHeldBlocks; });
        if (stop_) return nullptr;
        ++lent_;
        if (spare_.empty()) return std::make_unique<char[]>(kBlockSize);
        std::unique_ptr<char[]> block = std::move(spare_.back());
        spare_.pop_back();
        return block;
    }

    // Takes back the blocks of a piece's text, once written or discarded.
    void giveBack(HeldText &text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::unique_ptr<char[]> &block : text.blocks) spare_.push_back(std::move(block));
        lent_ -= text.blocks.size();
        text.blocks.clear();
        changed_.notify_all();
    }

private:
    // Where a piece read ahead writes its text: into blocks lent for it.
    class HeldTextSink final : public TextSink {
    public:
        HeldTextSink(Speculation &speculation, size_t piece, HeldText &text)
            : speculation_(speculation), piece_(piece), text_(text) {}
        bool write(std::string_view utf8) override {
            while (!utf8.empty()) {
                if (text_.blocks.empty() || text_.lastUsed == kBlockSize) {
                    std::unique_ptr<char[]> block = speculation_.lend(piece_);
                    if (!block) return false;
                    text_.blocks.push_back(std::move(block));
                    text_.lastUsed = 0;
                }
                const size_t n = std::min(utf8.size(), kBlockSize - text_.lastUsed);
                std::memcpy(text_.blocks.back().get() + text_.lastUsed, utf8.data(), n);
                text_.lastUsed += n;
                utf8.remove_prefix(n);
            }
            return true;
        }

    private:
        Speculation &speculation_;
        size_t piece_;
        HeldText &text_;
    };

    void work() {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || (next_ < pieces_.size() && next_ < taken_ + ahead_); });
                if (stop_) return;
                i = next_++;
            }
            Outcome out;
            HeldText held;
            HeldTextSink sink(*this, i, held);
            try {
                out = reader_.read(pieces_[i].start, pieces_[i].end, i == 0 ? nullptr : &reader_.lineStartState(),
                                   keepText_ ? &sink : nullptr);
            } catch (...) {
                out.error = std::current_exception();
            }
            out.held = std::move(held);
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[i] = std::move(out);
            changed_.notify_all();
        }
    }

    const Reader &reader_;
    const std::vector<Piece> &pieces_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Outcome>> slots_;  // guarded by mutex_
    size_t next_ = 0;                            // the next piece to hand out; guarded
    size_t taken_ = 0;                           // pieces the accepting thread took; guarded
    bool stop_ = false;                          // guarded
    size_t lent_ = 0;                            // blocks lent and not given back; guarded
    std::vector<std::unique_ptr<char[]>> spare_; // blocks given back, for reuse; guarded
    size_t ahead_;  // pieces read ahead of the one taken at most; under mutex_
    const bool keepText_;
    std::vector<std::thread> threads_;
};

// True when piece `next`'s speculative text may follow the chain's end.
bool Continues(const Outcome &chainEnd, const Piece &next, const Reader &reader) {
    const save_area::InstanceBytes &instance = reader.instanceBytes();
    return !chainEnd.ended && chainEnd.endOffset == next.start && chainEnd.lastBreak == VW_BREAK_LINE &&
           instance.normal(chainEnd.endState) == instance.normal(reader.lineStartState());
}

// Writes a piece's held text to sink; false when the sink failed.
bool WriteHeld(const HeldText &text, TextSink &sink) {
    for (size_t b = 0; b < text.blocks.size(); ++b) {
        const size_t used = b + 1 == text.blocks.size() ? text.lastUsed : kBlockSize;
        if (!sink.write(std::string_view(text.blocks[b].get(), used))) return false;
    }
    return true;
}

}  // namespace

uint64_t NextLineStart(const ByteSource &source, uint64_t from, uint64_t limit) {
    if (from == 0) return 0;
    std::string chunk(kScanChunk + 1, '\0');
    for (uint64_t at = from - 1; at < limit; at += kScanChunk) {
        ssize_t n = source.readAt(at, chunk.data(), kScanChunk + 1);
        if (n < 0) throw FileError(source.name(), errno, "cannot read: " + std::string(std::strerror(errno)));
        if (n == 0) break;
        const size_t scanned = std::min<size_t>(static_cast<size_t>(n), kScanChunk);
        for (const char *p = chunk.data(), *end = chunk.data() + scanned;
             (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p) {
            const size_t k = static_cast<size_t>(p - chunk.data());
            if (k + 1 < static_cast<size_t>(n) && chunk[k + 1] == '\r') continue;
            return std::min(limit, at + k + 1);
        }
    }
    return limit;
}

PieceResult WriteTextInPieces(const FilterLibrary &library, std::shared_ptr<const ByteSource> source, int fileId,
                              const std::string &fileName, TextSink *sink, const PieceOptions &options) {
    PieceResult result;
    Reader reader(library, source, fileId, fileName, options.charSet);
    unsigned jobs = options.jobs != 0 ? options.jobs : UsableCores();
    reader.probe(std::min(kProbeLimit, options.pieceSize));
    result.charSet = reader.charSet();
    const bool parallel = jobs > 1 && reader.canRunInParallel() && source->size() > options.pieceSize;
    const std::vector<Piece> pieces = parallel ? CutAtLineStarts(*source, options.pieceSize)
                                               : CutInSteps(source->size(), options.windowStep);
    result.stats.pieces = pieces.size();
    result.stats.parallel = parallel && pieces.size() > 1;

    std::optional<Speculation> speculation;
    if (result.stats.parallel)
        speculation.emplace(reader, pieces, std::min<unsigned>(jobs, pieces.size()), sink != nullptr);
    Outcome chainEnd;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Outcome out;
        bool fresh = false;
        if (speculation) {
            out = speculation->take(i);
            fresh = i == 0 || Continues(chainEnd, pieces[i], reader);
            if (fresh && out.error) std::rethrow_exception(out.error);
            if (fresh && sink) out.sinkFailed = !WriteHeld(out.held, *sink);
            speculation->giveBack(out.held);
        } else if (i == 0) {
            out = reader.read(0, pieces[0].end, nullptr, sink);
            fresh = true;
        }
        if (i > 0 && fresh) ++result.stats.accepted;
        if (!fresh) {
            if (speculation) ++result.stats.reread;
            // The stream before went past this piece; the last one still
            // has to report the end of input.
            const bool last = i + 1 == pieces.size();
            if (chainEnd.ended || (chainEnd.endOffset >= pieces[i].end && !last)) continue;
            out = reader.read(chainEnd.endOffset, pieces[i].end, &chainEnd.endState, sink);
        }
        if (i == 0) result.mail = out.mail;
        if (out.sinkFailed) {
            result.complete = false;
            break;
        }
        for (WindowMarker &m : out.markers) result.markers.push_back(std::move(m));
        chainEnd = std::move(out);
    }
    return result;
}

unsigned UsableCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        int n = CPU_COUNT(&mask);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());  // a mask larger than cpu_set_t holds
}

}  // namespace vs_text::hostkit
