/*
 * Turns one connection into widgets: table columns and cells, table rows, cards, the context menu
 * and the detail sheet. The cards and rows have builders and in-place updaters; an updater
 * searches the built widget's descendants by type and returns false when that widget can't take
 * the new record, so the caller has to build it again. What a builder puts where is therefore
 * relied on by its updater, and the two have to change together. Tap and menu actions run later
 * than the build, so they hold copies of the connection and weak pointers to their widget.
 */
#include "app/pages/records/tracker_info_views.h"

#include "app/ui_toolkit/single_child_view.h"

#include "app/views/detail_column.h"

#include "app/common/number_format.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/segmented_control.h"
#include "app/views/cell_bindings.h"
#include "app/views/detail_row.h"
#include "app/views/http_requests_tab.h"
#include "app/views/page_host.h"
#include "app/views/rebuild_view.h"
#include "app/views/record_page_parts.h"
#include "app/views/record_views.h"
#include "app/views/scaffold.h"
#include "app/views/scroll_column.h"
#include "app/views/subscription_views.h"
#include "app/views/tracker_cells.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

QString tq(const std::string& s) { return QString::fromStdString(s); }
// Used for sort keys alone, so that sorting ignores case while the cells show the text as it came.
QString tlower(const std::string& s) { return tq(s).toLower(); }

// Takes the texts of the context's surroundings, or the currently loaded language's when none are
// found there. Callers with no widget at hand pass null.
const AppLocalizations& trackerTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

// A chain name as a chip; a tap filters by the name it shows then.
// A tonal chip on the raised surface with the text in the secondary colour.
class ChainChip : public views::RebuildView<std::pair<ui::Color, ui::Color>> {
 public:
  // The look is first read here, before the chip has a parent; dependenciesChanged() asks for it
  // again later.
  explicit ChainChip(std::string name) : name_(std::move(name)) { rebuild(); }
  const std::string& name() const { return name_; }
  // A row taken over by another connection shows its exit in the chip it
  // has: the chip's widgets stay, only the label changes.
  void setName(std::string name) {
    // An unchanged name keeps the measured size as well, which is what saves the work when a row
    // is updated with the same exit.
    if (name == name_) return;
    name_ = std::move(name);
    // The kept size is that of the old label; left in place, the row would lay the new name out at
    // the old name's width.
    measured_.reset();
    if (auto* chip = dynamic_cast<ui::TonalChip*>(child())) chip->setLabel(tq(name_));
    else rebuild();
  }
  // Kept for the name, look and constraints it was taken for: the row
  // measures every cell again on each update of its connection, and the
  // chip's label is laid out afresh on every measure.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // The text scale is not part of the constraints, so it is compared apart: the same constraints
    // at another scale need a new measure.
    const double scale = views::recordTextScale(this);
    if (measured_ && measured_->scale == scale && sameConstraints(measured_->constraints, c))
      return measured_->size;
    const QSizeF size = RebuildView::measure(c);
    measured_ = Measured{c, scale, size};
    return size;
  }

 protected:
  void dependenciesChanged() override {
    // A change of surroundings may alter the label's size while scale and constraints stay equal,
    // which measure() could not notice by itself.
    measured_.reset();
    ui::View::dependenciesChanged();
    // A move between parents tells every view; the chip is made again
    // only when its colours changed.
    rebuild();
  }
  // The two colours decide whether the chip is made again. Anything else build() took from the
  // theme would have to join this pair, or a change of it alone would leave the old chip standing.
  std::optional<std::pair<ui::Color, ui::Color>> currentLook() override {
    const ui::ColorSchemePtr scheme = ui::colorScheme(this);
    return std::pair{ui::colorOf(ui::raisedSurfaceLevel(this), *scheme), scheme->onSurfaceVariant};
  }
  QWidget* build(const std::pair<ui::Color, ui::Color>& colors) override {
    // The tap reads name_ when it happens, not when the chip is made. That is why setName() can
    // change the label alone and still have the tap filter by the new name.
    return new ui::TonalChip(tq(name_), colors.first, colors.second,
                             [this] { views::RecordFilterScope::add(this, RecordFilter{RecordFacetKind::proxy, name_}); },
                             this);
  }

 private:
  // Compared exactly: the smallest difference counts as other constraints and costs one more
  // measure, never a wrong size. Unbounded maxima match each other, since infinity equals itself.
  static bool sameConstraints(const ui::BoxConstraints& a, const ui::BoxConstraints& b) {
    return a.minWidth == b.minWidth && a.maxWidth == b.maxWidth && a.minHeight == b.minHeight && a.maxHeight == b.maxHeight;
  }
  struct Measured {
    ui::BoxConstraints constraints;
    double scale = 1;
    QSizeF size;
  };
  std::string name_;
  // Holds the last measure only, so two constraints asked in turn replace each other. It is
  // mutable because measure() is const, and empty until the first measure and after each change of
  // name or surroundings.
  mutable std::optional<Measured> measured_;
};

