/*
 * uuestream.h - the embedded-file sub-stream: its record and its internals.
 *
 * A UueStream is an IoObject of the filter's own making.  VwDoSpecial opens
 * one over an encoded block of the host file (uuencoded, xxencoded,
 * table-encoded or a base64 MIME part); the host then reads, seeks, tells,
 * asks about and closes it like a file of its own.  The record carries its
 * own line-scanner state and line, the bookkeeping of the part files the
 * data is spread over, and a one-block cache of decoded bytes with a table of
 * the places where each 4096-byte block begins.
 *
 * Files: name_templates.cpp finds and fills the part-number template of the
 * host file's name, block_cache.cpp decodes blocks on demand and walks from
 * one part file to the next, substream_io.cpp holds the open and the IoObject
 * routines.
 *
 * Ownership: the host owns the record from VwDoSpecial until it hands it to
 * UueClose.  The record owns fileNames, blockStarts, blockBuffer and, while a
 * part file is being read, that file's CharStream and IoObject.  hostInput
 * belongs to the host stream and is never released here.
 */
#ifndef VS_TEXT_UUESTREAM_H
#define VS_TEXT_UUESTREAM_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "charinput/charstream.h"
#include "frame/textproc.h"
#include "scan/lines.h"
#include "vs_text/vs_text_api.h"

namespace vs_text {

// Decoded bytes are produced and cached in blocks of this size.
constexpr uint32_t kUueBlockSize = 4096;
// Name fields: at most 255 bytes and a terminating zero.
constexpr size_t kUueNameSize = VW_UUE_NAME_SIZE;
constexpr size_t kUueNameMax = kUueNameSize - 1;
// The decoded bytes a stream holds at most: its positions are 32 bits,
// and the position after its last byte must be one of them.
constexpr uint64_t kMaxDecodedBytes = 0xFFFFFFFFu;
// The blocks that hold them: block numbers are 32 bits, so that any
// attachment a stream can hold is whole (16 bits held 268 MB).
constexpr uint32_t kMaxBlocks =
    static_cast<uint32_t>((kMaxDecodedBytes + kUueBlockSize - 1) / kUueBlockSize);
// loadedBlock when blockBuffer holds no block.
constexpr uint32_t kNoLoadedBlock = 0xFFFFFFFFu;
// Returned by UUEAddFile when nothing could be added.
constexpr uint16_t kNotAdded = 0xFFFF;
// Returned by UUEAddOffset when nothing could be added.
constexpr uint32_t kNoBlockAdded = 0xFFFFFFFFu;
// blockStarts holds this many entries at first and doubles when full, so
// that a stream of a million blocks reallocates it twenty times.
constexpr uint32_t kBlockStartStep = 16;
// The marker byte that stands for each digit of the part number in a template.
constexpr uint8_t kPartDigitMarker = 0xFD;
// FillFNameTemplate writes the part number into a work area of this many digits.
constexpr size_t kPartDigitsMax = 16;

// Where the first byte of one block is encoded.
struct BlockStart {
    uint16_t file;        // index in fileNames of the file the byte is encoded in
    uint32_t linePos;     // input position in that file of the line that carries it
    uint16_t lineOffset;  // index of the byte among that line's decoded bytes
    Base64Carry carry;    // base64 values left by the lines before that line
};

using UueFileName = char[kUueNameSize];

}  // namespace vs_text

// Global like TextProc: the public header declares it as an opaque record.
struct UueStream {
    IoObject routines;              // UueClose, UueRead, -, UueSeek, UueTell, UueGetInfo, -
    ScanState scan;                 // input: the file being read now
    vs_text::CharStream *hostInput;  // the host stream's input; not owned
    LineRecord line;                // the line read last, decoded in place
    uint16_t lineOffset;            // next decoded byte to take from line.text
    vs_text::Base64Carry lineCarry;  // base64 values left by the lines before line
    char embeddedName[vs_text::kUueNameSize];  // from the begin line; empty for MIME
    char nameTemplate[vs_text::kUueNameSize];  // host name with part digits marked
    uint16_t partNumber;                      // number of the last part file found
    vs_text::UueFileName *fileNames;           // part files by index; 0 is the host file
    uint16_t fileCount;
    uint32_t position;   // read position in the decoded data
    uint32_t highWater;  // last byte of the block decoded last
    int64_t lastIndex;   // last decoded byte once endFound (-1: none)
    uint16_t endFound;   // 1 once the end of the data is known
    uint16_t dataCut;    // 1 when the data went on past what could be decoded (UueGetInfo)
    vs_text::BlockStart *blockStarts;
    uint32_t blockCount;
    uint32_t blockCapacity;
    uint8_t *blockBuffer;                     // kUueBlockSize bytes
    uint32_t loadedBlock;                     // block in blockBuffer, kNoLoadedBlock when none
    uint16_t currentFile;                     // index in fileNames of the file scan reads
    uint16_t fileEnded;                       // it ended right after the data line taken last
    char lastFileName[vs_text::kUueNameSize];  // the name added last to fileNames
    uint32_t blockOffset;                     // offset in blockBuffer of the byte at position
    void *self;                               // this record's allocation, freed by UueClose
};

