// What the dashboard shows for a card kind: its card view in the single
// column and the editor, and the label, description and glyph the editor
// lists it under.
#pragma once

#include "app/models/app_settings.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/views/app_services.h"

#include <QString>

#include <optional>

class QWidget;

namespace quorvex::pages {

// Built inside `parent` when given: a card made where it stands reads its
// scopes once instead of again when it is placed.
QWidget* dashboardCardView(DashboardWidget kind, const views::AppServices& services, QWidget* parent = nullptr);
QString dashboardWidgetLabelOf(DashboardWidget kind);
std::optional<QString> dashboardWidgetDescription(DashboardWidget kind);
const ui::GlyphPtr& dashboardWidgetGlyph(DashboardWidget kind);

}  // namespace quorvex::pages
