// The switches of how traffic reaches the core (system proxy, TUN), the
// VPN switch, and the intranet IP card with its copy action and the
// "Allow LAN" switch. Every switch only writes its setting; the effects
// follow from the changed state elsewhere.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/lookup_pending.h"

#include <QMarginsF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::views {
class DashboardSwitchRow;
class DashboardSwitch;
class ShapeBadge;
}  // namespace quorvex::views

namespace quorvex::ui {
class StyledText;
}

namespace quorvex::pages {

enum class TakeoverSwitch { systemProxy, tun };

struct TakeoverRowMetrics {
  double icon = 38;
  QMarginsF padding;
  double radius = 20;
  bool subtitle = true;
  double titleStart = 14;
};
TakeoverRowMetrics takeoverTileMetricsOf(views::DashboardDensity density);
// The copy text of the intranet card: none without an address, else the
// address and, with Allow LAN on, ":" and the mixed port.
std::optional<QString> intranetCopyText(const std::optional<std::string>& address, bool allowLan, long long port);

// Puts `text` on the clipboard; then, while `context` lives, the banner
// "Copied successfully".
Task<void> copyToClipboard(QWidget* context, const views::AppServices& services, QString text);

// The card of both takeover switches (`tile` unset) or one switch's tile.
class NetworkTakeoverCard : public ui::View {
 public:
  NetworkTakeoverCard(views::AppServices services, std::optional<TakeoverSwitch> tile = std::nullopt,
                      QWidget* parent = nullptr);
  const std::vector<views::DashboardSwitchRow*>& rows() const { return rows_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void refresh();
  TakeoverRowMetrics metrics() const;
  views::AppServices services_;
  views::CellBindings bindings_;
  std::optional<TakeoverSwitch> tile_;
  QWidget* card_ = nullptr;
  QWidget* rowsBox_ = nullptr;
  std::vector<views::DashboardSwitchRow*> rows_;
  std::vector<TakeoverSwitch> switches_;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
};

// The VPN switch as a card, or as a grid tile.
class VpnCard : public ui::View {
 public:
  VpnCard(views::AppServices services, bool tile, QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void build();
  void refresh(bool on);
  views::AppServices services_;
  views::CellBindings bindings_;
  bool tile_;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  ui::LookStamp look_;
  QWidget* card_ = nullptr;
  views::DashboardSwitchRow* row_ = nullptr;
  views::ShapeBadge* badge_ = nullptr;
  ui::StyledText* subtitle_ = nullptr;
  views::DashboardSwitch* switch_ = nullptr;
};

class IntranetIpCard : public ui::View {
 public:
  explicit IntranetIpCard(views::AppServices services, QWidget* parent = nullptr);
  const std::optional<QString>& copyText() const { return copyText_; }
  QWidget* copyButton() const { return copyButton_; }
  // The row the address (or its placeholder) is shown in.
  QWidget* addressLine() const { return addressLine_; }
  views::DashboardSwitchRow* allowLanRow() const { return lanRow_; }
  // The copy button's press.
  void copy();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void refresh();
  // The Allow LAN row's badge and padding for the row's width.
  void fitLanRow();
  views::AppServices services_;
  views::CellBindings bindings_;
  std::optional<QString> copyText_;
  // The local address while it is read.
  views::LookupPending lookup_;
  QWidget* card_ = nullptr;
  QWidget* copyButton_ = nullptr;
  QWidget* addressLine_ = nullptr;
  // What the address line was built from: a resize refreshes the card and
  // mostly finds it as it was.
  struct LineKey {
    std::optional<std::string> address;
    ui::TextStyle style;
    const void* scheme = nullptr;
    QString noNetwork;
    double height = 0;
    bool operator==(const LineKey&) const = default;
  };
  std::optional<LineKey> line_;
  views::DashboardSwitchRow* lanRow_ = nullptr;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
