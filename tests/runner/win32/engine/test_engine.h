// The engine the Windows runner's tests link in place of the app's: a plain
// child window as its view, recording what the runner gave it.
//
// Set through the environment (so a started Quorvex_Vimo.exe follows it):
//   QV_TEST_ENGINE_RECORD  file that receives the record as JSON, rewritten
//                          after every event
//   QV_TEST_ENGINE_SIGNAL  prefix of two named events it sets: "<p>-ready"
//                          once the view was redrawn, "<p>-link" on a link
//   QV_TEST_ENGINE_DPI     the monitor DPI it reports (else the monitor's)
//   QV_TEST_ENGINE_FAIL    "view": the controller comes without a view
#pragma once

#include <windows.h>

namespace quorvex::runner::win::testing {

inline constexpr const wchar_t* kTestViewClass = L"QuorvexTestEngineView";

// Forgets what was recorded (the in-process tests' fresh start).
void resetTestEngineRecord();

}  // namespace quorvex::runner::win::testing
