// The small boxes and button makers the scaffold builds its bar, its foot
// and its docked search from. Only the scaffold's own files use them.
#pragma once

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {
class UiLocalizations;
}  // namespace quorvex::ui

namespace quorvex::views {

class SearchMotion;

namespace scaffold_parts {

// The toolkit's texts where the scaffold stands; English while it has no
// place yet (it is built again once it has one).
const ui::UiLocalizations& textsAt(const QWidget* context);

// A box that lays its one child over its area less its contents margins.
class FillBox : public ui::View {
 public:
  explicit FillBox(QWidget* parent = nullptr) : ui::View(parent) {}
  void setChild(QWidget* child) {
    child_ = child;
    child->setParent(this);
    child->setGeometry(contentsRect());
    child->show();
  }
  QWidget* child() const { return child_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QMargins m = contentsMargins();
    const double mw = m.left() + m.right(), mh = m.top() + m.bottom();
    if (!child_) return QSizeF(c.constrainWidth(mw), c.constrainHeight(mh));
    const ui::BoxConstraints inner{std::max(0.0, c.minWidth - mw), std::max(0.0, c.maxWidth - mw),
                                   std::max(0.0, c.minHeight - mh), std::max(0.0, c.maxHeight - mh)};
    const QSizeF s = ui::measureWidget(child_, inner);
    return QSizeF(c.constrainWidth(s.width() + mw), c.constrainHeight(s.height() + mh));
  }

 protected:
  // Its size follows the child's (the base measures it again after).
  void layoutChildren() override { place(); }
  void place() {
    if (child_) child_->setGeometry(contentsRect());
  }

 private:
  QPointer<QWidget> child_;
};

// The docked search's place at the page's foot: inside the bottom safe
// area, 16 from the sides and the bottom.
class DockedFoot : public FillBox {
 public:
  DockedFoot() { follow(); }

 protected:
  void dependenciesChanged() override {
    FillBox::dependenciesChanged();
    follow();
  }

 private:
  void follow() {
    const QMarginsF safe = ui::mediaDataOf(this).padding;
    auto side = [](double v) { return int(std::lround(16 + (std::isfinite(v) ? std::max(0.0, v) : 0.0))); };
    const QMargins m(side(safe.left()), 0, side(safe.right()), side(safe.bottom()));
    if (m == contentsMargins()) return;
    setContentsMargins(m);
    place();
    updateGeometry();
  }
};

// The bar's content: it is made before the bar is placed, so its button
// theme reads the app's theme again once it stands in the window.
class BarHolder : public FillBox {
 public:
  void setTheme(ui::TonalButtonTheme* theme) { theme_ = theme; }
  // The bar search layer over the bar.
  void setOverlay(QWidget* overlay) {
    overlay_ = overlay;
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
  }

 protected:
  void layoutChildren() override {
    FillBox::layoutChildren();
    if (overlay_) overlay_->setGeometry(rect());
  }
  void dependenciesChanged() override {
    FillBox::dependenciesChanged();
    if (theme_) theme_->rebuild();
  }

 private:
  QPointer<ui::TonalButtonTheme> theme_;
  QPointer<QWidget> overlay_;
};

// A bar presence and a pressed view each lay a layer effect on the widget
// they move; a widget holds one effect, so the presence gets a box of its own
// around the pressed view.
ui::BarItemPresence* presenceOf(ui::PresenceKind kind, QWidget* view);

QWidget* pressable(QWidget* child, bool enabled = true);

// One bar action: a spinner while loading, a primary fill while selected.
QWidget* barButton(const ui::IconButtonData& data);

// The first two as one group, each further one on its own. `first`, when
// given, learns the first button inside the group; `lead`, when given, is
// the search motion the first button leaves the group with.
std::vector<QWidget*> groupedButtons(const std::vector<ui::IconButtonData>& actions, QPointer<QWidget>* first = nullptr,
                                     SearchMotion* lead = nullptr);

QWidget* overflowButton(std::vector<ui::PopupMenuItem> items, QWidget* context);

bool isGap(QWidget* w);

}  // namespace scaffold_parts
}  // namespace quorvex::views
