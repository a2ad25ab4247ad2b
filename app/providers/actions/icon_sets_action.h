// IconSetsAction: icon sets imported from a file's content or from a URL,
// and downloaded again (sync). A sync re-reads the stored set after the
// download, so that a delete, a new URL or a rename made meanwhile wins.
#pragma once

#include "app/common/task.h"
#include "app/models/resources.h"
#include "app/providers/actions/action_context.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct IconSetsEnvironment {
  // The body of a GET as text (an absent body is empty).
  std::function<Task<std::string>(std::string url)> downloadText;
  // The IconSets list when it has loaded, else none.
  std::function<std::optional<std::vector<IconSet>>()> loadedSets;
  // The rows of the table.
  std::function<Task<std::vector<IconSet>>()> storedSets;
  // IconSets.put: the list changes at once, the row is written after.
  std::function<Task<void>(IconSet)> putSet;
  std::function<Int()> newId;

  static IconSetsEnvironment defaults(state::Container& container);
};

// The file's name without its extension (a leading dot is no extension).
std::string iconSetFileStem(const std::string& fileName);
// The last non-empty segment of the URL's path, without its extension.
std::string iconSetUrlStem(const std::string& url);

class IconSetsAction {
 public:
  IconSetsAction(ActionContext& context, IconSetsEnvironment environment);
  IconSetsAction(const IconSetsAction&) = delete;
  IconSetsAction& operator=(const IconSetsAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  Task<IconSet> importContent(std::string fileName, std::string content);
  // A URL that a stored set already has syncs that set (renamed when a
  // name is given) instead of adding a second one.
  Task<IconSet> importUrl(std::string url, std::string name);
  Task<IconSet> sync(IconSet set);

  IconSetsEnvironment& environment() { return env_; }

 private:
  Task<ParsedIconSet> download(std::string url);
  Task<std::optional<IconSet>> stored(Int id);
  Task<IconSet> put(IconSet set);

  IconSetsEnvironment env_;
  TaskScope tasks_;  // last
};

// Any format error of the document reads "Not a valid icon set".
ParsedIconSet parseIconSetDocument(const std::string& text);
// The first candidate that is not blank, trimmed; else "Icon sets".
std::string iconSetNameOf(const std::string& a, const std::string& b, const std::string& c);

}  // namespace quorvex
