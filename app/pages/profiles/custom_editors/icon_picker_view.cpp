#include "app/pages/profiles/custom_editors/icon_picker_view.h"

#include "app/common/common_print.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/resource_lists.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"
#include "app/views/setting_text_card.h"
#include "app/views/target_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

constexpr double kTileMaxWidth = 88;
constexpr double kTileGap = 8;
constexpr double kGridSide = 16;
constexpr double kSquare = 56;
constexpr double kBadge = 22;

QString text(const std::string& s) { return QString::fromStdString(s); }

ui::GlyphPtr linkGlyph() {
  // Two links of a chain, slanted.
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::polyline(ui::GlyphRole::body, {{10, 14}, {7.5, 16.5, 2.5}, {7.5, 19.5, 2.5}, {4.5, 16.5, 2.5}, {7.5, 13.5}}),
       ui::polyline(ui::GlyphRole::body, {{14, 10}, {16.5, 7.5, 2.5}, {19.5, 4.5, 2.5}, {16.5, 7.5, 2.5}, {13.5, 10.5}}),
       ui::polyline(ui::GlyphRole::detail, {{9.5, 14.5}, {14.5, 9.5}})},
      false});
  return g;
}

// One icon: a 56 px rounded square with the icon, the selection badge on
// its corner when current, and the label under it.
class IconTile : public ui::View {
 public:
  IconTile(const IconSetIcon& icon, bool selected, QString label, std::function<void()> onTap,
           std::function<void()> onDelete, QWidget* parent = nullptr)
      : View(parent), onTap_(std::move(onTap)), onDelete_(std::move(onDelete)) {
    icon_ = new views::CommonTargetIcon(text(icon.url), label, this);
    icon_->setIconSize(40);
    if (selected) badge_ = new ui::SelectionBadge(kBadge, ui::Glyphs::check(), false, this);
    label_ = new ui::StyledText(label, ui::textStyleOf(this, ui::AppTextStyle::footnote), 1, this);
    label_->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
  }
  bool selected() const { return badge_ != nullptr; }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.biggest(); }

 protected:
  QRectF square() const { return QRectF((width() - kSquare) / 2, 0, kSquare, kSquare); }
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QRectF sq = square();
    icon_->setGeometry(QRectF(sq.center() - QPointF(20, 20), QSizeF(40, 40)).toRect());
    if (badge_) badge_->setGeometry(QRectF(sq.right() + 4 - kBadge, sq.top() - 4 + 4, kBadge, kBadge).toRect());
    label_->setGeometry(0, static_cast<int>(kSquare + 6), width(), height() - static_cast<int>(kSquare + 6));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(square(), 16, 16);
    const auto scheme = ui::colorScheme(this);
    QColor fill = scheme ? scheme->surfaceContainerHigh.toQColor() : QColor(240, 240, 240);
    if (pressed_) fill = fill.darker(110);
    p.fillPath(path, fill);
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool inside = rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    if (!inside) return;
    // Either may close the page and delete this tile.
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
    else if (event->button() == Qt::RightButton && onDelete_) onDelete_();
  }

 private:
  std::function<void()> onTap_, onDelete_;
  views::CommonTargetIcon* icon_ = nullptr;
  ui::SelectionBadge* badge_ = nullptr;
  ui::StyledText* label_ = nullptr;
  bool pressed_ = false;
};

// Children one under another, each as tall as it asks at the width.
class Column : public ui::View {
 public:
  explicit Column(std::vector<QWidget*> children, QWidget* parent = nullptr) : View(parent), children_(std::move(children)) {
    for (QWidget* c : children_) c->setParent(this);
  }
  int heightAt(QWidget* c, int w) const {
    if (c->hasHeightForWidth()) return c->heightForWidth(w);
    return static_cast<int>(std::ceil(ui::measureWidget(c, ui::BoxConstraints(0, w, 0, 1e6)).height()));
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const int w = static_cast<int>(c.maxWidth);
    int h = 0;
    for (QWidget* child : children_) h += heightAt(child, w);
    return c.constrain(QSizeF(w, h));
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    int h = 0;
    for (QWidget* child : children_) h += heightAt(child, w);
    return h;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    int y = 0;
    for (QWidget* child : children_) {
      const int h = heightAt(child, width());
      child->setGeometry(0, y, width(), h);
      y += h;
    }
  }

