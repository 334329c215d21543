// The Win32 headers as the backend includes them: Unicode entry points, Windows 10 APIs (per
// monitor DPI), and no min/max macros.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <string>
#include <windows.h>

namespace toolkit::win32 {

// The system's text for an error code, on one line and without its closing full stop; "error"
// and the code where the system has none.
std::string system_message(DWORD error);

// Closes the handle when it goes out of scope.
struct CloseHandleOnExit {
    HANDLE handle;
    ~CloseHandleOnExit() { CloseHandle(handle); }
};

} // namespace toolkit::win32
