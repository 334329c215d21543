/*
 * Turns a Windows error code into UTF-8 text, falling back to its number.
 */
#include "platform/windows/system.hpp"

#include "platform/windows/unicode.hpp"

#include <cwctype>

namespace parvix::windows {

std::string system_message(DWORD error) {
    wchar_t text[512] = {};
    // Inserts such as %1 stay as written, since no arguments are passed; failure returns 0,
    // leaving the message empty.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, 512, nullptr);
    std::wstring message(text, length);
    while (!message.empty() && (iswspace(message.back()) != 0 || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) return "error " + std::to_string(error);
    return narrow(message);
}

} // namespace parvix::windows
