// What the backend adds to the layer's reporting: the system's reasons, the debugger's copy of
// each line, window classes that say why they could not be registered, and commands run
// without letting a failure through.
#include "toolkit/win32/backend.hpp"

#include <stdexcept>
#include <string>

namespace parvix::toolkit::win32 {

ATOM register_window_class(WNDCLASSEXW description) {
    description.cbSize = sizeof description;
    description.hInstance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // GetClassInfoExW answers with the class's atom.
    const BOOL known = GetClassInfoExW(description.hInstance, description.lpszClassName, &existing);
    if (known != 0) return static_cast<ATOM>(known);
    const ATOM atom = RegisterClassExW(&description);
    if (atom == 0) {
        throw std::runtime_error("cannot register the window class \"" +
                                 narrow(description.lpszClassName) +
                                 "\": " + system_message(GetLastError()));
    }
    return atom;
}

// A failure is also seen and heard: the warning sound, and its line beside the field that the
// command reads, or else beside the control that ran it.
void run_command(const Control& control) noexcept {
    hide_hint();
    const std::string failure = report::run_command(control.args.text, control.args.command);
    if (failure.empty()) return;
    sound_warning();
    const Control* beside = &control;
    for (const auto& other : control.window.controls) {
        if (other->args.read_by == &control) beside = other.get();
    }
    report::run_guarded("showing the hint", [&] { show_hint(*beside, failure); });
}

} // namespace parvix::toolkit::win32

namespace parvix::toolkit::report {

std::string system_reason(int error) {
    return win32::system_message(static_cast<DWORD>(error));
}

// A windowed program started from Explorer has a standard error that leads nowhere; a
// debugger or a monitor of debug output still shows the line.
void to_debugger(std::string_view line) noexcept {
    try {
        OutputDebugStringW(win32::widen(line).c_str());
    } catch (...) {
        // Standard error has the line all the same.
    }
}

} // namespace parvix::toolkit::report
