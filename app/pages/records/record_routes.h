// The record screens in the app's route table: "logs" and "dns" (with
// "dns?query=N", the detail sheet of the N-th query shown, from the top).
#pragma once

namespace quorvex::pages {

void registerRecordRoutes();

}  // namespace quorvex::pages
