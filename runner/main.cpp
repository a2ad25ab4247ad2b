/*
 * Passes the command line to runnerMain and returns its exit code.
 */
#include "runner/runner.h"

int main(int argc, char** argv) { return quorvex::runner::runnerMain(argc, argv); }
