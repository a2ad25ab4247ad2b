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
  double textScale = 1.0;  // the platform's text scale factor
  bool boldText = false;   // accessibility: draw text bold
};

// The media settings in force at `context` (a dependency when a scope is
// above; the process-wide animation switch otherwise).
MediaSettings mediaSettingsOf(QWidget* context);

// Scale for sizes that follow the text size halfway: (text scale - 1) / 2 + 1.
double adaptiveScaleOf(QWidget* context);

// `duration`, or zero when animations are disabled for `context` (a media
// scope above it decides; else the process-wide setting). A negative
// duration is treated as zero.
Duration motionDuration(const QWidget* context, Duration duration);

}  // namespace quorvex::ui
