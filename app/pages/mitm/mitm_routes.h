// The MITM screens in the app's route table, behind the MITM switch
// (QV_MITM_FEATURE=1 in a developer build):
//   requests/<connection>/mitm                   the captured exchanges
//   requests/<connection>/mitm/<exchange>[?tab=request|response]
//   requests/<connection>/mitm/<exchange>/hex?side=response|request
//   tools/debug/mitm-module[?id=N]               the module editor
//   tools/debug/mitm/requests[/<exchange>[/hex]] the same pages over sample
//                                                exchanges, without a core
// It also installs the connection detail's "HTTP requests" tab.
#pragma once

namespace quorvex::pages {

void registerMitmRoutes();

}  // namespace quorvex::pages
