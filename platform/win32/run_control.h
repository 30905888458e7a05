// The run length and the capture file: platform_main's options that end a run by
// themselves (a close request to the main window after N presented frames or S seconds)
// and keep its last frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/window_manager.h"

namespace platform::win32 {

// Marks the start of the run (platform_main calls it before WinMain).
void StartRun();

// Sends the close request once the run length is reached.
void CheckRunLength();

// Called when the program waits for input: the milliseconds after which the run length in
// seconds ends the wait (-1: no limit).
int RunLengthTimeoutMs();

// True when a program that waits `timeoutMs` (-1: for ever) waits for input that can never
// come: on the headless host with no scripted input left and nothing timed. The run is
// then over, and the main window is asked to close.
bool NothingCanCome(int timeoutMs);

// Sends the close request now: WM_CLOSE posted to the main window (the first top-level
// window the program made that is still alive, unless SetCloseTarget chose one).
void RequestClose();
// Posts that WM_CLOSE whether or not a run length already did (a close signal).
void PostCloseRequest();
void SetCloseTarget(HWND window);

// A window is being destroyed: the main window's pixels are kept for the capture if no
// frame was ever presented.
void NoteWindowDestroying(Window& window);

// Counts a presented frame; returns the new count.
std::uint64_t CountPresentedFrame();

// Keeps a window's client pixels as the capture (FramePresented calls it).
void KeepFrameForCapture(Window& window);

// Writes the kept frame to the capture file of the options; false on failure (the
// reason on standard error). Nothing to write is not a failure when no path is set.
bool WriteCaptureFile();

}  // namespace platform::win32
