/*
 * Answers the app's method calls around a proxy engine: handle() turns a method name and JSON
 * arguments into one reply through dispatch(), which picks the member that does the work. A set-up
 * builds a Running state with prepare(), swaps it in under mutex_, and pushEngineConfig() turns it
 * into a snapshot for the engine; selections, settings and provider loads change that same state
 * and push again. Downloads run on worker threads and periodic work starts from a timer thread,
 * with generation_ and revision telling a finished download that it was overtaken. core.init must
 * precede the config, profile, provider, rule-set and geo calls.
 */
#include "proxy_core/core_service.h"

#include "proxy_core/age_decrypt.h"
#include "proxy_core/config_model.h"
#include "proxy_core/core_error.h"
#include "proxy_core/http_fetch.h"
#include "proxy_core/mitm_capture.h"
#include "proxy_core/rule_set.h"
#include "proxy_core/share_link.h"
#include "proxy_core/text_codec.h"

// Must stand before pcre2.h is included: the header picks its function and type names by this
// width. With 8, patterns and subjects are byte strings and the offsets PCRE2 reports count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <malloc.h>
#include <pcre2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace quorvex::core {

namespace fs = std::filesystem;

namespace {

// Hands back the same reference, so a caller can check and use the arguments in one expression.
// The requireText and requireArray helpers start here because find() on a non-object would not
// give a usable answer.
const Json& requireObject(const Json& args) {
  if (!args.is_object()) throw invalidArguments("The arguments must be an object");
  return args;
}

// A missing key, a null and a non-text value all fail with the same message. Empty text fails too
// unless the caller allows it; methods where empty has a meaning of its own, such as clearing a
// pin, pass true.
std::string requireText(const Json& args, const char* key, bool allowEmpty = false) {
  requireObject(args);
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) throw invalidArguments(std::string("\"") + key + "\" must be a text");
  if (!allowEmpty && it->get<std::string>().empty()) throw invalidArguments(std::string("\"") + key + "\" is empty");
  return it->get<std::string>();
}

// The result points into args, so it may be used only as long as the caller's arguments live. An
// empty list is accepted.
const Json& requireArray(const Json& args, const char* key) {
  requireObject(args);
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) throw invalidArguments(std::string("\"") + key + "\" must be a list");
  return *it;
}

// Formats in UTC through gmtime_r, which writes to the local tm and so can run on several threads
// at once. For example 1700000000123 ms splits into 1700000000 s and 123 ms and gives
// "2023-11-14T22:13:20.123Z".
std::string isoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// Unlike isoTime this is the machine's local time without a zone mark; it is used for the log
// events sent to the app.
std::string localTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// "upload=1; download=2; total=3; expire=4" -> the core's capitalised form.
Json subscriptionInfoOf(const std::string& header) {
  // The zeros stand for fields the header leaves out, so "upload=1; total=3" gives Upload 1,
  // Download 0, Total 3, Expire 0.
  Json info = {{"Upload", 0}, {"Download", 0}, {"Total", 0}, {"Expire", 0}};
  std::stringstream in(header);
  std::string part;
  bool any = false;
  while (std::getline(in, part, ';')) {
    auto eq = part.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(part.substr(0, eq));
    std::string value = trim(part.substr(eq + 1));
    static const std::map<std::string, std::string> keys = {
        {"upload", "Upload"}, {"download", "Download"}, {"total", "Total"}, {"expire", "Expire"}};
    auto k = keys.find(key);
    if (k == keys.end()) continue;
    try {
      // Read as a double first, so "1e9" or "12.0" count as numbers too. Text that stod refuses
      // throws, and the field then keeps its 0 without spoiling the others.
      info[k->second] = static_cast<long long>(std::stod(value));
      any = true;
    } catch (...) {
    }
  }
  // Null, and not four zeros, when no known field could be read, so that an unusable header can be
  // told from an account that has used nothing.
  return any ? info : Json(nullptr);
}

// Searches anywhere in the subject; a pattern has to anchor itself to match the whole name. A
// pattern that does not compile counts as no match, so as "filter" it keeps no proxy and as
// "exclude-filter" it drops none. The flags equal those in filterValidate, so both accept the same
// patterns.
bool matches(const std::string& pattern, const std::string& subject) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                                 &code, &offset, nullptr);
  if (re == nullptr) return false;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
  int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
  pcre2_match_data_free(md);
  pcre2_code_free(re);
  // pcre2_match returns a negative code for no match and for errors alike; zero or more means a
  // match was found.
  return rc >= 0;
}

