// Every kind of text that is no whole number, in each source field in turn: the conversion
// writes nothing to standard output, one line to standard error that names its button, and
// changes no field.
#include "tests/gui/scenario.hpp"
#include "tests/robustness/conversion_buttons.hpp"
#include "tests/support/test_support.hpp"

#include <random>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
using expected::Source;
using Texts = std::vector<std::string>;
using test_support::brief;

// The label `what` goes only into the failure trace; `text` is what the source field holds when
// its button is pressed.
struct BadInput {
    const char* what;
    std::string text;
};

// The seed is fixed, so a failing run can be repeated with the same letters.
std::string letters(std::size_t count) {
    std::mt19937 random(7);
    std::string text(count, 'a');
    for (char& c : text)
        c = static_cast<char>('a' + random() % 26);
    return text;
}

TEST_F(Gui, NoNumberInAnySourceFieldChangesNothingAndGetsOneLineOfDiagnostic) {
    // Some literals are split in two because a \x escape takes in every hexadecimal digit that
    // follows: "\x07" joined to "2" would be read as one escape, \x072. "\x1b[31m5" needs no
    // split, since '[' is not such a digit.
    const std::vector<BadInput> rows = {
        {"empty", ""},
        {"blanks only", " \t  "},
        {"a lone minus", "-"},
        {"a lone plus", "+"},
        {"two signs", "+-5"},
        {"a decimal point", "1.5"},
        {"a unit after the digits", "12k"},
        {"a blank between digits", "1 2"},
        {"a hexadecimal prefix", "0x10"},
        {"an exponent", "1e3"},
        {"a control character between digits", "1\x07"
                                               "2"},
        {"a terminal escape before digits", "\x1b[31m5"},
        {"a backspace after digits", "5\x08"},
        {"a delete character", "\x7f"
                               "9"},
        {"Arabic-Indic digits", "\xD9\xA1\xD9\xA2\xD9\xA3"},
        {"full-width digits around a full-width full stop", "\uFF11\uFF0E\uFF15"},
        {"a full-width letter after full-width digits", "\uFF11\uFF12\uFF4B"},
        {"a no-break space between digits", "1\u00A0"
                                            "2"},
        {"an ideographic space between full-width digits", "\uFF11\u3000\uFF12"},
        {"the minus sign", "\u2212"
                           "5"},
        {"one comma", ","},
        {"only commas", ",,,,"},
        {"a line of a million letters", letters(1'000'000)},
    };
    const std::vector<Source> sources = {Source::bits, Source::bytes, Source::kb, Source::mb};

    run_with_main_window([&] {
        for (const Source source : sources) {
            for (const BadInput& row : rows) {
                const std::string caption(expected::caption(source));
                SCOPED_TRACE(caption + " with " + row.what);
                Texts before = {"bits", "bytes", "KB", "MB", "GB"};
                // The enumerators of Source run from 0 to 3 in the order of these texts, so the
                // source serves as the index: Source::kb replaces "KB" at 2. "GB" at 4 is never
                // replaced, as no button reads that field.
                before[static_cast<std::size_t>(source)] = row.text;
                fill_size_fields(before);

                // Capture begins after the fields are filled, so that it holds only what the press
                // writes.
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                inspect::press(*button_for(source));
                // Both captures end before a check can fail; otherwise the failure message, which
                // goes to standard output, would be captured too.
                const std::string errors = testing::internal::GetCapturedStderr();
                EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
                EXPECT_TRUE(test_support::one_diagnostic_line(errors, caption));
                const Texts after = size_field_texts();
                for (std::size_t i = 0; i < after.size(); ++i) {
                    // EXPECT_EQ would print both strings in full on failure, up to a million
                    // letters each.
                    EXPECT_TRUE(after[i] == before[i])
                        << "field " << i << ": \"" << brief(after[i]) << "\"";
                }
            }
        }
        // Stands after both loops because all 92 presses, 23 texts for each of four sources, share
        // one window.
        close_all_windows();
    });
}

} // namespace
