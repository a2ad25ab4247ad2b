/*
 * Shows the proxy groups as foldable sections with pinning headers, in one or more columns of a
 * scroll view. Watched cells write the groups, the unfolded names and the card style into the
 * view; apply() then matches sections to groups by name, and relayout() drops the built rows and
 * has the scroll view lay out again. The sliver works in two steps: measuring stores every
 * section's column, top and body height, and placing turns these into widget positions, with rows
 * borrowed from a pool. A press on a header does not fold the section itself: it sends a new
 * unfold set out as an action, and the section moves once that set comes back through the watched
 * state.
 */
#include "app/pages/proxies/proxies_list_view.h"

#include <QApplication>

#include "app/common/layout_constants.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/models/view_states.h"
#include "app/pages/proxies/proxies_glyphs.h"
#include "app/pages/proxies/proxies_tab_view.h"
#include "app/pages/proxies/proxies_text.h"
#include "app/pages/proxies/proxy_card.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/null_status_illustration.h"
#include "app/views/target_icon.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace quorvex::pages {

namespace {

// Room at both sides of the list and below its last section.
constexpr double kListSide = 16;
constexpr double kRowInset = 10;
// The scroll distance over which a pinned header goes from lying flat to fully floating, and back
// at its section's end.
constexpr double kFloatRange = 16;
constexpr auto kFoldDuration = std::chrono::milliseconds(240);

// Corners are quadratic curves whose control point is the rectangle's own corner, so a radius of 0
// gives a square one. Each radius is held to half the shorter side, or facing corners would cross:
// a radius of 24 on a strip 100 wide and 20 high becomes 10. This matters while a body is still
// folding open.
QPainterPath roundedPath(const QRectF& r, double top, double bottom) {
  QPainterPath p;
  top = std::min({top, r.height() / 2, r.width() / 2});
  bottom = std::min({bottom, r.height() / 2, r.width() / 2});
  p.moveTo(r.left() + top, r.top());
  p.lineTo(r.right() - top, r.top());
  p.quadTo(r.right(), r.top(), r.right(), r.top() + top);
  p.lineTo(r.right(), r.bottom() - bottom);
  p.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
  p.lineTo(r.left() + bottom, r.bottom());
  p.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
  p.lineTo(r.left(), r.top() + top);
  p.quadTo(r.left(), r.top(), r.left() + top, r.top());
  p.closeSubpath();
  return p;
}

// The open body's backing: the raised surface with rounded bottom corners.
class SectionBody : public QWidget {
 public:
  SectionBody() {
    // Presses go through to what lies behind: the backing is only paint.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Placed only while open; until then it has no size of its own.
    setGeometry(0, 0, 0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    const double r = 24 * ui::adaptiveScaleOf(this);
    // The top corners stay square because that edge is tucked behind the header by the same 24
    // scaled units (see placeWidgets).
    p.fillPath(roundedPath(QRectF(rect()), 0, r), ui::colorOf(ui::raisedSurfaceLevel(this), *scheme).toQColor());
  }
};

// Behind a pinned header, the surroundings' colour from the top of the list
// to the header's middle: rows scrolling under it are hidden.
class HeaderCover : public QWidget {
 public:
  HeaderCover() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The same colour the list paints under its rows, so the cover cannot be told from the empty
    // list.
    p.fillRect(rect(), ui::colorOf(ui::SurfaceScope::of(this), *ui::colorScheme(this)).toQColor());
  }
};

// The floating header's two shadows, drawn behind it.
class HeaderShadow : public QWidget {
 public:
  // Room for the blur on every side. The placing code grows the header's rectangle by this much
  // and the painting shrinks it again, so both must use the same value.
  static constexpr double kMargin = 20;
  HeaderShadow() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
  }
  // Runs at every placement, so also while scrolling; equal values return early and cost no
  // repaint.
  void setLift(double lift, double radiusBottom) {
    if (lift == lift_ && radiusBottom == bottom_) return;
    lift_ = lift;
    bottom_ = radiusBottom;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (lift_ <= 0) return;
    const auto scheme = ui::colorScheme(this);
    // Shadows are three times as strong on a dark scheme: at full lift the far one has an alpha of
    // 0.24 instead of 0.08, the near one 0.12 instead of 0.04.
    const double k = scheme->isDark() ? 3 : 1;
    const double top = 24 * ui::adaptiveScaleOf(this);
    const double ratio = devicePixelRatioF();
    const ui::Color far = scheme->shadow.withAlpha(0.08 * k * lift_);
    const ui::Color near = scheme->shadow.withAlpha(0.04 * k * lift_);
    // The blur is drawn once for what it depends on: a pinned header's
    // shadow is repainted whenever rows scroll under it.
    const Key key{size(), ratio, top, bottom_, far, near};
    if (!(key == key_) || cache_.isNull()) {
      // The cache is held in device pixels: at a ratio of 2 a widget of 300 x 100 gets a pixmap of
      // 600 x 200. With the ratio set on the pixmap, the drawing below keeps to the widget's own
      // units.
      cache_ = QPixmap((QSizeF(size()) * ratio).toSize());
      cache_.setDevicePixelRatio(ratio);
      cache_.fill(Qt::transparent);
      QPainter c(&cache_);
      c.setRenderHint(QPainter::Antialiasing);
      const QPainterPath path = roundedPath(QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin), top, bottom_);
      ui::paintBlurredShape(c, path, {far, QPointF(0, 4), 16, 0});
      ui::paintBlurredShape(c, path, {near, QPointF(0, 1), 3, 0});
      key_ = key;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
  }

