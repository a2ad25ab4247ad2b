/*
 * Puts a record's editor together: the error banner and the caller's sections go into one padded
 * column, the column into a shrink-wrapping scroll body, and the body into a scaffold whose
 * confirm action saves. Later changes take two paths: a message goes straight to the banner, while
 * the saving flag and the save action rebuild the bar's actions. The rows and fields below are
 * separate views that the caller builds and passes in as children. They work out their sizes in
 * `measure` and repeat the same split when they are resized, so the two must stay in step.
 */
#include "app/views/forms/form_page.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/form_glyphs.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/text_input/input_border.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/error_banner.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/page_column.h"
#include "app/views/scaffold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

// With a trailing view and 316 available the title may take (316 - 16) / 2 = 150; without one, all
// 316. The clamps turn a negative room, or one smaller than the gap, into 0 rather than a negative
// width.
double formRowTitleMaxWidth(double available, bool hasTrailing) {
  const double room = std::max(0.0, available);
  return hasTrailing ? std::max(0.0, (room - kFormRowGap) / 2) : room;
}

// The sign carries the direction and the size stays the same, which is why `fieldRect` takes the
// absolute value for the width and tests the sign for the position.
double formRowFieldShift(Qt::LayoutDirection direction) {
  return direction == Qt::RightToLeft ? -kFormRowFieldShift : kFormRowFieldShift;
}

namespace {

// Asks again on each call and keeps nothing, so callers that set a text anew get the current
// language.
const AppLocalizations& formTexts() { return currentAppLocalizations(); }

constexpr double kFormSide = 16;
constexpr double kFormBottomExtra = 20;

// The banner and the sections, top to bottom, with the page's paddings.
class FormColumn : public PaddedColumn {
 public:
  // The banner becomes the first child, which places it above the sections; the page keeps its own
  // pointer to it for later messages.
  FormColumn(ErrorBanner* banner, std::vector<QWidget*> children) {
    children.insert(children.begin(), banner);
    setChildren(std::move(children));
  }

 protected:
  // Worked out when asked, not stored, because the top padding and the bottom inset depend on
  // where the column stands. A bottom inset of 34 gives 54 below the last section. The lookups
  // take a non-const widget, hence the cast.
  QMarginsF currentPadding() const override {
    auto* self = const_cast<FormColumn*>(this);
    return QMarginsF(kFormSide, ui::sectionsTopPadding(self), kFormSide, ui::bottomInset(self) + kFormBottomExtra);
  }
};

// The page body: the column in a list that shrinks to it.
class FormBody : public ui::ScrollView {
 public:
  // The scroll view gets only a raw pointer to the sliver; this class owns it.
  explicit FormBody(FormColumn* column) {
    sliver_ = std::make_unique<ui::WidgetSliver>(column, this);
    setSlivers({sliver_.get()});
    setShrinkWrap(true);
  }
  // Members are destroyed before the base class, so the sliver is taken out of the list first;
  // otherwise the base would be left with a pointer to a deleted sliver.
  ~FormBody() override { setSlivers({}); }

 protected:
  bool event(QEvent* event) override {
    // The base class handles the event first and its answer is returned unchanged; the notice to
    // the sheet is an addition and does not consume the event.
    const bool taken = ui::ScrollView::event(event);
    // The column grew or shrank (an error banner came or went): a sheet
    // that fits its content measures again. The views between here and
    // the sheet pass no layout request on, so each hears of it directly.
    if (event->type() == QEvent::LayoutRequest && ui::SheetProvider::maybeOf(this)) {
      updateGeometry();
      // The request is sent before the type is tested, so the sheet's content view hears of it too
      // and the walk ends there. Without such a view it ends below the window.
      for (QWidget* up = parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        ui::sendLayoutRequest(up);
        if (dynamic_cast<ui::SheetContent*>(up)) break;
      }
    }
    return taken;
  }

