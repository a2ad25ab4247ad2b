// Expand: a list of cards that open into their pages by growing out of
// themselves. `--dump` opens the first card and reports the frame and the
// cross-fade half-way. QV_GALLERY_EXPAND scripts a screenshot: "open@MS"
// stops MS into the opening, "close@MS" MS into the closing, "drag@PX"
// drags the open page PX down, "dark" and "rtl" change the look.
// Empty: the empty-state panels (an error, a plain one with an action, the
// no-results panel of a switcher) at rest; QV_GALLERY_EMPTY "enter@MS"
// stops MS into their entrance, "dark" darkens.
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/expand/expanding_card.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/drag_back.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace quorvex::gallery {
namespace {

// Provides two demo pages whose state can be scripted through environment variables. ExpandPage
// holds a navigator whose home route shows ExpandHome, a column of cards that each build a closed
// row and an opened detail page. EmptyPage lines up three empty-state panels. For a scripted
// picture the page is sized and rendered once, then its animation is stepped on a virtual clock,
// so it stops at a chosen moment. dumpExpandLine instead opens a card, sets the route's controller
// to half-way by hand and writes what it finds as JSON.
constexpr ui::Argb kExpandSeed = 0xFF3F7F6F;

// An unset variable and an empty one both come back as an empty string, which callers treat as no
// script.
std::string expandScriptOf(const char* variable) {
  const char* s = std::getenv(variable);
  return s ? s : "";
}
// Finds the key anywhere in the script and reads the number right after it, so "dark open@120"
// gives 120 for "open@". A missing key gives nullopt, but a key with no number after it gives 0,
// because atof returns 0 when it can't parse.
std::optional<double> expandScriptNumber(const std::string& s, const char* key) {
  const auto at = s.find(key);
  if (at == std::string::npos) return std::nullopt;
  return std::atof(s.c_str() + at + std::strlen(key));
}

void paintExpandText(QPainter& p, QWidget* w, const QString& text, ui::AppTextStyle style, ui::Color color,
                     QPointF at, double width) {
  // The theme is looked up from w when painting, so w must already sit under a ui::Theme.
  ui::TextStyle st = ui::textStyleOf(*ui::Theme::peek(w), style);
  st.color = color;
  ui::TextPainter t({ui::TextRun{text, st}}, 2);
  t.layout(width);
  t.paint(&p, at);
}

class ExpandCardRow : public QWidget {
 public:
  ExpandCardRow(int index, std::function<void()> open) : index_(index), open_(std::move(open)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ColorScheme& s = *ui::Theme::peek(this)->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(16)),
               ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
    p.setPen(Qt::NoPen);
    p.setBrush(s.primaryContainer.toQColor());
    // The circle is centred vertically: in a 76 high card it starts at 18. The texts start at 72,
    // which is the 16 margin, the 40 circle and another 16, and their width of width() - 88 leaves
    // 16 free on the right.
    p.drawEllipse(QRectF(16, (height() - 40) / 2.0, 40, 40));
    paintExpandText(p, this, QStringLiteral("Profile %1").arg(index_ + 1), ui::AppTextStyle::headline, s.onSurface,
                    QPointF(72, 14), width() - 88);
    paintExpandText(p, this, QStringLiteral("Updated %1 minutes ago").arg(5 * (index_ + 1)),
                    ui::AppTextStyle::subheadline, s.onSurfaceVariant, QPointF(72, 40), width() - 88);
  }
  // Opens on any mouse release that reaches the row, whatever the button or position. An empty
  // callback is allowed and does nothing.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (open_) open_();
  }

 private:
  int index_;
  std::function<void()> open_;
};

