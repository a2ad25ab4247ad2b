#include "app/shell/route_launch.h"

#include "app/common/common_print.h"
#include "app/models/enum_table.h"
#include "app/models/enums.h"
#include "app/providers/state/navigation_state.h"
#include "app/providers/state/runtime_cells.h"
#include "app/shell/app_window.h"
#include "app/shell/home_page.h"
#include "app/shell/window_screenshot.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/views/route_table.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quorvex {

namespace {

constexpr int kSettleLimitMs = 20000;
constexpr int kMaxSide = 10000;

std::optional<RouteLaunch>& keptLaunch() {
  static std::optional<RouteLaunch> launch;
  return launch;
}

void sayError(const QString& text) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

// Ends the run with `code`: the loop's exit, after the error is out.
void exitWith(int code) {
  QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
}

AppWindow* appWindowIn(QWidget* view) {
  if (!view) return nullptr;
  for (QWidget* w : view->findChildren<QWidget*>())
    if (auto* app = dynamic_cast<AppWindow*>(w)) return app;
  return nullptr;
}

// A route refused once its page had loaded: no picture follows.
bool& routeRefused() {
  static bool refused = false;
  return refused;
}

// Writes the picture and ends the run.
void writeAndExit(QWidget* window, const QString& path, bool timedOut) {
  if (routeRefused()) return;
  if (timedOut) sayError(QStringLiteral("warning: the route was still moving or loading after 20 s; written as it was"));
  QString error;
  if (!writeWidgetPng(window, path, &error)) {
    sayError(QStringLiteral("error: ") + error);
    QCoreApplication::exit(1);
    return;
  }
  QCoreApplication::exit(0);
}

void sizeWindow(QWidget* window, const std::optional<QSize>& size) {
  if (!window || !size) return;
  window->resize(*size);
}

bool listsLabel(const std::vector<state::NavigationItem>& items, PageLabel label) {
  for (const auto& item : items)
    if (item.label == label) return true;
  return false;
}

// The items the navigation shows as destinations at a window `width` wide.
std::vector<state::NavigationItem> destinationsAt(std::vector<state::NavigationItem> items, int width) {
  const NavigationItemMode mode = width <= 600 ? NavigationItemMode::mobile : NavigationItemMode::desktop;
  std::erase_if(items, [mode](const state::NavigationItem& i) {
    return std::find(i.modes.begin(), i.modes.end(), mode) == i.modes.end();
  });
  return items;
}

// Builds the route's page and pushes it over the home page.
std::optional<QString> push(AppWindow& app, const views::RouteEntry& entry, const views::RouteArgs& args,
                            const std::string& route) {
  state::Container& cells = app.container();
  QWidget* page = nullptr;
  try {
    page = entry.builder(views::AppServices{cells}, args);
  } catch (const views::RouteError& e) {
    return QStringLiteral("error: ") + QString::fromUtf8(e.what());
  }
  if (!page)
    return QStringLiteral("error: the route ") + QString::fromStdString(views::escapedRouteText(route)) +
           QStringLiteral(" built nothing");
  ui::Navigator* navigator = app.navigator();
  if (!navigator) {
    delete page;
    return QStringLiteral("error: the app has no navigator to open the route in");
  }
  QPointer<QWidget> built(page);
  detach(navigator->push(new ui::CardPageRoute([built]() -> QWidget* { return built.data(); })));
  return std::nullopt;
}

// A destination the navigation lists only once its data is in (the proxies
// page, once the core reports groups): asked for at once and shown in its
// place when it appears; pushed as a page when it has not in a while.
struct DestinationWait {
  std::unique_ptr<views::PendingLoad> load = std::make_unique<views::PendingLoad>();
  state::Subscription listening;
  bool done = false;
};
constexpr int kDestinationWaitMs = 6000;

// Opens the route; answers an error text when it cannot.
std::optional<QString> open(AppWindow& app, const RouteLaunch& launch, int width) {
  const auto resolved = views::routeTable().resolve(launch.route);
  if (!resolved) return QStringLiteral("error: unknown route ") + QString::fromStdString(views::escapedRouteText(launch.route));
  const views::RouteEntry& entry = *resolved->entry;
  state::Container& cells = app.container();
  if (entry.isPage && resolved->args.subPages.empty() && resolved->args.values.empty()) {
    if (auto label = enumFromName<PageLabel>(entry.name)) {
      if (listsLabel(cells.read(state::navigationStateProvider).navigationItems, *label)) {
        // A destination of the navigation now: shown in its place.
        cells.notifier(state::currentPageLabelProvider).setValue(*label);
        return std::nullopt;
      }
      // A destination of this layout that shows once its data is in (the
      // proxies page); a page the layout lists only under Tools (resources,
      // DNS) is opened as a page at once.
      const auto catalogue = state::navigation();
      if (catalogue && listsLabel(destinationsAt(catalogue->getItems(true, true), width), *label)) {
        cells.notifier(state::currentPageLabelProvider).setValue(*label);
        auto wait = std::make_shared<DestinationWait>();
        const PageLabel wanted = *label;
        wait->listening = cells.listen(state::navigationStateProvider,
                                       [wait, wanted](const state::NavigationState*, const state::NavigationState& now) {
                                         if (wait->done || now.pageLabel != wanted) return;
                                         wait->done = true;
                                         wait->load.reset();
                                       });
        QPointer<AppWindow> window(&app);
        const views::RouteEntry* kept = &entry;
        const views::RouteArgs args = resolved->args;
        const std::string route = launch.route;
        QTimer::singleShot(kDestinationWaitMs, [wait, window, kept, args, route] {
          if (wait->done) return;
          wait->done = true;
          wait->listening = {};
          if (window)
            if (auto error = push(*window, *kept, args, route)) sayError(*error);
          wait->load.reset();
        });
        return std::nullopt;
      }
    }
  }
  return push(app, entry, resolved->args, launch.route);
}

}  // namespace

