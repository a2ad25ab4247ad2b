#include "app/pages/tools/theme/font_family_view.h"

#include "app/common/system_fonts.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/views/null_status_illustration.h"

#include <QResizeEvent>

#include <deque>

namespace quorvex::pages {

namespace {

struct RevealQueue {
  std::deque<QPointer<FontLabel>> waiting;
  std::set<QString> shown;
  bool scheduled = false;
};

RevealQueue& reveals() {
  static RevealQueue queue;
  return queue;
}

bool scrollingAround(const QWidget* w) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* scroll = dynamic_cast<const ui::ScrollView*>(p)) return scroll->position().isScrolling();
  return false;
}

// At the end of the next frame, never of the one running now: at most one
// reveal per frame.
void afterNextFrame();

void notifyBelow(QWidget* root) {
  if (auto* v = dynamic_cast<ui::View*>(root)) v->notifyDependencies();
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* v = dynamic_cast<ui::View*>(w)) v->notifyDependencies();
  root->updateGeometry();
}

}  // namespace

namespace {
void afterNextFrame() {
  ui::FrameScheduler::instance().scheduleFrameCallback([](ui::Duration) {
    ui::FrameScheduler::instance().addPostFrameCallback([](ui::Duration) { FontLabel::revealPass(); });
  });
}
}  // namespace

void FontLabel::revealPass() { showNext(); }

FontLabel::FontLabel(QString family, QWidget* child, QWidget* parent)
    : View(parent), family_(std::move(family)), child_(child) {
  child_->setParent(this);
  if (isShown()) apply();
  else request();
}

FontLabel::~FontLabel() {
  auto& w = reveals().waiting;
  std::erase_if(w, [this](const QPointer<FontLabel>& l) { return !l || l.data() == this; });
}

void FontLabel::setFamily(QString family) {
  if (family == family_) return;
  family_ = std::move(family);
  applied_ = false;
  if (scope_) {
    delete scope_;
    scope_ = nullptr;
    notifyBelow(child_);
  }
  if (isShown()) apply();
  else request();
}

bool FontLabel::isShown() const { return reveals().shown.count(family_) != 0; }

void FontLabel::request() {
  if (isShown()) return;
  auto& w = reveals().waiting;
  for (const auto& l : w)
    if (l.data() == this) return;
  w.push_back(this);
  schedule();
}

// The style the label stands in (a row styles its slot, this label, with a
// scope of its own), in the family's face. The face's scope sits on the
// child: on this label the row's scope would shadow it.
ui::TextStyle FontLabel::ownStyle() {
  ui::TextStyle style = ui::DefaultTextStyle::of(this);
  style.fontFamily = family_;
  return style;
}

void FontLabel::apply() {
  if (applied_) return;
  applied_ = true;
  scope_ = new ui::DefaultTextStyle(child_, ownStyle());
  notifyBelow(child_);
  update();
}

void FontLabel::dependenciesChanged() {
  if (scope_) {
    const ui::TextStyle style = ownStyle();
    if (!(*scope_->value() == style)) scope_->setStyle(style);
  }
  View::dependenciesChanged();
}

void FontLabel::schedule() {
  RevealQueue& q = reveals();
  if (q.scheduled || q.waiting.empty()) return;
  q.scheduled = true;
  afterNextFrame();
  ui::FrameScheduler::instance().scheduleFrame();
}

void FontLabel::showNext() {
  RevealQueue& q = reveals();
  if (!q.waiting.empty()) {
    FontLabel* first = q.waiting.front();
    if (first) {
      if (ui::isRouteMoving(first) || ui::isRouteArriving(first)) {
        afterNextFrame();
        ui::FrameScheduler::instance().scheduleFrame();
        return;
      }
      if (scrollingAround(first)) {
        afterNextFrame();
        ui::FrameScheduler::instance().scheduleFrame();
        return;
      }
    }
  }
  q.scheduled = false;
  while (!q.waiting.empty()) {
    QPointer<FontLabel> next = q.waiting.front();
    q.waiting.pop_front();
    if (!next || next->isShown()) continue;
    q.shown.insert(next->family_);
    next->apply();
    break;
  }
  schedule();
}

