/*
 * Answers the app's calls to the desktop through named channels, and sends desktop events back the
 * other way. The constructor registers the channels, each a table of methods; invoke() looks a
 * method up, runs it and turns a standard exception into an error reply. Events such as links,
 * network changes, tray clicks and window changes travel through callApp() to the handler the app
 * has set, if there is one. Handlers keep references to their channel, so the channels must stay
 * at fixed addresses for as long as those handlers can run. The destructor therefore detaches the
 * window's callback before the channels go.
 */
#include "runner/platform_plugins.h"

#include "runner/entry_arguments.h"
#include "runner/runner_window.h"

#include "platform/desktop_theme.h"
#include "platform/link_watch.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "platform/wifi.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QGuiApplication>
#include <QMenu>
#include <QNetworkInformation>
#include <QThreadPool>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quorvex::runner {
namespace {


QVariantMap argumentMap(const QVariant& arguments) { return arguments.toMap(); }

// A number from the codec may arrive as int, double or qlonglong.
std::optional<double> numberArgument(const QVariantMap& map, const char* key) {
  const auto it = map.find(QString::fromLatin1(key));
  // Missing, null and non-numeric values all give nullopt, so a caller can tell "not given" from
  // zero.
  if (it == map.end() || it->isNull()) return std::nullopt;
  bool ok = false;
  const double v = it->toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

QVariantMap pointMap(QPointF p) { return {{"dx", p.x()}, {"dy", p.y()}}; }
QVariantMap sizeMap(QSizeF s) { return {{"width", s.width()}, {"height", s.height()}}; }

QVariantMap displayMap(const QScreen* screen) {
  // The full area gives the size, while the available area, which leaves out panels and docks,
  // gives the visible position and size.
  const QRect full = screen->geometry();
  const QRect visible = screen->availableGeometry();
  return {{"id", screen->name()},
          {"name", screen->name()},
          {"size", sizeMap(full.size())},
          {"visiblePosition", pointMap(visible.topLeft())},
          {"visibleSize", sizeMap(visible.size())},
          {"scaleFactor", screen->devicePixelRatio()}};
}

// The icon file, or where the package lacks it, a dot in the status's colour
// (status_1 stopped, _2 running, _3 TUN, _4 safe mode).
QIcon trayIcon(const QString& path) {
  if (QFile::exists(path)) {
    QIcon icon(path);
    // A file can exist and still not decode as an image; such an icon has no sizes, and the dot is
    // drawn instead.
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
  }
  static const QColor colours[] = {QColor(0x8e, 0x8e, 0x93), QColor(0x00, 0x7a, 0xff), QColor(0x34, 0xc7, 0x59),
                                   QColor(0xff, 0x95, 0x00)};
  const QString base = QFileInfo(path).completeBaseName();
  // The number after the last underscore picks the colour: "status_3.png" gives 3 and so
  // colours[2]. A name without a number reads as 0 and is raised to 1, and one above 4 is lowered
  // to 4, which keeps the index inside the array.
  const int n = std::clamp(base.section(QLatin1Char('_'), -1).toInt(), 1, 4);
  QPixmap dot(32, 32);
  dot.fill(Qt::transparent);
  QPainter p(&dot);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colours[n - 1]);
  p.drawEllipse(QRectF(2, 2, 28, 28));
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  return QIcon(dot);
}

}  // namespace

void MethodChannel::invoke(const QString& method, const QVariant& arguments, ChannelReplyHandler reply) {
  // With an empty reply replaced by one that does nothing, the methods can call it without a
  // check.
  if (!reply) reply = [](ChannelReply) {};
  const auto it = methods_.find(method);
  if (it == methods_.end()) {
    reply(ChannelReply::notImplemented());
    return;
  }
  try {
    // A method may answer before it returns or keep a copy of the reply and answer later, as
    // getSsid does. An exception thrown after it has returned, for example on another thread, does
    // not reach the catch below.
    it->second(arguments, reply);
  } catch (const std::exception& e) {
    reply(ChannelReply::error(QStringLiteral("error"), QString::fromUtf8(e.what())));
  }
}

