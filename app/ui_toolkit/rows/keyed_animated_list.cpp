#include "app/ui_toolkit/rows/keyed_animated_list.h"

#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/input_exclusion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quorvex::ui {

namespace {
const Curve& keyedEaseInCubic() {
  static const Cubic curve(0.55, 0.055, 0.675, 0.19);
  return curve;
}
}  // namespace

KeyedDiff keyedDiff(const std::vector<KeyedEntry>& current, const std::vector<QString>& next) {
  std::unordered_map<QString, std::size_t> byKey;
  byKey.reserve(current.size());
  for (std::size_t i = 0; i < current.size(); ++i) byKey.emplace(current[i].key, i);
  return keyedDiff(current, next, byKey);
}

namespace {

constexpr std::size_t kEnters = static_cast<std::size_t>(-1);

// The diff from each new key's index in `current` (kEnters: not there),
// and for each resulting entry the index in `current` it comes from
// (kEnters for one that enters): the list re-indexes its keys from that
// without hashing every key again.
KeyedDiff keyedDiffAt(const std::vector<KeyedEntry>& current, const std::vector<QString>& next,
                      const std::vector<std::size_t>& indexOf, std::vector<std::size_t>* from) {
  KeyedDiff out;
  // Each new key once, with its index in `current` (kEnters: it enters).
  std::vector<std::pair<const QString*, std::size_t>> newKeys;
  newKeys.reserve(next.size());
  std::vector<char> kept(current.size(), 0);
  std::unordered_set<QString> entered;
  for (std::size_t n = 0; n < next.size(); ++n) {
    const QString& k = next[n];
    if (const std::size_t i = indexOf[n]; i != kEnters) {
      if (kept[i]) continue;
      kept[i] = 1;
      newKeys.emplace_back(&k, i);
    } else if (entered.insert(k).second) {
      newKeys.emplace_back(&k, kEnters);
    }
  }
  const std::size_t entering = entered.size();
  const std::size_t leaving = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), 0));
  if (from) from->clear();
  if (entering + leaving > kKeyedMaxAnimatedChanges) {
    out.replaced = true;
    out.entries.reserve(newKeys.size());
    if (from) from->reserve(newKeys.size());
    for (const auto& [k, i] : newKeys) {
      out.entries.push_back({*k, KeyedPhase::settled});
      if (from) from->push_back(i);
    }
    return out;
  }
  // Each leaving entry stays just above the survivor that followed it;
  // those after the last survivor go at the end.
  std::unordered_map<std::size_t, std::vector<std::size_t>> predecessors;
  std::vector<std::size_t> pending;
  if (leaving > 0)
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (!kept[i]) {
        pending.push_back(i);
      } else if (!pending.empty()) {
        predecessors[i] = std::move(pending);
        pending.clear();
      }
    }
  out.entries.reserve(newKeys.size() + leaving);
  if (from) from->reserve(newKeys.size() + leaving);
  auto leave = [&](std::size_t i) {
    out.entries.push_back({current[i].key, KeyedPhase::leaving});
    if (from) from->push_back(i);
  };
  for (const auto& [k, i] : newKeys) {
    if (i == kEnters) {
      out.entries.push_back({*k, KeyedPhase::entering});
      if (from) from->push_back(kEnters);
      continue;
    }
    if (!predecessors.empty())
      if (const auto it = predecessors.find(i); it != predecessors.end())
        for (std::size_t j : it->second) leave(j);
    out.entries.push_back(current[i]);
    if (from) from->push_back(i);
  }
  for (std::size_t j : pending) leave(j);
  out.animate = std::any_of(out.entries.begin(), out.entries.end(),
                            [](const KeyedEntry& e) { return e.phase != KeyedPhase::settled; });
  return out;
}

}  // namespace

KeyedDiff keyedDiff(const std::vector<KeyedEntry>& current, const std::vector<QString>& next,
                    const std::unordered_map<QString, std::size_t>& byKey) {
  std::vector<std::size_t> indexOf;
  indexOf.reserve(next.size());
  for (const QString& k : next) {
    const auto it = byKey.find(k);
    indexOf.push_back(it == byKey.end() ? kEnters : it->second);
  }
  return keyedDiffAt(current, next, indexOf, nullptr);
}

std::vector<KeyedEntry> settleKeyed(const std::vector<KeyedEntry>& entries) {
  std::vector<KeyedEntry> out;
  for (const KeyedEntry& e : entries)
    if (e.phase != KeyedPhase::leaving) out.push_back({e.key, KeyedPhase::settled});
  return out;
}

