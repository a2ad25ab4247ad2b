// What the app is painted with: the effective brightness, a colour scheme
// per brightness and seed (through a small shared cache), the platform's
// colours and the window's blur request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quorvex {

namespace ui {
struct ColorScheme;
}

namespace state {

template <class T>
class Provider;
template <class N>
class NotifierProvider;
template <class Arg, class P>
class Family;
class Container;
enum class Brightness;

using Argb = std::uint32_t;
inline constexpr Argb kDefaultAccentColor = 0xFF007AFF;

// The platform's accent and palette seeds (none when it gives no palette).
struct PlatformColors {
  Argb accentColor = kDefaultAccentColor;
  std::optional<Argb> darkSeed;
  std::optional<Argb> lightSeed;
  bool operator==(const PlatformColors&) const = default;
};

// A scheme for a brightness; a given colour or pure-black flag takes the
// place of the theme's.
struct SchemeRequest {
  Brightness brightness{};
  std::optional<Argb> color;
  std::optional<bool> pureBlack;
  bool operator==(const SchemeRequest&) const = default;
  auto operator<=>(const SchemeRequest&) const = default;
};

struct BlurRequest {
  Brightness brightness{};
  bool enabled = false;
  Argb tint = 0;
  bool operator==(const BlurRequest&) const = default;
};

class DynamicColor;

extern const Provider<Brightness> currentBrightnessProvider;
extern const Family<SchemeRequest, Provider<std::shared_ptr<const ui::ColorScheme>>> genColorSchemeProvider;
// Kept alive; the start-up sets the platform's colours once.
extern const NotifierProvider<DynamicColor> dynamicColorProvider;
extern const Provider<BlurRequest> windowBlurRequestProvider;

void setPlatformColors(Container& container, const PlatformColors& colors);

class Subscription;
// The platform's colours now, and a watch of them (the notifier type stays
// private to the cells).
PlatformColors platformColors(Container& container);
Subscription listenPlatformColors(Container& container, std::function<void(const PlatformColors&)> onChange);

}  // namespace state
}  // namespace quorvex
