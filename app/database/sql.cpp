/*
 * Runs SQL for loop code on one worker thread and reports which tables were written. An SqlHandle
 * turns a call into a job, SqlWorker queues it under the mutex, and the worker loop runs it on the
 * Connection and posts the outcome back. While a statement is prepared, an SQLite authorizer notes
 * the tables it writes; a successful run adds them to the connection's written set, which the loop
 * hands to the commit listener once no transaction is open. WatchHub then picks the callbacks that
 * depend on those tables.
 */
#include "app/database/sql.h"

#include <algorithm>

namespace quorvex::db {

namespace {

// Table names are compared as lower-case keys, so a statement that writes Rules is counted under
// rules. The unsigned char parameter matters: tolower is undefined for negative char values.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// The match is exact, including case, and the first of several equal names wins. The search is
// linear, which suits the short column lists of a row.
const SqlValue& SqlRow::at(std::string_view name) const {
  const auto& n = *names_;
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (n[i] == name) return values_[i];
  }
  throw std::out_of_range("no column " + std::string(name) + " in the result");
}

bool SqlRow::has(std::string_view name) const {
  return std::find(names_->begin(), names_->end(), name) != names_->end();
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoteId(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Zero gives an empty string; two gives "?, ?", with the comma written before every mark but the
// first.
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

// The look-up goes one level deep and does not follow the children it adds, so each list must
// already name the grandchildren: {"profiles"} grows by rules, disabled_rules, proxy_groups and
// proxy_dialers, where disabled_rules is also a child of rules. Names without an entry, such as
// "*", pass through unchanged.
std::set<std::string> withCascades(const std::set<std::string>& tables) {
  static const std::map<std::string, std::vector<std::string>> children = {
      {"profiles", {"rules", "disabled_rules", "proxy_groups", "proxy_dialers"}},
      {"rules", {"disabled_rules"}},
      {"custom_proxies", {"proxy_dialers"}},
  };
  std::set<std::string> out = tables;
  for (const auto& t : tables) {
    auto it = children.find(t);
    if (it != children.end()) out.insert(it->second.begin(), it->second.end());
  }
  return out;
}

// --- Connection ---

Connection::Connection(const OpenOptions& options) {
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // the same time. SqlWorker keeps to this by running every job on its own thread.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(options.path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite usually hands back a handle even when opening fails; it carries the message and still
    // has to be closed. Closing a null handle does nothing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(rc, "cannot open " + options.path + ": " + msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  if (options.untrusted) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    try {
      script("PRAGMA trusted_schema = OFF;");
      const auto rows = query("PRAGMA quick_check");
      // A sound file answers with exactly one row holding the text ok; any other answer is a list
      // of problems, of which the first goes into the error.
      const bool ok = rows.size() == 1 && std::get_if<std::string>(&rows[0].at(0)) &&
                      std::get<std::string>(rows[0].at(0)) == "ok";
      if (!ok) {
        std::string first = rows.empty() ? "no answer" : "";
        if (!rows.empty()) {
          if (auto* s = std::get_if<std::string>(&rows[0].at(0))) first = *s;
        }
        throw SqlError(SQLITE_CORRUPT, "database failed its integrity check: " + first);
      }
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the cached
      // statements and the handle are released here by hand.
      for (auto& [sql, st] : cache_) sqlite3_finalize(st.stmt);
      cache_.clear();
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw;
    }
  }
  sqlite3_set_authorizer(db_, &Connection::authorize, this);
}

Connection::~Connection() {
  for (auto& [sql, st] : cache_) sqlite3_finalize(st.stmt);
  if (db_) sqlite3_close_v2(db_);
}

int Connection::authorize(void* self, int action, const char* a, const char*, const char*, const char*) {
  auto* c = static_cast<Connection*>(self);
  // SQLite can also call this while it re-prepares a cached statement after a schema change. Then
  // no list is set, and the write list from the first prepare stays in force.
  if (!c->preparing_) return SQLITE_OK;
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      // SQLite's internal tables are left out; CREATE TABLE, for one, also writes to the schema
      // table.
      if (a && std::string_view(a).substr(0, 7) != "sqlite_") c->preparing_->push_back(lowerAscii(a));
      break;
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_TABLE:
      // A change to a table's shape is reported as "*", which stands for every table and makes
      // WatchHub run all its watchers.
      c->preparing_->push_back("*");
      break;
    default:
      break;
  }
  return SQLITE_OK;
}