double slideTranslation(double start, bool holding, bool running, double value) {
  if (holding) return start;
  if (!running) return 0;
  return start * (1 - Curves::easeOutCubic()->transform(value));
}

// ---- KeyedRow

KeyedRow::KeyedRow(QString key, QWidget* content, QWidget* separator, QWidget* parent)
    : View(parent), key_(std::move(key)), content_(content), separator_(separator) {
  if (content_) content_->setParent(this);
  if (separator_) separator_->setParent(this);
  AnimationController::Options o;
  o.duration = std::chrono::milliseconds(300);
  slide_ = std::make_unique<AnimationController>(this, o);
  slide_->addListener([this] { applyTranslation(); }, this);
}

KeyedRow::~KeyedRow() = default;

void KeyedRow::rekey(QString key) {
  key_ = std::move(key);
  slide_->stop();
  start_ = 0;
  holding_ = false;
  lastOffset_.reset();
  pendingOld_.reset();
  generation_ = 0;
}

void KeyedRow::setPresence(std::optional<double> presence) {
  if (presence == presence_) return;
  presence_ = presence;
  const double a = presence_.value_or(1.0);
  auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!presence_ || a >= 1.0) {
    if (fade) setGraphicsEffect(nullptr);
  } else {
    if (!fade) {
      fade = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(fade);
    }
    fade->setOpacity(std::clamp(a, 0.0, 1.0));
  }
  updateGeometry();
}

void KeyedRow::setSeparatorShown(bool shown) {
  separatorShown_ = shown;
  if (separator_) separator_->setVisible(shown);
  updateGeometry();
}

QSizeF KeyedRow::measure(const BoxConstraints& constraints) const {
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
  const BoxConstraints across{w, w, 0, BoxConstraints::kInfinity};
  double h = content_ ? measureWidget(content_, across).height() : 0;
  if (separator_ && separatorShown_) h += measureWidget(separator_, across).height();
  h *= std::clamp(presence_.value_or(1.0), 0.0, 1.0);
  return constraints.constrain({w, h});
}

void KeyedRow::layoutChildren() {
  // Top-aligned at full height; the box clips what it has not yet unfolded.
  const BoxConstraints across{double(width()), double(width()), 0, BoxConstraints::kInfinity};
  const double h = content_ ? measureWidget(content_, across).height() : 0;
  if (content_) content_->setGeometry(0, 0, width(), static_cast<int>(std::lround(h)));
  if (separator_ && separatorShown_) {
    const double sh = measureWidget(separator_, across).height();
    separator_->setGeometry(0, static_cast<int>(std::lround(h)), width(), static_cast<int>(std::lround(sh)));
  }
}

void KeyedRow::dependenciesChanged() {
  notifyDescendants(this);
  View::dependenciesChanged();
}

void KeyedRow::setGeneration(int generation, double contentOffset) {
  if (generation == generation_) return;
  generation_ = generation;
  pendingOld_ = lastOffset_ ? lastOffset_ : std::optional<double>(contentOffset);
}

void KeyedRow::settlePendingMove(double now, double shifted) {
  const std::optional<double> old = pendingOld_;
  pendingOld_.reset();
  lastOffset_ = now;
  if (!old) return;
  // A slide already running continues from where the row is seen.
  const double d = *old + shifted - now + translation();
  if (std::abs(d) < 1) return;
  start_ = d;
  holding_ = true;
  applyTranslation();
  QPointer<KeyedRow> self(this);
  FrameScheduler::instance().addPostFrameCallback(
      [self](Duration) {
        if (!self) return;
        self->holding_ = false;
        self->slide_->forward(0.0);
      },
      this);
}

double KeyedRow::translation() const {
  return slideTranslation(start_, holding_, slide_->isAnimating(), slide_->value());
}

void KeyedRow::setBase(double y) {
  baseY_ = static_cast<int>(std::lround(y));
  applyTranslation();
}

void KeyedRow::applyTranslation() {
  const double t = translation();
  // Shifts below half a pixel are painted in place.
  const int dy = std::abs(t) >= 0.5 ? static_cast<int>(std::lround(t)) : 0;
  if (y() != baseY_ + dy) move(x(), baseY_ + dy);
}

// ---- KeyedAnimatedList

