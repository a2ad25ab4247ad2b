/*
 * Builds a list row as a card with a separator over it, plus a variant with a checkbox and a small
 * arrow indicator. The setters and dependenciesChanged() lead to rebuild(), which reads the drag
 * proxy, the sortable record and the group position from the scopes above and derives corners,
 * press handling and separator from them. The inner ListRow is replaced just when the sortable
 * slot comes or goes; otherwise the existing widgets are updated. Card and separator share
 * states_, which therefore has to outlive both.
 */
#include "app/ui_toolkit/rows/decoration_list_item.h"

#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_row.h"
#include "app/ui_toolkit/rows/list_row_separator.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/values/selection_marks.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::ui {

namespace {

// Holds the card's content and swaps it when the row's make-up changes.
class DecorationHolder : public View {
 public:
  explicit DecorationHolder(QWidget* parent = nullptr) : View(parent) {}
  // The previous content isn't deleted here; rebuild() does that after the swap. show() is needed
  // because Qt keeps a child hidden when it is added to a parent that is already visible.
  void setContent(QWidget* w) {
    content_ = w;
    if (w) {
      w->setParent(this);
      w->setGeometry(rect());
      w->show();
    }
    updateGeometry();
  }
  QWidget* content() const { return content_; }
  QSizeF measure(const BoxConstraints& c) const override { return content_ ? measureWidget(content_, c) : c.smallest(); }
  void dependenciesChanged() override {
    notifyDescendants(this);
    View::dependenciesChanged();
  }
  std::optional<qreal> baseline() const override { return content_ ? baselineOf(content_) : std::nullopt; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (content_) content_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> content_;
};

GlyphPtr disclosureGlyph() {
  static const GlyphPtr glyph = [] {
    auto g = std::make_shared<Glyph>();
    g->parts.push_back(polyline(GlyphRole::line, {{8.75, 5.5, 0}, {15.25, 12.0, 0.4}, {8.75, 18.5, 0}}));
    g->mirrorInRtl = true;
    return g;
  }();
  return glyph;
}

}  // namespace

DecorationListItem::DecorationListItem(Args args, QWidget* parent)
    : View(parent), args_(std::move(args)), states_(std::make_unique<InteractionStatesController>()) {
  holder_ = new DecorationHolder;
  card_ = new Card(holder_, CardArgs{}, this);
  separator_ = new ListRowSeparator(this);
  rebuild();
}

DecorationListItem::~DecorationListItem() {
  // The separator and the card listen to the states controller, which goes
  // with this object's members before Qt deletes the children.
  delete separator_;
  delete card_;
}

void DecorationListItem::setSelected(bool selected) {
  args_.selected = selected;
  rebuild();
}

// Functions can't be compared, so this rebuilds on each call, unlike setError().
void DecorationListItem::setOnTap(std::function<void()> onTap) {
  args_.onTap = std::move(onTap);
  rebuild();
}

void DecorationListItem::setError(bool error) {
  if (error == args_.error) return;
  args_.error = error;
  rebuild();
}

void DecorationListItem::dependenciesChanged() {
  // Notifying the descendants or rebuilding can lead back here, and the flag ends that recursion.
  // It is cleared before rebuild(), which sets and clears it for itself.
  if (rebuilding_) return;
  rebuilding_ = true;
  // The card and the row's texts read the theme and scopes above.
  notifyDescendants(this);
  rebuilding_ = false;
  rebuild();
  View::dependenciesChanged();
}

void DecorationListItem::rebuild() {
  rebuilding_ = true;
  const std::optional<ProxyDecoration> proxy = ProxyDecoratorProvider::of(this);
  dragged_ = proxy && proxy->dragging;
  const double progress = proxy ? proxy->t : 0;
  const std::optional<SortableRecord> record = SortableItem::maybeOf(this);
  sorting_ = record && record->sorting;
  const std::optional<ItemPosition> position = ItemPositionProvider::of(this);
  const bool separated = !dragged_ && !isLastInGroup(position);

  // The row's make-up: a sortable record turns the trailing slot into the
  // sortable slot around the trailing view.
  const bool wantSortable = record.has_value();
  // The first call has no row yet; later ones make a new row only if a sortable record has
  // appeared or gone. A changed record on the same make-up goes to the existing slot through
  // setRecord().
  if (!row_ || wantSortable != (sortable_ != nullptr)) {
    QWidget* trailing = args_.trailing;
    if (sortable_) {
      if (args_.trailing) args_.trailing->setParent(nullptr);
      sortable_->deleteLater();
      sortable_->setParent(nullptr);
      sortable_ = nullptr;
    }
    // The views leave the old row before the new sortable slot takes the
    // trailing one: taken back afterwards, it would belong to nothing.
    ListRow* old = row_;
    if (old) {
      // The trailing view already sits in the new sortable slot when there is one.
      QWidget* loose = sortable_ ? nullptr : args_.trailing;
      for (QWidget* w : {args_.leading, args_.title, args_.subtitle, loose})
        if (w) w->setParent(nullptr);
    }
    if (wantSortable) {
      // The old row styled the trailing view as its slot; in the sortable
      // slot that style would shadow the one the new row gives the slot.
      if (args_.trailing)
        if (ScopeBase* own = ScopeBase::find(args_.trailing, typeid(TextStyle)); own && own->host() == args_.trailing)
          delete own;
      sortable_ = new SortableTrailing(*record, args_.trailing);
      trailing = sortable_;
    }
    ListRow::Args a;
    a.leading = args_.leading;
    a.title = args_.title;
    a.subtitle = args_.subtitle;
    a.trailing = trailing;
    a.padding = args_.padding.value_or(QMarginsF(16, 0, 16, 0));
    a.horizontalGap = args_.horizontalGap;
    a.minVerticalPadding = args_.minVerticalPadding.value_or(10);
    a.minHeight = 56;
    a.alignment = ListRowAlignment::center;
    row_ = new ListRow(a);
    static_cast<DecorationHolder*>(holder_)->setContent(row_);
    // Deleted last, once the holder shows the new row and the caller's views have left the old
    // one; Qt would delete views still parented to it along with it.
    delete old;
  } else if (sortable_ && record) {
    sortable_->setRecord(*record);
  }
  if (args_.leading) setInputExcluded(args_.leading, sorting_);

  const ItemRadii r = listItemRadiusOf(position);
  // A dragged row rounds its corners as the lift progresses: at 0.25 a square corner gets a
  // quarter of kListItemRadius. The maximum below keeps a corner that the group position already
  // rounds from shrinking.
  const double lifted = dragged_ ? kListItemRadius * progress : 0;
  CardArgs c;
  c.shape = AppShape::of(CornerRadii{std::max(r.topLeft, lifted), std::max(r.topRight, lifted),
                                     std::max(r.bottomRight, lifted), std::max(r.bottomLeft, lifted)});
  c.padding = QMarginsF();
  c.onPressed = dragged_ ? nullptr : args_.onTap;
  // Sorting switches press handling off without the disabled look.
  c.inert = sorting_ || dragged_;
  c.selected = args_.selected;
  c.fillWhenSelected = false;
  c.error = args_.error;
  c.enterActionOnRight = false;
  c.statesController = states_.get();
  card_->setArgs(c);

  separator_->setSeparated(separated);
  separator_->setEmphasized(args_.error);
  separator_->setStates(states_.get());
  separator_->setStartMarker(args_.title);
  separator_->raise();
  rebuilding_ = false;
  updateGeometry();
}

// With minimum and maximum height both 56 the card isn't asked and the result is 56 high; with a
// loose or unbounded height the card decides.
QSizeF DecorationListItem::measure(const BoxConstraints& constraints) const {
  // In a fixed-extent slot the row fills the slot's height exactly.
  if (constraints.hasBoundedHeight() && constraints.minHeight >= constraints.maxHeight)
    return constraints.constrain({constraints.maxWidth, constraints.maxHeight});
  return measureWidget(card_, constraints);
}

// Both children cover the whole row, so the separator has to be on top to be seen.
void DecorationListItem::layoutChildren() {
  card_->setGeometry(rect());
  separator_->setGeometry(rect());
  separator_->raise();
}

// ---- SelectedDecorationListItem

DecorationListItem::Args SelectedDecorationListItem::itemArgs(const Args& a, Checkbox* checkbox) {
  // The right padding is 0, leaving the space at that edge to the checkbox. While selecting, a tap
  // on the row toggles the selection instead of running onTap.
  DecorationListItem::Args d;
  d.title = a.title;
  d.subtitle = a.subtitle;
  d.trailing = checkbox;
  d.selected = a.selected;
  d.padding = QMarginsF(16, 0, 0, 0);
  d.horizontalGap = a.horizontalGap;
  d.minVerticalPadding = a.minVerticalPadding;
  d.error = a.error;
  d.onTap = a.selecting ? a.onToggle : a.onTap;
  return d;
}

// Delegates so that the checkbox exists before the base class is constructed: the base takes it as
// its trailing view, and checkbox_ keeps the same pointer.
SelectedDecorationListItem::SelectedDecorationListItem(Args args, QWidget* parent)
    : SelectedDecorationListItem(args, new Checkbox(args.selected), parent) {}

SelectedDecorationListItem::SelectedDecorationListItem(const Args& args, Checkbox* checkbox, QWidget* parent)
    : DecorationListItem(itemArgs(args, checkbox), parent), args_(args), checkbox_(checkbox) {
  // The box's new value isn't passed on. onToggle only reports the wish, and args_.selected
  // changes in setItemSelected().
  checkbox_->setOnChanged([this](bool) {
    if (args_.onToggle) args_.onToggle();
  });
}

void SelectedDecorationListItem::setSelecting(bool selecting) {
  args_.selecting = selecting;
  setOnTap(selecting ? args_.onToggle : args_.onTap);
}

// The selection is held in three places, this class's args_, the checkbox and the base row, and
// they have to change together.
void SelectedDecorationListItem::setItemSelected(bool selected) {
  args_.selected = selected;
  checkbox_->setValue(selected);
  setSelected(selected);
}

// ---- DisclosureIndicator

DisclosureIndicator::DisclosureIndicator(QWidget* parent) : View(parent), icon_(new GlyphIcon(disclosureGlyph(), this)) {
  // Mouse events pass through to the widget beneath, so pressing the arrow presses the row.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF DisclosureIndicator::measure(const BoxConstraints& constraints) const { return constraints.constrain({48, 48}); }

void DisclosureIndicator::layoutChildren() {
  const QSizeF s = measureWidget(icon_, BoxConstraints::loose(size()));
  // toAlignedRect() rounds outwards, so the icon isn't cut: 24 wide in a width of 49 it spans 12.5
  // to 36.5 and gets 12 to 37.
  icon_->setGeometry(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s).toAlignedRect());
}

}  // namespace quorvex::ui
