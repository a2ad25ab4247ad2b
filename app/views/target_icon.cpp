/*
 * Shows a target's icon from inline data or a download, and falls back to a letter or a
 * placeholder glyph. In CommonTargetIcon, resolve clears the state, tries the icon text as inline
 * data, then a held download, and starts a load; bytes from each route go through showBytes, which
 * checks and stores them. Painting asks shown() which state holds and draws that. The shared
 * counter loadGeneration_ ties a load to the icon it began for, so late callbacks are ignored.
 * GroupMonogram uses the same mark and placeholder painting but loads nothing.
 */
#include "app/views/target_icon.h"

#include "app/common/common_print.h"
#include "app/net/http_client.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/icon_cache.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>

namespace quorvex::views {

namespace {

double textScaleAt(QWidget* context) {
  if (!ui::MeasureScope::maybeOf(context)) return 1.0;
  return ui::MeasureScope::of(context).textScale();
}

void paintMark(QWidget* w, QPainter& p, const QString& mark, double side, ui::Color color) {
  // The type size is a share of the side, 24.8 for a side of 40. The text scale applies on top, so
  // the mark is centred by its laid-out size and not by that figure.
  ui::TextStyle style = ui::customTextStyle(w, 600, 1.0, 0.62 * side);
  style.color = color;
  const auto font = ui::EmojiFont::of(w);
  ui::TextPainter painter(ui::emojiRunsOf(mark, style, font.get()), 1, textScaleAt(w));
  painter.layout();
  const QSizeF s = painter.size();
  painter.paint(&p, QPointF((side - s.width()) / 2, (side - s.height()) / 2));
}

void paintPlaceholder(QWidget* w, QPainter& p, double side) {
  const auto scheme = ui::colorScheme(w);
  const ui::Color tone = ui::Color::lerp(scheme->surface, scheme->onSurfaceVariant, 0.5);
  // A side of 40 gives a glyph of 28 with a margin of 6 all round. save and restore keep that
  // shift from leaking into the caller's painter.
  const double glyph = 0.7 * side;
  p.save();
  p.translate((side - glyph) / 2, (side - glyph) / 2);
  ui::GlyphPainter(imagePlaceholderGlyph(), 0, tone).paint(p, QSizeF(glyph, glyph));
  p.restore();
}

// Reads an address for a view: each buffer to `onBytes`, then `onDone`
// with whether any came. The callbacks are the view's guarded ones.
Task<void> readIconFor(std::string address, std::function<void(const QByteArray&)> onBytes,
                       std::function<void()> onDone) {
  // The parameters are held by value because the coroutine can still be waiting after its caller's
  // locals are gone.
  try {
    co_await loadRemoteIcon(address, onBytes);
  } catch (const TaskCancelled&) {
    // Cancellation passes straight through: it is not logged as a failed read and onDone is not
    // called.
    throw;
  } catch (const std::exception& e) {
    commonPrint().log("Failed to read icon " + loggableIconAddress(address) + ": " + redactedUrlsIn(e.what()));
  }
  // Reached after a logged failure as well, so a view that got no bytes can leave its loading
  // state.
  onDone();
}

}  // namespace

QString groupMonogramMark(const QString& name) {
  if (name.isEmpty()) return {};
  static const QRegularExpression kLetterOrDigit(QStringLiteral("[\\p{L}\\p{N}]"));
  const auto m = kLetterOrDigit.match(name);
  // The first letter or digit wins wherever it stands, so "- hk 01" gives "H".
  if (m.hasMatch()) return m.captured(0).toUpper();
  // A name of symbols alone gives its first grapheme, so a surrogate pair is not split. If no
  // boundary is found, one code unit is taken.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  return name.left(end > 0 ? end : 1);
}

const ui::GlyphPtr& imagePlaceholderGlyph() {
  static const ui::GlyphPtr glyph = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::box(ui::GlyphRole::body, 3.0, 6.4, 17.6, 21.0, 2.6),
       ui::polyline(ui::GlyphRole::line, {{6.4, 3.0}, {21.0, 3.0, 2.6}, {21.0, 17.6}}),
       ui::polyline(ui::GlyphRole::detail, {{3.0, 17.2}, {7.8, 12.4, 0.8}, {12.2, 16.8, 0.8}, {14.0, 15.0, 0.8}, {17.6, 18.6}}),
       ui::circle(ui::GlyphRole::detail, 13.4, 10.6, 1.4, true)},
      false});
  return glyph;
}

