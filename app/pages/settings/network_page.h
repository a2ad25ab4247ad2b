// The network page: the system proxy and its bypass list, the loopback
// exemption tool, TUN with its stack and the outbound interface, the
// app-level TUN section led by "Bypass private addresses", and the TCP
// keep-alive of outbound connections. Every row writes a changed copy of
// the network settings or of the app's patch; the page keeps nothing.
#pragma once

#include "app/models/patch_config.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/forms/config_items.h"
#include "app/views/rebuild_view.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::views {
class PageColumn;
}

namespace quorvex::pages {

// The rows of the options section: TUN, stack, outbound interface, and the
// interface name only while the mode is custom.
enum class NetworkOptionRow { tun, stack, interfaceMode, interfaceName };
std::vector<NetworkOptionRow> networkOptionRows(bool custom);

// A keep-alive row's check and what its dialog's answer stores (none:
// nothing).
std::optional<QString> keepAliveIssue(const QString& text, const QString& label, const AppLocalizations& t);
std::optional<Int> keepAliveCommit(const std::optional<QString>& result);

// The loopback row's action: starts the tool elevated when it is a regular
// file beside the executable (Windows only; elsewhere nothing happens).
void runLoopbackTool(const std::string& executableDir);

// A keep-alive row's seconds: 0 to 4294967295, reset to `resetValue`.
views::ConfigNumberOptions keepAliveOptions(Int resetValue);

// The options section: rebuilt when the interface mode turns custom or back
// (the value: custom or not), and when its texts change.
class NetworkOptionsSection : public views::ValueRebuildView<bool> {
 public:
  NetworkOptionsSection(const views::AppServices& services, QWidget* parent = nullptr);
  const std::vector<NetworkOptionRow>& rows() const { return rows_; }
  QWidget* rowWidget(NetworkOptionRow row) const;

 protected:
  QWidget* build(const bool& custom) override;
  void dependenciesChanged() override;

 private:
  views::AppServices services_;
  std::vector<NetworkOptionRow> rows_;
  std::vector<QWidget*> rowWidgets_;
  QString builtIn_;
};

class NetworkListView : public ui::View {
 public:
  explicit NetworkListView(const views::AppServices& services, QWidget* parent = nullptr);
  NetworkOptionsSection* options() const { return options_; }
  views::ConfigListEditItem* bypassDomains() const { return bypass_; }
  views::ConfigNumberItem* keepAliveIdle() const { return idle_; }
  views::ConfigNumberItem* keepAliveInterval() const { return interval_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  views::PageColumn* body_ = nullptr;
  NetworkOptionsSection* options_ = nullptr;
  views::ConfigListEditItem* bypass_ = nullptr;
  views::ConfigNumberItem* idle_ = nullptr;
  views::ConfigNumberItem* interval_ = nullptr;
};

// The page: "Network" over NetworkListView.
QWidget* networkView(const views::AppServices& services);

}  // namespace quorvex::pages
