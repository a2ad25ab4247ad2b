// Switching content inside a page: the switcher keeps the outgoing child on
// screen while the incoming one arrives, each on its own pair of
// animations; the fade-through box fades the old content out quickly and
// the new one in while it grows from 92 %. The fade-slide entrance fades a
// view in over the first quarter while it slides up into place.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace quorvex::ui {

class PageTransitionSwitcher : public QWidget {
 public:
  // Looks an entry for its two animations (the arrival and the leave).
  using Transition =
      std::function<void(QWidget* entry, const AnimationController& primary, const AnimationController& secondary)>;
  PageTransitionSwitcher(Duration duration, Transition transition, QWidget* parent = nullptr);
  ~PageTransitionSwitcher() override;

  // A child of the same type and key as the current one takes its place
  // without motion (the one before is deleted); another one arrives in an
  // entry of its own while the current one leaves.
  void setChild(QWidget* child, const QString& key = QString());
  // Restyles every entry without restarting its animations.
  void setTransition(Transition transition);
  std::size_t entryCount() const { return entries_.size(); }
  QWidget* currentChild() const;
  void setAlignment(Qt::Alignment alignment);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry;
  void addEntry(QWidget* child, const QString& key, bool animate);
  void apply(Entry& entry);
  void layoutEntry(Entry& entry);
  void remove(Entry* entry);
  Duration duration_;
  Transition transition_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  std::vector<std::unique_ptr<Entry>> entries_;
  Entry* current_ = nullptr;
  int childNumber_ = 0;
};

// Opacity and scale of the fade-through for the two animations.
struct FadeThroughLook {
  double opacity;
  double scale;
};
FadeThroughLook fadeThroughLook(double primary, double secondary);

// A 300 ms fade-through (none when animations are off) in a stack aligned
// centre-left unless told otherwise.
class FadeThroughBox : public PageTransitionSwitcher {
 public:
  explicit FadeThroughBox(QWidget* parent = nullptr, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
};

// Fades `widget` in over the first quarter of `animation` while it slides
// up from `distance` below its place.
class FadeSlideEnter : public QObject {
 public:
  FadeSlideEnter(QWidget* widget, AnimationController& animation, double distance = 12.0);
  ~FadeSlideEnter() override;
  static double opacityAt(double t);
  static double offsetAt(double t, double distance);

 private:
  void apply();
  QPointer<QWidget> widget_;
  AnimationController& animation_;
  double distance_;
  int listener_ = 0;
};

}  // namespace quorvex::ui
