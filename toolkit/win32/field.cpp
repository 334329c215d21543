// The entry field's own window class: one line of text of any length. The system's EDIT
// control lays out its whole text on every change (Wine's takes seconds for 10^5 characters
// and grows with the square), so a field of ten million digits needs one that measures and
// draws only what shows. Otherwise it acts as EDIT does: the keys, the mouse, single-level
// undo, the context menu, and the messages that tools and screen readers send an edit control.
// The text, the selection, undo and word moves are the shared text model's (text_model.hpp),
// which the GTK field keeps too, held as ASCII bytes where it can be (field_text.hpp); this file
// draws and answers the messages.
#include "toolkit/win32/backend.hpp"
#include "toolkit/win32/field_text.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace parvix::toolkit::win32 {

namespace {

constexpr UINT_PTR drag_timer = 1;
constexpr UINT drag_interval_ms = 100;

// A number for each UTF-16 unit (its width in a font, the font it is drawn in), 0 until found.
// Kept in pages of 256 units, each made when a unit of it is first looked up: a field of digits
// needs one page of 1 KiB, not a table of 256 KiB for every field.
class UnitTable {
public:
    int& operator[](wchar_t unit) {
        const auto at = static_cast<std::size_t>(unit);
        std::unique_ptr<Page>& page = pages_[at >> 8];
        if (!page) page = std::make_unique<Page>();
        return (*page)[at & 0xFF];
    }
    void clear() {
        for (std::unique_ptr<Page>& page : pages_)
            page.reset();
    }

private:
    using Page = std::array<int, 0x100>;
    std::array<std::unique_ptr<Page>, 0x100> pages_;
};

struct Field {
    HWND hwnd = nullptr;
    // The text, the caret, the selection and undo; as EDIT, the text put back by an undo is
    // selected, and a word runs to the start of the next one.
    FieldText model{windows_habits};
    std::size_t first = 0; // the first character shown
    HFONT font = nullptr;
    int line_height = 16;
    int caret_width = 1;
    int ascent = 13;  // of the field's font: the baseline, from the top
    UnitTable widths; // of each UTF-16 unit, in the font it is drawn in
    // Where the field's font lacks a character, it is drawn from the first installed font that
    // has it, made at the same height. `font_of` tells for each unit: -1 the field's font,
    // else 1 + the index in `fallbacks`.
    UnitTable font_of;
    std::vector<HFONT> fallbacks;            // in the order they were first needed
    std::vector<std::wstring> families;      // installed font families, listed when first needed
    std::vector<FontHandle> family_fonts;    // each made at the field's height when first tried
    std::map<std::wstring, int> pair_widths; // of characters written as surrogate pairs
    bool focused = false;
    int drag_direction = 0; // -1 or 1 while a drag past the left or right edge scrolls

