/*
 * Asks three sources in turn for the desktop's text scale: the X resources, GNOME's setting, then
 * a percentage in the user's registry. The first that yields a scale wins, and the flag in the
 * result is true only for the X one.
 */
#include "platform/desktop_text_scale.h"

#include "desktop_command.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"

#include <cstdlib>

namespace quorvex::platform {

namespace {

std::optional<double> gnomeTextScale() {
  if (!gnomeDesktopPresent()) return std::nullopt;
  auto ran = posix::runCommand("gsettings", {"get", "org.gnome.desktop.interface", "text-scaling-factor"});
  // A missing tool, a time-out and a non-zero exit all count as no answer, so the next source is
  // tried.
  if (!ran || ran->exitCode != 0) return std::nullopt;
  return textScaleFromGnome(ran->output);
}

std::optional<double> xResourcesTextScale() {
  const char* display = std::getenv("DISPLAY");
  // An unset or empty DISPLAY means no X server to ask, which saves starting xprop.
  if (!display || !*display) return std::nullopt;
  auto ran = posix::runCommand("xprop", {"-root", "RESOURCE_MANAGER"}, std::chrono::seconds(2));
  if (!ran || ran->exitCode != 0) return std::nullopt;
  return textScaleFromXResources(ran->output);
}

}  // namespace

std::optional<DesktopTextScale> systemTextScale() {
  // GNOME writes its text scaling into Xft.dpi too: the X value is read
  // first so the two never multiply.
  if (auto x = xResourcesTextScale()) return DesktopTextScale{*x, true};
  if (auto gnome = gnomeTextScale()) return DesktopTextScale{*gnome, false};
  auto percent = systemRegistry().dwordValue(RegistryHive::currentUser, kAccessibilityKey, "TextScaleFactor");
  if (!percent) return std::nullopt;
  if (auto scale = textScaleFromPercent(*percent)) return DesktopTextScale{*scale, false};
  return std::nullopt;
}

}  // namespace quorvex::platform
