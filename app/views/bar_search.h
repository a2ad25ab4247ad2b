// The views of the page search: the layer that grows the search field out
// of the bar's search button frame by frame, the wrappers that fade and
// swell the bar's own views with the motion, the docked search at the foot
// of a page, and the keyword strip under the bar.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/view.h"
#include "app/views/scaffold.h"
#include "app/views/search_geometry.h"
#include "app/views/search_motion.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {
class FocusNode;
class ElasticPress;
class GooSurface;
class TextEditingController;
}  // namespace quorvex::ui

namespace quorvex::views {

// A view that follows the search motion: its opacity, scale about its
// centre and shift come from the frame on every tick.
class SearchMotionWrap : public ui::View {
 public:
  struct Look {
    double opacity = 1;
    double scale = 1;
    double dx = 0;
  };
  using LookOf = std::function<Look(const SearchFrame&)>;
  SearchMotionWrap(SearchMotion* motion, LookOf look, QWidget* child, bool inertWhileSearching,
                   std::function<bool()> searching, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  const Look& look() const { return look_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Its size is the child's: a child measuring anew (a status button
  // narrowing after its fade) asks the bar in turn.
  void layoutChildren() override;

 private:
  void apply();
  SearchMotion* motion_;
  LookOf lookOf_;
  QPointer<QWidget> child_;
  bool inert_;
  std::function<bool()> searching_;
  Look look_;
};

// The search button inside a two-button group: as wide as the button
// times 1 - originMorph (the rest is cut off while it narrows, so the
// group's pill shrinks with it), with the searchButton channel's
// appearance.
class SearchLead : public ui::View {
 public:
  SearchLead(SearchMotion* motion, QWidget* button, double side, QWidget* parent = nullptr);
  QWidget* button() const { return button_; }
  double widthFactor() const { return factor_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  SearchMotion* motion_;
  QPointer<QWidget> button_;
  double side_;
  double factor_ = 1;
};

// The glyph of a lone search button, with the searchButton channel's
// appearance.
class SearchGlyph : public ui::View {
 public:
  SearchGlyph(SearchMotion* motion, QWidget* glyph, QWidget* parent = nullptr);
  QWidget* glyph() const { return glyph_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void apply();
  SearchMotion* motion_;
  QPointer<QWidget> glyph_;
};

// The bar search layer: the field on one goo pane (glass where glass is
// on, else the raised surface colour), the trailing row and the cancel
// button, each placed at its box of the current frame.
class BarSearchLayer : public ui::View {
 public:
  struct Parts {
    SearchMotion* motion = nullptr;
    std::function<std::optional<SearchOrigin>()> origin;
    std::function<bool()> searching;
    QWidget* field = nullptr;                // laid out at the field's full rectangle
    std::vector<QWidget*> trailing;          // selection buttons, kept actions, overflow
    QWidget* cancel = nullptr;               // compact bars only
    double buttonSide = 40;
  };
  explicit BarSearchLayer(Parts parts, QWidget* parent = nullptr);

  BarSearchGeometry geometry() const;
  const BarSearchBoxes& boxes() const { return boxes_; }
  // The field's pane as placed at the current frame (its elastic press).
  QWidget* fieldBox() const { return fieldBox_; }
  ui::GooSurface* surface() const { return goo_; }
  QWidget* field() const { return parts_.field; }
  QWidget* trailingRow() const { return trailing_; }
  QWidget* cancel() const { return parts_.cancel; }
  // Drawing anything at all (searching, or the motion still running).
  bool drawing() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void place();
  void restyle();
  Parts parts_;
  ui::GooSurface* goo_ = nullptr;
  QWidget* stage_ = nullptr;
  QWidget* pill_ = nullptr;
  QWidget* fieldBox_ = nullptr;
  QWidget* trailing_ = nullptr;
  BarSearchBoxes boxes_;
};

// The search field docked at the foot of a page: the field in a pill, and
// a cancel button that slides and scales in while the field is in use. Both
// sit on one goo surface (the field's pane swells when pressed): glass in
// the pill style where glass is on, else the dock's shadows; the block
// colour in dark brightness, the card colour in light.
class DockedSearch : public ui::View {
 public:
  // `cancel` clears the field and takes the focus away.
  DockedSearch(QWidget* field, QWidget* cancel, ui::FocusNode* focus, ui::TextEditingController* text,
               QWidget* parent = nullptr);
  ~DockedSearch() override;
  // In use: focused or holding text.
  bool inUse() const { return inUse_; }
  double tween() const { return tween_.value(); }
  QWidget* cancel() const { return cancel_; }
  QWidget* field() const { return field_; }
  ui::GooSurface* surface() const { return goo_; }
  ui::ElasticPress* press() const { return press_; }
  // The pill's shadow, painted by an ancestor with room for it, under the foot.
  ui::ShadowUnderlay* shadow() const { return shadow_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void follow();
  void place();
  void restyle();
  QPainterPath outline() const;
  ui::GooSurface* goo_ = nullptr;
  QPointer<ui::ShadowUnderlay> shadow_;
  QWidget* row_ = nullptr;
  ui::ElasticPress* press_ = nullptr;
  QPointer<QWidget> field_;
  QWidget* cancel_;
  QPointer<ui::FocusNode> focus_;
  ui::TextEditingController* text_;
  ui::AnimationController tween_;
  bool inUse_ = false;
  int focusListener_ = 0;
  int textListener_ = 0;
};

// Where the docked cancel button goes at tween value v in a row of `width`.
struct DockedCancelLook {
  QRectF box;      // the 48 x 48 square before scaling
  double scale;    // about its start-centre point
  double opacity;
  double fieldEndInset;
};
DockedCancelLook dockedCancelLookAt(double v, double width, bool rightToLeft);

// The chips of the keyword strip, scrolling sideways.
class KeywordStrip : public ui::View {
 public:
  explicit KeywordStrip(std::vector<ScaffoldKeyword> keywords, QWidget* parent = nullptr);
  void setKeywords(std::vector<ScaffoldKeyword> keywords);
  QWidget* chipOf(const QString& key) const;
  double scrollOffset() const { return offset_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void place();
  std::vector<ScaffoldKeyword> keywords_;
  std::vector<std::pair<QString, QPointer<QWidget>>> chips_;
  double offset_ = 0;
  double contentWidth_ = 0;
};

}  // namespace quorvex::views
