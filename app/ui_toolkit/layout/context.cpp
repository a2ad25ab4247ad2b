/*
 * Answers layout questions for a widget from the scopes above it, falling back to the window or to
 * fixed sizes where a scope is optional. Top padding is layered: the sections' padding builds on
 * the content's, which builds on the bar's, and an override or a compact sheet ends the chain
 * early. The view scope keeps its own list of dependants, so that a change reaches those watching
 * the changed field. Reading through its listening calls is what registers a widget. The remaining
 * helpers derive text styles, scaled insets and baseline positions.
 */
#include "app/ui_toolkit/layout/context.h"

#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::ui {
namespace {

constexpr double kBarHeight = 72;
constexpr double kCompactSheetInset = 68;
constexpr double kContentGap = 12;

// Keeps an infinite or NaN inset from spreading into the sums made with it.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Scopes carry no meta-object of their own, so findChild cannot tell them
// apart; the host's own scope of a type is found by its dynamic type.
template <typename S>
S* ownScopeOf(QWidget* host) {
  // Only direct children of the host are looked at, so a scope placed further up or down the tree
  // is not mistaken for the host's own. The cast also accepts classes derived from S.
  for (QObject* child : host->children()) {
    if (auto* s = dynamic_cast<S*>(child)) return s;
  }
  return nullptr;
}

}  // namespace

// Placed data is returned whole, settings included. The fallback leaves padding and view insets at
// zero, and without a context size and pixel ratio also keep their defaults.
MediaData mediaDataOf(QWidget* context) {
  if (context) {
    if (const auto placed = Scope<MediaData>::of(context)) return *placed;
  }
  MediaData d;
  if (context) {
    const QWidget* top = context->window();
    d.size = top->size();
    d.devicePixelRatio = context->devicePixelRatioF();
  }
  d.settings = mediaSettingsOf(context);
  return d;
}

// Settings are brought up to date before the media data, so whoever is told of new media data
// finds matching settings. Each scope is created once per host and later changed only when its
// value differs, which spares dependants needless updates.
void placeMediaData(QWidget* host, const MediaData& data) {
  auto* media = ownScopeOf<Scope<MediaData>>(host);
  auto* settings = ownScopeOf<Scope<MediaSettings>>(host);
  if (!settings) settings = new Scope<MediaSettings>(host, std::make_shared<const MediaSettings>(data.settings));
  const MediaSettings& was = *settings->value();
  if (was.textScale != data.settings.textScale || was.disableAnimations != data.settings.disableAnimations ||
      was.boldText != data.settings.boldText) {
    settings->setValue(std::make_shared<const MediaSettings>(data.settings));
  }
  if (!media) {
    new Scope<MediaData>(host, std::make_shared<const MediaData>(data));
  } else if (!(*media->value() == data)) {
    media->setValue(std::make_shared<const MediaData>(data));
  }
}

// No value means no scope, which differs from a height of 0: a bar of 0 makes appBarInset return
// 0, while no bar lets it go on to its other rules.
std::optional<double> FloatingBarScope::of(QWidget* context) {
  if (const auto v = Scope<FloatingBarHeight>::of(context)) return v->value;
  return std::nullopt;
}

// A scope that holds no value reads the same as no scope, so the caller computes the padding.
std::optional<double> TopInsetScope::of(QWidget* context) {
  if (const auto v = Scope<TopInset>::of(context)) return v->value;
  return std::nullopt;
}

double BottomInsetScope::of(QWidget* context) {
  if (const auto v = Scope<BottomInset>::of(context)) return v->value;
  return 0;
}

// Registers under its own type, the key that require and maybeOf search by; their static casts
// rely on it.
ViewScope::ViewScope(QWidget* host, ViewData data) : ScopeBase(host, typeid(ViewScope)), data_(std::move(data)) {}

// The differences are taken before the data is overwritten, and the callbacks run after, so they
// read the new values. If the size changes but the mobile flag does not, size and plain dependants
// are told and isMobile ones are not.
void ViewScope::setData(const ViewData& data) {
  if (data == data_) return;
  const bool sizeChanged = data.size != data_.size;
  const bool mobileChanged = data.isMobile != data_.isMobile;
  const bool controlsChanged = data.windowControls != data_.windowControls;
  data_ = data;
  // A snapshot: a dependant may register others while it is told.
  const std::vector<AspectDependant> told = aspectDependants_;
  for (const AspectDependant& d : told) {
    // The copied entries still track their widgets, so one destroyed by an earlier callback in
    // this loop is skipped.
    if (!d.widget) continue;
    bool hears = !d.aspect;
    if (d.aspect == ViewScopeAspect::size) hears = sizeChanged;
    if (d.aspect == ViewScopeAspect::isMobile) hears = mobileChanged;
    if (d.aspect == ViewScopeAspect::windowControls) hears = controlsChanged;
    if (hears) d.onChange();
  }
}

