// Windows: the entry field as tools and screen readers see it, an edit control. They find the
// window with the keyboard focus and send it the edit messages, or ask the accessibility
// library for its object, which reads the field through those same messages.
#include "platform/windows/unicode.hpp"
#include "tests/gui/scenario.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initguid.h>
#include <memory>
#include <oleacc.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;

// The field's window, found as a screen reader finds it: the one with the keyboard focus.
HWND window_of(parvix::toolkit::Control& field) {
    inspect::select(field, inspect::selection(field));
    return GetFocus();
}

std::wstring window_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::pair<DWORD, DWORD> selection_of(HWND hwnd) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// A file in the folder of this test program.
std::wstring beside_this_program(const std::wstring& name) {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// What the command line writes on standard output. While it runs, this thread goes on
// dispatching messages, so that the windows answer what the process asks of them.
std::string output_of(std::wstring command) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &inherit, 1 << 16) == 0) return "no pipe";
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(write_end);
    std::string output;
    if (started == 0) {
        CloseHandle(read_end);
        return "cannot start it: error " + std::to_string(GetLastError());
    }
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 30000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0)
        output.append(buffer, got);
    CloseHandle(read_end);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return output;
}

LPARAM text_argument(const wchar_t* text) {
    return reinterpret_cast<LPARAM>(text);
}

// Each row: a text and selection (as EM_SETSEL takes them), one message, what it returns, and
// the text and selection after it.
struct MessageRow {
    const char* what;
    std::wstring text;
    int anchor;
    int caret;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result;
    std::wstring text_after;
    std::pair<DWORD, DWORD> selection_after;
};

TEST_F(Gui, FieldAnswersTheEditMessages) {
    const std::vector<MessageRow> rows = {
        // Reading
        {"length", L"h\u00e9llo", 0, 0, WM_GETTEXTLENGTH, 0, 0, 5, L"h\u00e9llo", {0, 0}},
        {"selection", L"hello", 1, 3, EM_GETSEL, 0, 0, MAKELONG(1, 3), L"hello", {1, 3}},
        {"backwards selection", L"hello", 4, 1, EM_GETSEL, 0, 0, MAKELONG(1, 4), L"hello", {1, 4}},
        {"line count", L"hello", 0, 0, EM_GETLINECOUNT, 0, 0, 1, L"hello", {0, 0}},
        {"line length", L"hello", 1, 2, EM_LINELENGTH, 0, 0, 5, L"hello", {1, 2}},
        {"first line's start", L"hello", 0, 0, EM_LINEINDEX, 0, 0, 0, L"hello", {0, 0}},
        {"first character's place", L"hello", 0, 0, EM_POSFROMCHAR, 0, 0, 0, L"hello", {0, 0}},
        {"no character's place past the end",
         L"hello",
         0,
         0,
         EM_POSFROMCHAR,
         5,
         0,
         -1,
         L"hello",
         {0, 0}},
        {"no character outside the field",
         L"hello",
         0,
         0,
         EM_CHARFROMPOS,
         0,
         MAKELPARAM(-5, 2),
         -1,
         L"hello",
         {0, 0}},
        {"nothing to undo after a new text",
         L"hello",
         0,
         0,
         EM_CANUNDO,
         0,
         0,
         FALSE,
         L"hello",
         {0, 0}},
        // Selecting
        {"select all", L"hello", 2, 2, EM_SETSEL, 0, -1, 0, L"hello", {0, 5}},
        {"select nothing",
         L"hello",
         1,
         3,
         EM_SETSEL,
         static_cast<WPARAM>(-1),
         0,
         0,
         L"hello",
         {3, 3}},
        // Changing
        {"replace the selection",
         L"hello",
         1,
         3,
         EM_REPLACESEL,
         TRUE,
         text_argument(L"XY"),
         0,
         L"hXYlo",
         {3, 3}},
        {"replace with no text at all",
         L"hello",
         1,
         3,
         EM_REPLACESEL,
         TRUE,
         0,
         0,
         L"hello",
         {1, 3}},
        {"clear", L"hello", 1, 3, WM_CLEAR, 0, 0, 0, L"hlo", {1, 1}},
        {"clear without a selection", L"hello", 2, 2, WM_CLEAR, 0, 0, 0, L"hello", {2, 2}},
        {"cut", L"hello", 0, 2, WM_CUT, 0, 0, 0, L"llo", {0, 0}},
        {"undo with nothing to undo", L"hello", 1, 1, WM_UNDO, 0, 0, TRUE, L"hello", {1, 1}},
        {"a surrogate pair is replaced whole",
         L"a\U0001F600b",
         1,
         3,
         EM_REPLACESEL,
         TRUE,
         text_argument(L"c"),
         0,
         L"acb",
         {2, 2}},
        // Characters by their code points
        {"asked whether it takes code points",
         L"ab",
         1,
         1,
         WM_UNICHAR,
         UNICODE_NOCHAR,
         0,
         TRUE,
         L"ab",
         {1, 1}},
        {"a code point above U+FFFF",
         L"ab",
         1,
         1,
         WM_UNICHAR,
         0x1F600,
         0,
         FALSE,
         L"a\U0001F600b",
         {3, 3}},
        {"a code point in place of the selection",
         L"abc",
         0,
         2,
         WM_UNICHAR,
         0xE9,
         0,
         FALSE,
         L"\u00e9c",
         {1, 1}},
        // What tools ask of a window of a class they do not know
        {"acts as the system's Edit class",
         L"ab",
         0,
         0,
         WM_GETOBJECT,
         0,
         static_cast<LPARAM>(OBJID_QUERYCLASSNAMEIDX),
         65536 + 4,
         L"ab",
         {0, 0}},
    };
    run_with_main_window([&] {
        const HWND field = window_of(*main_window().BitsTextbox);
        for (const MessageRow& row : rows) {
            SCOPED_TRACE(row.what);
            SetWindowTextW(field, row.text.c_str());
            SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(row.anchor), row.caret);
            EXPECT_EQ(SendMessageW(field, row.message, row.wparam, row.lparam), row.result);
            EXPECT_EQ(window_text(field), row.text_after);
            EXPECT_EQ(selection_of(field), row.selection_after);
        }
        close_all_windows();
    });
}

