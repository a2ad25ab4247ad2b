/*
 * Builds the column lists of the connections, requests and DNS tables. A column joins a title and
 * a width or flex share with a function that creates the cell for a record and one that gives its
 * sort key; the traffic and duration columns also get an update that rewrites the text of an
 * existing cell. The connection columns depend on the available width, the other two lists are
 * fixed. Most cells are single text lines whose style is worked out by a callback on the line
 * itself, while the process, exit and cache cells are small views of their own.
 */
#include "app/pages/dashboard/feed_columns.h"

#include "app/features/records/record_sort.h"
#include "app/features/records/tracker_info_model.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/connection_kit.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/dns_result_texts.h"
#include "app/views/rebuild_view.h"
#include "app/views/record_views.h"
#include "app/views/tracker_cells.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

// ---- cells ---------------------------------------------------------------------------------------

namespace {

ui::TextStyle mutedStyle(QWidget* c) {
  ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::footnote);
  s.color = ui::colorScheme(c)->onSurfaceVariant;
  return s;
}

// Text in the cell's default style (footnote), optionally muted, tabular
// or in a colour of its own.
QWidget* cellText(QString text, bool muted, bool tabular, bool emphasized = false,
                  std::optional<ui::Color> color = std::nullopt) {
  // The callback outlives this call, so it captures the flags and the colour by value.
  return liveLine(text, [=](QWidget* c) {
    ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::footnote, emphasized);
    if (tabular) s = ui::toTabular(s);
    // A given colour wins over muted; with neither, the colour of the text style stays.
    if (color)
      s.color = *color;
    else if (muted)
      s.color = ui::colorScheme(c)->onSurfaceVariant;
    return s;
  });
}

// Tabular digits share one width, so a changing number does not jitter in its column.
QWidget* numberCell(const QString& text, bool muted) { return cellText(text, muted, true); }

// A number cell's update: the new text in the same line.
template <class T>
std::function<bool(QWidget*, const T&)> numberUpdate(std::function<QString(const T&)> text) {
  // Returns false and leaves the cell untouched when it is not a RecordLineText, which tells the
  // caller that the new state is not shown.
  return [text = std::move(text)](QWidget* cell, const T& r) {
    auto* line = dynamic_cast<views::RecordLineText*>(cell);
    if (!line) return false;
    line->setText(text(r), false);
    return true;
  };
}
QWidget* mutedCell(const QString& text) { return cellText(text, true, false); }

// Cuts at a grapheme boundary and not after one QChar, so an emoji or a letter with combining
// marks stays whole. Empty text gives "?", and if no boundary is found the first code unit is
// taken.
QString firstGrapheme(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : 1);
}

// The process badge and name.
class SourceCell : public ui::View {
 public:
  // An empty process name shows "?" in the badge and a dash beside it. The badge keeps its 22 by
  // 22 box and the name takes the remaining width through its flex of 1.
  explicit SourceCell(const std::string& process) {
    const QString name = qs(process);
    auto* row = new DashboardFlex(FlexAxis::row, 8, FlexCross::center, this);
    badge_ = liveLine(firstGrapheme(name), [](QWidget* c) {
      ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::caption2, true);
      s.color = ui::colorScheme(c)->onSurfaceVariant;
      return s;
    }, Qt::AlignHCenter);
    badgeBox_ = new FillBox(badge_);
    row->add(badgeBox_, 0, 22.0);
    row->add(cellText(name.isEmpty() ? QStringLiteral("—") : name, false, false, true), 1);
    row_ = row;
    badgeBox_->setFixedSize(22, 22);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return ui::measureWidget(row_, c); }

 protected:
  void layoutChildren() override { row_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The badge box's geometry is relative to the row, so it is moved by the row's position to get
    // cell coordinates. The fill lies under the letter because a parent paints before its
    // children.
    badgeFill_.paint(p, QRectF(badgeBox_->geometry()).translated(row_->pos()), 7,
                      views::DashboardColors::of(this).inset.toQColor());
  }

 private:
  views::DashboardShapeFill badgeFill_;
  QWidget* row_;
  QWidget* badgeBox_;
  QWidget* badge_;
};

