// Where the profiles page's actions lead: the edit and extend pages, the
// rename dialog, the runtime preview and the custom profile editor (which
// views::openCustomProfile opens).
#pragma once

#include "app/common/task.h"
#include "app/models/profile.h"
#include "app/views/app_services.h"

#include <QVariant>

class QWidget;

namespace quorvex::pages {

void openProfileEdit(QWidget* context, const views::AppServices& services, const Profile& profile);
void openProfileRename(QWidget* context, const views::AppServices& services, const Profile& profile);
void openProfileExtend(QWidget* context, const views::AppServices& services, const Profile& profile);
// The read-only effective configuration of the profile.
QWidget* makePreviewProfileView(const views::AppServices& services, const Profile& profile);
Task<QVariant> pushPreviewProfile(QWidget* context, const views::AppServices& services, const Profile& profile);

}  // namespace quorvex::pages
