// Labels, push buttons and entry fields: creating them, their natural sizes and places, how
// the buttons and the fields' borders are drawn, the keyboard focus and the field operations.
#include "toolkit/win32/backend.hpp"

#include <algorithm>
#include <commctrl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace parvix::toolkit::win32 {

namespace {

// At 96 DPI: the room around a button's caption, and between a field's border and its text.
constexpr int button_padding_x = 8;
constexpr int button_padding_y = 5;
constexpr int field_padding = 2;
constexpr int focus_inset = 3;
// Control identifiers start above IDOK and IDCANCEL, which IsDialogMessage-style keys send.
constexpr int first_control_id = 100;

struct ClassAndStyle {
    const wchar_t* name;
    DWORD style;
};

ClassAndStyle class_and_style(const ControlArgs& args) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (args.kind) {
    case Kind::label:
        // SS_NOTIFY makes the label take mouse presses; without it they reach the window.
        return {L"STATIC",
                child | SS_CENTER | SS_NOPREFIX | (args.command != nullptr ? SS_NOTIFY : 0u)};
    case Kind::button:
        return {L"BUTTON", child | WS_TABSTOP | BS_OWNERDRAW};
    case Kind::field:
        return {field_class(), child | WS_TABSTOP};
    }
    throw std::invalid_argument("no such kind of control");
}

// A press of mouse button 1 on a label with a command runs it; the release does not matter.
// A quick second press arrives as a double click. It runs nothing that throws, and says so.
LRESULT CALLBACK label_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                 DWORD_PTR control) noexcept {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        run_command(*reinterpret_cast<const Control*>(control));
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, label_procedure, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

// Measured on a memory DC, which takes no request to the window system (Wine's server): a
// font's metrics are the same on any DC of the screen, and the control need not exist yet.
SIZE natural_size(const Control& control) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, control.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const UINT dpi = control.window.dpi;
    const std::wstring text = widen(control.args.text);
    RECT extent{};
    SIZE size{};
    switch (control.args.kind) {
    case Kind::label:
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
        size = {extent.right, std::max(extent.bottom, metrics.tmHeight)};
        break;
    case Kind::button:
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        size = {extent.right + 2 * scaled(button_padding_x, dpi),
                metrics.tmHeight + 2 * scaled(button_padding_y, dpi)};
        break;
    case Kind::field: {
        const int around = 2 * (scaled(control.args.border, dpi) + scaled(field_padding, dpi));
        size = {control.args.width_in_characters * metrics.tmAveCharWidth + around,
                metrics.tmHeight + around};
        break;
    }
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    return size;
}

void fill(HDC dc, RECT area, int system_colour) {
    FillRect(dc, &area, GetSysColorBrush(system_colour));
}

// A sunken border as wide as asked: the outer half in the shadow and highlight colours, the
// inner half in the darker and lighter ones, and the field's own colour inside it.
void paint_field_border(HDC dc, const Control& field) {
    RECT edge = field.frame;
    for (int ring = 0; ring < field.border; ++ring) {
        const bool outer = ring < (field.border + 1) / 2;
        const int dark = outer ? COLOR_3DSHADOW : COLOR_3DDKSHADOW;
        const int light = outer ? COLOR_3DHILIGHT : COLOR_3DLIGHT;
        fill(dc, {edge.left, edge.top, edge.right - 1, edge.top + 1}, dark);
        fill(dc, {edge.left, edge.top, edge.left + 1, edge.bottom - 1}, dark);
        fill(dc, {edge.left, edge.bottom - 1, edge.right, edge.bottom}, light);
        fill(dc, {edge.right - 1, edge.top, edge.right, edge.bottom}, light);
        InflateRect(&edge, -1, -1);
    }
    fill(dc, edge, COLOR_WINDOW);
}

HWND live_field(const Control& field) {
    if (field.args.kind != Kind::field) throw std::invalid_argument("not an entry field");
    if (field.hwnd == nullptr) throw std::runtime_error("the entry field's window has been closed");
    return field.hwnd;
}

} // namespace

// The control's font, natural size and place for the window's DPI: where its window goes in
// the window's interior (a field's inside its border).
RECT measure(Control& control) {
    const UINT dpi = control.window.dpi;
    control.font = font_for(control.window, control.args.font);
    const SIZE size = natural_size(control);
    const int x = scaled(control.args.x, dpi);
    const int y = scaled(control.args.y, dpi);
    if (control.args.kind != Kind::field) return {x, y, x + size.cx, y + size.cy};
    // The window draws the border; the field's own window holds the text inside it.
    control.border = scaled(control.args.border, dpi);
    control.frame = {x, y, x + size.cx, y + size.cy};
    const int inset = control.border + scaled(field_padding, dpi);
    return {x + inset, y + inset, x + size.cx - inset, y + size.cy - inset};
}

void lay_out(Control& control) {
    const RECT place = measure(control);
    control.place = place;
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);
    SetWindowPos(control.hwnd, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (control.args.kind == Kind::field) InvalidateRect(control.window.hwnd, &control.frame, TRUE);
}

