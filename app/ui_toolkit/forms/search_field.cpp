#include "app/ui_toolkit/forms/search_field.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <algorithm>

namespace quorvex::ui {
namespace {

constexpr double kLeadingSlotWidth = 41;
constexpr double kLeadingGlyphSize = 20;
constexpr double kLeadingStartPad = 12;
constexpr double kClearBoxWidth = 49;
constexpr double kEmptyTrailingGap = 8;

// The leading glyph, 12 in from the start edge.
class SearchLeadingGlyph : public View {
 public:
  SearchLeadingGlyph(GlyphPtr glyph, QWidget* parent) : View(parent) {
    icon_ = new GlyphIcon(std::move(glyph), this);
    icon_->setIconSize(kLeadingGlyphSize);
  }
  QSizeF measure(const BoxConstraints& c) const override {
    return c.sane().constrain(QSizeF(kLeadingStartPad + kLeadingGlyphSize, kLeadingGlyphSize));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const double x = layoutDirection() == Qt::RightToLeft ? width() - kLeadingStartPad - kLeadingGlyphSize
                                                          : kLeadingStartPad;
    icon_->setGeometry(QRectF(x, (height() - kLeadingGlyphSize) / 2, kLeadingGlyphSize, kLeadingGlyphSize).toRect());
  }

 private:
  GlyphIcon* icon_;
};

}  // namespace

// The trailing controls, then the clear button in its box or a small gap;
// as narrow as that content.
class SearchTrailingRow : public View {
 public:
  SearchTrailingRow(QWidget* trailing, IconButton* clear, QWidget* parent)
      : View(parent), trailing_(trailing), clear_(clear) {
    if (trailing_) trailing_->setParent(this);
    clear_->setParent(this);
  }
  void setShowClear(bool show) {
    showClear_ = show;
    clear_->setVisible(show);
    updateGeometry();
    layoutRow();
  }
  QSizeF measure(const BoxConstraints& constraints) const override {
    const QSizeF t = trailing_ ? measureWidget(trailing_, BoxConstraints{}) : QSizeF();
    const QSizeF c = showClear_ ? measureWidget(clear_, BoxConstraints{}) : QSizeF();
    const double w = t.width() + (showClear_ ? kClearBoxWidth : kEmptyTrailingGap);
    return constraints.sane().constrain(QSizeF(w, std::max(t.height(), c.height())));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutRow(); }

 private:
  void layoutRow() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    auto put = [&](QWidget* w, double slot) {
      const QSizeF s = measureWidget(w, BoxConstraints{});
      const double left = rtl ? width() - x - slot : x;
      w->setGeometry(QRectF(left + (slot - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()).toRect());
      x += slot;
    };
    if (trailing_) put(trailing_, measureWidget(trailing_, BoxConstraints{}).width());
    if (showClear_) put(clear_, kClearBoxWidth);
  }

  QWidget* trailing_;
  IconButton* clear_;
  bool showClear_ = false;
};

SearchFieldLook searchFieldLook(bool empty, bool hasTrailing, bool ringDue) {
  SearchFieldLook l;
  l.showClear = !empty;
  l.showGap = empty && hasTrailing;
  l.hasSuffix = !empty || hasTrailing;
  l.endPadding = empty && !hasTrailing ? 12 : 0;
  l.ring = ringDue;
  return l;
}

SearchField::SearchField(SearchFieldArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  Q_ASSERT(args_.controller);
  field_ = new TextField({.controller = args_.controller,
                          .textInputAction = TextInputAction::search,
                          .textCapitalization = TextCapitalization::none,
                          .textAlign = InputTextAlign::start,
                          .textAlignVertical = TextAlignVertical::center(),
                          .autofocus = args_.autofocus,
                          .maxLines = 1,
                          .onChanged = args_.onChanged,
                          .onSubmitted = [this](const QString&) {
                            if (args_.onSubmitted) args_.onSubmitted();
                          },
                          .inputFormatters = {std::make_shared<const LengthLimitingTextInputFormatter>(
                              kSearchFieldMaxLength)},
                          .autofillHints = QStringList{}},
                         this);
  setFocusProxy(field_);
  if (args_.focusNode) {
    focusNode_ = args_.focusNode;
    focusNode_->attach(field_->editor());
  }
  leading_ = new SearchLeadingGlyph(args_.glyph ? args_.glyph : Glyphs::search(), this);
  clear_ = new IconButton(new GlyphIcon(Glyphs::clear()), {.onPressed = [this] { handleClear(); }});
  trailingRow_ = new SearchTrailingRow(args_.trailing, clear_, this);
  controllerListener_ = args_.controller->addListener([this] { rebuild(); }, this);
  keyListener_ = FocusMovedByKey::instance().addListener([this] { rebuild(); }, this);
  rebuild();
}

SearchField::~SearchField() {
  if (focusNode_) focusNode_->detach(field_->editor());
  FocusMovedByKey::instance().removeListener(keyListener_);
  if (args_.controller) args_.controller->removeListener(controllerListener_);
  delete field_;
  field_ = nullptr;
}

double SearchField::fieldHeight() const { return args_.height.value_or(sideOf(TonalButtonSize::bar)); }

bool SearchField::clearShown() const { return look_.showClear; }

void SearchField::handleClear() {
  args_.controller->clear();
  if (args_.onChanged) args_.onChanged(QString());
}

void SearchField::dependenciesChanged() { rebuild(); }

void SearchField::showEvent(QShowEvent* event) {
  View::showEvent(event);
  rebuild();
}

void SearchField::rebuild() {
  if (!field_) return;
  // Until it is placed below the texts' scope (it rebuilds when shown).
  const auto texts = Scope<UiLocalizations>::maybeOf(this);
  const UiLocalizations& l10n = texts ? *texts : UiLocalizations::english();
  const ColorScheme& scheme = *Theme::of(this)->colorScheme();
  const bool ringDue = RemoteFocusAdapter::isEnabledOf(this) || FocusMovedByKey::instance().moved();
  look_ = searchFieldLook(args_.controller->text().isEmpty(), args_.trailing != nullptr, ringDue);

  const auto pill = AppInputBorder::make(BorderSide::none(), AppRadius::all(1000));
  clear_->setTooltip(l10n.clearSearch());
  clear_->setStyle(std::make_shared<const ButtonStyle>(ButtonStyle::from(scheme.onSurface)));
  trailingRow_->setShowClear(look_.showClear);

  InputDecoration d;
  d.hintText = args_.hintText.value_or(l10n.search());
  d.border = pill;
  d.enabledBorder = pill;
  d.focusedBorder = look_.ring ? AppInputBorder::make(focusRingSide(scheme), AppRadius::all(1000)) : pill;
  d.filled = false;
  d.prefixIcon = leading_;
  d.prefixIconConstraints = BoxConstraints{kLeadingSlotWidth, kLeadingSlotWidth, 0, BoxConstraints::kInfinity};
  if (look_.hasSuffix) d.suffixIcon = trailingRow_;
  else trailingRow_->hide();
  d.suffixIconConstraints = BoxConstraints{};
  d.contentPadding = InputPadding::fromStart(0, 0, look_.endPadding, 0);
  const double h = fieldHeight();
  d.constraints = BoxConstraints{0, BoxConstraints::kInfinity, h, h};
  d.enabled = true;
  field_->setDecoration(d);
}

QSizeF SearchField::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  const QSizeF s = measureWidget(field_, c);
  return c.constrain(QSizeF(s.width(), fieldHeight()));
}

void SearchField::layoutChildren() { field_->setGeometry(rect()); }

}  // namespace quorvex::ui