    bool read_only() const { return (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY) != 0; }
};

HMENU open_menu = nullptr; // the context menu while it is up

Field& field_of(HWND hwnd) {
    return *reinterpret_cast<Field*>(GetWindowLongPtrW(hwnd, 0));
}

// ---- Surrogate pairs, measured as one character ------------------------------------------

bool high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool low_surrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool pair_at(const FieldText& text, std::size_t at) {
    return at + 1 < text.size() && high_surrogate(text[at]) && low_surrogate(text[at + 1]);
}

// ---- Measuring ---------------------------------------------------------------------------

bool has_glyph(HDC dc, HFONT font, wchar_t unit) {
    const HGDIOBJ previous = SelectObject(dc, font);
    WORD glyph = 0xFFFF;
    const DWORD found = GetGlyphIndicesW(dc, &unit, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    return found != GDI_ERROR && glyph != 0xFFFF;
}

int CALLBACK list_family(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM families) {
    auto& names = *reinterpret_cast<std::vector<std::wstring>*>(families);
    const std::wstring name = font->lfFaceName;
    // Families come once for each character set; those starting with @ are set sideways.
    if (!name.empty() && name.front() != L'@' &&
        std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
    return 1;
}

// The first font that has the unit: the field's own (-1), one that another unit fell back to,
// or the first installed family that has it; -1 where none has it, so that the field's font
// draws its box. Each family's font is made once, so that looking again for another unit costs
// a lookup in each font's table.
int choose_font(Field& field, HDC dc, wchar_t unit) {
    if (has_glyph(dc, field.font, unit)) return -1;
    for (std::size_t i = 0; i < field.fallbacks.size(); ++i) {
        if (has_glyph(dc, field.fallbacks[i], unit)) return static_cast<int>(i) + 1;
    }
    if (field.families.empty()) {
        LOGFONTW all{};
        all.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &all, list_family, reinterpret_cast<LPARAM>(&field.families), 0);
    }
    field.family_fonts.resize(field.families.size());
    LOGFONTW like{};
    GetObjectW(field.font, sizeof like, &like);
    like.lfCharSet = DEFAULT_CHARSET;
    for (std::size_t i = 0; i < field.families.size(); ++i) {
        const std::wstring& family = field.families[i];
        FontHandle& made = field.family_fonts[i];
        if (!made && family.size() < LF_FACESIZE) {
            std::copy(family.c_str(), family.c_str() + family.size() + 1, like.lfFaceName);
            made.reset(CreateFontIndirectW(&like));
        }
        const bool fallen_back_to = std::find(field.fallbacks.begin(), field.fallbacks.end(),
                                              made.get()) != field.fallbacks.end();
        if (made && !fallen_back_to && has_glyph(dc, made.get(), unit)) {
            field.fallbacks.push_back(made.get());
            return static_cast<int>(field.fallbacks.size());
        }
    }
    return -1;
}

// The font the unit is drawn in. Surrogate pairs are left to the field's font.
HFONT font_for(Field& field, wchar_t unit) {
    if (unit < 0x80 || high_surrogate(unit) || low_surrogate(unit)) return field.font;
    int& choice = field.font_of[unit];
    if (choice == 0) {
        const HDC dc = GetDC(field.hwnd);
        choice = choose_font(field, dc, unit);
        ReleaseDC(field.hwnd, dc);
    }
    return choice < 0 ? field.font : field.fallbacks[static_cast<std::size_t>(choice - 1)];
}

int measure(Field& field, const wchar_t* characters, int count) {
    const HFONT font = count == 1 ? font_for(field, characters[0]) : field.font;
    const HDC dc = GetDC(field.hwnd);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, characters, count, &size);
    SelectObject(dc, previous);
    ReleaseDC(field.hwnd, dc);
    return std::max(1, static_cast<int>(size.cx));
}

// The width of the UTF-16 unit at `at`: a surrogate pair's width counts at its first unit.
int width_at(Field& field, std::size_t at) {
    const FieldText& text = field.model;
    if (pair_at(text, at)) {
        const std::wstring pair = text.units(at, at + 2);
        auto found = field.pair_widths.find(pair);
        if (found == field.pair_widths.end()) {
            found = field.pair_widths.emplace(pair, measure(field, pair.c_str(), 2)).first;
        }
        return found->second;
    }
    if (low_surrogate(text[at]) && at > 0 && high_surrogate(text[at - 1])) return 0;
    const wchar_t unit = text[at];
    int& width = field.widths[unit];
    if (width == 0) width = measure(field, &unit, 1);
    return width;
}

int inner_width(const Field& field) {
    RECT area{};
    GetClientRect(field.hwnd, &area);
    return area.right;
}

// The x of the boundary before character `at`, from the first one shown: negative for those
// scrolled out at the left.
int x_of(Field& field, std::size_t at) {
    at = std::min(at, field.model.size());
    int x = 0;
    for (std::size_t i = field.first; i < at; ++i)
        x += width_at(field, i);
    for (std::size_t i = at; i < field.first; ++i)
        x -= width_at(field, i);
    return x;
}

// The boundary nearest to x.
std::size_t index_at(Field& field, int x) {
    int left = 0;
    const int right_edge = inner_width(field);
    const FieldText& model = field.model;
    for (std::size_t i = field.first; i < model.size(); i = model.next_character(i)) {
        const int width = width_at(field, i);
        if (x < left + width / 2) return i;
        left += width;
        if (left > right_edge + width) return model.next_character(i);
    }
    return model.size();
}

// The character under x, as a boundary before it.
std::size_t character_at(Field& field, int x) {
    int left = 0;
    const FieldText& model = field.model;
    for (std::size_t i = field.first; i < model.size(); i = model.next_character(i)) {
        left += width_at(field, i);
        if (x < left) return i;
    }
    return model.size();
}

// Scrolls so that the caret shows; a caret past the right edge ends up at it.
void show_caret_position(Field& field) {
    const FieldText& model = field.model;
    const std::size_t caret = model.caret();
    if (field.first > model.size()) field.first = 0;
    if (caret < field.first) field.first = caret;
    const int room = inner_width(field) - field.caret_width;
    int x = 0;
    std::size_t first = caret;
    while (first > field.first) {
        const std::size_t before = model.previous_character(first);
        const int width = width_at(field, before);
        if (x + width > room) break;
        x += width;
        first = before;
    }
    if (first > field.first) field.first = first;
    // Empty room at the right, as after a deletion at the end, is filled when the text allows.
    int rest = 0;
    for (std::size_t i = field.first; i < model.size() && rest <= room; ++i)
        rest += width_at(field, i);
    while (field.first > 0 && rest <= room) {
        const std::size_t before = model.previous_character(field.first);
        rest += width_at(field, before);
        if (rest > room) break;
        field.first = before;
    }
}

// ---- Changing the text and the selection -------------------------------------------------

// Screen readers learn of changes from these events, as from an edit control.
void announce(const Field& field, DWORD event) {
    NotifyWinEvent(event, field.hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// The parent hears of the field as of an edit control: EN_SETFOCUS, EN_KILLFOCUS, and
// EN_UPDATE then EN_CHANGE after each change of the text.
void notify_parent(const Field& field, WORD code) {
    const HWND parent = GetParent(field.hwnd);
    if (parent == nullptr) return;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(field.hwnd), code),
                 reinterpret_cast<LPARAM>(field.hwnd));
}

void text_changed(const Field& field) {
    announce(field, EVENT_OBJECT_VALUECHANGE);
    notify_parent(field, EN_UPDATE);
    notify_parent(field, EN_CHANGE);
}

void refresh(Field& field) {
    show_caret_position(field);
    if (field.focused) SetCaretPos(x_of(field, field.model.caret()), 0);
    InvalidateRect(field.hwnd, nullptr, TRUE);
}

// After every change of the text or the selection: scroll, redraw, and tell screen readers.
void apply(Field& field, const Changed& changed) {
    refresh(field);
    if (changed.text) text_changed(field);
    if (changed.text || changed.selection) announce(field, EVENT_OBJECT_TEXTSELECTIONCHANGED);
}

void select(Field& field, std::size_t anchor, std::size_t caret) {
    apply(field, field.model.select(anchor, caret));
}

// What the user types or pastes in the place of the selection, cut short where the field's
// limit would be passed, never inside a surrogate pair.
void replace_selection(Field& field, std::wstring_view with, bool undoable = true) {
    const Changed changed = field.model.replace_selection(with, undoable);
    if (changed.text || changed.selection) apply(field, changed);
}

// Backspace and Delete: the selection, or the text from the caret to `to`.
void erase(Field& field, std::size_t to) {
    if (field.read_only()) return;
    apply(field, field.model.erase_to(to));
}

void take_back(Field& field) {
    if (field.read_only() || !field.model.can_undo()) return;
    apply(field, field.model.undo());
}

void copy(const Field& field) {
    const std::wstring text = field.model.selected();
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

void cut(Field& field) {
    if (field.read_only() || !field.model.has_selection()) return;
    copy(field);
    replace_selection(field, L"");
}

// The clipboard's first line: a field holds one.
void paste(Field& field) {
    if (field.read_only() || OpenClipboard(field.hwnd) == 0) return;
    std::optional<std::wstring> text; // none when the clipboard holds no text: nothing changes
    if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT); memory != nullptr) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory)); data != nullptr) {
            text = data;
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    if (!text) return;
    text->erase(std::min(text->find_first_of(L"\r\n"), text->size()));
    replace_selection(field, *text);
}