void Connection::fail(int rc, std::string_view sql) {
  throw SqlError(rc, std::string(sqlite3_errmsg(db_)) + " (in: " + std::string(sql.substr(0, 200)) + ")");
}

// Each distinct text stays prepared until the connection closes, so values belong in parameters,
// not in the text. Only the first statement of the text is compiled; several at once go through
// script. The returned reference stays valid as the cache grows, because an unordered_map does not
// move its elements.
Connection::Statement& Connection::prepare(std::string_view sql) {
  // Batches repeat one statement many times: skip the hash for a repeat.
  if (last_ && lastKey_ == sql) return *last_;
  std::string key(sql);
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    lastKey_ = key;
    last_ = &it->second;
    return it->second;
  }
  Statement st;
  // Points the authorizer at this statement's list for the length of the prepare only, since st is
  // a local that is moved into the cache afterwards.
  preparing_ = &st.writes;
  const int rc = sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                    &st.stmt, nullptr);
  preparing_ = nullptr;
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st.stmt);
    fail(rc, sql);
  }
  // Text with nothing but blanks or comments prepares without an error and yields no statement.
  if (!st.stmt) throw SqlError(SQLITE_MISUSE, "empty statement");
  auto names = std::make_shared<std::vector<std::string>>();
  const int n = sqlite3_column_count(st.stmt);
  for (int i = 0; i < n; ++i) names->push_back(sqlite3_column_name(st.stmt, i));
  st.names = std::move(names);
  lastKey_ = key;
  last_ = &cache_.emplace(std::move(key), std::move(st)).first->second;
  return *last_;
}

// The count must match exactly, because SQLite would treat an unbound parameter as NULL without
// complaint. Parameters are numbered from 1, so params[0] goes to index 1.
void Connection::bind(sqlite3_stmt* stmt, const SqlParams& params) {
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) {
    throw SqlError(SQLITE_RANGE, "statement wants " + std::to_string(sqlite3_bind_parameter_count(stmt)) +
                                     " values, got " + std::to_string(params.size()));
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int idx = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    const auto& p = params[i];
    if (std::holds_alternative<std::monostate>(p)) {
      rc = sqlite3_bind_null(stmt, idx);
    } else if (auto* iv = std::get_if<std::int64_t>(&p)) {
      rc = sqlite3_bind_int64(stmt, idx, *iv);
    } else if (auto* dv = std::get_if<double>(&p)) {
      rc = sqlite3_bind_double(stmt, idx, *dv);
    } else {
      const auto& s = std::get<std::string>(p);
      // TRANSIENT makes SQLite copy the text, so the caller's parameters need not outlive the
      // call.
      rc = sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(rc, sqlite3_sql(stmt));
  }
}

std::vector<SqlRow> Connection::query(std::string_view sql, const SqlParams& params) {
  Statement& st = prepare(sql);
  sqlite3_stmt* s = st.stmt;
  // Resets the statement on every way out, including a throw from bind or fail. A cached statement
  // left in mid-step could hold its read lock and would refuse new bindings.
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  } reset{s};
  bind(s, params);
  std::vector<SqlRow> rows;
  const int n = sqlite3_column_count(s);
  while (true) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(rc, sql);
    std::vector<SqlValue> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(s, i)));
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(s, i));
          break;
        case SQLITE_NULL:
          values.emplace_back(std::monostate{});
          break;
        default: {
          // Blobs take this branch too and are read as text. The text must be fetched before its
          // byte count, since the fetch may convert the value; the count keeps embedded zero
          // bytes.
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
          values.emplace_back(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i))));
        }
      }
    }
    rows.emplace_back(st.names, std::move(values));
  }
  // The list comes from preparing the statement, not from rows changed, so an UPDATE that matches
  // no row still counts as a write.
  written_.insert(st.writes.begin(), st.writes.end());
  return rows;
}

