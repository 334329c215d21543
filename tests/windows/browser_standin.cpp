// Stands in for the web browser in the Windows tests. Registered as the https handler of the
// tests' Wine prefix (see prepare-prefix), it opens nothing: it appends the address it is given
// as one line to the file that PARVIX_BROWSER_REQUESTS names, or to C:\browser-requests.txt.
#include "platform/windows/unicode.hpp"

#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::wstring record_file() {
    const wchar_t* named = _wgetenv(L"PARVIX_BROWSER_REQUESTS");
    return named != nullptr && *named != L'\0' ? named : L"C:\\browser-requests.txt";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += L' ';
        arguments += argv[i];
    }
    const std::string line = parvix::windows::narrow(arguments) + "\n";

    // Opened for appending only, and written in one piece, so that two requests at once do not
    // mix their lines.
    const HANDLE file =
        CreateFileW(record_file().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return wrote != 0 && written == line.size() ? 0 : 1;
}
