// Entry of the app library, called by the runner once its window and
// platform plugins exist, before its event loop starts.
#include "app/main.h"

extern "C" __attribute__((visibility("default"))) int quorvex_app_main(const QuorvexAppEntry* entry) {
  return quorvex::appMain(entry);
}
