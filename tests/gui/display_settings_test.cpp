// Windows: the main window under display settings a user changes while it is open: high
// contrast, where buttons and labels take the system's colours, and a new DPI, after which
// the window is drawn anew at the new size. Both checked by the window's pixels.
#include "tests/gui/scenario.hpp"
#include "texts/texts.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <windows.h>

namespace {

using namespace scenario;
using parvix::toolkit::Colour;
using parvix::toolkit::colour;
namespace inspect = parvix::toolkit::inspect;

std::uint32_t rgb(Colour c) {
    return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
           c.blue;
}
std::uint32_t rgb(COLORREF c) {
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 |
           static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

HWND main_window_handle() {
    const std::string title = inspect::title(*main_window().root);
    return FindWindowW(L"ToolkitWindow", std::wstring(title.begin(), title.end()).c_str());
}

// The window's interior as drawn, 0xRRGGBB a pixel, once every pending paint is done.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::set<std::uint32_t> colours_in(const inspect::Geometry& area) const {
        std::set<std::uint32_t> seen;
        for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, height); ++y) {
            for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, width); ++x) {
                seen.insert(pixels[static_cast<std::size_t>(y * width + x)]);
            }
        }
        return seen;
    }
};

Picture picture(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT interior{};
    GetClientRect(window, &interior);
    Picture shot;
    shot.width = interior.right;
    shot.height = interior.bottom;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = shot.width;
    format.bmiHeader.biHeight = -shot.height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC source = GetDC(window);
    const HDC copy = CreateCompatibleDC(source);
    const HBITMAP bitmap = CreateDIBSection(copy, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, shot.width, shot.height, source, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    shot.pixels.assign(pixels, pixels + static_cast<std::size_t>(shot.width) *
                                            static_cast<std::size_t>(shot.height));
    for (std::uint32_t& pixel : shot.pixels)
        pixel &= 0xFFFFFF;
    SelectObject(copy, previous);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(window, source);
    return shot;
}

std::string hex(const std::set<std::uint32_t>& colours) {
    std::string text;
    char one[10];
    for (const std::uint32_t c : colours) {
        std::snprintf(one, sizeof one, " %06X", static_cast<unsigned>(c));
        text += one;
        if (text.size() > 200) return text + " ...";
    }
    return text;
}

// Wine 8 answers SPI_GETHIGHCONTRAST with every flag clear and refuses SPI_SETHIGHCONTRAST,
// so the test answers the question itself: its own SystemParametersInfoW, put in this
// program's import table, says high contrast is on while `high_contrast` is set and passes
// every other request on to the system's.
using SystemParametersInfo = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT);
extern "C" SystemParametersInfo __imp_SystemParametersInfoW;
SystemParametersInfo system_parameters_info = nullptr;
bool high_contrast = false;

BOOL WINAPI answer_with_high_contrast(UINT action, UINT size, PVOID value, UINT flags) {
    if (action == SPI_GETHIGHCONTRAST && high_contrast) {
        auto* contrast = static_cast<HIGHCONTRASTW*>(value);
        contrast->dwFlags = HCF_HIGHCONTRASTON | HCF_AVAILABLE;
        contrast->lpszDefaultScheme = nullptr;
        return TRUE;
    }
    return system_parameters_info(action, size, value, flags);
}

void replace_system_parameters_info(SystemParametersInfo with) {
    DWORD protection = 0;
    VirtualProtect(&__imp_SystemParametersInfoW, sizeof with, PAGE_READWRITE, &protection);
    __imp_SystemParametersInfoW = with;
    VirtualProtect(&__imp_SystemParametersInfoW, sizeof with, protection, &protection);
}

// High contrast as a user switches it on: the setting, announced to the windows with
// WM_SETTINGCHANGE as the system does, and the colours of a high-contrast scheme, which
// SetSysColors announces with WM_SYSCOLORCHANGE. What was there before comes back at the end.
class HighContrast {
public:
    static constexpr int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW,
                                       COLOR_WINDOWTEXT};

    HighContrast(HWND window, const COLORREF (&colours)[4]) : window_(window) {
        system_parameters_info = __imp_SystemParametersInfoW;
        replace_system_parameters_info(answer_with_high_contrast);
        for (int i = 0; i < 4; ++i)
            before_[i] = GetSysColor(elements[i]);
        switch_on(true);
        SetSysColors(4, elements, colours);
    }
    ~HighContrast() {
        switch_on(false);
        SetSysColors(4, elements, before_);
        replace_system_parameters_info(system_parameters_info);
    }
    HighContrast(const HighContrast&) = delete;
    HighContrast& operator=(const HighContrast&) = delete;

