// The failure details of a batch: the failed items grouped by their
// message, and the sheet body that lists each group's labels above the
// message they share.
#pragma once

#include "app/common/dialog_service.h"
#include "app/ui_toolkit/view.h"

#include <vector>

namespace quorvex {

struct FailureGroup {
  QString message;
  std::vector<QString> labels;
  bool operator==(const FailureGroup&) const = default;
};
// In the order each message first appears; labels in list order.
std::vector<FailureGroup> groupFailuresByMessage(const std::vector<FailedItem>& failures);

class FailureDetailsView : public ui::View {
 public:
  FailureDetailsView(const std::vector<FailedItem>& failures, QWidget* parent = nullptr);
  const std::vector<FailureGroup>& groups() const { return groups_; }
  // The section rows and footers, in order.
  const std::vector<QWidget*>& labelRows(std::size_t group) const { return rows_[group]; }
  QWidget* footer(std::size_t group) const { return footers_[group]; }
  QWidget* title() const { return title_; }
  double scrollOffset() const { return offset_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  double layoutAt(double width, bool place) const;
  std::vector<FailureGroup> groups_;
  QWidget* title_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<std::vector<QWidget*>> rows_;
  std::vector<QWidget*> footers_;
  double offset_ = 0;
};

}  // namespace quorvex