// Shows the first entry of the chain, or a dash when the chain is empty. Whether it is muted is
// decided on the real name, not on the dash.
QWidget* exitCell(const TrackerInfo& info) {
  const std::string name = info.chains.empty() ? std::string() : info.chains.front();
  class ExitText : public views::RebuildView<ui::TextStyle> {
   public:
    ExitText(QString text, bool muted) : label_(std::move(text)), muted_(muted) { rebuild(); }

   protected:
    // The text gets its style as a fixed value in build(), so a theme change reaches it only by
    // building it again.
    void dependenciesChanged() override {
      ui::View::dependenciesChanged();
      rebuild();
    }
    std::optional<ui::TextStyle> currentLook() override {
      return muted_ ? mutedStyle(this) : ui::textStyleOf(this, ui::AppTextStyle::footnote);
    }
    QWidget* build(const ui::TextStyle& style) override { return new ui::EmojiText(label_, style, 1, this); }

   private:
    QString label_;
    bool muted_;
  };
  return new ExitText(name.empty() ? QStringLiteral("—") : qs(name), isBuiltinOutbound(name));
}

// The "Cache" pill.
class CachePill : public ui::View {
 public:
  // The label is read from the localizations once, at construction; only its style is worked out
  // later.
  CachePill() {
    text_ = liveLine(currentAppLocalizations().cache(), [](QWidget* c) {
      ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::caption2, true);
      s.color = ui::colorScheme(c)->onSurfaceVariant;
      return s;
    });
    text_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{});
    // 12 is the padding of 6 on both sides of the text, and the last 6 is an empty gap to the
    // answer, since the row around the pill has no spacing. A text 30 wide gives a view of 48 with
    // a pill of 42.
    return c.constrain(QSizeF(t.width() + 12 + 6, 18));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{});
    text_->setGeometry(QRectF(6, (height() - t.height()) / 2, t.width(), t.height()).toAlignedRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves out the 6 of trailing gap that measure() added, and stays at zero width if the view
    // is narrower than that.
    const QRectF r(0, 0, std::max(0.0, width() - 6.0), height());
    p.fillPath(ui::AppShape::all(1000).outerPath(r), views::DashboardColors::of(this).block.toQColor());
  }

 private:
  QWidget* text_;
};

}  // namespace

// The cases are tried in order: an error hides the rcode, and a failing rcode hides the answers.
// Only a query with neither gets the row with the optional pill and the first answer, or a dash
// when there is none.
QWidget* dashboardDnsResultCell(QWidget* context, const DnsQuery& q) {
  // The colour is read from the context now and handed over as a value, while the font is still
  // worked out on the line itself.
  if (!q.error.empty()) return cellText(qs(q.error), false, false, false, ui::colorScheme(context)->error);
  if (q.hasFailureRcode())
    return cellText(qs(q.rcode), false, false, true, views::DashboardColors::of(context).warning);
  auto* row = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
  if (q.cached) row->add(new CachePill());
  row->add(cellText(q.answers.empty() ? QStringLiteral("—") : qs(q.answers.front()), false, true), 1);
  return row;
}

// ---- columns -------------------------------------------------------------------------------------

namespace {

// A fixed width with a flex of 0. `update` stays unset, and columns that can refresh in place set
// it on out.back() right after the push.
template <class T>
FeedColumn<T> fixedColumn(const char* id, QString title, double width, bool end, bool descending,
                               std::function<QWidget*(const T&)> cell, typename RecordSorter<T>::KeyOf key) {
  FeedColumn<T> c;
  c.column = ui::TableColumn{QString::fromLatin1(id), std::move(title), width, 0, end};
  c.descendingFirst = descending;
  c.cell = std::move(cell);
  c.sortKey = std::move(key);
  return c;
}

// No width but a share of the room that is left; descendingFirst and `update` keep their defaults.
template <class T>
FeedColumn<T> flexColumn(const char* id, QString title, double flex, std::function<QWidget*(const T&)> cell,
                              typename RecordSorter<T>::KeyOf key) {
  FeedColumn<T> c;
  c.column = ui::TableColumn{QString::fromLatin1(id), std::move(title), std::nullopt, flex, false};
  c.cell = std::move(cell);
  c.sortKey = std::move(key);
  return c;
}

// Goes through QString so that letters outside ASCII are lowered too, which a bytewise tolower
// would not do in UTF-8.
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }
// A record without a chain gets an empty key, which compares before every name.
std::string exitKey(const TrackerInfo& r) { return r.chains.empty() ? std::string() : lower(r.chains.front()); }
// The payload follows the rule, so records with the same rule are ordered by what it matched on.
std::string ruleKey(const TrackerInfo& r) { return lower(r.rule + " " + r.rulePayload); }

