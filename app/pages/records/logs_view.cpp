#include "app/pages/records/logs_view.h"

#include "app/common/common_print.h"
#include "app/pages/records/record_page.h"
#include "app/providers/state/record_buffers.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/record_page_parts.h"
#include "app/views/record_views.h"
#include "app/views/shared_visuals.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

const AppLocalizations& logsTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

QString logQ(const std::string& s) { return QString::fromStdString(s); }

// The source line: tag, source and process, the empty ones left out.
QString sourceLine(const LogPayload& p) {
  QStringList parts;
  for (const std::string* s : {&p.tag, &p.route->source, &p.route->process})
    if (!s->empty()) parts << logQ(*s);
  return parts.join(QStringLiteral("  ·  "));
}

ui::TextStyle plainRun(ui::TextStyle s) {
  // A run with a decoration colour would be underlined.
  s.decorationColor.reset();
  return s;
}

ui::TextSpan logSpan(QWidget* context, const LogPayload& p, RecordTone tone) {
  views::RecordTextStyles styles = views::RecordTextStyles::of(context);
  styles.plain = plainRun(styles.plain);
  styles.emphasised = plainRun(styles.emphasised);
  styles.secondary = plainRun(styles.secondary);
  ui::TextSpan span;
  if (!p.route) {
    span.runs.push_back({logQ(p.text), styles.plain});
    if (!p.tag.empty()) span.runs.push_back({QStringLiteral("\n") + logQ(p.tag), styles.secondary});
    return span;
  }
  const LogRoute& r = *p.route;
  span.runs.push_back({logQ(r.destination), styles.emphasised});
  if (!r.error.empty()) {
    ui::TextStyle accent = styles.secondary;
    if (auto c = views::recordAccentColor(context, tone)) accent.color = *c;
    span.runs.push_back({QStringLiteral("\n") + logQ(r.error), accent});
  }
  span.runs.push_back({QStringLiteral("\n"), styles.secondary});
  if (!r.rule.empty()) {
    span.runs.push_back({logQ(r.rule), styles.secondary});
    span.runs.push_back({QStringLiteral(" → "), views::toJetBrainsMono(styles.secondary)});
  }
  ui::TextStyle proxy = plainRun(ui::textStyleOf(context, ui::AppTextStyle::footnote, true));
  proxy.color = ui::colorScheme(context)->primary;
  span.runs.push_back({logQ(r.proxy), proxy});
  span.runs.push_back({QStringLiteral("\n") + sourceLine(p), styles.secondary});
  return span;
}

// The body of a card: one selectable text, styled when placed.
class LogBody : public ui::SingleChildView {
 public:
  LogBody(LogItemPtr log, RecordTone tone) : log_(std::move(log)), tone_(tone) {
    text_ = new ui::SelectableText({}, this);
    setChild(text_);
    restyle();
  }
  QString plainText() const { return text_->text(); }

 protected:
  void dependenciesChanged() override {
    restyle();
    ui::View::dependenciesChanged();
  }
  bool event(QEvent* e) override {
    const bool taken = SingleChildView::event(e);
    if (e->type() == QEvent::ParentChange) restyle();
    return taken;
  }

 private:
  void restyle() {
    ui::SelectableTextArgs a;
    a.textSpan = logSpan(this, log_->parsed(), tone_);
    a.style = views::RecordTextStyles::of(this).plain;
    text_->setArgs(std::move(a));
    updateGeometry();
  }
  LogItemPtr log_;
  RecordTone tone_;
  ui::SelectableText* text_;
};

}  // namespace

RecordTone logTone(LogLevel level) {
  switch (level) {
    case LogLevel::warning: return RecordTone::warning;
    case LogLevel::error: return RecordTone::error;
    default: return RecordTone::neutral;
  }
}

// --- card ----------------------------------------------------------------------

LogItem::LogItem(LogItemPtr log, QWidget* parent) : SingleChildView(parent), log_(std::move(log)) {
  const RecordTone tone = logTone(log_->logLevel);
  const std::string level(enumName(log_->logLevel));
  // The label adds its level to the page's filters.
  auto* label = new views::RecordLabel(logQ(level), tone, [this, level] {
    views::RecordFilterScope::add(this, RecordFilter{RecordFacetKind::level, level});
  });
  auto* header = new views::RecordHeader({views::recordTimestamp(logQ(log_->dateTime)), label});
  body_ = new LogBody(log_, tone);
  setChild(new views::RecordListItem(header, body_, nullptr, this));
}

QString LogItem::bodyText() const { return static_cast<LogBody*>(body_)->plainText(); }

// --- page ----------------------------------------------------------------------

namespace {

Task<std::optional<std::string>> saveLogFile(DialogService* dialogs, std::string name, std::string path) {
  if (!dialogs) co_return std::nullopt;
  auto saving = dialogs->saveFile({.suggestedName = logQ(name), .preparedFile = logQ(path)});
  const std::optional<QString> chosen = co_await saving;
  if (!chosen) co_return std::nullopt;
  co_return chosen->toStdString();
}

Task<void> runExport(views::AppServices services, state::Logs* logs, QString title, QString done, QString tip) {
  SafeRunOptions options;
  options.title = title.toStdString();
  DialogService* dialogs = services.dialogs();
  auto exporting = services.run(
      [logs, dialogs] {
        return logs->exportLogs([dialogs](std::string name, std::string path) {
          return saveLogFile(dialogs, std::move(name), std::move(path));
        });
      },
      std::move(options));
  const std::optional<bool> saved = co_await exporting;
  if (saved && *saved) {
    auto alert = services.dialogs()->showAlert(done, AlertOptions{.title = tip});
    co_await alert;
  }
}

}  // namespace