 private:
  std::vector<QWidget*> children_;
};

// A fixed-height strip with horizontal padding.
class Padded : public ui::View {
 public:
  Padded(QWidget* child, QMarginsF margins, QWidget* parent = nullptr) : View(parent), child_(child), margins_(margins) {
    child_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double inner = std::max(0.0, c.maxWidth - margins_.left() - margins_.right());
    const QSizeF s = ui::measureWidget(child_, ui::BoxConstraints(0, inner, 0, c.maxHeight));
    return c.constrain(QSizeF(c.maxWidth, s.height() + margins_.top() + margins_.bottom()));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    child_->setGeometry(QRectF(QPointF(margins_.left(), margins_.top()),
                               QSizeF(width() - margins_.left() - margins_.right(),
                                      height() - margins_.top() - margins_.bottom()))
                            .toRect());
  }

 private:
  QWidget* child_;
  QMarginsF margins_;
};

// The source cards side by side, 8 px apart, scrolled by the wheel when
// they do not fit.
class SourceBar : public ui::View {
 public:
  explicit SourceBar(std::vector<QWidget*> cards, QWidget* parent = nullptr) : View(parent), cards_(std::move(cards)) {
    for (QWidget* c : cards_) c->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    double h = 0;
    for (QWidget* card : cards_) h = std::max(h, ui::measureWidget(card, ui::BoxConstraints::loose(QSizeF(1e6, 1e6))).height());
    return c.constrain(QSizeF(c.maxWidth, h));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    place();
  }
  void wheelEvent(QWheelEvent* event) override {
    const QPoint d = event->angleDelta();
    offset_ = std::clamp(offset_ - (d.x() != 0 ? d.x() : d.y()) / 2.0, 0.0, std::max(0.0, content_ - width()));
    place();
  }
  void place() {
    double x = kGridSide - offset_;
    for (QWidget* card : cards_) {
      const QSizeF s = ui::measureWidget(card, ui::BoxConstraints::loose(QSizeF(1e6, height())));
      card->setGeometry(QRectF(x, 0, s.width(), height()).toRect());
      x += s.width() + 8;
    }
    content_ = x + offset_ - 8 + kGridSide;
  }

 private:
  std::vector<QWidget*> cards_;
  double offset_ = 0;
  double content_ = 0;
};

