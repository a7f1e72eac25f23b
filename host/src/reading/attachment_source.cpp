/*
 * attachment_source.cpp - the readers of an attachment's bytes.
 *
 * A body reader first finds where the body ends (FindBodyEnd), then reads
 * it in pieces, through the quoted-printable decoder when the part is
 * quoted-printable; it holds one piece at a time.  A block reader is the
 * sub-stream of an open document.
 */
#include "vs_text/reading/attachment_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "vs_text/reading/error.h"
#include "vs_text/reading/part_body.h"

namespace vs_text::reading {

namespace {

constexpr size_t kPieceSize = 64 * 1024;

class BodyReader final : public AttachmentReader {
public:
    BodyReader(std::shared_ptr<const vs_text::hostkit::ByteSource> input, const AttachmentSource &source)
        : input_(std::move(input)), source_(source), at_(source.bodyStart) {}

    size_t read(void *buffer, size_t count) override {
        if (!end_) end_ = FindBodyEnd(*input_, source_.bodyStart, source_.streamEnd(), source_.boundaries);
        if (!source_.quotedPrintable) return readRaw(static_cast<char *>(buffer), count);
        // Decoded into pending_, which never holds more than a piece.
        while (pending_.empty() && !finished_) fillDecoded();
        size_t n = std::min(count, pending_.size() - taken_);
        std::memcpy(buffer, pending_.data() + taken_, n);
        taken_ += n;
        if (taken_ == pending_.size()) {
            pending_.clear();
            taken_ = 0;
        }
        return n;
    }

private:
    size_t readRaw(char *out, size_t count) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(count, *end_ - at_));
        if (want == 0) return 0;
        ssize_t n = input_->readAt(at_, out, want);
        if (n < 0) fail();
        at_ += static_cast<uint64_t>(n);
        if (n == 0) at_ = *end_;  // the input shrank: the body ends here
        return static_cast<size_t>(n);
    }

    void fillDecoded() {
        char raw[kPieceSize];
        size_t n = readRaw(raw, sizeof raw);
        pending_.resize(n + 2);
        char *end = n > 0 ? qp_.put(std::string_view(raw, n), pending_.data()) : qp_.finish(pending_.data());
        pending_.resize(static_cast<size_t>(end - pending_.data()));
        if (n == 0) finished_ = true;
    }

    [[noreturn]] void fail() const {
        int error = errno;
        throw ReadingError("cannot read " + Quote(input_->name()) + ": " + vs_text::hostkit::ErrorText(error),
                           input_->name(), error);
    }

    std::shared_ptr<const vs_text::hostkit::ByteSource> input_;
    AttachmentSource source_;
    uint64_t at_;                  // the next byte of the body to read
    std::optional<uint64_t> end_;  // where the body ends, once found
    QuotedPrintableDecoder qp_;
    std::string pending_;          // decoded bytes not yet given out
    size_t taken_ = 0;             // of which given out
    bool finished_ = false;
};

class LinesReader final : public AttachmentReader {
public:
    explicit LinesReader(std::shared_ptr<const std::string> lines) : lines_(std::move(lines)) {}
    size_t read(void *buffer, size_t count) override {
        size_t n = lines_ ? std::min(count, lines_->size() - at_) : 0;
        if (n > 0) std::memcpy(buffer, lines_->data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::shared_ptr<const std::string> lines_;
    size_t at_ = 0;
};

class BlockReader final : public AttachmentReader {
public:
    explicit BlockReader(std::unique_ptr<vs_text::hostkit::EmbeddedFile> file) : file_(std::move(file)) {}
    size_t read(void *buffer, size_t count) override { return file_->read(buffer, count); }

private:
    std::unique_ptr<vs_text::hostkit::EmbeddedFile> file_;
};

}  // namespace

std::unique_ptr<AttachmentReader> OpenBodyReader(std::shared_ptr<const vs_text::hostkit::ByteSource> input,
                                                 const AttachmentSource &source) {
    if (source.kind == AttachmentSource::Kind::Lines) return std::make_unique<LinesReader>(source.lines);
    return std::make_unique<BodyReader>(std::move(input), source);
}

std::unique_ptr<AttachmentReader> OpenBlockReader(vs_text::hostkit::Document &document, const AttachmentSource &source) {
    return std::make_unique<BlockReader>(document.openEmbedded(source.position, source.flags));
}

std::optional<std::string> ReadWhole(AttachmentReader &reader, size_t limit) {
    std::string bytes;
    char piece[64 * 1024];
    for (;;) {
        size_t n = reader.read(piece, sizeof piece);
        if (n == 0) return bytes;
        if (n > limit - bytes.size()) return std::nullopt;
        bytes.append(piece, n);
    }
}

}  // namespace vs_text::reading