 private:
  // Everything the cached drawing depends on. A new input to the drawing has to be added here too,
  // or the old picture stays on screen after it changes.
  struct Key {
    QSize size;
    double ratio = 0, top = 0, bottom = 0;
    ui::Color far, near;
    bool operator==(const Key&) const = default;
  };
  double lift_ = 0;
  double bottom_ = 0;
  Key key_;
  QPixmap cache_;
};

// The list paints the surroundings' colour under its rows itself: being
// opaque, a scroll moves what is painted and repaints only what enters.
class ListScrollView : public ui::ScrollView {
 public:
  explicit ListScrollView(QWidget* parent) : ui::ScrollView(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    // Qt does not clear behind an opaque widget, so the whole exposed rectangle has to be filled
    // here; anything left out would show stale pixels.
    p.fillRect(event->rect(), ui::colorOf(ui::SurfaceScope::of(this), *ui::colorScheme(this)).toQColor());
  }
};

}  // namespace

// ---- sections ---------------------------------------------------------------------------------

struct ProxiesListView::Section {
  Group group;
  // The four widgets are children of the scroll view, but apply() deletes them when their group
  // goes; the section holds plain pointers.
  ListHeader* header = nullptr;
  HeaderShadow* shadow = nullptr;
  HeaderCover* cover = nullptr;
  SectionBody* body = nullptr;
  // Runs from 0 for folded to 1 for open and scales the body's height.
  std::unique_ptr<ui::AnimationController> fold;
  // The rows now on screen or in the margin around it, by row index within the group. Rows out of
  // range are back in the pool.
  std::map<std::size_t, ProxyCardRow*> rows;
  // The state the section is heading for; the fold animation may still be on its way there.
  bool unfolded = false;
  int column = 0;
  // Measured in the scrolled content, with the room under the app bar included.
  double top = 0;
  double bodyExtent = 0;  // animated
};

// Lays the sections out in their columns and places what is in view.
class SectionsSliver : public ui::Sliver {
 public:
  explicit SectionsSliver(ProxiesListView& view) : view_(view) {}

  // Measuring has to come before placing: placeWidgets() reads the column, top and body height
  // that measure() leaves in the sections.
  ui::SliverGeometry layout(const ui::SliverConstraints& c, ui::ListViewport&) override {
    return ui::boxSliverGeometry(c, measure());
  }

  // Deals the sections out to the columns in turn and stacks each column on its own running
  // height. With two columns, sections 0, 2 and 4 go left, 1 and 3 right. With a header of 60 and
  // a spacing of 16, a folded section at 100 puts the next one of its column at 176.
  double measure() {
    const auto& cols = view_.columns_;
    const double headerH = listHeaderHeightAt(&view_);
    const double e = view_.rowExtent();
    // The sections start under the app bar.
    const double top = ui::contentTopPadding(&view_);
    // At least one column, so that the modulo and the index below hold even when the column count
    // is 0.
    std::vector<double> running(static_cast<std::size_t>(std::max(cols.sections, 1)), top);
    for (std::size_t i = 0; i < view_.sections_.size(); ++i) {
      auto& s = *view_.sections_[i];
      s.column = static_cast<int>(i % running.size());
      s.top = running[static_cast<std::size_t>(s.column)];
      const double full = proxies::sectionBodyExtent(s.group.all.size(), true, cols.proxies, e);
      // A body of 400 with its fold at 0.5 takes up 200, so the sections under it slide along with
      // the animation.
      s.bodyExtent = full * (s.fold ? s.fold->value() : 0);
      running[static_cast<std::size_t>(s.column)] += headerH + s.bodyExtent + cols.spacing;
    }
    // The tallest column decides how far the list scrolls.
    double total = 0;
    for (double r : running) total = std::max(total, r);
    return total + ui::bottomInset(&view_) + kListSide;
  }

