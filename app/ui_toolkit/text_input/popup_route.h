// The popup services the text menu uses (routes, popup menu, edit menu)
// are the popups library's. (The page-activity flag is the navigator's own,
// in navigator/deferred_push.h.)
#pragma once

#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
