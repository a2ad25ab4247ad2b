#include "app/pages/settings/general_view.h"

#include "app/common/text_helpers.h"
#include "app/features/overrides/override_stores.h"
#include "app/pages/settings/override_view.h"
#include "app/pages/settings/port_form.h"
#include "app/pages/settings/settings_list.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/config_items.h"
#include "app/views/forms/edit_views.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

using GK = GeneralOverrideKey;
using namespace overrides;

// ---- the general override spec ----

QString generalKeyLabel(GK key, const AppLocalizations& t) {
  switch (key) {
    case GK::testUrl: return t.testUrl();
    case GK::unifiedDelay: return t.unifiedDelay();
    case GK::tcpConcurrent: return t.tcpConcurrent();
    case GK::ipv6: return QStringLiteral("IPv6");
    case GK::geodataLoader: return t.geodataLoader();
  }
  return {};
}

std::optional<QString> validateTestUrl(const QString& text, const AppLocalizations& t) {
  if (isUrl(text.toStdString())) return std::nullopt;
  return t.urlTip(t.testUrl());
}

OverrideField<PatchDirarConfig> GeneralOverrideSpec::fieldOf(GK key) const {
  using P = PatchDirarConfig;
  switch (key) {
    case GK::testUrl:
      return textOverrideField(lens(&P::testUrl), 2048,
                               [](const QString& s, const AppLocalizations& t) { return validateTestUrl(s, t); },
                               false);
    case GK::unifiedDelay: return toggleOverrideField(lens(&P::unifiedDelay));
    case GK::tcpConcurrent: return toggleOverrideField(lens(&P::tcpConcurrent));
    case GK::ipv6: return toggleOverrideField(lens(&P::ipv6));
    case GK::geodataLoader:
      return toggleOverrideField(Lens<P, bool>{
          [](const P& p) { return p.geodataLoader == GeodataLoader::memconservative; },
          [](P p, bool on) {
            p.geodataLoader = on ? GeodataLoader::memconservative : GeodataLoader::standard;
            return p;
          }});
  }
  return toggleOverrideField(lens(&P::ipv6));
}

std::optional<TextBuilder> GeneralOverrideSpec::description(GK key) const {
  if (key == GK::ipv6) return [](const AppLocalizations& t) { return t.ipv6Desc(); };
  return std::nullopt;
}

GeneralState generalOverrides(const PatchDirarConfig& config) { return {config.generalOverrideKeys, config}; }

PatchDirarConfig setGeneralOverrides(const PatchDirarConfig&, const GeneralState& state) {
  PatchDirarConfig out = state.model;
  out.generalOverrideKeys = state.keys;
  return out;
}

std::shared_ptr<GeneralTarget> generalOverrideTarget(std::shared_ptr<RecordStore<PatchDirarConfig>> store) {
  StoreOverrideTarget<PatchDirarConfig, GK, PatchDirarConfig>::Args a;
  a.store = std::move(store);
  a.read = generalOverrides;
  a.write = [](PatchDirarConfig stored, const GeneralState& s) { return setGeneralOverrides(stored, s); };
  a.description = [](const AppLocalizations& t) { return t.generalOverrideDesc(); };
  return std::make_shared<StoreOverrideTarget<PatchDirarConfig, GK, PatchDirarConfig>>(std::move(a));
}

std::shared_ptr<OverrideBinding> appGeneralBinding(state::Container& cells) {
  auto spec = std::make_shared<const GeneralOverrideSpec>(generalOverrideTarget(patchConfigStore(cells)));
  return std::make_shared<TypedOverrideBinding<GK, PatchDirarConfig>>(spec);
}

// ---- the page's rules ----

PatchDirarConfig withExternalController(const PatchDirarConfig& patch, bool open) {
  PatchDirarConfig next = patch;
  next.externalController = open ? ExternalControllerStatus::open : ExternalControllerStatus::close;
  return ensureControllerSecret(next);
}

NetworkProps withAuthentication(const NetworkProps& network, bool on) {
  NetworkProps next = network;
  next.authentication.enable = on;
  if (on && next.authentication.username.empty()) {
    next.authentication.username = generateRandomSecret(kAccountLength);
    next.authentication.password = generateRandomSecret(kPasswordLength);
  }
  return next;
}

QString normalizedAccount(const QString& text) {
  QString s = text.trimmed();
  s.remove(QLatin1Char(':'));
  return s;
}

QString delayTimeoutText(Int ms) { return QString::number(ms) + QStringLiteral(" ms"); }

