#include "app/pages/mitm/mitm_exchange_view.h"

#include "app/common/number_format.h"
#include "app/l10n/app_localizations.h"
#include "app/mitm/mitm_view_text.h"
#include "app/views/forms/editor_entry.h"
#include "app/pages/mitm/mitm_exchange_menu.h"
#include "app/pages/mitm/mitm_glyphs.h"
#include "app/pages/mitm/mitm_status_body.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/state/mitm_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/lists/sliver.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/detail_column.h"
#include "app/views/detail_row.h"
#include "app/views/detail_tabs.h"
#include "app/views/list_item.h"
#include "app/views/record_views.h"
#include "app/views/scaffold.h"
#include "app/views/scroll_column.h"
#include "app/views/shared_visuals.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

QString viewQ(const std::string& s) { return QString::fromStdString(s); }

QString bytesText(Int bytes) {
  const TrafficShow t = traffic(double(bytes));
  return viewQ(t.value + t.unit);
}

QString startText(const DateTime& start) {
  const qint64 ms = start.micros / 1000;
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  const QDateTime local = start.utc ? wall.toLocalTime() : QDateTime(wall.date(), wall.time(), Qt::LocalTime);
  return viewQ(showFull(local));
}

ui::TextStyle monoFootnote(QWidget* context) {
  return views::toJetBrainsMono(ui::textStyleOf(context, ui::AppTextStyle::footnote));
}

// Tells its owner when it was resized.
class ResizeHost : public ui::View {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    if (onResize) onResize();
  }
};

// A scrolling detail column under the tabs: the tabs stand where the
// page's top padding would be.
QWidget* columnScroll(views::DetailColumn* column) {
  auto* scroll = new views::ScrollColumn(column, views::ScrollColumn::Size::fill);
  new ui::TopInsetScope(scroll, 16.0);
  return scroll;
}

// A value that leaves its label room: a long one wraps instead of taking
// the whole row.
class ValueText : public ui::RowText {
 public:
  explicit ValueText(const QString& v) : ui::RowText(v, 4) { setAlignment(Qt::AlignRight); }
  static constexpr double kWidest = 260;
  qreal maxIntrinsicWidth(qreal height) const override {
    return std::min<qreal>(ui::RowText::maxIntrinsicWidth(height), kWidest);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    ui::BoxConstraints narrow = c;
    narrow.maxWidth = std::min(c.maxWidth, kWidest);
    narrow.minWidth = std::min(narrow.minWidth, narrow.maxWidth);
    return ui::RowText::measure(narrow);
  }
};

QWidget* valueText(const QString& v) { return new ValueText(v); }

// Any value view held to the same width, so its label keeps its place.
class CappedValue : public ui::View {
 public:
  explicit CappedValue(QWidget* child) : child_(child) { child_->setParent(this); }
  qreal maxIntrinsicWidth(qreal) const override { return capped(1e6).width(); }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(capped(c.maxWidth)); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    const QSizeF s = capped(width());
    child_->setGeometry(QRectF(width() - s.width(), 0, s.width(), height()).toAlignedRect());
  }

 private:
  QSizeF capped(double maxWidth) const {
    const double w = std::min(maxWidth, ValueText::kWidest);
    return ui::measureWidget(child_, ui::BoxConstraints{0, w, 0, ui::BoxConstraints::kInfinity});
  }
  QWidget* child_;
};

QWidget* overview(const MitmExchange& e) {
  const AppLocalizations& t = currentAppLocalizations();
  auto* column = new views::DetailColumn(true);
  std::vector<QWidget*> basic;
  for (const auto& [label, value] : mitmBasicInfoRows(t, e)) basic.push_back(new views::DetailRow(label, valueText(value), value));
  column->addTitle(t.basicInfo());
  column->addGroup(std::move(basic));
  std::vector<QWidget*> rules;
  for (const MitmAction& a : e.actions) {
    auto* wrap = new views::RecordWrap(6, 4);
    if (!a.phase.empty()) wrap->add(new ui::MetaChip(mitmPhaseLabel(t, a.phase)));
    if (!a.detail.empty()) wrap->add(new ui::RowText(viewQ(a.detail), 3));
    rules.push_back(new views::DetailRow(mitmActionLabel(t, a), new CappedValue(wrap)));
  }
  if (!rules.empty()) {
    column->addTitle(t.matchedRules());
    column->addGroup(std::move(rules));
  }
  return columnScroll(column);
}

