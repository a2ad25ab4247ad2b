// The man-in-the-middle capture as the screens read it: the exchanges the
// core recorded for one connection, one exchange, and whether the user
// accepted the warning shown before exchanges are exported. The capture
// cells read themselves again every 2 s while the capture still runs.
#pragma once

#include "app/models/mitm_capture.h"
#include "app/providers/cell.h"

#include <optional>
#include <string>

namespace quorvex::state {

// Remembered for the rest of the run only: the warning shows again after
// the next start.
class MitmExportWarned : public Notifier<bool> {
 public:
  bool build() override { return false; }
  bool accept() {
    setValue(true);
    return true;
  }
};

inline constexpr Duration kMitmRereadDelay{2000};

extern const NotifierProvider<MitmExportWarned> mitmExportWarnedProvider;
// Connection id -> its exchanges; final once the list is closed and no
// exchange is pending.
extern const Family<std::string, AsyncProvider<MitmExchangeList>> mitmExchangesProvider;
// Exchange id -> the exchange (none when the core has none); final once it
// is no longer pending.
extern const Family<Int, AsyncProvider<std::optional<MitmExchange>>> mitmExchangeProvider;

}  // namespace quorvex::state
