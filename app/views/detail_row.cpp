#include "app/views/detail_row.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QResizeEvent>

namespace quorvex::views {

namespace {

// Label and value stand at least this far apart.
constexpr double kLabelValueGap = 20;

const AppLocalizations& detailTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

// The value view at the end of the row, right-aligned in its slot. The row
// styles its slot itself, so the value's own style sits one level lower,
// on `holder`.
class DetailValue : public ui::View {
 public:
  explicit DetailValue(QWidget* child) : holder_(new ui::View(this)), child_(child) { child_->setParent(holder_); }
  QWidget* holder() const { return holder_; }
  QSizeF measure(const ui::BoxConstraints& c) const override { return ui::measureWidget(child_, c); }
  qreal maxIntrinsicWidth(qreal height) const override {
    if (auto* v = dynamic_cast<const ui::View*>(child_.data())) return v->maxIntrinsicWidth(height);
    return child_->sizeHint().width();
  }
  qreal minIntrinsicWidth(qreal height) const override { return std::min<qreal>(maxIntrinsicWidth(height), 48); }
  std::optional<qreal> baseline() const override { return ui::baselineOf(child_); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    holder_->setGeometry(rect());
    if (!child_) return;
    const QSizeF s = ui::measureWidget(child_, ui::BoxConstraints{0, double(width()), 0, double(height())});
    child_->setGeometry(QRectF(width() - s.width(), (height() - s.height()) / 2, s.width(), s.height()).toRect());
  }

 private:
  ui::View* holder_;
  QPointer<QWidget> child_;
};

}  // namespace

DetailRow::DetailRow(QString label, QWidget* value, std::optional<QString> copyText, QWidget* parent)
    : SingleChildView(parent), copyText_(std::move(copyText)), value_(value) {
  ui::DecorationListItem::Args args;
  args.title = new ui::RowText(std::move(label), 3);
  if (value) {
    auto* host = new DetailValue(value);
    valueStyle_ = new ui::DefaultTextStyle(host->holder(), ui::TextStyle{});
    args.trailing = host;
  }
  args.horizontalGap = kLabelValueGap;
  if (copyText_) args.onTap = [this] { copy(); };
  item_ = new ui::DecorationListItem(std::move(args), this);
  setChild(item_);
  restyle();
}

bool DetailRow::copy() {
  if (!copyText_) return false;
  QGuiApplication::clipboard()->setText(*copyText_);
  // A row that left the screen meanwhile copies quietly.
  if (!isVisible()) return true;
  if (auto* host = ui::BannerHost::maybeOf(this))
    host->show(detailTexts(this).copySuccess(), ui::BannerLevel::success);
  return true;
}

void DetailRow::restyle() {
  if (!valueStyle_) return;
  ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
  style.color = ui::colorScheme(this)->onSurfaceVariant;
  valueStyle_->setStyle(style);
}

void DetailRow::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::views
