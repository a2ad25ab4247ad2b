#include "app/pages/tools/theme/theme_routes.h"

#include "app/models/enum_table.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/providers/state/settings_cells.h"
#include "app/views/route_table.h"

namespace quorvex::pages {

void registerThemeRoutes() {
  views::RouteEntry themeRoute;
  themeRoute.name = "tools/theme";
  themeRoute.builder = [](const views::AppServices& s, const views::RouteArgs& args) -> QWidget* {
    if (const std::optional<std::string> mode = args.value("mode")) {
      const std::optional<ThemeMode> m = enumFromName<ThemeMode>(*mode);
      if (!m) throw views::RouteError("bad route argument mode");
      s.cells.notifier(state::themeSettingProvider).update([m](const ThemeProps& p) {
        ThemeProps n = p;
        n.themeMode = *m;
        return n;
      });
    }
    return themeView(s);
  };
  views::routeTable().add(std::move(themeRoute));

  views::RouteEntry fonts;
  fonts.name = "tools/theme/fonts";
  fonts.builder = [](const views::AppServices& s, const views::RouteArgs&) -> QWidget* { return fontFamilyView(s); };
  views::routeTable().add(std::move(fonts));
}

}  // namespace quorvex::pages
