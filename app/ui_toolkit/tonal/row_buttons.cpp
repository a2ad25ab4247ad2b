/*
 * Two list buttons wrap a card and an icon button and add fixed spacing around them. Sizes are
 * asked for in measure and dealt out again when a view is laid out, and both steps have to use the
 * same margins, or the content would not fit the size it asked for. The card's row hands the
 * trailing view its own width first and leaves the rest to the title.
 */
#include "app/ui_toolkit/tonal/row_buttons.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"

#include <algorithm>

namespace quorvex::ui {
namespace {

constexpr double kMoreOuterX = 16, kMoreOuterY = 4;
constexpr double kMoreInnerX = 16, kMoreMinPadY = 10, kMoreMinHeight = 56, kMoreGap = 16;

// The card's content: title on the start side, trailing on the end side,
// both centred vertically.
class MoreActionRow : public View {
 public:
  MoreActionRow(StyledText* title, QWidget* trailing, QWidget* parent)
      : View(parent), title_(title), trailing_(trailing) {
    title_->setParent(this);
    trailing_->setParent(this);
    // Qt applies this to the children too, so a press on the title or the trailing view reaches
    // the card, and a control passed as trailing gets no mouse events of its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const BoxConstraints& c) const override {
    const QSizeF t = measureWidget(trailing_, BoxConstraints{}.loosen());
    // The title gets what is left: 300 wide with an 18 wide trailing view gives 300 - 32 - 18 - 16
    // = 234. The floor at 0 keeps a narrow row from asking for a negative width.
    const double maxTitle = std::max(0.0, c.maxWidth - 2 * kMoreInnerX - t.width() - kMoreGap);
    const QSizeF l = measureWidget(title_, BoxConstraints{0, maxTitle, 0, BoxConstraints::kInfinity});
    // A 20 high title needs 20 + 20 = 40 and is raised to 56; a 44 high one gives 64.
    const double h = std::max(kMoreMinHeight, std::max(l.height(), t.height()) + 2 * kMoreMinPadY);
    return c.constrain(QSizeF(2 * kMoreInnerX + l.width() + kMoreGap + t.width(), h));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QSizeF t = measureWidget(trailing_, BoxConstraints{}.loosen());
    const double maxTitle = std::max(0.0, width() - 2 * kMoreInnerX - t.width() - kMoreGap);
    const QSizeF l = measureWidget(title_, BoxConstraints{0, maxTitle, 0, BoxConstraints::kInfinity});
    QRectF titleRect(kMoreInnerX, (height() - l.height()) / 2, maxTitle, l.height());
    QRectF trailRect(width() - kMoreInnerX - t.width(), (height() - t.height()) / 2, t.width(), t.height());
    // The same two boxes, mirrored. At 300 wide with an 18 wide trailing view, the title moves
    // from 16..250 to 50..284 and the trailing view from 266..284 to 16..34.
    if (layoutDirection() == Qt::RightToLeft) {
      titleRect.moveRight(width() - kMoreInnerX);
      trailRect.moveLeft(kMoreInnerX);
    }
    title_->setGeometry(titleRect.toRect());
    trailing_->setGeometry(trailRect.toRect());
  }

 private:
  StyledText* title_;
  QWidget* trailing_;
};

}  // namespace

MoreActionButton::MoreActionButton(QString label, std::function<void()> onPressed, QWidget* trailing, QWidget* parent)
    : View(parent) {
  title_ = new StyledText(std::move(label), std::nullopt, 1);
  if (!trailing) {
    chevron_ = new GlyphIcon(Glyphs::chevronRight());
    chevron_->setIconSize(18);
    trailing = chevron_;
  }
  trailing_ = trailing;
  auto* row = new MoreActionRow(title_, trailing_, nullptr);
  card_ = new Card(row, CardArgs{.onPressed = std::move(onPressed), .padding = QMarginsF(), .radius = 24.0}, this);
  // A full-width row: the card takes the width it is given.
  card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  card_->setChildFills(true);
}

QSizeF MoreActionButton::measure(const BoxConstraints& c) const {
  // The margins are taken off before the card is measured and put back after, so a 56 high card
  // gives a 64 high button if the constraints allow it.
  const QMarginsF m(kMoreOuterX, kMoreOuterY, kMoreOuterX, kMoreOuterY);
  const QSizeF inner = measureWidget(card_, c.deflate(m));
  return c.constrain(inner.grownBy(m));
}

void MoreActionButton::layoutChildren() {
  card_->setGeometry(QRectF(QPointF(0, 0), QSizeF(size()))
                         .adjusted(kMoreOuterX, kMoreOuterY, -kMoreOuterX, -kMoreOuterY)
                         .toRect());
}

const GlyphPtr& detailEditGlyph() {
  // Built on the first call and shared by later ones, so the returned reference stays valid
  // between calls.
  static const GlyphPtr g = std::make_shared<const Glyph>(Glyph{
      {polyline(GlyphRole::body,
                {{4, 20, 1}, {8.75, 18.75, 1}, {20.25, 7.25, 1.5}, {16.75, 3.75, 1.5}, {5.25, 15.25, 1}}, true),
       polyline(GlyphRole::detail, {{13.25, 7.25}, {16.75, 10.75}})},
      false});
  return g;
}

DetailButton::DetailButton(GlyphPtr glyph, QString tooltip, std::function<void()> onPressed, QWidget* parent)
    : View(parent) {
  button_ = new IconButton(new GlyphIcon(std::move(glyph)),
                           IconButtonArgs{.onPressed = std::move(onPressed), .tooltip = std::move(tooltip)}, this);
}

QSizeF DetailButton::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(kSide, kSide)); }

void DetailButton::layoutChildren() {
  // The button keeps its own size in the middle: 40 wide in 48 leaves 4 on each side.
  const QSizeF s = measureWidget(button_, BoxConstraints::loose(QSizeF(size())));
  button_->setGeometry(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s).toRect());
}

}  // namespace quorvex::ui
