// The app's pictures for the toolkit's empty and error states. Empty lists
// use the value of their subject (the connection feed `connections`, the
// request feeds `requests`, list editors and pickers `data`, ...); only
// `error` tells of an error and is drawn in the error colour.
#pragma once

#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyph.h"

#include <array>
#include <string_view>

namespace quorvex::views {

enum class NullStatusIllustration {
  connections,
  data,
  dns,
  fonts,
  icons,
  logs,
  ntp,
  profile,
  proxies,
  requests,
  rules,
  scripts,
  sniffer,
  tun,
  wifi,
  error,
};

inline constexpr std::array kNullStatusIllustrations = {
    NullStatusIllustration::connections, NullStatusIllustration::data,    NullStatusIllustration::dns,
    NullStatusIllustration::fonts,       NullStatusIllustration::icons,   NullStatusIllustration::logs,
    NullStatusIllustration::ntp,         NullStatusIllustration::profile, NullStatusIllustration::proxies,
    NullStatusIllustration::requests,    NullStatusIllustration::rules,   NullStatusIllustration::scripts,
    NullStatusIllustration::sniffer,     NullStatusIllustration::tun,     NullStatusIllustration::wifi,
    NullStatusIllustration::error,
};

std::string_view nameOf(NullStatusIllustration value);
ui::GlyphPtr glyph(NullStatusIllustration value);
bool isError(NullStatusIllustration value);
// The value as the toolkit's Illustration (one shared object per value),
// for NullStatus and NullStatusSwitcher.
const ui::IllustrationPtr& illustrationOf(NullStatusIllustration value);

// The error sign: a ring, a bar and a dot.
const ui::GlyphPtr& errorSignGlyph();

}  // namespace quorvex::views
