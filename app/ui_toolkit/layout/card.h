// Card: the tappable rounded panel one surface level above its place, of
// which list items, chips and tiles are made. InfoHeader: the title line of
// an information card or settings section. Divider: the thin rule between
// sections, with the colour and hairline side other views borrow.
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace quorvex::ui {

class GlyphIcon;

struct CardArgs {
  bool inert = false;
  bool enterActionOnRight = false;
  bool selected = false;
  bool fillWhenSelected = false;
  bool error = false;
  std::function<void()> onPressed = nullptr;
  std::optional<QMarginsF> padding = std::nullopt;
  std::optional<double> radius = std::nullopt;
  std::optional<RoundedSuperellipseBorder> shape = std::nullopt;
  InteractionStatesController* statesController = nullptr;
};

// The colours a card shows, by its rules in order.
struct CardColors {
  Color icon;
  Color text;
  Color fill;
  bool operator==(const CardColors&) const = default;
};
CardColors cardColorsOf(const ColorScheme& scheme, SurfaceLevel level, const CardArgs& args);

class Card : public PressSurface {
 public:
  explicit Card(QWidget* child, CardArgs args = {}, QWidget* parent = nullptr);
  void setArgs(CardArgs args);
  const CardArgs& args() const { return args_; }
  QWidget* content() const { return content_; }
  // The shown colours, as of the last rebuild.
  const CardColors& colors() const { return colors_; }
  SurfaceLevel level() const { return level_; }

  // Padding moved by the visual density: horizontal only grows, vertical
  // follows; no side below 0.
  static QMarginsF paddingOf(const VisualDensity& density, const QMarginsF& padding);
  static BoxConstraints minimumOf(const VisualDensity& density);
  static QSizeF tapTargetOf(const ThemeData& theme);
  // Right arrow: into a trailing action that Tab skips, else on to the next
  // focusable. Returns whether the key was taken.
  static bool enterActionOnRight(QKeyEvent* event);

 protected:
  void dependenciesChanged() override;

 private:
  void build();
  CardArgs args_;
  QWidget* content_;
  CardColors colors_;
  SurfaceLevel level_ = SurfaceLevel::card;
  bool building_ = false;
};

struct Info {
  QString label;
  GlyphPtr glyph;
};

class InfoHeader : public View {
 public:
  InfoHeader(Info info, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);
  QSizeF measure(const BoxConstraints& constraints) const override;
  // Whether the label is cut (it then shows whole as a tooltip).
  bool labelCut() const { return cut_; }
  QRectF labelRect() const { return labelRect_; }
  GlyphIcon* icon() const { return icon_; }

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  struct Metrics {
    QMarginsF insets;
    double gap;
    double h;
    double iconSize;
  };
  Metrics metrics() const;
  double labelWidth() const;
  void place();
  Info info_;
  std::vector<QWidget*> actions_;
  GlyphIcon* icon_ = nullptr;
  QRectF labelRect_;
  bool cut_ = false;
};

class Divider : public View {
 public:
  static constexpr double kHeight = 17;
  explicit Divider(QWidget* parent = nullptr);
  static Color colorOf(const ColorScheme& scheme);
  static Color colorOf(QWidget* context);
  // A hairline: one device pixel at `context`'s pixel ratio.
  static BorderSide createBorderSide(QWidget* context);
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvex::ui
