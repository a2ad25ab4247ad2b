// The custom profile's overview and its More page: the rows that open each
// section, with the section's status at the row's end.

#include "app/pages/profiles/custom/custom_profile_view.h"

#include "app/common/app_exception.h"
#include "app/common/file_helpers.h"
#include "app/features/import/custom_import.h"
#include "app/l10n/app_localizations.h"
#include "app/net/request.h"
#include "app/pages/profiles/custom/custom_glyphs.h"
#include "app/pages/profiles/custom_editors/custom_rules_view.h"
#include "app/pages/profiles/custom/custom_providers_view.h"
#include "app/pages/profiles/custom/proxy_dialers_view.h"
#include "app/pages/profiles/custom/proxy_groups_section.h"
#include "app/providers/actions/custom_import_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/rule_lists.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/error_banner.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/page_column.h"
#include "app/views/list_item.h"
#include "app/views/null_status_illustration.h"
#include "app/views/profile_rename.h"
#include "app/views/record_views.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/settings_pages.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>

namespace quorvex::pages {

namespace {

const AppLocalizations& overviewTexts() { return currentAppLocalizations(); }

// The text and chevron at a row's end, 4 px apart.
class TrailingWithChevron : public ui::View {
 public:
  explicit TrailingWithChevron(QWidget* text) : text_(text), chevron_(new ui::DisclosureIndicator()) {
    text_->setParent(this);
    chevron_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    const QSizeF chevron = ui::measureWidget(chevron_, ui::BoxConstraints());
    const double room = c.hasBoundedWidth() ? std::max(0.0, c.maxWidth - chevron.width() - kGap) : 1e6;
    const QSizeF text = ui::measureWidget(text_, ui::BoxConstraints{0, qreal(room), 0, c.maxHeight});
    return c.constrain(QSizeF(text.width() + kGap + chevron.width(), std::max(text.height(), chevron.height())));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QSizeF chevron = ui::measureWidget(chevron_, ui::BoxConstraints());
    const double textWidth = std::max(0.0, width() - chevron.width() - kGap);
    const QSizeF text = ui::measureWidget(text_, ui::BoxConstraints{0, qreal(textWidth), 0, qreal(height())});
    text_->setGeometry(QRectF(0, (height() - text.height()) / 2, textWidth, text.height()).toAlignedRect());
    chevron_->setGeometry(
        QRectF(width() - chevron.width(), (height() - chevron.height()) / 2, chevron.width(), chevron.height()).toAlignedRect());
  }

 private:
  static constexpr double kGap = 4;
  QWidget* text_;
  QWidget* chevron_;
};

enum class TrailingTone { plain, error, enabled };

// A short status in the row's trailing style, or in its own colour.
QWidget* trailingText(const QString& text, TrailingTone tone) {
  return new views::RecordLineText(
      text,
      [tone](QWidget* c) {
        ui::TextStyle st = ui::textStyleOf(c, ui::AppTextStyle::body);
        const ui::ColorSchemePtr s = ui::colorScheme(c);
        if (s) st.color = tone == TrailingTone::error ? s->error : tone == TrailingTone::enabled ? s->tertiary : s->onSurfaceVariant;
        return st;
      },
      Qt::AlignRight);
}

TrailingTone statusTone(bool enabled, bool hasIssues) {
  if (hasIssues) return TrailingTone::error;
  return enabled ? TrailingTone::enabled : TrailingTone::plain;
}

views::ListItem* sectionRow(const ui::GlyphPtr& glyph, const QString& title, QWidget* trailing,
                            std::function<void()> onTap) {
  return new views::ListItem({.title = new ui::StyledText(title, std::nullopt, 1),
                              .leading = new ui::GlyphIcon(glyph),
                              .trailing = new TrailingWithChevron(trailing)},
                             std::move(onTap), views::ListItemLayout{.insets = QMarginsF(16, 0, 16, 0)});
}

// What the overview and the More page show of the profile's sections: the
// overrides' statuses, the dialer count and the issue counts.
void watchSectionFigures(views::CellBindings& bindings, Int id, const std::function<void()>& onChange) {
  auto changed = [onChange](const auto&) { onChange(); };
  bindings.watchField(
      state::profilesProvider,
      [id](const state::ProfileList& l) {
        const std::optional<Profile> p = state::profileWithId(l, id);
        return custom_profiles::sectionStatusOf(p ? p->overrides : ProfileOverrides{});
      },
      changed);
  bindings.watchField(
      state::customProfileDataProvider(id),
      [](const std::optional<CustomProfileData>& d) { return custom_profiles::dialerCountOf(d ? &*d : nullptr); }, changed);
  bindings.watchField(
      state::customProfileIssuesProvider(id),
      [](const CustomProfileIssues& i) { return custom_profiles::issueCountsOf(i); }, changed);
}

}  // namespace

// ---- overview ----

CustomProfileOverview::CustomProfileOverview(views::AppServices services, Int profileId, QWidget* parent)
    : View(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  banner_ = new views::ErrorBanner(std::nullopt, this);
  banner_->show();
  // The bindings fire as they are made; one build after them does.
  auto rebuildBound = [this] {
    if (bound_) rebuild();
  };
  auto changed = [rebuildBound](const auto&) { rebuildBound(); };
  const Int id = profileId_;
  watchSectionFigures(bindings_, id, rebuildBound);
  bindings_.watchField(
      state::profileRulesProvider(id),
      [](const auto& v) -> std::optional<Int> {
        if (!v.data) return std::nullopt;
        return static_cast<Int>(v.data->size());
      },
      changed);
  bindings_.watch(state::customReferencedProvidersProvider(id), changed);
  // Kept computed for the pages the rows open.
  bindings_.watch(state::customProfileDataProvider(id), changed);
  bound_ = true;
  rebuild();
}

CustomProfileOverview::~CustomProfileOverview() { bindings_.clear(); }

std::optional<QString> CustomProfileOverview::bannerText() const { return banner_->message(); }

void CustomProfileOverview::openRow(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < opens_.size()) opens_[static_cast<std::size_t>(index)]();
}

