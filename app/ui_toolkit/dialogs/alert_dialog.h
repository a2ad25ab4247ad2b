// The toolkit's dialog card: a title, a content area that scrolls when it
// is tall, and the action buttons side by side or stacked, on a glass or a
// plain card of radius 34 that swells a little when pressed.
#pragma once

#include "app/ui_toolkit/accessible_node.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QString>

#include <optional>
#include <vector>

namespace quorvex::ui {

class AlertGlass;
class ElasticPress;
class StyledText;
class Surface;

// ---- action layout ----

struct AlertActionsLayout {
  bool sideBySide = false;
  // The width every action is laid out at.
  double childWidth = 0;
  std::vector<QRectF> rects;  // in the actions' order
  QSizeF size;
};
// Lays out actions in a box at most `maxWidth` wide (infinite: as wide as
// the widest action). Two actions that each fit (width − 8) / 2 sit side by
// side (the first at the start edge); otherwise they stack 8 apart with
// the first one at the bottom. `heightAt(i, width)` is an action's height
// when laid out at `width`.
AlertActionsLayout alertActionsLayout(double maxWidth, const std::vector<double>& maxIntrinsicWidths,
                                      const std::function<double(std::size_t, double)>& heightAt,
                                      bool rightToLeft = false);

// ---- action styling ----

enum class AlertActionRole { plain, primary, destructive };
// The text-button style of one action: its label colour, its fill (the
// base colour `base`, primary for the primary action) and their state
// changes.
ButtonStyle alertActionStyle(const ColorScheme& scheme, AlertActionRole role, Color base, const TextStyle& body,
                             const TextStyle& emphasizedBody);

// The action area: one styled action per view; the last one is primary,
// or destructive when the flag is set.
class AlertActions : public View {
 public:
  AlertActions(std::vector<QWidget*> actions, std::optional<Color> fill, bool destructive, QWidget* parent = nullptr);
  const std::vector<QWidget*>& actions() const { return actions_; }
  // The wrapper (with its button theme) around action `i`.
  QWidget* slot(std::size_t i) const { return slots_[i]; }
  AlertActionsLayout layoutAt(double maxWidth) const;

  QSizeF measure(const BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;
  qreal minIntrinsicHeight(qreal width) const override;
  qreal maxIntrinsicHeight(qreal width) const override;

 protected:
  void layoutChildren() override;

 private:
  std::vector<QWidget*> actions_;
  std::vector<QWidget*> slots_;
};

// ---- dialog ----

// The content's text: subheadline in onSurfaceVariant (at 0.85 in light).
TextStyle alertContentTextStyle(const ThemeData& theme);

struct AlertDialogArgs {
  QString title = {};
  QWidget* content = nullptr;
  std::vector<QWidget*> actions = {};
  std::optional<QMarginsF> contentInsets = std::nullopt;
  // Holds a form or a text field: compact, centred title.
  bool formLayout = false;
  // The last action is destructive.
  bool destructive = false;
};

class AlertDialog : public View, public AccessibleNode {
 public:
  explicit AlertDialog(AlertDialogArgs args, QWidget* parent = nullptr);
  const AlertDialogArgs& args() const { return args_; }

  // A dialog container named by its title.
  QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }
  std::optional<QString> accessibleText(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return args_.title;
    return std::nullopt;
  }

  // Left, top, right and bottom insets of the content.
  QMarginsF contentPadding() const;
  double contentMaxWidth() const;
  bool glass() const { return glass_ != nullptr; }
  StyledText* title() const { return title_; }
  AlertActions* actionArea() const { return actions_; }
  Surface* card() const { return card_; }
  AlertGlass* glassLayer() const { return glass_; }
  ElasticPress* press() const { return press_; }
  // The card's rectangle in this widget.
  QRectF cardRect() const;
  // Places the card and its parts again, for content whose size changed
  // while the dialog kept its own (a longer action label, say).
  void relayout();

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  AlertDialogArgs args_;
  ElasticPress* press_ = nullptr;
  AlertGlass* glass_ = nullptr;
  class AlertFrame* frame_ = nullptr;
  Surface* card_ = nullptr;
  StyledText* title_ = nullptr;
  AlertActions* actions_ = nullptr;
};

}  // namespace quorvex::ui