// A UTC time is an instant and is converted to local time. Otherwise the value already holds the
// wall clock, and reading it as UTC prints its fields without a second shift. For 3600000000
// microseconds that gives 01:00:00, while the same value marked as UTC shows 03:00:00 in a zone
// two hours ahead.
QString timeOf(const DateTime& t) {
  const QDateTime local = t.utc ? QDateTime::fromMSecsSinceEpoch(t.micros / 1000).toLocalTime()
                                : QDateTime::fromMSecsSinceEpoch(t.micros / 1000, Qt::UTC);
  return local.toString(QStringLiteral("HH:mm:ss"));
}

// A UTC start is an instant already: the age needs no local time.
std::int64_t connectionAgeMs(const TrackerInfo& r, const QDateTime& now) {
  // Both sides are milliseconds since the epoch: a start of 5000000 microseconds and a now of 8000
  // ms give an age of 3000 ms.
  if (r.start.utc) return now.toMSecsSinceEpoch() - r.start.micros / 1000;
  return trackerAgeMs(r, now);
}

// Empty when the query has no initiator; the cell turns that into a dash, while the sort key stays
// empty.
QString initiatorText(const DnsQuery& q) {
  return q.initiator ? qs(initiatorLabel(*q.initiator)) : QString();
}

}  // namespace

// From 880 up there are eight columns, from 620 the rule is dropped, and below that the protocol
// and the duration go too, leaving five. At 880 the fixed columns take 564, so at most 316 remain
// for target and rule, shared 1.3 to 1.
std::vector<FeedColumn<TrackerInfo>> dashboardConnectionColumns(double width, std::function<QDateTime()> now) {
  using C = FeedColumn<TrackerInfo>;
  using R = TrackerInfo;
  const AppLocalizations& t = currentAppLocalizations();
  const bool wide = width >= 880;
  const bool medium = width >= 620;
  // UTC: the age is the same, without a time-zone lookup per cell.
  if (!now) now = [] { return QDateTime::currentDateTimeUtc(); };
  std::vector<C> out;
  out.push_back(fixedColumn<R>("source", t.source(), wide ? 160 : 140, false, false,
                               [](const R& r) { return new SourceCell(r.metadata.process); },
                               [](const R& r) { return RecordSortKey(lower(r.metadata.process)); }));
  out.push_back(flexColumn<R>("target", t.target(), wide ? 1.3 : 1, [](const R& r) { return views::trackerTargetText(r); },
                              [](const R& r) { return RecordSortKey(lower(trackerTitle(r))); }));
  if (medium)
    out.push_back(fixedColumn<R>("protocol", t.protocol(), wide ? 52 : 46, false, false,
                                 [](const R& r) { return mutedCell(qs(r.metadata.network).toUpper()); },
                                 [](const R& r) { return RecordSortKey(lower(r.metadata.network)); }));
  if (wide)
    out.push_back(flexColumn<R>("rule", t.rule(), 1, [](const R& r) { return views::trackerRuleText(r); },
                                [](const R& r) { return RecordSortKey(ruleKey(r)); }));
  out.push_back(fixedColumn<R>("exit", t.outboundExit(), wide ? 120 : 100, false, false,
                               [](const R& r) { return exitCell(r); },
                               [](const R& r) { return RecordSortKey(exitKey(r)); }));
  auto download = [](const R& r) { return views::dashboardTraffic(double(r.download)); };
  auto upload = [](const R& r) { return views::dashboardTraffic(double(r.upload)); };
  // Holds its own copy of the clock and calls it each time a cell is built or updated, so the
  // shown age moves on with every update.
  auto duration = [now](const R& r) { return qs(trackerDurationText(connectionAgeMs(r, now()))); };
  out.push_back(fixedColumn<R>("download", t.download(), wide ? 80 : 70, true, true,
                               [download](const R& r) { return numberCell(download(r), false); },
                               [](const R& r) { return RecordSortKey(double(r.download)); }));
  // The builder and the update share one formatter, so a refreshed cell reads the same as a newly
  // built one.
  out.back().update = numberUpdate<R>(download);
  out.push_back(fixedColumn<R>("upload", t.upload(), wide ? 80 : 70, true, true,
                               [upload](const R& r) { return numberCell(upload(r), false); },
                               [](const R& r) { return RecordSortKey(double(r.upload)); }));
  out.back().update = numberUpdate<R>(upload);
  if (medium) {
    // Sorts by the negated start and not by the age, so the key does not change as time passes.
    // Starts of 100 and 300 give -100 and -300, and descending order puts the older, longer
    // connection first.
    out.push_back(fixedColumn<R>(
        "duration", t.duration(), wide ? 72 : 64, true, true, [duration](const R& r) { return numberCell(duration(r), true); },
        [](const R& r) { return RecordSortKey(-double(r.start.micros)); }));
    out.back().update = numberUpdate<R>(duration);
  }
  return out;
}

