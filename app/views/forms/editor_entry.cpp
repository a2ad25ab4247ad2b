#include "app/views/forms/editor_entry.h"

#include "app/views/route_table.h"

namespace quorvex::views {

QWidget* buildEditorPage(const AppServices& services, EditorPageArgs args) {
  return buildRoute(services, kEditorPageRoute, std::move(args));
}

}  // namespace quorvex::views
