// The ready-made buttons of settings and editor lists: a full-width card
// row that leads further (label, then a value or a chevron) and a small
// icon button that opens an item's details.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>

namespace quorvex::ui {

class Card;
class GlyphIcon;
class IconButton;
class StyledText;

class MoreActionButton : public View {
 public:
  MoreActionButton(QString label, std::function<void()> onPressed = nullptr, QWidget* trailing = nullptr,
                   QWidget* parent = nullptr);
  Card* card() const { return card_; }
  StyledText* title() const { return title_; }
  QWidget* trailing() const { return trailing_; }
  // The chevron when no trailing view was given, else null.
  GlyphIcon* chevron() const { return chevron_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  Card* card_;
  StyledText* title_;
  QWidget* trailing_;
  GlyphIcon* chevron_ = nullptr;
};

// The pencil of the detail button.
const GlyphPtr& detailEditGlyph();

class DetailButton : public View {
 public:
  static constexpr double kSide = 48;
  DetailButton(GlyphPtr glyph, QString tooltip, std::function<void()> onPressed = nullptr, QWidget* parent = nullptr);
  IconButton* button() const { return button_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  IconButton* button_;
};

}  // namespace quorvex::ui