void select_all(Field& field) {
    apply(field, field.model.select_all());
}

// ---- The context menu --------------------------------------------------------------------

// The items of EDIT's menu, each with the message it sends and enabled as EDIT enables it.
void show_context_menu(Field& field, LPARAM where) {
    const HWND hwnd = field.hwnd;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (at.x == -1 && at.y == -1) { // from the keyboard: below the caret
        at = {x_of(field, field.model.caret()), field.line_height};
        ClientToScreen(hwnd, &at);
    }
    const bool editable = !field.read_only();
    const bool selection = field.model.has_selection();
    const bool everything = field.model.everything_selected();
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    auto item = [menu](UINT message, const wchar_t* label, bool enabled) {
        const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
        AppendMenuW(menu, MF_STRING | state, message, label);
    };
    item(WM_UNDO, L"&Undo", editable && field.model.can_undo());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(WM_CUT, L"Cu&t", editable && selection);
    item(WM_COPY, L"&Copy", selection);
    item(WM_PASTE, L"&Paste", editable && IsClipboardFormatAvailable(CF_UNICODETEXT) != 0);
    item(WM_CLEAR, L"&Delete", editable && selection);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(EM_SETSEL, L"Select &All", !everything);
    open_menu = menu;
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
        at.y, 0, hwnd, nullptr));
    open_menu = nullptr;
    DestroyMenu(menu);
    if (chosen == 0 || IsWindow(hwnd) == 0) return;
    if (chosen == EM_SETSEL) {
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
    } else {
        SendMessageW(hwnd, chosen, 0, 0);
    }
}