  // Turns content positions into viewport positions by taking off the scroll offset, and gives
  // widgets only to what is near the view. The result is a count of the rows and headers placed.
  int placeWidgets(ui::WidgetPlacer& placer) override {
    const auto& c = constraints();
    const auto& cols = view_.columns_;
    const double so = c.scrollOffset;
    // Rows are kept for 200 beyond either edge, so a short scroll finds them already built.
    const double lo = so - 200;
    const double hi = so + c.viewportMainAxisExtent + 200;
    const double headerH = listHeaderHeightAt(&view_);
    const double e = view_.rowExtent();
    const double inner = std::max(c.crossAxisExtent - 2 * kListSide, 0.0);
    const int n = std::max(cols.sections, 1);
    // What the gaps leave is shared evenly: a list 832 wide has 800 inside its margins, and two
    // columns with a spacing of 16 get 392 each.
    const double colW = std::max((inner - (n - 1) * cols.spacing) / n, 0.0);
    const double a = ui::adaptiveScaleOf(&view_);
    // Headers pin under the app bar's room, not at the list's edge.
    const double pad = ui::contentTopPadding(&view_);
    const double pinAt = so + pad;
    int live = 0;
    std::vector<ProxyCardRow*> freed;
    std::vector<QWidget*> lows, tops;
    for (auto& sp : view_.sections_) {
      auto& s = *sp;
      const double x = kListSide + s.column * (colW + cols.spacing);
      const double bodyTop = s.top + headerH;
      const double bottom = bodyTop + s.bodyExtent;
      const bool visible = s.top < hi && bottom > lo;
      // Rows in view (and the cache margin), within the animated body.
      std::map<std::size_t, ProxyCardRow*> keep;
      // Skips folded and distant sections, and keeps a proxy column count of 0 out of the division
      // below.
      if (visible && s.bodyExtent > 0 && cols.proxies > 0) {
        // Rounds up, so a last row that is not full still counts: 7 proxies in 3 columns give (7 +
        // 2) / 3 = 3 rows.
        const std::size_t count = (s.group.all.size() + static_cast<std::size_t>(cols.proxies) - 1) /
                                  static_cast<std::size_t>(cols.proxies);
        for (std::size_t r = 0; r < count; ++r) {
          const double y = bodyTop + static_cast<double>(r) * e;
          // Tops only grow with the index, so the first row past the body's current end or the
          // margin finishes the section; rows above the view are merely skipped.
          if (y >= bottom || y >= hi) break;
          if (y + e <= lo) continue;
          ProxyCardRow* row = nullptr;
          // A row that stays in view keeps its cards and is only moved. It is not filled again, so
          // whatever changes the group, the column count or the card type must first empty the
          // section's rows, as apply() and relayout() do.
          if (auto it = s.rows.find(r); it != s.rows.end()) {
            row = it->second;
            s.rows.erase(it);
          } else {
            row = view_.takeRow();
            row->setCards(s.group, r, cols.proxies, view_.cardType_);
          }
          keep[r] = row;
          placer.place(row, {y - so, e, x, colW});
          ++live;
        }
      }
      // Taking the kept rows out above leaves only those that went out of view. They go back to
      // the pool after the loop, so no row is handed out again in the pass that freed it.
      for (auto& [r, row] : s.rows) freed.push_back(row);
      s.rows = std::move(keep);
      if (s.bodyExtent > 0 && visible) {
        // The body starts this far up behind the header, so its surface fills the gaps under the
        // header's rounded bottom corners.
        const double overlap = 24 * a;
        placer.place(s.body, {bodyTop - overlap - so, s.bodyExtent + overlap, x, colW});
        lows.push_back(s.body);
      } else {
        s.body->hide();
      }
      if (!visible) {
        s.header->hide();
        s.shadow->hide();
        s.cover->hide();
        continue;
      }
      // Pinned while its open section scrolls under it.
      const double t = s.unfolded ? std::max(0.0, pinAt - s.top) : 0.0;
      const double d = s.unfolded ? s.bodyExtent : 0.0;
      // The header follows the pin line but stops at the end of its body, where the next section
      // pushes it out. With a top of 100 and a body of 300, a pin line at 250 puts the header at
      // 250, and one at 450 leaves it at 400.
      const double y = s.unfolded ? std::clamp(pinAt, s.top, s.top + std::max(d, 0.0)) : s.top;
      ListHeader::Input in;
      in.group = s.group;
      in.unfolded = s.unfolded;
      in.fullyOpen = s.fold && s.fold->isCompleted() && s.unfolded;
      in.floating = std::clamp(t / kFloatRange, 0.0, 1.0);
      // The shadow grows over the first 16 of the pinned way and fades over the last 16. For a
      // body of 300, 8 past the top gives 0.5, the middle gives 1, and 292 gives 0.5 again; beyond
      // the end the negative value is clamped to 0.
      in.lift = std::clamp(std::min(t, d - t) / kFloatRange, 0.0, 1.0);
      in.iconStyle = view_.iconStyle_;
      s.header->setInput(in);
      placer.place(s.header, {y - so, headerH, x, colW});
      const double m = HeaderShadow::kMargin;
      placer.place(s.shadow, {y - so - m, headerH + 2 * m, x - m, colW + 2 * m});
      const double radius = 24 * a;
      // A fully open header is square at the bottom, where it joins its body, and rounds as it
      // floats; folded or moving, it is fully rounded. ListHeader::paintEvent() works out the same
      // radius, and the two must agree or the shadow shows at the corners.
      s.shadow->setLift(in.lift, in.fullyOpen ? in.floating * radius : radius);
      if (in.floating > 0) {
        // While the header sits on the pin line this begins at the viewport's top edge. It ends at
        // the header's middle, so nothing of it shows below the rounded corners.
        placer.place(s.cover, {y - so - pad, pad + headerH / 2, x, colW});
        tops.push_back(s.cover);
      } else {
        s.cover->hide();
      }
      // The widgets are raised in list order, so within a section the header ends up above its
      // shadow and the shadow above the cover.
      tops.push_back(s.shadow);
      tops.push_back(s.header);
      live += 2;
    }
    for (ProxyCardRow* row : freed) view_.giveRow(row);
    orderKeys();
    // Bodies under the rows, covers, shadows and headers over them. A
    // change of stacking repaints the widget, so the order is set only
    // when it is not already so (a new row is made on top of all).
    if (lows != lows_ || tops != tops_ || view_.restack_) {
      for (QWidget* w : lows) w->lower();
      for (QWidget* w : tops) w->raise();
      lows_ = std::move(lows);
      tops_ = std::move(tops);
      view_.restack_ = false;
    }
    return live;
  }

