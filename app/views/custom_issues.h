// Custom-profile issues in the user's words, and the views that show them:
// the banner above a form, the banner pinned over a scrolling page, the
// warning button of a list row, the generic "Tip" button and the "Can't
// save" alert. The custom-profile editors share them.
#pragma once

#include "app/common/task.h"
#include "app/l10n/app_localizations.h"
#include "app/models/custom_profile.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <optional>

namespace quorvex::ui {
class IconButton;
}

namespace quorvex {
class DialogService;
}

namespace quorvex::views {

class ErrorBanner;

// The message of one issue.
QString customIssueMessage(const CustomIssue& issue, const AppLocalizations& t);
// One issue: its message alone; otherwise each message after "• ", one per
// line (none: the empty text).
QString customIssuesMessage(const IssueList& issues, const AppLocalizations& t);

// "Can't save" with the reason; completes when the alert closes.
Task<void> showSaveBlocked(DialogService* dialogs, const QString& reason);

// An error banner with the issues' message; shows nothing for no issues.
class CustomIssuesBanner : public ui::View {
 public:
  explicit CustomIssuesBanner(IssueList issues = {}, QWidget* parent = nullptr);
  void setIssues(IssueList issues);
  const IssueList& issues() const { return issues_; }
  ErrorBanner* banner() const { return banner_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  // The banner inside grows over its motion: the column around is told.
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void sync();
  IssueList issues_;
  ErrorBanner* banner_ = nullptr;
};

// The banner as the pinned header of a scrolling page: 16 at the sides,
// the section top spacing above, nothing below.
class SliverCustomIssuesBanner : public ui::View {
 public:
  explicit SliverCustomIssuesBanner(IssueList issues = {}, QWidget* parent = nullptr);
  void setIssues(IssueList issues) { inner_->setIssues(std::move(issues)); }
  CustomIssuesBanner* inner() const { return inner_; }
  static QMarginsF insets();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  // The banner inside grows over its motion: the column around is told.
  void layoutChildren() override;

 private:
  CustomIssuesBanner* inner_ = nullptr;
};

// A small info-circle button in the error colour, tooltip "Tip"; pressing
// it shows the message in an alert.
class InfoMessageButton : public ui::View {
 public:
  explicit InfoMessageButton(QString message, DialogService* dialogs = nullptr, QWidget* parent = nullptr);
  const QString& message() const { return message_; }
  // What a press does.
  void press();
  ui::IconButton* button() const { return button_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void rebuild();
  struct Look {
    std::optional<ui::Color> color;
    double scale = 1;
    QString tip;
    bool operator==(const Look&) const = default;
  };
  QString message_;
  DialogService* dialogs_;
  ui::IconButton* button_ = nullptr;
  Look look_;
};

// The warning button of a proxy, dialer or group row with issues.
class CustomIssueButton : public InfoMessageButton {
 public:
  explicit CustomIssueButton(const IssueList& issues, DialogService* dialogs = nullptr, QWidget* parent = nullptr);
};

}  // namespace quorvex::views
