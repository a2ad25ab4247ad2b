// Under AddressSanitizer: the OpenGL driver that a context loaded stays
// mapped to the end of the process.
#pragma once

namespace quorvex::ui {

// Call after a GL context was made. Mesa's driver keeps a few allocations
// to its end and is unloaded when the display closes, after which the leak
// report can no longer name it (and no suppression can match it); kept
// mapped, its leaks are told as the driver's. Does nothing in other builds.
void keepGlDriverMapped();

}  // namespace quorvex::ui