 private:
  // Tab reads the sections in list order, each header before its members
  // and the members row by row: headers, buttons and rows are made (and
  // rows taken from the pool) in another order than they stand.
  void orderKeys() {
    std::vector<QWidget*> keys;
    for (auto& sp : view_.sections_) {
      if (sp->header->isHidden()) continue;
      for (QWidget* w : sp->header->keyStops()) keys.push_back(w);
      for (auto& [r, row] : sp->rows)
        for (ProxyCard* card : row->cards())
          if (!card->isHidden()) keys.push_back(card->keyStop());
    }
    // Placing runs on every scroll step, while the tab chain is touched only when the stops or
    // their order differ. A stop deleted since then reads as null and so counts as a difference.
    const bool same = keys.size() == keys_.size() &&
                      std::equal(keys.begin(), keys.end(), keys_.begin(),
                                 [](QWidget* a, const QPointer<QWidget>& b) { return a == b.data(); });
    if (same) return;
    // Each call puts the second widget right after the first, so going through the pairs in order
    // links the whole list.
    for (std::size_t i = 1; i < keys.size(); ++i) QWidget::setTabOrder(keys[i - 1], keys[i]);
    keys_.assign(keys.begin(), keys.end());
  }

  ProxiesListView& view_;
  std::vector<QWidget*> lows_, tops_;
  // Held weakly: a widget made at a deleted one's address is another stop.
  std::vector<QPointer<QWidget>> keys_;
};

// ---- ProxiesListView ------------------------------------------------------------------------------

ProxiesListView::ProxiesListView(const views::AppServices& services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // The scroll view, its controller and the sliver are set up before the watches, whose callbacks
  // lead to a layout that uses them.
  scroll_ = new ListScrollView(this);
  controller_ = std::make_unique<ui::ScrollController>();
  scroll_->setController(controller_.get());
  sliver_ = std::make_unique<SectionsSliver>(*this);
  scroll_->setSlivers({sliver_.get()});
  bindings_.watch(state::proxiesListStateProvider, [this](const ProxiesListState& s) {
    groups_ = s.groups;
    unfold_ = s.currentUnfoldSet;
    cardType_ = s.proxyCardType;
    apply();
  });
  bindings_.watch(state::proxiesStyleSettingProvider, [this](const ProxiesStyleProps& p) {
    if (p.layout == layout_ && p.iconStyle == iconStyle_) return;
    layout_ = p.layout;
    iconStyle_ = p.iconStyle;
    relayout();
  });
  bindings_.watch(state::isMobileViewProvider, [this](bool mobile) {
    mobile_ = mobile;
    relayout();
  });
  bindings_.watch(state::queryProvider(QueryTag::proxies), [this](const std::string& q) {
    // Only the step between an empty and a filled query matters, because it picks the title of the
    // empty state; further typing changes nothing here.
    if (searching_ == !q.empty()) return;
    searching_ = !q.empty();
    // The title is given when the widget is built, so the old one is dropped and showEmpty() makes
    // another if the list is still empty.
    delete empty_;
    empty_ = nullptr;
    showEmpty();
  });
}

ProxiesListView::~ProxiesListView() {
  // Watches go first, so no callback reaches a view half torn down. The sliver is then taken out
  // of the scroll view, which as a child widget is destroyed only after this class's members, the
  // sliver among them.
  bindings_.clear();
  scroll_->setSlivers({});
}

// A pooled row still holds its former cards, so the caller has to set new ones. A row made here
// sits on top of its siblings, hence the request to restack.
ProxyCardRow* ProxiesListView::takeRow() {
  if (!pool_.empty()) {
    ProxyCardRow* r = pool_.back();
    pool_.pop_back();
    return r;
  }
  auto* r = new ProxyCardRow(services_, kRowInset);
  r->setParent(scroll_);
  restack_ = true;
  return r;
}

void ProxiesListView::giveRow(ProxyCardRow* row) {
  row->hide();
  // The pool holds at most 48 hidden rows; further ones are deleted once control is back in the
  // event loop.
  if (pool_.size() < 48) pool_.push_back(row);
  else row->deleteLater();
}

double ProxiesListView::rowExtent() const {
  return proxies::getRowExtent(cardType_, cardLinesAt(const_cast<ProxiesListView*>(this)));
}

