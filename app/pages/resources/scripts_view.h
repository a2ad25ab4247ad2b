// The scripts page: the user's profile scripts in their order, written in
// the code editor, imported from a URL or a file, synced from their URL,
// reordered and deleted.
#pragma once

#include "app/models/resources.h"
#include "app/pages/resources/library_page.h"

#include <memory>
#include <set>
#include <vector>

namespace quorvex::pages {

class ScriptsView : public LibraryPage {
 public:
  explicit ScriptsView(const views::AppServices& services, QWidget* parent = nullptr);
  std::vector<ui::PopupMenuItem> addEntries() override;
  const std::vector<Script>& scripts() const { return scripts_; }
  std::vector<ui::PopupMenuItem> menuOf(const Script& script);
  void openEditor(std::optional<Script> script);
  void importUrl();
  void importFile();

 protected:
  std::optional<std::size_t> count() const override;
  QWidget* buildRow(std::size_t index) override;
  void reorder(std::size_t from, std::size_t to) override;

 private:
  static Task<void> runEditUrl(ScriptsView* self, Script script);
  static Task<void> runDelete(ScriptsView* self, Script script);
  static Task<void> runImportUrl(ScriptsView* self);
  static Task<void> runImportFile(ScriptsView* self);
  static Task<void> handleImport(ScriptsView* self, QString text, QString fileName, std::optional<std::string> url);
  void sync(Script script);

  bool loaded_ = false;
  std::vector<Script> scripts_;
  std::set<std::string> updating_;
};

// The editor's save of a script: asks for a name when the title is blank,
// refuses a taken one, writes the file (a failed write is an alert and
// nothing is stored) and stores the record. True when stored.
Task<bool> saveScriptFromEditor(views::AppServices services, QWidget* page, QString title,
                                std::optional<Script> edited, QString text);

}  // namespace quorvex::pages
