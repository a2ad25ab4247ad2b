/*
 * Builds the widget chain around the app's content, glass host outside and banner host inside, and
 * hands out the text measure. The setters store each value and pass it on to hosts that already
 * exist, while wrap() reads the stored values when it creates them, so settings may come before or
 * after the first wrap().
 */
#include "app/ui_toolkit/scaffold/frame_root.h"

#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/scroll_behavior.h"

namespace quorvex::ui {

FrameRoot& FrameRoot::install(OrmellApp& app) {
  // The toolkit's scrollbars, overscroll and drag devices for every view.
  if (!ScrollConfiguration::nearest(&app) || ScrollConfiguration::nearest(&app)->host() != &app)
    new ScrollConfiguration(&app, std::make_shared<const BaseScrollBehavior>(ScrollbarPadding{}));
  auto* root = new FrameRoot(app);
  // The app takes ownership here; root stays usable as a plain pointer.
  app.setLevels(std::unique_ptr<RootLevels>(root));
  return *root;
}

BannerHost* FrameRoot::bannerHost() const { return banners_.data(); }
LiquidGlassHost* FrameRoot::glassHost() const { return glassHost_.data(); }

void FrameRoot::setGlassQuality(std::optional<LiquidGlassQuality> quality) {
  quality_ = quality;
  if (glassScope_) glassScope_->set(quality.has_value(), quality.value_or(LiquidGlassQuality::standard));
  if (glassHost_) glassHost_->setGlassEnabled(quality.has_value());
}

void FrameRoot::setStackedBanners(bool stacked) {
  stacked_ = stacked;
  if (banners_) banners_->setStacked(stacked);
}

void FrameRoot::setBannerTopOffset(double offset) {
  topOffset_ = offset;
  if (banners_) banners_->setTopOffset(offset);
}

// Takes effect at the next wrap(); content already placed is not rebuilt.
void FrameRoot::setAppBuilder(AppBuilder builder) { builder_ = std::move(builder); }

void FrameRoot::textScaleRebuilt(QWidget* host, double factor) {
  // A fresh cache on every rebuild: its dependants hear of another object.
  measure_ = Measure::of(host, factor);
  // scopeHost_ turns null when its widget is destroyed, so a stale measureScope_ is never used; a
  // different host gets its own scope.
  if (measureScope_ && scopeHost_ == host) {
    measureScope_->setValue(measure_);
  } else {
    measureScope_ = new MeasureScope(host, measure_);
    scopeHost_ = host;
  }
}

QWidget* FrameRoot::wrap(QWidget* content) {
  if (!glassHost_) {
    glassHost_ = new LiquidGlassHost();
    glassScope_ = new LiquidGlassScope(glassHost_, quality_.has_value(), quality_.value_or(LiquidGlassQuality::standard));
    glassHost_->setGlassEnabled(quality_.has_value());
    banners_ = new BannerHost(stacked_, topOffset_);
    glassHost_->setChild(banners_);
  }
  // The builder is skipped for null content, and a null result leaves the banner host's current
  // child in place.
  QWidget* child = builder_ && content ? builder_(banners_, content) : content;
  if (child) banners_->setChild(child);
  return glassHost_;
}

}  // namespace quorvex::ui
