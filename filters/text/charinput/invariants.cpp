/*
 * invariants.cpp - the report of a broken invariant.
 */
#include "charinput/invariants.h"

#ifdef VS_TEXT_CHECK_INVARIANTS

#include <cstdio>
#include <cstdlib>

namespace vs_text {

void InvariantFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "vs_text: invariant broken at %s:%d: %s\n", file, line, condition);
    std::abort();
}

}  // namespace vs_text

#endif