void MethodChannel::callApp(const QString& method, const QVariant& arguments) const {
  // Without a handler the event is dropped, not queued. State the app may need later must be kept
  // elsewhere, as deliverLink does with latestLink_.
  if (handler_) handler_(method, arguments);
}

const QStringList& PlatformPlugins::pluginNames() {
  // These are the names the constructor registers, in the same order. A plugin added in one place
  // has to be added in the other for the two to agree.
  static const QStringList names{"app_links", "connectivity", "dynamic_color", "file_selector", "proxy",
                                 "screen_retriever", "tray", "url_launcher", "wifi_ssid", "window"};
  return names;
}

// The icon and its menu live together here because QSystemTrayIcon does not take ownership of its
// context menu. Both stay null until the first successful "show".
struct PlatformPlugins::TrayState {
  std::unique_ptr<QSystemTrayIcon> icon;
  std::unique_ptr<QMenu> menu;
};

PlatformPlugins::PlatformPlugins(RunnerWindow* window, const std::vector<std::string>& entryArguments, QObject* parent)
    : QObject(parent), window_(window), tray_(std::make_unique<TrayState>()) {
  // By the time the constructor returns every channel exists, which deliverLink relies on: it uses
  // the result of channel() without a null check.
  registerAppLinks(entryArguments);
  registerConnectivity();
  registerDynamicColor();
  registerFileSelector();
  registerProxy();
  registerScreenRetriever();
  registerTray();
  registerUrlLauncher();
  registerWifiSsid();
  registerWindow();
}

PlatformPlugins::~PlatformPlugins() {
  // The window's callback refers to the "window" channel, which is destroyed with this object. A
  // window that lives longer would otherwise call into freed memory.
  if (window_) window_->onWindowEvent = nullptr;
  // The notifier goes before its descriptor is closed, so that Qt never watches a closed or reused
  // descriptor.
  delete linkNotifier_;
  platform::closeLinkWatch(linkWatch_);
}

MethodChannel& PlatformPlugins::add(const QString& name) {
  // Each channel has its own allocation, so the reference returned here stays valid when the
  // vector grows with later channels. The lambdas that capture `&c` depend on that.
  channels_.push_back(std::make_unique<MethodChannel>(name));
  return *channels_.back();
}

PlatformChannel* PlatformPlugins::channel(const QString& name) {
  for (auto& c : channels_)
    if (c->name() == name) return c.get();
  return nullptr;
}

QStringList PlatformPlugins::channelNames() const {
  QStringList out;
  for (const auto& c : channels_) out << c->name();
  return out;
}

bool PlatformPlugins::requestTermination() {
  // The downcast holds because add() creates its channels as MethodChannel.
  auto* window = static_cast<MethodChannel*>(channel(QStringLiteral("window")));
  // False tells the caller that nobody was asked, so no answer from the app is to be expected.
  // True means that the request was sent, not that the app agreed to end.
  if (!window || !window->appListens()) return false;
  window->callApp(QStringLiteral("onEvent"), QVariantMap{{"name", QStringLiteral("should-terminate")}});
  return true;
}

void PlatformPlugins::deliverLink(const QString& link) {
  // Stored before the event goes out: an app that has no handler yet, or that asks from within its
  // handler, gets this link from getLatestLink. The initial link is left as it was.
  latestLink_ = link;
  static_cast<MethodChannel*>(channel(QStringLiteral("app_links")))->callApp(QStringLiteral("onAppLink"), link);
}

void PlatformPlugins::registerAppLinks(const std::vector<std::string>& entryArguments) {
  initialLink_ = linkFromArguments(entryArguments);
  // Until another link arrives, both queries give the link of the command line, or null if there
  // was none.
  latestLink_ = initialLink_;
  auto& c = add(QStringLiteral("app_links"));
  c.addMethod("getInitialLink", [this](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success(initialLink_ ? QVariant(*initialLink_) : QVariant()));
  });
  c.addMethod("getLatestLink", [this](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success(latestLink_ ? QVariant(*latestLink_) : QVariant()));
  });
}

