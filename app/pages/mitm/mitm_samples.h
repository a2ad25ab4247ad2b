// Made-up captured exchanges answered in place of the core, for looking at
// the MITM pages without a core that captures.
#pragma once

#include "app/core/core_handler.h"

#include <string>

namespace quorvex::pages {

inline constexpr const char* kMitmSampleConnection = "sample-3";

// Answers the three capture calls from the samples and passes every other
// call on to `next`.
class MitmSampleCore : public CoreHandlerInterface {
 public:
  explicit MitmSampleCore(CoreHandlerInterface* next) : next_(next) {}
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override;

 private:
  CoreHandlerInterface* next_;
};

// The samples' exchange ids and the Content-Type of each side's body.
struct MitmSampleBody {
  Int id;
  bool response;
  std::string contentType;
};
std::vector<Int> mitmSampleIds();
std::vector<MitmSampleBody> mitmSampleBodies();

}  // namespace quorvex::pages
