// Windows (and Wine): the log is c:\test.tk, set aside during each test and put back after it;
// the browser is tests/windows/browser_standin.exe, registered as the https handler by
// tests/windows/prepare-prefix, which appends each address it is given to the file that
// PARVIX_BROWSER_REQUESTS names: a fresh folder's file per test.
#include "tests/gui/harness.hpp"

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <shlwapi.h>
#include <stdexcept>
#include <thread>
#include <windows.h>

namespace harness {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t requests_variable[] = L"PARVIX_BROWSER_REQUESTS";

fs::path sandbox;
fs::path set_aside; // where a log file that was there before the test waits

std::wstring https_handler() {
    std::wstring command(4096, L'\0');
    DWORD size = static_cast<DWORD>(command.size());
    if (FAILED(AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_COMMAND, L"https", nullptr,
                                 command.data(), &size))) {
        return {};
    }
    command.resize(std::wcslen(command.c_str()));
    return command;
}

fs::path fresh_folder() {
    const fs::path base = fs::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
        const fs::path folder =
            base / ("parvix-gui-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        if (fs::create_directory(folder)) return folder;
    }
}

} // namespace

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

fs::path browser_record() {
    return sandbox / "browser-requests";
}

std::optional<std::string> cannot_run() {
    if (under_wine()) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            return "the GUI tests need an X server under Wine: set DISPLAY (scripts/test starts "
                   "Xvfb)";
        }
    }
    if (https_handler().find(L"browser_standin") == std::wstring::npos) {
        return "the https handler is not the tests' browser stand-in; run "
               "tests/windows/prepare-prefix "
               "with the stand-in's path first";
    }
    return std::nullopt;
}

void set_up() {
    sandbox = fresh_folder();
    if (SetEnvironmentVariableW(requests_variable, browser_record().wstring().c_str()) == 0) {
        throw std::runtime_error("cannot set PARVIX_BROWSER_REQUESTS");
    }
    set_aside.clear();
    if (fs::exists(log_file())) {
        set_aside = sandbox / "test.tk.before";
        fs::rename(log_file(), set_aside);
    }
}

void tear_down() {
    SetEnvironmentVariableW(requests_variable, nullptr);
    std::error_code ignored;
    fs::remove_all(log_file(), ignored);
    if (!set_aside.empty()) fs::rename(set_aside, log_file(), ignored);
    fs::remove_all(sandbox, ignored);
}

fs::path log_file() {
    return "c:\\test.tk";
}

} // namespace harness
