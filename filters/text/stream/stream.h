/*
 * stream.h - stream control: open, read dispatch, seek, tell, section, close.
 */
#ifndef VS_TEXT_STREAM_H
#define VS_TEXT_STREAM_H

#include <cstdint>

#include "frame/textproc.h"

namespace vs_text {

// File types whose files are first tested for a Unicode signature.
bool IsSignatureTestedType(uint16_t fileId);
// Looks for FE FF, FF FE or EF BB BF at position 0; true when found.
bool IsUnicodeHeader(FilterInfo *info, TextProc *proc);

int16_t StreamOpen(IoObject *io, int32_t fileId, const char *fileName, FilterInfo *info,
                   TextProc *proc);
int16_t StreamRead(TextProc *proc);
int16_t StreamTell(TextProc *proc);
int16_t StreamSeek(TextProc *proc);
int16_t StreamSection(TextProc *proc);
void StreamClose(TextProc *proc);

}  // namespace vs_text

#endif
