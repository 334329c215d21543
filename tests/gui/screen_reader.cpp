// A stand-in for a screen reader, run as a process of its own as screen readers are: for each
// window handle given in decimal on the command line, it asks the accessibility library for
// the window's object and writes one line of UTF-8, "<role>\t<name>\t<value>", the role as its
// number. A window without an object gives the line "none".
#include <cstdint>
#include <cwchar>
#include <initguid.h>
#include <oleacc.h>
#include <string>
#include <windows.h>

namespace {

std::string utf8(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

std::string read(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr) {
        return "none";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    long role_number = 0;
    VARIANT role{};
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) role_number = role.lVal;
    std::wstring texts[2];
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK && text != nullptr) texts[0] = text;
    SysFreeString(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK && text != nullptr) texts[1] = text;
    SysFreeString(text);
    object->Release();
    return std::to_string(role_number) + "\t" + utf8(texts[0]) + "\t" + utf8(texts[1]);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (int i = 1; i < argc; ++i) {
        const auto handle = static_cast<std::uintptr_t>(std::wcstoull(argv[i], nullptr, 10));
        const std::string line = read(reinterpret_cast<HWND>(handle)) + "\n";
        DWORD written = 0; // as it is: the C library's text mode would add a carriage return
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                  &written, nullptr);
    }
    CoUninitialize();
    return 0;
}