// Brings the sections in line with the groups and their order. A section whose name is still there
// keeps its widgets and a running fold, so an update does not restart the animation.
void ProxiesListView::apply() {
  std::map<std::string, std::unique_ptr<Section>> old;
  for (auto& s : sections_) old[s->group.name] = std::move(s);
  sections_.clear();
  for (const Group& g : groups_) {
    std::unique_ptr<Section> s;
    if (auto it = old.find(g.name); it != old.end()) {
      s = std::move(it->second);
      old.erase(it);
      // The group is compared as a whole, because rows take their cards from it only when they are
      // filled.
      if (!(s->group == g)) {
        // Another group: its rows are built again.
        for (auto& [r, row] : s->rows) giveRow(row);
        s->rows.clear();
      }
      s->group = g;
    } else {
      s = std::make_unique<Section>();
      s->group = g;
      const std::string name = g.name;
      // The callbacks hold the name and look the group up when pressed, as the group's data may
      // have been replaced by then.
      s->header = new ListHeader(services_, [this, name] { handleChange(name); },
                                 [this, name] { scrollToGroupSelected(name); }, scroll_);
      s->shadow = new HeaderShadow();
      s->shadow->setParent(scroll_);
      s->cover = new HeaderCover();
      s->cover->setParent(scroll_);
      s->body = new SectionBody();
      s->body->setParent(scroll_);
      restack_ = true;
      s->unfolded = unfold_.contains(name);
      // The fold starts at its end value, so a section that is already open when it first appears
      // is shown open without an animation.
      s->fold = std::make_unique<ui::AnimationController>(
          this, ui::AnimationController::Options{s->unfolded ? 1.0 : 0.0, ui::motionDuration(this, kFoldDuration)});
      // Each step asks only the scroll view for a layout. The view's own relayout() would give all
      // rows back and rebuild them on every frame.
      s->fold->addListener([this] { scroll_->relayout(); }, this);
    }
    const bool open = unfold_.contains(g.name);
    if (open != s->unfolded) {
      s->unfolded = open;
      s->fold->setDuration(ui::motionDuration(this, kFoldDuration));
      if (open) s->fold->forward();
      else s->fold->reverse();
    }
    sections_.push_back(std::move(s));
  }
  // What is left here belongs to groups that are gone. Their rows fit any group and return to the
  // pool; the other widgets were made for that one section and are deleted.
  for (auto& [name, s] : old) {
    for (auto& [r, row] : s->rows) giveRow(row);
    delete s->header;
    delete s->shadow;
    delete s->cover;
    delete s->body;
  }
  relayout();
  showEmpty();
}

// The column counts follow from the width, the mobile flag, the card spacing and the chosen
// layout, so a change to one of these has to come through here.
void ProxiesListView::relayout() {
  columns_ = proxies::listColumnsFor(width(), mobile_, cardSpacingOf(services_.cells.read(state::viewModeProvider),
                                                                      textScaleAt(this)),
                                     layout_);
  // The proxy column count or card type changed: every row is built again.
  for (auto& s : sections_) {
    for (auto& [r, row] : s->rows) giveRow(row);
    s->rows.clear();
  }
  scroll_->relayout();
}

void ProxiesListView::showEmpty() {
  const bool empty = groups_.empty();
  scroll_->setGeometry(rect());
  if (!empty) {
    if (empty_) empty_->hide();
    scroll_->show();
    return;
  }
  // Built on first need and then only hidden and shown again, until the search state changes.
  if (!empty_) {
    const QString title = searching_ ? ui::UiLocalizations::of(this).noSearchResults()
                                     : textsOf(this).noProxiesYet();
    empty_ = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::proxies), title);
    empty_->setParent(this);
  }
  empty_->setGeometry(rect());
  empty_->show();
  scroll_->hide();
}

// Offsets are worked out from the unfold set and not from the animated heights, so during a fold
// they already describe the finished layout.
proxies::GroupOffsets ProxiesListView::groupOffsets() const {
  std::vector<proxies::GroupExtent> extents;
  for (const Group& g : groups_) extents.push_back({g.name, g.all.size(), unfold_.contains(g.name)});
  const auto& p = scroll_->position();
  const bool scrollable = p.hasContentDimensions() && p.maxScrollExtent() > 0;
  return proxies::groupOffsetsFor(extents, columns_, rowExtent(), listHeaderHeightAt(const_cast<ProxiesListView*>(this)),
                                  scrollable);
}

void ProxiesListView::handleChange(const std::string& group) {
  // Keep the header in view, from the offsets before the change.
  const double start = groupOffsets().offsetOf(group);
  const auto& p = scroll_->position();
  // No target means the header needs no move. Otherwise the list jumps before the fold begins,
  // held to the current scroll range.
  if (auto target = proxies::keepHeaderInViewTarget(start, listHeaderHeightAt(this), p.viewportDimension(),
                                                    ui::contentTopPadding(this), p.pixels()))
    scroll_->jumpTo(proxies::clampScrollTarget(*target, p.minScrollExtent(), p.maxScrollExtent()));
  // Toggles the name in a copy: from A and B, a press on B leaves A, and a press on C gives A, B
  // and C. The view's own set stays as it is until the new state arrives.
  TextSet next;
  bool present = false;
  for (const auto& name : unfold_) {
    if (name == group) present = true;
    else next.insert(name);
  }
  if (!present) next.insert(group);
  services_.action(state::proxiesActionProvider).updateCurrentUnfoldSet(next);
}

// Adds the selected card's row offset to its section's offset. Nothing happens when the group has
// gone or no row is found for the selection.
void ProxiesListView::scrollToGroupSelected(const std::string& group) {
  const auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.name == group; });
  if (it == groups_.end()) return;
  const auto& selected = services_.cells.read(state::selectedProxyNameProvider(group));
  if (auto row = proxies::selectedRowOffset(columns_.proxies, it->all, selected.value_or(""), rowExtent()))
    animateScrollTo(*controller_, groupOffsets().offsetOf(group) + *row);
}

