// Bytes pasted into an entry field from the clipboard through the toolkit's own paste path: the
// field takes well-formed text up to the first NUL; on Linux, where the clipboard offers
// UTF-8, each stray byte is replaced by U+FFFD. A Windows clipboard holds UTF-16, in which no
// stray byte can be offered.
#include "tests/gui/scenario.hpp"

#include <string>

namespace {

using namespace scenario;

const std::string replacement = "\xEF\xBF\xBD";

TEST_F(Gui, APasteInsertsOnlyWellFormedTextUpToTheFirstNul) {
    struct Case {
        const char* what;
        std::string pasted;
        std::string field; // what the field holds afterwards
    };
    const std::vector<Case> cases = {
        // well-formed
        {"digits", "1,024", "1,024"},
        {"text beyond ASCII", "8 \xC2\xB5s \xE2\x9C\x93 \xF0\x9F\x98\x80",
         "8 \xC2\xB5s \xE2\x9C\x93 \xF0\x9F\x98\x80"},
#ifdef PARVIX_TOOLKIT_FLTK
        {"trailing blanks, which FLTK drops", "12  ", "12"},
#else
        {"trailing blanks", "12  ", "12  "},
#endif
        // up to the first NUL
        {"a NUL inside",
         std::string("12\0"
                     "34",
                     5),
         "12"},
        {"a NUL first",
         std::string("\0"
                     "12",
                     3),
         ""},
#ifndef _WIN32
        // stray bytes replaced, one each
        {"FF FE", "\xFF\xFE", replacement + replacement},
        {"FF FE among text", "12\xFF\xFEx", "12" + replacement + replacement + "x"},
        {"a lone continuation byte",
         "1\x80"
         "2",
         "1" + replacement + "2"},
        {"a character cut short at the end", "ab\xE2\x9C", "ab" + replacement + replacement},
        {"an overlong slash", "\xC0\xAF", replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         replacement + replacement + replacement + replacement},
#endif
    };
    run_with_main_window([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            parvix::toolkit::empty(*main_window().BitsTextbox);
            parvix::toolkit::inspect::paste(*main_window().BitsTextbox, c.pasted);
            EXPECT_EQ(text(main_window().BitsTextbox), c.field);
        }
        close_all_windows();
    });
}

} // namespace