class ExpandDetail : public QWidget {
 public:
  // The object name counts from 0 while the painted title counts from 1, so detail0 shows "Profile
  // 1".
  explicit ExpandDetail(int index) : index_(index) { setObjectName(QStringLiteral("detail%1").arg(index)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ColorScheme& s = *ui::Theme::peek(this)->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, s).toQColor());
    p.setPen(Qt::NoPen);
    p.setBrush(s.primaryContainer.toQColor());
    p.drawEllipse(QRectF(16, 48, 64, 64));
    paintExpandText(p, this, QStringLiteral("Profile %1").arg(index_ + 1), ui::AppTextStyle::title1, s.onSurface,
                    QPointF(96, 60), width() - 112);
    for (int i = 0; i < 5; ++i) {
      // Rows are 52 high at a step of 64, leaving gaps of 12; the first spans 140 to 192 and the
      // fifth 396 to 448.
      const QRectF line(16, 140 + i * 64, width() - 32, 52);
      p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
      p.drawPath(ui::roundedSuperellipsePath(line, ui::AppRadius::all(14)));
      paintExpandText(p, this, QStringLiteral("Setting %1").arg(i + 1), ui::AppTextStyle::body, s.onSurfaceVariant,
                      QPointF(line.left() + 16, line.top() + 14), line.width() - 32);
    }
  }

 private:
  int index_;
};

class ExpandHome : public QWidget {
 public:
  ExpandHome() {
    setObjectName("home");
    for (int i = 0; i < 5; ++i) {
      // The first builder makes the closed row and gets the function that opens the card; the
      // second makes the page and ignores its result callback. Both capture i by value because
      // they can run after the loop has ended. The border radius of 16 equals the one
      // ExpandCardRow paints with, so change them together.
      auto* card = new ui::ExpandingCard(
          [i](std::function<void()> open) { return new ExpandCardRow(i, std::move(open)); },
          [i](std::function<void(const QVariant&)>) { return new ExpandDetail(i); }, ui::ExpandTransition::expand,
          ui::RoundedSuperellipseBorder{ui::AppRadius::all(16)}, this);
      cards_.push_back(card);
    }
  }
  ui::ExpandingCard* card(int i) const { return cards_[static_cast<std::size_t>(i)]; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The first card starts at y 100 and each next one 88 lower, so card 1, which the scripts
    // open, covers 188 to 264.
    for (std::size_t i = 0; i < cards_.size(); ++i)
      cards_[i]->setGeometry(16, 100 + static_cast<int>(i) * 88, width() - 32, 76);
  }
  void paintEvent(QPaintEvent*) override {
    const ui::ColorScheme& s = *ui::Theme::peek(this)->colorScheme();
    QPainter p(this);
    p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, s).toQColor());
    paintExpandText(p, this, QStringLiteral("Profiles"), ui::AppTextStyle::title1, s.onSurface, QPointF(16, 48),
                    width() - 32);
  }

 private:
  std::vector<ui::ExpandingCard*> cards_;
};

