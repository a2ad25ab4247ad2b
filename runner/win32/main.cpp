// The Windows GUI program. Its parameters are not used: the command line is
// read again from the process.
#include "runner/win32/process_entry.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) { return quorvex::runner::win::RunnerMain(); }
