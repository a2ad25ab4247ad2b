/*
 * Holds one process-wide flag that stays set once raised.
 */
#include "app/ui_toolkit/gpu_context.h"

namespace quorvex::ui {
namespace {

bool asked = false;

}  // namespace

bool gpuContextAsked() { return asked; }
void noteGpuContextAsked() { asked = true; }

}  // namespace quorvex::ui