 private:
  std::unique_ptr<ui::WidgetSliver> sliver_;
};

// Title and trailing view pushed to the two ends of the row's title slot.
class FormRowBody : public ui::View {
 public:
  // Takes both views as children. The trailing view may be null, and it is held in a QPointer, so
  // if it is deleted elsewhere the row lays itself out as one without a trailing view. The title
  // must exist as long as the row body does.
  FormRowBody(ui::TooltipLabel* title, QWidget* trailing, QWidget* parent = nullptr)
      : View(parent), title_(title), trailing_(trailing) {
    title_->setParent(this);
    if (trailing_) trailing_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // Without a bounded width there are no ends to push the views to, so 400 stands in.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    const Parts p = parts(w);
    return c.constrain(QSizeF(w, std::max(p.titleSize.height(), trailing_ ? p.trailingHeight : 0.0)));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    // The same split as in `measure`, now with the real width. Title and trailing view trade ends
    // in right-to-left text, and each is centred on the height by itself.
    const Parts p = parts(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double titleY = (height() - p.titleSize.height()) / 2;
    const double titleX = rtl ? width() - p.titleSize.width() : 0;
    title_->setGeometry(QRectF(titleX, titleY, p.titleSize.width(), p.titleSize.height()).toAlignedRect());
    if (trailing_) {
      const double tw = p.trailingWidth;
      const double tx = rtl ? 0 : width() - tw;
      trailing_->setGeometry(QRectF(tx, (height() - p.trailingHeight) / 2, tw, p.trailingHeight).toAlignedRect());
    }
  }

 private:
  struct Parts {
    QSizeF titleSize;
    double trailingWidth = 0;
    double trailingHeight = 0;
  };
  // The row height comes from the nearest measure scope if it holds a value, else from the default
  // computed for 0.
  double rowHeight() const {
    auto* self = const_cast<FormRowBody*>(this);
    if (auto* m = ui::MeasureScope::nearest(self); m && m->value()) return const_cast<ui::Measure&>(*m->value()).listRowHeight();
    return ui::listRowHeightFor(0);
  }
  // The title is measured first, since the trailing view gets what is left. At width 316 a title
  // 100 wide leaves 316 - 100 - 16 = 200 for the trailing view, while a long title stops at its
  // cap of 150 and leaves 150. So a short title gives its unused half away.
  Parts parts(double width) const {
    Parts p;
    const double titleCap = formRowTitleMaxWidth(width, trailing_ != nullptr);
    const QSizeF natural =
        ui::measureWidget(title_, ui::BoxConstraints{0, titleCap, 0, ui::BoxConstraints::kInfinity});
    p.titleSize = QSizeF(std::min(natural.width(), titleCap), natural.height());
    if (trailing_) {
      // The trailing view takes what the title leaves, at one row's height.
      const double room = std::max(0.0, width - p.titleSize.width() - kFormRowGap);
      p.trailingHeight = rowHeight();
      // Minimum and maximum height are equal, so the trailing view is measured at exactly one
      // row's height and only its width is open.
      const QSizeF t =
          ui::measureWidget(trailing_, ui::BoxConstraints{0, room, p.trailingHeight, p.trailingHeight});
      p.trailingWidth = std::min(room, t.width());
    }
    return p;
  }
  ui::TooltipLabel* title_;
  QPointer<QWidget> trailing_;
};

}  // namespace

// ---- FormPage ----

ui::IconButtonData formSaveAction(const FormPageArgs& args, const QString& defaultLabel) {
  // Both the constructor and `rebuildBar` get the button from here, so it follows the same rules
  // at first build and after a change.
  ui::IconButtonData d;
  d.glyph = ui::Glyphs::check();
  d.tooltip = args.saveLabel.value_or(defaultLabel);
  d.isLoading = args.saving;
  // Nothing while saving; none (disabled) without an action.
  if (!args.saving && args.saveAction) d.onPressed = args.saveAction;
  return d;
}

// The children are moved out of the stored args, leaving an empty list there: `args().children`
// does not give the sections back once the page is built.
FormPage::FormPage(FormPageArgs args, QWidget* parent) : PageHost(parent), args_(std::move(args)) {
  banner_ = new ErrorBanner(args_.errorMessage);
  auto* column = new FormColumn(banner_, std::exchange(args_.children, {}));
  ScaffoldArgs s;
  s.title = args_.title;
  s.body = new FormBody(column);
  s.actions = args_.extraActions;
  save_ = formSaveAction(args_, formTexts().save());
  s.confirmAction = save_;
  scaffold_ = new Scaffold(std::move(s), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
}

FormPage::~FormPage() = default;

// Starts from a copy of the scaffold's present args and replaces only the actions, so the title
// and the body with its fields are passed on as they were.
void FormPage::rebuildBar() {
  save_ = formSaveAction(args_, formTexts().save());
  ScaffoldArgs s = scaffold_->args();
  s.confirmAction = save_;
  s.actions = args_.extraActions;
  scaffold_->setArgs(std::move(s));
}

void FormPage::setErrorMessage(std::optional<QString> message) {
  // An unchanged message stops here. A new one goes to the banner alone; if that changes the
  // column's height, `FormBody::event` tells the sheet.
  if (message == args_.errorMessage) return;
  args_.errorMessage = message;
  banner_->setMessage(std::move(message));
}

void FormPage::setSaving(bool saving) {
  if (saving == args_.saving) return;
  args_.saving = saving;
  rebuildBar();
}

// Functions cannot be compared, so unlike the other setters this one rebuilds the bar on each
// call.
void FormPage::setSaveAction(std::function<void()> action) {
  args_.saveAction = std::move(action);
  rebuildBar();
}

// ---- FormRow ----

FormRow::FormRow(FormRowArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  // The title is created without a parent and adopted by the row body; `restyle` comes last
  // because it needs the title to exist.
  title_ = new ui::TooltipLabel(args_.title, args_.titleStyle, 2);
  auto* body = new FormRowBody(title_, args_.trailing);
  item_ = new ui::DecorationListItem(itemArgs(body, args_.leading), this);
  restyle();
}

// Rows are built before they are placed: the error colour is read where the
// row stands, again after a theme switch.
void FormRow::restyle() {
  if (!args_.destructive) return;
  // Only the colour is replaced; the rest of the caller's title style is kept. The style object is
  // made once and then updated, so repeated theme switches do not pile up new ones.
  ui::TextStyle style = args_.titleStyle.value_or(ui::TextStyle{});
  style.color = ui::colorScheme(this)->error;
  if (!titleColour_) titleColour_ = new ui::DefaultTextStyle(title_, style);
  else titleColour_->setStyle(style);
}

void FormRow::dependenciesChanged() {
  restyle();
  View::dependenciesChanged();
}

// An empty `onPressed` is passed on as an empty `onTap`.
ui::DecorationListItem::Args FormRow::itemArgs(QWidget* body, QWidget* leading) const {
  ui::DecorationListItem::Args a;
  a.title = body;
  a.leading = leading;
  a.onTap = args_.onPressed;
  a.error = args_.invalid;
  return a;
}

void FormRow::setInvalid(bool invalid) {
  if (invalid == args_.invalid) return;
  args_.invalid = invalid;
  // Marked while the user types: the look changes, the field keeps its
  // parent, focus and selection.
  item_->setError(invalid);
}

QSizeF FormRow::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(item_, constraints);
}

void FormRow::layoutChildren() { item_->setGeometry(rect()); }

// ---- FormRowTextField ----

FormRowTextField::FormRowTextField(FormRowTextFieldArgs args, QWidget* parent)
    : View(parent), args_(std::move(args)) {
  // No border, no padding and collapsed: the row around the field supplies the spacing, so the
  // field adds none of its own.
  ui::InputDecoration d;
  d.border = ui::NoInputBorder::instance();
  d.contentPadding = ui::InputPadding{};
  d.isCollapsed = true;
  d.enabled = true;
  if (args_.hintText) {
    // One line, at the end like the text.
    d.hintText = args_.hintText;
    d.hintMaxLines = 1;
  }
  // Copied into a local so that the lambda holds its own callback and does not reach into this
  // view.
  auto submitted = args_.onSubmitted;
  // A controller wins over `initialContent`, which is then ignored. With neither, the field starts
  // with an empty text.
  field_ = new ui::TextFormField(
      {.controller = args_.controller,
       .decoration = d,
       .inputFormatters = args_.inputFormatters,
       .keyboardType = args_.keyboardType,
       .onFieldSubmitted = [submitted](const QString&) {
         if (submitted) submitted();
       },
       .autocorrect = args_.autocorrect,
       .autofocus = args_.autofocus,
       .enableSuggestions = args_.enableSuggestions,
       .initialValue = args_.controller ? std::nullopt : std::optional<QString>(args_.initialContent.value_or(QString())),
       .obscureText = args_.obscure,
       .onChanged = args_.onChanged,
       .textAlign = ui::InputTextAlign::end,
       .textInputAction = args_.inputAction},
      this);
  // The focus node is tied to the inner text field, the view that takes the typing, not to this
  // wrapper.
  if (args_.focusNode) args_.focusNode->attach(field_->textField());
  setFocusProxy(field_);
}

void FormRowTextField::setObscure(bool obscure) {
  if (obscure == args_.obscure) return;
  args_.obscure = obscure;
  ui::TextFormFieldArgs a = field_->args();
  a.obscureText = obscure;
  // The args are handed over as a whole. Without a controller they would still carry the starting
  // text, so the current value is put in first and what the user typed is not replaced by it.
  if (!a.controller) a.initialValue = field_->value();
  field_->setArgs(std::move(a));
}

QRectF FormRowTextField::fieldRect() const {
  // Moved toward the end edge by the shift, the end edge kept (a child
  // cannot draw past its row), and centred on the row's height.
  const double shift = formRowFieldShift(layoutDirection());
  const double w = std::max(0.0, width() - std::abs(shift));
  const double h = std::min<double>(height(), ui::measureWidget(field_, ui::BoxConstraints{w, w, 0, double(height())}).height());
  // In a view 200 wide and 48 high, a field 20 high gets x = 3, y = 14 and width 197 in
  // left-to-right text, so its right edge stays at 200. In right-to-left text x is 0 with the same
  // width, and the left edge is kept.
  return QRectF(shift > 0 ? shift : 0, (height() - h) / 2, w, h);
}

QSizeF FormRowTextField::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  const QSizeF s = ui::measureWidget(field_, c);
  // A field takes the whole room it is given along the row.
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : s.width(), s.height()));
}

