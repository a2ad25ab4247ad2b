/*
 * Fills the widget's whole rectangle with dark grey when it paints.
 */
#include "tests/app/ui_toolkit/indicators/indicator_test_util.h"

#include <QPainter>

namespace quorvex::ui::testing {

void SolidWidget::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::darkGray); }

}  // namespace quorvex::ui::testing