std::optional<QSize> parseWindowSize(const std::string& text) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
  const auto m = form.match(QString::fromStdString(text));
  if (!m.hasMatch()) return std::nullopt;
  const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  return QSize(w, h);
}

RouteLaunchRequest routeLaunchOf(const std::vector<std::string>& arguments) {
  RouteLaunchRequest out;
  RouteLaunch launch;
  bool asked = false;
  auto missing = [](const std::string& flag) {
    return QStringLiteral("error: %1 needs a route").arg(QString::fromStdString(flag));
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    auto next = [&](std::size_t k) -> const std::string* {
      return i + k < arguments.size() ? &arguments[i + k] : nullptr;
    };
    if (a == "--screenshot-route") {
      const std::string* route = next(1);
      const std::string* file = next(2);
      if (!route || route->empty()) return {std::nullopt, missing(a)};
      if (!file || file->empty() || file->rfind("--", 0) == 0)
        return {std::nullopt, QStringLiteral("error: --screenshot-route needs a file to write")};
      launch.route = *route;
      launch.file = QString::fromStdString(*file);
      asked = true;
      i += 2;
    } else if (a == "--route") {
      const std::string* route = next(1);
      if (!route || route->empty()) return {std::nullopt, missing(a)};
      launch.route = *route;
      asked = true;
      i += 1;
    } else if (a == "--size" || a.rfind("--size=", 0) == 0) {
      const std::string* value = a == "--size" ? next(1) : nullptr;
      const std::string text = a == "--size" ? (value ? *value : std::string()) : a.substr(7);
      launch.size = parseWindowSize(text);
      if (!launch.size) return {std::nullopt, QStringLiteral("error: bad size")};
      if (a == "--size") i += 1;
    }
  }
  if (asked) out.launch = std::move(launch);
  return out;
}

std::optional<int> prepareRouteLaunch(const std::vector<std::string>& arguments) {
  RouteLaunchRequest request = routeLaunchOf(arguments);
  if (!request.error.isEmpty()) {
    sayError(request.error);
    exitWith(2);
    return 2;
  }
  if (!request.launch) return std::nullopt;
  registerAppRoutes();
  if (!views::routeTable().resolve(request.launch->route)) {
    sayError(QStringLiteral("error: unknown route ") + QString::fromStdString(views::escapedRouteText(request.launch->route)));
    exitWith(2);
    return 2;
  }
  keptLaunch() = std::move(request.launch);
  return std::nullopt;
}

bool routeLaunchPending() { return keptLaunch().has_value(); }

void openRouteLaunch(QWidget* window, QWidget* view) {
  if (!keptLaunch()) return;
  const RouteLaunch launch = *keptLaunch();
  keptLaunch().reset();
  QPointer<QWidget> win(window), v(view);
  // After the start-up's own first frame.
  QTimer::singleShot(0, [launch, win, v] {
    AppWindow* app = appWindowIn(v);
    if (!app) {
      sayError(QStringLiteral("error: the app did not start, so the route cannot open"));
      QCoreApplication::exit(1);
      return;
    }
    sizeWindow(win, launch.size);
    // A page that finds its record missing once its data is in refuses the
    // route as a builder does at once.
    views::setLoadedRouteRefusal([](const std::string& message) {
      views::setLoadedRouteRefusal(nullptr);
      routeRefused() = true;
      const QString error = QStringLiteral("error: ") + QString::fromUtf8(message.c_str());
      logWarning(error.toStdString());
      sayError(error);
      QCoreApplication::exit(2);
    });
    const int width = launch.size ? launch.size->width() : win ? win->width() : app->width();
    if (auto error = open(*app, launch, width)) {
      logWarning(error->toStdString());
      sayError(*error);
      QCoreApplication::exit(2);
      return;
    }
    ScreenSettleOptions o;
    o.limit = std::chrono::milliseconds(kSettleLimitMs);
    o.busy = [] { return views::pendingLoadCount() > 0; };
    o.working = workersBusy;
    if (!launch.file) {
      // The route's page has loaded: a record missing later is the page's
      // own matter, not the run's.
      whenScreenSettles(o, [](bool) { views::setLoadedRouteRefusal(nullptr); });
      return;
    }
    // The window controller may place the window again when it shows, so
    // the size is set once more before the settle's first check.
    QTimer::singleShot(250, [win, launch] { sizeWindow(win, launch.size); });
    const QString path = *launch.file;
    whenScreenSettles(o, [win, path](bool settled) { writeAndExit(win, path, !settled); });
  });
}

}  // namespace quorvex
