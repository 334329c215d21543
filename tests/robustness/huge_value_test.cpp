// A value of ten million digits pasted into each source field in turn, through the real
// window: every field it writes, and the whole trace, must be exact, and the window must draw
// the result and close normally. The expected values come from GMP where it is built in
// (Linux), else from the decimal digit-string arithmetic of expected_conversion.
#include "tests/gui/scenario.hpp"
#include "tests/robustness/conversion_buttons.hpp"
#include "tests/robustness/expected_conversion.hpp"
#include "tests/robustness/long_session.hpp"
#include "tests/robustness/output_capture.hpp"

#ifdef PARVIX_HAVE_GMP
#include <gmp.h>
#endif

#include <algorithm>
#include <optional>
#include <random>

namespace {

using namespace scenario;
namespace inspect = toolkit::inspect;
using expected::Source;
using Texts = std::vector<std::string>;

constexpr std::size_t huge_digits = 10'000'000;

std::string random_digits(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string digits(count, '0');
    for (char& d : digits) d = static_cast<char>('0' + random() % 10);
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
// The value shifted by `bits`: multiplied by 2^bits when positive, floor-divided by 2^-bits
// when negative; as decimal text.
std::string shifted(const mpz_t value, int bits) {
    mpz_t result;
    mpz_init(result);
    if (bits >= 0) {
        mpz_mul_2exp(result, value, static_cast<mp_bitcnt_t>(bits));
    } else {
        mpz_fdiv_q_2exp(result, value, static_cast<mp_bitcnt_t>(-bits));
    }
    std::string text(mpz_sizeinbase(result, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, result);
    text.resize(text.find('\0'));
    mpz_clear(result);
    return text;
}

expected::Values values_of(Source source, bool negative, const std::string& digits) {
    mpz_t value;
    mpz_init(value);
    mpz_set_str(value, digits.c_str(), 10);
    if (negative) mpz_neg(value, value);
    const std::string source_text = expected::decimal(negative, digits).text();
    // Each value is the source times or floor-divided by a power of two: 8 = 2^3, 1024 = 2^10.
    expected::Values values;
    switch (source) {
    case Source::bits:
        values = {source_text, shifted(value, -3), shifted(value, -13), shifted(value, -23), shifted(value, -33)};
        break;
    case Source::bytes:
        values = {shifted(value, 3), source_text, shifted(value, -10), shifted(value, -20), shifted(value, -30)};
        break;
    case Source::kb:
        values = {shifted(value, 13), shifted(value, 10), source_text, shifted(value, -10), shifted(value, -20)};
        break;
    case Source::mb:
        values = {shifted(value, 23), shifted(value, 20), shifted(value, 10), source_text, shifted(value, -10)};
        break;
    }
    mpz_clear(value);
    return values;
}
#else
expected::Values values_of(Source source, bool negative, const std::string& digits) {
    return expected::values_from(source, expected::decimal(negative, digits));
}
#endif

// Where two long texts part, with a little of each around it.
std::string where_they_differ(const std::string& got, const std::string& want) {
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size())),
                      want.begin())
            .first -
        got.begin());
    const std::size_t from = at < 20 ? 0 : at - 20;
    return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at " +
           std::to_string(at) + ": \"" + got.substr(from, 40) + "\" against \"" + want.substr(from, 40) + "\"";
}

struct Huge {
    Source source;
    bool negative;
    std::string text; // as pasted
    std::string digits;
};

// Each source field gets a differently written value: plain, negative, with commas, and with
// a sign, leading zeros and blanks.
Huge huge_case(Source source) {
    const std::string digits = random_digits(huge_digits, 1 + static_cast<unsigned>(source));
    switch (source) {
    case Source::bits: return {source, false, digits, digits};
    case Source::bytes: return {source, true, "-" + digits, digits};
    case Source::kb: return {source, false, with_commas(digits), digits};
    case Source::mb: return {source, false, " +000" + digits + " ", digits};
    }
    throw std::logic_error("no such source");
}

void converts_exactly(Source source) {
    const Huge huge = huge_case(source);
    const expected::Outcome must = expected::outcome(source, values_of(source, huge.negative, huge.digits));
    Texts before = {"old bits", "old bytes", "old KB", "old MB", "old GB"};
    before[static_cast<std::size_t>(source)] = huge.text;

    run_long_session(std::chrono::minutes(2), [&] {
        const std::vector<toolkit::Control*> fields = size_fields();
        for (std::size_t i = 0; i < fields.size(); ++i) retype(fields[i], before[i]);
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
        EXPECT_TRUE(out == must.trace) << "trace: " << where_they_differ(out, must.trace);
        const Texts after = size_field_texts();
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::string& want = must.writes[i] ? *must.writes[i] : before[i];
            EXPECT_TRUE(after[i] == want) << "field " << i << ": " << where_they_differ(after[i], want);
        }
        // Drawn once with the new texts, then closed.
        inspect::after(1ms, [] { close_all_windows(); });
    });
}

TEST_F(Gui, TenMillionDigitsInTheBitsFieldConvertExactly) { converts_exactly(Source::bits); }
TEST_F(Gui, TenMillionDigitsInTheBytesFieldConvertExactly) { converts_exactly(Source::bytes); }
TEST_F(Gui, TenMillionDigitsInTheKbFieldConvertExactly) { converts_exactly(Source::kb); }
TEST_F(Gui, TenMillionDigitsInTheMbFieldConvertExactly) { converts_exactly(Source::mb); }

} // namespace