QWidget* exchangeDetail(const views::AppServices& services, const MitmExchange& e) {
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<views::DetailTabs::Tab> tabs;
  tabs.push_back({t.overview(), [e] { return overview(e); }});
  tabs.push_back({t.request(), [services, e]() -> QWidget* { return new MitmSideView(services, e, false); }});
  tabs.push_back({t.response(), [services, e]() -> QWidget* { return new MitmSideView(services, e, true); }});
  return new views::DetailTabs(std::move(tabs));
}

// A picture at most 240 px high, centred.
class BodyImage : public ui::View {
 public:
  explicit BodyImage(QImage image) : image_(std::move(image)) {}
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 240;
    return c.constrain(QSizeF(w, fitted(w).height() + 16));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF s = fitted(width());
    p.drawImage(QRectF((width() - s.width()) / 2, 8, s.width(), s.height()), image_);
  }

 private:
  QSizeF fitted(double width) const {
    QSizeF s = image_.size();
    if (s.isEmpty()) return {};
    const double k = std::min({1.0, 240.0 / s.height(), width / s.width()});
    return s * k;
  }
  QImage image_;
};

// The inline head of a text body, wrapped anywhere.
class BodyPreview : public ui::View {
 public:
  explicit BodyPreview(QString text) : text_(std::move(text)) {}
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 400;
    const QFontMetricsF m(font());
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, w), 1e7), Qt::TextWrapAnywhere, text_);
    return c.constrain(QSizeF(w, r.height()));
  }

 protected:
  QFont font() const {
    auto* self = const_cast<BodyPreview*>(this);
    return monoFootnote(self).toQFont(ui::mediaSettingsOf(self).textScale);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(ui::Theme::peek(this)->colorScheme()->onSurface.toQColor());
    p.drawText(rect(), Qt::TextWrapAnywhere, text_);
  }

 private:
  QString text_;
};

// A view of its own as one row of a card group.
QWidget* cardRow(QWidget* content, std::function<void()> onTap = nullptr) {
  ui::DecorationListItem::Args a;
  a.title = content;
  a.onTap = std::move(onTap);
  return new ui::DecorationListItem(std::move(a));
}

// One line of the dump, painted without measuring. Its colour is read as it
// paints: the first lines are built before the page stands under its theme.
class HexLine : public QWidget {
 public:
  explicit HexLine(QWidget* parent) : QWidget(parent) {}
  void set(QString text, QFont font) {
    text_ = std::move(text);
    font_ = std::move(font);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(ui::Theme::peek(this)->colorScheme()->onSurface.toQColor());
    p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
  }

 private:
  QString text_;
  QFont font_;
};

void openText(QWidget* context, const views::AppServices& services, const QString& title,
              const MitmBodyContent& content) {
  if (!context) return;
  EditorPageArgs args;
  args.title = title;
  args.content = content.text;
  args.language = content.language;
  args.schema = EditorSchema::config;
  detach(ui::pushPage(context, [services, args]() -> QWidget* { return views::buildEditorPage(services, args); }));
}

void openHex(QWidget* context, const views::AppServices& services, const QString& title,
             const MitmBodyContent& content) {
  if (!context) return;
  detach(ui::pushPage(context, [services, title, content]() -> QWidget* {
    return new MitmHexView(services, title, content);
  }));
}

// A row that opens something, with the byte count or nothing at its end.
QWidget* openRow(QString label, std::optional<QString> trailing, std::function<void(QWidget*)> open) {
  views::ListItemViews v;
  v.title = new ui::RowText(std::move(label));
  if (trailing) v.trailing = new ui::RowText(*trailing);
  auto self = std::make_shared<QPointer<QWidget>>();
  auto* row = new views::ListItem(v, [self, open] {
    if (*self) open(*self);
  });
  *self = row;
  return row;
}

}  // namespace

// --- texts ------------------------------------------------------------------------

QString mitmStatusText(const AppLocalizations& t, bool pending, Int status) {
  if (status != 0) return QString::number(status);
  return pending ? t.inProgress() : QString();
}

QString mitmActionLabel(const AppLocalizations& t, const MitmAction& action) {
  if (action.kind == "url-rewrite") return t.urlRewrite();
  if (action.kind == "header-rewrite") return t.headerRewrite();
  if (action.kind == "body-rewrite") return t.bodyRewrite();
  if (action.kind == "map-local") return t.mapLocal();
  if (action.kind == "script") return t.script();
  return viewQ(action.kind);
}

QString mitmPhaseLabel(const AppLocalizations& t, const std::string& phase) {
  if (phase == "request") return t.request();
  if (phase == "response") return t.response();
  return viewQ(phase);
}

