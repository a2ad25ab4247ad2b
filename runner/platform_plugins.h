// The ten platform plugins, registered in the runner's order as in-process
// method channels: app links, connectivity, dynamic colour, file selector,
// system proxy, screen retriever, tray, URL launcher, Wi-Fi name, window.
#pragma once

#include "host_api/host_api.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace quorvex::runner {

class RunnerWindow;

// A channel whose methods are plain functions; unknown methods answer
// "not implemented", as a missing handler does on a method channel.
class MethodChannel : public PlatformChannel {
 public:
  using Method = std::function<void(const QVariant& arguments, const ChannelReplyHandler& reply)>;

  explicit MethodChannel(QString name) : name_(std::move(name)) {}
  QString name() const override { return name_; }
  void invoke(const QString& method, const QVariant& arguments, ChannelReplyHandler reply) override;
  void setCallHandler(ChannelCallHandler handler) override { handler_ = std::move(handler); }

  void addMethod(const QString& method, Method body) { methods_[method] = std::move(body); }
  // Plugin to app; dropped while the app has no handler.
  void callApp(const QString& method, const QVariant& arguments = {}) const;
  bool appListens() const { return static_cast<bool>(handler_); }

 private:
  QString name_;
  std::map<QString, Method> methods_;
  ChannelCallHandler handler_;
};

class PlatformPlugins : public QObject, public AppHost {
  Q_OBJECT
 public:
  // The names, in registration order.
  static const QStringList& pluginNames();

  PlatformPlugins(RunnerWindow* window, const std::vector<std::string>& entryArguments, QObject* parent = nullptr);
  ~PlatformPlugins() override;

  PlatformChannel* channel(const QString& name) override;
  QStringList channelNames() const override;

  // A link handed over by a second start reaches the app-links stream.
  void deliverLink(const QString& link);
  // Tells the app the session should end ("should-terminate" on the window
  // channel); false when the app does not listen there.
  bool requestTermination();
  // Whether a later start of the program is handed over to this one (and
  // so can bring a hidden window back); the window channel answers it.
  void setSecondStartsHandedOver(bool handedOver) { secondStartsHandedOver_ = handedOver; }

 private:
  void registerAppLinks(const std::vector<std::string>& entryArguments);
  void registerConnectivity();
  void registerDynamicColor();
  void registerFileSelector();
  void registerProxy();
  void registerScreenRetriever();
  void registerTray();
  void registerUrlLauncher();
  void registerWifiSsid();
  void registerWindow();
  MethodChannel& add(const QString& name);

  // The runner ends the window before the plugins: it reads as null then.
  QPointer<RunnerWindow> window_;
  std::vector<std::unique_ptr<MethodChannel>> channels_;
  std::optional<QString> initialLink_;
  std::optional<QString> latestLink_;
  struct TrayState;
  std::unique_ptr<TrayState> tray_;
  QStringList lastConnectivity_;
  int linkWatch_ = -1;
  QSocketNotifier* linkNotifier_ = nullptr;
  bool secondStartsHandedOver_ = false;
};

// "ethernet", "wifi", ... of the network interfaces that are up; ["none"] without any.
QStringList currentConnectivity();

}  // namespace quorvex::runner
