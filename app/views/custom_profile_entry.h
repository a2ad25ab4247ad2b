// How screens of any family open the custom profile editor: as a page
// (`isNew` right after the profile was made) or in a sheet of its own. The
// profiles family registers the editor in the route table as
// "custom-profile?id=N[&new=1]" when it registers its routes; until then
// nothing opens.
#pragma once

#include "app/views/app_services.h"

#include <cstdint>
#include <string>

class QWidget;

namespace quorvex::views {

inline constexpr const char* kCustomProfileRoute = "custom-profile";

std::string customProfileRoute(std::int64_t profileId, bool isNew);
void openCustomProfile(QWidget* context, const AppServices& services, std::int64_t profileId, bool isNew);
// False (and nothing opens) while the editor is not registered.
bool showCustomProfileSheet(QWidget* context, const AppServices& services, std::int64_t profileId);

}  // namespace quorvex::views