QWidget* chainChip(const std::string& name) { return new ChainChip(name); }

// The text is copied even when the context is gone by then; only the banner is left out. The menu
// actions pass a QPointer, which gives null once the row's widget has been deleted.
void copyWithBanner(QWidget* context, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  if (!context) return;
  if (auto* host = ui::BannerHost::maybeOf(context))
    host->show(trackerTexts(context).copySuccess(), ui::BannerLevel::success);
}

}  // namespace

QString trackerTrafficText(Int bytes) {
  const TrafficShow t = traffic(double(bytes));
  return tq(t.value + t.unit);
}

// No value reads as zero bytes, so a connection without a sampled speed shows the same text as an
// idle one.
QString trackerSpeedText(std::optional<Int> bytesPerSecond) {
  return trackerTrafficText(bytesPerSecond.value_or(0)) + QStringLiteral("/s");
}

QString trackerFullTime(const TrackerInfo& info) {
  return trackerStartTime(info).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
QString trackerTimeOfDay(const TrackerInfo& info) { return trackerStartTime(info).toString(QStringLiteral("HH:mm:ss")); }

// --- cells -------------------------------------------------------------------------

QWidget* trackerExitChip(const std::string& name) { return name.empty() ? views::recordCellText({}) : chainChip(name); }

// False when the exit changes between a name and none: chip and dash are different widgets, so the
// cell has to be built again. From one name to another the chip stays.
bool updateTrackerExitChip(QWidget* cell, const std::string& name) {
  if (auto* chip = dynamic_cast<ChainChip*>(cell)) {
    if (name.empty()) return false;
    chip->setName(name);
    return true;
  }
  // An empty exit's dash stays a dash.
  return name.empty() && views::updateRecordCellText(cell, {});
}

// The context is used during the call only; the returned functions keep no pointer to it. Widths
// and titles are thus those of the text size and language at the call, and the columns have to be
// made again when either changes.
std::vector<views::RecordColumn<TrackerInfoPtr>> trackerInfoColumns(QWidget* context, bool live, double width,
                                                                    std::function<QDateTime()> now) {
  const AppLocalizations& t = trackerTexts(context);
  using Col = views::RecordColumn<TrackerInfoPtr>;
  using P = TrackerInfoPtr;
  // The width decides the set of columns. Below kTrackerWideFrom both tables have six: the live
  // one shows process, target, exit, the two speeds and the summed traffic, the recent one has
  // time and rule in place of the speeds. Once wide, each has eight, with download and upload
  // apart, and the recent one shows the protocol. A live table that also reaches kTrackerFullFrom
  // adds protocol and duration, which makes ten.
  const bool wide = width >= kTrackerWideFrom;
  const bool protocol = wide && (!live || width >= kTrackerFullFrom);
  const bool duration = live && width >= kTrackerFullFrom;
  // A column is either of a fixed width with flex 0, as here, or has no width and a flex factor,
  // as from the next helper.
  auto fixed = [](const char* id, QString title, double w, bool end = false) {
    return ui::TableColumn{QString::fromLatin1(id), std::move(title), w, 0, end};
  };
  auto flex = [](const char* id, QString title, double f) {
    return ui::TableColumn{QString::fromLatin1(id), std::move(title), std::nullopt, f, false};
  };
  // Every column sorts: its title stays whole beside the arrow.
  auto titled = [context](double atLeast, const QString& title) {
    return std::max(atLeast, views::recordSortedHeaderWidth(context, title));
  };
  auto num = [](double v) { return RecordSortKey(v); };
  auto text = [](const QString& v) { return RecordSortKey(v.toStdString()); };
  auto end = [](const QString& s, bool muted) { return views::recordCellText(s, muted, Qt::AlignRight); };
  std::vector<Col> out;
  // The cell shows the time of day, but the key is the full moment in milliseconds: a request at
  // 00:00:01 sorts as newer than one at 23:59:59 the evening before. It sorts descending first, so
  // the newest leads. This is the one column given no updater.
  if (!live)
    // What the figures need at the text size in force, at least 80.
    out.push_back(Col{fixed("time", t.time(), std::max(80.0, views::recordCellWidth(context, QStringLiteral("00:00:00")))),
                      [](const P& r) { return views::recordCellText(trackerTimeOfDay(*r), true); },
                      [num](const P& r) { return num(double(trackerStartTime(*r).toMSecsSinceEpoch())); }, true});
  // Plain texts take another connection in place too (a live row taken
  // over for another connection keeps its cells).
  out.push_back(Col{fixed("process", t.process(), wide ? 160 : 140),
                    [](const P& r) { return views::recordCellText(tq(r->progressText())); },
                    [text](const P& r) { return text(tlower(r->progressText())); }, false,
                    [](QWidget* cell, const P& r) { return views::updateRecordCellText(cell, tq(r->progressText())); }});
  out.push_back(Col{flex("target", t.target(), wide ? 1.4 : 1.3), [](const P& r) { return trackerTargetText(*r); },
                    [text](const P& r) { return text(tlower(trackerTitle(*r))); }, false,
                    [](QWidget* cell, const P& r) { return views::updateTrackerTargetText(cell, *r); }});
  if (protocol)
    out.push_back(Col{fixed("protocol", t.protocol(), titled(56, t.protocol())),
                      [](const P& r) { return views::recordCellText(tq(r->metadata.network).toUpper(), true); },
                      [text](const P& r) { return text(tlower(r->metadata.network)); }, false,
                      [](QWidget* cell, const P& r) {
                        // Text and muting repeat those of the builder above; if they differed, a
                        // cell would change its look on its first update.
                        return views::updateRecordCellText(cell, tq(r->metadata.network).toUpper(), true);
                      }});
  // Sorted by rule and payload joined with a space, so that rules of one kind stand together and
  // are ordered by payload among themselves.
  if (wide || !live)
    out.push_back(Col{flex("rule", t.rule(), 1), [](const P& r) { return trackerRuleText(*r); },
                      [text](const P& r) { return text(tlower(r->rule + " " + r->rulePayload)); }, false,
                      [](QWidget* cell, const P& r) { return views::updateTrackerRuleText(cell, *r); }});
  // The front of the chain is the exit and the back is the outermost group. For the chain A, B, C
  // this column shows A, while the cards and the detail walk it backwards and show C, B, A. An
  // empty chain gives the empty name, which becomes a dash.
  auto exitOf = [](const P& r) { return r->chains.empty() ? std::string() : r->chains.front(); };
  // A chip takes another name in place (its tap filters by the name shown).
  out.push_back(Col{fixed("exit", t.outboundExit(), 120), [exitOf](const P& r) { return trackerExitChip(exitOf(*&r)); },
                    [text, exitOf](const P& r) { return text(tlower(exitOf(r))); }, false,
                    [exitOf](QWidget* cell, const P& r) { return updateTrackerExitChip(cell, exitOf(r)); }});
  // The figures that move while a connection lives are updated in place.
  using Text = std::function<std::pair<QString, bool>(const P&)>;
  // Makes a cell's builder and its updater from one text function, so that the two can't drift
  // apart. The function gives the text and whether it is muted.
  auto moving = [end](Text text) {
    return std::pair{[end, text](const P& r) {
                       const auto [s, muted] = text(r);
                       return end(s, muted);
                     },
                     [text](QWidget* cell, const P& r) {
                       const auto [s, muted] = text(r);
                       return views::updateRecordCellText(cell, s, muted);
                     }};
  };
  auto add = [&out](ui::TableColumn column, std::pair<std::function<QWidget*(const P&)>, std::function<bool(QWidget*, const P&)>> cell,
                    RecordSorter<P>::KeyOf key, bool descendingFirst) {
    out.push_back(Col{std::move(column), std::move(cell.first), std::move(key), descendingFirst, std::move(cell.second)});
  };
  if (live) {
    // A missing speed counts as zero for the text, the muting and the sort key alike, so new and
    // idle connections sort together.
    auto speed = [](std::optional<Int> v) { return std::pair{trackerSpeedText(v), v.value_or(0) == 0}; };
    add(fixed("downloadSpeed", t.download(), titled(100, t.download()), true), moving([speed](const P& r) { return speed(r->downloadSpeed); }),
        [num](const P& r) { return num(double(r->downloadSpeed.value_or(0))); }, true);
    add(fixed("uploadSpeed", t.upload(), titled(100, t.upload()), true), moving([speed](const P& r) { return speed(r->uploadSpeed); }),
        [num](const P& r) { return num(double(r->uploadSpeed.value_or(0))); }, true);
  }
  // In a live table the plain download and upload titles already belong to the speed columns, so
  // the amounts take the total titles there. The recent table has no speeds and uses the plain
  // ones.
  if (wide) {
    const QString dt = live ? t.totalDownload() : t.download();
    const QString ut = live ? t.totalUpload() : t.upload();
    const double dw = titled(live ? 88 : 100, dt), uw = titled(live ? 88 : 100, ut);
    add(fixed("download", dt, dw, true), moving([](const P& r) { return std::pair{trackerTrafficText(r->download), false}; }),
        [num](const P& r) { return num(double(r->download)); }, true);
    add(fixed("upload", ut, uw, true), moving([](const P& r) { return std::pair{trackerTrafficText(r->upload), false}; }),
        [num](const P& r) { return num(double(r->upload)); }, true);
  } else {
    // With no room for two amounts their sum is shown, and the sort key is the same sum, so the
    // order agrees with what is read.
    add(fixed("traffic", t.traffic(), titled(88, t.traffic()), true),
        moving([](const P& r) { return std::pair{trackerTrafficText(r->upload + r->download), false}; }),
        [num](const P& r) { return num(double(r->upload + r->download)); }, true);
  }
  if (duration) {
    // A start in UTC needs no local time (its conversion cost more than
    // the rest of a row's update).
    auto age = [now](const TrackerInfo& r) -> std::int64_t {
      // A given clock goes first, so a caller that supplies one decides the time for every row.
      // Without it a UTC start needs plain arithmetic only: a start at 5,000,000 microseconds is
      // 5,000 ms, and at 65,000 ms now the age is 60,000 ms.
      if (now) return trackerAgeMs(r, now());
      if (r.start.utc) return QDateTime::currentMSecsSinceEpoch() - r.start.micros / 1000;
      return trackerAgeMs(r, QDateTime::currentDateTime());
    };
    // The key is the negated start, not the age: it reads no clock, so it can't shift between two
    // comparisons of one sort. Starts at 100 and 300 give -100 and -300; descending, the first
    // leads, which is the connection open longest.
    add(fixed("duration", t.duration(), titled(80, t.duration()), true),
        moving([age](const P& r) { return std::pair{tq(trackerDurationText(age(*r))), true}; }),
        [num](const P& r) { return num(-double(r->start.micros)); }, true);
  }
  return out;
}

// --- menu ----------------------------------------------------------------------------

std::vector<ui::PopupMenuItem> trackerInfoMenuItems(QWidget* context, const TrackerInfo& info, CloseConnection close,
                                                    const AppLocalizations& t) {
  // An entry is left out when it would have nothing to act on: no host, no destination text, or no
  // close function given.
  std::vector<ui::PopupMenuItem> out;
  // The menu's actions can run after the row has been deleted, so they reach it through a weak
  // pointer.
  QPointer<QWidget> at(context);
  if (!info.metadata.host.empty()) {
    ui::PopupMenuItem copy;
    copy.label = t.copyHost();
    copy.action = [at, host = tq(info.metadata.host)] { copyWithBanner(at, host); };
    out.push_back(std::move(copy));
  }
  const std::string destination = endpointText(info.metadata.destinationIP, info.metadata.destinationPort);
  if (!destination.empty()) {
    ui::PopupMenuItem copy;
    copy.label = t.copyDestination();
    copy.action = [at, d = tq(destination)] { copyWithBanner(at, d); };
    out.push_back(std::move(copy));
  }
  if (close) {
    ui::PopupMenuItem c;
    c.label = t.closeConnection();
    c.destructive = true;
    // A section of its own sets the destructive entry apart from the copy entries.
    c.section = ui::PopupMenuSection{std::nullopt};
    // Holds a copy of the connection, so it closes the one the menu was made for. A row that takes
    // over another connection therefore needs new items, which rebindTrackerInfoTableRow() sets.
    c.action = [close, info] { close(info); };
    out.push_back(std::move(c));
  }
  return out;
}

// --- card and row --------------------------------------------------------------------

namespace {

QWidget* secondaryText(const QString& s, int lines = 1) {
  return new views::RecordLineText(s, [](QWidget* c) { return views::RecordTextStyles::of(c).secondary; }, Qt::AlignLeft,
                                   lines);
}

// The card's text in up to three parts: the title, the rule with the chain, and the process with
// the source address. A part with nothing to show takes no line.
QWidget* trackerBody(const TrackerInfo& info) {
  auto* column = new views::RecordWrap(0, 4);
  auto* title = new views::RecordWrap(0, 2);
  title->add(new views::RecordLineText(tq(endpointText(trackerTitle(info), info.metadata.destinationPort)),
                                       [](QWidget* c) { return views::RecordTextStyles::of(c).emphasised; }));
  if (!info.metadata.host.empty() && !info.metadata.destinationIP.empty())
    title->add(new views::RecordLineText(QStringLiteral("  ") + tq(info.metadata.destinationIP),
                                         [](QWidget* c) { return views::RecordTextStyles::of(c).secondary; }));
  column->add(title);
  auto* chain = new views::RecordWrap(6, 4);
  const std::string rule = info.ruleText();
  if (!rule.empty()) chain->add(secondaryText(tq(rule)));
  for (auto it = info.chains.rbegin(); it != info.chains.rend(); ++it) {
    // An arrow goes before each name that has something ahead of it, and the rule counts. Rule R
    // with the chain A, B reads R, arrow, B, arrow, A; without a rule it starts at B with no
    // arrow.
    if (chain->count()) chain->add(views::recordArrow());
    chain->add(chainChip(*it));
  }
  if (chain->count()) column->add(chain, 1e6);
  QStringList meta;
  // Empty texts are dropped before joining, so the dot stands between two texts and never at an
  // end.
  if (const std::string p = info.progressText(); !p.empty()) meta << tq(p);
  if (const std::string s = endpointText(info.metadata.sourceIP, info.metadata.sourcePort); !s.empty()) meta << tq(s);
  if (!meta.isEmpty()) column->add(secondaryText(meta.join(QStringLiteral("  ·  "))), 1e6);
  return column;
}


}  // namespace

namespace {

// The ages of the live cards, in the language loaded now; made again after a
// switch (every poll asks, so the texts are kept).
const RelativeTimeTexts& liveAgeTexts() {
  // These statics have no lock; they belong to the GUI thread, where Qt widgets live. The
  // reference returned refers to them, so its texts change with the first call after a language
  // switch.
  static QString locale;
  static std::optional<RelativeTimeTexts> texts;
  // The test of `texts` makes the first call load them whatever the locale is called; later calls
  // compare the name only.
  if (const QString now = AppLocalizations::localeName(); !texts || now != locale) {
    texts = views::relativeTimeTextsOf(currentAppLocalizations());
    locale = now;
  }
  return *texts;
}

// An invalid `now`, such as a default QDateTime, stands for the current time. One valid time
// passed for a whole list gives all its cards ages of the same moment.
QString liveCardAge(const TrackerInfo& r, const QDateTime& now) {
  return tq(getLastUpdateTimeDesc(trackerStartTime(r), liveAgeTexts(), true,
                                  now.isValid() ? now : QDateTime::currentDateTime()));
}

QString liveCardSpeeds(const TrackerInfo& r) {
  return QStringLiteral("↑ ") + trackerSpeedText(r.uploadSpeed) + QStringLiteral("   ↓ ") +
         trackerSpeedText(r.downloadSpeed);
}

}  // namespace

QWidget* trackerInfoItem(TrackerInfoPtr info, TrackerItemArgs args) {
  const TrackerInfo& r = *info;
  std::vector<QWidget*> leading;
  if (args.live) {
    // The age has to stay the first leading text: updateTrackerInfoItem() looks for it at index 0
    // and overwrites what it finds there.
    leading.push_back(views::recordTimestamp(liveCardAge(r, args.now)));
  } else {
    leading.push_back(views::recordTimestamp(trackerFullTime(r)));
  }
  leading.push_back(new views::RecordLineText(tq(r.metadata.network).toUpper(), [](QWidget* c) {
    ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::caption1, true);
    s.color = ui::colorScheme(c)->onSurfaceVariant;
    return s;
  }));
  if (r.metadata.mitm) leading.push_back(new views::RecordLabel(QStringLiteral("MITM")));
  std::optional<QString> trailing;
  // Recent cards get no trailing text, and updateTrackerInfoItem() refuses a header without one,
  // so only live cards are updated in place.
  if (args.live) trailing = liveCardSpeeds(r);
  auto* header = new views::RecordHeader(std::move(leading), trailing);
  auto* fill = new ui::SingleChildView();
  QPointer<QWidget> at(fill);
  auto open = [at, info, args] {
    // A card kept through several polls was built with an old state, so a tap asks for the latest
    // one first. The state it was built with serves when no such function is given or it has
    // nothing to return.
    TrackerInfoPtr shown = args.latest ? args.latest() : nullptr;
    if (!shown) shown = info;
    if (at) showTrackerInfoDetail(at, args.cells, *shown, args.detailTitle);
  };
  auto* card = new views::RecordListItem(header, trackerBody(r), open);
  auto* region = new ui::ContextMenuRegion({}, card);
  region->setItems(trackerInfoMenuItems(fill, r, args.close, trackerTexts(nullptr)));
  fill->setChild(region);
  return fill;
}