std::vector<std::pair<QString, QString>> mitmBasicInfoRows(const AppLocalizations& t, const MitmExchange& e) {
  std::vector<std::pair<QString, QString>> rows;
  auto row = [&](QString label, QString value) {
    if (!value.isEmpty()) rows.emplace_back(std::move(label), std::move(value));
  };
  row(t.url(), viewQ(e.url));
  row(t.originalUrl(), viewQ(e.originalUrl));
  row(t.method(), viewQ(e.method));
  row(t.protocol(), viewQ(e.proto));
  row(t.status(), mitmStatusText(t, e.pending, e.status));
  row(t.error(), viewQ(e.error));
  row(t.creationTime(), startText(e.start));
  if (e.status != 0) row(t.timeToFirstByte(), mitmMillis(e.ttfb));
  if (!e.pending) row(t.duration(), mitmMillis(e.duration));
  if (e.requestSize > 0) row(t.requestBody(), bytesText(e.requestSize));
  row(t.responseBody(), bytesText(e.responseSize));
  return rows;
}

std::optional<QString> mitmBodyFooter(const AppLocalizations& t, const MitmBodyContent& content) {
  QStringList lines;
  if (!content.encoding.empty()) lines << t.httpBodyUndecoded(viewQ(content.encoding));
  else if (content.truncated) lines << t.httpBodyTruncated();
  if (content.format == MitmBodyFormat::protobuf) lines << t.httpBodyProtobufGuess();
  if (lines.isEmpty()) return std::nullopt;
  return lines.join(QLatin1Char('\n'));
}

// --- the page ---------------------------------------------------------------------

MitmExchangeView::MitmExchangeView(const views::AppServices& services, Int id, int tab, QWidget* parent)
    : PageHost(parent), services_(services), id_(id), tab_(tab), bindings_(services.cells), body_(new MitmStatusBody()) {
  views::ScaffoldArgs a;
  // Read again in the language of every build.
  a.titleText = [] {
    const AppLocalizations& t = currentAppLocalizations();
    return t.requestDetails();
  };
  a.body = body_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  setFillsOnly();
  hostPage(scaffold_);
  watchLocalMitmModules(bindings_, [this](const std::vector<MitmModule>& local) {
    local_ = local;
    if (shown_) {
      shown_.reset();
      apply();
    }
  });
  bindings_.watch(state::mitmExchangeProvider(id_), [this](const state::AsyncValue<std::optional<MitmExchange>>& v) {
    value_ = v;
    apply();
  });
}

MitmExchangeView::~MitmExchangeView() = default;

QSizeF MitmExchangeView::measure(const ui::BoxConstraints& c) const {
  if (c.hasBoundedWidth() && c.hasBoundedHeight()) return c.biggest();
  // No room told: as wide as given (or a sheet's usual width) and as tall
  // as the bar and the shown state need.
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  const ui::BoxConstraints at{w, w, 0, ui::BoxConstraints::kInfinity};
  const double h = std::max(ui::measureWidget(scaffold_, at).height(), ui::measureWidget(body_, at).height());
  return c.constrain(QSizeF(w, h));
}

void MitmExchangeView::apply() {
  const AppLocalizations& t = currentAppLocalizations();
  const bool loading = value_.loading && !value_.data && !value_.error;
  if (loading) {
    body_->showLoading();
    return;
  }
  const std::optional<MitmExchange> exchange = value_.data ? *value_.data : std::nullopt;
  views::ScaffoldArgs a = scaffold_->args();
  if (!exchange) {
    shown_.reset();
    a.menuItems.clear();
    scaffold_->setArgs(std::move(a));
    body_->showEmpty(value_.error && !value_.data ? viewQ(userFacingErrorMessage(value_.error)) : t.httpRequestCleared());
    return;
  }
  if (shown_ && *shown_ == *exchange) return;
  const bool sameTabs = shown_ && body_->state() == MitmStatusBody::State::content;
  shown_ = exchange;
  const MitmExchange e = *exchange;
  MitmExchangeSource source = [e]() -> Task<std::optional<MitmExchange>> {
    return [](MitmExchange x) -> Task<std::optional<MitmExchange>> { co_return x; }(e);
  };
  a.menuItems = mitmExchangeMenuItems(this, services_, std::move(source), local_,
                                      MitmMenuFacts{e.pending, e.responseSize, e.status, e.url});
  scaffold_->setArgs(std::move(a));
  // A re-read keeps the selected tab.
  const int index = sameTabs ? static_cast<views::DetailTabs*>(body_->content())->index() : tab_;
  auto* tabs = static_cast<views::DetailTabs*>(exchangeDetail(services_, e));
  tabs->select(index);
  body_->showContent(tabs);
}

