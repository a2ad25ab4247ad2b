// Entry of the app library, called by the runner once its engine and window exist.
#include <QString>
#include <QWidget>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int quorvex_app_main(QWidget* window, int argc, const char* const* argv) {
  (void)window;
  std::printf("[APP] entry with %d argument(s)\n", argc);
  for (int i = 0; i < argc; ++i) std::printf("[APP]   %s\n", argv[i]);
  std::fflush(stdout);
  return 0;
}
