/*
 * Derives the effective brightness, the colour schemes and the window's blur request from the
 * theme setting and the platform's colours. Each scheme provider picks a seed colour and asks one
 * process-wide cache for the scheme, so requests that end in the same seed, brightness, style and
 * black flag share an object. The blur request builds on the other two: it takes the current
 * brightness, then the tint from the scheme for it. Platform colours enter through
 * setPlatformColors, and the providers that watch them follow.
 */
#include "app/providers/state/theme_values.h"

#include "app/models/theme_window.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/seeded_color_scheme.h"

#include <cstdio>
#include <list>
#include <map>
#include <tuple>

namespace quorvex::state {

// Only declared in the header, so other code reaches its value through the three functions at the
// end.
class DynamicColor : public SimpleNotifier<PlatformColors> {};

namespace {

constexpr std::size_t kColorSchemeCacheSize = 64;

using SchemeKey = std::tuple<Argb, Brightness, ColorStyle, bool>;

// Least recently used first; shared by every scheme cell of the process.
struct ColorSchemeCache {
  // The list holds the order of use and the map points into it; list iterators stay valid while
  // other entries come and go. Both must always hold the same keys.
  std::list<std::pair<SchemeKey, ui::ColorSchemePtr>> order;
  std::map<SchemeKey, std::list<std::pair<SchemeKey, ui::ColorSchemePtr>>::iterator> index;
};

ColorSchemeCache& colorSchemes() {
  static ColorSchemeCache cache;
  return cache;
}

ui::ColorSchemePtr cachedColorScheme(Argb seed, Brightness brightness, ColorStyle style, bool pureBlack) {
  ColorSchemeCache& cache = colorSchemes();
  const SchemeKey key{seed, brightness, style, pureBlack};
  ui::ColorSchemePtr scheme;
  if (auto it = cache.index.find(key); it != cache.index.end()) {
    // The pointer is copied out before its list node is erased; the entry then goes back in at the
    // end as the newest.
    scheme = it->second->second;
    cache.order.erase(it->second);
    cache.index.erase(it);
  } else {
    const auto uiBrightness = brightness == Brightness::dark ? ui::Brightness::dark : ui::Brightness::light;
    // The two style enums are matched by name, and a name the toolkit does not know falls back to
    // vivid.
    const auto uiStyle = ui::colorStyleFromName(enumName(style)).value_or(ui::ColorStyle::vivid);
    scheme = ui::toPureBlack(ui::seededColorScheme(uiBrightness, seed, uiStyle), pureBlack);
  }
  cache.order.emplace_back(key, scheme);
  cache.index[key] = std::prev(cache.order.end());
  // Only a miss can get here with 65 entries, since a hit removes one before adding it again. The
  // index entry goes first because its key is read from the list's front. A dropped scheme lives
  // on while someone still holds its pointer.
  if (cache.order.size() > kColorSchemeCacheSize) {
    cache.index.erase(cache.order.front().first);
    cache.order.pop_front();
  }
  return scheme;
}

// Gives texts such as "(brightness: Brightness.dark, color: 0xff007aff, pureBlack: null)", where
// null marks a value left to the theme.
std::string schemeRequestText(const SchemeRequest& r) {
  auto hex = [](Argb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(c));
    return std::string(buf);
  };
  return std::string("(brightness: Brightness.") + (r.brightness == Brightness::dark ? "dark" : "light") +
         ", color: " + (r.color ? hex(*r.color) : "null") +
         ", pureBlack: " + (r.pureBlack ? (*r.pureBlack ? "true" : "false") : "null") + ")";
}

}  // namespace

const Provider<Brightness> currentBrightnessProvider(
    "currentBrightnessProvider",
    [](Ref& ref) {
      const ThemeMode mode = ref.watchSelect(themeSettingProvider, [](const ThemeProps& t) { return t.themeMode; });
      // Watched in every mode, although only a mode other than dark and light uses it.
      const Brightness platform = ref.watch(systemBrightnessProvider);
      switch (mode) {
        case ThemeMode::dark:
          return Brightness::dark;
        case ThemeMode::light:
          return Brightness::light;
        default:
          return platform;
      }
    },
    false);

const Family<SchemeRequest, Provider<ui::ColorSchemePtr>> genColorSchemeProvider(
    "genColorSchemeProvider",
    [](std::string name, const SchemeRequest& request) {
      return std::make_unique<Provider<ui::ColorSchemePtr>>(
          std::move(name),
          [request](Ref& ref) {
            const auto theme = ref.watchSelect(themeSettingProvider, [](const ThemeProps& t) {
              return std::make_tuple(t.colorStyle, t.primaryColor, t.pureBlack);
            });
            const PlatformColors& platform = ref.watch(dynamicColorProvider);
            const auto& [style, primary, themePureBlack] = theme;
            // The seed is the request's colour, else the theme's primary colour, else the
            // platform's seed for the requested brightness, else the accent. With only a dark seed
            // given, a light request therefore ends at the accent colour.
            Argb seed = platform.accentColor;
            if (request.color) {
              seed = *request.color;
            } else if (primary) {
              seed = static_cast<Argb>(*primary);
            } else if (auto s = request.brightness == Brightness::light ? platform.lightSeed : platform.darkSeed) {
              seed = *s;
            }
            return cachedColorScheme(seed, request.brightness, style, request.pureBlack.value_or(themePureBlack));
          },
          false);
    },
    schemeRequestText);

const NotifierProvider<DynamicColor> dynamicColorProvider("dynamicColorProvider");

const Provider<BlurRequest> windowBlurRequestProvider(
    "windowBlurRequestProvider",
    [](Ref& ref) {
      BlurRequest r;
      r.enabled = ref.watchSelect(themeSettingProvider, [](const ThemeProps& t) { return t.sidebarBlur; });
      r.brightness = ref.watch(currentBrightnessProvider);
      // Colour and pure black are left empty, so the tint follows the theme's own choices.
      const ui::ColorSchemePtr& scheme = ref.watch(genColorSchemeProvider(SchemeRequest{r.brightness, {}, {}}));
      r.tint = scheme->surfaceContainer.toArgb();
      return r;
    },
    false);

void setPlatformColors(Container& container, const PlatformColors& colors) {
  container.notifier(dynamicColorProvider).setValue(colors);
}

PlatformColors platformColors(Container& container) { return container.read(dynamicColorProvider); }

Subscription listenPlatformColors(Container& container, std::function<void(const PlatformColors&)> onChange) {
  return container.listen(dynamicColorProvider, [onChange = std::move(onChange)](const PlatformColors*,
                                                                                  const PlatformColors& next) {
    // The previous value is dropped, and an empty callback is tolerated.
    if (onChange) onChange(next);
  });
}

}  // namespace quorvex::state
