// The rename dialog of a profile, shared by the profile card and the
// custom profile editor.
#pragma once

#include "app/common/task.h"
#include "app/models/profile.h"
#include "app/views/app_services.h"

class QWidget;

namespace quorvex::views {

// Asks for a new label and stores it; an unchanged label writes nothing.
// The label is written over the profile as stored when the dialog closes.
Task<void> renameProfile(QWidget* context, AppServices services, Profile profile, bool selectAll = false);

}  // namespace quorvex::views
