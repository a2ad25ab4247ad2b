// The font family sheet: "Default" and the installed families, each name
// shown in its own font once revealed, at most one family per frame and
// never while the sheet's route moves or its list scrolls. A symbol font's
// name stays in the row's face, beside a sample drawn in the font.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/selection_sheet.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <set>

namespace quorvex::ui {
class DefaultTextStyle;
}

namespace quorvex::pages {

// None: the system default.
struct FontChoice {
  std::optional<QString> family;
  bool operator==(const FontChoice&) const = default;
};

// A sheet's label around one family name; shows it in that family once the
// shared queue reveals it.
class FontLabel : public ui::View {
 public:
  FontLabel(QString family, QWidget* child, QWidget* parent = nullptr);
  ~FontLabel() override;
  const QString& family() const { return family_; }
  void setFamily(QString family);
  bool isShown() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

  // The families revealed in this run (never emptied).
  static const std::set<QString>& shownFamilies();
  static std::size_t waitingCount();
  // Forgets the run's reveals (tests).
  static void resetForTests();
  // One pass of the shared queue (after a frame).
  static void revealPass();

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void request();
  void apply();
  ui::TextStyle ownStyle();
  static void schedule();
  static void showNext();
  QString family_;
  QWidget* child_;
  ui::DefaultTextStyle* scope_ = nullptr;
  bool applied_ = false;
};

// Whether a family's own name reads when drawn in it: a symbol face draws
// letters as its symbols, and a face without the name's letters leaves them
// to other fonts.
bool nameReadsInFace(bool symbolFace, const QString& name, const std::function<bool(char32_t)>& hasGlyph);
// The same for an installed family; a family not installed reads as it stands.
bool nameReadsInFace(const QString& family);
// None when the family's name reads in its own face; else a few characters
// the face draws itself (empty when none is found).
std::optional<QString> fontSampleFor(const QString& family);
// What the sheet asks of each family (tests replace it).
std::function<std::optional<QString>(const QString&)>& fontSampleOf();

// The row label of a family whose name would not read in its own face: the
// name in the row's face, then a short sample in the family's.
class FontSampleLabel : public ui::View {
 public:
  FontSampleLabel(QString family, QWidget* name, QString sample, QWidget* parent = nullptr);
  QWidget* name() const { return name_; }
  FontLabel* sample() const { return sample_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* name_;
  FontLabel* sample_;
};

class FontFamilyView : public ui::View {
 public:
  explicit FontFamilyView(views::AppServices services, QWidget* parent = nullptr);
  ~FontFamilyView() override;
  TaskScope& taskScope() { return tasks_; }
  views::SelectionSheet<FontChoice>* sheet() const { return sheet_; }
  // None while the families are still being read.
  const std::optional<std::vector<QString>>& installed() const { return installed_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  Task<void> load();
  views::SelectionSheetArgs<FontChoice> args();
  views::AppServices services_;
  std::optional<std::vector<QString>> installed_;
  views::SelectionSheet<FontChoice>* sheet_ = nullptr;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

}  // namespace quorvex::pages
