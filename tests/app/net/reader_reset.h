// Clears the process-wide HTTP state reader when a test that set one ends.
#pragma once

#include "app/net/http_overrides.h"

namespace quorvex::nettest {

struct ReaderReset {
  ~ReaderReset() { setHttpStateReader({}); }
};

}  // namespace quorvex::nettest
