// The one table of the app's routes: a name (a page label, or a name a
// screen registers such as "editor") and the builder of its page. A route
// text is the name, maybe followed by "/"-separated sub-pages and
// "?key=value&..." arguments; it resolves to the longest registered name it
// starts with. Names under "tools/debug/" are developer samples of shared
// views, reached only through the route facility.
#pragma once

#include "app/views/app_services.h"

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;

namespace quorvex::views {

struct RouteArgs {
  std::vector<std::string> subPages;
  std::map<std::string, std::string> values;
  // What a screen hands another family's page beside the text (its
  // callbacks, a record); empty when the route came as text alone.
  std::any payload;
  std::optional<std::string> value(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// A route's text as it may be echoed on a terminal: control characters
// (a NUL among them, which would cut the line) and the invisible marks
// that reorder text are written as escapes (\x00, \u{202E}); a byte that
// is no UTF-8 as \xNN.
std::string escapedRouteText(const std::string& text);

// Thrown by a builder that cannot resolve its arguments ("no such profile");
// the message is shown with what it echoes escaped.
class RouteError : public std::runtime_error {
 public:
  explicit RouteError(const std::string& message) : std::runtime_error(escapedRouteText(message)) {}
};

// The stored profile a route names by its id text; RouteError "no such
// profile: TEXT" when the text is no id or no profile has it.
std::int64_t routeProfileId(const AppServices& services, const std::string& idText);

// Builds the page (with no parent); may throw RouteError.
using RouteBuilder = std::function<QWidget*(const AppServices& services, const RouteArgs& args)>;

struct RouteEntry {
  std::string name;
  RouteBuilder builder;
  // The page's label name when the route is a navigation destination.
  bool isPage = false;
  // Whether sub-pages after the name are the builder's to read; without,
  // a route with sub-pages is unknown.
  bool takesSubPages = false;
};

struct ResolvedRoute {
  const RouteEntry* entry = nullptr;
  RouteArgs args;
};

// "name/sub?k=v&k2=v2" split; values are percent-decoded. None when the
// text is empty or has an empty segment.
struct RouteText {
  std::vector<std::string> segments;
  std::map<std::string, std::string> values;
};
std::optional<RouteText> parseRouteText(const std::string& route);

class RouteTable {
 public:
  // A second registration of a name replaces the first.
  void add(RouteEntry entry);
  const RouteEntry* find(const std::string& name) const;
  std::optional<ResolvedRoute> resolve(const std::string& route) const;
  std::vector<std::string> names() const;
  void clear() { entries_.clear(); }

 private:
  std::map<std::string, RouteEntry> entries_;
};

// The app's table.
RouteTable& routeTable();

// The page of `route` in the app's table, built with `payload`: how one
// family opens another's page. Null when no family registered the route;
// the builder's RouteError goes through.
QWidget* buildRoute(const AppServices& services, const std::string& route, std::any payload = {});

// A load a screen started that the route facility waits for before it takes
// its picture. Hold it while the load runs.
class PendingLoad {
 public:
  PendingLoad();
  ~PendingLoad();
  PendingLoad(const PendingLoad&) = delete;
  PendingLoad& operator=(const PendingLoad&) = delete;
};
int pendingLoadCount();
// Called as the last pending load ends (from its destructor: defer work).
void setPendingLoadsDrained(std::function<void()> handler);

// A page whose route named a record that, once its data came in, does not
// exist (an id no row has): the route facility ends its run with the
// message, as it does for a builder's RouteError. Opened from within the
// app (no handler set), the page keeps its own empty state.
void refuseLoadedRoute(const std::string& message);
void setLoadedRouteRefusal(std::function<void(const std::string& message)> handler);

}  // namespace quorvex::views