std::int64_t Connection::execute(std::string_view sql, const SqlParams& params) {
  Statement& st = prepare(sql);
  sqlite3_stmt* s = st.stmt;
  bind(s, params);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc != SQLITE_DONE) fail(rc, sql);
  for (const auto& w : st.writes) written_.insert(w);
  return sqlite3_changes64(db_);
}

// Opens no transaction of its own: when a row fails, the rows before it stay unless the caller
// rolls back, as runBatch does. Bindings are not cleared between rows because bind overwrites
// every one of them.
void Connection::executeEach(std::string_view sql, const std::vector<SqlParams>& rows) {
  Statement& st = prepare(sql);
  sqlite3_stmt* s = st.stmt;
  for (const auto& params : rows) {
    bind(s, params);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
      sqlite3_clear_bindings(s);
      fail(rc, sql);
    }
  }
  sqlite3_clear_bindings(s);
  if (!rows.empty()) written_.insert(st.writes.begin(), st.writes.end());
}

void Connection::script(const std::string& sql) {
  std::vector<std::string> writes;
  // One list gathers the writes of all statements in the text, and it is merged into the written
  // set only if the whole text succeeds.
  preparing_ = &writes;
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  preparing_ = nullptr;
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw SqlError(rc, msg + " (in: " + sql.substr(0, 200) + ")");
  }
  written_.insert(writes.begin(), writes.end());
  // Schema changes invalidate nothing we cache beyond what SQLite re-prepares.
}

std::int64_t Connection::userVersion() {
  const auto rows = query("PRAGMA user_version");
  return std::get<std::int64_t>(rows.at(0).at(0));
}

void Connection::setUserVersion(std::int64_t version) { script("PRAGMA user_version = " + std::to_string(version)); }

std::set<std::string> Connection::takeWritten() {
  std::set<std::string> out;
  out.swap(written_);
  return out;
}

// --- SqlWorker ---

SqlWorker::SqlWorker(Opener opener) : opener_(std::move(opener)) { thread_ = std::thread([this] { loop(); }); }

SqlWorker::~SqlWorker() {
  stop();
  if (!thread_.joinable()) return;
  // The last handle may be dropped by a job on the worker itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void SqlWorker::stopAndJoin() {
  stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SqlWorker::setCommitListener(CommitListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

// The id accepts jobs from now on, even before BEGIN has run; they wait in their own queue until
// the loop makes this transaction the active one. Ids start at 1, which leaves 0 to mean outside
// any transaction.
std::uint64_t SqlWorker::reserveTransaction() {
  std::lock_guard lock(mutex_);
  const auto id = nextTxn_++;
  liveTxns_.insert(id);
  return id;
}

bool SqlWorker::isOpen(std::uint64_t txn) {
  std::lock_guard lock(mutex_);
  return liveTxns_.count(txn) > 0;
}

// On refusal, fail runs on the caller's thread with the mutex held, so it must not call back into
// this worker. Otherwise exactly one of fn and fail is called later, on the worker.
void SqlWorker::submit(std::uint64_t txn, Fn fn, Fail fail, bool joining) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      fail(std::make_exception_ptr(SqlError(SQLITE_MISUSE, "database is closed")));
      return;
    }
    if (txn != 0 && !liveTxns_.count(txn)) {
      if (!joining) {
        fail(std::make_exception_ptr(SqlError(SQLITE_MISUSE, "transaction has already ended")));
        return;
      }
      txn = 0;
    }
    Job job{nextSeq_++, std::move(fn), std::move(fail)};
    if (txn == 0) {
      main_.push_back(std::move(job));
    } else {
      txnJobs_[txn].push_back(std::move(job));
    }
  }
  wake_.notify_all();
}

void SqlWorker::submitLast(std::uint64_t txn, Fn fn, Fail fail) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !liveTxns_.count(txn)) {
      fail(std::make_exception_ptr(
          SqlError(SQLITE_MISUSE, stopping_ ? "database is closed" : "transaction has already ended")));
      return;
    }
    txnJobs_[txn].push_back(Job{nextSeq_++, std::move(fn), std::move(fail)});
    // Taken off the live set in the same locked step that queues the job, so no other job can slip
    // in behind it. The loop still serves the queue, because it goes by activeTxn and not by this
    // set.
    liveTxns_.erase(txn);
  }
  wake_.notify_all();
}

