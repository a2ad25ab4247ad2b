/*
 * Shows an address as one line whose text and colour follow the hide-IP setting and the quality
 * cell of that address. Both watches and a change of the surroundings end in refresh(), which lets
 * the stateless ipTextLook() work out the look and then passes it to the label.
 */
#include "app/views/ip_quality_text.h"

#include "app/net/ip_quality_lookup.h"
#include "app/providers/state/ip_quality.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/ip_quality_labels.h"
#include "app/views/shared_visuals.h"

#include <QResizeEvent>

namespace quorvex::views {

IpTextLook ipTextLook(const std::string& ip, bool hidden, const std::optional<IpQuality>& quality,
                      const ui::TextStyle& base, const ui::ColorScheme& scheme) {
  IpTextLook look{hidden ? QStringLiteral("*****") : QString::fromStdString(ip), base};
  if (hidden) look.style = toJetBrainsMono(look.style);
  if (quality) {
    // The colour applies to the mask too: a hidden address judged risky shows its stars in the
    // error colour. Without a verdict the base colour stays.
    if (auto color = ipQualityLevelColor(ipQualityLevel(*quality), scheme)) look.style.color = color;
  }
  return look;
}

IpQualityText::IpQualityText(AppServices services, std::string ip, std::optional<ui::TextStyle> style, QWidget* parent)
    : SingleChildView(parent), services_(services), bindings_(services.cells), ip_(std::move(ip)), style_(std::move(style)) {
  label_ = new ui::StyledText(QString(), std::nullopt, 1, this);
  setChild(label_);
  labelStyle_ = new ui::DefaultTextStyle(label_, style_.value_or(ui::TextStyle{}));
  // Watching builds the verdict when it is not in memory.
  bindings_.onChange(state::ipQualityProvider(ip_), [this](const auto&) { refresh(); });
  bindings_.watchField(state::appSettingProvider, &AppSettingProps::hideIp, [this](bool) { refresh(); });
}


QString IpQualityText::text() const { return label_->text(); }

void IpQualityText::refresh() {
  const auto& state = services_.cells.read(state::ipQualityProvider(ip_));
  const bool hidden = services_.cells.read(state::appSettingProvider).hideIp;
  // The view's own style wins over the inherited one, and the quality colour, set later, wins over
  // both.
  const ui::TextStyle base = ui::DefaultTextStyle::of(this).merge(style_.value_or(ui::TextStyle{}));
  const IpTextLook look = ipTextLook(ip_, hidden, state.data, base, *ui::colorScheme(this));
  labelStyle_->setStyle(look.style);
  label_->setText(look.text);
  setToolTip(look.text);
  // The new text can have another width, so the layout around it has to measure again.
  updateGeometry();
}

void IpQualityText::dependenciesChanged() {
  refresh();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::views