namespace {

// The first descendant of type T, nearest first, without listing them all
// (a row's cells sit two levels down).
template <class T>
T* firstDescendant(QWidget* root) {
  // Searches level by level and stops at the first hit, so the many widgets deep inside the cells
  // are not visited when the wanted one lies higher. The root itself is not tested, and within a
  // level the order of the children decides.
  std::vector<QObject*> level{root};
  while (!level.empty()) {
    std::vector<QObject*> next;
    for (QObject* o : level)
      for (QObject* c : o->children()) {
        if (auto* hit = dynamic_cast<T*>(c)) return hit;
        next.push_back(c);
      }
    level = std::move(next);
  }
  return nullptr;
}

}  // namespace

bool updateTrackerInfoItem(QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now, const QDateTime& time) {
  // Only the age and the speeds are written below, so everything else on the card has to be equal
  // already; sameTrackerRow() is the check for that.
  if (!built || !was || !now || !sameTrackerRow(*was, *now)) return false;
  // By type: the views carry no meta-object of their own.
  views::RecordHeader* header = firstDescendant<views::RecordHeader>(built);
  if (!header || !header->trailing() || header->leading()->count() == 0) return false;
  // Another type at this place means the card was not built with an age first, and nothing has
  // been changed yet when it is refused.
  auto* age = dynamic_cast<views::RecordLineText*>(header->leading()->at(0));
  if (!age) return false;
  // The header places its texts itself; its card keeps its size unless the
  // header's height changes, and then the card is built again.
  age->setText(liveCardAge(*now, time), false);
  header->trailing()->setText(liveCardSpeeds(*now), false);
  return header->reflow();
}