std::vector<QString> logLevelNames() {
  std::vector<QString> out;
  for (LogLevel l : enumValues<LogLevel>()) {
    const auto n = enumName(l);
    out.push_back(QString::fromUtf8(n.data(), static_cast<int>(n.size())));
  }
  return out;
}

// ---- bound rows ----

namespace {

// A value of a cell's record as the bound rows watch it.
template <class T, class P, class Select>
views::ValueWatch<T> generalCellWatch(state::Container& cells, const P& provider, Select select) {
  state::Container* c = &cells;
  const P* p = &provider;
  return [c, p, select](std::function<void(const T&)> changed) {
    return c->listenSelect(
        *p, [select](const typename P::Value& v) -> T { return select(v); },
        [changed](const auto*, const T& next) { changed(next); }, /*fireImmediately=*/true);
  };
}

template <class P, class Select, class Update>
QWidget* generalToggle(state::Container& cells, const P& provider, Select select, views::LabelBuilder label,
                       Update update) {
  views::ConfigItemArgs<bool> a;
  a.watch = generalCellWatch<bool>(cells, provider, select);
  a.label = std::move(label);
  state::Container* c = &cells;
  const P* p = &provider;
  a.write = [c, p, update](const bool& on) {
    c->notifier(*p).update([&](const typename P::Value& v) { return update(v, on); });
  };
  return new views::ConfigToggleItem(std::move(a));
}

// A toggle over a boolean of the app settings.
QWidget* appSettingToggle(state::Container& cells, bool AppSettingProps::*member, views::LabelBuilder label) {
  return generalToggle(
      cells, state::appSettingProvider, [member](const AppSettingProps& s) { return s.*member; }, std::move(label),
      [member](AppSettingProps s, bool on) {
        s.*member = on;
        return s;
      });
}

// A toggle over the patch.
template <class Select, class Update>
QWidget* dirarToggle(state::Container& cells, Select select, views::LabelBuilder label, Update update) {
  return generalToggle(cells, state::patchDirarConfigProvider, select, std::move(label), update);
}

// An open or tap row whose subtitle follows a value.
class GeneralLinkItem : public views::ConfigItemHost {
 public:
  struct Args {
    views::LabelBuilder label = nullptr;
    views::ValueWatch<QString> subtitle = nullptr;
    // Opens a page (its result goes to onResult) ...
    std::function<QWidget*()> page = nullptr;
    std::function<void(const QVariant&)> onResult = nullptr;
    // ... or runs a tap.
    std::function<void(QWidget* row)> onTap = nullptr;
  };
  explicit GeneralLinkItem(Args args) : args_(std::move(args)) {
    label_ = args_.label;
    QPointer<GeneralLinkItem> self(this);
    if (args_.subtitle) {
      watching_ = args_.subtitle([self](const QString& s) {
        if (!self) return;
        self->subtitle_ = s;
        self->rebuildItem();
      });
    }
    if (!item()) rebuildItem();
  }

 protected:
  void rebuildItem() override {
    const QString title = args_.label(texts());
    QWidget* subtitle = subtitle_.isEmpty() ? nullptr : new ui::EmojiText(subtitle_, std::nullopt, 1);
    if (args_.page) {
      views::ListItemOpenArgs a;
      a.subtitle = subtitle;
      a.onChanged = args_.onResult;
      setItem(views::ListItem::open(new ui::EmojiText(title, std::nullopt, 1), args_.page, std::move(a)));
      return;
    }
    QPointer<GeneralLinkItem> self(this);
    auto tap = args_.onTap;
    setItem(new views::ListItem({.title = new ui::EmojiText(title, std::nullopt, 1), .subtitle = subtitle},
                                [self, tap] {
                                  if (self && tap) tap(self);
                                }));
  }

 private:
  Args args_;
  QString subtitle_;
};

// A page another part of the app registers, or a bare page until it does.
std::function<QWidget*()> generalRoutePage(const views::AppServices& services, std::string route,
                                           views::LabelBuilder title) {
  return [services, route, title]() -> QWidget* {
    if (const views::RouteEntry* e = views::routeTable().find(route); e && e->builder)
      return e->builder(services, views::RouteArgs{});
    return new views::BaseScaffold(title(currentAppLocalizations()), new SettingsListBody());
  };
}

QWidget* generalSection(std::vector<QWidget*> rows, const QString& title, std::optional<QString> footer = {}) {
  return ui::generateSection(std::move(rows), title, std::move(footer));
}

}  // namespace

