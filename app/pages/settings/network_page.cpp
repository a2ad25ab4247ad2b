#include "app/pages/settings/network_page.h"

#include "app/pages/settings/override_view.h"
#include "app/pages/settings/tun_view.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/features/settings/network_settings.h"
#include "app/manager/system_facade.h"
#include "app/pages/settings/settings_parts.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/page_column.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

QWidget* netText(const QString& text) { return new ui::EmojiText(text, std::nullopt, 1); }

template <class F>
std::function<void(const bool&)> networkWriter(state::Container* cells, F set) {
  return [cells, set](const bool& v) {
    cells->notifier(state::networkSettingProvider).update([&](const NetworkProps& p) { return set(p, v); });
  };
}

template <class T, class F>
std::function<void(const T&)> tunWriter(state::Container* cells, F set) {
  return [cells, set](const T& v) {
    cells->notifier(state::patchDirarConfigProvider).update([&](const PatchDirarConfig& c) { return set(c, v); });
  };
}

QWidget* networkToggle(state::Container& cells, bool NetworkProps::*field, views::LabelBuilder label) {
  views::ConfigItemArgs<bool> a;
  a.watch = cellWatch<bool>(cells, state::networkSettingProvider, [field](const NetworkProps& p) { return p.*field; });
  a.label = std::move(label);
  a.write = networkWriter(&cells, [field](NetworkProps p, bool v) {
    p.*field = v;
    return p;
  });
  return new views::ConfigToggleItem(std::move(a));
}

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

template <class E>
int netIndexOf(const std::vector<E>& values, E v) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == v) return static_cast<int>(i);
  return -1;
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
  if (Windows* w = windows()) w->runas(settings::quotedPath(*path), "");
#else
  // The exemption is a Windows store-app matter: nothing to start here.
  (void)executableDir;
#endif
}

// ---- KeepAliveItem ----

KeepAliveItem::KeepAliveItem(views::ConfigItemArgs<Int> args, Int resetValue, QWidget* parent)
    : ConfigItemHost(parent), args_(std::move(args)), reset_(resetValue) {
  label_ = args_.label;
  QPointer<KeepAliveItem> self(this);
  watching_ = args_.watch([self](const Int& v) {
    if (!self) return;
    self->value_ = v;
    self->rebuildItem();
  });
  if (!item()) rebuildItem();
}

void KeepAliveItem::handleResult(const std::optional<QString>& result) {
  if (auto v = keepAliveCommit(result))
    if (args_.write) args_.write(*v);
}

void KeepAliveItem::rebuildItem() {
  const AppLocalizations& t = texts();
  const QString label = args_.label(t);
  QPointer<KeepAliveItem> self(this);
  views::ListItemInputArgs a;
  a.maxLength = 10;
  a.keyboardType = ui::KeyboardType::number;
  a.suffixText = t.seconds();
  a.resetValue = QString::number(reset_);
  a.validator = [self, label](const QString& text) {
    return keepAliveIssue(text, label, self ? self->texts() : currentAppLocalizations());
  };
  setItem(views::ListItem::input(
      label,
      [self](std::optional<QString> result) {
        if (self) self->handleResult(result);
      },
      netText(t.secondsCount(value_)), netText(label), QString::number(value_), std::move(a)));
}

// ---- the options section ----

NetworkOptionsSection::NetworkOptionsSection(const views::AppServices& services, QWidget* parent)
    : View(parent), services_(services) {
  QPointer<NetworkOptionsSection> self(this);
  watching_ = services_.cells.listenSelect(
      state::patchDirarConfigProvider,
      [](const PatchDirarConfig& c) { return c.interfaceNameMode == InterfaceNameMode::custom; },
      [self](const auto*, bool custom) {
        if (self) self->rebuild(custom);
      },
      /*fireImmediately=*/true);
}

NetworkOptionsSection::~NetworkOptionsSection() { watching_.reset(); }

QWidget* NetworkOptionsSection::rowWidget(NetworkOptionRow row) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == row) return rowWidgets_[i];
  return nullptr;
}

