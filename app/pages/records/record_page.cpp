#include "app/pages/records/record_page.h"

#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/context.h"

#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// The loading state: a spinner in the middle of the page.
class CentredSpinner : public QWidget {
 public:
  CentredSpinner() : spinner_(new ui::ActivityIndicator(false, this)) { spinner_->setSize(32); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QSizeF size = spinner_->measure(ui::BoxConstraints::loose(QSizeF(this->size())));
    spinner_->setGeometry(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size).toAlignedRect());
  }

 private:
  ui::ActivityIndicator* spinner_;
};

}  // namespace

RecordPageBody::RecordPageBody(QWidget* content, views::NullStatusIllustration illustration, QString emptyTitle,
                               bool loading, QWidget* parent)
    : ui::View(parent), strip_(new views::RecordKeywordStrip(this)), content_(content) {
  auto* empty = new ui::NullStatus(views::illustrationOf(illustration), std::move(emptyTitle));
  ui::NullStatusSwitcher::Parts parts{.content = content, .empty = empty};
  if (loading) {
    parts.loading = new CentredSpinner();
    parts.deferLoading = true;
  }
  switcher_ = new ui::NullStatusSwitcher(parts, loading, true, false, this);
}

void RecordPageBody::show(bool empty, bool narrowed, bool loading) { switcher_->update(loading, empty, narrowed); }

void RecordPageBody::setKeywords(const std::vector<RecordKeyword>& keywords) {
  strip_->setKeywords(keywords);
  place();
}

double RecordPageBody::stripHeight() const {
  return ui::measureWidget(strip_, ui::BoxConstraints{double(width()), double(width()), 0, 1e6}).height();
}

void RecordPageBody::place() {
  const double top = ui::contentTopPadding(this);
  const double stripH = stripHeight();
  strip_->setGeometry(QRectF(0, top, width(), stripH).toAlignedRect());
  const int y = int(std::ceil(top + stripH));
  switcher_->setGeometry(0, y, width(), std::max(0, height() - y));
}

void RecordPageBody::layoutChildren() { place(); }

}  // namespace quorvex::pages
