/*
 * Shows groups as a scrolling list whose headers fold and unfold their entries. rows_ is derived
 * state: rebuildRows() computes it from groups_, open_, collapsible_ and the keys of controllers_,
 * tells list_ and refreshes the live headers, and list_ gets its widgets from buildRow().
 * Activating a header runs toggle() and then move(), which starts a controller and swaps the
 * entries for an UnfoldingBlock; its ticks drive both until settle() removes the controller. A
 * change to those inputs that alters the rows needs a rebuildRows() after it.
 */
#include "app/ui_toolkit/rows/collapsible_section.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/rows/fade_box.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/typography.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// Animation is tested before openness, so a folding group, already gone from `open`, still shows
// its block. With groups of 2 and 3 entries, only the first open and none animating, the rows are
// header 0, entries 0/0 and 0/1, header 1.
std::vector<CollapsibleRow> collapsibleRows(const std::vector<CollapsibleGroup>& groups,
                                            const std::set<QString>& open, const std::set<QString>& animating,
                                            bool collapsible) {
  std::vector<CollapsibleRow> rows;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    rows.push_back({CollapsibleRowKind::header, i});
    if (animating.count(groups[i].key)) {
      rows.push_back({CollapsibleRowKind::unfolding, i});
    } else if (!collapsible || open.count(groups[i].key)) {
      for (std::size_t j = 0; j < groups[i].count; ++j) rows.push_back({CollapsibleRowKind::entry, i, j});
    }
  }
  return rows;
}

// The entries built and the run they are spread over are worked out separately. For 100 entries, a
// height of 800 and an estimate of 56, n is floor(16.67) + 1 = 17 and the total 800 / 56 ≈ 14.3;
// for 5 entries both are 5. An estimate of zero or less can't divide, so the total falls back to
// the count.
UnfoldBlock unfoldBlockFor(std::size_t count, double screenHeight, double estimate) {
  const double h = std::max(0.0, screenHeight);
  const double perScreen = estimate > 0 ? h / estimate : static_cast<double>(count);
  const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(std::floor(h / 48)) + 1);
  return {n, std::min(static_cast<double>(count), perScreen)};
}

// ---- CollapsibleHeader

namespace {

const std::vector<GlyphVertex>& chevronDown() {
  static const std::vector<GlyphVertex> v{{5.5, 8.75, 0}, {12, 15.25, 0.4}, {18.5, 8.75, 0}};
  return v;
}

// The entries of an unfolding group as one block, its height following the
// group's animation.
class UnfoldingBlock : public View {
 public:
  UnfoldingBlock(const AnimationController* animation, std::vector<QWidget*> entries, double total, QWidget* parent)
      : View(parent), animation_(animation) {
    for (std::size_t j = 0; j < entries.size(); ++j)
      rows_.push_back(new UnfoldEntryTransition(animation, j, total, entries[j], this));
  }
  // The eased value scales the sum of the natural heights: three rows of 56 at 0.5 give 84.
  // Without a controller the block counts as fully open, and a curve value below zero is held at
  // 0.
  QSizeF measure(const BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 0;
    double h = 0;
    for (auto* r : rows_) h += measureWidget(r, BoxConstraints{w, w, 0, BoxConstraints::kInfinity}).height();
    const double v = animation_ ? unfoldCurveValue(*animation_) : 1.0;
    return c.constrain({w, h * std::max(0.0, v)});
  }
  // Rows keep their full height whatever the block's own, so a folding block cuts them off instead
  // of squeezing them. y adds unrounded heights: with rows of 56.4 the third starts at
  // round(112.8) = 113, so rounding errors don't pile up.
  void sync() {
    double y = 0;
    for (auto* r : rows_) {
      const double h = measureWidget(r, BoxConstraints{double(width()), double(width()), 0, BoxConstraints::kInfinity}).height();
      r->setGeometry(0, static_cast<int>(std::lround(y)), width(), static_cast<int>(std::lround(h)));
      r->sync();
      y += h;
    }
  }
  std::size_t entryCount() const { return rows_.size(); }

