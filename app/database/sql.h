// A thin typed layer over the SQLite C library. One connection lives on its
// own worker thread; loop code hands it jobs through an SqlHandle and awaits
// the results as Task<T>. A transaction may span awaits on the loop: while
// it is open the worker serves only the jobs that carry its handle, so
// statements of everyone else wait until it ends. Writes are remembered per
// table and reported once per commit (or autocommitted statement), which is
// what re-runs the live queries.
//
// So that a transaction cannot stall the worker: statements that its body
// (and the coroutines it starts) issue through the plain handle join it; it
// is rolled back once it has been open longer than its limit, and its
// awaiter fails; closing rolls back a transaction that is still open.
#pragma once

#include "app/common/task.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quorvex::db {

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// A failed statement; `code` is SQLite's extended result code.
class SqlError : public std::runtime_error {
 public:
  SqlError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// One result row; values are looked up by column name (or alias).
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}
  const SqlValue& at(std::string_view name) const;
  const SqlValue& at(std::size_t index) const { return values_.at(index); }
  bool has(std::string_view name) const;
  std::size_t size() const { return values_.size(); }
  const std::vector<std::string>& names() const { return *names_; }

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SqlValue> values_;
};

struct OpenOptions {
  std::string path;
  // For files that did not come from this app (a restored backup): no
  // schema-level writes, no functions called from the schema, and an
  // integrity check before anything else reads it.
  bool untrusted = false;
};

class Connection {
 public:
  explicit Connection(const OpenOptions& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::vector<SqlRow> query(std::string_view sql, const SqlParams& params = {});
  // Runs one statement to its end; returns the number of rows it changed.
  std::int64_t execute(std::string_view sql, const SqlParams& params = {});
  // Runs one statement once per parameter list, prepared and looked up once.
  void executeEach(std::string_view sql, const std::vector<SqlParams>& rows);
  // Statements without parameters, uncached (schema work, pragmas).
  void script(const std::string& sql);

  std::int64_t userVersion();
  void setUserVersion(std::int64_t version);
  bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
  sqlite3* raw() const { return db_; }

  // Tables written since the last take; a "*" entry means every table.
  std::set<std::string> takeWritten();
  void discardWritten() { written_.clear(); }
  void markWritten(const std::string& table) { written_.insert(table); }

 private:
  struct Statement {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> writes;
    std::shared_ptr<const std::vector<std::string>> names;
  };
  Statement& prepare(std::string_view sql);
  void bind(sqlite3_stmt* stmt, const SqlParams& params);
  [[noreturn]] void fail(int rc, std::string_view sql);
  static int authorize(void* self, int action, const char* a, const char* b, const char*, const char*);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, Statement> cache_;
  std::string lastKey_;
  Statement* last_ = nullptr;
  std::vector<std::string>* preparing_ = nullptr;
  std::set<std::string> written_;
};

// The written tables plus every table a cascade from them can reach.
std::set<std::string> withCascades(const std::set<std::string>& tables);

class SqlWorker {
 public:
  // Opens the connection on the worker; runs once, before the first job.
  using Opener = std::function<std::unique_ptr<Connection>()>;
  // Called on the worker after each commit with the written tables.
  using CommitListener = std::function<void(std::set<std::string>)>;

  struct Control {
    std::uint64_t activeTxn = 0;
  };
  using Fn = std::function<void(Connection&, Control&)>;
  using Fail = std::function<void(std::exception_ptr)>;

  explicit SqlWorker(Opener opener);
  ~SqlWorker();
  SqlWorker(const SqlWorker&) = delete;
  SqlWorker& operator=(const SqlWorker&) = delete;

  // How long a transaction may stay open (the loop reads it as it begins one).
  static constexpr Duration kTransactionLimit = std::chrono::seconds(30);

  void setCommitListener(CommitListener listener);
  // Queues `fn` behind the jobs of the same transaction (0: outside any).
  // `joining`: `txn` is only the caller's surrounding one, and a job that
  // finds it ended runs outside any instead of failing.
  void submit(std::uint64_t txn, Fn fn, Fail fail, bool joining = false);
  // The transaction's last job: nothing can join it after this.
  void submitLast(std::uint64_t txn, Fn fn, Fail fail);
  std::uint64_t reserveTransaction();
  // Whether `txn` still takes jobs.
  bool isOpen(std::uint64_t txn);
  // Closes the connection after the queued jobs, rolling back a transaction
  // left open; later jobs fail. `onClosed` runs on the worker once the
  // connection is closed (at once, on the caller's thread, when it already is).
  void stop(std::function<void()> onClosed = {});
  // Stops and waits until the connection is closed (not from the worker).
  void stopAndJoin();
  int openCount() const { return openCount_; }
  Duration transactionLimit() const { return transactionLimit_; }
  void setTransactionLimit(Duration limit) { transactionLimit_ = limit; }

