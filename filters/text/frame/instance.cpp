/*
 * instance.cpp - the routine table and the per-stream instance.
 *
 * VwGetRtns hands out the entry points by interface version; the instance
 * calls install output routines and user values and copy the save area out
 * and back.  None of them touches anything but the instance they are given.
 */
#include <cstring>

#include "charinput/alloc.h"
#include "frame/frame.h"
#include "vs_text/vs_text_api.h"

namespace vs_text {

namespace {

template <typename Fn>
VwRoutine AsRoutine(Fn fn) {
    return reinterpret_cast<VwRoutine>(fn);
}

}  // namespace

void GetRoutines(VwRoutine *table, uint32_t version) {
    const uint16_t v = static_cast<uint16_t>(version);
    table[VW_SLOT_STREAM_OPEN] = AsRoutine(&VwStreamOpen);
    table[VW_SLOT_STREAM_SECTION] = AsRoutine(&VwStreamSection);
    table[VW_SLOT_STREAM_READ] = AsRoutine(&VwStreamRead);
    table[VW_SLOT_STREAM_TELL] = AsRoutine(&VwStreamTell);
    table[VW_SLOT_STREAM_SEEK] = AsRoutine(&VwStreamSeek);
    table[VW_SLOT_GET_INFO] = AsRoutine(&VwGetInfo);
    table[VW_SLOT_GET_DATA] = AsRoutine(&VwGetData);
    table[VW_SLOT_SET_DATA] = AsRoutine(&VwSetData);
    table[VW_SLOT_LOCAL_UP] = AsRoutine(&VwLocalUp);
    table[VW_SLOT_LOCAL_DOWN] = AsRoutine(&VwLocalDown);
    table[VW_SLOT_ALLOC_PROC] = AsRoutine(&VwAllocProc);
    table[VW_SLOT_FREE_PROC] = AsRoutine(&VwFreeProc);
    table[VW_SLOT_SET_USER] = AsRoutine(&VwSetUser);
    table[VW_SLOT_SET_SO_RTN] = AsRoutine(&VwSetSoRtn);
    table[VW_SLOT_STREAM_CLOSE] = AsRoutine(&VwStreamClose);
    table[15] = nullptr;
    table[16] = nullptr;
    table[VW_SLOT_STREAM_READ_RECORD] = AsRoutine(&VwStreamReadRecord);
    if (v >= VW_VERSION_DO_SPECIAL) table[VW_SLOT_DO_SPECIAL] = AsRoutine(&VwDoSpecial);
    if (v >= VW_VERSION_22_SLOTS)
        for (int slot = 19; slot <= 21; ++slot) table[slot] = nullptr;
    if (v >= VW_VERSION_32_SLOTS)
        for (int slot = 22; slot <= 31; ++slot) table[slot] = nullptr;
}

TextProc *AllocProc() {
    // Zero-filled so that nothing a later call reads is indeterminate; the
    // open gives the save area its real starting values.
    auto *proc = static_cast<TextProc *>(VtAlloc(sizeof(TextProc)));
    if (proc != nullptr) std::memset(proc, 0, sizeof *proc);
    return proc;
}

void FreeProc(TextProc *proc) { VtFree(proc); }

void LocalUp(uint32_t handle, uint32_t *handleOut, TextProc *proc) {
    if (handleOut != nullptr) *handleOut = handle;
    for (auto &slot : proc->outSlots) slot = &SODummy;
}

void LocalDown(uint32_t handle, uint32_t *handleOut, TextProc *) {
    if (handleOut != nullptr) *handleOut = handle;
}

void SetSoRtn(int32_t routineId, VwRoutine routine, TextProc *proc) {
    int slot = OutputSlotIndex(static_cast<int16_t>(routineId));
    if (slot < 0) return;
    proc->outSlots[slot] = routine != nullptr ? routine : &SODummy;
}

void SetUser(uint32_t user1, uint32_t user2, TextProc *proc) {
    proc->user1 = user1;
    proc->user2 = user2;
}

void GetData(void *saved, const TextProc *proc) {
    std::memcpy(saved, &proc->save, sizeof(TextSave));
}

void SetData(const void *saved, TextProc *proc) {
    std::memcpy(&proc->save, saved, sizeof(TextSave));
}

}  // namespace vs_text