 protected:
  void resizeEvent(QResizeEvent*) override { sync(); }
  void dependenciesChanged() override {
    notifyDescendants(this);
    View::dependenciesChanged();
  }

 private:
  const AnimationController* animation_;
  std::vector<UnfoldEntryTransition*> rows_;
};

}  // namespace

CollapsibleHeader::CollapsibleHeader(CollapsibleGroup group, std::function<void()> onToggle, QWidget* parent)
    : View(parent), group_(std::move(group)), onToggle_(std::move(onToggle)) {
  setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  if (enabled()) setCursor(Qt::PointingHandCursor);
  setAccessibleName(group_.title);
}

void CollapsibleHeader::setAnimationValue(double value) {
  if (value == value_) return;
  value_ = value;
  update();
}

// The 16 and 12 are the insets that paintEvent() takes off again, so both places have to change
// together. Text lower than 20 gives 20 + 16 + 12 = 48.
QSizeF CollapsibleHeader::measure(const BoxConstraints& constraints) const {
  auto* self = const_cast<CollapsibleHeader*>(this);
  TextPainter tp({{group_.title, textStyleOf(self, AppTextStyle::headline)}}, 1, mediaSettingsOf(self).textScale);
  tp.layout();
  // 8 of padding inside, and 12 above the row; at least the chevron.
  const double h = std::max(tp.size().height(), 20.0) + 16 + 12;
  return constraints.constrain({constraints.hasBoundedWidth() ? constraints.maxWidth : 300, h});
}

void CollapsibleHeader::paintEvent(QPaintEvent*) {
  const ColorSchemePtr scheme = contextColorScheme(this);
  if (!scheme) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(rect()).adjusted(8, 12, -8, 0);
  if (focusHighlight_ && enabled()) {
    p.setPen(QPen(scheme->primary.toQColor(), 2));
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 16, 16);
  }
  const QRectF inner = outer.adjusted(8, 8, -8, -8);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double scale = mediaSettingsOf(this).textScale;
  // Chevron at the end.
  const QRectF chevron(rtl ? inner.left() : inner.right() - 20, inner.center().y() - 10, 20, 20);
  QPainterPath path = roundedPolylinePath(chevronDown(), false);
  p.save();
  // The last transform acts on the points first: the chevron's 24-unit box is centred on the
  // origin, scaled to 20, turned about its centre, then moved into place. Closed is −90°, which
  // swings the downward tip to the right.
  p.translate(chevron.center());
  p.rotate(chevronTurns() * 360.0);
  p.scale(20.0 / 24.0, 20.0 / 24.0);
  p.translate(-12, -12);
  p.setPen(QPen(scheme->onSurfaceVariant.toQColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
  TextStyle title = textStyleOf(this, AppTextStyle::headline);
  title.color = scheme->onSurface;
  TextStyle count = title;
  count.color = scheme->onSurfaceVariant;
  count.fontWeight = 400;
  // x and end bound the space left for the title; the trailing text takes its share on the
  // chevron's side. Left to right at a width of 360, the chevron starts at 324 and end is 316; a
  // trailing text 40 wide is drawn at 276 and moves end to 268.
  double x = inner.left(), end = chevron.left() - 8;
  if (rtl) {
    x = chevron.right() + 8;
    end = inner.right();
  }
  if (!group_.trailing.isEmpty()) {
    TextStyle t = toTabular(textStyleOf(this, AppTextStyle::caption1));
    t.color = scheme->onSurfaceVariant;
    TextPainter tp({{group_.trailing, t}}, 1, scale);
    tp.layout();
    const double w = tp.size().width();
    const double tx = rtl ? x : end - w;
    tp.paint(&p, {tx, inner.center().y() - tp.size().height() / 2});
    if (rtl) x += w + 8; else end -= w + 8;
  }
  TextPainter tp({{group_.title, title}, {QStringLiteral(" (%1)").arg(group_.count), count}}, 1, scale);
  tp.layout(std::max(0.0, end - x));
  tp.paint(&p, {rtl ? end - tp.size().width() : x, inner.center().y() - tp.size().height() / 2});
}

// Letting go outside the header doesn't toggle. The enabled() test also keeps an empty onToggle_
// from being called, which would throw.
void CollapsibleHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (enabled() && rect().contains(event->position().toPoint())) onToggle_();
}

