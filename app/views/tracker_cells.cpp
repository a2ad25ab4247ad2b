#include "app/views/tracker_cells.h"

#include "app/features/records/tracker_info_model.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/record_views.h"

namespace quorvex::views {

namespace {

ui::TextStyle trackerCellStyle(QWidget* c, bool muted) {
  ui::TextStyle s = ui::toTabular(ui::textStyleOf(c, ui::AppTextStyle::subheadline));
  if (s.fontSize) s.height = 20.0 / *s.fontSize;
  const ui::ColorSchemePtr scheme = ui::colorScheme(c);
  s.color = muted ? scheme->onSurfaceVariant : scheme->onSurface;
  return s;
}

}  // namespace

QWidget* trackerTargetText(const TrackerInfo& info) {
  auto* wrap = new RecordWrap(0, 2);
  wrap->setSingleLine(true);
  wrap->add(new RecordLineText(QString::fromStdString(trackerTitle(info)),
                               [](QWidget* c) { return trackerCellStyle(c, false); }));
  if (!info.metadata.destinationPort.empty())
    wrap->add(new RecordLineText(QStringLiteral(":") + QString::fromStdString(info.metadata.destinationPort),
                                 [](QWidget* c) { return trackerCellStyle(c, true); }));
  if (info.metadata.mitm) wrap->add(new RecordLabel(QStringLiteral("MITM")), 6);
  return wrap;
}

QWidget* trackerRuleText(const TrackerInfo& info) {
  auto* wrap = new RecordWrap(0, 2);
  wrap->setSingleLine(true);
  wrap->add(new RecordLineText(QString::fromStdString(info.rule), [](QWidget* c) { return trackerCellStyle(c, true); }));
  if (!info.rulePayload.empty())
    wrap->add(new RecordLineText(QStringLiteral(" ") + QString::fromStdString(info.rulePayload),
                                 [](QWidget* c) { return trackerCellStyle(c, false); }));
  return wrap;
}

}  // namespace quorvex::views
