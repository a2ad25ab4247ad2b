// Steps that scenarios in several files share (scenarios.cpp has them).
#pragma once

#include <sys/types.h>

namespace quorvex::real_window {

class Stage;

// A seeded start whose mixed port is a free one; that port.
int startSeededOnFreePort(Stage& s);
// Presses the dashboard's start button (in Direct mode first when asked)
// and waits for the mixed port.
void startCore(Stage& s, int port, bool direct);
// The program's resident memory in MB (its own, not the core's), or -1.
double residentMb(pid_t pid);
// The least of `readings` readings 0.5 s apart: a busy machine's backlog
// in the program shows in some readings, not in all.
double leastResidentMb(pid_t pid, int readings);

// Scenarios of their own files.
void loadOfEchoingTunnels(Stage& s);
void keyboardPin(Stage& s);
void keyboardRowMenusProviders(Stage& s);
void keyboardRowMenusRules(Stage& s);
void keyboardFocusReturns(Stage& s);
void keyboardFocusAfterResize(Stage& s);
void keyboardHotKey(Stage& s);
void keyboardProxiesGroup(Stage& s);
void keyboardDashboardOrder(Stage& s);
void keyboardProxiesBarFirst(Stage& s);
void keyboardPagePush(Stage& s);
void keyboardEditProxyName(Stage& s);
void keyboardRequestsLive(Stage& s);
void keyboardProviderAdded(Stage& s);

}  // namespace quorvex::real_window
