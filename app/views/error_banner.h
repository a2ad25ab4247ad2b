// ErrorBanner: the full-width error message at the top of a list or form.
// It grows in when a message is set and shrinks away when it is cleared,
// over a fixed 300 ms that the platform's reduced motion does not shorten,
// so the content below moves smoothly either way.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <optional>

namespace quorvex::ui {
class DefaultTextStyle;
class GlyphIcon;
class StyledText;
}  // namespace quorvex::ui

namespace quorvex::views {

class ErrorBannerBody;

class ErrorBanner : public ui::View {
 public:
  static constexpr std::chrono::milliseconds kResize = std::chrono::milliseconds(300);

  explicit ErrorBanner(std::optional<QString> message = std::nullopt, QWidget* parent = nullptr);
  ~ErrorBanner() override;

  void setMessage(std::optional<QString> message);
  const std::optional<QString>& message() const { return message_; }

  // The height at `width` once any size change has ended.
  double restingHeight(double width) const;
  // The height shown now (mid-change it lies between the two).
  double shownHeight(double width) const;
  ui::AnimationController& sizeAnimation() { return size_; }
  // The banner itself (none without a message).
  ErrorBannerBody* body() const { return body_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void place();
  std::optional<QString> message_;
  ErrorBannerBody* body_ = nullptr;
  ui::AnimationController size_;
  double from_ = 0;
};

// The banner inside: the error sign and the wrapping message on the error
// container colour, with its margins.
class ErrorBannerBody : public ui::View {
 public:
  ErrorBannerBody(QString text, QWidget* parent);
  void setText(QString text);

  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // Above the fill (grows with the text scale), below it, inside it.
  double topMargin() const;
  static constexpr double kBottomMargin = 16;
  static constexpr double kPadding = 16;
  static constexpr double kGap = 8;
  double glyphSize() const;
  ui::Color fill() const;
  ui::Color content() const;
  // The filled rectangle and the places of the glyph and the text.
  QRectF fillRect() const;
  ui::GlyphIcon* icon() const { return icon_; }
  ui::StyledText* label() const { return label_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  double textHeight(double width) const;
  void restyle();
  ui::GlyphIcon* icon_;
  ui::StyledText* label_;
  ui::DefaultTextStyle* labelStyle_;
};

}  // namespace quorvex::views
