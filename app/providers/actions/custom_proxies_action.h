// CustomProxiesAction: the commands of the custom proxy screens, over the
// container the screen sees (an editor sheet's scope reads the app's cells
// through it): the core's check of one definition, what keeps a proxy from
// being stored and the store, the delete question and the delete, and the
// list edited as share links. Screens reach it through its cell
// (state::customProxiesActionProvider); its coroutines are bound to its own
// scope and stop when the container that made it goes.
#pragma once

#include "app/common/task.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/models/json.h"
#include "app/providers/state/cell.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

class CoreHandlerInterface;

// The delete question for `ids`: `fallback`, or the question naming the
// custom profiles that still use those proxies (a failing lookup still asks,
// with `fallback`).
Task<QString> customProxiesDeleteMessage(state::Container& cells, std::set<Int> ids, QString fallback);

// The names of all proxy groups once loaded; empty when they cannot be.
Task<std::set<std::string>> loadedGroupNames(state::Container& cells);

class CustomProxiesAction {
 public:
  explicit CustomProxiesAction(state::Container& cells) : cells_(cells) {}
  CustomProxiesAction(const CustomProxiesAction&) = delete;
  CustomProxiesAction& operator=(const CustomProxiesAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // The core's objection to `definition`, its credentials left out; none
  // when the core takes it, and when the core cannot be asked.
  Task<std::optional<std::string>> coreIssue(Json definition);
  // What keeps `proxy` from being stored: its name against the stored list
  // (waited for while it loads) and the group names, then, with none of
  // those, the core's check. A core that cannot be asked, fails or answers
  // about another proxy than the one asked rejects it.
  Task<IssueList> saveIssues(CustomProxy proxy);
  // Stores `proxy`, a new one (id -1) under a fresh id; the record stored.
  Task<CustomProxy> put(CustomProxy proxy);
  Task<void> remove(std::vector<Int> ids);
  Task<void> order(std::size_t from, std::size_t to);
  Task<QString> deleteMessage(std::set<Int> ids, QString fallback);

  // One share link a proxy, in order.
  Task<std::vector<std::string>> shareLinks(std::vector<CustomProxy> proxies);
  // The single-link edit of one proxy: the definition `text` gives it.
  Task<Json> decodeLink(std::string text, std::string currentLink, Json currentDefinition);
  // The list an edited share-link text makes of `proxies` (whose links are
  // `links`); throws when a line cannot be read.
  Task<std::vector<CustomProxy>> linksApplied(std::string text, std::vector<std::string> links,
                                              std::vector<CustomProxy> proxies);
  // Exactly these, in this order.
  Task<void> setAll(std::vector<CustomProxy> proxies);

 private:
  // Throws when there is none.
  CoreHandlerInterface& core() const;

  state::Container& cells_;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
