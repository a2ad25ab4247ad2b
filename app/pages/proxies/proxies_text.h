// Text and line heights as the proxies views draw and size them: emoji
// runs in the app's emoji font, laid out at the place's text scale.
#pragma once

#include "app/features/proxies/proxies_geometry.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/typography.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QObject;
class QPainter;
class QWidget;

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::ui {
struct EmojiFont;
class TextPainter;
}  // namespace quorvex::ui

namespace quorvex::pages {

// The texts of the place (the loaded language outside a scope).
const AppLocalizations& textsOf(const QObject* context);

// The one-line height of `style` from the app-wide measuring cache.
double lineHeightAt(QWidget* context, ui::AppTextStyle style);
proxies::CardLineHeights cardLinesAt(QWidget* context);
double listHeaderHeightAt(QWidget* context);
double textScaleAt(QWidget* context);

// Draws `text` in `rect` (at most `maxLines`, "..." past them), vertically
// centred when `centre`; answers whether it was cut.
bool drawText(QWidget* context, QPainter& painter, const QString& text, const ui::TextStyle& style,
              const QRectF& rect, int maxLines, Qt::Alignment alignment = Qt::AlignLeft, bool centre = false);
double textWidthAt(QWidget* context, const QString& text, const ui::TextStyle& style);

// One text slot of a view, drawn as drawText draws it but laid out again
// only when its text, style, emoji font, text scale, width, line count or
// alignment differ from the last draw: a scrolled page repaints the same
// cards on every frame.
class KeptText {
 public:
  KeptText();
  ~KeptText();
  KeptText(const KeptText&) = delete;
  KeptText& operator=(const KeptText&) = delete;
  bool draw(QWidget* context, QPainter& painter, const QString& text, const ui::TextStyle& style, const QRectF& rect,
            int maxLines, Qt::Alignment alignment = Qt::AlignLeft, bool centre = false);
  // How often a draw laid the text out.
  int layouts() const { return layouts_; }

 private:
  struct Key {
    QString text;
    ui::TextStyle style;
    std::shared_ptr<const ui::EmojiFont> font;
    double scale = 1;
    double width = 0;
    int maxLines = 1;
    bool right = false;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> key_;
  std::unique_ptr<ui::TextPainter> laid_;
  bool cut_ = false;
  int layouts_ = 0;
};

}  // namespace quorvex::pages
