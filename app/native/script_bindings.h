// Profile scripts and charset transcoding through the native library, and
// the helper the profile set-up runs scripts with.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>

namespace quorvex {

// Runs the script's main(config) over the configuration (JSON text) and
// answers its result as JSON text; the library's error text is raised as
// NativeLibraryError.
Task<std::string> evaluateScript(const std::string& script, const std::string& config);

// The bytes read in the named charset, as UTF-8; absent when the library
// cannot (unknown label, or bad bytes unless `lossy`).
Task<std::optional<QByteArray>> transcodeCharset(const QByteArray& bytes, const std::string& label, bool lossy);

using ScriptEvaluator = std::function<Task<std::string>(const std::string& script, const std::string& config)>;
// evaluateScript unless replaced (tests replace it).
ScriptEvaluator& scriptEvaluator();

// Adds an empty "proxy-providers" object when the configuration has none
// (the caller's map is changed), runs the script and answers its result.
// Fails with MessageException: the evaluation's error text, or "script did
// not return a configuration object"; an answer that is not JSON at all
// fails with the JSON decoder's error.
Task<nlohmann::ordered_json> handleEvaluate(const std::string& script, nlohmann::ordered_json& config);

}  // namespace quorvex
