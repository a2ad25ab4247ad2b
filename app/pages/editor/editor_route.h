// The route "editor?file=NAME[&find=QUERY][&wrap=1]": an editor page over a
// file of the data folder, saved in place, with the find panel open on QUERY
// and word wrap on when asked (for this page only; the setting stays). A
// profile's file ("profiles/N.yaml") saves through the profile's own check.
#pragma once

#include "app/common/task.h"
#include "app/models/enums.h"

#include <QString>

#include <string>

namespace quorvex {

// The file NAME names inside `dataDir`. RouteError when NAME is empty,
// absolute, has a ".." part, or (through links) leads out of the folder.
QString resolveEditorFile(const QString& dataDir, const std::string& name);
// The syntax language of a file name by its extension.
Language editorLanguageOfFile(const QString& name);

namespace views {
struct AppServices;
}

// Saves `bytes` as the file of the stored profile `profileId` through the
// core's check and its question (keep only the proxies?), then stores the
// profile. A refusal is shown, a no keeps the stored file; both fail with
// TaskCancelled so that the page keeps its text unsaved.
Task<void> saveEditorProfileFile(views::AppServices services, std::int64_t profileId, std::string bytes);

void registerEditorRoutes();

}  // namespace quorvex
