// The seam to the native library's whole-document fold computation, so
// that tests can answer it on virtual time.
#pragma once

#include "app/common/task.h"
#include "app/native/native_types.h"
#include "app/native/rope_bridge.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvex {

// All fold ranges of a document (end inclusive), off the loop, from a
// snapshot the caller keeps alive until the task is done.
using FoldComputation = std::function<Task<std::vector<NativeFoldRange>>(const RopeBridge& snapshot, std::uint64_t tabSize)>;

// The process's computation: the native library's unless a test put in another.
const FoldComputation& foldComputation();

class ScopedFoldComputation {
 public:
  explicit ScopedFoldComputation(FoldComputation computation);
  ~ScopedFoldComputation();
  ScopedFoldComputation(const ScopedFoldComputation&) = delete;
  ScopedFoldComputation& operator=(const ScopedFoldComputation&) = delete;

 private:
  FoldComputation previous_;
};

}  // namespace quorvex
