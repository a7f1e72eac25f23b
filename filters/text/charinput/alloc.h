/*
 * alloc.h - the filter's one door to the process heap.
 *
 * Every allocation of the filter goes through these three calls so that the
 * tests can make the k-th allocation fail (the fault seam exists only in the
 * test build, compiled with VS_TEXT_FAULT_SEAM; the shipped library calls the
 * C heap directly).
 */
#ifndef VS_TEXT_ALLOC_H
#define VS_TEXT_ALLOC_H

#include <cstddef>

namespace vs_text {

void *VtAlloc(size_t size);
void *VtRealloc(void *ptr, size_t size);  // on failure ptr stays valid
void VtFree(void *ptr);

#ifdef VS_TEXT_FAULT_SEAM
namespace fault {
// The allocation after `n` more successful ones fails, once; -1 turns the
// failure off.
// Per thread, so parallel tests do not disturb each other.
void FailAllocationAfter(long n);
// Allocations made on this thread since the last reset.
long AllocationCount();
void ResetAllocationCount();
}  // namespace fault
#endif

}  // namespace vs_text

#endif
