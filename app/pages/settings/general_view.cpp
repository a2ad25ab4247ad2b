/*
 * Builds the general settings page and holds the rules for the values it writes. Rows are bound to
 * three cells: the app settings, the patch config and the network settings. The core section goes
 * through an override spec whose target reads and writes the patch config, while the other
 * sections bind single fields. The inbound section is a view of its own that rebuilds when the
 * controller or authentication is switched. The constructor must make it before buildSections()
 * lists it, and setRows() then hands the sections to the body. A language change repeats the last
 * two steps and has the inbound section rebuild itself.
 */
#include "app/pages/settings/general_view.h"

#include <QEvent>
#include <QTimer>

#include "app/common/text_helpers.h"
#include "app/features/overrides/override_stores.h"
#include "app/pages/settings/override_view.h"
#include "app/pages/settings/port_form.h"
#include "app/pages/settings/settings_list.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text.h"
#include "app/views/cell_bindings.h"
#include "app/views/forms/config_items.h"
#include "app/views/forms/edit_views.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/rebuild_view.h"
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

// No value means the text is accepted; otherwise the result is the message to show.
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
      // The setting is an enum shown as a switch: on is memconservative, and anything else reads
      // as off. Switching off writes standard.
      return toggleOverrideField(Lens<P, bool>{
          [](const P& p) { return p.geodataLoader == GeodataLoader::memconservative; },
          [](P p, bool on) {
            p.geodataLoader = on ? GeodataLoader::memconservative : GeodataLoader::standard;
            return p;
          }});
  }
  // Reached only by a value outside the cases above; the function still has to return a field.
  return toggleOverrideField(lens(&P::ipv6));
}

std::optional<TextBuilder> GeneralOverrideSpec::description(GK key) const {
  if (key == GK::ipv6) return [](const AppLocalizations& t) { return t.ipv6Desc(); };
  return std::nullopt;
}

// The whole patch config serves as the model, with its set of overridden keys beside it as the
// state's keys.
GeneralState generalOverrides(const PatchDirarConfig& config) { return {config.generalOverrideKeys, config}; }

// The stored config is not consulted: the result is the state's model with the keys put back in.
// The model must therefore be a complete config, as generalOverrides() gives, since its other
// fields are written too.
PatchDirarConfig setGeneralOverrides(const PatchDirarConfig&, const GeneralState& state) {
  PatchDirarConfig out = state.model;
  out.generalOverrideKeys = state.keys;
  return out;
}

std::shared_ptr<GeneralTarget> generalOverrideTarget(std::shared_ptr<RecordStore<PatchDirarConfig>> store) {
  StoreOverrideTarget<PatchDirarConfig, GK, PatchDirarConfig>::Args a;
  a.store = std::move(store);
  a.read = generalOverrides;
  // Read and write must stay a pair: what generalOverrides takes apart, setGeneralOverrides puts
  // together again.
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
  // Runs after the new status is set, so it sees the config as it will be stored, and it runs for
  // closing as well as opening.
  return ensureControllerSecret(next);
}

NetworkProps withAuthentication(const NetworkProps& network, bool on) {
  NetworkProps next = network;
  next.authentication.enable = on;
  // An account is generated only on switching on with no user name, and then the password is
  // replaced along with it. A stored "ann" survives switching off and on again.
  if (on && next.authentication.username.empty()) {
    next.authentication.username = generateRandomSecret(kAccountLength);
    next.authentication.password = generateRandomSecret(kPasswordLength);
  }
  return next;
}

QString normalizedAccount(const QString& text) {
  QString s = text.trimmed();
  // In "user:password" credentials the first colon ends the user name, so a name cannot contain
  // one: " a:b " becomes "ab".
  s.remove(QLatin1Char(':'));
  return s;
}

QString delayTimeoutText(Int ms) { return QString::number(ms) + QStringLiteral(" ms"); }

std::vector<QString> logLevelNames() {
  std::vector<QString> out;
  // Follows the order of enumValues, because the log level row takes the levels and these names as
  // two lists matched by position.
  for (LogLevel l : enumValues<LogLevel>()) {
    const auto n = enumName(l);
    // The length is passed along, so the name need not end in a null character.
    out.push_back(QString::fromUtf8(n.data(), static_cast<int>(n.size())));
  }
  return out;
}

// ---- bound rows ----