// --- one side ---------------------------------------------------------------------

MitmSideView::MitmSideView(const views::AppServices& services, MitmExchange exchange, bool response, QWidget* parent)
    : ui::View(parent),
      services_(services),
      exchange_(std::move(exchange)),
      response_(response),
      bindings_(services.cells),
      body_(new MitmStatusBody(this)) {
  const Int size = response_ ? exchange_.responseSize : exchange_.requestSize;
  if (size > 0 && !exchange_.pending) {
    const HeaderMap& headers = response_ ? exchange_.responseHeader : exchange_.requestHeader;
    state::MitmBodyKey key{exchange_.id, mitmHeaderValue(headers, "Content-Type"), response_};
    bindings_.watch(state::mitmBodyProvider(key),
                    [this](const state::AsyncValue<std::optional<MitmBodyContent>>& v) {
                      bodyValue_ = v;
                      apply();
                    });
  }
  if (!bodyValue_) apply();
}

MitmSideView::~MitmSideView() = default;

void MitmSideView::apply() {
  const AppLocalizations& t = currentAppLocalizations();
  const HeaderMap& headers = response_ ? exchange_.responseHeader : exchange_.requestHeader;
  const Int size = response_ ? exchange_.responseSize : exchange_.requestSize;
  const QString bodyTitle = response_ ? t.responseBody() : t.requestBody();
  const bool moving = size >= 1 && exchange_.pending;
  std::optional<MitmBodyContent> content;
  bool failed = false;
  bool loading = false;
  if (bodyValue_) {
    if (bodyValue_->data && *bodyValue_->data) content = **bodyValue_->data;
    failed = bodyValue_->error && !bodyValue_->data;
    loading = bodyValue_->loading && !bodyValue_->data && !bodyValue_->error;
  }
  const bool bodyShown = content && (!content->bytes.isEmpty() || content->truncated);
  if (loading) {
    body_->showLoading();
    return;
  }
  std::vector<std::pair<std::string, const TextList*>> sorted;
  for (const auto& [name, values] : headers) sorted.emplace_back(name, &values);
  // By code unit, case-sensitive.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return viewQ(a.first) < viewQ(b.first);
  });
  std::vector<QWidget*> headerRows;
  for (const auto& [name, values] : sorted)
    for (const auto& v : *values) headerRows.push_back(new views::DetailRow(viewQ(name), valueText(viewQ(v)), viewQ(v)));
  if (headerRows.empty() && !moving && !bodyShown && !failed) {
    const bool finished = !exchange_.pending;
    body_->showEmpty(finished ? t.nullTip(response_ ? t.response() : t.request()) : t.inProgress());
    return;
  }
  auto* column = new views::DetailColumn(true);
  if (!headerRows.empty()) {
    column->addTitle(response_ ? t.responseHeaders() : t.requestHeaders());
    column->addGroup(std::move(headerRows));
  }
  if (moving) {
    column->addTitle(bodyTitle);
    column->addGroup({new views::DetailRow(t.inProgress())});
  }
  if (bodyShown) addMitmBodySection(column, services_, bodyTitle, *content);
  if (failed) {
    column->addTitle(bodyTitle);
    column->addGroup({new views::DetailRow(viewQ(userFacingErrorMessage(bodyValue_->error)))});
  }
  body_->showContent(columnScroll(column));
}

void MitmSideView::layoutChildren() { body_->setGeometry(rect()); }

// --- the body section -------------------------------------------------------------

void addMitmBodySection(views::DetailColumn* column, const views::AppServices& services, const QString& title,
                        const MitmBodyContent& content) {
  const AppLocalizations& t = currentAppLocalizations();
  column->addTitle(title);
  if (content.bytes.isEmpty()) {
    column->addGroup({new views::DetailRow(t.httpBodyNotKept())});
    return;
  }
  const QString size = bytesText(Int(content.bytes.size()));
  auto hex = [services, title, content](QWidget* at) { openHex(at, services, title, content); };
  std::vector<QWidget*> rows;
  switch (content.kind) {
    case MitmBodyKind::binary:
      rows.push_back(openRow(t.binaryData(), size, hex));
      break;
    case MitmBodyKind::image: {
      const QImage image = QImage::fromData(content.bytes);
      if (image.isNull()) rows.push_back(new views::DetailRow(t.binaryData()));
      else rows.push_back(cardRow(new BodyImage(image)));
      rows.push_back(openRow(t.hex(), size, hex));
      break;
    }
    case MitmBodyKind::text: {
      auto open = [services, title, content](QWidget* at) { openText(at, services, title, content); };
      auto* preview = new BodyPreview(content.preview);
      QPointer<QWidget> at(preview);
      rows.push_back(cardRow(preview, [at, open] {
        if (at) open(at);
      }));
      if (content.preview.size() < content.text.size()) rows.push_back(openRow(t.viewAll(), std::nullopt, open));
      rows.push_back(openRow(t.hex(), size, hex));
      break;
    }
  }
  column->addGroup(std::move(rows));
  if (const auto footer = mitmBodyFooter(t, content)) column->addFooter(*footer);
}

