// The one-line cut of the table texts.
#pragma once

#include <QFont>
#include <QString>

namespace quorvex::views {

// QFontMetricsF(font).elidedText(text, Qt::ElideRight, width), without
// shaping the text again when its kept table advance fits.
QString elidedLine(const QFont& font, const QString& text, int width);

}  // namespace quorvex::views
