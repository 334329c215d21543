// The four conversion buttons and "Clear", driven through the real fields and buttons, with
// the trace on standard output checked to the byte.
#include "tests/gui/scenario.hpp"
#include "tests/support/test_support.hpp"

#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
using test_support::brief;
using Texts = std::vector<std::string>;

// One press of one button, with the five field texts around it. Both lists need five entries in
// field order, because the test indexes them by field. The button is a pointer to member, applied
// to whichever main window is running.
struct Conversion {
    const char* what;
    parvix::MainWindowControl button;
    Texts before; // Bits, Bytes, KB, MB, GB
    Texts after;
    std::string trace;
};

std::string zeros(std::size_t count) {
    return std::string(count, '0');
}

// Each trace line is its format, which begins with a line break, and one more line break.
std::string trace(const std::vector<std::string>& formatted) {
    // Two lines "a" and "b" become "\na\n\nb\n", so an empty line separates them. A format that
    // itself ends in a line break, such as "Bits: 8388608\n", is followed by two breaks.
    std::string out;
    for (const std::string& line : formatted)
        out += "\n" + line + "\n";
    return out;
}

std::vector<Conversion> conversions() {
    // Longer than GTK's own entry holds (65,535 characters).
    const std::string many = zeros(100000);
    // Divisions round towards minus infinity: -2 KB is -1 MB, and 5000000000 bytes over 1024 is
    // 4882812.5, written as 4882812. The bits button fills only Bits, Bytes and KB, though its
    // trace goes on to GB, while the others fill all five. Appending zeros to a number that
    // divides exactly appends the same zeros to the quotient, which gives the expected values of
    // the 100,010-digit case without big arithmetic. The traces differ in detail, such as the
    // space after "[Duh!]" for bytes only.
    return {
        {"bits with commas; MB and GB keep what they hold",
         &parvix::MainWindow::bitstobytes_button,
         {"1,000,000", "", "", "old MB", "old GB"},
         {"1000000", "125000", "122", "old MB", "old GB"},
         trace({"1000000 Bits, = 125000 Bytes. ", "125000 Bytes, = 122 KB. ", "122 KB, = 0 MB. ",
                "0 MB, = 0 GB. "})},
        {"bits rewritten in canonical form",
         &parvix::MainWindow::bitstobytes_button,
         {" +0008,589,934,592 ", "x", "y", "z", "w"},
         {"8589934592", "1073741824", "1048576", "z", "w"},
         trace({"8589934592 Bits, = 1073741824 Bytes. ", "1073741824 Bytes, = 1048576 KB. ",
                "1048576 KB, = 1024 MB. ", "1024 MB, = 1 GB. "})},
        {"full-width text from an input method, written back in ASCII",
         &parvix::MainWindow::bitstobytes_button,
         {"\u3000\uFF11\uFF0C\uFF10\uFF12\uFF14\u00A0", "", "", "", ""},
         {"1024", "128", "0", "", ""},
         trace({"1024 Bits, = 128 Bytes. ", "128 Bytes, = 0 KB. ", "0 KB, = 0 MB. ",
                "0 MB, = 0 GB. "})},
        {"a full-width minus in the KB field",
         &parvix::MainWindow::kbtomb_button,
         {"", "", "\uFF0D\uFF12", "", ""},
         {"-16384", "-2048", "-2", "-1", "-1"},
         trace({"-2 KB, = -16384 Bits. ", "-2 KB, = -2048 Bytes. ", "-2 KB, = -2 KB. [Duh!]",
                "-2 KB, = -1 MB. ", "-2 KB, = -1 GB. "})},
        {"negative bits round down",
         &parvix::MainWindow::bitstobytes_button,
         {"-1", "", "", "", ""},
         {"-1", "-1", "-1", "", ""},
         trace({"-1 Bits, = -1 Bytes. ", "-1 Bytes, = -1 KB. ", "-1 KB, = -1 MB. ",
                "-1 MB, = -1 GB. "})},
        {"a value longer than a field's usual limit",
         &parvix::MainWindow::bitstobytes_button,
         {"8589934592" + many, "", "", "", ""},
         {"8589934592" + many, "1073741824" + many, "1048576" + many, "", ""},
         trace({"8589934592" + many + " Bits, = 1073741824" + many + " Bytes. ",
                "1073741824" + many + " Bytes, = 1048576" + many + " KB. ",
                "1048576" + many + " KB, = 1024" + many + " MB. ",
                "1024" + many + " MB, = 1" + many + " GB. "})},
        {"bytes; the Bytes field keeps its commas",
         &parvix::MainWindow::bytestokb_button,
         {"", "5,000,000,000", "", "", ""},
         {"40000000000", "5,000,000,000", "4882812", "4768", "4"},
         trace({"5000000000 Bytes, = 40000000000 Bits. ",
                "5000000000 Bytes, = 5000000000 Bytes. [Duh!] ", "5000000000 Bytes, = 4882812 KB. ",
                "5000000000 Bytes, = 4768 MB. ", "5000000000 Bytes, = 4 GB. "})},
        {"KB rewritten in canonical form",
         &parvix::MainWindow::kbtomb_button,
         {"a", "b", "0,001", "c", "d"},
         {"8192", "1024", "1", "0", "0"},
         trace({"1 KB, = 8192 Bits. ", "1 KB, = 1024 Bytes. ", "1 KB, = 1 KB. [Duh!]",
                "1 KB, = 0 MB. ", "1 KB, = 0 GB. "})},
        {"MB; the MB field keeps its text",
         &parvix::MainWindow::mbtogb_button,
         {"", "", "", "1", ""},
         {"8388608", "1048576", "1024", "1", "0"},
         trace({"Bits: 8388608\n", "1 MB, = 8388608 Bits. ", "1 MB, = 1048576 Bytes. ",
                "1 MB, = 1024 KB. ", "1 MB, = 1 MB. [Duh!]", "1 MB, = 0 GB. "})},
        {"MB to whole GB",
         &parvix::MainWindow::mbtogb_button,
         {"", "", "", "4096", ""},
         {"34359738368", "4294967296", "4194304", "4096", "4"},
         trace({"Bits: 34359738368\n", "4096 MB, = 34359738368 Bits. ",
                "4096 MB, = 4294967296 Bytes. ", "4096 MB, = 4194304 KB. ",
                "4096 MB, = 4096 MB. [Duh!]", "4096 MB, = 4 GB. "})},
    };
}

