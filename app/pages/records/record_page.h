// The frame both live record pages share: the keyword strip above the
// list, the list or its empty panel, and the page's live wiring. A page
// gives its content and tells what is shown.
#pragma once

#include "app/views/record_page_parts.h"
#include "app/views/null_status_illustration.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

namespace quorvex::ui {
class NullStatusSwitcher;
}

namespace quorvex::pages {

class RecordPageBody : public ui::View {
 public:
  // `loading`: the page starts without content to show (a feed whose first
  // reading is still on its way) and shows a spinner, after a short delay,
  // until `show` says it is loaded.
  RecordPageBody(QWidget* content, views::NullStatusIllustration illustration, QString emptyTitle,
                 bool loading = false, QWidget* parent = nullptr);
  views::RecordKeywordStrip* strip() const { return strip_; }
  QWidget* content() const { return content_; }
  ui::NullStatusSwitcher* switcher() const { return switcher_; }
  // What the page shows now: whether the list is empty and whether a
  // search or a filter narrows it.
  void show(bool empty, bool narrowed, bool loading = false);
  void setKeywords(const std::vector<RecordKeyword>& keywords);
  double stripHeight() const;

 protected:
  void layoutChildren() override;

 private:
  void place();
  views::RecordKeywordStrip* strip_;
  QPointer<QWidget> content_;
  ui::NullStatusSwitcher* switcher_;
};

}  // namespace quorvex::pages