double ambientIconSize(QWidget* context) { return ui::iconThemeOf(context).size; }

// ---- GroupMonogram -----------------------------------------------------------------------

GroupMonogram::GroupMonogram(QString name, QWidget* parent) : ui::View(parent), mark_(groupMonogramMark(name)) {}

void GroupMonogram::setName(QString name) {
  QString mark = groupMonogramMark(name);
  // The marks are compared, not the names: going from "Hong" to "Hub" keeps "H" and needs no
  // repaint.
  if (mark == mark_) return;
  mark_ = std::move(mark);
  update();
}

QSizeF GroupMonogram::measure(const ui::BoxConstraints& c) const {
  const double side = ambientIconSize(const_cast<GroupMonogram*>(this));
  return QSizeF(c.constrainWidth(side), c.constrainHeight(side));
}

void GroupMonogram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  if (mark_.isEmpty()) {
    paintPlaceholder(this, p, side);
  } else {
    paintMark(this, p, mark_, side, ui::iconThemeOf(this).color);
  }
}

// ---- CommonTargetIcon ----------------------------------------------------------------------

CommonTargetIcon::CommonTargetIcon(QString icon, QString name, QWidget* parent)
    : ui::View(parent), icon_(std::move(icon)), name_(std::move(name)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resolve();
}

// A load may outlast the view, and its callbacks hold a plain this. The new count marks them stale
// before the members go.
CommonTargetIcon::~CommonTargetIcon() { ++*loadGeneration_; }

void CommonTargetIcon::setIcon(QString icon, QString name) {
  const bool sameIcon = icon == icon_;
  name_ = std::move(name);
  // A new name alone keeps the loaded picture and just repaints, as the name matters only for the
  // monogram.
  if (!sameIcon) {
    icon_ = std::move(icon);
    resolve();
  }
  update();
}

void CommonTargetIcon::setColor(std::optional<ui::Color> color) {
  if (color == color_) return;
  color_ = color;
  // The colour is written into the SVG source when the renderer is made, so a new colour needs a
  // new renderer, built at the next paint. Raster images ignore the colour.
  if (svg_) renderer_.reset();
  update();
}

void CommonTargetIcon::setIconSize(std::optional<double> size) {
  size_ = size;
  updateGeometry();
  update();
}

void CommonTargetIcon::dependenciesChanged() {
  if (svg_ && !color_) renderer_.reset();
  ui::View::dependenciesChanged();
}

CommonTargetIcon::Shown CommonTargetIcon::shown() const {
  if (!bytes_.isEmpty()) {
    if (svg_) return Shown::svg;
    if (!image_.isNull()) return Shown::raster;
  }
  // Inline data that could not be shown ends here too, since remote_ is false for it. What remains
  // is an address still being read, which paints as blank.
  if (icon_.isEmpty() || finishedWithout_ || !remote_) return name_.isEmpty() ? Shown::placeholder : Shown::monogram;
  return Shown::loading;
}

void CommonTargetIcon::resolve() {
  // Counting up first makes callbacks from the previous icon's load stale, so they cannot fill the
  // state cleared below.
  ++*loadGeneration_;
  bytes_.clear();
  image_ = QImage();
  renderer_.reset();
  svg_ = false;
  remote_ = false;
  finishedWithout_ = false;
  if (icon_.isEmpty()) return;
  const std::string text = icon_.toStdString();
  if (auto decoded = decodeIcon(text); decoded && !decoded->isEmpty()) {
    // Inline data names its type at the front; rfind from position 0 tests only that prefix.
    // Nothing is left to download, so resolve stops here.
    showBytes(*decoded, text.rfind("data:image/svg+xml", 0) == 0, false);
    return;
  }
  remote_ = true;
  // A held download shows in the first frame; the file is read again anyway.
  if (auto held = remoteIcons().read(text); held && *held) showBytes(**held, isSvgIcon(text), true);
  startLoad();
}

