// What the resource pages share: their glyphs, the card row with its
// trailing busy indicator, a text input dialog, and closing an editor page
// after a save.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::pages {

namespace ResourcesGlyphs {
// Two arcs with arrow heads: sync and update all.
ui::GlyphPtr refresh();
ui::GlyphPtr edit();
ui::GlyphPtr copy();
ui::GlyphPtr preview();
ui::GlyphPtr upload();
ui::GlyphPtr options();
}  // namespace ResourcesGlyphs

const AppLocalizations& resourceTexts(const QObject* context);

// The time since `time` as a row's subtitle, read again every minute;
// empty without a time.
class AgeText : public ui::View {
 public:
  AgeText(std::optional<QDateTime> time, bool compact, QWidget* parent = nullptr);
  QString text() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // A trailing slot sizes its view by these.
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;

 protected:
  void layoutChildren() override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  std::optional<QDateTime> time_;
  bool compact_;
  QWidget* label_ = nullptr;
};

// A 24-pixel activity indicator.
QWidget* updatingIndicator();

// The end of a resource row (busy indicator, size chip or nothing): a new
// kind of end fades in over 300 ms while the old one fades out, both at the
// row's end and centred. Kept by its screen across rebuilds, so that an
// update starting or ending shows as a fade, not a jump.
class TrailingSwitcher : public ui::View {
 public:
  explicit TrailingSwitcher(QWidget* parent = nullptr);
  // `key` names the kind `make` builds: the same kind replaces the child
  // in place, another one cross-fades.
  void setChild(const QString& key, const std::function<QWidget*()>& make);
  QWidget* current() const { return current_; }
  QWidget* leaving() const { return leaving_; }
  const QString& key() const { return key_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restyle();
  void place(QWidget* child);
  QString key_;
  QPointer<QWidget> current_, leaving_;
  ui::AnimationController fade_;
};

struct ResourceRowArgs {
  QWidget* leading = nullptr;
  QWidget* title = nullptr;
  QWidget* subtitle = nullptr;
  QWidget* trailing = nullptr;
  std::function<void()> onTap;
  std::vector<ui::PopupMenuItem> menu;
};
// A card-list row in a context-menu region.
QWidget* resourceRow(ResourceRowArgs args);

// Closes the page's own route without asking its leave check.
void closeOwnRoute(QWidget* page);

}  // namespace quorvex::pages

namespace quorvex {
struct DateTime;
}
class QDateTime;

namespace quorvex::pages {
// A stored time as the local wall clock.
QDateTime resourceTime(const DateTime& value);
// Keeps only digits, at most `n` of them.
ui::TextInputFormatterPtr digitsFormatter(std::size_t n);
}  // namespace quorvex::pages
