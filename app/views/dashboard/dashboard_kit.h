// The dashboard's card kit: the card frame and its header, inner blocks,
// status chips, shape badges, capped rows, fitting text and the faded list
// end. Sizes that follow the density read the nearest DashboardDensityScope.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"
#include "app/views/dashboard/dashboard_density.h"

#include <QColor>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quorvex::ui {
class DefaultTextStyle;
class TextPainter;
struct TextRun;
class PressRegion;
class StyledText;
class GlyphIcon;
namespace shapes {
class RoundedPolygon;
}
}  // namespace quorvex::ui

namespace quorvex::views {

class DashboardFlex;

// A text laid out again only when its runs (texts and styles, colours
// among them), line count, text scale or width differ from the last ask:
// the cards repaint their texts on every frame of a resize.
class DashboardKeptText {
 public:
  DashboardKeptText();
  ~DashboardKeptText();
  DashboardKeptText(const DashboardKeptText&) = delete;
  DashboardKeptText& operator=(const DashboardKeptText&) = delete;
  // Laid out with `width` as its bound (none by default).
  const ui::TextPainter& laid(std::vector<ui::TextRun> runs, int maxLines, double textScale,
                              std::optional<double> width = std::nullopt);
  // How often an ask laid the text out.
  int layouts() const { return layouts_; }