void NetworkOptionsSection::rebuild(bool custom) {
  custom_ = custom;
  state::Container& cells = services_.cells;
  const AppLocalizations& t = settingsTexts(this);
  rows_ = networkOptionRows(custom);
  rowWidgets_.clear();
  for (NetworkOptionRow r : rows_) {
    QWidget* w = nullptr;
    switch (r) {
      case NetworkOptionRow::tun: {
        views::ConfigItemArgs<bool> a;
        a.watch = cellWatch<bool>(cells, state::patchDirarConfigProvider,
                                  [](const PatchDirarConfig& c) { return c.tun.enable; });
        a.label = [](const AppLocalizations& l) { return l.tun(); };
        a.write = tunWriter<bool>(&cells, [](PatchDirarConfig c, bool v) {
          c.tun.enable = v;
          return c;
        });
        w = new views::ConfigToggleItem(std::move(a));
        break;
      }
      case NetworkOptionRow::stack: {
        std::vector<QString> labels;
        for (TunStack s : netStacks()) labels.push_back(stackName(s));
        views::ConfigItemArgs<views::ConfigOption> a;
        a.watch = cellWatch<views::ConfigOption>(cells, state::patchDirarConfigProvider, [](const PatchDirarConfig& c) {
          return views::ConfigOption{netIndexOf(netStacks(), c.tun.stack), stackName(c.tun.stack)};
        });
        a.label = [](const AppLocalizations& l) { return l.stackMode(); };
        a.write = tunWriter<views::ConfigOption>(&cells, [](PatchDirarConfig c, const views::ConfigOption& o) {
          if (o.index >= 0 && o.index < static_cast<int>(netStacks().size()))
            c.tun.stack = netStacks()[static_cast<std::size_t>(o.index)];
          return c;
        });
        w = new views::ConfigOptionsItem(std::move(a), labels);
        break;
      }
      case NetworkOptionRow::interfaceMode: {
        std::vector<QString> labels;
        for (InterfaceNameMode m : netModes()) labels.push_back(modeLabel(m, t));
        views::ConfigItemArgs<views::ConfigOption> a;
        a.watch = cellWatch<views::ConfigOption>(
            cells, state::patchDirarConfigProvider, [labels](const PatchDirarConfig& c) {
              const int i = netIndexOf(netModes(), c.interfaceNameMode);
              return views::ConfigOption{i, i >= 0 ? labels[static_cast<std::size_t>(i)] : QString()};
            });
        a.label = [](const AppLocalizations& l) { return l.interfaceNameMode(); };
        a.write = tunWriter<views::ConfigOption>(&cells, [](PatchDirarConfig c, const views::ConfigOption& o) {
          if (o.index >= 0 && o.index < static_cast<int>(netModes().size()))
            c.interfaceNameMode = netModes()[static_cast<std::size_t>(o.index)];
          return c;
        });
        w = new views::ConfigOptionsItem(std::move(a), labels);
        break;
      }
      case NetworkOptionRow::interfaceName: {
        views::ConfigItemArgs<QString> a;
        a.watch = cellWatch<QString>(cells, state::patchDirarConfigProvider, [](const PatchDirarConfig& c) {
          return QString::fromStdString(c.interfaceName);
        });
        a.label = [](const AppLocalizations& l) { return l.interfaceName(); };
        a.write = tunWriter<QString>(&cells, [](PatchDirarConfig c, const QString& v) {
          c.interfaceName = v.toStdString();
          return c;
        });
        views::ConfigTextOptions o;
        o.maxLength = 64;
        o.normaliser = [](const QString& s) { return std::optional<QString>(s.trimmed()); };
        w = new views::ConfigTextItem(std::move(a), std::move(o));
        break;
      }
    }
    rowWidgets_.push_back(w);
  }
  if (section_) section_->deleteLater();
  builtFor_ = t.tunDesc();
  section_ = ui::generateSection(rowWidgets_, t.options(), t.tunDesc());
  section_->setParent(this);
  section_->setGeometry(rect());
  section_->show();
  updateGeometry();
}

QSizeF NetworkOptionsSection::measure(const ui::BoxConstraints& constraints) const {
  return section_ ? ui::measureWidget(section_, constraints) : QSizeF();
}

void NetworkOptionsSection::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  if (section_) section_->setGeometry(rect());
}

void NetworkOptionsSection::dependenciesChanged() {
  View::dependenciesChanged();
  if (settingsTexts(this).tunDesc() != builtFor_) rebuild(custom_);
}

// ---- the list ----