namespace {

// Only always counts as on; any other mode shows the switch as off and stays stored until the user
// flips it.
bool findsProcesses(const PatchDirarConfig& p) { return p.findProcessMode == FindProcessMode::always; }
PatchDirarConfig withFindProcess(PatchDirarConfig p, bool on) {
  p.findProcessMode = on ? FindProcessMode::always : FindProcessMode::off;
  return p;
}
// Used both for the switch and for the inbound section's shape, so the secret row and the switch
// follow the same test.
bool controllerIsOpen(const PatchDirarConfig& p) { return p.externalController == ExternalControllerStatus::open; }
bool authenticationOn(const NetworkProps& n) { return n.authentication.enable; }

// Always returns a value: blank input gives an empty string, not none.
std::optional<QString> trimmedText(const QString& s) { return s.trimmed(); }
std::optional<QString> accountText(const QString& s) { return normalizedAccount(s); }

// A page another part of the app registers, or a bare page until it does.
std::function<QWidget*()> generalRoutePage(const views::AppServices& services, std::string route,
                                           views::LabelBuilder title) {
  // The route is looked up when the page is opened, not when the row is built, so it may be
  // registered after this page exists. The services, route and title are copied into the closure,
  // which can outlive the call.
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

// The inbound section's optional rows: the secret under an open controller,
// the account and password under authentication.
struct GeneralView::InboundShape {
  bool controllerOpen = false;
  bool authenticationOn = false;
  bool operator==(const InboundShape&) const = default;
};

// The inbound section, built again when its shape changes (the switches
// that change it are its own rows: the old one goes after their event).
class GeneralView::InboundSection : public views::ValueRebuildView<InboundShape> {
 public:
  explicit InboundSection(GeneralView& page) : page_(page), bindings_(page.services_.cells) {
    state::Container& cells = page.services_.cells;
    // Read straight from the cells so that the first build already has the right rows.
    shape_ = {controllerIsOpen(cells.read(state::patchDirarConfigProvider)),
              authenticationOn(cells.read(state::networkSettingProvider))};
    show(shape_);
    // Both fire at once with the shape just shown, which builds nothing.
    bindings_.watchField(state::patchDirarConfigProvider, controllerIsOpen, [this](bool open) {
      // Each watcher changes its own half and keeps the other: with the controller open, switching
      // authentication on turns {true, false} into {true, true}.
      shape_.controllerOpen = open;
      show(shape_);
    });
    bindings_.watchField(state::networkSettingProvider, authenticationOn, [this](bool on) {
      shape_.authenticationOn = on;
      show(shape_);
    });
  }
  // The texts changed: the same shape in the new ones.
  void relabel() { buildAgain(); }

 protected:
  QWidget* build(const InboundShape& shape) override { return page_.inboundSection(shape); }

 private:
  GeneralView& page_;
  InboundShape shape_;
  views::CellBindings bindings_;
};

GeneralView::GeneralView(const views::AppServices& services, QWidget* parent)
    : PageHost(parent), services_(services) {
  body_ = new SettingsListBody();
  scaffold_ = new views::BaseScaffold(currentAppLocalizations().general(), body_, this);
  hostPage(scaffold_);
  // Must come before buildSections(), which puts this pointer in the section list. It is made once
  // and kept for the life of the page.
  inbound_ = new InboundSection(*this);
  buildSections();
  setRows();
}

// Makes every section but the inbound one anew and replaces both the section list and the named
// rows. It does not remove earlier sections; relabel() does that.
void GeneralView::buildSections() {
  state::Container& cells = services_.cells;
  const views::AppServices sv = services_;
  const AppLocalizations& t = currentAppLocalizations();
  using A = AppSettingProps;
  using P = PatchDirarConfig;
  const auto& app = state::appSettingProvider;
  const auto& patch = state::patchDirarConfigProvider;

  // Gives a builder that holds the getter rather than its text, so a row can ask for its label in
  // whatever language it is handed. Section titles and notes below are plain strings read now,
  // which is why a language change needs new sections.
  auto label = [](QString (AppLocalizations::*m)() const) -> views::LabelBuilder {
    return [m](const AppLocalizations& tt) { return (tt.*m)(); };
  };

  // Start-up and background.
  auto* onDemand = views::linkRow(
      {.label = label(&AppLocalizations::onDemand),
       .page = generalRoutePage(sv, "tools/general/on-demand", label(&AppLocalizations::onDemand))});
  QWidget* startup = generalSection(
      {views::toggleRow(views::cellField(cells, app, &A::autoLaunch), label(&AppLocalizations::autoLaunch)),
       views::toggleRow(views::cellField(cells, app, &A::silentLaunch), label(&AppLocalizations::silentLaunch)),
       views::toggleRow(views::cellField(cells, app, &A::autoRun), label(&AppLocalizations::autoRun)), onDemand,
       views::toggleRow(views::cellField(cells, app, &A::minimizeOnExit), label(&AppLocalizations::minimizeOnExit))},
      t.startupAndBackground(), t.autoRunDesc());

  // Requests and updates.
  auto* ua = views::linkRow(
      {.label = label(&AppLocalizations::userAgent),
       .subtitle = views::subtitleOf(views::cellField(cells, patch, &P::globalUa).watch,
                                     [](const std::optional<std::string>& ua, const AppLocalizations& tt) {
                                       // No stored user agent shows the default text; a stored one
                                       // is shown as it is.
                                       return ua ? QString::fromStdString(*ua) : tt.defaultText();
                                     }),
       .page = generalRoutePage(sv, "tools/general/user-agents", label(&AppLocalizations::userAgent))});
  // Rows are filed under fixed names, which do not change with the language, for rowOf() to find.
  // Building again overwrites the entry.
  named_[QStringLiteral("userAgent")] = ua;
  QWidget* requests = generalSection(
      {ua, views::toggleRow(views::cellField(cells, app, &A::checkCertificate),
                            label(&AppLocalizations::checkCertificate))},
      t.requestsAndUpdates(), t.checkCertificateDesc());

  // Connection.
  auto* delayRow = views::bindOptions(views::cellField(cells, app, &A::delayTestTimeout),
                                      {kDelayTestTimeouts.begin(), kDelayTestTimeouts.end()}, delayTimeoutText,
                                      label(&AppLocalizations::delayTestTimeout));
  named_[QStringLiteral("delayTestTimeout")] = delayRow;
  auto* findProcess = views::toggleRow(views::cellField(cells, patch, findsProcesses, withFindProcess),
                                       label(&AppLocalizations::findProcessMode));
  named_[QStringLiteral("findProcessMode")] = findProcess;
  QWidget* connection =
      generalSection({delayRow, findProcess,
                      views::toggleRow(views::cellField(cells, app, &A::closeConnections),
                                       label(&AppLocalizations::autoCloseConnections)),
                      views::toggleRow(views::cellField(cells, app, &A::onlyStatisticsProxy),
                                       label(&AppLocalizations::onlyStatisticsProxy))},
                     t.connection());

  // Core: hosts and system DNS lead the general overrides.
  auto* hosts = views::mapRow(sv, views::cellField(cells, patch, &P::hosts),
                              [](const AppLocalizations&) { return QStringLiteral("Hosts"); });
  named_[QStringLiteral("hosts")] = hosts;
  auto* appendDns = views::toggleRow(
      views::cellField(cells, state::networkSettingProvider, &NetworkProps::appendSystemDns),
      label(&AppLocalizations::appendSystemDns));
  // Hosts and system DNS are not among the general override keys, so they are passed in as
  // finished rows. The two names at the end are in the same order as the two rows.
  auto* core = new OverrideSection(services_, t.core(), appGeneralBinding(cells), {hosts, appendDns}, nullptr,
                                   {QStringLiteral("hosts"), QStringLiteral("appendSystemDns")});
  named_[QStringLiteral("core")] = core;

  // Logs and diagnostics.
  auto* levelRow = views::bindOptions(views::cellField(cells, patch, &P::logLevel), enumValues<LogLevel>(),
                                      logLevelNames(), nullptr, label(&AppLocalizations::logLevel));
  named_[QStringLiteral("logLevel")] = levelRow;
  QWidget* logs = generalSection(
      {levelRow, views::toggleRow(views::cellField(cells, app, &A::openLogs), label(&AppLocalizations::logcat))},
      t.logsAndDiagnostics(), t.logcatDesc());

  // This order is the order on the page. inbound_ is the same widget on every call, the others are
  // new.
  sections_ = {startup, requests, inbound_, connection, core, logs};
}

GeneralView::~GeneralView() = default;

void GeneralView::changeEvent(QEvent* event) {
  views::PageHost::changeEvent(event);
  // Several language events before the timer fires lead to a single rebuild.
  if (event->type() != QEvent::LanguageChange || relabelPending_) return;
  // The section titles, notes and subtitles were read in the old language:
  // made again after the event, never inside it.
  relabelPending_ = true;
  // With the page as the timer's context, Qt drops the call if the page is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a language change that arrives during it is scheduled again
    // and not lost.
    relabelPending_ = false;
    relabel();
  });
}

