#include "helper/service/windows/helper_main.h"

namespace quorvex::helper {
extern const char* const builtInCoreDigest;
}

int main(int argc, char** argv) {
  return quorvex::helper::helperMain(quorvex::helper::processArguments(argc, argv), quorvex::helper::builtInCoreDigest);
}
