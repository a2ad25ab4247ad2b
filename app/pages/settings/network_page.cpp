#include "app/pages/settings/network_page.h"

#include "app/pages/settings/override_view.h"
#include "app/pages/settings/tun_view.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/features/settings/network_settings.h"
#include "app/pages/settings/settings_parts.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text.h"
#include "app/views/desktop_face.h"
#include "app/views/forms/page_column.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

QWidget* netText(const QString& text) { return new ui::EmojiText(text, std::nullopt, 1); }

QString stackName(TunStack s) {
  const auto w = enumName(s);
  return QString::fromUtf8(w.data(), static_cast<int>(w.size()));
}

const std::vector<TunStack>& netStacks() {
  static const std::vector<TunStack> v{TunStack::gvisor, TunStack::system, TunStack::mixed};
  return v;
}
const std::vector<InterfaceNameMode>& netModes() {
  static const std::vector<InterfaceNameMode> v{InterfaceNameMode::clear, InterfaceNameMode::follow,
                                                InterfaceNameMode::custom};
  return v;
}
QString modeLabel(InterfaceNameMode m, const AppLocalizations& t) {
  switch (m) {
    case InterfaceNameMode::clear: return t.interfaceNameModeClear();
    case InterfaceNameMode::follow: return t.interfaceNameModeFollow();
    case InterfaceNameMode::custom: return t.interfaceNameModeCustom();
  }
  return {};
}

// A page titled after what it will hold, until that page is built.

}  // namespace

std::vector<NetworkOptionRow> networkOptionRows(bool custom) {
  std::vector<NetworkOptionRow> rows{NetworkOptionRow::tun, NetworkOptionRow::stack, NetworkOptionRow::interfaceMode};
  if (custom) rows.push_back(NetworkOptionRow::interfaceName);
  return rows;
}

std::optional<QString> keepAliveIssue(const QString& text, const QString& label, const AppLocalizations& t) {
  return settings::integerIssue(text, label, 0, settings::kSecondsMax, t);
}

std::optional<Int> keepAliveCommit(const std::optional<QString>& result) {
  if (!result) return std::nullopt;
  const std::optional<Int> v = settings::parseInteger(*result);
  if (!v || *v < 0 || *v > settings::kSecondsMax) return std::nullopt;
  return v;
}

void runLoopbackTool(const std::string& executableDir) {
#ifdef _WIN32
  const auto path = settings::loopbackToolPath(std::filesystem::u8path(executableDir));
  if (!path) {
    commonPrint().log(std::string("loopback tool missing: ") + settings::kLoopbackTool, LogLevel::warning);
    return;
  }
  views::runElevated(settings::quotedPath(*path));
#else
  // The exemption is a Windows store-app matter: nothing to start here.
  (void)executableDir;
#endif
}

views::ConfigNumberOptions keepAliveOptions(Int resetValue) {
  return {.issue = keepAliveIssue,
          .commit = keepAliveCommit,
          .resetValue = resetValue,
          .suffix = [](const AppLocalizations& t) { return t.seconds(); },
          .subtitle = [](Int v, const AppLocalizations& t) { return t.secondsCount(v); }};
}

// ---- the options section ----

NetworkOptionsSection::NetworkOptionsSection(const views::AppServices& services, QWidget* parent)
    : ValueRebuildView(parent), services_(services) {
  follow(views::cellField(services_.cells, state::patchDirarConfigProvider, [](const PatchDirarConfig& c) {
           return c.interfaceNameMode == InterfaceNameMode::custom;
         }).watch);
}

QWidget* NetworkOptionsSection::rowWidget(NetworkOptionRow row) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == row) return rowWidgets_[i];
  return nullptr;
}

