#include "app/pages/mitm/mitm_exchange_menu.h"

#include "app/common/app_path.h"
#include "app/core/core_handler.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/net/request.h"
#include "app/l10n/app_localizations.h"
#include "app/mitm/mitm_body.h"
#include "app/mitm/mitm_export.h"
#include "app/mitm/mitm_lines.h"
#include "app/mitm/mitm_view_text.h"
#include "app/pages/mitm/mitm_glyphs.h"
#include "app/pages/mitm/mitm_module_editor.h"
#include "app/providers/actions/mitm_modules_action.h"
#include "app/providers/state/mitm_cells.h"
#include "app/providers/state/mitm_modules.h"
#include "app/providers/state/runtime_cells.h"
#include "app/views/app_glyphs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <set>

namespace quorvex::pages {

namespace {

QString menuQ(const std::string& s) { return QString::fromStdString(s); }

using Services = views::AppServices;

void copyText(const Services& services, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  if (DialogService* d = services.dialogs()) d->showBanner(currentAppLocalizations().copySuccess(), BannerLevel::success);
}

SafeRunOptions titled(const QString& title) {
  SafeRunOptions o;
  o.title = title.toStdString();
  return o;
}

// Goes on (true) once the user accepted the privacy warning in this run.
Task<bool> warned(Services services, QString confirmLabel) {
  if (services.cells.read(state::mitmExportWarnedProvider)) co_return true;
  DialogService* dialogs = services.dialogs();
  if (!dialogs) co_return false;
  const AppLocalizations& t = currentAppLocalizations();
  MessageOptions options;
  options.title = t.httpExportPrivateTitle();
  options.confirmText = confirmLabel;
  auto asking = dialogs->showMessage(t.httpExportPrivate(), options);
  const std::optional<bool> answer = co_await asking;
  if (!answer.value_or(false)) co_return false;
  services.cells.notifier(state::mitmExportWarnedProvider).accept();
  co_return true;
}

// The side's body from the core; none without a call when the side is
// empty or still moving.
Task<std::optional<MitmBody>> sideBody(Services services, MitmExchange exchange, bool response) {
  const Int size = response ? exchange.responseSize : exchange.requestSize;
  if (size == 0 || exchange.pending) co_return std::nullopt;
  auto reading = services.action(state::coreQueriesActionProvider).mitmBody(exchange.id, response);
  const std::optional<Json> raw = co_await reading;
  if (!raw) co_return std::nullopt;
  co_return MitmBody::fromJson(*raw);
}

using ExchangeAction = std::function<Task<void>(MitmExchange)>;

Task<void> withExchange(Services services, MitmExchangeSource source, ExchangeAction action) {
  auto fetching = services.run([source]() { return source(); });
  const std::optional<std::optional<MitmExchange>> got = co_await fetching;
  if (!got) co_return;
  if (!*got) {
    if (DialogService* d = services.dialogs()) d->showBanner(currentAppLocalizations().httpRequestCleared());
    co_return;
  }
  auto running = action(**got);
  co_await running;
}

Task<void> copyCurl(Services services, MitmExchange exchange) {
  const QString label = currentAppLocalizations().copyAsCurl();
  if (!co_await warned(services, label)) co_return;
  auto running = services.run(
      [services, exchange]() -> Task<QString> {
        return [](Services s, MitmExchange e) -> Task<QString> {
          auto fetching = sideBody(s, e, false);
          const std::optional<MitmBody> body = co_await fetching;
          auto building = runInWorker([e, body] { return menuQ(mitmCurl({e, body})); });
          co_return co_await building;
        }(services, exchange);
      },
      titled(label));
  const std::optional<QString> text = co_await running;
  if (text) copyText(services, *text);
}

Task<void> copyRaw(Services services, MitmExchange exchange, QString label, bool response) {
  if (!co_await warned(services, label)) co_return;
  auto running = services.run(
      [services, exchange, response]() -> Task<QString> {
        return [](Services s, MitmExchange e, bool r) -> Task<QString> {
          auto fetching = sideBody(s, e, r);
          const std::optional<MitmBody> body = co_await fetching;
          auto building = runInWorker([e, body, r] {
            const MitmExchangeSide side{e, body};
            return menuQ(r ? mitmRawResponse(side) : mitmRawRequest(side));
          });
          co_return co_await building;
        }(services, exchange, response);
      },
      titled(label));
  const std::optional<QString> text = co_await running;
  if (text) copyText(services, *text);
}

Task<void> copyResponseBody(Services services, MitmExchange exchange) {
  const QString label = currentAppLocalizations().copyResponseBody();
  if (!co_await warned(services, label)) co_return;
  auto running = services.run(
      [services, exchange]() -> Task<std::optional<QString>> {
        return [](Services s, MitmExchange e) -> Task<std::optional<QString>> {
          auto fetching = sideBody(s, e, true);
          const std::optional<MitmBody> body = co_await fetching;
          if (!body) co_return std::nullopt;
          const MitmBody b = *body;
          auto building = runInWorker([b] { return mitmBodyCopyText(b); });
          co_return co_await building;
        }(services, exchange);
      },
      titled(label));
  const std::optional<std::optional<QString>> text = co_await running;
  if (text && *text) copyText(services, **text);
}

Task<void> exportHar(Services services, MitmExchange exchange) {
  const QString label = currentAppLocalizations().exportHar();
  if (!co_await warned(services, label)) co_return;
  auto running = services.run(
      [services, exchange]() -> Task<bool> {
        return [](Services s, MitmExchange e) -> Task<bool> {
          // Both bodies are asked for at once.
          auto requestBody = sideBody(s, e, false);
          auto responseBody = sideBody(s, e, true);
          MitmHarInput input;
          input.exchange = e;
          input.request = co_await requestBody;
          input.response = co_await responseBody;
          input.version = packageVersion();
          auto building = runInWorker([input] { return mitmHar(input); });
          std::string har = co_await building;
          const QString name = mitmHarFileName(e.url, e.id);
          const MitmSaveFile& hook = mitmSaveFile();
          DialogService* dialogs = s.dialogs();
          auto saving = hook ? hook(name, std::move(har))
                        : dialogs ? dialogs->saveFile({.suggestedName = name, .bytes = std::move(har)})
                                  : Task<std::optional<QString>>::fromValue(std::nullopt);
          const std::optional<QString> path = co_await saving;
          co_return path.has_value();
        }(services, exchange);
      },
      titled(label));
  const std::optional<bool> chosen = co_await running;
  if (chosen.value_or(false))
    if (DialogService* d = services.dialogs())
      d->showBanner(currentAppLocalizations().exportSuccess(), BannerLevel::success);
}

Task<std::string> readModuleText(MitmModule module) {
  auto locating = appPath().mitmModulesDirPath();
  const std::string dir = co_await locating;
  const std::string path = dir + "/" + module.fileName();
  auto reading = runInWorker([path] {
    QFile f(menuQ(path));
    if (!f.open(QIODevice::ReadOnly)) throw MessageException(f.errorString().toStdString());
    return f.readAll().toStdString();
  });
  co_return co_await reading;
}

Task<void> addRule(QPointer<QWidget> context, Services services, std::optional<MitmModule> module,
                   std::string section, std::string line, MitmAttachmentList attachments = {}) {
  if (module) {
    auto reading = services.run([module]() { return readModuleText(*module); });
    const std::optional<std::string> text = co_await reading;
    if (!text) co_return;
    if (!mitmAddLine(*text, section, line)) {
      QGuiApplication::clipboard()->setText(menuQ(line));
      if (DialogService* d = services.dialogs()) d->showBanner(currentAppLocalizations().mitmRuleCopiedForStash());
      co_return;
    }
  }
  if (!context) co_return;
  MitmModuleEditorArgs args;
  args.module = module;
  args.attachments = std::move(attachments);
  args.edit = [section, line](const QString& text) {
    const auto added = mitmAddLine(text.toStdString(), section, line);
    return added ? menuQ(*added) : text;
  };
  auto opening = openMitmModuleEditor(context, services, std::move(args));
  co_await opening;
}

Task<void> addReject(QPointer<QWidget> context, Services services, MitmExchange exchange,
                     std::optional<MitmModule> module) {
  const std::string url = exchange.originalUrl.empty() ? exchange.url : exchange.originalUrl;
  auto adding = addRule(context, services, std::move(module), "URL Rewrite", mitmRejectLine(url));
  co_await adding;
}

Task<void> addMapLocal(QPointer<QWidget> context, Services services, MitmExchange exchange,
                       std::optional<MitmModule> module) {
  auto fetching = services.run([services, exchange]() { return sideBody(services, exchange, true); },
                               titled(currentAppLocalizations().mitmAddMapLocalRule()));
  const std::optional<std::optional<MitmBody>> body = co_await fetching;
  if (!body) co_return;
  // Only bytes as the client saw them make a faithful answer.
  QByteArray bytes;
  if (*body && !(*body)->truncated && (*body)->encoding.empty()) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString((*body)->data),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) bytes = *decoded;
  }
  std::optional<std::string> name;
  MitmAttachmentList attachments;
  if (!bytes.isEmpty()) {
    std::set<std::string> used;
    if (module)
      for (const auto& [key, stored] : mitmAttachments(*module)) used.insert(key);
    name = mitmAttachmentName(exchange.url, used);
    attachments.emplace_back(*name, bytes);
  }
  if (!context) co_return;
  const std::string line = mitmMapLocalLine(exchange.url, mitmHeaderValue(exchange.responseHeader, "Content-Type"),
                                            name, exchange.status);
  auto adding = addRule(context, services, std::move(module), "Map Local", line, std::move(attachments));
  co_await adding;
}

}  // namespace