void CollapsibleHeader::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  if (enabled() && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Select)) {
    onToggle_();
    return;
  }
  View::keyPressEvent(event);
}

void CollapsibleHeader::focusInEvent(QFocusEvent* event) {
  focusHighlight_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  View::focusInEvent(event);
}

void CollapsibleHeader::focusOutEvent(QFocusEvent* event) {
  focusHighlight_ = false;
  update();
  View::focusOutEvent(event);
}

// ---- SliverCollapsibleGroups

SliverCollapsibleGroups::SliverCollapsibleGroups(std::vector<CollapsibleGroup> groups, EntryBuilder builder,
                                                 bool collapsible, double estimatedExtent, QWidget* parent)
    : ScrollView(parent), groups_(std::move(groups)), builder_(std::move(builder)), collapsible_(collapsible),
      estimate_(estimatedExtent) {
  SliverOrmellList::Options o;
  o.estimatedExtent = estimatedExtent;
  o.itemBuilder = [this](std::size_t index, QWidget*) { return buildRow(index); };
  // Headers keep their rows by their group's key (their memo decides when
  // to build anew); every other row is built again on each change.
  o.keyOf = [this](std::size_t index) { return rowKeyOf(index); };
  // Looks a key up in the current rows: a header pushed down by entries opening above it is found
  // at its new index, and a key from an earlier generation gives nothing.
  o.findChildIndexCallback = [this](const QString& key) -> std::optional<std::size_t> {
    const auto it = rowIndex_.find(key);
    if (it == rowIndex_.end()) return std::nullopt;
    return it->second;
  };
  list_ = std::make_unique<SliverOrmellList>(o, this);
  padding_ = std::make_unique<SliverPadding>(EdgeInsets{}, list_.get());
  setSlivers({padding_.get()});
  setBarClearedPadding(padding_.get());
  rebuildRows();
}

// The slivers are detached while padding_ and list_ still exist. The controllers go next because
// their listener reads list_, which is declared after them and would otherwise be destroyed first.
SliverCollapsibleGroups::~SliverCollapsibleGroups() {
  setSlivers({});
  controllers_.clear();
}

// A list that isn't collapsible counts each group as open but leaves open_ alone, so the groups'
// own state returns when collapsible is switched on again.
bool SliverCollapsibleGroups::openWith(const QString& key, bool collapsible) const {
  return !collapsible || open_.count(key);
}

bool SliverCollapsibleGroups::isOpen(const QString& key) const { return openWith(key, collapsible_); }

const AnimationController* SliverCollapsibleGroups::controllerOf(const QString& key) const {
  const auto it = controllers_.find(key);
  return it == controllers_.end() ? nullptr : it->second.get();
}

void SliverCollapsibleGroups::toggle(const QString& key) {
  if (!open_.erase(key)) open_.insert(key);
  move(key, isOpen(key));
}