// The card of the current icon: the icon, its title and subtitle, Remove.
class CurrentIconCard : public ui::View {
 public:
  CurrentIconCard(const std::string& value, const groups::IconDescription& d, std::function<void()> onRemove,
                  QWidget* parent = nullptr)
      : View(parent) {
    icon_ = new views::CommonTargetIcon(text(value), {}, this);
    icon_->setIconSize(40);
    title_ = new ui::StyledText(text(d.title), ui::textStyleOf(this, ui::AppTextStyle::body), 1, this);
    title_->setToolTip(text(d.title));
    if (d.subtitle && !d.subtitle->empty()) {
      ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::footnote);
      if (const auto scheme = ui::colorScheme(this)) s.color = scheme->onSurfaceVariant;
      subtitle_ = new ui::StyledText(text(*d.subtitle), s, 1, this);
    }
    remove_ = new views::EntryButton(std::move(onRemove), false, this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, 40 + 24 + 16)); }
  views::EntryButton* removeButton() const { return remove_; }

 protected:
  QRectF card() const { return QRectF(kGridSide, 8, width() - 2 * kGridSide, height() - 8); }
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QRectF c = card().adjusted(12, 12, -12, -12);
    icon_->setGeometry(QRectF(c.left(), c.center().y() - 20, 40, 40).toRect());
    const double textLeft = c.left() + 40 + 12, textRight = c.right() - 24 - 12;
    const double th = ui::measureWidget(title_, ui::BoxConstraints::loose(QSizeF(textRight - textLeft, 100))).height();
    const double sh =
        subtitle_ ? ui::measureWidget(subtitle_, ui::BoxConstraints::loose(QSizeF(textRight - textLeft, 100))).height() : 0;
    const double top = c.center().y() - (th + sh) / 2;
    title_->setGeometry(QRectF(textLeft, top, textRight - textLeft, th).toRect());
    if (subtitle_) subtitle_->setGeometry(QRectF(textLeft, top + th, textRight - textLeft, sh).toRect());
    remove_->setGeometry(QRectF(c.right() - 24, c.center().y() - 12, 24, 24).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card(), 24, 24);
    const auto scheme = ui::colorScheme(this);
    p.fillPath(path, scheme ? scheme->surfaceContainer.toQColor() : QColor(245, 245, 245));
  }

 private:
  views::CommonTargetIcon* icon_ = nullptr;
  ui::StyledText* title_ = nullptr;
  ui::StyledText* subtitle_ = nullptr;
  views::EntryButton* remove_ = nullptr;
};

class SectionHeader : public ui::View {
 public:
  explicit SectionHeader(const QString& label, QWidget* parent = nullptr) : View(parent) {
    ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
    if (const auto scheme = ui::colorScheme(this)) s.color = scheme->onSurfaceVariant;
    text_ = new ui::StyledText(label, s, 1, this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return c.constrain(QSizeF(c.maxWidth, ui::measureWidget(text_, ui::BoxConstraints::loose(c.biggest())).height() + 16));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    text_->setGeometry(static_cast<int>(kGridSide + 4), 8, width() - static_cast<int>(2 * kGridSide), height() - 16);
  }

 private:
  ui::StyledText* text_;
};

class Gap : public ui::View {
 public:
  explicit Gap(double h, QWidget* parent = nullptr) : View(parent), h_(h) {}
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, h_)); }

 private:
  double h_;
};

class PickerBody : public ui::ScrollView {
 public:
  explicit PickerBody(QWidget* column) {
    sliver_ = std::make_unique<ui::WidgetSliver>(column, this);
    setSlivers({sliver_.get()});
  }
  ~PickerBody() override { setSlivers({}); }

 private:
  std::unique_ptr<ui::WidgetSliver> sliver_;
};

}  // namespace

// ---- the grid ----

IconGrid::IconGrid(IconList icons, std::string value, Step onSelect, Step onDelete, std::string localImage,
                   QWidget* parent)
    : View(parent), icons_(std::move(icons)) {
  for (const IconSetIcon& icon : icons_) {
    std::function<void()> tap, del;
    if (onSelect) tap = [onSelect, icon] { onSelect(icon); };
    if (onDelete) del = [onDelete, icon] { onDelete(icon); };
    tiles_.push_back(new IconTile(icon, !value.empty() && icon.url == value, text(groups::iconLabel(icon, localImage)),
                                  std::move(tap), std::move(del), this));
  }
}

int IconGrid::columnsFor(double width) {
  const double room = std::max(0.0, width - 2 * kGridSide);
  return std::max(1, static_cast<int>(std::ceil((room + kTileGap) / (kTileMaxWidth + kTileGap))));
}

QWidget* IconGrid::tileAt(std::size_t index) const { return index < tiles_.size() ? tiles_[index] : nullptr; }

double IconGrid::tileHeight() const {
  const ui::TextRamp ramp = ui::rampOf(ui::AppTextStyle::footnote);
  return std::ceil(ramp.lineHeight) + 62;
}

