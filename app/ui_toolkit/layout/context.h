// The layout questions every page and list asks of its place in the tree:
// where content starts under the floating bar, how much room the bottom
// needs, whether the view is laid out for mobile, list text styles. The
// answers come from the inset scopes, the view scope and the root media
// data placed above the asking widget.
#pragma once

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text_style.h"

#include <QMarginsF>
#include <QPointer>
#include <QSizeF>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace quorvex::ui {

class UiLocalizations;
struct ColorScheme;
using ColorSchemePtr = std::shared_ptr<const ColorScheme>;

// What the window tells its content: size, pixel ratio, the padding that
// system chrome takes, the insets of on-screen keyboards (0 on desktop), and
// the text scale and reduced-motion settings.
struct MediaData {
  QSizeF size;
  double devicePixelRatio = 1.0;
  QMarginsF padding;
  QMarginsF viewInsets;
  MediaSettings settings;
  bool operator==(const MediaData& o) const {
    return size == o.size && devicePixelRatio == o.devicePixelRatio && padding == o.padding &&
           viewInsets == o.viewInsets && settings.textScale == o.settings.textScale &&
           settings.disableAnimations == o.settings.disableAnimations && settings.boldText == o.settings.boldText;
  }
};

// The media data at `context`: the nearest placed one (a dependency), else
// the window's own (its size and pixel ratio, no padding) with the media
// settings in force there.
MediaData mediaDataOf(QWidget* context);
// Places `data` on `host` (replacing what was placed there), together with
// its media settings so that motionDuration and text scaling agree.
void placeMediaData(QWidget* host, const MediaData& data);

// A scope holding a plain value, telling its dependants only when a new
// value differs from the old one (by value, not identity).
template <typename T>
class ValueScope : public Scope<T> {
 public:
  ValueScope(QWidget* host, T value) : Scope<T>(host, std::make_shared<const T>(std::move(value))) {}
  const T& get() const { return *this->value(); }
  void set(T value) {
    if (*this->value() == value) return;
    this->setValue(std::make_shared<const T>(std::move(value)));
  }
};

// The height the floating top bar covers over the content (0: nothing).
struct FloatingBarHeight {
  double value = 0;
  bool operator==(const FloatingBarHeight&) const = default;
};
// A top padding for content overriding the computed one (none: computed).
struct TopInset {
  std::optional<double> value;
  bool operator==(const TopInset&) const = default;
};
// Extra room at the bottom above the view's own bottom padding.
struct BottomInset {
  double value = 0;
  bool operator==(const BottomInset&) const = default;
};

class FloatingBarScope : public ValueScope<FloatingBarHeight> {
 public:
  FloatingBarScope(QWidget* host, double height) : ValueScope(host, {height}) {}
  void setHeight(double height) { set({height}); }
  static std::optional<double> of(QWidget* context);
};

class TopInsetScope : public ValueScope<TopInset> {
 public:
  TopInsetScope(QWidget* host, std::optional<double> inset) : ValueScope(host, {inset}) {}
  void setInset(std::optional<double> inset) { set({inset}); }
  static std::optional<double> of(QWidget* context);
};

// The width a host's content settles at while a neighbour moves (a sidebar
// sliding in, out, open or shut): every frame of the motion gives the content
// another width, and a view that chooses its form by its width chooses by
// where the motion ends, not by each width it passes.
struct SettledWidth {
  double value = 0;
  bool operator==(const SettledWidth&) const = default;
};

class SettledWidthScope : public ValueScope<SettledWidth> {
 public:
  SettledWidthScope(QWidget* host, double width) : ValueScope(host, {width}) {}
  void setWidth(double width) { set({width}); }
  // The width `context` will have once the motion around it ends: its own
  // width and what its scope's host has still to grow or shrink (its own
  // width without a scope). Not a dependency: the host's motion resizes the
  // views it changes.
  static double settledWidthOf(const QWidget* context);
};

class BottomInsetScope : public ValueScope<BottomInset> {
 public:
  BottomInsetScope(QWidget* host, double inset) : ValueScope(host, {inset}) {}
  void setInset(double inset) { set({inset}); }
  // 0 without a scope.
  static double of(QWidget* context);
};

enum class ViewScopeAspect { size, isMobile, windowControls };

