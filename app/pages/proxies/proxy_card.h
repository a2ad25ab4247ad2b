// One member of one proxy group: its name, type or description, delay and
// the group's selection mark. A tap selects (or pins) it, the context menu
// selects, pins or copies it into the local proxies, and the delay
// indicator tests it alone.
#pragma once

#include "app/features/proxies/proxies_geometry.h"
#include "app/models/dirar_config.h"
#include "app/models/group_results.h"
#include "app/models/enums.h"
#include "app/pages/proxies/proxies_text.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>

#include <optional>
#include <string>

namespace quorvex::ui {
class ActivityIndicator;
class Card;
class ContextMenuRegion;
class Tooltip;
}  // namespace quorvex::ui

namespace quorvex::pages {

struct ProxyCardInput {
  std::string groupName;
  Proxy member;
  GroupType groupType = GroupType::Selector;
  ProxyCardType cardType = ProxyCardType::standard;
  std::optional<std::string> testUrl;
  bool operator==(const ProxyCardInput&) const = default;
};

// The selection rule of a tap: Selector groups change, URLTest and Fallback
// pin or unpin, LoadBalance and Relay refuse with a warning.
void selectGroupProxy(const views::AppServices& services, const std::string& group, GroupType type,
                      const std::string& member);

class DelayText;

class ProxyCard : public ui::View {
 public:
  ProxyCard(const views::AppServices& services, ProxyCardInput input, QWidget* parent = nullptr);
  ~ProxyCard() override;
  // A recycled card shows another member.
  void setInput(ProxyCardInput input);
  const ProxyCardInput& input() const { return input_; }

  // What the card shows now (tests read these).
  proxies::CardBadge badge() const { return badge_; }
  bool isSelected() const;
  DelayText* delayText() const { return delay_; }
  std::vector<ui::PopupMenuItem> menuItems() const;
  void tap();
  // The control Tab lands on: the card itself (its delay text is skipped).
  QWidget* keyStop() const;

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class ProxyCardBody;
  void bind();
  void refresh();

  views::AppServices services_;
  ProxyCardInput input_;
  views::CellBindings bindings_;
  std::optional<std::string> shown_;
  std::optional<std::string> pick_;
  std::optional<std::string> leaf_;
  proxies::CardBadge badge_ = proxies::CardBadge::none;
  ui::ContextMenuRegion* region_ = nullptr;
  ui::Card* card_ = nullptr;
  QWidget* body_ = nullptr;
  DelayText* delay_ = nullptr;
};

// The delay indicator: spinner while running, clock while queued, the
// lightning while untested, else the delay; a tap or an activate key tests.
class DelayText : public ui::View {
 public:
  enum class Look { running, queued, untested, value };
  DelayText(const views::AppServices& services, QWidget* parent = nullptr);
  ~DelayText() override;
  void setMember(Proxy member, std::optional<std::string> testUrl, Qt::Alignment alignment);
  Look look() const;
  QString valueText() const;
  ui::Color valueColor() const;
  std::optional<std::int64_t> delay() const { return delay_; }
  void test();

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebind();
  void restyle();
  views::AppServices services_;
  views::CellBindings bindings_;
  Proxy member_;
  std::optional<std::string> testUrl_;
  Qt::Alignment alignment_ = Qt::AlignRight;
  std::optional<std::int64_t> delay_;
  std::optional<int> phase_;  // state::DelayTestPhase as int
  ui::ActivityIndicator* spinner_ = nullptr;
  ui::Tooltip* tooltip_ = nullptr;
  KeptText value_;
  bool focused_ = false;
};

// One row of a grid of cards: `columns` equal cards 8 px apart (empty
// slots at the end of the last row), 8 px of gap under them.
class ProxyCardRow : public ui::View {
 public:
  ProxyCardRow(const views::AppServices& services, double sidePadding = 0);
  void setCards(const Group& group, std::size_t row, int columns, ProxyCardType type);
  const std::vector<ProxyCard*>& cards() const { return cards_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCards();
  views::AppServices services_;
  double side_;
  std::vector<ProxyCard*> cards_;
  int columns_ = 1;
};

}  // namespace quorvex::pages
