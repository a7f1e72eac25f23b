/*
 * substream_io.cpp - opening an embedded file as a sub-stream, and its
 * IoObject routines.
 *
 * The host has seen an encoded-block marker, which gave it the position of
 * the line that opens the block and a flags word (the scanner's mimeState in
 * the high half, its encoding in the low half).  VwDoSpecial turns those
 * into a UueStream: it scans the host file from that line until the data
 * begins, loading the decode table on the way, and records where block 0
 * starts.  Nothing is decoded until the first read.  Reads copy from the
 * block cache (block_cache.cpp); seeks decode ahead as far as their target
 * and never reach a byte that was not decoded.
 *
 * The sub-stream moves the host stream's CharStream; the host closes every
 * sub-stream before it closes its own stream.
 */
#include <algorithm>
#include <cstring>

#include "charinput/alloc.h"
#include "frame/output.h"
#include "scan/begin_line.h"
#include "scan/decode_table.h"
#include "scan/mime_levels.h"
#include "substream/uuestream.h"

namespace vs_text {

namespace {

constexpr int32_t kNoInput = VW_UUE_NO_INPUT;
constexpr int32_t kNoInfo = VW_UUE_NO_INFO;

void InitRecord(UueStream *uue, CharStream *host) {
    std::memset(uue, 0, sizeof *uue);
    uue->routines =
        IoObject{&UueClose, &UueRead, nullptr, &UueSeek, &UueTell, &UueGetInfo, nullptr};
    uue->scan.input = host;
    uue->scan.encoding = ENC_NONE;
    // Equal to none of the standard tables, so that a table header met
    // before the data is always taken.
    std::memset(uue->scan.decodeTable, 0xFF, sizeof uue->scan.decodeTable);
    uue->hostInput = host;
    uue->loadedBlock = kNoLoadedBlock;
    uue->self = uue;
}

bool IsTableEncoding(uint16_t encoding) {
    return encoding == ENC_TABLE || encoding == ENC_TABLE_LONG;
}

// A table-encoded block is described by a table header that lies before
// its begin line, and so before the position the marker gave.  The host
// file is scanned from its start up to that position, as the main stream
// saw it, and the last table header met is loaded.
void LoadTableBefore(UueStream *uue, uint32_t start, uint16_t encoding) {
    ScanState probe = uue->scan;
    probe.scanFlags = 0;
    probe.mimeState = 0;
    VwCharSeek(probe.input, 0, 0);
    while (VwCharTell(probe.input) < start) {
        const ScanResult result = ReadTextLine(&uue->line, &probe);
        if ((uue->line.lineFlags & LINE_TABLE) && uue->line.pos < start)
            SettleTableHeader(&uue->line, &probe);
        if (result == ScanResult::kInputEnded) break;
    }
    if (!(probe.scanFlags & SCAN_TABLE_LOADED)) return;
    std::memcpy(uue->scan.decodeTable, probe.decodeTable, kDecodeTableSize);
    uue->scan.scanFlags |= SCAN_TABLE_LOADED;
    uue->scan.encoding = encoding;
}

// The line read last opens the data: ready the decode table and take the
// embedded file's name from it.
void EnterData(UueStream *uue) {
    ReadyDecodeTable(&uue->scan);
    uue->scan.scanFlags |= SCAN_IN_DATA;
    GetUueFilename(uue->embeddedName, &uue->line);
}

// Reads lines from where the input stands until one opens the data; false
// when the input ends first.
bool FindDataStart(UueStream *uue) {
    for (;;) {
        const ScanResult result = ReadTextLine(&uue->line, &uue->scan);
        const uint16_t flags = uue->line.lineFlags;
        if (flags & LINE_TABLE) {
            SettleTableHeader(&uue->line, &uue->scan);
        } else if (flags & LINE_DATA_BEGIN) {
            EnterData(uue);
            return true;
        }
        if (result == ScanResult::kInputEnded || (flags & (LINE_LAST | LINE_EOF))) return false;
    }
}

// The host stream's scan state has moved on since the marker (a host may
// read the whole file before it opens any block), so its delimiters are not
// the block's.  None are needed: inside a multipart every delimiter begins
// with two hyphens and no line of base64 data does, so the data ends at the
// first line that begins with them.
void EndDataAtAnyDelimiter(ScanState *scan) {
    MimeText hyphens{};
    hyphens.length = 2;
    hyphens.text[0] = '-';
    hyphens.text[1] = '-';
    SetInnermostDelimiters(scan, hyphens);
    scan->boundaryDepth = 1;
}

// The host file's name: the template of its part files, and file 0.
void RecordHostFile(UueStream *uue, const char *fileName) {
    uue->partNumber = MakeFNameTemplate(uue->nameTemplate, fileName, uue);
    if (UUEAddFile(fileName, uue) == kNotAdded) {
        // Part files are listed after the host file; without it, none.
        uue->nameTemplate[0] = 0;
        uue->partNumber = 0;
    }
}

// Decodes the last recorded block; false when that brought nothing new.
bool DecodeLastBlock(UueStream *uue) {
    if (uue->blockCount == 0) return false;
    const uint32_t before = uue->blockCount;
    UUELoadBlock(before - 1, uue);
    return uue->endFound != 0 || uue->blockCount > before;
}

// Whether the decoded byte at target has been reached.
bool IsReached(const UueStream *uue, int64_t target) {
    if (target < 0) return false;
    if (uue->endFound) return target <= uue->lastIndex;
    return uue->blockBuffer != nullptr && target <= static_cast<int64_t>(uue->highWater);
}

void DecodeThrough(UueStream *uue, int64_t target) {
    if (target < 0) return;
    while (!uue->endFound && !IsReached(uue, target))
        if (!DecodeLastBlock(uue)) break;
}

void DecodeToEnd(UueStream *uue) {
    while (!uue->endFound)
        if (!DecodeLastBlock(uue)) break;
}

// Bytes of the block in the buffer from blockOffset on.
uint32_t BytesLeftInBlock(const UueStream *uue) {
    const int64_t blockFirst = static_cast<int64_t>(uue->position / kUueBlockSize) * kUueBlockSize;
    int64_t end = kUueBlockSize;
    if (uue->endFound) end = std::min<int64_t>(end, uue->lastIndex - blockFirst + 1);
    const int64_t left = end - static_cast<int64_t>(uue->blockOffset);
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// The embedded name after its last backslash, slash or colon, looked for
// back to the second character.
const char *BaseName(const char *name) {
    for (size_t i = UueNameLength(name); i > 1; --i) {
        const char c = name[i - 1];
        if (c == '\\' || c == '/' || c == ':') return name + i;
    }
    return name;
}

void CopyName(void *dst, const char *name) {
    const size_t n = std::min(UueNameLength(name), kUueNameMax);
    std::memcpy(dst, name, n);
    static_cast<char *>(dst)[n] = 0;
}

}  // namespace

void DoSpecial(uint32_t start, IoObject **ioOut, uint32_t flags, TextProc *proc) {
    if (proc == nullptr || ioOut == nullptr) return;
    auto *uue = static_cast<UueStream *>(VtAlloc(sizeof(UueStream)));
    if (uue == nullptr) {
        OutBailOut(proc, 0);
        return;
    }
    *ioOut = &uue->routines;
    InitRecord(uue, proc->charStream);
    // Without the host stream's input the stream has none: every routine
    // but close and info answers kNoInput.
    if (uue->hostInput == nullptr) return;
    if (proc->fileName != nullptr) RecordHostFile(uue, proc->fileName);

    ScanState &scan = uue->scan;
    scan.mimeState = static_cast<uint16_t>(flags >> 16);
    if (scan.mimeState & MIME_QUOTED_BODY) {
        // A block in a quoted-printable body: its lines are read as that
        // body's are.
        scan.mimeState = static_cast<uint16_t>(scan.mimeState & ~MIME_QUOTED_BODY);
        if (scan.mimeState & MIME_PART) scan.scanFlags |= SCAN_QUOTED;
    }
    const uint16_t markedEncoding = static_cast<uint16_t>(flags);
    if (scan.mimeState != 0) scan.encoding = markedEncoding;
    if (scan.mimeState & MIME_BOUNDARY) EndDataAtAnyDelimiter(&scan);
    if (IsTableEncoding(markedEncoding) && !(scan.mimeState & MIME_PART))
        LoadTableBefore(uue, start, markedEncoding);

    VwCharSeek(uue->hostInput, start, 0);
    const bool found = FindDataStart(uue);
    uue->lineOffset = 0;
    uue->line.len = 0;
    uue->line.text[0] = 0;
    // An open that finds no data yields an empty file.
    if (!found) {
        UUEEndData(uue, 0, 0);
    } else if (UUEAddOffset(uue) == kNoBlockAdded) {
        UUECutData(uue, 0, 0);
    }
    CheckUueStream(uue);
}

int32_t SubStreamClose(IoObject *io) {
    if (io == nullptr) return 0;
    UueStream *uue = UueFromIo(io);
    uue->routines = IoObject{};
    VtFree(uue->fileNames);
    VtFree(uue->blockStarts);
    VtFree(uue->blockBuffer);
    uue->fileNames = nullptr;
    uue->blockStarts = nullptr;
    uue->blockBuffer = nullptr;
    UUEReturnToHost(uue);  // closes a part file being read, never the host's
    VtFree(uue->self);
    return 0;
}

int32_t SubStreamRead(IoObject *io, void *buffer, uint32_t count, uint32_t *gotOut) {
    UueStream *uue = UueFromIo(io);
    CheckUueStream(uue);
    if (uue->scan.input == nullptr || gotOut == nullptr) return kNoInput;
    *gotOut = 0;
    if (buffer == nullptr) return count == 0 ? 0 : kNoInput;
    auto *out = static_cast<uint8_t *>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        const uint8_t *block = UUELockBuffer(uue);
        if (block == nullptr) break;
        const uint32_t n = std::min(BytesLeftInBlock(uue), count - delivered);
        if (n != 0) std::memcpy(out + delivered, block + uue->blockOffset, n);
        UUEUnlockBuffer(uue);
        if (n == 0) break;
        delivered += n;
        uue->position += n;
    }
    *gotOut = delivered;
    CheckUueStream(uue);
    return 0;
}

int32_t SubStreamSeek(IoObject *io, uint16_t whence, uint32_t offset) {
    UueStream *uue = UueFromIo(io);
    CheckUueStream(uue);
    if (uue->scan.input == nullptr) return kNoInput;
    const int64_t signedOffset = static_cast<int32_t>(offset);
    int64_t target;
    if (whence == 1) {
        target = static_cast<int64_t>(uue->position) + signedOffset;
    } else if (whence == 2) {
        DecodeToEnd(uue);
        CheckUueStream(uue);
        if (!uue->endFound) return kNoInput;
        target = static_cast<int64_t>(uue->lastIndex) - signedOffset;
    } else {
        target = signedOffset;
    }
    DecodeThrough(uue, target);
    CheckUueStream(uue);
    if (!IsReached(uue, target)) return kNoInput;
    uue->position = static_cast<uint32_t>(target);
    return 0;
}

int32_t SubStreamTell(IoObject *io, uint32_t *posOut) {
    UueStream *uue = UueFromIo(io);
    if (uue->scan.input == nullptr || posOut == nullptr) return kNoInput;
    *posOut = uue->position;
    return 0;
}

int32_t SubStreamGetInfo(IoObject *io, uint32_t infoId, void *buffer) {
    const UueStream *uue = UueFromIo(io);
    switch (static_cast<int32_t>(infoId)) {
    case VW_UUE_INFO_BASE_NAME:
        if (buffer != nullptr) CopyName(buffer, BaseName(uue->embeddedName));
        return 0;
    case VW_UUE_INFO_NOT_SEEKABLE:
        return kNoInfo;
    case VW_UUE_INFO_FULL_NAME:
        if (buffer != nullptr) CopyName(buffer, uue->embeddedName);
        return 0;
    case VW_UUE_INFO_KIND: {
        const uint32_t kind = 2;
        if (buffer != nullptr) std::memcpy(buffer, &kind, sizeof kind);
        return 0;
    }
    case VW_UUE_INFO_CUT: {
        const uint32_t cut = uue->dataCut != 0 ? 1 : 0;
        if (buffer != nullptr) std::memcpy(buffer, &cut, sizeof cut);
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace vs_text