// What the messages change together: the clipboard, the undo record, the limit, read-only.
TEST_F(Gui, FieldMessagesWorkTogetherAsInAnEditControl) {
    run_with_main_window([] {
        parvix::toolkit::Control& bits = *main_window().BitsTextbox;
        const HWND field = window_of(bits);
        SetWindowTextW(field, L"hello");
        SendMessageW(field, EM_SETSEL, 1, 3);
        SendMessageW(field, WM_CUT, 0, 0);
        SendMessageW(field, WM_PASTE, 0, 0);
        SendMessageW(field, WM_PASTE, 0, 0);
        EXPECT_EQ(window_text(field), L"helello");

        SendMessageW(field, EM_SETSEL, 0, 2);
        SendMessageW(field, WM_CLEAR, 0, 0);
        EXPECT_EQ(SendMessageW(field, EM_CANUNDO, 0, 0), TRUE);
        SendMessageW(field, WM_UNDO, 0, 0);
        EXPECT_EQ(window_text(field), L"helello");
        EXPECT_EQ(selection_of(field), (std::pair<DWORD, DWORD>{0, 2}));

        // The limit holds typing and pasting, not the program's own texts.
        SetWindowTextW(field, L"abc");
        SendMessageW(field, EM_LIMITTEXT, 5, 0);
        EXPECT_EQ(SendMessageW(field, EM_GETLIMITTEXT, 0, 0), 5);
        SendMessageW(field, EM_SETSEL, 3, 3);
        inspect::key_in(bits, "wxyz");
        EXPECT_EQ(window_text(field), L"abcwx");
        SetWindowTextW(field, L"0123456789");
        EXPECT_EQ(window_text(field), L"0123456789");
        SendMessageW(field, EM_LIMITTEXT, 0, 0);

        // Read-only: the style says so, and typing, cutting and pasting change nothing.
        EXPECT_EQ(SendMessageW(field, EM_SETREADONLY, TRUE, 0), TRUE);
        EXPECT_NE(GetWindowLongW(field, GWL_STYLE) & ES_READONLY, 0);
        SendMessageW(field, EM_SETSEL, 0, 2);
        inspect::key_in(bits, "x");
        SendMessageW(field, WM_CUT, 0, 0);
        SendMessageW(field, WM_PASTE, 0, 0);
        EXPECT_EQ(window_text(field), L"0123456789");
        SendMessageW(field, EM_SETREADONLY, FALSE, 0);
        EXPECT_EQ(GetWindowLongW(field, GWL_STYLE) & ES_READONLY, 0);
        close_all_windows();
    });
}

