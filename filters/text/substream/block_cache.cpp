/*
 * block_cache.cpp - decoded bytes of an embedded file, one block at a time.
 *
 * The decoded bytes exist nowhere until the line scanner decodes the encoded
 * lines in place.  The sub-stream divides them into blocks of 4096 bytes,
 * decodes one block at a time into its single block buffer, and records for
 * every block reached where it begins: the file, the line and the decoded
 * byte of that line.  A read decodes the block it needs from its recorded
 * start; a seek backwards costs one block's decoding.
 *
 * When a file ends while the data goes on, reading continues in the next
 * part file beside the host file.  Part files are listed by index in
 * fileNames as they are first reached, so that a block decoded again later
 * continues in the same file as the first time.
 *
 * The end of the data is kept in endFound, apart from lastIndex, which then
 * holds the index of the last decoded byte (-1 for none).  Any failure (a
 * part file that cannot be opened again or listed, an allocation that
 * fails), and data that goes on past the kMaxDecodedBytes a stream holds,
 * end the data at the point reached, with the scanner back on the host
 * input, and set dataCut: the stream is shorter than its data, and says so.
 */
#include <algorithm>
#include <cstring>

#include "charinput/alloc.h"
#include "charinput/invariants.h"
#include "substream/uuestream.h"

namespace vs_text {

namespace {

// fileCount is 16 bits wide and kNotAdded is not an index.
constexpr uint16_t kMaxFiles = kNotAdded;

// Opens the named file beside the host file and wraps it in a CharStream of
// its own; null (with nothing left open) when either fails.  A file that
// opens but cannot be read cuts the data.
CharStream *OpenPartStream(const char *name, UueStream *uue) {
    IoObject *io = OpenBesideHost(name, uue);
    if (io == nullptr) return nullptr;
    CharStream *cs = VwBlockToChar(io);
    if (cs == nullptr) {
        CloseBesideHost(io);
        uue->dataCut = 1;
    }
    return cs;
}

void ClosePartStream(CharStream *cs) { CloseBesideHost(VwCharToBlock(cs)); }

void ReadFromPart(UueStream *uue, CharStream *cs, uint16_t file) {
    uue->scan.input = cs;
    uue->currentFile = file;
}

// Moves the scanner onto a file already listed in fileNames.  The scanner
// is on hostInput when this is called.
bool EnterListedFile(UueStream *uue, uint16_t file) {
    if (file == 0) return true;
    CharStream *cs = file < uue->fileCount ? OpenPartStream(uue->fileNames[file], uue) : nullptr;
    if (cs == nullptr) {
        uue->dataCut = 1;  // the data went on in that file the first time
        return false;
    }
    ReadFromPart(uue, cs, file);
    return true;
}

// The file after the one that has just ended: the one that followed it the
// first time when it is listed, otherwise the next name of the template.
bool EnterNextFile(UueStream *uue) {
    const uint32_t next = static_cast<uint32_t>(uue->currentFile) + 1;
    UUEReturnToHost(uue);
    if (next < uue->fileCount) return EnterListedFile(uue, static_cast<uint16_t>(next));
    if (next != uue->fileCount) return false;  // the host file itself is not listed

    char name[kUueNameSize];
    FillFNameTemplate(name, uue->nameTemplate, static_cast<uint16_t>(uue->partNumber + 1));
    if (name[0] == 0 || std::strcmp(name, uue->lastFileName) == 0) return false;
    CharStream *cs = OpenPartStream(name, uue);
    if (cs == nullptr) return false;
    const uint16_t index = UUEAddFile(name, uue);
    if (index == kNotAdded) {
        // The data goes on in a file that cannot be listed.
        ClosePartStream(cs);
        uue->dataCut = 1;
        return false;
    }
    uue->partNumber = static_cast<uint16_t>(uue->partNumber + 1);
    ReadFromPart(uue, cs, index);
    return true;
}

void EndOfDataLine(UueStream *uue) {
    uue->line.len = 0;
    uue->line.text[0] = 0;
    uue->scan.scanFlags = static_cast<uint16_t>(uue->scan.scanFlags & ~SCAN_IN_DATA);
}

// Decoded bytes of the current line still to be taken, within its text.
uint32_t BytesLeftInLine(const UueStream *uue) {
    const uint32_t len = LineTextLength(&uue->line);
    return uue->lineOffset < len ? len - uue->lineOffset : 0;
}

// Fills blockBuffer, up to room bytes, from the current line on, beginning
// at its byte `lineOffset`.  Returns the bytes placed; *ended tells whether
// the data ended before room was full.
uint32_t FillBlock(UueStream *uue, uint16_t lineOffset, uint32_t room, bool *ended) {
    *ended = false;
    uue->lineOffset = lineOffset;
    uint32_t placed = 0;
    while (placed < room) {
        if (BytesLeftInLine(uue) == 0) {
            ReadNextUueLine(uue);
            if (uue->line.len == 0) {
                *ended = true;
                break;
            }
        }
        const uint32_t n = std::min(BytesLeftInLine(uue), room - placed);
        std::memcpy(uue->blockBuffer + placed, uue->line.text + uue->lineOffset, n);
        placed += n;
        uue->lineOffset = static_cast<uint16_t>(uue->lineOffset + n);
    }
    return placed;
}

bool EnsureBlockBuffer(UueStream *uue) {
    if (uue->blockBuffer != nullptr) return true;
    uue->blockBuffer = static_cast<uint8_t *>(VtAlloc(kUueBlockSize));
    uue->loadedBlock = kNoLoadedBlock;
    return uue->blockBuffer != nullptr;
}

bool IsPastEnd(const UueStream *uue, uint32_t position) {
    return uue->endFound != 0 && static_cast<int64_t>(position) > uue->lastIndex;
}

// The room the data has in a block: the last block a stream can hold ends
// one byte short, at kMaxDecodedBytes.
uint32_t BlockRoom(uint32_t block) {
    const uint64_t first = static_cast<uint64_t>(block) * kUueBlockSize;
    return static_cast<uint32_t>(std::min<uint64_t>(kUueBlockSize, kMaxDecodedBytes - first));
}

// After a block filled to its room: whether any data follows.  Reads on.
bool MoreDataFollows(UueStream *uue) {
    if (BytesLeftInLine(uue) != 0) return true;
    ReadNextUueLine(uue);
    return uue->line.len != 0;
}

}  // namespace

void UUEEndData(UueStream *uue, uint32_t block, uint32_t placed) {
    uue->endFound = 1;
    uue->lastIndex = static_cast<int64_t>(block) * kUueBlockSize + placed - 1;
}

void UUECutData(UueStream *uue, uint32_t block, uint32_t placed) {
    UUEEndData(uue, block, placed);
    uue->dataCut = 1;
}

void UUEReturnToHost(UueStream *uue) {
    if (uue->scan.input != nullptr && uue->scan.input != uue->hostInput)
        ClosePartStream(uue->scan.input);
    uue->scan.input = uue->hostInput;
    uue->currentFile = 0;
}

uint8_t *UUELockBuffer(UueStream *uue) {
    if (IsPastEnd(uue, uue->position)) return nullptr;
    const uint32_t block = uue->position / kUueBlockSize;
    // Reads go forward block by block and seeks decode up to their target,
    // so a position that is asked for has its start recorded.
    if (block >= uue->blockCount) return nullptr;
    if (!UUELoadBlock(block, uue)) return nullptr;
    if (IsPastEnd(uue, uue->position)) return nullptr;
    uue->blockOffset = uue->position % kUueBlockSize;
    return uue->blockBuffer;
}

void UUEUnlockBuffer(UueStream *) {}

bool UUELoadBlock(uint32_t block, UueStream *uue) {
    if (!EnsureBlockBuffer(uue)) {
        UUECutData(uue, 0, 0);  // nothing can ever be held
        return false;
    }
    if (block == uue->loadedBlock) return true;
    if (block >= uue->blockCount) return false;
    const BlockStart start = uue->blockStarts[block];
    uue->loadedBlock = kNoLoadedBlock;  // the buffer is about to change

    if (start.file != uue->currentFile) {
        UUEReturnToHost(uue);
        if (!EnterListedFile(uue, start.file)) {
            UUECutData(uue, block, 0);
            return false;
        }
    }
    VwCharSeek(uue->scan.input, start.linePos, 0);
    uue->fileEnded = 0;
    // The data may have ended before; the recorded start lies inside it.
    uue->scan.scanFlags |= SCAN_IN_DATA;
    uue->scan.base64Carry = start.carry;
    ReadNextUueLine(uue);

    bool ended = true;
    uint32_t placed = 0;
    const uint32_t room = BlockRoom(block);
    if (uue->line.len != 0) placed = FillBlock(uue, start.lineOffset, room, &ended);
    if (ended) UUEEndData(uue, block, placed);
    uue->highWater = static_cast<uint32_t>(
        std::min<uint64_t>((static_cast<uint64_t>(block) + 1) * kUueBlockSize, kMaxDecodedBytes) - 1);
    // Once the end is known no block after it is started; the last block a
    // stream holds has none after it.
    if (!ended && !uue->endFound && block == uue->blockCount - 1) {
        if (room < kUueBlockSize) {
            if (MoreDataFollows(uue)) {
                UUECutData(uue, block, placed);
            } else {
                UUEEndData(uue, block, placed);
            }
        } else if (UUEAddOffset(uue) == kNoBlockAdded) {
            UUECutData(uue, block, placed);  // no start for the next block: the data ends here
        }
    }
    if (placed == 0) return false;
    uue->loadedBlock = block;
    return true;
}

void ReadNextUueLine(UueStream *uue) {
    uue->scan.scanFlags |= SCAN_DECODE;
    uue->lineOffset = 0;
    // The file ended right after the line taken last: it is not read again,
    // since after a read that failed its input would go on mid-line.
    if (uue->fileEnded) {
        uue->fileEnded = 0;
        if (!EnterNextFile(uue)) {
            EndOfDataLine(uue);
            return;
        }
    }
    for (;;) {
        if (!(uue->scan.scanFlags & SCAN_IN_DATA)) break;
        // What the line's decoding starts from, for a block that starts in it.
        uue->lineCarry = uue->scan.base64Carry;
        ReadTextLine(&uue->line, &uue->scan);
        const uint16_t flags = uue->line.lineFlags;
        if (flags & LINE_DATA_END) break;
        // A data line is taken even when its file ends with it.
        if (flags & LINE_DATA) {
            uue->fileEnded = (flags & LINE_LAST) != 0;
            // A base64 line all of whose values wait for the next line's
            // gives no byte yet; the data goes on.
            if (uue->line.len != 0 || !InMimeData(&uue->scan)) return;
            if (!uue->fileEnded) continue;
            uue->fileEnded = 0;
        }
        if (flags & (LINE_LAST | LINE_EOF)) {
            if (!EnterNextFile(uue)) break;
        }
    }
    EndOfDataLine(uue);
}

uint32_t UUEAddOffset(UueStream *uue) {
    if (uue->blockCount >= kMaxBlocks) return kNoBlockAdded;
    if (uue->blockCount >= uue->blockCapacity) {
        const uint32_t capacity =
            uue->blockCapacity == 0 ? kBlockStartStep : std::min(2 * uue->blockCapacity, kMaxBlocks);
        auto *grown = static_cast<BlockStart *>(
            VtRealloc(uue->blockStarts, static_cast<size_t>(capacity) * sizeof(BlockStart)));
        if (grown == nullptr) return kNoBlockAdded;
        uue->blockStarts = grown;
        uue->blockCapacity = capacity;
    }
    BlockStart &entry = uue->blockStarts[uue->blockCount];
    entry.file = uue->currentFile;
    entry.linePos = uue->line.pos;
    entry.lineOffset = uue->lineOffset;
    entry.carry = uue->lineCarry;
    return uue->blockCount++;
}

#ifdef VS_TEXT_CHECK_INVARIANTS
void CheckUueStream(const UueStream *uue) {
    VT_INVARIANT(uue != nullptr && uue->self == uue);
    VT_INVARIANT(uue->blockCount <= uue->blockCapacity);
    VT_INVARIANT(uue->blockCapacity == 0 || uue->blockStarts != nullptr);
    VT_INVARIANT(uue->loadedBlock == kNoLoadedBlock ||
                 (uue->loadedBlock < uue->blockCount && uue->blockBuffer != nullptr));
    VT_INVARIANT((uue->scan.input == uue->hostInput) == (uue->currentFile == 0));
    VT_INVARIANT(uue->currentFile == 0 || uue->currentFile < uue->fileCount);
    VT_INVARIANT(uue->lineOffset <= LineTextLength(&uue->line));
    if (uue->hostInput != nullptr) CheckCharStream(uue->hostInput);
    if (uue->scan.input != uue->hostInput) CheckCharStream(uue->scan.input);
}
#endif

uint16_t UUEAddFile(const char *name, UueStream *uue) {
    const size_t len = name == nullptr ? 0 : UueNameLength(name);
    if (len > kUueNameMax) return kNotAdded;  // a cut name could name another file
    if (uue->fileCount >= kMaxFiles) return kNotAdded;
    auto *grown = static_cast<UueFileName *>(
        VtRealloc(uue->fileNames, (static_cast<size_t>(uue->fileCount) + 1) * sizeof(UueFileName)));
    if (grown == nullptr) return kNotAdded;
    uue->fileNames = grown;
    char *entry = uue->fileNames[uue->fileCount];
    if (len != 0) std::memcpy(entry, name, len);
    entry[len] = 0;
    if (name != nullptr) std::memcpy(uue->lastFileName, entry, len + 1);
    return uue->fileCount++;
}

}  // namespace vs_text
