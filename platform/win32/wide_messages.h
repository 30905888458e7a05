// Text messages between the two faces of the window system. The window system keeps its
// text in UTF-8 and sends messages in their A form; a window whose procedure is wide (its
// class was registered by a W call, or SetWindowLongPtrW set it) gets the messages that
// carry text with wide strings, and its replies are converted back.
#pragma once

#include "win32/window_manager.h"

namespace platform::win32 {

// Calls the window's procedure with an A-form message, converting it for a wide one.
LRESULT CallProcedure(const Window& window, HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// Calls `ansi` (an A-form handler such as DefWindowProcA or SendMessageA) with a W-form
// message converted, and converts its reply back.
LRESULT CallWithAnsiMessage(LRESULT (*ansi)(HWND, UINT, WPARAM, LPARAM), HWND handle, UINT message, WPARAM wParam,
                            LPARAM lParam);

}  // namespace platform::win32
