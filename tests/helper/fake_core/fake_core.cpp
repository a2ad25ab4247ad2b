// A stand-in core for the helper tests: its behaviour comes from
// QV_FAKE_CORE_MODE, since the helper passes it only the pipe address.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
void say(const std::string& text) {
  const ssize_t n = ::write(2, text.data(), text.size());
  (void)n;
}
}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("QV_FAKE_CORE_MODE");
  const std::string mode = env ? env : "sleep";
  const std::string address = argc > 1 ? argv[1] : "";
  if (mode == "lines") {
    say("a\r\nb\n\nmiddle\rkept\nlast");
    return 2;
  }
  if (mode == "badutf8") {
    say("good\nbad \xff\xfe line\nafter\n");
    return 0;
  }
  if (mode == "spawn") {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0; i < 600; ++i) ::usleep(100000);
      return 0;
    }
    say("child " + std::to_string(child) + "\n");
  } else if (mode == "quiet") {
    ::close(2);
  } else {
    say("core started " + address + " argc " + std::to_string(argc) + "\n");
  }
  // Bounded, so a leak cannot outlive the test run by much.
  for (int i = 0; i < 600; ++i) ::usleep(100000);
  return 0;
}
