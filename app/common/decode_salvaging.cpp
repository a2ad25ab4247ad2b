#include "app/common/decode_salvaging.h"

#include "app/common/common_log.h"
#include "app/common/common_print.h"

namespace quorvex::salvaging {
namespace {

// Per thread: a worker decoding a backup must not silence, or be silenced
// by, the event loop's own salvaging.
thread_local int depth = 0;

}  // namespace

int probingDepth() { return depth; }

Probe::Probe() { ++depth; }
Probe::~Probe() { --depth; }

std::string errorText(const std::exception_ptr& error) { return compactError(error); }

void logDiscarded(std::string_view label, const std::vector<std::string>& paths, const std::exception_ptr& error) {
  std::string line = "Discarded damaged ";
  line += label;
  line += " values ";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) line += ", ";
    line += paths[i];
  }
  line += ": ";
  line += errorText(error);
  commonLog(line, CommonLogLevel::warning);
}

void logRestoredDefaults(std::string_view label, const std::exception_ptr& error) {
  commonLog("Discarded damaged " + std::string(label) + " and restored defaults: " + errorText(error),
            CommonLogLevel::warning);
}

}  // namespace quorvex::salvaging
