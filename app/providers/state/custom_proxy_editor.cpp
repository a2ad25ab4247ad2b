/*
 * Derives what the editor displays from four watched values: the record, the group names, the
 * stored proxies and the editor's status. editedProxyIssues finds the problems, shownProxyIssues
 * holds some back, and the name flag and the empty keys are then read from what remains. The
 * markings on the rows therefore match the list of problems.
 */
#include "app/providers/state/custom_proxy_editor.h"

#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/proxy_verdicts.h"

#include <algorithm>

namespace quorvex::state {

// An existing proxy, or a new one after a refused save, shows everything. Before that, a new proxy
// still shows issues not excluded here, such as a reserved or duplicate name, since those come
// from something already typed.
IssueList shownProxyIssues(const IssueList& all, bool isNew, bool refused) {
  if (!isNew || refused) return all;
  IssueList out;
  for (const CustomIssue& i : all)
    if (!i.as<EmptyNameIssue>() && !i.as<CoreRejectedIssue>() && !i.as<NoProxySourceIssue>() &&
        !i.as<EmptyFieldIssue>())
      out.push_back(i);
  return out;
}

bool nameIssueShown(const IssueList& shown) {
  return std::any_of(shown.begin(), shown.end(), [](const CustomIssue& i) {
    return i.as<EmptyNameIssue>() || i.as<ReservedNameIssue>() || i.as<DuplicateNameIssue>();
  });
}

IssueList editedProxyIssues(const CustomProxy& record, const std::set<std::string>& groupNames,
                            const std::vector<CustomProxy>& sameName, const std::optional<std::string>& coreMessage) {
  // Name problems go first because the list is displayed in this order of collection.
  IssueList out = customProxyIssues(record, groupNames, sameName, std::nullopt);
  const IssueList empty = emptyFieldIssues(record);
  out.insert(out.end(), empty.begin(), empty.end());
  if (empty.empty() && coreMessage) out.push_back(CoreRejectedIssue{*coreMessage});
  return out;
}

CustomProxyEditorViewState customProxyEditorViewState(const CustomProxy& record, const std::set<std::string>& groupNames,
                                                      const std::vector<CustomProxy>& stored,
                                                      const CustomProxyEditorStatus& status) {
  // Matched by name alone, so the record's own stored row is among them while its name is
  // unchanged.
  std::vector<CustomProxy> sameName;
  for (const CustomProxy& p : stored)
    if (p.name() == record.name()) sameName.push_back(p);
  CustomProxyEditorViewState out;
  out.record = record;
  out.issues = shownProxyIssues(editedProxyIssues(record, groupNames, sameName, status.coreMessage), status.isNew,
                                status.refused);
  // Taken from the filtered issues: a new proxy with an empty name gives false here until a save
  // is refused, then true.
  out.nameInvalid = nameIssueShown(out.issues);
  for (const CustomIssue& i : out.issues)
    if (const auto* empty = i.as<EmptyFieldIssue>()) out.emptyKeys.insert(empty->key);
  out.saving = status.saving;
  return out;
}

const NotifierProvider<SimpleNotifier<CustomProxyEditorStatus>> customProxyEditorStatusProvider(
    "customProxyEditorStatusProvider");

const Provider<CustomProxyEditorViewState> customProxyEditorViewStateProvider(
    "customProxyEditorViewStateProvider", [](Ref& ref) {
      // Groups or proxies that have no data yet count as empty, so clashes with them appear only
      // once the data arrives and this is computed again.
      const auto& groups = ref.watch(customGroupNamesProvider);
      const auto& stored = ref.watch(customProxiesProvider);
      return customProxyEditorViewState(ref.watch(customProxyProvider),
                                        groups.data ? *groups.data : std::set<std::string>{},
                                        stored.data ? *stored.data : std::vector<CustomProxy>{},
                                        ref.watch(customProxyEditorStatusProvider));
    });

}  // namespace quorvex::state
