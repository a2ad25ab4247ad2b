/*
 * Builds icon sets from a local document or a download and stores them through the icon-set list.
 * Both sources go through the same parser, and a failed download or parse throws before anything
 * is put. Importing a URL that is already stored turns into a sync of that set. A sync compares
 * the stored set before and after its download, so changes made in between are kept.
 */
#include "app/providers/actions/icon_sets_action.h"

#include "app/common/app_exception.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/net/request.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/snowflake.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace quorvex {

using namespace state;

namespace {

std::string trimmedText(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// A response without a body becomes empty text, which is then left to the parser to judge.
Task<std::string> getText(std::string url) {
  auto getting = request().getTextResponseForUrl(std::move(url));
  const HttpResponse response = co_await getting;
  co_return response.body ? response.body->toStdString() : std::string();
}

Task<void> putIconSet(Container* c, IconSet set) {
  auto putting = c->notifier(iconSetsProvider).put(std::move(set));
  co_await putting;
}

Task<std::vector<IconSet>> queryIconSets(Container* c) {
  db::Database* database = c->read(databaseProvider);
  if (!database) co_return std::vector<IconSet>{};
  auto reading = database->iconSetsDao().query().get();
  co_return co_await reading;
}

}  // namespace

// Cuts at the last dot only: `flags.v2.json` gives `flags.v2`. A name without a dot, or with its
// only dot in front such as `.json`, is returned whole.
std::string iconSetFileStem(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

// Only the path counts, so a query is ignored, and empty parts from doubled or trailing slashes
// are skipped. A path `/sets/My%20Icons.json` gives `My Icons`; a URL without a path gives an
// empty name, which iconSetNameOf passes over.
std::string iconSetUrlStem(const std::string& url) {
  const QStringList segments = QUrl(QString::fromStdString(url)).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (segments.isEmpty()) return {};
  return iconSetFileStem(QUrl::fromPercentEncoding(segments.last().toUtf8()).toStdString());
}

ParsedIconSet parseIconSetDocument(const std::string& text) {
  try {
    return parseIconSet(text);
  } catch (const FormatException&) {
    throw MessageException(currentAppLocalizations().invalidIconSet().toStdString());
  } catch (const nlohmann::json::exception&) {
    // A body that is no JSON at all (an HTML page) is no icon set either.
    throw MessageException(currentAppLocalizations().invalidIconSet().toStdString());
  }
}

// Takes the first candidate that is not blank, in order of preference, and returns it trimmed: a
// blank, ` Flags ` and `file` give `Flags`. If all are blank, a localized default keeps the name
// from being empty.
std::string iconSetNameOf(const std::string& a, const std::string& b, const std::string& c) {
  for (const std::string* s : {&a, &b, &c}) {
    const std::string t = trimmedText(*s);
    if (!t.empty()) return t;
  }
  return currentAppLocalizations().iconSets().toStdString();
}

IconSetsEnvironment IconSetsEnvironment::defaults(Container& c) {
  IconSetsEnvironment e;
  Container* container = &c;
  e.downloadText = [](std::string url) { return getText(std::move(url)); };
  e.loadedSets = [container]() -> std::optional<std::vector<IconSet>> {
    const auto& v = container->notifier(iconSetsProvider).state();
    if (!v.data) return std::nullopt;
    return *v.data;
  };
  e.storedSets = [container] { return queryIconSets(container); };
  e.putSet = [container](IconSet set) { return putIconSet(container, std::move(set)); };
  e.newId = [] { return snowflake().id(); };
  return e;
}

IconSetsAction::IconSetsAction(ActionContext&, IconSetsEnvironment environment)
    : env_(std::move(environment)) {}

Task<ParsedIconSet> IconSetsAction::download(std::string url) {
  auto getting = env_.downloadText(std::move(url));
  const std::string text = co_await getting;
  co_return parseIconSetDocument(text);
}

// Falls back to the database only while the list has no data; a loaded list without the id means
// the set is not there.
Task<std::optional<IconSet>> IconSetsAction::stored(Int id) {
  std::optional<std::vector<IconSet>> sets = env_.loadedSets();
  if (!sets) {
    auto reading = env_.storedSets();
    sets = co_await reading;
  }
  for (const auto& s : *sets)
    if (s.id == id) co_return s;
  co_return std::nullopt;
}

Task<IconSet> IconSetsAction::put(IconSet set) {
  auto putting = env_.putSet(set);
  co_await putting;
  co_return set;
}

// Parses before an id is drawn, so an invalid document creates nothing. There is no search for an
// existing set here: each import makes a new one.
Task<IconSet> IconSetsAction::importContent(std::string fileName, std::string content) {
  const ParsedIconSet parsed = parseIconSetDocument(content);
  IconSet set;
  set.id = env_.newId();
  set.name = iconSetNameOf("", parsed.name, iconSetFileStem(fileName));
  set.lastUpdateTime = localNow();
  set.icons = parsed.icons;
  auto putting = put(std::move(set));
  co_return co_await putting;
}

// The URL identifies a downloaded set by exact comparison. A match is synced under its existing
// id, taking the new name only if one was given, instead of adding a second set.
Task<IconSet> IconSetsAction::importUrl(std::string url, std::string name) {
  auto reading = env_.storedSets();
  const std::vector<IconSet> sets = co_await reading;
  for (const auto& s : sets) {
    if (s.url != url) continue;
    IconSet existing = s;
    if (!name.empty()) existing.name = name;
    auto syncing = sync(std::move(existing));
    co_return co_await syncing;
  }
  auto downloading = download(url);
  const ParsedIconSet parsed = co_await downloading;
  IconSet set;
  set.id = env_.newId();
  set.name = iconSetNameOf(name, parsed.name, iconSetUrlStem(url));
  set.url = url;
  set.lastUpdateTime = localNow();
  set.icons = parsed.icons;
  auto putting = put(std::move(set));
  co_return co_await putting;
}

// A set that was not stored at the start is stored as given, with the downloaded icons.
Task<IconSet> IconSetsAction::sync(IconSet set) {
  auto before = stored(set.id);
  const std::optional<IconSet> was = co_await before;
  auto downloading = download(set.url);
  const ParsedIconSet parsed = co_await downloading;
  IconSet base = set;
  if (was) {
    auto after = stored(set.id);
    const std::optional<IconSet> current = co_await after;
    // Deleted or pointed elsewhere during the download: that change wins.
    if (!current) co_return set;
    // The stored URL is compared with the earlier stored one, not with the URL in `set`, because
    // the caller may itself be bringing a new address.
    if (current->url != was->url) co_return *current;
    base = *current;
    base.url = set.url;
    // The name is replaced only if the caller changed it. With `A` before, `A` in `set` and `B`
    // stored during the download, `B` stays.
    if (set.name != was->name) base.name = set.name;
  }
  base.icons = parsed.icons;
  base.lastUpdateTime = localNow();
  auto putting = put(std::move(base));
  co_return co_await putting;
}

}  // namespace quorvex