void CustomProfileOverview::rebuild() {
  const AppLocalizations& t = overviewTexts();
  state::Container& cells = services_.cells;
  const Int id = profileId_;
  const std::optional<Profile> profile = state::profileWithId(cells.read(state::profilesProvider), id);
  const custom_profiles::SectionStatus status =
      custom_profiles::sectionStatusOf(profile ? profile->overrides : ProfileOverrides{});
  const std::optional<CustomProfileData>& data = cells.read(state::customProfileDataProvider(id));
  const CustomProfileData* d = data ? &*data : nullptr;
  const custom_profiles::IssueCounts issues = custom_profiles::issueCountsOf(cells.read(state::customProfileIssuesProvider(id)));
  const auto& rules = cells.read(state::profileRulesProvider(id));
  const state::ReferencedProviders& refs = cells.read(state::customReferencedProvidersProvider(id));
  const Int dialers = custom_profiles::dialerCountOf(d);
  const Int missing = custom_profiles::missingProvidersOf(refs, d);
  const Int inEffect = custom_profiles::sectionsInEffectOf(status, dialers);

  banner_->setMessage(issues.total() > 0 ? std::optional(t.customIssuesSummary(issues.total())) : std::nullopt);

  const std::optional<Int> ruleCount = rules.data ? std::optional<Int>(static_cast<Int>(rules.data->size())) : std::nullopt;
  const Int providerCount = static_cast<Int>(refs.proxy.size() + refs.rule.size());
  texts_ = {custom_profiles::countText(ruleCount, issues.rules), custom_profiles::countText(providerCount, missing),
            custom_profiles::enabledText(t, status.dns), custom_profiles::moreText(t, inEffect)};
  const views::AppServices services = services_;
  auto opener = [this](std::function<QWidget*()> page) { return [this, page] { detach(pushCustomPage(this, page)); }; };
  opens_ = {opener([services, id]() -> QWidget* { return new CustomRulesView(services, id); }),
            opener([services, id]() -> QWidget* { return customProvidersView(services, id); }),
            opener([services, id] { return views::profileDnsPage(services, id); }),
            opener([services, id]() -> QWidget* { return new CustomMoreSectionsView(services, id); })};
  std::vector<QWidget*> rows;
  rows.push_back(sectionRow(CustomGlyphs::list(), t.rule(),
                            trailingText(texts_[0], issues.rules > 0 ? TrailingTone::error : TrailingTone::plain), opens_[0]));
  rows.push_back(sectionRow(CustomGlyphs::archive(), t.providers(),
                            trailingText(texts_[1], missing > 0 ? TrailingTone::error : TrailingTone::plain), opens_[1]));
  rows.push_back(sectionRow(CustomGlyphs::serverRack(), QStringLiteral("DNS"),
                            trailingText(texts_[2], statusTone(status.dns, issues.dns > 0)), opens_[2]));
  rows.push_back(sectionRow(CustomGlyphs::sliders(), t.more(),
                            trailingText(texts_[3], statusTone(inEffect > 0, issues.dialers + issues.ntp > 0)), opens_[3]));
  if (section_) section_->deleteLater();
  section_ = ui::generateSection(std::move(rows));
  section_->setParent(this);
  section_->show();
  updateGeometry();
  place();
}