TEST_F(Gui, ConversionsFillTheFieldsAndWriteTheTrace) {
    run_with_main_window([] {
        for (const Conversion& c : conversions()) {
            SCOPED_TRACE(c.what);
            // Sets all five fields, so nothing left by the previous case can pass for a result of
            // this one.
            fill_size_fields(c.before);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            inspect::press(*(main_window().*c.button));
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            // A plain comparison is used because a failed EXPECT_EQ would print both strings
            // whole, and some of them hold values of over 100,000 digits.
            EXPECT_TRUE(out == c.trace)
                << "trace: " << test_support::where_they_differ(out, c.trace);
            const Texts after = size_field_texts();
            for (std::size_t i = 0; i < after.size(); ++i) {
                EXPECT_TRUE(after[i] == c.after[i])
                    << "field " << i << ": \"" << brief(after[i]) << "\", expected \""
                    << brief(c.after[i]) << "\"";
            }
        }
        close_all_windows();
    });
}

// A user's pointer comes to rest on a button before the click; the click is still one press,
// and it lands on the button pressed, wherever the pointer rested before.
TEST_F(Gui, AClickWhereThePointerRestsIsOnePressOfThatButton) {
    struct Click {
        parvix::MainWindowControl rests_on;
        Conversion conversion;
    };
    const std::vector<Click> clicks = {
        {&parvix::MainWindow::bitstobytes_button,
         {"resting on the button pressed",
          &parvix::MainWindow::bitstobytes_button,
          {"1024", "", "", "", ""},
          {"1024", "128", "0", "", ""},
          trace({"1024 Bits, = 128 Bytes. ", "128 Bytes, = 0 KB. ", "0 KB, = 0 MB. ",
                 "0 MB, = 0 GB. "})}},
        {&parvix::MainWindow::bitstobytes_button,
         {"resting on another button",
          &parvix::MainWindow::kbtomb_button,
          {"", "", "2", "", ""},
          {"16384", "2048", "2", "0", "0"},
          trace({"2 KB, = 16384 Bits. ", "2 KB, = 2048 Bytes. ", "2 KB, = 2 KB. [Duh!]",
                 "2 KB, = 0 MB. ", "2 KB, = 0 GB. "})}},
    };
    run_with_main_window([&clicks] {
        for (const Click& click : clicks) {
            const Conversion& c = click.conversion;
            SCOPED_TRACE(c.what);
            fill_size_fields(c.before);
            testing::internal::CaptureStdout();
            inspect::point_at(*(main_window().*click.rests_on));
            inspect::press(*(main_window().*c.button));
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace);
            EXPECT_EQ(size_field_texts(), c.after);
        }
        close_all_windows();
    });
}

