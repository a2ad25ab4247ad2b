// The widget through which a card route shows its page: it moves the page
// by whole device pixels as the route arrives, is dragged or is covered,
// paints the edge shadow, the surface under the card and the backdrop it
// uncovers, and dims a covered page. While the route's capture rule allows
// it, a grabbed image of the page stands in for the hidden live page (a
// receding page is only ever drawn scaled from its image).
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/single_child_slot.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace quorvex::ui {

struct CardTransitionSources {
  AnimationProxy* animation = nullptr;
  AnimationProxy* secondary = nullptr;
  std::shared_ptr<ValueNotifier<double>> overdrag;  // none: always 0
  ValueNotifier<double>* coveringOverdrag = nullptr;
  ValueNotifier<bool>* recedes = nullptr;
  ValueNotifier<bool>* captureAllowed = nullptr;
};

class CardTransition : public QWidget {
 public:
  CardTransition(QWidget* parent, CardTransitionSources sources);
  ~CardTransition() override;
  // The page, which moves with the transition under its dim layer; a page
  // it replaces is left as it is.
  void setChild(QWidget* child);
  QWidget* child() const { return child_.get(); }
  void setRadius(const CornerRadii& radius);
  void setSettledFill(QColor fill);

  CardTransitionInput input() const;
  CardTransitionFrame frame() const { return cardTransitionFrame(input()); }
  // Whether a grabbed image stands in for the live page now.
  bool showsSnapshot() const { return !snapshot_.isNull(); }
  double dimAlpha() const { return frame_.dimAlpha; }
  // Re-reads the sources: moves the page, swaps the image, repaints.
  void sync();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Dim;
  void listen();
  CardTransitionSources sources_;
  SingleChildSlot child_{this, ReplacedChild::kept};
  Dim* dim_;
  CornerRadii radius_;
  QColor settledFill_ = Qt::transparent;
  QPixmap snapshot_;
  CardTransitionFrame frame_;
  std::vector<std::pair<Listenable*, int>> listeners_;
  int statusA_ = 0, statusB_ = 0;
  bool syncing_ = false;
};

}  // namespace quorvex::ui