void FormRowTextField::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  field_->setGeometry(fieldRect().toAlignedRect());
}

void FormRowTextField::changeEvent(QEvent* event) {
  View::changeEvent(event);
  // A change of direction need not come with a new size, so the field is moved here as well as on
  // a resize.
  if (event->type() == QEvent::LayoutDirectionChange) field_->setGeometry(fieldRect().toAlignedRect());
}

// ---- FormRowSecretTextField ----

FormRowSecretTextField::FormRowSecretTextField(FormRowSecretTextFieldArgs args, QWidget* parent) : View(parent) {
  // Autocorrect and suggestions are off because the text is a secret, not prose. There is no
  // initial content to pass: without a controller the field starts empty.
  text_ = new FormRowTextField({.controller = args.controller,
                                .focusNode = args.focusNode,
                                .hintText = args.hintText,
                                .keyboardType = ui::KeyboardType::visiblePassword,
                                .inputAction = args.inputAction,
                                .inputFormatters = args.inputFormatters,
                                .obscure = true,
                                .autofocus = false,
                                .autocorrect = false,
                                .enableSuggestions = false,
                                .onChanged = args.onChanged,
                                .onSubmitted = args.onSubmitted},
                               this);
  icon_ = new ui::GlyphIcon(ui::FormGlyphs::eye());
  toggle_ = new ui::IconButton(icon_,
                               {.onPressed =
                                    [this, changed = std::move(args.onObscuredChanged)] {
                                      // The state flips before the callback runs, so the callback
                                      // is told the new state. Calling `toggleObscured` directly
                                      // changes the view without telling the callback.
                                      toggleObscured();
                                      if (changed) changed(obscured_);
                                    },
                                .padding = ui::ButtonPadding{}},
                               this);
  setFocusProxy(text_);
  // Must stay after the three views are created, since it uses the icon, the button and the field.
  refresh();
}

