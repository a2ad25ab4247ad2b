// The popups page, in light and dark: an overflow button whose menu grows
// out of it and has a nested level, a row with a context menu, and a text
// field with its text menu.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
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

#include <cmath>
#include <string>

namespace quorvex::gallery {
namespace {

// Builds a light and a dark half, each with its own theme and three controls that offer a menu: a
// button, a row and a text field. PopupsPage divides its area between the halves, and each half
// places its own controls. dumpPopupsLine drives the light half alone: it opens the button's menu
// through openMore, lets a virtual clock finish the animation, activates the nested item and
// writes the resulting rectangles as JSON. It picks that item by its index in overflowItems, so
// the order of this list matters.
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
    // Looked up at paint time: the row is created without a parent, so in its constructor there
    // would be no theme above it to find.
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

class PopupsHalf : public ui::Surface {
 public:
  PopupsHalf(ui::Brightness brightness, QWidget* parent) : ui::Surface(parent) {
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(brightness, 0xFF3E6FD8)});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    body_ = child();
    const bool dark = brightness == ui::Brightness::dark;
    title_ = new ui::StyledText(dark ? QStringLiteral("Popups · dark") : QStringLiteral("Popups · light"),
                                ui::textStyleOf(*theme_, ui::AppTextStyle::headline), std::nullopt, body_);
    // Two builders: the first receives the function that opens the popup and passes it to the
    // button as its press handler, the second makes the menu. The button therefore needs no
    // pointer to the anchor.
    more_ = new ui::PopupAnchor(
        [](std::function<void()> open) -> QWidget* {
          return new ui::OutlinedButton(new ui::StyledText(QStringLiteral("More")), nullptr, std::move(open));
        },
        [](QWidget*) -> QWidget* { return new ui::PopupMenu(overflowItems()); }, ui::PopupPlacement::overAnchorEnd,
        false, body_);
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
    more_->open();
    return more_->route();
  }
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    const int w = width();
    title_->setGeometry(24, 20, w - 48, 40);
    // Whole pixels that hold the whole label.
    const QSizeF b = ui::measureWidget(more_, ui::BoxConstraints{});
    const int bw = static_cast<int>(std::ceil(b.width()));
    // The right edge stays at w - 24 however wide the label is: with w = 480 and bw = 84 the
    // button runs from 372 to 456.
    more_->setGeometry(w - 24 - bw, 20, bw, static_cast<int>(std::ceil(b.height())));
    row_->setGeometry(24, 90, w - 48, 52);
    // The height is measured at the very width the field then gets, and capped at 200. The clamp
    // to 0 keeps the constraint valid when the half is narrower than 48.
    const QSizeF f = ui::measureWidget(field_, ui::BoxConstraints{0, std::max(0.0, w - 48.0), 0, 200});
    field_->setGeometry(QRectF(24, 170, std::max(0.0, w - 48.0), f.height()).toRect());
  }

 private:
  ui::ThemePtr theme_;
  QWidget* body_ = nullptr;
  ui::StyledText* title_ = nullptr;
  ui::PopupAnchor* more_ = nullptr;
  ui::ContextMenuRegion* row_ = nullptr;
  ui::TextField* field_ = nullptr;
};

// Light beside dark when there is room, else light above dark.
class PopupsPage : public QWidget {
 public:
  PopupsPage() {
    // One set of strings serves both halves. The empty deleter is there because the pointer
    // doesn't own the object english() refers to.
    new ui::Scope<ui::UiLocalizations>(this, std::shared_ptr<const ui::UiLocalizations>(
                                                 &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    light_ = new PopupsHalf(ui::Brightness::light, this);
    light_->setObjectName("light");
    dark_ = new PopupsHalf(ui::Brightness::dark, this);
    dark_->setObjectName("dark");
  }
  ui::AnchoredPopupRoute* openMore() { return light_->openMore(); }
  void resizeEvent(QResizeEvent*) override {
    const int w = width();
    const int h = height();
    if (w >= 760) {
      light_->setGeometry(0, 0, w / 2, h);
      // Takes what the halving leaves over: 761 splits into 380 and 381, with no bare column at
      // the edge.
      dark_->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
      light_->setGeometry(0, 0, w, h / 2);
      dark_->setGeometry(0, h / 2, w, h - h / 2);
    }
  }
  QSize sizeHint() const override { return {960, 520}; }

 private:
  PopupsHalf* light_ = nullptr;
  PopupsHalf* dark_ = nullptr;
};

}  // namespace

QWidget* makePopupsPage() { return new PopupsPage(); }

// Opens the overflow menu and its nested level, then prints where they are.
std::string dumpPopupsLine(QWidget* widget) {
  // An unchecked cast: the widget must be one made by makePopupsPage.
  auto* page = static_cast<PopupsPage*>(widget);
  // In place before the menu opens, so that its animations run on this clock and pumpUntilIdle can
  // bring them to their end.
  ui::ScopedVirtualClock clock;
  ui::AnchoredPopupRoute* route = page->openMore();
  clock->pumpUntilIdle();
  auto* menu = static_cast<ui::PopupMenu*>(route->content());
  // Index 2 is "Sort by", the one item with subItems. The pump before it lets the first level come
  // to rest.
  menu->activate(2);
  clock->pumpUntilIdle();
  // Delivers the layout requests still posted, for all receivers, so that the rectangles below are
  // read after that layout.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  auto rectJson = [](const QRectF& r) {
    return nlohmann::ordered_json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
  };
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  const std::vector<ui::PopupMenuLevel> ls = menu->levels();
  const std::vector<QRectF> cards = menu->cardRects();
  for (std::size_t i = 0; i < ls.size(); ++i) {
    // Levels and cards are matched by index. Card rectangles are relative to the menu, so its
    // position is added, which puts them in the same space as the "menu" rectangle.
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
