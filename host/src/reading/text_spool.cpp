/*
 * text_spool.cpp - the escaped text of a record, in memory or spilled to an
 * unnamed temporary file.
 */
#include "vs_text/reading/text_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/json.h"

namespace vs_text::reading {

namespace {

// The length a lead byte announces (1 for anything that is not a lead).
size_t SequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// The length of an incomplete UTF-8 sequence at the very end of text (the
// lead byte and fewer continuation bytes than it announces), 0 when the text
// ends on a whole character or on bytes that begin none.
size_t IncompleteTail(std::string_view text) {
    size_t n = text.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        return SequenceLength(c) > back ? back : 0;
    }
    return 0;
}

}  // namespace

TextSpool::TextSpool(uint64_t expectedBytes, Form form) : form_(form) {
    // An eighth more for escapes and for characters longer in UTF-8 than in
    // the document's own set; beyond the memory limit the text spills anyway.
    if (expectedBytes != 0) memory_.reserve(std::min<uint64_t>(expectedBytes + expectedBytes / 8 + 64, kMemoryLimit));
}

TextSpool::~TextSpool() {
    if (fd_ >= 0) ::close(fd_);
}

bool TextSpool::write(std::string_view utf8) {
    if (form_ == Form::Utf8) {
        memory_.append(utf8);
        return memory_.size() < kMemoryLimit || spill();
    }
    if (!carry_.empty()) {
        // Complete the kept-back character with the continuation bytes that
        // begin this piece; if they are missing it is escaped as malformed.
        size_t need = SequenceLength(static_cast<unsigned char>(carry_[0])) - carry_.size();
        size_t take = 0;
        while (take < need && take < utf8.size() && (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80) ++take;
        carry_.append(utf8.substr(0, take));
        utf8.remove_prefix(take);
        if (take < need && utf8.empty()) return true;  // still incomplete: wait for the next piece
        AppendJsonEscaped(memory_, carry_);
        carry_.clear();
    }
    size_t tail = IncompleteTail(utf8);
    carry_.assign(utf8.substr(utf8.size() - tail));
    AppendJsonEscaped(memory_, utf8.substr(0, utf8.size() - tail));
    return memory_.size() < kMemoryLimit || spill();
}

void TextSpool::finish() {
    if (carry_.empty()) return;
    AppendJsonEscaped(memory_, carry_);
    carry_.clear();
}

bool TextSpool::spill() {
    if (fd_ < 0) fd_ = vs_text::hostkit::OpenUnnamedFile();
    if (fd_ < 0 || !vs_text::hostkit::WriteFully(fd_, memory_.data(), memory_.size())) return false;
    fileBytes_ += memory_.size();
    memory_.clear();
    return true;
}

bool TextSpool::copyTo(const std::function<bool(std::string_view)> &out) const {
    if (fd_ >= 0) {
        std::string piece(256 * 1024, '\0');
        for (uint64_t offset = 0; offset < fileBytes_;) {
            ssize_t n = ::pread(fd_, piece.data(), piece.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (!out(std::string_view(piece.data(), static_cast<size_t>(n)))) return false;
            offset += static_cast<uint64_t>(n);
        }
    }
    return memory_.empty() || out(memory_);
}

std::string TextSpool::contents() const {
    std::string all;
    copyTo([&all](std::string_view piece) {
        all.append(piece);
        return true;
    });
    return all;
}

bool TextFileSink::write(std::string_view utf8) {
    if (!vs_text::hostkit::WriteFully(fd_, utf8.data(), utf8.size())) return false;
    bytes_ += utf8.size();
    return true;
}

}  // namespace vs_text::reading