// The field keeps a text of ASCII as bytes and anything else in UTF-16, and the edit that
// first brings a character beyond ASCII turns the one into the other with the selection and
// the undo record. Each row puts a text in as the program or a tool does, selects, types
// characters one by one as WM_CHAR brings them (a full-width digit, say, as an input method
// types it), and may undo; the text then reads the same in UTF-8 and through WM_GETTEXT.
TEST_F(Gui, FieldTextReadsTheSameHoweverItIsHeld) {
    enum class Put { program, lent_ascii, lent_unchecked, window_text };
    struct Row {
        const char* what;
        Put put;
        std::string text; // UTF-8
        int anchor;
        int caret;
        std::wstring typed;
        bool undo;
        std::string text_after;
        std::pair<DWORD, DWORD> selection_after;
    };
    const std::vector<Row> rows = {
        // Staying ASCII
        {"digits typed into the program's text",
         Put::program,
         "1024",
         4,
         4,
         L"00",
         false,
         "102400",
         {6, 6}},
        {"a lent text edited", Put::lent_ascii, "1024", 0, 2, L"9", false, "924", {1, 1}},
        {"a lent text edited and the edit undone",
         Put::lent_ascii,
         "1024",
         0,
         2,
         L"9",
         true,
         "1024",
         {0, 2}},
        // Beyond ASCII
        {"a full-width digit typed into a lent text",
         Put::lent_ascii,
         "1024",
         2,
         2,
         L"\uFF15",
         false,
         "10\uFF1524",
         {3, 3}},
        {"typing then a full-width digit, undone as one change",
         Put::program,
         "12",
         2,
         2,
         L"3\uFF14",
         true,
         "12",
         {2, 2}},
        {"a selection replaced by an accented letter, undone",
         Put::window_text,
         "12345",
         1,
         4,
         L"\u00e9",
         true,
         "12345",
         {1, 4}},
        {"a character above U+FFFF typed between digits",
         Put::program,
         "12",
         1,
         1,
         L"\U0001F600",
         false,
         "1\U0001F6002",
         {3, 3}},
        {"a lent text that is not ASCII",
         Put::lent_unchecked,
         "10\u20ac",
         3,
         3,
         L"",
         false,
         "10\u20ac",
         {3, 3}},
        {"a lent text that is ASCII, not vouched for",
         Put::lent_unchecked,
         "77",
         1,
         1,
         L"\uFF10",
         false,
         "7\uFF107",
         {2, 2}},
        {"a text of ASCII after one beyond it",
         Put::window_text,
         "8",
         0,
         0,
         L"8",
         true,
         "8",
         {0, 0}},
    };
    run_with_main_window([&] {
        parvix::toolkit::Control& bits = *main_window().BitsTextbox;
        const HWND field = window_of(bits);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            SetWindowTextW(field, L"\u00e9"); // the row's text replaces one that is not ASCII
            const auto lent = std::make_shared<const std::string>(row.text);
            switch (row.put) {
            case Put::program:
                parvix::toolkit::put_text(bits, row.text);
                break;
            case Put::lent_ascii:
                parvix::toolkit::lend_text(bits, lent, parvix::toolkit::Characters::ascii);
                break;
            case Put::lent_unchecked:
                parvix::toolkit::lend_text(bits, lent);
                break;
            case Put::window_text:
                SetWindowTextW(field, std::wstring(row.text.begin(), row.text.end()).c_str());
                break;
            }
            SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(row.anchor), row.caret);
            for (const wchar_t c : row.typed)
                SendMessageW(field, WM_CHAR, c, 1);
            if (row.undo) SendMessageW(field, WM_UNDO, 0, 0);
            EXPECT_EQ(parvix::toolkit::text_of(bits), row.text_after);
            std::string read;
            parvix::toolkit::read_text(bits, [&read](std::string_view text) { read = text; });
            EXPECT_EQ(read, row.text_after);
            EXPECT_EQ(window_text(field), parvix::windows::widen(row.text_after));
            EXPECT_EQ(selection_of(field), row.selection_after);
            EXPECT_EQ(*lent, row.text) << "a lent text stays as it was";
        }
        // A lent text of ASCII is shown and read where it lies, not copied.
        const auto digits = std::make_shared<const std::string>(1000, '7');
        parvix::toolkit::lend_text(bits, digits, parvix::toolkit::Characters::ascii);
        const char* read_at = nullptr;
        parvix::toolkit::read_text(bits,
                                   [&read_at](std::string_view text) { read_at = text.data(); });
        EXPECT_EQ(read_at, digits->data());
        close_all_windows();
    });
}

