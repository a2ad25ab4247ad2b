/*
 * Tracks database writes in flight and undoes failed ones. While the count is above zero admit()
 * refuses store values and leaves a flag; the write that brings it to zero clears the flag and
 * starts the read-back. The rollback runs inside the tracked job, so it is done before the count
 * falls.
 */
#include "app/providers/state/optimistic.h"

#include "app/common/common_print.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"

namespace quorvex::state {

void showBanner(const std::string& text, BannerLevel level, DialogService* through) {
  if (text.empty()) return;
  // The dialog service logs what it shows: logged here too, one banner read as two.
  if (DialogService* dialogs = through ? through : dialogService()) {
    dialogs->showBanner(QString::fromStdString(text), level);
    return;
  }
  commonPrint().log("banner: " + text, LogLevel::info);
}

const Provider<db::Database*> databaseProvider("databaseProvider", [](Ref&) { return &db::appDatabase(); });

// ---- Writes ------------------------------------------------------------------------

Writes::Writes() : state_(std::make_shared<State>()) {}

void Writes::setReread(std::function<void()> reread) { state_->reread = std::move(reread); }

bool Writes::admit() const {
  if (state_->inFlight > 0) {
    // Allowed in a const method because the flag lives behind the shared pointer.
    state_->rereadPending = true;
    return false;
  }
  return true;
}

int Writes::inFlight() const { return state_->inFlight; }
bool Writes::rereadPending() const { return state_->rereadPending; }

Task<void> Writes::track(std::function<Task<void>()> job) const { return run(state_, std::move(job)); }

Task<void> Writes::run(std::shared_ptr<State> state, std::function<Task<void>()> job) {
  ++state->inFlight;
  std::exception_ptr error;
  try {
    auto running = job();
    co_await running;
  } catch (...) {
    // Held until the count has been lowered; a count left above zero would make admit() refuse
    // store values for good.
    error = std::current_exception();
  }
  --state->inFlight;
  // With two overlapping writes the first to end lowers the count from 2 to 1 and reads nothing;
  // the second reaches 0 and reads once for both.
  if (state->inFlight == 0 && state->rereadPending) {
    // Cleared before the call, so a value held back by a later write can set it afresh.
    state->rereadPending = false;
    if (state->reread) state->reread();
  }
  if (error) std::rethrow_exception(error);
}

Task<void> persistOptimistically(std::function<Task<void>()> write, std::function<void()> rollback) {
  std::exception_ptr error;
  try {
    auto writing = write();
    co_await writing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    rollback();
    std::rethrow_exception(error);
  }
}

void reportOptimisticFailure(std::exception_ptr error, const std::string& cell) {
  // The cell went while its write waited: nothing to tell the user.
  if (isCancellation(error)) {
    commonPrint().log("Optimistic database write stopped with its cell, " + cell, LogLevel::debug);
    return;
  }
  // No stack traces in C++; the cell names where the write came from.
  commonPrint().log("Optimistic database write failed: " + compactError(error) + ", " + cell, LogLevel::warning);
  showBanner(currentAppLocalizations().databaseWriteFailedTip().toStdString(), BannerLevel::error);
}

// Log only, with no banner: the list on screen stays as it was.
void reportReread(std::exception_ptr error, const std::string& cell) {
  commonPrint().log("Database read-back failed: " + compactError(error) + ", " + cell, LogLevel::warning);
}

}  // namespace quorvex::state
