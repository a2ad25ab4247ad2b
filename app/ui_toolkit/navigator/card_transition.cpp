/*
 * Shows a route's page as a moving card. The listeners on the sources all lead to sync(), which
 * reads them into one frame, stores it in frame_, and from it picks between live page and grabbed
 * image, places the page and sets the dim layer. Painting of card and dim layer uses the stored
 * frame and image and does not read the sources, so a changed source reaches the screen through
 * sync().
 */
#include "app/ui_toolkit/navigator/card_transition.h"

#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quorvex::ui {

class CardTransition::Dim : public QWidget {
 public:
  explicit Dim(CardTransition* owner) : QWidget(owner), owner_(owner) {
    // Lets presses reach the page beneath while the dim layer covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(owner_->frame_.dimAlpha)));
  }

 private:
  CardTransition* owner_;
};

CardTransition::CardTransition(QWidget* parent, CardTransitionSources sources)
    : QWidget(parent), sources_(std::move(sources)), dim_(new Dim(this)) {
  dim_->hide();
  listen();
}

CardTransition::~CardTransition() {
  // The list holds plain pointers, so the listenables must still exist here; sources_ itself keeps
  // the shared overdrag alive until after this body.
  for (auto [l, id] : listeners_) l->removeListener(id);
  if (sources_.animation) sources_.animation->removeStatusListener(statusA_);
  if (sources_.secondary) sources_.secondary->removeStatusListener(statusB_);
}

void CardTransition::listen() {
  auto add = [this](Listenable* l) {
    if (l) listeners_.emplace_back(l, l->addListener([this] { sync(); }, this));
  };
  add(sources_.animation);
  add(sources_.secondary);
  add(sources_.overdrag.get());
  add(sources_.coveringOverdrag);
  add(sources_.recedes);
  add(sources_.captureAllowed);
  // The frame is computed from the status as well as the value, so a change of status has to lead
  // to sync() too.
  if (sources_.animation) statusA_ = sources_.animation->addStatusListener([this](AnimationStatus) { sync(); }, this);
  if (sources_.secondary) statusB_ = sources_.secondary->addStatusListener([this](AnimationStatus) { sync(); }, this);
}

void CardTransition::setChild(QWidget* child) {
  child_.set(child);
  // Keeps the dim layer above a page that was put in after it.
  dim_->raise();
  sync();
}

void CardTransition::setRadius(const CornerRadii& radius) {
  if (radius_ == radius) return;
  radius_ = radius;
  update();
}

void CardTransition::setSettledFill(QColor fill) {
  if (settledFill_ == fill) return;
  settledFill_ = fill;
  update();
}

CardTransitionInput CardTransition::input() const {
  CardTransitionInput in;
  if (sources_.animation) {
    in.animation = sources_.animation->value();
    in.animationStatus = sources_.animation->status();
  }
  if (sources_.secondary) {
    in.secondary = sources_.secondary->value();
    in.secondaryStatus = sources_.secondary->status();
  }
  in.overdrag = sources_.overdrag ? sources_.overdrag->value() : 0.0;
  in.coveringOverdrag = sources_.coveringOverdrag ? sources_.coveringOverdrag->value() : 0.0;
  in.recedes = sources_.recedes && sources_.recedes->value();
  in.size = QSizeF(size());
  in.devicePixelRatio = devicePixelRatioF();
  in.rightToLeft = layoutDirection() == Qt::RightToLeft;
  in.radius = radius_;
  in.shadow = !Theme::peek(this)->colorScheme()->isDark();
  return in;
}

void CardTransition::sync() {
  // Grabbing sends pending resize events, which sync again.
  if (syncing_) return;
  // Must be set before the grab below: the resize it causes reenters sync(), which would otherwise
  // start a second grab inside the first.
  syncing_ = true;
  frame_ = frame();
  // Comes down to: moving, and either capture is allowed or the frame is scaled. A scaled page is
  // drawn from its image even where the rule forbids capture.
  const bool captureWanted =
      (sources_.captureAllowed && sources_.captureAllowed->value() && frame_.moving) || (frame_.moving && frame_.scaled);
  if (captureWanted && snapshot_.isNull() && child_ && width() > 0 && height() > 0) {
    // The page is grabbed at full size and before it is hidden below. The image is then kept for
    // as long as capture is wanted, so later ticks only redraw it.
    child_->setGeometry(rect());
    snapshot_ = child_->grab();
  } else if (!captureWanted) {
    snapshot_ = QPixmap();
  }
  if (child_) {
    child_->setVisible(snapshot_.isNull());
    // The live page is moved by whole pixels, so a card at 10.6 puts it at 11; at rest it goes
    // back to the origin.
    const QPoint at = frame_.moving ? QPoint(static_cast<int>(std::lround(frame_.card.left())),
                                             static_cast<int>(std::lround(frame_.card.top())))
                                    : QPoint(0, 0);
    if (child_->geometry() != QRect(at, size())) child_->setGeometry(QRect(at, size()));
  }
  dim_->setGeometry(rect());
  dim_->setVisible(frame_.dimAlpha > 0.0);
  if (dim_->isVisible()) dim_->update();
  update();
  syncing_ = false;
}

void CardTransition::resizeEvent(QResizeEvent*) {
  // The old image has the old size; dropping it makes sync() grab a new one if it is still wanted.
  snapshot_ = QPixmap();
  sync();
}

void CardTransition::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) sync();
  QWidget::changeEvent(event);
}

void CardTransition::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorScheme& scheme = *Theme::peek(this)->colorScheme();
  const QRectF own(rect());
  // At rest the live page covers the widget by itself, so just the settled fill is painted; the
  // default transparent one paints nothing.
  if (!frame_.moving) {
    if (settledFill_.alpha() > 0) p.fillRect(own, settledFill_);
    return;
  }
  const QColor surface = colorOf(SurfaceLevel::page, scheme).toQColor();
  if (frame_.uncovered == UncoveredFill::surface) {
    p.fillRect(own, surface);
  } else if (frame_.uncovered == UncoveredFill::backdrop) {
    for (const QRectF& r : besideCardRects(own, frame_.card, radius_))
      p.fillRect(r, scheme.surfaceContainerLowest.toQColor());
  }
  if (frame_.shadowStrip) {
    const QRectF s = *frame_.shadowStrip;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double x = rtl ? s.left() : s.right();
    QLinearGradient g(QPointF(x, 0), QPointF(rtl ? x + kCardShadowWidth : x - kCardShadowWidth, 0));
    const auto& colors = cardShadowColors();
    // The first five colours stand at 0, 1/6, 2/6, 3/6 and 4/6 and the last at 1, so the final
    // blend is twice as wide as the others.
    for (int i = 0; i < 6; ++i) g.setColorAt(i == 5 ? 1.0 : i / 6.0, colors[static_cast<std::size_t>(i)]);
    p.fillRect(s, g);
  }
  p.save();
  if (frame_.clipped) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedSuperellipsePath(frame_.card, radius_));
  }
  p.fillRect(frame_.card, surface);
  if (!snapshot_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, frame_.scaled);
    p.drawPixmap(frame_.card, snapshot_, QRectF(snapshot_.rect()));
  }
  p.restore();
}

}  // namespace quorvex::ui