// What the main window hears from its fields, recorded by a subclass of its procedure; to
// WM_CTLCOLOREDIT it answers with its own colour, as a program that colours its edits does.
std::vector<std::pair<WORD, HWND>> notifications;
std::vector<HWND> colour_requests;
constexpr COLORREF field_colour = RGB(0, 0, 255);

WNDPROC main_procedure = nullptr;
HBRUSH field_brush = nullptr;

LRESULT CALLBACK record_notifications(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && lparam != 0)
        notifications.emplace_back(HIWORD(wparam), reinterpret_cast<HWND>(lparam));
    if (message == WM_CTLCOLOREDIT) {
        colour_requests.push_back(reinterpret_cast<HWND>(lparam));
        SetBkColor(reinterpret_cast<HDC>(wparam), field_colour);
        return reinterpret_cast<LRESULT>(field_brush);
    }
    return CallWindowProcW(main_procedure, hwnd, message, wparam, lparam);
}

// The field tells its parent what an edit control tells it: the focus it takes and loses, and
// each change of its text, EN_UPDATE before EN_CHANGE; and it paints in the colours the parent
// gives it.
TEST_F(Gui, FieldNotifiesItsParentAndTakesItsColoursAsAnEditControlDoes) {
    using Heard = std::vector<std::pair<WORD, HWND>>;
    run_with_main_window([] {
        const HWND bits = window_of(*main_window().BitsTextbox);
        const HWND bytes = window_of(*main_window().BytesTextbox);
        const HWND main = GetParent(bits);
        field_brush = CreateSolidBrush(field_colour);
        main_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_notifications)));

        SetFocus(bits);
        notifications.clear();
        inspect::key_in(*main_window().BitsTextbox, "7");
        EXPECT_EQ(notifications, (Heard{{EN_UPDATE, bits}, {EN_CHANGE, bits}}));
        notifications.clear();
        parvix::toolkit::put_text(*main_window().BitsTextbox, "12");
        EXPECT_EQ(notifications, (Heard{{EN_UPDATE, bits}, {EN_CHANGE, bits}}));
        notifications.clear();
        SetFocus(bytes);
        EXPECT_EQ(notifications, (Heard{{EN_KILLFOCUS, bits}, {EN_SETFOCUS, bytes}}));

        colour_requests.clear();
        parvix::toolkit::empty(*main_window().BitsTextbox);
        UpdateWindow(bits);
        EXPECT_EQ(colour_requests, std::vector<HWND>{bits});
        const HDC dc = GetDC(bits);
        EXPECT_EQ(GetPixel(dc, 2, 2), field_colour);
        ReleaseDC(bits, dc);

        SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(main_procedure));
        DeleteObject(field_brush);
        close_all_windows();
    });
}

// EM_POSFROMCHAR and EM_CHARFROMPOS agree: a point just inside each character's left edge is
// nearest the boundary before it.
TEST_F(Gui, FieldPlacesOfCharactersAndCharactersAtPlacesAgree) {
    run_with_main_window([] {
        const HWND field = window_of(*main_window().BitsTextbox);
        const std::wstring text = L"1,024 W\u00e9";
        SetWindowTextW(field, text.c_str());
        int previous_x = -1;
        for (std::size_t at = 0; at < text.size(); ++at) {
            SCOPED_TRACE("character " + std::to_string(at));
            const LRESULT place = SendMessageW(field, EM_POSFROMCHAR, at, 0);
            const int x = static_cast<short>(LOWORD(place));
            EXPECT_GT(x, previous_x);
            EXPECT_EQ(SendMessageW(field, EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, 2)),
                      static_cast<LRESULT>(at));
            previous_x = x;
        }
        close_all_windows();
    });
}

std::vector<DWORD> events_seen;
HWND events_from = nullptr;

void CALLBACK record_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                           DWORD) {
    if (hwnd == events_from && object == OBJID_CLIENT && child == CHILDID_SELF)
        events_seen.push_back(event);
}

