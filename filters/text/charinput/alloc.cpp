/*
 * alloc.cpp - heap calls of the filter, with the test build's fault seam.
 */
#include "charinput/alloc.h"

#include <cstdlib>

namespace vs_text {

#ifdef VS_TEXT_FAULT_SEAM
namespace {
thread_local long failAfter = -1;
thread_local long allocations = 0;

bool InjectFailure() {
    ++allocations;
    if (failAfter < 0) return false;
    if (failAfter == 0) {  // this one fails; the ones after it succeed
        failAfter = -1;
        return true;
    }
    --failAfter;
    return false;
}
}  // namespace

namespace fault {
void FailAllocationAfter(long n) { failAfter = n; }
long AllocationCount() { return allocations; }
void ResetAllocationCount() { allocations = 0; }
}  // namespace fault
#else
namespace {
constexpr bool InjectFailure() { return false; }
}  // namespace
#endif

void *VtAlloc(size_t size) {
    if (InjectFailure()) return nullptr;
    return std::malloc(size);
}

void *VtRealloc(void *ptr, size_t size) {
    if (InjectFailure()) return nullptr;
    return std::realloc(ptr, size);
}

void VtFree(void *ptr) { std::free(ptr); }

}  // namespace vs_text
