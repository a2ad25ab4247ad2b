// Font families: the platform's UI family and fallbacks, and the CJK fonts
// that suit the user's locales.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {

enum class TargetPlatform { android, fuchsia, iOS, linux, macOS, windows };
std::string toString(TargetPlatform platform);  // "TargetPlatform.<name>"
bool isDesktop(TargetPlatform platform);

struct FontFamilies {
  QString family;
  QStringList fallback;
  bool operator==(const FontFamilies&) const = default;
};

FontFamilies systemFontOf(TargetPlatform platform, bool display = false);

// The written form of Han characters that suits the user.
enum class HanVariant { simplified, traditional, japanese, korean };
std::string toString(HanVariant variant);  // "_HanVariant.<name>"
// The first Chinese, Japanese or Korean locale decides; none gives simplified.
HanVariant hanVariantOf(const std::vector<QLocale>& locales);
QStringList cjkFallbackFonts(TargetPlatform platform, HanVariant variant);

// Fallbacks for the app's theme: the platform family when a family is
// chosen, the platform's fallbacks, then the CJK fonts of the locales. The
// chosen family itself is never in it.
QStringList appFontFamilyFallback(const std::optional<QString>& family, const std::vector<QLocale>& locales,
                                  TargetPlatform platform = TargetPlatform::windows);

}  // namespace quorvex::ui
