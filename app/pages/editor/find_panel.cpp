/*
 * A find and replace panel that edits the find controller's state and mirrors it back. Text passes
 * both ways between the panel's own holders and the controller's inputs, while buttons call the
 * controller, whose notification runs apply() to refresh the counter, toggles, actions and layout.
 * place() alone computes the rows, so the measured height and the actual layout agree. Keys are
 * caught by an event filter on the panel and its descendants. The controller must outlive the
 * panel, whose destructor unregisters from it.
 */
#include "app/pages/editor/find_panel.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/editor/editor_glyphs.h"
#include "app/pages/editor/editor_styles.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/search_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

// Margins around the rows and the space between them: a panel 600 wide leaves 568 for the rows.
constexpr double kSide = 16;
constexpr double kVertical = 8;
constexpr double kGap = 8;

// A fixed run of empty space in a row.
class FindGap : public ui::View {
 public:
  FindGap(double width, QWidget* parent) : ui::View(parent), width_(width) {}
  // No height of its own, so a gap does not affect the height of the row.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(width_, 0)); }

 private:
  double width_;
};

// Lays its children out in a row at their own sizes, centred vertically.
class FindRow : public ui::View {
 public:
  explicit FindRow(QWidget* parent) : ui::View(parent) {}
  // Takes the widget over as a child; the order of the calls is the order from left to right.
  void add(QWidget* w) {
    w->setParent(this);
    children_.push_back(w);
  }
  // Adds up the widths and takes the tallest height. Hidden children count for nothing, so without
  // the counter the row shrinks. With children of 30, 4, 32, 2 and 32 the width is 100.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    double w = 0, h = 0;
    for (const auto& child : children_) {
      if (!child || child->isHidden()) continue;
      const QSizeF s = ui::measureWidget(child, ui::BoxConstraints::loose(QSizeF(1e6, 1e6)));
      w += s.width();
      h = std::max(h, s.height());
    }
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    relayout();
  }

 public:
  // Public because a child can change its width or visibility while the row keeps its size, and
  // then no resize event comes. A child 32 high in a row of 48 is placed at 8.
  void relayout() {
    double x = 0;
    for (const auto& child : children_) {
      if (!child || child->isHidden()) continue;
      const QSizeF s = ui::measureWidget(child, ui::BoxConstraints::loose(QSizeF(1e6, height())));
      child->setGeometry(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()).toRect());
      x += s.width();
    }
  }

 private:
  // Guarded pointers: a child destroyed elsewhere reads as null and is skipped.
  std::vector<QPointer<QWidget>> children_;
};

// An elastic press around a goo pane around a field.
QWidget* pressedPane(QWidget* field, QWidget* parent) {
  // The outermost widget is returned, and that is the one callers place and hide, not the field
  // inside.
  auto* press = new ui::ElasticPress(nullptr, parent);
  press->setReach(16);
  auto* pane = new ui::GooPane(press);
  press->setChild(pane);
  pane->setChild(field);
  return press;
}

// The size a widget takes when practically unlimited; 1e6 stands for no limit.
QSizeF sizeOf(const QWidget* w, double maxWidth = 1e6) {
  return ui::measureWidget(w, ui::BoxConstraints::loose(QSizeF(maxWidth, 1e6)));
}

}  // namespace

