#include "app/views/list_item.h"

#include "app/views/app_glyphs.h"

#include "app/dialogs/text_input_bridge.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/expand/expanding_card.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_value_text.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_row.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/switch.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

namespace {

constexpr double kListItemTitleGap = 10;
constexpr double kListItemMinHeight = 56;
constexpr double kOptionsLabelCap = 160;

QMarginsF defaultInsetsOf(const ListItem::Action& action) {
  const bool narrowEnd =
      std::holds_alternative<ListItem::ToggleAction>(action) || std::holds_alternative<ListItem::OptionsAction>(action);
  return QMarginsF(16, 0, narrowEnd ? 8 : 16, 0);
}

ui::RoundedSuperellipseBorder groupShapeOf(std::optional<ui::ItemPosition> position) {
  if (!position) return ui::AppShape::all(0);
  const ui::ItemRadii r = ui::listItemRadiusOf(position);
  return ui::AppShape::of(ui::CornerRadii{r.topLeft, r.topRight, r.bottomRight, r.bottomLeft});
}

// The value of the options button: the current label (capped, at the end)
// then the up-and-down chevron, 4 apart.
class OptionsValueLabel : public ui::View {
 public:
  OptionsValueLabel(ui::PopupValueText* text, QWidget* parent = nullptr)
      : ui::View(parent), text_(text), chevron_(new ui::GlyphIcon(AppGlyphs::chevronUpDown(), this)) {
    text_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF t = textSize();
    const QSizeF g = ui::measureWidget(chevron_, ui::BoxConstraints{});
    return c.constrain(QSizeF(t.width() + kGap + g.width(), std::max(t.height(), g.height())));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QSizeF g = ui::measureWidget(chevron_, ui::BoxConstraints{});
    const QSizeF t = textSize();
    const double textRoom = std::max(0.0, width() - kGap - g.width());
    const double tw = std::min(t.width(), textRoom);
    // Centre-end: the text ends where the chevron's gap begins.
    text_->setGeometry(QRectF(textRoom - tw, (height() - t.height()) / 2, tw, t.height()).toAlignedRect());
    chevron_->setGeometry(QRectF(width() - g.width(), (height() - g.height()) / 2, g.width(), g.height()).toRect());
  }

 private:
  static constexpr double kGap = 4;
  QSizeF textSize() const {
    const QSizeF t =
        ui::measureWidget(text_, ui::BoxConstraints{0, kOptionsLabelCap, 0, ui::BoxConstraints::kInfinity});
    return QSizeF(std::min(t.width(), kOptionsLabelCap), t.height());
  }
  ui::PopupValueText* text_;
  ui::GlyphIcon* chevron_;
};

}  // namespace

// --- construction ---------------------------------------------------------------

ListItem::ListItem(ListItemViews views, std::function<void()> onTap, Layout layout, QWidget* parent)
    : ListItem(views, DefaultAction{}, std::move(layout), parent) {
  onTap_ = std::move(onTap);
  built_once_ = false;
  rebuild();
}

ListItem::ListItem(ListItemViews views, Action action, Layout layout, QWidget* parent)
    : ui::View(parent), views_(views), action_(std::move(action)), layout_(std::move(layout)) {
  if (!layout_.insets) layout_.insets = defaultInsetsOf(action_);
  for (QWidget* w : {views_.title, views_.leading, views_.subtitle, views_.trailing}) {
    if (w) w->setParent(this);
  }
  makeOwnTrailing();
  rebuild();
}

ListItem::~ListItem() {
  // The built row goes first, while the views it borrowed are still ours.
  delete built_;
  built_ = nullptr;
}

ListItem* ListItem::open(QWidget* title, PageBuilder page, OpenArgs args) {
  return new ListItem({.title = title, .leading = args.leading, .subtitle = args.subtitle, .trailing = args.trailing},
                      OpenAction{std::move(page), std::move(args.onChanged), args.forceFull}, Layout{});
}

ListItem* ListItem::input(QString dialogTitle, std::function<void(std::optional<QString>)> onChanged, QWidget* subtitle,
                          QWidget* title, QString value, InputArgs args) {
  InputAction a{.dialogTitle = std::move(dialogTitle),
                .value = std::move(value),
                .suffixText = std::move(args.suffixText),
                .onChanged = std::move(onChanged),
                .validator = std::move(args.validator),
                .maxLength = args.maxLength,
                .keyboardType = args.keyboardType,
                .resetValue = std::move(args.resetValue),
                .secret = args.secret};
  return new ListItem({.title = title, .leading = args.leading, .subtitle = subtitle}, std::move(a), Layout{});
}

ListItem* ListItem::toggle(std::function<void(bool)> onChanged, QWidget* title, bool value, QWidget* leading) {
  return new ListItem({.title = title, .leading = leading}, ToggleAction{value, std::move(onChanged)}, Layout{});
}