OrmellListView::Options KeyedAnimatedList::listOptions(KeyedAnimatedList* self, const Args& a) {
  OrmellListView::Options o;
  o.estimatedExtent = a.estimatedExtent;
  o.padding = a.padding;
  o.keepStart = a.keepStart;
  o.stillOnReorder = a.stillOnReorder;
  // Called only once the list has items, after construction.
  o.itemBuilder = [self](std::size_t i, QWidget* recycled) { return self->buildRow(i, recycled); };
  o.keyOf = [self](std::size_t i) { return i < self->entries_.size() ? self->entries_[i].key : QString(); };
  o.findChildIndexCallback = [self](const QString& key) -> std::optional<std::size_t> {
    const auto it = self->positions_.find(key);
    if (it == self->positions_.end()) return std::nullopt;
    return it->second;
  };
  return o;
}

KeyedAnimatedList::KeyedAnimatedList(Args args, QWidget* parent)
    : OrmellListView(listOptions(this, args), parent), args_(std::move(args)) {
  std::set<QString> seen;
  for (const QString& k : args_.keys)
    if (seen.insert(k).second) entries_.push_back({k, KeyedPhase::settled});
  indexPositions();
  setItemCount(entries_.size());
  relayout();
  addScrollListener([this] { tick(); }, this);
}

KeyedAnimatedList::~KeyedAnimatedList() = default;

bool KeyedAnimatedList::transitionRunning() const { return transition_ && transition_->isAnimating(); }

double KeyedAnimatedList::entering() const {
  return transition_ ? Curves::easeOutCubic()->transform(transition_->value()) : 1.0;
}

double KeyedAnimatedList::leaving() const {
  return transition_ ? keyedEaseInCubic().transform(1 - transition_->value()) : 0.0;
}

KeyedRow* KeyedAnimatedList::rowOf(const QString& key) const {
  const auto it = positions_.find(key);
  if (it == positions_.end()) return nullptr;
  return dynamic_cast<KeyedRow*>(rowFor(it->second));
}

QWidget* KeyedAnimatedList::buildRow(std::size_t index, QWidget* recycled) {
  if (index >= entries_.size()) return nullptr;
  const KeyedEntry& e = entries_[index];
  if (auto* row = dynamic_cast<KeyedRow*>(recycled); row && args_.rebind && row->content() && args_.rebind(row->content(), e.key)) {
    row->rekey(e.key);
    row->setGeneration(generation_, 0);
    row->settlePendingMove(0);
    return row;
  }
  QWidget* content = args_.itemBuilder ? args_.itemBuilder(e.key) : nullptr;
  QWidget* separator = args_.separator ? args_.separator() : nullptr;
  auto* row = new KeyedRow(e.key, content, separator);
  row->setGeneration(generation_, 0);
  row->settlePendingMove(0);
  return row;
}

