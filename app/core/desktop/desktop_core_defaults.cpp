#include "app/core/desktop/desktop_core_defaults.h"

#include "app/common/app_path.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/helper_client.h"
#include "app/core/desktop/pipe_name.h"

namespace quorvex {

DesktopCoreLifecycleOptions appDesktopCoreLifecycleOptions() {
  DesktopCoreLifecycleOptions o;
  const std::string pipeName = windowsPipeName();
  auto direct = std::make_shared<DirectCoreLauncher>(appPath().corePath());
  auto viaHelper = std::make_shared<HelperLauncher>(helperClient());
  // Read by the first start's readiness check: begun now, it is there when
  // the transport is.
  helperClient().prefetchCoreDigest();
  auto resolver =
      std::make_shared<HelperLauncherResolver>(direct, viaHelper, [] { return helperClient().readiness(); });
  o.transportFactory = [pipeName] { return IpcCoreTransport::create(pipeName); };
  o.resolveLauncher = [resolver] { return resolver->resolve(); };
  return o;
}

}  // namespace quorvex