 private:
  struct Key;
  std::unique_ptr<Key> key_;
  std::unique_ptr<ui::TextPainter> painter_;
  int layouts_ = 0;
};

// ---- card -----------------------------------------------------------------------

struct DashboardCardArgs {
  // None: the density's card padding.
  std::optional<QMarginsF> padding{};
  std::function<void()> onTap{};
  QString semanticLabel{};
  ui::BorderSide border = ui::BorderSide::none();
  bool clip = false;
};

// The card: its child inside the padding on the card colour in the
// density's rounded shape. Its shadows are painted by the view that holds
// it (paintDashboardCardShadows), since a widget cannot paint outside
// itself.
class DashboardCard : public ui::View {
 public:
  explicit DashboardCard(QWidget* child, DashboardCardArgs args = {}, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  bool tappable() const { return static_cast<bool>(args_.onTap); }
  ui::PressRegion* press() const { return press_; }
  double radius();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  QMarginsF padding() const;
  DashboardCardArgs args_;
  QWidget* child_;
  ui::PressRegion* press_ = nullptr;
  QWidget* padded_ = nullptr;
  QWidget* box_ = nullptr;
  QWidget* overlay_ = nullptr;
  // The shape for the last size and radius: a card under a live table is
  // repainted with every poll.
  QSizeF pathSize_;
  double pathRadius_ = -1;
  QPainterPath path_;
};

// Paints the e1 shadows of every visible DashboardCard child of `host`.
void paintDashboardCardShadows(QWidget* host, QPainter& painter);

// ---- header and small pieces -------------------------------------------------------

// A row that gives the trailing view at most `share` of the width after the
// gap and the leading view what is left.
class DashboardCappedRow : public ui::View {
 public:
  DashboardCappedRow(QWidget* leading, QWidget* trailing, double share = 0.5, double gap = 8, QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // The trailing view's width within a row `width` wide.
  static double trailingWidth(double natural, double width, double share, double gap);

 protected:
  void layoutChildren() override { relayout(); }

 private:
  void relayout();
  QWidget* leading_;
  QWidget* trailing_;
  double share_;
  double gap_;
};

struct DashboardCardHeaderArgs {
  ui::GlyphPtr glyph{};
  QString title{};
  std::vector<QWidget*> afterTitle{};
  std::vector<QWidget*> trailing{};
  bool chevron = false;
};

class DashboardCardHeader : public ui::View {
 public:
  explicit DashboardCardHeader(DashboardCardHeaderArgs args, QWidget* parent = nullptr);
  ui::StyledText* titleText() const { return title_; }
  DashboardCappedRow* capped() const { return capped_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void restyle();
  // The title's type shrinks (to 75 % at the least); a title still cut
  // then takes two lines broken at a space, and the header grows to them.
  void fitTitle();
  double titleScale_ = 1;
  bool titleWraps_ = false;
  double titleAvailable_ = 0;
  DashboardCardHeaderArgs args_;
  ui::DefaultTextStyle* titleStyle_ = nullptr;
  ui::GlyphIcon* icon_;
  ui::GlyphIcon* chevron_ = nullptr;
  ui::StyledText* title_;
  DashboardFlex* rest_;
  DashboardCappedRow* capped_ = nullptr;
  QWidget* body_;
};

// A 32 x 32 icon button with an 18 glyph in on-surface-variant; disabled
// without a press callback.
QWidget* makeDashboardIconButton(ui::GlyphPtr glyph, const QString& tooltip, std::function<void()> onPressed);

struct DashboardBlockArgs {
  double radius = 20;
  std::optional<ui::Color> color{};
  QMarginsF padding{};
  std::function<void()> onTap{};
  QString semanticLabel{};
};

// An inner panel of a card. With a tap it takes the keys and draws the
// focus ring inside its outline while they move the focus.
class DashboardBlock : public ui::View {
 public:
  DashboardBlock(QWidget* child, DashboardBlockArgs args, QWidget* parent = nullptr);
  void setColor(std::optional<ui::Color> color);
  void setPadding(QMarginsF padding);
  ui::PressRegion* press() const { return press_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DashboardBlockArgs args_;
  QWidget* child_;
  ui::PressRegion* press_ = nullptr;
  QWidget* padded_ = nullptr;
  QWidget* box_ = nullptr;
};

enum class DashboardChipTone { idle, ok, warn };

class DashboardChip : public ui::View {
 public:
  DashboardChip(QString text, DashboardChipTone tone, bool dot = false, bool large = false, QWidget* parent = nullptr);
  void set(QString text, DashboardChipTone tone, bool dot);
  const QString& text() const { return text_; }
  DashboardChipTone tone() const { return tone_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::TextStyle style();
  // The text in its tone's colour, as measured and as painted.
  const ui::TextPainter& laidText();
  QString text_;
  DashboardChipTone tone_;
  bool dot_;
  bool large_;
  DashboardKeptText kept_;
};

// A rounded polygon of the toolkit's catalogue at a size, turned, with an
// optional border and a centred child.
class ShapeBadge : public ui::View {
 public:
  ShapeBadge(const ui::shapes::RoundedPolygon* shape, ui::Color color, double size, QWidget* child = nullptr,
             QWidget* parent = nullptr);
  // Empties the badges' kept rasters (as ui::dropKeptFills does).
  static void dropKeptRasters();
  void setShape(const ui::shapes::RoundedPolygon* shape);
  void setColor(ui::Color color);
  void setRotation(double radians);
  void setScale(double scale);
  void setBorder(std::optional<ui::BorderSide> side);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  double rotation() const { return rotation_; }
  ui::Color color() const { return color_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const ui::shapes::RoundedPolygon* shape_;
  ui::Color color_;
  double size_;
  double rotation_ = 0;
  double scale_ = 1;
  std::optional<ui::BorderSide> border_;
  QWidget* child_ = nullptr;
  // Draws the kept pixels of this look (making them on first use); false
  // where a blit would not land as the fill does.
  bool blitCached(QPainter& painter, const QPainterPath& path, QPointF origin, QSizeF size);
  // The look of the last paints, to tell a badge that changes as it moves.
  std::array<std::uint64_t, 11> lastLook_{};
  const QPainterPath* lastPath_ = nullptr;
  int changedPaints_ = 0;
};

// Fills the shape's unit path at (0, 0)-(w, h), turned about its centre.
void paintShapePath(QPainter& painter, const QPainterPath& unitPath, QSizeF size, double rotation, ui::Color color,
                    const std::optional<ui::BorderSide>& border);

// One line of text: scaled down to 75 % at the most, cut with an ellipsis
// (and a tooltip of the whole) when even that does not fit.
// The scale (0.75..1) at which `text` in `style` fits `available`: 1 when
// it fits whole, 0.75 when even that is cut.
double dashboardFitScale(QWidget* context, const QString& text, const ui::TextStyle& style, double available);
// The scale (0.75..1) at which `text` in `style`, broken at its best space
// into two lines, holds `available`; 0 when it has no space or even 0.75
// does not hold it.
double dashboardTwoLineScale(QWidget* context, const QString& text, const ui::TextStyle& style, double available);

class DashboardFitText : public ui::View {
 public:
  DashboardFitText(QString text, ui::TextStyle style, QWidget* parent = nullptr);
  void setText(QString text);
  void setStyle(ui::TextStyle style);
  const QString& text() const { return text_; }
  // What a width shows: the scale (1 when cut) and whether it is cut.
  struct Fit {
    double scale = 1;
    bool cut = false;
  };
  static Fit fitFor(double natural, double available);
  Fit fit() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // How often the text was laid out (whole or cut).
  int layouts() const { return natural_.layouts() + cut_.layouts(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The whole text on one line.
  const ui::TextPainter& natural() const;
  double naturalWidth() const;
  QString text_;
  ui::TextStyle style_;
  mutable DashboardKeptText natural_;
  // The text cut to the width it was last painted at.
  struct Elided {
    QString text;
    ui::TextStyle style;
    double scale = 1;
    double width = 0;
    QString shown;
  };
  std::optional<Elided> elided_;
  DashboardKeptText cut_;
};

// A rounded shape filled in one colour, as QPainter::fillPath fills it. A
// table repaints its rows' stripes and badges on every poll at a few sizes:
// the fill is kept as the image it leaves on a transparent ground, shared
// by the shapes of one size, radius and colour, and blended where the shape
// goes, which leaves the pixels the fill leaves. A painter that moves it by
// a part of a device pixel, scales it, fades it, blends otherwise or does
// not antialias fills the path.
class DashboardShapeFill {
 public:
  void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
  // How often a kept image was drawn instead of the path (tests).
  int keptDraws() const { return keptDraws_; }

 private:
  QRectF rect_;
  double radius_ = 0;
  bool made_ = false;
  QPainterPath path_;
  int keptDraws_ = 0;
};

// A list shown without scrollbars whose last 44 pixels fade out. Only the
// fading strip is drawn through a pixmap: a repaint above it goes straight
// to the window, whatever the list's height.
class DashboardFadeOut : public ui::View {
 public:
  explicit DashboardFadeOut(QWidget* list, QWidget* parent = nullptr);
  // The gradient's middle stop for a height.
  static double fadeStop(double height);
  // The rows of a list `size` big drawn through the mask: the fade and,
  // above it, the rows the gradient's step table may round below opaque.
  static QRect fadeStrip(QSize size);
  // How often the strip was drawn offscreen.
  int stripRenders() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class StripEffect;
  QWidget* list_;
  StripEffect* effect_;
};

}  // namespace quorvex::views
