/*
 * charstream.h - buffered, seekable byte input over a host IoObject.
 *
 * Every byte the filter reads comes through a CharStream: a 2048-byte buffer
 * with an inline get-character (a decrement, a test and a load), a refill
 * behind it, and seek/tell in input positions that avoid calls on the
 * IoObject whenever the buffer already holds the target.
 *
 * Positions: the current position is always bufPos + bufLen - count (count
 * sign-extended).  count goes on falling at the end of input, so every
 * get-character that returns -1 counts as one position; the line scanner
 * relies on this when it gives back a look-ahead character that was the end.
 */
#ifndef VS_TEXT_CHARSTREAM_H
#define VS_TEXT_CHARSTREAM_H

#include <cstdint>

#include "vs_text/vs_text_api.h"

namespace vs_text {

constexpr uint32_t kCharBufferSize = 2048;

struct CharStream {
    int16_t count;     // bytes left from next on; negative once empty/ended
    uint32_t bufLen;   // bytes the last refill placed (0 at end of input)
    uint32_t bufPos;   // input position of buffer[0]
    uint8_t *next;     // next byte to take (valid while count >= 0)
    IoObject *io;      // the object read from; not owned
    uint8_t buffer[kCharBufferSize];
};

// Allocates a stream over io; null when memory is exhausted.
CharStream *VwBlockToChar(IoObject *io);
// Frees the stream and returns its IoObject, which stays open.
IoObject *VwCharToBlock(CharStream *cs);
// The refill behind VwCharGet: next byte (0..255) or -1 at end of input.
int vxfilbuf(CharStream *cs);
// whence 1: relative, 2: from the end, anything else: absolute.
// Returns 0, or -1 when a call on the IoObject failed.
int VwCharSeek(CharStream *cs, uint32_t offset, uint16_t whence);
// The position of the next byte; inline, since every line asks it.
inline uint32_t VwCharTell(const CharStream *cs) {
    return cs->bufPos + cs->bufLen - static_cast<uint32_t>(static_cast<int32_t>(cs->count));
}

// The invariants between calls: the buffer holds at most kCharBufferSize
// bytes, count lies between the floor of the end-of-input overshoot and
// bufLen, a negative count means the buffer is empty, and while bytes are
// left next points at the byte of position bufPos + bufLen - count.  Checked
// in builds with VS_TEXT_CHECK_INVARIANTS (invariants.h); elsewhere it
// compiles to nothing.
#ifdef VS_TEXT_CHECK_INVARIANTS
void CheckCharStream(const CharStream *cs);
#else
inline void CheckCharStream(const CharStream *) {}
#endif

// Get-character: the next byte (0..255), or -1 at the end of input.
inline int VwCharGet(CharStream *cs) {
    if (--cs->count >= 0) return *cs->next++;
    return vxfilbuf(cs);
}

}  // namespace vs_text

#endif