namespace vs_text {

static_assert(std::is_standard_layout_v<UueStream>, "the host sees an IoObject at its start");
static_assert(std::is_trivially_copyable_v<UueStream>, "the open fills it from raw memory");
static_assert(offsetof(UueStream, routines) == 0, "a UueStream* is an IoObject*");
static_assert(std::is_standard_layout_v<BlockStart>);
static_assert(sizeof(UueStream::embeddedName) == VW_UUE_NAME_SIZE,
              "UueGetInfo ids 3 and 6 write at most VW_UUE_NAME_SIZE bytes");
static_assert(sizeof(SiblingSpec::name) == kUueNameSize);

inline UueStream *UueFromIo(IoObject *io) { return reinterpret_cast<UueStream *>(io); }

// Length of a zero-terminated name, looked for within one name field; a name
// with no zero there is longer than any field and gives kUueNameSize.
inline size_t UueNameLength(const char *name) {
    size_t n = 0;
    while (n < kUueNameSize && name[n] != 0) ++n;
    return n;
}

// The record's invariants: it is its own allocation; the block-start table
// holds at most its capacity; a loaded block is one whose start is recorded,
// in an allocated buffer; the input is the host's while the host file is
// read (currentFile 0) and otherwise the part file being read, which is
// listed; the line offset lies within the line; and the inputs are sound
// CharStreams.  Checked on entry to and exit from the IoObject routines in
// builds with VS_TEXT_CHECK_INVARIANTS (invariants.h); elsewhere it compiles
// to nothing.
#ifdef VS_TEXT_CHECK_INVARIANTS
void CheckUueStream(const UueStream *uue);
#else
inline void CheckUueStream(const UueStream *) {}
#endif

/* Decoded block cache (block_cache.cpp) */
// The block that holds position, with blockOffset set; null when there is no
// decoded byte at position.
uint8_t *UUELockBuffer(UueStream *uue);
// Counterpart of each successful lock; nothing to release.
void UUEUnlockBuffer(UueStream *uue);
// Decodes the block into blockBuffer: true when it holds data.
bool UUELoadBlock(uint32_t block, UueStream *uue);
// Reads up to the next data line, decoded; crosses into the next part file
// when a file ends.  line.len is 0 once the data has ended.
void ReadNextUueLine(UueStream *uue);
// Records the current point as the start of the next block: its index, or
// kNoBlockAdded when the table cannot grow.
uint32_t UUEAddOffset(UueStream *uue);
// Appends a file name (null: an empty entry): its index, or kNotAdded.
uint16_t UUEAddFile(const char *name, UueStream *uue);
// Marks the end of the data after `placed` bytes of `block`.
void UUEEndData(UueStream *uue, uint32_t block, uint32_t placed);
// The same where the data goes on but no more of it can be decoded (a limit,
// a failed allocation, a part file that cannot be opened again): the stream
// says so (VW_UUE_INFO_CUT).
void UUECutData(UueStream *uue, uint32_t block, uint32_t placed);
// Leaves a part file being read (closing it) and returns to hostInput.
void UUEReturnToHost(UueStream *uue);

/* File name templates (name_templates.cpp) */
// Finds the digit run of name that numbers the part files beside the host
// file and writes the template; the part number read, or 0 when none.
uint16_t MakeFNameTemplate(char *nameTemplate, const char *name, const UueStream *uue);
// The name for number; empty when the template has no markers or the name
// would not fit in kUueNameMax bytes.  out: kUueNameSize bytes.
void FillFNameTemplate(char *out, const char *nameTemplate, uint16_t number);
// True when a file of that name can be opened beside the host file.
bool ValidateFile(const char *name, const UueStream *uue);
// Opens the named file beside the host file; null when it cannot be opened
// or the name does not fit a SiblingSpec.  CloseBesideHost closes it.
IoObject *OpenBesideHost(const char *name, const UueStream *uue);
void CloseBesideHost(IoObject *io);

/* Open and IoObject routines (substream_io.cpp); exported under their C names */
void DoSpecial(uint32_t start, IoObject **ioOut, uint32_t flags, TextProc *proc);
int32_t SubStreamClose(IoObject *io);
int32_t SubStreamRead(IoObject *io, void *buffer, uint32_t count, uint32_t *gotOut);
int32_t SubStreamSeek(IoObject *io, uint16_t whence, uint32_t offset);
int32_t SubStreamTell(IoObject *io, uint32_t *posOut);
int32_t SubStreamGetInfo(IoObject *io, uint32_t infoId, void *buffer);

}  // namespace vs_text

#endif
