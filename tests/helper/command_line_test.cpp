#include "helper/service/windows/helper_main.h"
#include "helper/service/windows/service_install.h"

#include <gtest/gtest.h>

namespace quorvex::helper {
namespace {

std::string failure(const std::vector<std::string>& args) {
  auto parsed = parseHelperCommand(args);
  if (auto* e = std::get_if<HelperError>(&parsed)) return e->message();
  return "<ok>";
}

TEST(HelperCommandLine, RolesAndTheirMessages) {
  EXPECT_EQ(failure({}), "the helper service was registered without an owner; reinstall it");
  EXPECT_EQ(failure({"uninstall", "extra"}), "unknown helper command: uninstall");
  EXPECT_EQ(failure({"--owner-sid"}), "unknown helper command: --owner-sid");
  EXPECT_EQ(failure({"Install", "--owner-pid", "5"}), "unknown helper command: Install");
  EXPECT_EQ(failure({"bad\xff"}), "unknown helper command: bad\xEF\xBF\xBD");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"install"}, {"install", "--owner-pid"}, {"install", "--pid", "5"}, {"install", "--owner-pid", "5", "6"}})
    EXPECT_EQ(failure(args), "install takes exactly --owner-pid <pid>");
  for (const char* pid : {"0", "-5", "+", "-", "", "4294967296", "12a", "+-1"})
    EXPECT_EQ(failure({"install", "--owner-pid", pid}), "--owner-pid is not a process ID") << pid;
  for (const char* sid : {"S-1-", "S-1-5-", "s-1-5-18", "S-1-5-x", "S-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17", "S-1"})
    EXPECT_EQ(failure({"--owner-sid", sid}), "--owner-sid is not a SID") << sid;

  EXPECT_EQ(std::get<HelperCommand>(parseHelperCommand({"install", "--owner-pid", "+42"})),
            HelperCommand(InstallCommand{42}));
  EXPECT_EQ(std::get<HelperCommand>(parseHelperCommand({"install", "--owner-pid", "004294967295"})),
            HelperCommand(InstallCommand{4294967295u}));
  EXPECT_EQ(std::get<HelperCommand>(parseHelperCommand({"uninstall"})), HelperCommand(UninstallCommand{}));
  EXPECT_EQ(std::get<HelperCommand>(parseHelperCommand({"--owner-sid", "S-1-5"})), HelperCommand(RunCommand{"S-1-5"}));
  EXPECT_TRUE(isSidArgument("S-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"));
}

TEST(HelperCommandLine, LaunchCommandQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(helperLaunchCommand("/opt/q v/QuorvexVimoHelperService.exe", "S-1-22-1-0"),
            "\"/opt/q v/QuorvexVimoHelperService.exe\" --owner-sid S-1-22-1-0");
  EXPECT_EQ(helperLaunchCommand("/opt/qv/helper", "S-1-5-18"), "/opt/qv/helper --owner-sid S-1-5-18");
}

}  // namespace
}  // namespace quorvex::helper