// Needs an object. A key that is there with another type, such as a number, gives the fallback
// just like a missing key.
std::string textOr(const Json& obj, const char* key, const std::string& fallback = "") {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Makes a provider name usable as a single path component. Each byte outside the list becomes "_",
// separators included, so "a/b c" gives "a_b_c".
std::string safeName(const std::string& name) {
  std::string out;
  // The unsigned char matters: isalnum has undefined behaviour for negative values, which the
  // bytes of non-ASCII names would be where char is signed.
  for (unsigned char c : name) out.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_');
  // Without the prefix an empty name, "." or ".." would name the folder itself or its parent; ".."
  // becomes "_..".
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

// What a refusal of a provider without its file tells beyond the text: the
// app words it for the user, who knows the provider by its name.
Json missingProviderFile(const char* kind, const std::string& name) {
  return Json{{"reason", "provider_file_missing"}, {"kind", kind}, {"provider", name}};
}

// Several spellings share one written form, so comparing the written texts treats "geo-ip" and
// "geoip" as one kind. Keys are lower case; a caller with user text must lower it first, as
// geoUpdate does.
const std::map<std::string, std::pair<std::string, std::string>>& geoKinds() {
  // accepted text -> (written text, file name in the home folder)
  static const std::map<std::string, std::pair<std::string, std::string>> kinds = {
      {"mmdb", {"mmdb", "GEOIP.metadb"}},   {"asn", {"asn", "ASN.mmdb"}},
      {"geoip", {"geoip", "GEOIP.dat"}},    {"geo-ip", {"geoip", "GEOIP.dat"}},
      {"geosite", {"geosite", "GEOSITE.dat"}}, {"geo-site", {"geosite", "GEOSITE.dat"}}};
  return kinds;
}

// "64 MB", "512 KB", "300 bytes".
std::string byteSizeText(size_t bytes) {
  // A unit is used only when it divides evenly, so the text is never rounded: 67108864 gives "64
  // MB", 1572864 gives "1536 KB" and 1500 gives "1500 bytes".
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

CoreService::CoreService(CoreServiceOptions options, EventSink events)
    : options_(std::move(options)), events_(std::move(events)) {
  // Both callbacks hold this, so the engine must not outlive the service; the destructor therefore
  // resets it itself, after the threads that use it have ended.
  engine_ = std::make_unique<ProxyEngine>([this](const std::string& type, const Json& data) { emit(type, data); },
                                          [this](const std::string& level, const std::string& text) { log(level, text); });
}

void CoreService::startTimers() {
  // call_once lets each set-up ask for the timer thread while only the first one starts it. A
  // service that never gets a configuration has no such thread.
  std::call_once(timerStarted_, [this] { timerThread_ = std::thread([this] { timerLoop(); }); });
}

CoreService::~CoreService() {
  // The order of the shutdown matters. This flag comes first because HTTP downloads poll it as
  // their cancel flag and health checks read it between proxies; without it the joins below could
  // wait for whole downloads.
  stopping_ = true;  // running downloads give up
  {
    std::lock_guard lock(timerMutex_);
    // Set under timerMutex_, so the timer thread cannot test its condition, miss the change and
    // then go to sleep past the notify.
    timerStop_ = true;
  }
  timerWake_.notify_all();
  // The timer thread starts workers, so it has to end before the worker list is taken; otherwise a
  // worker could be added after the swap and never be joined.
  if (timerThread_.joinable()) timerThread_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard lock(workersMutex_);
    // Swapped out so that the joins run without workersMutex_ held.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.thread.join();
  // Last, because workers call into the engine until they are joined.
  engine_.reset();
}

// Runs the job on a thread of its own and keeps the handle until a later call or the destructor
// joins it. A job must catch its own exceptions, since one that leaves a std::thread ends the
// process.
void CoreService::startWorker(std::function<void()> job) {
  // Shared by the thread and its list entry, so the flag stays valid when the vector moves its
  // entries or erases one.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(workersMutex_);
  // Finished workers are joined here, so the list stays short.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      // Joining under the lock hardly waits: the flag is the last thing the thread sets before it
      // returns.
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  workers_.push_back(Worker{std::thread([job = std::move(job), done] {
                              job();
                              done->store(true);
                            }),
                            done});
}


// Polls every 10 ms and returns quietly when the limit runs out, so a return does not prove the
// jobs are done. It counts provider downloads started in the background; health checks do not
// raise backgroundJobs_.
void CoreService::waitForBackground(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (backgroundJobs_ > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Names the methods whose work can wait on the network. The texts must match those in dispatch();
// a renamed method would silently stop counting as slow.
bool CoreService::isSlowMethod(const std::string& method) {
  return method == "provider.update" || method == "geo.update" || method == "ruleSet.compile" ||
         method == "proxy.testDelay" || method == "probe.outboundIp" || method == "probe.services" ||
         method == "route.check";
}

// Gives an object with either "result" or "error". A CoreError keeps its own code; any other
// std::exception, such as a JSON type error, becomes "internal_error", so callers of handle() see
// no throw from either.
Json CoreService::handle(const std::string& method, const Json& arguments) {
  try {
    Json result = dispatch(method, arguments);
    return Json{{"result", result}};
  } catch (const CoreError& e) {
    Json error = {{"code", e.code()}, {"message", e.what()}};
    // "details" is left out when there are none, so the app can test for the key instead of for
    // null.
    if (!e.details().is_null()) error["details"] = e.details();
    return Json{{"error", error}};
  } catch (const std::exception& e) {
    return Json{{"error", {{"code", "internal_error"}, {"message", std::string("Core failed: ") + e.what()}}}};
  }
}

// A chain of comparisons in which order counts: exact names under a prefix must come before the
// check for that prefix, and the initialisation gate stands before the methods that need the home
// folder.
Json CoreService::dispatch(const std::string& m, const Json& a) {
  if (m == "core.init") return coreInit(a);
  if (m == "core.initialized") {
    std::lock_guard lock(mutex_);
    return initialized_;
  }
  if (m == "core.gc") {
    // Asks glibc to give free heap pages back to the system; it frees nothing that is still in
    // use.
    malloc_trim(0);
    return nullptr;
  }
  if (m == "core.memory") return coreMemory();
  if (m == "core.crash") {
    // Only raises a flag and answers as usual; the crash does not happen inside this call.
    crashRequested_ = true;
    return nullptr;
  }
  // Capture covers the plain-HTTP exchanges this core carries; it does not
  // intercept TLS, so certificates and scripts stay unsupported.
  if (m == "mitm.exchanges") return engine_->capture().exchanges(requireText(a, "id"));
  if (m == "mitm.exchange" || m == "mitm.body") {
    // contains() runs before a["id"] because operator[] on a const object requires the key to
    // exist.
    if (!a.is_object() || !a.contains("id") || !a["id"].is_number_integer()) {
      throw invalidArguments("\"id\" must be a whole number");
    }
    const long long id = a["id"].get<long long>();
    if (m == "mitm.exchange") return engine_->capture().exchange(id);
    return engine_->capture().body(id, a.contains("response") && a["response"] == true);
  }
  // Comes after the three capture methods above, which would otherwise be refused along with the
  // rest of the prefix.
  if (m.rfind("mitm.", 0) == 0) {
    throw CoreError("unsupported", "MITM is not available in this core build (" + m + ")");
  }
  // Everything below works on files of the home folder.
  {
    // The lock covers only the check. It must be gone before the handlers run, as they take mutex_
    // themselves.
    std::lock_guard lock(mutex_);
    static const std::set<std::string> withoutHome = {"shareLink.encode", "shareLink.decode", "filter.validate",
                                                      "proxy.validate", "log.start", "log.stop"};
    if (!initialized_ && withoutHome.count(m) == 0 && m != "message") {
      static const std::set<std::string> known = {
          "config.setup", "config.update", "config.validate", "config.decrypt", "config.read", "profile.base",
          "profile.outbounds", "profile.build", "profile.clearEffect", "proxy.list", "proxy.select",
          "proxy.definition", "proxy.convert", "provider.list", "provider.get", "provider.update",
          "provider.sideLoad", "ruleSet.dump", "ruleSet.compile", "geo.update", "dns.clearCache",
          "network.changed"};
      // Only names in the list get this error. An unknown name falls through to "unknown_method"
      // at the end, and traffic, connection, listener, route and probe calls work without a home
      // folder.
      if (known.count(m) != 0) throw CoreError("not_initialized", "The core has not been initialised (" + m + ")");
    }
  }
  if (m == "config.setup") return configSetup(a);
  if (m == "config.update") return configUpdate(a);
  if (m == "config.validate") return configValidate(a);
  if (m == "config.decrypt") return configDecrypt(a);
  if (m == "config.read") return configRead(a);
  if (m == "profile.base") return profileBase(a);
  if (m == "profile.outbounds") return profileOutbounds(a);
  if (m == "profile.build") return profileBuild(a);
  if (m == "profile.clearEffect") return profileClearEffect(a);
  if (m == "proxy.list") return proxyList();
  if (m == "proxy.select") return proxySelect(a);
  if (m == "proxy.definition") return proxyDefinition(a);
  if (m == "proxy.validate") return proxyValidate(a);
  if (m == "proxy.convert") return proxyConvert(a);
  if (m == "shareLink.encode") return shareLinkEncode(a);
  if (m == "shareLink.decode") return shareLinkDecode(a);
  if (m == "filter.validate") return filterValidate(a);
  if (m == "provider.list") return providerList();
  if (m == "provider.get") return providerGet(a);
  if (m == "provider.update") return providerUpdate(a);
  if (m == "provider.sideLoad") return providerSideLoad(a);
  if (m == "ruleSet.compile") return ruleSetCompile(a);
  if (m == "ruleSet.dump") return ruleSetDump(a);
  if (m == "geo.update") return geoUpdate(a);
  if (m == "dns.clearCache") {
    engine_->clearDnsCache();
    log("debug", "DNS cache cleared");
    return nullptr;
  }
  if (m == "proxy.testDelay") return proxyTestDelay(a);
  // rfind with position 0 can match only at the start, so this is a prefix test. The member then
  // answers "unknown_method" itself for names under the prefix it does not have.
  if (m.rfind("traffic.", 0) == 0) return trafficMethod(m, a);
  if (m.rfind("connection.", 0) == 0 || m.rfind("listener.", 0) == 0) return connectionMethod(m, a);
  if (m == "route.watch" || m == "route.check" || m == "probe.outboundIp" || m == "probe.services") {
    return routeOrProbe(m, a);
  }
  if (m == "network.changed") {
    log("info", "Network changed");
    return nullptr;
  }
  if (m == "log.start") {
    logging_ = true;
    return nullptr;
  }
  if (m == "log.stop") {
    logging_ = false;
    return nullptr;
  }
  throw CoreError("unknown_method", "Unknown core method: " + m);
}

// ---------------------------------------------------------------- helpers

fs::path CoreService::home() const {
  // Returns a copy made under the lock. Since it takes mutex_, neither it nor its users
  // allowedPath, shownPath, readFileAt and spill belong inside a section that already holds
  // mutex_.
  std::lock_guard lock(mutex_);
  return home_;
}

// Turns a path from the app into the one to open, with relative paths counted from the home
// folder. Callers must use the returned path and not their own text, because in a confined core
// the result has its links resolved.
fs::path CoreService::allowedPath(const std::string& text) const {
  if (text.empty()) throw invalidArguments("The path is empty");
  fs::path p(text);
  const fs::path h = home();
  if (p.is_relative()) {
    if (h.empty()) throw invalidArguments("Relative path before core.init: " + text);
    p = h / p;
  }
  // Folds "." and ".." by text alone, so "providers/../a.yaml" becomes "<home>/a.yaml" before the
  // comparison.
  p = p.lexically_normal();
  if (options_.confined) {
    std::error_code ec;
    // The weak form resolves links in the part that exists and keeps the rest, so a file that is
    // about to be created can be checked as well.
    fs::path real = fs::weakly_canonical(p, ec);
    fs::path realHome = fs::weakly_canonical(h, ec);
    // Compares component by component: the path is inside when all components of the home folder
    // were matched. With home "/data/core", "/data/core/a" passes while "/data/core2/a" fails,
    // which a plain text prefix would let through.
    auto [hEnd, pIt] = std::mismatch(realHome.begin(), realHome.end(), real.begin(), real.end());
    if (h.empty() || ec || hEnd != realHome.end()) {
      throw CoreError("path_denied", "The core may only open files inside its home folder: " + text);
    }
    return real;
  }
  return p;
}

std::string CoreService::shownPath(const fs::path& p) const {
  // Messages travel to the app's screens: a file of the home folder is named
  // from there, not by the machine's absolute path.
  const fs::path h = home();
  if (!h.empty()) {
    const fs::path rel = p.lexically_normal().lexically_relative(h.lexically_normal());
    // With home "/data/core", "/data/core/providers/a.yaml" is shown as "providers/a.yaml". A path
    // outside gives a relative form that begins with "..", and is then shown in full.
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  }
  return p.string();
}

std::string CoreService::readFileAt(const std::string& path, size_t limit) const {
  // A FIFO or a device named by the app (or linked from inside the home
  // folder) would block open() or read without end: refused by its kind,
  // before and after opening, named as the app knows it.
  const fs::path h = home();
  // Kept only for messages and the first kind check; it does not have links resolved, so errors
  // use the name the app gave. The file itself is opened through allowedPath below.
  fs::path named = fs::path(path).is_relative() && !h.empty() ? h / path : fs::path(path);
  named = named.lexically_normal();
  const auto notRegular = [&] { return CoreError("file_error", "Not a regular file: " + shownPath(named)); };
  struct stat st {};
  // The last condition holds only for files under the home folder. For others nothing is said
  // about their kind here, and a confined core answers "path_denied" from allowedPath instead.
  if (::stat(named.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && shownPath(named) != named.string()) throw notRegular();
  const fs::path p = allowedPath(path);
  // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO; for regular files
  // it changes nothing. O_NOCTTY keeps a terminal from becoming the process's controlling one.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw CoreError("file_error", "Unable to open " + shownPath(p));
  // Closes the descriptor on every way out, including the throws in the read loop.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Repeated on the open descriptor, because the path could name something else by the time it was
  // opened; what is tested here is what gets read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw notRegular();
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that interrupts the read is not an error; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CoreError("file_error", "Unable to read " + shownPath(p));
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // Tested after each block, so at most one 64 KiB buffer more than the limit is held. A file of
    // exactly the limit is accepted. The size is measured while reading, which also covers a file
    // that grows meanwhile.
    if (data.size() > limit)
      throw CoreError("file_error", "File is too large (over " + byteSizeText(limit) + "): " + shownPath(p));
  }
  return data;
}

Json CoreService::loadConfigFile(const std::string& path) const {
  Json doc = yamlToJson(readFileAt(path));
  // An empty document parses to null and is taken as an empty configuration. A list or plain value
  // gets the code "config_invalid", which configValidate reports as a problem instead of an error.
  if (doc.is_null()) return Json::object();
  if (!doc.is_object()) throw CoreError("config_invalid", "The configuration is not a mapping: " + path);
  return doc;
}

// Writes a large reply to a fresh file and returns its path, so that the content itself does not
// travel in the reply.
std::string CoreService::spill(const std::string& content, const std::string& extension) const {
  const fs::path dir = home() / "responses";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A confined core must not follow a planted link out of its home; the
  // reply still names the folder as the app knows it.
  allowedPath(dir.string());
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path file = dir / (randomHex(16) + extension);
    // O_EXCL refuses a name that already exists, links included, so a reply never lands in a file
    // of someone else. Mode 0600 lets only the owner read it, as configurations can hold
    // passwords.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A name clash or a folder that cannot be written both land here; after eight new random names
    // the call gives up.
    if (fd < 0) continue;
    size_t done = 0;
    while (done < content.size()) {
      // write() may take fewer bytes than asked for, so the loop continues from where it stopped.
      // On failure the half-written file is removed before the throw.
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) {
        ::close(fd);
        ::unlink(file.c_str());
        throw CoreError("spill_failed", "Unable to write a reply file");
      }
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    return file.string();
  }
  throw CoreError("spill_failed", "Unable to create a reply file in " + dir.string());
}

void CoreService::writeAtomically(const fs::path& target, const std::string& content) const {
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The temporary file lies in the target's own folder, so the rename stays within one file system
  // and replaces the target in one step. Readers see the old content or the new, not a part of it.
  // The random piece keeps two writers of one target apart.
  const fs::path tmp = target.string() + "." + randomHex(6) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushed before the test, since an error such as a full disk may show only when the buffer is
    // written out. Up to here the old target is untouched.
    out.flush();
    if (!out) {
      fs::remove(tmp, ec);
      throw CoreError("file_error", "Unable to write " + target.string());
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw CoreError("file_error", "Unable to replace " + target.string());
  }
}

void CoreService::emit(const std::string& type, const Json& data) {
  // The sink takes a list of events, so a single one is sent as a list of one. It may be entered
  // while mutex_ is held, because pushEngineConfig can log under its callers' lock.
  if (events_) events_(Json::array({Json{{"type", type}, {"data", data}}}));
}

void CoreService::log(const std::string& level, const std::string& text) {
  // One write per line: the app logs what each read brings as one entry, and
  // other threads log too.
  const std::string line = "[" + level + "] " + text + "\n";
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
  // The line on stderr is written in any case; the event goes out only between log.start and
  // log.stop.
  if (logging_) emit("log", Json{{"LogLevel", level}, {"Payload", text}, {"dateTime", localTime()}});
}

// ---------------------------------------------------------------- core.*

Json CoreService::coreInit(const Json& args) {
  const std::string dir = requireText(args, "home-dir");
  // Relative paths of later calls are counted from this folder, so it must not itself depend on
  // the working directory.
  if (!fs::path(dir).is_absolute()) throw invalidArguments("\"home-dir\" must be an absolute path");
  long long version = 0;
  if (args.contains("version") && args["version"].is_number()) version = args["version"].get<long long>();
  std::error_code ec;
  // Creates the home folder and its reply folder in one go; an existing folder is not an error.
  fs::create_directories(fs::path(dir) / "responses", ec);
  if (ec) throw CoreError("file_error", "Unable to create the home folder " + dir + ": " + ec.message());
  {
    std::lock_guard lock(mutex_);
    // Home and flag change under one lock, so no call sees initialized_ true with the old folder.
    // A second core.init moves the home folder, while a running configuration keeps the provider
    // paths it resolved before.
    home_ = fs::path(dir).lexically_normal().string();
    version_ = version;
    initialized_ = true;
  }
  log("info", "Core initialised");
  return nullptr;
}

Json CoreService::coreMemory() {
  long pages = 0, residentPages = 0;
  // statm counts in pages, the second number being the resident ones: 5000 pages of 4096 bytes
  // give an rss of 20480000. If the file cannot be read, rss is 0.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &residentPages) != 2) residentPages = 0;
    std::fclose(f);
  }
  struct mallinfo2 mi = mallinfo2();
  const long long page = sysconf(_SC_PAGESIZE);
  const long long rss = residentPages * page;
  // Heap blocks in use plus the blocks malloc mapped on their own, which uordblks does not
  // include.
  const long long inuse = static_cast<long long>(mi.uordblks + mi.hblkhd);
  const long long idle = static_cast<long long>(mi.fordblks);
  return Json{{"rss", rss},
              {"heap-inuse", inuse},
              {"heap-idle", idle},
              {"stack-inuse", 0},
              {"runtime-other", std::max<long long>(0, rss - inuse)}};
}

// ---------------------------------------------------------------- config.*

Json CoreService::composeConfig(const Json& base) const {
  // Reads the file at "path" and lays the YAML text of "overlay" over it. Shared by the set-up and
  // profileBuild, so both see the same merged configuration; it does not check the result.
  requireObject(base);
  Json config = loadConfigFile(requireText(base, "path"));
  std::string overlayText = base.contains("overlay") && base["overlay"].is_string() ? base["overlay"].get<std::string>() : "";
  // Blank text means no overlay and skips the parser.
  if (!trim(overlayText).empty()) {
    Json overlay;
    try {
      overlay = yamlToJson(overlayText);
    } catch (const CoreError& e) {
      // The code changes to "config_rejected" and the text names the overlay, so that the user
      // does not look for the error in the profile file.
      throw CoreError("config_rejected", std::string("The overlay is not valid YAML: ") + e.what());
    }
    if (!overlay.is_null() && !overlay.is_object()) throw CoreError("config_rejected", "The overlay is not a mapping");
    config = mergeOverlay(config, overlay);
  }
  return config;
}

// Parses, checks and filters the proxies into p alone; the service state is not touched, so
// callers can work on a copy and drop it on failure. An empty result is no error here: downloads
// and side-loads test for it themselves.
void CoreService::loadProviderPayload(Provider& p, const std::string& content) const {
  Json proxies = parseProviderProxies(content);
  Json kept = Json::array();
  const std::string filter = textOr(p.definition, "filter");
  const std::string exclude = textOr(p.definition, "exclude-filter");
  for (const auto& proxy : proxies) {
    // Faulty proxies are dropped one by one rather than failing the provider. The check must come
    // before the name is read, because only a proxy without a problem is relied on to have one.
    if (proxyProblem(proxy)) continue;
    const std::string name = proxy["name"].get<std::string>();
    if (!filter.empty() && !matches(filter, name)) continue;
    if (!exclude.empty() && matches(exclude, name)) continue;
    kept.push_back(proxy);
  }
  p.proxies = kept;
  p.loaded = true;
}

void CoreService::loadRulePayload(Provider& p, const std::string& content) const {
  RuleSet set = readRuleSet(content);
  p.ruleCount = set.entries.size();
  // A "behavior" in the provider's definition wins over the one found in the data.
  p.ruleBehavior = textOr(p.definition, "behavior", set.behavior);
  // Moved only after size() was read above; the count would otherwise come from an emptied list.
  // loaded is set last, so a throw leaves it false.
  p.ruleEntries = std::move(set.entries);
  p.loaded = true;
}

CoreService::Running CoreService::prepare(const Json& config, const Json& selectedMap,
                                         const std::string& cacheKey) const {
  // Builds the whole Running state from a configuration, provider files included, and changes
  // nothing on the service, which lets configValidate use it as a dry run. It throws on the first
  // thing that keeps the configuration from running. The checks of configProblem come first since
  // the code below relies on the shapes they accept.
  if (auto problem = configProblem(config)) throw CoreError("config_rejected", *problem);
  Running r;
  r.config = config;
  if (config.contains("proxy-providers") && config["proxy-providers"].is_object()) {
    for (const auto& [name, def] : config["proxy-providers"].items()) {
      Provider p;
      p.name = name;
      p.definition = def;
      const std::string type = textOr(def, "type");
      p.vehicle = type == "http" ? "HTTP" : (type == "file" ? "File" : "Inline");
      p.url = textOr(def, "url");
      std::string path = textOr(def, "path");
      // An HTTP provider without a path gets a file under the profile's key: key "42" and name "My
      // list" give "providers/42/My_list.yaml".
      if (path.empty() && type == "http") path = "providers/" + cacheKey + "/" + safeName(name) + ".yaml";
      if (!path.empty()) p.path = allowedPath(path).string();
      if (type == "inline") {
        // Wrapped as a YAML payload so that inline proxies pass through the same parser, checks
        // and filters as fetched ones.
        Json payload = {{"proxies", def["payload"]}};
        loadProviderPayload(p, jsonToYaml(payload));
        p.updatedAt = std::chrono::system_clock::now();
      } else {
        std::error_code ec;
        // What lies on disk is used at once, for HTTP providers as well, so the core can start
        // without the network. An HTTP provider without a file stays unloaded and is fetched after
        // the set-up; a file provider without its file is refused.
        if (fs::exists(p.path, ec)) {
          loadProviderPayload(p, readFileAt(p.path));
          // The file's own modification time, so the age shown is that of the data and survives a
          // restart.
          p.updatedAt = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
              std::chrono::file_clock::to_sys(fs::last_write_time(p.path, ec)));
        } else if (type == "file") {
          throw CoreError("config_rejected", "Proxy provider " + name + " has no file at " + p.path,
                          missingProviderFile("proxy", name));
        }
      }
      r.providers.emplace(name, std::move(p));
    }
  }
  if (config.contains("rule-providers") && config["rule-providers"].is_object()) {
    for (const auto& [name, def] : config["rule-providers"].items()) {
      Provider p;
      p.name = name;
      p.rule = true;
      p.definition = def;
      const std::string type = textOr(def, "type");
      p.vehicle = type == "http" ? "HTTP" : (type == "file" ? "File" : "Inline");
      p.url = textOr(def, "url");
      std::string path = textOr(def, "path");
      // The extra "rules" folder keeps a rule provider apart from a proxy provider of the same
      // name.
      if (path.empty() && type == "http") path = "providers/" + cacheKey + "/rules/" + safeName(name);
      if (!path.empty()) p.path = allowedPath(path).string();
      std::error_code ec;
      if (type == "inline") {
        p.ruleCount = def.contains("payload") && def["payload"].is_array() ? def["payload"].size() : 0;
        p.ruleBehavior = textOr(def, "behavior", "classical");
        if (def.contains("payload") && def["payload"].is_array()) {
          for (const auto& e : def["payload"]) {
            // Entries that are not text are left out here, though ruleCount above counts them as
            // well.
            if (e.is_string()) p.ruleEntries.push_back(e.get<std::string>());
          }
        }
        p.loaded = true;
        p.updatedAt = std::chrono::system_clock::now();
      } else if (fs::exists(p.path, ec)) {
        try {
          loadRulePayload(p, readFileAt(p.path));
        } catch (const CoreError&) {
          // loaded is still false at this point, so the set-up queues an HTTP provider for a new
          // download.
          p.ruleCount = 0;  // an unreadable cache counts as empty until the next update
          p.ruleEntries.clear();
        }
        p.updatedAt = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(fs::last_write_time(p.path, ec)));
      } else if (type == "file") {
        throw CoreError("config_rejected", "Rule provider " + name + " has no file at " + p.path,
                        missingProviderFile("rule", name));
      }
      r.ruleProviders.emplace(name, std::move(p));
    }
  }
  if (selectedMap.is_object()) {
    for (const auto& [group, proxy] : selectedMap.items()) {
      // Names are not checked here. listing() ignores a selection that is no member, and the
      // choice takes effect again if the member returns.
      if (proxy.is_string()) r.selected[group] = proxy.get<std::string>();
    }
  }
  return r;
}

// Profiles live in "<id>.yaml"; their fetched providers go under that id.
std::string CoreService::providerCacheKey(const std::string& profilePath) {
  const std::string stem = fs::path(profilePath).stem().string();
  // Only a stem made of digits is a profile id: "profiles/42.yaml" gives "42", "main.yaml" gives
  // "default". profileClearEffect deletes "providers/<id>" by the same rule.
  if (!stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos) return stem;
  return "default";
}

Json CoreService::configSetup(const Json& args) {
  try {
    return configSetupChecked(args);
  } catch (const CoreError& e) {
    // Whatever keeps the configuration from running reaches the user as a rejection.
    // A port that did not open is no fault of the configuration, which runs.
    if (e.code() == "invalid_arguments" || e.code() == "config_rejected" || e.code() == "listener_error") throw;
    throw CoreError("config_rejected", e.what(), e.details());
  }
}

Json CoreService::configSetupChecked(const Json& args) {
  requireObject(args);
  Json config = Json::object();
  std::string cacheKey = "default";
  if (args.contains("base") && !args["base"].is_null()) {
    // Without a "base" the set-up runs an empty configuration, with the cache key "default".
    config = composeConfig(args["base"]);
    cacheKey = providerCacheKey(textOr(args["base"], "path"));
  }
  // Done before the lock is taken: it reads files, and allowedPath takes mutex_ itself. If it
  // throws, the configuration that runs stays in place.
  Running next = prepare(config, args.contains("selected-map") ? args["selected-map"] : Json(), cacheKey);
  std::vector<std::string> pending;
  for (const auto& [name, p] : next.providers) {
    // Collected before next is moved away below. Providers already filled from their file are not
    // fetched now; their interval timer does that later.
    if (p.vehicle == "HTTP" && !p.loaded) pending.push_back(name);
  }
  for (const auto& [name, p] : next.ruleProviders) {
    if (p.vehicle == "HTTP" && !p.loaded && next.providers.count(name) == 0) pending.push_back(name);
  }
  std::optional<CoreError> listenerFailure;
  {
    std::lock_guard lock(mutex_);
    running_ = std::move(next);
    if (args.contains("options") && args["options"].is_object()) coreOptions_ = args["options"];
    // Marks every download begun under the former configuration as outdated and makes the timer
    // thread drop its due times.
    ++generation_;
    listenerFailure = pushEngineConfig(/*retryListeners=*/true);
    // Handled only when something still listens. If "mixed-port" was refused while "port" 8080
    // opened, the running configuration then holds mixed-port 0 and port 8080.
    if (listenerFailure && engine_->listening()) {
      // A port that did not open is not taken: the configuration carries the
      // ports that listen, so that the next start does not try it again.
      const Json bound = engine_->boundPorts();
      for (const auto& [kind, key] : {std::pair<const char*, const char*>{"mixed", "mixed-port"},
                                      {"http", "port"},
                                      {"socks", "socks-port"}})
        running_->config[key] = bound.value(kind, 0);
      // Hands the corrected ports to the engine without trying the refused one again;
      // listenerFailure keeps the first error for the caller.
      pushEngineConfig(/*retryListeners=*/false);
    }
  }
  {
    std::lock_guard lock(timerMutex_);
    // timerMutex_ is taken only after mutex_ was released, because the timer thread locks them in
    // the other order, timerMutex_ first. Holding both here could block the two threads for good.
    timerPoke_ = true;
  }
  timerWake_.notify_all();
  log("info", "Configuration set up");
  startTimers();
  startBackgroundDownloads(pending);
  // Thrown last, so that timers and downloads run for the configuration that was taken on, even
  // though the caller learns of the port.
  if (listenerFailure) throw *listenerFailure;
  return nullptr;
}

Json CoreService::configUpdate(const Json& args) {
  requireObject(args);
  // Only these keys may change a running configuration from outside the profile; others are
  // skipped without an error.
  static const std::set<std::string> keys = {
      "tun", "mixed-port", "allow-lan", "find-process-mode", "mode", "log-level", "ipv6", "tcp-concurrent",
      "external-controller", "secret", "unified-delay", "authentication", "geo-auto-update",
      "geo-update-interval", "geox-url"};
  std::lock_guard lock(mutex_);
  Json changes = Json::object();
  for (const auto& [k, v] : args.items()) {
    if (keys.count(k) == 0 || v.is_null()) continue;  // null keeps what the profile says
    changes[k] = v;
  }
  // Copies taken before any change, so that a port that does not open can undo the configuration,
  // the settings and the options together.
  const std::optional<Json> runningBefore = running_ ? std::optional<Json>(running_->config) : std::nullopt;
  const Json settingsBefore = settings_;
  const Json optionsBefore = coreOptions_;
  if (running_) {
    // Merged into a separate value and checked first: a rejected change leaves running_ as it was.
    Json next = mergeOverlay(running_->config, changes);
    if (auto problem = configProblem(next)) throw CoreError("config_rejected", *problem);
    running_->config = std::move(next);
  } else {
    if (auto problem = configProblem(changes)) throw CoreError("config_rejected", *problem);
  }
  // Kept apart from the running configuration as well. The engine is configured from settings_
  // while nothing runs, and geoUpdate looks here for its URLs first.
  settings_ = mergeOverlay(settings_, changes);
  // Replaces all options, not only those given; an option missing from the new object is gone.
  if (args.contains("options") && args["options"].is_object()) coreOptions_ = args["options"];
  if (auto failure = pushEngineConfig(/*retryListeners=*/true)) {
    // A port that did not open is not taken: the configuration stays what
    // listens, so that the next start does not try the refused port again.
    if (runningBefore) running_->config = *runningBefore;
    settings_ = settingsBefore;
    coreOptions_ = optionsBefore;
    // Brings the engine back in line with the restored state. The port just refused is not tried
    // again.
    pushEngineConfig(/*retryListeners=*/false);
    throw *failure;
  }
  return nullptr;
}

Json CoreService::configValidate(const Json& args) {
  const std::string path = requireText(args, "path");
  // A caller that asks for them gets the problem's details beside its text
  // (which provider lacks its file); the others read the text alone.
  const bool withDetails = args.contains("with-details") && args["with-details"] == true;
  auto problem = [withDetails](const CoreError& e) -> Json {
    if (!withDetails) return std::string(e.what());
    return Json{{"message", e.what()}, {"details", e.details()}};
  };
  Json config;
  try {
    config = loadConfigFile(path);
  } catch (const CoreError& e) {
    // A file that is no mapping is an answer to the question asked; one that cannot be read is a
    // failure of the call and goes on as an error.
    if (e.code() == "config_invalid") return problem(e);
    throw;
  }
  // Every check a set-up makes (provider files, confinement), without taking
  // the configuration on: whatever a set-up would refuse is the problem.
  try {
    // The cache key must be the one a set-up would derive, or the check would look for provider
    // files in another folder. The overlay and selections of a set-up are not part of this check.
    // A null reply means no problem was found.
    prepare(config, Json(), providerCacheKey(path));
  } catch (const CoreError& e) {
    return problem(e);
  }
  return nullptr;
}

Json CoreService::configDecrypt(const Json& args) {
  const std::string data = readFileAt(requireText(args, "path"));
  return ageDecrypt(data, requireText(args, "age-secret-key"));
}

Json CoreService::configRead(const Json& args) { return loadConfigFile(requireText(args, "path")); }

// ---------------------------------------------------------------- profile.*

Json CoreService::profileBase(const Json& args) {
  const std::string path = requireText(args, "path");
  // Reads the text itself instead of using loadConfigFile, because the digest below is taken over
  // the raw bytes. Any change to the file alters it, even one in a comment.
  const std::string raw = readFileAt(path);
  Json config = yamlToJson(raw);
  if (config.is_null()) config = Json::object();
  if (!config.is_object()) throw CoreError("config_invalid", "The configuration is not a mapping: " + path);
  Json matchRules = Json::array();
  size_t rules = 0;
  if (config.contains("rules") && config["rules"].is_array()) {
    // Counts every entry, also one that is not text, so it can exceed the number of rules
    // profileOutbounds lists.
    rules = config["rules"].size();
    for (const auto& r : config["rules"]) {
      if (r.is_string() && parseRuleLine(r.get<std::string>()).type == "MATCH") matchRules.push_back(r);
    }
  }
  // A missing key or a value that is no list counts as 0.
  auto count = [&](const char* key) { return config.contains(key) && config[key].is_array() ? config[key].size() : 0; };
  Json out = Json::object();
  out["config"] = config;
  out["digest"] = sha256Hex(raw);
  out["match-rules"] = matchRules;
  out["proxies"] = count("proxies");
  out["proxy-groups"] = count("proxy-groups");
  out["rules"] = rules;
  return out;
}

Json CoreService::profileOutbounds(const Json& args) {
  Json config = loadConfigFile(requireText(args, "path"));
  Json out = Json::object();
  // Every key is present in the reply, with an empty list or map where the profile has none or
  // holds another type, so the app need not test for missing ones.
  out["proxy-groups"] = config.contains("proxy-groups") && config["proxy-groups"].is_array() ? config["proxy-groups"] : Json::array();
  out["rules"] = Json::array();
  if (config.contains("rules") && config["rules"].is_array()) {
    for (const auto& r : config["rules"]) {
      if (r.is_string()) out["rules"].push_back(r);
    }
  }
  out["proxies"] = Json::array();
  if (config.contains("proxies") && config["proxies"].is_array()) {
    for (const auto& p : config["proxies"]) {
      if (p.is_object() && p.contains("name") && p["name"].is_string() && p.contains("type") && p["type"].is_string()) {
        // Reduced to name and type; servers and passwords stay out of the reply. An entry that
        // lacks either is skipped.
        out["proxies"].push_back(Json{{"name", p["name"]}, {"type", p["type"]}});
      }
    }
  }
  for (const char* key : {"proxy-providers", "rule-providers", "sub-rules"}) {
    out[key] = config.contains(key) && config[key].is_object() ? config[key] : Json::object();
  }
  return out;
}

Json CoreService::profileBuild(const Json& args) {
  Json config = composeConfig(args);
  // Checks the merged form before writing, but unlike configValidate does not look for provider
  // files. The reply is the path of the file and not its content.
  if (auto problem = configProblem(config)) throw CoreError("config_rejected", *problem);
  return spill(jsonToYaml(config), ".yaml");
}

Json CoreService::profileClearEffect(const Json& args) {
  requireObject(args);
  if (!args.contains("profile-id") || !args["profile-id"].is_number()) {
    throw invalidArguments("\"profile-id\" must be a number");
  }
  // Drop what this core remembers for the profile: the files its providers
  // fetched under the profile's folder.
  const long long id = args["profile-id"].get<long long>();
  std::error_code ec;
  fs::remove_all(home() / "providers" / std::to_string(id), ec);
  return nullptr;
}

// ---------------------------------------------------------------- proxy.*

Json CoreService::listing(const Running& r) const {
  // Builds the list the app shows and the engine routes by: one entry per proxy, built-in and
  // group, plus the order in "all". The caller must hold mutex_ when r is the running state. The
  // engine supplies only histories and the choices of automatic groups.
  Json proxies = Json::object();
  Json all = Json::array();
  std::vector<std::string> proxyNames;
  auto addProxy = [&](const Json& def, const Json& providerName) {
    const std::string name = def["name"].get<std::string>();
    // The first definition of a name wins. Proxies of the configuration are added before those of
    // providers, so a provider cannot replace one of them.
    if (proxies.contains(name)) return;
    Json entry = Json::object();
    entry["name"] = name;
    entry["type"] = proxyListType(def["type"].get<std::string>());
    entry["udp"] = def.contains("udp") && def["udp"].is_boolean() && def["udp"].get<bool>();
    entry["history"] = engine_->history(name);
    entry["provider-name"] = providerName;
    proxies[name] = entry;
    proxyNames.push_back(name);
  };
  if (r.config.contains("proxies") && r.config["proxies"].is_array()) {
    for (const auto& p : r.config["proxies"]) addProxy(p, nullptr);
  }
  // Copied before the providers add theirs, so that "include-all-proxies" covers the
  // configuration's own proxies only.
  std::vector<std::string> configProxyNames = proxyNames;
  std::vector<std::string> providerProxyNames;
  for (const auto& [name, provider] : r.providers) {
    for (const auto& p : provider.proxies) {
      addProxy(p, name);
      // Added even if addProxy skipped the name; a repeated name does no harm, as each group drops
      // duplicates through seen.
      providerProxyNames.push_back(p["name"].get<std::string>());
    }
  }
  static const std::vector<std::pair<std::string, std::string>> builtins = {
      {"DIRECT", "Direct"}, {"REJECT", "Reject"}, {"REJECT-DROP", "RejectDrop"}, {"PASS", "Pass"},
      {"COMPATIBLE", "Compatible"}};
  for (const auto& [name, type] : builtins) {
    proxies[name] = Json{{"name", name}, {"type", type}, {"udp", true}, {"history", engine_->history(name)}, {"provider-name", nullptr}};
  }

  std::vector<std::string> groupNames;
  // Decides whether a group takes a proxy it did not name itself. Members listed under the group's
  // "proxies" do not pass through here.
  auto memberFilter = [](const Json& g, const std::string& name, const Json& def) {
    const std::string filter = textOr(g, "filter");
    const std::string exclude = textOr(g, "exclude-filter");
    if (!filter.empty() && !matches(filter, name)) return false;
    if (!exclude.empty() && matches(exclude, name)) return false;
    const std::string excludeType = textOr(g, "exclude-type");
    if (!excludeType.empty() && def.is_object() && def.contains("type")) {
      std::stringstream types(excludeType);
      std::string t;
      while (std::getline(types, t, '|')) {
        // Compares the configured type and not the shown one, ignoring case and spaces: "SS |
        // vmess" drops proxies of type "ss" and "vmess". It is a list of names, not a pattern.
        std::string a = trim(t), b = def["type"].get<std::string>();
        std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
        std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::tolower(c); });
        if (a == b) return false;
      }
    }
    return true;
  };
  // Looks in the same order as addProxy, configuration first, so that the type tested belongs to
  // the entry that is shown.
  auto definitionOf = [&](const std::string& name) -> Json {
    if (r.config.contains("proxies") && r.config["proxies"].is_array()) {
      for (const auto& p : r.config["proxies"]) {
        if (p["name"] == name) return p;
      }
    }
    for (const auto& [pn, provider] : r.providers) {
      for (const auto& p : provider.proxies) {
        if (p["name"] == name) return p;
      }
    }
    return nullptr;
  };
  if (r.config.contains("proxy-groups") && r.config["proxy-groups"].is_array()) {
    for (const auto& g : r.config["proxy-groups"]) {
      const std::string name = g["name"].get<std::string>();
      const std::string type = g["type"].get<std::string>();
      Json members = Json::array();
      std::set<std::string> seen;
      auto add = [&](const std::string& m) {
        // Keeps the first position of a name that arrives by several ways, for example listed and
        // also brought in by "include-all".
        if (seen.insert(m).second) members.push_back(m);
      };
      if (g.contains("proxies") && g["proxies"].is_array()) {
        for (const auto& m : g["proxies"]) add(m.get<std::string>());
      }
      if (g.contains("use") && g["use"].is_array()) {
        for (const auto& u : g["use"]) {
          auto it = r.providers.find(u.get<std::string>());
          // An unknown provider name adds nothing.
          if (it == r.providers.end()) continue;
          for (const auto& p : it->second.proxies) {
            const std::string pn = p["name"].get<std::string>();
            if (memberFilter(g, pn, p)) add(pn);
          }
        }
      }
      const bool includeAll = g.contains("include-all") && g["include-all"] == true;
      if (includeAll || (g.contains("include-all-proxies") && g["include-all-proxies"] == true)) {
        for (const auto& pn : configProxyNames) {
          if (memberFilter(g, pn, definitionOf(pn))) add(pn);
        }
      }
      if (includeAll || (g.contains("include-all-providers") && g["include-all-providers"] == true)) {
        for (const auto& pn : providerProxyNames) {
          if (memberFilter(g, pn, definitionOf(pn))) add(pn);
        }
      }
      // A group is never left empty: members[0] below depends on it, and a filter that matches
      // nothing or a provider not yet fetched can leave no member.
      if (members.empty()) add(textOr(g, "empty-fallback", "COMPATIBLE"));
      Json now = members[0];
      if (type == "select") {
        auto sel = r.selected.find(name);
        // A stored choice counts only while it is a member. Otherwise the first member shows, yet
        // the stored choice is kept for when the member returns.
        if (sel != r.selected.end() && seen.count(sel->second) != 0) now = sel->second;
      } else if (type == "relay") {
        // A relay passes traffic through its members in turn, so there is no single current one.
        now = nullptr;
      }
      // An automatic group's pin: the member the user prefers, while it is one.
      std::optional<std::string> fixed;
      if (type == "url-test" || type == "fallback") {
        auto pin = r.selected.find(name);
        // Empty text means that the group can be pinned but is not. Other kinds of group get no
        // "fixed" key at all, which proxySelect relies on.
        fixed = pin != r.selected.end() && seen.count(pin->second) != 0 ? pin->second : std::string();
        // The engine's choice (the pin while it answers, else the last delay
        // tests'), while it is a member.
        const std::string chosen = engine_->chosenMember(name);
        // The engine may still hold a choice from before the members changed; then the first
        // member stays shown.
        if (seen.count(chosen) != 0) now = chosen;
      }
      Json entry = Json::object();
      entry["name"] = name;
      entry["type"] = groupListType(type);
      entry["all"] = members;
      entry["now"] = now;
      if (fixed) entry["fixed"] = *fixed;
      entry["hidden"] = g.contains("hidden") && g["hidden"].is_boolean() ? g["hidden"] : Json(false);
      entry["testUrl"] = g.contains("url") && g["url"].is_string() ? g["url"] : Json(nullptr);
      entry["icon"] = textOr(g, "icon");
      entry["udp"] = true;
      entry["history"] = engine_->history(name);
      entry["provider-name"] = nullptr;
      proxies[name] = entry;
      groupNames.push_back(name);
    }
  }
  // Built only when the configuration has no group of that name. It offers DIRECT, REJECT, all
  // groups and all proxies, and starts on DIRECT until a selection is stored.
  if (!proxies.contains("GLOBAL")) {
    Json members = Json::array({"DIRECT", "REJECT"});
    for (const auto& n : groupNames) members.push_back(n);
    for (const auto& n : proxyNames) members.push_back(n);
    Json now = "DIRECT";
    auto sel = r.selected.find("GLOBAL");
    if (sel != r.selected.end()) {
      for (const auto& m : members) {
        // The selection must match a current member, as for other groups.
        if (m == sel->second) now = sel->second;
      }
    }
    // The built-in group is shown only in global mode, where it routes everything.
    std::string mode = textOr(r.config, "mode", "rule");
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return std::tolower(c); });
    proxies["GLOBAL"] = Json{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", members}, {"now", now},
                             {"hidden", mode != "global"}, {"testUrl", nullptr}, {"icon", ""}, {"udp", true},
                             {"history", Json::array()}, {"provider-name", nullptr}};
  }
  // Groups first, in configuration order, then GLOBAL, proxies, built-ins.
  for (const auto& n : groupNames) all.push_back(n);
  if (std::find(groupNames.begin(), groupNames.end(), "GLOBAL") == groupNames.end()) all.push_back("GLOBAL");
  for (const auto& n : proxyNames) all.push_back(n);
  for (const auto& [name, type] : builtins) all.push_back(name);
  return Json{{"proxies", proxies}, {"all", all}};
}

