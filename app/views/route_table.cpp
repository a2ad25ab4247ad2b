/*
 * Turns a route text into a page in three steps: the text is split into segments and decoded
 * values, the segments are matched against the registered names, and the matching entry's builder
 * is called with what is left over. Registration has to come before lookup, since a name that is
 * not in the table yet resolves to nothing. Text that fails to parse or match gives an empty
 * result, while a bad profile id throws. Beside the table, a process-wide count of running loads
 * and two replaceable handlers report when loads have drained and when a loaded page refuses its
 * route.
 */
#include "app/views/route_table.h"

#include "app/models/utf8.h"
#include "app/providers/state/profiles.h"

#include <charconv>
#include <cstdio>

#include <QUrl>

namespace quorvex::views {

namespace {

int& pendingLoads() {
  static int count = 0;
  return count;
}

// Empty pieces are kept, so "a//b" gives "a", "", "b" and an empty text gives one empty piece;
// parseRouteText relies on this to refuse empty segments.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(by, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::string decoded(const std::string& s) {
  QByteArray bytes = QByteArray::fromStdString(s);
  // Plus signs go first: "a+b%2Bc" becomes "a b+c", whereas decoding first would turn the escaped
  // plus into a space too.
  bytes.replace('+', ' ');
  return QUrl::fromPercentEncoding(bytes).toStdString();
}

}  // namespace

std::string escapedRouteText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char hex[16];
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = bytes[i];
    const utf8::Decoded d = utf8::decodeAt(text, i);
    if (d.unit != utf8::Unit::ok) {
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
      // Only one byte is skipped, so a valid character right after a broken one is still read.
      ++i;
      continue;
    }
    const char32_t c = d.codePoint;
    const std::size_t len = d.length;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool reorders = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                          (c >= 0x2066 && c <= 0x2069);
    if (control) {
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
      out += hex;
    } else if (reorders) {
      std::snprintf(hex, sizeof hex, "\\u{%04X}", static_cast<unsigned>(c));
      out += hex;
    } else {
      out.append(text, i, len);
    }
    i += len;
  }
  return out;
}

std::int64_t routeProfileId(const AppServices& services, const std::string& idText) {
  std::int64_t id = 0;
  const char* end = idText.data() + idText.size();
  const auto [p, ec] = std::from_chars(idText.data(), end, id);
  // from_chars stops at the first character that doesn't fit, so "12a" parses as 12 and only the
  // end check refuses it.
  if (ec != std::errc() || p != end || idText.empty() ||
      !state::profileWithId(services.cells.read(state::profilesProvider), id))
    throw RouteError("no such profile: " + idText);
  return id;
}

std::optional<RouteText> parseRouteText(const std::string& route) {
  const std::size_t q = route.find('?');
  std::string path = route.substr(0, q);
  // One leading or trailing slash is the same route.
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  RouteText out;
  out.segments = split(path, '/');
  for (const auto& s : out.segments)
    if (s.empty()) return std::nullopt;
  if (q != std::string::npos) {
    for (const auto& pair : split(route.substr(q + 1), '&')) {
      if (pair.empty()) continue;
      const std::size_t eq = pair.find('=');
      // The pair is split before decoding, so an escaped "&" or "=" stays part of its key or
      // value. A repeated key keeps its last value, and "k" alone gives an empty one.
      const std::string key = decoded(pair.substr(0, eq));
      if (key.empty()) return std::nullopt;
      out.values[key] = eq == std::string::npos ? std::string() : decoded(pair.substr(eq + 1));
    }
  }
  return out;
}

void RouteTable::add(RouteEntry entry) {
  std::string name = entry.name;
  entries_[std::move(name)] = std::move(entry);
}

const RouteEntry* RouteTable::find(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<ResolvedRoute> RouteTable::resolve(const std::string& route) const {
  const auto text = parseRouteText(route);
  if (!text) return std::nullopt;
  // The longest registered name first: "tools/debug/scaffold" before "tools".
  for (std::size_t n = text->segments.size(); n > 0; --n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) name += (i ? "/" : "") + text->segments[i];
    const RouteEntry* entry = find(name);
    if (!entry) continue;
    // The longest registered name decides alone: if it takes no sub-pages, a shorter name that
    // does is not tried.
    if (n < text->segments.size() && !entry->takesSubPages) return std::nullopt;
    ResolvedRoute out;
    // Points into the table, so the result must not outlive a clear().
    out.entry = entry;
    out.args.subPages.assign(text->segments.begin() + static_cast<std::ptrdiff_t>(n), text->segments.end());
    out.args.values = text->values;
    return out;
  }
  return std::nullopt;
}

std::vector<std::string> RouteTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

RouteTable& routeTable() {
  static RouteTable table;
  return table;
}

QWidget* buildRoute(const AppServices& services, const std::string& route, std::any payload) {
  std::optional<ResolvedRoute> resolved = routeTable().resolve(route);
  if (!resolved) return nullptr;
  resolved->args.payload = std::move(payload);
  // The arguments live only for this call; a builder copies what its page needs later.
  return resolved->entry->builder(services, resolved->args);
}

namespace {
// Never destroyed: a page's load may end while the statics go.
std::function<void()>& loadsDrained() {
  static auto* handler = new std::function<void()>;
  return *handler;
}
}  // namespace

PendingLoad::PendingLoad() { ++pendingLoads(); }
PendingLoad::~PendingLoad() {
  // The count drops first, so the handler already reads zero, and a load it starts and ends calls
  // it again.
  if (--pendingLoads() == 0 && loadsDrained()) loadsDrained()();
}
int pendingLoadCount() { return pendingLoads(); }
// Setting a handler while nothing is pending does not call it; it waits for the next drop to zero.
void setPendingLoadsDrained(std::function<void()> handler) { loadsDrained() = std::move(handler); }

namespace {
std::function<void(const std::string&)>& loadedRouteRefusal() {
  static std::function<void(const std::string&)> handler;
  return handler;
}
}  // namespace

void refuseLoadedRoute(const std::string& message) {
  // Escaped here because this message does not pass through RouteError, which escapes its own.
  if (loadedRouteRefusal()) loadedRouteRefusal()(escapedRouteText(message));
}

void setLoadedRouteRefusal(std::function<void(const std::string& message)> handler) {
  loadedRouteRefusal() = std::move(handler);
}

}  // namespace quorvex::views
