// The form that imports things by URL: a name, a URL and optionally an age
// secret key, or, where the caller allows it, many URLs pasted one per
// line. It only collects and checks; the caller decides what the URLs are
// for. The age key never leaves the form but in its result, and its field
// is cleared when the form goes.
#pragma once

#include "app/common/input_parsing.h"
#include "app/common/task.h"
#include "app/ui_toolkit/view.h"
#include "app/views/page_host.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace quorvex::ui {
class FocusNode;
class TextEditingController;
}  // namespace quorvex::ui

namespace quorvex::views {

class FormPage;
class FormRow;

struct NamedUrl {
  QString ageSecretKey;
  QString label;
  QString url;
  bool operator==(const NamedUrl&) const = default;
};

using UrlValidator = std::function<std::optional<QString>(const QString&)>;

// The profile link check: empty, else neither a web URL nor a share link.
std::optional<QString> profileLinkIssue(const QString& text);

struct NamedUrlsFormArgs {
  QString title;
  QString label;
  QString url;
  // The key field's first text (a form given back after a failed add).
  QString ageSecretKey;
  std::optional<QString> urlLabel;
  std::optional<QString> batchTip;
  UrlValidator labelValidator;
  UrlValidator urlValidator;
  bool batchAllowed = true;
  std::unordered_set<std::string> existing;
  bool withAgeSecretKey = false;
};

// The batch banner: at most three issue lines, else (with issues shown)
// the empty message when nothing new was entered.
std::optional<QString> batchIssuesText(const ParsedInput<std::string>* parsed, const std::function<QString(const InputIssue&)>& messageOf);

class NamedUrlForm : public PageHost {
 public:
  NamedUrlForm(NamedUrlsFormArgs args, std::function<void(std::vector<NamedUrl>)> onDone, QWidget* parent = nullptr);
  ~NamedUrlForm() override;
  void setOnDone(std::function<void(std::vector<NamedUrl>)> onDone) { onDone_ = std::move(onDone); }
  void submit();
  void toggleBatch();
  bool batch() const { return batch_; }
  std::optional<QString> errorMessage() const;
  QString footerText() const;
  ui::TextEditingController& urlText() { return *url_; }
  ui::TextEditingController& labelText() { return *label_; }
  ui::TextEditingController& batchText() { return *batchText_; }
  ui::TextEditingController& ageKeyText() { return *age_; }
  FormPage* page() const { return page_; }

 private:
  struct Issue {
    bool onLabel;
    QString message;
  };
  std::optional<Issue> issue() const;
  std::optional<QString> validateUrl(const QString& text) const;
  std::optional<QString> validateBatchUrl(const QString& text) const;
  QString urlLabel() const;
  void parseBatch();
  void rebuildPage();
  void refresh();

  NamedUrlsFormArgs args_;
  std::function<void(std::vector<NamedUrl>)> onDone_;
  std::unique_ptr<ui::TextEditingController> label_, url_, age_, batchText_;
  std::unique_ptr<ui::FocusNode> urlFocus_, ageFocus_;
  bool batch_ = false;
  bool showIssues_ = false;
  std::optional<ParsedInput<std::string>> parsed_;
  FormPage* page_ = nullptr;
  FormRow* labelRow_ = nullptr;
  FormRow* urlRow_ = nullptr;
  QWidget* footer_ = nullptr;
};

// Single entry, no batch; completes with the entry or none.
Task<std::optional<NamedUrl>> showNamedUrlForm(QWidget* context, QString title, QString label = {}, QString url = {});
// Batch allowed; completes with the entries or none.
Task<std::optional<std::vector<NamedUrl>>> showNamedUrlsForm(QWidget* context, NamedUrlsFormArgs args);

}  // namespace quorvex::views

Q_DECLARE_METATYPE(std::vector<quorvex::views::NamedUrl>)
