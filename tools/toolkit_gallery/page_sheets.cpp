// Sheets: a page that opens a sheet over itself: a snap sheet resting at
// its first stop in the compact layout (up to 600 wide), a side sheet
// beyond. `--dump` reports the sheet's stops, height, reach, float and
// rectangle. QV_GALLERY_SHEETS="expand" settles the snap sheet at its top
// stop, "dark" uses the dark scheme, "form" opens a form sheet instead,
// "paged" a sheet of pages whose first page floats its bar over a list
// (bound to the sheet, so it hands drags to the sheet) above a foot bar.
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/sheets/side_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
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

// Hosts a real navigator inside a small themed page and opens one sheet route on it, chosen by
// words in an environment variable. The page supplies the theme, the localizations and the view
// data that routes find above them, and the first route records the widget that later serves as
// the sheet's opening context. Creation has a strict order: size, show, grab, install the virtual
// clock, then open the sheet and pump it to rest. The dump then identifies the current route by
// its type and reads the geometry from it.
constexpr ui::Argb kSheetsSeed = 0xFF3F7F6F;
constexpr double kSheetsMobileUpTo = 600;

std::string sheetsScript() {
  // The words are searched for as substrings, so several can be combined in any order, as in "dark
  // expand". An unset variable matches none of them.
  const char* s = std::getenv("QV_GALLERY_SHEETS");
  return s ? s : "";
}

// Rows of text on a card colour: the page below and the sheet's content.
class SheetsRows : public QWidget {
 public:
  SheetsRows(QString title, int rows) : title_(std::move(title)), rows_(rows) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // The theme is found through the widget's ancestors and used without a null check, so these
    // widgets can be painted only below a Theme.
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ui::TextStyle big = ui::textStyleOf(*theme, ui::AppTextStyle::title1);
    big.color = s.onSurface;
    ui::TextPainter t({ui::TextRun{title_, big}}, 1);
    t.layout(width() - 32);
    t.paint(&p, QPointF(16, 24));
    ui::TextStyle body = ui::textStyleOf(*theme, ui::AppTextStyle::body);
    body.color = s.onSurfaceVariant;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < rows_; ++i) {
      // Rows are 52 px high at a pitch of 64, leaving gaps of 12: the third row spans y 208 to
      // 260. Rows past the widget's bottom edge are simply clipped.
      const QRectF line(16, 80 + i * 64, width() - 32, 52);
      p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
      p.drawRoundedRect(line, 14, 14);
      ui::TextPainter item({ui::TextRun{QStringLiteral("Row %1").arg(i + 1), body}}, 1);
      item.layout(line.width() - 32);
      item.paint(&p, QPointF(line.left() + 16, line.top() + 14));
    }
  }

 private:
  QString title_;
  int rows_;
};

class HomeRows : public SheetsRows {
 public:
  HomeRows() : SheetsRows(QStringLiteral("Sheets"), 12) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The temporary painter ends with this statement, before the base class opens its own. Keeping
    // it in a local variable would leave two painters active on one widget, which Qt does not
    // allow.
    QPainter(this).fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, *ui::Theme::peek(this)->colorScheme()).toQColor());
    SheetsRows::paintEvent(e);
  }
};

// A labelled bar on the sheet's colour (the paged sheet's bar and foot).
class SheetsBar : public QWidget {
 public:
  // A filled bar (the foot) hides the list that scrolls under it.
  SheetsBar(QString text, ui::AppTextStyle style, bool filled = false)
      : text_(std::move(text)), style_(style), filled_(filled) {}
  QSize sizeHint() const override { return {320, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    QPainter p(this);
    if (filled_) p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, *theme->colorScheme()).toQColor());
    ui::TextStyle t = ui::textStyleOf(*theme, style_);
    t.color = theme->colorScheme()->onSurface;
    ui::TextPainter label({ui::TextRun{text_, t}}, 1);
    label.layout(width() - 32);
    // The label's height is known only after layout, so the vertical centring has to come after
    // that call.
    label.paint(&p, QPointF(16, (height() - label.size().height()) / 2));
  }

 private:
  QString text_;
  ui::AppTextStyle style_;
  bool filled_;
};

// One row of the paged sheet's list.
class SheetsListRow : public QWidget {
 public:
  // The height equals the itemExtent given to the list below; the painted card is 8 px shorter,
  // which makes the gaps between rows.
  QSize sizeHint() const override { return {320, 56}; }
  std::size_t item = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
    p.drawRoundedRect(QRectF(16, 4, width() - 32, height() - 8), 14, 14);
    ui::TextStyle body = ui::textStyleOf(*theme, ui::AppTextStyle::body);
    body.color = s.onSurfaceVariant;
    ui::TextPainter t({ui::TextRun{QStringLiteral("Item %1").arg(item + 1), body}}, 1);
    t.layout(width() - 64);
    t.paint(&p, QPointF(32, 18));
  }
};

QWidget* pagedSheetFirstPage() {
  ui::OrmellListView::Options o;
  o.itemCount = 40;
  o.itemExtent = 56;
  o.padding = ui::EdgeInsets{0, 70, 0, 60};
  o.itemBuilder = [](std::size_t i, QWidget* reuse) {
    // A recycled widget can be cast without a check because this builder creates nothing but
    // SheetsListRow. The index is set on both paths, otherwise a reused row would keep the number
    // of its former item.
    auto* row = reuse ? static_cast<SheetsListRow*>(reuse) : new SheetsListRow();
    row->item = i;
    return row;
  };
  auto* list = new ui::OrmellListView(o);
  return new ui::FloatingHeaderBody(std::nullopt,
                                    new ui::SheetToolBar(new SheetsBar(QStringLiteral("Pages"), ui::AppTextStyle::title3), true),
                                    list, new SheetsBar(QStringLiteral("Foot"), ui::AppTextStyle::body, true));
}

