// What the profile card's source files share: the sync glyph and action,
// a one-line styled text, and the statistics of a configuration's counts.
#pragma once

#include "app/common/config_build.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/surface.h"
#include "app/views/app_services.h"

#include <memory>
#include <vector>

namespace quorvex::pages::profile_parts {

inline const ui::GlyphPtr& syncGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::line, "M19 12 A7 7 0 0 0 6.5 7.6"),
      ui::polyline(ui::GlyphRole::line, {{6, 3.8}, {6, 8}, {10.2, 8}}),
      ui::pathData(ui::GlyphRole::line, "M5 12 A7 7 0 0 0 17.5 16.4"),
      ui::polyline(ui::GlyphRole::line, {{18, 20.2}, {18, 16}, {13.8, 16}}),
  }});
  return g;
}

inline ui::StyledText* profileLine(const QString& text, const ui::TextStyle& style, int lines = 1) {
  auto* t = new ui::StyledText(text, std::nullopt, lines);
  new ui::DefaultTextStyle(t, style);
  return t;
}

// The button that started it gives way to a spinner meanwhile.
void syncProfile(views::AppServices services, Profile profile);

struct ProfileStats {
  Int groups = 0, providers = 0, proxies = 0, rules = 0;
};
inline ProfileStats statsOf(const ConfigCounts& c, const std::vector<ExternalProvider>& providers) {
  ProfileStats s{c.groups, static_cast<Int>(providers.size()), c.proxies, c.rules};
  for (const ExternalProvider& p : providers)
    if (p.type == "Proxy") s.proxies += p.count;
  return s;
}

}  // namespace quorvex::pages::profile_parts
