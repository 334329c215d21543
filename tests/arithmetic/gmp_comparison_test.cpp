// The conversion rules against GMP, on thousands of random values of up to 10^5 digits.
#include "arithmetic_testing.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "tests/support/gmp_reference.hpp"
#include "tests/support/test_support.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <string_view>

namespace parvix {
namespace {

using test_support::Mpz;

// Compares two long decimal texts, and on a difference says where, without printing both.
::testing::AssertionResult same_text(const char* what, const std::string& text,
                                     const std::string& gmp) {
    if (text == gmp) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << ", ours against GMP's: " << test_support::where_they_differ(text, gmp);
}

::testing::AssertionResult same_text(const char* what, const WholeNumber& ours,
                                     const std::string& gmp) {
    return same_text(what, ours.to_decimal(), gmp);
}

// A field text for the digits: bare, or with a sign, commas between groups of three and
// white space around, as a user might type it.
std::string as_field_text(std::mt19937_64& random, bool negative, const std::string& digits) {
    const bool decorated = testing::draw(random, 2) == 0;
    if (!decorated) return (negative ? "-" : "") + digits;
    std::string text = negative ? " -\t" : " +";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text + "\r\n";
}

TEST(ConversionRulesAgainstGmp, EveryDerivedValueMatches) {
    const std::uint64_t seed = 5'000'000'000;
    const int cases = 3000;
    std::mt19937_64 random(seed);
    for (int case_number = 0; case_number < cases; ++case_number) {
        // Lengths spread evenly over their logarithm: 1 to 10^4 digits, and for one case in
        // twenty 10^4 to 10^5 digits, which cost GMP most of the time the test takes.
        const bool long_case = testing::draw(random, 20) == 0;
        const double exponent =
            (long_case ? 4.0 : 0.0) +
            static_cast<double>(testing::draw(random, 1001)) / 1000.0 * (long_case ? 1.0 : 4.0);
        const auto length = static_cast<std::size_t>(std::pow(10.0, exponent));
        const bool negative = testing::draw(random, 2) == 0;
        std::string digits = testing::random_digits(random, length);
        if (testing::draw(random, 4) == 0) {
            // Land next to a multiple of 2^33, where rounding down changes most.
            Mpz near(digits); // (digits + 1) × 2^33 - 1, + 0 or + 1 or + 2
            mpz_add_ui(near.get(), near.get(), 1);
            mpz_mul_2exp(near.get(), near.get(), 33);
            mpz_sub_ui(near.get(), near.get(), 1);
            mpz_add_ui(near.get(), near.get(), testing::draw(random, 3));
            digits = near.text();
        }
        const std::string text = as_field_text(random, negative, digits);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(case_number) +
                     ", " + std::to_string(digits.size()) + " digits, field text begins " +
                     text.substr(0, 30));

        Mpz x(digits);
        if (negative) mpz_neg(x.get(), x.get());
        const std::string gmp_text = x.text();
        const WholeNumber ours = parse_field_number(text);
        ASSERT_TRUE(same_text("value", ours, gmp_text));

        // Every value a rule derives is x scaled by a power of two; GMP's text for each,
        // computed once, since several rules share it.
        std::map<int, std::string> gmp;
        for (const int shift : {-33, -30, -23, -20, -13, -10, -3, 3, 10, 13, 20, 23}) {
            gmp[shift] = test_support::scaled_text(x, shift);
        }

        const UnitTexts bits = texts_from(SourceUnit::bits, ours);
        EXPECT_TRUE(same_text("bits: bytes", bits.bytes, gmp[-3]));
        EXPECT_TRUE(same_text("bits: KB", bits.kb, gmp[-13]));
        EXPECT_TRUE(same_text("bits: MB", bits.mb, gmp[-23]));
        EXPECT_TRUE(same_text("bits: GB", bits.gb, gmp[-33]));
        // The same from the field's text, which digits alone have read in the same walk.
        const UnitTexts field = field_texts(conversion_rule(SourceUnit::bits), text);
        EXPECT_TRUE(same_text("field: bits", field.bits, gmp_text));
        EXPECT_TRUE(same_text("field: bytes", field.bytes, gmp[-3]));
        EXPECT_TRUE(same_text("field: KB", field.kb, gmp[-13]));
        EXPECT_TRUE(same_text("field: MB", field.mb, gmp[-23]));
        EXPECT_TRUE(same_text("field: GB", field.gb, gmp[-33]));

        const UnitTexts bytes = texts_from(SourceUnit::bytes, ours);
        EXPECT_TRUE(same_text("bytes: bits", bytes.bits, gmp[3]));
        EXPECT_TRUE(same_text("bytes: KB", bytes.kb, gmp[-10]));
        EXPECT_TRUE(same_text("bytes: MB", bytes.mb, gmp[-20]));
        EXPECT_TRUE(same_text("bytes: GB", bytes.gb, gmp[-30]));

        const UnitTexts kb = texts_from(SourceUnit::kb, ours);
        EXPECT_TRUE(same_text("KB: bytes", kb.bytes, gmp[10]));
        EXPECT_TRUE(same_text("KB: bits", kb.bits, gmp[13]));
        EXPECT_TRUE(same_text("KB: KB", kb.kb, gmp_text));
        EXPECT_TRUE(same_text("KB: MB", kb.mb, gmp[-10]));
        EXPECT_TRUE(same_text("KB: GB", kb.gb, gmp[-20]));

        const UnitTexts mb = texts_from(SourceUnit::mb, ours);
        EXPECT_TRUE(same_text("MB: KB", mb.kb, gmp[10]));
        EXPECT_TRUE(same_text("MB: bytes", mb.bytes, gmp[20]));
        EXPECT_TRUE(same_text("MB: GB", mb.gb, gmp[-10]));
        EXPECT_TRUE(same_text("MB: bits", mb.bits, gmp[23]));
        if (HasFailure()) break; // one case is enough to chase; the seed brings it back
    }
}

// The roundings other than floor, the remainder and the powers of ten, on random values and on
// exact multiples of the powers.
TEST(WholeNumberAgainstGmp, OtherRoundingsAndPowersOfTen) {
    const std::uint64_t seed = 7'000'000'000;
    const int cases = 2000;
    std::mt19937_64 random(seed);
    for (int case_number = 0; case_number < cases; ++case_number) {
        const auto length = static_cast<std::size_t>(
            std::pow(10.0, static_cast<double>(testing::draw(random, 1001)) / 250.0));
        const bool negative = testing::draw(random, 2) == 0;
        const std::string digits = testing::random_digits(random, length);
        // Divisors of every size, powers of two and of ten among them.
        const std::uint32_t divisors[] = {
            1, 8, 1000, 1024, 1u << 31, 1220703125u, static_cast<std::uint32_t>(random() | 1u)};
        const auto divisor = divisors[testing::draw(random, std::size(divisors))];
        const auto exponent = static_cast<std::size_t>(testing::draw(random, length + 20));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(case_number) +
                     ", divisor " + std::to_string(divisor) + ", 10^" + std::to_string(exponent) +
                     ", " + std::to_string(length) + " digits");

        Mpz x(digits);
        if (negative) mpz_neg(x.get(), x.get());
        const WholeNumber ours = testing::whole(x.text());
        Mpz result, power;
        mpz_ui_pow_ui(power.get(), 10, exponent);

        mpz_cdiv_q_ui(result.get(), x.get(), divisor);
        EXPECT_TRUE(same_text("ceil_div", ours.ceil_div(divisor), result.text()));
        EXPECT_EQ(ours.floor_mod(divisor), mpz_fdiv_ui(x.get(), divisor));
        mpz_mul(result.get(), x.get(), power.get());
        EXPECT_TRUE(same_text("times_pow10", ours.times_pow10(exponent), result.text()));
        mpz_fdiv_q(result.get(), x.get(), power.get());
        EXPECT_TRUE(same_text("floor_div_pow10", ours.floor_div_pow10(exponent), result.text()));
        mpz_cdiv_q(result.get(), x.get(), power.get());
        EXPECT_TRUE(same_text("ceil_div_pow10", ours.ceil_div_pow10(exponent), result.text()));
        EXPECT_EQ(ours.divisible_by_pow10(exponent), mpz_divisible_p(x.get(), power.get()) != 0);

        // Floor divisions in a row, in one walk: by powers of two (the window's units) and with
        // the drawn divisor last.
        const std::uint32_t chain[] = {8, 1024, 1024, divisor};
        WholeNumber quotients[std::size(chain)];
        ours.floor_div_chain(chain, quotients);
        mpz_set(result.get(), x.get());
        for (std::size_t stage = 0; stage < std::size(chain); ++stage) {
            mpz_fdiv_q_ui(result.get(), result.get(), chain[stage]);
            EXPECT_TRUE(same_text("floor_div_chain", quotients[stage], result.text())) << stage;
        }
        // The same chain written straight to text in one walk, against the quotients above.
        std::string texts[std::size(chain) + 1];
        ours.floor_div_chain_texts(chain, texts);
        EXPECT_TRUE(same_text("floor_div_chain_texts", texts[0], x.text()));
        for (std::size_t stage = 0; stage < std::size(chain); ++stage) {
            EXPECT_TRUE(
                same_text("floor_div_chain_texts", texts[stage + 1], quotients[stage].to_decimal()))
                << stage;
        }

        // A multiple of the power: the quotient is exact and the test of exactness says so.
        const WholeNumber multiple = ours.times_pow10(exponent);
        EXPECT_TRUE(multiple.divisible_by_pow10(exponent));
        EXPECT_EQ(multiple.floor_div_pow10(exponent), ours);
        EXPECT_EQ(multiple.ceil_div_pow10(exponent), ours);
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace parvix
