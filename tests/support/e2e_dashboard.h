// The dashboard's start toggle in a whole-app test (tests/support/e2e_app.h):
// found once it can be pressed, and pressed to start the core.
#pragma once

#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/start_toggle.h"
#include "app/providers/state/setup_values.h"
#include "tests/support/e2e_app.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::e2e {

// The start toggle of `page`'s status card once it can be pressed; null
// when it could not within 10 s.
inline pages::StartToggle* pressableStartToggle(const pages::DashboardPage& page) {
  pages::StartToggle* toggle = page.dashboardBody()->outboundCard()->toggle();
  if (!pumpUntil([&] { return toggle->enabled(); }, std::chrono::seconds(10))) return nullptr;
  return toggle;
}

// Shows `page` in a window of its own, 500 × 900, and answers its start
// toggle once it can be pressed (pressableStartToggle).
inline pages::StartToggle* showWithStartToggle(pages::DashboardPage& page) {
  page.resize(500, 900);
  page.show();
  return pressableStartToggle(page);
}

// Presses `toggle` and waits until the core runs with `mixedPort` listening.
inline ::testing::AssertionResult pressStart(pages::StartToggle* toggle, int mixedPort) {
  toggle->toggle();
  if (!pumpUntil([&] { return cells().read(state::isStartProvider) && listening(mixedPort); },
                 std::chrono::seconds(30)))
    return ::testing::AssertionFailure() << "the core did not start with the mixed port " << mixedPort << " listening";
  return ::testing::AssertionSuccess();
}

}  // namespace quorvex::e2e