// Lists the kinds of the interfaces whose operstate is "up", each kind once, and "none" when there
// are none. QDir sorts by name, so the same interfaces give the same list and callers can compare
// two results directly. With eth0, eth1 and wlan0 up the result is "ethernet", "wifi".
QStringList currentConnectivity() {
  QStringList kinds;
  const QDir net(QStringLiteral("/sys/class/net"));
  for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    if (name == QLatin1String("lo")) continue;
    QFile state(net.filePath(name + QStringLiteral("/operstate")));
    if (!state.open(QIODevice::ReadOnly) || state.readAll().trimmed() != "up") continue;
    // The "wireless" entry is tested first and wins over the name. Whatever is neither wireless
    // nor named tun* or wg* counts as ethernet, bridges and other virtual interfaces included.
    const QString kind = QFile::exists(net.filePath(name + QStringLiteral("/wireless"))) ? QStringLiteral("wifi")
                         : name.startsWith(QLatin1String("tun")) || name.startsWith(QLatin1String("wg"))
                             ? QStringLiteral("vpn")
                             : QStringLiteral("ethernet");
    if (!kinds.contains(kind)) kinds << kind;
  }
  if (kinds.isEmpty()) kinds << QStringLiteral("none");
  return kinds;
}

void PlatformPlugins::registerConnectivity() {
  auto& c = add(QStringLiteral("connectivity"));
  c.addMethod("check", [](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success(QVariant(currentConnectivity())));
  });
  // The starting state is recorded here, so the first report is sent for a difference from it and
  // not for the state itself.
  lastConnectivity_ = currentConnectivity();
  // The sources below tell that something may have changed, not what. This reads the state again
  // and stays silent when the list is equal, so a burst of kernel messages for one change does not
  // become a burst of events.
  auto report = [this, &c] {
    const QStringList now = currentConnectivity();
    if (now == lastConnectivity_) return;
    lastConnectivity_ = now;
    c.callApp(QStringLiteral("onConnectivityChanged"), QVariant(now));
  };
  // The timer is a child of this object and ends with it. A change is noticed after up to three
  // seconds this way.
  auto poll = [this, report] {
    auto* timer = new QTimer(this);
    timer->setInterval(3000);
    connect(timer, &QTimer::timeout, this, report);
    timer->start();
  };
  // The kernel tells of interfaces going up or down as it happens. Qt's
  // network information would too, but it loads every back end it has at
  // the start (GLib's GIO and its libraries with one), for a window that
  // holds them to the end; it serves where there is no such socket, and
  // without a back end either the interfaces are polled.
  linkWatch_ = platform::openLinkWatch();
  if (linkWatch_ >= 0) {
    linkNotifier_ = new QSocketNotifier(static_cast<qintptr>(linkWatch_), QSocketNotifier::Read, this);
    connect(linkNotifier_, &QSocketNotifier::activated, this, [this, report, poll] {
      // The pending messages must be read, or the notifier would fire again at once for the same
      // data. When reading fails, the socket is given up for good and polling takes over.
      if (!platform::drainLinkWatch(linkWatch_)) {
        linkNotifier_->setEnabled(false);
        // Deleted later because this code runs inside the notifier's own signal; a direct delete
        // would destroy the sender and this lambda while both are in use. It is disabled first so
        // that it no longer watches the descriptor closed below.
        linkNotifier_->deleteLater();
        linkNotifier_ = nullptr;
        platform::closeLinkWatch(linkWatch_);
        // Marks the descriptor as gone, so the destructor does not pass on the old number, which
        // may by then belong to another file.
        linkWatch_ = -1;
        poll();
      }
      // Also runs after the switch to polling, so the change that came with the failure need not
      // wait for the first tick.
      report();
    });
  } else if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
  } else {
    poll();
  }
}

void PlatformPlugins::registerDynamicColor() {
  auto& c = add(QStringLiteral("dynamic_color"));
  // The desktop gives no tonal palette: the app falls back to its own seeds.
  c.addMethod("getCorePalette", [](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success());
  });
  // The desktop's accent (DWM on Windows, the desktop settings here), as ARGB; none when unset.
  c.addMethod("getAccentColor", [](const QVariant&, const ChannelReplyHandler& reply) {
    const auto argb = platform::systemAccentColor();
    // Widened to 64 bits because an opaque colour does not fit a signed 32-bit number: 0xff007aff
    // is 4278221567.
    reply(argb ? ChannelReply::success(QVariant(static_cast<qlonglong>(*argb))) : ChannelReply::success());
  });
}

