#include "app/net/net_startup.h"
#include "platform/known_folders.h"
#include "platform/registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvex {
namespace {

TEST(NetStartup, SchemeIsRegisteredForTheRunningExecutable) {
  QTemporaryDir root;
  const char* previous = std::getenv("QUORVEX_SYSTEM_ROOT");
  const std::string saved = previous ? previous : "";
  ::setenv("QUORVEX_SYSTEM_ROOT", root.path().toUtf8().constData(), 1);
  registerAppScheme();
  platform::RegistryOptions options;
  options.root = root.path().toStdString();
  platform::Registry registry(options);
  const auto command = registry.stringValue(platform::RegistryHive::currentUser,
                                            "Software\\Classes\\quorvex-vimo\\shell\\open\\command", "");
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, "\"" + platform::executablePath()->string() + "\" \"%1\"");
  if (previous) {
    ::setenv("QUORVEX_SYSTEM_ROOT", saved.c_str(), 1);
  } else {
    ::unsetenv("QUORVEX_SYSTEM_ROOT");
  }
}

}  // namespace
}  // namespace quorvex
