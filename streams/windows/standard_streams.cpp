// The writer's system part on Windows.
#include "streams/platform.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <io.h>
#include <windows.h>

namespace streams::platform {
namespace {

int descriptor(Stream stream) {
    return _fileno(stream == output ? stdout : stderr);
}

HANDLE handle_of(Stream stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor(stream)));
}

} // namespace

Kind kind_of(Stream stream) {
    const HANDLE handle = handle_of(stream);
    if (handle == INVALID_HANDLE_VALUE || handle == reinterpret_cast<HANDLE>(-2))
        return Kind::closed; // a program without a console and no standard stream
    return GetFileType(handle) == FILE_TYPE_DISK ? Kind::regular_file : Kind::waits;
}

bool in_text_mode(Stream stream) {
    return streams::in_text_mode(descriptor(stream));
}

// A console or a pipe may keep WriteFile waiting: the thread writes.
bool caller_may_write(Kind) {
    return false;
}

// Writes all of the text: on Windows the thread waits in WriteFile.
Outcome write_all_of(Stream stream, std::string_view text, bool, const std::atomic<bool>&,
                     const std::function<void(std::size_t)>& accepted) {
    Outcome outcome;
    while (outcome.written < text.size()) {
        DWORD wrote = 0;
        const auto size =
            static_cast<DWORD>(std::min<std::size_t>(text.size() - outcome.written, 1u << 30));
        if (!WriteFile(handle_of(stream), text.data() + outcome.written, size, &wrote, nullptr)) {
            const DWORD failure = GetLastError();
            outcome.state = failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA ||
                                    failure == ERROR_INVALID_HANDLE ||
                                    failure == ERROR_ACCESS_DENIED
                                ? Outcome::gone
                            : failure == ERROR_OPERATION_ABORTED ? Outcome::stopped
                                                                 : Outcome::refused;
            outcome.reason = static_cast<int>(failure);
            return outcome;
        }
        if (wrote == 0) {
            outcome.state = Outcome::refused;
            return outcome;
        }
        outcome.written += wrote;
        accepted(wrote);
    }
    return outcome;
}

std::string system_reason(int error) {
    char text[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() &&
           (std::isspace(static_cast<unsigned char>(message.back())) != 0 || message.back() == '.'))
        message.pop_back();
    if (message.empty()) return "error " + std::to_string(error);
    return message;
}

// A windowed program started from Explorer has a standard error that leads nowhere; a
// debugger or a monitor of debug output still shows the line.
void to_debugger(std::string_view line) noexcept {
    try {
        OutputDebugStringA(std::string(line).c_str());
    } catch (...) {
        // Standard error has the line all the same.
    }
}

void prepare_standard_streams() {}

} // namespace streams::platform