// For newer figures of the connection the row already shows. The menu is not touched, since its
// items still act on that connection.
bool updateTrackerInfoTableRow(QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now,
                               const views::RecordTable<TrackerInfoPtr>& table, bool striped) {
  if (!built || !was || !now || !sameTrackerRow(*was, *now)) return false;
  views::RecordTableRow* row = firstDescendant<views::RecordTableRow>(built);
  if (!row || !row->updateCells(table, now)) return false;
  row->setStriped(striped);
  return true;
}

// For a row that takes over another connection, hence no earlier record to compare. The tap action
// is still the one made in trackerInfoTableRow(): the `latest` function given then has to follow
// the row to its new connection, or a tap opens the details of the old one.
bool rebindTrackerInfoTableRow(QWidget* built, const TrackerInfoPtr& now, const views::RecordTable<TrackerInfoPtr>& table,
                               bool striped, const TrackerItemArgs& args) {
  if (!built || !now) return false;
  views::RecordTableRow* row = firstDescendant<views::RecordTableRow>(built);
  auto* region = firstDescendant<ui::ContextMenuRegion>(built);
  // The row and the menu region are both looked up before showRecord() changes anything, so a
  // widget that lacks either is refused untouched.
  if (!row || !region || !row->showRecord(table, now)) return false;
  row->setStriped(striped);
  // The old items hold copies of the earlier connection; left in place, they would copy its host
  // and close it instead of the one now shown.
  region->setItems(trackerInfoMenuItems(built, *now, args.close, trackerTexts(nullptr)));
  return true;
}

