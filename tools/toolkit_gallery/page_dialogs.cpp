// Dialogs: a page with the app's dialogs open over it, at rest. The
// QV_GALLERY_DIALOGS variable picks what opens: "message" (the default: a
// destructive question, two actions side by side), "stacked" (three
// actions), "input" (the URL input with a refused text), "qr" (a QR code),
// "failures" (the failure details sheet); "dark" uses the dark scheme and
// "glass" turns glass on. The init-error page shows the screen of a failed
// start-up ("dark" too). `--dump` prints the dialog's card.
#include "app/dialogs/dialogs.h"
#include "app/dialogs/init_error_screen.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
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

// Both brightnesses derive from this one seed. The init-error page does not use it; that page
// hands over just a dark flag.
constexpr ui::Argb kDialogsSeed = 0xFF007AFF;

// An unset variable makes getenv return null, which must not reach the std::string constructor, so
// it becomes an empty string.
std::string dialogsScript() {
  const char* s = std::getenv("QV_GALLERY_DIALOGS");
  return s ? s : "";
}

// A plain substring test, so words combine in any order and with any separator: "dark glass input"
// turns on all three. A word inside a longer one counts too.
bool scriptHas(const char* word) { return dialogsScript().find(word) != std::string::npos; }

// Made on the first call and kept until the process ends; every caller shares it. Because it is
// held by pointer and not deleted, no destructor runs at exit.
ui::VirtualFrameClock& dialogsClock() {
  static ui::ScopedVirtualClock* clock = new ui::ScopedVirtualClock();
  return **clock;
}

// Rows of placeholder text for the dialog to float over.
class DialogsBackdrop : public QWidget {
 protected:
  // The theme is looked up at each paint and not kept, so a repaint uses the theme in force then.
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, s).toQColor());
    ui::TextStyle big = ui::textStyleOf(*theme, ui::AppTextStyle::title1);
    big.color = s.onSurface;
    ui::TextPainter t({ui::TextRun{QStringLiteral("Profiles"), big}}, 1);
    t.layout(width() - 32);
    t.paint(&p, QPointF(16, 24));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
      // Rows are 52 tall at a pitch of 64, which leaves gaps of 12. The ninth starts at 80 + 8 *
      // 64 = 592, so a page 600 high cuts it off.
      const QRectF line(16, 80 + i * 64, width() - 32, 52);
      p.setBrush(ui::colorOf(ui::SurfaceLevel::card, s).toQColor());
      p.drawRoundedRect(line, 14, 14);
      p.setBrush(s.primary.withAlpha(0.7).toQColor());
      // 14 above, 24 for the circle and 14 below add up to the row's 52, so the circle is centred
      // vertically.
      p.drawEllipse(QRectF(line.left() + 14, line.top() + 14, 24, 24));
    }
  }
};

// The constructor sets up the scopes and a navigator with its home route, resizeEvent feeds in the
// real size, and open() puts the dialog on top. open() is separate from the constructor because
// the page needs its final size first.
class DialogsPage : public QWidget {
 public:
  DialogsPage() {
    const bool dark = scriptHas("dark");
    // The scopes go in ahead of the navigator, so that whatever its routes build can find them.
    new ui::Theme(this, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(
                                                 dark ? ui::Brightness::dark : ui::Brightness::light, kDialogsSeed)}));
    // The deleter does nothing because english() returns a reference to an object this page does
    // not own; a normal shared_ptr would delete it.
    new ui::Scope<ui::UiLocalizations>(
        this, std::shared_ptr<const ui::UiLocalizations>(&ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    if (scriptHas("glass")) new ui::LiquidGlassScope(this, true, ui::LiquidGlassQuality::standard);
    // A starting value equal to sizeHint(); resizeEvent replaces it with the real size.
    view_ = new ui::ViewScope(this, ui::ViewData{QSizeF(800, 600), false, {}});
    navigator_ = new ui::Navigator(this);
    navigator_->setObjectName("navigator");
    navigator_->addInitialRoute(new ui::HomeRoute([this] {
      home_ = new DialogsBackdrop();
      return home_;
    }));
    ui::Navigator::setRoot(navigator_);
  }
  QSize sizeHint() const override { return {800, 600}; }
  ui::Navigator* navigator() const { return navigator_; }

  // The first matching word wins, so "stacked input" opens the three actions. "message" itself is
  // not tested: it lands in the last branch, as do an empty script and an unknown word.
  void open() {
    Dialogs& d = dialogs();
    if (scriptHas("stacked")) {
      // The buttons exist before the dialog, and the builder below captures their bare pointers.
      // It can therefore serve one dialog only: a second run would hand out the same three widgets
      // again.
      auto* cancel = new ui::TextButton(new ui::StyledText(QStringLiteral("Cancel")), nullptr, [] {});
      auto* keep = new ui::TextButton(new ui::StyledText(QStringLiteral("Keep the old one")), nullptr, [] {});
      auto* replace = new ui::TextButton(new ui::StyledText(QStringLiteral("Replace")), nullptr, [] {});
      // detach drops the dialog's answer, so open() carries on while the dialog is still up.
      detach(ui::showFloatingDialogValue(navigator_, [cancel, keep, replace](QWidget* parent) {
        return new ui::AlertDialog({.title = QStringLiteral("A profile with this name exists"),
                                    .content = new ui::StyledText(QStringLiteral("What should the new one do?")),
                                    .actions = {cancel, keep, replace}},
                                   parent);
      }));
    } else if (scriptHas("input")) {
      // The text is only prefilled here. The refusal appears after the submit() at the end of
      // open().
      detach(d.showUrlInput(QStringLiteral("Add profile"), QStringLiteral("not a url")));
    } else if (scriptHas("qr")) {
      detach(d.showQrCode(QStringLiteral("https://sub.example/s?token=k3y"),
                          QStringLiteral("Scan with Quorvex on another device to import this profile."),
                          QStringLiteral("Home")));
    } else if (scriptHas("failures")) {
      detach(d.showFailureDetails({{"Home", "Connecting timed out"},
                                   {"Office", "HTTP 403"},
                                   {"Travel (a rather long label that does not fit)", "Connecting timed out"}}));
    } else {
      detach(d.showMessage(QStringLiteral("The profile \"Home\" and its overrides are deleted. This cannot be undone."),
                           {.title = QStringLiteral("Delete profile"), .confirmText = QStringLiteral("Delete"),
                            .destructive = true}));
    }
    // Runs the virtual clock until no frame is left, so that the entrance animation is over when
    // the page is drawn or dumped.
    dialogsClock().pumpUntilIdle();
    // The dialog was opened through dialogs(), which gives no pointer to its widget, so it is
    // searched for below the navigator. This has to follow the first pump, and the second one lets
    // the error line settle.
    if (scriptHas("input")) {
      // Shows the refusal under the field.
      for (QWidget* w : navigator_->findChildren<QWidget*>())
        if (auto* input = dynamic_cast<ui::InputDialog*>(w)) input->submit();
      dialogsClock().pumpUntilIdle();
    }
  }

 protected:
  // The view data is updated before the navigator gets its geometry, so a layout set off by that
  // geometry already reads the new size. The flag is true up to and including 600: a width of 600
  // sets it, 601 does not.
  void resizeEvent(QResizeEvent*) override {
    view_->setData(ui::ViewData{QSizeF(size()), width() <= 600, {}});
    navigator_->setGeometry(rect());
  }

 private:
  ui::ViewScope* view_;
  ui::Navigator* navigator_;
  QWidget* home_ = nullptr;
};

