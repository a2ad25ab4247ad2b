#include "app/global_state.h"

#include "app/net/request.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/settings_cells.h"

#include <cassert>

#ifndef QV_APP_VERSION
#define QV_APP_VERSION "0.0.0"
#endif

namespace quorvex {
PackageInfo currentPackageInfo() {
  PackageInfo info;
  info.version = QV_APP_VERSION;
  info.buildNumber = "1";
  return info;
}

std::string defaultUserAgent(const PackageInfo& info) { return packageUa(info.version); }

GlobalState::GlobalState() = default;

GlobalState::~GlobalState() {
  // The sink refers to the container's cells.
  if (isReady_) commonPrint().setBufferSink({});
}

state::Container& GlobalState::container() const {
  assert(container_ && "the state container is read before the start-up made it");
  if (!container_) throw StateError("the state container does not exist yet");
  return *container_;
}

void GlobalState::setContainer(std::unique_ptr<state::Container> container) { container_ = std::move(container); }

void GlobalState::setReady() {
  if (isReady_) return;
  isReady_ = true;
  if (!container_) return;
  state::Container* c = container_.get();
  commonPrint().setBufferSink([c](const LogLine& line) {
    Log log;
    log.logLevel = line.level;
    log.payload = line.payload;
    log.dateTime = line.dateTime;
    c->notifier(state::logsProvider).add(std::move(log));
  });
}

ActionContext& GlobalState::runner() const { return *container().read(state::actionContextProvider); }

std::string GlobalState::ua() const {
  std::optional<std::string> patchUa;
  if (container_) patchUa = container_->read(state::patchDirarConfigProvider).globalUa;
  return globalUa(patchUa);
}

GlobalState& globalState() {
  static GlobalState instance;
  return instance;
}

}  // namespace quorvex
