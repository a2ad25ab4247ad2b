// The runner's process entry, callable from tests with a fake data folder.
#pragma once

namespace quorvex::runner {

int runnerMain(int argc, char** argv);

}  // namespace quorvex::runner
