// An app library whose entry does nothing: the runner's own start-up cost.
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int quorvex_app_main(const void*) {
  std::printf("[APP] bare entry\n");
  std::fflush(stdout);
  return 0;
}