void GeneralView::relabel() {
  // Copied first because buildSections() overwrites the list, and the old sections could not be
  // found afterwards.
  std::vector<QPointer<QWidget>> old = sections_;
  buildSections();
  inbound_->relabel();
  setRows();
  // Runs once the body has its new children. inbound_ is in both the old and the new list and must
  // be spared; a pointer already null belongs to a section that is gone.
  for (const QPointer<QWidget>& w : old)
    if (w && w != inbound_) w->deleteLater();
}

QWidget* GeneralView::inboundSection(const InboundShape& shape) {
  state::Container& cells = services_.cells;
  const AppLocalizations& t = currentAppLocalizations();
  using P = PatchDirarConfig;
  const auto& patch = state::patchDirarConfigProvider;
  const views::AppServices sv = services_;

  std::vector<QWidget*> rows;
  auto* port = views::linkRow(
      {.label = [](const AppLocalizations& tt) { return tt.port(); },
       .subtitle = views::subtitleOf(views::cellField(cells, patch, &P::mixedPort).watch,
                                     [](Int port, const AppLocalizations&) { return QString::number(port); }),
       .onTap = [sv](QWidget* row) { detach(showPortForm(row, sv)); }});
  named_[QStringLiteral("port")] = port;
  rows.push_back(port);
  rows.push_back(views::toggleRow(views::cellField(cells, patch, &P::allowLan),
                                  [](const AppLocalizations& tt) { return tt.allowLan(); }));
  // The switch writes through withExternalController, so the status and whatever
  // ensureControllerSecret changes arrive in one update.
  auto* controller = views::toggleRow(views::cellField(cells, patch, controllerIsOpen, withExternalController),
                                      [](const AppLocalizations& tt) { return tt.externalController(); });
  named_[QStringLiteral("externalController")] = controller;
  rows.push_back(controller);
  // Rows follow the shape passed in, not the cells, so what is built matches the shape the section
  // compares against later.
  if (shape.controllerOpen) {
    auto* secret = views::textRow(views::cellField(cells, patch, &P::secret),
                                  [](const AppLocalizations& tt) { return tt.externalControllerSecret(); },
                                  {.maxLength = 512, .normaliser = trimmedText, .secret = true});
    named_[QStringLiteral("secret")] = secret;
    rows.push_back(secret);
  }
  // Writing through withAuthentication puts a generated account and password in the same update as
  // the flag, so the two rows that then appear already have values.
  auto* auth = views::toggleRow(
      views::cellField(cells, state::networkSettingProvider, authenticationOn, withAuthentication),
      [](const AppLocalizations& tt) { return tt.authentication(); });
  named_[QStringLiteral("authentication")] = auth;
  rows.push_back(auth);
  if (shape.authenticationOn) {
    using N = NetworkProps;
    using Auth = AuthenticationProps;
    const auto& network = state::networkSettingProvider;
    // The path goes through the authentication struct to a single field. The account loses its
    // colons here, while the password below is only trimmed and may contain them.
    auto* account = views::textRow(views::cellField(cells, network, &N::authentication, &Auth::username),
                                   [](const AppLocalizations& tt) { return tt.account(); },
                                   {.maxLength = 128, .normaliser = accountText});
    auto* password = views::textRow(views::cellField(cells, network, &N::authentication, &Auth::password),
                                    [](const AppLocalizations& tt) { return tt.password(); },
                                    {.maxLength = 512, .normaliser = trimmedText, .secret = true});
    named_[QStringLiteral("account")] = account;
    named_[QStringLiteral("password")] = password;
    rows.push_back(account);
    rows.push_back(password);
  }
  // Counted before the vector is moved away on return. Four rows are fixed, the secret adds one
  // and authentication two, so the count is 4, 5, 6 or 7.
  inboundRows_ = static_cast<int>(rows.size());
  return generalSection(std::move(rows), t.inbound(), t.externalControllerDesc());
}

void GeneralView::setRows() {
  std::vector<QWidget*> children;
  // A section destroyed in the meantime leaves a null pointer here and is passed over.
  for (const auto& s : sections_)
    if (s) children.push_back(s);
  body_->setChildren(std::move(children));
}

QWidget* GeneralView::rowOf(const QString& name) const {
  const auto it = named_.find(name);
  // Null stands for two cases: a name never filed, and a row destroyed since, such as the secret
  // after the controller was closed. Callers must check for it.
  return it == named_.end() ? nullptr : it->second.data();
}

QWidget* generalView(const views::AppServices& services) { return new GeneralView(services); }

}  // namespace quorvex::pages
