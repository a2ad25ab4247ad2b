// The network utilities' own start-up steps: the core's root certificates
// and the app's URL scheme. The wiring to the app's state is
// app/network_wiring.h.
#pragma once

#include "app/common/task.h"

#include <string>

namespace quorvex {

// Asset key of the roots the core itself trusts (PEM).
inline constexpr const char* kCoreRootsAsset = "core/Dirar.Meta/component/ca/ca-certificates.crt";
// The file of an asset in the bundle beside the executable.
std::string assetFilePath(const std::string& asset);

// Reads the core's roots off the loop and adds them to the default TLS
// configuration. Never fails: a missing or unreadable asset is logged.
Task<void> trustCoreRootsFromAssets();
// Begins that read and parse at once, for the next trustCoreRootsFromAssets
// to take up: the start-up runs it beside its other first steps.
void startReadingCoreRoots();

// Registers "quorvex-vimo" for the running executable with the current
// user's registry; fails with std::runtime_error carrying the registry's error.
void registerAppScheme();

}  // namespace quorvex
