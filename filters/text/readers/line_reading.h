/*
 * line_reading.h - the read loop of the line-oriented readers.
 *
 * The 8-bit and the 7-bit reader share one loop: lines from the line
 * scanner, the mail header display, the encoded-block markers, a break after
 * each shown line, and the end of the read when the host answers a break
 * with 1.  They differ only in the sender of ordinary lines and in whether a
 * double-byte pair cut at the line limit is completed, which the caller
 * passes in a LineReading.  Everything that survives a read is in TextSave.
 */
#ifndef VS_TEXT_LINE_READING_H
#define VS_TEXT_LINE_READING_H

#include <cstdint>

#include "frame/textproc.h"
#include "scan/lines.h"

namespace vs_text {

struct LineReading {
    // Sends an ordinary line (preamble lines always go through Put8BitLine).
    void (*putLine)(const LineRecord *line, TextProc *proc);
    // Completes a double-byte pair whose first byte ends a line cut at the
    // limit with the next input byte.
    bool completesSplitPairs;
};

// One read of a line-oriented reader; always 0.
int16_t ReadLines(TextProc *proc, const LineReading &reading);

// The line ends in the first byte of a pair of the stream's double-byte set
// (looked at pair by pair from the line's start, as the 8-bit sender takes
// it): that byte needs the next one of the input.
bool EndsInFirstOfPair(const LineRecord *line, uint16_t dbcsFileId);

}  // namespace vs_text

#endif
