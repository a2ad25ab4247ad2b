// Frame: the app root with a scaffold: a floating bar with a title and
// three actions (one selected, one loading), the loading line, a foot, and
// three stacked banners of different levels. `--dump` prints the body's
// insets and the banner entries. QV_GALLERY_FRAME="dark" uses the dark
// scheme, "long" gives long texts, "single" shows one banner at a time.
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/banners/banner_view.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/frame_root.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QCoreApplication>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace quorvex::gallery {
namespace {

// The light and the dark theme are both built from this seed.
constexpr ui::Argb kFrameSeed = 0xFF2F6FB0;

// Read again at each call. An unset variable becomes an empty string, which gives the light
// scheme, short texts and stacked banners.
std::string frameScript() {
  const char* s = std::getenv("QV_GALLERY_FRAME");
  return s ? s : "";
}
// Matches part of the text, so words can be joined: "dark,long" turns on both.
bool frameHas(const char* word) { return frameScript().find(word) != std::string::npos; }

// Rows of text on cards, starting below the bar as lists do.
class FrameRows : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ui::TextStyle body = ui::textStyleOf(*theme, ui::AppTextStyle::body);
    body.color = s.onSurface;
    p.setPen(Qt::NoPen);
    // The body reaches up behind the floating bar, so the first row starts below the padding that
    // the bar asks for. It is read at each paint and follows the bar's height.
    const double top = ui::contentTopPadding(this);
    // Draws rows until one would start below the bottom edge. With a top of 80 and a height of
    // 640, the last one starts at 80 + 8 * 64 = 592 and is cut off.
    for (int i = 0; top + i * 64 < height(); ++i) {
      const QRectF line(16, top + i * 64, width() - 32, 52);
      p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
      p.drawRoundedRect(line, 14, 14);
      ui::TextPainter item({ui::TextRun{QStringLiteral("Connection %1").arg(i + 1), body}}, 1);
      // Leaves 16 free on each side of the card: a page 800 wide has cards of 768 and room for 736
      // of text.
      item.layout(line.width() - 32);
      item.paint(&p, QPointF(line.left() + 16, line.top() + 14));
    }
  }
};

// The floating foot: a search pill.
class FramePill : public ui::View {
 public:
  // At most 360 wide, also when the width has no bound, and narrower where less is offered: 320
  // stays 320.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(std::min(c.maxWidth, 360.0), 56)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colorOf(ui::SurfaceLevel::block, s).toQColor());
    // The insets leave 56 - 4 - 8 = 44 of height. The radius of 22 is half of that, so the ends
    // are full half circles.
    p.drawRoundedRect(QRectF(rect()).adjusted(8, 4, -8, -8), 22, 22);
    ui::TextStyle hint = ui::textStyleOf(*theme, ui::AppTextStyle::body);
    hint.color = s.onSurfaceVariant;
    ui::TextPainter t({ui::TextRun{QStringLiteral("Search"), hint}}, 1);
    t.layout(width() - 48);
    // The pill runs from 4 to height() - 8, so its middle is at (height() - 4) / 2, which is 26
    // for a height of 56. Centring on the whole widget would put the text 2 too low.
    t.paint(&p, QPointF(28, (height() - 4 - t.size().height()) / 2));
  }
};