TEST_F(Gui, ClearEmptiesTheFiveFieldsAndWritesNothing) {
    run_with_main_window([] {
        // The mix of a number, a grouped number, a letter, a blank and a negative shows that Clear
        // does not depend on the fields being readable.
        fill_size_fields({"1", "2,048", "x", " ", "-7"});
        testing::internal::CaptureStdout();
        inspect::press(*main_window().clear_button);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Texts(5, "") is five empty strings, so this also pins the number of fields.
        EXPECT_EQ(size_field_texts(), Texts(5, ""));
        close_all_windows();
    });
}

TEST_F(Gui, AConversionOfNoNumberChangesNothingAndSaysWhatFailedOnOneLine) {
    struct Failure {
        parvix::MainWindowControl button;
        std::size_t source; // index into the five fields
        std::string text;
    };
    // One text per button, each unreadable in its own way: a trailing letter, nothing at all, a
    // decimal point and a space between digits. Pointers to members can be listed here, before any
    // main window exists.
    const std::vector<Failure> failures = {
        {&parvix::MainWindow::bitstobytes_button, 0, "12k"},
        {&parvix::MainWindow::bytestokb_button, 1, ""},
        {&parvix::MainWindow::kbtomb_button, 2, "1.5"},
        {&parvix::MainWindow::mbtogb_button, 3, "1 2"},
    };
    run_with_main_window([&] {
        for (const Failure& f : failures) {
            const std::string caption = inspect::info(*(main_window().*f.button)).text;
            SCOPED_TRACE(caption + " with \"" + f.text + "\"");
            // Distinct letters show up any field that a failed conversion has written or cleared.
            // For the KB button the fields become b, y, 1.5, m, g, and must read the same
            // afterwards.
            Texts before = {"b", "y", "k", "m", "g"};
            before[f.source] = f.text;
            fill_size_fields(before);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            inspect::press(*(main_window().*f.button));
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(size_field_texts(), before);
            // The caption is read from the button itself, so the diagnostic is checked against the
            // name the user sees.
            EXPECT_TRUE(test_support::one_diagnostic_line(errors, caption));
        }
        // The window goes on working.
        fill_size_fields({"16", "", "", "", ""});
        // Captured only to keep the trace out of the test's own output; the text is discarded.
        testing::internal::CaptureStdout();
        inspect::press(*main_window().bitstobytes_button);
        testing::internal::GetCapturedStdout();
        // 16 bits are 2 bytes, and 2 over 1024 rounds down to 0 KB. MB and GB stay empty because
        // this button leaves them alone.
        EXPECT_EQ(size_field_texts(), (Texts{"16", "2", "0", "", ""}));
        close_all_windows();
    });
}

