// The custom profile editor's test host over the profiles fixture: a set-up
// action that never starts a core, page cells with the real profile and
// set-up actions, and a themed, sized window to put the pages in.
#pragma once

#include "app/providers/actions/setup_action.h"
#include "app/views/app_services.h"
#include "tests/app/actions_profiles/profiles_fixture.h"
#include "tests/support/screen_host.h"
#include "tests/support/setup_environment.h"

#include <memory>

namespace quorvex::testing {

class CustomEditorHost : public ProfilesFixture {
 protected:
  // After ProfilesFixture::SetUp().
  void openHost(testing_support::ScreenHostOptions window = {.navigator = false}) {
    setup = std::make_unique<SetupAction>(*ctx, testing_support::quietSetupEnvironment(*container));
    ProfilesEnvironment penv = action->environment();
    action = std::make_unique<ProfilesAction>(*ctx, std::move(penv), setup.get());
    ProfilesAction* a = action.get();
    SetupAction* s = setup.get();
    pageCells = std::make_unique<state::Container>(
        *container, std::vector<state::Container::Override>{
                        {&state::profilesActionProvider, [a]() -> std::any { return a; }},
                        {&state::setupActionProvider, [s]() -> std::any { return s; }}});
    host.open(std::move(window));
  }
  // In place of ProfilesFixture::TearDown().
  void closeHost() {
    host.reset();
    settle();
    pageCells.reset();
    ProfilesFixture::TearDown();
    setup.reset();
  }
  views::AppServices services() { return views::AppServices{*pageCells}; }

  std::unique_ptr<SetupAction> setup;
  std::unique_ptr<state::Container> pageCells;
  testing_support::ScreenHost host;
};

}  // namespace quorvex::testing
