/*
 * textproc.h - the per-stream instance and its save area.
 *
 * A TextProc holds everything the filter knows about one stream.  Its first
 * part, TextSave, is everything a read needs to resume at a saved point: the
 * host copies it out (VwGetData) and back (VwSetData) as opaque bytes.  The
 * only address in TextSave is ScanState::input, which stays the same for the
 * whole life of the stream, so a copy restored into the same instance stays
 * valid.
 */
#ifndef VS_TEXT_TEXTPROC_H
#define VS_TEXT_TEXTPROC_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "charinput/charstream.h"
#include "scan/lines.h"
#include "vs_text/vs_text_api.h"

namespace vs_text {

/* flags bits of TextSave */
constexpr uint16_t FLAG_HEADER_END = 0x0001;     // a blank line ended the mail header
constexpr uint16_t FLAG_SUBJECT_SHOWN = 0x0002;
constexpr uint16_t FLAG_FROM_SHOWN = 0x0004;
constexpr uint16_t FLAG_DATE_SHOWN = 0x0008;
constexpr uint16_t FLAG_UTF8 = 0x0100;           // UTF-8 found by its signature
constexpr uint16_t FLAG_UTF16 = 0x0200;
constexpr uint16_t FLAG_BIG_ENDIAN = 0x0400;
constexpr uint16_t FLAG_EBCDIC = 0x8000;

constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

struct TextSave {
    /* position */
    uint32_t streamPos;     // input position at which the next read begins
    int16_t prevChar;       // last character before streamPos (UTF-16/8, EBCDIC)
    /* line scanning */
    ScanState scan;
    /* encoded blocks */
    uint32_t blockReserved; // 0xFFFFFFFF; nothing reads it
    uint32_t blockLinePos;  // position of the line that opened the current block
    uint16_t blockTagId;    // tag id of the next encoded-block marker
    /* decoder choice and mail header */
    uint16_t flags;         // FLAG_* bits
    uint16_t dbcsFileId;    // file-type id of a double-byte set, else 0
};

constexpr int kOutputSlots = VW_OUT_ROUTINE_COUNT;

}  // namespace vs_text

// The instance the host knows by an opaque pointer (vs_text_api.h).
struct TextProc {
    vs_text::TextSave save;
    uint16_t fileId;
    vs_text::CharStream *charStream;  // owned; created by the open
    char *fileName;                  // owned heap copy, or null
    VwRoutine outSlots[vs_text::kOutputSlots];
    uint32_t user1;
    uint32_t user2;
};

namespace vs_text {

static_assert(std::is_standard_layout_v<TextSave>);
static_assert(std::is_standard_layout_v<TextProc>);
static_assert(std::is_trivially_copyable_v<TextSave>);
static_assert(offsetof(TextProc, save) == 0, "the save area leads the instance");
static_assert(offsetof(TextSave, streamPos) == 0);
static_assert(offsetof(TextSave, prevChar) < offsetof(TextSave, scan));
static_assert(offsetof(TextSave, scan) < offsetof(TextSave, blockReserved));
static_assert(offsetof(TextSave, blockTagId) < offsetof(TextSave, flags));
static_assert(offsetof(TextSave, flags) < offsetof(TextSave, dbcsFileId));
static_assert(sizeof(TextSave) <= 0xFFFF, "info id 1 reports the size in 16 bits");
static_assert(sizeof(void *) == 8 ? sizeof(TextSave) > 416 : true,
              "addresses grow the save area on 64-bit platforms");

// Output routine ids in the order of their slots: 1-30, 113, 109-112, 31-35,
// 104, 36-75, 114, 76-103, 105-108, 115-118.
struct OutputSlotMap {
    int16_t index[kOutputSlots + 1] = {};
    constexpr OutputSlotMap() {
        constexpr int runs[][2] = {{1, 30},  {113, 113}, {109, 112}, {31, 35},  {104, 104},
                                   {36, 75}, {114, 114}, {76, 103},  {105, 108}, {115, 118}};
        int slot = 0;
        for (const auto &run : runs)
            for (int id = run[0]; id <= run[1]; ++id) index[id] = static_cast<int16_t>(slot++);
    }
};
inline constexpr OutputSlotMap kOutputSlotMap;

// Slot index of an output routine id (1..118), or -1 for any other id.
// Inline: every character sent looks its routine up.
constexpr int OutputSlotIndex(int routineId) {
    if (routineId < 1 || routineId > kOutputSlots) return -1;
    return kOutputSlotMap.index[routineId];
}
static_assert(OutputSlotIndex(113) == 30 && OutputSlotIndex(118) == kOutputSlots - 1);

}  // namespace vs_text

#endif