void PlatformPlugins::registerFileSelector() {
  auto& c = add(QStringLiteral("file_selector"));
  // Builds Qt's filter text from the type groups. A group labelled "Config" with the extensions
  // "yaml" and "yml" becomes "Config (*.yaml *.yml)", and groups are joined by ";;". A group
  // without extensions is left out, and with no groups at all the text is empty, which Qt takes as
  // no filter.
  auto filterOf = [](const QVariantMap& args) {
    QStringList filters;
    for (const QVariant& g : args.value(QStringLiteral("acceptedTypeGroups")).toList()) {
      const QVariantMap group = g.toMap();
      QStringList patterns;
      for (const QVariant& ext : group.value(QStringLiteral("extensions")).toList())
        patterns << QStringLiteral("*.") + ext.toString();
      if (!patterns.isEmpty())
        filters << group.value(QStringLiteral("label")).toString() + QStringLiteral(" (") + patterns.join(' ') + ')';
    }
    return filters.join(QStringLiteral(";;"));
  };
  c.addMethod("openFile", [this, filterOf](const QVariant& a, const ChannelReplyHandler& reply) {
    const QVariantMap args = argumentMap(a);
    // The static dialogs return when the user is done, running an event loop of their own
    // meanwhile, so other events and calls can arrive before this reply. The button text serves as
    // the dialog's title. A cancelled dialog gives an empty path, answered as null.
    const QString path = QFileDialog::getOpenFileName(window_, args.value("confirmButtonText").toString(),
                                                      args.value("initialDirectory").toString(), filterOf(args));
    reply(ChannelReply::success(path.isEmpty() ? QVariant() : QVariant(path)));
  });
  c.addMethod("openFiles", [this, filterOf](const QVariant& a, const ChannelReplyHandler& reply) {
    const QVariantMap args = argumentMap(a);
    const QStringList paths = QFileDialog::getOpenFileNames(window_, args.value("confirmButtonText").toString(),
                                                            args.value("initialDirectory").toString(), filterOf(args));
    // Here a cancelled dialog is an empty list, not null.
    reply(ChannelReply::success(QVariant(paths)));
  });
  c.addMethod("getSavePath", [this, filterOf](const QVariant& a, const ChannelReplyHandler& reply) {
    const QVariantMap args = argumentMap(a);
    // Qt takes the folder and the proposed name as one path; an absolute suggested name replaces
    // the folder.
    const QString start = QDir(args.value("initialDirectory").toString()).filePath(args.value("suggestedName").toString());
    const QString path = QFileDialog::getSaveFileName(window_, args.value("confirmButtonText").toString(), start, filterOf(args));
    reply(ChannelReply::success(path.isEmpty() ? QVariant() : QVariant(path)));
  });
  c.addMethod("getDirectoryPath", [this](const QVariant& a, const ChannelReplyHandler& reply) {
    const QVariantMap args = argumentMap(a);
    const QString path = QFileDialog::getExistingDirectory(window_, args.value("confirmButtonText").toString(),
                                                           args.value("initialDirectory").toString());
    reply(ChannelReply::success(path.isEmpty() ? QVariant() : QVariant(path)));
  });
}

