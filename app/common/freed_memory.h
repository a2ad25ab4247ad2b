// Allocator upkeep for workers that free many small blocks at once (a
// parsed reply's tree: tens of thousands of nodes).
#pragma once

#include <cstdlib>

namespace quorvex {

// Has the allocator merge the small blocks this thread freed and sort them
// into its bins now, on this thread. The program runs on one heap: left
// as they are, the loop's next allocation past the small sizes does that
// for the whole pile, in the middle of applying a poll (about a millisecond
// for 2000 connections' tree).
inline void settleFreedBlocks() {
#if defined(__GLIBC__)
  // A request past the small sizes, under the size given its own mapping,
  // is what runs the merge; volatile, so that the pair is not left out.
  void* volatile block = std::malloc(64 * 1024);
  std::free(block);
#endif
}

}  // namespace quorvex
