#include "app/views/custom_profile_entry.h"

namespace quorvex::views {

namespace {

CustomProfileOpeners& installedOpeners() {
  static CustomProfileOpeners openers;
  return openers;
}

}  // namespace

void setCustomProfileOpeners(CustomProfileOpeners openers) { installedOpeners() = std::move(openers); }

void openCustomProfile(QWidget* context, const AppServices& services, std::int64_t profileId, bool isNew) {
  if (const auto& open = installedOpeners().page) open(context, services, profileId, isNew);
}

void showCustomProfileSheet(QWidget* context, const AppServices& services, std::int64_t profileId) {
  if (const auto& open = installedOpeners().sheet) open(context, services, profileId);
}

}  // namespace quorvex::views
