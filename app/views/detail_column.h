// The body of a record's detail sheet: titled sections of rows in card
// groups, 16 px from the sides, below the content's top padding.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/ui_toolkit/view.h"

#include <QVariant>

#include <functional>

#include <QString>

#include <vector>

namespace quorvex::views {

class DetailColumn : public ui::View {
 public:
  // `clearsBottomInset`: the column ends above the bottom inset (plus 20)
  // rather than 24 below its last row.
  explicit DetailColumn(bool clearsBottomInset = false, QWidget* parent = nullptr);
  void addTitle(const QString& title);
  void addGroup(std::vector<QWidget*> rows);
  // The section's footer line(s) under its group.
  void addFooter(const QString& text);
  // A view of its own between the groups (taken over).
  void addView(QWidget* view, double before = 0, double after = 0);
  QSizeF measure(const ui::BoxConstraints& c) const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Entry {
    QWidget* view;
    QWidget* inner;
    double before, after;
  };
  void add(QWidget* view, double before, double after, QWidget* inner = nullptr);
  double layout(double width, bool apply) const;
  bool clearsBottomInset_;
  std::vector<Entry> entries_;
};

// Opens `build`'s page in a sheet from `context`. The sheet navigator may lie
// above the app's view and text scopes, so the page takes the opener's.
// `build` is handed `shown`, to call with the widget whose first paint means
// the detail is on screen (the route facility's picture waits for it).
using DetailShown = std::function<void(QWidget*)>;
Task<QVariant> showRecordDetailSheet(QWidget* context, std::function<QWidget*(DetailShown shown)> build,
                                     ui::SheetProps props = {});

}  // namespace quorvex::views
