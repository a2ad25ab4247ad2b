/*
 * Draws the pictures for empty and error states and hands them out by enum value. Each pic
 * function builds its glyph on the first call and returns that same shared object from then on.
 * glyph() picks the picture for a value, while illustrationOf() wraps the value in an
 * IllustrationPicture that calls back to glyph() and isError() when queried. A new enum value
 * therefore needs a case in both switches and an entry in kNullStatusIllustrations. Coordinates
 * grow to the right and downwards.
 */
#include "app/views/null_status_illustration.h"

#include "app/views/app_glyphs.h"

#include <map>
#include <numbers>

namespace quorvex::views {

namespace {

using GR = ui::GlyphRole;
using ui::box;
using ui::circle;
using ui::pathData;
using ui::polyline;

// Takes the shapes by value so that callers can move a list in. The false keeps the picture from
// mirroring.
ui::GlyphPtr makePicture(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}

const ui::GlyphPtr& picArchiveBox() {
  static const auto g = makePicture({box(GR::body, 3, 4, 21, 9, 1.5), box(GR::body, 4.5, 9, 19.5, 20, 2),
                                     polyline(GR::detail, {{10, 13}, {14, 13}})});
  return g;
}

// The ring spans 12 - 8.8 = 3.2 to 20.8, which is where the oval and the horizontal line end, so a
// new radius means new numbers for both. The "proxies" page glyph holds its own copy of these
// shapes.
const ui::GlyphPtr& picGlobe() {
  static const auto g = makePicture({circle(GR::body, 12, 12, 8.8),
                                     std::make_shared<const ui::GlyphOval>(GR::detail, 8.2, 3.2, 15.8, 20.8),
                                     polyline(GR::detail, {{3.2, 12}, {20.8, 12}})});
  return g;
}

const ui::GlyphPtr& picFoldedDocument() {
  static const auto g =
      makePicture({polyline(GR::body, {{6, 3, 1.5}, {14, 3}, {19, 8}, {19, 21, 1.5}, {6, 21, 1.5}}, true),
                   polyline(GR::detail, {{14, 3}, {14, 8}, {19, 8}}), polyline(GR::detail, {{9, 13}, {16, 13}}),
                   polyline(GR::detail, {{9, 17}, {16, 17}})});
  return g;
}

// The right bracket is the left one reflected about x = 12: 8.5 becomes 15.5 and 3.5 becomes 20.5.
// Move points in pairs to keep it even.
const ui::GlyphPtr& picAngleBrackets() {
  static const auto g = makePicture({polyline(GR::line, {{8.5, 6.5}, {3.5, 12, 0.4}, {8.5, 17.5}}),
                                     polyline(GR::line, {{15.5, 6.5}, {20.5, 12, 0.4}, {15.5, 17.5}})});
  return g;
}

const ui::GlyphPtr& picListCard() {
  static const auto g = makePicture({box(GR::body, 3, 5, 21, 19, 2.5), polyline(GR::detail, {{7, 10}, {17, 10}}),
                                     polyline(GR::detail, {{7, 14}, {13, 14}})});
  return g;
}

const ui::GlyphPtr& picLinkedCircles() {
  static const auto g =
      makePicture({circle(GR::body, 12, 6, 2.6), circle(GR::body, 6, 17.5, 2.6), circle(GR::body, 18, 17.5, 2.6),
                   polyline(GR::detail, {{10.7, 8.3}, {7.3, 15.2}}), polyline(GR::detail, {{13.3, 8.3}, {16.7, 15.2}}),
                   polyline(GR::detail, {{8.6, 17.5}, {15.4, 17.5}})});
  return g;
}

const ui::GlyphPtr& picClock() {
  static const auto g =
      makePicture({circle(GR::body, 12, 12, 8.8), polyline(GR::detail, {{12, 7}, {12, 12, 0.4}, {15.5, 14}})});
  return g;
}

// Each dot sits at half the height of its box: (4 + 11) / 2 = 7.5 and (13 + 20) / 2 = 16.5.
const ui::GlyphPtr& picServerStack() {
  static const auto g = makePicture({box(GR::body, 4, 4, 20, 11, 2), box(GR::body, 4, 13, 20, 20, 2),
                                     circle(GR::detail, 7.5, 7.5, 1, true), circle(GR::detail, 7.5, 16.5, 1, true)});
  return g;
}

const ui::GlyphPtr& picEye() {
  static const auto g =
      makePicture({pathData(GR::body,
                            "M2.5 12 C5 7.5 8.5 5.5 12 5.5 C15.5 5.5 19 7.5 21.5 12 C19 16.5 15.5 18.5 12 18.5 "
                            "C8.5 18.5 5 16.5 2.5 12 Z"),
                   circle(GR::detail, 12, 12, 3)});
  return g;
}

const ui::GlyphPtr& picShield() {
  static const auto g = makePicture(
      {pathData(GR::body, "M12 3 L19.5 6 L19.5 11.5 C19.5 16 16.5 19.5 12 21 C7.5 19.5 4.5 16 4.5 11.5 L4.5 6 Z"),
       polyline(GR::detail, {{8.8, 12}, {11.2, 14.4}, {15.4, 9.8}})});
  return g;
}

// The arcs start at -0.75 pi and sweep 0.5 pi, ending at -0.25 pi, so they are centred on straight
// up. They share the dot's centre (12, 18); the outer one reaches up to y = 18 - 10 = 8.
const ui::GlyphPtr& picSignalArcs() {
  constexpr double pi = std::numbers::pi;
  static const auto g =
      makePicture({circle(GR::detail, 12, 18, 1.6, true), ui::arc(GR::line, 12, 18, 5.5, -0.75 * pi, 0.5 * pi),
                   ui::arc(GR::line, 12, 18, 10, -0.75 * pi, 0.5 * pi)});
  return g;
}

// Each pass adds a bullet and its line around one y, so a row moves as a whole: for y = 12 the
// bullet runs from 10.5 to 13.5 and the line lies at 12.
const ui::GlyphPtr& picSquareBullets() {
  static const auto g = [] {
    std::vector<ui::GlyphShapePtr> parts;
    for (double y : {6.5, 12.0, 17.5}) {
      parts.push_back(box(GR::detail, 4, y - 1.5, 7, y + 1.5, 0.8, true));
      parts.push_back(polyline(GR::line, {{10, y}, {20, y}}));
    }
    return makePicture(std::move(parts));
  }();
  return g;
}

const ui::GlyphPtr& picFramedLandscape() {
  static const auto g =
      makePicture({box(GR::body, 3, 4.5, 21, 19.5, 2.5),
                   polyline(GR::detail, {{3.5, 17}, {9, 11.5, 0.6}, {13, 15.5, 0.6}, {16, 12.5, 0.6}, {20.5, 17}}),
                   circle(GR::detail, 16, 8.5, 1.6, true)});
  return g;
}

// The crossbar stays just inside the legs: at y = 14 the left leg is at x = 5 + 7 * 6 / 16, about
// 7.6, and the bar starts at 8.
const ui::GlyphPtr& picCapitalA() {
  static const auto g =
      makePicture({polyline(GR::line, {{5, 20}, {12, 4, 0.6}, {19, 20}}), polyline(GR::line, {{8, 14}, {16, 14}})});
  return g;
}

class IllustrationPicture final : public ui::Illustration {
 public:
  explicit IllustrationPicture(NullStatusIllustration value) : value_(value) {}
  // The views:: prefix is needed here and in isError(): inside the class the plain name finds the
  // member, which takes no argument.
  ui::GlyphPtr glyph() const override { return views::glyph(value_); }
  bool isError() const override { return views::isError(value_); }

