// The window's own frame on a real desktop: no decorations from the window
// manager, the app's header moves the window and maximises it on a double
// click, and a maximised window comes back maximised at the next start.
#pragma once

namespace quorvex::real_window {

class Stage;

void windowFrame(Stage& s);

}  // namespace quorvex::real_window
