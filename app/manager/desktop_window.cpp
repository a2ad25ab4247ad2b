/*
 * Translates between the plugins' loosely typed QVariant maps and the app's types. Commands go out
 * on the window channel as coroutines that finish once the plugin has answered. Events come in
 * through the channel's call handler to dispatch, which finds the name in kEvents and calls the
 * matching method on the listeners. Centring chains getBounds, three questions to the screen
 * plugin, the arithmetic of centredWindowPosition and a setBounds that only moves the window.
 */
#include "app/manager/desktop_window.h"

#include "app/common/common_print.h"

#include <QVariantMap>

#include <algorithm>

namespace quorvex {

namespace {

// One row ties together an event, its name on the channel and the listener method it calls. The
// method pointers name the base class, but calls through them are virtual and reach the overrides.
struct EventName {
  WindowEvent event;
  const char* wire;
  void (WindowListener::*operation)();
};

// Rows must stay in the order of the WindowEvent enumerators, because dispatch uses the enumerator
// as an index: minimize is 7 and must be row 7. An event added or moved in one place has to be
// added or moved in the other.
constexpr EventName kEvents[] = {
    {WindowEvent::close, "close", &WindowListener::onWindowClose},
    {WindowEvent::focus, "focus", &WindowListener::onWindowFocus},
    {WindowEvent::blur, "blur", &WindowListener::onWindowBlur},
    {WindowEvent::show, "show", &WindowListener::onWindowShow},
    {WindowEvent::hide, "hide", &WindowListener::onWindowHide},
    {WindowEvent::maximize, "maximize", &WindowListener::onWindowMaximize},
    {WindowEvent::unmaximize, "unmaximize", &WindowListener::onWindowUnmaximize},
    {WindowEvent::minimize, "minimize", &WindowListener::onWindowMinimize},
    {WindowEvent::restore, "restore", &WindowListener::onWindowRestore},
    {WindowEvent::geometryChanged, "geometry-changed", &WindowListener::onWindowGeometryChanged},
    {WindowEvent::enterFullScreen, "enter-full-screen", &WindowListener::onWindowEnterFullScreen},
    {WindowEvent::leaveFullScreen, "leave-full-screen", &WindowListener::onWindowLeaveFullScreen},
    {WindowEvent::shouldTerminate, "should-terminate", &WindowListener::onWindowShouldTerminate},
    {WindowEvent::activate, "activate", &WindowListener::onWindowActivate},
};

std::optional<double> numberOf(const QVariant& v) {
  // Missing and null both give none, so callers can tell an absent number from a real 0.
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QSizeF> sizeOf(const QVariant& v) {
  // A value that is not a map turns into an empty one, so it ends as none like a map lacking
  // either side. Half a size is never returned.
  const QVariantMap m = v.toMap();
  auto w = numberOf(m.value("width")), h = numberOf(m.value("height"));
  if (!w || !h) return std::nullopt;
  return QSizeF(*w, *h);
}

std::optional<QPointF> pointOf(const QVariant& v) {
  const QVariantMap m = v.toMap();
  auto x = numberOf(m.value("dx")), y = numberOf(m.value("dy"));
  if (!x || !y) return std::nullopt;
  return QPointF(*x, *y);
}

// Accepts incomplete displays: the optional fields stay empty, and centredWindowPosition chooses
// the fallbacks.
DisplayInfo displayOf(const QVariant& v) {
  const QVariantMap m = v.toMap();
  DisplayInfo d;
  const QSizeF full = sizeOf(m.value("size")).value_or(QSizeF());
  d.width = full.width();
  d.height = full.height();
  d.visiblePosition = pointOf(m.value("visiblePosition"));
  d.visibleSize = sizeOf(m.value("visibleSize"));
  d.scaleFactor = numberOf(m.value("scaleFactor"));
  return d;
}

}  // namespace

std::optional<WindowEvent> windowEventFromWireName(const QString& name) {
  for (const auto& e : kEvents)
    if (name == QLatin1String(e.wire)) return e.event;
  return std::nullopt;
}

QString wireName(WindowEvent event) {
  for (const auto& e : kEvents)
    if (e.event == event) return QString::fromLatin1(e.wire);
  return {};
}

QPointF centredWindowPosition(QSizeF size, const DisplayInfo& primary, const std::vector<DisplayInfo>& displays,
                              QPointF pointer) {
  const DisplayInfo* target = &primary;
  for (const auto& d : displays) {
    // Without a position the display cannot be matched against the pointer.
    if (!d.visiblePosition) continue;
    const QRectF rect(*d.visiblePosition, QSizeF(d.width, d.height));
    if (rect.contains(pointer)) {
      target = &d;
      break;
    }
  }
  // Centres in the visible area where it is known, else in the full size. A visible area of 1920
  // by 1040 at (1920, 0) and a window of 800 by 600 give (1920 + 560, 0 + 220), that is (2480,
  // 220).
  const QSizeF area = target->visibleSize.value_or(QSizeF(target->width, target->height));
  const QPointF origin = target->visiblePosition.value_or(QPointF());
  return origin + QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

DesktopWindow::DesktopWindow(PluginChannel window, PluginChannel screens) : window_(window), screens_(screens) {
  // A channel without a raw one behind it gets no handler, so events then come only from direct
  // calls of dispatch.
  if (window_.raw()) {
    window_.raw()->setCallHandler(
        tasks_.guard([this](const QString& method, const QVariant& arguments) { dispatch(method, arguments); }));
  }
}

void DesktopWindow::addListener(WindowListener* listener) { listeners_.push_back(listener); }

void DesktopWindow::removeListener(WindowListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void DesktopWindow::dispatch(const QString& method, const QVariant& arguments) {
  // An unknown method is logged, whereas malformed arguments and unknown event names below are
  // dropped silently.
  if (method != QLatin1String("onEvent")) {
    logWarning(method.toStdString() + " is not an event");
    return;
  }
  if (arguments.typeId() != QMetaType::QVariantMap) return;
  const auto event = windowEventFromWireName(arguments.toMap().value("name").toString());
  if (!event) return;
  const auto op = kEvents[static_cast<int>(*event)].operation;
  // Listeners removed by an earlier one's reaction are skipped; added ones
  // hear from the next event on.
  const auto copy = listeners_;
  for (WindowListener* l : copy) {
    // The search is by pointer in the live list. A listener registered twice is called twice, and
    // still is if it removes one of its entries during the first call, since the other entry is
    // found.
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
    (l->*op)();
  }
}

Task<void> DesktopWindow::show() {
  auto call = window_.invoke("show", QVariantMap{{"inactive", false}});
  co_await call;
}

Task<void> DesktopWindow::hide() {
  auto call = window_.invoke("hide");
  co_await call;
}

Task<void> DesktopWindow::focus() {
  auto call = window_.invoke("focus");
  co_await call;
}

Task<void> DesktopWindow::close() {
  auto call = window_.invoke("close");
  co_await call;
}

Task<void> DesktopWindow::setRoundedCorners(bool value) {
  auto call = window_.invoke("setRoundedCorners", QVariantMap{{"value", value}});
  co_await call;
}

Task<void> DesktopWindow::setBounds(std::optional<QPointF> position, std::optional<QSizeF> size) {
  // Keys that are left out, not sent as zero, mark the part of the bounds this call does not set.
  QVariantMap args;
  if (position) {
    args.insert("x", position->x());
    args.insert("y", position->y());
  }
  if (size) {
    args.insert("width", size->width());
    args.insert("height", size->height());
  }
  auto call = window_.invoke("setBounds", args);
  co_await call;
}

Task<void> DesktopWindow::setEffect(const std::string& effect, std::uint32_t tintArgb, bool dark) {
  // The tint is widened to 64 bits so that it stays positive: 0xFF000000 is 4278190080, more than
  // a signed 32-bit integer holds.
  auto call = window_.invoke("setEffect", QVariantMap{{"effect", QString::fromStdString(effect)},
                                                       {"tint", static_cast<qlonglong>(tintArgb)},
                                                       {"brightness", dark ? "dark" : "light"}});
  co_await call;
}

Task<QRectF> DesktopWindow::getBounds() {
  auto call = window_.invokeValue("getBounds");
  const QVariantMap m = (co_await call).toMap();
  // A field that is missing or not a number counts as 0.
  const double x = numberOf(m.value("x")).value_or(0), y = numberOf(m.value("y")).value_or(0);
  const double w = numberOf(m.value("width")).value_or(0), h = numberOf(m.value("height")).value_or(0);
  co_return QRectF(x, y, w, h);
}

// Shared by the yes-or-no questions. An answer that is empty converts to false, while a failed
// call throws to the caller.
Task<bool> DesktopWindow::flag(const char* method) {
  auto call = window_.invokeValue(QString::fromLatin1(method));
  co_return (co_await call).toBool();
}

Task<bool> DesktopWindow::isVisible() { return flag("isVisible"); }
Task<bool> DesktopWindow::isMaximized() { return flag("isMaximized"); }
Task<bool> DesktopWindow::isMinimized() { return flag("isMinimized"); }
Task<bool> DesktopWindow::isFullScreen() { return flag("isFullScreen"); }

Task<bool> DesktopWindow::isReachableBySecondStart() {
  try {
    auto asking = flag("isReachableBySecondStart");
    co_return co_await asking;
  } catch (const TaskCancelled&) {
    // Cancellation must pass through; the handler below would otherwise turn it into an answer of
    // false and let the coroutine run on.
    throw;
  } catch (...) {
    co_return false;
  }
}

Task<QPointF> DesktopWindow::calcWindowPosition(QSizeF size) {
  auto primaryCall = screens_.invokeValue("getPrimaryDisplay");
  const DisplayInfo primary = displayOf(co_await primaryCall);
  auto allCall = screens_.invokeValue("getAllDisplays");
  const QVariant all = co_await allCall;
  std::vector<DisplayInfo> displays;
  // An answer without a list of displays leaves this empty, and the primary display is used.
  for (const QVariant& d : all.toMap().value("displays").toList()) displays.push_back(displayOf(d));
  auto pointerCall = screens_.invokeValue("getCursorScreenPoint");
  // An unknown pointer is placed far outside any real display, so that no rectangle holds it and
  // the primary display is chosen.
  const QPointF pointer = pointOf(co_await pointerCall).value_or(QPointF(-1e9, -1e9));
  co_return centredWindowPosition(size, primary, displays, pointer);
}

Task<void> DesktopWindow::setAlignment() {
  // The present size has to be known first, since the centred position depends on it.
  auto bounds = getBounds();
  const QRectF r = co_await bounds;
  auto position = calcWindowPosition(r.size());
  const QPointF p = co_await position;
  // No size is passed, so width and height are not sent.
  auto moving = setBounds(p, std::nullopt);
  co_await moving;
}

}  // namespace quorvex