// The match counter: one line in a given style.
class FindCounter : public ui::View {
 public:
  explicit FindCounter(QWidget* parent = nullptr) : ui::View(parent) {}
  const QString& text() const { return text_; }
  void setText(const QString& text) {
    // The same text returns early, since a new one asks for layout as well as painting.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
  }
  void setStyle(const ui::TextStyle& style) {
    style_ = style;
    updateGeometry();
    update();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QFontMetricsF m(style_.toQFont());
    // Rounded up so that the last glyph is not cut: an advance of 23.2 asks for 24.
    return c.constrain(QSizeF(std::ceil(m.horizontalAdvance(text_)), std::ceil(m.height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(style_.toQFont());
    if (style_.color) p.setPen(style_.color->toQColor());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  ui::TextStyle style_;
};

// The result of place(), in the coordinates of rows_. The replace and actions rectangles stay
// empty while replacing is hidden, and the height counts only the rows shown.
struct FindPanel::Placed {
  QRectF find, controls, replace, actions;
  double height = 0;
};

// Builds the whole panel before apply() fills in its state, since apply() uses nearly every widget
// made here without a null check. Some buttons therefore start without an action.
FindPanel::FindPanel(FindController& findController, bool readOnly, double topInset, QWidget* parent)
    : ui::View(parent),
      find_(findController),
      readOnly_(readOnly),
      topInset_(topInset),
      findFocus_(std::make_unique<ui::FocusNode>()),
      replaceFocus_(std::make_unique<ui::FocusNode>()) {
  const AppLocalizations& t = currentAppLocalizations();
  goo_ = new ui::GooSurface(this);
  auto* rows = new ui::View();
  goo_->setChild(rows);
  rows_ = rows;

  // Copied before the listeners are attached below, so the initial texts are not echoed back to
  // the controller.
  findText_.setText(find_.findInput().text());
  replaceText_.setText(find_.replaceInput().text());

  // The find field's trailing row: counter, match case, regex.
  auto* trailing = new FindRow(nullptr);
  counter_ = new FindCounter();
  trailing->add(counter_);
  counterGap_ = new FindGap(4, nullptr);
  trailing->add(counterGap_);
  // Makes one toggle of the trailing row, returning the button and handing the glyph out
  // separately, because apply() has to mark both as selected.
  auto toggle = [&](const ui::GlyphPtr& glyph, const QString& label, ui::AnimatedGlyph** glyphOut,
                    std::function<void()> action) {
    auto* g = new ui::AnimatedGlyph(glyph, false);
    *glyphOut = g;
    ui::IconButtonArgs args;
    args.onPressed = std::move(action);
    args.tooltip = label;
    args.isSelected = false;
    auto* button = new ui::IconButton(g, args);
    auto* press = new ui::ElasticPress(button, nullptr);
    press->setReach(16);
    trailing->add(press);
    return button;
  };
  matchCase_ = toggle(EditorGlyphs::matchCase(), t.matchCase(), &matchCaseGlyph_, [this] { find_.toggleCaseSensitive(); });
  trailing->add(new FindGap(2, nullptr));
  regex_ = toggle(EditorGlyphs::regex(), t.regex(), &regexGlyph_, [this] { find_.toggleRegex(); });
  trailing_ = trailing;

  ui::SearchFieldArgs findArgs;
  findArgs.controller = &findText_;
  findArgs.focusNode = findFocus_.get();
  findArgs.height = ui::sideOf(ui::TonalButtonSize::bar);
  findArgs.glyph = ui::Glyphs::search();
  findArgs.hintText = t.search();
  // Takes the focus back after moving on, so pressing Enter repeatedly walks through the matches.
  findArgs.onSubmitted = [this] {
    find_.next();
    findFocus_->requestFocus();
  };
  findArgs.trailing = trailing;
  findField_ = new ui::SearchField(findArgs);
  findBox_ = pressedPane(findField_, rows_);

  ui::SearchFieldArgs replaceArgs;
  replaceArgs.controller = &replaceText_;
  replaceArgs.focusNode = replaceFocus_.get();
  replaceArgs.height = ui::sideOf(ui::TonalButtonSize::bar);
  replaceArgs.glyph = EditorGlyphs::replace();
  replaceArgs.hintText = t.replace();
  replaceArgs.onSubmitted = [this] { submitReplace(); };
  replaceField_ = new ui::SearchField(replaceArgs);
  replaceBox_ = pressedPane(replaceField_, rows_);

  // The builder stores the two buttons as a side effect and must have run before apply(), which
  // gives them their actions.
  navigation_ = new ui::TonalButtonGroup(
      ui::TonalButtonSize::bar,
      [this, &t](QWidget* row) -> std::vector<QWidget*> {
        ui::IconButtonArgs p;
        p.tooltip = t.previousMatch();
        previous_ = new ui::IconButton(new ui::GlyphIcon(EditorGlyphs::previous()), p, row);
        ui::IconButtonArgs n;
        n.tooltip = t.nextMatch();
        next_ = new ui::IconButton(new ui::GlyphIcon(EditorGlyphs::next()), n, row);
        return {previous_, next_};
      },
      rows_);

  // Makes a standalone bar button. The host carries the button theme and is the widget that gets
  // placed; the button itself goes out through the last argument for later state changes.
  auto barButton = [this](const ui::GlyphPtr& glyph, const QString& tooltip, std::function<void()> action,
                          ui::IconButton** out) -> QWidget* {
    auto* host = new ui::View(rows_);
    new ui::TonalButtonTheme(host, {.embedded = false, .glass = false, .size = ui::TonalButtonSize::bar});
    ui::IconButtonArgs args;
    args.onPressed = std::move(action);
    args.tooltip = tooltip;
    args.isSelected = false;
    auto* button = new ui::IconButton(new ui::GlyphIcon(glyph), args);
    auto* press = new ui::ElasticPress(button, host);
    press->setReach(16);
    ui::keepFilling(press, host);
    *out = button;
    return host;
  };
  // A read-only panel has no replace toggle, so later code tests for it before use and leaves no
  // room for it.
  if (!readOnly_)
    replaceToggleBox_ = barButton(EditorGlyphs::replace(), t.replace(), [this] { find_.toggleReplaceMode(); },
                                  &replaceToggle_);
  closeBox_ = barButton(ui::Glyphs::close(), t.close(), [this] { find_.hide(); }, &close_);

  // Made for a read-only panel too, so apply() can set their actions without a check;
  // showsReplace() keeps them hidden.
  replaceActions_ = new ui::TonalButtonGroup(
      ui::TonalButtonSize::bar,
      [this, &t](QWidget* row) -> std::vector<QWidget*> {
        replaceOne_ = new ui::FilledButton(new ui::StyledText(t.replace()), nullptr, nullptr, nullptr, row);
        replaceAll_ = new ui::FilledButton(new ui::StyledText(t.replaceAll()), nullptr, nullptr, nullptr, row);
        return {replaceOne_, replaceAll_};
      },
      rows_);

  // The fields' texts are the find controller's inputs. Kept as a QPointer:
  // the controller calls a copy of its listeners, and an earlier one (the
  // view hiding the panel) may end this panel before its own runs.
  QPointer<FindPanel> self(this);
  // Typing writes to the controller's input, whose listener then finds equal texts and stops. A
  // text set from outside comes the other way with syncing_ on, so it is not written back.
  findText_.addListener([this] {
    if (syncing_) return;
    find_.findInput().setText(findText_.text());
  }, this);
  replaceText_.addListener([this] {
    if (syncing_) return;
    find_.replaceInput().setText(replaceText_.text());
  }, this);
  // The comparison comes first: setting an equal text again would start the round trip anew for
  // each keystroke.
  findInputListener_ = find_.findInput().addListener([self] {
    if (!self || self->findText_.text() == self->find_.findInput().text()) return;
    self->syncing_ = true;
    self->findText_.setText(self->find_.findInput().text());
    self->syncing_ = false;
  });
  replaceInputListener_ = find_.replaceInput().addListener([self] {
    if (!self || self->replaceText_.text() == self->find_.replaceInput().text()) return;
    self->syncing_ = true;
    self->replaceText_.setText(self->find_.replaceInput().text());
    self->syncing_ = false;
  });
  findListener_ = find_.addListener([self] {
    if (self) self->apply();
  });
  ui::FocusNode* focus = findFocus_.get();
  QPointer<ui::FocusNode> focusGuard(focus);
  // The controller may keep this function longer than the node lives, hence the guarded pointer.
  find_.requestFindFocus = [focusGuard] {
    if (focusGuard) focusGuard->requestFocus();
  };
  // A press on a button of the panel (none takes the focus) leaves the
  // focus in the panel, not on the page around it, where Escape would leave
  // the page rather than close the panel.
  setFocusPolicy(Qt::ClickFocus);
  // Everything exists by now, so the first pass can set the state; the focus follows once the
  // panel is laid out.
  apply();
  findFocus_->requestFocus();
}

FindPanel::~FindPanel() {
  // The fields listen to this panel's text holders: they go first.
  delete goo_;
  goo_ = nullptr;
  // The controller lives on, so its lists must not keep entries for a panel that is gone.
  find_.removeListener(findListener_);
  find_.findInput().removeListener(findInputListener_);
  find_.replaceInput().removeListener(replaceInputListener_);
  // This hook leads to the panel's own focus node, so it goes too.
  find_.requestFindFocus = nullptr;
}

// The controller can be in replace mode while the text is read-only; the panel then does not show
// it.
bool FindPanel::showsReplace() const { return find_.isReplaceMode() && !readOnly_; }

// apply() hides the counter without clearing its text, so a hidden one has to report an empty
// string.
QString FindPanel::counterText() const { return counter_->isHidden() ? QString() : counter_->text(); }

void FindPanel::submitReplace() {
  // Without a match nothing happens, and the focus is not asked for either.
  if (find_.matchCount() < 1) return;
  find_.replace();
  // Keeps the focus in the replace field, so the next Enter replaces the next match.
  replaceFocus_->requestFocus();
}

double FindPanel::textScale() const {
  // The lookup takes a non-const widget, while measuring and placing are const; the cast bridges
  // the two.
  return ui::mediaDataOf(const_cast<FindPanel*>(this)).settings.textScale;
}

// Brings every widget in line with the controller. State and visibility come first, then styles,
// then layout, because the styles depend on the toggles and the layout on what is visible. It runs
// on each controller notification and may be repeated freely.
void FindPanel::apply() {
  const bool matches = find_.matchCount() >= 1;
  // The query is the controller's: it notifies before this panel's own
  // copy of the field text follows a query set from outside (find=QUERY).
  const auto counter = findCounterText(find_.findInput().text(), find_.matchCount(), find_.currentMatchIndex(),
                                       currentAppLocalizations().none());
  counter_->setVisible(counter.has_value());
  // The gap follows the counter, otherwise 4 pixels would remain in front of the toggles.
  counterGap_->setVisible(counter.has_value());
  if (counter) counter_->setText(*counter);
  matchCase_->setSelected(find_.caseSensitive());
  matchCaseGlyph_->setSelected(find_.caseSensitive());
  regex_->setSelected(find_.isRegex());
  regexGlyph_->setSelected(find_.isRegex());
  // Without matches the four match buttons get no action; with them, each receives a fresh one.
  previous_->setOnPressed(matches ? std::function<void()>([this] { find_.previous(); }) : nullptr);
  next_->setOnPressed(matches ? std::function<void()>([this] { find_.next(); }) : nullptr);
  if (replaceToggle_) replaceToggle_->setSelected(find_.isReplaceMode());
  replaceOne_->setOnPressed(matches ? std::function<void()>([this] { find_.replace(); }) : nullptr);
  // Replacing all returns a task, which is detached because a button press cannot wait for it.
  replaceAll_->setOnPressed(matches ? std::function<void()>([this] { detach(find_.replaceAll()); }) : nullptr);
  const bool replace = showsReplace();
  replaceBox_->setVisible(replace);
  replaceActions_->setVisible(replace);
  // Escape anywhere in the panel closes it (the buttons too, and what was
  // made since); a filter installed twice stays one.
  watchKeys(this);
  // Called directly, not only on theme changes: the colours of the toggles depend on the state set
  // above.
  dependenciesChanged();
  trailing_->updateGeometry();
  // A longer counter, say from "9/17" to "10/17", shifts the toggles even if the row keeps its
  // size, so the row is laid out by hand. The cast holds because the constructor made it a
  // FindRow.
  static_cast<FindRow*>(trailing_)->relayout();
  if (trailing_->parentWidget()) trailing_->parentWidget()->updateGeometry();
  // Showing the replace row or the counter need not resize the panel at once, so the rows are
  // placed without waiting for a resize event.
  layoutRows();
  updateGeometry();
  // The component places the panel by its size hint: ask it again.
  if (parentWidget()) parentWidget()->updateGeometry();
}

void FindPanel::dependenciesChanged() {
  ui::View::dependenciesChanged();
  ui::ColorSchemePtr scheme = ui::colorScheme(this);
  goo_->setColor(ui::colorOf(ui::raisedSurfaceLevel(this), *scheme));
  // Tabular figures keep the counter's width steady while stepping, as from "3/17" to "4/17".
  ui::TextStyle counterStyle = ui::toTabular(ui::textStyleOf(this, ui::AppTextStyle::subheadline));
  counterStyle.color = scheme->onSurfaceVariant;
  counter_->setStyle(counterStyle);
  // Builds a new style for each state. Only a toggle that is on gets a background; the colours are
  // copied into the functions, so these do not depend on the scheme object.
  auto toggleStyle = [&](bool on) {
    auto style = std::make_shared<ui::ButtonStyle>();
    const double side = ui::sideOf(ui::TonalButtonSize::compact);
    style->fixedSize = QSizeF(side, side);
    style->minimumSize = QSizeF(side, side);
    style->padding = ui::ButtonPadding{};
    style->iconSize = ui::iconSizeOf(ui::TonalButtonSize::compact);
    style->tapTargetSize = ui::TapTargetSize::shrinkWrap;
    style->pressLook = ui::PressLook::none;
    const ui::Color fg = on ? scheme->onPrimary : scheme->onSurfaceVariant;
    style->foregroundColor = [fg](const ui::ControlStates&) -> std::optional<ui::Color> { return fg; };
    if (on) {
      const ui::Color bg = scheme->primary;
      style->backgroundColor = [bg](const ui::ControlStates&) -> std::optional<ui::Color> { return bg; };
      style->ringStandsOff = true;
    }
    return style;
  };
  matchCase_->setStyle(toggleStyle(find_.caseSensitive()));
  regex_->setStyle(toggleStyle(find_.isRegex()));
  if (replaceToggle_) {
    if (find_.isReplaceMode()) {
      auto style = std::make_shared<ui::ButtonStyle>();
      const ui::Color fg = scheme->onPrimary, bg = scheme->primary;
      style->foregroundColor = [fg](const ui::ControlStates&) -> std::optional<ui::Color> { return fg; };
      style->backgroundColor = [bg](const ui::ControlStates&) -> std::optional<ui::Color> { return bg; };
      style->ringStandsOff = true;
      replaceToggle_->setStyle(style);
    } else {
      // Removes the style set for replace mode, so its colours do not linger when the mode ends.
      replaceToggle_->setStyle(nullptr);
    }
  }
  update();
}

// Computes the rows for a width that already excludes the side margins, without moving any widget,
// so measure() can call it as well as layoutRows().
FindPanel::Placed FindPanel::place(double width) const {
  Placed p;
  const double h = ui::sideOf(ui::TonalButtonSize::bar);
  const QSizeF nav = sizeOf(navigation_);
  const double toggleW = replaceToggleBox_ ? ui::sideOf(ui::TonalButtonSize::bar) : 0;
  const double closeW = ui::sideOf(ui::TonalButtonSize::bar);
  // With a side of 40, a navigation group of 80 and the toggle present this gives 80 + 48 + 48 =
  // 176; without the toggle, 128.
  const double controlsW = nav.width() + (replaceToggleBox_ ? kGap + toggleW : 0) + kGap + closeW;
  const QSizeF actions = sizeOf(replaceActions_);
  const bool replace = showsReplace();
  // The limit applies to the inner width: at scale 1 a panel 471 wide leaves 439 and stacks, one
  // of 472 does not.
  const bool stacked = findPanelStacks(width, textScale());
  if (!stacked) {
    // The find field takes what the controls leave: 568 - 176 - 8 = 384, with the controls
    // starting at 392. A very narrow panel gives 0, not a negative width.
    const double fieldW = std::max(0.0, width - controlsW - kGap);
    p.find = QRectF(0, 0, fieldW, h);
    p.controls = QRectF(fieldW + kGap, 0, controlsW, h);
    p.height = h;
    if (replace) {
      p.replace = QRectF(0, h + kGap, fieldW, h);
      // Aligned to the right edge, under the controls, while the replace field keeps the width of
      // the find field above it.
      p.actions = QRectF(width - actions.width(), h + kGap, actions.width(), h);
      p.height = 2 * h + kGap;
    }
  } else {
    // Stacked, the find field and the controls each get a full row. With a side of 40 they start
    // at 0 and 48, the replace row at 96, and the height grows from 88 to 136.
    p.find = QRectF(0, 0, width, h);
    p.controls = QRectF(0, h + kGap, width, h);
    p.height = 2 * h + kGap;
    if (replace) {
      const double y = p.height + kGap;
      const double fieldW = std::max(0.0, width - actions.width() - kGap);
      p.replace = QRectF(0, y, fieldW, h);
      p.actions = QRectF(fieldW + kGap, y, actions.width(), h);
      p.height = y + h;
    }
  }
  return p;
}

QSizeF FindPanel::measure(const ui::BoxConstraints& c) const {
  // The component gives the panel the editor's width.
  double width = c.hasBoundedWidth() ? c.maxWidth : 0;
  // Without a bounded width the grandparent's is used, and failing that the panel's current one,
  // since the height depends on whether the rows stack.
  if (width <= 0 && parentWidget() && parentWidget()->parentWidget()) width = parentWidget()->parentWidget()->width();
  if (width <= 0) width = this->width();
  const Placed p = place(std::max(0.0, width - 2 * kSide));
  // The top inset is part of the height: with an inset of 56 and a single row of 40, it is 56 + 16
  // + 40 = 112.
  return c.constrain(QSizeF(width, topInset_ + 2 * kVertical + p.height));
}

void FindPanel::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // Takes off the same inset and margins that measure() added, so the surface gets exactly the
  // height of the rows.
  goo_->setGeometry(QRectF(kSide, topInset_ + kVertical, std::max(0.0, width() - 2 * kSide),
                           std::max(0.0, height() - topInset_ - 2 * kVertical))
                        .toRect());
  layoutRows();
}

// Applies place() to the widgets. It runs on a resize and at the end of apply(), so it must not
// rely on the size having changed.
void FindPanel::layoutRows() {
  const double width = std::max(0.0, this->width() - 2 * kSide);
  const Placed p = place(width);
  stacked_ = findPanelStacks(width, textScale());
  rows_->resize(QSizeF(width, p.height).toSize());
  findBox_->setGeometry(p.find.toRect());
  // The controls row: navigation, replace toggle, a flexible gap, close.
  const QSizeF nav = sizeOf(navigation_);
  navigation_->setGeometry(QRectF(p.controls.left(), p.controls.top(), nav.width(), p.controls.height()).toRect());
  if (replaceToggleBox_) {
    const double w = ui::sideOf(ui::TonalButtonSize::bar);
    replaceToggleBox_->setGeometry(
        QRectF(p.controls.left() + nav.width() + kGap, p.controls.top(), w, p.controls.height()).toRect());
  }
  const double closeW = ui::sideOf(ui::TonalButtonSize::bar);
  // Placed from the right end: on a shared row the controls are just wide enough, while in the
  // stacked form they span the full width and the free space opens up before this button.
  closeBox_->setGeometry(QRectF(p.controls.right() - closeW, p.controls.top(), closeW, p.controls.height()).toRect());
  // Hidden widgets keep their old geometry, as their rectangles are empty now.
  if (showsReplace()) {
    replaceBox_->setGeometry(p.replace.toRect());
    replaceActions_->setGeometry(p.actions.toRect());
  }
}

void FindPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ui::ColorSchemePtr scheme = ui::colorScheme(this);
  // Starts below the inset, leaving the strip above it unpainted.
  painter.fillRect(QRectF(0, topInset_, width(), height() - topInset_),
                   ui::colorOf(ui::SurfaceScope::of(this), *scheme).toQColor());
}

void FindPanel::watchKeys(QWidget* root) {
  root->installEventFilter(this);
  // The search is recursive but covers only widgets that exist now; those made later are reached
  // by the next apply().
  for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(this);
}

// Returns true when the key has been used up. Plain Enter is left to the focused field, which
// submits; Shift with Enter steps back from anywhere in the panel, the replace field included.
bool FindPanel::handleKey(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (e->key() == Qt::Key_Escape) {
    find_.hide();
    return true;
  }
  if (enter && (e->modifiers() & Qt::ShiftModifier)) {
    find_.previous();
    return true;
  }
  return false;
}

bool FindPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event))) return true;
  // Qt asks this before it fires a shortcut. Accepting Escape here makes it arrive as an ordinary
  // key press, which handleKey() then uses to close the panel; otherwise a shortcut of the page
  // could take it first.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  return ui::View::eventFilter(watched, event);
}

void FindPanel::keyPressEvent(QKeyEvent* event) {
  if (handleKey(event)) return;
  ui::View::keyPressEvent(event);
}

}  // namespace quorvex