// The events a screen reader follows: the value changes with the text, the text selection
// with the caret.
TEST_F(Gui, FieldTellsScreenReadersOfChangesToItsTextAndSelection) {
    struct EventRow {
        const char* what;
        void (*act)(parvix::toolkit::Control&);
        bool value_changes;
        bool selection_changes;
    };
    const std::vector<EventRow> rows = {
        {"the program puts a text",
         [](parvix::toolkit::Control& f) { parvix::toolkit::put_text(f, "125"); }, true, false},
        {"typing", [](parvix::toolkit::Control& f) { inspect::key_in(f, "7"); }, true, true},
        {"a caret move",
         [](parvix::toolkit::Control&) {
             inspect::press_key(*main_window().root, inspect::Key::home);
         },
         false, true},
        {"selecting",
         [](parvix::toolkit::Control& f) {
             inspect::select(f, {0, 2});
         },
         false, true},
        {"deleting",
         [](parvix::toolkit::Control&) {
             inspect::press_key(*main_window().root, inspect::Key::delete_);
         },
         true, true},
    };
    // The events reach the hook through the event loop: each row is checked on its next turn.
    static std::function<void(std::size_t)> act_then_check;
    static HWINEVENTHOOK hook = nullptr;
    act_then_check = [&rows](std::size_t at) {
        parvix::toolkit::Control& bits = *main_window().BitsTextbox;
        if (at == rows.size()) {
            UnhookWinEvent(hook);
            return close_all_windows();
        }
        events_seen.clear();
        rows[at].act(bits);
        inspect::later([&rows, at] {
            const EventRow& row = rows[at];
            SCOPED_TRACE(row.what);
            auto seen = [](DWORD event) {
                return std::find(events_seen.begin(), events_seen.end(), event) !=
                       events_seen.end();
            };
            EXPECT_EQ(seen(EVENT_OBJECT_VALUECHANGE), row.value_changes);
            EXPECT_EQ(seen(EVENT_OBJECT_TEXTSELECTIONCHANGED), row.selection_changes);
            act_then_check(at + 1);
        });
    };
    run_with_main_window([&] {
        parvix::toolkit::Control& bits = *main_window().BitsTextbox;
        events_from = window_of(bits);
        parvix::toolkit::put_text(bits, "1000");
        hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_TEXTSELECTIONCHANGED, nullptr,
                               record_event, GetCurrentProcessId(), GetCurrentThreadId(),
                               WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook, nullptr);
        inspect::later([] { act_then_check(0); });
    });
}

// The caret is as wide as the user's setting, which the field reads when it takes the focus.
TEST_F(Gui, FieldCaretIsAsWideAsTheSystemSays) {
    run_with_main_window([] {
        DWORD saved = 1;
        SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &saved, 0);
        for (const DWORD width : {DWORD{1}, DWORD{3}}) {
            SCOPED_TRACE("width " + std::to_string(width));
            SystemParametersInfoW(SPI_SETCARETWIDTH, 0,
                                  reinterpret_cast<void*>(static_cast<UINT_PTR>(width)), 0);
            inspect::select(*main_window().BytesTextbox, {0, 0}); // the focus moves away and back
            const HWND field = window_of(*main_window().BitsTextbox);
            GUITHREADINFO thread{};
            thread.cbSize = sizeof thread;
            ASSERT_NE(GetGUIThreadInfo(GetCurrentThreadId(), &thread), 0);
            EXPECT_EQ(thread.hwndCaret, field);
            EXPECT_EQ(thread.rcCaret.right - thread.rcCaret.left, static_cast<LONG>(width));
        }
        SystemParametersInfoW(SPI_SETCARETWIDTH, 0,
                              reinterpret_cast<void*>(static_cast<UINT_PTR>(saved)), 0);
        close_all_windows();
    });
}