private:
    void switch_on(bool on) const {
        high_contrast = on;
        SendMessageW(window_, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    }

    HWND window_;
    COLORREF before_[4] = {};
};

struct Look {
    parvix::MainWindowControl control;
    std::uint32_t inside; // a button's face inside its edge, a label's background above its text
    std::vector<std::uint32_t> present; // colours that must show in the control
    std::vector<std::uint32_t> absent;  // and colours that must not
};

void expect_looks(const Picture& shot, const std::vector<Look>& rows) {
    for (const Look& row : rows) {
        const inspect::ControlInfo info = inspect::info(*(main_window().*row.control));
        SCOPED_TRACE("\"" + info.text + "\"");
        const std::set<std::uint32_t> seen = shot.colours_in(info.geometry);
        const inspect::Geometry& at = info.geometry;
        const inspect::Geometry probe =
            info.kind == parvix::toolkit::Kind::button
                ? inspect::Geometry{at.x + 2, at.y + at.height / 2, 1, 1}
                : inspect::Geometry{at.x + at.width / 2, at.y, 1, 1};
        EXPECT_EQ(shot.colours_in(probe), std::set<std::uint32_t>{row.inside})
            << std::hex << row.inside;
        for (const std::uint32_t c : row.present)
            EXPECT_EQ(seen.count(c), 1u) << std::hex << c << " among" << hex(seen);
        for (const std::uint32_t c : row.absent)
            EXPECT_EQ(seen.count(c), 0u) << std::hex << c << " among" << hex(seen);
    }
}

TEST_F(Gui, InHighContrastButtonsAndLabelsTakeTheSystemsColours) {
    // A scheme of colours that the window never uses of its own accord.
    constexpr COLORREF face = RGB(0x00, 0x00, 0x80), button_text = RGB(0xFF, 0xFF, 0x00);
    constexpr COLORREF window_colour = RGB(0x10, 0x10, 0x10), window_text = RGB(0xFF, 0x80, 0xFF);
    const std::uint32_t white = rgb(colour("#ffffff")), green = rgb(colour("#40FF00"));
    const std::uint32_t black = 0, cyan = rgb(colour("#00FFFF"));
    run_with_main_window([&] {
        const HWND window = main_window_handle();
        ASSERT_NE(window, nullptr);
        {
            const HighContrast contrast(window, {face, button_text, window_colour, window_text});
            EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), button_text) << "the system keeps the colours";
            const Picture shot = picture(window);
            expect_looks(shot,
                         {
                             // The raised edge is in the system's 3-D colours as ever.
                             {&parvix::MainWindow::clear_button, rgb(face), {rgb(button_text)}, {}},
                             {&parvix::MainWindow::about_button, rgb(face), {rgb(button_text)}, {}},
                             {&parvix::MainWindow::btn, rgb(face), {rgb(button_text)}, {cyan}},
                             {&parvix::MainWindow::BitsLabel,
                              rgb(window_colour),
                              {rgb(window_text)},
                              {green, black}},
                             {&parvix::MainWindow::gbLabel,
                              rgb(window_colour),
                              {rgb(window_text)},
                              {green, black}},
                         });
            EXPECT_EQ(shot.pixels[static_cast<std::size_t>(shot.width * (shot.height - 1) +
                                                           shot.width - 1)],
                      rgb(window_colour))
                << "the window's bottom right corner";
        }
        // Switched off again, the window looks as it did.
        const Picture shot = picture(window);
        expect_looks(
            shot, {
                      {&parvix::MainWindow::clear_button, white, {}, {rgb(face), rgb(button_text)}},
                      {&parvix::MainWindow::btn, cyan, {}, {rgb(face)}},
                      {&parvix::MainWindow::BitsLabel,
                       black,
                       {green},
                       {rgb(window_colour), rgb(window_text)}},
                  });
        EXPECT_EQ(shot.pixels.back(), black) << "the window's bottom right corner";
        close_all_windows();
    });
}