void PlatformPlugins::registerProxy() {
  auto& c = add(QStringLiteral("proxy"));
  c.addMethod("StartProxy", [](const QVariant& a, const ChannelReplyHandler& reply) {
    const QVariantMap args = argumentMap(a);
    bool ok = false;
    const int port = args.value(QStringLiteral("port")).toInt(&ok);
    // A port that is missing, not a number or out of range is answered with false, and the
    // system's settings are not touched. Failures further down give false as well, with the reason
    // on stderr.
    if (!ok || port < 1 || port > 65535) {
      reply(ChannelReply::success(false));
      return;
    }
    platform::SystemProxySettings settings;
    settings.port = port;
    for (const QVariant& d : args.value(QStringLiteral("bypassDomain")).toList())
      settings.bypass.push_back(d.toString().toStdString());
    const auto done = platform::setSystemProxy(settings);
    if (!done) std::fprintf(stderr, "system proxy not set: %s\n", done.error().text().c_str());
    reply(ChannelReply::success(static_cast<bool>(done)));
  });
  c.addMethod("StopProxy", [](const QVariant&, const ChannelReplyHandler& reply) {
    const auto done = platform::clearSystemProxy();
    if (!done) std::fprintf(stderr, "system proxy not cleared: %s\n", done.error().text().c_str());
    reply(ChannelReply::success(static_cast<bool>(done)));
  });
}

void PlatformPlugins::registerScreenRetriever() {
  auto& c = add(QStringLiteral("screen_retriever"));
  c.addMethod("getPrimaryDisplay", [](const QVariant&, const ChannelReplyHandler& reply) {
    // There may be no screen, for instance while the last monitor is unplugged, so the pointer is
    // checked before displayMap reads it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    reply(screen ? ChannelReply::success(displayMap(screen))
                 : ChannelReply::error(QStringLiteral("no_display"), QStringLiteral("no display")));
  });
  c.addMethod("getAllDisplays", [](const QVariant&, const ChannelReplyHandler& reply) {
    QVariantList displays;
    for (const QScreen* s : QGuiApplication::screens()) displays << displayMap(s);
    reply(ChannelReply::success(QVariantMap{{"displays", displays}}));
  });
  c.addMethod("getCursorScreenPoint", [](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success(pointMap(QCursor::pos())));
  });
}

void PlatformPlugins::registerTray() {
  auto& c = add(QStringLiteral("tray"));
  c.addMethod("show", [this, &c](const QVariant& a, const ChannelReplyHandler& reply) {
    // No tray on this desktop: "not shown", never an error.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
      reply(ChannelReply::success(false));
      return;
    }
    const QVariantMap args = argumentMap(a);
    // The icon is created and connected once. Later "show" calls update the same icon, so a click
    // is not reported twice.
    if (!tray_->icon) {
      tray_->icon = std::make_unique<QSystemTrayIcon>();
      connect(tray_->icon.get(), &QSystemTrayIcon::activated, this, [&c](QSystemTrayIcon::ActivationReason why) {
        c.callApp(why == QSystemTrayIcon::Context ? QStringLiteral("onMenuRequested") : QStringLiteral("onIconActivated"));
      });
    }
    tray_->icon->setIcon(trayIcon(args.value("icon").toMap().value("path").toString()));
    tray_->icon->setToolTip(args.value("toolTip").toString());
    // The menu is built anew on each call from the list given. An entry is enabled unless it says
    // otherwise, and a checkbox without "checked" is unticked.
    auto menu = std::make_unique<QMenu>();
    for (const QVariant& v : args.value("menu").toList()) {
      const QVariantMap item = v.toMap();
      const QString type = item.value("type").toString();
      if (type == QLatin1String("separator")) {
        menu->addSeparator();
        continue;
      }
      QString label = item.value("label").toString();
      // Qt menus show the text after a tab in the shortcut column, which sets the detail apart
      // from the label.
      if (item.contains("detail")) label += QStringLiteral("\t") + item.value("detail").toString();
      QAction* action = menu->addAction(label);
      action->setEnabled(item.value("enabled", true).toBool());
      if (type == QLatin1String("checkbox")) {
        action->setCheckable(true);
        action->setChecked(item.value("checked").toBool());
      }
      const qlonglong id = item.value("id").toLongLong();
      // The id is copied into the lambda and handed back unchanged, so the app can match a click
      // to its entry. The connection ends with the action, which the menu owns.
      connect(action, &QAction::triggered, this, [&c, id] {
        c.callApp(QStringLiteral("onMenuItemSelected"), QVariantMap{{"id", id}});
      });
    }
    // The icon gets the new menu before the next line frees the old one, so it is not left
    // pointing at a deleted menu.
    tray_->icon->setContextMenu(menu.get());
    tray_->menu = std::move(menu);
    tray_->icon->show();
    reply(ChannelReply::success(true));
  });
  c.addMethod("hide", [this](const QVariant&, const ChannelReplyHandler& reply) {
    // The icon and menu objects are kept, and a later "show" uses the icon again.
    if (tray_->icon) tray_->icon->hide();
    reply(ChannelReply::success());
  });
  c.addMethod("openMenu", [this](const QVariant&, const ChannelReplyHandler& reply) {
    // The desktop may already have opened it for the same click.
    if (tray_->menu && !tray_->menu->isVisible()) tray_->menu->popup(QCursor::pos());
    reply(ChannelReply::success());
  });
}