class SheetsPage : public QWidget {
 public:
  SheetsPage() {
    const bool dark = sheetsScript().find("dark") != std::string::npos;
    new ui::Theme(this, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(
                                                 dark ? ui::Brightness::dark : ui::Brightness::light, kSheetsSeed)}));
    // The English texts are a shared object that this page does not own, so the pointer carries a
    // deleter that does nothing; a default one would delete that object along with the page. The
    // scopes are installed before the navigator so that its routes find them above.
    new ui::Scope<ui::UiLocalizations>(
        this, std::shared_ptr<const ui::UiLocalizations>(&ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    view_ = new ui::ViewScope(this, ui::ViewData{QSizeF(400, 800), true, {}});
    navigator_ = new ui::Navigator(this);
    navigator_->setObjectName("navigator");
    navigator_->addInitialRoute(new ui::HomeRoute([this] {
      // The route's builder is what fills home_, which stays null until it has run. open() passes
      // home_ to the sheet functions, so it must come later.
      home_ = new HomeRows();
      return home_;
    }));
  }
  QSize sizeHint() const override { return {400, 800}; }
  ui::Navigator* navigator() const { return navigator_; }

  void open(ui::VirtualFrameClock& clock) {
    const std::string script = sheetsScript();
    // The builder captures nothing, so a route may still call it after open() has returned.
    auto content = [] { return new SheetsRows(QStringLiteral("A sheet"), 14); };
    // The order of these tests decides when several words are given: "paged" wins over "form", and
    // the snap sheet is what remains.
    if (script.find("paged") != std::string::npos)
      detach(ui::showSheet(home_, [] { return new ui::NestedPagedSheet(pagedSheetFirstPage); }));
    else if (script.find("form") != std::string::npos)
      detach(ui::showFormSheet(home_, content, ui::SheetProps{}));
    else
      detach(ui::showSnapSheet(home_, content));
    clock.pumpUntilIdle();
    if (script.find("expand") != std::string::npos) {
      // The sheet must have settled before it is sent to its top stop, hence the pump above. A
      // current route of another type, or one without a model yet, makes "expand" do nothing.
      if (auto* sheet = dynamic_cast<ui::SnapSheetRoute*>(navigator_->currentRoute()); sheet && sheet->model()) {
        sheet->model()->settleTowards(1);
        clock.pumpUntilIdle();
      }
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The view data is updated before the navigator is resized, so routes laid out by the second
    // call already see the right mode. The limit is inclusive: 600 is still compact, 601 is not.
    view_->setData(ui::ViewData{QSizeF(size()), width() <= kSheetsMobileUpTo, {}});
    navigator_->setGeometry(rect());
  }

 private:
  ui::ViewScope* view_;
  ui::Navigator* navigator_;
  QWidget* home_ = nullptr;
};

nlohmann::ordered_json rectJson(const QRect& r) {
  return nlohmann::ordered_json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

}  // namespace

QWidget* makeSheetsPage() {
  auto* page = new SheetsPage();
  page->resize(askedSize(page->sizeHint()));
  // Shown (off screen), as a sheet always is in the app: a paged sheet
  // builds its first page once it is shown.
  page->setAttribute(Qt::WA_DontShowOnScreen);
  page->show();
  (void)page->grab();  // delivers the pending resizes
  // Installed after the page is shown but before the sheet opens, so the opening animation runs on
  // virtual time. It is never deleted: the clock stays in force after this function returns, and
  // later calls reuse it.
  static ui::ScopedVirtualClock* clock = new ui::ScopedVirtualClock();
  page->open(**clock);
  return page;
}

std::string dumpSheetsLine(QWidget* widget) {
  // The cast is unchecked, so the widget must come from makeSheetsPage.
  auto* page = static_cast<SheetsPage*>(widget);
  ui::Route* current = page->navigator()->currentRoute();
  nlohmann::ordered_json out;
  out["page"] = "sheets";
  out["width"] = page->width();
  out["height"] = page->height();
  out["mobile"] = page->width() <= kSheetsMobileUpTo;
  // Each branch asks for both the route type and the widget or model it is about to read, since
  // these may be null. If no branch matches, "type" and "sheetRect" are left out of the line. The
  // rectangles are relative to each sheet's parent widget, not to the page.
  if (auto* sheet = dynamic_cast<ui::SnapSheetRoute*>(current); sheet && sheet->model()) {
    const ui::SheetModel& m = *sheet->model();
    out["type"] = "bottomSheet";
    out["stops"] = m.stops();
    out["sheetHeight"] = m.height();
    out["reach"] = m.reach();
    out["float"] = m.floatValue();
    out["presentation"] = sheet->presentationValue();
    out["sheetRect"] = rectJson(sheet->viewport()->sheet()->geometry());
  } else if (auto* side = dynamic_cast<ui::ModalSideSheetRoute*>(current); side && side->sheet()) {
    out["type"] = "sideSheet";
    out["sheetRect"] = rectJson(side->sheet()->geometry());
  } else if (auto* form = dynamic_cast<ui::FormSheetRoute*>(current); form && form->card()) {
    out["type"] = "formSheet";
    out["sheetRect"] = rectJson(form->card()->geometry());
  }
  // Asks the shared scheduler, not the sheet, so any animation still waiting for a frame makes
  // this false.
  out["atRest"] = !ui::FrameScheduler::instance().hasScheduledFrame();
  return out.dump();
}

}  // namespace quorvex::gallery