// Holds the app root, its frame and a scaffold. The constructor builds them, resizeEvent passes
// the size on, and showBanners() is called later, once the page has settled.
class FramePage : public QWidget {
 public:
  FramePage() {
    // The table is not owned here, so the shared pointer gets a deleter that does nothing.
    new ui::Scope<ui::UiLocalizations>(
        this, std::shared_ptr<const ui::UiLocalizations>(&ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    view_ = new ui::ViewScope(this, ui::ViewData{QSizeF(800, 640), false, {}});
    app_ = new ui::OrmellApp(this);
    // Both themes are set in every case; the theme mode below decides which one is used.
    app_->setTheme(ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, kFrameSeed)}));
    app_->setDarkTheme(ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::dark, kFrameSeed)}));
    app_->setThemeMode(frameHas("dark") ? ui::ThemeMode::dark : ui::ThemeMode::light);
    // The reference returned is kept as a pointer, since the banner host is later reached through
    // this root.
    root_ = &ui::FrameRoot::install(*app_);
    root_->setStackedBanners(!frameHas("single"));

    const bool longer = frameHas("long");
    ui::ScaffoldBarArgs bar;
    // The bar gets a pointer to the notifier and not its value, so it can follow changes.
    bar.loading = &loading_;
    // The flag is captured by value because the builder can run after this constructor has
    // returned. Each run makes a new title and new buttons.
    bar.builder = [longer](QWidget*) {
      ui::AppBarArgs args;
      args.title = new ui::EmojiText(longer ? QStringLiteral("Verbindungen und Regeln des Profils") : QStringLiteral("Frame"));
      args.actions = ui::genActions({
          new ui::AppBarActionButton(ui::IconButtonData{ui::Glyphs::search(), [] {}, QStringLiteral("Search"), false, false}),
          new ui::AppBarActionButton(ui::IconButtonData{ui::Glyphs::edit(), [] {}, QStringLiteral("Edit"), false, true}),
          new ui::AppBarActionButton(ui::IconButtonData{ui::Glyphs::copy(), [] {}, QStringLiteral("Copy"), true, false}),
      });
      return new ui::AppBar(std::move(args));
    };
    ui::OrmellScaffoldArgs args;
    args.bar = new ui::ScaffoldBar(std::move(bar));
    // Kept in a field because the insets and the banner host are later looked up from the body's
    // place in the tree.
    body_ = new FrameRows();
    body_->setObjectName("body");
    args.body = body_;
    args.foot = new FramePill();
    scaffold_ = new ui::OrmellScaffold(std::move(args));
    app_->setContent(scaffold_);
  }
  QSize sizeHint() const override { return {800, 640}; }

  void showBanners(ui::VirtualFrameClock& clock) {
    // The search starts at the body, the way a page's own code would do it. Without a host no
    // banner is shown and no time passes.
    ui::BannerHost* host = ui::BannerHost::maybeOf(body_);
    if (!host) return;
    const bool longer = frameHas("long");
    host->show(longer ? QStringLiteral("Die Konfiguration wurde erfolgreich übernommen und der Kern neu gestartet")
                      : QStringLiteral("Applied"),
               ui::BannerLevel::success);
    host->show(QStringLiteral("Copied successfully"), ui::BannerLevel::info);
    host->show(longer ? QStringLiteral("Das Profil konnte nicht aktualisiert werden: die Verbindung wurde abgelehnt")
                      : QStringLiteral("Update failed: connection refused"),
               ui::BannerLevel::error);
    // A fixed stretch of virtual time and not a run until idle, so every run stops at the same
    // moment in the life of the banners.
    clock.pumpFor(std::chrono::milliseconds(900));
  }

  ui::BannerHost* host() const { return root_->bannerHost(); }
  QWidget* body() const { return body_; }

 protected:
  // The view and media data are set first and the app's geometry last, so that the layout set off
  // by the geometry reads the new size. The flag is true below 600 and false at 600.
  void resizeEvent(QResizeEvent*) override {
    view_->setData(ui::ViewData{QSizeF(size()), width() < 600, {}});
    ui::MediaData media;
    media.size = QSizeF(size());
    ui::placeMediaData(this, media);
    app_->setGeometry(rect());
  }

 private:
  ui::ViewScope* view_;
  ui::OrmellApp* app_;
  ui::FrameRoot* root_;
  ui::OrmellScaffold* scaffold_;
  QWidget* body_;
  // Starts as true and is not changed by this page, so the loading line stays on.
  ui::ValueNotifier<bool> loading_{true};
};

}  // namespace

QWidget* makeFramePage() {
  // The clock first: the root's theme cross-fade ticks on it.
  static ui::ScopedVirtualClock* clock = new ui::ScopedVirtualClock();
  auto* page = new FramePage();
  // The event for this size waits until the widget is shown or grabbed, so the grab() must come
  // before the clock is pumped; otherwise the app root would still lack its geometry.
  page->resize(askedSize(page->sizeHint()));
  (void)page->grab();  // delivers the pending resizes
  (*clock)->pumpUntilIdle();
  // Comes after the pump to idle, so the theme's cross-fade is over and the 900 ms belong to the
  // banners alone.
  page->showBanners(**clock);
  return page;
}

// Unchecked cast: the widget must be the one that makeFramePage() returned.
std::string dumpFrameLine(QWidget* widget) {
  auto* page = static_cast<FramePage*>(widget);
  nlohmann::ordered_json out;
  out["page"] = "frame";
  out["width"] = page->width();
  out["height"] = page->height();
  // Asked from the body, so these are the insets a list in that place would see.
  out["insets"] = {{"appBarInset", ui::appBarInset(page->body())},
                   {"contentTopPadding", ui::contentTopPadding(page->body())},
                   {"bottomInset", ui::bottomInset(page->body())}};
  nlohmann::ordered_json banners = nlohmann::ordered_json::array();
  // Without a host "banners" is still written, as an empty array.
  if (ui::BannerHost* host = page->host()) {
    for (const ui::BannerEntry& e : host->entries()) {
      nlohmann::ordered_json b{{"id", e.id()}, {"level", ui::toString(e.message.level)}, {"visible", e.visible}};
      // An entry can be listed without having a view; it is then written without "rect".
      if (ui::Banner* v = host->bannerView(e.id())) {
        const QRectF r = v->panelRect();
        b["rect"] = {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
      }
      banners.push_back(b);
    }
  }
  out["banners"] = banners;
  return out.dump();
}

}  // namespace quorvex::gallery
