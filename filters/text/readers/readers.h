/*
 * readers.h - one reader per family of encodings, and the line senders.
 *
 * Every reader performs one read: it takes bytes from wherever the stream's
 * CharStream stands, hands characters, special characters, breaks and tagged
 * runs to the output routines, and returns 0 when the host's answer to a
 * break ends the read.  What must survive to the next read is in TextSave.
 */
#ifndef VS_TEXT_READERS_H
#define VS_TEXT_READERS_H

#include <cstddef>
#include <cstdint>

#include "frame/textproc.h"
#include "scan/lines.h"

namespace vs_text {

int16_t Read8BitText(CharStream *cs, TextProc *proc);
int16_t Read7BitText(CharStream *cs, TextProc *proc);
int16_t ReadLittleEndUnicode(CharStream *cs, TextProc *proc);
int16_t ReadBigEndUnicode(CharStream *cs, TextProc *proc);
int16_t ReadUTF8Unicode(CharStream *cs, TextProc *proc);
int16_t ReadEBCDICText(CharStream *cs, TextProc *proc);

// Line senders.
void Put8BitLine(const LineRecord *line, TextProc *proc);
void Put7BitLine(const LineRecord *line, TextProc *proc);
// Makes a line of a zero-terminated string (cut to the line's capacity).
void SetDataString(LineRecord *line, const char *string);
// True when byte is the first byte of a pair in the double-byte set of
// dbcsFileId (a file-type id as kept in TextSave::dbcsFileId; 0 or any
// single-byte type: never).  The 8-bit sender and the 8-bit reader's
// completion of a pair cut at the line limit both decide by it.
bool IsDbcsLeadByte(uint16_t dbcsFileId, uint8_t byte);

// The characters of a double-byte set that the 8-bit sender passes on as
// they are, one call each, without a further decision: printable ASCII, and
// the pairs of a lead byte and a second byte that is neither zero nor past
// the line's end, each sent as its two bytes.  The sets whose pairs are
// converted (the Japanese EUC and JIS sets) have no such pairs.
struct PairRunSet {
    const bool *lead;  // the 256 bytes: true for a lead of such a pair
    uint8_t ranges;    // how many lead ranges follow, 0 to 3
    // The lead ranges, for sixteen bytes at a time: a byte b is in range r
    // when (int8_t)(b + bias[r]) < bound[r].
    alignas(16) int8_t bias[3][16];
    alignas(16) int8_t bound[3][16];
};
// The runs of the set of dbcsFileId; printable ASCII only for any other id.
const PairRunSet &PairRunsOf(uint16_t dbcsFileId);
// Sends the run of such characters that begins at text[i], a character's
// first byte with i < len, and returns where it ends: len, or the first byte
// of the first character that needs a decision.  In blocks of 64 bytes where
// the compiler targets SSE2 and the line has 16 bytes or more, else byte by
// byte; SendPairRunByByte gives the same calls and the same answer.
// Neither reads text[len] or beyond.
size_t SendPairRun(const uint8_t *text, size_t len, size_t i, const PairRunSet &set, VwOutCharFn outChar,
                   uint32_t user1, uint32_t user2);
size_t SendPairRunByByte(const uint8_t *text, size_t len, size_t i, const PairRunSet &set,
                         VwOutCharFn outChar, uint32_t user1, uint32_t user2);

}  // namespace vs_text

#endif
