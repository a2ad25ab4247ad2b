// The quality sheet of one address: what kind of network holds it, who
// holds it and whether it is known as a proxy, VPN, Tor exit or abuse
// source, with "Check again" in its bar. What a service answers is shown
// only; nothing of it reaches the configuration.
#pragma once

#include "app/common/task.h"
#include "app/models/ip_info.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/scaffold.h"
#include "app/views/scroll_column.h"

#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::views {

class DetailRow;

// What the detail shows of the address's state: the last value it had
// (kept while a new lookup runs and after one fails), whether a lookup
// runs, and the error of the last one.
struct IpQualityShown {
  std::optional<IpQuality> value;
  bool loading = false;
  std::exception_ptr error;
  // No value and no lookup running.
  bool failed() const { return !value && !loading; }
};

class IpQualityDetail : public ScrollColumn {
 public:
  IpQualityDetail(AppServices services, std::string ip, QWidget* parent = nullptr);
  const IpQualityShown& shown() const { return shown_; }
  // The section titles and the rows, in order (tests read them).
  const std::vector<QString>& sectionTitles() const { return titles_; }
  const std::vector<DetailRow*>& rows() const { return rows_; }
  DetailRow* rowOf(const QString& label) const;
  // The text a row's value shows ("" for a placeholder or chips).
  static QString valueText(const DetailRow* row);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void dependenciesChanged() override;

 private:
  void refresh();
  void rebuild();
  AppServices services_;
  CellBindings bindings_;
  std::string ip_;
  IpQualityShown shown_;
  std::vector<QString> titles_;
  std::vector<DetailRow*> rows_;
};

class IpQualitySheet : public Scaffold {
 public:
  IpQualitySheet(AppServices services, std::string ip, QWidget* parent = nullptr);
  IpQualityDetail* detail() const { return detail_; }
  // "Check again": a plain invalidation, so the services are asked and the
  // store is skipped.
  void checkAgain();

 private:
  ScaffoldArgs argsNow();
  AppServices services_;
  std::string ip_;
  IpQualityDetail* detail_;
  bool loadingShown_ = false;
  CellBindings bindings_;
};

// Opens the sheet of `ip` over `context`; completes when it is closed.
Task<QVariant> showIpQualitySheet(QWidget* context, AppServices services, std::string ip);

// Whether `text` is an IPv4 or IPv6 address.
bool isIpAddress(const std::string& text);

}  // namespace quorvex::views