Json CoreService::proxyList() {
  std::lock_guard lock(mutex_);
  // The same shape with nothing in it, so the app needs no special case before the first set-up.
  if (!running_) return Json{{"proxies", Json::object()}, {"all", Json::array()}};
  return listing(*running_);
}

Json CoreService::proxySelect(const Json& args) {
  const std::string group = requireText(args, "group-name");
  // Empty only for an automatic group, where it clears the pin.
  const std::string proxy = requireText(args, "proxy-name", true);
  std::lock_guard lock(mutex_);
  // From here on a refusal is a normal reply with a message and changed false, not an error. Only
  // wrong argument types throw.
  if (!running_) return Json{{"message", "No configuration is running"}, {"changed", false}};
  // Uses the computed list so that membership is tested after filters and providers, exactly as
  // the app sees it.
  Json list = listing(*running_);
  // Only group entries carry "all", so this also refuses the name of a plain proxy.
  if (!list["proxies"].contains(group) || !list["proxies"][group].contains("all")) {
    return Json{{"message", "Proxy group not found: " + group}, {"changed", false}};
  }
  const Json& g = list["proxies"][group];
  const bool automatic = g["type"] == "URLTest" || g["type"] == "Fallback";
  if (g["type"] != "Selector" && !automatic) {
    return Json{{"message", "Group " + group + " chooses its proxy itself"}, {"changed", false}};
  }
  if (automatic && proxy.empty()) {
    // A pin whose proxy is no longer a member shows as "" in "fixed". Erasing it alters nothing
    // visible, so changed stays false and the engine is left alone.
    const bool changed = running_->selected.erase(group) > 0 && g["fixed"] != "";
    if (changed) pushEngineConfig();
    return Json{{"message", ""}, {"changed", changed}};
  }
  bool member = false;
  for (const auto& m : g["all"]) member = member || m == proxy;
  if (!member) return Json{{"message", proxy + " is not a member of " + group}, {"changed", false}};
  // Measured against what was shown before: the pin of an automatic group, the current member of a
  // selector.
  const bool changed = (automatic ? g["fixed"] : g["now"]) != proxy;
  // Stored even when nothing seems to change. Picking the member that was shown only because it
  // came first makes it a real choice, which then holds if the order changes.
  running_->selected[group] = proxy;
  if (changed) pushEngineConfig();
  return Json{{"message", ""}, {"changed", changed}};
}

