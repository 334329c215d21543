// A value of ten million digits pasted into each source field in turn, through the real
// window: every field it writes, and the whole trace, must be exact, and the window must draw
// the result and close normally. The expected values come from GMP where it is built in
// (Linux), else from the decimal digit-string arithmetic of expected_conversion.
#include "tests/gui/scenario.hpp"
#include "tests/robustness/conversion_buttons.hpp"
#include "tests/robustness/expected_conversion.hpp"
#include "tests/robustness/output_capture.hpp"
#include "tests/support/test_support.hpp"

#ifdef PARVIX_HAVE_GMP
#include "tests/support/gmp_reference.hpp"
#endif

#include <random>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;
using expected::Source;
using Texts = std::vector<std::string>;

constexpr std::size_t huge_digits = 10'000'000;

std::string random_digits(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string digits(count, '0');
    for (char& d : digits)
        d = static_cast<char>('0' + random() % 10);
    digits.front() = '7';
    return digits;
}

std::string with_commas(const std::string& digits) {
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

#ifdef PARVIX_HAVE_GMP
expected::Values values_of(Source source, bool negative, const std::string& digits) {
    test_support::Mpz value(digits);
    if (negative) mpz_neg(value.get(), value.get());
    const std::string source_text = value.text();
    // Each value is the source times or floor-divided by a power of two: 8 = 2^3, 1024 = 2^10.
    auto scaled = [&value](int shift) { return test_support::scaled_text(value, shift); };
    switch (source) {
    case Source::bits:
        return {source_text, scaled(-3), scaled(-13), scaled(-23), scaled(-33)};
    case Source::bytes:
        return {scaled(3), source_text, scaled(-10), scaled(-20), scaled(-30)};
    case Source::kb:
        return {scaled(13), scaled(10), source_text, scaled(-10), scaled(-20)};
    case Source::mb:
        return {scaled(23), scaled(20), scaled(10), source_text, scaled(-10)};
    }
    throw std::logic_error("no such source");
}
#else
expected::Values values_of(Source source, bool negative, const std::string& digits) {
    return expected::values_from(source, expected::decimal(negative, digits));
}
#endif

struct Huge {
    bool negative;
    std::string text; // as pasted
    std::string digits;
};

// Each source field gets a differently written value: plain, negative, with commas, and with
// a sign, leading zeros and blanks.
Huge huge_case(Source source) {
    const std::string digits = random_digits(huge_digits, 1 + static_cast<unsigned>(source));
    switch (source) {
    case Source::bits:
        return {false, digits, digits};
    case Source::bytes:
        return {true, "-" + digits, digits};
    case Source::kb:
        return {false, with_commas(digits), digits};
    case Source::mb:
        return {false, " +000" + digits + " ", digits};
    }
    throw std::logic_error("no such source");
}

class TenMillionDigits : public Gui, public testing::WithParamInterface<Source> {};

TEST_P(TenMillionDigits, ConvertExactly) {
    const Source source = GetParam();
    const Huge huge = huge_case(source);
    const expected::Outcome must =
        expected::outcome(source, values_of(source, huge.negative, huge.digits));
    Texts before = {"old bits", "old bytes", "old KB", "old MB", "old GB"};
    before[static_cast<std::size_t>(source)] = huge.text;

    run_with_main_window(
        [&] {
            fill_size_fields(before);
            std::string out;
            std::string errors;
            {
                OutputCapture captured_out(stdout);
                OutputCapture captured_errors(stderr);
                inspect::press(*button_for(source));
                out = captured_out.take();
                errors = captured_errors.take();
            }
            EXPECT_EQ(errors, "");
            EXPECT_TRUE(out == must.trace)
                << "trace: " << test_support::where_they_differ(out, must.trace);
            const Texts after = size_field_texts();
            for (std::size_t i = 0; i < after.size(); ++i) {
                const std::string& want = must.writes[i] ? *must.writes[i] : before[i];
                EXPECT_TRUE(after[i] == want)
                    << "field " << i << ": " << test_support::where_they_differ(after[i], want);
            }
            // Drawn once with the new texts, then closed.
            inspect::after(1ms, [] { close_all_windows(); });
        },
        std::chrono::minutes(2));
}

// The test's name ends with the source field's unit, the first word of its button's caption.
std::string unit_of(const testing::TestParamInfo<Source>& info) {
    const std::string_view caption = expected::caption(info.param);
    return std::string(caption.substr(0, caption.find(' ')));
}

INSTANTIATE_TEST_SUITE_P(InEachSourceField, TenMillionDigits,
                         testing::Values(Source::bits, Source::bytes, Source::kb, Source::mb),
                         unit_of);

} // namespace
