// The reduced-motion switch: control durations become zero when the
// platform asks to disable animations.
#pragma once

#include <QObject>

#include <chrono>

class QWidget;

namespace quorvex::ui {

using Duration = std::chrono::microseconds;

// Process-wide media setting for animations; the platform layer sets it.
class MotionSettings : public QObject {
  Q_OBJECT
 public:
  static MotionSettings& instance();

  bool animationsDisabled() const { return disabled_; }
  void setAnimationsDisabled(bool disabled);

 signals:
  void changed();

 private:
  MotionSettings();
  bool disabled_ = false;
};

// Media settings a subtree can be given with a Scope<MediaSettings>
// (tests and previews override the platform's answer this way).
struct MediaSettings {
  bool disableAnimations = false;
};

// `duration`, or zero when animations are disabled for `context` (a media
// scope above it decides; else the process-wide setting). A negative
// duration is treated as zero.
Duration motionDuration(const QWidget* context, Duration duration);

}  // namespace quorvex::ui