ListHeader* ProxiesListView::headerOf(const std::string& group) const {
  for (const auto& s : sections_)
    if (s->group.name == group) return s->header;
  return nullptr;
}

QWidget* ProxiesListView::bodyOf(const std::string& group) const {
  for (const auto& s : sections_)
    if (s->group.name == group) return s->body;
  return nullptr;
}

// Holds only the rows built at the moment, in row order, and not those scrolled out of range.
std::vector<ProxyCardRow*> ProxiesListView::rowsOf(const std::string& group) const {
  std::vector<ProxyCardRow*> out;
  for (const auto& s : sections_)
    if (s->group.name == group)
      for (const auto& [r, row] : s->rows) out.push_back(row);
  return out;
}

void ProxiesListView::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  if (empty_) empty_->setGeometry(rect());
  // The width decides the column counts, so a resize builds the rows again as well.
  relayout();
}

void ProxiesListView::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Text and card measures are read through the widget's surroundings, so sizes worked out before
  // the change no longer hold.
  relayout();
}

// ---- ListHeader ------------------------------------------------------------------------------------

// The card's content: icon, name and selection, actions and the fold button.
class ListHeaderContent : public ui::View {
 public:
  explicit ListHeaderContent(ListHeader* header) : header_(header) {}
  // All the card's room: the card loosens its child's constraints.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(c.maxHeight));
  }
  ListHeader* header_;
  views::CommonTargetIcon* icon = nullptr;
  QWidget* actions = nullptr;
  QWidget* expand = nullptr;
  // Written by the header's watch on the group's selection and read when painting; none or empty
  // leaves the second line out.
  std::optional<std::string> selected;

  // The room kept at the left, where the texts begin. At a height of 48 the plain style gives 2 +
  // 48 + 10 = 60 and the filled one 48 + 12 = 60, so both align the names alike, while a hidden
  // icon leaves 4.
  double iconBox() const {
    const auto& in = header_->input();
    const double h = height();
    switch (in.iconStyle) {
      case ProxiesIconStyle::hidden: return 4;
      case ProxiesIconStyle::plain: return 2 + h + 10;
      case ProxiesIconStyle::filled: return h + 12;
    }
    return 0;
  }

 protected:
  // Works inwards from the right edge: the fold button, a gap of 6, then the actions. The left
  // edge reached is kept for painting, which ends the texts there, so painting relies on this
  // having run after the buttons changed.
  void resizeEvent(QResizeEvent*) override {
    const auto& in = header_->input();
    const double h = height();
    const double a = ui::adaptiveScaleOf(this);
    if (icon) {
      icon->setVisible(in.iconStyle != ProxiesIconStyle::hidden);
      if (in.iconStyle == ProxiesIconStyle::plain) {
        icon->setIconSize(h);
        icon->setGeometry(QRectF(2, 0, h, h).toAlignedRect());
      } else {
        // Centres the icon in the square tile that paintEvent() draws: at a height of 48 and a
        // scale of 1 it is 36 wide and stands 6 in from each side.
        const double s = std::max(0.0, h - 12 * a);
        icon->setIconSize(s);
        icon->setGeometry(QRectF((h - s) / 2, (h - s) / 2, s, s).toAlignedRect());
      }
    }
    double right = width();
    if (expand) {
      const QSizeF s = measureWidget(expand, ui::BoxConstraints{0, 60, 0, h});
      expand->setGeometry(QRectF(right - s.width(), (h - s.height()) / 2, s.width(), s.height()).toAlignedRect());
      right -= s.width() + 6;
    }
    if (actions) {
      // A plain row of fixed size: measuring it answers nothing.
      const QSizeF s(actions->size());
      actions->setGeometry(QRectF(right - s.width(), (h - s.height()) / 2, s.width(), s.height()).toAlignedRect());
      actionsLeft_ = right - s.width();
    } else {
      actionsLeft_ = right;
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& in = header_->input();
    const auto scheme = ui::colorScheme(this);
    const double h = height();
    const double a = ui::adaptiveScaleOf(this);
    if (in.iconStyle == ProxiesIconStyle::filled) {
      QPainterPath tile;
      // The tile lies 10 inside the header, 4 for the card's inset and 6 for its padding. Taking
      // that off the outer radius of 24 keeps the corners concentric.
      const double r = std::max(0.0, 24 * a - 10);
      tile.addRoundedRect(QRectF(0, 0, h, h), r, r);
      p.fillPath(tile, ui::colorOf(ui::raisedSurfaceLevel(this), *scheme).toQColor());
    }
    const double left = iconBox();
    const double callout = lineHeightAt(this, ui::AppTextStyle::callout);
    const double caption = lineHeightAt(this, ui::AppTextStyle::caption1);
    const double textW = std::max(0.0, actionsLeft_ - left - 6);
    // Centres the two lines and the 2 between them. With lines of 21 and 16 in a height of 48 the
    // name starts at 4.5, and it stays there when there is no selection to show.
    const double top = (h - callout - 2 - caption) / 2;
    ui::TextStyle name = ui::textStyleOf(this, ui::AppTextStyle::callout, true);
    name.color = scheme->onSurface;
    drawText(this, p, QString::fromStdString(in.group.name), name, QRectF(left, top, textW, callout), 1);
    if (selected && !selected->empty()) {
      ui::TextStyle sel = ui::textStyleOf(this, ui::AppTextStyle::caption1, true);
      sel.color = scheme->onSurface.withAlpha(0.8);
      drawText(this, p, QString::fromStdString(*selected), sel, QRectF(left, top + callout + 2, textW, caption), 1);
    }
    // An unfolded header has its action buttons at the right; a folded one uses that place for the
    // group's type.
    if (!in.unfolded) {
      ui::TextStyle type = ui::textStyleOf(this, ui::AppTextStyle::caption1, true);
      type.color = scheme->onSurface.withAlpha(0.8);
      const QString typeName = QString::fromLatin1(enumName(in.group.type).data(), int(enumName(in.group.type).size()));
      drawText(this, p, typeName, type, QRectF(left, 0, std::max(0.0, actionsLeft_ - left), h), 1, Qt::AlignRight, true);
    }
  }

 private:
  double actionsLeft_ = 0;
};