Json CoreService::proxyDefinition(const Json& args) {
  const std::string name = requireText(args, "name");
  std::lock_guard lock(mutex_);
  if (!running_) return nullptr;
  // Proxies are searched before groups and providers last. A built-in such as DIRECT has no
  // definition and gives null.
  for (const char* key : {"proxies", "proxy-groups"}) {
    if (running_->config.contains(key) && running_->config[key].is_array()) {
      for (const auto& p : running_->config[key]) {
        if (p.is_object() && p.contains("name") && p["name"] == name) return p;
      }
    }
  }
  for (const auto& [pn, provider] : running_->providers) {
    for (const auto& p : provider.proxies) {
      if (p["name"] == name) return p;
    }
  }
  return nullptr;
}

Json CoreService::proxyValidate(const Json& args) {
  const Json& proxies = requireArray(args, "proxies");
  Json issues = Json::array();
  std::set<std::string> names;
  for (size_t i = 0; i < proxies.size(); ++i) {
    std::optional<std::string> problem = proxyProblem(proxies[i]);
    // The name is read only after proxyProblem found nothing, and a faulty proxy does not reserve
    // its name. For two good proxies both called "a", only the second, index 1, is reported.
    if (!problem && !names.insert(proxies[i]["name"].get<std::string>()).second) {
      problem = "Duplicate proxy name: " + proxies[i]["name"].get<std::string>();
    }
    if (problem) issues.push_back(Json{{"index", i}, {"message", *problem}});
  }
  return issues;
}