namespace {

// The same key: most often the very same string, shared.
bool sameKey(const QString& a, const QString& b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

void KeyedAnimatedList::setKeys(const std::vector<QString>& keys) { setKeys(keys, {}); }

void KeyedAnimatedList::setKeys(const std::vector<QString>& keys, const std::vector<std::size_t>& lastIndex) {
  if (!transition_) {
    AnimationController::Options o;
    o.duration = std::chrono::milliseconds(args_.durationMs);
    transition_ = std::make_unique<AnimationController>(this, o);
    transition_->addListener([this] { tick(); }, this);
    transition_->addStatusListener(
        [this](AnimationStatus s) {
          if (s == AnimationStatus::completed) settle();
        },
        this);
  }
  transition_->setDuration(motionDuration(this, std::chrono::milliseconds(args_.durationMs)));
  // Rows still folding go at once and unfolding ones show whole: the list
  // hears of it here, since keys that stay as they are change nothing more.
  if (transition_->isAnimating()) {
    transition_->stop();
    settle();
  }
  // Settled, the entries are the keys given last: a caller's guess of each
  // key's index there is checked against the entry, else the key is looked up.
  const std::size_t n = entries_.size();
  const bool guessed = lastIndex.size() == keys.size();
  std::vector<std::size_t> indexOf;
  indexOf.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (const std::size_t j = guessed ? lastIndex[i] : kNewKey; j < n && sameKey(entries_[j].key, keys[i])) {
      indexOf.push_back(j);
      continue;
    }
    const auto it = positions_.find(keys[i]);
    indexOf.push_back(it == positions_.end() ? kEnters : it->second);
  }
  if (movedOnly(keys, indexOf)) return;
  std::vector<std::size_t> from;
  KeyedDiff diff = keyedDiffAt(entries_, keys, indexOf, &from);
  if (diff.replaced) transition_->stop();
  // Where each entry now stands: those of the current entries through
  // where_, the entering ones one by one; keys gone for good leave.
  std::vector<char> stays(n, 0);
  for (const std::size_t j : from)
    if (j != kEnters && j < n) stays[j] = 1;
  for (std::size_t j = 0; j < n; ++j)
    if (!stays[j]) positions_.erase(entries_[j].key);
  std::vector<std::size_t*> where;
  where.reserve(diff.entries.size());
  for (std::size_t i = 0; i < diff.entries.size(); ++i) {
    if (const std::size_t j = from[i]; j != kEnters && j < n) {
      *where_[j] = i;
      where.push_back(where_[j]);
    } else {
      where.push_back(&positions_.insert_or_assign(diff.entries[i].key, i).first->second);
    }
  }
  where_ = std::move(where);
  const bool indexed = positions_.size() == diff.entries.size();
  // The same keys as before in a new order (what movedOnly takes when
  // nothing is moving yet).
  const bool reordered = keys.size() == n && std::all_of(stays.begin(), stays.end(), [](char s) { return s != 0; });
  replaceEntries(std::move(diff.entries), indexed, reordered);
  if (diff.animate) {
    transition_->forward(0.0);
    if (transition_->isCompleted()) settle();
  }
}

bool KeyedAnimatedList::movedOnly(const std::vector<QString>& keys, const std::vector<std::size_t>& indexOf) {
  // Most polls of a live list bring the same keys, often in the same order:
  // nothing to do then, and for keys that only moved their entries take
  // their new positions.
  const std::size_t n = entries_.size();
  if (keys.size() != n || positions_.size() != n || where_.size() != n) return false;
  bool same = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].phase != KeyedPhase::settled) return false;
    // A new key, or one given twice (so another is gone): the whole diff.
    if (indexOf[i] >= n) return false;
    if (indexOf[i] != i) same = false;
  }
  if (same) return true;
  std::vector<char> seen(n, 0);
  for (const std::size_t j : indexOf) {
    if (seen[j]) return false;
    seen[j] = 1;
  }
  std::vector<KeyedEntry> next;
  next.reserve(n);
  std::vector<std::size_t*> where;
  where.reserve(n);
  // Each entry's key is the one given (found by it): moved, not copied.
  for (std::size_t i = 0; i < n; ++i) {
    next.push_back({std::move(entries_[indexOf[i]].key), KeyedPhase::settled});
    where.push_back(where_[indexOf[i]]);
    *where.back() = i;
  }
  where_ = std::move(where);
  replaceEntries(std::move(next), true, true);
  return true;
}

namespace {

bool takesTab(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled();
}

// The Tab stops of a row, the row's own first, as its views nest.
void stopsOf(QWidget* w, std::vector<QWidget*>& out) {
  if (takesTab(w)) out.push_back(w);
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) stopsOf(c, out);
}

}  // namespace

std::optional<std::pair<std::size_t, QString>> KeyedAnimatedList::focusedRow() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus)) return std::nullopt;
  for (const auto& [item, row] : sliver().liveRows())
    if (auto* r = dynamic_cast<KeyedRow*>(row); r && (r == focus || r->isAncestorOf(focus)))
      return std::make_pair(item, r->key());
  return std::nullopt;
}

void KeyedAnimatedList::keepFocusNear(const std::pair<std::size_t, QString>& was) {
  const std::size_t n = entries_.size();
  if (n == 0) return;
  auto focusRow = [&](std::size_t i) -> bool {
    QWidget* row = rowFor(i);
    if (!row || row->isHidden()) return false;
    std::vector<QWidget*> stops;
    stopsOf(row, stops);
    if (stops.empty()) return false;
    if (QApplication::focusWidget() != stops.front()) stops.front()->setFocus(Qt::OtherFocusReason);
    return true;
  };
  const auto at = positions_.find(was.second);
  if (at != positions_.end() && at->second < n && entries_[at->second].phase != KeyedPhase::leaving) {
    // Still shown: the keys stay in its row, wherever it went.
    const auto now = focusedRow();
    if (!now || now->second != was.second) focusRow(at->second);
    return;
  }
  // Leaving, or gone at once: the row that followed it, else the one before.
  const bool leaving = at != positions_.end() && at->second < n;
  const std::size_t from = leaving ? at->second + 1 : std::min(was.first, n - 1);
  for (std::size_t i = from; i < n; ++i)
    if (entries_[i].phase != KeyedPhase::leaving && focusRow(i)) return;
  for (std::size_t i = std::min(from, n); i-- > 0;)
    if (entries_[i].phase != KeyedPhase::leaving && focusRow(i)) return;
}

