/*
 * stream_open.cpp - VwStreamOpen: input, character set and decoder choice.
 *
 * The open wraps the host's IoObject in a CharStream, settles how the bytes
 * are decoded (from the file type, a byte-order signature and the character
 * set the host's utility library gives for the type), reports the character
 * set in the FilterInfo and gives TextSave the values the first read starts
 * from.  The choice is recorded in flags and dbcsFileId.
 */
#include <cstring>

#include "charinput/alloc.h"
#include "stream/stream.h"

namespace vs_text {

namespace {

// The object to read: the host's alternate object when it offers one.
IoObject *ChooseInput(IoObject *io) {
    if (io->getInfo(io, VW_IO_INFO_HAS_ALTERNATE, nullptr) != 0) return io;
    IoObject *alt = nullptr;
    if (io->getInfo(io, VW_IO_INFO_ALTERNATE, &alt) != 0 || alt == nullptr) return io;
    return alt;
}

bool IsEbcdicCharSet(uint32_t charSet) {
    switch (charSet) {
        case VW_CS_EBCDIC37: case VW_CS_EBCDIC273: case VW_CS_EBCDIC277:
        case VW_CS_EBCDIC278: case VW_CS_EBCDIC280: case VW_CS_EBCDIC284:
        case VW_CS_EBCDIC285: case VW_CS_EBCDIC297: case VW_CS_EBCDIC500:
        case VW_CS_EBCDIC870: case VW_CS_EBCDIC871: case VW_CS_EBCDIC1026:
            return true;
        default:
            return false;
    }
}

bool IsDoubleByteCharSet(uint32_t charSet) {
    return charSet == VW_CS_SJIS || charSet == VW_CS_GBK || charSet == VW_CS_KOREAN ||
           charSet == VW_CS_BIG5;
}

void SettleCharSet(FilterInfo *info, uint16_t fileId, TextProc *proc) {
    TextSave &save = proc->save;
    if (!IsSignatureTestedType(fileId) || !IsUnicodeHeader(info, proc))
        info->charSet = UTCharSetFromFileID(static_cast<int16_t>(fileId));
    const uint32_t cs = info->charSet;
    if (IsDoubleByteCharSet(cs)) {
        save.dbcsFileId = fileId;
    } else if (IsEbcdicCharSet(cs)) {
        save.flags |= FLAG_EBCDIC;
    } else if (cs == VW_CS_UNICODE) {
        // UTF-16 without a signature is big-endian; UTF-8 (by type or by
        // signature) keeps its own reader.
        if ((save.flags & (FLAG_UTF16 | FLAG_UTF8)) == 0 && fileId != VW_TYPE_UTF8)
            save.flags |= FLAG_UTF16 | FLAG_BIG_ENDIAN;
    }
}

void SetStartingValues(TextProc *proc, CharStream *cs) {
    TextSave &save = proc->save;
    const uint16_t flags = save.flags;
    const uint16_t dbcs = save.dbcsFileId;
    std::memset(&save, 0, sizeof save);
    save.flags = flags;
    save.dbcsFileId = dbcs;
    save.streamPos = VwCharTell(cs);
    save.scan.input = cs;
    save.scan.encoding = ENC_NONE;
    // Equal to none of the standard tables, so the first table header of the
    // stream is taken for a table of its own.
    std::memset(save.scan.decodeTable, 0xFF, sizeof save.scan.decodeTable);
    save.blockReserved = kNoBlock;
    save.blockLinePos = kNoBlock;
    save.blockTagId = 0;
}

char *CopyName(const char *fileName) {
    if (fileName == nullptr || fileName[0] == '\0') return nullptr;
    const size_t size = std::strlen(fileName) + 1;
    auto *copy = static_cast<char *>(VtAlloc(size));
    if (copy != nullptr) std::memcpy(copy, fileName, size);
    return copy;
}

}  // namespace

int16_t StreamOpen(IoObject *io, int32_t fileId, const char *fileName, FilterInfo *info,
                   TextProc *proc) {
    const auto type = static_cast<uint16_t>(fileId);
    proc->save.flags = 0;
    proc->save.dbcsFileId = 0;
    CharStream *cs = VwBlockToChar(ChooseInput(io));
    if (cs == nullptr) {
        // Nothing to read from: leave the instance holding nothing.
        proc->charStream = nullptr;
        proc->fileName = nullptr;
        return -1;
    }
    proc->charStream = cs;
    proc->save.scan.input = cs;
    VwCharSeek(cs, 0, 0);
    if (info != nullptr) SettleCharSet(info, type, proc);
    SetStartingValues(proc, cs);
    proc->fileId = type;
    proc->fileName = CopyName(fileName);
    return 0;
}

}  // namespace vs_text