void SqlWorker::stop(std::function<void()> onClosed) {
  bool done = false;
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    done = finished_;
    if (!done && onClosed) onClosed_.push_back(std::move(onClosed));
    // Only the first call has to wake the loop; a later one just adds its callback.
    first = !stopping_;
    stopping_ = true;
  }
  if (done) {
    if (onClosed) onClosed();
    return;
  }
  if (first) wake_.notify_all();
}

void SqlWorker::loop() {
  std::deque<Job> rest;  // jobs left behind by a transaction that ended
  while (true) {
    for (auto& j : rest) j.fail(std::make_exception_ptr(SqlError(SQLITE_MISUSE, "transaction has already ended")));
    rest.clear();
    Job job;
    {
      std::unique_lock lock(mutex_);
      // With a transaction active, only its own queue counts, and jobs in main_ wait however long
      // they have been there. control_ is read and changed on the worker thread alone.
      auto ready = [&] {
        if (control_.activeTxn != 0) {
          auto it = txnJobs_.find(control_.activeTxn);
          return it != txnJobs_.end() && !it->second.empty();
        }
        return !main_.empty();
      };
      // Stopping ends the wait, but jobs that are ready still run first, so the queue is drained
      // before the connection closes.
      wake_.wait(lock, [&] { return ready() || stopping_; });
      if (!ready() && control_.activeTxn != 0) {
        // Closing while a transaction waits on the loop: it will not end here.
        const std::uint64_t open = control_.activeTxn;
        control_.activeTxn = 0;
        liveTxns_.erase(open);
        rest = std::move(txnJobs_[open]);
        txnJobs_.erase(open);
        lock.unlock();
        if (connection_ && connection_->inTransaction()) {
          try {
            connection_->script("ROLLBACK");
          } catch (...) {
          }
        }
        if (connection_) connection_->discardWritten();
        continue;
      }
      if (!ready()) break;  // stopping, nothing left outside a transaction
      auto& q = control_.activeTxn != 0 ? txnJobs_[control_.activeTxn] : main_;
      job = std::move(q.front());
      q.pop_front();
    }
    if (!connection_) {
      // Jobs that were already queued when the open failed share its error instead of each trying
      // again. If job 1 fails to open while 2 and 3 are queued, nextSeq_ is 4 and the mark is 3:
      // jobs 2 and 3 fail at once, and job 4 starts a new attempt.
      if (openError_ && job.seq <= openFailedUpTo_) {
        job.fail(openError_);
        continue;
      }
      try {
        ++openCount_;
        connection_ = opener_();
        openError_ = nullptr;
      } catch (...) {
        openError_ = std::current_exception();
        std::lock_guard lock(mutex_);
        openFailedUpTo_ = nextSeq_ - 1;
      }
      if (!connection_) {
        job.fail(openError_);
        continue;
      }
      // What the opener itself wrote is not reported as a commit.
      connection_->discardWritten();
    }
    const std::uint64_t before = control_.activeTxn;
    // A job must catch its own exceptions, as run, begin and end do; one that escaped would leave
    // the thread function and terminate the process.
    job.fn(*connection_, control_);
    // True only when this job closed the active transaction; the job that begins one goes from 0
    // to an id and is passed over.
    if (before != control_.activeTxn && control_.activeTxn == 0) {
      std::lock_guard lock(mutex_);
      liveTxns_.erase(before);
      rest = std::move(txnJobs_[before]);
      txnJobs_.erase(before);
    }
    // Inside a transaction the written set keeps growing and is reported once, after the job that
    // commits. For a plain DELETE on rules the set is {"rules"}, and the listener gets
    // disabled_rules as well. It is called without the mutex, so it may submit jobs.
    if (!connection_->inTransaction()) {
      auto written = connection_->takeWritten();
      CommitListener listener;
      {
        std::lock_guard lock(mutex_);
        listener = listener_;
      }
      if (!written.empty() && listener) listener(withCascades(written));
    }
  }
  // Fail whatever is still queued.
  for (auto& j : rest) j.fail(std::make_exception_ptr(SqlError(SQLITE_MISUSE, "transaction has already ended")));
  rest.clear();
  {
    // stopping_ is set by now, so submit adds nothing more. What can remain are jobs of reserved
    // transactions that never became active.
    std::lock_guard lock(mutex_);
    rest.swap(main_);
    for (auto& [id, q] : txnJobs_)
      for (auto& j : q) rest.push_back(std::move(j));
    txnJobs_.clear();
  }
  for (auto& j : rest) j.fail(std::make_exception_ptr(SqlError(SQLITE_MISUSE, "database is closed")));
  // The connection closes before finished_ is set and the callbacks run, so they can rely on the
  // file being released.
  connection_.reset();
  std::vector<std::function<void()>> closed;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock that takes the callbacks: a concurrent stop either gets its callback
    // into this list or sees finished_ and calls it itself.
    finished_ = true;
    closed.swap(onClosed_);
  }
  for (auto& f : closed) f();
}

