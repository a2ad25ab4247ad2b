#include "app/views/debug_samples.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/views/app_glyphs.h"
#include "app/views/error_banner.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <algorithm>
#include <QPointer>
#include <QResizeEvent>

#include <vector>

namespace quorvex::views {

namespace {

// One row in a box of its own, as tall as the row.
class RowHost : public ui::View {
 public:
  void setChild(QWidget* child) {
    child_ = child;
    child->setParent(this);
    child->show();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return child_ ? ui::measureWidget(child_, c) : QSizeF(c.constrainWidth(0), 0);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    if (child_) child_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> child_;
};

// Rows top to bottom below the bar, 16 apart; a group's rows touch (their
// separators part them).
class SampleColumn : public ui::View {
 public:
  explicit SampleColumn(QWidget* parent = nullptr) : ui::View(parent) {}
  void add(QWidget* child) {
    child->setParent(this);
    children_.push_back(child);
    child->show();
  }
  // A row of a group: its own host carries its place in the group.
  void addGrouped(QWidget* row, ui::ItemPosition position) {
    auto* host = new RowHost();
    ui::ItemPositionProvider::place(host, position);
    host->setChild(row);
    add(host);
    grouped_.push_back(host);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    place();
  }
  void dependenciesChanged() override {
    ui::View::dependenciesChanged();
    place();
  }

 private:
  void place() {
    constexpr double kSide = 16;
    double y = ui::contentTopPadding(this);
    const double w = std::max(0.0, width() - 2 * kSide);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      QWidget* c = children_[i];
      if (!c) continue;
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity});
      c->setGeometry(QRectF(kSide, y, w, s.height()).toRect());
      const bool nextInGroup = i + 1 < children_.size() && isGrouped(c) && isGrouped(children_[i + 1]);
      y += s.height() + (nextInGroup ? 0 : 16);
    }
  }
  bool isGrouped(const QWidget* w) const {
    return std::find(grouped_.begin(), grouped_.end(), w) != grouped_.end();
  }
  std::vector<QPointer<QWidget>> children_;
  std::vector<QPointer<QWidget>> grouped_;
};

ui::IconButtonData sampleAction(ui::GlyphPtr glyph, const char* tooltip, bool loading = false, bool selected = false) {
  ui::IconButtonData d;
  d.glyph = std::move(glyph);
  d.tooltip = QString::fromUtf8(tooltip);
  d.onPressed = [] {};
  d.isLoading = loading;
  d.isSelected = selected;
  return d;
}

QWidget* caption(const QString& text) {
  return new ui::EmojiText(text, std::nullopt, 3);
}

QWidget* scaffoldSample(const AppServices&, const RouteArgs&) {
  auto* body = new SampleColumn();
  body->add(caption(QStringLiteral("Five bar actions: the first two stay, the rest fold into \"More\" "
                                   "(a loading one as a disabled entry, a selected one checked).")));
  body->add(new ErrorBanner(QStringLiteral("The subscription answered 403: check its address and key.")));
  body->add(caption(QStringLiteral("The five row kinds, grouped:")));
  const std::vector<ListItem*> rows{
      ListItem::open(caption(QStringLiteral("Overrides")), [] { return new QWidget(); },
                     {.subtitle = caption(QStringLiteral("Ports, DNS and rules"))}),
      ListItem::input(QStringLiteral("Port"), [](std::optional<QString>) {}, caption(QStringLiteral("7890")),
                      caption(QStringLiteral("Mixed port")), QStringLiteral("7890")),
      ListItem::toggle([](bool) {}, caption(QStringLiteral("Allow LAN")), true),
      ListItem::options<QString>([](const QString&) {}, {QStringLiteral("Rule"), QStringLiteral("Global"),
                                                         QStringLiteral("Direct")},
                                 [](const QString& v) { return v; }, caption(QStringLiteral("Mode")),
                                 QStringLiteral("Rule")),
      new ListItem({.title = caption(QStringLiteral("Check for updates"))}, [] {})};
  for (std::size_t i = 0; i < rows.size(); ++i) body->addGrouped(rows[i], ui::itemPositionOf(i, rows.size()));

  ScaffoldArgs args;
  args.title = QStringLiteral("Scaffold");
  args.body = body;
  args.actions = {sampleAction(AppGlyphs::chevronRight(), "Open"), sampleAction(AppGlyphs::chevronUpDown(), "Order"),
                  sampleAction(AppGlyphs::errorSign(), "Check", true),
                  sampleAction(AppGlyphs::playPause(0), "Start", false, true),
                  sampleAction(AppGlyphs::playPause(1), "Pause")};
  ui::PopupMenuItem about;
  about.label = QStringLiteral("About this sample");
  about.action = [] {};
  args.menuItems = {about};
  args.searchState = AppBarSearchState{[](const QString&) {}, std::nullopt};
  return new Scaffold(std::move(args));
}

}  // namespace

void registerDebugRoutes() {
  routeTable().add({"tools/debug/scaffold", scaffoldSample});
}

}  // namespace quorvex::views
