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

namespace vs_text {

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

}  // namespace vs_text

#endif