 private:
  struct Job {
    std::uint64_t seq;
    Fn fn;
    Fail fail;
  };
  void loop();

  Opener opener_;
  CommitListener listener_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> main_;
  std::map<std::uint64_t, std::deque<Job>> txnJobs_;
  std::set<std::uint64_t> liveTxns_;
  Control control_;
  std::uint64_t nextSeq_ = 1;
  std::uint64_t nextTxn_ = 1;
  bool stopping_ = false;
  bool finished_ = false;
  std::vector<std::function<void()>> onClosed_;
  std::unique_ptr<Connection> connection_;
  std::exception_ptr openError_;
  std::uint64_t openFailedUpTo_ = 0;
  std::atomic<int> openCount_{0};
  Duration transactionLimit_ = kTransactionLimit;
  std::thread thread_;
};

class SqlHandle;

// Statements collected on the loop and run in one job, inside one
// transaction of their own or inside the caller's (as a savepoint).
class Batch {
 public:
  using Step = std::function<void(Connection&)>;
  void add(Step step) {
    openRun_.reset();
    steps_.push_back(std::move(step));
  }
  void execute(std::string sql, SqlParams params = {});
  // Like execute; consecutive calls with the same statement text (the same
  // shared text) run as one step, so a batch of upserts costs one statement
  // look-up and one step call, not one per row.
  void executeShared(std::shared_ptr<const std::string> sql, SqlParams params);
  // Marks a table changed even when no statement touched a row of it.
  void touch(std::string table) { touched_.insert(std::move(table)); }
  std::size_t size() const { return steps_.size(); }

 private:
  friend class SqlHandle;
  struct Run {
    std::shared_ptr<const std::string> sql;
    std::vector<SqlParams> rows;
  };
  std::vector<Step> steps_;
  // The statement run the last step executes while it is still open for rows.
  std::shared_ptr<Run> openRun_;
  std::set<std::string> touched_;
};

// Where statements go: the database itself, or one open transaction.
class SqlHandle {
 public:
  SqlHandle() = default;
  SqlHandle(std::shared_ptr<SqlWorker> worker, std::uint64_t txn) : worker_(std::move(worker)), txn_(txn) {}

  bool inTransaction() const { return txn_ != 0; }
  const std::shared_ptr<SqlWorker>& worker() const { return worker_; }

  // Runs `f(connection)` on the worker; the task completes on the loop.
  template <class F, class R = std::invoke_result_t<F, Connection&>>
  Task<R> run(F f) const {
    Completer<R> c;
    const LoopPoster s = scheduler().poster();
    auto fail = [c, s](std::exception_ptr e) { s.post([c, e] { c.completeError(e); }); };
    const std::uint64_t joined = txn_ ? 0 : ambientTransaction();
    worker_->submit(
        txn_ ? txn_ : joined,
        [f = std::move(f), c, s](Connection& conn, SqlWorker::Control&) mutable {
          try {
            if constexpr (std::is_void_v<R>) {
              f(conn);
              s.post([c] { c.complete(); });
            } else {
              auto r = std::make_shared<R>(f(conn));
              s.post([c, r] { c.complete(std::move(*r)); });
            }
          } catch (...) {
            auto e = std::current_exception();
            s.post([c, e] { c.completeError(e); });
          }
        },
        fail, joined != 0);
    return c.task();
  }

  Task<std::vector<SqlRow>> query(std::string sql, SqlParams params = {}) const;
  Task<std::int64_t> execute(std::string sql, SqlParams params = {}) const;
  Task<void> runBatch(Batch batch) const;

  // Runs `body` inside a transaction (a savepoint when this handle already
  // is one, or when the caller runs inside a transaction of this database).
  // The body gets the transaction's handle; the plain one joins it too.
  // Fails (rolled back) when the body is still running after the limit.
  template <class R>
  Task<R> transaction(std::function<Task<R>(SqlHandle)> body) const;

 private:
  // The open transaction of this worker that the running coroutine belongs to, or 0.
  std::uint64_t ambientTransaction() const;
  // This handle, or the caller's surrounding transaction when this is the plain one.
  SqlHandle joined() const;
  std::shared_ptr<const TaskAmbient> ambientFor(std::uint64_t id) const;
  [[noreturn]] static void failOverLimit(Duration limit);

  Task<void> begin(std::uint64_t id) const;
  Task<void> end(std::uint64_t id, bool commit) const;
  Task<void> savepoint(std::string name) const;
  Task<void> releaseSavepoint(std::string name, bool keep) const;

