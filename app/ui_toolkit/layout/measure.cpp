/*
 * Measures text and keeps the results, so that repeated questions cost a lookup instead of a
 * layout. Sizes are kept by text, style and line limit; heights by named style sit on top of them,
 * and the list row heights are computed from those. A Measure has one text scale for life, which
 * is why the scale is not part of the key.
 */
#include "app/ui_toolkit/layout/measure.h"

#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace quorvex::ui {
namespace {

constexpr double kRowPadding = 20;
constexpr double kMinRowHeight = 56;

void hashMix(std::size_t& seed, std::size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <typename T>
void hashOptional(std::size_t& seed, const std::optional<T>& v) {
  // The added 1 keeps a set value whose hash is 0 apart from an unset one.
  hashMix(seed, v ? std::hash<T>{}(*v) + 1 : 0);
}

}  // namespace

// Key hashes through this overload too, as lookup by KeyRef needs equal hashes for equal keys. A
// style field left out here would cost collisions, not wrong sizes, since KeyEqual compares the
// whole style.
std::size_t Measure::KeyHash::operator()(const KeyRef& k) const {
  std::size_t seed = qHash(k.text);
  const TextStyle& s = k.style;
  hashMix(seed, s.inherit);
  hashMix(seed, s.color ? s.color->hash() + 1 : 0);
  hashMix(seed, s.fontFamily ? qHash(*s.fontFamily) + 1 : 0);
  hashOptional(seed, s.fontSize);
  hashOptional(seed, s.fontWeight);
  hashOptional(seed, s.height);
  hashOptional(seed, s.letterSpacing);
  hashOptional(seed, k.maxLines);
  return seed;
}

Measure::Measure(QWidget* context, double textScale) : context_(context), textScale_(textScale) {}

QSizeF Measure::computeTextSize(const QString& text, const TextStyle& style, std::optional<int> maxLines) {
  if (auto it = sizes_.find(KeyRef{text, style, maxLines}); it != sizes_.end()) return it->second;
  if (sizes_.size() >= kMaxSizes) sizes_.clear();
  // Hard line breaks: the paragraph layout only breaks at line separators.
  QString laidOut = text;
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  TextPainter painter({TextRun{laidOut, style}}, maxLines, textScale_);
  painter.layout();
  ++layouts_;
  const QSizeF size = painter.size();
  // Stored under the caller's text, not the one with replaced line breaks, or the next lookup
  // would miss.
  sizes_.emplace(Key{text, style, maxLines}, size);
  return size;
}

double Measure::textHeight(AppTextStyle style) {
  if (auto it = heights_.find(style); it != heights_.end()) return it->second;
  const ThemePtr theme = context_ ? Theme::peek(context_) : Theme::fallback();
  const double h = computeTextSize(QStringLiteral("X"), textStyleOf(*theme, style)).height();
  // Clearing sizes_ leaves these heights in place, so a style is resolved against the theme once
  // per Measure.
  heights_.emplace(style, h);
  return h;
}

// The minimum holds up to a body height of 36: 20 gives 56, 40 gives 60.
double listRowHeightFor(double bodyHeight) { return std::max(bodyHeight + kRowPadding, kMinRowHeight); }

double listTwoLineRowHeightFor(double bodyHeight, double subheadlineHeight) {
  return std::max(bodyHeight + subheadlineHeight + kRowPadding, kMinRowHeight);
}

double Measure::listRowHeight() { return listRowHeightFor(textHeight(AppTextStyle::body)); }

double Measure::listTwoLineRowHeight() {
  return listTwoLineRowHeightFor(textHeight(AppTextStyle::body), textHeight(AppTextStyle::subheadline));
}

Measure& MeasureScope::of(QWidget* context) {
  const auto m = Scope<Measure>::of(context);
  if (!m) throw std::logic_error("MeasureScope: no MeasureScope above this widget");
  // The scope keeps the Measure alive; callers may cache it.
  return const_cast<Measure&>(*m);
}

}  // namespace quorvex::ui