void PlatformPlugins::registerUrlLauncher() {
  auto& c = add(QStringLiteral("url_launcher"));
  c.addMethod("canLaunch", [](const QVariant& a, const ChannelReplyHandler& reply) {
    const QUrl url(argumentMap(a).value("url").toString());
    // Checks the form alone: a valid URL with a scheme is accepted whether or not a program is
    // installed for it. "launch" makes the same check and then reports whether the desktop took
    // the URL.
    reply(ChannelReply::success(url.isValid() && !url.scheme().isEmpty()));
  });
  c.addMethod("launch", [](const QVariant& a, const ChannelReplyHandler& reply) {
    const QUrl url(argumentMap(a).value("url").toString());
    reply(ChannelReply::success(url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url)));
  });
}

void PlatformPlugins::registerWifiSsid() {
  auto& c = add(QStringLiteral("wifi_ssid"));
  // The desktop asks no location permission for the network's name.
  c.addMethod("checkPermission", [](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success(0));
  });
  c.addMethod("requestPermission", [](const QVariant&, const ChannelReplyHandler& reply) {
    reply(ChannelReply::success(0));
  });
  // Read off the UI thread: the desktop's tool may take a moment.
  c.addMethod("getSsid", [](const QVariant&, const ChannelReplyHandler& reply) {
    // The reply is copied into the task, since this method has returned long before the task ends.
    // Nothing of the plugin object is captured.
    QThreadPool::globalInstance()->start([reply] {
      const auto ssid = platform::currentWifiSsid();
      // There are three outcomes: the lookup failed and gives an error, it found a name, or it
      // worked but there is no name, which is answered as null.
      ChannelReply answer =
          !ssid ? ChannelReply::error(QStringLiteral("wifi_unavailable"), QString::fromStdString(ssid.error().text()))
          : *ssid ? ChannelReply::success(QString::fromStdString(**ssid))
                  : ChannelReply::success();
      // The answer is queued to the application object and so runs on its thread; the reply is not
      // called from the pool thread.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [reply, answer] { reply(answer); }, Qt::QueuedConnection);
    });
  });
}

