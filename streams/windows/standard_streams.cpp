// The writer's system part on Windows. The standard handles were not opened for overlapped
// writes, so a write to a pipe or a console waits in WriteFile on the writer's thread; at the
// end CancelSynchronousIo ends it, and no one waits for that thread.
#include "streams/platform.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace parvix::streams::platform {
namespace {

volatile LONG signal_seen = 0;
void (*quit_on_signal)() noexcept = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    InterlockedExchange(&signal_seen, event == CTRL_CLOSE_EVENT ? 1 : 2);
    if (quit_on_signal != nullptr) quit_on_signal();
    return TRUE;
}

HANDLE handle_of(const Target& target) {
    return reinterpret_cast<HANDLE>(target.handle);
}

} // namespace

Target find_target(Stream stream) {
    Target target;
    const int descriptor = _fileno(stream == output ? stdout : stderr);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE || handle == reinterpret_cast<HANDLE>(-2) ||
        handle == nullptr)
        return target; // a program without a console and no standard stream
    target.handle = reinterpret_cast<std::intptr_t>(handle);
    target.crlf = parvix::streams::in_text_mode(descriptor);
    target.never_blocks = false;
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        target.kind = Kind::regular_file;
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(handle, &information) != 0) {
            target.identified = true;
            target.identity[0] = information.dwVolumeSerialNumber;
            target.identity[1] =
                (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
        }
        break;
    }
    case FILE_TYPE_CHAR:
        target.kind = Kind::waits; // a console: one of them, whichever handle leads there
        target.identified = true;
        target.identity[0] = FILE_TYPE_CHAR;
        break;
    default:
        target.kind = Kind::waits;
        break;
    }
    return target;
}

bool same_target(const Target& one, const Target& other) {
    if (one.kind == Kind::closed || other.kind == Kind::closed) return false;
    if (one.handle == other.handle) return true;
    if (one.identified && other.identified)
        return one.identity[0] == other.identity[0] && one.identity[1] == other.identity[1];
    // Two pipe handles: the same pipe when the system says so (Windows 10 and later); where it
    // cannot say, one ordered queue keeps them in order at least.
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    const HMODULE kernel = GetModuleHandleW(L"kernelbase.dll");
    const auto compare = kernel == nullptr ? nullptr
                                           : reinterpret_cast<Compare>(reinterpret_cast<void*>(
                                                 GetProcAddress(kernel, "CompareObjectHandles")));
    if (compare == nullptr) return true;
    return compare(handle_of(one), handle_of(other)) != 0;
}

void let_go(const Target&) {}

Written write_some(const Target& target, std::string_view text) {
    Written written;
    if (target.kind == Kind::closed) {
        written.state = Written::gone;
        return written;
    }
    DWORD wrote = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (WriteFile(handle_of(target), text.data(), size, &wrote, nullptr) == 0) {
        const DWORD failure = GetLastError();
        written.state = failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA ||
                                failure == ERROR_INVALID_HANDLE || failure == ERROR_ACCESS_DENIED ||
                                failure == ERROR_OPERATION_ABORTED
                            ? Written::gone
                            : Written::refused;
        written.reason = static_cast<int>(failure);
        written.count = wrote;
        return written;
    }
    if (wrote == 0 && size != 0) {
        written.state = Written::refused;
        written.reason = ERROR_WRITE_FAULT;
    }
    written.count = wrote;
    return written;
}

void wait_for_room(const Target&, int ms) {
    Sleep(static_cast<DWORD>(ms));
}

std::uintptr_t this_thread() {
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return reinterpret_cast<std::uintptr_t>(thread);
}

void cancel_write(std::uintptr_t thread) {
    if (thread != 0) CancelSynchronousIo(reinterpret_cast<HANDLE>(thread));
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

void end_on_signals(void (*quit)() noexcept) {
    quit_on_signal = quit;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int ending_signal() noexcept {
    return static_cast<int>(signal_seen);
}

void end_as_signalled(int) noexcept {}

} // namespace parvix::streams::platform
