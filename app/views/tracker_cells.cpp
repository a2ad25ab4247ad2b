/*
 * Builds the one-line target and rule cells of a tracker row out of record views, and refreshes
 * them in place for another tracker. The builders leave out parts that have no data, so a cell's
 * shape depends on its tracker. The update functions assemble the same texts in the same order and
 * hand them to one shared check, which refuses a cell of another shape.
 */
#include "app/views/tracker_cells.h"

#include "app/features/records/tracker_info_model.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/record_views.h"

#include <vector>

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
  // The text is copied and the style callback captures nothing, so the cell keeps no reference to
  // info.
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

namespace {

// The texts of a cell's line parts, set in place when the cell has exactly
// those parts.
bool setLineTexts(QWidget* cell, const std::vector<QString>& texts, bool labelled) {
  auto* wrap = dynamic_cast<RecordWrap*>(cell);
  // Title plus port and title plus label both count two parts, so the casts below must tell them
  // apart.
  if (!wrap || wrap->count() != texts.size() + (labelled ? 1 : 0)) return false;
  std::vector<RecordLineText*> lines;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto* line = dynamic_cast<RecordLineText*>(wrap->at(i));
    if (!line) return false;
    lines.push_back(line);
  }
  // Last check before any text is written: a refused cell is left as it was.
  if (labelled && !dynamic_cast<RecordLabel*>(wrap->at(texts.size()))) return false;
  bool changed = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    changed = changed || lines[i]->text() != texts[i];
    lines[i]->setText(texts[i], false);
  }
  // One reflow serves all the lines, and unchanged texts cost none.
  if (changed) wrap->reflow();
  return true;
}

}  // namespace

// Only the number and kinds of parts are compared, so a two-text rule cell would also pass;
// callers must pass a target cell.
bool updateTrackerTargetText(QWidget* cell, const TrackerInfo& info) {
  std::vector<QString> texts{QString::fromStdString(trackerTitle(info))};
  if (!info.metadata.destinationPort.empty())
    texts.push_back(QStringLiteral(":") + QString::fromStdString(info.metadata.destinationPort));
  return setLineTexts(cell, texts, info.metadata.mitm);
}

bool updateTrackerRuleText(QWidget* cell, const TrackerInfo& info) {
  std::vector<QString> texts{QString::fromStdString(info.rule)};
  // The leading space belongs to the text and must match the one trackerRuleText adds.
  if (!info.rulePayload.empty()) texts.push_back(QStringLiteral(" ") + QString::fromStdString(info.rulePayload));
  return setLineTexts(cell, texts, false);
}

}  // namespace quorvex::views
