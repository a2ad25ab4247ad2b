// What the tools screens share: the scrolling list of sections a page is
// made of, small text and icon views, and the way a row opens a screen by
// its route (a route no screen answers is an error, never a stand-in page).
#pragma once

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/forms/page_column.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {
class DefaultTextStyle;
class OrmellListView;
}  // namespace quorvex::ui

namespace quorvex::pages {

const AppLocalizations& toolsTexts(const QWidget* context);

// A vertical list of blocks under the bar: block i is built by `build(i)`
// whenever it comes into view; refresh() builds them all again (the list
// keeps its place). With a storage key, the place outlives the list: a list
// built later under the same key starts there.
class ToolsList : public ui::View {
 public:
  using Count = std::function<std::size_t()>;
  using Build = std::function<QWidget*(std::size_t)>;
  ToolsList(Count count, Build build, QWidget* parent = nullptr);
  ToolsList(Count count, Build build, std::string storageKey, QWidget* parent = nullptr);
  ~ToolsList() override;
  // The rows again, after the current event: a refresh is mostly asked for
  // by a cell that a control of this very list has just written.
  void refresh();
  ui::OrmellListView* list() const { return list_; }
  // The live blocks (tests look inside them).
  std::vector<QWidget*> liveBlocks() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void rebuild();
  void syncBottom();
  void refreshNow();
  // What the next turn does: 0 nothing, 1 refresh, 2 build again.
  void schedule(int what);
  int queued_ = 0;
  Count count_;
  Build build_;
  std::string storageKey_;
  ui::OrmellListView* list_ = nullptr;
  std::optional<double> restoring_;  // the stored place, until the first frame
  double top_ = -1;
  double bottom_ = 0;
};

using ToolsGap = views::ColumnGap;

// Children stacked top to bottom, each as tall as it measures, centred when
// narrower than `maxWidth`.
class ToolsColumn : public views::PaddedColumn {
 public:
  explicit ToolsColumn(std::vector<QWidget*> children, QMarginsF padding = {}, QWidget* parent = nullptr)
      : PaddedColumn(std::move(children), padding, Width::centredNarrow, parent) {}
};

// One child under a default text style that follows where it stands:
// `style(this)` is asked again whenever the theme or scope changes.
class ToneBox : public ui::View {
 public:
  using StyleOf = std::function<ui::TextStyle(QWidget* context)>;
  ToneBox(QWidget* child, StyleOf style, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  QWidget* child_;
  StyleOf style_;
  class ui::DefaultTextStyle* scope_ = nullptr;
};

// A line of text; with a colour or style of its own when given.
ui::StyledText* toolsText(const QString& text, int maxLines = 1, std::optional<ui::TextStyle> style = std::nullopt);
ui::GlyphIcon* toolsIcon(ui::GlyphPtr glyph, std::optional<double> size = std::nullopt,
                         std::optional<ui::Color> color = std::nullopt);

// The names the tools screens show: the shell and the app root have their
// own, which this family cannot reach from below them.
QString hotActionLabel(HotAction action);
QString pageLabelText(PageLabel label);
QString restoreStrategyLabel(RestoreStrategy strategy);
QString localeLabel(const l10n::Locale& locale);
// The running build's version, as the package gives it.
QString appVersionText();

// The page registered under `route` (every row of the tools pages names one).
QWidget* routePage(const views::AppServices& services, const std::string& route);

}  // namespace quorvex::pages
