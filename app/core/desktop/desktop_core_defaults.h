// How the app starts its core: a fresh transport on the process's pipe name
// for every session, and per start the helper service when it answers ready
// (falling back to a direct start), else a direct start.
#pragma once

#include "app/core/desktop/desktop_core_lifecycle.h"

namespace quorvex {

DesktopCoreLifecycleOptions appDesktopCoreLifecycleOptions();

}  // namespace quorvex