// ordered_json keeps the keys in the order written, so dumps can be compared as text.
nlohmann::ordered_json dialogRectJson(const QRectF& r) {
  return nlohmann::ordered_json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

}  // namespace

// Qt holds back the resize event of a widget that is not yet shown. Without the grab() between
// resize() and open(), the dialog would open over a navigator without geometry and with the
// starting view size.
QWidget* makeDialogsPage() {
  auto* page = new DialogsPage();
  page->resize(askedSize(page->sizeHint()));
  (void)page->grab();  // delivers the pending resizes
  page->open();
  return page;
}

// The cast is unchecked, so the widget must come from makeDialogsPage().
std::string dumpDialogsLine(QWidget* widget) {
  auto* page = static_cast<DialogsPage*>(widget);
  nlohmann::ordered_json out;
  out["page"] = "dialogs";
  // Null when the route on top is of another kind; then "alert" is false and the card, scale and
  // opacity keys are left out.
  auto* route = dynamic_cast<ui::AlertRoute*>(page->navigator()->currentRoute());
  out["alert"] = route != nullptr;
  if (route) {
    // The route's dialog may be the AlertDialog itself or a widget that contains one. In the
    // second case the first match among its descendants is taken.
    ui::AlertDialog* d = dynamic_cast<ui::AlertDialog*>(route->dialog());
    if (!d)
      for (QWidget* w : route->dialog()->findChildren<QWidget*>())
        if (!d) d = dynamic_cast<ui::AlertDialog*>(w);
    if (d) {
      // mapTo() gives the position in page coordinates and needs the page to be an ancestor of the
      // card.
      out["card"] = dialogRectJson(QRectF(QPointF(d->card()->mapTo(page, QPoint(0, 0))), QSizeF(d->card()->size())));
      out["glass"] = d->glass();
      // A dialog without an action area counts as zero actions and, below, as not side by side.
      out["actions"] = d->actionArea() ? d->actionArea()->actions().size() : 0;
      out["sideBySide"] = d->actionArea() && d->actionArea()->layoutAt(d->actionArea()->width()).sideBySide;
    }
    out["scale"] = route->motion()->scale();
    out["opacity"] = route->motion()->opacity();
  }
  // False means that a frame is still pending, so the values above may be from the middle of an
  // animation.
  out["atRest"] = !ui::FrameScheduler::instance().hasScheduledFrame();
  return out.dump();
}

QWidget* makeInitErrorPage() {
  auto* page = new QWidget();
  page->resize(askedSize(QSize(680, 580)));
  // The error, the stack trace and both actions are stand-alone samples: clearData returns a
  // finished task and exit does nothing, so pressing the buttons deletes no data and does not quit
  // the gallery.
  ui::OrmellApp* app = showInitErrorApp(
      page,
      QStringLiteral("Invalid argument (database.sqlite): the store reports schema version 31, newer than this app's 23"),
      QStringLiteral("#0      Bootstrap.init (app/bootstrap.cpp:118)\n#1      run (app/main.cpp:74)\n"
                     "#2      appMain (app/main.cpp:152)\n#3      <asynchronous suspension>"),
      InitErrorActions{.clearData = [] { return Task<void>::done(); }, .exit = [] {}}, scriptHas("dark"));
  (void)app;
  dialogsClock().pumpUntilIdle();
  return page;
}

}  // namespace quorvex::gallery
