/*
 * Runs scripts one at a time on a single long-lived thread that owns the engine's context. A
 * caller queues a job and blocks on its future; the thread evaluates the script in a new global
 * and answers with JSON text or an exception. Meanwhile a watchdog thread keeps requesting
 * interrupts, and the interrupt callback, running on the script thread, compares time and memory
 * with the limits and stops the script. The flags it sets in the shared run state are what error
 * reporting later turns into a message. At process exit a special job placed ahead of the others
 * shuts the engine down.
 */
#include "native_api/script_engine.h"

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/JSON.h>
#include <js/Promise.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>

#include <malloc.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace quorvex::native_api {

namespace {

// Guards `currentLimits`, which each run copies when it begins.
std::mutex limitsMutex;
ScriptLimits currentLimits;

// The script thread's stack; the engine is told a little less than this.
constexpr std::size_t kThreadStack = 16u * 1024u * 1024u;
// The 4 MB left over is room for native frames beyond the engine's own check, so that runaway
// recursion ends as a script error before the thread's stack is used up.
constexpr std::size_t kStackQuota = 12u * 1024u * 1024u;
// How often a running script is stopped briefly to check its limits.
constexpr std::chrono::milliseconds kCheckEvery{25};

// Whole megabytes, rounded down: 1.5 MB reads "1 MB".
std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024u * 1024u)) + " MB"; }

const JSClass kGlobalClass = {"ProfileScriptGlobal", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                               nullptr};

// What the watchdog and the interrupt callback share about the running job.
struct RunState {
  // Guards the fields below, which the script thread, the watchdog and the exit handler touch.
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
  // Goes up with each run, so that a watchdog waking after one run ended and another began can
  // tell them apart.
  std::uint64_t generation = 0;
  std::chrono::steady_clock::time_point deadline;
  bool timedOut = false;
  bool outOfMemory = false;
  std::size_t heapAtStart = 0;
  ScriptLimits limits;
};

// Bytes handed out by malloc across the whole process, large mapped blocks (`hblkhd`) included.
// Because it is process-wide, the callback compares it with the figure taken at the start of the
// run.
std::size_t mallocInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

class ScriptThread {
 public:
  static ScriptThread& instance() {
    // Never torn down: the engine is shut down with the process.
    static ScriptThread* thread = new ScriptThread;
    return *thread;
  }

  // Calls from several threads are queued and run in order. An exception stored by the script
  // thread is thrown again here by `get()`.
  std::string run(const std::string& script, const std::string& config) {
    auto job = std::make_shared<Job>();
    job->script = script;
    job->config = config;
    std::future<std::string> result = job->promise.get_future();
    {
      std::lock_guard lock(queueMutex_);
      jobs_.push_back(job);
    }
    queueChanged_.notify_one();
    return result.get();
  }

 private:
  // Shared by the caller and the script thread, so the promise stays alive even if the exit
  // handler stops waiting for it.
  struct Job {
    std::string script;
    std::string config;
    std::promise<std::string> promise;
    bool shutdown = false;
  };

  // The engine's own static objects must not outlive a live context: at
  // exit the context is destroyed on its thread before they go.
  static void shutdownAtExit() {
    ScriptThread& t = instance();
    auto job = std::make_shared<Job>();
    job->shutdown = true;
    std::future<std::string> done = job->promise.get_future();
    {
      std::lock_guard lock(t.queueMutex_);
      // Goes ahead of waiting jobs, which are then left unrun.
      t.jobs_.push_front(job);
    }
    {
      // Stops a script that is running now.
      std::lock_guard lock(t.state_.mutex);
      // The running script then stops as timed out at its next interrupt.
      if (t.state_.running) t.state_.deadline = std::chrono::steady_clock::now();
    }
    t.queueChanged_.notify_one();
    // Bounded, so a script that is slow to stop cannot hold up process exit for longer.
    done.wait_for(std::chrono::seconds(2));
  }

