/*
 * Combines text styles field by field and turns the result into a QFont. Each function returns a
 * new value and leaves its input alone; line height, colours and font features stay out of the
 * QFont.
 */
#include "app/ui_toolkit/text_style.h"

#include <QFont>

#include <algorithm>

namespace quorvex::ui {

TextStyle TextStyle::merge(const TextStyle& o) const {
  if (!o.inherit) return o;
  // Starts from this style, so unset fields of the other, and this style's own inherit flag, carry
  // over.
  TextStyle s = *this;
  if (o.color) s.color = o.color;
  if (o.decorationColor) s.decorationColor = o.decorationColor;
  if (o.fontFamily) s.fontFamily = o.fontFamily;
  if (o.fontFamilyFallback) s.fontFamilyFallback = o.fontFamilyFallback;
  if (o.fontSize) s.fontSize = o.fontSize;
  if (o.fontWeight) s.fontWeight = o.fontWeight;
  if (o.height) s.height = o.height;
  if (o.letterSpacing) s.letterSpacing = o.letterSpacing;
  if (o.fontFeatures) s.fontFeatures = o.fontFeatures;
  return s;
}

bool TextStyle::hasFeature(const std::string& tag) const {
  if (!fontFeatures) return false;
  // A feature listed with value 0 is switched off and does not count.
  return std::any_of(fontFeatures->begin(), fontFeatures->end(),
                     [&](const FontFeature& f) { return f.tag == tag && f.value != 0; });
}

QFont TextStyle::toQFont(double textScale) const {
  QFont font;
  QStringList families;
  if (fontFamily && !fontFamily->isEmpty()) families << *fontFamily;
  if (fontFamilyFallback) families << *fontFamilyFallback;
  if (!families.isEmpty()) font.setFamilies(families);
  // Sizes are logical pixels; points at 96 dpi keep fractional sizes.
  const double px = fontSize.value_or(14.0) * (textScale > 0 ? textScale : 1.0);
  // The default 14 pixels at scale 1 give 10.5 points. The lower bound keeps the size positive, as
  // QFont requires; a scale of zero or less counts as 1.
  font.setPointSizeF(std::max(0.5, px * 0.75));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(fontWeight.value_or(400), 100, 900)));
  if (letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  return font;
}

TextStyle toTabular(const TextStyle& style) {
  TextStyle s = style;
  // Replaces the whole list, so features set earlier are dropped.
  s.fontFeatures = std::vector<FontFeature>{{"tnum", 1}};
  return s;
}

TextStyle toLight(const TextStyle& style) {
  TextStyle s = style;
  if (s.color) s.color = s.color->opacity80();
  return s;
}

TextStyle toLighter(const TextStyle& style) {
  TextStyle s = style;
  if (s.color) s.color = s.color->opacity60();
  return s;
}

TextStyle withoutColors(const TextStyle& style) {
  TextStyle out = style;
  out.color.reset();
  out.decorationColor.reset();
  return out;
}

}  // namespace quorvex::ui
