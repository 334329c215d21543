// The Windows backend of the toolkit layer: the Win32 API and the common controls, Windows 10
// and later, and Wine.
//
// What it implements:
//  [X] top-level windows of a fixed interior size, with the icon from code.ico (the one built
//      into the program where the file gives none) and closing by Alt+F4 or the close box
//  [X] labels (a command on mouse button 1: the web link), push buttons drawn in their face
//      colour, and the project's own entry field (field.cpp): one line of any length, the
//      keys, mouse, undo, context menu and edit-control messages of EDIT; a text of ASCII
//      kept as bytes (field_text.hpp), so that the program's long values are lent and read
//      where they lie, without a copy in UTF-16
//  [X] the keyboard: Tab and Shift+Tab in reading order, Return as on the focused button (in
//      a field, the button that converts from it)
//  [X] input methods: their text arrives as characters (WM_CHAR, WM_UNICHAR)
//  [X] screen readers through MSAA: each field the system's accessible edit control, named
//      after its caption (accessibility.cpp); labels and buttons as the system shows them
//  [X] per-monitor DPI (PerMonitorV2): layout, fonts and icons follow WM_DPICHANGED
//  [X] high contrast: buttons and labels in the system's colours, followed as they change
//  [X] the notice: the system's message box, modal to its owner
//  [X] the failure hint: a balloon tip that takes no focus (hint.cpp), with the warning sound
//  [X] diagnostics on standard error and to the debugger (report.cpp); a command's failure
//      caught where the command runs, and in every window procedure
//  [X] the web browser through the https protocol's handler (never the shell's generic open),
//      the command interpreter and the parent's console (system.cpp)
//  [ ] input methods' composition drawn inside the field (the input method shows its own
//      composition window)
//  [ ] UI Automation of its own (screen readers reach the fields through MSAA's proxy)
//  [ ] the dark title bar and colours of the system's dark mode
//
// This file: top-level windows, their one window procedure, which only dispatches, a small
// function for each message, the notice box and the event loop.
#include "toolkit/icon_directory.hpp"
#include "toolkit/win32/backend.hpp"

#include <atomic>
#include <stdexcept>
#include <string>

namespace parvix::toolkit::win32 {

namespace {

constexpr wchar_t window_class[] = L"ToolkitWindow";
constexpr DWORD window_style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD window_ex_style = 0;
constexpr int built_in_icon = 1; // the icon resource that the executable carries, if any

std::vector<std::unique_ptr<Window>> windows;
int open_windows = 0;

struct FontFamily {
    std::wstring name;
    BYTE pitch_and_family = DEFAULT_PITCH | FF_DONTCARE;
};

// The classic typewriter, sans-serif and serif families by the names of their Windows
// TrueType faces; Windows' own "Courier" is a bitmap font with three small sizes. The pitch
// and family let the font mapper choose a like face where that one is missing.
FontFamily windows_family(const std::string& family) {
    if (family == "Courier") return {L"Courier New", FIXED_PITCH | FF_MODERN};
    if (family == "Helvetica") return {L"Arial", VARIABLE_PITCH | FF_SWISS};
    if (family == "Times") return {L"Times New Roman", VARIABLE_PITCH | FF_ROMAN};
    return {widen(family)};
}

// ---- Creation: DPI, background, font, icon and the interior's size -------------------------

FontHandle default_font(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, dpi) !=
        0) {
        return FontHandle(CreateFontIndirectW(&metrics.lfMessageFont));
    }
    return FontHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
}

Icon load_icon(const wchar_t* name, HINSTANCE module, int size, UINT flags) {
    return Icon(static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, size, size, flags)));
}

// The entry drawn for `size` pixels: the smallest as large as that, else the largest.
const IconEntry& entry_for(const std::vector<IconEntry>& entries, int size) {
    const IconEntry* best = &entries.front();
    for (const IconEntry& entry : entries) {
        const bool large_enough = entry.width >= static_cast<std::uint32_t>(size);
        const bool best_large_enough = best->width >= static_cast<std::uint32_t>(size);
        if (large_enough ? !best_large_enough || entry.width < best->width
                         : !best_large_enough && entry.width > best->width) {
            best = &entry;
        }
    }
    return *best;
}