void paint_field_borders(const Window& window, HDC dc) {
    for (const auto& control : window.controls) {
        if (control->args.kind == Kind::field && control->hwnd != nullptr)
            paint_field_border(dc, *control);
    }
}

// The face in the button's colour (the system's in high contrast), a raised edge (sunken
// while pressed), the caption in the system's button text colour, and the focus rectangle.
void draw_button(const Control& button, const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool own_face = button.background && !button.window.high_contrast;
    FillRect(dc, &face, own_face ? button.background.get() : GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    const HGDIOBJ previous = SelectObject(dc, button.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(
        dc, GetSysColor((item.itemState & ODS_DISABLED) != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT caption = face;
    if (pressed) OffsetRect(&caption, 1, 1);
    const std::wstring text = widen(button.args.text);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &caption,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);

    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = face;
        const int inset = scaled(focus_inset, button.window.dpi);
        InflateRect(&focus, -inset, -inset);
        DrawFocusRect(dc, &focus);
    }
}

// The stacking order is the reading order: the dialog manager moves the keyboard focus along
// it, screen readers read the controls in it and name a field after the label just before it.
// Where a control overlaps one made before it, though, it lies on top of that one. Found from
// the window's own record of its controls' stacking and places, without asking the window
// system; returns where in window.stacking the control goes.
std::size_t reading_order_place(const Control& control) {
    const auto place = [](const Control& c) { return std::pair(c.args.y, c.args.x); };
    const Control* before = nullptr; // the last control that reads before this one
    for (const Control* other : control.window.stacking) {
        if (place(*other) <= place(control) &&
            (before == nullptr || place(*other) >= place(*before)))
            before = other;
    }
    if (before == nullptr) return 0;
    const std::vector<Control*>& stacking = control.window.stacking;
    // From the top down to where the control would go: the highest one that it overlaps.
    for (std::size_t at = 0; at < stacking.size(); ++at) {
        RECT common{};
        if (IntersectRect(&common, &control.place, &stacking[at]->place) != 0) return at;
        if (stacking[at] == before) return at + 1;
    }
    return stacking.size();
}

} // namespace parvix::toolkit::win32

namespace parvix::toolkit {

using namespace win32;

Control& add_control(Window& window, const ControlArgs& args) {
    if (window.hwnd == nullptr) throw std::runtime_error("cannot add a control to a closed window");
    auto made = std::make_unique<Control>(window, args);
    Control& control = *made;
    // Made where it belongs, at its size and in its place in the stacking, in as few requests
    // to the window system as it takes: under Wine each is a round trip to its server.
    control.place = measure(control);
    const std::size_t stacked_at = reading_order_place(control);
    const auto [class_name, style] = class_and_style(args);
    const std::wstring text = args.kind == Kind::field ? std::wstring() : widen(args.text);
    const auto id = static_cast<INT_PTR>(first_control_id + window.controls.size());
    const RECT& place = control.place;
    control.hwnd = CreateWindowExW(0, class_name, text.c_str(), style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, window.hwnd,
                                   reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), nullptr);
    if (control.hwnd == nullptr)
        throw std::runtime_error("cannot create the control \"" + args.text + "\"");
    SetWindowLongPtrW(control.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    window.controls.push_back(std::move(made));

    if (args.kind != Kind::field && args.background)
        control.background = solid_brush(*args.background);
    if (args.kind == Kind::label && args.command != nullptr) {
        SetWindowSubclass(control.hwnd, label_procedure, 0, reinterpret_cast<DWORD_PTR>(&control));
    }
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);
    // A new child window lies at the bottom of its siblings.
    if (stacked_at < window.stacking.size()) {
        const HWND after = stacked_at == 0 ? HWND_TOP : window.stacking[stacked_at - 1]->hwnd;
        SetWindowPos(control.hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    window.stacking.insert(window.stacking.begin() + static_cast<std::ptrdiff_t>(stacked_at),
                           &control);
    // A window that shows already draws the new field's border.
    if (args.kind == Kind::field && IsWindowVisible(window.hwnd) != 0)
        InvalidateRect(window.hwnd, &control.frame, TRUE);
    return control;
}

void give_focus(Control& control) {
    if (control.hwnd == nullptr || control.window.hwnd == nullptr) return;
    control.window.focus = control.hwnd;
    if (GetActiveWindow() == control.window.hwnd) SetFocus(control.hwnd);
}

std::string text_of(const Control& field) {
    return field_text(live_field(field));
}

void read_text(const Control& field, const std::function<void(std::string_view)>& read) {
    read_field_text(live_field(field), read);
}

void empty(Control& field) {
    SetWindowTextW(live_field(field), L"");
}

void put_text(Control& field, std::string_view text) {
    set_field_text(live_field(field), text);
}

void lend_text(Control& field, std::shared_ptr<const std::string> text, Characters characters) {
    lend_field_text(live_field(field), std::move(text), characters);
}

} // namespace parvix::toolkit