void SliverCollapsibleGroups::move(const QString& key, bool open) {
  auto& c = controllers_[key];
  if (!c) {
    AnimationController::Options o;
    o.value = open ? 0.0 : 1.0;
    o.duration = motionDuration(this, std::chrono::milliseconds(kCollapsibleMs));
    c = std::make_unique<AnimationController>(this, o);
    AnimationController* raw = c.get();
    raw->addListener(
        [this] {
          // Header and block take the same unfoldCurveValue(), so the chevron keeps step with the
          // height. Headers of groups at rest have no controller and are left as they are. The
          // closing relayout() lets the rows below follow the block's new height.
          for (const auto& [item, row] : list_->liveRows()) {
            if (auto* h = headerIn(row); h && item < rows_.size()) {
              const QString& k = groups_[rows_[item].group].key;
              if (const AnimationController* a = controllerOf(k)) h->setAnimationValue(unfoldCurveValue(*a));
            } else if (auto* b = dynamic_cast<UnfoldingBlock*>(row)) {
              b->updateGeometry();
              b->sync();
            }
          }
          relayout();
        },
        this);
    raw->addStatusListener(
        [this, key](AnimationStatus s) {
          if (s == AnimationStatus::completed || s == AnimationStatus::dismissed) settle(key);
        },
        this);
    // Comes after the controller is stored, because the animating set is read from controllers_,
    // and before the motion starts, so that the block is in the rows by then. A group already
    // moving has its block.
    rebuildRows();
  }
  // Toggled again while moving: it turns round from where it is.
  if (open)
    c->forward();
  else
    c->reverse();
}

// Called from the controller's own status listener, so destroying the controller here would pull
// it, and the captured string behind `key`, from under the running call. An empty queued call
// holds it until control is back in the event loop. It is erased from the map first so that
// rebuildRows() sees the group at rest.
void SliverCollapsibleGroups::settle(const QString& key) {
  const auto it = controllers_.find(key);
  if (it == controllers_.end()) return;
  // The block gives way to the real rows (or to nothing) first.
  std::shared_ptr<AnimationController> held(std::move(it->second));
  controllers_.erase(it);
  rebuildRows();
  QMetaObject::invokeMethod(this, [held] {}, Qt::QueuedConnection);
}

// Only groups whose state differs between the two modes move: with a in open_ and b not, switching
// off unfolds b, and switching on folds it again. The last rebuild hands headers their new
// dependency even when no group moved.
void SliverCollapsibleGroups::setCollapsible(bool collapsible) {
  if (collapsible == collapsible_) return;
  const bool old = collapsible_;
  collapsible_ = collapsible;
  for (const CollapsibleGroup& g : groups_)
    if (openWith(g.key, collapsible) != openWith(g.key, old)) move(g.key, openWith(g.key, collapsible));
  rebuildRows();
}

void SliverCollapsibleGroups::setGroups(std::vector<CollapsibleGroup> groups) {
  groups_ = std::move(groups);
  rebuildRows();
}

std::optional<UnfoldBlock> SliverCollapsibleGroups::unfoldingBlock(const QString& key) const {
  if (!controllers_.count(key)) return std::nullopt;
  for (const CollapsibleGroup& g : groups_)
    if (g.key == key)
      return unfoldBlockFor(g.count, mediaDataOf(const_cast<SliverCollapsibleGroups*>(this)).size.height(), estimate_);
  return std::nullopt;
}

// The order matters: row keys are made from rows_ and the generation, so both change before
// rowIndex_ is filled, and rowIndex_ is ready before the list, whose callbacks read it, hears of
// the change.
void SliverCollapsibleGroups::rebuildRows() {
  std::set<QString> animating;
  for (const auto& [k, c] : controllers_) animating.insert(k);
  rows_ = collapsibleRows(groups_, open_, animating, collapsible_);
  ++generation_;
  rowIndex_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) rowIndex_[rowKeyOf(i)] = i;
  // Entries and blocks are built afresh; a kept header is handed its
  // group's state and builds anew only when that changed.
  list_->itemsChanged(rows_.size());
  for (const auto& [item, row] : list_->liveRows()) {
    auto* memo = dynamic_cast<MemoBuilder*>(row);
    if (memo && item < rows_.size() && rows_[item].kind == CollapsibleRowKind::header)
      memo->setDependencies(headerDependencies(groups_[rows_[item].group]));
  }
  relayout();
}

