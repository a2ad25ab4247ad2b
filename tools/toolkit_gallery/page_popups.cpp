// The popups page: an overflow button whose menu has a nested level, a row
// with a context menu, and a text field with its text menu.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

#include <nlohmann/json.hpp>

#include <string>

namespace quorvex::gallery {
namespace {

std::vector<ui::PopupMenuItem> overflowItems() {
  ui::PopupMenuItem sort{.label = QStringLiteral("Sort by"), .glyph = ui::Glyphs::chevronDown()};
  sort.subItems = {ui::PopupMenuItem{.label = QStringLiteral("Name"), .action = [] {}, .checked = true},
                   ui::PopupMenuItem{.label = QStringLiteral("Latency"), .action = [] {}},
                   ui::PopupMenuItem{.label = QStringLiteral("Last used"), .action = [] {}}};
  return {ui::PopupMenuItem{.label = QStringLiteral("Refresh all"), .action = [] {}},
          ui::PopupMenuItem{.label = QStringLiteral("Show latency"), .action = [] {}, .checked = true, .toggle = true},
          sort,
          ui::PopupMenuItem{.label = QStringLiteral("Remove group"), .action = [] {}, .destructive = true}};
}

class PopupRow : public QWidget {
 public:
  explicit PopupRow(QString label) : label_(std::move(label)) {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(16)),
               ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
    p.setPen(s.onSurface.toQColor());
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, label_);
  }

 private:
  QString label_;
};

class PopupsPage : public ui::Surface {
 public:
  PopupsPage() {
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)});
    new ui::Theme(this, theme_);
    new ui::Scope<ui::UiLocalizations>(this, std::shared_ptr<const ui::UiLocalizations>(
                                                 &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    body_ = child();
    title_ = new ui::StyledText(QStringLiteral("Popups"), ui::textStyleOf(*theme_, ui::AppTextStyle::headline),
                                std::nullopt, body_);
    more_ = new ui::OutlinedButton(new ui::StyledText(QStringLiteral("More")), nullptr, [this] { openMore(); }, nullptr,
                                   body_);
    more_->setObjectName("more");
    row_ = new ui::ContextMenuRegion(
        {ui::PopupMenuItem{.label = QStringLiteral("Rename"), .action = [] {}},
         ui::PopupMenuItem{.label = QStringLiteral("Duplicate"), .action = [] {}},
         ui::PopupMenuItem{.label = QStringLiteral("Delete"), .action = [] {}, .destructive = true}},
        new PopupRow(QStringLiteral("Home server · right-click or long-press")), body_);
    row_->setObjectName("row");
    field_ = new ui::TextField({}, body_);
    field_->setObjectName("field");
    field_->setText(QStringLiteral("Select this text"));
  }
  ui::AnchoredPopupRoute* openMore() {
    QPointer<QWidget> anchor(more_);
    QPointer<QWidget> host(window());
    auto* route = new ui::AnchoredPopupRoute(
        [anchor, host]() -> std::optional<QRectF> {
          if (!anchor || !host) return std::nullopt;
          return QRectF(QPointF(anchor->mapTo(host, QPoint(0, 0))), QSizeF(anchor->size()));
        },
        ui::UiLocalizations::of(this).close(), [](QWidget*) -> QWidget* { return new ui::PopupMenu(overflowItems()); },
        ui::PopupPlacement::overAnchorEnd);
    ui::PopupNavigator::of(this)->push(route);
    return route;
  }
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    const int w = width();
    title_->setGeometry(24, 20, w - 48, 40);
    const QSizeF b = ui::measureWidget(more_, ui::BoxConstraints{});
    more_->setGeometry(QRectF(w - 24 - b.width(), 20, b.width(), b.height()).toRect());
    row_->setGeometry(24, 90, w - 48, 52);
    const QSizeF f = ui::measureWidget(field_, ui::BoxConstraints{0, std::max(0.0, w - 48.0), 0, 200});
    field_->setGeometry(QRectF(24, 170, std::max(0.0, w - 48.0), f.height()).toRect());
  }
  QSize sizeHint() const override { return {480, 520}; }

 private:
  ui::ThemePtr theme_;
  QWidget* body_ = nullptr;
  ui::StyledText* title_ = nullptr;
  ui::OutlinedButton* more_ = nullptr;
  ui::ContextMenuRegion* row_ = nullptr;
  ui::TextField* field_ = nullptr;
};

}  // namespace

QWidget* makePopupsPage() { return new PopupsPage(); }

// Opens the overflow menu and its nested level, then prints where they are.
std::string dumpPopupsLine(QWidget* widget) {
  auto* page = static_cast<PopupsPage*>(widget);
  ui::ScopedVirtualClock clock;
  ui::AnchoredPopupRoute* route = page->openMore();
  clock->pumpUntilIdle();
  auto* menu = static_cast<ui::PopupMenu*>(route->content());
  menu->activate(2);
  clock->pumpUntilIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  auto rectJson = [](const QRectF& r) {
    return nlohmann::ordered_json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
  };
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  const std::vector<ui::PopupMenuLevel> ls = menu->levels();
  const std::vector<QRectF> cards = menu->cardRects();
  for (std::size_t i = 0; i < ls.size(); ++i) {
    levels.push_back({{"fromWidth", ls[i].fromWidth},
                      {"minWidth", ls[i].minWidth},
                      {"maxWidth", ls[i].maxWidth},
                      {"top", ls[i].top},
                      {"card", rectJson(cards[i].translated(menu->pos()))}});
  }
  nlohmann::ordered_json out;
  out["page"] = "popups";
  out["width"] = page->width();
  out["anchor"] = rectJson(route->lastAnchor());
  out["menu"] = rectJson(QRectF(menu->geometry()));
  out["levels"] = std::move(levels);
  return out.dump();
}

}  // namespace quorvex::gallery