  ScriptThread() {
    std::promise<void> started;
    auto ready = started.get_future();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStack);
    // Uses pthreads because `std::thread` offers no way to set the stack size. The new thread
    // frees this pair after unpacking it.
    auto* arg = new std::pair<ScriptThread*, std::promise<void>*>(this, &started);
    pthread_t tid;
    const int rc = pthread_create(
        &tid, &attr,
        [](void* p) -> void* {
          auto* a = static_cast<std::pair<ScriptThread*, std::promise<void>*>*>(p);
          ScriptThread* self = a->first;
          std::promise<void>* started = a->second;
          delete a;
          self->loop(started);
          return nullptr;
        },
        arg);
    pthread_attr_destroy(&attr);
    // No thread took over the pair, so it is freed here. The throw leaves the static in
    // `instance()` uninitialised, and the next call tries again.
    if (rc != 0) {
      delete arg;
      throw ScriptError("cannot start the script thread");
    }
    pthread_detach(tid);
    // Keeps `started` alive on this stack until the thread has signalled it, and makes sure `cx_`
    // is set before the watchdog starts.
    ready.get();
    std::thread([this] { watch(); }).detach();
    // Exit handlers run in reverse order of registration; registering after the engine has started
    // puts this one ahead of those registered during its start.
    std::atexit(&ScriptThread::shutdownAtExit);
  }

  // Creates the context here because the engine ties a context to the thread that made it.
  // Start-up errors are stored instead of thrown, since the constructor is waiting for `started`;
  // each later job is then answered with the stored text.
  void loop(std::promise<void>* started) {
    if (!JS_Init()) {
      startFailure_ = "cannot initialise the script engine";
    } else {
      cx_ = JS_NewContext(JS::DefaultHeapMaxBytes);
      if (cx_ == nullptr) {
        startFailure_ = "cannot create a script context";
      } else {
        JS_SetNativeStackQuota(cx_, kStackQuota);
        // The interrupt callback is a static function and finds the run state through this
        // pointer.
        JS_SetContextPrivate(cx_, &state_);
        // The job queue must be set before the self-hosted code is loaded.
        if (!js::UseInternalJobQueues(cx_) || !JS::InitSelfHostedCode(cx_)) {
          startFailure_ = "cannot initialise the script context";
        }
        JS_AddInterruptCallback(cx_, &ScriptThread::onInterrupt);
      }
    }
    started->set_value();
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(queueMutex_);
        queueChanged_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      if (job->shutdown) {
        // The context has to be destroyed before `JS_ShutDown`, and on this thread.
        if (cx_ != nullptr) JS_DestroyContext(cx_);
        cx_ = nullptr;
        JS_ShutDown();
        job->promise.set_value({});
        // Nothing runs after exit has begun.
        for (;;) {
          std::unique_lock lock(queueMutex_);
          queueChanged_.wait(lock);
        }
      }
      if (!startFailure_.empty()) {
        job->promise.set_exception(std::make_exception_ptr(ScriptError(startFailure_)));
        continue;
      }
      try {
        // Whatever a run throws goes to its caller, and the loop carries on with the next job.
        job->promise.set_value(evaluate(*job));
      } catch (...) {
        job->promise.set_exception(std::current_exception());
      }
    }
  }

  // Returning false ends the script without a pending exception, so script code cannot catch it;
  // the flag set beforehand is the record of why.
  static bool onInterrupt(JSContext* cx) {
    auto* state = static_cast<RunState*>(JS_GetContextPrivate(cx));
    std::lock_guard lock(state->mutex);
    // An interrupt requested during a run may arrive after `end()`, for instance during the
    // closing collection; it must not count against any script.
    if (!state->running) return true;
    if (std::chrono::steady_clock::now() >= state->deadline) {
      state->timedOut = true;
      return false;
    }
    const std::size_t inUse = mallocInUse();
    // The first test keeps the unsigned subtraction from wrapping when the heap has shrunk. With a
    // limit of 256 MB and 300 MB at the start, 560 MB in use is 260 MB of growth and stops the
    // script.
    if (inUse > state->heapAtStart && inUse - state->heapAtStart > state->limits.memoryBytes) {
      state->outOfMemory = true;
      return false;
    }
    return true;
  }

  // Stops the running script now and then so that the callback can check
  // its limits; an endless loop is stopped through the same path.
  void watch() {
    for (;;) {
      std::unique_lock lock(state_.mutex);
      state_.changed.wait(lock, [this] { return state_.running; });
      const std::uint64_t generation = state_.generation;
      while (state_.running && state_.generation == generation) {
        // Releases the mutex while waiting, so the callback can take it. `end()` wakes this early,
        // and both conditions are tested again before an interrupt is requested.
        state_.changed.wait_for(lock, kCheckEvery);
        if (state_.running && state_.generation == generation) JS_RequestInterruptCallback(cx_);
      }
    }
  }

  // Copies the limits, so a change made during a run applies from the next one. Flags are reset
  // here rather than in `end()`, and the heap baseline is taken after the previous run's garbage
  // was collected.
  void begin() {
    std::lock_guard lock(state_.mutex);
    {
      std::lock_guard l(limitsMutex);
      state_.limits = currentLimits;
    }
    state_.running = true;
    ++state_.generation;
    state_.timedOut = false;
    state_.outOfMemory = false;
    state_.heapAtStart = mallocInUse();
    state_.deadline = std::chrono::steady_clock::now() + state_.limits.time;
    state_.changed.notify_all();
  }

  void end() {
    std::lock_guard lock(state_.mutex);
    state_.running = false;
    state_.changed.notify_all();
  }

  // The text of the pending exception, or of the limit that stopped the
  // script when nothing is pending.
  std::string failure(const char* stage) {
    {
      std::lock_guard lock(state_.mutex);
      if (state_.timedOut) {
        JS_ClearPendingException(cx_);
        return "script timed out after " + std::to_string(state_.limits.time.count()) + " ms";
      }
      if (state_.outOfMemory) {
        JS_ClearPendingException(cx_);
        return "script ran out of memory (limit " + megabytes(state_.limits.memoryBytes) + ")";
      }
    }
    if (!JS_IsExceptionPending(cx_)) return std::string("script was stopped while ") + stage;
    JS::ExceptionStack stack(cx_);
    if (!JS::StealPendingExceptionStack(cx_, &stack)) return std::string("script failed while ") + stage;
    JS::ErrorReportBuilder report(cx_);
    // `NoSideEffects` keeps the engine from running script code, such as a custom `toString`,
    // while it describes the error.
    if (!report.init(cx_, stack, JS::ErrorReportBuilder::NoSideEffects)) {
      JS_ClearPendingException(cx_);
      return std::string("script failed while ") + stage;
    }
    std::string text = report.toStringResult() ? report.toStringResult().c_str() : "unknown error";
    // The collector's own cap raises an ordinary exception instead of setting the flag; both are
    // given the same message.
    if (text == "out of memory" || text.find("out of memory") != std::string::npos) {
      return "script ran out of memory (limit " + megabytes(state_.limits.memoryBytes) + ")";
    }
    if (const JSErrorReport* r = report.report(); r != nullptr && r->lineno > 0) {
      text += " (line " + std::to_string(r->lineno) + ")";
    }
    return "script error while " + std::string(stage) + ": " + text;
  }

  // The engine may deliver the JSON in several pieces; true asks it to go on.
  static bool appendJson(const char16_t* chars, uint32_t len, void* data) {
    auto* out = static_cast<std::u16string*>(data);
    out->append(chars, len);
    return true;
  }

  std::string evaluate(const Job& job) {
    // Declared before the realm and the rooted values and so destroyed after them, on success and
    // on a throw alike. By then nothing roots the script's global, and the collection can reclaim
    // it.
    struct Running {
      ScriptThread* t;
      ~Running() {
        t->end();
        // Each run leaves only garbage behind; collect it before the next.
        JS_GC(t->cx_);
      }
    };
    begin();
    Running running{this};
    // Caps the collector's heap, while the interrupt callback watches malloc growth. The parameter
    // is 32 bits wide, so a limit of 8 GB is passed as 0xffffffff.
    JS_SetGCParameter(cx_, JSGC_MAX_BYTES, static_cast<std::uint32_t>(std::min<std::size_t>(
                                              state_.limits.memoryBytes, 0xffffffffu)));

    JS::RealmOptions options;
    JS::RootedObject global(cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) throw ScriptError(failure("setting up"));
    JSAutoRealm realm(cx_, global);
    if (!JS::InitRealmStandardClasses(cx_)) throw ScriptError(failure("setting up"));

    JS::CompileOptions compile(cx_);
    compile.setFileAndLine("script", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    // Borrowed text is not copied; the job, held by `loop()` throughout the run, keeps it alive.
    if (!source.init(cx_, job.script.data(), job.script.size(), JS::SourceOwnership::Borrowed)) {
      throw ScriptError(failure("loading"));
    }
    JS::RootedValue ignored(cx_);
    if (!JS::Evaluate(cx_, compile, source, &ignored)) throw ScriptError(failure("loading"));

    JS::RootedValue mainFn(cx_);
    // Finds `function main` and `var main`, which become properties of the global; a top-level
    // `const` or `let` does not, and ends in the error below.
    if (!JS_GetProperty(cx_, global, "main", &mainFn)) throw ScriptError(failure("loading"));
    if (!mainFn.isObject() || !JS_ObjectIsFunction(&mainFn.toObject())) {
      throw ScriptError("script does not define a function main(config)");
    }

    const std::u16string configText = utf16(job.config);
    JS::RootedValue config(cx_);
    if (!JS_ParseJSON(cx_, configText.data(), static_cast<std::uint32_t>(configText.size()), &config)) {
      JS_ClearPendingException(cx_);
      throw ScriptError("the configuration is not valid JSON");
    }

    JS::RootedValueArray<1> args(cx_);
    args[0].set(config);
    JS::RootedValue result(cx_);
    if (!JS_CallFunctionValue(cx_, global, mainFn, args, &result)) throw ScriptError(failure("running main"));
    // Runs the promise reactions queued so far; without this an async `main` that awaits anything
    // would still be pending below.
    js::RunJobs(cx_);
    if (result.isObject()) {
      JS::RootedObject obj(cx_, &result.toObject());
      if (JS::IsPromiseObject(obj)) {
        switch (JS::GetPromiseState(obj)) {
          case JS::PromiseState::Fulfilled:
            result.set(JS::GetPromiseResult(obj));
            break;
          case JS::PromiseState::Rejected: {
            JS::RootedValue reason(cx_, JS::GetPromiseResult(obj));
            // Made pending again so that `failure()` describes a rejection just like a thrown
            // error.
            JS_SetPendingException(cx_, reason);
            throw ScriptError(failure("running main"));
          }
          case JS::PromiseState::Pending:
            // The job queue has been drained and the global offers no timers or input, so nothing
            // is left that could settle it.
            throw ScriptError("main returned a promise that never settled");
        }
      }
    }
    bool stopped = false;
    {
      // Stopped inside the job queue: report the limit, not a half result.
      std::lock_guard lock(state_.mutex);
      stopped = state_.timedOut || state_.outOfMemory;
    }
    if (stopped) throw ScriptError(failure("running main"));

    std::u16string json;
    JS::RootedObject noReplacer(cx_);
    JS::RootedValue noSpace(cx_);
    // May run script code through `toJSON` or getters, so the limits still apply at this point.
    if (!JS_Stringify(cx_, &result, noReplacer, noSpace, &ScriptThread::appendJson, &json)) {
      throw ScriptError(failure("encoding the result"));
    }
    // undefined and functions have no JSON form; the caller rejects null.
    if (json.empty()) return "null";
    return utf8(json);
  }

  // A byte that starts no sequence, or whose sequence would run past the end, becomes U+FFFD and
  // is stepped over alone.
  static std::u16string utf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      std::uint32_t cp = 0xFFFD;
      std::size_t n = 1;
      if (c < 0x80) {
        cp = c;
      } else if ((c >> 5) == 6 && i + 1 < s.size()) {
        cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        n = 2;
      } else if ((c >> 4) == 14 && i + 2 < s.size()) {
        cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6 |
             (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        n = 3;
      } else if ((c >> 3) == 30 && i + 3 < s.size()) {
        cp = (c & 0x07u) << 18 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12 |
             (static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6 | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
        n = 4;
      }
      i += n;
      if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00; `utf8()` joins them
        // again with the reverse sum.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(cp));
      }
    }
    return out;
  }

  // Lone surrogates become U+FFFD so that the answer is valid UTF-8.
  static std::string utf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      std::uint32_t cp = s[i];
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
        ++i;
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
      }
      if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
      } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      }
    }
    return out;
  }

  // Guards `jobs_` and nothing else; the state of a run has its own mutex, so queueing a job does
  // not wait for the limit checks.
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<std::shared_ptr<Job>> jobs_;
  // Used on the script thread, except for the watchdog's interrupt requests, which the engine
  // accepts from other threads.
  JSContext* cx_ = nullptr;
  std::string startFailure_;
  RunState state_;
};

}  // namespace

void setScriptLimits(const ScriptLimits& limits) {
  std::lock_guard lock(limitsMutex);
  currentLimits = limits;
}

ScriptLimits scriptLimits() {
  std::lock_guard lock(limitsMutex);
  return currentLimits;
}

// The first call starts the engine and its threads, and a failure to start them also arrives as a
// ScriptError.
std::string evaluateScript(const std::string& script, const std::string& configJson) {
  return ScriptThread::instance().run(script, configJson);
}

}  // namespace quorvex::native_api