// ---- One function per message ------------------------------------------------------------

// The end of the characters that show from the first, in a field `right` pixels wide.
std::size_t shown_end(Field& field, int right) {
    const FieldText& text = field.model;
    std::size_t end = field.first;
    for (int x = 0; end < text.size() && x <= right; ++end)
        x += width_at(field, end);
    if (end < text.size() && low_surrogate(text[end])) ++end;
    return end;
}

void on_paint(Field& field) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(field.hwnd, &paint);
    RECT area{};
    GetClientRect(field.hwnd, &area);
    // The parent chooses the colours, as it does for an edit control: the text and background
    // colours it leaves in the context and the brush it returns.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(field.hwnd), WM_CTLCOLOREDIT,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(field.hwnd)));
    if (brush == nullptr) brush = GetSysColorBrush(COLOR_WINDOW);
    const COLORREF text_colour = GetTextColor(dc);
    const COLORREF background = GetBkColor(dc);
    FillRect(dc, &area, brush);
    const HGDIOBJ previous = SelectObject(dc, field.font);
    SetBkMode(dc, OPAQUE);
    // On one baseline, whichever font draws a character.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    // The characters that show, as three runs: before, in and after the selection.
    const FieldText& model = field.model;
    const std::size_t end = shown_end(field, area.right);
    // Only these units are widened, when the text is kept as ASCII.
    const std::wstring shown = model.units(field.first, end);
    const auto unit = [&](std::size_t at) { return shown[at - field.first]; };
    const bool marked = field.focused && model.has_selection();
    const std::array<std::size_t, 4> bounds = {
        field.first, std::clamp(marked ? model.selection_start() : end, field.first, end),
        std::clamp(marked ? model.selection_end() : end, field.first, end), end};
    int x = 0;
    for (std::size_t run = 0; run < 3; ++run) {
        const std::size_t from = bounds[run];
        const std::size_t to = bounds[run + 1];
        if (from >= to) continue;
        SetTextColor(dc, run == 1 ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_colour);
        SetBkColor(dc, run == 1 ? GetSysColor(COLOR_HIGHLIGHT) : background);
        for (std::size_t i = from; i < to;) {
            const HFONT font = font_for(field, unit(i));
            std::size_t same = i + 1;
            while (same < to && font_for(field, unit(same)) == font)
                ++same;
            SelectObject(dc, font);
            TextOutW(dc, x, field.ascent, shown.c_str() + (i - field.first),
                     static_cast<int>(same - i));
            for (; i < same; ++i)
                x += width_at(field, i);
        }
    }
    SelectObject(dc, previous);
    EndPaint(field.hwnd, &paint);
}

void on_set_font(Field& field, HFONT font) {
    field.font = font;
    field.widths.clear();
    field.pair_widths.clear();
    field.font_of.clear();
    field.fallbacks.clear();
    field.family_fonts.clear();
    const HDC dc = GetDC(field.hwnd);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(field.hwnd, dc);
    field.line_height = metrics.tmHeight;
    field.ascent = metrics.tmAscent;
    refresh(field);
}