 private:
  NullStatusIllustration value_;
};

}  // namespace

const ui::GlyphPtr& errorSignGlyph() { return AppGlyphs::errorSign(); }

// The views point at string literals, so they stay valid for the whole run. With no default label,
// a compiler that checks enum switches can report a value left out; the last return serves a
// number cast from outside the enum.
std::string_view nameOf(NullStatusIllustration value) {
  switch (value) {
    case NullStatusIllustration::connections:
      return "connections";
    case NullStatusIllustration::data:
      return "data";
    case NullStatusIllustration::dns:
      return "dns";
    case NullStatusIllustration::fonts:
      return "fonts";
    case NullStatusIllustration::icons:
      return "icons";
    case NullStatusIllustration::logs:
      return "logs";
    case NullStatusIllustration::ntp:
      return "ntp";
    case NullStatusIllustration::profile:
      return "profile";
    case NullStatusIllustration::proxies:
      return "proxies";
    case NullStatusIllustration::requests:
      return "requests";
    case NullStatusIllustration::rules:
      return "rules";
    case NullStatusIllustration::scripts:
      return "scripts";
    case NullStatusIllustration::sniffer:
      return "sniffer";
    case NullStatusIllustration::tun:
      return "tun";
    case NullStatusIllustration::wifi:
      return "wifi";
    case NullStatusIllustration::error:
      return "error";
  }
  return "error";
}

// Hands out a copy of the shared pointer, not a new glyph. A value outside the enum gets the error
// sign, though isError() is false for it.
ui::GlyphPtr glyph(NullStatusIllustration value) {
  switch (value) {
    case NullStatusIllustration::connections:
      return picLinkedCircles();
    case NullStatusIllustration::data:
      return picArchiveBox();
    case NullStatusIllustration::dns:
      return picGlobe();
    case NullStatusIllustration::fonts:
      return picCapitalA();
    case NullStatusIllustration::icons:
      return picFramedLandscape();
    case NullStatusIllustration::logs:
      return picFoldedDocument();
    // Both tell of things kept in time order.
    case NullStatusIllustration::ntp:
    case NullStatusIllustration::requests:
      return picClock();
    case NullStatusIllustration::profile:
      return picListCard();
    case NullStatusIllustration::proxies:
      return picServerStack();
    case NullStatusIllustration::rules:
      return picSquareBullets();
    case NullStatusIllustration::scripts:
      return picAngleBrackets();
    case NullStatusIllustration::sniffer:
      return picEye();
    case NullStatusIllustration::tun:
      return picShield();
    case NullStatusIllustration::wifi:
      return picSignalArcs();
    case NullStatusIllustration::error:
      return errorSignGlyph();
  }
  return errorSignGlyph();
}

bool isError(NullStatusIllustration value) { return value == NullStatusIllustration::error; }

// Built once from kNullStatusIllustrations, not from the enum itself: a value left out of that
// array makes at() throw std::out_of_range. The map never changes afterwards, so the returned
// reference stays good until the program's statics are destroyed.
const ui::IllustrationPtr& illustrationOf(NullStatusIllustration value) {
  static const auto all = [] {
    std::map<NullStatusIllustration, ui::IllustrationPtr> m;
    for (auto v : kNullStatusIllustrations) m.emplace(v, std::make_shared<const IllustrationPicture>(v));
    return m;
  }();
  return all.at(value);
}

}  // namespace quorvex::views