void ListItem::makeOwnTrailing() {
  if (std::holds_alternative<OpenAction>(action_)) {
    if (!views_.trailing) ownTrailing_ = new ui::GlyphIcon(ui::Glyphs::chevronRight(), this);
  } else if (auto* toggle = std::get_if<ToggleAction>(&action_)) {
    switch_ = new ui::Switch(toggle->value, this);
    switch_->setOnChanged(toggle->onChanged);
    ownTrailing_ = switch_;
  } else if (auto* options = std::get_if<OptionsAction>(&action_)) {
    const QString shown =
        options->current >= 0 ? options->labels[static_cast<std::size_t>(options->current)] : options->unlisted;
    anchor_ = new ui::PopupAnchor(
        [this, shown](std::function<void()> open) -> QWidget* {
          valueText_ = new ui::PopupValueText(shown);
          auto* label = new OptionsValueLabel(valueText_);
          optionsButton_ = new ui::TextButton(label, nullptr, std::move(open));
          return optionsButton_;
        },
        [this](QWidget*) -> QWidget* { return new ui::PopupMenu(optionsMenuItems()); },
        ui::PopupPlacement::overAnchorEnd, false, this);
    ownTrailing_ = anchor_;
    restyleOptionsButton();
  }
}

void ListItem::restyleOptionsButton() {
  if (!optionsButton_) return;
  const auto scheme = ui::colorScheme(this);
  optionsButton_->setStyle(std::make_shared<const ui::ButtonStyle>(
      ui::ButtonStyle::from(scheme->onSurfaceVariant,
                            {.textStyle = ui::listTitleStyle(this), .padding = ui::ButtonPadding::symmetric(8, 0)})));
}

// --- what a tap does ----------------------------------------------------------------

std::function<void()> ListItem::tapHandler() {
  return std::visit(
      [&](auto& a) -> std::function<void()> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, OpenAction>) {
          return [this] { detach(openPage()); };
        } else if constexpr (std::is_same_v<A, InputAction>) {
          return [this] { detach(openInput()); };
        } else if constexpr (std::is_same_v<A, ToggleAction>) {
          if (!a.onChanged) return nullptr;
          return [this] {
            const auto& t = std::get<ToggleAction>(action_);
            if (t.onChanged) t.onChanged(!t.value);
          };
        } else if constexpr (std::is_same_v<A, OptionsAction>) {
          return [this] {
            if (anchor_) anchor_->open();
          };
        } else {
          return onTap_;
        }
      },
      action_);
}

void ListItem::tap() {
  if (auto h = tapHandler()) h();
}

Task<void> ListItem::openPage() {
  const auto a = std::get<OpenAction>(action_);
  ui::ExtendProps props;
  props.forcePage = a.forceFull;
  auto shown = ui::showExtend(this, a.page, props);
  const QVariant result = co_await shown;
  if (a.onChanged) a.onChanged(result);
}

Task<void> ListItem::openInput() {
  const auto a = std::get<InputAction>(action_);
  TextInputOptions options{.title = a.dialogTitle,
                           .value = a.value,
                           .suffix = a.suffixText,
                           .resetValue = a.resetValue,
                           .validator = a.validator,
                           .maxLength = a.maxLength,
                           .secret = a.secret};
  if (a.keyboardType) options.keyboard = textInputKeyboardOf(*a.keyboardType);
  // A row stands in many screens without services: it asks the installed
  // service; without one the question is dismissed.
  DialogService* service = dialogService();
  std::optional<QString> answer;
  if (service) {
    auto asking = service->showTextInput(std::move(options), this);
    answer = co_await asking;
  }
  // Dismissed: none.
  if (a.onChanged) a.onChanged(answer);
}

std::vector<ui::PopupMenuItem> ListItem::optionsMenuItems() const {
  std::vector<ui::PopupMenuItem> items;
  const auto* a = std::get_if<OptionsAction>(&action_);
  if (!a) return items;
  for (std::size_t i = 0; i < a->labels.size(); ++i) {
    ui::PopupMenuItem item;
    item.label = a->labels[i];
    item.checked = static_cast<int>(i) == a->current;
    if (a->onChanged) {
      item.action = [f = a->onChanged, index = static_cast<int>(i)] { f(index); };
    }
    items.push_back(std::move(item));
  }
  return items;
}

QString ListItem::optionsValueLabel() const { return valueText_ ? valueText_->value() : QString(); }

void ListItem::setToggleValue(bool value) {
  auto* t = std::get_if<ToggleAction>(&action_);
  if (!t) return;
  t->value = value;
  if (switch_) switch_->setValue(value);
}

void ListItem::setCurrentOption(int index) {
  auto* o = std::get_if<OptionsAction>(&action_);
  if (!o) return;
  o->current = index >= 0 && index < static_cast<int>(o->labels.size()) ? index : -1;
  if (valueText_) valueText_->setValue(o->current >= 0 ? o->labels[static_cast<std::size_t>(o->current)] : QString());
}

// --- building ----------------------------------------------------------------------

QWidget* ListItem::trailingView() const { return views_.trailing ? views_.trailing : ownTrailing_; }

