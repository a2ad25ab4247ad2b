// What the custom proxy editor shows beside its rows, as one value derived
// from the record under edit, the stored list, the group names and the
// editor's own status; the editor applies it whenever it changes.
#pragma once

#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/providers/state/cell.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::state {

// The editor's own part: a new proxy, a save refused so far, a save
// running, and the core's last objection to the record.
struct CustomProxyEditorStatus {
  bool isNew = false;
  bool refused = false;
  bool saving = false;
  std::optional<std::string> coreMessage = std::nullopt;
  bool operator==(const CustomProxyEditorStatus&) const = default;
};

struct CustomProxyEditorViewState {
  CustomProxy record = {};
  // The problems shown: a new proxy keeps its empty name, the core's
  // objection and a missing source to itself until a save was refused.
  IssueList issues = {};
  bool nameInvalid = false;
  // The keys of the required rows marked empty.
  std::set<std::string> emptyKeys = {};
  bool saving = false;
  bool operator==(const CustomProxyEditorViewState&) const = default;
};

IssueList shownProxyIssues(const IssueList& all, bool isNew, bool refused);
// Whether one of `shown` is about the name.
bool nameIssueShown(const IssueList& shown);
// The problems the editor finds in the record: the name's, then the empty
// required rows. While a required row is empty the core's objection is
// left out: it names the same gap, in the core's words.
IssueList editedProxyIssues(const CustomProxy& record, const std::set<std::string>& groupNames,
                            const std::vector<CustomProxy>& sameName, const std::optional<std::string>& coreMessage);

CustomProxyEditorViewState customProxyEditorViewState(const CustomProxy& record, const std::set<std::string>& groupNames,
                                                      const std::vector<CustomProxy>& stored,
                                                      const CustomProxyEditorStatus& status);

// Both live in the editor's own scope (its container places them there),
// over the scope that holds the record (customProxyProvider).
extern const NotifierProvider<SimpleNotifier<CustomProxyEditorStatus>> customProxyEditorStatusProvider;
extern const Provider<CustomProxyEditorViewState> customProxyEditorViewStateProvider;

}  // namespace quorvex::state