void PlatformPlugins::registerWindow() {
  auto& c = add(QStringLiteral("window"));
  RunnerWindow* w = window_;
  // Wraps a window action that has no result. The success reply comes after the body, so a body
  // that throws sends no success and invoke() answers with the error instead. `body` is copied
  // into the stored method because the helper itself is gone when the method runs.
  auto simple = [&c](const char* name, std::function<void(const QVariantMap&)> body) {
    c.addMethod(QString::fromLatin1(name), [body](const QVariant& a, const ChannelReplyHandler& reply) {
      body(argumentMap(a));
      reply(ChannelReply::success());
    });
  };
  // The same for a question without arguments: the body runs at each call, so the answer is the
  // state at that moment.
  auto query = [&c](const char* name, std::function<QVariant()> body) {
    c.addMethod(QString::fromLatin1(name), [body](const QVariant&, const ChannelReplyHandler& reply) {
      reply(ChannelReply::success(body()));
    });
  };
  auto flag = [](const QVariantMap& args) { return args.value(QStringLiteral("value")).toBool(); };

  simple("ensureInitialized", [](const QVariantMap&) {});
  simple("show", [w](const QVariantMap& args) {
    w->show();
    // With "inactive" set, the window appears without being raised or given the focus.
    if (!args.value("inactive").toBool()) {
      w->raise();
      w->activateWindow();
    }
  });
  simple("hide", [w](const QVariantMap&) { w->hide(); });
  simple("focus", [w](const QVariantMap&) {
    w->raise();
    w->activateWindow();
  });
  simple("close", [w](const QVariantMap&) { w->close(); });
  simple("minimize", [w](const QVariantMap&) { w->showMinimized(); });
  simple("maximize", [w](const QVariantMap&) { w->setMaximized(true); });
  simple("unmaximize", [w](const QVariantMap&) { w->setMaximized(false); });
  simple("startDragging", [w](const QVariantMap&) { w->startMove(); });
  simple("setFullScreen", [w, flag](const QVariantMap& args) {
    if (flag(args)) w->showFullScreen();
    else if (w->isFullScreen()) w->showNormal();
  });
  simple("setAlwaysOnTop", [w, flag](const QVariantMap& args) { w->setAlwaysOnTop(flag(args)); });
  // Kept as properties: this desktop has no taskbar switch or rounded corners to set.
  simple("setSkipTaskbar", [w, flag](const QVariantMap& args) { w->setProperty("quorvexSkipTaskbar", flag(args)); });
  simple("setRoundedCorners", [w, flag](const QVariantMap& args) { w->setProperty("quorvexRoundedCorners", flag(args)); });
  // "hidden": the app draws its own title bar, the system none.
  simple("setTitleBarStyle", [w](const QVariantMap& args) {
    const QString style = args.value(QStringLiteral("style")).toString();
    if (style == QLatin1String("hidden")) w->setFrameless(true);
    else if (style == QLatin1String("normal")) w->setFrameless(false);
    else throw std::invalid_argument("unknown title bar style: " + style.toStdString());
  });
  simple("setEffect", [w](const QVariantMap& args) { w->setProperty("quorvexEffect", args.value("effect")); });
  simple("setPreventClose", [w, flag](const QVariantMap& args) { w->setPreventClose(flag(args)); });
  simple("setMinimumSize", [w](const QVariantMap& args) {
    // A missing side counts as 0, which sets no lower limit in that direction.
    w->setMinimumSize(static_cast<int>(std::lround(numberArgument(args, "width").value_or(0))),
                      static_cast<int>(std::lround(numberArgument(args, "height").value_or(0))));
  });
  simple("setBounds", [w](const QVariantMap& args) {
    const auto x = numberArgument(args, "x"), y = numberArgument(args, "y");
    const auto width = numberArgument(args, "width"), height = numberArgument(args, "height");
    // Position and size are applied separately, each when both of its numbers are there: x, y and
    // width without height move the window but do not resize it. Fractions are rounded to the
    // nearest pixel, so 99.5 becomes 100.
    if (x && y) w->move(static_cast<int>(std::lround(*x)), static_cast<int>(std::lround(*y)));
    if (width && height) w->resize(static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height)));
  });
  c.addMethod("isEffectSupported", [](const QVariant& a, const ChannelReplyHandler& reply) {
    // Mica and blur need the Windows compositor.
    reply(ChannelReply::success(argumentMap(a).value("effect").toString() == QLatin1String("none")));
  });
  query("getBounds", [w] {
    const QRect g = w->geometry();
    return QVariant(QVariantMap{{"x", double(g.x())}, {"y", double(g.y())}, {"width", double(g.width())},
                                {"height", double(g.height())}});
  });
  query("isVisible", [w] { return QVariant(w->isVisible()); });
  query("isMaximized", [w] { return QVariant(w->isMaximized()); });
  query("isMinimized", [w] { return QVariant(w->isMinimized()); });
  query("isFullScreen", [w] { return QVariant(w->isFullScreen()); });
  // Reads the member at each call through `this`, so a value set after registration is seen.
  query("isReachableBySecondStart", [this] { return QVariant(secondStartsHandedOver_); });
  query("isAlwaysOnTop", [w] { return QVariant(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)); });

  // Forwards the window's events by name through the same "onEvent" that requestTermination uses.
  // The destructor clears this callback.
  w->onWindowEvent = [&c](const QString& name) { c.callApp(QStringLiteral("onEvent"), QVariantMap{{"name", name}}); };
}

}  // namespace quorvex::runner
