// The toolkit's popup menu: a card of rows; a row with sub-items opens a
// further level, a card that grows out of the row and covers the one below.
// Rows are picked by a tap, by pressing and sliding over them, or by
// holding an opener row (which opens its level).
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/popups/menu_levels.h"
#include "app/ui_toolkit/popups/menu_rows.h"
#include "app/ui_toolkit/popups/menu_selection.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/view.h"

#include <QRectF>

#include <memory>
#include <set>
#include <vector>

namespace quorvex::ui {

class LiquidGlassPane;

// Gives popup menus' rows to assistive technology (once per process).
void installMenuAccessibility();

class PopupMenu : public View {
 public:
  explicit PopupMenu(std::vector<PopupMenuItem> items, QWidget* parent = nullptr);
  // Given, a plain root list (no sub-items, subtitles or sections) is built
  // as a list of fixed row extent; the root window stays 7.5 rows high.
  void setMaxVisibleItems(std::optional<int> limit);
  bool buildsLazily() const;
  // 24 + the label's line height.
  double rowExtent() const;
  // The root list's scroll offset.
  double scrollOffset() const { return scroll_; }
  void setScrollOffset(double offset);
  // The top level's row with keyboard focus (-1 its header), none.
  std::optional<int> focusedRow() const { return focused_; }
  // A menu opened by the keys starts on its first entry, so that Return or
  // Space takes it at once.
  void focusFirstEntry() {
    if (!focused_) moveFocus(1);
  }
  // The top level's rows as assistive technology sees them; covered levels
  // are left out.
  struct AccessibleRow {
    QString label;
    std::optional<QString> subtitle;
    QRectF rect;
    bool enabled = false;
    // Only for entries with a tick state.
    std::optional<bool> checked;
  };
  std::vector<AccessibleRow> accessibleRows() const;
  // Runs row `slot` of accessibleRows() as a tap would.
  void activateAccessibleRow(int slot);
  ~PopupMenu() override;
  void setItems(std::vector<PopupMenuItem> items);
  const std::vector<PopupMenuItem>& items() const { return items_; }
  // A root item without sub-items shows a check when its own flag differs
  // from whether it was toggled while the menu is open.
  bool isChecked(int index) const;
  // Runs root row `index` as a press released on it would.
  void activate(int index);
  // The highlighted root row, -1 when none.
  int hoveredIndex() const;
  QRectF rowRect(int index) const;
  QSizeF measure(const BoxConstraints& constraints) const override;

  // The levels now open (root first), and the cards they are drawn in.
  const std::vector<PopupMenuStep>& steps() const { return steps_; }
  std::vector<PopupMenuLevel> levels() const { return resolveMenuLevels(items_, steps_); }
  std::vector<QRectF> cardRects() const;
  double unfoldValue() const { return unfold_->value(); }
  bool folding() const { return folding_; }
  // Level `level`'s row `row` (-1 its header) in menu coordinates.
  QRectF levelRowRect(int level, int row) const;
  const MenuPressSelection& selection() const { return *selection_; }

  // Takes the press carried over from the anchor and answers the route's
  // top-card query; the slots are emptied when the menu goes.
  void bindRoute(AnchoredPopupRoute* route);
  // The carried press (global positions).
  void slideCarried(QPointF global);
  void releaseCarried(QPointF global);
  void cancelCarried();
  bool carrying() const { return carrying_; }
  // The elastic press the menu stretches under (its route puts one around
  // it): presses on the menu and a carried press swell and pull it.
  void setElasticPress(ElasticPress* press) { press_ = press; }
  ElasticPress* elasticPress() const { return press_; }
  // The route's transition moved: the shadows follow the morph's hand-over.
  void transitionChanged();
  // The cards' shadows, beyond the menu's edges, painted by the widget
  // below it (`p` in the parent's coordinates).
  void paintShadows(QPainter& p) const;
  // The topmost card in menu coordinates when a nested level is open.
  std::optional<QRectF> topCardRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Card {
    PopupMenuLevel level;
    QRectF box;
    std::optional<MenuCardOrigin> origin;
    double progress = 1;
    MenuLevelRows rows;
    // The rows' window (the root's scrolls).
    double viewport = 0;
    double scroll = 0;
  };
  // Where a level's card is painted and how strongly it casts its shadow.
  struct CardLook {
    QRectF rect;
    double radius = 0;
    QTransform transform;
    double strength = 1;
    double cover = 0;
    bool covered = false;
    bool topSub = false;
    bool shown = true;
  };
  std::vector<CardLook> cardLooks(const std::vector<Card>& cards) const;
  bool platterShows() const;
  void updateShadows();
  MenuLevelRows rowsOf(const PopupMenuLevel& level, double width) const;
  double rowHeightOf(const PopupMenuItem& item, double width) const;
  double headerHeightOf(const PopupMenuLevel& level, double width) const;
  double rootViewport(const MenuLevelRows& rows, double room) const;
  QRectF slotRect(const Card& card, const MenuRowSlot& slot) const;
  void revealChecked();
  void moveFocus(int by);
  std::vector<std::function<void()>> focusActions(std::vector<int>* rows) const;
  void paintRow(QPainter& p, const Card& card, const MenuRowSlot& slot, const PopupMenuItem& item, bool lit,
                bool active, double rowsOpacity) const;
  std::vector<Card> cards(double width) const;
  double naturalWidth(const std::vector<PopupMenuItem>& items) const;
  std::optional<MenuRowHit> rowAt(QPointF p) const;
  std::function<void()> actionFor(const Card& card, int row) const;
  bool checkedItem(const PopupMenuItem& item) const;
  void unfold(int row);
  void fold();
  void pick(const PopupMenuItem& item);
  void resized();

  std::vector<PopupMenuItem> items_;
  std::vector<PopupMenuStep> steps_;
  std::set<const PopupMenuItem*> toggled_;
  std::unique_ptr<AnimationController> unfold_;
  std::unique_ptr<MenuPressSelection> selection_;
  bool folding_ = false;
  bool tracking_ = false;
  bool carrying_ = false;
  std::optional<int> maxVisible_;
  double scroll_ = 0;
  bool revealed_ = false;
  std::optional<int> focused_;
  std::vector<std::unique_ptr<LiquidGlassPane>> panes_;

  QPointer<AnchoredPopupRoute> route_;
  QPointer<ElasticPress> press_;
  int hovered_ = -1;
};

}  // namespace quorvex::ui
