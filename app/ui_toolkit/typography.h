// The type ramp: thirteen named styles (size, line height, regular and
// emphasized weight) applied on the theme's display or body base style.
#pragma once

#include "app/ui_toolkit/text_style.h"

#include <string>

class QWidget;

namespace quorvex::ui {

class ThemeData;

enum class AppTextStyle {
  display,
  largeTitle,
  title1,
  pageTitle,
  title2,
  title3,
  headline,
  body,
  callout,
  subheadline,
  footnote,
  caption1,
  caption2,
};
std::string toString(AppTextStyle style);  // "AppTextStyle.<name>"

struct TextRamp {
  double size;
  double lineHeight;
  int regular;
  int emphasized;
};
TextRamp rampOf(AppTextStyle style);

// The style from the theme in force at `context` (a dependency).
TextStyle textStyleOf(QWidget* context, AppTextStyle style, bool emphasized = false);
// The same from a given theme.
TextStyle textStyleOf(const ThemeData& theme, AppTextStyle style, bool emphasized = false);
// Off the ramp: sizes of at least title3's take the display base.
TextStyle customTextStyle(QWidget* context, int weight, double lineHeight, double size);
TextStyle customTextStyle(const ThemeData& theme, int weight, double lineHeight, double size);

}  // namespace quorvex::ui
