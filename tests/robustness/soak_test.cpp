// A long session with the real main window: ten thousand commands chosen at random, with valid,
// negative, malformed and 10^5-digit texts typed into the source fields, "Clear" and
// "Convert" among them. After every command the five fields, standard output, standard error
// and the test log are checked against what the command must do, worked out apart from the
// program; the window is redrawn between batches of commands; at the end it must still answer.
// Under the sanitizers, any memory error or leak along the way fails the test as well.
#include "tests/gui/scenario.hpp"
#include "tests/robustness/conversion_buttons.hpp"
#include "tests/robustness/expected_conversion.hpp"
#include "tests/robustness/output_capture.hpp"
#include "tests/support/test_support.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
namespace fs = std::filesystem;
using expected::Source;
using Texts = std::vector<std::string>;
using test_support::brief;

constexpr int commands = 10'000;
constexpr int batch = 100; // commands between two turns of the event loop
constexpr std::size_t huge_digits = 100'000;

class Soak {
public:
    explicit Soak(unsigned seed) : random_(seed) {}

    // Runs one batch, then lets the loop turn (and redraw) before the next.
    void run_batch(int first) {
        if (first == 0) start_capture();
        const int end = std::min(first + batch, commands);
        for (int i = first; i < end && !problem_; ++i) {
            one_command();
            if (problem_)
                *problem_ = "command " + std::to_string(i) + ", " + last_ + ": " + *problem_;
        }
        if (problem_) {
            stop_capture();
            ADD_FAILURE() << *problem_;
            close_all_windows();
        } else if (end < commands) {
            inspect::after(1ms, [this, end] { run_batch(end); });
        } else {
            stop_capture();
            finish();
        }
    }

private:
    enum class Kind { valid, negative, malformed, huge, clear, convert };

    Kind pick_kind() {
        // Out of a hundred: most are conversions, a few use a 10^5-digit value.
        const int roll = std::uniform_int_distribution<int>(0, 99)(random_);
        if (roll < 35) return Kind::valid;
        if (roll < 55) return Kind::negative;
        if (roll < 80) return Kind::malformed;
        if (roll < 82) return Kind::huge;
        if (roll < 92) return Kind::clear;
        return Kind::convert;
    }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

    std::string digits(std::size_t count) {
        std::string text(count, '0');
        for (char& d : text)
            d = static_cast<char>('0' + below(10));
        return text;
    }

    // A field text for `digits` as a user might type it: blanks, a sign, leading zeros and
    // commas anywhere.
    std::string typed(bool negative, const std::string& number) {
        static const std::array<std::string, 4> blanks = {"", " ", "\t", "  "};
        std::string text = blanks[static_cast<std::size_t>(below(4))];
        if (negative) {
            text += below(2) == 0 ? "-" : "- ";
        } else if (below(4) == 0) {
            text += "+";
        }
        if (below(4) == 0) text += std::string(static_cast<std::size_t>(below(3) + 1), '0');
        for (const char d : number) {
            if (below(8) == 0) text += ',';
            text += d;
        }
        return text + blanks[static_cast<std::size_t>(below(4))];
    }

    // Text that is no whole number: a few whole texts, or a valid one with a character in it
    // that no field text may hold.
    std::string malformed() {
        static const std::array<std::string, 9> whole = {"",    " ",   ",,,", "-",  "+",
                                                         "+-5", "--5", "5-",  "1 2"};
        static const std::array<std::string, 10> foreign = {
            "k",
            ".",
            "x",
            "e",
            "_",
            "\x01",
            "\x7f",
            "\xE2\x80\xAF" /* narrow no-break space */,
            "\xEF\xBC\x8E" /* full-width full stop */,
            "\xD9\xA1" /* Arabic-Indic 1 */};
        if (below(4) == 0)
            return whole[static_cast<std::size_t>(below(static_cast<int>(whole.size())))];
        std::string text = typed(below(2) == 0, digits(static_cast<std::size_t>(below(12) + 1)));
        const auto at = static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
        return text.insert(
            at, foreign[static_cast<std::size_t>(below(static_cast<int>(foreign.size())))]);
    }

