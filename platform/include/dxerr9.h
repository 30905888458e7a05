// dxerr9.h: names of result codes and the trace routine of the DirectX error library.
#pragma once

#include "windows.h"

// The symbolic name of a result code ("D3DERR_INVALIDCALL", "E_OUTOFMEMORY", ...) for
// every code the platform returns; "Unknown" for any other.
const char* WINAPI DXGetErrorString9A(HRESULT hr);
// A one-line description of the code ("Unknown" when it has none).
const char* WINAPI DXGetErrorDescription9A(HRESULT hr);
// Writes "<file>(<line>): <message> (hr=<name> (0x<code>))" and a newline to the
// debugger output; with bPopMsgBox also shows it in a message box. Returns hr.
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);

#define DXGetErrorString9 DXGetErrorString9A
#define DXGetErrorDescription9 DXGetErrorDescription9A
#define DXTrace DXTraceA

#define DXTRACE_MSG(str) DXTraceA(__FILE__, (DWORD)__LINE__, 0, str, FALSE)
#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
