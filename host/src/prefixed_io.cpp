/*
 * prefixed_io.cpp - PrefixedIo: the prefix, then the inner object's bytes.
 *
 * State: the prefix and the position in this object's terms.  A read takes
 * what it can from the prefix, then seeks the inner object to the position
 * less the prefix size and reads from it.  Positions stay 32-bit, as the
 * filter's are: a position that the prefix would push past 0xFFFFFFFF is
 * refused.
 */
#include "vs_text/hostkit/prefixed_io.h"

#include <algorithm>
#include <cstring>

#include "io_routines.h"

namespace vs_text::hostkit {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;
constexpr uint64_t kMaxPosition = 0xFFFFFFFFu;

}  // namespace

// The routines of every PrefixedIo object: the shared five, and its own close and open.
struct PrefixedIoRoutines : ReaderRoutines<PrefixedIo> {

    static int32_t Close(IoObject *) { return kOk; }  // the host's own object: never closed by the filter
    // The filter names this object as the one to open beside; the inner
    // object knows where its file is.
    static int32_t Open(IoObject **newOut, uint32_t type, void *request, uint32_t flags) {
        if (!newOut || !request || (type & 0xFFFF) != VW_IO_OPEN_SIBLING) return kFailed;
        SiblingSpec sibling = *static_cast<const SiblingSpec *>(request);
        if (!sibling.beside || sibling.beside->read != Read) return kFailed;
        IoObject *inner = Self(sibling.beside)->inner_;
        if (!inner->open) return kFailed;
        sibling.beside = inner;
        return inner->open(newOut, type, &sibling, flags);
    }
};

PrefixedIo::PrefixedIo(IoObject *inner, std::string_view prefix)
    : inner_(inner), prefix_{}, prefixSize_(static_cast<uint32_t>(std::min(prefix.size(), kMaxPrefix))) {
    std::memcpy(prefix_, prefix.data(), prefixSize_);
    record_.routines = {PrefixedIoRoutines::Close, PrefixedIoRoutines::Read, PrefixedIoRoutines::Write,
                        PrefixedIoRoutines::Seek,  PrefixedIoRoutines::Tell, PrefixedIoRoutines::GetInfo,
                        PrefixedIoRoutines::Open};
    record_.owner = this;
}

int32_t PrefixedIo::read(void *buffer, uint32_t count, uint32_t *got) {
    if (!got || (!buffer && count > 0)) return kFailed;
    *got = 0;
    auto *out = static_cast<char *>(buffer);
    uint32_t done = 0;
    if (pos_ < prefixSize_) {
        done = std::min(count, static_cast<uint32_t>(prefixSize_ - pos_));
        std::memcpy(out, prefix_ + pos_, done);
    }
    if (done < count) {
        uint32_t innerGot = 0;
        uint64_t innerPos = pos_ + done - prefixSize_;
        if (inner_->seek(inner_, 0, static_cast<uint32_t>(innerPos)) != kOk ||
            inner_->read(inner_, out + done, count - done, &innerGot) != kOk) {
            if (done == 0) return kFailed;  // nothing placed: the failure is the answer
            innerGot = 0;                   // the prefix was placed; the failure shows at the next read
        }
        done += std::min(innerGot, count - done);
    }
    pos_ += done;
    *got = done;
    return kOk;
}

int32_t PrefixedIo::seek(uint16_t whence, uint32_t offset) {
    uint64_t target;
    switch (whence) {
    case 0: target = offset; break;
    case 1: {
        int64_t moved = static_cast<int64_t>(pos_) + static_cast<int32_t>(offset);
        if (moved < 0) return kFailed;
        target = static_cast<uint64_t>(moved);
        break;
    }
    case 2: {
        uint32_t innerEnd = 0;
        if (inner_->seek(inner_, 2, 0) != kOk || inner_->tell(inner_, &innerEnd) != kOk) return kFailed;
        uint64_t end = uint64_t{innerEnd} + prefixSize_;
        if (offset > end) return kFailed;
        target = end - offset;
        break;
    }
    default: return kFailed;
    }
    if (target > kMaxPosition) return kFailed;
    pos_ = target;
    return kOk;
}

}  // namespace vs_text::hostkit