// The system is handed one entry that passed the checks of icon_entries(), never the file.
Icon icon_from(const IconBytes& file, const IconEntry& entry, int size) {
    auto* bits = const_cast<PBYTE>(file.data() + entry.offset);
    return Icon(CreateIconFromResourceEx(bits, static_cast<DWORD>(entry.size), TRUE, 0x00030000,
                                         size, size, LR_DEFAULTCOLOR));
}

// The icon file, read now, as the window's big and small icon at the window's DPI. When it
// cannot be read, the icon built into the executable and one line on standard error. Again
// at a new DPI, from where they came from the first time, without a second line.
void load_icons(Window& window, bool first_time) {
    const int big = GetSystemMetricsForDpi(SM_CXICON, window.dpi);
    const int small = GetSystemMetricsForDpi(SM_CXSMICON, window.dpi);
    std::string reason;
    if (first_time || window.icon_from_file) {
        window.icon_from_file = false;
        try {
            const IconBytes file = read_icon_bytes(window.args.icon_file);
            const std::vector<IconEntry> entries = icon_entries(file);
            Icon big_icon = icon_from(file, entry_for(entries, big), big);
            Icon small_icon = icon_from(file, entry_for(entries, small), small);
            window.icon_from_file = big_icon && small_icon;
            if (window.icon_from_file) {
                window.big_icon = std::move(big_icon);
                window.small_icon = std::move(small_icon);
            } else {
                reason = "it is not an icon file";
            }
        } catch (const std::exception& failure) {
            reason = failure.what();
        } catch (...) {
            reason = "an exception of unknown type";
        }
    }
    if (!window.icon_from_file) {
        const HINSTANCE self = GetModuleHandleW(nullptr);
        window.big_icon = load_icon(MAKEINTRESOURCEW(built_in_icon), self, big, 0);
        window.small_icon = load_icon(MAKEINTRESOURCEW(built_in_icon), self, small, 0);
        if (first_time) {
            report::icon_not_read(window.args.icon_file, reason,
                                  static_cast<bool>(window.big_icon));
        }
    }
    SendMessageW(window.hwnd, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(window.big_icon.get()));
    SendMessageW(window.hwnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(window.small_icon.get()));
}

