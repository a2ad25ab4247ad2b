#include "app/ui_toolkit/theme.h"

#include "app/ui_toolkit/ui_localizations.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace quorvex::ui {

Theme::Theme(QWidget* host, ThemePtr data) : Scope<ThemeData>(host, data ? std::move(data) : fallback()) {}

void Theme::setData(ThemePtr data) {
  if (!data) data = fallback();
  if (data == value()) return;
  std::vector<std::function<void(const ThemePtr&)>> calls;
  for (auto it = willChange_.begin(); it != willChange_.end();) {
    if (!it->second.guard) {
      it = willChange_.erase(it);
    } else {
      calls.push_back(it->second.fn);
      ++it;
    }
  }
  for (const auto& fn : calls) fn(data);
  setValue(std::move(data));
}

int Theme::addWillChangeListener(std::function<void(const ThemePtr& next)> fn, QObject* guard) {
  const int id = nextListener_++;
  willChange_[id] = Listener{std::move(fn), guard};
  return id;
}

void Theme::removeWillChangeListener(int id) { willChange_.erase(id); }

ThemePtr Theme::of(QWidget* context) {
  if (auto t = Scope<ThemeData>::of(context)) return t;
  return fallback();
}

ThemePtr Theme::peek(const QWidget* context) {
  if (auto t = Scope<ThemeData>::maybeOf(context)) return t;
  return fallback();
}

Brightness Theme::brightnessOf(QWidget* context) { return of(context)->brightness(); }

Theme* Theme::wrap(const QWidget* origin, QWidget* host) {
  auto* theme = new Theme(host, peek(origin));
  if (origin && nearest(origin)) {
    QPointer<Theme> self(theme);
    QPointer<const QWidget> from(origin);
    // The origin may go first; the watch ends with it.
    (void)Scope<ThemeData>::watch(const_cast<QWidget*>(origin), theme, [self, from] {
      if (self && from) self->setData(peek(from));
    });
  }
  return theme;
}

const ThemePtr& Theme::fallback() {
  // Keyed by platform; only Windows is ever asked for.
  static const ThemePtr windows = ThemeData::make();
  return windows;
}

ColorSchemePtr colorScheme(QWidget* context) { return Theme::of(context)->colorScheme(); }

void LookStamp::take(QWidget* context) {
  taken_ = true;
  theme_ = Theme::of(context);
  texts_ = Scope<UiLocalizations>::of(context);
}

bool LookStamp::stale(const QWidget* context) const {
  if (!taken_) return false;
  return Theme::peek(context) != theme_ || Scope<UiLocalizations>::maybeOf(context) != texts_;
}

}  // namespace quorvex::ui
