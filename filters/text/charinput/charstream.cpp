/*
 * charstream.cpp - refill, seek and tell of the buffered byte input.
 *
 * The refill asks the IoObject where it stands before every read and seeks
 * only when something else moved it, so several readers (the main stream and
 * its sub-streams) may share one object.
 */
#include "charinput/charstream.h"

#include "charinput/alloc.h"
#include "charinput/invariants.h"

namespace vs_text {

namespace {

// At the end of input count keeps falling, one per get-character.  Before it
// can leave the range of its 16 bits the overshoot is moved into bufPos,
// which keeps the position (bufPos + bufLen - count) exactly as it was.
constexpr int16_t kCountFloor = -16384;

// Bounds count within the refill, which is entered once a get-character has
// taken count below 0: from a full buffer exactly to -1, from an empty one
// (bufLen 0) by one more each time, down to one below the floor.
[[maybe_unused]] bool RefillMayStart(const CharStream *cs) {
    return cs->bufLen <= kCharBufferSize && cs->count < 0 &&
           (cs->bufLen == 0 ? cs->count >= kCountFloor - 1 : cs->count == -1);
}

void FoldEndOvershoot(CharStream *cs) {
    if (cs->count >= kCountFloor) return;
    // bufLen is 0 here: the last refill placed nothing.
    cs->bufPos += static_cast<uint32_t>(-(cs->count + 1));
    cs->count = -1;
}

}  // namespace

CharStream *VwBlockToChar(IoObject *io) {
    auto *cs = static_cast<CharStream *>(VtAlloc(sizeof(CharStream)));
    if (cs == nullptr) return nullptr;
    cs->count = 0;
    cs->bufLen = 0;
    cs->bufPos = 0;
    cs->next = cs->buffer;
    cs->io = io;
    return cs;
}

IoObject *VwCharToBlock(CharStream *cs) {
    if (cs == nullptr) return nullptr;
    IoObject *io = cs->io;
    VtFree(cs);
    return io;
}

int vxfilbuf(CharStream *cs) {
    VT_INVARIANT(cs->io != nullptr && RefillMayStart(cs));
    cs->bufPos += cs->bufLen;
    IoObject *io = cs->io;
    uint32_t at = 0;
    if (io->tell(io, &at) != 0 || at != cs->bufPos) io->seek(io, 0, cs->bufPos);
    uint32_t got = 0;
    if (io->read(io, cs->buffer, kCharBufferSize, &got) != 0) got = 0;
    // A host that claims more than it was asked for is not trusted.
    cs->bufLen = got > kCharBufferSize ? kCharBufferSize : got;
    if (cs->bufLen == 0) {
        FoldEndOvershoot(cs);
        CheckCharStream(cs);
        return -1;
    }
    cs->count = static_cast<int16_t>(cs->bufLen - 1);
    cs->next = cs->buffer + 1;
    CheckCharStream(cs);
    return cs->buffer[0];
}

int VwCharSeek(CharStream *cs, uint32_t offset, uint16_t whence) {
    CheckCharStream(cs);
    uint32_t target;
    if (whence == 1) {
        target = VwCharTell(cs) + offset;
    } else if (whence == 2) {
        IoObject *io = cs->io;
        if (io->seek(io, 2, offset) != 0) return -1;
        if (io->tell(io, &target) != 0) return -1;
    } else {
        target = offset;
    }
    if (target >= cs->bufPos && target - cs->bufPos < cs->bufLen) {
        uint32_t at = target - cs->bufPos;
        cs->count = static_cast<int16_t>(cs->bufLen - at);
        cs->next = cs->buffer + at;
        CheckCharStream(cs);
        return 0;
    }
    cs->bufLen = 0;
    cs->count = 0;
    IoObject *io = cs->io;
    int32_t status = io->seek(io, 0, target);
    cs->bufPos = target;
    CheckCharStream(cs);
    return status != 0 ? -1 : 0;
}

#ifdef VS_TEXT_CHECK_INVARIANTS
void CheckCharStream(const CharStream *cs) {
    VT_INVARIANT(cs != nullptr && cs->io != nullptr);
    VT_INVARIANT(cs->bufLen <= kCharBufferSize);
    VT_INVARIANT(cs->count >= kCountFloor - 1 && cs->count <= static_cast<int32_t>(cs->bufLen));
    VT_INVARIANT(cs->count >= 0 || cs->bufLen == 0);
    VT_INVARIANT(cs->count <= 0 || cs->next == cs->buffer + (cs->bufLen - static_cast<uint32_t>(cs->count)));
}
#endif

}  // namespace vs_text
