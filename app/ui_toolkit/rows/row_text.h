// A line or two of text in the nearest default text style (or an own
// style over it), with an ellipsis after the last allowed line. The text
// that list rows, headers and footers put in their slots.
#pragma once

#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace quorvex::ui {

class TextPainter;

class RowText : public View {
 public:
  explicit RowText(QString text, std::optional<int> maxLines = 1, QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // Merged over the inherited default style.
  void setStyle(std::optional<TextStyle> style);
  void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  TextStyle resolvedStyle() const;

  QSizeF measure(const BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;
  std::optional<qreal> baseline() const override;
  std::optional<qreal> baselineAt(qreal width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  // The text laid out at `width` (infinite: on one line). A row measures,
  // places and paints its texts at the same few widths frame after frame,
  // so the last two layouts are kept until the text or its style changes.
  const TextPainter& laidOut(double width) const;
  void forgetLayouts();
  struct Layout {
    double width = 0;
    std::unique_ptr<TextPainter> text;
  };
  mutable std::optional<TextStyle> resolved_;
  mutable std::array<Layout, 2> layouts_;
  mutable std::size_t nextLayout_ = 0;
  QString text_;
  std::optional<int> maxLines_;
  std::optional<TextStyle> style_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace quorvex::ui
