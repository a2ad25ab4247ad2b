// A line or two of text in the nearest default text style (or an own
// style over it), with an ellipsis after the last allowed line. The text
// that list rows, headers and footers put in their slots.
#pragma once

#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <optional>

namespace quorvex::ui {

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

 private:
  QString text_;
  std::optional<int> maxLines_;
  std::optional<TextStyle> style_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace quorvex::ui
