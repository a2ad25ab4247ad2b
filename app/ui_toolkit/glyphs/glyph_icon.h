// The views that show glyphs: GlyphIcon (every icon of the app),
// AnimatedGlyph (fills and pops when selected), CaptionIcon (the 10-pixel
// window caption icons of the app's own title bar).
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/view.h"

#include <memory>
#include <optional>

class QPainter;

namespace quorvex::ui {

class AnimationController;

// What icons below a place are drawn with; unset fields fall through to the
// surfaces' icon style, then the theme.
struct GlyphIconTheme {
  std::optional<Color> color;
  std::optional<double> opacity;
  std::optional<double> size;
  std::optional<double> fill;
  bool operator==(const GlyphIconTheme&) const = default;
};

// The icon theme in force at `context` (a dependency), fully resolved:
// colour (the theme's icon colour when nothing sets one), opacity 1, size 24
// and fill 0 by default.
struct ResolvedIconTheme {
  Color color;
  double opacity = 1;
  double size = 24;
  double fill = 0;
};
ResolvedIconTheme iconThemeOf(QWidget* context);
// Merges `theme`'s set fields over those in force at `host` and places the
// result on `host`.
void mergeIconTheme(QWidget* host, const GlyphIconTheme& theme);

class GlyphIcon : public View {
 public:
  explicit GlyphIcon(GlyphPtr glyph, QWidget* parent = nullptr);
  void setGlyph(GlyphPtr glyph);
  void setFill(std::optional<double> fill);
  void setIconSize(std::optional<double> size);
  void setColor(std::optional<Color> color);
  // Scales the painting about the centre (the animated pop).
  void setPaintScale(double scale);
  const GlyphPtr& glyph() const { return glyph_; }
  // The values it paints with now.
  double shownFill();
  double shownSize();
  Color shownColor();
  bool mirrored() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GlyphPtr glyph_;
  std::optional<double> fill_;
  std::optional<double> size_;
  std::optional<Color> color_;
  double paintScale_ = 1.0;
};

class AnimatedGlyph : public View {
 public:
  static constexpr int kDurationMs = 350;
  AnimatedGlyph(GlyphPtr glyph, bool selected, QWidget* parent = nullptr);
  ~AnimatedGlyph() override;
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  double fill() const;
  double popScale() const;
  bool popping() const;
  GlyphIcon* icon() const { return icon_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void apply();
  bool selected_;
  std::unique_ptr<AnimationController> controller_;
  std::unique_ptr<AnimationController> pop_;
  GlyphIcon* icon_;
};

enum class CaptionGlyph { minimize, maximize, restore, close };

// Paints the caption glyph on a canvas of `size` (the view asks 10 × 10).
void paintCaptionGlyph(QPainter& painter, CaptionGlyph glyph, QSizeF size, Color color);

class CaptionIcon : public View {
 public:
  explicit CaptionIcon(CaptionGlyph glyph, QWidget* parent = nullptr);
  void setGlyph(CaptionGlyph glyph);
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CaptionGlyph glyph_;
};

}  // namespace quorvex::ui
