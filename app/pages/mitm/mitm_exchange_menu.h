// The one menu of a captured exchange, as a row's context menu and as the
// exchange page's actions: copies, the HAR export, and a reject or
// map-local rule into a local module through the module editor. Every copy
// or export of request or response data warns about private data first,
// once per run.
#pragma once

#include "app/common/task.h"
#include "app/models/mitm_capture.h"
#include "app/models/resources.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex::pages {

// Gives the full exchange, or none when the core no longer keeps it.
using MitmExchangeSource = std::function<Task<std::optional<MitmExchange>>()>;

// What is known before the full exchange is fetched.
struct MitmMenuFacts {
  bool pending = false;
  Int responseSize = 0;
  Int status = 0;
  std::string url;
};

std::vector<ui::PopupMenuItem> mitmExchangeMenuItems(QWidget* context, const views::AppServices& services,
                                                     MitmExchangeSource source, std::vector<MitmModule> localModules,
                                                     const MitmMenuFacts& facts);

// The stored modules without a URL, in the stored order; none while loading.
std::vector<MitmModule> localMitmModules(const std::vector<MitmModule>* stored);
// `f(local modules)` now and whenever that selection changes.
void watchLocalMitmModules(views::CellBindings& bindings, std::function<void(const std::vector<MitmModule>&)> f);

// Where the HAR export offers its file; unset (the default): the dialog
// service's save dialog.
using MitmSaveFile = std::function<Task<std::optional<QString>>(QString fileName, std::string bytes)>;
MitmSaveFile& mitmSaveFile();

}  // namespace quorvex::pages
