// The route "editor?file=NAME[&find=QUERY][&wrap=1]": a read-only editor
// page over a file of the data folder, with the find panel open on QUERY
// and word wrap on when asked (for this page only; the setting stays).
#pragma once

#include "app/models/enums.h"

#include <QString>

#include <string>

namespace quorvex {

// The file NAME names inside `dataDir`. RouteError when NAME is empty,
// absolute, has a ".." part, or (through links) leads out of the folder.
QString resolveEditorFile(const QString& dataDir, const std::string& name);
// The syntax language of a file name by its extension.
Language editorLanguageOfFile(const QString& name);

void registerEditorRoutes();

}  // namespace quorvex
