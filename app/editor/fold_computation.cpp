/*
 * Keeps one process-wide function in a static that starts out calling the snapshot's
 * foldsComputeAll(). A scoped object swaps in another and its destructor restores the earlier one,
 * so nested scopes must end in reverse order.
 */
#include "app/editor/fold_computation.h"

namespace quorvex {

namespace {

FoldComputation& installedComputation() {
  static FoldComputation computation = [](const RopeBridge& snapshot, std::uint64_t tabSize) {
    return snapshot.foldsComputeAll(tabSize);
  };
  return computation;
}

}  // namespace

const FoldComputation& foldComputation() { return installedComputation(); }

ScopedFoldComputation::ScopedFoldComputation(FoldComputation computation)
    : previous_(std::exchange(installedComputation(), std::move(computation))) {}

ScopedFoldComputation::~ScopedFoldComputation() { installedComputation() = std::move(previous_); }

}  // namespace quorvex