ViewScope& ViewScope::require(const QWidget* context) {
  auto* scope = static_cast<ViewScope*>(ScopeBase::find(context, typeid(ViewScope)));
  if (!scope) throw std::logic_error("ViewScope: no ViewScope above this widget");
  return *scope;
}

// The pointer leads to the scope's live data, not a copy: it shows later changes and must not
// outlive the scope.
const ViewData* ViewScope::maybeOf(const QWidget* context) {
  const auto* scope = static_cast<const ViewScope*>(ScopeBase::find(context, typeid(ViewScope)));
  return scope ? &scope->data_ : nullptr;
}

// Entries of destroyed widgets are dropped here. There is one entry per widget and aspect, so
// asking again on each layout does not grow the list, but a later of or watch for the same pair
// replaces the earlier callback. A widget registered for two aspects is called twice when both
// change.
void ViewScope::addAspectDependant(QWidget* widget, std::optional<ViewScopeAspect> aspect,
                                   std::function<void()> onChange) {
  std::erase_if(aspectDependants_, [](const AspectDependant& d) { return !d.widget; });
  for (AspectDependant& d : aspectDependants_) {
    if (d.widget == widget && d.aspect == aspect) {
      d.onChange = std::move(onChange);
      return;
    }
  }
  aspectDependants_.push_back({widget, aspect, std::move(onChange)});
}

// The callback captures a plain pointer; setData checks the tracked widget before calling it.
const ViewData& ViewScope::of(QWidget* context, std::optional<ViewScopeAspect> aspect) {
  return watch(context, aspect, [context] { notifyDependenciesChanged(context); });
}

const ViewData& ViewScope::watch(QWidget* context, std::optional<ViewScopeAspect> aspect,
                                 std::function<void()> onChange) {
  ViewScope& scope = require(context);
  scope.addAspectDependant(context, aspect, std::move(onChange));
  return scope.data_;
}

// Without listen the flag is read once and nothing is registered, so the caller hears nothing when
// it flips. A missing scope throws either way.
bool ViewScope::isMobileOf(QWidget* context, bool listen) {
  if (!listen) return require(context).data_.isMobile;
  return of(context, ViewScopeAspect::isMobile).isMobile;
}

QSizeF ViewScope::windowControlsOf(QWidget* context) {
  return of(context, ViewScopeAspect::windowControls).windowControls;
}

ColorSchemePtr contextColorScheme(QWidget* context) { return colorScheme(context); }

bool isInCompactSheet(QWidget* context) {
  const auto sheet = SheetProvider::of(context);
  return sheet && (sheet->type == SheetType::bottomSheet || sheet->type == SheetType::formSheet);
}

// With no bar scope and no compact sheet, a top padding of 24 gives 24 + 72 = 96.
double appBarInset(QWidget* context) {
  if (const auto bar = FloatingBarScope::of(context)) return finiteOr(*bar, 0);
  if (isInCompactSheet(context)) return kCompactSheetInset;
  return finiteOr(mediaDataOf(context).padding.top(), 0) + kBarHeight;
}

// The gap of 12 is added only to the bar's inset, so 96 becomes 108. An overriding inset and the
// compact sheet's 68 are final as they stand.
double contentTopPadding(QWidget* context) {
  if (const auto top = TopInsetScope::of(context)) return finiteOr(*top, 0);
  if (isInCompactSheet(context)) return kCompactSheetInset;
  return appBarInset(context) + kContentGap;
}

// A list header brings its own space above, so it is taken off here to avoid counting it twice. At
// normal text scale 108 becomes 84; an override of 10 would go negative and gives 0.
double sectionsTopPadding(QWidget* context) {
  return std::max(contentTopPadding(context) - listHeaderPaddingOf(context).top(), 0.0);
}

double SettledWidthScope::settledWidthOf(const QWidget* context) {
  if (!context) return 0;
  auto* scope = static_cast<SettledWidthScope*>(Scope<SettledWidth>::nearest(context));
  if (!scope || !scope->host() || !std::isfinite(scope->get().value)) return context->width();
  // Adds the host's remaining change to this widget's width. A widget of 500 in a host now 600
  // wide that settles at 800 gives 700.
  return std::max(0.0, context->width() + scope->get().value - scope->host()->width());
}

