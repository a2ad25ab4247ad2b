// Whether anything of the toolkit (glass panes, press sparkles) has asked
// for an OpenGL context in this process. A context costs tens of megabytes
// of drivers and buffers, so it is made only once something is drawn by
// the GPU; tests read this to hold a window at rest to that.
#pragma once

namespace quorvex::ui {

bool gpuContextAsked();
// Called where a context is about to be made.
void noteGpuContextAsked();

}  // namespace quorvex::ui
