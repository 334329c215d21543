// The rest of the desktop: the web browser, the command interpreter and the console.
#include "toolkit/win32/backend.hpp"

#include <cstdio>
#include <cwchar>
#include <shlwapi.h>
#include <string>

namespace parvix::toolkit::win32 {

namespace {

// Starts the program of the command line, waits for it up to `wait` milliseconds, and lets
// go of it.
bool start(std::wstring command_line, const wchar_t* program, DWORD flags, DWORD wait) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                       nullptr, &startup, &process) == 0) {
        return false;
    }
    if (wait != 0) WaitForSingleObject(process.hProcess, wait);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// AssocQueryStringW, from SHLWAPI, which is loaded only when the browser is wanted: linked
// in, the library would be loaded at every start, and under Wine that start is what a user
// waits for.
using AssocQueryString = HRESULT(WINAPI*)(ASSOCF, ASSOCSTR, LPCWSTR, LPCWSTR, LPWSTR, DWORD*);

AssocQueryString assoc_query_string() {
    static const AssocQueryString function = [] {
        const HMODULE library =
            LoadLibraryExW(L"shlwapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr) return AssocQueryString{};
        // Through void (*)(), which converts to any function type without a warning.
        const auto found =
            reinterpret_cast<void (*)()>(GetProcAddress(library, "AssocQueryStringW"));
        return reinterpret_cast<AssocQueryString>(found);
    }();
    return function;
}

// The command that the https protocol's handler is registered with, for instance
// "C:\...\winebrowser.exe" "%1"; empty when there is none.
std::wstring https_handler() {
    const AssocQueryString query = assoc_query_string();
    if (query == nullptr) return {};
    std::wstring command(4096, L'\0');
    DWORD size = static_cast<DWORD>(command.size());
    if (FAILED(query(ASSOCF_IS_PROTOCOL, ASSOCSTR_COMMAND, L"https", nullptr, command.data(),
                     &size))) {
        return {};
    }
    // Wine leaves the size as it was; the text ends where its terminator is.
    command.resize(std::wcslen(command.c_str()));
    return command;
}

// The handler's command with %1, %L and %* standing for the address; other placeholders stand
// for nothing. Where the handler has none, the address goes last. An address with blanks is
// quoted where the handler leaves %1 unquoted, so that it stays one argument.
std::wstring handler_command(const std::wstring& handler, const std::wstring& address) {
    const bool blank = address.find_first_of(L" \t") != std::wstring::npos;
    std::wstring command;
    bool quoted = false;
    bool placed = false;
    for (std::size_t at = 0; at < handler.size(); ++at) {
        const wchar_t c = handler[at];
        if (c == L'"') quoted = !quoted;
        if (c != L'%' || at + 1 == handler.size()) {
            command += c;
            continue;
        }
        const wchar_t placeholder = handler[++at];
        if (placeholder == L'1' || placeholder == L'L' || placeholder == L'l' ||
            placeholder == L'*') {
            command += blank && !quoted ? L'"' + address + L'"' : address;
            placed = true;
        } else if (placeholder == L'%') {
            command += L'%';
        }
    }
    if (!placed) command += L" \"" + address + L'"';
    return command;
}

std::wstring system_folder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length)
                                           : L"C:\\Windows\\System32";
}

// How long start-up waits for the console command; "cls && color 0a" takes some 30 ms.
constexpr DWORD console_command_patience_ms = 3000;

// Whether the program is attached to a console: CONOUT$ opens only then.
bool has_console() {
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) return false;
    CloseHandle(output);
    return true;
}

bool leads_to_file_or_pipe(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

} // namespace

} // namespace parvix::toolkit::win32

namespace parvix::toolkit {

using namespace win32;

// Never the shell's generic open: that would take "example.com" for a program of that name.
// The address goes to the https handler as its argument, with no command interpreter between.
void open_in_browser(std::string_view address) {
    const std::wstring target = widen(address);
    // A quote or a line break could not be handed over as one argument.
    if (target.empty() || target.find_first_of(L"\"\r\n") != std::wstring::npos) return;
    const std::wstring handler = https_handler();
    if (handler.empty()) return;
    start(handler_command(handler, target), nullptr, 0, 0);
}

// cmd.exe from the system folder, never one from the working directory, in the console the
// program is attached to. Without one (started from Explorer, or with its output in a file or
// a pipe) "cls" and "color" have nothing to act on, and the program does not wait for a
// command that can have no effect. /d keeps a user's or the machine's AutoRun command from
// running first, and the wait is bounded all the same: the window must come up.
void run_console_command(std::string_view command_line) {
    if (!has_console()) return;
    const std::wstring interpreter = system_folder() + L"\\cmd.exe";
    start(L'"' + interpreter + L"\" /d /c " + widen(command_line), interpreter.c_str(), 0,
          console_command_patience_ms);
}

// A windowed program has no console. Started from one, it writes there; started with its
// output in a file or a pipe, it leaves that alone; started from Explorer, its output goes
// nowhere and nothing fails.
void connect_console() {
    const bool output = leads_to_file_or_pipe(STD_OUTPUT_HANDLE);
    const bool error = leads_to_file_or_pipe(STD_ERROR_HANDLE);
    if (output && error) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
}

} // namespace parvix::toolkit
