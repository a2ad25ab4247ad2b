// The rule-provider library page: the user's rule sets in their order,
// written in the editor or imported from URLs or a file, previewed,
// renamed, re-downloaded, reordered and deleted. Contents go through the
// library action, which compiles them through the core.
#pragma once

#include "app/models/resources.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/pages/resources/library_page.h"
#include "app/views/page_host.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <vector>

namespace quorvex::ui {
class TextEditingController;
}

namespace quorvex::views {
class FormPage;
class FormRow;
}  // namespace quorvex::views

namespace quorvex::pages {

// Editable in the editor: local and not compiled ("mrs").
bool isEditableProvider(const DirarProvider& provider);

class DirarProvidersView : public LibraryPage {
 public:
  explicit DirarProvidersView(const views::AppServices& services, QWidget* parent = nullptr);
  std::vector<ui::PopupMenuItem> addEntries() override;
  const std::vector<DirarProvider>& providers() const { return providers_; }
  std::vector<ui::PopupMenuItem> menuOf(const DirarProvider& provider);
  void openEditor(std::optional<DirarProvider> provider);
  void openPreview(const DirarProvider& provider);
  void importUrls();
  void importFile();
  void showOptions(const DirarProvider& provider);
  // The file time a row shows (none while read or missing).
  std::optional<QDateTime> timeOf(Int id) const;

 protected:
  std::optional<std::size_t> count() const override;
  QWidget* buildRow(std::size_t index) override;
  void reorder(std::size_t from, std::size_t to) override;

 private:
  static Task<void> readTime(DirarProvidersView* self, DirarProvider provider);
  static Task<void> runImportUrls(DirarProvidersView* self);
  static Task<void> runImportFile(DirarProvidersView* self);
  static Task<void> runOptions(DirarProvidersView* self, DirarProvider provider);
  static Task<void> runDelete(DirarProvidersView* self, DirarProvider provider);
  void readTimes(bool all);

  bool loaded_ = false;
  bool loading_ = false;
  std::vector<DirarProvider> providers_;
  std::map<Int, DirarProvider> timed_;
  std::map<Int, std::optional<QDateTime>> times_;
};

// The library action's put through the loading runner (alert titled with
// the label on failure); true when it stored the entry.
Task<bool> putDirarProvider(views::AppServices services, DirarProvider provider, PutProviderOptions options);

// The options form: the name, and the URL for a remote entry. Issues show
// only after a Save that found one, then follow every edit.
class ProviderForm : public views::PageHost {
 public:
  ProviderForm(DirarProvider provider, std::set<std::string> otherLabels,
               std::function<void(DirarProvider)> onDone, QWidget* parent = nullptr);
  ~ProviderForm() override;
  void setOnDone(std::function<void(DirarProvider)> onDone) { onDone_ = std::move(onDone); }
  void submit();
  std::optional<QString> issueText() const;
  bool showsIssues() const { return showIssues_; }
  ui::TextEditingController& nameText() { return *name_; }
  ui::TextEditingController& urlText() { return *url_; }
  views::FormPage* page() const { return page_; }
  // As high as its fields: the sheet fits it.

 private:
  struct Issue {
    bool onUrl;
    QString message;
  };
  std::optional<Issue> issue() const;
  void refresh();
  DirarProvider provider_;
  std::set<std::string> others_;
  std::function<void(DirarProvider)> onDone_;
  std::unique_ptr<ui::TextEditingController> name_, url_;
  bool showIssues_ = false;
  views::FormPage* page_ = nullptr;
  views::FormRow* nameRow_ = nullptr;
  views::FormRow* urlRow_ = nullptr;
};

}  // namespace quorvex::pages