void KeyedAnimatedList::orderRowStops() {
  std::vector<std::pair<std::size_t, QWidget*>> rows = sliver().liveRows();
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QWidget*> stops;
  for (const auto& [item, row] : rows)
    if (row && !row->isHidden()) stopsOf(row, stops);
  placeInTabOrderAfter(this, stops);
}

void KeyedAnimatedList::replaceEntries(std::vector<KeyedEntry> next, bool positionsIndexed, bool reordered) {
  const std::optional<std::pair<std::size_t, QString>> focused = focusedRow();
  // Remember where every live row sat before the new generation.
  ++generation_;
  for (const auto& [item, row] : sliver().liveRows())
    if (auto* r = dynamic_cast<KeyedRow*>(row)) r->setGeneration(generation_, r->base() + position().pixels());
  entries_ = std::move(next);
  if (!positionsIndexed) indexPositions();
  // Rows that followed their items are kept where they are on screen by a
  // move of the scroll offset: where they were is moved by as much, so they
  // do not slide, and only the rows that did move do.
  const double before = position().pixels();
  itemsChanged(entries_.size(), reordered);
  tick();
  // The rows were placed where they now belong: each one that moved slides.
  for (const auto& [item, row] : sliver().liveRows())
    if (auto* r = dynamic_cast<KeyedRow*>(row)) r->settlePendingMove(r->base() + position().pixels(), position().pixels() - before);
  if (focused) keepFocusNear(*focused);
}

void KeyedAnimatedList::indexPositions() {
  // The keys that stay keep their nodes: most of a poll's keys are the
  // last poll's, moved.
  const std::size_t n = entries_.size();
  where_.resize(n);
  for (std::size_t i = 0; i < n; ++i) where_[i] = &positions_.insert_or_assign(entries_[i].key, i).first->second;
  if (positions_.size() != n)
    std::erase_if(positions_, [&](const auto& p) { return p.second >= n || entries_[p.second].key != p.first; });
}

void KeyedAnimatedList::settleInPlace() {
  if (where_.size() != entries_.size()) {
    entries_ = settleKeyed(entries_);
    indexPositions();
    return;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].phase == KeyedPhase::leaving) {
      positions_.erase(entries_[i].key);
      continue;
    }
    if (kept != i) {
      entries_[kept].key = std::move(entries_[i].key);
      where_[kept] = where_[i];
    }
    entries_[kept].phase = KeyedPhase::settled;
    *where_[kept] = kept;
    ++kept;
  }
  entries_.resize(kept);
  where_.resize(kept);
}

void KeyedAnimatedList::settle() {
  settleInPlace();
  itemsChanged(entries_.size());
  tick();
}

void KeyedAnimatedList::tick() {
  static thread_local bool ticking = false;
  if (ticking) return;
  ticking = true;
  const std::size_t n = entries_.size();
  for (const auto& [item, row] : sliver().liveRows()) {
    auto* r = dynamic_cast<KeyedRow*>(row);
    if (!r || item >= n) continue;
    const KeyedPhase phase = entries_[item].phase;
    r->setPresence(phase == KeyedPhase::entering  ? std::optional<double>(entering())
                   : phase == KeyedPhase::leaving ? std::optional<double>(leaving())
                                                  : std::nullopt);
    r->setSeparatorShown(item + 1 < n);
  }
  relayout();
  // Where the list rests each row, as its layout placed it (the extents'
  // offset for a row it has not placed); the slide moves it from there.
  if (SuperSliverList* s = sliver().superList()) {
    const double top = sliver().paintOffset() - sliver().constraints().scrollOffset;
    std::unordered_map<std::size_t, double> placed;
    for (const SliverChild& c : s->children())
      if (const std::optional<double> at = s->childPaintOffset(c)) placed.emplace(c.index, *at);
    for (const auto& [item, row] : sliver().liveRows())
      if (auto* r = dynamic_cast<KeyedRow*>(row)) {
        const auto at = placed.find(item);
        r->setBase(at != placed.end() ? at->second : top + s->offsetForIndex(item));
      }
  }
  orderRowStops();
  ticking = false;
}

}  // namespace quorvex::ui
