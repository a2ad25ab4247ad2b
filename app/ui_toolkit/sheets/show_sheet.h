// Where sheets are opened from: each entry point picks the presentation
// for the layout (a bottom sheet in the compact one, a side or form sheet
// or a page otherwise) and pushes it on the sheet navigator.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"

#include <QColor>
#include <QVariant>

#include <optional>

namespace quorvex::ui {

// A bottom sheet that fits its content in the compact layout, else a side
// sheet with the props' colour.
Task<QVariant> showSheet(QWidget* context, SheetBuilder builder, SheetProps props = {});
struct ExtendProps {
  // A full page even where a side sheet would fit.
  bool forcePage = false;
};
// More of a view: a page in the compact layout (or when forced), built at
// once, else a side sheet.
Task<QVariant> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props = {});
// A bottom sheet at the detents (not fitting) in the compact layout, else a
// side sheet.
Task<QVariant> showSnapSheet(QWidget* context, SheetBuilder builder, double initialScrollOffset = 0);

// A side sheet sliding in from the right edge.
Task<QVariant> showModalSideSheet(QWidget* context, SheetBuilder builder, std::optional<QColor> background);

// A bottom sheet in the compact layout, else a form sheet.
Task<QVariant> showFormSheet(QWidget* context, SheetBuilder builder, const SheetProps& props);

}  // namespace quorvex::ui