std::vector<FeedColumn<TrackerInfo>> dashboardRequestColumns() {
  using R = TrackerInfo;
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<FeedColumn<R>> out;
  // The key is the full timestamp although only the time of day is shown, so records from
  // different days still sort correctly.
  out.push_back(fixedColumn<R>("time", t.time(), 76, false, true, [](const R& r) { return numberCell(timeOf(r.start), true); },
                               [](const R& r) { return RecordSortKey(double(r.start.micros)); }));
  out.push_back(fixedColumn<R>("source", t.source(), 140, false, false,
                               [](const R& r) { return new SourceCell(r.metadata.process); },
                               [](const R& r) { return RecordSortKey(lower(r.metadata.process)); }));
  out.push_back(flexColumn<R>("target", t.target(), 1.2, [](const R& r) { return views::trackerTargetText(r); },
                              [](const R& r) { return RecordSortKey(lower(trackerTitle(r))); }));
  out.push_back(flexColumn<R>("rule", t.rule(), 1, [](const R& r) { return views::trackerRuleText(r); },
                              [](const R& r) { return RecordSortKey(ruleKey(r)); }));
  out.push_back(fixedColumn<R>("exit", t.outboundExit(), 100, false, false, [](const R& r) { return exitCell(r); },
                               [](const R& r) { return RecordSortKey(exitKey(r)); }));
  // Upload and download are added before the conversion to double, here and in the sort key, so
  // the order follows the shown total.
  auto traffic = [](const R& r) { return views::dashboardTraffic(double(r.upload + r.download)); };
  out.push_back(fixedColumn<R>(
      "traffic", t.traffic(), 64, true, true, [traffic](const R& r) { return numberCell(traffic(r), false); },
      [](const R& r) { return RecordSortKey(double(r.upload + r.download)); }));
  out.back().update = numberUpdate<R>(traffic);
  return out;
}

// The columns of the DNS table. As in the requests table there is no width to adapt to, so the
// domain and the result share whatever the fixed columns leave, 1.3 to 1.
std::vector<FeedColumn<DnsQuery>> dashboardDnsColumns() {
  using R = DnsQuery;
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<FeedColumn<R>> out;
  out.push_back(fixedColumn<R>("time", t.time(), 76, false, true, [](const R& r) { return numberCell(timeOf(r.time), true); },
                               [](const R& r) { return RecordSortKey(double(r.time.micros)); }));
  out.push_back(flexColumn<R>("domain", t.domain(), 1.3, [](const R& r) { return cellText(qs(r.domain), false, false, true); },
                              [](const R& r) { return RecordSortKey(lower(r.domain)); }));
  out.push_back(fixedColumn<R>("type", t.ipType(), 60, false, false, [](const R& r) { return mutedCell(qs(r.type)); },
                               [](const R& r) { return RecordSortKey(r.type); }));
  out.push_back(fixedColumn<R>(
      "initiator", t.initiatorShort(), 52, false, false,
      [](const R& r) {
        const QString label = initiatorText(r);
        return mutedCell(label.isEmpty() ? QStringLiteral("—") : label);
      },
      [](const R& r) { return RecordSortKey(initiatorText(r).toStdString()); }));
  // The cell function is empty here: it would receive only the record, while
  // dashboardDnsResultCell also needs a widget to read colours from. Calling an empty
  // std::function throws, so one has to be assigned before this column's `cell` is used.
  FeedColumn<R> result =
      flexColumn<R>("result", t.result(), 1, nullptr, [](const R& r) { return RecordSortKey(lower(r.summary())); });
  out.push_back(std::move(result));
  out.push_back(fixedColumn<R>("elapsed", t.elapsed(), 72, true, true,
                               [](const R& r) { return numberCell(QString::number(r.delay) + QStringLiteral(" ms"), true); },
                               [](const R& r) { return RecordSortKey(double(r.delay)); }));
  return out;
}

}  // namespace quorvex::pages
