// ListItem: the one row of every settings list, with five kinds of
// behaviour: open a page, edit a text in a dialog, switch a flag, choose
// one of several options, or run a tap handler. Rows hold no app state: the
// screen hands them the values and the callbacks, and makes a new row (or
// sets the new value) when a value changes. Outside a grouped list the row
// is a ListRow (in a press surface when it can be tapped); inside one it is
// a DecorationListItem whose corners and separator follow its position.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace quorvex::ui {
class PopupAnchor;
class PopupValueText;
class Switch;
class TextButton;
}  // namespace quorvex::ui

namespace quorvex::views {

// The views of a row; the row takes them over.
struct ListItemViews {
  QWidget* title = nullptr;
  QWidget* leading = nullptr;
  QWidget* subtitle = nullptr;
  QWidget* trailing = nullptr;
};

struct ListItemLayout {
  // None: 16 at the sides; 16 and 8 for the toggle and options kinds.
  std::optional<QMarginsF> insets = std::nullopt;
  // Outside a grouped list only; 56 when absent.
  std::optional<double> minHeight = std::nullopt;
};

struct ListItemOpenArgs {
  QWidget* leading = nullptr;
  QWidget* subtitle = nullptr;
  QWidget* trailing = nullptr;
  std::function<void(const QVariant&)> onChanged = nullptr;
  bool forceFull = true;
};

struct ListItemInputArgs {
  QWidget* leading = nullptr;
  std::optional<int> maxLength = std::nullopt;
  std::optional<ui::KeyboardType> keyboardType = std::nullopt;
  std::function<std::optional<QString>(const QString&)> validator = nullptr;
  std::optional<QString> suffixText = std::nullopt;
  std::optional<QString> resetValue = std::nullopt;
  // The dialog's secret mode: the text hidden until revealed.
  bool secret = false;
};

class ListItem : public ui::View {
 public:
  using PageBuilder = std::function<QWidget*()>;
  using Validator = std::function<std::optional<QString>(const QString&)>;

  struct OpenAction {
    PageBuilder page;
    // The page's result when it closes (invalid when it was dismissed).
    std::function<void(const QVariant&)> onChanged = nullptr;
    bool forceFull = true;
  };
  struct InputAction {
    QString dialogTitle;
    QString value;
    std::optional<QString> suffixText = std::nullopt;
    // The entered text, or none when the dialog was dismissed.
    std::function<void(std::optional<QString>)> onChanged = nullptr;
    Validator validator = nullptr;
    std::optional<int> maxLength = std::nullopt;
    std::optional<ui::KeyboardType> keyboardType = std::nullopt;
    std::optional<QString> resetValue = std::nullopt;
    bool secret = false;
  };
  struct ToggleAction {
    bool value = false;
    // None: the switch is disabled and the row ignores taps.
    std::function<void(bool)> onChanged = nullptr;
  };
  // The options by their labels; the chosen one goes back by its index.
  struct OptionsAction {
    std::vector<QString> labels;
    // -1 when the current value is none of the options; it then shows as
    // `unlisted`.
    int current = -1;
    QString unlisted;
    std::function<void(int)> onChanged = nullptr;
  };
  struct DefaultAction {};
  using Layout = ListItemLayout;
  using OpenArgs = ListItemOpenArgs;
  using InputArgs = ListItemInputArgs;
  using Action = std::variant<DefaultAction, OpenAction, InputAction, ToggleAction, OptionsAction>;

  // The default kind: the row runs `onTap`.
  explicit ListItem(ListItemViews views, std::function<void()> onTap = nullptr, Layout layout = {},
                    QWidget* parent = nullptr);
  ListItem(ListItemViews views, Action action, Layout layout, QWidget* parent = nullptr);
  ~ListItem() override;

  static ListItem* open(QWidget* title, PageBuilder page, OpenArgs args = {});

  static ListItem* input(QString dialogTitle, std::function<void(std::optional<QString>)> onChanged, QWidget* subtitle,
                         QWidget* title, QString value, InputArgs args = {});

  static ListItem* toggle(std::function<void(bool)> onChanged, QWidget* title, bool value, QWidget* leading = nullptr);

  template <class T>
  static ListItem* options(std::function<void(const T&)> onChanged, std::vector<T> options,
                           std::function<QString(const T&)> label, QWidget* title, const T& value,
                           QWidget* leading = nullptr) {
    OptionsAction a;
    for (const T& o : options) {
      a.labels.push_back(label(o));
      if (a.current < 0 && o == value) a.current = static_cast<int>(a.labels.size()) - 1;
    }
    if (a.current < 0) a.unlisted = label(value);
    if (onChanged) {
      a.onChanged = [onChanged = std::move(onChanged), options = std::move(options)](int i) {
        if (i >= 0 && i < static_cast<int>(options.size())) onChanged(options[static_cast<std::size_t>(i)]);
      };
    }
    return new ListItem({.title = title, .leading = leading}, std::move(a), Layout{});
  }

  const Action& action() const { return action_; }
  // A new value for the toggle or the options kind (the screen's cell changed).
  void setToggleValue(bool value);
  void setCurrentOption(int index);

  // What a tap on the row does now (none: the row ignores taps).
  std::function<void()> tapHandler();
  // Runs the row's tap as a press would.
  void tap();
  // The options menu's entries, the current one marked.
  std::vector<ui::PopupMenuItem> optionsMenuItems() const;
  // The position the row was last built for, and whether as a mobile open row.
  std::optional<ui::ItemPosition> position() const { return position_; }
  bool builtMobile() const { return mobile_; }
  // What the row is made of now (a ListRow, a press surface around one, a
  // grouped row, or for a mobile open row the toolkit's expanding card).
  QWidget* built() const { return built_; }
  ui::Switch* toggleSwitch() const { return switch_; }
  ui::PopupAnchor* optionsAnchor() const { return anchor_; }
  // The label on the options button.
  QString optionsValueLabel() const;

  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  TaskScope& taskScope() { return tasks_; }

 protected:
  bool event(QEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void makeOwnTrailing();
  void restyleOptionsButton();
  void rebuild();
  void detachViews();
  QWidget* buildRow(std::function<void()> onTap, QWidget* trailing);
  QWidget* trailingView() const;
  Task<void> openPage();
  Task<void> openInput();

  ListItemViews views_;
  Action action_;
  Layout layout_;
  std::function<void()> onTap_;
  QWidget* ownTrailing_ = nullptr;
  ui::Switch* switch_ = nullptr;
  ui::PopupAnchor* anchor_ = nullptr;
  ui::PopupValueText* valueText_ = nullptr;
  ui::TextButton* optionsButton_ = nullptr;
  QWidget* built_ = nullptr;
  std::optional<ui::ItemPosition> position_;
  bool mobile_ = false;
  bool built_once_ = false;
  bool rebuildPending_ = false;  // a change heard while out of sight
  TaskScope tasks_;
};

}  // namespace quorvex::views