void ListItem::detachViews() {
  for (QWidget* w : {views_.title, views_.leading, views_.subtitle, views_.trailing, ownTrailing_}) {
    if (w && w->parentWidget() != this) {
      w->hide();
      w->setParent(this);
    }
  }
}

QWidget* ListItem::buildRow(std::function<void()> onTap, QWidget* trailing) {
  QWidget* shownTrailing = trailing ? trailing : views_.trailing;
  if (!position_) {
    ui::ListRow::Args args;
    args.leading = views_.leading;
    args.title = views_.title;
    args.subtitle = views_.subtitle;
    args.trailing = shownTrailing;
    args.padding = *layout_.insets;
    args.horizontalGap = kListItemTitleGap;
    args.minHeight = layout_.minHeight.value_or(kListItemMinHeight);
    args.alignment = ui::ListRowAlignment::center;
    auto* row = new ui::ListRow(args);
    if (!onTap) return row;
    auto* press = new ui::PressSurface();
    press->setColor(ui::Color::fromArgb(0));
    press->setShape(ui::AppShape::all(0));
    press->setLook(ui::PressLook::ink);
    press->setSide(ui::BorderSide::none());
    press->setChild(row);
    press->setOnPressed(std::move(onTap));
    return press;
  }
  // The row's own position scope, so its corners and separator follow the
  // group it stands in.
  auto* frame = new ui::SingleChildView();
  ui::ItemPositionProvider::place(frame, *position_);
  ui::DecorationListItem::Args args;
  args.title = views_.title;
  args.subtitle = views_.subtitle;
  args.leading = views_.leading;
  args.trailing = shownTrailing;
  args.horizontalGap = kListItemTitleGap;
  args.padding = *layout_.insets;
  args.onTap = std::move(onTap);
  args.error = false;
  frame->setChild(new ui::DecorationListItem(args, frame));
  return frame;
}

void ListItem::rebuild() {
  const auto position = ui::ItemPositionProvider::of(this);
  const bool isOpen = std::holds_alternative<OpenAction>(action_);
  bool mobile = false;
  if (isOpen && ui::ScopeBase::find(this, typeid(ui::ViewScope))) mobile = ui::ViewScope::isMobileOf(this);
  if (built_once_ && position == position_ && mobile == mobile_) return;
  built_once_ = true;
  position_ = position;
  mobile_ = mobile;

  detachViews();
  delete built_;
  built_ = nullptr;

  if (isOpen && mobile_) {
    const auto& a = std::get<OpenAction>(action_);
    auto* card = new ui::ExpandingCard(
        [this](std::function<void()> open) -> QWidget* { return buildRow(std::move(open), trailingView()); },
        [page = a.page](std::function<void(const QVariant&)>) -> QWidget* { return page ? page() : new QWidget(); },
        ui::ExpandTransition::push, groupShapeOf(position_));
    card->onClosed = [this](const QVariant& result) {
      const auto& open = std::get<OpenAction>(action_);
      if (open.onChanged) open.onChanged(result);
    };
    built_ = card;
  } else {
    built_ = buildRow(tapHandler(), trailingView());
  }
  built_->setParent(this);
  built_->setGeometry(rect());
  built_->show();
  // The views the new row took are shown by it; our own stay hidden.
  for (QWidget* w : {views_.title, views_.leading, views_.subtitle, views_.trailing, ownTrailing_}) {
    if (w && w->parentWidget() != this) w->show();
  }
  updateGeometry();
}

QSizeF ListItem::measure(const ui::BoxConstraints& constraints) const {
  return built_ ? ui::measureWidget(built_, constraints) : constraints.constrain(QSizeF());
}

int ListItem::heightForWidth(int width) const {
  const QSizeF s = measure(ui::BoxConstraints{double(width), double(width), 0, ui::BoxConstraints::kInfinity});
  return static_cast<int>(std::ceil(s.height()));
}

void ListItem::layoutChildren() {
  if (built_) built_->setGeometry(rect());
}

bool ListItem::event(QEvent* event) {
  const bool taken = ui::View::event(event);
  // Qt tells only the widget whose parent changed; what it was built of
  // inherits its scopes too.
  if (event->type() == QEvent::ParentChange) ui::notifyDescendants(this);
  if (event->type() == QEvent::Show && rebuildPending_) {
    rebuildPending_ = false;
    rebuild();
  }
  return taken;
}

void ListItem::dependenciesChanged() {
  // Out of sight in a shown window (a tab not shown) or let go of, the row
  // takes its mobile form or leaves it when it is next shown: at a width
  // breakpoint every open row of every page built itself again at once. A
  // new place in a group builds at once: the list lays the row out by it.
  const bool outOfSight = !isVisible() && (window() == this || window()->isVisible());
  if (outOfSight && built_once_ && ui::ItemPositionProvider::of(this) == position_) rebuildPending_ = true;
  else rebuild();
  restyleOptionsButton();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::views