Json CoreService::proxyConvert(const Json& args) {
  const std::string content = readFileAt(requireText(args, "path"));
  Json proxies = parseProviderProxies(content);
  Json out = Json::array();
  for (const auto& p : proxies) {
    // Unlike the loading of a provider this keeps proxies that proxyProblem would refuse; the app
    // can have them judged by proxy.validate.
    if (p.is_object()) out.push_back(p);
  }
  return out;
}

// ---------------------------------------------------------------- shareLink.*, filter.*

Json CoreService::shareLinkEncode(const Json& args) {
  const Json& proxies = requireArray(args, "proxies");
  Json out = Json::array();
  for (size_t i = 0; i < proxies.size(); ++i) {
    try {
      out.push_back(encodeShareLink(proxies[i]));
    } catch (const CoreError& e) {
      // One proxy that cannot be encoded fails the whole call; the index in the details tells
      // which. The original code is kept.
      throw CoreError(e.code(), "Proxy " + std::to_string(i) + ": " + e.what(), Json{{"index", i}});
    }
  }
  return out;
}

Json CoreService::shareLinkDecode(const Json& args) {
  const Json& lines = requireArray(args, "lines");
  Json out = Json::array();
  for (const auto& line : lines) {
    // One list per input line, empty for a line that is not text, so the reply's positions match
    // the lines. A line can yield several proxies.
    Json proxies = Json::array();
    if (line.is_string()) {
      for (auto& p : decodeShareLinks(line.get<std::string>())) proxies.push_back(std::move(p));
    }
    out.push_back(proxies);
  }
  return out;
}