    void one_command() {
        const Kind kind = pick_kind();
        if (kind == Kind::clear) return clear();
        if (kind == Kind::convert) return convert();

        const auto source = static_cast<Source>(below(4));
        if (kind == Kind::malformed) return conversion(source, malformed(), std::nullopt);
        const bool negative = kind == Kind::negative || (kind == Kind::huge && below(2) == 0);
        const std::string number = kind == Kind::huge
                                       ? digits(huge_digits)
                                       : digits(static_cast<std::size_t>(below(30) + 1));
        conversion(source, typed(negative, number), expected::decimal(negative, number));
    }

    void conversion(Source source, const std::string& text,
                    const std::optional<expected::Decimal>& value) {
        last_ = std::string(expected::caption(source)) + " with \"" + brief(text) + "\"";
        parvix::toolkit::Control* field = size_fields()[static_cast<std::size_t>(source)];
        retype(field, text);
        shown_[static_cast<std::size_t>(source)] = text;
        inspect::press(*button_for(source));
        const std::string out = stdout_->take();
        const std::string errors = stderr_->take();
        if (value) {
            const expected::Outcome must =
                expected::outcome(source, expected::values_from(source, *value));
            for (std::size_t i = 0; i < shown_.size(); ++i) {
                if (must.writes[i]) shown_[i] = *must.writes[i];
            }
            if (out != must.trace)
                return fail("trace: " + test_support::where_they_differ(out, must.trace));
            if (!errors.empty()) return fail("standard error: " + errors);
        } else {
            if (!out.empty()) return fail("standard output: " + brief(out));
            const auto diagnostic =
                test_support::one_diagnostic_line(errors, expected::caption(source));
            if (!diagnostic) return fail(diagnostic.message());
        }
        check_fields();
    }

    void clear() {
        last_ = "Clear";
        inspect::press(*main_window().clear_button);
        shown_ = Texts(5, "");
        check_quiet();
        check_fields();
    }

    void convert() {
        last_ = "Convert";
        fs::remove(harness::log_file());
        inspect::press(*main_window().btn);
        check_quiet();
        const std::string log = test_support::read_file(harness::log_file());
        if (log != "It worked! HFS! " + shown_[0])
            return fail("the test log holds \"" + brief(log) + "\"");
        check_fields();
    }

    void check_quiet() {
        const std::string out = stdout_->take();
        const std::string errors = stderr_->take();
        if (!out.empty() || !errors.empty())
            fail("output \"" + brief(out) + "\", errors \"" + errors + "\"");
    }

    void check_fields() {
        const Texts now = size_field_texts();
        for (std::size_t i = 0; i < now.size() && !problem_; ++i) {
            if (now[i] != shown_[i]) {
                fail("field " + std::to_string(i) + " holds \"" + brief(now[i]) +
                     "\", expected \"" + brief(shown_[i]) + "\"");
            }
        }
    }

    // The first problem ends the run; gtest reports it once the output is no longer captured.
    void fail(const std::string& what) {
        if (!problem_) problem_ = what;
    }

    void start_capture() {
        stdout_.emplace(stdout);
        stderr_.emplace(stderr);
    }

    void stop_capture() {
        stdout_.reset();
        stderr_.reset();
    }

    // The window still answers: a conversion with a known result, then the close box.
    void finish() {
        EXPECT_TRUE(inspect::accepts_input(*main_window().root));
        empty_fields();
        retype(main_window().BitsTextbox, "8,589,934,592");
        testing::internal::CaptureStdout();
        inspect::press(*main_window().bitstobytes_button);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(size_field_texts(), (Texts{"8589934592", "1073741824", "1048576", "", ""}));
        close_all_windows();
    }

    void empty_fields() {
        for (parvix::toolkit::Control* field : size_fields())
            parvix::toolkit::empty(*field);
    }

    std::mt19937 random_;
    std::optional<OutputCapture> stdout_;
    std::optional<OutputCapture> stderr_;
    std::optional<std::string> problem_;
    Texts shown_ = Texts(5, "");
    std::string last_;
};

TEST_F(Gui, TenThousandCommandsLeaveTheWindowRightAndAnswering) {
    constexpr unsigned seed = 20190716;
    SCOPED_TRACE("random seed " + std::to_string(seed));
    Soak soak(seed);
    // Ten seconds or so, but minutes under the sanitizers or Wine on a busy machine.
    run_with_main_window([&soak] { soak.run_batch(0); }, std::chrono::minutes(5));
}

} // namespace
