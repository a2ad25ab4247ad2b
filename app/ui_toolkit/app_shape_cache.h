// What the outline and shadow caches behind roundedSuperellipsePath and
// paintBlurredShape do, for tests and benches; kept out of app_shape.h,
// which most of the app includes.
#pragma once

#include <QPainterPath>
#include <QRectF>

#include <cstdint>

namespace quorvex::ui {

struct CornerRadii;

// The outline built afresh, past the cache.
QPainterPath buildRoundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii);
// How many outlines this thread has built rather than found in its cache.
std::uint64_t roundedSuperellipsePathsBuilt();
// Off: every outline is built and every shadow blurred afresh on this
// thread, as before the caches (for tests that compare the two).
void setShapeCachesEnabled(bool enabled);
bool shapeCachesEnabled();
// How many shadow masks this thread has blurred rather than found in its cache.
std::uint64_t shadowMasksBlurred();

}  // namespace quorvex::ui