QString FormRowSecretTextField::toggleTooltip() const {
  return obscured_ ? formTexts().showPassword() : formTexts().hidePassword();
}

// Keeps icon, tooltip and field in line with `obscured_`. Icon and tooltip name what the next
// press does: the open eye is shown while the text is hidden.
void FormRowSecretTextField::refresh() {
  icon_->setGlyph(obscured_ ? ui::FormGlyphs::eye() : ui::FormGlyphs::crossedEye());
  toggle_->setTooltip(toggleTooltip());
  text_->setObscure(obscured_);
}

void FormRowSecretTextField::toggleObscured() {
  obscured_ = !obscured_;
  refresh();
}

QSizeF FormRowSecretTextField::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  // The button is measured first and the field gets the rest: with 200 available and a button 24
  // wide, the field is offered 176. As the field fills a bounded width, the whole view then takes
  // all 200.
  const QSizeF b = ui::measureWidget(toggle_, ui::BoxConstraints{0, c.maxWidth, 0, c.maxHeight});
  const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{0, std::max(0.0, c.maxWidth - b.width()), 0, c.maxHeight});
  return c.constrain(QSizeF(t.width() + b.width(), std::max(t.height(), b.height())));
}

void FormRowSecretTextField::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  const QSizeF b = ui::measureWidget(toggle_, ui::BoxConstraints{0, double(width()), 0, double(height())});
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The same split as in `measure`. At 200 wide with a 24 wide button, the field covers 0 to 176
  // and the button follows; in right-to-left text the button is at 0 and the field starts at 24.
  const double fieldW = std::max(0.0, width() - b.width());
  const double fieldX = rtl ? b.width() : 0;
  const double buttonX = rtl ? 0 : fieldW;
  text_->setGeometry(QRectF(fieldX, 0, fieldW, height()).toAlignedRect());
  toggle_->setGeometry(QRectF(buttonX, (height() - b.height()) / 2, b.width(), b.height()).toAlignedRect());
}

