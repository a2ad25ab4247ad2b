// Buttons: text, filled, outlined and icon buttons enabled, hovered,
// pressed, disabled and selected, in light and dark; a tooltip box beside
// its button; a filled button focused and then given a synthetic Tab (its
// focus ring shows only after it); long labels that give way and a label
// cut short that carries its tooltip. Side by side when wide, stacked when
// narrow.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

constexpr ui::Argb kButtonsSeed = 0xFF3F5FAF;
// The same padding is taken off both sides for the inner width, starts the running y and closes
// the total height, so one change moves all three together.
constexpr double kButtonsPad = 16;
constexpr double kButtonsGap = 10;
// Both `measure` and `resizeEvent` of the page pass this threshold. If they differed, the page
// would report the height of one arrangement and place the other.
constexpr double kButtonsWideFrom = 900;

// A small glyph in the ambient icon style (a plus, a star or a heart).
class ButtonsGlyph : public ui::View {
 public:
  enum class Kind { plus, star, heart };
  explicit ButtonsGlyph(Kind kind, QWidget* parent = nullptr) : ui::View(parent), kind_(kind) {
    // The glyph sits inside a button. Without this attribute Qt would hand mouse events over the
    // glyph to the glyph and not to the button beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // An ambient style that names no size gives 24, and the constraints may still clamp the
    // square.
    const double s = style().size.value_or(24);
    return c.constrain(QSizeF(s, s));
  }

 protected:
  // The shapes are drawn in a 24 by 24 box that is scaled to the smaller side and centred. In a 48
  // by 30 view s is 30, the origin moves to (9, 0) and the scale is 1.25, so the box's middle (12,
  // 12) lands on (24, 15), the middle of the view.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::IconStyle st = style();
    const QColor c = st.color.value_or(ui::kBlack).toQColor();
    const double s = std::min(width(), height());
    p.translate((width() - s) / 2, (height() - s) / 2);
    p.scale(s / 24, s / 24);
    QPainterPath path;
    switch (kind_) {
      case Kind::plus:
        // The pen width is in box units and scales with the glyph: 2.2 becomes 1.65 at a size of
        // 18.
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        // The plus is stroked and leaves `path` empty, so it returns before the shared close and
        // fill.
        return;
      case Kind::star:
        for (int i = 0; i < 10; ++i) {
          // Ten points lie 36 degrees apart, outer ones at radius 9.5 and inner ones at 4.2. With
          // y growing downwards, i = 0 is the top tip at (12, 3) and i = 5 the lowest inner point
          // at (12, 16.7).
          const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 4.2 : 9.5;
          const QPointF pt(12 + r * std::cos(a), 12.5 + r * std::sin(a));
          if (i == 0) path.moveTo(pt); else path.lineTo(pt);
        }
        break;
      case Kind::heart:
        // The outline starts at the bottom tip, climbs the left side to the notch at (12, 7.5) and
        // returns down the right. Each right-hand point mirrors a left-hand one about x = 12 (6.5
        // and 17.5, 3 and 21), so edit them in pairs.
        path.moveTo(12, 20);
        path.cubicTo(4, 14, 3, 9, 6.5, 6);
        path.cubicTo(9, 4, 11, 5.5, 12, 7.5);
        path.cubicTo(13, 5.5, 15, 4, 17.5, 6);
        path.cubicTo(21, 9, 20, 14, 12, 20);
        break;
    }
    path.closeSubpath();
    p.fillPath(path, c);
  }
  void dependenciesChanged() override {
    // A new icon size changes what `measure` returns, while a new colour only needs a repaint. The
    // callback does not say which one changed, so both are requested.
    updateGeometry();
    update();
  }

 private:
  // The style lookup takes a non-const widget, but `measure` is const and needs it too, hence the
  // cast.
  ui::IconStyle style() const { return ui::iconStyleOf(const_cast<ButtonsGlyph*>(this)); }
  Kind kind_;
};