// Holding mouse button 1 past the right edge keeps selecting, a character at a time, until
// the end of a text longer than the field shows.
TEST_F(Gui, FieldDragPastAnEdgeScrollsUntilTheEnd) {
    run_with_main_window([] {
        parvix::toolkit::Control& bits = *main_window().BitsTextbox;
        const HWND field = window_of(bits);
        const std::wstring text(40, L'8');
        SetWindowTextW(field, text.c_str());
        RECT area{};
        GetClientRect(field, &area);
        ASSERT_EQ(SendMessageW(field, EM_CHARFROMPOS, 0, MAKELPARAM(area.right - 1, 2)) < 30, true)
            << "the field shows too much of the text to scroll";
        SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(field, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(area.right + 20, 2));
        // The timer moves the caret; look again until it has reached the end.
        static std::function<void()> look;
        look = [field, &bits, size = text.size(), beyond = area.right + 20] {
            if (inspect::selection(bits).caret < size) return inspect::after(50ms, look);
            SendMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(beyond, 2));
            EXPECT_EQ(inspect::selection(bits), (inspect::Selection{0, size}));
            EXPECT_LT(static_cast<short>(LOWORD(SendMessageW(field, EM_POSFROMCHAR, 0, 0))), 0)
                << "not scrolled";
            close_all_windows();
        };
        inspect::after(50ms, look);
    });
}

// A key as the system delivers it to `target`: down, its characters, up, with the modifiers
// held in the thread's keyboard state.
void send_key(HWND target, UINT key, bool shift, bool control) {
    std::array<BYTE, 256> saved{};
    GetKeyboardState(saved.data());
    std::array<BYTE, 256> state = saved;
    state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = control ? 0x80 : 0;
    state[key] = 0x80;
    SetKeyboardState(state.data());
    MSG down{target, WM_KEYDOWN, key, 1, GetTickCount(), {}};
    TranslateMessage(&down);
    DispatchMessageW(&down);
    MSG typed{};
    while (PeekMessageW(&typed, target, WM_CHAR, WM_CHAR, PM_REMOVE) != 0)
        DispatchMessageW(&typed);
    SendMessageW(target, WM_KEYUP, key, LPARAM{3} << 30);
    SetKeyboardState(saved.data());
}

std::wstring marked(HWND hwnd) {
    std::wstring text = window_text(hwnd);
    const auto [start, end] = selection_of(hwnd);
    text.insert(end, L"]");
    text.insert(start, L"[");
    return text;
}

// Random keys on the field and on the system's EDIT control side by side, over plain text:
// each key must leave both with the same text and selection. Latin letters beyond ASCII come
// as an input method types them, one WM_CHAR each, into a text that starts in ASCII or not.
// Left out are the keys where the field does as Windows' newer text boxes do and Wine's EDIT
// does not: Ctrl+Backspace and Ctrl+Delete delete a word, and a surrogate pair is one
// character; and characters of other scripts, where Wine's EDIT ends a word at each change of
// script and the field only at white space.
TEST_F(Gui, FieldDoesWhatTheSystemsEditControlDoesWithTheSameKeys) {
    struct KeyChoice {
        UINT key;
        bool shift;
        bool control;
        wchar_t typed = 0; // when not 0, this character comes alone, as WM_CHAR
    };
    const std::vector<KeyChoice> keys = {
        {VK_LEFT, false, false},      {VK_RIGHT, false, false},     {VK_LEFT, true, false},
        {VK_RIGHT, true, false},      {VK_LEFT, false, true},       {VK_RIGHT, false, true},
        {VK_LEFT, true, true},        {VK_RIGHT, true, true},       {VK_HOME, false, false},
        {VK_END, false, false},       {VK_HOME, true, false},       {VK_END, true, false},
        {VK_BACK, false, false},      {VK_DELETE, false, false},    {'A', false, false},
        {'B', false, false},          {VK_SPACE, false, false},     {'Z', false, true},
        {'C', false, true},           {'X', false, true},           {'V', false, true},
        {0, false, false, L'\u0175'}, {0, false, false, L'\u00e9'},
    };
    const unsigned seed = 20261215;
    run_with_main_window([&] {
        const HWND field = window_of(*main_window().BitsTextbox);
        const HWND edit =
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 400, 20,
                            GetParent(field), nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit, nullptr);
        std::mt19937 random(seed);
        for (int round = 0; round < 40; ++round) {
            const std::wstring start = round % 2 == 0 ? L"one two  three" : L"one tw\u00f6  three";
            std::wstring done;
            for (const HWND hwnd : {field, edit}) {
                SetWindowTextW(hwnd, start.c_str());
                SendMessageW(hwnd, EM_SETSEL, 4, 4);
            }
            for (int step = 0; step < 25; ++step) {
                const KeyChoice& key = keys[random() % keys.size()];
                // Both have something to undo, or neither; Wine's EDIT moves its caret on an
                // undo with nothing to undo, which is left out.
                const LRESULT can_undo = SendMessageW(edit, EM_CANUNDO, 0, 0);
                ASSERT_EQ(SendMessageW(field, EM_CANUNDO, 0, 0), can_undo)
                    << "seed " << seed << ", round " << round;
                if (key.key == 'Z' && key.control && can_undo == FALSE) continue;
                done += (key.control ? L"Ctrl+" : L"") + std::wstring(key.shift ? L"Shift+" : L"") +
                        (key.typed != 0 ? L"U+" + std::to_wstring(key.typed)
                                        : std::to_wstring(key.key)) +
                        L" ";
                for (const HWND hwnd : {field, edit}) {
                    if (key.typed != 0) {
                        SendMessageW(hwnd, WM_CHAR, key.typed, 1);
                    } else {
                        send_key(hwnd, key.key, key.shift, key.control);
                    }
                }
                if (marked(field) != marked(edit)) break;
            }
            ASSERT_EQ(marked(field), marked(edit))
                << "seed " << seed << ", round " << round << ", keys (virtual-key codes) "
                << std::string(done.begin(), done.end());
        }
        DestroyWindow(edit);
        close_all_windows();
    });
}