void CommonTargetIcon::startLoad() {
  const std::string address = icon_.toStdString();
  // Held weakly so that the load does not keep the counter alive; once the view is gone the lock
  // fails and live() is false.
  std::weak_ptr<int> generation = loadGeneration_;
  const int mine = *loadGeneration_;
  // The generation goes with the icon: a load of a gone or replaced icon
  // shows nothing.
  auto live = [generation, mine] {
    auto g = generation.lock();
    return g && *g == mine;
  };
  auto onBytes = [this, live, address](const QByteArray& bytes) {
    if (!live()) return;
    showBytes(bytes, isSvgIcon(address), true);
  };
  auto onDone = [this, live] {
    if (!live()) return;
    // Bytes already on show stay, even if the new read failed. Only a load that leaves nothing
    // switches to the fallback.
    if (bytes_.isEmpty()) {
      finishedWithout_ = true;
      update();
    }
  };
  detach(readIconFor(address, onBytes, onDone));
}

void CommonTargetIcon::showBytes(const QByteArray& bytes, bool svg, bool remote) {
  if (bytes.isEmpty()) return;
  svg_ = svg;
  // Set before the checks because dropBytes reads remote_ to decide whether the held download must
  // go.
  remote_ = remote;
  if (svg) {
    if (!isSafeSvg(bytes)) {
      dropBytes();
      return;
    }
    bytes_ = bytes;
    renderer_.reset();
  } else {
    // The last picture stays until the new one has decoded.
    QImage image = decodeIconImage(bytes);
    if (image.isNull()) {
      dropBytes();
      return;
    }
    bytes_ = bytes;
    image_ = std::move(image);
  }
  update();
}

void CommonTargetIcon::dropBytes() {
  // Undecodable: the next showing reads it again.
  if (remote_) remoteIcons().remove(icon_.toStdString());
  bytes_.clear();
  image_ = QImage();
  renderer_.reset();
  // remote_ may still be true here, so this flag is what moves shown() from loading to the
  // monogram or placeholder.
  finishedWithout_ = true;
  update();
}

double CommonTargetIcon::side() const {
  return size_.value_or(ambientIconSize(const_cast<CommonTargetIcon*>(this)));
}

ui::Color CommonTargetIcon::colorNow() const {
  return color_.value_or(ui::iconThemeOf(const_cast<CommonTargetIcon*>(this)).color);
}

QSizeF CommonTargetIcon::measure(const ui::BoxConstraints& c) const {
  const double s = side();
  return QSizeF(c.constrainWidth(s), c.constrainHeight(s));
}

void CommonTargetIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double s = std::min<double>(width(), height());
  const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
  switch (shown()) {
    case Shown::svg: {
      if (!renderer_) {
        renderer_ = std::make_unique<QSvgRenderer>(svgWithCurrentColor(bytes_, colorNow()));
        if (!renderer_->isValid()) {
          // dropBytes has also reset the renderer, so painting must stop; the update it requests
          // draws the fallback.
          dropBytes();
          return;
        }
      }
      QSizeF size = renderer_->defaultSize();
      // A drawing with no size of its own is treated as a square that fills the box.
      if (size.isEmpty()) size = QSizeF(s, s);
      size.scale(box.size(), Qt::KeepAspectRatio);
      renderer_->render(&p, QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size));
      return;
    }
    case Shown::raster: {
      QSizeF size = image_.size();
      // Scaled to fit, then centred: a 200 by 100 image in a box of 40 becomes 40 by 20, with 10
      // free above and below.
      size.scale(box.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image_);
      return;
    }
    case Shown::loading: return;
    case Shown::monogram: {
      const QString mark = groupMonogramMark(name_);
      p.translate(box.topLeft());
      if (mark.isEmpty()) paintPlaceholder(this, p, s);
      else paintMark(this, p, mark, s, colorNow());
      return;
    }
    case Shown::placeholder:
      p.translate(box.topLeft());
      paintPlaceholder(this, p, s);
      return;
  }
}

}  // namespace quorvex::views
