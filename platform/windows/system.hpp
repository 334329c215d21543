// What every Windows part of the project needs from the system besides texts: the words for an
// error code, and a handle that closes itself.
#pragma once

#include "platform/windows/api.hpp"

#include <string>

namespace parvix::windows {

// The system's text for an error code, on one line and without its closing full stop; "error"
// and the code where the system has none.
std::string system_message(DWORD error);

// Closes the handle when it goes out of scope.
struct CloseHandleOnExit {
    HANDLE handle;
    ~CloseHandleOnExit() { CloseHandle(handle); }
};

} // namespace parvix::windows