const std::set<QString>& FontLabel::shownFamilies() { return reveals().shown; }
std::size_t FontLabel::waitingCount() { return reveals().waiting.size(); }
void FontLabel::resetForTests() {
  reveals().shown.clear();
  reveals().waiting.clear();
  reveals().scheduled = false;
}

QSizeF FontLabel::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(child_, constraints);
}

void FontLabel::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  child_->setGeometry(rect());
}

// ---- the sheet ----

FontFamilyView::FontFamilyView(views::AppServices services, QWidget* parent) : View(parent), services_(services) {
  setObjectName(QStringLiteral("fontFamilyView"));
  sheet_ = new views::SelectionSheet<FontChoice>(args(), this);
  QPointer<FontFamilyView> self(this);
  watching_ = services_.cells.listenSelect(
      state::themeSettingProvider, [](const ThemeProps& t) { return t.fontFamily; },
      [self](const std::optional<std::string>*, const std::optional<std::string>&) {
        if (self) self->sheet_->refresh();
      });
  detach(services_.run([this] { return load(); }));
}

FontFamilyView::~FontFamilyView() { watching_.reset(); }

Task<void> FontFamilyView::load() {
  auto reading = loadSystemFontFamilies();
  const std::vector<std::string> names = co_await reading;
  std::vector<QString> list;
  for (const std::string& n : names) list.push_back(QString::fromStdString(n));
  installed_ = std::move(list);
  sheet_->setArgs(args());
}

views::SelectionSheetArgs<FontChoice> FontFamilyView::args() {
  const AppLocalizations& t = currentAppLocalizations();
  views::SelectionSheetArgs<FontChoice> a;
  a.title = t.fontFamily();
  a.sections.push_back({std::nullopt, {FontChoice{}}});
  if (installed_ && !installed_->empty()) {
    views::SelectionSection<FontChoice> fonts;
    fonts.title = t.installedFonts();
    for (const QString& f : *installed_) fonts.items.push_back(FontChoice{f});
    a.sections.push_back(std::move(fonts));
  }
  a.labelOf = [](const FontChoice& c) { return c.family ? *c.family : currentAppLocalizations().defaultText(); };
  a.itemDecorator = [](const FontChoice& c, QWidget* label) -> QWidget* {
    if (!c.family) return label;
    return new FontLabel(*c.family, label);
  };
  state::Container* cells = &services_.cells;
  a.selectedOf = [cells]() -> std::optional<FontChoice> {
    const std::optional<std::string>& f = cells->read(state::themeSettingProvider).fontFamily;
    return FontChoice{f ? std::optional<QString>(QString::fromStdString(*f)) : std::nullopt};
  };
  a.onSelected = [cells](const FontChoice& c) {
    cells->notifier(state::themeSettingProvider).update([&c](const ThemeProps& p) {
      ThemeProps n = p;
      n.fontFamily = c.family ? std::optional<std::string>(c.family->toStdString()) : std::nullopt;
      return n;
    });
  };
  if (!installed_)
    a.status = [] { return new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::fonts)); };
  return a;
}

QSizeF FontFamilyView::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(sheet_, constraints);
}

void FontFamilyView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  sheet_->setGeometry(rect());
}

QWidget* fontFamilyView(const views::AppServices& services) { return new FontFamilyView(services); }

void openFontFamilyView(QWidget* context, const views::AppServices& services) {
  const views::AppServices s = services;
  if (ui::isMobileView(context)) {
    detach(ui::pushPage(context, [s]() -> QWidget* { return new FontFamilyView(s); }));
  } else {
    detach(ui::showSheet(context, [s]() -> QWidget* { return new FontFamilyView(s); }));
  }
}

}  // namespace quorvex::pages
