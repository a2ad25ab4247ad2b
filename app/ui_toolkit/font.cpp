/*
 * Picks font families by platform and by the user's languages. The locale list is first reduced to
 * one Han variant, taken from its first Chinese, Japanese or Korean entry; variant and platform
 * then select a row of CJK fonts. The final fallback list joins the platform's fonts with that
 * row, in order of preference. The functions keep no state beyond constant tables built on first
 * use.
 */
#include "app/ui_toolkit/font.h"

namespace quorvex::ui {

std::string toString(TargetPlatform platform) {
  switch (platform) {
    case TargetPlatform::android: return "TargetPlatform.android";
    case TargetPlatform::fuchsia: return "TargetPlatform.fuchsia";
    case TargetPlatform::iOS: return "TargetPlatform.iOS";
    case TargetPlatform::linux: return "TargetPlatform.linux";
    case TargetPlatform::macOS: return "TargetPlatform.macOS";
    case TargetPlatform::windows: return "TargetPlatform.windows";
  }
  return "TargetPlatform.windows";
}

bool isDesktop(TargetPlatform p) {
  return p == TargetPlatform::macOS || p == TargetPlatform::windows || p == TargetPlatform::linux;
}

// Only iOS has a separate display family; elsewhere `display` changes nothing.
FontFamilies systemFontOf(TargetPlatform platform, bool display) {
  switch (platform) {
    case TargetPlatform::android:
    case TargetPlatform::fuchsia: return {"Roboto", {}};
    case TargetPlatform::iOS: return {display ? "CupertinoSystemDisplay" : "CupertinoSystemText", {}};
    case TargetPlatform::macOS: return {".AppleSystemUIFont", {}};
    case TargetPlatform::windows: return {"Segoe UI", {}};
    case TargetPlatform::linux:
      return {"Roboto", {"Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial"}};
  }
  return {"Segoe UI", {}};
}

std::string toString(HanVariant variant) {
  switch (variant) {
    case HanVariant::simplified: return "_HanVariant.simplified";
    case HanVariant::traditional: return "_HanVariant.traditional";
    case HanVariant::japanese: return "_HanVariant.japanese";
    case HanVariant::korean: return "_HanVariant.korean";
  }
  return "_HanVariant.simplified";
}

namespace {

// QLocale fills in the likely script, so an explicit script and the
// country rule (TW, HK, MO write traditional) both arrive as the script.
bool isTraditionalChinese(const QLocale& locale) {
  switch (locale.script()) {
    case QLocale::TraditionalHanScript: return true;
    case QLocale::SimplifiedHanScript: return false;
    default: break;
  }
  const auto t = locale.territory();
  return t == QLocale::Taiwan || t == QLocale::HongKong || t == QLocale::Macau;
}

}  // namespace

// Order decides, not frequency: English, Japanese, Chinese gives japanese, and the Chinese entry
// is never looked at.
HanVariant hanVariantOf(const std::vector<QLocale>& locales) {
  for (const QLocale& l : locales) {
    switch (l.language()) {
      case QLocale::Chinese: return isTraditionalChinese(l) ? HanVariant::traditional : HanVariant::simplified;
      case QLocale::Japanese: return HanVariant::japanese;
      case QLocale::Korean: return HanVariant::korean;
      default: break;
    }
  }
  return HanVariant::simplified;
}

QStringList cjkFallbackFonts(TargetPlatform platform, HanVariant variant) {
  // The variant's number indexes the tables below, so their rows must keep the enum's order:
  // simplified 0, traditional 1, japanese 2, korean 3. On Windows, traditional reads row 1,
  // Microsoft JhengHei UI. A new variant needs a row in each table, or the index runs past the
  // end.
  const int v = static_cast<int>(variant);
  switch (platform) {
    case TargetPlatform::windows: {
      static const QStringList table[] = {{"Microsoft YaHei UI"},
                                          {"Microsoft JhengHei UI"},
                                          {"Yu Gothic UI", "Meiryo UI"},
                                          {"Malgun Gothic"}};
      return table[v];
    }
    case TargetPlatform::macOS: {
      static const QStringList table[] = {
          {"PingFang SC"}, {"PingFang TC"}, {"Hiragino Sans"}, {"Apple SD Gothic Neo"}};
      return table[v];
    }
    case TargetPlatform::linux: {
      static const QStringList table[] = {
          {"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "WenQuanYi Micro Hei"},
          {"Noto Sans CJK TC", "Noto Sans TC", "Source Han Sans TC"},
          {"Noto Sans CJK JP", "Noto Sans JP", "Source Han Sans"},
          {"Noto Sans CJK KR", "Noto Sans KR", "Source Han Sans K"}};
      return table[v];
    }
    // Android, Fuchsia and iOS get no extra CJK names.
    default: return {};
  }
}

// On Linux with a Korean locale and a chosen family the list is Roboto, the five names from Ubuntu
// to Arial, then the three Korean fonts, nine in all; without a chosen family Roboto is left out
// and eight remain.
QStringList appFontFamilyFallback(const std::optional<QString>& family, const std::vector<QLocale>& locales,
                                  TargetPlatform platform) {
  const FontFamilies system = systemFontOf(platform);
  QStringList out;
  if (family) out << system.family;
  out << system.fallback;
  out << cjkFallbackFonts(platform, hanVariantOf(locales));
  return out;
}

}  // namespace quorvex::ui