Json CoreService::filterValidate(const Json& args) {
  const Json& filters = requireArray(args, "filters");
  Json issues = Json::array();
  for (size_t i = 0; i < filters.size(); ++i) {
    if (!filters[i].is_string()) {
      issues.push_back(Json{{"index", i}, {"message", "A filter must be a text"}});
      continue;
    }
    const std::string pattern = filters[i].get<std::string>();
    int code = 0;
    PCRE2_SIZE offset = 0;
    // Only compiled, not run. Flags must stay equal to those in matches(), or a filter accepted
    // here could fail to compile there and count as no match.
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP, &code, &offset, nullptr);
    if (re != nullptr) {
      pcre2_code_free(re);
      continue;
    }
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(code, buf, sizeof buf);
    // The offset is where PCRE2 stopped, in bytes of the pattern. For "(" the text reads "missing
    // closing parenthesis at offset 1".
    issues.push_back(Json{{"index", i},
                          {"message", std::string(reinterpret_cast<char*>(buf)) + " at offset " + std::to_string(offset)}});
  }
  return issues;
}

// ---------------------------------------------------------------- provider.*

Json CoreService::providerJson(const Provider& p) const {
  Json out = Json::object();
  out["name"] = p.name;
  out["type"] = p.rule ? "Rule" : "Proxy";
  out["path"] = p.path.empty() ? Json(nullptr) : Json(p.path);
  // Rule providers keep a separate count because their entries may have been left out while the
  // count still tells the size.
  out["count"] = p.rule ? p.ruleCount : p.proxies.size();
  out["subscription-info"] = p.subscriptionInfo;
  out["vehicle-type"] = p.vehicle;
  // A provider that was never loaded has no time and shows the epoch, "1970-01-01T00:00:00.000Z".
  out["update-at"] = isoTime(p.updatedAt.value_or(std::chrono::system_clock::time_point{}));
  return out;
}

Json CoreService::providerList() {
  std::lock_guard lock(mutex_);
  Json out = Json::array();
  if (!running_) return out;
  for (const auto& [name, p] : running_->providers) out.push_back(providerJson(p));
  for (const auto& [name, p] : running_->ruleProviders) out.push_back(providerJson(p));
  return out;
}

Json CoreService::providerGet(const Json& args) {
  const std::string name = requireText(args, "name");
  std::lock_guard lock(mutex_);
  if (!running_) return nullptr;
  const Provider* p = running_->find(name);
  // An unknown name is answered with null here, whereas an update or side-load of it is an error.
  return p == nullptr ? Json(nullptr) : providerJson(*p);
}

void CoreService::startBackgroundDownloads(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // Raised before the thread exists. If the worker did it, waitForBackground could see 0 right
    // after a set-up and return too early.
    ++backgroundJobs_;
    startWorker([this, name] {
      try {
        downloadProvider(name);
      } catch (const std::exception& e) {
        // One failed provider does not affect the others; the configuration runs without its data
        // until the next update.
        log("warning", "Provider " + name + " failed to load: " + e.what());
      }
      --backgroundJobs_;
    });
  }
}

// Works in three steps: copy the provider under the lock, fetch and parse without it, then take
// the lock again and store the result only if nothing overtook it. The lock must not be held in
// the middle, as a slow server would stop every other call, and readFileAt takes mutex_ itself.
void CoreService::downloadProvider(const std::string& name) {
  Provider copy;
  unsigned long long generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (!running_) throw CoreError("provider_not_found", "No configuration is running");
    const Provider* found = running_->find(name);
    if (found == nullptr) throw CoreError("provider_not_found", "Provider not found: " + name);
    copy = *found;
    // Remembered together with the copy's revision; the two are compared once the data is there.
    generation = generation_;
  }
  std::string content;
  Json info = copy.subscriptionInfo;
  if (copy.vehicle == "HTTP") {
    HttpOptions http;
    http.timeout = options_.downloadTimeout;
    http.maxBytes = options_.downloadMaxBytes;
    // The pointer stays valid because the destructor joins the workers before the members are
    // destroyed.
    http.cancel = &stopping_;
    if (copy.definition.contains("header") && copy.definition["header"].is_object()) {
      auto ua = copy.definition["header"].find("User-Agent");
      // The configuration writes header values as lists; the first text is used, and only under
      // this exact spelling of the key. Other headers of the definition are not sent.
      if (ua != copy.definition["header"].end() && ua->is_array() && !ua->empty() && (*ua)[0].is_string()) {
        http.userAgent = (*ua)[0].get<std::string>();
      }
    }
    HttpResponse r = httpGet(copy.url, http);
    content = r.body;
    // Without the header the former subscription numbers stay. A header with no readable field
    // replaces them with null.
    if (auto h = r.headers.find("subscription-userinfo"); h != r.headers.end()) info = subscriptionInfoOf(h->second);
  } else if (copy.vehicle == "File") {
    content = readFileAt(copy.path);
  } else {
    return;  // inline providers have nothing to fetch
  }
  if (copy.rule) {
    loadRulePayload(copy, content);
  } else {
    loadProviderPayload(copy, content);
    // Thrown before anything is stored, so a server that answers with something else leaves the
    // former proxies and the file in place.
    if (copy.proxies.empty()) throw CoreError("provider_invalid", "Proxy provider " + name + " holds no proxies");
  }
  copy.updatedAt = std::chrono::system_clock::now();
  copy.subscriptionInfo = info;
  {
    std::lock_guard lock(mutex_);
    // Ends without an error: the download itself worked, but belongs to a configuration that no
    // longer runs.
    if (!running_ || generation != generation_) return;  // a newer set-up replaced it
    Provider* current = running_->find(name);
    // Another load (a side-load, or a download that ended first) landed
    // while this one ran: what it holds is at least as new.
    if (current == nullptr || current->revision != copy.revision) return;
    // Written only after both tests and under the lock, so an overtaken download cannot overwrite
    // a newer file. Should the write fail, the throw leaves the provider in memory unchanged too.
    if (copy.vehicle == "HTTP") writeAtomically(copy.path, content);
    // Every stored load raises the number, which makes other downloads of this provider that are
    // still under way drop theirs. If both began at revision 3, the first to end stores 4 and the
    // second finds 4 instead of 3.
    copy.revision = current->revision + 1;
    *current = copy;
    pushEngineConfig();
  }
  log("info", "Provider " + name + " loaded");
  // Sent after the lock is released, and only when the data was really taken on.
  emit("loaded", name);
}

Json CoreService::providerUpdate(const Json& args) {
  downloadProvider(requireText(args, "name"));
  return nullptr;
}

Json CoreService::providerSideLoad(const Json& args) {
  const std::string name = requireText(args, "name");
  const std::string data = requireText(args, "data", true);
  {
    std::lock_guard lock(mutex_);
    if (!running_) throw CoreError("provider_not_found", "No configuration is running");
    Provider* found = running_->find(name);
    if (found == nullptr) throw CoreError("provider_not_found", "Provider not found: " + name);
    // Worked on as a copy so that data that cannot be parsed leaves the provider as it was.
    Provider copy = *found;
    if (copy.rule) {
      loadRulePayload(copy, data);
    } else {
      loadProviderPayload(copy, data);
      if (copy.proxies.empty()) throw CoreError("provider_invalid", "The data holds no proxies");
    }
    // Keeps the data for the next start. A provider without a path, such as an inline one, holds
    // it only until the next set-up.
    if (!copy.path.empty()) writeAtomically(copy.path, data);
    copy.updatedAt = std::chrono::system_clock::now();
    // Makes a download that is still running give way to the data handed in here.
    copy.revision = found->revision + 1;
    *found = copy;
    pushEngineConfig();
  }
  emit("loaded", name);
  return nullptr;
}

// ---------------------------------------------------------------- ruleSet.*, geo.*

Json CoreService::ruleSetCompile(const Json& args) {
  // The name is a file of the app's rule-set cache folder; the binary form
  // goes beside it under the same name with ".mrs".
  const std::string name = requireText(args, "name");
  // The name is joined to a folder below, so separators and the two dot names are refused;
  // otherwise "../x" would leave the cache folder.
  if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
    throw invalidArguments("The rule set name must be a file name: " + name);
  }
  const std::string url = requireText(args, "url", true);
  const std::string file = (home() / "providers" / "rules" / name).string();
  std::string content;
  // A URL fetches the rule set anew; without one the file already in the folder is compiled.
  if (!url.empty()) {
    HttpOptions http;
    http.timeout = options_.downloadTimeout;
    http.maxBytes = options_.downloadMaxBytes;
    http.cancel = &stopping_;
    content = httpGet(url, http).body;
  } else {
    // Tested apart from the read so that the message names the rule set and not a path.
    if (std::error_code ec; !fs::is_regular_file(allowedPath(file), ec)) {
      throw CoreError("file_error", "No rule set file named " + name);
    }
    content = readFileAt(file);
  }
  // Classified before anything is written: a bad download leaves the old files.
  RuleSet set = readRuleSet(content);
  if (!url.empty()) writeAtomically(allowedPath(file), content);
  const std::string compiled = file + ".mrs";
  // Data that is already in binary form needs no second copy, and a classical set is not compiled.
  // In both cases the reply's format and behaviour still tell the app what it has.
  if (set.format != "mrs" && set.behavior != "classical") {
    writeAtomically(allowedPath(compiled), encodeRuleSetBinary(set));
  }
  return Json{{"behavior", set.behavior}, {"format", set.format}};
}

