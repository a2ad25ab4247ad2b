// IpQualityText: an address on one line, coloured by its quality once the
// verdict is there ("Good" green, "Risky" red, "Normal" as it stands), and
// "*****" in the monospace face while "Hide IP" is on. Watching it keeps
// the address's verdict built.
#pragma once

#include "app/models/ip_info.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <optional>
#include <string>

namespace quorvex::ui {
class StyledText;
class DefaultTextStyle;
}  // namespace quorvex::ui

namespace quorvex::views {

// What the text shows: the text and its style over the given one.
struct IpTextLook {
  QString text;
  ui::TextStyle style;
};
IpTextLook ipTextLook(const std::string& ip, bool hidden, const std::optional<IpQuality>& quality,
                      const ui::TextStyle& base, const ui::ColorScheme& scheme);

class IpQualityText : public ui::SingleChildView {
 public:
  IpQualityText(AppServices services, std::string ip, std::optional<ui::TextStyle> style = std::nullopt,
                QWidget* parent = nullptr);
  QString text() const;
  ui::StyledText* label() const { return label_; }

 protected:
  void dependenciesChanged() override;

 private:
  void refresh();
  AppServices services_;
  CellBindings bindings_;
  std::string ip_;
  std::optional<ui::TextStyle> style_;
  ui::StyledText* label_;
  ui::DefaultTextStyle* labelStyle_;
};

}  // namespace quorvex::views
