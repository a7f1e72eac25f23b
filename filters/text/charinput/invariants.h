/*
 * invariants.h - checks of the filter's invariants in debug, test and fuzz
 * builds.
 *
 * VS_TEXT_CHECK_INVARIANTS turns them on (the test library and the fuzz
 * builds always, the shipped library in Debug builds); elsewhere they cost
 * nothing.  A broken invariant is a bug in the filter, never a property of
 * the input, so it stops the process at once, naming the condition, as a
 * failed assert would.
 */
#ifndef VS_TEXT_INVARIANTS_H
#define VS_TEXT_INVARIANTS_H

namespace vs_text {

#ifdef VS_TEXT_CHECK_INVARIANTS
// Writes what failed where to stderr and aborts.
[[noreturn]] void InvariantFailed(const char *condition, const char *file, int line);
#define VT_INVARIANT(condition) \
    ((condition) ? static_cast<void>(0) : ::vs_text::InvariantFailed(#condition, __FILE__, __LINE__))
#else
#define VT_INVARIANT(condition) static_cast<void>(0)
#endif

}  // namespace vs_text

#endif
