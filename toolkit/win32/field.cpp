// The entry field's own window class: one line of text of any length. The system's EDIT
// control lays out its whole text on every change (Wine's takes seconds for 10^5 characters
// and grows with the square), so a field of ten million digits needs one that measures and
// draws only what shows. It answers the EDIT messages the toolkit uses (WM_SETTEXT,
// WM_GETTEXT, EM_SETSEL, EM_REPLACESEL) and the usual keys: characters, Backspace, Delete,
// arrows, Home, End (with Shift to select), Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V, and the mouse.
#include "toolkit/win32/backend.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace toolkit::win32 {

namespace {

constexpr int caret_width = 1;

struct Field {
    HWND hwnd = nullptr;
    std::wstring text;
    std::size_t caret = 0;    // where typing goes
    std::size_t anchor = 0;   // the other end of the selection
    std::size_t first = 0;    // the first character shown
    HFONT font = nullptr;
    int line_height = 16;
    std::array<int, 0x10000> widths{}; // of each UTF-16 unit in the font, 0 until measured
    bool focused = false;

    std::size_t selection_start() const { return std::min(caret, anchor); }
    std::size_t selection_end() const { return std::max(caret, anchor); }
};

Field& field_of(HWND hwnd) { return *reinterpret_cast<Field*>(GetWindowLongPtrW(hwnd, 0)); }

int width_of(Field& field, wchar_t c) {
    int& width = field.widths[static_cast<std::size_t>(c)];
    if (width == 0) {
        const HDC dc = GetDC(field.hwnd);
        const HGDIOBJ previous = SelectObject(dc, field.font);
        SIZE size{};
        GetTextExtentPoint32W(dc, &c, 1, &size);
        SelectObject(dc, previous);
        ReleaseDC(field.hwnd, dc);
        width = std::max(1, static_cast<int>(size.cx));
    }
    return width;
}

int inner_width(const Field& field) {
    RECT area{};
    GetClientRect(field.hwnd, &area);
    return area.right;
}

// The x of the boundary before character `at`, from the first one shown.
int x_of(Field& field, std::size_t at) {
    int x = 0;
    for (std::size_t i = field.first; i < at && i < field.text.size(); ++i) x += width_of(field, field.text[i]);
    return x;
}

// The boundary nearest to x.
std::size_t index_at(Field& field, int x) {
    int left = 0;
    for (std::size_t i = field.first; i < field.text.size(); ++i) {
        const int width = width_of(field, field.text[i]);
        if (x < left + width / 2) return i;
        left += width;
        if (left > inner_width(field) + width) return i + 1;
    }
    return field.text.size();
}

// Scrolls so that the caret shows; a caret past the right edge ends up at it.
void show_caret_position(Field& field) {
    if (field.caret < field.first) field.first = field.caret;
    const int room = inner_width(field) - caret_width;
    int x = 0;
    std::size_t first = field.caret;
    while (first > field.first) {
        const int width = width_of(field, field.text[first - 1]);
        if (x + width > room) break;
        x += width;
        --first;
    }
    if (first > field.first) field.first = first;
    // Empty room at the right, as after a deletion at the end, is filled when the text allows.
    int rest = 0;
    for (std::size_t i = field.first; i < field.text.size() && rest <= room; ++i) rest += width_of(field, field.text[i]);
    while (field.first > 0 && rest <= room) {
        rest += width_of(field, field.text[field.first - 1]);
        if (rest > room) break;
        --field.first;
    }
}

void refresh(Field& field) {
    show_caret_position(field);
    if (field.focused) SetCaretPos(x_of(field, field.caret), 0);
    InvalidateRect(field.hwnd, nullptr, TRUE);
}

void select(Field& field, std::size_t anchor, std::size_t caret) {
    field.anchor = std::min(anchor, field.text.size());
    field.caret = std::min(caret, field.text.size());
    refresh(field);
}

void replace_selection(Field& field, std::wstring_view with) {
    const std::size_t start = field.selection_start();
    field.text.replace(start, field.selection_end() - start, with);
    field.caret = field.anchor = start + with.size();
    if (field.first > field.text.size()) field.first = 0;
    refresh(field);
}

std::wstring selected(const Field& field) {
    return field.text.substr(field.selection_start(), field.selection_end() - field.selection_start());
}

void copy(const Field& field) {
    const std::wstring text = selected(field);
    if (text.empty() || OpenClipboard(field.hwnd) == 0) return;
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory != nullptr) {
        auto* copy = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    }
    CloseClipboard();
}

