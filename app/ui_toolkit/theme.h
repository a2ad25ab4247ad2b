// Theme: the scope that carries a ThemeData to the widgets below its host.
// Dependants are told only when the theme is another object; a theme with
// the same looks but a new identity is a change.
#pragma once

#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme_data.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvex::ui {

class Theme : public Scope<ThemeData> {
 public:
  // Owned by `host`.
  Theme(QWidget* host, ThemePtr data);

  const ThemePtr& data() const { return value(); }
  // Tells the will-change listeners (while the old look is still on
  // screen), then the dependants. The same object again does nothing.
  void setData(ThemePtr data);

  // Runs before a new theme replaces the current one; gone with `guard`.
  int addWillChangeListener(std::function<void(const ThemePtr& next)> fn, QObject* guard);
  void removeWillChangeListener(int id);
  // For a will-change listener that keeps the old look over everything
  // until `uncovered` runs (a cross-fade's picture): the dependants then
  // hear of the change over the next frames, a few milliseconds of them a
  // frame, instead of all inside the call that changed it.
  void coverChange(std::function<void()> uncovered, QObject* guard);
  // Whether dependants have yet to hear of the current theme.
  bool settling() const { return !pending_.empty(); }
  // Tells every dependant still waiting, now.
  void settleNow();

  // The nearest theme, making `context` a dependant; the fallback theme when
  // none is above. Never null.
  static ThemePtr of(QWidget* context);
  // As `of`, without depending on it.
  static ThemePtr peek(const QWidget* context);
  static Brightness brightnessOf(QWidget* context);
  // Puts the theme in force at `origin` on `host` (content moved to an
  // overlay keeps the look of the place it came from, and follows it when
  // the theme there switches).
  static Theme* wrap(const QWidget* origin, QWidget* host);
  static Theme* nearestTheme(const QWidget* context) { return static_cast<Theme*>(nearest(context)); }

  // The theme used where none is above: Windows defaults, light scheme.
  static const ThemePtr& fallback();

 private:
  struct Listener {
    std::function<void(const ThemePtr&)> fn;
    QPointer<QObject> guard;
  };
  void scheduleTelling();
  void tellSome();
  void tellAll();
  // Tells waiting dependants, the innermost first, until none wait or the
  // deadline passes; false when one of them took this theme away.
  bool tellPending(std::optional<std::chrono::steady_clock::time_point> deadline);
  void uncover();

  std::map<int, Listener> willChange_;
  int nextListener_ = 1;
  std::vector<Call> pending_;  // the oldest last: told first
  struct Uncover {
    std::function<void()> fn;
    QPointer<QObject> guard;
  };
  std::vector<Uncover> uncovered_;
  // What telling each dependant took, at the last change told in full and
  // at this one: the budget leaves one that would overrun it for later.
  std::unordered_map<const QWidget*, std::chrono::steady_clock::duration> lastCost_, cost_;
  bool covered_ = false;
  bool telling_ = false;
  int frameCallback_ = 0;
};

// The colour scheme of the theme in force at `context` (a dependency).
ColorSchemePtr colorScheme(QWidget* context);

class UiLocalizations;

// The theme and the toolkit's texts a view built its children with. A view
// that bakes colours or texts into the children it builds takes the stamp
// as it builds (which makes it a dependant of both) and rebuilds in
// dependenciesChanged when the stamp is stale, so a theme or language
// switch reaches what it built.
class LookStamp {
 public:
  void take(QWidget* context);
  // Whether the theme or the texts in force at `context` are other objects
  // than those taken; false before the first take.
  bool stale(const QWidget* context) const;

 private:
  bool taken_ = false;
  ThemePtr theme_;
  std::shared_ptr<const UiLocalizations> texts_;
};

}  // namespace quorvex::ui
