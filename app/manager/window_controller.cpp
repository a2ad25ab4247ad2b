#include "app/manager/window_controller.h"

#include "app/common/common_print.h"
#include "app/models/enums.h"

#include <QVariantMap>

#include <cmath>

namespace quorvex {
namespace {

Window*& windowRef() {
  static Window* w = nullptr;
  return w;
}

std::optional<double> number(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<Size2> sizeOf(const QVariant& v) {
  const QVariantMap m = v.toMap();
  auto w = number(m.value("width")), h = number(m.value("height"));
  if (!w || !h) return std::nullopt;
  return Size2{*w, *h};
}

std::optional<Point2> pointOf(const QVariant& v) {
  const QVariantMap m = v.toMap();
  auto x = number(m.value("dx")), y = number(m.value("dy"));
  if (!x || !y) return std::nullopt;
  return Point2{*x, *y};
}

Display displayOf(const QVariant& v) {
  const QVariantMap m = v.toMap();
  Display d;
  d.size = sizeOf(m.value("size")).value_or(Size2{});
  d.visiblePosition = pointOf(m.value("visiblePosition"));
  d.visibleSize = sizeOf(m.value("visibleSize"));
  d.scaleFactor = number(m.value("scaleFactor"));
  return d;
}

bool contains(double left, double top, double right, double bottom, Point2 p) {
  return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

}  // namespace

std::string toString(WindowEffect effect) {
  switch (effect) {
    case WindowEffect::none: return "none";
    case WindowEffect::mica: return "mica";
    case WindowEffect::blur: return "blur";
  }
  return "none";
}

Size2 windowSizeOf(const WindowProps& props) {
  if (auto s = savedSize(props)) return {s->width, s->height};
  return kWindowSizeCap;
}

Size2 fittedWindowSize(Size2 display) {
  return {std::min(kWindowSizeCap.width, 0.9 * display.width), std::min(kWindowSizeCap.height, 0.9 * display.height)};
}

std::optional<Point2> restoredWindowPosition(const WindowProps& props, const std::vector<Display>& displays,
                                             double presentScale) {
  if (!props.left || !props.top) return std::nullopt;
  const double s = props.scale.value_or(presentScale);
  const Size2 size = windowSizeOf(props);
  const Point2 topLeft{*props.left * s, *props.top * s};
  const Point2 bottomRight{topLeft.x + size.width * s, topLeft.y + size.height * s};
  for (const Display& d : displays) {
    if (!d.visiblePosition) continue;
    const double f = d.scaleFactor.value_or(1.0);
    const double left = d.visiblePosition->x * f, top = d.visiblePosition->y * f;
    const double right = left + d.size.width * f, bottom = top + d.size.height * f;
    if (contains(left, top, right, bottom, topLeft) || contains(left, top, right, bottom, bottomRight))
      return Point2{topLeft.x / presentScale, topLeft.y / presentScale};
  }
  return std::nullopt;
}

// ---- visibility ---------------------------------------------------------------

Task<void> WindowVisibilityController::enqueue(std::function<Task<void>()> operation) {
  Completer<void> result;
  const std::uint64_t id = ++tailId_;
  auto previous = tail_;
  // The tail never fails: later operations run whatever this one does.
  auto run = [](std::optional<Task<void>> before, std::function<Task<void>()> op, Completer<void> out) -> Task<void> {
    if (before) {
      try {
        co_await *before;
      } catch (...) {
      }
    }
    try {
      auto step = op();
      co_await step;
      out.complete();
    } catch (...) {
      out.completeError(std::current_exception());
    }
  };
  tail_ = tasks_.start([&] { return run(std::move(previous), std::move(operation), result); });
  tail_->then(tasks_.guard([this, id](const Task<void>&) {
    if (tailId_ == id) tail_.reset();
  }));
  co_await result.task();
}

Task<void> WindowVisibilityController::showSteps() {
  auto s = ops_.show();
  co_await s;
  auto r = ops_.report(false);
  co_await r;
}

Task<void> WindowVisibilityController::hideSteps() {
  auto h = ops_.hide();
  co_await h;
  auto r = ops_.report(true);
  co_await r;
}

Task<void> WindowVisibilityController::show() {
  auto t = enqueue([this] { return showSteps(); });
  co_await t;
}

Task<void> WindowVisibilityController::hide() {
  auto t = enqueue([this] { return hideSteps(); });
  co_await t;
}

Task<void> WindowVisibilityController::toggle() {
  auto t = enqueue([this]() -> Task<void> {
    auto q = ops_.isVisible();
    const bool visible = co_await q;
    auto step = visible ? hideSteps() : showSteps();
    co_await step;
  });
  co_await t;
}

// ---- window -------------------------------------------------------------------

Window::Window(PluginChannel window, PluginChannel screens, std::function<void()> registerScheme)
    : window_(window),
      screens_(screens),
      registerScheme_(std::move(registerScheme)),
      desktop_(window, screens) {}

WindowVisibilityController& Window::visibility() {
  if (!visibility_) {
    WindowVisibilityController::Operations ops;
    ops.show = [this]() -> Task<void> {
      auto s = window_.invoke("show", QVariantMap{{"inactive", false}});
      co_await s;
      auto f = window_.invoke("focus");
      co_await f;
    };
    ops.hide = [this]() -> Task<void> {
      auto h = window_.invoke("hide");
      co_await h;
    };
    ops.isVisible = [this]() -> Task<bool> {
      auto v = window_.invokeValue("isVisible");
      co_return (co_await v).toBool();
    };
    ops.report = [this](bool hidden) -> Task<void> {
      auto r = window_.invoke("setSkipTaskbar", QVariantMap{{"value", hidden}});
      co_await r;
    };
    visibility_.emplace(std::move(ops));
  }
  return *visibility_;
}

Task<void> Window::init(WindowProps props) {
  if (registerScheme_) registerScheme_();
  auto ensure = window_.invoke("ensureInitialized");
  co_await ensure;
  initialized_ = true;
  auto style = window_.invoke("setTitleBarStyle", QVariantMap{{"style", "hidden"}, {"windowButtonVisibility", true}});
  co_await style;
  Size2 size;
  if (auto saved = savedSize(props)) {
    size = {saved->width, saved->height};
  } else {
    auto d = defaultSize();
    size = co_await d;
  }
  auto bounds = window_.invoke("setBounds", QVariantMap{{"width", size.width}, {"height", size.height}});
  co_await bounds;
  auto minimum = window_.invoke("setMinimumSize",
                                QVariantMap{{"width", kWindowMinimumSize.width}, {"height", kWindowMinimumSize.height}});
  co_await minimum;
  auto position = windowPosition(props);
  co_await position;
  // Over the normal geometry just set, so that restoring returns to it.
  if (props.maximized) {
    auto maximize = window_.invoke("maximize");
    co_await maximize;
  }
  auto prevent = window_.invoke("setPreventClose", QVariantMap{{"value", true}});
  co_await prevent;
}

Task<Size2> Window::defaultSize() {
  try {
    auto p = screens_.invokeValue("getPrimaryDisplay");
    const Display primary = displayOf(co_await p);
    co_return fittedWindowSize(primary.visibleSize.value_or(primary.size));
  } catch (const std::exception&) {
    co_return kWindowSizeCap;
  }
}

Task<std::vector<Display>> Window::displays() {
  auto all = screens_.invokeValue("getAllDisplays");
  const QVariant answer = co_await all;
  std::vector<Display> out;
  for (const QVariant& d : answer.toMap().value("displays").toList()) out.push_back(displayOf(d));
  co_return out;
}

Task<void> Window::windowPosition(WindowProps props) {
  if (!initialized_) co_return;
  std::optional<Point2> restored;
  if (props.left && props.top) {
    auto list = displays();
    const auto all = co_await list;
    restored = restoredWindowPosition(props, all, windowScale());
  }
  if (!restored) {
    auto c = desktop_.setAlignment();
    co_await c;
    co_return;
  }
  auto move = window_.invoke("setBounds", QVariantMap{{"x", restored->x}, {"y", restored->y}});
  co_await move;
}

Task<void> Window::close() {
  auto c = window_.invoke("close");
  co_await c;
}

Task<void> Window::showInitFailure(std::function<void()> onTerminate) {
  struct CloseEnds final : WindowListener {
    explicit CloseEnds(std::function<void()> f) : end(std::move(f)) {}
    void onWindowClose() override {
      if (end) end();
    }
    std::function<void()> end;
  };
  if (!initFailureListener_) {
    initFailureListener_ = std::make_unique<CloseEnds>(std::move(onTerminate));
    desktop_.addListener(initFailureListener_.get());
  }
  try {
    auto ensure = window_.invoke("ensureInitialized");
    co_await ensure;
    auto prevent = window_.invoke("setPreventClose", QVariantMap{{"value", true}});
    co_await prevent;
    auto style = window_.invoke("setTitleBarStyle", QVariantMap{{"style", "normal"}, {"windowButtonVisibility", true}});
    co_await style;
    auto visibleCall = window_.invokeValue("isVisible");
    if ((co_await visibleCall).toBool()) co_return;
    auto size = window_.invoke("setBounds", QVariantMap{{"width", 680.0}, {"height", 580.0}});
    co_await size;
    auto c = desktop_.setAlignment();
    co_await c;
    auto s = window_.invoke("show", QVariantMap{{"inactive", false}});
    co_await s;
    auto f = window_.invoke("focus");
    co_await f;
  } catch (const std::exception& e) {
    commonPrint().log(std::string("show init failure window failed ") + e.what(), LogLevel::warning);
  }
}

Task<WindowEffect> Window::resolveBlurEffect() {
  if (effect_) co_return *effect_;
  const WindowEffect candidates[] = {WindowEffect::mica, WindowEffect::blur};
  for (WindowEffect e : candidates) {
    auto q = window_.invokeValue("isEffectSupported", QVariantMap{{"effect", QString::fromStdString(toString(e))}});
    if ((co_await q).toBool()) {
      effect_ = e;
      co_return e;
    }
  }
  co_return WindowEffect::none;
}

Task<std::optional<double>> Window::setBlur(bool dark, bool enabled, std::uint32_t tintArgb) {
  WindowEffect effect = WindowEffect::none;
  if (enabled) {
    auto r = resolveBlurEffect();
    effect = co_await r;
  }
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(kBlurredTintAlpha * 255));
  const std::uint32_t tint = (alpha << 24) | (tintArgb & 0x00FFFFFFu);
  auto set = desktop_.setEffect(toString(effect), tint, dark);
  co_await set;
  if (effect == WindowEffect::none) co_return std::nullopt;
  co_return kBlurredTintAlpha;
}

Task<std::optional<WindowProps>> Window::captureNormalGeometry(WindowProps props) {
  auto maximized = window_.invokeValue("isMaximized");
  auto fullScreen = window_.invokeValue("isFullScreen");
  auto minimized = window_.invokeValue("isMinimized");
  const bool a = (co_await maximized).toBool();
  const bool b = (co_await fullScreen).toBool();
  const bool c = (co_await minimized).toBool();
  if (a || b || c) co_return std::nullopt;
  auto boundsCall = window_.invokeValue("getBounds");
  const QVariantMap bounds = (co_await boundsCall).toMap();
  const auto w = number(bounds.value("width")), h = number(bounds.value("height"));
  if (!w || !h || !std::isfinite(*w) || !std::isfinite(*h) || *w <= 0 || *h <= 0) co_return std::nullopt;
  props.width = *w;
  props.height = *h;
  const auto x = number(bounds.value("x")), y = number(bounds.value("y"));
  if (x && y && std::isfinite(*x) && std::isfinite(*y) && initialized_) {
    props.left = *x;
    props.top = *y;
    props.scale = windowScale();
  }
  co_return props;
}

Window* window() { return windowRef(); }
void setWindow(Window* w) { windowRef() = w; }

}  // namespace quorvex