void setTrackerInfoTableRowStriped(QWidget* built, bool striped) {
  if (views::RecordTableRow* row = built ? firstDescendant<views::RecordTableRow>(built) : nullptr) row->setStriped(striped);
}

QWidget* trackerInfoTableRow(TrackerInfoPtr info, const views::RecordTable<TrackerInfoPtr>& table, bool striped,
                             TrackerItemArgs args) {
  // The outer widget is what callers keep and hand to the updaters, which search below it. The
  // region and the row have to stay its descendants for them to be found.
  auto* fill = new ui::SingleChildView();
  QPointer<QWidget> at(fill);
  auto* row = new views::RecordTableRow(table.tableColumns, table.widths, table.rowHeight, table.cellsOf(info), striped,
                                        [at, info, args] {
                                          // A row kept while its connection moves shows its newest state.
                                          TrackerInfoPtr shown = args.latest ? args.latest() : nullptr;
                                          if (!shown) shown = info;
                                          if (at) showTrackerInfoDetail(at, args.cells, *shown, args.detailTitle);
                                        });
  auto* region = new ui::ContextMenuRegion({}, row);
  region->setItems(trackerInfoMenuItems(fill, *info, args.close, trackerTexts(nullptr)));
  fill->setChild(region);
  return fill;
}

