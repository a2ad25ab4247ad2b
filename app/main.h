// The app's entry behind the exported "quorvex_app_main": installs the
// preferences store, the secret protection, the window and tray
// controllers, then runs the start-up on the event loop. A failure of the
// start-up leaves the window showing the error instead of the app.
#pragma once

#include "host_api/host_api.h"

#include <exception>
#include <string>

namespace quorvex {

// Called once by the exported entry; 0 unless the entry arguments are unusable.
int appMain(const QuorvexAppEntry* entry);

// The last start-up failure, empty while none happened.
const std::string& initFailure();

}  // namespace quorvex
