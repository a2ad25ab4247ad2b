#include "app/ui_toolkit/theme_cross_fade.h"

#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/picture.h"
#include "app/ui_toolkit/theme.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

namespace quorvex::ui {

// Sits above the child and draws the old look at its share of the frame.
class ThemeCrossFade::Overlay : public QWidget {
 public:
  explicit Overlay(ThemeCrossFade* fade) : QWidget(fade), fade_(fade) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& picture = fade_->picture_;
    if (!picture) return;
    const double v = fade_->oldLookShare();
    if (v <= 0) return;
    if (v >= 1) {
      // Whole: opaque over everything (nothing below is painted meanwhile).
      QPainter p(this);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawPixmap(rect(), *picture);
      return;
    }
    // A window resized during the fade shows the new look only.
    if (fade_->pictureSize_ != size()) return;
    QPainter p(this);
    const QRect r = rect();
    // new × (1 − v) + old × v: scale what is there, then add the old look.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.fillRect(r, QColor::fromRgbF(0, 0, 0, static_cast<float>(v)));
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setOpacity(v);
    p.drawPixmap(r, *picture);
  }

 private:
  ThemeCrossFade* fade_;
};

ThemeCrossFade::ThemeCrossFade(Duration duration, QWidget* parent)
    : SingleChildView(parent), duration_(duration), controller_(this, {.duration = duration}), overlay_(new Overlay(this)) {
  controller_.addListener([this] { overlay_->update(); }, this);
  controller_.addStatusListener(
      [this](AnimationStatus status) {
        if (status == AnimationStatus::completed) drop();
      },
      this);
  followTheme();
}

ThemeCrossFade::~ThemeCrossFade() {
  controller_.stop();
  drop();
}

// The old look's picture stays over the new child.
void ThemeCrossFade::childChanged() { overlay_->raise(); }

double ThemeCrossFade::oldLookShare() const { return picture_ ? 1.0 - controller_.value() : 0.0; }

void ThemeCrossFade::dependenciesChanged() { followTheme(); }

void ThemeCrossFade::followTheme() {
  last_ = Theme::of(this);
  Theme* nearest = Theme::nearestTheme(this);
  if (nearest == watched_) return;
  if (watched_) watched_->removeWillChangeListener(watchId_);
  watched_ = nearest;
  watchId_ = 0;
  if (nearest) {
    // Called while the old look is still what every widget would paint.
    watchId_ = nearest->addWillChangeListener(
        [this](const ThemePtr& next) {
          if (!last_ || next == last_ || !capture()) return;
          // The picture hides the views while they take the new look over
          // the next frames; the fade starts once all of them have it.
          holding_ = true;
          overlay_->setAttribute(Qt::WA_OpaquePaintEvent, true);
          if (watched_) watched_->coverChange([this] { release(); }, this);
        },
        this);
  }
}

namespace {

// Whether nothing of the window is drawn over `widget`: it and each of its
// ancestors lie inside their parent, and no later (higher) sibling of any
// of them overlaps it.
bool uncovered(const QWidget* widget) {
  for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    if (!parent || !parent->rect().contains(w->geometry())) return false;
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
      const auto* s = qobject_cast<const QWidget*>(siblings.at(i));
      if (s && !s->isWindow() && s->isVisible() && s->geometry().intersects(w->geometry())) return false;
    }
  }
  return true;
}

}  // namespace

QImage ThemeCrossFade::shownPicture() const {
  // What the window last put on screen: a copy of its back store, where
  // rendering the views again would take a full frame's paint.
  if (!isVisible() || !uncovered(this)) return {};
  QWidget* win = window();
  QBackingStore* store = win->backingStore();
  // Not painted yet at this size (the store follows the window at its
  // next paint).
  if (!store || store->size() != win->size()) return {};
  QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  const auto& image = *static_cast<const QImage*>(device);
  const qreal dpr = image.devicePixelRatio();
  const QRectF area(mapTo(win, QPointF()), QSizeF(size()));
  const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
  if (!image.rect().contains(pixels)) return {};
  QImage copy = image.copy(pixels);
  copy.setDevicePixelRatio(dpr);
  return copy;
}

bool ThemeCrossFade::capture() {
  if (motionDuration(this, duration_) == Duration::zero()) return false;
  const QWidget* win = window();
  if (!win->isVisible() || win->isMinimized()) return false;
  const auto state = QGuiApplication::applicationState();
  if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) return false;
  if (size().isEmpty()) return false;
  // Includes the overlay, so a change mid-fade starts from the blend.
  std::shared_ptr<const QPixmap> picture;
  if (QImage shown = shownPicture(); !shown.isNull()) {
    picture = std::make_shared<const QPixmap>(QPixmap::fromImage(std::move(shown)));
  } else {
    PaintGeneration::CaptureScope scope;
    picture = std::make_shared<const QPixmap>(grab());
  }
  if (picture->isNull()) return false;
  picture_ = std::move(picture);
  pictureSize_ = size();
  overlay_->setGeometry(rect());
  overlay_->show();
  overlay_->raise();
  // The old look whole until the fade starts.
  controller_.stop();
  controller_.setValue(0.0);
  overlay_->update();
  return true;
}

void ThemeCrossFade::release() {
  if (!holding_) return;
  holding_ = false;
  overlay_->setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (!picture_) return;
  controller_.forward(0.0);
  overlay_->update();
}

void ThemeCrossFade::drop() {
  picture_.reset();
  pictureSize_ = QSize();
  if (overlay_) overlay_->hide();
}

void ThemeCrossFade::resizeEvent(QResizeEvent* event) {
  SingleChildView::resizeEvent(event);
  overlay_->setGeometry(rect());
  // The old look no longer fits: release it now rather than at the end.
  if (picture_ && pictureSize_ != size()) {
    controller_.stop();
    drop();
    // Nothing hides the views any more: they all take the new look now.
    if (holding_ && watched_) watched_->settleNow();
  }
}

}  // namespace quorvex::ui
