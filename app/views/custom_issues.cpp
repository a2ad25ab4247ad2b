/*
 * Turns custom-profile issues into sentences in the user's language and puts them on screen. A
 * single issue is worded by a visitor over its variant, a list is built from those sentences, and
 * the resulting text goes to a banner, a pinned banner, an icon button or an alert. The banners
 * keep the issue list and word it again whenever the list or what they inherit changes, whereas a
 * button holds finished text. Alerts go to the dialog service passed in, or else to the
 * application's one, and without either nothing is shown.
 */
#include "app/views/custom_issues.h"

#include "app/common/dialog_service.h"
#include "app/features/custom_proxies/proxy_field_rules.h"
#include "app/models/rules.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/app_glyphs.h"
#include "app/views/error_banner.h"

#include <QPointer>
#include <QStringList>

namespace quorvex::views {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QString joined(const std::vector<std::string>& names, const QString& separator) {
  QStringList out;
  for (const auto& n : names) out << qs(n);
  return out.join(separator);
}

// Three errors have a text in the user's language; every other one falls through to the wording
// that payloadErrorMessage() gives.
QString payloadMessage(RulePayloadError error, const AppLocalizations& t) {
  switch (error) {
    case RulePayloadError::network: return t.invalidNetworkContent();
    case RulePayloadError::numberRange: return t.invalidRangeContent();
    case RulePayloadError::dscpRange: return t.invalidDscpContent();
  }
  return qs(std::string(payloadErrorMessage(error)));
}

// Views call this from their constructors too, when there may be no parent to look the texts up
// from; the application-wide texts stand in then.
const AppLocalizations& textsFor(QWidget* w) {
  const AppLocalizations* t = AppLocalizations::maybeOf(w);
  return t ? *t : currentAppLocalizations();
}

}  // namespace

// The branches are chosen at compile time, once for each alternative of the variant. A newly added
// issue type without a branch of its own lands in the last one and fails the static_assert, so it
// cannot go without a message.
QString customIssueMessage(const CustomIssue& issue, const AppLocalizations& t) {
  return std::visit(
      [&](const auto& c) -> QString {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, EmptyFieldIssue>) {
          return t.emptyTip(rowLabel(c.key, t));
        } else if constexpr (std::is_same_v<C, DialerLoopIssue>) {
          return t.customIssueDialerLoop(qs(c.proxy), qs(c.target));
        } else if constexpr (std::is_same_v<C, MissingDialerIssue>) {
          return t.customIssueMissingDialer(qs(c.name));
        } else if constexpr (std::is_same_v<C, MissingTargetIssue>) {
          return t.invalidPolicy(qs(c.name));
        } else if constexpr (std::is_same_v<C, MissingSubRuleIssue>) {
          return t.invalidSubRule(qs(c.name));
        } else if constexpr (std::is_same_v<C, MissingRuleSetIssue>) {
          return t.invalidRuleSet(qs(c.name));
        } else if constexpr (std::is_same_v<C, InvalidPayloadIssue>) {
          return payloadMessage(c.error, t);
        } else if constexpr (std::is_same_v<C, InvalidFilterIssue>) {
          return t.customIssueInvalidFilter(qs(c.name), qs(c.message));
        } else if constexpr (std::is_same_v<C, InvalidEmptyFallbackIssue>) {
          return t.customIssueInvalidEmptyFallback(qs(c.name));
        } else if constexpr (std::is_same_v<C, GroupLoopIssue>) {
          return t.customIssueGroupLoop(joined(c.names, QStringLiteral(" › ")));
        } else if constexpr (std::is_same_v<C, NoProxySourceIssue>) {
          return t.customIssueNoProxySource();
        } else if constexpr (std::is_same_v<C, MissingProvidersIssue>) {
          return t.customIssueMissingProviders(joined(c.names, QStringLiteral(", ")));
        } else if constexpr (std::is_same_v<C, MissingProxiesIssue>) {
          return t.customIssueMissingProxies(joined(c.names, QStringLiteral(", ")));
        } else if constexpr (std::is_same_v<C, CoreRejectedIssue>) {
          return t.customIssueCoreRejected(qs(c.message));
        } else if constexpr (std::is_same_v<C, DuplicateNameIssue>) {
          return t.customIssueDuplicateName(qs(c.name));
        } else if constexpr (std::is_same_v<C, ReservedNameIssue>) {
          return t.customIssueReservedName(qs(c.name));
        } else {
          static_assert(std::is_same_v<C, EmptyNameIssue>, "every issue has its message");
          return t.customIssueEmptyName();
        }
      },
      issue.value);
}

QString customIssuesMessage(const IssueList& issues, const AppLocalizations& t) {
  if (issues.size() == 1) return customIssueMessage(issues.front(), t);
  QStringList lines;
  for (const CustomIssue& i : issues) lines << QStringLiteral("• ") + customIssueMessage(i, t);
  return lines.join(QLatin1Char('\n'));
}

// The reason is held by reference inside the coroutine, so the caller's string must stay alive
// until showAlert() has taken it. With no dialog service the task completes at once.
Task<void> showSaveBlocked(DialogService* dialogs, const QString& reason) {
  DialogService* d = dialogs ? dialogs : dialogService();
  if (!d) co_return;
  AlertOptions o;
  o.title = currentAppLocalizations().cannotSave();
  co_await d->showAlert(reason, o);
}

// ---- banners ----

CustomIssuesBanner::CustomIssuesBanner(IssueList issues, QWidget* parent)
    : View(parent), issues_(std::move(issues)), banner_(new ErrorBanner(std::nullopt, this)) {
  // setIssues() returns early for an equal list, so the first message has to be pushed from here.
  sync();
}

