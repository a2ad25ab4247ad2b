// ThemeCrossFade: when the theme above changes, a picture of the old look is
// taken before the new one paints and faded out over the new look.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/single_child_view.h"

#include <QPointer>

#include <memory>

class QImage;
class QPixmap;

namespace quorvex::ui {

class Theme;

class ThemeCrossFade : public SingleChildView {
 public:
  explicit ThemeCrossFade(Duration duration, QWidget* parent = nullptr);
  ~ThemeCrossFade() override;

  bool hasPicture() const { return picture_ != nullptr; }
  // Observes the held picture without keeping it alive.
  std::weak_ptr<const QPixmap> picture() const { return picture_; }
  QSize pictureSize() const { return pictureSize_; }
  // The old look's share of the frame: 1 at the change, 0 when done.
  double oldLookShare() const;
  bool isFading() const { return controller_.isAnimating(); }

 protected:
  void dependenciesChanged() override;
  void resizeEvent(QResizeEvent* event) override;
  void childChanged() override;

 private:
  class Overlay;
  void followTheme();
  // Whether a picture was taken.
  bool capture();
  // The fade's area as last painted to the window; null when that is not
  // known to be it.
  QImage shownPicture() const;
  void release();
  void drop();

  Duration duration_;
  AnimationController controller_;
  Overlay* overlay_;
  ThemePtr last_;
  QPointer<Theme> watched_;
  int watchId_ = 0;
  bool holding_ = false;
  std::shared_ptr<const QPixmap> picture_;
  QSize pictureSize_;
};

}  // namespace quorvex::ui
