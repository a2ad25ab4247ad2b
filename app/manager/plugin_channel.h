// The app side of the runner's platform plugins: each plugin is a method
// channel of the host (host_api/host_api.h); a call becomes a Task that fails
// with PluginException when the plugin answers an error or lacks the method.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"
#include "host_api/host_api.h"

#include <QString>
#include <QVariant>

#include <string>

namespace quorvex {

class PluginException : public AppException {
 public:
  PluginException(std::string code, const std::string& message) : AppException(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

class PluginChannel {
 public:
  explicit PluginChannel(PlatformChannel* channel = nullptr) : channel_(channel) {}
  bool exists() const { return channel_ != nullptr; }
  PlatformChannel* raw() const { return channel_; }

  Task<QVariant> invoke(QString method, QVariant arguments = {});
  // A reply that must carry a value; null is "bad_result".
  Task<QVariant> invokeValue(QString method, QVariant arguments = {});

 private:
  PlatformChannel* channel_;
};

// The host the runner handed to the entry; nullptr outside the runner.
void setAppHost(AppHost* host);
AppHost* appHost();
// The plugin of that name, or an absent channel.
PluginChannel pluginChannel(const QString& name);

}  // namespace quorvex