TEST_F(Gui, AfterAMoveTo144DpiTheWindowIsDrawnAnewAtTheNewSize) {
    run_with_main_window([] {
        parvix::toolkit::Window& root = *main_window().root;
        const HWND window = main_window_handle();
        ASSERT_NE(window, nullptr);
        // The focus in the Bits field, so that it has a caret.
        while (inspect::focused(root) != main_window().BitsTextbox)
            inspect::press_key(root, inspect::Key::tab);
        GUITHREADINFO before{};
        before.cbSize = sizeof before;
        ASSERT_NE(GetGUIThreadInfo(GetCurrentThreadId(), &before), 0);

        RECT frame{};
        GetWindowRect(window, &frame);
        RECT suggested{frame.left, frame.top, frame.left + MulDiv(frame.right - frame.left, 3, 2),
                       frame.top + MulDiv(frame.bottom - frame.top, 3, 2)};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144),
                     reinterpret_cast<LPARAM>(&suggested));

        const inspect::Geometry interior = inspect::interior(root);
        EXPECT_EQ(interior.width, 243);
        EXPECT_EQ(interior.height, 782);
        // Every control at its place times 1.5.
        const std::vector<parvix::toolkit::Control*> controls = inspect::controls(root);
        const std::vector<std::pair<int, int>> places = {
            {45, 446}, {28, 466}, {10, 486}, {45, 5},   {109, 5},  {43, 305}, {46, 334},
            {51, 363}, {50, 393}, {60, 422}, {15, 10},  {15, 36},  {15, 70},  {15, 96},
            {15, 130}, {15, 156}, {15, 190}, {15, 215}, {15, 250}, {15, 270}};
        ASSERT_EQ(controls.size(), places.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            const inspect::Geometry at = inspect::info(*controls[i]).geometry;
            SCOPED_TRACE("control " + std::to_string(i + 1));
            EXPECT_EQ(at.x, MulDiv(places[i].first, 144, 96));
            EXPECT_EQ(at.y, MulDiv(places[i].second, 144, 96));
            EXPECT_LE(at.x + at.width, interior.width);
        }
        // The icons for the new size.
        ICONINFO icon{};
        ASSERT_NE(
            GetIconInfo(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)),
                        &icon),
            0);
        BITMAP bitmap{};
        GetObjectW(icon.hbmColor != nullptr ? icon.hbmColor : icon.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, GetSystemMetricsForDpi(SM_CXICON, 144));
        if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
        if (icon.hbmMask != nullptr) DeleteObject(icon.hbmMask);
        // A caret as tall as the new font's lines.
        GUITHREADINFO after{};
        after.cbSize = sizeof after;
        ASSERT_NE(GetGUIThreadInfo(GetCurrentThreadId(), &after), 0);
        EXPECT_GT(after.rcCaret.bottom - after.rcCaret.top,
                  before.rcCaret.bottom - before.rcCaret.top);

        // Nothing of the window at 96 DPI is left: drawing everything again changes no pixel.
        const Picture drawn = picture(window);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
        const Picture again = picture(window);
        ASSERT_EQ(drawn.pixels.size(), again.pixels.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
            differing += drawn.pixels[i] != again.pixels[i];
        EXPECT_EQ(differing, 0u);
        // And the pictures show the controls where they now are.
        expect_looks(again, {
                                {&parvix::MainWindow::clear_button, rgb(colour("#ffffff")), {}, {}},
                                {&parvix::MainWindow::BitsLabel, 0, {rgb(colour("#40FF00"))}, {}},
                                {&parvix::MainWindow::about_button, rgb(colour("#ffffff")), {}, {}},
                            });
        close_all_windows();
    });
}

// The About window after a move to each DPI holds its whole text.
TEST_F(Gui, AtEveryDpiTheAboutWindowHoldsItsWholeText) {
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        run_with_main_window([&] {
            press_about([&] {
                const std::vector<parvix::toolkit::Window*> windows = inspect::windows();
                ASSERT_EQ(windows.size(), 2u);
                parvix::toolkit::Window& about = *windows[1];
                const std::string title = inspect::title(about);
                const HWND window =
                    FindWindowW(L"ToolkitWindow", std::wstring(title.begin(), title.end()).c_str());
                ASSERT_NE(window, nullptr);
                RECT frame{};
                GetWindowRect(window, &frame);
                RECT suggested{frame.left, frame.top,
                               frame.left + MulDiv(frame.right - frame.left, dpi, 96),
                               frame.top + MulDiv(frame.bottom - frame.top, dpi, 96)};
                SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                             reinterpret_cast<LPARAM>(&suggested));
                expect_about_holds_its_whole_text(about, dpi / 96.0);
            });
            close_all_windows();
        });
    }
}

} // namespace