// The caret is as wide as the user has asked the system for.
void on_set_focus(Field& field) {
    field.focused = true;
    DWORD width = 1;
    if (SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0) == 0) width = 1;
    field.caret_width = std::max(1, static_cast<int>(width));
    CreateCaret(field.hwnd, nullptr, field.caret_width, field.line_height);
    show_caret_position(field);
    SetCaretPos(x_of(field, field.model.caret()), 0);
    ShowCaret(field.hwnd);
    InvalidateRect(field.hwnd, nullptr, TRUE);
    notify_parent(field, EN_SETFOCUS);
}

void on_kill_focus(Field& field) {
    field.focused = false;
    DestroyCaret();
    InvalidateRect(field.hwnd, nullptr, TRUE);
    notify_parent(field, EN_KILLFOCUS);
}

// Moves the caret; with Shift the selection follows it, else it collapses there. As in EDIT,
// an arrow moves from the caret, not from the selection's edge.
void move_caret(Field& field, std::size_t to) {
    apply(field, field.model.move_caret(to, GetKeyState(VK_SHIFT) < 0));
}

void on_key_down(Field& field, WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const FieldText& model = field.model;
    const std::size_t caret = model.caret();
    switch (key) {
    case VK_LEFT:
        if (control) return move_caret(field, model.previous_word(caret));
        return move_caret(field, model.previous_character(caret));
    case VK_RIGHT:
        if (control) return move_caret(field, model.next_word(caret));
        return move_caret(field, model.next_character(caret));
    case VK_HOME:
        return move_caret(field, 0);
    case VK_END:
        return move_caret(field, model.size());
    case VK_DELETE:
        if (shift && !control) return cut(field);
        if (control) return erase(field, model.next_word(caret));
        return erase(field, model.next_character(caret));
    case VK_INSERT:
        if (control && !shift) copy(field);
        if (shift && !control) paste(field);
        return;
    case VK_APPS:
        return show_context_menu(field, -1);
    default:
        return;
    }
}

void on_char(Field& field, wchar_t c) {
    switch (c) {
    case 0x01: // Ctrl+A
        return select_all(field);
    case 0x03: // Ctrl+C
        return copy(field);
    case 0x16: // Ctrl+V
        return paste(field);
    case 0x18: // Ctrl+X
        return cut(field);
    case 0x1A: // Ctrl+Z
        return take_back(field);
    case L'\b':
    case 0x7F: // Ctrl+Backspace, which Wine sends as '\b' (unlike Ctrl+H, with Backspace down)
        if (c == 0x7F || (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_BACK) < 0)) {
            return erase(field, field.model.previous_word(field.model.caret()));
        }
        return erase(field, field.model.previous_character(field.model.caret()));
    default:
        // Return, Escape, Tab and the other control characters type nothing.
        if (c >= 0x20 && !field.read_only()) replace_selection(field, std::wstring_view(&c, 1));
        return;
    }
}

void on_code_point(Field& field, char32_t c) {
    if (c < 0x10000) return on_char(field, static_cast<wchar_t>(c));
    if (c > 0x10FFFF || field.read_only()) return;
    const char32_t above = c - 0x10000;
    const std::array<wchar_t, 2> pair = {static_cast<wchar_t>(0xD800 + (above >> 10)),
                                         static_cast<wchar_t>(0xDC00 + (above & 0x3FF))};
    replace_selection(field, std::wstring_view(pair.data(), pair.size()));
}

// Shift+F10 opens the context menu and Alt+Backspace undoes, as in EDIT. True when the key
// was one of those; the others go to the system (Alt+F4, the window menu).
bool on_system_key(Field& field, WPARAM key) {
    if (key == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
        show_context_menu(field, -1);
        return true;
    }
    if (key == VK_BACK) {
        take_back(field);
        return true;
    }
    return false;
}

void on_button_down(Field& field, LPARAM position, bool twice) {
    SetFocus(field.hwnd);
    const int x = static_cast<short>(LOWORD(position));
    if (twice) {
        // A double click selects the word under the pointer with the white space after it.
        const auto [start, end] = field.model.word_around(character_at(field, x));
        return select(field, start, end);
    }
    SetCapture(field.hwnd);
    move_caret(field, index_at(field, x));
}