const std::vector<std::pair<parvix::MainWindowControl, std::wstring>>& fields_and_captions() {
    static const std::vector<std::pair<parvix::MainWindowControl, std::wstring>> fields = {
        {&parvix::MainWindow::BitsTextbox, L"Bits"}, {&parvix::MainWindow::BytesTextbox, L"Bytes"},
        {&parvix::MainWindow::KbsTextbox, L"KB's"},  {&parvix::MainWindow::mbTextbox, L"MB's"},
        {&parvix::MainWindow::gbTextbox, L"GB's"},
    };
    return fields;
}

struct Accessible {
    HRESULT found = E_FAIL;
    long role = 0;
    std::wstring name;
    std::wstring value;
};

// What a screen reader reads of a field: its accessible object's role, name and value.
Accessible read_as_a_screen_reader(parvix::toolkit::Control& field) {
    Accessible read;
    IAccessible* object = nullptr;
    read.found = AccessibleObjectFromWindow(window_of(field), static_cast<DWORD>(OBJID_CLIENT),
                                            IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(read.found) || object == nullptr) return read;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) read.role = role.lVal;
    for (auto [get, into] : {std::pair{&IAccessible::get_accName, &read.name},
                             {&IAccessible::get_accValue, &read.value}}) {
        BSTR text = nullptr;
        if ((object->*get)(self, &text) == S_OK && text != nullptr) *into = text;
        SysFreeString(text);
    }
    object->Release();
    return read;
}

// Asking for a field's object is answered, and the program goes on. Under Wine the answer is
// the system's default object for a window of an unknown class.
TEST_F(Gui, ScreenReadersGetAnObjectForEachField) {
    run_with_main_window([] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (const auto& [field, caption] : fields_and_captions()) {
            SCOPED_TRACE(std::string(caption.begin(), caption.end()));
            parvix::toolkit::put_text(*(main_window().*field), "1000000");
            EXPECT_EQ(read_as_a_screen_reader(*(main_window().*field)).found, S_OK);
            EXPECT_EQ(parvix::toolkit::text_of(*(main_window().*field)), "1000000");
        }
        CoUninitialize();
        close_all_windows();
    });
}

// What a screen reader in a process of its own reads of each field: "Bits, edit, 1000000",
// named after the field's own caption, never a neighbour's, which a stacking order other than
// the reading order would lend it. The reader's requests are answered by this event loop,
// which keeps running while it waits.
TEST_F(Gui, AScreenReaderReadsEachFieldAsAnEditNamedAfterItsCaption) {
    run_with_main_window([] {
        std::wstring command = L"\"" + beside_this_program(L"parvix_screen_reader.exe") + L"\"";
        for (const auto& [field, caption] : fields_and_captions()) {
            parvix::toolkit::Control& control = *(main_window().*field);
            parvix::toolkit::put_text(control, "1000000");
            command += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(window_of(control)));
        }
        const std::string read = output_of(command);
        std::string expected;
        for (const auto& [field, caption] : fields_and_captions()) {
            expected += std::to_string(ROLE_SYSTEM_TEXT) + "\t" +
                        std::string(caption.begin(), caption.end()) + "\t1000000\n";
        }
        EXPECT_EQ(read, expected);
        close_all_windows();
    });
}

} // namespace
