/*
 * stream_control.cpp - the entry points the host calls on an open stream.
 *
 * VwStreamRead hands one read to the reader the open chose; tell and seek
 * record and restore the input position in TextSave; section announces the
 * single section; close releases what the open allocated.
 */
#include "charinput/alloc.h"
#include "frame/output.h"
#include "readers/readers.h"
#include "stream/stream.h"

namespace vs_text {

namespace {

using Reader = int16_t (*)(CharStream *, TextProc *);

bool IsSevenBitType(uint16_t fileId) {
    return fileId == VW_TYPE_ASCII_7BIT || fileId == VW_TYPE_ANSI_7BIT ||
           fileId == VW_TYPE_HEBREW_7BIT || fileId == VW_TYPE_7BIT_TEXT;
}

// First rule that matches; depends only on what the open recorded.
Reader ChooseReader(const TextProc *proc) {
    const uint16_t flags = proc->save.flags;
    if (flags & FLAG_UTF16)
        return (flags & FLAG_BIG_ENDIAN) ? &ReadBigEndUnicode : &ReadLittleEndUnicode;
    if (flags & FLAG_UTF8) return &ReadUTF8Unicode;
    if (flags & FLAG_EBCDIC) return &ReadEBCDICText;
    if (IsSevenBitType(proc->fileId)) return &Read7BitText;
    if (proc->fileId == VW_TYPE_UTF8) return &ReadUTF8Unicode;
    return &Read8BitText;
}

}  // namespace

int16_t StreamRead(TextProc *proc) {
    OutSetMode(proc, 1, 0);
    if (proc->charStream == nullptr) {
        // The open failed: there is nothing but the end of input.
        OutBreak(proc, VW_BREAK_END_OF_INPUT);
        return 0;
    }
    return ChooseReader(proc)(proc->charStream, proc);
}

int16_t StreamTell(TextProc *proc) {
    if (proc->charStream != nullptr) proc->save.streamPos = VwCharTell(proc->charStream);
    return 0;
}

int16_t StreamSeek(TextProc *proc) {
    if (proc->charStream == nullptr) return -1;
    return static_cast<int16_t>(VwCharSeek(proc->charStream, proc->save.streamPos, 0));
}

int16_t StreamSection(TextProc *proc) {
    OutSectionType(proc);
    return 0;
}

void StreamClose(TextProc *proc) {
    if (proc->fileName != nullptr) VtFree(proc->fileName);
    proc->fileName = nullptr;
    if (proc->charStream != nullptr) VwCharToBlock(proc->charStream);
    proc->charStream = nullptr;
}

}  // namespace vs_text
