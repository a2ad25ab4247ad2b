// Text of the live cards whose styles are read where the text stands, so
// that they follow the theme and the density without a rebuild.
#pragma once

#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quorvex::ui {
class TextPainter;
}
namespace quorvex::views {
class DashboardKeptText;
}

namespace quorvex::pages {

using LiveStyle = std::function<ui::TextStyle(QWidget* context)>;

// One line, cut with an ellipsis.
QWidget* liveTextLine(const QString& text, LiveStyle style, Qt::Alignment align = Qt::AlignLeft);
// As above, the text read again when the language switches.
QWidget* liveTextLine(std::function<QString()> text, LiveStyle style, Qt::Alignment align = Qt::AlignLeft);

// Spans on one line, clipped (not ellipsized); `baseline` aligns them on a
// shared baseline.
class LiveSpans : public ui::View {
 public:
  struct Span {
    QString text;
    LiveStyle style;
  };
  explicit LiveSpans(std::vector<Span> spans, QWidget* parent = nullptr);
  ~LiveSpans() override;
  void setSpans(std::vector<Span> spans);
  // Makes the spans anew on every change of what the view depends on (a
  // language switch among them), and now.
  void setSource(std::function<std::vector<Span>()> source);
  void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  QString text() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // How often the spans were laid out.
  int layouts() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  const ui::TextPainter& laid() const;
  std::vector<Span> spans_;
  std::unique_ptr<views::DashboardKeptText> kept_;
  std::function<std::vector<Span>()> source_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace quorvex::pages
