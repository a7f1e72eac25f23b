/*
 * substream_client.cpp - opening and reading sub-streams as a host does.
 */
#include "substream_client.h"

#include <cstdint>

namespace vstest {

// Markers picked from recorded calls give the position and flags with which a SubStream is opened;
// its methods then forward to the routines of the returned IoObject. Read, Seek, Tell and Info
// need ok() to be true, while Close may be repeated.
std::vector<BlockMarker> MarkersOf(const std::vector<Call> &calls) {
    std::vector<BlockMarker> markers;
    for (const Call &c : calls) {
        if (c.routine == VW_OUT_CONTROL && c.args[0] == VW_CONTROL_BLOCK_START)
            markers.push_back({c.args[2], c.args[3]});
    }
    return markers;
}

VwDoSpecialFn DoSpecialEntry() {
    // Zeroed so that a slot VwGetRtns leaves alone reads as null.
    VwRoutine table[VW_ROUTINE_TABLE_SLOTS] = {};
    VwGetRtns(table, VW_VERSION_32_SLOTS);
    return reinterpret_cast<VwDoSpecialFn>(table[VW_SLOT_DO_SPECIAL]);
}

SubStream::SubStream(TextProc *proc, uint32_t position, uint32_t flags) {
    VwDoSpecialFn open = DoSpecialEntry();
    if (open == nullptr) return;
    IoObject *stream = nullptr;
    open(0, position, &stream, flags, 0, 0, proc);
    io_ = stream;
}

SubStream::~SubStream() { Close(); }

int32_t SubStream::Read(uint32_t count, std::string *out) {
    std::string buffer(count, '\0');
    got_ = 0;
    const int32_t status = io_->read(io_, buffer.data(), count, &got_);
    // A count above the request appends nothing, though got() still reports it.
    if (got_ <= count) out->append(buffer, 0, got_);
    return status;
}

int32_t SubStream::Seek(uint16_t whence, int32_t offset) {
    return io_->seek(io_, whence, static_cast<uint32_t>(offset));
}

uint32_t SubStream::Tell(int32_t *status) {
    uint32_t pos = UINT32_MAX;
    const int32_t r = io_->tell(io_, &pos);
    if (status != nullptr) *status = r;
    return r == 0 ? pos : UINT32_MAX;
}

int32_t SubStream::Info(uint32_t id, void *buffer) { return io_->getInfo(io_, id, buffer); }

int32_t SubStream::Close() {
    if (io_ == nullptr) return 0;
    IoObject *stream = io_;
    io_ = nullptr;
    return stream->close(stream);
}

std::string ReadToEnd(SubStream &stream, uint32_t chunk, size_t limit, bool *overran) {
    std::string data;
    *overran = false;
    for (;;) {
        stream.Read(chunk, &data);
        if (stream.got() == 0) break;
        // Tested after the append, so data can pass the limit by up to one chunk: limit 100 with
        // chunks of 64 stops at 128 bytes.
        if (data.size() > limit) {
            *overran = true;
            break;
        }
    }
    return data;
}

}  // namespace vstest
