// The tests' view of the Win32 backend: what the windows show, and acting on them through the
// controls' own window procedures as a user's clicks and keys would.
#include "toolkit/inspect.hpp"

#include "toolkit/win32/backend.hpp"

#include <algorithm>
#include <array>
#include <commctrl.h>
#include <cstdint>
#include <cwctype>
#include <deque>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace parvix::toolkit::inspect {

using namespace parvix::toolkit::win32;

namespace {

constexpr UINT run_later = WM_APP + 1;
constexpr int message_box_text = 0xFFFF; // the identifier of a message box's text

std::deque<std::function<void()>> steps;               // for later(), in order
std::map<UINT_PTR, std::function<void()>> timed_steps; // for after(), by timer
UINT_PTR last_timer = 0;

std::wstring text_of_window(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring class_name(HWND hwnd) {
    wchar_t name[64] = {};
    return std::wstring(name, static_cast<std::size_t>(GetClassNameW(hwnd, name, 64)));
}

void run_step(const std::function<void()>& step) {
    report::run_guarded("a test step", step);
}

void on_run_later() {
    if (steps.empty()) return;
    const std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    run_step(step);
}

void on_timer(HWND hwnd, UINT_PTR timer) {
    KillTimer(hwnd, timer);
    const auto found = timed_steps.find(timer);
    if (found == timed_steps.end()) return;
    const std::function<void()> step = std::move(found->second);
    timed_steps.erase(found);
    run_step(step);
}

LRESULT later_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case run_later:
        on_run_later();
        return 0;
    case WM_TIMER:
        on_timer(hwnd, wparam);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// A message-only window: its messages are dispatched by every message loop of the thread,
// the message box's modal one included.
HWND later_window() {
    static const HWND hwnd = [] {
        const ATOM atom = register_window_class({
            .lpfnWndProc = guarded<later_procedure>,
            .lpszClassName = L"ToolkitLater",
        });
        return CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return hwnd;
}

// A message box is up from its creation, before its modal loop first shows it, until it is
// dismissed, which hides it and gives its owner back its input.
BOOL CALLBACK find_notice(HWND hwnd, LPARAM found) {
    if (class_name(hwnd) != L"#32770") return TRUE;
    const HWND owner = GetWindow(hwnd, GW_OWNER);
    if (IsWindowVisible(hwnd) == 0 && (owner == nullptr || IsWindowEnabled(owner) != 0))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

HWND notice_box() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_notice, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND up_notice() {
    const HWND box = notice_box();
    if (box == nullptr) throw std::logic_error("no notice is up");
    return box;
}

BOOL CALLBACK find_message_text(HWND hwnd, LPARAM found) {
    if (class_name(hwnd) != L"Static" ||
        (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

HWND notice_text(HWND box) {
    HWND text = GetDlgItem(box, message_box_text);
    if (text == nullptr) EnumChildWindows(box, find_message_text, reinterpret_cast<LPARAM>(&text));
    return text;
}

std::optional<Colour> colour_of(const Brush& brush) {
    LOGBRUSH description{};
    if (!brush || GetObjectW(brush.get(), sizeof description, &description) == 0)
        return std::nullopt;
    return Colour{GetRValue(description.lbColor), GetGValue(description.lbColor),
                  GetBValue(description.lbColor)};
}

std::optional<Font> font_of(const Control& control) {
    if (!control.args.font || control.font == nullptr) return std::nullopt;
    LOGFONTW description{};
    if (GetObjectW(control.font, sizeof description, &description) == 0) return std::nullopt;
    // The family as asked for: "Courier" is made with the face "Courier New".
    return Font{control.args.font->family, MulDiv(-description.lfHeight, USER_DEFAULT_SCREEN_DPI,
                                                  static_cast<int>(control.window.dpi))};
}

Geometry geometry_of(const Control& control) {
    RECT place = control.frame;
    if (control.args.kind != Kind::field) {
        GetWindowRect(control.hwnd, &place);
        MapWindowPoints(nullptr, control.window.hwnd, reinterpret_cast<POINT*>(&place), 2);
    }
    return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

// A user cannot act on a window that takes no input while a notice is up.
bool can_act_on(const Window& window) {
    return window.hwnd != nullptr && IsWindowEnabled(window.hwnd) != 0;
}

} // namespace

std::vector<Window*> windows() {
    std::vector<Window*> open;
    for (const auto& window : all_windows()) {
        if (window->hwnd != nullptr) open.push_back(window.get());
    }
    return open;
}

std::string title(const Window& window) {
    return narrow(text_of_window(window.hwnd));
}

Geometry interior(const Window& window) {
    RECT inside{};
    GetClientRect(window.hwnd, &inside);
    POINT corner{0, 0};
    ClientToScreen(window.hwnd, &corner);
    return {corner.x, corner.y, inside.right, inside.bottom};
}

bool resizable(const Window& window) {
    return (GetWindowLongW(window.hwnd, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0;
}

Colour background(const Window& window) {
    return colour_of(window.background).value_or(Colour{});
}

bool has_icon(const Window& window) {
    return SendMessageW(window.hwnd, WM_GETICON, ICON_BIG, 0) != 0 &&
           SendMessageW(window.hwnd, WM_GETICON, ICON_SMALL, 0) != 0;
}

bool accepts_input(const Window& window) {
    return can_act_on(window);
}

std::vector<Control*> controls(const Window& window) {
    std::vector<Control*> all;
    for (const auto& control : window.controls)
        all.push_back(control.get());
    return all;
}

ControlInfo info(const Control& control) {
    ControlInfo shown;
    shown.kind = control.args.kind;
    shown.text = narrow(text_of_window(control.hwnd));
    shown.foreground = control.args.foreground;
    shown.background = colour_of(control.background);
    shown.font = font_of(control);
    shown.geometry = geometry_of(control);
    shown.border = control.args.kind == Kind::field ? control.border : 0;
    shown.caption = control.args.caption;
    shown.takes_focus = (GetWindowLongW(control.hwnd, GWL_STYLE) & WS_TABSTOP) != 0;
    return shown;
}

// A press and release of mouse button 1 in the middle of the control, as its own window
// procedure gets them. A label without a command lets clicks through to the window.
// Through what the event loop does with a click before dispatching it.
namespace {

// Where a click on the control lands: the middle of the control, or of the window behind a
// label without a command, which lets the click through to it.
struct Spot {
    HWND target = nullptr;
    LPARAM at = 0;
};

Spot middle_of(const Control& control) {
    RECT area{};
    GetClientRect(control.hwnd, &area);
    POINT middle{area.right / 2, area.bottom / 2};
    HWND target = control.hwnd;
    if (control.args.kind == Kind::label && control.args.command == nullptr) {
        MapWindowPoints(control.hwnd, control.window.hwnd, &middle, 1);
        target = control.window.hwnd;
    }
    return {target, MAKELPARAM(middle.x, middle.y)};
}

void mouse_message(const Spot& spot, UINT message, WPARAM keys) {
    MSG event{spot.target, message, keys, spot.at, GetTickCount(), {}};
    if (!took_key(event)) DispatchMessageW(&event);
}

} // namespace

void point_at(Control& control) {
    if (!can_act_on(control.window)) return;
    mouse_message(middle_of(control), WM_MOUSEMOVE, 0);
}

void press(Control& control) {
    if (!can_act_on(control.window)) return;
    const Spot spot = middle_of(control);
    mouse_message(spot, WM_LBUTTONDOWN, MK_LBUTTON);
    mouse_message(spot, WM_LBUTTONUP, 0);
}

void type(Control& field, std::string_view text) {
    if (field.args.kind != Kind::field || !can_act_on(field.window)) return;
    SetFocus(field.hwnd);
    const int end = GetWindowTextLengthW(field.hwnd);
    SendMessageW(field.hwnd, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(field.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(widen(text).c_str()));
}

void close(Window& window) {
    if (!can_act_on(window)) return;
    SendMessageW(window.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

namespace {

UINT virtual_key(Key key) {
    switch (key) {
    case Key::tab:
        return VK_TAB;
    case Key::enter:
        return VK_RETURN;
    case Key::escape:
        return VK_ESCAPE;
    case Key::left:
        return VK_LEFT;
    case Key::right:
        return VK_RIGHT;
    case Key::home:
        return VK_HOME;
    case Key::end:
        return VK_END;
    case Key::backspace:
        return VK_BACK;
    case Key::delete_:
        return VK_DELETE;
    case Key::insert:
        return VK_INSERT;
    case Key::f10:
        return VK_F10;
    case Key::menu:
        return VK_APPS;
    case Key::a:
        return 'A';
    case Key::c:
        return 'C';
    case Key::v:
        return 'V';
    case Key::x:
        return 'X';
    case Key::z:
        return 'Z';
    }
    throw std::invalid_argument("no such key");
}

// The keys that the keyboard's extended set carries, as the system marks them.
bool extended(UINT code) {
    switch (code) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_DELETE:
    case VK_INSERT:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

// Holds the key and the modifier keys down in the thread's keyboard state, which GetKeyState
// and TranslateMessage read, until it goes.
class HeldKeys {
public:
    HeldKeys(UINT pressed, unsigned modifiers) {
        GetKeyboardState(saved_.data());
        std::array<BYTE, 256> state = saved_;
        auto hold = [&state](std::initializer_list<int> keys, bool down) {
            for (const int held : keys)
                state[static_cast<std::size_t>(held)] = down ? 0x80 : 0;
        };
        hold({VK_SHIFT, VK_LSHIFT}, (modifiers & shift) != 0);
        hold({VK_CONTROL, VK_LCONTROL}, (modifiers & control) != 0);
        hold({VK_MENU, VK_LMENU}, (modifiers & alt) != 0);
        hold({static_cast<int>(pressed)}, true);
        SetKeyboardState(state.data());
    }
    ~HeldKeys() { SetKeyboardState(saved_.data()); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::array<BYTE, 256> saved_{};
};

// The characters typed at `target`, which TranslateMessage or the test put in the queue.
void deliver_characters(HWND target) {
    MSG typed{};
    while (PeekMessageW(&typed, target, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE) != 0)
        DispatchMessageW(&typed);
}

HWND live_field(const Control& field) {
    if (field.args.kind != Kind::field) throw std::invalid_argument("not an entry field");
    if (field.hwnd == nullptr) throw std::logic_error("the field's window has been closed");
    return field.hwnd;
}

// Byte offsets in the UTF-8 text and UTF-16 offsets in the field's own.
std::size_t utf16_offset(HWND field, std::size_t byte) {
    const std::string text = narrow(text_of_window(field));
    return widen(std::string_view(text).substr(0, std::min(byte, text.size()))).size();
}

std::size_t byte_offset(HWND field, std::size_t unit) {
    const std::wstring text = text_of_window(field);
    return narrow(std::wstring_view(text).substr(0, std::min(unit, text.size()))).size();
}

void click_twice(HWND field, LPARAM at) {
    SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(field, WM_LBUTTONUP, 0, at);
    SendMessageW(field, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(field, WM_LBUTTONUP, 0, at);
}

std::vector<std::pair<MenuItem, wchar_t>> menu_items() {
    const HMENU menu = open_field_menu();
    if (menu == nullptr) throw std::logic_error("no context menu is up");
    std::vector<std::pair<MenuItem, wchar_t>> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if ((state & MF_SEPARATOR) != 0) continue;
        wchar_t label[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), label, 128, MF_BYPOSITION);
        std::wstring shown;
        wchar_t letter = 0;
        for (const wchar_t* c = label; *c != 0; ++c) {
            if (*c == L'&' && c[1] != 0) letter = *++c;
            shown += *c;
        }
        items.push_back({{narrow(shown), (state & (MF_GRAYED | MF_DISABLED)) == 0}, letter});
    }
    return items;
}

} // namespace

// A key goes where a real one would: to the control with the focus, else to the window,
// through the event loop's own handling of keys, then the window procedures.
void press_key(Window& window, Key key, unsigned modifiers) {
    if (!can_act_on(window)) return;
    if (focused(window) == nullptr) SetFocus(window.hwnd);
    const HWND target = GetFocus() != nullptr ? GetFocus() : window.hwnd;
    const UINT code = virtual_key(key);
    const HeldKeys held(code, modifiers);
    const bool system = (modifiers & alt) != 0 || code == VK_F10;
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    const LPARAM flags = 1 | (scan << 16) | (extended(code) ? LPARAM{1} << 24 : 0) |
                         ((modifiers & alt) != 0 ? LPARAM{1} << 29 : 0);
    const UINT pressed = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    MSG down{target, pressed, code, flags, GetTickCount(), {}};
    if (!took_key(down)) {
        TranslateMessage(&down);
        DispatchMessageW(&down);
    }
    deliver_characters(target);
    MSG up{target, pressed + 1, code, flags | (LPARAM{3} << 30), GetTickCount(), {}};
    DispatchMessageW(&up);
}

Selection selection(const Control& field) {
    const HWND hwnd = live_field(field);
    const FieldSelection ends = field_selection(hwnd);
    return {byte_offset(hwnd, ends.anchor), byte_offset(hwnd, ends.caret)};
}

void select(Control& field, Selection selection) {
    const HWND hwnd = live_field(field);
    SetFocus(hwnd);
    SendMessageW(hwnd, EM_SETSEL, utf16_offset(hwnd, selection.anchor),
                 static_cast<LPARAM>(utf16_offset(hwnd, selection.caret)));
}

void key_in(Control& field, std::string_view text) {
    const HWND hwnd = live_field(field);
    if (GetFocus() != hwnd) SetFocus(hwnd);
    for (const wchar_t unit : widen(text))
        PostMessageW(hwnd, WM_CHAR, unit, 1);
    deliver_characters(hwnd);
}

void double_click(Control& field, std::size_t at) {
    const HWND hwnd = live_field(field);
    const auto corner = SendMessageW(hwnd, EM_POSFROMCHAR, utf16_offset(hwnd, at), 0);
    if (corner == -1) throw std::invalid_argument("no character starts there");
    // A pixel inside the character's left edge, half a line down.
    RECT area{};
    GetClientRect(hwnd, &area);
    click_twice(hwnd, MAKELPARAM(static_cast<short>(LOWORD(corner)) + 1, area.bottom / 2));
}

void open_context_menu(Control& field, std::function<void()> while_open) {
    const HWND hwnd = live_field(field);
    later(std::move(while_open));
    RECT area{};
    GetClientRect(hwnd, &area);
    const LPARAM middle = MAKELPARAM(area.right / 2, area.bottom / 2);
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, middle);
    SendMessageW(hwnd, WM_RBUTTONUP, 0, middle); // the system turns it into WM_CONTEXTMENU
}

bool context_menu_open() {
    return open_field_menu() != nullptr;
}

std::vector<MenuItem> context_menu() {
    std::vector<MenuItem> shown;
    for (const auto& item : menu_items())
        shown.push_back(item.first);
    return shown;
}

// The menu's own loop reads the keys that the thread is given.
void choose(std::string_view label) {
    for (const auto& [item, letter] : menu_items()) {
        if (item.label != label) continue;
        if (!item.enabled) {
            dismiss_context_menu();
            throw std::logic_error("the menu item \"" + item.label + "\" is disabled");
        }
        PostMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(std::towlower(letter)), 1);
        return;
    }
    dismiss_context_menu();
    throw std::logic_error("the menu has no item \"" + std::string(label) + "\"");
}

void dismiss_context_menu() {
    if (open_field_menu() == nullptr) return;
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
}

Control* focused(const Window& window) {
    const HWND focus = GetFocus();
    for (const auto& control : window.controls) {
        if (focus != nullptr && control->hwnd == focus) return control.get();
    }
    return nullptr;
}

// The system blinks the caret of the field that has the focus; the field hides it never.
bool caret_shown(const Control& field) {
    return GetFocus() == live_field(field);
}

std::optional<Hint> hint() {
    const HWND tip = hint_window();
    if (tip == nullptr || IsWindowVisible(tip) == 0) return std::nullopt;
    std::wstring text(1024, L'\0');
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetWindow(tip, GW_OWNER);
    tool.uId = 1;
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    text.resize(wcslen(text.c_str()));
    return Hint{narrow(text), hint_control()};
}

int warnings_sounded() {
    return win32::warnings_sounded();
}

bool notice_open() {
    return notice_box() != nullptr;
}

std::string notice_title() {
    return narrow(text_of_window(up_notice()));
}

std::string notice_message() {
    const HWND text = notice_text(up_notice());
    return text != nullptr ? narrow(text_of_window(text)) : std::string();
}

void dismiss_notice() {
    const HWND box = up_notice();
    const HWND ok = GetDlgItem(box, IDOK);
    if (ok != nullptr) {
        SendMessageW(ok, BM_CLICK, 0, 0);
    } else {
        SendMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

void later(std::function<void()> step) {
    steps.push_back(std::move(step));
    PostMessageW(later_window(), run_later, 0, 0);
}

void after(std::chrono::milliseconds delay, std::function<void()> step) {
    const UINT_PTR timer = ++last_timer;
    timed_steps.emplace(timer, std::move(step));
    SetTimer(later_window(), timer,
             static_cast<UINT>(std::max<std::int64_t>(delay.count(), USER_TIMER_MINIMUM)), nullptr);
}

void wait_for_events(std::chrono::milliseconds at_most) {
    MSG message{};
    if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) == 0) {
        MsgWaitForMultipleObjectsEx(0, nullptr,
                                    static_cast<DWORD>(std::max<std::int64_t>(at_most.count(), 0)),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) { // for the event loop, which ends on it
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (took_key(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Windows programs offer text on the clipboard as UTF-16, which ends at its first NUL; the
// bytes become that as the system reads UTF-8, each part that is not well-formed as U+FFFD.
// Then Ctrl+V, as the user pastes.
void paste(Control& field, std::string_view bytes) {
    const HWND hwnd = live_field(field);
    const std::wstring text = widen(bytes);
    if (OpenClipboard(hwnd) == 0) throw std::runtime_error("cannot open the clipboard");
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    bool offered = false;
    if (memory != nullptr) {
        auto* units = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, units);
        GlobalUnlock(memory);
        offered = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!offered) GlobalFree(memory);
    }
    CloseClipboard();
    if (!offered) throw std::runtime_error("cannot put the text on the clipboard");
    SetFocus(hwnd);
    press_key(field.window, Key::v, control);
}

int unknown_glyphs(const Control& field) {
    return field_unknown_glyphs(live_field(field));
}

} // namespace parvix::toolkit::inspect