// A header's key lasts across rebuilds, while other keys carry the generation, as in row:7:3, and
// match nothing after the next rebuild. Group keys have to be unique: two alike would share a
// header key, open state and controller.
QString SliverCollapsibleGroups::rowKeyOf(std::size_t index) const {
  if (index >= rows_.size()) return QString();
  const CollapsibleRow& r = rows_[index];
  if (r.kind == CollapsibleRowKind::header) return QStringLiteral("header:") + groups_[r.group].key;
  return QStringLiteral("row:%1:%2").arg(generation_).arg(index);
}

std::vector<QVariant> SliverCollapsibleGroups::headerDependencies(const CollapsibleGroup& g) const {
  // The animation: the running one of the group, else closed or open at rest.
  const AnimationController* a = controllerOf(g.key);
  // The controller's address stands for the running motion: its start and end change the value and
  // so renew the header, while turning round midway doesn't. The icon is compared by address too.
  const QVariant animation = a ? QVariant::fromValue(reinterpret_cast<quintptr>(a)) : QVariant(isOpen(g.key) ? 1 : 0);
  return {g.title, QVariant::fromValue(static_cast<qulonglong>(g.count)),
          QVariant::fromValue(reinterpret_cast<quintptr>(g.icon.get())), g.trailing, animation, collapsible_};
}

CollapsibleHeader* SliverCollapsibleGroups::headerIn(QWidget* row) {
  if (auto* memo = dynamic_cast<MemoBuilder*>(row)) return dynamic_cast<CollapsibleHeader*>(memo->child());
  return dynamic_cast<CollapsibleHeader*>(row);
}

// The position comes from the whole group's count, so the last entry of a 17-entry block from a
// group of 100 isn't placed as the group's last.
QWidget* SliverCollapsibleGroups::buildEntry(std::size_t group, std::size_t entry) {
  QWidget* w = builder_ ? builder_(group, entry) : nullptr;
  if (w) ItemPositionProvider::place(w, itemPositionOf(entry, groups_[group].count));
  return w;
}

QWidget* SliverCollapsibleGroups::buildRow(std::size_t index) {
  if (index >= rows_.size()) return nullptr;
  const CollapsibleRow r = rows_[index];
  const CollapsibleGroup& g = groups_[r.group];
  switch (r.kind) {
    case CollapsibleRowKind::header: {
      const QString key = g.key;
      // Captures the key and not the index, because a kept header outlives rebuilds that shift the
      // rows; the group is looked up again when the memo builds.
      return new MemoBuilder(headerDependencies(g), [this, key](QWidget* parent) -> QWidget* {
        const auto it = std::find_if(groups_.begin(), groups_.end(), [&](const CollapsibleGroup& x) { return x.key == key; });
        if (it == groups_.end()) return nullptr;
        auto* h = new CollapsibleHeader(*it, collapsible_ ? std::function<void()>([this, key] { toggle(key); }) : nullptr,
                                        parent);
        const AnimationController* a = controllerOf(key);
        h->setAnimationValue(a ? unfoldCurveValue(*a) : (isOpen(key) ? 1.0 : 0.0));
        return h;
      }, this);  // made in its place: a move would tell the memo its scopes changed
    }
    case CollapsibleRowKind::unfolding: {
      const UnfoldBlock block = unfoldBlockFor(g.count, mediaDataOf(this).size.height(), estimate_);
      std::vector<QWidget*> entries;
      for (std::size_t j = 0; j < block.entries; ++j) entries.push_back(buildEntry(r.group, j));
      return new UnfoldingBlock(controllerOf(g.key), std::move(entries), block.total, nullptr);
    }
    case CollapsibleRowKind::entry: return buildEntry(r.group, r.entry);
  }
  return nullptr;
}

}  // namespace quorvex::ui