ListHeader::ListHeader(const views::AppServices& services, std::function<void()> onToggle,
                       std::function<void()> onScrollToSelected, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), onToggle_(std::move(onToggle)),
      onScrollToSelected_(std::move(onScrollToSelected)) {
  auto* content = new ListHeaderContent(this);
  content_ = content;
  ui::CardArgs args;
  args.padding = QMarginsF(6, 6, 6, 6);
  // The card sits 4 inside the header, so its radius is 4 smaller to run parallel to the outer
  // corner.
  args.radius = std::max(0.0, 24 * ui::adaptiveScaleOf(this) - 4);
  args.onPressed = [this] { toggle(); };
  card_ = new ui::Card(content, args, this);
}

// The watch callbacks use this header and its content, so they are ended before either is
// destroyed.
ListHeader::~ListHeader() { bindings_.clear(); }

QString ListHeader::expandTooltip() const {
  // A header can be placed while its list is still being made, before it
  // sits under the page's scopes; it is placed again once it does.
  const auto* scope = ui::Scope<ui::UiLocalizations>::nearest(this);
  const ui::UiLocalizations& t = scope && scope->value() ? *scope->value() : ui::UiLocalizations::english();
  return input_.unfolded ? t.showLess() : t.showMore();
}

void ListHeader::toggle() {
  if (onToggle_) onToggle_();
}

void ListHeader::delayTest() {
  // The flag is set by the watch on the groups under test, not here; while it is on, further
  // requests are dropped.
  if (testing_) return;
  // The task gets its own copies, since the header may be deleted with its group while the test is
  // still running.
  const views::AppServices services = services_;
  const std::string name = input_.group.name;
  detach(services.run([services, name] { return services.action(state::proxiesActionProvider).delayTestPageGroup(name); }));
}

// Called at every placement, so it does only what the difference asks for: nothing for an equal
// input, a repaint for a new float or lift, new buttons for a new fold state or icon style, and
// new watches for another group.
void ListHeader::setInput(Input input) {
  // The first input counts as a new group even if its name equals the one in the default input.
  const bool groupChanged = !hasInput_ || input.group.name != input_.group.name;
  const bool actionsChanged = groupChanged || input.unfolded != input_.unfolded || input.iconStyle != input_.iconStyle;
  const bool looks = actionsChanged || input.floating != input_.floating || input.lift != input_.lift ||
                     input.fullyOpen != input_.fullyOpen || !(input.group == input_.group);
  if (!looks) return;
  // Has to be compared before the new input replaces the old one on the next line.
  const bool iconChanged = groupChanged || input.group.icon != input_.group.icon;
  input_ = std::move(input);
  hasInput_ = true;
  auto* content = static_cast<ListHeaderContent*>(content_);
  if (groupChanged) {
    // The former group's watches must end first, or its selection and test state would still be
    // written into this header.
    bindings_.clear();
    const std::string name = input_.group.name;
    bindings_.watch(state::selectedProxyNameProvider(name), [content](const std::optional<std::string>& v) {
      content->selected = v;
      content->update();
    });
    bindings_.watch(state::delayTestingGroupsProvider, [this, name](const state::GroupNameSet& set) {
      // A null set means that no group is being tested.
      const bool testing = set && set->count(name) > 0;
      if (testing == testing_) return;
      testing_ = testing;
      rebuildActions();
    });
  }
  if (iconChanged) {
    delete content->icon;
    content->icon = new views::CommonTargetIcon(QString::fromStdString(input_.group.icon),
                                                QString::fromStdString(input_.group.name), content);
    content->icon->show();
  }
  applyIconColor();
  if (actionsChanged) rebuildActions();
  resizeEvent(nullptr);
  update();
  content->update();
}

// Inputs may come before the header is placed: the icon's colour is read
// again under the theme it stands in.
void ListHeader::applyIconColor() {
  auto* content = static_cast<ListHeaderContent*>(content_);
  if (!content->icon) return;
  const auto scheme = ui::colorScheme(this);
  content->icon->setColor(input_.iconStyle == ProxiesIconStyle::plain ? scheme->primary : scheme->onSurfaceVariant);
}

