/*
 * Builds the dashboard's profile card for the density it stands in, and holds the rules that
 * decide which of its texts fit a width. build() discards the card and makes a new one from the
 * cells; on the way it measures texts and stores their widths, and fitAt() turns those and a card
 * width into the fit decisions. A resize asks fitAt() again and builds only when the answer
 * differs from the one the card was built with. The rules themselves are free functions on plain
 * numbers, so they need no widget.
 */
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/profiles_card_parts.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/decode_salvaging.h"
#include "app/common/number_format.h"
#include "app/features/dashboard/profile_figures.h"
#include "app/l10n/app_localizations.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/external_providers_sliver.h"
#include "app/views/focus_return.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/scoped_sheet.h"
#include "app/views/scroll_column.h"
#include "app/views/subscription_views.h"

#include <QDateTime>
#include <QFontMetricsF>
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;
using profile_parts::ProfileStats;
using profile_parts::profileLine;
using profile_parts::statsOf;
using profile_parts::syncGlyph;
using profile_parts::syncProfile;

namespace {

// Made at the first call and kept for the life of the program, so the returned reference stays
// valid and all cards share one drawing.
const ui::GlyphPtr& profileGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::body, {{6, 3, 2}, {14, 3, 0}, {19, 8, 0}, {19, 21, 2}, {6, 21, 2}}, true),
      ui::polyline(ui::GlyphRole::line, {{14, 3}, {14, 8}, {19, 8}}),
      ui::polyline(ui::GlyphRole::detail, {{9, 13}, {16, 13}}),
      ui::polyline(ui::GlyphRole::detail, {{9, 16.5}, {14, 16.5}}),
  }});
  return g;
}

const ui::GlyphPtr& switchGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{4, 8.5}, {19, 8.5}}),
      ui::polyline(ui::GlyphRole::line, {{15.5, 5}, {19, 8.5}, {15.5, 12}}),
      ui::polyline(ui::GlyphRole::line, {{20, 15.5}, {5, 15.5}}),
      ui::polyline(ui::GlyphRole::line, {{8.5, 12}, {5, 15.5}, {8.5, 19}}),
  }});
  return g;
}

double widthOf(QWidget* context, const QString& text, const ui::TextStyle& style) {
  // Measured at the context's text scale, as a width taken at scale 1 would be too small under
  // enlarged type. The result is not rounded; callers that need whole pixels round it up.
  return QFontMetricsF(style.toQFont(ui::mediaSettingsOf(context).textScale)).horizontalAdvance(text);
}

QString sourceOf(ProfileType type, const AppLocalizations& t) {
  switch (type) {
    case ProfileType::url: return t.remote();
    case ProfileType::custom: return t.custom();
    // Leaves for the return under the switch, which also answers for a value outside the listed
    // ones.
    case ProfileType::file: break;
  }
  return t.local();
}

// Keeps a small child from shrinking the room around it: the spinner of 18 still takes 32 by 32.
QWidget* iconBox(QWidget* child, double side) {
  auto* box = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
  box->setCenterMain(true);
  box->add(child);
  box->setMinimumSize(static_cast<int>(side), static_cast<int>(side));
  return box;
}

QWidget* syncButton(views::AppServices services, const Profile& p) {
  // Spinner or button is settled at the build, and the card's watch on the updating keys settles
  // it anew. While the spinner stands there is nothing to press, so no second update starts from
  // here.
  if (services.cells.read(state::isUpdatingProvider(p.updatingKey()))) {
    auto* spinner = new ui::ActivityIndicator();
    spinner->setSize(18);
    return iconBox(spinner, 32);
  }
  return views::makeDashboardIconButton(syncGlyph(), currentAppLocalizations().update(),
                                        [services, p] { syncProfile(services, p); });
}

// Without a profile the list opens. For a custom one the call that opens the editor is part of the
// condition: if it returns false, the chain goes on and the details sheet opens instead.
void openProfile(QWidget* context, views::AppServices services, const std::optional<Profile>& p) {
  if (!p) {
    detach(showProfilesSheet(context, services));
  } else if (p->type == ProfileType::custom && views::showCustomProfileSheet(context, services, p->id)) {
    // Custom profiles open in their editor's sheet.
  } else {
    detach(showProfileDetailSheet(context, services));
  }
}