void CustomIssuesBanner::setIssues(IssueList issues) {
  if (issues == issues_) return;
  issues_ = std::move(issues);
  sync();
}

// No issues is passed on as nullopt, not as an empty text, which is how the banner is told to show
// nothing. The height depends on the wording, so the layout around is asked to measure again after
// each change.
void CustomIssuesBanner::sync() {
  if (issues_.empty()) {
    banner_->setMessage(std::nullopt);
  } else {
    banner_->setMessage(customIssuesMessage(issues_, textsFor(this)));
  }
  updateGeometry();
}

QSizeF CustomIssuesBanner::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(banner_, constraints);
}
int CustomIssuesBanner::heightForWidth(int width) const { return banner_->heightForWidth(width); }
void CustomIssuesBanner::layoutChildren() { banner_->setGeometry(rect()); }
// The banner holds composed text, not issues, so it must be worded again when the localizations
// found by textsFor() may have changed.
void CustomIssuesBanner::dependenciesChanged() {
  View::dependenciesChanged();
  sync();
}

SliverCustomIssuesBanner::SliverCustomIssuesBanner(IssueList issues, QWidget* parent)
    : View(parent), inner_(new CustomIssuesBanner(std::move(issues), this)) {}

// The same 16 on each side is written out in measure(), heightForWidth() and layoutChildren(), as
// 16 or as 32 for both sides together; change them all at once.
QMarginsF SliverCustomIssuesBanner::insets() { return QMarginsF(16, 0, 16, 0); }

namespace {
// Asks a real section gap for its height instead of repeating the number. The gap is made a child
// of the widget while it is measured, so that it sees the same surroundings, and is detached again
// before it goes out of scope.
double topSpacing(const QWidget* w) {
  ui::ListSectionGap gap;
  gap.setParent(const_cast<QWidget*>(w));
  const double h = gap.measure(ui::BoxConstraints::loose(QSizeF(1000, 1000))).height();
  gap.setParent(nullptr);
  return h;
}
}  // namespace

// With a maximum width of 400 the inner banner is measured at 368, and the height is the gap plus
// the banner's height at that width. Without issues the gap is dropped too, so the page has no
// empty strip at its top. An unbounded width counts as 0.
QSizeF SliverCustomIssuesBanner::measure(const ui::BoxConstraints& constraints) const {
  if (inner_->issues().empty()) return constraints.constrain(QSizeF(0, 0));
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
  const double inner = inner_->heightForWidth(static_cast<int>(std::max(0.0, w - 32)));
  return constraints.constrain(QSizeF(w, topSpacing(this) + inner));
}
int SliverCustomIssuesBanner::heightForWidth(int width) const {
  if (inner_->issues().empty()) return 0;
  // The gap is rounded up, so a gap of 12.5 takes 13 and the whole-pixel height never falls short
  // of gap plus banner.
  return static_cast<int>(std::ceil(topSpacing(this))) + inner_->heightForWidth(std::max(0, width - 32));
}
void SliverCustomIssuesBanner::layoutChildren() {
  const double top = topSpacing(this);
  // With no issues the height is 0 and height minus gap is negative; the clamps keep the rectangle
  // from turning inside out.
  inner_->setGeometry(QRectF(16, top, std::max(0.0, width() - 32.0), std::max(0.0, height() - top)).toRect());
}

// ---- buttons ----

InfoMessageButton::InfoMessageButton(QString message, DialogService* dialogs, QWidget* parent)
    : View(parent), message_(std::move(message)), dialogs_(dialogs) {
  rebuild();
}

// The dialog service is not owned: one passed to the constructor must outlive the button. The
// fallback is looked up at each press, so it may be set after the button was made. The alert runs
// detached, and the press returns while it is still open.
void InfoMessageButton::press() {
  DialogService* d = dialogs_ ? dialogs_ : dialogService();
  if (!d) return;
  AlertOptions o;
  o.title = textsFor(this).tip();
  detach(d->showAlert(message_, o));
}

void InfoMessageButton::rebuild() {
  // Placing a new button tells the row above, which tells us again: build
  // only when what the button shows has changed.
  const ui::ColorSchemePtr scheme = ui::colorScheme(this);
  Look look{scheme ? std::optional<ui::Color>(scheme->error) : std::nullopt, ui::adaptiveScaleOf(this), textsFor(this).tip()};
  if (button_ && look == look_) return;
  // The look is stored before the new button is placed, and button_ is set before setParent(): a
  // nested call coming from the placing then finds both up to date and returns above.
  look_ = std::move(look);
  // Deleted later, since the old button may still be handling an event further up the call stack.
  if (button_) button_->deleteLater();
  auto* icon = new ui::GlyphIcon(AppGlyphs::infoCircle());
  if (scheme) icon->setColor(scheme->error);
  // The callback may capture this because the button becomes a child of this view and is destroyed
  // with it.
  button_ = new ui::IconButton(icon, {.onPressed = [this] { press(); },
                                      .tooltip = textsFor(this).tip(),
                                      .iconSize = 20 * ui::adaptiveScaleOf(this),
                                      .padding = ui::ButtonPadding{}});
  button_->setParent(this);
  button_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  button_->show();
  updateGeometry();
}

QSizeF InfoMessageButton::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(button_, constraints);
}
void InfoMessageButton::layoutChildren() {
  if (button_) button_->setGeometry(rect());
}
void InfoMessageButton::dependenciesChanged() {
  View::dependenciesChanged();
  rebuild();
}

// The base needs its message before this object exists as a widget, so the texts come from the
// application, not from a lookup through the parents.
CustomIssueButton::CustomIssueButton(const IssueList& issues, DialogService* dialogs, QWidget* parent)
    : InfoMessageButton(customIssuesMessage(issues, currentAppLocalizations()), dialogs, parent) {}

}  // namespace quorvex::views
