// Routes: a navigator whose home page opens a detail page with the toolkit's
// push: a card that slides in (and can be dragged back) up to 600 wide, a
// fade above that. `--dump` pushes once and reports the routes at rest.
// QV_GALLERY_ROUTES scripts a screenshot: "push@MS" stops MS into the push,
// "drag@PX" drags the open page PX toward its end, "dark" and "rtl" change
// the look; steps are separated by commas. A plain `--screenshot` stops
// 160 ms into the push: the bar items are lifted over the moving pages, the
// home title fading, the action taken over with its glyph swapping.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/card_transition.h"
#include "app/ui_toolkit/navigator/drag_back.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace quorvex::gallery {
namespace {

constexpr ui::Argb kRoutesSeed = 0xFF4F6FAF;
constexpr double kRoutesMobileUpTo = 600;

// A page title in the large title style.
class RoutesTitle : public QWidget {
 public:
  explicit RoutesTitle(QString text) : text_(std::move(text)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle big = ui::textStyleOf(*theme, ui::AppTextStyle::title1);
    big.color = theme->colorScheme()->onSurface;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ui::TextPainter t({ui::TextRun{text_, big}}, 1);
    t.layout(width());
    t.paint(&p, QPointF(0, (height() - t.size().height()) / 2));
  }

 private:
  QString text_;
};

// A page that paints some lines under its bar and, on the home page, an
// "Open" row that pushes the detail page.
class RoutesSheet : public QWidget {
 public:
  RoutesSheet(QString title, int depth, bool home) : title_(std::move(title)), depth_(depth), home_(home) {
    setObjectName(home ? "home" : QString("detail%1").arg(depth));
    // The bar: a title that stays while its page is covered, and an action
    // in the same place on every page (taken over, its glyph swapped).
    titleItem_ = new ui::BarItemPresence(ui::PresenceKind::title, new RoutesTitle(title_), this);
    action_ = new ui::BarItemPresence(
        ui::PresenceKind::item,
        new ui::AppBarActionButton(
            ui::IconButtonData{home ? ui::Glyphs::search() : ui::Glyphs::edit(), [] {}, QString(), false, false}),
        this);
  }
  QRectF openRow() const { return QRectF(16, 120, width() - 32, 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, s).toQColor());
    ui::TextStyle body = ui::textStyleOf(*theme, ui::AppTextStyle::body);
    body.color = s.onSurfaceVariant;
    const QRectF row = openRow();
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
    p.drawRoundedRect(row, 14, 14);
    ui::TextPainter label({ui::TextRun{home_ ? QStringLiteral("Open a page") : QStringLiteral("Open one more"),
                                        ui::textStyleOf(*theme, ui::AppTextStyle::body)}},
                          1);
    label.layout(row.width() - 32);
    label.paint(&p, QPointF(row.left() + 16, row.top() + 16));
    for (int i = 0; i < 6; ++i) {
      const QRectF line(16, 200 + i * 64, width() - 32, 52);
      p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
      p.drawRoundedRect(line, 14, 14);
      ui::TextPainter item({ui::TextRun{QStringLiteral("Row %1 of page %2").arg(i + 1).arg(depth_), body}}, 1);
      item.layout(line.width() - 32);
      item.paint(&p, QPointF(line.left() + 16, line.top() + 14));
    }
  }
  void resizeEvent(QResizeEvent*) override {
    titleItem_->setGeometry(16, 48, std::max(0, width() - 96), 44);
    action_->setGeometry(width() - 60, 48, 44, 44);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && openRow().contains(e->position())) open();
  }

 public:
  void open() {
    const int next = depth_ + 1;
    detach(ui::pushPage(this, [next] { return new RoutesSheet(QStringLiteral("Page %1").arg(next), next, false); }));
  }

 private:
  QString title_;
  int depth_;
  bool home_;
  ui::BarItemPresence* titleItem_;
  ui::BarItemPresence* action_;
};