QSizeF CustomProfileOverview::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  const QSizeF b = ui::measureWidget(banner_, ui::BoxConstraints{qreal(w), qreal(w), 0, 1e6});
  const QSizeF s = section_ ? ui::measureWidget(section_, ui::BoxConstraints{qreal(w), qreal(w), 0, 1e6}) : QSizeF();
  return c.constrain(QSizeF(w, b.height() + s.height()));
}

void CustomProfileOverview::place() {
  if (width() <= 0) return;
  const double w = width();
  const QSizeF b = ui::measureWidget(banner_, ui::BoxConstraints{qreal(w), qreal(w), 0, 1e6});
  banner_->setGeometry(QRectF(0, 0, w, b.height()).toAlignedRect());
  if (section_) {
    const QSizeF s = ui::measureWidget(section_, ui::BoxConstraints{qreal(w), qreal(w), 0, 1e6});
    section_->setGeometry(QRectF(0, b.height(), w, s.height()).toAlignedRect());
  }
}

// ---- More ----

CustomMoreSectionsView::CustomMoreSectionsView(views::AppServices services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  views::ProfileIdProvider::place(this, profileId_);
  views::ScaffoldArgs a;
  a.title = overviewTexts().more();
  a.body = new ui::View();
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  watchSectionFigures(bindings_, profileId_, [this] {
    if (bound_) rebuild();
  });
  bound_ = true;
  rebuild();
}

CustomMoreSectionsView::~CustomMoreSectionsView() { bindings_.clear(); }

void CustomMoreSectionsView::rebuild() {
  const AppLocalizations& t = overviewTexts();
  state::Container& cells = services_.cells;
  const Int id = profileId_;
  const std::optional<Profile> profile = state::profileWithId(cells.read(state::profilesProvider), id);
  const custom_profiles::SectionStatus status =
      custom_profiles::sectionStatusOf(profile ? profile->overrides : ProfileOverrides{});
  const std::optional<CustomProfileData>& data = cells.read(state::customProfileDataProvider(id));
  const Int dialers = custom_profiles::dialerCountOf(data ? &*data : nullptr);
  const custom_profiles::IssueCounts issues = custom_profiles::issueCountsOf(cells.read(state::customProfileIssuesProvider(id)));
  texts_ = {custom_profiles::dialerCountText(t, dialers), custom_profiles::enabledText(t, status.ntp),
            custom_profiles::enabledText(t, status.sniffer), custom_profiles::tunText(t, status.tunSettings)};
  const views::AppServices services = services_;
  auto opener = [this](std::function<QWidget*()> page) { return [this, page] { detach(pushCustomPage(this, page)); }; };
  std::vector<QWidget*> rows;
  rows.push_back(sectionRow(CustomGlyphs::chainLink(), t.dialerProxy(),
                            trailingText(texts_[0], issues.dialers > 0 ? TrailingTone::error : TrailingTone::plain),
                            opener([services, id]() -> QWidget* { return customProxyDialersView(services, id); })));
  rows.push_back(sectionRow(CustomGlyphs::clock(), QStringLiteral("NTP"),
                            trailingText(texts_[1], issues.ntp > 0 ? TrailingTone::error : TrailingTone::plain),
                            opener([services, id] { return views::profileNtpPage(services, id); })));
  rows.push_back(sectionRow(CustomGlyphs::eye(), t.sniffer(), trailingText(texts_[2], TrailingTone::plain),
                            opener([services, id] { return views::profileSnifferPage(services, id); })));
  rows.push_back(sectionRow(CustomGlyphs::shield(), t.tun(), trailingText(texts_[3], TrailingTone::plain),
                            opener([services, id] { return views::profileTunPage(services, id); })));
  views::ScaffoldArgs a = scaffold_->args();
  a.body = new views::PageColumn({ui::generateSection(std::move(rows))});
  scaffold_->setArgs(std::move(a));
}

}  // namespace quorvex::pages