int IconGrid::heightForWidth(int width) const {
  const int cols = columnsFor(width);
  const int rows = static_cast<int>((icons_.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
  return rows == 0 ? 0 : static_cast<int>(rows * tileHeight() + (rows - 1) * kTileGap);
}

QSizeF IconGrid::measure(const ui::BoxConstraints& c) const {
  return c.constrain(QSizeF(c.maxWidth, heightForWidth(static_cast<int>(c.maxWidth))));
}

void IconGrid::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  const int cols = columnsFor(width());
  const double room = std::max(0.0, width() - 2 * kGridSide);
  const double tileWidth = (room - (cols - 1) * kTileGap) / cols;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int col = static_cast<int>(i % static_cast<std::size_t>(cols));
    const int row = static_cast<int>(i / static_cast<std::size_t>(cols));
    tiles_[i]->setGeometry(QRectF(kGridSide + col * (tileWidth + kTileGap), row * (tileHeight() + kTileGap), tileWidth,
                                  tileHeight())
                               .toRect());
  }
}

// ---- the page ----

IconPickerView::IconPickerView(views::AppServices services, std::optional<std::string> value, std::string groupName,
                               QWidget* parent)
    : View(parent), services_(services), value_(value.value_or("")), name_(std::move(groupName)) {
  QPointer<IconPickerView> self(this);
  setsWatch_ = services_.cells.listen(state::iconSetsProvider, [self](const auto*, const auto&) {
    if (self) self->refreshMatches();
  });
  db::Database* database = services_.cells.read(state::databaseProvider);
  if (database) {
    detach(tasks_.start([self, database]() {
      return [](QPointer<IconPickerView> view, db::Database* d) -> Task<void> {
        auto reading = d->iconRecordsDao().query();
        const std::vector<db::IconRecord> records = co_await reading;
        if (!view) co_return;
        std::vector<std::string> urls;
        for (const db::IconRecord& r : records) urls.push_back(r.url);
        view->records_ = std::move(urls);
        view->refreshSources();
      }(self, database);
    }));
  } else {
    records_.emplace();
  }
  refreshMatches();
}

IconPickerView::~IconPickerView() {
  setsWatch_.reset();
  tasks_.cancel();
  delete scaffold_;
}

std::vector<IconSet> IconPickerView::sets() const {
  const auto& v = services_.cells.read(state::iconSetsProvider);
  return v.data ? *v.data : std::vector<IconSet>{};
}

void IconPickerView::refreshMatches() {
  std::pair<std::vector<IconSet>, std::string> inputs{sets(), name_};
  if (matchInputs_ && *matchInputs_ == inputs) {
    refreshSources();
    return;
  }
  matchInputs_ = inputs;
  const IconList icons = groups::joinedSetIcons(inputs.first);
  if (icons.size() < groups::kIconMatchWorkerFrom) {
    setMatches_ = groups::setMatchesOf(inputs.first, name_);
    refreshSources();
    return;
  }
  // Many icons: matched off the loop; the earlier matches stay until then.
  TextList names;
  names.reserve(icons.size());
  for (const IconSetIcon& i : icons) names.push_back(i.name);
  QPointer<IconPickerView> self(this);
  detach([](QPointer<IconPickerView> view, std::pair<std::vector<IconSet>, std::string> asked, IconList all,
            TextList names) -> Task<void> {
    std::vector<ScoredIcon> scored;
    try {
      auto matching = runInWorker([names, query = asked.second] { return matchIconNames(names, query); });
      const std::vector<IconMatch> matches = co_await matching;
      for (const IconMatch& m : matches)
        if (m.index < all.size()) scored.push_back({all[m.index], m.length, m.score});
    } catch (...) {
      commonPrint().log("icon match error " + compactError(std::current_exception()), LogLevel::warning);
    }
    if (!view || !view->matchInputs_ || !(*view->matchInputs_ == asked)) co_return;
    view->setMatches_ = std::move(scored);
    view->refreshSources();
  }(self, std::move(inputs), icons, std::move(names)));
  refreshSources();
}