double bottomInset(QWidget* context) {
  return BottomInsetScope::of(context) + finiteOr(mediaDataOf(context).padding.bottom(), 0);
}

// Reads without registering, so a widget that must follow the flag needs the listening form.
bool isMobileView(QWidget* context) { return ViewScope::isMobileOf(context, false); }

TextStyle listTitleStyle(QWidget* context) {
  TextStyle s = textStyleOf(context, AppTextStyle::body);
  s.color = colorScheme(context)->onSurface;
  return s;
}

TextStyle listSubtitleStyle(QWidget* context) {
  TextStyle s = textStyleOf(context, AppTextStyle::subheadline);
  s.color = colorScheme(context)->onSurfaceVariant;
  return s;
}

TextStyle listCaptionStyle(QWidget* context) {
  TextStyle s = textStyleOf(context, AppTextStyle::footnote);
  s.color = colorScheme(context)->onSurfaceVariant;
  return s;
}

// InfoHeader uses this style both to measure its label and to paint it, so the two stay in step.
TextStyle cardHeaderStyle(QWidget* context) {
  TextStyle s = textStyleOf(context, AppTextStyle::headline);
  s.color = colorScheme(context)->onSurfaceVariant.opacity80();
  return s;
}

// The sheet is tried first, so its inner page goes before the route around it. An empty callback
// counts as absent and lets the search go on. True means a pop was requested, not that a page
// closed.
bool safeNestedPop(QWidget* context) {
  if (const auto sheet = SheetProvider::maybeOf(context); sheet && sheet->nestedPop) {
    sheet->nestedPop();
    return true;
  }
  if (const auto nav = NavigatorPopScope::maybeOf(context); nav && nav->pop) {
    nav->pop();
    return true;
  }
  return false;
}

const UiLocalizations& requireUiLocalizations(const QWidget* context) {
  auto* scope = Scope<UiLocalizations>::nearest(context);
  // A scope holding a null table is treated like a missing one, so the returned reference is
  // always to a real table.
  if (!scope || !scope->value()) throw std::logic_error("UiLocalizations: no string table above this widget");
  return *scope->value();
}

// A scale of 0.8 gives 0.9; a scale of 1.5 would give 1.25 and is capped at 1. A scale that is not
// finite counts as 1.
double adaptiveFactor(double textScale) {
  const double s = std::isfinite(textScale) ? textScale : 1.0;
  return std::min((s - 1.0) * 0.5 + 1.0, 1.0);
}

double mAp(double nominal, QWidget* context) {
  return nominal * adaptiveFactor(mediaDataOf(context).settings.textScale);
}

QMarginsF listHeaderPaddingOf(QWidget* context) {
  const double k = adaptiveFactor(mediaDataOf(context).settings.textScale);
  return QMarginsF(16 * k, 24 * k, 16 * k, 8 * k);
}

QMarginsF baseInfoEdgeInsetsOf(QWidget* context) {
  const double k = adaptiveFactor(mediaDataOf(context).settings.textScale);
  return QMarginsF(16 * k, 16 * k, 16 * k, 16 * k);
}

// Puts the baseline at (height + capHeight) / 2, so the capitals have equal space above and below.
// For height 40, capitals of 10 and a baseline at 20, the top is 5: the baseline falls at 25 and
// the capitals span 15 to 25.
double capCenteredChildTop(double height, double capHeight, double childBaseline) {
  return (height + capHeight) / 2.0 - childBaseline;
}

std::optional<double> capCenteredBaseline(double childHeight, double capHeight,
                                          std::optional<double> childBaselineOfKind,
                                          std::optional<double> childAlphabeticBaseline) {
  if (!childBaselineOfKind || !childAlphabeticBaseline) return std::nullopt;
  // The part in brackets is the child's top in a box of its own height, found from the alphabetic
  // baseline. Adding the requested kind of baseline to it keeps the two kinds apart: height 20,
  // capitals 10 and alphabetic 16 shift the other baseline by -1.
  return *childBaselineOfKind + ((childHeight + capHeight) / 2.0 - *childAlphabeticBaseline);
}

double capHeightFor(double fontSize, double textScale) { return 0.7 * fontSize * textScale; }

}  // namespace quorvex::ui
