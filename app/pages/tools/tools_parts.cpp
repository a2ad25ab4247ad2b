/*
 * Wraps a scrolling list whose blocks are built on demand, and supplies the small text, icon,
 * label and route helpers that tools pages assemble their rows from. Refresh requests and
 * dependency changes meet in one queued microtask, which either tells the present list that its
 * items changed or deletes it and creates another. The scroll offset is carried over such a
 * replacement and, when there is a storage key, beyond the life of the view through the page
 * storage. The label helpers read the current localizations at each call, so a row has to be built
 * again to show another language.
 */
#include "app/pages/tools/tools_parts.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/page_storage.h"
#include "app/ui_toolkit/surface.h"
#include "app/views/route_table.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace quorvex::pages {

// A widget with no localizations to look up still gets a valid reference, because the current ones
// stand in.
const AppLocalizations& toolsTexts(const QWidget* context) {
  if (const AppLocalizations* t = AppLocalizations::maybeOf(context)) return *t;
  return currentAppLocalizations();
}

// ---- ToolsList ----

ToolsList::ToolsList(Count count, Build build, QWidget* parent)
    : ToolsList(std::move(count), std::move(build), std::string(), parent) {}

ToolsList::ToolsList(Count count, Build build, std::string storageKey, QWidget* parent)
    : View(parent), count_(std::move(count)), build_(std::move(build)), storageKey_(std::move(storageKey)) {
  rebuild();
}

// The list is a child widget, which the base class deletes only after this body, so its position
// can still be read here. An empty key means that nothing is stored.
ToolsList::~ToolsList() {
  if (!list_ || storageKey_.empty()) return;
  // Gone before its first frame: the place it was to go back to stays.
  ui::pageStorage().write(storageKey_, restoring_ ? *restoring_ : list_->position().pixels());
}

// The offset has to be read before the old list is deleted, since its position goes with it. A
// pending restore comes first, then the old list's position, and the page storage only when there
// was no list at all.
void ToolsList::rebuild() {
  const bool first = !list_;
  double offset = 0;
  // Until the pending jump has run, the list's own position is not the wanted one. With 300 stored
  // and a rebuild before the first frame, 300 is taken from here.
  if (restoring_) offset = *restoring_;
  else if (list_) offset = list_->position().pixels();
  else if (!storageKey_.empty()) offset = ui::pageStorage().read(storageKey_).value_or(0);
  delete list_;
  top_ = ui::contentTopPadding(this);
  ui::OrmellListView::Options o;
  o.itemCount = count_();
  // A null from the build callback becomes an empty view, so the list receives a widget for each
  // index it asks for.
  o.itemBuilder = [this](std::size_t index, QWidget*) -> QWidget* {
    QWidget* w = build_(index);
    return w ? w : new ui::View();
  };
  bottom_ = ui::bottomInset(this);
  // The top inset keeps the first block clear of the bar, and the bottom one gets 24 extra: an
  // inset of 56 gives a bottom padding of 80.
  o.padding = ui::EdgeInsets{16, top_, 16, bottom_ + 24};
  o.estimatedExtent = 200;
  list_ = new ui::OrmellListView(o, this);
  list_->setGeometry(rect());
  list_->show();
  if (offset <= 0) return;
  // A replacement for a list that has already had its first frame jumps at once; otherwise the
  // offset waits in restoring_ for the frame callback.
  if (!first && !restoring_) {
    list_->jumpTo(offset);
    return;
  }
  // A new list gets its final width and measures its blocks during the
  // first frame; a jump before that would be corrected by the measuring.
  const bool scheduled = restoring_.has_value();
  // The callback reads this value when it runs, so a second rebuild in the same wait only has to
  // overwrite it and needs no callback of its own.
  restoring_ = offset;
  if (scheduled) return;
  ui::FrameScheduler::instance().addPostFrameCallback(
      [this](ui::Duration) {
        if (!restoring_) return;
        const double at = *restoring_;
        // Cleared before the jump, so that from here on rebuild() and the destructor go by the
        // list's real position again.
        restoring_.reset();
        if (list_) list_->jumpTo(at);
      },
      this);
}

void ToolsList::refresh() { schedule(1); }

// Requests made before the microtask runs are merged and the stronger one wins. A refresh (1)
// followed by a changed top padding (2) leaves 2 in queued_, which gives one rebuild and no
// separate refresh.
void ToolsList::schedule(int what) {
  const bool pending = queued_ != 0;
  queued_ = std::max(queued_, what);
  if (pending) return;
  ui::FrameScheduler::instance().scheduleMicrotask(
      [this] {
        // Reset before the work starts: a request raised while the blocks are being built then
        // queues a new turn instead of being taken for one already pending.
        const int what = std::exchange(queued_, 0);
        if (what == 2) rebuild();
        else if (what == 1) refreshNow();
      },
      this);
}

// Only an unchanged count lets the present list stay. If it holds three blocks and count_ now
// gives four, the whole list is replaced and the offset carried over.
void ToolsList::refreshNow() {
  if (!list_ || list_->sliver().itemCount() != count_()) {
    rebuild();
    return;
  }
  list_->itemsChanged(count_());
}

// Returns just the rows the list holds at this moment, not one per index. The pointers are
// borrowed, and a later refresh or rebuild may replace the rows behind them.
std::vector<QWidget*> ToolsList::liveBlocks() const {
  std::vector<QWidget*> out;
  if (!list_) return out;
  for (const auto& [index, row] : list_->sliver().liveRows()) out.push_back(row);
  return out;
}

void ToolsList::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  if (list_) list_->setGeometry(rect());
  syncBottom();
}

