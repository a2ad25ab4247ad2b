// The tools family's routes: "tools" (the destination's page),
// "tools/advanced", "tools/hotkeys", "tools/hotkeys/record?action=NAME"
// (the recorder over the hot-key page), "tools/backup",
// "tools/backup/webdav" (the account form over the backup page),
// "tools/about" and "tools/developer".
#pragma once

namespace quorvex::pages {

void registerToolsRoutes();

}  // namespace quorvex::pages
