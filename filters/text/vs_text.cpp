/*
 * vs_text.cpp - the exported entry points of the filter.
 *
 * A thin C layer: every entry point forwards to the subsystem that owns it
 * and holds no logic of its own.  Only the names in vs_text.map leave the
 * library; everything else is hidden.
 */
#include "frame/frame.h"
#include "scan/mime_headers.h"
#include "stream/stream.h"
#include "substream/uuestream.h"
#include "vs_text/vs_text_api.h"

using namespace vs_text;

extern "C" {

VW_EXPORT void VwGetRtns(VwRoutine *table, uint32_t version) { GetRoutines(table, version); }

VW_EXPORT int16_t VwStreamOpen(IoObject *io, int32_t fileId, const char *fileName,
                               FilterInfo *info, TextProc *proc) {
    return StreamOpen(io, fileId, fileName, info, proc);
}
VW_EXPORT int16_t VwStreamSection(void *, TextProc *proc) { return StreamSection(proc); }
VW_EXPORT int16_t VwStreamRead(void *, TextProc *proc) { return StreamRead(proc); }
VW_EXPORT int16_t VwStreamTell(void *, TextProc *proc) { return StreamTell(proc); }
VW_EXPORT int16_t VwStreamSeek(void *, TextProc *proc) { return StreamSeek(proc); }
VW_EXPORT void VwStreamClose(void *, TextProc *proc) { StreamClose(proc); }

VW_EXPORT int16_t VwGetInfo(void *buffer, uint32_t infoId, uint32_t) {
    return GetInfo(buffer, infoId);
}
VW_EXPORT void VwGetData(void *saved, TextProc *proc) { GetData(saved, proc); }
VW_EXPORT void VwSetData(const void *saved, TextProc *proc) { SetData(saved, proc); }
VW_EXPORT void VwLocalUp(uint32_t handle, uint32_t *handleOut, TextProc *proc) {
    LocalUp(handle, handleOut, proc);
}
VW_EXPORT void VwLocalDown(uint32_t handle, uint32_t *handleOut, TextProc *proc) {
    LocalDown(handle, handleOut, proc);
}
VW_EXPORT TextProc *VwAllocProc(void) { return AllocProc(); }
VW_EXPORT void VwFreeProc(TextProc *proc) { FreeProc(proc); }
VW_EXPORT void VwSetUser(uint32_t user1, uint32_t user2, TextProc *proc) {
    SetUser(user1, user2, proc);
}
VW_EXPORT void VwSetSoRtn(int32_t routineId, VwRoutine routine, TextProc *proc) {
    SetSoRtn(routineId, routine, proc);
}

// The embedded-file sub-stream: its open and the routines of its IoObject.
VW_EXPORT void VwDoSpecial(uint32_t, uint32_t start, IoObject **ioOut, uint32_t flags, uint32_t,
                           uint32_t, TextProc *proc) {
    DoSpecial(start, ioOut, flags, proc);
}
VW_EXPORT int32_t UueClose(IoObject *io) { return SubStreamClose(io); }
VW_EXPORT int32_t UueRead(IoObject *io, void *buffer, uint32_t count, uint32_t *gotOut) {
    return SubStreamRead(io, buffer, count, gotOut);
}
VW_EXPORT int32_t UueSeek(IoObject *io, uint16_t whence, uint32_t offset) {
    return SubStreamSeek(io, whence, offset);
}
VW_EXPORT int32_t UueTell(IoObject *io, uint32_t *posOut) { return SubStreamTell(io, posOut); }
VW_EXPORT int32_t UueGetInfo(IoObject *io, uint32_t infoId, void *buffer) {
    return SubStreamGetInfo(io, infoId, buffer);
}

// Entry points that exist for the host's table and do nothing.
VW_EXPORT void VwStreamReadRecord(uint32_t, uint32_t, uint32_t) {}
VW_EXPORT void VwGetSectionDataFunc(uint32_t, uint32_t) {}
VW_EXPORT void VwSetSectionDataFunc(uint32_t, uint32_t) {}
VW_EXPORT void SODummy(void) {}

// The MIME recogniser's routines and string helpers, exported by name.
VW_EXPORT int16_t msubstr(const char *hay, uint16_t hayLen, const char *needle,
                          uint16_t needleLen, uint16_t *indexOut) {
    return vs_text::msubstr(hay, hayLen, needle, needleLen, indexOut);
}
VW_EXPORT void mtolower(const char *src, char *dst) { vs_text::mtolower(src, dst); }
VW_EXPORT void LookForMimeHeaders(LineRecord *line, ScanState *scan) {
    vs_text::LookForMimeHeaders(line, scan);
}
VW_EXPORT void CheckQuotedData(LineRecord *line, ScanState *scan) {
    vs_text::CheckQuotedData(line, scan);
}

}  // extern "C"