Json CoreService::ruleSetDump(const Json& args) {
  RuleSet set = readRuleSet(readFileAt(requireText(args, "path")));
  std::string out;
  // One entry per line, with a line break after the last one too.
  for (const auto& e : set.entries) out += e + "\n";
  return out;
}

Json CoreService::geoUpdate(const Json& args) {
  std::string type = requireText(args, "type");
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  auto kind = geoKinds().find(type);
  if (kind == geoKinds().end()) throw invalidArguments("Unknown geo data kind: " + type);
  const auto& [written, fileName] = kind->second;
  std::string url;
  {
    std::lock_guard lock(mutex_);
    // The settings from config.update come before the profile: the first source that yields a URL
    // wins, and the loop skips the rest.
    std::vector<Json> sources = {settings_};
    if (running_) sources.push_back(running_->config);
    for (const auto& src : sources) {
      if (!url.empty() || !src.contains("geox-url") || !src["geox-url"].is_object()) continue;
      for (const auto& [k, v] : src["geox-url"].items()) {
        auto kk = geoKinds().find(k);
        // Keys are compared by their written form, so a profile that says "geo-site" serves a
        // request for "geosite". When both spellings are given, the later one in the object's
        // order is used.
        if (kk != geoKinds().end() && kk->second.first == written && v.is_string()) url = v.get<std::string>();
      }
    }
  }
  // Thrown before the first event, so the app never sees an update begin that could not start.
  if (url.empty()) throw CoreError("geo_url_missing", "No download URL is configured for " + written);
  emit("geoUpdate", Json{{"type", written}, {"updating", true}});
  try {
    HttpOptions http;
    // Geo files are large, so the download gets at least 120 seconds even when the general timeout
    // is shorter, and a limit of 256 MiB of its own.
    http.timeout = std::max(options_.downloadTimeout, std::chrono::milliseconds(120000));
    http.maxBytes = 256 * 1024 * 1024;
    http.cancel = &stopping_;
    HttpResponse r = httpGet(url, http);
    if (r.body.empty()) throw CoreError("geo_invalid", "The downloaded " + written + " file is empty");
    writeAtomically(allowedPath((home() / fileName).string()), r.body);
  } catch (const CoreError& e) {
    // Closes the "updating" pair before the error goes on; without it the app would show the
    // update as still running.
    emit("geoUpdate", Json{{"type", written}, {"updating", false}, {"error", e.what()}});
    throw;
  }
  emit("geoUpdate", Json{{"type", written}, {"updating", false}});
  log("info", "Geo data " + written + " updated");
  return nullptr;
}

}  // namespace quorvex::core

namespace quorvex::core {

// ---------------------------------------------------------------- traffic side

namespace {

// 0 stands for "no port", which is also the answer for a missing key, a value that is no whole
// number, or one out of range such as 70000.
int portOf(const Json& config, const char* key) {
  auto it = config.find(key);
  if (it == config.end() || !it->is_number_integer()) return 0;
  const int port = it->get<int>();
  return port > 0 && port <= 65535 ? port : 0;
}

// Anything but a real true counts as false; a wrong type is not an error here.
bool onlyProxyOf(const Json& args) {
  return args.is_object() && args.contains("only-proxy") && args["only-proxy"].is_boolean() &&
         args["only-proxy"].get<bool>();
}

// A number of a configuration entry, also when written as text; 0 otherwise.
long long configNumber(const Json& entry, const char* key) {
  if (!entry.is_object() || !entry.contains(key)) return 0;
  const Json& v = entry[key];
  if (v.is_number()) return v.get<long long>();
  if (v.is_string()) {
    try {
      // Reads the leading digits and ignores what follows, so "300" and "300s" both give 300. Text
      // without a number throws and ends in the 0 below.
      return std::stoll(v.get<std::string>());
    } catch (...) {
    }
  }
  return 0;
}

// Missing and null give the fallback, but another type is an error of the caller. Ranges are left
// to the callers, which clamp the result.
long long millisOf(const Json& args, const char* key, long long fallback) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return fallback;
  if (!args[key].is_number()) throw invalidArguments(std::string("\"") + key + "\" must be a number");
  return args[key].get<long long>();
}

}  // namespace

void CoreService::configureCapture(const Json& config) {
  const Json* mitm = config.contains("mitm") && config["mitm"].is_object() ? &config["mitm"] : nullptr;
  // Capture needs two switches: "enable" in the profile's "mitm" part and the app's own
  // "mitm-capture" option. A profile alone cannot turn it on.
  const bool on = mitm && mitm->contains("enable") && (*mitm)["enable"] == true && coreOptions_.is_object() &&
                  coreOptions_.contains("mitm-capture") && coreOptions_["mitm-capture"] == true;
  MitmCapture::Limits limits;
  if (mitm && mitm->contains("limits") && (*mitm)["limits"].is_object()) {
    const Json& l = (*mitm)["limits"];
    auto take = [&l](const char* key, std::size_t& into) {
      // Zero, negative or non-integer limits are ignored and keep the default, which also avoids a
      // negative number turning into a huge size_t.
      if (l.contains(key) && l[key].is_number_integer() && l[key].get<long long>() > 0) {
        into = static_cast<std::size_t>(l[key].get<long long>());
      }
    };
    take("capture-entries", limits.entries);
    take("capture-bytes", limits.bytes);
    take("max-body-size", limits.body);
  }
  engine_->capture().configure(on, limits);
}

std::optional<CoreError> CoreService::pushEngineConfig(bool retryListeners) {
  // Callers hold mutex_, since this reads running_, settings_ and coreOptions_ and walks the
  // providers. It builds a complete new snapshot each time instead of altering the one in use. A
  // refused listener comes back as a value and not a throw, so that a caller can restore its state
  // under the same lock.
  auto next = std::make_shared<EngineConfig>();
  // Before the first set-up the engine runs on the settings alone, which lets listeners work
  // without a profile.
  const Json config = running_ ? running_->config : settings_;
  next->mode = textOr(config, "mode", "rule");
  next->mixedPort = portOf(config, "mixed-port");
  next->httpPort = portOf(config, "port");
  next->socksPort = portOf(config, "socks-port");
  next->allowLan = config.contains("allow-lan") && config["allow-lan"] == true;
  next->bindAddress = textOr(config, "bind-address");
  if (config.contains("authentication") && config["authentication"].is_array()) {
    for (const auto& entry : config["authentication"]) {
      if (!entry.is_string()) continue;
      const std::string text = entry.get<std::string>();
      const auto colon = text.find(':');
      // Split at the first colon, so a password may contain more of them: "ann:a:b" is user "ann"
      // with password "a:b". An entry without a colon is skipped.
      if (colon != std::string::npos) next->users.emplace_back(text.substr(0, colon), text.substr(colon + 1));
    }
  }
  if (config.contains("dns") && config["dns"].is_object()) {
    const Json& dns = config["dns"];
    next->dnsEnabled = dns.contains("enable") && dns["enable"] == true;
    std::vector<std::string> skipped;
    if (dns.contains("nameserver") && dns["nameserver"].is_array()) {
      for (const auto& ns : dns["nameserver"]) {
        if (!ns.is_string()) continue;
        const std::string server = ns.get<std::string>();
        if (usableNameserver(server)) next->nameservers.push_back(server);
        else skipped.push_back(server);
      }
    }
    // Servers this core cannot ask are left out; with none left, names go to
    // the system resolver instead of failing every connection. Said once per
    // configuration, not on every update.
    std::string warning;
    if (next->dnsEnabled && !skipped.empty()) {
      std::string list;
      for (const auto& server : skipped) list += (list.empty() ? "" : ", ") + server;
      warning = "DNS: skipped nameservers this core cannot ask (" + list + "); " +
                (next->nameservers.empty() ? std::string("host names are resolved by the system resolver")
                                           : "asking the others");
    }
    // Compared with the last text so that repeated pushes stay quiet. When the cause goes away the
    // stored text becomes empty, and the same warning would be given again if it came back.
    if (warning != dnsWarning_) {
      dnsWarning_ = warning;
      if (!warning.empty()) log("warning", warning);
    }
  }
  if (config.contains("hosts") && config["hosts"].is_object()) {
    for (const auto& [name, address] : config["hosts"].items()) {
      if (address.is_string()) next->hosts[name] = address.get<std::string>();
    }
  }
  if (coreOptions_.contains("delay-test-timeout") && coreOptions_["delay-test-timeout"].is_number_integer()) {
    const auto ms = coreOptions_["delay-test-timeout"].get<long long>();
    if (ms > 0) next->delayTimeout = std::chrono::milliseconds(ms);
  }
  if (running_) {
    next->listing = listing(*running_);
    if (config.contains("proxies") && config["proxies"].is_array()) {
      for (const auto& p : config["proxies"]) {
        // Same precedence as in listing(): the configuration's proxies are assigned first, and
        // emplace below does not replace a name that is already there.
        if (p.is_object() && p.contains("name") && p["name"].is_string()) next->definitions[p["name"]] = p;
      }
    }
    for (const auto& [pn, provider] : running_->providers) {
      for (const auto& p : provider.proxies) next->definitions.emplace(p["name"].get<std::string>(), p);
    }
    if (config.contains("proxy-groups") && config["proxy-groups"].is_array()) {
      for (const auto& g : config["proxy-groups"]) {
        const std::string type = textOr(g, "type");
        // Recorded for every group, before the checks that leave out those without periodic tests.
        next->groupTypes[g["name"].get<std::string>()] = type;
        if (type != "url-test" && type != "fallback") continue;
        const long long interval = configNumber(g, "interval");
        // No interval, or one of 0, means that the group is not tested on a schedule.
        if (interval <= 0) continue;
        EngineConfig::HealthCheck h;
        h.group = g["name"].get<std::string>();
        h.interval = std::chrono::seconds(interval);  // "interval" counts seconds
        // Held between 0 and two minutes: 200000 becomes 120000, and a missing value is 0.
        h.timeout = std::chrono::milliseconds(std::clamp<long long>(configNumber(g, "timeout"), 0, 120000));
        // A group is lazy unless the profile says false in so many words.
        h.lazy = !(g.contains("lazy") && g["lazy"] == false);
        h.url = trim(textOr(g, "url"));
        // The group's own URL comes first, then the app's option, then the fixed default;
        // proxyTestDelay and the timer loop use the same order.
        if (h.url.empty()) h.url = trim(textOr(coreOptions_, "test-url"));
        if (h.url.empty()) h.url = "https://www.gstatic.com/generate_204";
        next->healthChecks.push_back(std::move(h));
      }
    }
    std::map<std::string, RuleSetData> sets;
    // Includes providers not loaded yet, as empty sets. The load that fills them pushes again and
    // so rebuilds the table.
    for (const auto& [name, p] : running_->ruleProviders) sets[name] = RuleSetData{p.ruleBehavior, p.ruleEntries};
    std::vector<std::string> lines;
    if (config.contains("rules") && config["rules"].is_array()) {
      for (const auto& r : config["rules"]) {
        if (r.is_string()) lines.push_back(r.get<std::string>());
      }
    }
    // The lines keep the order of the configuration, on which the result of rule matching depends.
    next->rules = RuleTable(lines, sets);
  } else {
    next->listing = Json{{"proxies", Json::object()}, {"all", Json::array()}};
  }
  next->serviceUrls = serviceUrls();
  configureCapture(config);
  std::optional<CoreError> failure;
  try {
    engine_->configure(next, retryListeners);
  } catch (const CoreError& e) {
    // Caught so that routeChanged() below still runs: mode, rules and groups may be new even
    // though a port did not open.
    failure = e;
  }
  engine_->routeChanged();
  return failure;
}