// --- Batch and handle ---

void Batch::execute(std::string sql, SqlParams params) {
  add([sql = std::move(sql), params = std::move(params)](Connection& c) { c.execute(sql, params); });
}

void Batch::executeShared(std::shared_ptr<const std::string> sql, SqlParams params) {
  // Compares the pointers, not the texts, so equal text in another shared string starts a new run.
  // Calls with A, A, B, A make three steps of 2, 1 and 1 rows, which keeps the order of the calls.
  // The step shares the Run object and so sees rows added after it was queued.
  if (!openRun_ || openRun_->sql != sql) {
    auto run = std::make_shared<Run>(Run{std::move(sql), {}});
    steps_.push_back([run](Connection& c) { c.executeEach(*run->sql, run->rows); });
    openRun_ = std::move(run);
  }
  openRun_->rows.push_back(std::move(params));
}

Task<std::vector<SqlRow>> SqlHandle::query(std::string sql, SqlParams params) const {
  return run([sql = std::move(sql), params = std::move(params)](Connection& c) { return c.query(sql, params); });
}

Task<std::int64_t> SqlHandle::execute(std::string sql, SqlParams params) const {
  return run([sql = std::move(sql), params = std::move(params)](Connection& c) { return c.execute(sql, params); });
}

// The whole batch is one job, so nothing else runs between its steps. The choice between SAVEPOINT
// and BEGIN is made here, and self carries the matching transaction id; if that transaction has
// ended, the job fails instead of running outside it.
Task<void> SqlHandle::runBatch(Batch batch) const {
  const SqlHandle self = joined();
  const bool nested = self.txn_ != 0;
  return self.run([b = std::move(batch), nested](Connection& c) {
    if (b.steps_.empty()) return;
    const char* open = nested ? "SAVEPOINT qv_batch" : "BEGIN";
    c.script(open);
    try {
      for (const auto& step : b.steps_) step(c);
      for (const auto& t : b.touched_) c.markWritten(t);
      c.script(nested ? "RELEASE qv_batch" : "COMMIT");
    } catch (...) {
      if (nested) {
        try {
          // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, hence the
          // RELEASE. The written set is kept, since it also holds earlier writes of the outer
          // transaction; at worst a query is re-run needlessly.
          c.script("ROLLBACK TO qv_batch; RELEASE qv_batch");
        } catch (...) {
        }
      } else {
        // SQLite ends the transaction by itself on some errors, such as a full disk, and a
        // ROLLBACK would then fail.
        if (c.inTransaction()) {
          try {
            c.script("ROLLBACK");
          } catch (...) {
          }
        }
        c.discardWritten();
      }
      throw;
    }
  });
}

// Queued outside any transaction, so it waits for the active one to end. From the moment activeTxn
// is set, the loop serves only this id's jobs.
Task<void> SqlHandle::begin(std::uint64_t id) const {
  Completer<void> c;
  const LoopPoster s = scheduler().poster();
  worker_->submit(
      0,
      [c, s, id](Connection& conn, SqlWorker::Control& control) {
        try {
          conn.script("BEGIN");
          control.activeTxn = id;
          s.post([c] { c.complete(); });
        } catch (...) {
          auto e = std::current_exception();
          s.post([c, e] { c.completeError(e); });
        }
      },
      [c, s](std::exception_ptr e) { s.post([c, e] { c.completeError(e); }); });
  return c.task();
}

