#include "app/common/common_log.h"

#include <cstdio>
#include <utility>

namespace quorvex {
namespace {

CommonLogSink& sinkRef() {
  static CommonLogSink sink;
  return sink;
}

}  // namespace

CommonLogSink setCommonLogSink(CommonLogSink sink) { return std::exchange(sinkRef(), std::move(sink)); }

void commonLog(const std::string& text, CommonLogLevel level) {
  if (const CommonLogSink& sink = sinkRef()) {
    sink(text, level);
    return;
  }
  std::fprintf(stdout, "[APP] %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace quorvex