void stop_drag_scroll(Field& field) {
    if (field.drag_direction == 0) return;
    field.drag_direction = 0;
    KillTimer(field.hwnd, drag_timer);
}

// While the button is held past either edge, the text scrolls a character at a time.
void on_mouse_move(Field& field, LPARAM position) {
    if (GetCapture() != field.hwnd) return;
    const int x = static_cast<short>(LOWORD(position));
    const int direction = x < 0 ? -1 : (x >= inner_width(field) ? 1 : 0);
    if (direction == 0) {
        stop_drag_scroll(field);
        return select(field, field.model.anchor(), index_at(field, x));
    }
    if (direction != field.drag_direction) {
        field.drag_direction = direction;
        SetTimer(field.hwnd, drag_timer, drag_interval_ms, nullptr);
    }
    const FieldText& model = field.model;
    select(field, model.anchor(),
           direction < 0 ? model.previous_character(field.first) : index_at(field, x));
}

void on_timer(Field& field, UINT_PTR timer) {
    if (timer != drag_timer || field.drag_direction == 0) return;
    if (GetCapture() != field.hwnd) return stop_drag_scroll(field);
    const FieldText& model = field.model;
    const std::size_t to = field.drag_direction < 0 ? model.previous_character(model.caret())
                                                    : model.next_character(model.caret());
    select(field, model.anchor(), to);
}

void on_button_up(Field& field) {
    stop_drag_scroll(field);
    if (GetCapture() == field.hwnd) ReleaseCapture();
}

LRESULT on_get_text(const Field& field, std::size_t room, wchar_t* buffer) {
    if (room == 0 || buffer == nullptr) return 0;
    const std::size_t count = std::min(room - 1, field.model.size());
    field.model.copy_units(count, buffer);
    buffer[count] = L'\0';
    return static_cast<LRESULT>(count);
}

// Like EDIT: a new text puts the caret at its start and cannot be taken back. `put` puts it in
// the model, in the storage the field keeps or where it lies: the program empties a field and
// writes a text of about the same length at every conversion, and a text of millions of
// characters then needs no fresh memory each time.
template <class Put> void show_new_text(Field& field, Put&& put) {
    std::forward<Put>(put)(field.model);
    field.first = 0;
    refresh(field);
    text_changed(field);
}

void on_set_text(Field& field, const wchar_t* text) {
    show_new_text(field, [text](FieldText& model) {
        model.put(std::wstring_view(text != nullptr ? text : L""));
    });
}

// EM_SETSEL: -1 as the start removes the selection; -1 as the end means the text's end. The
// caret goes to the end given, which may lie before the start.
void on_set_selection(Field& field, WPARAM start, LPARAM end) {
    const auto signed_start = static_cast<INT_PTR>(start);
    if (signed_start < 0) return select(field, field.model.caret(), field.model.caret());
    const std::size_t last = end < 0 ? field.model.size() : static_cast<std::size_t>(end);
    select(field, static_cast<std::size_t>(signed_start), last);
}

LRESULT on_get_selection(const Field& field, WPARAM start, LPARAM end) {
    const std::size_t from = field.model.selection_start();
    const std::size_t to = field.model.selection_end();
    if (start != 0) *reinterpret_cast<DWORD*>(start) = static_cast<DWORD>(from);
    if (end != 0) *reinterpret_cast<DWORD*>(end) = static_cast<DWORD>(to);
    if (to > 0xFFFF) return -1;
    return static_cast<LRESULT>(MAKELONG(from, to));
}

// EM_POSFROMCHAR: the character's top-left corner; -1 past the last character.
LRESULT on_position_of(Field& field, WPARAM at) {
    if (at >= field.model.size()) return -1;
    return static_cast<LRESULT>(
        static_cast<DWORD>(MAKELONG(static_cast<WORD>(x_of(field, at)), 0)));
}