// A caption in a role colour of the theme.
class ButtonsCaption : public ui::View {
 public:
  ButtonsCaption(QString text, ui::AppTextStyle style, QWidget* parent) : ui::View(parent), text_(std::move(text)), style_(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    ui::TextPainter t({ui::TextRun{text_, styleNow()}}, 1);
    t.layout();
    // Rounding up keeps a fraction of a pixel from being lost: a text 41.3 wide asks for 42.
    return c.constrain(QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    ui::TextPainter t({ui::TextRun{text_, styleNow()}}, 1);
    t.layout(width());
    t.paint(&p, QPointF(0, 0));
  }

 private:
  // The style is worked out from the theme at each measure and paint and is not stored, so there
  // is no copy to refresh when the theme changes. Only the colour departs from the named text
  // style.
  ui::TextStyle styleNow() const {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle s = ui::textStyleOf(*theme, style_);
    s.color = theme->colorScheme()->onSurfaceVariant;
    return s;
  }
  QString text_;
  ui::AppTextStyle style_;
};

// The tooltip box as it shows, drawn in place (the real one is a window
// of its own, which a page picture does not hold).
class ButtonsTooltipPreview : public ui::View {
 public:
  ButtonsTooltipPreview(QString message, QWidget* parent) : ui::View(parent), message_(std::move(message)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Measures the message in the same style that `paintEvent` passes on, then lets the toolkit add
  // the box around it. The half's layout uses this size both to find the tooltip's position and to
  // set the preview's geometry.
  QSizeF boxSize() const {
    ui::TextPainter t({ui::TextRun{message_, style()}});
    t.layout();
    return ui::tooltipBoxSize(QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height())));
  }
  ui::TooltipLook look() const { return ui::tooltipLookOf(ui::Theme::peek(this)->brightness()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    ui::paintTooltipBox(p, QRectF(rect()), message_, look(), style());
  }

 private:
  ui::TextStyle style() const { return ui::tooltipTextStyle(*ui::Theme::peek(this)); }
  QString message_;
};

// Both pointers are plain references: the widgets are children of the half's body, and Qt's parent
// ownership deletes them.
struct ButtonsCell {
  QWidget* widget;
  ButtonsCaption* caption;
};

// Collects the gesture recognizers from the widget outwards, innermost first, which gives the
// route for a press made by hand. Ancestors without a detector add nothing, and the walk ends
// after the topmost widget.
std::vector<ui::GestureRecognizer*> buttonsPathOf(QWidget* w) {
  std::vector<ui::GestureRecognizer*> path;
  for (; w; w = w->parentWidget()) {
    if (const ui::GestureDetector* d = ui::GestureDetector::of(w)) {
      for (ui::GestureRecognizer* r : d->recognizers()) path.push_back(r);
    }
  }
  return path;
}

class ButtonsHalf : public ui::Surface {
 public:
  ButtonsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent), dark_(b == ui::Brightness::dark) {
    const auto scheme = ui::seededColorScheme(b, kButtonsSeed);
    theme_ = ui::ThemeData::make({.colorScheme = scheme});
    // The theme is attached before any child is made, so that a child that looks it up while being
    // built already finds this half's colours.
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    body_ = child();
    // The prefix keeps names apart between the halves, as in "dark.filled.pressed" and
    // "light.filled.pressed".
    const QString p = dark_ ? "dark." : "light.";
    title_ = new ButtonsCaption(dark_ ? "Dark · buttons" : "Light · buttons", ui::AppTextStyle::headline, body_);

    for (const auto& [kind, name] : {std::pair{ui::LabelButtonKind::text, "text"},
                                     {ui::LabelButtonKind::filled, "filled"},
                                     {ui::LabelButtonKind::outlined, "outlined"}}) {
      std::vector<ButtonsCell> row;
      for (const char* state : {"enabled", "hovered", "pressed", "disabled"}) {
        const bool off = QString(state) == "disabled";
        // The state at the end of the name does real work: `stage` picks the buttons to hover or
        // press by the suffixes ".hovered" and ".pressed". Rename one and the button stays in its
        // resting look.
        row.push_back(cell(label(kind, "Button", nullptr, !off, p + name + "." + state), state));
      }
      row.push_back(cell(label(kind, "Add", new ButtonsGlyph(ButtonsGlyph::Kind::plus), true, p + name + ".icon"), "with icon"));
      rows_.push_back({new ButtonsCaption(QString(name) + " button", ui::AppTextStyle::footnote, body_), row});
    }
    std::vector<ButtonsCell> icons;
    for (const char* state : {"enabled", "hovered", "pressed", "disabled", "selected"}) {
      const bool off = QString(state) == "disabled";
      icons.push_back(cell(icon(false, QString(state) == "selected", !off, p + "icon." + state), state));
    }
    icons.push_back(cell(icon(true, false, true, p + "icon.filled"), "filled"));
    icons.push_back(cell(icon(true, true, true, p + "icon.filledSelected"), "filled, selected"));
    icons.push_back(cell(icon(true, false, false, p + "icon.filledDisabled"), "filled, disabled"));
    rows_.push_back({new ButtonsCaption("icon button", ui::AppTextStyle::footnote, body_), icons});

    // Focus: given by code first (no ring), then a synthetic Tab.
    focused_ = label(ui::LabelButtonKind::filled, "Focused", nullptr, true, p + "filled.focused");
    focusedOutlined_ = label(ui::LabelButtonKind::outlined, "Focused", nullptr, true, p + "outlined.focused");
    tooltipButton_ = new ui::IconButton(new ButtonsGlyph(ButtonsGlyph::Kind::heart),
                                        {.onPressed = [] {}, .tooltip = QString("Add to favourites")}, body_);
    tooltipButton_->setObjectName(p + "icon.tooltip");
    // The preview holds its own copy of the message and is not tied to the button's tooltip, so
    // the two strings have to be changed together.
    preview_ = new ButtonsTooltipPreview("Add to favourites", body_);
    preview_->setObjectName(p + "tooltipBox");
    rows_.push_back({new ButtonsCaption("focus after Tab · tooltip", ui::AppTextStyle::footnote, body_),
                     {cell(focused_, "filled"), cell(focusedOutlined_, "outlined"), cell(tooltipButton_, "tooltip")}});

    // Long texts: the label gives way inside the button; a cut label carries
    // its whole text as a tooltip.
    longButton_ = label(ui::LabelButtonKind::filled, "Einstellungen für die Verbindungsüberprüfung speichern",
                        new ButtonsGlyph(ButtonsGlyph::Kind::plus), true, p + "filled.long");
    longLabel_ = new ui::TooltipLabel("Verbindungsüberprüfung fehlgeschlagen: Zeitüberschreitung beim Server", std::nullopt, 1, body_);
    longLabel_->setObjectName(p + "tooltipLabel");
    // The lambda runs at once and its result is what gets passed on, so capturing the local
    // `scheme` by reference is fine here. It adds the scheme's text colour to the named style.
    new ui::DefaultTextStyle(longLabel_, [&] {
      ui::TextStyle s = ui::textStyleOf(*theme_, ui::AppTextStyle::subheadline);
      s.color = scheme->onSurface;
      return s;
    }());
    longCaption_ = new ButtonsCaption("long translation", ui::AppTextStyle::footnote, body_);
  }