// A meta text whose tooltip (the expiry date) stays when it fits.
class ProfileMetaText : public views::DashboardFitText {
 public:
  ProfileMetaText(QString text, ui::TextStyle style, QString tip)
      : views::DashboardFitText(std::move(text), std::move(style)), tip_(std::move(tip)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    views::DashboardFitText::resizeEvent(event);
    // fit() is read after the base has handled the new size. A cut text keeps its tooltip as the
    // base leaves it.
    if (!fit().cut && !tip_.isEmpty()) setToolTip(tip_);
  }

 private:
  QString tip_;
};

// The profile's name, the switch button at the end of the name's room and,
// on the compact density, the meta text at the row's end. The name's type
// shrinks before it is cut; the meta gives way first (profileMetaWidth),
// onto a line of its own under the name.
class ProfileTitleRow : public ui::View {
 public:
  // The switch and the meta may be null, the title may not. All that are given become children of
  // the row.
  ProfileTitleRow(views::DashboardFitText* title, QWidget* switcher, views::DashboardFitText* meta)
      : title_(title), switch_(switcher), meta_(meta) {
    for (QWidget* w : {static_cast<QWidget*>(title_), switch_, static_cast<QWidget*>(meta_)})
      if (w) w->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // An unbounded width gives nothing to fill, so 200 stands in for it.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 200;
    const ui::BoxConstraints loose = ui::BoxConstraints{}.loosen();
    double h = ui::measureWidget(title_, loose).height();
    if (meta_) {
      const double meta = ui::measureWidget(meta_, loose).height();
      // Side by side the taller text sets the height, one above the other they add up: 22 and 16
      // give 22 or 38. metaWidthAt() is asked here as in resizeEvent(), so the height asked for
      // matches the arrangement that follows.
      h = metaWidthAt(w) > 0 ? std::max(h, meta) : h + meta;
    }
    if (switch_) h = std::max(h, 32.0);
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    const int w = width(), h = height();
    const int side = switch_ ? 32 + kSpacing : 0;
    // 0 means either no meta at all or a meta under the name, which is why the branch below also
    // asks for meta_.
    const int metaWidth = meta_ ? metaWidthAt(w) : 0;
    // The room of the name and its switch. In a row of 300 with a meta of 80 it is 300 - 80 - 12 =
    // 208, and with a switch the name gets 208 - 36 = 172.
    const int leading = std::max(0, w - (metaWidth > 0 ? metaWidth + kGap : 0));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto place = [&](QWidget* child, int x, int y, int width, int height) {
      // Places are worked out for left to right and mirrored here: a name at 0 and 172 wide in a
      // row of 300 moves to 128.
      child->setGeometry(rtl ? w - x - width : x, y, width, height);
    };
    if (meta_ && metaWidth == 0) {
      // The name over the meta, the switch beside both.
      const ui::BoxConstraints loose = ui::BoxConstraints{}.loosen();
      const int th = static_cast<int>(std::ceil(ui::measureWidget(title_, loose).height()));
      const int mh = static_cast<int>(std::ceil(ui::measureWidget(meta_, loose).height()));
      // Centres the two lines as one block; in a row too low for them they start at the top edge
      // rather than above it.
      const int top = std::max(0, (h - th - mh) / 2);
      place(title_, 0, top, std::max(0, w - side), th);
      place(meta_, 0, top + th, std::max(0, w - side), mh);
    } else {
      place(title_, 0, 0, std::max(0, leading - side), h);
      if (metaWidth > 0) place(meta_, w - metaWidth, 0, metaWidth, h);
    }
    if (switch_) {
      const int sh = std::min(h, 32);
      // Mirrored by hand: w - (leading - 32) - 32 comes to w - leading, which is 92 for a row of
      // 300 and a leading room of 208.
      switch_->setGeometry(rtl ? w - leading : leading - 32, (h - sh) / 2, 32, sh);
    }
  }

 private:
  // 0: the meta stands under the name.
  int metaWidthAt(double w) const {
    // Needs meta_ to be set; both callers check that first. The switch and its spacing are taken
    // off the room before name and meta share it.
    const int side = switch_ ? 32 + kSpacing : 0;
    const double title = ui::measureWidget(title_, ui::BoxConstraints{}.loosen()).width();
    const double meta = ui::measureWidget(meta_, ui::BoxConstraints{}.loosen()).width();
    // Rounded up, so that a meta of 80.3 gets 81 pixels and is not cut for a fraction.
    return static_cast<int>(std::ceil(profileMetaWidth(title, meta, w - side - kGap)));
  }
  static constexpr int kSpacing = 4;
  static constexpr int kGap = 12;
  views::DashboardFitText* title_;
  QWidget* switch_;
  views::DashboardFitText* meta_;
};

}  // namespace