  std::shared_ptr<SqlWorker> worker_;
  std::uint64_t txn_ = 0;
};

template <class R>
Task<R> SqlHandle::transaction(std::function<Task<R>(SqlHandle)> body) const {
  static std::atomic<std::uint64_t> savepoints{0};
  // A copy: `this` may be a temporary that is gone after the first wait.
  const SqlHandle self = joined();
  const bool nested = self.txn_ != 0;
  std::uint64_t id = self.txn_;
  std::string name;
  if (nested) {
    name = "sp_" + std::to_string(++savepoints);
    auto opening = self.savepoint(name);
    co_await opening;
  } else {
    id = self.worker_->reserveTransaction();
    auto opening = self.begin(id);
    co_await opening;
  }
  const SqlHandle inner(self.worker_, id);
  std::optional<Task<R>> running;
  {
    const WithTaskAmbient within(ambientFor(id));
    running.emplace(body(inner));
  }
  if (!nested) {
    // The outermost transaction holds the worker: it may not wait for ever.
    const Duration limit = self.worker_->transactionLimit();
    auto waiting = waitWithin(*running, limit);
    if (!co_await waiting) {
      auto closing = self.end(id, false);
      try {
        co_await closing;
      } catch (...) {
      }
      failOverLimit(limit);
    }
  }
  std::exception_ptr error;
  std::optional<detail::Stored<R>> result;
  try {
    if constexpr (std::is_void_v<R>) {
      co_await *running;
      result.emplace();
    } else {
      result.emplace(co_await *running);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (nested) {
    auto closing = self.releaseSavepoint(name, !error);
    co_await closing;
  } else {
    auto closing = self.end(id, !error);
    co_await closing;
  }
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

// A whole-list query re-run after every commit that writes one of its
// tables. Listeners get the first result and every later one; re-runs that
// pile up while one is in flight collapse into one.
template <class T>
class LiveQuery;

class WatchHub {
 public:
  struct Watcher {
    std::set<std::string> tables;
    std::function<void()> rerun;
  };
  std::uint64_t add(Watcher w);
  void remove(std::uint64_t id);
  // On the loop: re-runs the watchers of the written tables.
  void notify(const std::set<std::string>& tables);

 private:
  std::map<std::uint64_t, Watcher> watchers_;
  std::uint64_t nextId_ = 1;
};

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::make_shared<Cancel>(std::move(cancel))) {}
  void cancel() { cancel_.reset(); }

 private:
  struct Cancel {
    explicit Cancel(std::function<void()> f) : f_(std::move(f)) {}
    ~Cancel() {
      if (f_) f_();
    }
    std::function<void()> f_;
  };
  std::shared_ptr<Cancel> cancel_;
};

template <class T>
class LiveQuery {
 public:
  using Fetch = std::function<Task<T>()>;
  LiveQuery(std::shared_ptr<WatchHub> hub, std::set<std::string> tables, Fetch fetch)
      : hub_(std::move(hub)), tables_(std::move(tables)), fetch_(std::move(fetch)) {}

  Task<T> get() const { return fetch_(); }

  // `onError` gets failed runs; the watch goes on.
  Subscription watch(std::function<void(const T&)> onValue,
                     std::function<void(std::exception_ptr)> onError = {}) const {
    struct State {
      Fetch fetch;
      std::function<void(const T&)> onValue;
      std::function<void(std::exception_ptr)> onError;
      bool running = false;
      bool again = false;
      bool alive = true;
    };
    auto st = std::make_shared<State>(State{fetch_, std::move(onValue), std::move(onError)});
    auto rerun = std::make_shared<std::function<void()>>();
    std::weak_ptr<State> weak = st;
    std::weak_ptr<std::function<void()>> weakRerun = rerun;
    *rerun = [weak, weakRerun] {
      auto s = weak.lock();
      if (!s || !s->alive) return;
      if (s->running) {
        s->again = true;
        return;
      }
      s->running = true;
      s->fetch().then([weak, weakRerun](const Task<T>& t) {
        auto s2 = weak.lock();
        if (!s2 || !s2->alive) return;
        s2->running = false;
        if (t.hasError()) {
          if (s2->onError) s2->onError(t.error());
        } else {
          s2->onValue(t.result());
        }
        if (s2->again) {
          s2->again = false;
          if (auto r = weakRerun.lock()) (*r)();
        }
      });
    };
    const auto id = hub_->add(WatchHub::Watcher{tables_, [st, rerun] { (*rerun)(); }});
    (*rerun)();
    std::weak_ptr<WatchHub> hub = hub_;
    return Subscription([hub, id, st] {
      st->alive = false;
      if (auto h = hub.lock()) h->remove(id);
    });
  }

 private:
  std::shared_ptr<WatchHub> hub_;
  std::set<std::string> tables_;
  Fetch fetch_;
};

// Quotes an SQL identifier.
std::string quoteId(std::string_view name);
// "?, ?, ?" for n values.
std::string placeholders(std::size_t n);

}  // namespace quorvex::db
