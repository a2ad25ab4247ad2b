// The toolkit's text style: a small value that becomes a QFont (with the
// family fallback list) and a paragraph layout at paint time. Unset fields
// inherit from the style it is merged onto.
#pragma once

#include "app/ui_toolkit/color.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QFont;

namespace quorvex::ui {

struct FontFeature {
  std::string tag;  // four letters, "tnum"
  int value = 1;
  bool operator==(const FontFeature&) const = default;
};

struct TextStyle {
  bool inherit = true;
  std::optional<Color> color;
  std::optional<Color> decorationColor;
  std::optional<QString> fontFamily;
  std::optional<QStringList> fontFamilyFallback;
  std::optional<double> fontSize;  // logical pixels
  std::optional<int> fontWeight;   // 100..900
  std::optional<double> height;    // line height as a multiple of the size
  std::optional<double> letterSpacing;
  std::optional<std::vector<FontFeature>> fontFeatures;
  // Leading is split evenly above and below; the baseline is alphabetic.

  // `other`'s set fields over this style's; a non-inheriting `other` is
  // taken as it is.
  TextStyle merge(const TextStyle& other) const;
  bool hasFeature(const std::string& tag) const;
  // Family first, then the fallbacks (QFont::setFamilies); size in pixels.
  QFont toQFont(double textScale = 1.0) const;

  bool operator==(const TextStyle&) const = default;
};

// Tabular figures. Qt 6.4 cannot switch OpenType features, so the layout
// gives every digit the advance of the widest digit of the font instead.
TextStyle toTabular(const TextStyle& style);
// The colour at alpha 0.8 / 0.6 (replaced); no colour, no change.
TextStyle toLight(const TextStyle& style);
// The style with no colours: what its text's layout depends on.
TextStyle withoutColors(const TextStyle& style);
TextStyle toLighter(const TextStyle& style);

}  // namespace quorvex::ui