// --- detail ----------------------------------------------------------------------------

std::vector<TrackerDetailSection> trackerDetailSections(const TrackerInfo& r, const AppLocalizations& t) {
  const Metadata& m = r.metadata;
  std::vector<TrackerDetailSection> out;
  auto section = [&](QString title, std::vector<std::pair<QString, QString>> rows) {
    std::vector<std::pair<QString, QString>> kept;
    for (auto& row : rows)
      if (!row.second.isEmpty()) kept.push_back(std::move(row));
    // The section is added even when all its rows were empty. There are thus always three in a
    // fixed order, which trackerOverview() needs to recognise the last one.
    out.push_back({std::move(title), std::move(kept)});
  };
  section(t.basicInfo(), {{t.creationTime(), trackerFullTime(r)},
                          {t.networkType(), tq(m.network)},
                          {t.process(), tq(r.progressText())},
                          {t.rule(), tq(r.ruleText())},
                          {t.upload(), trackerTrafficText(r.upload)},
                          {t.download(), trackerTrafficText(r.download)}});
  QStringList geo;
  for (const auto& g : m.destinationGeoIP) geo << tq(g);
  section(t.address(), {{t.host(), tq(m.host)},
                        {t.source(), tq(endpointText(m.sourceIP, m.sourcePort))},
                        {t.destination(), tq(endpointText(m.destinationIP, m.destinationPort))},
                        {t.destinationGeoIP(), geo.join(QLatin1Char(' '))},
                        {t.destinationIPASN(), tq(m.destinationIPASN)},
                        {t.remoteDestination(), tq(m.remoteDestination)}});
  section(t.proxies(), {{t.specialProxy(), tq(m.specialProxy)},
                        {t.specialRules(), tq(m.specialRules)},
                        {t.dnsMode(), m.dnsMode ? tq(std::string(enumName(*m.dnsMode))) : QString()}});
  return out;
}