#if defined(PARVIX_TOOLKIT_GTK) || defined(_WIN32)
#ifdef _WIN32
// Called by EnumFontFamiliesExW for each font it lists; returning 0 ends the enumeration and any
// other value continues it. The LPARAM carries the address of the caller's bool.
int CALLBACK has_full_width_one(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
    const HDC dc = GetDC(nullptr);
    LOGFONTW like = *font;
    like.lfHeight = -12;
    const HFONT made = CreateFontIndirectW(&like);
    const HGDIOBJ previous = SelectObject(dc, made);
    WORD glyph = 0xFFFF;
    // The flag makes a missing character come back as 0xFFFF; without it the font's default glyph
    // would be reported and every font would seem to have the digit. Starting glyph at 0xFFFF
    // means that a failed call also counts as missing.
    GetGlyphIndicesW(dc, L"\uFF11", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
    // The old font goes back first, since a GDI font must not be deleted while it is selected into
    // a device context.
    SelectObject(dc, previous);
    DeleteObject(made);
    ReleaseDC(nullptr, dc);
    *reinterpret_cast<bool*>(found) = glyph != 0xFFFF;
    return glyph == 0xFFFF ? 1 : 0; // on to the next family until one has it
}

// Whether an installed font has the full-width digit one (U+FF11).
bool full_width_font_installed() {
    bool found = false;
    LOGFONTW all{};
    // With this character set and the empty face name left by the zeroed structure, the
    // enumeration covers the installed fonts of every character set.
    all.lfCharSet = DEFAULT_CHARSET;
    const HDC dc = GetDC(nullptr);
    // The enumeration finishes before this call returns, so passing the address of a local is
    // sound. If no font matches, found keeps its initial false.
    EnumFontFamiliesExW(dc, &all, has_full_width_one, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}
#else
// Whether fontconfig knows a font with the full-width digit one (U+FF11).
bool full_width_font_installed() {
    // fc-list prints a line for each match, so one line read is proof enough. Its errors are
    // discarded, and if the tool is absent there is no output and the answer is false.
    FILE* fonts = ::popen("fc-list :charset=ff11 family 2>/dev/null", "r");
    if (fonts == nullptr) return false;
    char line[256];
    const bool any = std::fgets(line, sizeof line, fonts) != nullptr;
    ::pclose(fonts);
    return any;
}
#endif

// Full-width digits, which an input method types and the fields accept, are drawn from a font
// that has them, not as boxes; a character that no font has is counted, so the count is real.
TEST_F(Gui, FullWidthDigitsAreDrawnFromAFontThatHasThem) {
    // Fonts belong to the machine, not the program, so their absence skips the test before a
    // window is opened.
    if (!full_width_font_installed()) GTEST_SKIP() << "no font with full-width digits is installed";
    run_with_main_window([] {
        parvix::toolkit::Control& bits = *main_window().BitsTextbox;
        inspect::key_in(bits, "\uFF11\uFF0C\uFF10\uFF12\uFF14"); // "1,024" at full width
        // Typing leaves the full-width characters as they are; they are read as a number only when
        // a button is pressed.
        EXPECT_EQ(text(&bits), "\uFF11\uFF0C\uFF10\uFF12\uFF14");
        EXPECT_EQ(inspect::unknown_glyphs(bits), 0);
        inspect::key_in(bits, "\U0010FFFD"); // private use, in no font
        EXPECT_GT(inspect::unknown_glyphs(bits), 0);
        // The field still holds the private-use character, which is no part of a number, so it is
        // emptied before the conversion. The retyped text reads as 1024 bits, hence 128 bytes.
        parvix::toolkit::empty(bits);
        inspect::key_in(bits, "\uFF11\uFF0C\uFF10\uFF12\uFF14");
        inspect::press(*main_window().bitstobytes_button);
        EXPECT_EQ(text(main_window().BytesTextbox), "128");
        close_all_windows();
    });
}
#endif

} // namespace
