// The top bar of toolkit pages: ScaffoldBar lets the bar float over the
// content with a tinted backdrop and a 3 px loading line under it; AppBar is
// the toolbar itself (leading slot, title, actions); AppBarActionButton,
// genActions, separatedBy and ActionEdgeGap build the action row.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {

class LoadingBar;
class FloatingHeader;

// The bar of a page inside a sheet that is not a page, or on mobile, is
// compact.
bool isCompactBar(QWidget* context, bool isMobile);
// The leading slot: the bar button's side plus 16 (compact) or 20 each side.
double appBarLeadingWidth(bool compact);
// 4 when the theme pads tap targets, else 0.
double tapPaddingOf(QWidget* context);

// `container` is the trailing margin of a bar's action row; `action` the
// gap a row of actions keeps inside a container of its own.
enum class AppBarActionEdge { container, action };
// container: 16 in a compact bar, else 20 (the leading slot's margin, so the
// row is symmetric); action: (4 on mobile, else 8) less the tap padding.
double appBarActionEdgeSpaceOf(AppBarActionEdge edge, QWidget* context, bool isMobile);

// A fixed-size empty box.
class SizedBox : public View {
 public:
  SizedBox(double width, double height, QWidget* parent = nullptr);
  double boxWidth() const { return width_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 private:
  double width_, height_;
};

class ActionEdgeGap : public View {
 public:
  explicit ActionEdgeGap(AppBarActionEdge edge = AppBarActionEdge::container, QWidget* parent = nullptr);
  AppBarActionEdge edge() const { return edge_; }
  double space() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void dependenciesChanged() override;

 private:
  AppBarActionEdge edge_;
};

// The first view, then a fresh separator before every further one. The
// list is copied first, so a caller that changes its own list meanwhile
// cannot upset the walk.
std::vector<QWidget*> separatedBy(std::vector<QWidget*> views, const std::function<QWidget*()>& separator);
// The views 8 apart, then the container edge gap.
std::vector<QWidget*> genActions(std::vector<QWidget*> views);

// How the system bars are drawn over the page; recorded, the desktop has
// none to apply it to.
struct SystemBarStyle {
  bool darkIcons = false;
  Color statusBarColor = kTransparent;
  bool operator==(const SystemBarStyle&) const = default;
};
// Dark icons over a light colour: (L + 0.05)² > 0.15.
SystemBarStyle overlayStyleOn(const Color& color);

// An icon action of a bar, from its data: a spinner and no press while
// loading, else the glyph inside a BarItemGlyph.
class AppBarActionButton : public IconButton {
 public:
  AppBarActionButton(IconButtonData data, QWidget* icon = nullptr, QWidget* parent = nullptr);
  const IconButtonData& data() const { return data_; }
  bool showsSpinner() const { return spinner_; }
  // The fill the selected style asks for, none when it leaves the theme's.
  std::optional<Color> selectedFill() const { return selectedFill_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void restyleSelection();
  IconButtonData data_;
  bool spinner_;
  std::optional<Color> selectedFill_;
};

struct AppBarArgs {
  QWidget* leading = nullptr;
  QWidget* title = nullptr;
  std::vector<QWidget*> actions;
  bool centerTitle = true;
  std::optional<double> titleSpacing;   // 16
  std::optional<double> toolbarHeight;  // 72
  std::optional<TextStyle> titleTextStyle;
  std::optional<SystemBarStyle> systemOverlayStyle;
  Clip clipBehavior = Clip::none;
};

class AppBar : public View {
 public:
  static constexpr double kMaxTitleScale = 1.34;
  explicit AppBar(AppBarArgs args, QWidget* parent = nullptr);
  bool compact() const;
  QWidget* leading() const { return leadingBox_; }
  QWidget* titleBox() const { return titleBox_; }
  QWidget* actionsRow() const { return actionsRow_; }
  const std::vector<QWidget*>& actions() const { return args_.actions; }
  // The toolbar row: at the bottom of the bar, inside the side and top safe area.
  QRectF rowRect() const;
  SystemBarStyle overlayStyle();
  double toolbarHeight() const { return args_.toolbarHeight.value_or(72); }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  void layoutRow();
  void clipSlots(const QRect& row);
  void styleSlots();
  AppBarArgs args_;
  QWidget* leadingBox_ = nullptr;
  View* titleBox_ = nullptr;
  QWidget* actionsRow_ = nullptr;
  DefaultTextStyle* rowStyle_ = nullptr;
  DefaultTextStyle* titleStyle_ = nullptr;
  Scope<MediaSettings>* titleScale_ = nullptr;
};

// The text scale a title is laid out at: the surrounding one, at most 1.34.
double appBarTitleScale(double textScale);
// The title's top in a row `rowHeight` high: centred, overflowing evenly.
double appBarTitleTop(double rowHeight, double titleHeight);

struct ScaffoldBarArgs {
  bool compact = false;
  Listenable* listenable = nullptr;
  std::function<QWidget*(QWidget* context)> builder;
  ValueNotifier<bool>* loading = nullptr;
  std::optional<Color> color;  // none: the page surface colour
};

class ScaffoldBar : public View {
 public:
  static constexpr double kScrimExtension = 16;
  explicit ScaffoldBar(ScaffoldBarArgs args, QWidget* parent = nullptr);
  ~ScaffoldBar() override;

  bool compact() const { return args_.compact; }
  double preferredHeight() const { return args_.compact ? 48 : 72; }
  // The solid part of the scrim for a status bar `t` high: t / (72 + t).
  static double solidFraction(double statusBar) { return statusBar / (72 + statusBar); }
  QWidget* content() const { return content_; }
  FloatingHeader* floatingHeader() const { return header_; }
  LoadingBar* loadingLine() const { return line_; }
  // What hangs below the bar (the scrim's tail and the loading line); it
  // takes no presses. The frame puts it beside the bar.
  QWidget* tail() const { return tail_; }
  void rebuild();
  // A new scrim colour (none: the page surface's); the content is the
  // builder's and stays.
  void setColor(std::optional<Color> color);
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  void placeTail();
  void ensureHeader();
  void placeHeader();
  Color scrimColor();
  ScaffoldBarArgs args_;
  QWidget* holder_ = nullptr;  // the content's parent (the window-controls clearance)
  QWidget* content_ = nullptr;
  FloatingHeader* header_ = nullptr;
  double headerFraction_ = -1;
  QPointer<QWidget> tail_;
  LoadingBar* line_ = nullptr;
  int listener_ = 0;
  int loadingListener_ = 0;
};

}  // namespace quorvex::ui
