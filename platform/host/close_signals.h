// SIGINT and SIGTERM ask the program to close through its own path: the first one becomes
// a host event (a close request to the main window, as the title bar's close button
// makes); any later one ends the process at once with the signal's default action.
#pragma once

namespace platform::host {

// Installs the handlers (once per process; later calls do nothing).
void InstallCloseSignals();

// True once, after the first signal.
bool TakeCloseSignal();

// A descriptor that becomes readable when a signal arrives (-1 before installation), so
// that a host waiting for events can wake for it. TakeCloseSignal drains it.
int CloseSignalDescriptor();

}  // namespace platform::host
