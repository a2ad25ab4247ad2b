// What the runner offers the app library it loads: the window, the entry
// arguments and the platform plugins as in-process method channels (method
// name plus a QVariant argument, the shapes the standard method codec
// carries: null, bool, numbers, text, lists and maps). Header only, no
// QObject, so the app needs no symbol of the runner executable: calls go
// through the vtables of objects the runner made.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

class QWidget;

namespace quorvex {

struct ChannelReply {
  enum class Status { success, error, notImplemented };
  Status status = Status::success;
  QVariant result;
  QString errorCode;
  QString errorMessage;

  static ChannelReply success(QVariant value = {}) { return {Status::success, std::move(value), {}, {}}; }
  static ChannelReply error(QString code, QString message) { return {Status::error, {}, std::move(code), std::move(message)}; }
  static ChannelReply notImplemented() { return {Status::notImplemented, {}, {}, {}}; }
};

using ChannelReplyHandler = std::function<void(ChannelReply)>;
// A call from the plugin to the app (events such as "onEvent" or "onAppLink").
using ChannelCallHandler = std::function<void(const QString& method, const QVariant& arguments)>;

class PlatformChannel {
 public:
  virtual ~PlatformChannel() = default;
  virtual QString name() const = 0;
  // App to plugin. The reply may come later, always on the UI thread.
  virtual void invoke(const QString& method, const QVariant& arguments, ChannelReplyHandler reply) = 0;
  // Plugin to app; one handler per channel, an empty one removes it.
  virtual void setCallHandler(ChannelCallHandler handler) = 0;
};

class AppHost {
 public:
  virtual ~AppHost() = default;
  // nullptr for a channel that is not registered.
  virtual PlatformChannel* channel(const QString& name) = 0;
  virtual QStringList channelNames() const = 0;
};

}  // namespace quorvex

// The app library's entry, "quorvex_app_main" in data/libapp.so. The runner
// calls it once, on the UI thread, before its event loop starts; the app
// schedules its work on that loop. A non-zero result makes the runner exit 1.
struct QuorvexAppEntry {
  std::uint32_t structSize;    // sizeof(QuorvexAppEntry), so the struct may grow
  QWidget* window;             // the hidden top-level window "Quorvex_Vimo"
  QWidget* view;               // its content area, where the app builds its UI
  int argc;                    // entry arguments, UTF-8, without the program path
  const char* const* argv;
  quorvex::AppHost* host;      // the platform plugins
};

using QuorvexAppMain = int (*)(const QuorvexAppEntry* entry);
inline constexpr const char* quorvexAppMainSymbol = "quorvex_app_main";