struct ViewData {
  QSizeF size;
  bool isMobile = false;
  // The room the platform's own window buttons take at the bar's leading
  // edge; the app gives zero.
  QSizeF windowControls;
  bool operator==(const ViewData&) const = default;
};

// The view's size, mobile flag and window-controls size. A dependant of one
// aspect hears only of changes of that field; a plain dependant of any.
class ViewScope : public ScopeBase {
 public:
  ViewScope(QWidget* host, ViewData data);
  const ViewData& data() const { return data_; }
  void setData(const ViewData& data);

  // The nearest scope, making `context` a dependant of `aspect` (all of
  // them when none). No scope above is a programming error: logic_error.
  static const ViewData& of(QWidget* context, std::optional<ViewScopeAspect> aspect = std::nullopt);
  // As `of`, with a callback instead of the view's dependenciesChanged.
  static const ViewData& watch(QWidget* context, std::optional<ViewScopeAspect> aspect, std::function<void()> onChange);
  static bool isMobileOf(QWidget* context, bool listen = true);
  static QSizeF windowControlsOf(QWidget* context);
  // The nearest scope's data without depending on it; null when none is
  // above (a bare widget, a gallery), for callers that have a fallback.
  static const ViewData* maybeOf(const QWidget* context);

 private:
  static ViewScope& require(const QWidget* context);
  struct AspectDependant {
    QPointer<QWidget> widget;
    std::optional<ViewScopeAspect> aspect;
    std::function<void()> onChange;
  };
  void addAspectDependant(QWidget* widget, std::optional<ViewScopeAspect> aspect, std::function<void()> onChange);
  ViewData data_;
  std::vector<AspectDependant> aspectDependants_;
};

// Where a view is shown; placed by the sheets.
enum class SheetType { page, bottomSheet, sideSheet, formSheet };

struct SheetProviderData {
  SheetType type = SheetType::page;
  // A paged sheet's inner pop (none elsewhere).
  std::function<void()> nestedPop;
  // Closes the whole sheet with a result (set by a paged sheet).
  std::function<void(const QVariant&)> popSheet = {};
};
// The sheet around a view, placed by the sheets themselves.
using SheetProvider = Scope<SheetProviderData>;

// The nearest navigator's "pop the current route", placed by navigators.
struct NavigatorPop {
  std::function<void()> pop;
};
using NavigatorPopScope = Scope<NavigatorPop>;

ColorSchemePtr contextColorScheme(QWidget* context);
// The floating bar's height, else 68 in a compact sheet, else the view's top
// padding + 72.
double appBarInset(QWidget* context);
// The overriding top inset, else 68 in a compact sheet, else appBarInset + 12.
double contentTopPadding(QWidget* context);
// contentTopPadding less the list header's own top padding, never negative.
double sectionsTopPadding(QWidget* context);
// The extra bottom room plus the view's bottom padding.
double bottomInset(QWidget* context);
// Inside a bottom or form sheet.
bool isInCompactSheet(QWidget* context);
bool isMobileView(QWidget* context);
TextStyle listTitleStyle(QWidget* context);
TextStyle listSubtitleStyle(QWidget* context);
TextStyle listCaptionStyle(QWidget* context);
TextStyle cardHeaderStyle(QWidget* context);
// Pops a paged sheet's inner page when inside one, else the current route.
// Returns whether anything was asked to pop.
bool safeNestedPop(QWidget* context);

// The toolkit's texts placed above `context`; none placed is a programming
// error (logic_error).
const UiLocalizations& requireUiLocalizations(const QWidget* context);

// Sizes that follow half the text scaling and never grow past nominal.
double mAp(double nominal, QWidget* context);
QMarginsF listHeaderPaddingOf(QWidget* context);
QMarginsF baseInfoEdgeInsetsOf(QWidget* context);
// min(adaptive scale, 1) for a text scale.
double adaptiveFactor(double textScale);

// Centres a one-line text on its capital height: the child's top in a box
// of `height`, given the child's baseline from its top.
double capCenteredChildTop(double height, double capHeight, double childBaseline);
// The dry baseline of the same layout, from the child's dry height and
// baselines; none when the child has no baseline.
std::optional<double> capCenteredBaseline(double childHeight, double capHeight,
                                          std::optional<double> childBaselineOfKind,
                                          std::optional<double> childAlphabeticBaseline);
// The cap height the chip passes: 0.7 of the font size after text scaling.
double capHeightFor(double fontSize, double textScale);

}  // namespace quorvex::ui
