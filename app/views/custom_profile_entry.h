// How screens of any family open the custom profile editor: as a page
// (`isNew` right after the profile was made) or in a sheet of its own. The
// profiles family installs the editor when it registers its routes; until
// then nothing opens.
#pragma once

#include "app/views/app_services.h"

#include <cstdint>
#include <functional>

class QWidget;

namespace quorvex::views {

struct CustomProfileOpeners {
  std::function<void(QWidget* context, const AppServices& services, std::int64_t profileId, bool isNew)> page;
  std::function<void(QWidget* context, const AppServices& services, std::int64_t profileId)> sheet;
};

void setCustomProfileOpeners(CustomProfileOpeners openers);
void openCustomProfile(QWidget* context, const AppServices& services, std::int64_t profileId, bool isNew);
void showCustomProfileSheet(QWidget* context, const AppServices& services, std::int64_t profileId);

}  // namespace quorvex::views
