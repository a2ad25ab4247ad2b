/*
 * Looks up a destination's glyph by its page name. The first call to pageGlyph() builds the whole
 * table, and later calls only read it, so callers asking for the same name share one glyph object.
 * Names are matched exactly, including case, and a miss gives the toolkit's search glyph instead
 * of a null pointer.
 */
#include "app/views/page_glyphs.h"

#include "app/ui_toolkit/glyphs/glyphs.h"

#include <map>

namespace quorvex::views {

namespace {

using ui::GlyphRole;

ui::GlyphPtr pageGlyphOf(std::vector<ui::GlyphShapePtr> parts) {
  // None of the destinations' glyphs mirrors.
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}

// The table is const once built, and C++ runs the initializer of a local static just once even
// when threads race for it. A new destination needs an entry here, or it shows the search glyph.
const std::map<std::string, ui::GlyphPtr>& pageGlyphs() {
  static const std::map<std::string, ui::GlyphPtr> glyphs = [] {
    using ui::box;
    using ui::circle;
    using ui::polyline;
    constexpr auto body = GlyphRole::body;
    constexpr auto detail = GlyphRole::detail;
    // Entries are assigned by key, so a name written twice keeps the later glyph without any
    // error.
    std::map<std::string, ui::GlyphPtr> g;
    // Four tiles.
    g["dashboard"] = pageGlyphOf({box(body, 3.5, 3.5, 10.5, 11.5, 2), box(body, 13.5, 3.5, 20.5, 9.5, 2),
                                  box(body, 3.5, 14.5, 10.5, 20.5, 2), box(body, 13.5, 12.5, 20.5, 20.5, 2)});
    // A globe.
    g["proxies"] = pageGlyphOf({circle(body, 12, 12, 8.8),
                                std::make_shared<const ui::GlyphOval>(detail, 8.2, 3.2, 15.8, 20.8),
                                polyline(detail, {{3.2, 12}, {20.8, 12}})});
    // A page with a folded corner.
    g["profiles"] = pageGlyphOf({polyline(body, {{5, 3, 2.5}, {13.5, 3, 1}, {19, 8.5, 1}, {19, 21, 2.5}, {5, 21, 2.5}}, true),
                                 polyline(detail, {{13.5, 3.2}, {13.5, 8.5, 1.5}, {18.8, 8.5}}),
                                 polyline(detail, {{8.5, 12.5}, {15.5, 12.5}}), polyline(detail, {{8.5, 16}, {13, 16}})});
    // A clock.
    g["requests"] = pageGlyphOf({circle(body, 12, 12, 8.8), polyline(detail, {{12, 7.2}, {12, 12, 0.6}, {15.2, 14}})});
    // Two stacked servers.
    g["dns"] = pageGlyphOf({box(body, 3.5, 3.5, 20.5, 10.5, 2.5), box(body, 3.5, 13.5, 20.5, 20.5, 2.5),
                            circle(detail, 7.2, 7, 1.1, true), circle(detail, 7.2, 17, 1.1, true)});
    // A box with its lid.
    g["resources"] = pageGlyphOf({box(body, 3, 3.5, 21, 8.5, 1.8), box(body, 4.5, 10.8, 19.5, 20.5, 2.2),
                                  polyline(detail, {{10, 14.2}, {14, 14.2}})});
    // A terminal prompt.
    g["logs"] = pageGlyphOf({box(body, 3, 4.5, 21, 19.5, 3.5), polyline(detail, {{7.3, 9.3}, {9.9, 11.9, 0.4}, {7.3, 14.5}}),
                             polyline(detail, {{12.2, 14.5}, {16.2, 14.5}})});
    // A toolbox.
    g["tools"] = pageGlyphOf({box(body, 3, 7, 21, 20, 2.8),
                              polyline(GlyphRole::line, {{9, 7}, {9, 4.6, 1.4}, {15, 4.6, 1.4}, {15, 7}}),
                              polyline(detail, {{3.2, 12.6}, {9.6, 12.6}}), polyline(detail, {{14.4, 12.6}, {20.8, 12.6}}),
                              box(detail, 10.4, 11, 13.6, 14.4, 1)});
    return g;
  }();
  return glyphs;
}

}  // namespace

// Uses find() because operator[] would insert a null glyph for an unknown name, and does not
// compile on a const map. The result shares ownership with the table.
ui::GlyphPtr pageGlyph(const std::string& name) {
  const auto& glyphs = pageGlyphs();
  if (auto it = glyphs.find(name); it != glyphs.end()) return it->second;
  return ui::Glyphs::search();
}

}  // namespace quorvex::views