QWidget* NetworkOptionsSection::build(const bool& custom) {
  state::Container& cells = services_.cells;
  const AppLocalizations& t = settingsTexts(this);
  rows_ = networkOptionRows(custom);
  rowWidgets_.clear();
  const auto& patch = state::patchDirarConfigProvider;
  std::vector<QString> modeLabels;
  for (InterfaceNameMode m : netModes()) modeLabels.push_back(modeLabel(m, t));
  for (NetworkOptionRow r : rows_) {
    QWidget* w = nullptr;
    switch (r) {
      case NetworkOptionRow::tun:
        w = views::toggleRow(views::cellField(cells, patch, &PatchDirarConfig::tun, &Tun::enable),
                             [](const AppLocalizations& l) { return l.tun(); });
        break;
      case NetworkOptionRow::stack:
        w = views::bindOptions(views::cellField(cells, patch, &PatchDirarConfig::tun, &Tun::stack), netStacks(),
                               stackName, [](const AppLocalizations& l) { return l.stackMode(); });
        break;
      case NetworkOptionRow::interfaceMode:
        w = views::bindOptions(views::cellField(cells, patch, &PatchDirarConfig::interfaceNameMode), netModes(),
                               modeLabels, nullptr, [](const AppLocalizations& l) { return l.interfaceNameMode(); });
        break;
      case NetworkOptionRow::interfaceName:
        w = views::textRow(views::cellField(cells, patch, &PatchDirarConfig::interfaceName),
                           [](const AppLocalizations& l) { return l.interfaceName(); },
                           {.maxLength = 64,
                            .normaliser = [](const QString& s) { return std::optional(s.trimmed()); }});
        break;
    }
    rowWidgets_.push_back(w);
  }
  builtIn_ = t.tunDesc();
  return ui::generateSection(rowWidgets_, t.options(), t.tunDesc());
}

void NetworkOptionsSection::dependenciesChanged() {
  ValueRebuildView::dependenciesChanged();
  if (settingsTexts(this).tunDesc() != builtIn_) buildAgain();
}

// ---- the list ----

NetworkListView::NetworkListView(const views::AppServices& services, QWidget* parent) : View(parent) {
  state::Container& cells = services.cells;
  const AppLocalizations& t = currentAppLocalizations();
  body_ = new views::PageColumn({}, this);

  // System.
  const auto& network = state::networkSettingProvider;
  const auto& patch = state::patchDirarConfigProvider;
  QWidget* systemProxy = views::toggleRow(views::cellField(cells, network, &NetworkProps::systemProxy),
                                          [](const AppLocalizations& l) { return l.systemProxy(); });
  bypass_ = views::listRow(services, views::cellField(cells, network, &NetworkProps::bypassDomain),
                           [](const AppLocalizations& l) { return l.bypassDomain(); }, {.itemMaxLength = 512});
  auto* loopback = new views::ListItem({.title = netText(t.loopback())}, [] {
    runLoopbackTool(appPath().executableDirPath());
  });
  QWidget* system = ui::generateSection({systemProxy, bypass_, loopback}, t.system());

  options_ = new NetworkOptionsSection(services);

  // TUN: the private-address bypass, then the app-level override entries.
  QWidget* bypassPrivate = views::toggleRow(views::cellField(cells, network, &NetworkProps::bypassPrivateRoute),
                                            [](const AppLocalizations& l) { return l.bypassPrivateRoute(); });
  // The app-level TUN override entries under it, with their add row.
  QWidget* tun = new OverrideSection(services, t.tun(), appTunBinding(cells), {bypassPrivate}, nullptr,
                                     {QStringLiteral("bypassPrivateRoute")});

  // Outbound.
  auto* disableKeepAlive = views::toggleRow(views::cellField(cells, patch, &PatchDirarConfig::disableKeepAlive),
                                            [](const AppLocalizations& l) { return l.disableKeepAlive(); });
  const PatchDirarConfig defaults{};
  idle_ = views::numberRow(views::cellField(cells, patch, &PatchDirarConfig::keepAliveIdle),
                           [](const AppLocalizations& l) { return l.keepAliveIdle(); },
                           keepAliveOptions(defaults.keepAliveIdle));
  interval_ = views::numberRow(views::cellField(cells, patch, &PatchDirarConfig::keepAliveInterval),
                               [](const AppLocalizations& l) { return l.keepAliveIntervalDesc(); },
                               keepAliveOptions(defaults.keepAliveInterval));
  QWidget* outbound = ui::generateSection({disableKeepAlive, idle_, interval_}, t.outbound());

  body_->setChildren({system, options_, tun, outbound});
}

QSizeF NetworkListView::measure(const ui::BoxConstraints& constraints) const {
  return constraints.sane().constrain(constraints.sane().biggest());
}

void NetworkListView::layoutChildren() { body_->setGeometry(rect()); }

QWidget* networkView(const views::AppServices& services) {
  return new views::BaseScaffold(currentAppLocalizations().network(), new NetworkListView(services));
}

}  // namespace quorvex::pages