void ListHeader::dependenciesChanged() {
  applyIconColor();
  ui::View::dependenciesChanged();
}

// Lists the stops as they stand from left to right. A folded header has no locate or test button;
// their guarded pointers are null then and drop out.
std::vector<QWidget*> ListHeader::keyStops() const {
  std::vector<QWidget*> out;
  const auto* content = static_cast<const ListHeaderContent*>(content_);
  for (QWidget* w : {card_, scrollButton_.data(), testButton_.data(), content->expand})
    if (w && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) out.push_back(w);
  return out;
}

void ListHeader::rebuildActions() {
  auto* content = static_cast<ListHeaderContent*>(content_);
  // The delay test swaps its button for a spinner and back: the keys that
  // pressed it stay with it (the ring would move on to locate otherwise).
  QWidget* focus = QApplication::focusWidget();
  if (focus && testButton_ && focus == testButton_) testKeepsFocus_ = true;
  // Kept while the focus is nowhere or on this header's other buttons.
  if (focus && focus != window() && !isAncestorOf(focus)) testKeepsFocus_ = false;
  // The test and locate buttons are children of this row and go with it, which also clears the
  // guarded pointers to them.
  delete content->actions;
  content->actions = nullptr;
  delete content->expand;
  const AppLocalizations& t = textsOf(this);
  if (input_.unfolded) {
    auto* row = new ui::View(content);
    ui::IconButtonArgs scrollArgs;
    scrollArgs.onPressed = [this] {
      if (onScrollToSelected_) onScrollToSelected_();
    };
    scrollArgs.tooltip = t.scrollToSelected();
    auto* scrollButton = new ui::IconButton(new ui::GlyphIcon(ProxiesGlyphs::target()), scrollArgs, row);
    ui::IconButtonArgs testArgs;
    // While the test runs the spinner's button gets no press handler, so the test cannot be
    // started twice from here.
    if (!testing_) testArgs.onPressed = [this] { delayTest(); };
    testArgs.tooltip = t.delayTest();
    QWidget* glyph = nullptr;
    if (testing_) {
      auto* spinner = new ui::ActivityIndicator(false);
      spinner->setSize(24);
      glyph = spinner;
    } else {
      glyph = new ui::GlyphIcon(ProxiesGlyphs::lightning());
    }
    auto* testButton = new ui::IconButton(glyph, testArgs, row);
    const QSizeF a = measureWidget(scrollButton, ui::BoxConstraints{0, 100, 0, 100});
    const QSizeF b = measureWidget(testButton, ui::BoxConstraints{0, 100, 0, 100});
    scrollButton->setGeometry(QRectF(0, 0, a.width(), a.height()).toAlignedRect());
    testButton->setGeometry(QRectF(a.width(), 0, b.width(), b.height()).toAlignedRect());
    // The content's resizeEvent() reads this size directly instead of measuring the row, so it has
    // to be fixed before the row is handed over.
    row->setFixedSize(QSizeF(a.width() + b.width(), std::max(a.height(), b.height())).toSize());
    row->show();
    content->actions = row;
    testButton_ = testButton;
    scrollButton_ = scrollButton;
  }
  ui::IconButtonArgs expandArgs;
  expandArgs.onPressed = [this] { toggle(); };
  expandArgs.tooltip = expandTooltip();
  auto* glyph = new ui::GlyphIcon(ui::Glyphs::chevronDown());
  if (input_.unfolded) glyph->setPaintScale(1.0);
  content->expand = new ui::IconButton(glyph, expandArgs, content);
  content->expand->show();
  content->resize(content->size());
  // Resizing to the size it already has sends no event, so one is sent by hand: it places the new
  // buttons and updates the edge where the texts end.
  QResizeEvent e(content->size(), content->size());
  QCoreApplication::sendEvent(content, &e);
  content->update();
  // New buttons join the end of the window's tab chain: back behind the card.
  const std::vector<QWidget*> stops = keyStops();
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  // Focus goes back once the test is over and the button can take it. The flag is used up by this,
  // so a later rebuild does not pull the focus here again.
  if (testKeepsFocus_ && testButton_ && !testing_ && testButton_->isEnabled()) {
    testKeepsFocus_ = false;
    testButton_->setFocus(Qt::OtherFocusReason);
  }
}

void ListHeader::resizeEvent(QResizeEvent*) { card_->setGeometry(rect().adjusted(4, 4, -4, -4)); }

void ListHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = ui::colorScheme(this);
  const double radius = 24 * ui::adaptiveScaleOf(this);
  // The same rule as for the shadow in placeWidgets(): fully open and half floated, with a radius
  // of 24, the bottom corners get 12.
  const double bottom = input_.fullyOpen ? input_.floating * radius : radius;
  ui::SurfaceLevel level = ui::raisedSurfaceLevel(parentWidget() ? parentWidget() : this);
  // Once it floats, the header takes a surface level of its own, chosen by the scheme's
  // brightness, in place of the one raised from its parent's.
  if (input_.floating > 0) level = scheme->isDark() ? ui::SurfaceLevel::block : ui::SurfaceLevel::card;
  p.fillPath(roundedPath(QRectF(rect()), radius, bottom), ui::colorOf(level, *scheme).toQColor());
}

}  // namespace quorvex::pages
