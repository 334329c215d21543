// The Win32 headers as the backend includes them, with the Windows platform library's helpers
// (texts in UTF-16, the system's words for an error, handles that close themselves) named as
// the backend's own.
#pragma once

#include "platform/windows/api.hpp"
#include "platform/windows/system.hpp"
#include "platform/windows/unicode.hpp"

namespace parvix::toolkit::win32 {

using parvix::windows::CloseHandleOnExit;
using parvix::windows::narrow;
using parvix::windows::narrow_into;
using parvix::windows::system_message;
using parvix::windows::widen;
using parvix::windows::widen_into;

} // namespace parvix::toolkit::win32