void ToolsList::syncBottom() {
  // The floating navigation bar's inset is known only once the page is
  // placed: the last row scrolls clear of it.
  const double bottom = ui::bottomInset(this);
  // Resizes and dependency changes both come through here, so an unchanged inset returns early and
  // spares a relayout.
  if (!list_ || bottom == bottom_) return;
  bottom_ = bottom;
  ui::EdgeInsets p = list_->padding().padding();
  p.bottom = bottom_ + 24;
  list_->padding().setPadding(p);
  list_->relayout();
}

void ToolsList::dependenciesChanged() {
  View::dependenciesChanged();
  // Under a taller bar, or a language whose texts differ: built again,
  // after the event (a theme row pressed in this list changes the theme).
  schedule(ui::contentTopPadding(this) != top_ ? 2 : 1);
  // A new bottom inset needs no new list, so the padding is adjusted in place at once, without
  // waiting for the queued turn.
  syncBottom();
}

// ---- small views ----


ToneBox::ToneBox(QWidget* child, StyleOf style, QWidget* parent)
    : View(parent), child_(child), style_(std::move(style)) {
  // The scope starts with an empty style; dependenciesChanged() puts in the one that style_
  // computes for this place in the tree.
  scope_ = new ui::DefaultTextStyle(this, ui::TextStyle{});
  child_->setParent(this);
  child_->show();
}

// The child fills the whole box, so the size it measures is the size of the box, with no margin
// added.
QSizeF ToneBox::measure(const ui::BoxConstraints& constraints) const { return ui::measureWidget(child_, constraints); }

void ToneBox::layoutChildren() { child_->setGeometry(rect()); }

void ToneBox::dependenciesChanged() {
  View::dependenciesChanged();
  if (style_) scope_->setValue(std::make_shared<const ui::TextStyle>(style_(this)));
}

ui::StyledText* toolsText(const QString& text, int maxLines, std::optional<ui::TextStyle> style) {
  return new ui::StyledText(text, std::move(style), maxLines);
}

// A size or colour that is not given leaves the icon's own setting untouched.
ui::GlyphIcon* toolsIcon(ui::GlyphPtr glyph, std::optional<double> size, std::optional<ui::Color> color) {
  auto* icon = new ui::GlyphIcon(std::move(glyph));
  if (size) icon->setIconSize(size);
  if (color) icon->setColor(color);
  return icon;
}

QString hotActionLabel(HotAction action) {
  const AppLocalizations& t = currentAppLocalizations();
  switch (action) {
    case HotAction::start: return t.actionStart();
    case HotAction::view: return t.actionView();
    case HotAction::mode: return t.actionMode();
    case HotAction::proxy: return t.actionProxy();
    case HotAction::tun: return t.actionTun();
    case HotAction::ruleMode: return t.actionRuleMode();
    case HotAction::globalMode: return t.actionGlobalMode();
    case HotAction::directMode: return t.actionDirectMode();
    case HotAction::delayTest: return t.actionDelayTest();
    case HotAction::updateProfiles: return t.actionUpdateProfiles();
    case HotAction::copyEnv: return t.copyEnvVar();
    case HotAction::exit: return t.exit();
  }
  // Reached only by a value outside the cases above. The switch has no default, which lets a
  // compiler warn when an action is added without a label.
  return {};
}

QString pageLabelText(PageLabel label) {
  const AppLocalizations& t = currentAppLocalizations();
  switch (label) {
    case PageLabel::dashboard: return t.dashboard();
    case PageLabel::proxies: return t.proxies();
    case PageLabel::profiles: return t.profiles();
    case PageLabel::tools: return t.tools();
    case PageLabel::logs: return t.logs();
    case PageLabel::requests: return t.requests();
    case PageLabel::resources: return t.resources();
    case PageLabel::dns: return t.dnsQueries();
  }
  return {};
}

// Any strategy other than compatible gets the override label.
QString restoreStrategyLabel(RestoreStrategy strategy) {
  const AppLocalizations& t = currentAppLocalizations();
  return strategy == RestoreStrategy::compatible ? t.restoreStrategyCompatible() : t.restoreStrategyOverride();
}

// The whole locale name has to match, region included: "zh_CN" gets its label, while "zh" or
// "en_US" falls through and is shown as it is.
QString localeLabel(const l10n::Locale& locale) {
  const AppLocalizations& t = currentAppLocalizations();
  const QString name = locale.toString();
  if (name == QLatin1String("en")) return t.en();
  if (name == QLatin1String("es")) return t.es();
  if (name == QLatin1String("fr")) return t.fr();
  if (name == QLatin1String("ja")) return t.ja();
  if (name == QLatin1String("ko")) return t.ko();
  if (name == QLatin1String("ru")) return t.ru();
  if (name == QLatin1String("zh_CN")) return t.zhCN();
  return name;
}

// QStringLiteral needs a string literal, so the build has to define QV_APP_VERSION with its
// quotes.
QString appVersionText() { return QStringLiteral(QV_APP_VERSION); }

// The entry's name is compared with the complete string, so a route with arguments behind its
// name, such as "tools/hotkeys/record?action=NAME", is refused with the same error as an unknown
// one.
QWidget* routePage(const views::AppServices& services, const std::string& route) {
  const auto resolved = views::routeTable().resolve(route);
  // A shorter name that merely starts the route (the tools page for
  // "tools/theme") is not its screen.
  if (!resolved || resolved->entry->name != route) throw views::RouteError("no screen answers " + route);
  return resolved->entry->builder(services, resolved->args);
}

}  // namespace quorvex::pages
