// The toolkit scrollbar as a view of its own, around content that holds a
// scroll view (the scroll view's own bar is the same thing, added by the
// scroll behaviour), and the floating scrollbar with its hint pill.
#pragma once

#include "app/ui_toolkit/lists/scroll_view.h"

namespace quorvex::ui {

class Scrollbar : public View {
 public:
  struct Options {
    // The scroll view's controller; none: the first scroll view inside.
    ScrollController* controller = nullptr;
    bool alwaysShowThumb = false;
    // The track's padding; none: the padding of the scroll behaviour in force.
    std::optional<ScrollbarPadding> padding;
    std::function<void(std::optional<double>)> onScrub;
    // Marks the controller's scroll view as decorated: it gets no bar of its own.
    bool ownsBar = false;
  };

  Scrollbar(QWidget* child, Options options, QWidget* parent = nullptr);
  ~Scrollbar() override;
  QWidget* child() const { return child_; }
  ScrollbarOverlay* bar() const { return bar_; }
  // The scroll view it decorates, when there is one.
  ScrollView* view() const { return bound_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void bind();
  void installOwnBar();
  void syncOptions();

  QWidget* child_;
  Options options_;
  ScrollbarOverlay* bar_;
  ScrollConfiguration* ownBar_ = nullptr;
  QPointer<ScrollView> bound_;
  int viewListener_ = 0;
  int controllerListener_ = 0;
  double lastPixels_ = 0;
};

// A Scrollbar that owns its view's bar and shows a hint pill next to the
// thumb while it is dragged: the hint builder's text for the scroll
// fraction (nothing: no pill) and the scrub rate below 1.
class FloatingScrollbar : public Scrollbar {
 public:
  using HintBuilder = std::function<QString(double fraction)>;
  FloatingScrollbar(QWidget* child, ScrollController* controller, HintBuilder hint, bool alwaysShowThumb = false,
                    QWidget* parent = nullptr);
};

}  // namespace quorvex::ui
