// "About", its window and notice, the web site requests, and how long the program runs.
#include "tests/gui/scenario.hpp"
#include "texts/texts.hpp"

#include <cctype>

namespace {

using namespace scenario;
using parvix::toolkit::Colour;
using parvix::toolkit::colour;
namespace inspect = parvix::toolkit::inspect;
using Windows = std::vector<parvix::toolkit::Window*>;
using Requests = std::vector<std::string>;

std::string host() {
    return std::string(parvix::website.substr(std::string_view("https://").size()));
}

// Browser requests are compared in lower case, so the expected address goes through here first.
// The cast to unsigned char matters because std::tolower is undefined for negative values other
// than EOF, and a plain char may be negative.
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The notice is compared for exact equality, so each space and line break counts, including the
// space that follows some of the breaks. The contact and website are inserted as the build sets
// them, without lower-casing.
std::string notice_message() {
    return "Parvix V1.0 is a TEST version and there are bugs.\n Let me know about them via email "
           "@ " +
           std::string(parvix::contact) + " or visit: " + std::string(parvix::website) +
           " ! Thanks!\n\n Remember that these numbers are not precise to the decimal point. For "
           "example, "
           "there are roughly 8000000 bits in a single MB, yet the calculator will show 976kb "
           "which is "
           "roughly equal to 1mb. It's based off 1024 vs 1000 measurement ideology. There will be "
           "improved versions down the road, including a terminal based system argument style "
           "application.\n\n I made this software because of how the command prompt in Windows "
           "really "
           "only displays bytes when you issue the DIR command. \n\n (#_#)\nSoftware release date: "
           "7/17/19";
}

void expect_about_window(parvix::toolkit::Window& about) {
    EXPECT_EQ(inspect::title(about), "Parvix v1.0 By " + host() + " [ Jorvane ]");
    EXPECT_EQ(inspect::interior(about).width, 450);
    EXPECT_EQ(inspect::interior(about).height, 350);
    EXPECT_FALSE(inspect::resizable(about));
    EXPECT_EQ(inspect::background(about), colour("#000000"));
    EXPECT_TRUE(inspect::has_icon(about));

    struct Label {
        std::string text;
        Colour foreground;
        int x;
        int y;
    };
    // Entry i is compared with control i of the window, so the order here must match the order in
    // which inspect::controls lists them. The host name at index 2 is also the label that a later
    // test presses.
    const std::vector<Label> labels = {
        {"Parvix v1.0", colour("#33FFE9"), 152, 7},
        {"By: Jorvane", colour("#FF8000"), 130, 37},
        {host(), colour("#FFF633"), 97, 67},
        {"Parvix converts from bits, to bytes,\n to kb, to mb, to gb.\n\n Enjoy your nerd-ware! "
         "\n\n(#_#)",
         colour("#52FF33"), 12, 97},
        {"\n\t  8 Bits = 1 Byte\n\t  1024 Bytes = 1 KB\n\t  1024 KB = 1 MB\n\t  1024 MB = 1 "
         "GB\n\n\t  (#_#)\n\t",
         colour("#52FF33"), 17, 197},
    };
    const std::vector<parvix::toolkit::Control*> controls = inspect::controls(about);
    // Fatal, because the loop below indexes controls by the size of labels. It leaves only this
    // function, so the caller's remaining checks still run.
    ASSERT_EQ(controls.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE("About label " + std::to_string(i + 1));
        const inspect::ControlInfo info = inspect::info(*controls[i]);
        EXPECT_EQ(info.kind, parvix::toolkit::Kind::label);
        EXPECT_EQ(info.text, labels[i].text);
        EXPECT_EQ(info.foreground, labels[i].foreground);
        EXPECT_EQ(info.background, colour("#000000"));
        EXPECT_TRUE(info.font.has_value());
        // The expectation above does not stop the test, so this guard keeps an empty optional from
        // being dereferenced.
        if (info.font) {
            EXPECT_EQ(info.font->family, "Courier");
            EXPECT_EQ(info.font->points, 14);
        }
        EXPECT_EQ(info.geometry.x, labels[i].x);
        EXPECT_EQ(info.geometry.y, labels[i].y);
        EXPECT_FALSE(info.takes_focus);
    }
    // Lines are centred: the label of several lines is as wide as its longest line needs,
    // which is wider than the one-line labels above it.
    EXPECT_GT(inspect::info(*controls[3]).geometry.width,
              inspect::info(*controls[0]).geometry.width);
    // The fourth label has five line breaks and so six lines, two of them empty. Asking for more
    // than four single heights, not six, leaves room for padding: with one-line labels 20 high, it
    // must exceed 80.
    EXPECT_GT(inspect::info(*controls[3]).geometry.height,
              4 * inspect::info(*controls[0]).geometry.height);
}

TEST_F(Gui, AboutOpensItsWindowAndTheNoticeWhichHoldsOnlyTheMainWindow) {
    run_with_main_window([] {
        parvix::toolkit::Window& root = *main_window().root;
        retype(main_window().BitsTextbox, "5");
        press_about([&] {
            const Windows windows = inspect::windows();
            // Fatal, so that windows[1] below is never read from a shorter list. The main window
            // comes first and the About window second.
            ASSERT_EQ(windows.size(), 2u);
            parvix::toolkit::Window& about = *windows[1];
            expect_about_window(about);

            EXPECT_EQ(inspect::notice_title(), "Notice About: Parvix v1.0");
            EXPECT_EQ(inspect::notice_message(), notice_message());

            EXPECT_FALSE(inspect::accepts_input(root));
            EXPECT_TRUE(inspect::accepts_input(about));
            // Clicks on the main window do nothing, nor does its close box.
            inspect::press(*main_window().clear_button);
            inspect::press(*main_window().about_button);
            inspect::close(root);
            // The kept "5" shows that Clear did nothing, and the count of two on the next line
            // shows that neither the About press nor the close took effect.
            EXPECT_EQ(text(main_window().BitsTextbox), "5");
            EXPECT_EQ(inspect::windows().size(), 2u);
            // The host name in the About window is no link.
            inspect::press(*inspect::controls(about)[2]);
            EXPECT_EQ(settled_browser_requests(0), Requests{}) << "asked before dismissal";
        });
        EXPECT_TRUE(inspect::accepts_input(root));
        // Exactly one request, so the press on the host label during the notice was not merely
        // held back until the dismissal.
        EXPECT_EQ(settled_browser_requests(1), Requests{lower(std::string(parvix::website))});
        close_all_windows();
    });
}

TEST_F(Gui, EachPressOfAboutOpensOneMoreWindowAndOneVisitAfterTheNotice) {
    run_with_main_window([] {
        const Requests site = {lower(std::string(parvix::website))};
        press_about([] {});
        EXPECT_EQ(inspect::windows().size(), 2u);
        EXPECT_EQ(settled_browser_requests(1), site);

        press_about([] { EXPECT_EQ(inspect::windows().size(), 3u); });
        EXPECT_EQ(inspect::windows().size(), 3u);
        // Requests add up over the run, so the second visit is expected beside the first. The
        // outer parentheses keep the comma in the braces from splitting the macro's arguments.
        EXPECT_EQ(settled_browser_requests(2), (Requests{site[0], site[0]}));
        EXPECT_EQ(site[0], "https://parvix.example"); // the default build setting, lower-cased
        close_all_windows();
    });
}

TEST_F(Gui, ClosingTheAboutWindowDuringItsNoticeCancelsNothing) {
    run_with_main_window([] {
        press_about([] {
            parvix::toolkit::Window* about = inspect::windows().back();
            // Closed while the notice is still up: only the main window may remain, yet the visit
            // must follow once the notice is gone.
            inspect::close(*about);
            EXPECT_EQ(inspect::windows(), Windows{main_window().root});
        });
        EXPECT_EQ(settled_browser_requests(1), Requests{lower(std::string(parvix::website))});
        close_all_windows();
    });
}

TEST_F(Gui, TheSiteLabelAsksForTheBareHostInLowerCase) {
    run_with_main_window([] {
        testing::internal::CaptureStdout();
        inspect::press(*main_window()._site_url);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Compared with host(), not the full website, so a request that carried the scheme would
        // fail here.
        EXPECT_EQ(settled_browser_requests(1), Requests{lower(host())});
        EXPECT_EQ(inspect::windows(), Windows{main_window().root});
        close_all_windows();
    });
}

TEST_F(Gui, TheProgramRunsUntilItsLastAboutWindowIsClosed) {
    bool closed_last = false;
    run_with_main_window([&] {
        press_about([] {});
        parvix::toolkit::Window* about = inspect::windows().back();
        inspect::close(*main_window().root);
        EXPECT_EQ(inspect::windows(), Windows{about});
        // Only a loop that is still running gets here.
        inspect::after(200ms, [&closed_last, about] {
            EXPECT_EQ(inspect::windows(), Windows{about});
            closed_last = true;
            inspect::close(*about);
        });
    });
    EXPECT_TRUE(closed_last) << "the loop ended with an About window open";
}

} // namespace
