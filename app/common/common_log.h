// Where the pure helpers of this folder send their diagnostic lines. The
// default writes "[APP] " lines to standard output; the app's logger (and
// tests) install their own sink.
#pragma once

#include <functional>
#include <string>

namespace quorvex {

enum class CommonLogLevel { debug, info, warning, error };

using CommonLogSink = std::function<void(const std::string& text, CommonLogLevel level)>;

// Installs `sink` (an empty one restores the default) and returns the previous one.
CommonLogSink setCommonLogSink(CommonLogSink sink);
void commonLog(const std::string& text, CommonLogLevel level = CommonLogLevel::info);

}  // namespace quorvex