LogsView::LogsView(const views::AppServices& services, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent),
      cells_(&services.cells),
      dialogs_(services.dialogService),
      filters_(sharedRecordFacets(logFacets())),
      bindings_(services.cells) {
  views::LiveRecordWiring::Options w;
  w.following = [this] { return list_.state().autoScrollToEnd; };
  w.onLeaveEnd = [this] { list_.setAutoScrollToEnd(false); };
  w.onReachEnd = [this] {
    list_.resumeAutoScrollToEnd(snapshots_.of(cells_->read(state::logsProvider)));
    filters_.offer(*list_.records());
  };
  w.refresh = [this] { refresh(); };
  w.tag = FunctionTag::logs;
  wiring_ = new views::LiveRecordWiring(this, std::move(w));

  views::RecordFeedOptions feed;
  feed.controller = wiring_->controller();
  feed.physics = wiring_->physics();
  feed.following = wiring_->following();
  feed.spacing = 8;
  feed.estimatedExtent = 100;
  feed_ = new views::RecordFeedList<LogItemPtr>(
      views::identityKey<LogItemPtr>,
      [](const LogItemPtr& log, bool, std::function<LogItemPtr()>) -> QWidget* { return new LogItem(log); },
      std::move(feed));
  body_ = new RecordPageBody(feed_, views::NullStatusIllustration::logs, logsTexts(this).noLogsYet());
  views::RecordFilterScope::place(body_, [this](const RecordFilter& f) { filters_.add(f); });
  wiring_->attach(body_, feed_->view());
  // The thumb's hint: the time of the entry at its place.
  feed_->view()->setScrubHint([this](double t) -> QString {
    if (!shown_ || shown_->empty()) return {};
    const auto i = static_cast<std::size_t>(std::lround(std::clamp(t, 0.0, 1.0) * double(shown_->size() - 1)));
    return logQ((*shown_)[i]->dateTime);
  });

  list_.addListener([this] { apply(); }, this);
  filters_.addListener([this] { apply(); }, this);
  filters_.optionKeywords().addListener([this] { apply(); }, this);

  // The buffer now, then every change of it through the throttle.
  list_.setLogs(snapshots_.of(cells_->read(state::logsProvider)));
  filters_.offer(*list_.records());
  bindings_.watch(state::logsProvider, [this](const FixedList<Log>&) { wiring_->bufferChanged(); });
  rebuildArgs();
  apply();
}

LogsView::~LogsView() = default;

void LogsView::refresh() {
  list_.setLogs(snapshots_.of(cells_->read(state::logsProvider)));
  filters_.offer(*list_.records());
}

void LogsView::apply() {
  applyPending_ = false;
  shown_ = filters_.apply(list_.searched([](const LogItemPtr& l) -> const std::string& { return l->searchText(); }));
  feed_->setPadding(ui::EdgeInsets{16, 8, 16, ui::bottomInset(this) + 16});
  feed_->setRecords(shown_);
  body_->show(shown_->empty(), list_.state().isSearching() || filters_.isFiltering());
  const bool wide = views::recordLayoutIsWide(this);
  body_->setKeywords(wide ? filters_.optionKeywords().value() : filters_.activeKeywords().value());
  wiring_->setFollowing(list_.state().autoScrollToEnd);
  rebuildArgs();
}

views::ScaffoldArgs LogsView::argsNow() {
  const AppLocalizations& t = logsTexts(this);
  views::ScaffoldArgs a;
  a.title = t.logs();
  a.body = body_;
  ui::IconButtonData exportButton;
  exportButton.glyph = views::RecordGlyphs::exportFile();
  exportButton.tooltip = t.exportLogs();
  exportButton.onPressed = [this] { exportLogs(); };
  a.actions = {exportButton};
  a.menuItems = views::recordFilterMenuItems(filters_, views::recordLayoutIsWide(this), t);
  a.searchState = views::AppBarSearchState{[this](const QString& text) { list_.search(text.toStdString()); },
                                           std::nullopt};
  return a;
}

void LogsView::rebuildArgs() {
  views::ScaffoldArgs next = argsNow();
  const auto& now = args();
  if (now.body == next.body && now.title == next.title && now.menuItems == next.menuItems && now.actions.size() == 1)
    return;
  setArgs(std::move(next));
}

void LogsView::exportLogs() {
  const AppLocalizations& t = logsTexts(this);
  views::AppServices services{*cells_, dialogs_};
  state::Logs* logs = &cells_->notifier(state::logsProvider);
  // start binds the free export itself (it is no member): the page's going
  // stops it where it waits.
  detach(services.run(
      [&] { return tasks_.start([&] { return runExport(services, logs, t.exportLogs(), t.exportSuccess(), t.tip()); }); }));
}

void LogsView::dependenciesChanged() {
  // A tab out of sight (the phone form has none for this page) lays out
  // neither its feed nor its bar for a form or inset it may never show.
  if (body_ && outOfSight()) {
    applyPending_ = true;
    views::Scaffold::dependenciesChanged();
    return;
  }
  // The page's new items first: the frame then builds its bar for the new
  // form once, not once for the form and again for the items.
  if (body_) apply();
  views::Scaffold::dependenciesChanged();
}

void LogsView::showEvent(QShowEvent* event) {
  if (applyPending_) apply();
  views::Scaffold::showEvent(event);
}

}  // namespace quorvex::pages