namespace profile_parts {

// The task's closure copies the services and the profile, as the update may still run after this
// function has returned. The outer closure borrows them and so has to be called before that.
void syncProfile(views::AppServices services, Profile profile) {
  views::detachReturningFocus([&] {
    return services.loadingRun(
        [services, profile]() -> Task<void> {
          return services.action(state::profilesActionProvider).updateProfile(profile, true);
        },
        LoadingTag::profiles);
  });
}

}  // namespace profile_parts

// Returns the width the meta gets beside the title, or 0 when it has to go under it. With a title
// of 100 and a meta of 80, a room of 180 shows both whole. At 170 the meta shrinks to 70 and the
// title stays whole. At 140 the meta is held at three quarters, 60, and the title shrinks into the
// other 80. At 130 even three quarters of both, 75 + 60, are too much, and the answer is 0.
double profileMetaWidth(double title, double meta, double room) {
  if (meta <= 0) return 0;
  if (title + meta <= room) return meta;
  const double least = std::ceil(0.75 * meta);
  if (title + least <= room) return room - title;
  if (std::ceil(0.75 * title) + least <= room) return least;
  return 0;
}

// The 12 is the spacing of the update line's row in build(); the two have to change together.
bool profileUpdatedWordFits(double full, double meta, double inner) { return full + 12 + meta <= inner; }

// Tries the steps from full size down, each 0.05 smaller, and returns the first that fits, hence
// the largest. The array holds the width of both texts at each step, and the 12 is the gap between
// the figure and the traffic.
double profileUsedScale(double percent, const std::array<double, kProfileUsedSteps>& usedAndTraffic, double inner) {
  // Steps, so that a resize pixel by pixel builds the card a few times only.
  for (int i = 0; i < kProfileUsedSteps; ++i)
    if (percent + usedAndTraffic[i] + 12 <= inner) return (20 - i) / 20.0;
  // Not a scale but the sign that no step fits; build() then gives the traffic a line of its own.
  return 0;
}

// The same rule for widths taken to shrink evenly with the type. A percent of 40, a word of 40 and
// a traffic of 120 need 212 at full size and 204 at the second step, so an inner width of 205
// gives 0.95.
double profileUsedScale(double percent, double used, double traffic, double inner) {
  std::array<double, kProfileUsedSteps> scaled{};
  for (int i = 0; i < kProfileUsedSteps; ++i) scaled[i] = (20 - i) / 20.0 * (used + traffic);
  return profileUsedScale(percent, scaled, inner);
}

// Three columns have two gaps between them: with 200 needed, the wide gap is used from an inner
// width of 232 on.
double profileStatsGap(double needed, double inner) { return needed + 2 * 16 <= inner ? 16 : 8; }

// ---- card ---------------------------------------------------------------------------------

ProfilesCard::ProfilesCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // Comes before build(), which reads the counts through this pointer for a profile without usage
  // figures.
  counts_ = std::make_unique<ConfigCountsWatch>(services_, [this] { build(); });
  bindings_.watch(state::currentProfileProvider, [this](const auto&) { build(); });
  bindings_.watch(state::profilesProvider, [this](const auto&) { build(); });
  bindings_.watch(state::providersProvider, [this](const auto&) { build(); });
  bindings_.watch(state::updatingKeysProvider, [this](const auto&) { build(); });
  build();
}

ProfilesCard::~ProfilesCard() = default;

// One entry a column, in the order groups, proxies, rules: the figure, a dash after a failure, or
// an empty string while loading. The list is empty when the card shows usage or has no profile.
QStringList ProfilesCard::countTexts() const { return countTexts_; }