class ExpandPage : public QWidget {
 public:
  ExpandPage() {
    const std::string s = expandScriptOf("QV_GALLERY_EXPAND");
    const bool dark = s.find("dark") != std::string::npos;
    new ui::Theme(this, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(
                                                 dark ? ui::Brightness::dark : ui::Brightness::light, kExpandSeed)}));
    // The 400 by 700 size is only a starting value; resizeEvent replaces it with the real size.
    view_ = new ui::ViewScope(this, ui::ViewData{QSizeF(400, 700), true, {}});
    // Set on the page itself, since child widgets inherit the layout direction unless they set
    // their own.
    if (s.find("rtl") != std::string::npos) setLayoutDirection(Qt::RightToLeft);
    navigator_ = new ui::Navigator(this);
    // home_ is filled in when the navigator calls this builder and is null until then, so home()
    // must not be used before the first route is built.
    navigator_->addInitialRoute(new ui::HomeRoute([this] {
      home_ = new ExpandHome();
      return home_;
    }));
  }
  QSize sizeHint() const override { return {400, 700}; }
  ui::Navigator* navigator() const { return navigator_; }
  ExpandHome* home() const { return home_; }
  // Null when the current route is not an ExpandRoute, for example while the home route is
  // showing; callers have to test it.
  ui::ExpandRoute* route() const { return dynamic_cast<ui::ExpandRoute*>(navigator_->currentRoute()); }

  // The three steps are tested one after another, not as alternatives: a script with both "open@"
  // and "close@" runs both in this order. Time moves in frames of 16667 microseconds, and
  // "open@100" pumps 100000 microseconds in total.
  void runScript(ui::VirtualFrameClock& clock) {
    const std::string s = expandScriptOf("QV_GALLERY_EXPAND");
    const auto frame = std::chrono::microseconds(16667);
    const auto ms = [](double v) { return std::chrono::microseconds(static_cast<long long>(v * 1000)); };
    if (const auto at = expandScriptNumber(s, "open@")) {
      home_->card(1)->open();
      clock.pumpFor(ms(*at), frame);
    }
    if (const auto at = expandScriptNumber(s, "close@")) {
      home_->card(1)->open();
      // Finishes the opening first, so the closing time is counted from a fully open page.
      clock.pumpUntilIdle();
      navigator_->pop();
      clock.pumpFor(ms(*at), frame);
    }
    if (const auto px = expandScriptNumber(s, "drag@")) {
      home_->card(1)->open();
      clock.pumpUntilIdle();
      if (auto* r = route()) {
        // The drag starts at the middle of the width and a third of the way down, (200, 233.3) on
        // a 400 by 700 page, and then moves straight down by the scripted distance.
        r->dragBack()->startDragBack(QPointF(width() / 2.0, height() / 3.0), QSizeF(navigator_->size()));
        r->dragBack()->updateDragBack({0, *px});
        clock.pumpFor(std::chrono::milliseconds(300), frame);
      }
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The scope is updated before the navigator is resized, so anything that reads it during that
    // resize sees the new size.
    view_->setData(ui::ViewData{QSizeF(size()), true, {}});
    navigator_->setGeometry(rect());
  }

 private:
  ui::ViewScope* view_;
  ui::Navigator* navigator_;
  ExpandHome* home_ = nullptr;
};

class EmptyTopic : public ui::Illustration {
 public:
  EmptyTopic(ui::GlyphPtr glyph, bool error) : glyph_(std::move(glyph)), error_(error) {}
  ui::GlyphPtr glyph() const override { return glyph_; }
  bool isError() const override { return error_; }

 private:
  ui::GlyphPtr glyph_;
  bool error_;
};

class EmptyPage : public QWidget {
 public:
  EmptyPage() {
    const std::string s = expandScriptOf("QV_GALLERY_EMPTY");
    const bool dark = s.find("dark") != std::string::npos;
    new ui::Theme(this, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(
                                                 dark ? ui::Brightness::dark : ui::Brightness::light, kExpandSeed)}));
    // english() hands out a reference to an object this page does not own. The empty deleter lets
    // a shared_ptr point at it without deleting it when the scope goes away.
    new ui::Scope<ui::UiLocalizations>(this, std::shared_ptr<const ui::UiLocalizations>(
                                                 &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    // Without "enter@" the page is wanted at rest, so the media settings are put in scope with
    // their flag set. An entrance script leaves this scope out so that there is an entrance to
    // stop in.
    if (!expandScriptNumber(s, "enter@"))
      new ui::Scope<ui::MediaSettings>(this, std::make_shared<const ui::MediaSettings>(ui::MediaSettings{true}));
    // The fixed seed gives the same sequence on every run. The first two panels draw on this one
    // generator, so creating them in another order could change how they come out.
    std::mt19937 random(5);
    auto* retry = new QPushButton(QStringLiteral("Try again"));
    panels_.push_back(new ui::NullStatus(std::make_shared<EmptyTopic>(ui::Glyphs::close(), true),
                                         QStringLiteral("Could not load the rules"),
                                         QStringLiteral("The core did not answer. Check that it is running."), retry,
                                         this, &random));
    auto* add = new QPushButton(QStringLiteral("Add a profile"));
    panels_.push_back(new ui::NullStatus(std::make_shared<EmptyTopic>(ui::Glyphs::edit(), false),
                                         QStringLiteral("No profiles yet"), QString(), add, this, &random));
    switcher_ = new ui::NullStatusSwitcher(
        {new QWidget(), new ui::NullStatus(std::make_shared<EmptyTopic>(ui::Glyphs::copy(), false), "Empty"), nullptr,
         false},
        false, true, true, this);
    // Also listed with the panels, so resizeEvent gives the switcher a share of the space like the
    // others.
    panels_.push_back(switcher_);
  }
  QSize sizeHint() const override { return {1100, 620}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int n = static_cast<int>(panels_.size());
    const bool row = width() >= 900;
    for (int i = 0; i < n; ++i) {
      // Multiplying before dividing keeps rounding from adding up: at 1100 wide with three panels
      // they start at 0, 366 and 733, each 366 wide. The leftover pixels show the page colour from
      // paintEvent.
      if (row) panels_[static_cast<std::size_t>(i)]->setGeometry(i * width() / n, 0, width() / n, height());
      else panels_[static_cast<std::size_t>(i)]->setGeometry(0, i * height() / n, width(), height() / n);
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, *ui::Theme::peek(this)->colorScheme()).toQColor());
  }

 private:
  std::vector<QWidget*> panels_;
  ui::NullStatusSwitcher* switcher_;
};

}  // namespace