// EM_CHARFROMPOS: the nearest boundary in the low word, the line (always 0) in the high one;
// -1 for a point outside the field.
LRESULT on_character_at(Field& field, LPARAM point) {
    RECT area{};
    GetClientRect(field.hwnd, &area);
    const POINT at_point{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    if (PtInRect(&area, at_point) == 0) return -1;
    const std::size_t at = index_at(field, at_point.x);
    return static_cast<LRESULT>(std::min<std::size_t>(at, 0xFFFF));
}

void on_set_limit(Field& field, WPARAM limit) {
    field.model.set_limit(limit == 0 ? TextModel<wchar_t>::no_limit : limit);
}

void on_set_read_only(Field& field, WPARAM read_only) {
    const LONG style = GetWindowLongW(field.hwnd, GWL_STYLE);
    SetWindowLongW(field.hwnd, GWL_STYLE,
                   read_only != 0 ? style | ES_READONLY : style & ~ES_READONLY);
    InvalidateRect(field.hwnd, nullptr, TRUE);
}

LRESULT dispatch(Field& field, UINT message, WPARAM wparam, LPARAM lparam) {
    const HWND hwnd = field.hwnd;
    switch (message) {
    case WM_PAINT:
        on_paint(field);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        on_set_font(field, reinterpret_cast<HFONT>(wparam));
        // A new font (at a new DPI, say) needs a caret of its height.
        if (field.focused) {
            on_kill_focus(field);
            on_set_focus(field);
        }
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
    case WM_KEYUP:
        return wparam == VK_APPS ? 0 : DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_SYSKEYDOWN:
        return on_system_key(field, wparam) ? 0 : DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_SYSKEYUP:
        // The release of a key that the field took; F10 alone goes on to the window's menu.
        if (wparam == VK_BACK || (wparam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) return 0;
        return DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_CHAR:
        on_char(field, static_cast<wchar_t>(wparam));
        return 0;
    case WM_UNICHAR:
        // A character by its code point; UNICODE_NOCHAR asks whether the field takes them.
        if (wparam == UNICODE_NOCHAR) return TRUE;
        on_code_point(field, static_cast<char32_t>(wparam));
        return FALSE;
    case WM_SYSCHAR:
        return wparam == L'\b' ? 0 : DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        on_button_down(field, lparam, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(field, lparam);
        return 0;
    case WM_LBUTTONUP:
        on_button_up(field);
        return 0;
    case WM_CAPTURECHANGED:
        stop_drag_scroll(field);
        return 0;
    case WM_TIMER:
        on_timer(field, wparam);
        return 0;
    case WM_CONTEXTMENU:
        show_context_menu(field, lparam);
        return 0;
    case WM_GETOBJECT:
        return accessible_field(hwnd, wparam, lparam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(field.model.size());
    case WM_GETTEXT:
        return on_get_text(field, wparam, reinterpret_cast<wchar_t*>(lparam));
    case WM_SETTEXT:
        on_set_text(field, reinterpret_cast<const wchar_t*>(lparam));
        return TRUE;
    case EM_GETSEL:
        return on_get_selection(field, wparam, lparam);
    case EM_SETSEL:
        on_set_selection(field, wparam, lparam);
        return 0;
    case EM_REPLACESEL:
        if (lparam != 0 && !field.read_only())
            replace_selection(field, reinterpret_cast<const wchar_t*>(lparam), wparam != 0);
        return 0;
    case EM_LIMITTEXT:
        on_set_limit(field, wparam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(std::min<std::size_t>(field.model.limit(), 0x7FFFFFFE));
    case EM_SETREADONLY:
        on_set_read_only(field, wparam);
        return TRUE;
    case EM_POSFROMCHAR:
        return on_position_of(field, wparam);
    case EM_CHARFROMPOS:
        return on_character_at(field, lparam);
    case EM_LINELENGTH:
        return static_cast<LRESULT>(field.model.size()); // one line, whatever is asked
    case EM_GETLINECOUNT:
        return 1;
    case EM_LINEINDEX:
        return wparam == 0 || static_cast<INT_PTR>(wparam) == -1 ? 0 : -1;
    case EM_LINEFROMCHAR:
        return 0;
    case EM_SCROLLCARET:
        refresh(field);
        return TRUE;
    case EM_CANUNDO:
        return field.model.can_undo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        field.model.forget_undo();
        return 0;
    case EM_UNDO:
    case WM_UNDO:
        take_back(field);
        return TRUE;
    case WM_CUT:
        cut(field);
        return 0;
    case WM_COPY:
        copy(field);
        return 0;
    case WM_PASTE:
        paste(field);
        return 0;
    case WM_CLEAR:
        erase(field, field.model.caret());
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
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
    if (message == WM_NCDESTROY) {
        forget_accessible_field(hwnd);
        SetWindowLongPtrW(hwnd, 0, 0);
        delete &field;
        return 0;
    }
    return dispatch(field, message, wparam, lparam);
}

} // namespace

std::string field_text(HWND field) {
    return field_of(field).model.utf8();
}

void read_field_text(HWND field, const std::function<void(std::string_view)>& read) {
    field_of(field).model.read(read);
}

void set_field_text(HWND field, std::string_view text) {
    show_new_text(field_of(field), [text](FieldText& model) { model.put(text); });
}

void lend_field_text(HWND field, std::shared_ptr<const std::string> text, Characters characters) {
    show_new_text(field_of(field), [&text, characters](FieldText& model) {
        model.lend(std::move(text), characters);
    });
}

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

FieldSelection field_selection(HWND field) {
    if (GetWindowLongPtrW(field, 0) == 0) return {};
    const Field& state = field_of(field);
    return {state.model.anchor(), state.model.caret()};
}

namespace {

// A small 32-bit bitmap to draw one character into, as the field draws it, and read back.
class Canvas {
public:
    Canvas(HWND field, HFONT font, int width, int height) : width_(width), height_(height) {
        const HDC screen = GetDC(field);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(field, screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dc_ == nullptr || bitmap_ == nullptr || bits == nullptr)
            throw std::runtime_error("cannot draw a character off the screen");
        pixels_ = static_cast<const DWORD*>(bits);
        old_bitmap_ = SelectObject(dc_, bitmap_);
        old_font_ = SelectObject(dc_, font);
    }
    ~Canvas() {
        SelectObject(dc_, old_font_);
        SelectObject(dc_, old_bitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    void use(HFONT font) { SelectObject(dc_, font); }

    // The pixels of `count` units drawn as TextOutW draws them, or of glyph indices.
    std::vector<DWORD> draw(const wchar_t* units, int count, UINT options = 0) {
        const RECT all{0, 0, width_, height_};
        ExtTextOutW(dc_, 0, 0, ETO_OPAQUE | options, &all, units, static_cast<UINT>(count),
                    nullptr);
        GdiFlush();
        return {pixels_,
                pixels_ + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)};
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    HGDIOBJ old_font_ = nullptr;
    const DWORD* pixels_ = nullptr;
};

} // namespace

int field_unknown_glyphs(HWND hwnd) {
    Field& field = field_of(hwnd);
    const FieldText& text = field.model;
    const std::size_t end = shown_end(field, inner_width(field));
    Canvas canvas(hwnd, field.font, 4 * field.line_height, field.line_height);
    // The font's own mark for a glyph it lacks, drawn once and twice: GDI draws a surrogate
    // pair that no font has as two of them.
    const std::array<wchar_t, 2> missing = {0, 0};
    const std::array<std::vector<DWORD>, 2> boxes = {
        canvas.draw(missing.data(), 1, ETO_GLYPH_INDEX),
        canvas.draw(missing.data(), 2, ETO_GLYPH_INDEX)};
    int unknown = 0;
    for (std::size_t at = field.first; at < end; at = field.model.next_character(at)) {
        const std::size_t units = pair_at(text, at) ? 2 : 1;
        // In the font the field draws the character in, as the field draws it.
        canvas.use(units == 1 ? font_for(field, text[at]) : field.font);
        const std::wstring character = text.units(at, at + units);
        std::array<WORD, 2> glyphs{};
        if (GetGlyphIndicesW(canvas.dc(), character.c_str(), static_cast<int>(units), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
            throw std::runtime_error("cannot look up the field's glyphs");
        }
        const bool in_font = glyphs[0] != 0xFFFF && (units == 1 || glyphs[1] != 0xFFFF);
        // A character that the font lacks may still be drawn from a font the system links to
        // it; what counts is whether the drawing shows the field's font's box.
        if (!in_font && canvas.draw(character.c_str(), static_cast<int>(units)) == boxes[units - 1])
            ++unknown;
    }
    return unknown;
}

HMENU open_field_menu() {
    return open_menu;
}

} // namespace parvix::toolkit::win32