void FormRowSecretTextField::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // The tooltip's words are read again whenever the view is shown, so a language change since it
  // was built is picked up.
  toggle_->setTooltip(toggleTooltip());
}

// ---- EntryButton ----

EntryButton::EntryButton(std::function<void()> onPressed, bool add, QWidget* parent) : View(parent), add_(add) {
  auto* icon = new ui::GlyphIcon(add ? FormPageGlyphs::addCircle() : FormPageGlyphs::removeCircle());
  button_ = new ui::IconButton(icon, {.onPressed = std::move(onPressed),
                                      .tooltip = add ? formTexts().add() : formTexts().remove(),
                                      .iconSize = 24,
                                      .padding = ui::ButtonPadding{}});
  // The press effect wraps the button, so it is the wrapper that becomes this view's child and is
  // measured and placed; `button_` is kept to reach the tooltip.
  auto* press = new ui::ElasticButton(button_);
  press_ = press;
  press_->setParent(this);
}

QSizeF EntryButton::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(press_, constraints);
}

void EntryButton::layoutChildren() { press_->setGeometry(rect()); }

void EntryButton::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // Read again on show for the current language; `add_` is stored to choose the right word here.
  button_->setTooltip(add_ ? formTexts().add() : formTexts().remove());
}

}  // namespace quorvex::views
