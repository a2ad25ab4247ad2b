/*
 * Serves the custom proxy screens by reading and writing the stored proxy list through its cell,
 * and by asking the core to validate definitions and to encode or decode share links. The two
 * checks treat a failing core in opposite ways: coreIssue reports no objection, while saveIssues
 * turns the failure into an issue. The writing methods hand on what they get without checking it,
 * so a caller has to look at the saveIssues result before calling put. Likewise linksApplied
 * stores nothing: its list has to go to setAll.
 */
#include "app/providers/actions/custom_proxies_action.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "app/l10n/app_localizations.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/custom_proxy_editor.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/proxy_verdicts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/snowflake.h"

#include <QStringList>

#include <algorithm>

namespace quorvex {

namespace {

QString joinedNames(const std::vector<std::string>& names) {
  QStringList out;
  for (const auto& n : names) out << QString::fromStdString(n);
  return out.join(QStringLiteral(", "));
}

// Ids are not compared, so when an already stored proxy is edited under its old name, its own
// record is among the matches passed to editedProxyIssues.
std::vector<CustomProxy> sameNameIn(const std::vector<CustomProxy>& list, const std::string& name) {
  std::vector<CustomProxy> out;
  for (const auto& p : list)
    if (p.name() == name) out.push_back(p);
  return out;
}

}  // namespace

Task<std::set<std::string>> loadedGroupNames(state::Container& cells) {
  if (const auto& v = cells.read(state::customGroupNamesProvider); v.data) co_return *v.data;
  // Watched while it loads, so that the cell stays.
  state::Subscription keep = cells.listen(state::customGroupNamesProvider, [](const auto*, const auto&) {});
  // A failed load becomes an empty set, so callers cannot tell it from a profile store without
  // groups and carry on with no names to compare.
  try {
    auto ready = cells.notifier(state::customGroupNamesProvider).ready();
    co_await ready;
  } catch (const std::exception&) {
    co_return std::set<std::string>{};
  }
  const auto& v = cells.read(state::customGroupNamesProvider);
  co_return v.data ? *v.data : std::set<std::string>{};
}

// Proxies are looked up by name, since proxyUsers takes names: ids 1, 2 and 3 called A, B and A
// give the names A and B, in the order of the stored list. Without a loaded list, a matching id or
// a profiles action, the fallback is returned before any lookup.
Task<QString> customProxiesDeleteMessage(state::Container& cells, std::set<Int> ids, QString fallback) {
  const auto& value = cells.read(state::customProxiesProvider);
  std::vector<std::string> names;
  if (value.data)
    for (const CustomProxy& p : *value.data)
      if (ids.count(p.id) && std::find(names.begin(), names.end(), p.name()) == names.end()) names.push_back(p.name());
  if (names.empty()) co_return fallback;
  ProfilesAction* profiles = cells.read(state::profilesActionProvider);
  if (!profiles) co_return fallback;
  std::vector<Profile> users;
  try {
    auto asking = profiles->proxyUsers(std::set<std::string>(names.begin(), names.end()));
    users = co_await asking;
  } catch (const TaskCancelled&) {
    // Cancellation has to be caught ahead of the general handler, which would otherwise log it and
    // go on to return the fallback question.
    throw;
  } catch (const std::exception& e) {
    // The question still comes; without the lookup it cannot name the users.
    commonPrint().log("proxy users lookup failed: " + compactError(e), LogLevel::warning);
  }
  if (users.empty()) co_return fallback;
  QStringList labels;
  for (const Profile& u : users) labels << QString::fromStdString(u.realLabel());
  co_return currentAppLocalizations().providerInUse(joinedNames(names), labels.join(QStringLiteral(", ")));
}

CoreHandlerInterface& CustomProxiesAction::core() const {
  CoreHandlerInterface* c = cells_.read(state::coreHandlerProvider);
  if (!c) throw MessageException("The core is not available");
  return *c;
}

Task<std::optional<std::string>> CustomProxiesAction::coreIssue(Json definition) {
  CoreHandlerInterface* c = cells_.read(state::coreHandlerProvider);
  if (!c) co_return std::nullopt;
  try {
    auto validating = c->validateProxies({definition});
    const CoreHandlerInterface::Issues issues = co_await validating;
    // Issues are keyed by position in the list that was sent; with one definition sent, its
    // objection is under 0.
    if (auto it = issues.find(0); it != issues.end()) co_return withoutSecrets(it->second, {definition});
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception&) {
    // A failing check counts as no objection.
  }
  co_return std::nullopt;
}

Task<IssueList> CustomProxiesAction::saveIssues(CustomProxy proxy) {
  // Copies the list as it is at the moment of the call. It is called again after the wait below,
  // because the first copy was taken before the cell had a value.
  const auto stored = [this] {
    const auto& v = cells_.read(state::customProxiesProvider);
    return v.data ? *v.data : std::vector<CustomProxy>{};
  };
  std::vector<CustomProxy> list = stored();
  if (!cells_.read(state::customProxiesProvider).data) {
    try {
      // The subscription holds the cell during the wait. If loading fails, the list stays empty
      // and the checks go on with it.
      state::Subscription keep = cells_.listen(state::customProxiesProvider, [](const auto*, const auto&) {});
      auto ready = cells_.notifier(state::customProxiesProvider).ready();
      co_await ready;
      list = stored();
    } catch (const std::exception&) {
    }
  }
  auto loadingGroups = loadedGroupNames(cells_);
  const std::set<std::string> groups = co_await loadingGroups;
  // The name and the empty required rows are the form's own to tell, in the
  // user's words: the core is asked only when they are fine.
  IssueList issues = state::editedProxyIssues(proxy, groups, sameNameIn(list, proxy.name()), std::nullopt);
  if (!issues.empty()) co_return issues;
  try {
    // core() is called inside the try, so its exception for a missing core ends up in the returned
    // list instead of reaching the caller.
    auto validating = core().validateProxies({proxy.definition});
    const CoreHandlerInterface::Issues answer = co_await validating;
    // Every index is checked before any answer is used. An answer under 0 alone adds its text as
    // one issue; an answer under 0 and 1 throws, and the handler below adds the exception's text
    // instead, without the entry for 0.
    for (const auto& [index, _] : answer)
      if (index != 0)
        throw CoreMethodException("bad_result",
                                  "Core answered proxy.validate with index " + std::to_string(index) + " for 1 proxy");
    if (auto it = answer.find(0); it != answer.end())
      issues.push_back(CoreRejectedIssue{withoutSecrets(it->second, {proxy.definition})});
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    issues.push_back(CoreRejectedIssue{withoutSecrets(compactError(e), {proxy.definition})});
  }
  co_return issues;
}

Task<CustomProxy> CustomProxiesAction::put(CustomProxy proxy) {
  // An id other than -1 is kept as it is. The caller needs the returned copy to learn the id given
  // to a new proxy.
  if (proxy.id == -1) proxy.id = state::snowflake().id();
  auto putting = cells_.notifier(state::customProxiesProvider).put(proxy);
  co_await putting;
  co_return proxy;
}

Task<void> CustomProxiesAction::remove(std::vector<Int> ids) {
  auto deleting = cells_.notifier(state::customProxiesProvider).delAll(std::move(ids));
  co_await deleting;
}

Task<void> CustomProxiesAction::order(std::size_t from, std::size_t to) {
  auto ordering = cells_.notifier(state::customProxiesProvider).order(from, to);
  co_await ordering;
}

Task<QString> CustomProxiesAction::deleteMessage(std::set<Int> ids, QString fallback) {
  auto asking = customProxiesDeleteMessage(cells_, std::move(ids), std::move(fallback));
  co_return co_await asking;
}

Task<std::vector<std::string>> CustomProxiesAction::shareLinks(std::vector<CustomProxy> proxies) {
  auto encoding = encodeShareLinks(core(), proxies);
  co_return co_await encoding;
}

Task<Json> CustomProxiesAction::decodeLink(std::string text, std::string currentLink, Json currentDefinition) {
  auto decoding = decodeSingleShareLink(core(), std::move(text), std::move(currentLink), std::move(currentDefinition));
  co_return co_await decoding;
}

Task<std::vector<CustomProxy>> CustomProxiesAction::linksApplied(std::string text, std::vector<std::string> links,
                                                                 std::vector<CustomProxy> proxies) {
  // The core is fetched first, so a missing one ends the edit before the text is read. A throw
  // from reading or decoding also comes before any result is built.
  CoreHandlerInterface& c = core();
  const ShareLinkEdit edit = ShareLinkEdit::read(text, std::move(links), std::move(proxies));
  auto decoding = decodeShareLinks(c, edit.pending());
  const DecodedLinks decoded = co_await decoding;
  auto unlinking = decodeUnlinkedForms(c, edit.droppedLinks());
  const UnlinkedForms unlinked = co_await unlinking;
  auto loading = loadedGroupNames(cells_);
  const std::set<std::string> groupNames = co_await loading;
  // The id source goes in as a function, so apply can draw a new id whenever it needs one.
  co_return edit.apply(decoded, groupNames, unlinked, [] { return state::snowflake().id(); });
}

Task<void> CustomProxiesAction::setAll(std::vector<CustomProxy> proxies) {
  auto writing = cells_.notifier(state::customProxiesProvider).setAll(std::move(proxies));
  co_await writing;
}

}  // namespace quorvex
