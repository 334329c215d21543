// The hint beside a control: a balloon tip as an edit control shows one, with a warning icon,
// the control's caption as its title and the text below; and the system's warning sound.
#include "toolkit/win32/backend.hpp"

#include <algorithm>
#include <commctrl.h>
#include <string>

namespace parvix::toolkit::win32 {

namespace {

constexpr UINT_PTR tool_id = 1;
constexpr int widest_line = 320; // at 96 DPI; longer text wraps
constexpr int stem_inset = 16;   // from the control's left edge, at 96 DPI

HWND tip = nullptr;
const Control* shown_beside = nullptr;
std::wstring tip_text; // the tooltip reads its text from here
int warnings = 0;

bool common_controls_ready() {
    static const bool ready = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&classes) != 0;
    }();
    return ready;
}

// The point of the control's lower edge that the balloon's stem points at, on the screen.
POINT stem_point(const Control& control) {
    RECT area{};
    if (control.args.kind == Kind::field) {
        area = control.frame;
        MapWindowPoints(control.window.hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
    } else {
        GetWindowRect(control.hwnd, &area);
    }
    const LONG inset = scaled(stem_inset, control.window.dpi);
    return {area.left + std::min<LONG>(inset, (area.right - area.left) / 2), area.bottom};
}

} // namespace

HWND hint_window() {
    return tip;
}

const Control* hint_control() {
    return tip != nullptr ? shown_beside : nullptr;
}

int warnings_sounded() {
    return warnings;
}

} // namespace parvix::toolkit::win32

namespace parvix::toolkit {

using namespace win32;

void show_hint(const Control& beside, std::string_view text) {
    hide_hint();
    if (beside.hwnd == nullptr || beside.window.hwnd == nullptr || !common_controls_ready()) return;
    // Owned by the window, so that it never takes the keyboard and goes with the window.
    tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, beside.window.hwnd, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
    if (tip == nullptr) return;
    shown_beside = &beside;
    tip_text = widen(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The mouse goes through it to the window beneath, where a click ends it as any click does.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
    tool.hwnd = beside.window.hwnd;
    tool.uId = tool_id;
    tool.lpszText = tip_text.data();
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, scaled(widest_line, beside.window.dpi));
    const std::wstring title =
        widen(beside.args.caption.empty() ? beside.args.text : beside.args.caption);
    SendMessageW(tip, TTM_SETTITLEW, TTI_WARNING, reinterpret_cast<LPARAM>(title.c_str()));
    const POINT at = stem_point(beside);
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void hide_hint() {
    if (tip == nullptr) return;
    const HWND going = tip;
    tip = nullptr;
    shown_beside = nullptr;
    DestroyWindow(going);
}

void sound_warning() {
    ++warnings;
    MessageBeep(MB_ICONWARNING);
}

} // namespace parvix::toolkit