// ---- the page ----

GeneralView::GeneralView(const views::AppServices& services, QWidget* parent)
    : PageHost(parent), services_(services), bindings_(services.cells) {
  body_ = new SettingsListBody();
  scaffold_ = new views::BaseScaffold(currentAppLocalizations().general(), body_, this);
  hostPage(scaffold_);
  state::Container& cells = services_.cells;
  const views::AppServices sv = services_;
  const AppLocalizations& t = currentAppLocalizations();
  using A = AppSettingProps;
  using P = PatchDirarConfig;

  auto label = [](QString (AppLocalizations::*m)() const) -> views::LabelBuilder {
    return [m](const AppLocalizations& tt) { return (tt.*m)(); };
  };

  // Start-up and background.
  auto* onDemand = new GeneralLinkItem(
      {.label = label(&AppLocalizations::onDemand),
       .page = generalRoutePage(sv, "tools/general/on-demand", label(&AppLocalizations::onDemand))});
  QWidget* startup = generalSection(
      {appSettingToggle(cells, &A::autoLaunch, label(&AppLocalizations::autoLaunch)),
       appSettingToggle(cells, &A::silentLaunch, label(&AppLocalizations::silentLaunch)),
       appSettingToggle(cells, &A::autoRun, label(&AppLocalizations::autoRun)), onDemand,
       appSettingToggle(cells, &A::minimizeOnExit, label(&AppLocalizations::minimizeOnExit))},
      t.startupAndBackground(), t.autoRunDesc());

  // Requests and updates.
  auto* ua = new GeneralLinkItem(
      {.label = label(&AppLocalizations::userAgent),
       .subtitle = generalCellWatch<QString>(cells, state::patchDirarConfigProvider,
                                             [](const P& p) {
                                               return p.globalUa ? QString::fromStdString(*p.globalUa)
                                                                 : currentAppLocalizations().defaultText();
                                             }),
       .page = generalRoutePage(sv, "tools/general/user-agents", label(&AppLocalizations::userAgent))});
  named_[QStringLiteral("userAgent")] = ua;
  QWidget* requests = generalSection(
      {ua, appSettingToggle(cells, &A::checkCertificate, label(&AppLocalizations::checkCertificate))},
      t.requestsAndUpdates(), t.checkCertificateDesc());

  // Connection.
  views::ConfigItemArgs<views::ConfigOption> delay;
  delay.watch = generalCellWatch<views::ConfigOption>(cells, state::appSettingProvider, [](const A& s) {
    const auto it = std::find(kDelayTestTimeouts.begin(), kDelayTestTimeouts.end(), s.delayTestTimeout);
    return views::ConfigOption{it == kDelayTestTimeouts.end() ? -1 : static_cast<int>(it - kDelayTestTimeouts.begin()),
                               delayTimeoutText(s.delayTestTimeout)};
  });
  delay.label = label(&AppLocalizations::delayTestTimeout);
  delay.write = [&cells](const views::ConfigOption& o) {
    if (o.index < 0 || o.index >= static_cast<int>(kDelayTestTimeouts.size())) return;
    const Int ms = kDelayTestTimeouts[static_cast<std::size_t>(o.index)];
    cells.notifier(state::appSettingProvider).update([ms](A s) {
      s.delayTestTimeout = ms;
      return s;
    });
  };
  std::vector<QString> delayNames;
  for (Int ms : kDelayTestTimeouts) delayNames.push_back(delayTimeoutText(ms));
  auto* delayRow = new views::ConfigOptionsItem(std::move(delay), std::move(delayNames));
  named_[QStringLiteral("delayTestTimeout")] = delayRow;
  auto* findProcess = dirarToggle(
      cells, [](const P& p) { return p.findProcessMode == FindProcessMode::always; },
      label(&AppLocalizations::findProcessMode), [](P p, bool on) {
        p.findProcessMode = on ? FindProcessMode::always : FindProcessMode::off;
        return p;
      });
  named_[QStringLiteral("findProcessMode")] = findProcess;
  QWidget* connection =
      generalSection({delayRow, findProcess,
                      appSettingToggle(cells, &A::closeConnections, label(&AppLocalizations::autoCloseConnections)),
                      appSettingToggle(cells, &A::onlyStatisticsProxy, label(&AppLocalizations::onlyStatisticsProxy))},
                     t.connection());

  // Core: hosts and system DNS lead the general overrides.
  auto* hosts = new GeneralLinkItem(
      {.label = [](const AppLocalizations&) { return QStringLiteral("Hosts"); },
       .subtitle = generalCellWatch<QString>(
           cells, state::patchDirarConfigProvider,
           [](const P& p) { return views::itemsSubtitle(p.hosts.size(), currentAppLocalizations()); }),
       .page =
           [sv, &cells]() -> QWidget* {
             views::MapEditViewArgs a;
             a.title = QStringLiteral("Hosts");
             const TextMap hostsNow = cells.read(state::patchDirarConfigProvider).hosts;
             for (const auto& [k, v] : hostsNow)
               a.map.push_back(views::MapEntry{QString::fromStdString(k), QString::fromStdString(v)});
             a.keyMaxLength = 512;
             a.valueMaxLength = 2048;
             return new views::MapEditView(sv, std::move(a));
           },
       .onResult =
           [&cells](const QVariant& result) {
             if (!result.isValid() || !result.canConvert<views::MapEntries>()) return;
             TextMap next;
             for (const auto& e : result.value<views::MapEntries>())
               next.set(e.key.toStdString(), e.value.toStdString());
             cells.notifier(state::patchDirarConfigProvider).update([&](P p) {
               p.hosts = next;
               return p;
             });
           }});
  named_[QStringLiteral("hosts")] = hosts;
  auto* appendDns = generalToggle(
      cells, state::networkSettingProvider, [](const NetworkProps& n) { return n.appendSystemDns; },
      label(&AppLocalizations::appendSystemDns), [](NetworkProps n, bool on) {
        n.appendSystemDns = on;
        return n;
      });
  auto* core = new OverrideSection(services_, t.core(), appGeneralBinding(cells), {hosts, appendDns}, nullptr,
                                   {QStringLiteral("hosts"), QStringLiteral("appendSystemDns")});
  named_[QStringLiteral("core")] = core;

  // Logs and diagnostics.
  views::ConfigItemArgs<views::ConfigOption> level;
  level.watch = generalCellWatch<views::ConfigOption>(cells, state::patchDirarConfigProvider, [](const P& p) {
    const auto all = enumValues<LogLevel>();
    const int i = static_cast<int>(std::find(all.begin(), all.end(), p.logLevel) - all.begin());
    return views::ConfigOption{i, logLevelNames()[static_cast<std::size_t>(i)]};
  });
  level.label = label(&AppLocalizations::logLevel);
  level.write = [&cells](const views::ConfigOption& o) {
    const auto all = enumValues<LogLevel>();
    if (o.index < 0 || o.index >= static_cast<int>(all.size())) return;
    const LogLevel l = all[static_cast<std::size_t>(o.index)];
    cells.notifier(state::patchDirarConfigProvider).update([l](P p) {
      p.logLevel = l;
      return p;
    });
  };
  auto* levelRow = new views::ConfigOptionsItem(std::move(level), logLevelNames());
  named_[QStringLiteral("logLevel")] = levelRow;
  QWidget* logs = generalSection(
      {levelRow, appSettingToggle(cells, &A::openLogs, label(&AppLocalizations::logcat))}, t.logsAndDiagnostics(),
      t.logcatDesc());

  sections_ = {startup, requests, nullptr, connection, core, logs};
  inboundIndex_ = 2;

  // The inbound section's shape follows the controller and authentication.
  QPointer<GeneralView> self(this);
  controllerOpen_ = cells.read(state::patchDirarConfigProvider).externalController == ExternalControllerStatus::open;
  authenticationOn_ = cells.read(state::networkSettingProvider).authentication.enable;
  rebuildInbound();
  bindings_.watchField(state::patchDirarConfigProvider, &P::externalController, [self](ExternalControllerStatus s) {
    if (!self) return;
    const bool open = s == ExternalControllerStatus::open;
    if (open == self->controllerOpen_) return;
    self->controllerOpen_ = open;
    self->rebuildInbound();
  });
  bindings_.watchField(state::networkSettingProvider, [](const NetworkProps& n) { return n.authentication.enable; },
                       [self](bool on) {
                         if (!self || on == self->authenticationOn_) return;
                         self->authenticationOn_ = on;
                         self->rebuildInbound();
                       });
}

