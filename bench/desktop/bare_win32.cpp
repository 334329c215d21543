// The yardstick for Parvix's start-up on Windows: the plain Win32 API showing one window with
// the same twenty controls at the same places, in the same colours and sizes, and doing
// nothing else. Coloured button faces need owner-drawn buttons in Win32, as in Parvix.
#include <iterator>
#include <windows.h>

namespace {

// Builds one fixed-size window from constant tables and paints it through its message handlers.
// Creating the window runs on_create, which gives each control an ID derived from its table row;
// the colour and drawing handlers turn that ID back into the row. wWinMain therefore has to make
// the shared font and black brush before it creates the window.
struct Spot {
    const wchar_t* text;
    COLORREF colour; // text colour for labels, face for buttons
    int x, y, w, h;
};

// Sizes as Parvix lays the controls out with the message font at 96 DPI under Wine.
constexpr Spot labels[] = {
    {L"Parvix v1.0", RGB(0x33, 0xFF, 0xE9), 45, 446, 65, 13},
    {L"By: Jorvane", RGB(0xFF, 0x80, 0x00), 28, 466, 66, 13},
    {L"Parvix.example", RGB(0x52, 0xFF, 0x33), 10, 486, 89, 13},
    {L"Bits", RGB(0x40, 0xFF, 0x00), 15, 10, 21, 13},
    {L"Bytes", RGB(0x40, 0xFF, 0x00), 15, 70, 32, 13},
    {L"KB's", RGB(0x40, 0xFF, 0x00), 15, 130, 24, 13},
    {L"MB's", RGB(0x40, 0xFF, 0x00), 15, 190, 26, 13},
    {L"GB's", RGB(0x40, 0xFF, 0x00), 15, 250, 26, 13},
};

constexpr Spot buttons[] = {
    {L"Convert", RGB(0x00, 0xFF, 0xFF), 45, 5, 61, 23},
    {L"Clear", RGB(0xFF, 0xFF, 0xFF), 109, 5, 46, 23},
    {L"Bits To Bytes", RGB(0xFF, 0xF6, 0x33), 43, 305, 91, 23},
    {L"Bytes To KB", RGB(0xFF, 0x00, 0x00), 46, 334, 85, 23},
    {L"Kb To MB", RGB(0x57, 0xD6, 0x1C), 51, 363, 69, 23},
    {L"Mb To Gb", RGB(0x99, 0x00, 0xCC), 50, 393, 70, 23},
    {L"About", RGB(0xFF, 0xFF, 0xFF), 60, 422, 49, 23},
};

constexpr int field_y[] = {36, 96, 156, 215, 270};
constexpr int field_w = 134;
constexpr int field_h = 27;

// Keeps button IDs (100 to 106) clear of the labels (1 to 8) and the fields (9 to 13), which share
// one running counter.
constexpr int first_button_id = 100;

HFONT message_font = nullptr;
HBRUSH black = nullptr;
// Indexed like the buttons table; on_create fills each entry before it creates the button that is
// painted with it.
HBRUSH button_faces[std::size(buttons)] = {};

HWND child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, DWORD ex_style,
           int x, int y, int w, int h, int id) {
    // For a child window the menu argument carries the control ID, hence the cast from an integer.
    const HWND hwnd = CreateWindowExW(ex_style, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w,
                                      h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      GetModuleHandleW(nullptr), nullptr);
    // Without this message the control would draw its text in the system font.
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(message_font), FALSE);
    return hwnd;
}

void on_create(HWND hwnd) {
    int id = 1;
    for (const Spot& spot : labels) {
        child(hwnd, L"STATIC", spot.text, SS_CENTER | SS_NOPREFIX, 0, spot.x, spot.y, spot.w,
              spot.h, id++);
    }
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const Spot& spot = buttons[i];
        button_faces[i] = CreateSolidBrush(spot.colour);
        child(hwnd, L"BUTTON", spot.text, WS_TABSTOP | BS_OWNERDRAW, 0, spot.x, spot.y, spot.w,
              spot.h, first_button_id + static_cast<int>(i));
    }
    for (const int y : field_y) {
        child(hwnd, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 15, y, field_w,
              field_h, id++);
    }
}

// Label ID 1 is row 0, so ID 4 takes the colour of "Bits". The background colour covers only the
// area behind the text and the returned brush fills the rest; the system does not free that brush,
// so one can serve every call.
LRESULT on_ctl_colour_static(HWND label, HDC dc) {
    const int id = GetDlgCtrlID(label);
    if (id >= 1 && id <= static_cast<int>(std::size(labels))) {
        SetTextColor(dc, labels[id - 1].colour);
        SetBkColor(dc, RGB(0, 0, 0));
    }
    return reinterpret_cast<LRESULT>(black);
}

void on_draw_item(const DRAWITEMSTRUCT& item) {
    // The subtraction is unsigned: ID 103 gives row 3, "Bytes To KB", while an ID below 100 wraps
    // to a huge value that the single check below also rejects.
    const auto index = static_cast<std::size_t>(item.CtlID) - first_button_id;
    if (index >= std::size(buttons)) return;
    RECT face = item.rcItem;
    FillRect(item.hDC, &face, button_faces[index]);
    DrawEdge(item.hDC, &face, (item.itemState & ODS_SELECTED) != 0 ? EDGE_SUNKEN : EDGE_RAISED,
             BF_RECT);
    SetBkMode(item.hDC, TRANSPARENT);
    // The device context is lent by the system, so its former font goes back in before returning.
    const HGDIOBJ previous = SelectObject(item.hDC, message_font);
    DrawTextW(item.hDC, buttons[index].text, -1, &face,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, previous);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_CTLCOLORSTATIC:
        return on_ctl_colour_static(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam));
    case WM_DRAWITEM:
        on_draw_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    NONCLIENTMETRICSW metrics{};
    // The call reads this size to tell which layout of the structure it is given, so it must be
    // set first.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    message_font = CreateFontIndirectW(&metrics.lfMessageFont);
    black = CreateSolidBrush(RGB(0, 0, 0));

    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = window_procedure;
    description.hInstance = instance;
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    description.hbrBackground = black;
    description.lpszClassName = L"BareWindow";
    RegisterClassExW(&description);

    constexpr DWORD style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // This is the client area. Adjusting moves left and top below zero, so the outer size is a
    // difference: borders of 3 would give 165 - (-3) = 168 wide.
    RECT frame{0, 0, 162, 521};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const HWND hwnd = CreateWindowExW(
        0, L"BareWindow", L"File Size Measurement Converter [By Parvix.example] Jorvane", style,
        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
        nullptr, instance, nullptr);
    ShowWindow(hwnd, show);
    // Paints at once instead of waiting for the message queue to run empty.
    UpdateWindow(hwnd);

    MSG message{};
    // Zero means WM_QUIT, posted on WM_DESTROY, and -1 means an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab between the WS_TABSTOP controls. A non-zero result means the message is
        // already processed and must not be dispatched again.
        if (IsDialogMessageW(hwnd, &message) == 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
