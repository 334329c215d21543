// What screen readers see of an entry field: the system's own accessible object for an edit
// control, which reads the field through the edit messages it answers (its role, its text,
// its selection), named after the field's caption. The name is given by Dynamic Annotation:
// left to itself the system would take the name of the label above the field in the stacking
// order, which is the caption of the next field down.
#include "toolkit/win32/backend.hpp"

#include <initguid.h> // defines the GUIDs that oleacc.h declares
#include <oleacc.h>
#include <string>

namespace parvix::toolkit::win32 {

namespace {

using CreateProxy = HRESULT(WINAPI*)(HWND, LPCWSTR, LONG, REFIID, void**);
using ResultFromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using InitializeCom = HRESULT(WINAPI*)(LPVOID, DWORD);
using CreateInstance = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

template <typename Function> Function function_in(HMODULE library, const char* name) {
    if (library == nullptr) return nullptr;
    // Through void (*)(), which converts to any function type without a warning.
    const auto found = reinterpret_cast<void (*)()>(GetProcAddress(library, name));
    return reinterpret_cast<Function>(found);
}

struct Accessibility {
    CreateProxy create_proxy = nullptr;
    ResultFromObject result_from_object = nullptr;
    IAccPropServices* annotations = nullptr; // null where the system offers none
};

bool loaded_yet = false;

// The answer to OBJID_QUERYCLASSNAMEIDX that names the Edit class.
constexpr LRESULT edit_class_index = 65536 + 4;

// Wine 8's oleacc.dll exports CreateStdAccessibleProxyW as a stub that ends the process when
// called, and does not keep annotations. There a field is left to the system's default object.
bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Loaded on the first request and kept for the program's life.
const Accessibility& accessibility() {
    loaded_yet = true;
    static const Accessibility loaded = [] {
        Accessibility found;
        if (under_wine()) return found;
        const HMODULE oleacc = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        found.create_proxy = function_in<CreateProxy>(oleacc, "CreateStdAccessibleProxyW");
        found.result_from_object = function_in<ResultFromObject>(oleacc, "LresultFromObject");
        const HMODULE ole32 = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const auto initialize = function_in<InitializeCom>(ole32, "CoInitializeEx");
        const auto create = function_in<CreateInstance>(ole32, "CoCreateInstance");
        if (initialize != nullptr && create != nullptr) {
            // The thread runs the event loop, so it is a single-threaded apartment. A failure
            // leaves the fields without their names, nothing more.
            const HRESULT started = initialize(nullptr, COINIT_APARTMENTTHREADED);
            if (SUCCEEDED(started) || started == RPC_E_CHANGED_MODE) {
                void* services = nullptr;
                if (SUCCEEDED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IAccPropServices, &services))) {
                    found.annotations = static_cast<IAccPropServices*>(services);
                }
            }
        }
        return found;
    }();
    return loaded;
}

void name_field(const Accessibility& system, HWND field) {
    const Control* control = control_of(field);
    if (system.annotations == nullptr || control == nullptr || control->args.caption.empty())
        return;
    std::wstring name = widen(control->args.caption);
    system.annotations->SetHwndPropStr(field, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       PROPID_ACC_NAME, name.c_str());
}

} // namespace

LRESULT accessible_field(HWND field, WPARAM flags, LPARAM object) noexcept {
    // "Which system class do you act like?": an edit control's. Where the proxy below is
    // missing, the system's default object then reads the field as one.
    if (static_cast<DWORD>(object) == static_cast<DWORD>(OBJID_QUERYCLASSNAMEIDX)) {
        return edit_class_index;
    }
    if (static_cast<DWORD>(object) != static_cast<DWORD>(OBJID_CLIENT)) {
        return DefWindowProcW(field, WM_GETOBJECT, flags, object);
    }
    try {
        const Accessibility& system = accessibility();
        if (system.create_proxy == nullptr || system.result_from_object == nullptr) {
            return DefWindowProcW(field, WM_GETOBJECT, flags, object);
        }
        name_field(system, field);
        IAccessible* proxy = nullptr;
        if (FAILED(system.create_proxy(field, L"EDIT", OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&proxy)))) {
            return DefWindowProcW(field, WM_GETOBJECT, flags, object);
        }
        const LRESULT result = system.result_from_object(IID_IAccessible, flags, proxy);
        proxy->Release();
        return result;
    } catch (...) {
        return 0;
    }
}

void forget_accessible_field(HWND field) noexcept {
    // Only a program that was asked for a field's object has the libraries loaded.
    if (!loaded_yet) return;
    if (IAccPropServices* const annotations = accessibility().annotations; annotations != nullptr) {
        const MSAAPROPID name = PROPID_ACC_NAME;
        annotations->ClearHwndProps(field, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name,
                                    1);
    }
}

} // namespace parvix::toolkit::win32
