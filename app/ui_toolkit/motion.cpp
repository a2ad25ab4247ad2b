/*
 * Answers whether animations run and how large text is for a widget, looking first for a media
 * scope above it and then at the process-wide switch.
 */
#include "app/ui_toolkit/motion.h"

#include "app/ui_toolkit/scope.h"

#include <QtGlobal>

#include <cmath>

namespace quorvex::ui {

MotionSettings::MotionSettings() {
  // Developers and CI can force the reduced form.
  disabled_ = qEnvironmentVariableIntValue("QV_REDUCED_MOTION") != 0;
}

MotionSettings& MotionSettings::instance() {
  static MotionSettings* settings = new MotionSettings();  // lives for the process
  return *settings;
}

void MotionSettings::setAnimationsDisabled(bool disabled) {
  // Listeners hear only of real changes.
  if (disabled == disabled_) return;
  disabled_ = disabled;
  emit changed();
}

Duration motionDuration(const QWidget* context, Duration duration) {
  if (duration.count() < 0) return Duration::zero();
  bool disabled = MotionSettings::instance().animationsDisabled();
  if (context) {
    // The scope wins both ways: it can also turn animations back on where the process-wide switch
    // has them off.
    if (const auto media = Scope<MediaSettings>::maybeOf(context)) disabled = media->disableAnimations;
  }
  return disabled ? Duration::zero() : duration;
}

MediaSettings mediaSettingsOf(QWidget* context) {
  if (context) {
    if (const auto media = Scope<MediaSettings>::of(context)) return *media;
  }
  MediaSettings m;
  m.disableAnimations = MotionSettings::instance().animationsDisabled();
  return m;
}

double adaptiveScaleOf(QWidget* context) {
  const double scale = mediaSettingsOf(context).textScale;
  // A text scale of 1.6 gives 1.3; an infinite or NaN scale counts as 1.
  return (std::isfinite(scale) ? scale - 1.0 : 0.0) * 0.5 + 1.0;
}

}  // namespace quorvex::ui
