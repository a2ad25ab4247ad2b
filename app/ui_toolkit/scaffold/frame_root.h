// The levels the app root holds above the toolkit's core, outermost first:
// the toolkit's scroll behaviour, a fresh text-measuring cache at the
// effective text scale, the glass scope and host (on exactly when a quality
// is given), the one banner host, and the app's own builder hook.
#pragma once

#include "app/ui_toolkit/glass/liquid_glass_capture.h"
#include "app/ui_toolkit/ormell_app.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace quorvex::ui {

class BannerHost;
class LiquidGlassHost;
class LiquidGlassScope;
class MeasureScope;
class Measure;

class FrameRoot : public RootLevels {
 public:
  using AppBuilder = std::function<QWidget*(QWidget* context, QWidget* child)>;

  // Installs itself on `app` (which owns it) and returns itself.
  static FrameRoot& install(OrmellApp& app);

  void setGlassQuality(std::optional<LiquidGlassQuality> quality);
  void setStackedBanners(bool stacked);
  void setBannerTopOffset(double offset);
  void setAppBuilder(AppBuilder builder);

  BannerHost* bannerHost() const;
  LiquidGlassHost* glassHost() const;
  // The Measure of the last rebuild.
  const std::shared_ptr<Measure>& measure() const { return measure_; }

  void textScaleRebuilt(QWidget* host, double factor) override;
  QWidget* wrap(QWidget* content) override;

 private:
  explicit FrameRoot(OrmellApp& app) : app_(app) {}
  OrmellApp& app_;
  std::optional<LiquidGlassQuality> quality_;
  bool stacked_ = false;
  double topOffset_ = 0;
  AppBuilder builder_;
  std::shared_ptr<Measure> measure_;
  MeasureScope* measureScope_ = nullptr;
  QPointer<QWidget> scopeHost_;
  QPointer<LiquidGlassHost> glassHost_;
  LiquidGlassScope* glassScope_ = nullptr;
  QPointer<BannerHost> banners_;
};

}  // namespace quorvex::ui
