#include "app/views/detail_column.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/record_views.h"
#include "app/views/route_table.h"
#include "app/views/scoped_sheet.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

DetailColumn::DetailColumn(bool clearsBottomInset, QWidget* parent)
    : ui::View(parent), clearsBottomInset_(clearsBottomInset) {}

void DetailColumn::addTitle(const QString& title) {
  add(new RecordLineText(title,
                                [](QWidget* c) {
                                  ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::footnote, true);
                                  s.color = ui::colorScheme(c)->onSurfaceVariant;
                                  return s;
                                }),
      20, 6);
}

void DetailColumn::addGroup(std::vector<QWidget*> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* host = new ui::View();
    ui::ItemPositionProvider::place(host, ui::itemPositionOf(i, rows.size()));
    rows[i]->setParent(host);
    add(host, 0, 0, rows[i]);
  }
}

void DetailColumn::addFooter(const QString& text) { add(new ui::ListFooter(text), 0, 0); }

void DetailColumn::addView(QWidget* view, double before, double after) { add(view, before, after); }

QSizeF DetailColumn::measure(const ui::BoxConstraints& c) const {
  const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 400;
  return c.constrain(QSizeF(w, layout(w, false)));
}

void DetailColumn::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  layout(width(), true);
}

void DetailColumn::add(QWidget* view, double before, double after, QWidget* inner) {
  view->setParent(this);
  view->show();
  entries_.push_back({view, inner ? inner : view, before, after});
}

double DetailColumn::layout(double width, bool apply) const {
  constexpr double kSide = 16;
  auto* self = const_cast<DetailColumn*>(this);
  const double w = std::max(0.0, width - 2 * kSide);
  double y = ui::contentTopPadding(self);
  for (const auto& e : entries_) {
    y += e.before;
    const QSizeF s = ui::measureWidget(e.inner, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity});
    if (apply) {
      e.view->setGeometry(QRectF(kSide, y, w, s.height()).toAlignedRect());
      if (e.inner != e.view) e.inner->setGeometry(0, 0, int(w), int(std::ceil(s.height())));
    }
    y += s.height() + e.after;
  }
  return y + (clearsBottomInset_ ? ui::bottomInset(self) + 20 : 24);
}

namespace {

// Holds a pending load until its widget first paints (or goes).
class FirstPaintHold : public QObject {
 public:
  using Load = std::shared_ptr<std::unique_ptr<PendingLoad>>;
  FirstPaintHold(QWidget* page, Load load) : QObject(page), load_(std::move(load)) {
    page->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      load_->reset();
      watched->removeEventFilter(this);
    }
    return false;
  }

 private:
  Load load_;
};

}  // namespace

Task<QVariant> showRecordDetailSheet(QWidget* context, std::function<QWidget*(DetailShown shown)> build,
                                     ui::SheetProps props) {
  // Held from the opening: the page may be built a while later.
  auto load = std::make_shared<std::unique_ptr<PendingLoad>>(std::make_unique<PendingLoad>());
  return views::showSheet(
      context, [build = std::move(build), load]() -> QWidget* {
        return build([load](QWidget* w) { new FirstPaintHold(w, load); });
      },
      std::move(props));
}

}  // namespace quorvex::views