// The connection's own flag is fixed once recorded, while the two settings can change with the
// detail open; TrackerDetailBody asks again on each change of the config.
bool trackerShowsHttpRequests(const TrackerInfo& info, const Mitm& mitm) {
  return info.metadata.mitm && mitm.enable && mitm.capture;
}

namespace {


QWidget* trackerOverview(const TrackerInfo& info, const AppLocalizations& t) {
  auto* column = new views::DetailColumn(true);
  const auto sections = trackerDetailSections(info, t);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::vector<QWidget*> rows;
    for (const auto& [label, value] : sections[i].rows)
      rows.push_back(new views::DetailRow(label, new ui::RowText(value, 2), value));
    // The last section is the one of the proxies, found by its place alone. A section added after
    // it in trackerDetailSections() would draw the chain to itself.
    if (i + 1 == sections.size()) {
      // The chain, outermost group first, never copied.
      auto* chain = new views::RecordWrap(6, 4);
      for (auto it = info.chains.rbegin(); it != info.chains.rend(); ++it) {
        if (chain->count()) chain->add(views::recordArrow());
        chain->add(new ui::MetaChip(tq(*it)));
      }
      rows.push_back(new views::DetailRow(t.proxyChains(), chain));
    }
    // A section without rows loses its title too. The last one always has the chain's row, so it
    // shows even when the rest of it is empty.
    if (rows.empty()) continue;
    column->addTitle(sections[i].title);
    column->addGroup(rows);
  }
  return column;
}

// The overview in a scroll view, with the HTTP-requests tab while MITM
// capture applies.
class TrackerDetailBody : public ui::View {
 public:
  TrackerDetailBody(TrackerInfo info, state::Container* cells) : info_(std::move(info)), cells_(cells) {
    // Made before anything else, since update() fills it and runs within this constructor.
    tabs_ = new DetailTabs({}, this);
    if (cells) {
      bindings_ = std::make_unique<views::CellBindings>(*cells);
      bindings_->watch(state::patchDirarConfigProvider, [this](const PatchDirarConfig& c) { update(c.mitm); });
      // Reads the config once now, so that the tabs are there from the start and not only after
      // its first change.
      update(cells->read(state::patchDirarConfigProvider).mitm);
    } else {
      update(Mitm{});
    }
  }
  DetailTabs* tabs() const { return tabs_; }
  QSizeF measure(const ui::BoxConstraints& c) const override { return ui::measureWidget(tabs_, c); }

