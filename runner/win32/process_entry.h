// The Windows runner's process entry: the command line as entry arguments,
// a console for debugging, and the start sequence that wWinMain runs.
#pragma once

#include <string>
#include <vector>

namespace quorvex::runner::win {

// UTF-8 of a null-terminated UTF-16 string; empty for null and for text
// that is not valid UTF-16 (an unpaired surrogate).
std::string Utf16ToUtf8(const wchar_t* text);

// Every argument of the process's command line after the program path, as
// UTF-8; an argument that cannot be converted is an empty string in its
// place. Empty when the command line cannot be split.
std::vector<std::string> CommandLineToEntryArguments();
// The same for a given command line.
std::vector<std::string> EntryArgumentsOf(const wchar_t* commandLine);

// A new console for standard output and error; nothing changes when none
// can be allocated.
void AttachDebugConsole();

// The whole life of the process; returns its exit code: 0 after a hand-over
// to the running instance and after the window closed, 1 when the window
// could not be created.
int RunnerMain();

}  // namespace quorvex::runner::win
