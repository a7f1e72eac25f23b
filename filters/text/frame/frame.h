/*
 * frame.h - the filter frame: routine table, instances, filter information.
 *
 * vs_text.cpp exports these under their C names; the implementations live
 * here so that the exported layer only forwards.
 */
#ifndef VS_TEXT_FRAME_H
#define VS_TEXT_FRAME_H

#include <cstdint>

#include "frame/textproc.h"

namespace vstext {

void GetRoutines(VwRoutine *table, uint32_t version);
TextProc *AllocProc();
void FreeProc(TextProc *proc);
void LocalUp(uint32_t handle, uint32_t *handleOut, TextProc *proc);
void LocalDown(uint32_t handle, uint32_t *handleOut, TextProc *proc);
void SetSoRtn(int32_t routineId, VwRoutine routine, TextProc *proc);
void SetUser(uint32_t user1, uint32_t user2, TextProc *proc);
void GetData(void *saved, const TextProc *proc);
void SetData(const void *saved, TextProc *proc);
int16_t GetInfo(void *buffer, uint32_t infoId);

// The constant tables of vsd_text.cpp, by slice.
namespace geninit {
constexpr size_t kUudecode = 0;
constexpr size_t kXxdecode = 128;
constexpr size_t kBase64 = 256;
constexpr size_t kUtf8Masks = 384;
constexpr size_t kUtf8Lengths = 392;  // for the bytes 0x80..0xFF
constexpr size_t kKeywords = 520;     // eight records of 32 bytes
constexpr size_t kKeywordRecord = 32;
enum Keyword {
    kMimeVersion = 0,
    kContentType = 1,
    kContentTransferEncoding = 2,
    kContentDisposition = 3,
    kName = 4,
    kBoundary = 5,
    kBase64Word = 6,
    kQuotedPrintable = 7
};
inline const uint8_t *UudecodeTable() { return GenInit + kUudecode; }
inline const uint8_t *XxdecodeTable() { return GenInit + kXxdecode; }
inline const uint8_t *Base64Table() { return GenInit + kBase64; }
// Keyword record k: its length and its zero-terminated lower-case text.
inline uint8_t KeywordLength(Keyword k) { return GenInit[kKeywords + k * kKeywordRecord]; }
inline const char *KeywordText(Keyword k) {
    return reinterpret_cast<const char *>(GenInit + kKeywords + k * kKeywordRecord + 1);
}
}  // namespace geninit

}  // namespace vstext

#endif
