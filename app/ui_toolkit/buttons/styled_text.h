// A paragraph in the ambient default text style (merged with its own),
// ellipsised after its line limit; it tells whether it is cut short after
// each paint.
#pragma once

#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class StyledText : public View {
 public:
  explicit StyledText(QString text, std::optional<TextStyle> style = std::nullopt,
                      std::optional<int> maxLines = std::nullopt, QWidget* parent = nullptr);
  ~StyledText() override;

  const QString& text() const { return text_; }
  void setText(QString text);
  void setMaxLines(std::optional<int> maxLines);
  // How wrapped lines sit in the box (left by default).
  void setTextAlignment(Qt::Alignment alignment);
  Qt::Alignment textAlignment() const { return alignment_; }
  // Whether the last layout ran past the line limit.
  bool isCut() const { return cut_; }
  // Called after every paint.
  std::function<void()> onPainted;
  // How often the text was laid out (kept while text, width, style and
  // scale stay).
  int layouts() const { return layouts_; }

  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  TextStyle styleNow() const;
  // What the text was laid out as, for the style and scale in force: a row
  // of a live table is measured, asked its baseline and painted on every
  // update, mostly with nothing changed. Dropped on any change of text,
  // lines, alignment or dependencies; style, scale and width are checked.
  struct Laid;
  Laid& laid(const TextStyle& style, double scale) const;
  mutable std::unique_ptr<Laid> laid_;
  QString text_;
  std::optional<TextStyle> style_;
  std::optional<int> maxLines_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool cut_ = false;
  mutable int layouts_ = 0;
};

// The text shown in `maxLines` lines of `width`: whole when it fits, else
// cut after the last line with an ellipsis. `cut` tells which.
QString elideToLines(const QString& text, const TextStyle& style, int maxLines, double width, double textScale,
                     bool* cut);

}  // namespace quorvex::ui