MitmSaveFile& mitmSaveFile() {
  static MitmSaveFile save;
  return save;
}

std::vector<MitmModule> localMitmModules(const std::vector<MitmModule>* stored) {
  std::vector<MitmModule> out;
  if (!stored) return out;
  for (const auto& m : *stored)
    if (!m.url || m.url->empty()) out.push_back(m);
  return out;
}

void watchLocalMitmModules(views::CellBindings& bindings, std::function<void(const std::vector<MitmModule>&)> f) {
  bindings.watchField(
      state::mitmModulesProvider,
      [](const state::StoreValue<std::vector<MitmModule>>& v) { return localMitmModules(v.data.get()); },
      std::move(f));
}

std::vector<ui::PopupMenuItem> mitmExchangeMenuItems(QWidget* context, const views::AppServices& services,
                                                     MitmExchangeSource source, std::vector<MitmModule> localModules,
                                                     const MitmMenuFacts& facts) {
  const AppLocalizations& t = currentAppLocalizations();
  const MitmMenuShown shown = mitmMenuShown(facts.pending, facts.responseSize, facts.status);
  QPointer<QWidget> at(context);
  const Services s = services;
  auto through = [s, source](std::function<Task<void>(Services, MitmExchange)> action) {
    return [s, source, action] {
      detach(withExchange(s, source, [s, action](MitmExchange e) { return action(s, std::move(e)); }));
    };
  };
  using RuleAction = Task<void> (*)(QPointer<QWidget>, Services, MitmExchange, std::optional<MitmModule>);
  auto targets = [&](RuleAction action) {
    std::vector<ui::PopupMenuItem> subs;
    auto entry = [&](QString label, ui::GlyphPtr glyph, std::optional<MitmModule> module) {
      ui::PopupMenuItem item;
      item.label = std::move(label);
      item.glyph = std::move(glyph);
      item.action = through([at, action, module](Services sv, MitmExchange e) { return action(at, sv, e, module); });
      subs.push_back(std::move(item));
    };
    entry(t.mitmNewModule(), views::AppGlyphs::plus(), std::nullopt);
    for (const auto& m : localModules) entry(menuQ(m.name), nullptr, m);
    return subs;
  };

  std::vector<ui::PopupMenuItem> items;
  auto add = [&](QString label, ui::GlyphPtr glyph, std::function<void()> action) -> ui::PopupMenuItem& {
    ui::PopupMenuItem item;
    item.label = std::move(label);
    item.glyph = std::move(glyph);
    item.action = std::move(action);
    items.push_back(std::move(item));
    return items.back();
  };
  const QString url = menuQ(facts.url);
  add(t.copyLink(), MitmGlyphs::link(), [s, url] { copyText(s, url); });
  add(t.copyAsCurl(), MitmGlyphs::code(), through(copyCurl)).subtitle = t.copyAsCurlPosix();
  const QString copyRequest = t.copyRequest();
  add(copyRequest, MitmGlyphs::copy(),
      through([copyRequest](Services sv, MitmExchange e) { return copyRaw(sv, std::move(e), copyRequest, false); }));
  if (shown.copyResponse) {
    const QString copyResponse = t.copyResponse();
    add(copyResponse, MitmGlyphs::copy(), through([copyResponse](Services sv, MitmExchange e) {
          return copyRaw(sv, std::move(e), copyResponse, true);
        }));
  }
  if (shown.copyResponseBody) add(t.copyResponseBody(), MitmGlyphs::copy(), through(copyResponseBody));
  add(t.exportHar(), MitmGlyphs::exportTray(), through(exportHar));
  ui::PopupMenuItem& reject = add(t.mitmAddRejectRule(), MitmGlyphs::reject(), nullptr);
  reject.section = ui::PopupMenuSection{};
  reject.subItems = targets(addReject);
  if (shown.addMapLocalRule) {
    ui::PopupMenuItem& mapLocal = add(t.mitmAddMapLocalRule(), MitmGlyphs::mapLocal(), nullptr);
    mapLocal.subItems = targets(addMapLocal);
  }
  return items;
}

}  // namespace quorvex::pages
