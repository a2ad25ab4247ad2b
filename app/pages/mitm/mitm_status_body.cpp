#include "app/pages/mitm/mitm_status_body.h"

#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/views/null_status_illustration.h"

#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// The indicator in the middle of the body.
class CentredIndicator : public ui::View {
 public:
  CentredIndicator() : indicator_(new ui::ActivityIndicator(false, this)) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    indicator_->setGeometry(QRect(width() / 2 - 14, height() / 2 - 14, 28, 28));
  }

 private:
  ui::ActivityIndicator* indicator_;
};

}  // namespace

MitmStatusBody::MitmStatusBody(QWidget* parent) : ui::View(parent) {}

void MitmStatusBody::showLoading() {
  if (state_ == State::loading) return;
  state_ = State::loading;
  content_ = nullptr;
  replace(new ui::NullStatusSwitcher({.loading = new CentredIndicator()}, true, false, false));
}

void MitmStatusBody::showEmpty(const QString& text) {
  if (state_ == State::empty && emptyText_ == text) return;
  state_ = State::empty;
  emptyText_ = text;
  content_ = nullptr;
  auto* empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::requests), text);
  replace(new ui::NullStatusSwitcher({.empty = empty}, false, true, false));
}

void MitmStatusBody::showContent(QWidget* content) {
  state_ = State::content;
  content_ = content;
  replace(new ui::NullStatusSwitcher({.content = content}, false, false, false));
}

void MitmStatusBody::replace(QWidget* next) {
  delete shown_;
  shown_ = next;
  shown_->setParent(this);
  shown_->setGeometry(rect());
  shown_->show();
}

void MitmStatusBody::layoutChildren() {
  if (shown_) shown_->setGeometry(rect());
}

}  // namespace quorvex::pages