class RoutesPage : public QWidget {
 public:
  RoutesPage() {
    const bool dark = script().find("dark") != std::string::npos;
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(dark ? ui::Brightness::dark : ui::Brightness::light,
                                                                       kRoutesSeed)});
    new ui::Theme(this, theme_);
    view_ = new ui::ViewScope(this, ui::ViewData{QSizeF(1000, 700), false, {}});
    if (script().find("rtl") != std::string::npos) setLayoutDirection(Qt::RightToLeft);
    navigator_ = new ui::Navigator(this);
    navigator_->setObjectName("navigator");
    navigator_->addInitialRoute(new ui::HomeRoute([this] {
      home_ = new RoutesSheet(QStringLiteral("Routes"), 0, true);
      return home_;
    }));
  }
  QSize sizeHint() const override { return {400, 700}; }
  ui::Navigator* navigator() const { return navigator_; }
  RoutesSheet* home() const { return home_; }

  static std::string script() {
    if (const char* s = std::getenv("QV_GALLERY_ROUTES")) return s;
    // A plain picture of the page shows the bar items mid-flight.
    return QCoreApplication::arguments().contains(QStringLiteral("--screenshot")) ? "push@160" : "";
  }

  // Runs the scripted steps on a virtual clock, so that the picture shows
  // the same moment every time.
  void runScript(ui::VirtualFrameClock& clock) {
    const std::string s = script();
    const auto number = [&](const char* key) -> std::optional<double> {
      const auto at = s.find(key);
      if (at == std::string::npos) return std::nullopt;
      return std::atof(s.c_str() + at + std::strlen(key));
    };
    if (const auto ms = number("push@")) {
      home_->open();
      clock.pumpFor(std::chrono::microseconds(static_cast<long long>(*ms * 1000)),
                    std::chrono::microseconds(16667));
    }
    if (const auto px = number("drag@")) {
      home_->open();
      clock.pumpUntilIdle();
      if (auto* route = dynamic_cast<ui::PageRoute*>(navigator_->currentRoute()); route && route->dragBack()) {
        route->dragBack()->startDragBack({}, QSizeF(navigator_->size()));
        route->dragBack()->updateDragBack({*px, 0});
        clock.pumpFor(std::chrono::milliseconds(300), std::chrono::microseconds(16667));
      }
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    view_->setData(ui::ViewData{QSizeF(size()), width() <= kRoutesMobileUpTo, {}});
    navigator_->setGeometry(rect());
  }

 private:
  ui::ThemePtr theme_;
  ui::ViewScope* view_;
  ui::Navigator* navigator_;
  RoutesSheet* home_ = nullptr;
};

std::string routeType(const ui::Route* r) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*r).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(*r).name();
  std::free(name);
  const auto colon = out.rfind("::");
  return colon == std::string::npos ? out : out.substr(colon + 2);
}

const char* statusName(ui::AnimationStatus s) {
  switch (s) {
    case ui::AnimationStatus::dismissed: return "dismissed";
    case ui::AnimationStatus::forward: return "forward";
    case ui::AnimationStatus::reverse: return "reverse";
    case ui::AnimationStatus::completed: return "completed";
  }
  return "?";
}

}  // namespace

QWidget* makeRoutesPage() {
  auto* page = new RoutesPage();
  if (RoutesPage::script().empty()) return page;
  // A screenshot of a scripted moment: the page takes the size it will be
  // shot at, lays out, and the script runs on a virtual clock that stays
  // until the program ends.
  page->resize(askedSize(page->sizeHint()));
  // Shown (off screen): the bar items find their routes when they are shown.
  page->setAttribute(Qt::WA_DontShowOnScreen);
  page->show();
  (void)page->grab();  // delivers the pending resizes
  static ui::ScopedVirtualClock* clock = new ui::ScopedVirtualClock();
  page->runScript(**clock);
  return page;
}

std::string dumpRoutesLine(QWidget* widget) {
  auto* page = static_cast<RoutesPage*>(widget);
  ui::ScopedVirtualClock clock;
  page->home()->open();
  clock->pumpUntilIdle();
  nlohmann::ordered_json routes = nlohmann::ordered_json::array();
  for (ui::Route* r : page->navigator()->routes()) {
    nlohmann::ordered_json e;
    e["type"] = routeType(r);
    QWidget* shown = r->page();
    if (auto* watch = dynamic_cast<ui::DropWatch*>(shown)) shown = watch->child();
    e["page"] = shown ? shown->objectName().toStdString() : "";
    e["status"] = statusName(r->animation().status());
    e["value"] = r->animation().value();
    e["secondary"] = r->animation().status() == ui::AnimationStatus::completed ? r->secondaryAnimation().value() : 0.0;
    e["visible"] = r->scope() && r->scope()->isVisibleTo(page->navigator());
    if (auto* p = dynamic_cast<ui::PageRoute*>(r)) {
      e["dragBack"] = p->dragBack() != nullptr;
      if (p->cardTransition()) e["cardX"] = p->cardTransition()->frame().card.left();
    }
    routes.push_back(std::move(e));
  }
  nlohmann::ordered_json out;
  out["page"] = "routes";
  out["width"] = page->width();
  out["mobile"] = page->width() <= kRoutesMobileUpTo;
  out["current"] = routeType(page->navigator()->currentRoute());
  out["atRest"] = !ui::FrameScheduler::instance().hasScheduledFrame();
  out["routes"] = std::move(routes);
  return out.dump();
}

}  // namespace quorvex::gallery
