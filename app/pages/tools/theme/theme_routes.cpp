/*
 * Registers the three theme routes and holds the helpers two of them need. The builders of the
 * screen and of the colour route apply the mode argument before themeView() builds the page, so
 * its items read the new mode from the start. The colour route also puts an event filter on the
 * page, which opens the custom-colour sheet after the first show.
 */
#include "app/pages/tools/theme/theme_routes.h"

#include "app/models/enum_table.h"
#include "app/pages/tools/theme/primary_color.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/ui_toolkit/frame_scheduler.h"

#include <QEvent>
#include <QPointer>
#include "app/providers/state/settings_cells.h"
#include "app/views/route_table.h"

namespace quorvex::pages {

namespace {

// Opens the custom-colour sheet of the page's colour item once the page
// has been shown and laid out.
class OpenColorSheet : public QObject {
 public:
  explicit OpenColorSheet(QWidget* page) : QObject(page), page_(page) { page->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && event->type() == QEvent::Show) {
      // Only the first show counts; with the filter left in place, showing the page again would
      // open the sheet a second time.
      page_->removeEventFilter(this);
      tryOpen(10);
    }
    return false;
  }

 private:
  // The colour item may not exist until the list has built its row, so the search repeats frame by
  // frame. tryOpen(10) looks at most 11 times, with attempts going from 10 down to 0, and then
  // gives up quietly.
  void tryOpen(int attempts) {
    ui::FrameScheduler::instance().addPostFrameCallback(
        [this, attempts](ui::Duration) {
          if (!page_) return;
          PrimaryColorItem* item = nullptr;
          for (QWidget* w : page_->findChildren<QWidget*>())
            if ((item = dynamic_cast<PrimaryColorItem*>(w))) break;
          if (item) {
            item->handleAdd();
            deleteLater();
          } else if (attempts > 0) {
            tryOpen(attempts - 1);
          }
        },
        this);
    ui::FrameScheduler::instance().scheduleFrame();
  }
  QPointer<QWidget> page_;
};

// The helper is a child of the page, so it goes away with the page if it has not deleted itself
// earlier.
void openColorSheetWhenShown(QWidget* page) { new OpenColorSheet(page); }

// "?mode=dark" and so on set the theme mode first.
void applyModeArgument(const views::AppServices& s, const views::RouteArgs& args) {
  // An absent argument keeps the stored mode; an unknown name throws before anything is written.
  const std::optional<std::string> mode = args.value("mode");
  if (!mode) return;
  const std::optional<ThemeMode> m = enumFromName<ThemeMode>(*mode);
  if (!m) throw views::RouteError("bad route argument mode");
  s.cells.notifier(state::themeSettingProvider).update([m](const ThemeProps& p) {
    ThemeProps n = p;
    n.themeMode = *m;
    return n;
  });
}

}  // namespace

void registerThemeRoutes() {
  views::RouteEntry themeRoute;
  themeRoute.name = "tools/theme";
  themeRoute.builder = [](const views::AppServices& s, const views::RouteArgs& args) -> QWidget* {
    applyModeArgument(s, args);
    return themeView(s);
  };
  views::routeTable().add(std::move(themeRoute));

  views::RouteEntry colour;
  colour.name = "tools/theme/colour";
  colour.builder = [](const views::AppServices& s, const views::RouteArgs& args) -> QWidget* {
    applyModeArgument(s, args);
    QWidget* page = themeView(s);
    openColorSheetWhenShown(page);
    return page;
  };
  views::routeTable().add(std::move(colour));

  views::RouteEntry fonts;
  fonts.name = "tools/theme/fonts";
  fonts.builder = [](const views::AppServices& s, const views::RouteArgs&) -> QWidget* { return fontFamilyView(s); };
  views::routeTable().add(std::move(fonts));
}

}  // namespace quorvex::pages
