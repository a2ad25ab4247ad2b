// Replies too large for a frame: the core writes them into the app's
// "responses" folder and answers with the path. The app reads them off the
// loop, deletes what it read, and never touches files anywhere else.
#pragma once

#include "app/common/task.h"
#include "app/core/core_method.h"

#include <any>
#include <filesystem>
#include <functional>
#include <map>

namespace quorvex {

// A reply's outcome as the call client hands it on: the JSON result, and the
// records a result model already made from it in the worker (empty otherwise).
struct CoreResult {
  Json value;
  std::any model;
};

struct ResolvedResponse {
  CoreMethodResponse response;
  std::any model;
};

// Converts a spilled "result" into records while still in the worker.
using ResultModel = std::function<std::any(const Json& result)>;

class SpilledResponses {
 public:
  explicit SpilledResponses(std::filesystem::path responsesDir);

  const std::filesystem::path& responsesDir() const { return dir_; }
  // Until a folder is set (empty), no reply counts as spilled.
  void setResponsesDir(std::filesystem::path responsesDir);

  // Registers the converter applied to spilled results of `method`.
  void setResultModel(CoreMethod method, ResultModel model);
  // Empty when none is registered.
  ResultModel modelFor(CoreMethod method) const;

  // True only for a regular file (not a link) directly inside the responses
  // folder, after lexical normalisation of the path.
  bool isSpilled(const std::string& path) const;

  // A reply without "file" comes back unchanged; otherwise the file's reply
  // (or a "spill_error" reply) comes back. Never fails.
  Task<ResolvedResponse> resolve(CoreMethodResponse reply, CoreMethod method) const;

  // The text of a spilled file (the built configuration); the file is deleted.
  Task<std::string> readText(const std::string& path) const;

  // Deletes the file when `value` is a text naming a spilled file.
  void discardFile(const Json& value) const;
  // Discards a reply's "file" and its "result".
  void discardResponse(const CoreMethodResponse& reply) const;

 private:
  std::filesystem::path dir_;
  std::map<CoreMethod, ResultModel> models_;
};

}  // namespace quorvex
