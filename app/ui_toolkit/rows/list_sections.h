// Grouped sections: a header (or a plain gap), a run of rows that look like
// one rounded card, and an optional footnote. generateGroup gives each row
// its ItemPosition; generateSection adds the header and footer;
// generateSliverSection is the lazy form for long lists.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class DefaultTextStyle;

// A vertical column of children stretched across its width.
class GroupColumn : public View {
 public:
  explicit GroupColumn(std::vector<QWidget*> children = {}, QWidget* parent = nullptr);
  void addChild(QWidget* child);
  const std::vector<QPointer<QWidget>>& items() const { return children_; }
  QSizeF measure(const BoxConstraints& constraints) const override;
  // Places the children now (also done on every resize).
  void place();

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  std::vector<QPointer<QWidget>> children_;
};

class ListHeader : public View {
 public:
  ListHeader(QString title, std::vector<IconButtonData> actions = {}, QWidget* extra = nullptr,
             QWidget* parent = nullptr);
  QMarginsF headerPadding() const;
  double minContentHeight() const;
  QWidget* actionBlock() const { return block_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void place();
  QWidget* title_;
  QWidget* extra_;
  QWidget* block_ = nullptr;
};

class ListFooter : public View {
 public:
  explicit ListFooter(QString text, QWidget* parent = nullptr);
  QMarginsF footerPadding() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  // The caption colour comes from the theme of the place it is put in.
  void dependenciesChanged() override;

 private:
  QWidget* text_;
  DefaultTextStyle* style_;
};

// An empty box as tall as the top of the list header padding.
class ListSectionGap : public View {
 public:
  explicit ListSectionGap(QWidget* parent = nullptr) : View(parent) {}
  QSizeF measure(const BoxConstraints& constraints) const override;
};

GroupColumn* generateGroup(std::vector<QWidget*> items);
GroupColumn* generateSection(std::vector<QWidget*> items, std::optional<QString> title = std::nullopt,
                             std::optional<QString> footer = std::nullopt);

// The lazy section: header, a lazily built list of the items (estimated
// extent 64, each row under its position) and footer; nothing at all for no
// items. `slivers()` goes into a scroll view's sliver list.
class SliverSection {
 public:
  using ItemBuilder = std::function<QWidget*(std::size_t index)>;
  SliverSection(std::size_t count, ItemBuilder builder, QWidget* host, std::optional<QString> title = std::nullopt,
                std::optional<QString> footer = std::nullopt);
  ~SliverSection();
  std::vector<Sliver*> slivers() const;
  SliverOrmellList* list() const { return list_.get(); }

 private:
  std::unique_ptr<WidgetSliver> header_, footer_;
  std::unique_ptr<SliverOrmellList> list_;
};

}  // namespace quorvex::ui
