// Text and line heights as the proxies views draw and size them: emoji
// runs in the app's emoji font, laid out at the place's text scale.
#pragma once

#include "app/features/proxies/proxies_geometry.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/typography.h"

#include <QRectF>
#include <QString>

class QObject;
class QPainter;
class QWidget;

namespace quorvex {
class AppLocalizations;
}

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

}  // namespace quorvex::pages