void ProfilesCard::build() {
  // Takes the whole widget tree along, the bar and the stats row included, so the pointers to
  // those are cleared at once.
  delete card_;
  card_ = nullptr;
  bar_ = nullptr;
  statsBox_ = nullptr;
  metaText_.clear();
  updateText_.clear();
  countTexts_.clear();
  // Widths measured for the former content must not sway fitAt(), which applies a rule only where
  // a width is present.
  widths_ = Widths{};
  // Set before the first fitAt() below, which takes the card's padding from it.
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  const DashboardDensity d = builtDensity_;
  const bool mobile = d == DashboardDensity::mobile;
  const bool compact = d == DashboardDensity::compact;
  const AppLocalizations& t = currentAppLocalizations();
  const std::optional<Profile> P = services_.cells.read(state::currentProfileProvider);
  const auto& profiles = services_.cells.read(state::profilesProvider);
  const bool several = profiles && profiles->size() > 1;

  const ui::AppTextStyle figureRamp =
      mobile ? ui::AppTextStyle::title3 : compact ? ui::AppTextStyle::callout : ui::AppTextStyle::headline;
  const ui::AppTextStyle titleRamp = compact ? ui::AppTextStyle::callout : ui::AppTextStyle::headline;
  const ui::TextStyle secondary = views::DashboardText::label(this);

  // Meta: days left (warning from 7 down) or the profile's source.
  std::optional<dashboard::Usage> usage;
  QWidget* meta = nullptr;
  if (P) {
    const SubscriptionInfo info = P->subscriptionInfo.value_or(SubscriptionInfo{});
    // Decides further down between the usage bar and the three counts.
    if (P->subscriptionInfo) usage = dashboard::usageOf(info);
    // A plain value and flag: GCC's optimiser cannot follow an optional
    // through the branches below and warns of an uninitialised read.
    Int expiryMs = 0;
    bool expires = false;
    if (P->subscriptionInfo) {
      if (const std::optional<Int> e = dashboard::expiryMsOf(info)) {
        expiryMs = *e;
        expires = true;
      }
    }
    ui::TextStyle ms = secondary;
    QString tip;
    if (expires) {
      const Int days = dashboard::daysLeft(expiryMs, QDateTime::currentMSecsSinceEpoch());
      metaText_ = t.profileDaysLeft(static_cast<int>(days));
      if (dashboard::daysLeftWarn(days)) ms.color = views::DashboardColors::of(this).warning;
      const QString date = QDateTime::fromMSecsSinceEpoch(expiryMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
      tip = t.profileExpiresIn(date, static_cast<int>(days));
    } else {
      metaText_ = sourceOf(P->type, t);
    }
    // The compact title row needs a DashboardFitText, and the static_cast further down relies on
    // this branch having made one.
    if (compact) {
      meta = new ProfileMetaText(metaText_, ms, tip);
    } else {
      meta = profileLine(metaText_, ms);
      meta->setToolTip(tip);
    }
  }

  views::DashboardCardHeaderArgs h;
  h.glyph = profileGlyph();
  h.title = t.profile();
  h.chevron = mobile;
  // On mobile a tap on the card itself opens the profile, so the header holds no more than the
  // sync button. The other densities get a details button beside it.
  if (mobile) {
    if (P && P->type == ProfileType::url) h.trailing.push_back(syncButton(services_, *P));
  } else {
    auto* row = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
    row->setPadding(QMarginsF(0, 0, -8, 0));
    if (P && P->type == ProfileType::url) row->add(syncButton(services_, *P));
    // The closure owns this copy; a change of the current profile builds the card again and the
    // closure with it.
    const std::optional<Profile> profile = P;
    row->add(views::makeDashboardIconButton(ui::Glyphs::chevronRight(), t.details(t.profile()), [this, profile] {
      openProfile(this, services_, profile);
    }));
    h.trailing.push_back(row);
  }

  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->add(new views::DashboardCardHeader(std::move(h)));
  column->gap(mobile ? 12 : 10);

  // Title row.
  ui::TextStyle titleStyle = ui::textStyleOf(this, titleRamp, true);
  if (!titleStyle.color) titleStyle.color = ui::colorScheme(this)->onSurface;
  auto* title = new views::DashboardFitText(P ? QString::fromStdString(P->realLabel()) : t.addProfile(), titleStyle);
  QWidget* switcher = nullptr;
  // With a single profile there is nothing to switch to, so the title gets the whole room.
  if (P && several) {
    switcher = views::makeDashboardIconButton(switchGlyph(), t.switchProfile(),
                                              [this] { detach(showProfilesSheet(this, services_)); });
  }
  if (compact && meta) {
    column->add(new ProfileTitleRow(title, switcher, static_cast<views::DashboardFitText*>(meta)));
    // The title row has taken it over; cleared so that it is not added to the column a second
    // time.
    meta = nullptr;
  } else {
    column->add(new ProfileTitleRow(title, switcher, nullptr));
  }

  // Update line, dropping "Updated" when it does not fit.
  if (P && !compact) {
    QString r;
    if (P->lastUpdateDate) {
      r = QString::fromStdString(
          getLastUpdateTimeDesc(views::qDateTimeOf(*P->lastUpdateDate), views::relativeTimeTextsOf(t)));
    }
    const QString full = t.profileUpdatedAt(r);
    // Measured only when there is a time to show; otherwise fitAt() leaves this decision at its
    // default.
    if (!r.isEmpty()) widths_.updated = {widthOf(this, full, secondary), widthOf(this, metaText_, secondary)};
    // fitAt() reads widths_, so a width has to be stored before the decision that rests on it. The
    // usage and the counts below keep the same order.
    updateText_ = fitAt(width()).updatedWord ? full : r;
    auto* line = new DashboardFlex(FlexAxis::row, 12, FlexCross::center);
    line->add(profileLine(updateText_, secondary), 1);
    if (meta) line->add(meta);
    column->add(line);
  } else if (meta) {
    column->add(meta);
  }

  if (P) {
    if (mobile)
      column->gap(14);
    else
      column->space(1);
    if (usage) {
      const QString percent = dashboard::percentOf(usage->fraction);
      const QString traffic = views::dashboardTraffic(static_cast<double>(usage->used)) + QStringLiteral(" / ") +
                              views::dashboardTraffic(static_cast<double>(usage->total));
      const ui::TextStyle fig = views::DashboardText::figure(this, figureRamp);
      ui::TextStyle unit = views::DashboardText::unit(this, ui::AppTextStyle::footnote);
      ui::TextStyle tr = ui::toTabular(ui::textStyleOf(this, ui::AppTextStyle::footnote));
      tr.color = ui::colorScheme(this)->onSurfaceVariant;
      const QString used = QStringLiteral(" ") + t.usedShort();
      // Each text takes whole pixels.
      std::array<double, kProfileUsedSteps> atStep{};
      // Both texts are measured and rounded at each step instead of scaling one sum: 60.2 and
      // 100.1 take 61 + 101 = 162 pixels, while their sum would round to 161.
      for (int i = 0; i < kProfileUsedSteps; ++i) {
        const double scale = (20 - i) / 20.0;
        ui::TextStyle u = unit, r = tr;
        if (u.fontSize) u.fontSize = *u.fontSize * scale;
        if (r.fontSize) r.fontSize = *r.fontSize * scale;
        atStep[i] = std::ceil(widthOf(this, used, u)) + std::ceil(widthOf(this, traffic, r));
      }
      widths_.usage = {std::ceil(widthOf(this, percent, fig)), atStep};
      // Long languages' word and the traffic share a smaller type, then
      // the traffic takes a line of its own under them.
      const double usedScale = fitAt(width()).usedScale;
      // A scale of 1 changes nothing, and at 0 the traffic has its own line, where both texts keep
      // their full type. The percent figure is not shrunk in either case.
      if (usedScale > 0 && usedScale < 1) {
        if (unit.fontSize) unit.fontSize = *unit.fontSize * usedScale;
        if (tr.fontSize) tr.fontSize = *tr.fontSize * usedScale;
      }
      auto* figure = new DashboardFlex(FlexAxis::row, 0, FlexCross::end);
      figure->add(profileLine(percent, fig));
      figure->add(profileLine(used, unit));
      auto* trafficText = profileLine(traffic, tr);
      // The text fills what the figure leaves of the row, so its alignment is what brings it to
      // the right edge.
      trafficText->setTextAlignment(Qt::AlignRight);
      if (usedScale > 0) {
        auto* text = new DashboardFlex(FlexAxis::row, 12, FlexCross::end);
        text->add(figure);
        text->add(trafficText, 1);
        column->add(text);
      } else {
        column->add(figure);
        column->add(trafficText);
      }
      column->gap(mobile ? 8 : 6);
      bar_ = new WavyProgress(usage->fraction);
      // The same 12 that WavyProgress::measure() asks for.
      column->add(bar_, 0, 12.0);
    } else {
      const std::optional<ConfigCounts>& counts = counts_->counts();
      const auto& providers = services_.cells.read(state::providersProvider);
      std::optional<ProfileStats> stats;
      // As long as the providers are not there they count as none, while missing counts leave all
      // three figures open.
      if (counts) stats = statsOf(*counts, providers ? *providers : std::vector<ExternalProvider>{});
      const ui::TextStyle fig = views::DashboardText::figure(this, figureRamp);
      // The labels agree with their figures ("1 Rule", "8 Rules").
      const auto count = [&](Int ProfileStats::*field) { return stats ? std::optional<Int>((*stats).*field) : std::nullopt; };
      const std::optional<Int> groups = count(&ProfileStats::groups), proxies = count(&ProfileStats::proxies),
                               rules = count(&ProfileStats::rules);
      const std::pair<QString, std::optional<Int>> items[] = {
          {t.proxyGroupCountLabel(groups.value_or(0)), groups},
          {t.proxyCountLabel(proxies.value_or(0)), proxies},
          {t.ruleCountLabel(rules.value_or(0)), rules},
      };
      // Each column's share of the width follows the longest word of its
      // label (a label may wrap at its spaces, never inside a word); the
      // gaps narrow before a column gets too narrow for it.
      int needs[3] = {1, 1, 1};
      int needed = 0;
      // A label with words 48.2 and 61.5 wide needs 62. The start value of 1 keeps a column's
      // share above zero even for an empty label.
      for (int i = 0; i < 3; ++i) {
        for (const QString& word : items[i].first.split(u' ', Qt::SkipEmptyParts))
          needs[i] = std::max(needs[i], static_cast<int>(std::ceil(widthOf(this, word, secondary))));
        needed += needs[i];
      }
      widths_.statsNeeded = needed;
      auto* row = new DashboardFlex(FlexAxis::row, fitAt(width()).statsGap, FlexCross::start);
      for (int i = 0; i < 3; ++i) {
        const auto& [label, value] = items[i];
        auto* item = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
        if (value) {
          countTexts_ << views::dashboardCount(*value);
          item->add(profileLine(countTexts_.back(), fig));
        } else if (counts_->failed()) {
          countTexts_ << QStringLiteral("—");
          item->add(profileLine(countTexts_.back(), fig));
        } else {
          // Keeps the list at one entry a column while the counts load.
          countTexts_ << QString();
          item->add(new ui::SkeletonPill(1.5 * fig.fontSize.value_or(17), fig.fontSize.value_or(17)));
        }
        // Long languages wrap a label of several words rather than cut it
        // ("Группа прокси"); a single word is not broken.
        item->add(profileLine(label, secondary, label.contains(u' ') ? 2 : 1));
        // The needs serve as shares: 60, 40 and 100 divide a width of 300, gaps taken off, into
        // 90, 60 and 150.
        row->add(item, needs[i]);
      }
      statsBox_ = row;
      column->add(row);
    }
  }

  views::DashboardCardArgs args;
  args.semanticLabel = t.profile();
  // Without a profile the whole card takes the tap at all densities and leads to the profile list.
  if (mobile || !P) {
    const std::optional<Profile> profile = P;
    args.onTap = [this, profile] { openProfile(this, services_, profile); };
  }
  // Taken once all widths are stored. A value from earlier in the build could differ from what
  // resizeEvent() works out at the same width and cause a needless build.
  builtFit_ = fitAt(width());
  card_ = new views::DashboardCard(column, args, this);
  // The new card may join a parent already on screen: no resize is due to place it, and Qt does
  // not show such a child by itself.
  card_->setGeometry(rect());
  card_->show();
  // The new content may measure differently, so the surrounding layout has to ask again.
  updateGeometry();
}

// Changes nothing, so it can be asked for a width before anything is built for it. Rules without a
// measured width leave their decision at the default.
ProfilesCard::Fit ProfilesCard::fitAt(double width) const {
  const QMarginsF pad = views::dashboardCardPadding(builtDensity_);
  // Held at 0 for a card narrower than its padding, as it may be before it is first placed.
  const double inner = std::max(0.0, width - pad.left() - pad.right());
  Fit f;
  if (widths_.updated) f.updatedWord = profileUpdatedWordFits(widths_.updated->first, widths_.updated->second, inner);
  if (widths_.usage)
    f.usedScale = profileUsedScale(widths_.usage->first, widths_.usage->second, inner);
  if (widths_.statsNeeded) f.statsGap = profileStatsGap(*widths_.statsNeeded, inner);
  return f;
}

// card_ is set from the end of the constructor on, because build() replaces it before returning.
QSizeF ProfilesCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void ProfilesCard::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // The fit decisions follow the width (the first one it is shown at too:
  // it was built at whatever width it had then); a width that changes none
  // of them only re-places what was built.
  if (fitAt(width()) != builtFit_) {
    build();
    // build() has already given the new card its place.
    return;
  }
  if (card_) card_->setGeometry(rect());
}

void ProfilesCard::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // The density settles type sizes, padding and arrangement, so a change of it leaves no part of
  // the old card to keep.
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) build();
}
}  // namespace quorvex::pages
