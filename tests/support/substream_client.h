/*
 * substream_client.h - the host's side of the embedded-file sub-streams, for
 * the tests and the fuzz targets.
 *
 * A host learns where each encoded block lies from the OutControl (193, 256,
 * position, flags) call of its marker.  MarkersOf picks those out of a
 * recorded stream; SubStream opens one through the VwDoSpecial slot of the
 * routine table, as a host does, and wraps the IoObject it returns; ReadToEnd
 * reads one through in chunks with a bound on the bytes, so that a stream
 * that never ends shows up as an overrun instead of a hang.
 */
#ifndef VS_TEXT_TESTS_SUBSTREAM_CLIENT_H
#define VS_TEXT_TESTS_SUBSTREAM_CLIENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "recording_host.h"
#include "vs_text/vs_text_api.h"

namespace vstest {

struct BlockMarker {
    uint32_t position = 0;  // of the line that opens the block
    uint32_t flags = 0;     // the flags word to give back to VwDoSpecial
    bool operator==(const BlockMarker &) const = default;
};

// The markers reported among calls, in order.
std::vector<BlockMarker> MarkersOf(const std::vector<Call> &calls);

// VwDoSpecial as the routine table hands it out (null when it has none).
VwDoSpecialFn DoSpecialEntry();

class SubStream {
public:
    // Opens the block at position through VwDoSpecial.  When the open stores
    // no stream (it could not allocate one), ok() is false.
    SubStream(TextProc *proc, uint32_t position, uint32_t flags);
    ~SubStream();
    SubStream(const SubStream &) = delete;
    SubStream &operator=(const SubStream &) = delete;

    bool ok() const { return io_ != nullptr; }
    IoObject *io() const { return io_; }

    // IoRead of count bytes, appended to out; got() is the count delivered.
    int32_t Read(uint32_t count, std::string *out);
    uint32_t got() const { return got_; }
    int32_t Seek(uint16_t whence, int32_t offset);
    // IoTell; the position, or UINT32_MAX when the call failed.
    uint32_t Tell(int32_t *status = nullptr);
    int32_t Info(uint32_t id, void *buffer);
    // IoClose; later calls do nothing.
    int32_t Close();

private:
    IoObject *io_ = nullptr;
    uint32_t got_ = 0;
};

// Reads from the current position to the end (the first read that delivers
// nothing) in chunks of `chunk` bytes.  More than `limit` bytes set *overran
// and stop the reading.
std::string ReadToEnd(SubStream &stream, uint32_t chunk, size_t limit, bool *overran);

}  // namespace vstest

#endif
