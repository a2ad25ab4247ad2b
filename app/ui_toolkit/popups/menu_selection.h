// Picking menu rows with one press: press, slide over the rows, release on
// the one to run; holding an opener row for 400 ms opens its level instead,
// and the release that follows runs nothing. Rows are found through a
// callback so that the machine knows nothing of how they are drawn.
#pragma once

#include "app/ui_toolkit/motion.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

namespace quorvex::ui {

struct MenuRowHit {
  // -1 for a level's header row.
  int index = 0;
  // None for a disabled row.
  std::function<void()> action = nullptr;
  bool holdable = false;
};

class MenuPressSelection : public QObject {
 public:
  using RowAt = std::function<std::optional<MenuRowHit>(QPointF)>;
  static constexpr Duration kHold = std::chrono::milliseconds(400);

  explicit MenuPressSelection(RowAt rowAt, QObject* parent = nullptr);
  ~MenuPressSelection() override;

  // False when the press is outside every row (it is not tracked).
  bool start(QPointF p);
  void slide(QPointF p);
  void end(QPointF p);
  void cancel();

  // The highlighted row (-1 the header), none when nothing is highlighted.
  std::optional<int> pressed() const { return pressed_; }
  bool held() const { return held_; }
  // Heard on a selection click (a new highlighted row, a hold firing).
  std::function<void()> onClick = nullptr;
  // Heard whenever the highlight changes.
  std::function<void()> onChanged = nullptr;

 private:
  void hold(const std::optional<MenuRowHit>& row);
  void cancelTimer();
  void setPressed(std::optional<int> index);

  RowAt rowAt_;
  std::optional<int> pressed_;
  bool held_ = false;
  int timer_ = 0;
};

}  // namespace quorvex::ui
