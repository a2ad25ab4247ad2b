#include "app/pages/mitm/mitm_exchanges_view.h"

#include "app/core/core_handler.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/l10n/app_localizations.h"
#include "app/mitm/mitm_view_text.h"
#include "app/pages/mitm/mitm_exchange_menu.h"
#include "app/pages/mitm/mitm_exchange_view.h"
#include "app/pages/mitm/mitm_status_body.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/state/mitm_cells.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/detail_column.h"
#include "app/views/list_item.h"
#include "app/views/scroll_column.h"

#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

QString listQ(const std::string& s) { return QString::fromStdString(s); }

QWidget* exchangeRow(QWidget* context, const views::AppServices& services, const MitmExchangeSummary& s,
                     const std::vector<MitmModule>& local) {
  const AppLocalizations& t = currentAppLocalizations();
  views::ListItemViews v;
  v.title = new ui::RowText(listQ(s.method) + QLatin1Char(' ') + mitmPathOf(s.url), 2);
  if (!s.error.empty()) {
    auto* error = new ui::RowText(listQ(s.error), 2);
    error->setStyle([&] {
      ui::TextStyle st;
      st.color = ui::colorScheme(context)->error;
      return st;
    }());
    v.subtitle = error;
  } else if (s.status != 0) {
    v.subtitle = new ui::RowText(QString::number(s.status), 2);
  }
  v.trailing = new ui::RowText(s.pending ? t.inProgress() : mitmMillis(s.duration));
  const Int id = s.id;
  auto self = std::make_shared<QPointer<QWidget>>();
  auto* row = new views::ListItem(v, [self, services, id] {
    if (*self)
      detach(ui::showInSheet(*self, [services, id]() -> QWidget* { return new MitmExchangeView(services, id); }));
  });
  *self = row;
  MitmExchangeSource source = [services, id]() -> Task<std::optional<MitmExchange>> {
    return [](CoreQueriesAction core, Int exchange) -> Task<std::optional<MitmExchange>> {
      auto reading = core.mitmExchange(exchange);
      const std::optional<Json> raw = co_await reading;
      if (!raw) co_return std::nullopt;
      co_return MitmExchange::fromJson(*raw);
    }(services.action(state::coreQueriesActionProvider), id);
  };
  MitmMenuFacts facts{s.pending, s.responseSize, s.status, s.url};
  auto* region = new ui::ContextMenuRegion({}, row);
  region->setItems(mitmExchangeMenuItems(region, services, std::move(source), local, facts));
  return region;
}

}  // namespace

MitmExchangesShown mitmExchangesShown(const state::AsyncValue<MitmExchangeList>& value, const TrackerInfo& info) {
  const AppLocalizations& t = currentAppLocalizations();
  MitmExchangesShown out;
  const MitmExchangeList* list = value.data ? &*value.data : nullptr;
  out.loading = value.loading && !value.data && !value.error;
  if (list) out.rows = list->exchanges;
  out.missingEarlier = list && list->since && info.start.micros < list->since->micros;
  if (!list && value.error) {
    out.emptyText = listQ(userFacingErrorMessage(value.error));
  } else if (!list || list->capturing) {
    out.emptyText = out.missingEarlier ? t.httpRequestsMissing() : t.nullTip(t.httpRequests());
  } else {
    out.emptyText = t.httpCaptureOff();
  }
  return out;
}

MitmExchangesView::MitmExchangesView(const views::AppServices& services, TrackerInfo info, QWidget* parent)
    : ui::View(parent),
      services_(services),
      info_(std::move(info)),
      bindings_(services.cells),
      body_(new MitmStatusBody(this)) {
  watchLocalMitmModules(bindings_, [this](const std::vector<MitmModule>& local) {
    local_ = local;
    if (value_.data || value_.error) apply(true);
  });
  bindings_.watch(state::mitmExchangesProvider(info_.id), [this](const state::AsyncValue<MitmExchangeList>& v) {
    value_ = v;
    apply(false);
  });
}

MitmExchangesView::~MitmExchangesView() = default;

void MitmExchangesView::apply(bool modulesChanged) {
  MitmExchangesShown next = mitmExchangesShown(value_, info_);
  const bool same = body_->state() != MitmStatusBody::State::none && next.rows == shown_.rows &&
                    next.loading == shown_.loading && next.missingEarlier == shown_.missingEarlier &&
                    next.emptyText == shown_.emptyText;
  shown_ = std::move(next);
  // A re-read that brought nothing new keeps the rows (and the scroll).
  if (same && !modulesChanged) return;
  if (shown_.loading) {
    body_->showLoading();
    return;
  }
  if (shown_.rows.empty()) {
    body_->showEmpty(shown_.emptyText);
    return;
  }
  auto* column = new views::DetailColumn(true);
  std::vector<QWidget*> rows;
  for (const auto& s : shown_.rows) rows.push_back(exchangeRow(this, services_, s, local_));
  column->addGroup(std::move(rows));
  if (shown_.missingEarlier) column->addFooter(currentAppLocalizations().httpRequestsMissing());
  body_->showContent(new views::ScrollColumn(column, views::ScrollColumn::Size::fill));
}

void MitmExchangesView::layoutChildren() { body_->setGeometry(rect()); }

}  // namespace quorvex::pages