// The clipboard's first line: a field holds one.
void paste(Field& field) {
    if (OpenClipboard(field.hwnd) == 0) return;
    std::wstring text;
    if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT); memory != nullptr) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory)); data != nullptr) {
            text = data;
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    text.erase(std::min(text.find_first_of(L"\r\n"), text.size()));
    replace_selection(field, text);
}

// ---- One function per message ------------------------------------------------------------

void on_paint(Field& field) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(field.hwnd, &paint);
    RECT area{};
    GetClientRect(field.hwnd, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
    const HGDIOBJ previous = SelectObject(dc, field.font);
    SetBkMode(dc, OPAQUE);
    // The characters that show, as three runs: before, in and after the selection.
    std::size_t end = field.first;
    for (int x = 0; end < field.text.size() && x <= area.right; ++end) x += width_of(field, field.text[end]);
    const bool marked = field.focused && field.caret != field.anchor;
    const std::array<std::size_t, 4> bounds = {
        field.first, std::clamp(marked ? field.selection_start() : end, field.first, end),
        std::clamp(marked ? field.selection_end() : end, field.first, end), end};
    int x = 0;
    for (std::size_t run = 0; run < 3; ++run) {
        const std::size_t from = bounds[run];
        const std::size_t to = bounds[run + 1];
        if (from >= to) continue;
        SetTextColor(dc, GetSysColor(run == 1 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(run == 1 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        TextOutW(dc, x, 0, field.text.c_str() + from, static_cast<int>(to - from));
        for (std::size_t i = from; i < to; ++i) x += width_of(field, field.text[i]);
    }
    SelectObject(dc, previous);
    EndPaint(field.hwnd, &paint);
}

void on_set_font(Field& field, HFONT font) {
    field.font = font;
    field.widths.fill(0);
    const HDC dc = GetDC(field.hwnd);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(field.hwnd, dc);
    field.line_height = metrics.tmHeight;
    refresh(field);
}

void on_set_focus(Field& field) {
    field.focused = true;
    CreateCaret(field.hwnd, nullptr, caret_width, field.line_height);
    SetCaretPos(x_of(field, field.caret), 0);
    ShowCaret(field.hwnd);
    InvalidateRect(field.hwnd, nullptr, TRUE);
}

void on_kill_focus(Field& field) {
    field.focused = false;
    DestroyCaret();
    InvalidateRect(field.hwnd, nullptr, TRUE);
}

// Moves the caret; with Shift the selection follows it, else it collapses there.
void move_caret(Field& field, std::size_t to) {
    select(field, GetKeyState(VK_SHIFT) < 0 ? field.anchor : to, to);
}

void on_key_down(Field& field, WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool selection = field.caret != field.anchor;
    switch (key) {
    case VK_LEFT:
        if (!shift && selection) return select(field, field.selection_start(), field.selection_start());
        return move_caret(field, field.caret > 0 ? field.caret - 1 : 0);
    case VK_RIGHT:
        if (!shift && selection) return select(field, field.selection_end(), field.selection_end());
        return move_caret(field, field.caret + 1);
    case VK_HOME:
        return move_caret(field, 0);
    case VK_END:
        return move_caret(field, field.text.size());
    case VK_DELETE:
        if (shift) copy(field);
        if (!selection && field.caret < field.text.size()) field.anchor = field.caret + 1;
        return replace_selection(field, L"");
    case VK_INSERT:
        if (control) copy(field);
        if (shift) paste(field);
        return;
    default:
        return;
    }
}

void on_char(Field& field, wchar_t c) {
    switch (c) {
    case 0x01: // Ctrl+A
        return select(field, 0, field.text.size());
    case 0x03: // Ctrl+C
        return copy(field);
    case 0x16: // Ctrl+V
        return paste(field);
    case 0x18: // Ctrl+X
        copy(field);
        return replace_selection(field, L"");
    case L'\b':
        if (field.caret == field.anchor && field.caret > 0) field.anchor = field.caret - 1;
        return replace_selection(field, L"");
    default:
        // Return, Escape, Tab and the other control characters type nothing.
        if (c >= 0x20 && c != 0x7F) replace_selection(field, std::wstring_view(&c, 1));
        return;
    }
}

void on_button_down(Field& field, LPARAM position, bool twice) {
    SetFocus(field.hwnd);
    if (twice) return select(field, 0, field.text.size());
    SetCapture(field.hwnd);
    move_caret(field, index_at(field, static_cast<short>(LOWORD(position))));
}

void on_mouse_move(Field& field, LPARAM position) {
    if (GetCapture() != field.hwnd) return;
    // Dragging past either end scrolls the text one character at a time.
    const int x = static_cast<short>(LOWORD(position));
    std::size_t to = index_at(field, x);
    if (x < 0 && field.first > 0) to = field.first - 1;
    select(field, field.anchor, to);
}

LRESULT on_get_text(const Field& field, std::size_t room, wchar_t* buffer) {
    if (room == 0 || buffer == nullptr) return 0;
    const std::size_t count = std::min(room - 1, field.text.size());
    std::copy(field.text.begin(), field.text.begin() + static_cast<std::ptrdiff_t>(count), buffer);
    buffer[count] = L'\0';
    return static_cast<LRESULT>(count);
}

// Like EDIT: a new text puts the caret at its start.
void on_set_text(Field& field, const wchar_t* text) {
    field.text = text != nullptr ? text : L"";
    field.caret = field.anchor = field.first = 0;
    refresh(field);
}

// EM_SETSEL: -1 as the start removes the selection; -1 as the end means the text's end.
void on_set_selection(Field& field, WPARAM start, LPARAM end) {
    const auto signed_start = static_cast<INT_PTR>(start);
    if (signed_start < 0) return select(field, field.caret, field.caret);
    const std::size_t last = end < 0 ? field.text.size() : static_cast<std::size_t>(end);
    select(field, static_cast<std::size_t>(signed_start), last);
}

LRESULT field_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* field = new Field;
        field->hwnd = hwnd;
        field->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(field));
        return TRUE;
    }
    if (GetWindowLongPtrW(hwnd, 0) == 0) return DefWindowProcW(hwnd, message, wparam, lparam);
    Field& field = field_of(hwnd);
    switch (message) {
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, 0, 0);
        delete &field;
        return 0;
    case WM_PAINT:
        on_paint(field);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        on_set_font(field, reinterpret_cast<HFONT>(wparam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(field.font);
    case WM_SIZE:
        refresh(field);
        return 0;
    case WM_SETFOCUS:
        on_set_focus(field);
        return 0;
    case WM_KILLFOCUS:
        on_kill_focus(field);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_KEYDOWN:
        on_key_down(field, wparam);
        return 0;
    case WM_CHAR:
        on_char(field, static_cast<wchar_t>(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        on_button_down(field, lparam, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(field, lparam);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(field.text.size());
    case WM_GETTEXT:
        return on_get_text(field, wparam, reinterpret_cast<wchar_t*>(lparam));
    case WM_SETTEXT:
        on_set_text(field, reinterpret_cast<const wchar_t*>(lparam));
        return TRUE;
    case EM_SETSEL:
        on_set_selection(field, wparam, lparam);
        return 0;
    case EM_REPLACESEL:
        replace_selection(field, reinterpret_cast<const wchar_t*>(lparam));
        return 0;
    case WM_COPY:
        copy(field);
        return 0;
    case WM_PASTE:
        paste(field);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

} // namespace

const wchar_t* field_class() {
    static const ATOM atom = register_window_class({
        .style = CS_DBLCLKS,
        .lpfnWndProc = guarded<field_procedure>,
        .cbWndExtra = sizeof(Field*),
        .hCursor = LoadCursorW(nullptr, IDC_IBEAM),
        .lpszClassName = L"ToolkitField",
    });
    return MAKEINTATOM(atom);
}

} // namespace toolkit::win32