 protected:
  void layoutChildren() override { tabs_->setGeometry(rect()); }

 private:
  void update(const Mitm& mitm) {
    const bool http = trackerShowsHttpRequests(info_, mitm);
    // The config changes for many reasons; setting the tabs again each time would replace them
    // under the user for nothing. `shown_` is empty at first, so the first call sets them even
    // when the answer is false.
    if (shown_ && *shown_ == http) return;
    shown_ = http;
    const AppLocalizations& t = trackerTexts(this);
    std::vector<DetailTabs::Tab> tabs;
    // The tab builders capture a copy and not this view, so they depend on none of its members
    // when they run.
    const TrackerInfo info = info_;
    tabs.push_back({t.overview(), [info] {
                      return static_cast<QWidget*>(new views::ScrollColumn(trackerOverview(info, trackerTexts(nullptr))));
                    }});
    if (http)
      tabs.push_back({t.httpRequests(), [info, cells = cells_]() -> QWidget* {
                        const auto& tab = views::httpRequestsTab();
                        // Without a registered builder or a container the tab stays and shows an
                        // empty widget.
                        if (tab && cells) return tab(info, *cells);
                        return new QWidget();
                      }});
    tabs_->setTabs(std::move(tabs));
  }
  TrackerInfo info_;
  state::Container* cells_;
  DetailTabs* tabs_;
  std::optional<bool> shown_;
  // Declared last and so destroyed first: the watch captures this view, and it has to end while
  // the members that update() uses still exist.
  std::unique_ptr<views::CellBindings> bindings_;
};

}  // namespace

QWidget* trackerInfoDetailView(const TrackerInfo& info, state::Container* cells) {
  return new TrackerDetailBody(info, cells);
}

namespace {

// A page of the detail's paged sheet: as wide as the sheet and as tall as
// its body (which clears the bar itself), within the room given; the
// scaffold alone would measure its bar only, at no width.
class DetailSheetPage : public views::PageHost {
 public:
  DetailSheetPage(QWidget* scaffold, QWidget* body) : scaffold_(scaffold), body_(body) { hostPage(scaffold_); }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Without a bounded width there is no sheet width to fill, so 400 stands in.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    const ui::BoxConstraints at{w, w, 0, ui::BoxConstraints::kInfinity};
    // Both are measured at the fixed width with free height, and the taller one counts, because
    // the scaffold reports little more than its bar. With 600 by 700 of room, a bar of 56 and a
    // body of 900, the page asks for 900 and constrain() cuts it to 600 by 700.
    const double h = std::max(ui::measureWidget(scaffold_, at).height(), ui::measureWidget(body_, at).height());
    return c.constrain(QSizeF(w, h));
  }

 private:
  QWidget* scaffold_;
  QWidget* body_;
};

}  // namespace

void showTrackerInfoDetail(QWidget* context, state::Container* cells, const TrackerInfo& info, const QString& title) {
  // The page is built by a function kept for later, when the caller's reference may be gone.
  // `cells` is passed on as a plain pointer, so the container has to outlive the sheet.
  const TrackerInfo copy = info;
  ui::SheetProps props;
  props.backgroundColor = QColor(Qt::transparent);
  props.detents = {0.5625, 0.9};
  // Nobody waits for the sheet: this function returns while it is open, which is why the builders
  // below capture by value.
  detach(views::showRecordDetailSheet(
      context,
      [copy, cells, title](views::DetailShown shown) -> QWidget* {
        return new ui::NestedPagedSheet([copy, cells, title, shown]() -> QWidget* {
          views::ScaffoldArgs a;
          a.title = title;
          // The same body goes into the scaffold and to DetailSheetPage, which measures it
          // directly to learn how tall the page should be.
          QWidget* body = trackerInfoDetailView(copy, cells);
          a.body = body;
          auto* page = new views::Scaffold(std::move(a));
          shown(page);
          return static_cast<QWidget*>(new DetailSheetPage(page, body));
        });
      },
      std::move(props)));
}

}  // namespace quorvex::pages