// The built-in service URLs, with the entries of $QUORVEX_CORE_SERVICE_URLS
// (a JSON object of id -> URL) laid over them, read once.
const std::map<std::string, std::string>& CoreService::serviceUrls() {
  static const std::map<std::string, std::string> urls = [] {
    auto out = defaultServiceUrls();
    const char* text = std::getenv("QUORVEX_CORE_SERVICE_URLS");
    if (text == nullptr || *text == '\0') return out;
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
    // object, and the defaults stay. An id that is already known is replaced, a new one is added.
    const Json extra = Json::parse(text, nullptr, false);
    if (!extra.is_object()) return out;
    for (const auto& [id, url] : extra.items()) {
      if (url.is_string()) out[id] = url.get<std::string>();
    }
    return out;
  }();
  return urls;
}

Json CoreService::proxyTestDelay(const Json& args) {
  const std::string name = requireText(args, "proxy-name");
  requireObject(args);
  std::string url = textOr(args, "test-url");
  {
    // A blank URL falls back to the group's own, then to the app's default.
    std::lock_guard lock(mutex_);
    if (trim(url).empty() && running_ && running_->config.contains("proxy-groups") &&
        running_->config["proxy-groups"].is_array()) {
      for (const auto& g : running_->config["proxy-groups"]) {
        // Only a group's name can match, so for a plain proxy the search leaves the URL blank and
        // the next fallback applies.
        if (g.is_object() && g.contains("name") && g["name"] == name) url = textOr(g, "url");
      }
    }
    if (trim(url).empty()) url = textOr(coreOptions_, "test-url");
  }
  if (trim(url).empty()) url = "https://www.gstatic.com/generate_204";
  const long long timeout = millisOf(args, "timeout", 0);
  // Runs after the lock is released, because the test waits for the network and other calls must
  // go on meanwhile.
  return engine_->testDelay(name, trim(url), std::chrono::milliseconds(std::clamp<long long>(timeout, 0, 120000)));
}

Json CoreService::trafficMethod(const std::string& m, const Json& args) {
  if (m == "traffic.current") return engine_->trafficCurrent(onlyProxyOf(args));
  if (m == "traffic.total") return engine_->trafficTotal(onlyProxyOf(args));
  if (m == "traffic.reset") {
    engine_->trafficReset();
    return nullptr;
  }
  throw CoreError("unknown_method", "Unknown core method: " + m);
}

Json CoreService::connectionMethod(const std::string& m, const Json& args) {
  if (m == "connection.list") return engine_->connectionList();
  if (m == "connection.count") return engine_->connectionCount();
  if (m == "connection.close") {
    const std::string id = requireText(args, "id");
    // A connection that ended by itself in the meantime is normal, so a missing id is only logged
    // and the reply is the same.
    if (!engine_->closeConnection(id)) log("debug", "No connection " + id + " to close");
    return nullptr;
  }
  if (m == "connection.closeAll" || m == "connection.reset") {
    engine_->closeAllConnections();
    return nullptr;
  }
  if (m == "listener.start") {
    engine_->startListeners();
    return nullptr;
  }
  if (m == "listener.stop") {
    engine_->stopListeners();
    log("info", "Listeners stopped");
    return nullptr;
  }
  throw CoreError("unknown_method", "Unknown core method: " + m);
}

Json CoreService::routeOrProbe(const std::string& m, const Json& args) {
  if (m == "route.watch") {
    requireObject(args);
    if (!args.contains("watch") || !args["watch"].is_boolean()) throw invalidArguments("\"watch\" must be a boolean");
    engine_->setRouteWatch(args["watch"].get<bool>());
    // The present state is returned at once, so the app has a starting point before the first
    // change arrives.
    return engine_->routeSnapshot();
  }
  if (m == "route.check") return engine_->routeCheck(requireArray(args, "routes"));
  if (m == "probe.outboundIp") {
    // The empty name asks for the route the rules give each URL.
    const std::string proxy = requireText(args, "proxy-name", /*allowEmpty=*/true);
    std::vector<std::string> urls;
    for (const auto& u : requireArray(args, "urls")) {
      if (!u.is_string()) throw invalidArguments("\"urls\" must hold texts");
      urls.push_back(u.get<std::string>());
    }
    // At least 1 ms and at most two minutes; without the argument 6 seconds apply, and 10 for the
    // services below.
    const long long timeout = std::clamp<long long>(millisOf(args, "timeout", 6000), 1, 120000);
    return engine_->probeOutboundIp(proxy, urls, std::chrono::milliseconds(timeout));
  }
  if (m == "probe.services") {
    const std::string proxy = requireText(args, "proxy-name", /*allowEmpty=*/true);
    std::vector<std::string> names;
    for (const auto& n : requireArray(args, "names")) {
      if (!n.is_string()) throw invalidArguments("\"names\" must hold texts");
      names.push_back(n.get<std::string>());
    }
    const long long timeout = std::clamp<long long>(millisOf(args, "timeout", 10000), 1, 120000);
    return engine_->probeServices(proxy, names, std::chrono::milliseconds(timeout));
  }
  throw CoreError("unknown_method", "Unknown core method: " + m);
}

// ---------------------------------------------------------------- provider timers

void CoreService::timerLoop() {
  using Clock = std::chrono::steady_clock;
  // Next due time by provider name, used only by this thread. The steady clock keeps a change of
  // the system time from setting off or delaying the work.
  std::map<std::string, Clock::time_point> updateDue, checkDue;
  unsigned long long seen = 0;
  std::unique_lock lock(timerMutex_);
  std::optional<Clock::time_point> next;
  while (!timerStop_) {
    // Asleep until the next update or check is due (a set-up wakes it), at
    // most kTimerTick: an idle core does not wake to find nothing to do.
    const auto latest = Clock::now() + kTimerTick;
    // The condition is tested before sleeping as well, so a poke that arrived while work was being
    // handed out is not lost. A wake without a cause goes back to sleep.
    timerWake_.wait_until(lock, next ? std::min(*next, latest) : latest, [this] { return timerStop_ || timerPoke_; });
    timerPoke_ = false;
    if (timerStop_ || stopping_) break;
    struct Due {
      std::string provider;
      // Also tells the two kinds of work apart: an empty list means an update of the provider.
      std::vector<std::string> proxies;  // set for a health check
      std::string url;
      std::chrono::milliseconds timeout{0};
    };
    std::vector<Due> work;
    const auto now = Clock::now();
    {
      // Taken while timerMutex_ is held, which fixes the order for the whole class: no one may ask
      // for timerMutex_ while holding mutex_.
      std::lock_guard state(mutex_);
      next.reset();
      // next was just cleared, so the loop sleeps for a full tick unless a set-up wakes it.
      if (!running_) continue;
      if (generation_ != seen) {
        seen = generation_;
        // A new configuration may reuse a name with another interval, so all times start afresh.
        updateDue.clear();
        checkDue.clear();
      }
      auto consider = [&](const Provider& p) {
        if (p.vehicle == "HTTP") {
          const long long interval = configNumber(p.definition, "interval");
          if (interval > 0) {
            // The first sight of a provider only sets its time; it is fetched one interval later.
            // With 3600 seconds, one seen at 10:00 is due at 11:00. If the thread wakes at 11:05
            // the next is 12:05, so missed turns are not made up.
            auto [it, fresh] = updateDue.try_emplace(p.name, now + std::chrono::seconds(interval));
            if (!fresh && now >= it->second) {
              it->second = now + std::chrono::seconds(interval);
              work.push_back(Due{p.name, {}, {}, {}});
            }
          }
        }
        // Only proxy providers can be health-checked; rule providers are done after the update
        // part.
        if (p.rule || !p.definition.contains("health-check")) return;
        const Json& check = p.definition["health-check"];
        if (!check.is_object() || !(check.contains("enable") && check["enable"] == true)) return;
        const long long interval = configNumber(check, "interval");
        if (interval <= 0) return;
        auto [it, fresh] = checkDue.try_emplace(p.name, now + std::chrono::seconds(interval));
        if (fresh || now < it->second) return;
        it->second = now + std::chrono::seconds(interval);
        Due d{p.name, {}, trim(textOr(check, "url")), std::chrono::milliseconds(std::clamp<long long>(configNumber(check, "timeout"), 0, 120000))};
        if (d.url.empty()) d.url = trim(textOr(coreOptions_, "test-url"));
        if (d.url.empty()) d.url = "https://www.gstatic.com/generate_204";
        for (const auto& proxy : p.proxies) {
          if (proxy.is_object() && proxy.contains("name") && proxy["name"].is_string()) d.proxies.push_back(proxy["name"]);
        }
        // Without proxies the entry would be read as an update below, so it is dropped. The due
        // time has moved on already, and the next interval tries again.
        if (!d.proxies.empty()) work.push_back(std::move(d));
      };
      for (const auto& [name, p] : running_->providers) consider(p);
      for (const auto& [name, p] : running_->ruleProviders) consider(p);
      // Only what is still to come: a time passed (a provider gone since)
      // would wake it at once, again and again.
      for (const auto* dues : {&updateDue, &checkDue})
        for (const auto& [name, at] : *dues)
          if (at > now && (!next || at < *next)) next = at;
    }
    // Released while workers are started, so that a set-up or the destructor is not held up. work
    // holds copies and stays valid whatever happens to the running state.
    lock.unlock();
    for (auto& d : work) {
      if (d.proxies.empty()) {
        ++backgroundJobs_;
        startWorker([this, name = d.provider] {
          try {
            downloadProvider(name);
          } catch (const std::exception& e) {
            log("warning", "Provider " + name + " failed to update: " + e.what());
          }
          --backgroundJobs_;
        });
      } else {
        // Takes its own copy of the entry, since work ends with this turn of the loop. These jobs
        // are not counted in backgroundJobs_.
        startWorker([this, d] {
          for (const auto& proxy : d.proxies) {
            // Proxies are tested one after another, so shutdown waits for at most the test that is
            // running now. A proxy that fails is logged and the next one follows.
            if (stopping_) return;
            try {
              engine_->testDelay(proxy, d.url, d.timeout);
            } catch (const std::exception& e) {
              log("debug", "[Health] " + d.provider + "/" + proxy + ": " + e.what());
            }
          }
        });
      }
    }
    // Locked again before the loop condition reads timerStop_ and the wait needs the lock.
    lock.lock();
  }
}

}  // namespace quorvex::core