void IconPickerView::refreshSources() {
  const AppLocalizations& t = views::groupTexts(this);
  std::vector<groups::IconSource> next;
  if (records_ && setMatches_)
    next = groups::iconSources(sets(), *records_, name_, *setMatches_, t.recommendedIcons().toStdString());
  else if (setMatches_)
    next = groups::iconSources(sets(), {}, name_, *setMatches_, t.recommendedIcons().toStdString());
  sources_ = std::move(next);
  rebuild();
}

std::optional<std::string> IconPickerView::shownSource() const {
  if (chosen_)
    for (const auto& s : sources_)
      if (s.key == *chosen_) return chosen_;
  return groups::initialSourceKey(sources_, value_);
}

void IconPickerView::chooseSource(const std::string& key) {
  chosen_ = key;
  rebuild();
}

void IconPickerView::setQuery(const QString& q) {
  queryText_ = q;
  query_ = SearchQuery(q.toStdString());
  rebuild();
}

void IconPickerView::close(QVariant answer) { views::closeRouteWith(this, answer); }

void IconPickerView::select(const IconSetIcon& icon) { close(QVariant(text(icon.url))); }

void IconPickerView::remove() { close(QVariant(QString())); }

Task<void> IconPickerView::handleDeleteRecord(IconSetIcon icon) {
  if (!records_ || std::find(records_->begin(), records_->end(), icon.url) == records_->end()) co_return;
  const AppLocalizations& t = views::groupTexts(this);
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  QPointer<IconPickerView> self(this);
  auto asking = services_.dialogs()->showMessage(
      t.deleteTip(text(groups::iconLabel(icon, t.localImage().toStdString()))), o);
  const std::optional<bool> yes = co_await asking;
  if (!self || yes != true) co_return;
  db::Database* database = services_.cells.read(state::databaseProvider);
  if (database) {
    auto deleting = database->iconRecordsDao().del(icon.url);
    co_await deleting;
  }
  if (!self || !records_) co_return;
  records_->erase(std::remove(records_->begin(), records_->end(), icon.url), records_->end());
  refreshSources();
}

Task<void> IconPickerView::handleLink() {
  const AppLocalizations& t = views::groupTexts(this);
  ui::InputDialogArgs args;
  args.title = t.iconUrl();
  args.hintText = t.url();
  args.value = isUrl(value_) ? text(value_) : QString();
  args.maxLength = 2048;
  args.keyboardType = ui::KeyboardType::url;
  args.selectAll = false;
  args.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  args.validator = [](const QString& v) -> std::optional<QString> {
    const AppLocalizations& tt = currentAppLocalizations();
    const QString trimmed = v.trimmed();
    if (trimmed.isEmpty()) return tt.emptyTip(tt.url());
    if (!isUrl(trimmed.toStdString())) return tt.urlTip(tt.url());
    return std::nullopt;
  };
  QPointer<IconPickerView> self(this);
  QWidget* at = ui::Navigator::root() ? static_cast<QWidget*>(ui::Navigator::root()) : this;
  auto shown = ui::showFloatingDialogValue(at, [args](QWidget* parent) mutable -> QWidget* {
    QPointer<QWidget> host(parent);
    args.onPop = [host](std::optional<QString> result) {
      if (host) ui::closeDialog(host, result ? QVariant(*result) : QVariant());
    };
    return new ui::InputDialog(args, parent);
  });
  const QVariant v = co_await shown;
  if (!self || !v.isValid()) co_return;
  const QString trimmed = v.toString().trimmed();
  // The dialog's own check; an answer that slipped past it is not taken.
  if (trimmed.isEmpty() || !isUrl(trimmed.toStdString())) co_return;
  close(QVariant(trimmed));
}