// The outer size that gives the interior the window's size at its DPI.
SIZE outer_size(const Window& window) {
    RECT frame{0, 0, scaled(window.args.width, window.dpi), scaled(window.args.height, window.dpi)};
    AdjustWindowRectExForDpi(&frame, window_style, FALSE, window_ex_style, window.dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Gives the window the outer size for its interior at its DPI, at `place` if given. Should
// the frame differ from what AdjustWindowRectEx says (under Wine at a DPI other than the
// system's, say), the interior still counts.
void size_to_interior(const Window& window, const POINT* place = nullptr) {
    const SIZE outer = outer_size(window);
    const UINT move = place != nullptr ? 0 : SWP_NOMOVE;
    const int x = place != nullptr ? place->x : 0;
    const int y = place != nullptr ? place->y : 0;
    SetWindowPos(window.hwnd, nullptr, x, y, outer.cx, outer.cy,
                 move | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT interior{};
    GetClientRect(window.hwnd, &interior);
    const int wider = scaled(window.args.width, window.dpi) - interior.right;
    const int taller = scaled(window.args.height, window.dpi) - interior.bottom;
    if (wider != 0 || taller != 0) {
        SetWindowPos(window.hwnd, nullptr, 0, 0, outer.cx + wider, outer.cy + taller,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Everything drawn again: the window, its frame and every control.
void redraw_all(const Window& window) {
    RedrawWindow(window.hwnd, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// ---- One function per message ------------------------------------------------------------

LRESULT on_create(Window& window) {
    window.dpi = GetDpiForWindow(window.hwnd);
    if (window.dpi == 0) window.dpi = USER_DEFAULT_SCREEN_DPI;
    window.background = solid_brush(window.args.background);
    window.default_font = default_font(window.dpi);
    window.high_contrast = high_contrast_on();
    load_icons(window, true);
    size_to_interior(window);
    ++open_windows;
    return 0;
}

LRESULT on_erase_background(const Window& window, HDC dc) {
    RECT interior{};
    GetClientRect(window.hwnd, &interior);
    FillRect(dc, &interior,
             window.high_contrast ? GetSysColorBrush(COLOR_WINDOW) : window.background.get());
    return 1;
}

void on_paint(const Window& window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window.hwnd, &paint);
    paint_field_borders(window, dc);
    EndPaint(window.hwnd, &paint);
}

// Labels: their text colour on their background, or the window's; in high contrast the
// system's window text on the system's window colour.
LRESULT on_colour_static(const Window& window, HDC dc, HWND label) {
    const Control* control = control_of(label);
    if (control == nullptr) return 0;
    if (window.high_contrast) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetTextColor(dc, control->args.foreground ? colour_ref(*control->args.foreground)
                                              : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, colour_ref(control->args.background.value_or(window.args.background)));
    const HBRUSH brush = control->background ? control->background.get() : window.background.get();
    return reinterpret_cast<LRESULT>(brush);
}

LRESULT on_draw_item(const DRAWITEMSTRUCT& item) {
    const Control* control = control_of(item.hwndItem);
    if (control == nullptr || control->args.kind != Kind::button) return FALSE;
    draw_button(*control, item);
    return TRUE;
}

// A double click on a button is two presses.
void on_command(WORD notification, HWND from) {
    const Control* control = control_of(from);
    if (control == nullptr || control->args.kind != Kind::button) return;
    if (notification == BN_CLICKED || notification == BN_DOUBLECLICKED) run_command(*control);
}

// The focus goes back to the control that had it when the window was last active.
void on_activate(Window& window, WORD state) {
    if (state != WA_INACTIVE) return;
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window.hwnd, focus)) window.focus = focus;
}

// As in a dialog box, the first control that takes the focus gets it when the window first
// does.
void on_set_focus(Window& window) {
    if (window.focus != nullptr && IsChild(window.hwnd, window.focus)) {
        SetFocus(window.focus);
    } else if (const HWND first = GetNextDlgTabItem(window.hwnd, nullptr, FALSE);
               first != nullptr) {
        SetFocus(first);
    }
}

// Fonts, places, the interior's size and the icons for the new DPI, then everything drawn
// anew: controls that moved or grew would otherwise leave what they showed before behind.
// A field with the focus makes its caret anew for its new font.
void on_dpi_changed(Window& window, UINT dpi, const RECT& suggested) {
    window.dpi = dpi;
    // The controls let go of the old fonts before they are deleted, at the end of this scope.
    const FontHandle old_default = std::move(window.default_font);
    const auto old_fonts = std::move(window.fonts);
    window.default_font = default_font(dpi);
    window.fonts.clear();
    for (const auto& control : window.controls) {
        if (control->hwnd != nullptr) lay_out(*control);
    }
    const POINT place{suggested.left, suggested.top};
    size_to_interior(window, &place);
    load_icons(window, false);
    redraw_all(window);
}

// The user switched high contrast on or off, or changed the system's colours.
void on_colours_changed(Window& window) {
    window.high_contrast = high_contrast_on();
    redraw_all(window);
}

void on_destroy() {
    --open_windows;
    if (open_windows == 0) PostQuitMessage(0);
}

// The children are gone by now; the window lets go of everything they used.
void on_final_destroy(Window& window) {
    if (const Control* hinted = hint_control(); hinted != nullptr && &hinted->window == &window)
        hide_hint();
    SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 0);
    window.hwnd = nullptr;
    window.focus = nullptr;
    for (const auto& control : window.controls) {
        control->hwnd = nullptr;
        control->font = nullptr;
        control->background.reset();
    }
    window.fonts.clear();
    window.default_font.reset();
    window.big_icon.reset();
    window.small_icon.reset();
}

LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* window =
            static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        window->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);

    switch (message) {
    case WM_CREATE:
        return on_create(*window);
    case WM_ERASEBKGND:
        return on_erase_background(*window, reinterpret_cast<HDC>(wparam));
    case WM_PAINT:
        on_paint(*window);
        return 0;
    case WM_CTLCOLORSTATIC:
        return on_colour_static(*window, reinterpret_cast<HDC>(wparam),
                                reinterpret_cast<HWND>(lparam));
    case WM_DRAWITEM:
        return on_draw_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    case WM_COMMAND:
        on_command(HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_ACTIVATE:
        on_activate(*window, LOWORD(wparam));
        break; // DefWindowProc focuses the window, and on_set_focus passes that on
    case WM_SETFOCUS:
        on_set_focus(*window);
        return 0;
    case WM_DPICHANGED:
        on_dpi_changed(*window, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        on_colours_changed(*window);
        break;
    case WM_DESTROY:
        on_destroy();
        return 0;
    case WM_NCDESTROY:
        on_final_destroy(*window);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

ATOM window_class_atom() {
    static const ATOM atom = register_window_class({
        .lpfnWndProc = guarded<window_procedure>,
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .lpszClassName = window_class,
    });
    return atom;
}

} // namespace

COLORREF colour_ref(Colour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

Brush solid_brush(Colour colour) {
    return Brush(CreateSolidBrush(colour_ref(colour)));
}

bool high_contrast_on() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, contrast.cbSize, &contrast, 0) != 0 &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

int scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

bool took_key(const MSG& message) {
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        hide_hint();
        break;
    default:
        break;
    }
    Window* window = window_of(message.hwnd);
    if (window == nullptr || window->hwnd == nullptr) return false;
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        const Control* control = control_of(GetFocus());
        if (control != nullptr && &control->window == window) {
            // Return presses a button as Space does; in a field, the button that reads it.
            if (control->args.kind == Kind::button) run_command(*control);
            if (control->args.kind == Kind::field && control->args.read_by != nullptr)
                run_command(*control->args.read_by);
            return true;
        }
    }
    return IsDialogMessageW(window->hwnd, const_cast<MSG*>(&message)) != 0;
}

const std::vector<std::unique_ptr<Window>>& all_windows() {
    return windows;
}

Window* window_of(HWND hwnd) {
    const HWND top = hwnd != nullptr ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (top == nullptr ||
        static_cast<ATOM>(GetClassLongPtrW(top, GCW_ATOM)) != window_class_atom()) {
        return nullptr;
    }
    return reinterpret_cast<Window*>(GetWindowLongPtrW(top, GWLP_USERDATA));
}

Control* control_of(HWND hwnd) {
    if (hwnd == nullptr || window_of(hwnd) == nullptr || GetParent(hwnd) == nullptr ||
        GetAncestor(hwnd, GA_ROOT) == hwnd) {
        return nullptr;
    }
    return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

HFONT font_for(Window& window, const std::optional<Font>& font) {
    if (!font) return window.default_font.get();
    for (const auto& [known, handle] : window.fonts) {
        if (known.family == font->family && known.points == font->points) return handle.get();
    }
    const FontFamily family = windows_family(font->family);
    const int height = -MulDiv(font->points, static_cast<int>(window.dpi), USER_DEFAULT_SCREEN_DPI);
    FontHandle handle(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  family.pitch_and_family, family.name.c_str()));
    if (!handle) return window.default_font.get();
    window.fonts.emplace_back(*font, std::move(handle));
    return window.fonts.back().second.get();
}

} // namespace parvix::toolkit::win32

namespace parvix::toolkit {

using namespace win32;

Window& create_window(const WindowArgs& args) {
    const ATOM atom = window_class_atom();
    windows.push_back(std::make_unique<Window>());
    Window& window = *windows.back();
    window.args = args;
    const HWND hwnd =
        CreateWindowExW(window_ex_style, MAKEINTATOM(atom), widen(args.title).c_str(), window_style,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, GetModuleHandleW(nullptr), &window);
    if (hwnd == nullptr) {
        const DWORD error = GetLastError();
        windows.pop_back();
        throw std::runtime_error("cannot create the window \"" + args.title +
                                 "\": " + system_message(error));
    }
    return window;
}

void show(Window& window) {
    if (window.hwnd == nullptr) return;
    ShowWindow(window.hwnd, SW_SHOW);
    UpdateWindow(window.hwnd);
}

void show_notice(Window& owner, std::string_view title, std::string_view message) {
    MessageBoxW(owner.hwnd, widen(message).c_str(), widen(title).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

namespace {

// The end asked for from another thread or a console's control handler: a flag, and a message
// that wakes the loop to look at it.
std::atomic<bool> quit_asked{false};
std::atomic<DWORD> loop_thread{0};

} // namespace

void quit_event_loop() noexcept {
    quit_asked.store(true);
    if (const DWORD thread = loop_thread.load(); thread != 0)
        PostThreadMessageW(thread, WM_NULL, 0, 0);
}

int run_event_loop() {
    // A quit left over from windows closed while no loop ran would end this one at once.
    MSG message{};
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0) {
    }
    if (open_windows == 0) return 0;
    loop_thread.store(GetCurrentThreadId());
    while (!quit_asked.load() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (took_key(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace parvix::toolkit
