// The dashboard's switches and connected buttons: the switch row with its
// badge, the bare switch, and the group of buttons that share their inner
// corners and swell to a pill when selected.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {
class ElasticPress;
class Switch;
class StyledText;
}  // namespace quorvex::ui

namespace quorvex::views {

class DashboardBlock;
class DashboardFlex;
class ShapeBadge;

// The toolkit's switch in a 52 x 32 box.
class DashboardSwitch : public ui::View {
 public:
  DashboardSwitch(bool value, std::function<void(bool)> onChanged, QString semanticLabel, QWidget* parent = nullptr);
  void setValue(bool value);
  ui::Switch* control() const { return switch_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::Switch* switch_;
};

struct DashboardSwitchRowArgs {
  ui::GlyphPtr glyph{};
  QString title{};
  std::optional<QString> subtitle{};
  bool value = false;
  std::function<void(bool)> onChanged{};
  double badgeSize = 38;
  QMarginsF padding{};
  double radius = 20;
  std::optional<ui::Color> color{};
  std::function<void()> onTap{};
  bool showBadge = true;
};

class DashboardSwitchRow : public ui::View {
 public:
  explicit DashboardSwitchRow(DashboardSwitchRowArgs args, QWidget* parent = nullptr);
  // A new value, subtitle or badge flag; the rest stays.
  void setState(bool value, std::optional<QString> subtitle, bool showBadge, QMarginsF padding);
  bool value() const { return args_.value; }
  bool badgeShown() const;
  DashboardSwitch* control() const { return switch_; }
  DashboardBlock* block() const { return block_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

  // Whether a badge fits beside every title at `width`.
  static bool iconFits(QWidget* context, QMarginsF padding, const std::vector<QString>& titles, double badgeSize,
                       double width);
  // The same over measured title widths.
  static bool iconFitsWidths(QMarginsF padding, const std::vector<double>& titleWidths, double badgeSize,
                             double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void restyle();
  DashboardSwitchRowArgs args_;
  DashboardBlock* block_;
  DashboardFlex* row_;
  QWidget* badgeBox_;
  ShapeBadge* on_;
  ShapeBadge* off_;
  ui::AnimationController fade_;
  ui::StyledText* title_;
  // The title's type shrinks (to 75 % at the least) before it is cut.
  void fitTitle();
  double titleScale_ = 1;
  // The title wraps between its words when even its smallest type is cut
  // on one line; the subtitle gives way to it then.
  bool titleWraps_ = false;
  ui::StyledText* subtitle_;
  DashboardSwitch* switch_;
};

struct DashboardConnectedButtonArgs {
  bool selected = false;
  bool first = false;
  bool last = false;
  double outerRadius = 26;
  double innerRadius = 12;
  // None: the dashboard block colour of the theme in force.
  std::optional<ui::Color> idleColor{};
  std::function<void()> onPressed{};
  QString semanticLabel{};
  // The content for a foreground colour; made again when it changes.
  std::function<QWidget*(ui::Color foreground)> content{};
};

class DashboardConnectedButton : public ui::View {
 public:
  explicit DashboardConnectedButton(DashboardConnectedButtonArgs args, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return args_.selected; }
  double selection() const { return t_.value(); }
  ui::CornerRadii radii() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // The swell under the pointer (reach 16); the button's face and content
  // are its child.
  ui::ElasticPress* press() const { return press_; }
  // The face the press swells: shape, colour, overlays and focus ring.
  void paintFace(QPainter& painter, const QRectF& rect) const;

 protected:
  void layoutChildren() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dependenciesChanged() override;

 private:
  void rebuildContent();
  void repaintFace();
  DashboardConnectedButtonArgs args_;
  ui::AnimationController t_;
  ui::ElasticPress* press_ = nullptr;
  QWidget* face_ = nullptr;
  QWidget* content_ = nullptr;
  bool hovered_ = false;
  bool pressed_ = false;
  bool focused_ = false;
};

// Buttons in a row with a gap of 3 that share the width; the last one
// pressed is drawn above its neighbours.
class DashboardConnectedGroup : public ui::View {
 public:
  explicit DashboardConnectedGroup(QWidget* parent = nullptr);
  void add(DashboardConnectedButton* button);
  const std::vector<DashboardConnectedButton*>& buttons() const { return buttons_; }
  QWidget* raised() const { return raised_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // Every button as wide as the widest one needs, with the gaps between.
  qreal maxIntrinsicWidth(qreal height) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<DashboardConnectedButton*> buttons_;
  QPointer<QWidget> raised_;
};

}  // namespace quorvex::views