void IconPickerView::rebuild() {
  const AppLocalizations& t = views::groupTexts(this);
  const std::string localImage = t.localImage().toStdString();
  QPointer<IconPickerView> self(this);
  IconGrid::Step onSelect = [self](const IconSetIcon& icon) {
    if (self) self->select(icon);
  };
  IconGrid::Step onDelete = [self](const IconSetIcon& icon) {
    if (self) detach(self->tasks_.start([&] { return self->handleDeleteRecord(icon); }));
  };
  // Below the bar.
  std::vector<QWidget*> parts{new Gap(std::max(0.0, ui::contentTopPadding(this)))};
  if (!value_.empty())
    parts.push_back(new CurrentIconCard(value_, groups::describeIcon(value_, sets(), localImage), [self] {
      if (self) self->remove();
    }));
  QWidget* empty = nullptr;
  const bool searching = query_.isNotEmpty();
  if (searching) {
    const auto results = groups::iconSearchResults(sources_, query_, localImage);
    for (const auto& s : results) {
      parts.push_back(new SectionHeader(text(s.label)));
      parts.push_back(new IconGrid(s.icons, value_, onSelect,
                                   s.key == groups::kSuggestedSourceKey ? onDelete : IconGrid::Step{}, localImage));
      parts.push_back(new Gap(8));
    }
    if (results.empty())
      empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data), t.noSearchResults());
  } else if (!loading()) {
    if (const auto key = shownSource()) {
      std::vector<QWidget*> cards;
      const groups::IconSource* shown = nullptr;
      for (const auto& s : sources_) {
        if (s.key == *key) shown = &s;
        const std::string k = s.key;
        cards.push_back(new views::SettingTextCard(text(s.label), s.key == *key, [self, k] {
          if (self) self->chooseSource(k);
        }));
      }
      parts.push_back(new Gap(8));
      parts.push_back(new SourceBar(std::move(cards)));
      parts.push_back(new Gap(16));
      if (shown)
        parts.push_back(new IconGrid(shown->icons, value_, onSelect,
                                     shown->key == groups::kSuggestedSourceKey ? onDelete : IconGrid::Step{}, localImage));
    } else {
      empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::icons), t.iconSetsEmptyTip());
    }
  }
  parts.push_back(new Gap(ui::mediaDataOf(this).padding.bottom() + 24));

  QWidget* body = nullptr;
  if (empty && parts.size() <= 2) {
    for (QWidget* w : parts) delete w;
    body = empty;
  } else if (empty) {
    parts.insert(parts.end() - 1, new Padded(empty, QMarginsF(16, 48, 16, 0)));
    body = new PickerBody(new Column(std::move(parts)));
  } else {
    body = new PickerBody(new Column(std::move(parts)));
  }

  views::ScaffoldArgs a;
  a.title = t.icon();
  views::AppBarSearchState search;
  search.onChanged = [self](const QString& q) {
    if (self) self->setQuery(q);
  };
  if (!queryText_.isEmpty()) search.query = queryText_;
  a.searchState = search;
  a.actions = {ui::IconButtonData{linkGlyph(), [self] {
                                    if (self) detach(self->tasks_.start([&] { return self->handleLink(); }));
                                  },
                                  t.iconUrl()}};
  a.body = body;
  if (scaffold_) {
    scaffold_->setArgs(std::move(a));
    return;
  }
  scaffold_ = new views::Scaffold(std::move(a), this);
  scaffold_->setGeometry(rect());
  scaffold_->show();
}

QSizeF IconPickerView::measure(const ui::BoxConstraints& c) const { return c.biggest(); }

void IconPickerView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  if (scaffold_) scaffold_->setGeometry(rect());
}

Task<std::optional<std::string>> pickGroupIcon(QWidget* context, const views::AppServices& services,
                                               std::optional<std::string> current, std::string groupName) {
  views::AppServices s = services;
  auto shown = ui::showInSheet(context, [s, current, groupName]() -> QWidget* {
    return new IconPickerView(s, current, groupName);
  });
  const QVariant v = co_await shown;
  if (!v.isValid()) co_return std::nullopt;
  co_return v.toString().toStdString();
}

}  // namespace quorvex::pages