Task<void> SqlHandle::end(std::uint64_t id, bool commit) const {
  Completer<void> c;
  const LoopPoster s = scheduler().poster();
  worker_->submitLast(
      id,
      [c, s, commit](Connection& conn, SqlWorker::Control& control) {
        std::exception_ptr error;
        if (commit) {
          try {
            conn.script("COMMIT");
          } catch (...) {
            error = std::current_exception();
          }
        }
        // Covers both a requested rollback and a COMMIT that failed and left the transaction open.
        if (conn.inTransaction()) {
          try {
            conn.script("ROLLBACK");
          } catch (...) {
          }
          conn.discardWritten();
        }
        if (!commit) conn.discardWritten();
        // Needed on success and failure alike: until it is 0, the loop serves no one else.
        control.activeTxn = 0;
        if (error) {
          s.post([c, error] { c.completeError(error); });
        } else {
          s.post([c] { c.complete(); });
        }
      },
      [c, s](std::exception_ptr e) { s.post([c, e] { c.completeError(e); }); });
  return c.task();
}

namespace {

// The open transaction the running coroutine belongs to.
struct TransactionAmbient final : TaskAmbient {
  TransactionAmbient(const SqlWorker* w, std::uint64_t i) : worker(w), id(i) {}
  // Only compared, never dereferenced, so it does not keep the worker alive.
  const SqlWorker* worker;
  std::uint64_t id;
};

}  // namespace

std::shared_ptr<const TaskAmbient> SqlHandle::ambientFor(std::uint64_t id) const {
  return std::make_shared<TransactionAmbient>(worker_.get(), id);
}

std::uint64_t SqlHandle::ambientTransaction() const {
  const auto* a = dynamic_cast<const TransactionAmbient*>(currentTaskAmbient().get());
  // The worker is part of the match because every worker counts its ids from 1: transaction 1 of
  // another database must not be taken for one of this one.
  return a && a->worker == worker_.get() ? a->id : 0;
}

SqlHandle SqlHandle::joined() const {
  if (txn_ != 0) return *this;
  const std::uint64_t id = ambientTransaction();
  // A coroutine can outlive the transaction it was started in; its statements then go through the
  // plain handle.
  if (id != 0 && worker_->isOpen(id)) return SqlHandle(worker_, id);
  return *this;
}

void SqlHandle::failOverLimit(Duration limit) {
  throw SqlError(SQLITE_ABORT, "the transaction was still running after " + std::to_string(limit.count()) +
                                   " ms and was rolled back");
}

// A savepoint name is an identifier and cannot be bound, so it goes into the text as given;
// transaction passes sp_ and a running number.
Task<void> SqlHandle::savepoint(std::string name) const {
  return run([name](Connection& c) { c.script("SAVEPOINT " + name); });
}

Task<void> SqlHandle::releaseSavepoint(std::string name, bool keep) const {
  return run([name, keep](Connection& c) {
    if (!keep) c.script("ROLLBACK TO " + name);
    c.script("RELEASE " + name);
  });
}

// --- WatchHub ---

std::uint64_t WatchHub::add(Watcher w) {
  const auto id = nextId_++;
  watchers_.emplace(id, std::move(w));
  return id;
}

void WatchHub::remove(std::uint64_t id) { watchers_.erase(id); }

// The callbacks are copied out before any runs, because one may add or remove watchers and upset
// the iteration. A watcher removed meanwhile is therefore still called; LiveQuery ignores such a
// call through its alive flag.
void WatchHub::notify(const std::set<std::string>& tables) {
  const bool all = tables.count("*") > 0;
  std::vector<std::function<void()>> due;
  for (const auto& [id, w] : watchers_) {
    bool hit = all;
    for (const auto& t : w.tables) {
      if (hit) break;
      hit = tables.count(t) > 0;
    }
    if (hit) due.push_back(w.rerun);
  }
  for (auto& f : due) f();
}

}  // namespace quorvex::db
