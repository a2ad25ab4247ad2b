// Surfaces: the level scope, the lifted scheme of floating panels, the
// plain panel (fill, outline side above the content, clip, shadow, hit
// absorbing, default text style), the keyboard focus ring and the decorator
// of a dragged list row.
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/single_child_slot.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <optional>

namespace quorvex::ui {

class AnimationController;

// Tells a subtree its surface level; dependants hear only of a new level.
class SurfaceScope : public Scope<SurfaceLevel> {
 public:
  // Owned by `host`.
  SurfaceScope(QWidget* host, SurfaceLevel level);
  SurfaceLevel level() const { return *value(); }
  void setLevel(SurfaceLevel level);
  // The nearest level, registering a dependency; page when none is above.
  static SurfaceLevel of(QWidget* context);
};

// The level one step deeper than the context's own.
SurfaceLevel raisedSurfaceLevel(QWidget* context);

// Window chrome (title bar, sidebar).
Color chromeSurface(const ColorScheme& scheme);

// The dark scheme with every surface role lifted one step (eight roles);
// a light scheme comes back as the same object.
ColorSchemePtr elevated(const ColorSchemePtr& scheme);
// The theme itself without an elevated scheme; else a copy painting with it.
ThemePtr elevated(const ThemePtr& theme);

// Puts the elevated theme of the enclosing one, and a marker, on `host`.
class ElevatedSurfaceTheme : public QObject {
 public:
  // Owned by `host`.
  explicit ElevatedSurfaceTheme(QWidget* host);
  // A marker lies above the context; registers no dependency.
  static bool isIn(const QWidget* context);

 private:
  void refresh();
  QWidget* host_;
  class Theme* theme_;
};

// The text style content falls back to, carried by a scope.
class DefaultTextStyle : public Scope<TextStyle> {
 public:
  DefaultTextStyle(QWidget* host, TextStyle style) : Scope<TextStyle>(host, std::make_shared<const TextStyle>(std::move(style))) {}
  void setStyle(const TextStyle& style);
  // The nearest style (a dependency); the theme's body style when none.
  static TextStyle of(QWidget* context);
};

enum class Clip { none, hardEdge, antiAlias };

// The toolkit's plain panel around one child, which fills it.
class Surface : public View {
 public:
  explicit Surface(QWidget* parent = nullptr);

  void setColor(std::optional<Color> color);
  void setShape(std::optional<RoundedSuperellipseBorder> shape);
  void setClipBehavior(Clip clip);
  void setElevation(qreal elevation);
  void setShadowColor(std::optional<Color> color);
  void setTextStyle(std::optional<TextStyle> style);
  // Unset: absorbs exactly when a colour is given.
  void setAbsorbsHits(std::optional<bool> absorbs);
  // The child fills the surface under its border side; the one it
  // replaces is deleted later.
  void setChild(QWidget* child);

  QWidget* child() const { return child_.get(); }
  std::optional<Color> color() const { return color_; }
  const std::optional<RoundedSuperellipseBorder>& shape() const { return shape_; }
  bool absorbsHits() const { return absorbs_.value_or(color_.has_value()); }
  bool clips() const { return clip_ != Clip::none && shape_.has_value(); }
  qreal elevation() const { return elevation_; }
  TextStyle textStyle() const;

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dependenciesChanged() override;

 private:
  void updateEffects();
  void updateTextStyle();
  std::optional<Color> color_;
  std::optional<RoundedSuperellipseBorder> shape_;
  Clip clip_ = Clip::none;
  qreal elevation_ = 0;
  std::optional<Color> shadowColor_;
  std::optional<TextStyle> textStyle_;
  std::optional<bool> absorbs_;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
  QWidget* side_ = nullptr;  // paints the shape's side above the content
  DefaultTextStyle* style_ = nullptr;
};

// The keyboard focus ring: primary, 2 px, solid; inside the outline, or
// from 1 to 3 px outside it when it stands off.
BorderSide focusRingSide(const ColorScheme& scheme, bool standsOff = false);

// Shows the ring around a child while focus is anywhere inside it.
class FocusRing : public View {
 public:
  FocusRing(RoundedSuperellipseBorder shape, bool standsOff, QWidget* parent = nullptr);
  // The child is inset by a standing-off ring drawn over it; the one it
  // replaces is deleted later.
  void setChild(QWidget* child);
  bool focused() const { return focused_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void handleFocusChange(bool focused);
  RoundedSuperellipseBorder shape_;
  bool standsOff_;
  bool focused_ = false;
  SingleChildSlot child_{this, ReplacedChild::deletedLater};
  QWidget* ring_;
};

// What rows of a reorderable list read while one of them is dragged.
struct ProxyDecoration {
  bool dragging = false;
  double t = 0;  // eased drag progress 0..1
  bool operator==(const ProxyDecoration&) const = default;
};
class ProxyDecoratorProvider : public Scope<ProxyDecoration> {
 public:
  using Scope<ProxyDecoration>::Scope;
  static std::optional<ProxyDecoration> of(QWidget* context);
};

// Wraps the dragged copy of a row: the provider, a plain Surface giving the
// default text style, and a scale of 1 + 0.02 t about the centre, following
// `drag` on every tick. The returned widget owns `child`.
QWidget* commonProxyDecorator(QWidget* child, AnimationController& drag);

}  // namespace quorvex::ui
