// Quick edit in the code editor: a writable page without Save whose leave
// goes through the quick-edit session (apply, or ask to discard).
#pragma once

#include "app/views/app_services.h"
#include "app/views/forms/quick_edit.h"

#include <QString>

#include <memory>

class QWidget;

namespace quorvex {

QWidget* quickEditEditorPage(const views::AppServices& services, QString title,
                             std::shared_ptr<views::QuickEditSession> session);

}  // namespace quorvex
