#include "app/views/error_banner.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/null_status_illustration.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

namespace {

constexpr double kBannerRadius = 24;

// Half the text scale's excess, never below the base size.
double bannerScaleOf(QWidget* context) { return std::max(1.0, ui::adaptiveScaleOf(context)); }

}  // namespace

// --- the banner --------------------------------------------------------------------

ErrorBannerBody::ErrorBannerBody(QString text, QWidget* parent)
    : ui::View(parent),
      icon_(new ui::GlyphIcon(errorSignGlyph(), this)),
      label_(new ui::StyledText(std::move(text), std::nullopt, std::nullopt, this)),
      labelStyle_(new ui::DefaultTextStyle(label_, ui::TextStyle{})) {
  restyle();
}

void ErrorBannerBody::setText(QString text) {
  label_->setText(std::move(text));
  updateGeometry();
  resizeEvent(nullptr);
}

double ErrorBannerBody::topMargin() const { return 24 * bannerScaleOf(const_cast<ErrorBannerBody*>(this)); }
double ErrorBannerBody::glyphSize() const { return 20 * bannerScaleOf(const_cast<ErrorBannerBody*>(this)); }
ui::Color ErrorBannerBody::fill() const { return ui::colorScheme(const_cast<ErrorBannerBody*>(this))->errorContainer; }
ui::Color ErrorBannerBody::content() const {
  return ui::colorScheme(const_cast<ErrorBannerBody*>(this))->onErrorContainer;
}

double ErrorBannerBody::textHeight(double width) const {
  const double textWidth = std::max(0.0, width - 2 * kPadding - glyphSize() - kGap);
  return ui::measureWidget(label_, ui::BoxConstraints{0, textWidth, 0, ui::BoxConstraints::kInfinity}).height();
}

QSizeF ErrorBannerBody::measure(const ui::BoxConstraints& constraints) const {
  const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : 400;
  const double inner = std::max(glyphSize(), textHeight(width));
  return constraints.constrain(QSizeF(width, topMargin() + 2 * kPadding + inner + kBottomMargin));
}

QRectF ErrorBannerBody::fillRect() const {
  return QRectF(0, topMargin(), width(), std::max(0.0, height() - topMargin() - kBottomMargin));
}

void ErrorBannerBody::resizeEvent(QResizeEvent*) {
  const QRectF inner = fillRect().marginsRemoved(QMarginsF(kPadding, kPadding, kPadding, kPadding));
  const double g = glyphSize();
  // The row is aligned to the top: the sign stays beside the first line.
  icon_->setGeometry(QRectF(inner.left(), inner.top(), g, g).toRect());
  const double textLeft = inner.left() + g + kGap;
  const double textWidth = std::max(0.0, inner.right() - textLeft);
  label_->setGeometry(QRectF(textLeft, inner.top(), textWidth, textHeight(width())).toAlignedRect());
}

void ErrorBannerBody::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(ui::roundedSuperellipsePath(fillRect(), ui::AppRadius::all(kBannerRadius)), fill().toQColor());
}

void ErrorBannerBody::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

void ErrorBannerBody::restyle() {
  const ui::Color c = content();
  icon_->setIconSize(glyphSize());
  icon_->setColor(c);
  ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
  style.color = c;
  labelStyle_->setValue(std::make_shared<const ui::TextStyle>(style));
  updateGeometry();
  update();
}

// --- the animated box -----------------------------------------------------------------

ErrorBanner::ErrorBanner(std::optional<QString> message, QWidget* parent)
    : ui::View(parent), message_(std::move(message)), size_(this, {.value = 1.0, .duration = kResize}) {
  if (message_) body_ = new ErrorBannerBody(*message_, this);
  size_.addListener(
      [this] {
        updateGeometry();
        place();
      },
      this);
}

ErrorBanner::~ErrorBanner() = default;

void ErrorBanner::setMessage(std::optional<QString> message) {
  if (message == message_) return;
  const double w = width();
  from_ = shownHeight(w);
  const bool had = message_.has_value();
  message_ = std::move(message);
  if (message_) {
    if (body_) {
      body_->setText(*message_);
    } else {
      body_ = new ErrorBannerBody(*message_, this);
      body_->show();
    }
  } else if (had) {
    delete body_;
    body_ = nullptr;
  }
  // A fixed duration: reduced motion does not shorten it.
  size_.setDuration(kResize);
  size_.forward(0.0);
  updateGeometry();
  place();
}

double ErrorBanner::restingHeight(double width) const {
  if (!body_) return 0;
  return ui::measureWidget(body_, ui::BoxConstraints{width, width, 0, ui::BoxConstraints::kInfinity}).height();
}

double ErrorBanner::shownHeight(double width) const {
  const double to = restingHeight(width);
  if (!size_.isAnimating() && size_.value() >= 1.0) return to;
  const double t = std::clamp(size_.value(), 0.0, 1.0);
  return from_ + (to - from_) * t;
}

QSizeF ErrorBanner::measure(const ui::BoxConstraints& constraints) const {
  // Full width; asked without a bound, the width it has (or a plain one).
  const double own = width() > 0 ? double(width()) : 400.0;
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : std::max(constraints.minWidth, own);
  return constraints.constrain(QSizeF(w, shownHeight(w)));
}

int ErrorBanner::heightForWidth(int width) const { return static_cast<int>(std::ceil(shownHeight(width))); }

void ErrorBanner::layoutChildren() { place(); }

bool ErrorBanner::event(QEvent* event) {
  const bool taken = ui::View::event(event);
  // Qt tells only the widget whose parent changed; what it was built of
  // inherits its scopes too.
  if (event->type() == QEvent::ParentChange) ui::notifyDescendants(this);
  return taken;
}

void ErrorBanner::dependenciesChanged() {
  updateGeometry();
  place();
  ui::View::dependenciesChanged();
}

void ErrorBanner::place() {
  if (!body_) return;
  // Aligned to the top centre at its full height; the box clips the rest.
  const double h = restingHeight(width());
  body_->setGeometry(QRectF(0, 0, width(), h).toAlignedRect());
}

}  // namespace quorvex::views
