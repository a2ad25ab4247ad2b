// The form of the five inbound ports: read once when it opens, checked on
// every keystroke, written in one update on save; Reset (after asking)
// gives the mixed port 7890 and the other four 0.
#pragma once

#include "app/common/task.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace quorvex::ui {
class TextEditingController;
class FocusNode;
}  // namespace quorvex::ui

namespace quorvex::views {
class FormPage;
class FormRow;
}  // namespace quorvex::views

namespace quorvex::pages {

inline constexpr int kPortFieldCount = 5;
using PortTexts = std::array<QString, kPortFieldCount>;

// Mixed, HTTP, SOCKS, redir, TProxy: the order of the rows and of the checks.
QString portFieldLabel(int field, const AppLocalizations& t);
bool portMayBeZero(int field);
// The message for one field's text, none when it is valid.
std::optional<QString> validatePort(int field, const PortTexts& texts, const AppLocalizations& t);
// Every field's message, in field order.
std::map<int, QString> portIssues(const PortTexts& texts, const AppLocalizations& t);

class PortForm : public views::PageHost {
 public:
  explicit PortForm(const views::AppServices& services, QWidget* parent = nullptr);
  ~PortForm() override;

  PortTexts texts() const;
  void setText(int field, const QString& text);
  views::FormPage* page() const { return page_; }
  views::FormRow* row(int field) const { return rows_[static_cast<std::size_t>(field)]; }
  ui::TextEditingController* controller(int field) const {
    return controllers_[static_cast<std::size_t>(field)].get();
  }

  // Save: writes the five ports in one update and closes, unless a field
  // has an issue.
  void handleUpdate();
  Task<void> handleReset();

 private:
  void refresh();
  void close();
  views::AppServices services_;
  std::array<std::unique_ptr<ui::TextEditingController>, kPortFieldCount> controllers_;
  std::array<std::unique_ptr<ui::FocusNode>, kPortFieldCount> focus_;
  std::array<views::FormRow*, kPortFieldCount> rows_{};
  views::FormPage* page_ = nullptr;
};

// Opens the form as a form sheet; completes when it closes.
Task<QVariant> showPortForm(QWidget* context, const views::AppServices& services);

}  // namespace quorvex::pages