  // Shows the looks that need input: hovers, held presses, then focus and a Tab.
  void stage() {
    for (QWidget* w : body_->findChildren<QWidget*>()) {
      auto* b = dynamic_cast<ui::StyledButton*>(w);
      if (!b) continue;
      const QString n = b->objectName();
      if (n.endsWith(".hovered")) {
        // The event goes straight to the button at a point just inside its corner, so the hover
        // look does not depend on where the real cursor is.
        QEnterEvent e(QPointF(4, 4), QPointF(4, 4), b->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(b, &e);
      } else if (n.endsWith(".pressed")) {
        // Only the down event is sent and no up follows, which is what keeps the button in its
        // pressed look.
        ui::PointerEvent down;
        down.type = ui::PointerEventType::down;
        down.kind = ui::PointerDeviceKind::mouse;
        // Each press within a half gets its own pointer number because none is released: the three
        // label kinds and the icon button take 900 to 903.
        down.pointer = 900 + pressed_++;
        down.position = b->mapToGlobal(QPointF(b->width() / 2.0, b->height() / 2.0));
        // The route is built here from the button's ancestors, since this press does not arrive
        // through a window's mouse event.
        ui::GestureBinding::instance().handlePointerEvent(down, buttonsPathOf(b));
      }
    }
    for (ui::StyledButton* b : {focused_, focusedOutlined_}) {
      // An application has one focus widget at a time, yet two buttons should look focused.
      // Sending the event directly gives both the look, and the reason is deliberately not a
      // keyboard one.
      QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
      QApplication::sendEvent(b, &in);
    }
  }
  // Keeps the side each focused button has before the Tab as a dynamic property, which
  // `dumpButtons` later writes next to the final side. It has to run after `stage` and before the
  // Tab, or both values would describe the same moment.
  void recordBeforeTab() {
    for (ui::StyledButton* b : {focused_, focusedOutlined_}) b->setProperty("sideBeforeTab", sideText(b->side()));
  }

  // Runs the same pass as the real layout with placing switched off, so the reported height cannot
  // drift from what `resizeEvent` does.
  double heightFor(double width) const { return layoutAt(width, false); }

  static QString sideText(const ui::BorderSide& s) {
    if (!s.paints()) return "none";
    return QString("%1 %2 align %3").arg(QString::fromStdString(s.color.hex())).arg(s.width).arg(s.strokeAlign);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    layoutAt(width(), true);
  }

 private:
  ui::StyledButton* label(ui::LabelButtonKind kind, const QString& text, QWidget* glyph, bool enabled, const QString& name) {
    // A disabled button is one with an empty callback. The enabled one does nothing when tapped
    // but must not be empty.
    std::function<void()> tap = enabled ? std::function<void()>([] {}) : nullptr;
    auto* b = new ui::LabelButton(kind, new ui::StyledText(text, std::nullopt, 1), glyph, tap, nullptr, body_);
    b->setObjectName(name);
    return b;
  }
  ui::StyledButton* icon(bool filled, bool selected, bool enabled, const QString& name) {
    ui::IconButtonArgs a;
    if (enabled) a.onPressed = [] {};
    a.isSelected = selected;
    a.filled = filled;
    // Both icons are the star, so selection shows in the button's look and not in a change of
    // shape.
    a.selectedIcon = selected ? new ButtonsGlyph(ButtonsGlyph::Kind::star) : nullptr;
    auto* b = new ui::IconButton(new ButtonsGlyph(ButtonsGlyph::Kind::star), a, body_);
    b->setObjectName(name);
    return b;
  }
  ButtonsCell cell(QWidget* w, const char* caption) {
    return ButtonsCell{w, new ButtonsCaption(caption, ui::AppTextStyle::caption2, body_)};
  }

  // Walks down the half with a running y, measuring each piece and, when `apply` is set, placing
  // it; the result is the total height with padding. Being const and shared by measuring and
  // placing, it must not change anything except through `place`.
  double layoutAt(double width, bool apply) const {
    // A width of 500 leaves 468 for the content. Below 192 the content stays 160 wide and no
    // longer shrinks with the half.
    const double inner = std::max(160.0, width - 2 * kButtonsPad);
    double y = kButtonsPad;
    // The only step that touches a widget's geometry; with `apply` false the pass is pure
    // arithmetic. Positions stay fractional until here and are rounded per widget, so the rounding
    // does not add up along a row.
    auto place = [apply](QWidget* w, QRectF r) {
      if (apply) w->setGeometry(r.toRect());
    };
    auto line = [&](QWidget* w) {
      const QSizeF s = ui::measureWidget(w, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
      place(w, QRectF(kButtonsPad, y, inner, s.height()));
      y += s.height() + 6;
    };
    line(title_);
    for (const auto& [caption, cells] : rows_) {
      line(caption);
      double x = kButtonsPad, rowHeight = 0;
      for (const ButtonsCell& c : cells) {
        const QSizeF s = ui::measureWidget(c.widget, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
        const QSizeF cs = ui::measureWidget(c.caption, ui::BoxConstraints::loose(QSizeF(inner, 100)));
        // A column is as wide as the wider of button and caption. A button of 80 over a caption of
        // 95 takes 95, and the next cell starts 105 further on.
        const double w = std::max(s.width(), cs.width());
        // The first cell of a line never wraps, as a cell wider than the half would otherwise
        // leave an empty line above it. With an inner width of 468 the right limit is 484, so a
        // cell of 100 at x = 390 would end at 490 and moves to the next line.
        if (x > kButtonsPad && x + w > kButtonsPad + inner) {
          x = kButtonsPad;
          y += rowHeight + kButtonsGap;
          rowHeight = 0;
        }
        place(c.widget, QRectF(x, y, s.width(), s.height()));
        place(c.caption, QRectF(x, y + s.height() + 2, cs.width(), cs.height()));
        if (c.widget == tooltipButton_) {
          // Where the tooltip goes for this button in this half.
          const QSizeF box = preview_->boxSize();
          const QPointF centre(x + s.width() / 2, y + s.height() / 2);
          // The height passed is far larger than the page needs, so the lower edge does not
          // restrict where the box goes.
          const QPointF at = ui::tooltipPosition(QSizeF(width, 100000), box, centre, true);
          place(preview_, QRectF(at, box));
          // The box may reach below the button, so the row grows to its lower edge. With y = 600,
          // a box at 650 and a height of 32, the row is at least 82 high and the next section
          // starts clear of it.
          rowHeight = std::max(rowHeight, at.y() + box.height() - y);
        }
        rowHeight = std::max(rowHeight, s.height() + 2 + cs.height());
        x += w + kButtonsGap;
      }
      y += rowHeight + kButtonsGap + 4;
    }
    line(longCaption_);
    const QSizeF lb = ui::measureWidget(longButton_, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
    place(longButton_, QRectF(kButtonsPad, y, lb.width(), lb.height()));
    y += lb.height() + kButtonsGap;
    // The cap keeps the label too narrow for its text even in a wide half, so that the cut and its
    // tooltip can be seen.
    const double labelWidth = std::min(inner, 260.0);
    const QSizeF ll = ui::measureWidget(longLabel_, ui::BoxConstraints{0, labelWidth, 0, ui::BoxConstraints::kInfinity});
    // The label gets the full allowed width and only its height from the measurement, unlike the
    // button above, which gets its measured width.
    place(longLabel_, QRectF(kButtonsPad, y, labelWidth, ll.height()));
    y += ll.height();
    return y + kButtonsPad;
  }

  bool dark_;
  ui::ThemePtr theme_;
  QWidget* body_;
  ButtonsCaption* title_;
  // Each entry is a section caption with its cells; the order here is the order down the page.
  std::vector<std::pair<ButtonsCaption*, std::vector<ButtonsCell>>> rows_;
  ui::StyledButton* focused_;
  ui::StyledButton* focusedOutlined_;
  ui::StyledButton* tooltipButton_;
  ButtonsTooltipPreview* preview_;
  ui::StyledButton* longButton_;
  ui::TooltipLabel* longLabel_;
  ButtonsCaption* longCaption_;
  int pressed_ = 0;
};

class ButtonsPage : public ui::View {
 public:
  ButtonsPage() {
    new ui::RemoteFocusAdapter(this, false);
    light_ = new ButtonsHalf(this, ui::Brightness::light);
    dark_ = new ButtonsHalf(this, ui::Brightness::dark);
    light_->setObjectName("light");
    dark_->setObjectName("dark");
    resize(1000, 800);
    light_->stage();
    dark_->stage();
    // Both halves are recorded before the Tab below, since that one event is meant to change the
    // focus look in both.
    light_->recordBeforeTab();
    dark_->recordBeforeTab();
    // The synthetic Tab: through the application, as a key press would come.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Delivery is immediate, so the event can live on the stack, and filters installed on the
    // application see it before the page does.
    QApplication::sendEvent(this, &tab);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return pairSize(c, 1000, kButtonsWideFrom, *light_, *dark_);
  }

 protected:
  // Returning true tells Qt that focus has moved, so the Tab counts as used and Qt looks no
  // further for a widget to focus.
  bool focusNextPrevChild(bool) override { return true; }  // the demo keeps its focus
  void resizeEvent(QResizeEvent*) override { placePair(*this, kButtonsWideFrom, *light_, *dark_); }

 private:
  ButtonsHalf* light_;
  ButtonsHalf* dark_;
};

// A side that paints nothing yields only `paints: false`, so its unused colour and width cause no
// differences between dumps. The ordered JSON type keeps the keys as inserted.
nlohmann::ordered_json sideJson(const ui::BorderSide& s) {
  nlohmann::ordered_json j;
  j["paints"] = s.paints();
  if (s.paints()) {
    j["color"] = s.color.hex();
    j["width"] = s.width;
    j["strokeAlign"] = s.strokeAlign;
  }
  return j;
}

}  // namespace

QWidget* makeButtonsPage() { return new ButtonsPage(); }

// Adds the state of a button or a tooltip label to `out`; a widget of another type leaves it
// untouched.
void dumpButtons(const QWidget* w, nlohmann::ordered_json& out) {
  if (const auto* b = dynamic_cast<const ui::StyledButton*>(w)) {
    out["size"] = {b->width(), b->height()};
    out["fill"] = b->fill().hex();
    // Three decimals keep tiny floating-point differences out of the dump: 0.12345 is written as
    // 0.123.
    out["fillAlpha"] = std::round(b->fill().alpha * 1000) / 1000;
    out["side"] = sideJson(b->side());
    const QVariant before = b->property("sideBeforeTab");
    // Only the buttons that `recordBeforeTab` visited carry the property; on others the variant is
    // invalid and the key is left out.
    if (before.isValid()) out["sideBeforeTab"] = before.toString().toStdString();
    nlohmann::ordered_json states = nlohmann::ordered_json::array();
    // The index is cast to `ControlState`, so these names must stay in the order of that enum's
    // values, and the loop bound must match their number.
    const char* names[] = {"disabled", "hovered", "focused", "pressed", "selected"};
    for (int i = 0; i < 5; ++i) {
      if (b->states().has(static_cast<ui::ControlState>(i))) states.push_back(names[i]);
    }
    out["states"] = states;
    out["focusRing"] = b->showsFocusRing();
    if (b->resolved().foreground) out["foreground"] = b->resolved().foreground->hex();
    out["brightness"] = ui::toString(ui::Theme::peek(w)->brightness());
    if (b->tooltip()) out["tooltip"] = b->tooltip()->message().toStdString();
    return;
  }
  if (const auto* l = dynamic_cast<const ui::TooltipLabel*>(w)) {
    // The cut report of the render lands after the event that painted it.
    QCoreApplication::processEvents();
    out["cut"] = l->isCut();
    // A label without a tooltip writes an empty string, so the key is present for each label. A
    // button without one leaves the key out.
    out["tooltip"] = l->tooltip() ? l->tooltip()->message().toStdString() : "";
  }
}

}  // namespace quorvex::gallery
