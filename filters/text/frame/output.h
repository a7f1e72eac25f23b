/*
 * output.h - calls from the filter to the host's output routines.
 *
 * Each helper finds the routine in its slot, passes the routine's own
 * arguments followed by user1 and user2, and returns the host's answer.  A
 * slot that holds SODummy is not called at all: SODummy takes no arguments,
 * and calling it through a typed pointer would not be well defined.  Its
 * answer is taken as 0, and OutGetValue then leaves its target unchanged.
 */
#ifndef VS_TEXT_OUTPUT_H
#define VS_TEXT_OUTPUT_H

#include <cstdint>

#include "frame/textproc.h"

namespace vs_text {

template <typename Fn>
inline Fn OutputRoutine(const TextProc *proc, int routineId) {
    VwRoutine r = proc->outSlots[OutputSlotIndex(routineId)];
    if (r == &SODummy || r == nullptr) return nullptr;
    return reinterpret_cast<Fn>(r);
}

inline int32_t OutChar(TextProc *p, uint32_t ch) {
    auto fn = OutputRoutine<VwOutCharFn>(p, VW_OUT_CHAR);
    return fn ? fn(ch, p->user1, p->user2) : 0;
}
inline int32_t OutSpecialChar(TextProc *p, uint32_t code) {
    auto fn = OutputRoutine<VwOutSpecialCharFn>(p, VW_OUT_SPECIAL_CHAR);
    return fn ? fn(code, p->user1, p->user2) : 0;
}
inline int32_t OutBreak(TextProc *p, uint32_t type) {
    auto fn = OutputRoutine<VwOutBreakFn>(p, VW_OUT_BREAK);
    return fn ? fn(type, 0, p->user1, p->user2) : 0;
}
inline int32_t OutSectionType(TextProc *p) {
    auto fn = OutputRoutine<VwOutSectionTypeFn>(p, VW_OUT_SECTION_TYPE);
    return fn ? fn(0, 0, 0, p->user1, p->user2) : 0;
}
inline int32_t OutBailOut(TextProc *p, uint32_t code) {
    auto fn = OutputRoutine<VwOutBailOutFn>(p, VW_OUT_BAIL_OUT);
    return fn ? fn(code, p->user1, p->user2) : 0;
}
inline int32_t OutTagBegin(TextProc *p, uint32_t type, uint32_t id, const void *data) {
    auto fn = OutputRoutine<VwOutTagBeginFn>(p, VW_OUT_TAG_BEGIN);
    return fn ? fn(type, id, data, p->user1, p->user2) : 0;
}
inline int32_t OutTagEnd(TextProc *p, uint32_t type, uint32_t id) {
    auto fn = OutputRoutine<VwOutTagEndFn>(p, VW_OUT_TAG_END);
    return fn ? fn(type, id, p->user1, p->user2) : 0;
}
inline int32_t OutSetMode(TextProc *p, uint32_t mode, uint32_t value) {
    auto fn = OutputRoutine<VwOutSetModeFn>(p, VW_OUT_SET_MODE);
    return fn ? fn(mode, value, p->user1, p->user2) : 0;
}
inline int32_t OutGetValue(TextProc *p, uint32_t *out) {
    auto fn = OutputRoutine<VwOutGetValueFn>(p, VW_OUT_GET_VALUE);
    return fn ? fn(out, p->user1, p->user2) : 0;
}
inline int32_t OutControl(TextProc *p, uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    auto fn = OutputRoutine<VwOutControlFn>(p, VW_OUT_CONTROL);
    return fn ? fn(kind, a, b, c, p->user1, p->user2) : 0;
}

}  // namespace vs_text

#endif
