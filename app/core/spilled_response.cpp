#include "app/core/spilled_response.h"

#include "app/common/freed_memory.h"
#include "app/models/core_results.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Unable to read " + path.string());
  return bytes;
}

void removeQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

CoreMethodResponse spillError(const CoreMethodResponse& reply, std::string message) {
  CoreMethodResponse r;
  r.id = reply.id;
  r.error = CoreMethodError{"spill_error", std::move(message), Json()};
  return r;
}

}  // namespace

SpilledResponses::SpilledResponses(fs::path responsesDir) {
  setResponsesDir(std::move(responsesDir));
  // A long connection list becomes records while still off the loop.
  // Shared, so that handing the records on copies no list.
  models_[CoreMethod::connectionList] = [](const Json& result) {
    return std::any(std::make_shared<const std::vector<TrackerInfo>>(trackerInfosOf(result)));
  };
}

void SpilledResponses::setResponsesDir(fs::path responsesDir) {
  dir_ = std::move(responsesDir).lexically_normal();
  // A trailing separator would make the parent comparison fail.
  if (!dir_.has_filename() && dir_.has_parent_path()) dir_ = dir_.parent_path();
}

void SpilledResponses::setResultModel(CoreMethod method, ResultModel model) { models_[method] = std::move(model); }

ResultModel SpilledResponses::modelFor(CoreMethod method) const {
  const auto it = models_.find(method);
  return it == models_.end() ? ResultModel() : it->second;
}

bool SpilledResponses::isSpilled(const std::string& path) const {
  const fs::path p = fs::path(path).lexically_normal();
  if (!p.is_absolute() || p.parent_path() != dir_ || !p.has_filename()) return false;
  std::error_code ec;
  // The app deletes what it reads: a link could point anywhere.
  const auto st = fs::symlink_status(p, ec);
  return !ec && fs::is_regular_file(st);
}

Task<ResolvedResponse> SpilledResponses::resolve(CoreMethodResponse reply, CoreMethod method) const {
  if (!reply.file) co_return ResolvedResponse{std::move(reply), {}};
  const std::string path = *reply.file;
  if (!isSpilled(path)) {
    co_return ResolvedResponse{spillError(reply, "Core answered with a file outside its spill directory: " + path), {}};
  }
  ResultModel model;
  if (auto it = models_.find(method); it != models_.end()) model = it->second;
  try {
    // Handed back by pointer: the loop moves the reply out and never copies
    // or frees a parsed tree.
    auto work = [path, model]() -> std::shared_ptr<ResolvedResponse> {
      auto out = std::make_shared<ResolvedResponse>();
      try {
        Json j;
        {
          const std::string bytes = readWholeFile(path);
          try {
            j = Json::parse(bytes);
          } catch (const nlohmann::json::exception& e) {
            throw FormatException(std::string("Spilled reply is not valid JSON: ") + e.what());
          }
        }
        if (!j.is_object()) throw FormatException("Spilled reply is not an object");
        Json result;
        if (auto it = j.find("result"); it != j.end()) std::swap(result, *it);
        out->response = CoreMethodResponse::fromJson(j);
        out->response.result = std::move(result);
        if (model && !out->response.error && !out->response.file) {
          // As for a large frame: a result the model refuses is made on the
          // loop, where its failure reaches the caller.
          try {
            out->model = model(out->response.result);
            // The records stand for it; the tree is freed here.
            out->response.result = Json();
          } catch (...) {
          }
        }
      } catch (...) {
        removeQuietly(path);
        throw;
      }
      removeQuietly(path);
      // The tree's blocks are sorted here, not by the loop's next allocation.
      settleFreedBlocks();
      return out;
    };
    auto reading = runInWorker(std::move(work));
    const std::shared_ptr<ResolvedResponse> read = co_await reading;
    ResolvedResponse resolved = std::move(*read);
    resolved.response.id = reply.id;
    // A file inside a file is not followed.
    resolved.response.file.reset();
    co_return std::move(resolved);
  } catch (const std::exception& e) {
    co_return ResolvedResponse{spillError(reply, e.what()), {}};
  }
}

Task<std::string> SpilledResponses::readText(const std::string& path) const {
  if (!isSpilled(path)) {
    throw CoreMethodException("spill_error", "Core wrote a file outside its spill directory: " + path);
  }
  auto work = [path]() -> std::string {
    try {
      std::string text = readWholeFile(path);
      removeQuietly(path);
      return text;
    } catch (...) {
      removeQuietly(path);
      throw;
    }
  };
  auto reading = runInWorker(std::move(work));
  co_return co_await reading;
}

void SpilledResponses::discardFile(const Json& value) const {
  if (!value.is_string()) return;
  const std::string path = value.get<std::string>();
  if (isSpilled(path)) removeQuietly(fs::path(path).lexically_normal());
}

void SpilledResponses::discardResponse(const CoreMethodResponse& reply) const {
  if (reply.file) discardFile(Json(*reply.file));
  discardFile(reply.result);
}

}  // namespace quorvex
