#include "app/manager/plugin_channel.h"

#include <memory>

namespace quorvex {
namespace {
AppHost*& hostRef() {
  static AppHost* host = nullptr;
  return host;
}
}  // namespace

Task<QVariant> PluginChannel::invoke(QString method, QVariant arguments) {
  if (!channel_) throw PluginException("channel_missing", "no platform plugin for " + method.toStdString());
  Completer<QVariant> done;
  auto task = done.task();
  channel_->invoke(method, arguments, [done, method](ChannelReply reply) mutable {
    switch (reply.status) {
      case ChannelReply::Status::success:
        done.complete(reply.result);
        return;
      case ChannelReply::Status::notImplemented:
        done.completeError(std::make_exception_ptr(
            PluginException("not_implemented", "the plugin has no method " + method.toStdString())));
        return;
      case ChannelReply::Status::error:
        done.completeError(std::make_exception_ptr(
            PluginException(reply.errorCode.toStdString(), method.toStdString() + ": " + reply.errorMessage.toStdString())));
        return;
    }
  });
  co_return co_await task;
}

Task<QVariant> PluginChannel::invokeValue(QString method, QVariant arguments) {
  auto call = invoke(method, std::move(arguments));
  QVariant value = co_await call;
  if (value.isNull()) throw PluginException("bad_result", method.toStdString() + " answered null");
  co_return value;
}

void setAppHost(AppHost* host) { hostRef() = host; }
AppHost* appHost() { return hostRef(); }

PluginChannel pluginChannel(const QString& name) {
  return PluginChannel(hostRef() ? hostRef()->channel(name) : nullptr);
}

}  // namespace quorvex
