// What a list screen's body shows when it has no rows: the loading view, the
// empty-state panel (an animated illustration, a title, a text and an
// action entering one after another) or the no-results panel while a search
// finds nothing, cross-fading as the data change. The illustration maths
// (poses, accent layouts, painting) are plain functions, tested directly.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <QColor>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <vector>

class QPainter;

namespace quorvex::ui {

class ArrivalHold;
class ScrollController;
class ScrollPosition;
class VerticalDragGestureRecognizer;

// The picture of an empty state: its glyph and whether it tells of an error.
class Illustration {
 public:
  virtual ~Illustration() = default;
  virtual GlyphPtr glyph() const = 0;
  virtual bool isError() const = 0;
};
using IllustrationPtr = std::shared_ptr<const Illustration>;
// The magnifier of the no-results panel; not an error.
const IllustrationPtr& searchIllustration();

enum class IllustrationEntrance { spin, morph, orbit };
enum class IllustrationAccent { dot, ring, tile, plus, dash, wave };
constexpr int kIllustrationShapes = 4;
constexpr int kIllustrationLayouts = 8;

struct AccentPlacement {
  IllustrationAccent kind;
  QPointF offset;  // from the centre, in sides
  double size;     // in sides
  double rotation;
};
const std::vector<AccentPlacement>& accentLayout(int layout);

// clamp((t - from) / (to - from), 0, 1), then the curve (linear when none).
double phaseOf(double t, double from, double to, const class Curve* curve = nullptr);
// 1 + 2^(-10u) sin((u - period / 4) 2π / period); exactly 0 at 0 and 1 at 1.
double elasticOut(double u, double period);

struct ShapePose {
  double morph = 1, scale = 1, rotation = 0;
};
struct GlyphPose {
  double opacity = 1, fill = 1, offset = 0, scale = 1;
};
struct IllustrationPose {
  ShapePose shape;
  GlyphPose glyph;
};
IllustrationPose illustrationPoseAt(IllustrationEntrance entrance, double t);
struct AccentPose {
  double radial = 1, angle = 0, visibility = 1, rotation = 0;
};
AccentPose accentPoseAt(IllustrationEntrance entrance, int i, int n, double t);

// The three picks of an illustration, drawn in this order.
struct IllustrationPicks {
  IllustrationEntrance entrance = IllustrationEntrance::spin;
  int shape = 0;
  int layout = 0;
};
IllustrationPicks pickIllustration(std::mt19937& random);
// The generator all illustrations share (seeded from the platform once).
std::mt19937& illustrationRandom();

// Paints the illustration into the square (0, 0, side, side) at time t.
void paintIllustration(QPainter& painter, double side, const IllustrationPicks& picks, const GlyphPtr& glyph,
                       QColor color, double t);
// `error` for an error illustration, else `primary`.
QColor illustrationColorOf(QWidget* context, const Illustration& illustration);

// The entrances of empty states are skipped with animations off or while
// the page that holds them is still arriving (its motion is the entrance).
bool skipsEntrance(QWidget* context);

class EmptyIllustrationView : public View {
 public:
  // Picks from `random`, or from the shared generator when none is given.
  EmptyIllustrationView(IllustrationPtr illustration, double dimension, QWidget* parent = nullptr,
                        std::mt19937* random = nullptr);
  const IllustrationPicks& picks() const { return picks_; }
  AnimationController& controller() { return controller_; }
  double dimension() const { return dimension_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  IllustrationPtr illustration_;
  double dimension_;
  IllustrationPicks picks_;
  AnimationController controller_;
  bool started_ = false;
};

// When each item of the panel starts moving (all move for 300 ms).
struct NullStatusDelays {
  static constexpr int kTitle = 60;
  static constexpr int kDescription = 120;
  static int action(bool hasDescription) { return hasDescription ? 180 : 120; }
};
// The opacity and downward offset of an item `delayMs` late, `elapsedMs`
// after the panel began its entrance.
struct EnterLook {
  double opacity;
  double offset;
};
EnterLook enterLookAt(double elapsedMs, double delayMs);

class NullStatus : public View {
 public:
  NullStatus(IllustrationPtr illustration, QString title = {}, QString description = {}, QWidget* action = nullptr,
             QWidget* parent = nullptr, std::mt19937* random = nullptr);
  EmptyIllustrationView* illustrationView() const { return illustration_; }
  QString title() const { return title_; }
  QString description() const { return description_; }
  QWidget* action() const { return action_; }
  AnimationController& entrance() { return entrance_; }
  bool entranceSkipped() const { return skipped_.value_or(false); }
  // The column's items: illustration, title, text, action (empty when absent).
  std::array<QRectF, 4> itemRects() const { return items_; }
  // How far the column is scrolled, and how far it can be (a panel taller
  // than its view scrolls; one that fits leaves the wheel to its parent).
  double scrollOffset() const { return scroll_; }
  double scrollExtent() const { return overflow_; }
  // Inside a bottom sheet the column scrolls on a position bound to the
  // sheet, so a drag on the panel moves the sheet first (made when shown).
  ScrollPosition* scrollPosition() const { return position_.get(); }
  ~NullStatus() override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void relayout();
  void applyEntrance();
  void ensurePosition();
  void scrollTo(double offset);
  EmptyIllustrationView* illustration_;
  QString title_, description_;
  QPointer<QWidget> action_;
  AnimationController entrance_;
  std::optional<bool> skipped_;
  std::array<QRectF, 4> items_{};
  double scroll_ = 0;
  double overflow_ = 0;
  std::unique_ptr<ScrollController> controller_;
  std::unique_ptr<ScrollPosition> position_;
  VerticalDragGestureRecognizer* drag_ = nullptr;
};

enum class NullStatusSlot { loading, empty, noResults, content };

class NullStatusSwitcher : public View {
 public:
  struct Parts {
    QWidget* content = nullptr;
    NullStatus* empty = nullptr;
    QWidget* loading = nullptr;
    bool deferLoading = false;
  };
  NullStatusSwitcher(Parts parts, bool isLoading, bool isEmpty, bool isSearching, QWidget* parent = nullptr);
  ~NullStatusSwitcher() override;
  void update(bool isLoading, bool isEmpty, bool isSearching);

  bool loaded() const { return loaded_; }
  bool showsLoadingStatus() const { return showsLoading_; }
  bool timerRunning() const { return timer_ != 0; }
  // Nothing at all while a deferred load is in its first 400 ms.
  bool blank() const { return !loaded_ && !showsLoading_; }
  NullStatusSlot slot() const;
  // The widget on show (null while blank); the no-results panel is made on
  // first need.
  QWidget* current() const { return current_; }
  QWidget* leaving() const { return leaving_; }
  NullStatus* noResults() const { return noResults_; }
  ArrivalHold* arrivalHold() const { return hold_; }
  AnimationController& enterAnimation() { return enter_; }

  // As tall as the panel on show, so a switcher in a sheet that fits its
  // content measures as what it shows.
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widgetOf(NullStatusSlot slot);
  void rebuild();
  void restyle();
  Parts parts_;
  bool isEmpty_, isSearching_;
  bool loaded_;
  bool showsLoading_;
  int timer_ = 0;
  QWidget* box_;  // hosts the slots (inside the arrival hold when deferred)
  QWidget* blank_;
  ArrivalHold* hold_ = nullptr;
  NullStatus* noResults_ = nullptr;
  QPointer<QWidget> current_, leaving_;
  AnimationController enter_, leave_;
};

}  // namespace quorvex::ui
