// The allocator's settings the program runs with, set first thing in main,
// before any thread: the benches that read the program's memory set them
// too, or they measure an allocator the program does not have.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvex::runner {

inline void applyAllocatorSettings() {
#if defined(__GLIBC__)
  // One heap for the loop and the workers: with the allocator's default of
  // a heap per thread, up to eight per core, what the workers free (a poll's
  // thousands of records, parsed replies) stays resident in heaps of their
  // own. The live connections grew the program by about 50 MB per 1000 that
  // way, 12 MB with one heap. Two heaps take less of the loop while a
  // worker parses a spilled reply, but the second one's growth kept 500
  // held connections at about 16.5 MB per 1000 in the real window, over
  // the 15 MB bound (10.4 with one).
  mallopt(M_ARENA_MAX, 1);
  // Fixed thresholds: left to adapt, the allocator raises them past each
  // large block it frees (a poll's reply and its thousands of records), so
  // the next ones are carved out of the heap, and what lives on is then
  // allocated into their holes: once the connections close, the freed space
  // lies between blocks still in use and stays resident. Large blocks come
  // from their own mappings, given back when freed, and a free top of the
  // heap past 1 MB is given back at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

}  // namespace quorvex::runner