GeneralView::~GeneralView() = default;

QWidget* GeneralView::inboundSection() {
  state::Container& cells = services_.cells;
  const AppLocalizations& t = currentAppLocalizations();
  using P = PatchDirarConfig;
  QPointer<GeneralView> self(this);
  const views::AppServices sv = services_;

  std::vector<QWidget*> rows;
  auto* port = new GeneralLinkItem(
      {.label = [](const AppLocalizations& tt) { return tt.port(); },
       .subtitle = generalCellWatch<QString>(cells, state::patchDirarConfigProvider,
                                             [](const P& p) { return QString::number(p.mixedPort); }),
       .onTap = [sv](QWidget* row) { detach(showPortForm(row, sv)); }});
  named_[QStringLiteral("port")] = port;
  rows.push_back(port);
  rows.push_back(dirarToggle(
      cells, [](const P& p) { return p.allowLan; }, [](const AppLocalizations& tt) { return tt.allowLan(); },
      [](P p, bool on) {
        p.allowLan = on;
        return p;
      }));
  auto* controller = dirarToggle(
      cells, [](const P& p) { return p.externalController == ExternalControllerStatus::open; },
      [](const AppLocalizations& tt) { return tt.externalController(); },
      [](const P& p, bool on) { return withExternalController(p, on); });
  named_[QStringLiteral("externalController")] = controller;
  rows.push_back(controller);
  if (controllerOpen_) {
    views::ConfigItemArgs<QString> a;
    a.watch = generalCellWatch<QString>(cells, state::patchDirarConfigProvider,
                                        [](const P& p) { return QString::fromStdString(p.secret); });
    a.label = [](const AppLocalizations& tt) { return tt.externalControllerSecret(); };
    a.write = [&cells](const QString& s) {
      cells.notifier(state::patchDirarConfigProvider).update([&](P p) {
        p.secret = s.toStdString();
        return p;
      });
    };
    views::ConfigTextOptions o;
    o.maxLength = 512;
    o.normaliser = [](const QString& s) -> std::optional<QString> { return s.trimmed(); };
    o.secret = true;
    auto* secret = new views::ConfigTextItem(std::move(a), std::move(o));
    named_[QStringLiteral("secret")] = secret;
    rows.push_back(secret);
  }
  auto* auth = generalToggle(
      cells, state::networkSettingProvider, [](const NetworkProps& n) { return n.authentication.enable; },
      [](const AppLocalizations& tt) { return tt.authentication(); },
      [](const NetworkProps& n, bool on) { return withAuthentication(n, on); });
  named_[QStringLiteral("authentication")] = auth;
  rows.push_back(auth);
  if (authenticationOn_) {
    auto credential = [&cells](std::string AuthenticationProps::*member, views::LabelBuilder label, int maxLength,
                               std::function<QString(const QString&)> normalise, bool secret) {
      views::ConfigItemArgs<QString> a;
      a.watch = generalCellWatch<QString>(cells, state::networkSettingProvider, [member](const NetworkProps& n) {
        return QString::fromStdString(n.authentication.*member);
      });
      a.label = std::move(label);
      a.write = [&cells, member](const QString& s) {
        cells.notifier(state::networkSettingProvider).update([&](NetworkProps n) {
          n.authentication.*member = s.toStdString();
          return n;
        });
      };
      views::ConfigTextOptions o;
      o.maxLength = maxLength;
      o.normaliser = [normalise](const QString& s) -> std::optional<QString> { return normalise(s); };
      o.secret = secret;
      return new views::ConfigTextItem(std::move(a), std::move(o));
    };
    auto* account = credential(
        &AuthenticationProps::username, [](const AppLocalizations& tt) { return tt.account(); }, 128,
        normalizedAccount, false);
    auto* password = credential(
        &AuthenticationProps::password, [](const AppLocalizations& tt) { return tt.password(); }, 512,
        [](const QString& s) { return s.trimmed(); }, true);
    named_[QStringLiteral("account")] = account;
    named_[QStringLiteral("password")] = password;
    rows.push_back(account);
    rows.push_back(password);
  }
  inboundRows_ = static_cast<int>(rows.size());
  return generalSection(std::move(rows), t.inbound(), t.externalControllerDesc());
}

void GeneralView::rebuildInbound() {
  QWidget* old = sections_[inboundIndex_];
  sections_[inboundIndex_] = inboundSection();
  setRows();
  if (old) old->deleteLater();
}

void GeneralView::setRows() {
  std::vector<QWidget*> children;
  for (const auto& s : sections_)
    if (s) children.push_back(s);
  body_->setChildren(std::move(children));
}

QWidget* GeneralView::rowOf(const QString& name) const {
  const auto it = named_.find(name);
  return it == named_.end() ? nullptr : it->second.data();
}

QWidget* generalView(const views::AppServices& services) { return new GeneralView(services); }

}  // namespace quorvex::pages