NetworkListView::NetworkListView(const views::AppServices& services, QWidget* parent) : View(parent) {
  state::Container& cells = services.cells;
  const AppLocalizations& t = currentAppLocalizations();
  body_ = new views::PageColumn({}, this);

  // System.
  QWidget* systemProxy =
      networkToggle(cells, &NetworkProps::systemProxy, [](const AppLocalizations& l) { return l.systemProxy(); });
  {
    views::ConfigItemArgs<std::vector<QString>> a;
    a.watch = cellWatch<std::vector<QString>>(cells, state::networkSettingProvider, [](const NetworkProps& p) {
      std::vector<QString> out;
      for (const auto& s : p.bypassDomain) out.push_back(QString::fromStdString(s));
      return out;
    });
    a.label = [](const AppLocalizations& l) { return l.bypassDomain(); };
    state::Container* c = &cells;
    a.write = [c](const std::vector<QString>& list) {
      TextList next;
      for (const QString& s : list) next.push_back(s.toStdString());
      c->notifier(state::networkSettingProvider).update([&](NetworkProps p) {
        p.bypassDomain = next;
        return p;
      });
    };
    views::ConfigListEditOptions o;
    o.itemMaxLength = 512;
    bypass_ = new views::ConfigListEditItem(services, std::move(a), std::move(o));
  }
  auto* loopback = new views::ListItem({.title = netText(t.loopback())}, [] {
    runLoopbackTool(appPath().executableDirPath());
  });
  QWidget* system = ui::generateSection({systemProxy, bypass_, loopback}, t.system());

  options_ = new NetworkOptionsSection(services);

  // TUN: the private-address bypass, then the app-level override entries.
  QWidget* bypassPrivate = networkToggle(cells, &NetworkProps::bypassPrivateRoute,
                                         [](const AppLocalizations& l) { return l.bypassPrivateRoute(); });
  // The app-level TUN override entries under it, with their add row.
  QWidget* tun = new OverrideSection(services, t.tun(), appTunBinding(cells), {bypassPrivate}, nullptr,
                                     {QStringLiteral("bypassPrivateRoute")});

  // Outbound.
  views::ConfigItemArgs<bool> keep;
  keep.watch = cellWatch<bool>(cells, state::patchDirarConfigProvider,
                               [](const PatchDirarConfig& c) { return c.disableKeepAlive; });
  keep.label = [](const AppLocalizations& l) { return l.disableKeepAlive(); };
  keep.write = tunWriter<bool>(&cells, [](PatchDirarConfig c, bool v) {
    c.disableKeepAlive = v;
    return c;
  });
  auto* disableKeepAlive = new views::ConfigToggleItem(std::move(keep));
  const PatchDirarConfig defaults{};
  views::ConfigItemArgs<Int> idle;
  idle.watch = cellWatch<Int>(cells, state::patchDirarConfigProvider,
                              [](const PatchDirarConfig& c) { return c.keepAliveIdle; });
  idle.label = [](const AppLocalizations& l) { return l.keepAliveIdle(); };
  idle.write = tunWriter<Int>(&cells, [](PatchDirarConfig c, Int v) {
    c.keepAliveIdle = v;
    return c;
  });
  idle_ = new KeepAliveItem(std::move(idle), defaults.keepAliveIdle);
  views::ConfigItemArgs<Int> interval;
  interval.watch = cellWatch<Int>(cells, state::patchDirarConfigProvider,
                                  [](const PatchDirarConfig& c) { return c.keepAliveInterval; });
  interval.label = [](const AppLocalizations& l) { return l.keepAliveIntervalDesc(); };
  interval.write = tunWriter<Int>(&cells, [](PatchDirarConfig c, Int v) {
    c.keepAliveInterval = v;
    return c;
  });
  interval_ = new KeepAliveItem(std::move(interval), defaults.keepAliveInterval);
  QWidget* outbound = ui::generateSection({disableKeepAlive, idle_, interval_}, t.outbound());

  body_->setChildren({system, options_, tun, outbound});
}

QSizeF NetworkListView::measure(const ui::BoxConstraints& constraints) const {
  return constraints.sane().constrain(constraints.sane().biggest());
}

void NetworkListView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  body_->setGeometry(rect());
}

QWidget* networkView(const views::AppServices& services) {
  return new views::BaseScaffold(currentAppLocalizations().network(), new NetworkListView(services));
}

}  // namespace quorvex::pages