QWidget* makeExpandPage() {
  auto* page = new ExpandPage();
  // With no script the page is returned unsized and runs on the normal clock. A script of just
  // "dark" or "rtl" still takes the path below, where runScript finds no step to play.
  if (expandScriptOf("QV_GALLERY_EXPAND").empty()) return page;
  // Sizing and then rendering once makes Qt deliver the pending resize and lay the page out, which
  // has to happen before runScript uses the home page and its cards.
  page->resize(askedSize(page->sizeHint()));
  (void)page->grab();
  // Allocated once and never freed, so virtual time stays in force after the return and the page
  // holds at the scripted moment. A local clock would end with this function.
  static ui::ScopedVirtualClock* clock = new ui::ScopedVirtualClock();
  page->runScript(**clock);
  return page;
}

// The cast is unchecked, so the widget must be one that makeExpandPage returned.
std::string dumpExpandLine(QWidget* widget) {
  auto* page = static_cast<ExpandPage*>(widget);
  ui::ScopedVirtualClock clock;
  page->resize(page->sizeHint());
  (void)page->grab();
  page->home()->card(0)->open();
  // One frame lets the route that was just opened get under way before its view is looked up.
  clock->pump(std::chrono::microseconds(16667));
  nlohmann::ordered_json out;
  out["page"] = "expand";
  ui::ExpandRoute* route = page->route();
  // If the card did not open into a route with a view, the line contains only the page name.
  if (!route || !route->view()) return out.dump();
  // The running animation is stopped first; otherwise it could move the value away from 0.5 before
  // the geometry and opacities are read.
  route->controller()->stop();
  route->controller()->setValue(0.5);
  // A route without a closed rectangle is reported as a card of four zeros, whereas a missing
  // frame below leaves out its keys entirely.
  const auto card = route->closedRect().value_or(QRectF());
  out["card"] = {card.x(), card.y(), card.width(), card.height()};
  out["progress"] = 0.5;
  if (const auto f = route->view()->frame()) {
    out["frame"] = {f->rect.x(), f->rect.y(), f->rect.width(), f->rect.height()};
    out["radius"] = f->radius;
    out["blur"] = f->blur;
    out["shadowOffset"] = f->shadowOffset;
  }
  out["pageOpacity"] = route->view()->pageOpacity();
  out["cardOpacity"] = route->view()->cardOpacity();
  out["placeholder"] = page->home()->card(0)->holder() != nullptr;
  return out.dump();
}

QWidget* makeEmptyPage() {
  auto* page = new EmptyPage();
  const std::string s = expandScriptOf("QV_GALLERY_EMPTY");
  if (const auto at = expandScriptNumber(s, "enter@")) {
    page->resize(askedSize(page->sizeHint()));
    // The clock is created before show(), so whatever showing the page starts is timed by it.
    // "enter@250" then pumps 250000 microseconds, about fifteen frames, and the clock is kept so
    // the entrance stays stopped there.
    static ui::ScopedVirtualClock* clock = new ui::ScopedVirtualClock();
    page->show();
    (void)page->grab();
    (*clock)->pumpFor(std::chrono::microseconds(static_cast<long long>(*at * 1000)), std::chrono::microseconds(16667));
  }
  return page;
}

}  // namespace quorvex::gallery
