/*
 * Hands out record ids from the installed source or, without one, from the clock. One mutex guards
 * both the source and the clock's last value.
 */
#include "app/models/record_ids.h"

#include <chrono>
#include <mutex>

namespace quorvex {
namespace {

std::mutex& idMutex() {
  static std::mutex m;
  return m;
}

RecordIdSource& idSource() {
  static RecordIdSource source;
  return source;
}

Int clockId() {
  static Int lastMs = 0;
  static Int counter = 0;
  using namespace std::chrono;
  Int ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // When the clock stands still or steps back, the last millisecond is kept and the counter rises,
  // so ids keep growing.
  if (ms <= lastMs) {
    ms = lastMs;
    if (++counter >= 4096) {  // borrow the next millisecond
      ++ms;
      counter = 0;
    }
  } else {
    counter = 0;
  }
  lastMs = ms;
  return (ms << 12) | counter;
}

}  // namespace

void setRecordIdSource(RecordIdSource source) {
  std::lock_guard lock(idMutex());
  idSource() = std::move(source);
}

Int newRecordId() {
  std::lock_guard lock(idMutex());
  // The source runs with the mutex held, so it must not call newRecordId() itself.
  if (idSource()) return idSource()();
  return clockId();
}

}  // namespace quorvex
