/*
 * read_7bit_text.cpp - the reader of the four 7-bit file types.
 *
 * The loop is the one of the 8-bit reader (line_reading.h); only printable
 * ASCII, tabs and form feeds of a line reach the host (Put7BitLine), except
 * in the tagged lines of a multipart preamble, which go through the 8-bit
 * sender.  No double-byte pairs are completed and no mail file is assumed.
 */
#include "readers/line_reading.h"
#include "readers/readers.h"

namespace vs_text {

int16_t Read7BitText(CharStream *, TextProc *proc) {
    return ReadLines(proc, LineReading{&Put7BitLine, false});
}

}  // namespace vs_text
