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

}  // namespace vs_text

#endif
