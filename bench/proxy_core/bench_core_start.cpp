// The core's cold start as the app sees it: from fork+exec of the core to its
// answer to the first call ("core.init") on the pipe, beside a fork+exec of
// a trivial program (until it has exited), interleaved in one run so that the
// machine's speed and load cancel out in the ratio of the medians.
//
// QV_BIN_DIR names the folder of QuorvexVimoCore.exe (default: this
// program's folder); QV_START_ROUNDS the repetitions (default 41).

#include "bench/support/socket_io.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quorvex::bench::recvExact;

// With QV_BIN_DIR unset, the core is looked up beside this program, whatever the working directory
// is.
std::string coreExecutable() {
  if (const char* dir = std::getenv("QV_BIN_DIR")) return std::string(dir) + "/QuorvexVimoCore.exe";
  char self[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the length n. For
  // /opt/b/bench the cut at the last slash leaves /opt/b.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) throw std::runtime_error("cannot find this program's folder");
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/')) + "/QuorvexVimoCore.exe";
}

// Only the parent returns from here, and the caller has to reap the child. A failed exec does not
// throw: the child exits with 127, which coreFirstAnswerMs notices only because nobody connects.
// _exit keeps the child from flushing stdio buffers and running exit handlers copied from the
// parent. A null arg ends the argument list early, so the program gets just its own name.
pid_t spawn(const char* exe, const char* arg) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::execl(exe, exe, arg, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// A frame is the length of the text in four bytes, lowest first, then the text: 300 bytes go out
// behind 44, 1, 0, 0. MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that
// would end the benchmark.
void writeFrame(int fd, const std::string& text) {
  const auto n = static_cast<uint32_t>(text.size());
  std::string frame = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
  frame += text;
  if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
    throw std::runtime_error("send failed");
  }
}

std::string readFrame(int fd) {
  unsigned char header[4];
  if (!recvExact(fd, reinterpret_cast<char*>(header), 4)) throw std::runtime_error("the core closed the pipe");
  // The top byte is widened before its shift, because 128 or more moved up 24 bits does not fit a
  // signed int.
  const uint32_t n = header[0] | (header[1] << 8) | (header[2] << 16) | (uint32_t(header[3]) << 24);
  std::string text(n, '\0');
  if (!recvExact(fd, text.data(), n)) throw std::runtime_error("the core closed the pipe");
  return text;
}

// Works on its own copy, so the caller's order stays. The list must not be empty, and an even
// count gives the upper of the two middle values: of four, the one at index 2.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A folder for the pipe and the core's home, removed at the end.
struct Scratch {
  std::string dir;
  Scratch() {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/qv-start-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = tmpl;
  }
  ~Scratch() {
    const std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
};

double forkExecMs() {
  const auto start = Clock::now();
  const pid_t pid = spawn("/bin/true", nullptr);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Plays the app's side for one core: listens, starts the core with the socket's path, sends
// core.init and times the reply. The round number keeps the socket paths apart, while the home
// folder is the same in all rounds, so whatever the warm-up leaves there is found by the later
// ones.
double coreFirstAnswerMs(const std::string& exe, const std::string& dir, int round) {
  const std::string socketPath = dir + "/p" + std::to_string(round);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  // Listening comes before the fork, so the core can connect as soon as it is up; the backlog
  // holds its connection until accept.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0) {
    throw std::runtime_error("cannot listen on " + socketPath);
  }
  const std::string home = dir + "/home";
  // The path goes into the JSON unescaped, which works as long as the folder's name holds no quote
  // or backslash.
  const std::string init =
      R"({"id":"1","method":"core.init","arguments":{"home-dir":")" + home + R"(","version":1}})";

  const auto start = Clock::now();
  const pid_t pid = spawn(exe.c_str(), socketPath.c_str());
  pollfd ready{listener, POLLIN, 0};
  const int pipe = ::poll(&ready, 1, 10000) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (pipe < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(listener);
    throw std::runtime_error("the core did not connect within 10 s: " + exe);
  }
  writeFrame(pipe, init);
  const std::string reply = readFrame(pipe);
  // The clock stops before the reply is checked, so neither the check nor the core's shutdown
  // counts.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  if (reply.find("\"result\"") == std::string::npos) throw std::runtime_error("core.init failed: " + reply);
  ::close(pipe);  // the core ends when its app closes the pipe
  ::close(listener);
  // This wait has no timeout and must follow the close above: with the pipe still open the core
  // would keep running.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::unlink(socketPath.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the core did not end cleanly");
  return ms;
}

void BM_CoreStartVsForkExec(benchmark::State& state) {
  const std::string exe = coreExecutable();
  const char* roundsText = std::getenv("QV_START_ROUNDS");
  // Text that is no number reads as 0 and so gives 3 rounds, which also keeps the medians from an
  // empty list.
  const int rounds = std::max(3, roundsText ? std::atoi(roundsText) : 41);
  Scratch scratch;
  // The try block is the loop's whole body: one failed round drops the medians and marks the
  // benchmark as failed with that message.
  for (auto _ : state) try {
    std::vector<double> anchor, core;
    coreFirstAnswerMs(exe, scratch.dir, -1);  // warms the page cache for both
    forkExecMs();
    for (int r = 0; r < rounds; ++r) {
      anchor.push_back(forkExecMs());
      core.push_back(coreFirstAnswerMs(exe, scratch.dir, r));
    }
    const double a = median(anchor), c = median(core);
    state.counters["fork_exec_ms"] = a;
    state.counters["core_first_answer_ms"] = c;
    // A fork+exec of 0.5 ms and a first answer of 0.9 ms give 1.8.
    state.counters["x_fork_exec"] = c / a;  // goal: at most 2
    state.counters["rounds"] = rounds;
    std::fprintf(stderr, "median of %d: fork+exec %.3f ms, core to its first answer %.3f ms, ratio %.2f\n", rounds,
                 a, c, c / a);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
// One iteration is enough, since the body repeats the measurement itself and reports through the
// counters.
BENCHMARK(BM_CoreStartVsForkExec)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