// --- the hex page -----------------------------------------------------------------

MitmHexView::MitmHexView(const views::AppServices& services, QString title, MitmBodyContent content, QWidget* parent)
    : PageHost(parent), services_(services), title_(std::move(title)), content_(std::move(content)) {
  auto* host = new ResizeHost();
  host_ = host;
  scroll_ = new ui::ScrollView(host_);
  host->onResize = [this] {
    scroll_->setGeometry(host_->rect());
    relayout();
  };
  views::ScaffoldArgs a;
  a.title = title_;
  a.body = host_;
  ui::IconButtonData copy;
  copy.glyph = MitmGlyphs::copy();
  copy.tooltip = currentAppLocalizations().copyAsBase64();
  copy.onPressed = [this] { copyBase64(); };
  a.actions.push_back(copy);
  scaffold_ = new views::Scaffold(std::move(a), this);
  setFillsOnly();
  hostPage(scaffold_);
  if (content_.truncated) {
    auto* note = new ui::ListFooter(currentAppLocalizations().httpBodyTruncated());
    note_ = std::make_unique<ui::WidgetSliver>(note, scroll_);
  }
  relayout();
}

MitmHexView::~MitmHexView() {
  // The list takes its rows (the scroll view's children) with it, so it goes
  // first, and the scroll view before the slivers it shows.
  scroll_->setSlivers({});
  padding_.reset();
  notePadding_.reset();
  lines_.reset();
  delete scroll_;
}

std::size_t MitmHexView::lineCount() const {
  const std::size_t n = std::size_t(content_.bytes.size());
  return (n + std::size_t(perLine_) - 1) / std::size_t(perLine_);
}

void MitmHexView::relayout() {
  const QFont font = monoFootnote(this).toQFont(ui::mediaSettingsOf(this).textScale);
  const QFontMetricsF m(font);
  lineHeight_ = m.height();
  const double available = std::max(0.0, double(host_->width()) - 32);
  const int per = mitmHexPerLine(available, m.horizontalAdvance(QLatin1Char('0')), std::size_t(content_.bytes.size()));
  if (lines_ && per == perLine_) return;
  perLine_ = per;
  ui::SliverOrmellList::Options o;
  o.itemCount = lineCount();
  o.itemExtent = lineHeight_ + 4;
  o.itemBuilder = [this](std::size_t index, QWidget* recycled) -> QWidget* {
    auto* line = recycled ? static_cast<HexLine*>(recycled) : new HexLine(nullptr);
    const std::size_t per = std::size_t(perLine_);
    line->set(mitmHexLine(content_.bytes, index * per, per),
              monoFootnote(this).toQFont(ui::mediaSettingsOf(this).textScale));
    return line;
  };
  std::vector<ui::Sliver*> slivers;
  if (note_) {
    notePadding_ = std::make_unique<ui::SliverPadding>(ui::EdgeInsets{0, ui::contentTopPadding(this), 0, 4}, note_.get());
    slivers.push_back(notePadding_.get());
  }
  scroll_->setSlivers({});
  lines_ = std::make_unique<ui::SliverOrmellList>(std::move(o), scroll_);
  padding_ = std::make_unique<ui::SliverPadding>(
      ui::EdgeInsets{0, note_ ? 0.0 : ui::contentTopPadding(this), 0, ui::bottomInset(this) + 20}, lines_.get());
  slivers.push_back(padding_.get());
  scroll_->setSlivers(slivers);
}

void MitmHexView::copyBase64() {
  const QByteArray bytes = content_.bytes;
  DialogService* dialogs = services_.dialogs();
  detach(services_.run([&] {
    // Bound to the page: gone meanwhile, nothing is copied or told.
    return [](MitmHexView*, QByteArray b, DialogService* d) -> Task<void> {
      auto encoding = runInWorker([b] { return QString::fromLatin1(b.toBase64()); });
      const QString text = co_await encoding;
      QGuiApplication::clipboard()->setText(text);
      if (d) d->showBanner(currentAppLocalizations().copySuccess(), BannerLevel::success);
    }(this, bytes, dialogs);
  }));
}

}  // namespace quorvex::pages
