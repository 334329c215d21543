// The whole-number type on its own: decimal text in and out, multiplication and floor
// division by small words, the other roundings and powers of ten.
#include "arithmetic_testing.hpp"
#include "convert/whole_number.hpp"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvix {
namespace {

using testing::canonical;
using testing::whole;

// The decimal text of -x, for the mirrored cases: ceil(x / d) is -floor(-x / d).
std::string negated(std::string_view decimal) {
    // Zero is its own mirror. Without this case the result would be "-0", a text that to_decimal
    // does not give for zero.
    if (decimal == "0") return "0";
    // Negating twice gives back the same text: "-9" becomes "9" and then "-9" again. front() needs
    // a non-empty text, which the rows of this file supply.
    if (decimal.front() == '-') return std::string(decimal.substr(1));
    return "-" + std::string(decimal);
}

TEST(WholeNumberText, ReadsDigitsAndPrintsTheirCanonicalText) {
    struct Row {
        std::string_view digits;
        bool negative;
        std::string_view text;
    };
    // A limb holds nine decimal digits, so the rows sit around that edge: 999999999 fills one
    // limb, 1000000000 needs two, and 10^18 needs three with the lower two zero. The sign is a
    // flag beside the digits, not part of them.
    const Row rows[] = {
        {"0", false, "0"},
        {"0", true, "0"}, // zero carries no sign
        {"000000000000000000000", true, "0"},
        {"7", false, "7"},
        {"007", true, "-7"},
        {"999999999", false, "999999999"},                     // one full limb
        {"1000000000", false, "1000000000"},                   // the second limb begins
        {"1000000000000000000", true, "-1000000000000000000"}, // two zero limbs below
        {"000000000000000000001", false, "1"},
        {"100000000000000000000000000001", false, "100000000000000000000000000001"},
        {"123456789012345678901234567890", true, "-123456789012345678901234567890"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.negative ? "-" : "+") + std::string(row.digits));
        const auto number = WholeNumber::from_decimal(row.digits, row.negative);
        // A plain EXPECT with a continue lets the later rows still run, while the empty optional
        // is not dereferenced.
        EXPECT_TRUE(number.has_value());
        if (!number) continue;
        EXPECT_EQ(number->to_decimal(), row.text);
        // The expected sign comes from the canonical text and not from row.negative, because the
        // rows of zeros set the flag and must still come out non-negative.
        EXPECT_EQ(number->is_negative(), row.text.front() == '-');
        EXPECT_EQ(number->is_zero(), row.text == "0");
        EXPECT_EQ(*number, whole(row.text)); // leading zeros leave no trace in the value
    }
    EXPECT_EQ(WholeNumber{}.to_decimal(), "0");
}

TEST(WholeNumberText, RefusesAnythingButDigits) {
    // The row with a NUL gives its length, since a view made from the bare literal would stop at
    // the NUL and hold the valid text "1". Its literal is split so that the 2 is not read as part
    // of the octal escape.
    const std::string_view rows[] = {
        "",
        "-1",
        "+1",
        " 1",
        "1 ",
        "1,000",
        "1.0",
        "1e3",
        std::string_view("1\0"
                         "2",
                         3),
        "\xD9\xA1",     // ARABIC-INDIC DIGIT ONE
        "\xEF\xBC\x91", // FULLWIDTH DIGIT ONE
        "1\x80",
    };
    for (const std::string_view digits : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(digits)));
        // Both values of the flag are tried, so a refusal cannot depend on the sign. "-1" is
        // refused even when the flag is set: a sign character does not belong in the digits.
        EXPECT_FALSE(WholeNumber::from_decimal(digits, false).has_value());
        EXPECT_FALSE(WholeNumber::from_decimal(digits, true).has_value());
    }
}

TEST(WholeNumberArithmetic, MultipliesAndDividesRoundingDown) {
    enum class Op { times, floor_div };
    struct Row {
        std::string_view number;
        Op op;
        std::uint32_t word;
        std::string_view result;
    };
    // Two rows traced: 999999999 * 1024 is 1023 * 10^9 + 999998976, so 1023 is carried into a new
    // limb. -7999999999999999993 / 8 is -999999999999999999.125, which rounds down to -10^18 and
    // so changes the digits of both lower limbs.
    const Row rows[] = {
        {"0", Op::times, 1024, "0"},
        {"-5", Op::times, 0, "0"},
        {"-3", Op::times, 8, "-24"},
        {"999999999", Op::times, 1024, "1023999998976"}, // carry into a new limb
        {"999999999999999999", Op::times, 1024, "1023999999999999998976"},
        {"-1000000000000000000000000000000000007", Op::times, 8,
         "-8000000000000000000000000000000000056"},
        {"4294967295999999999", Op::times, 4294967295u, "18446744069414584315705032705"},
        {"0", Op::floor_div, 8, "0"},
        {"1", Op::floor_div, 8, "0"},
        {"7", Op::floor_div, 8, "0"},
        {"8", Op::floor_div, 8, "1"},
        {"9", Op::floor_div, 8, "1"},
        {"-1", Op::floor_div, 8, "-1"},
        {"-8", Op::floor_div, 8, "-1"},
        {"-9", Op::floor_div, 8, "-2"},
        {"1023", Op::floor_div, 1024, "0"},
        {"-1", Op::floor_div, 1024, "-1"},
        {"-1024", Op::floor_div, 1024, "-1"},
        {"-1025", Op::floor_div, 1024, "-2"},
        {"-1000000000", Op::floor_div, 8, "-125000000"},
        {"-1000000001", Op::floor_div, 8, "-125000001"},
        // Rounding down carries through two full limbs of nines.
        {"-7999999999999999993", Op::floor_div, 8, "-1000000000000000000"},
        {"-999999999999999999", Op::floor_div, 1024, "-976562500000000"},
        {"1000000000000000000000000000000", Op::floor_div, 1073741824, "931322574615478515625"},
        // Divisors that are not powers of two take the general path.
        {"-10", Op::floor_div, 3, "-4"},
        {"100000000000000000000", Op::floor_div, 7, "14285714285714285714"},
        {"-100000000000000000000", Op::floor_div, 7, "-14285714285714285715"},
        {"1000000000000000000000000001", Op::floor_div, 1000, "1000000000000000000000000"},
        {"-123456789123456789", Op::floor_div, 1, "-123456789123456789"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.number) + " op " + std::to_string(static_cast<int>(row.op)) +
                     " " + std::to_string(row.word));
        const WholeNumber number = whole(row.number);
        const WholeNumber result =
            row.op == Op::times ? number.times(row.word) : number.floor_div(row.word);
        EXPECT_EQ(result.to_decimal(), row.result);
        EXPECT_EQ(result, whole(row.result)); // normalised: equal to the value read afresh
        // The row -9 / 8 = -2 also serves as the check that 9 / 8 rounded up is 2, so ceil_div
        // needs no table of its own.
        if (row.op == Op::floor_div) {
            // Rounding up, toward positive infinity, is the mirror: ceil(-x / d) = -floor(x / d).
            const WholeNumber up = whole(negated(row.number)).ceil_div(row.word);
            EXPECT_EQ(up.to_decimal(), negated(row.result));
            EXPECT_EQ(up, whole(negated(row.result)));
            // The same division written straight to text, beside the number's own text.
            std::string texts[2];
            // The chain writes the number itself first and then one quotient per divisor, so one
            // divisor fills two texts. The span views row.word in place.
            number.floor_div_chain_texts(std::span(&row.word, 1), texts);
            EXPECT_EQ(texts[0], row.number);
            EXPECT_EQ(texts[1], row.result);
        }
    }
    EXPECT_THROW((void)whole("12").floor_div(0), std::domain_error);
    // Two divisors need three texts. The zero stands last, so the call must throw even though its
    // first divisor, 8, is valid.
    std::string texts[3];
    const std::uint32_t zero_last[] = {8, 0};
    EXPECT_THROW(whole("12").floor_div_chain_texts(zero_last, texts), std::domain_error);
    // This call has two things wrong with it, a text too few and a zero divisor, and the expected
    // exception fixes that the size of the output is reported first.
    EXPECT_THROW(whole("12").floor_div_chain_texts(zero_last, std::span(texts, 2)),
                 std::invalid_argument);
}

TEST(WholeNumberArithmetic, PowersOfTenRemaindersAndAppendedText) {
    struct Row {
        std::string_view number;
        std::size_t exponent;
        std::string_view times, floor_div; // by 10^exponent; ceil_div is floor_div's mirror
        bool divisible;
        std::uint32_t floor_mod_1024;
    };
    // The remainder takes the sign of the divisor, so it stays in 0 .. 1023 for negative numbers:
    // 12345 is 12 * 1024 + 57, hence 57 for 12345 and 1024 - 57 = 967 for -12345. Rounding down
    // shows in the same rows: -123.45 becomes -124.
    const Row rows[] = {
        {"0", 5, "0", "0", true, 0},
        {"12345", 0, "12345", "12345", true, 57},
        {"12345", 2, "1234500", "123", false, 57},
        {"-12345", 2, "-1234500", "-124", false, 967},
        {"-12300", 2, "-1230000", "-123", true, 1012},
        // Exponents on and across limb edges, and beyond the number's digits.
        {"1000000000", 9, "1000000000000000000", "1", true, 512},
        {"-1000000000000000001", 9, "-1000000000000000001000000000", "-1000000001", false,
         1023}, // 10^18 is a multiple of 2^18
        {"1000000000000000001", 9, "1000000000000000001000000000", "1000000000", false, 1},
        {"999999999999999999", 10, "9999999999999999990000000000", "99999999", false, 1023},
        {"-999999999999999999", 10, "-9999999999999999990000000000", "-100000000", false, 1},
        {"7", 30, "7000000000000000000000000000000", "0", false, 7},
        {"-7", 30, "-7000000000000000000000000000000", "-1", false, 1017},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.number) + " and 10^" + std::to_string(row.exponent));
        const WholeNumber number = whole(row.number);
        EXPECT_EQ(number.times_pow10(row.exponent), whole(row.times));
        EXPECT_EQ(number.floor_div_pow10(row.exponent), whole(row.floor_div));
        EXPECT_EQ(whole(negated(row.number)).ceil_div_pow10(row.exponent),
                  whole(negated(row.floor_div)));
        EXPECT_EQ(number.divisible_by_pow10(row.exponent), row.divisible);
        EXPECT_EQ(number.floor_mod(1024), row.floor_mod_1024);
        // The text starts with a character of its own, so an append that overwrote or cleared it
        // would show.
        std::string appended = "x";
        number.append_decimal(appended);
        EXPECT_EQ(appended, "x" + number.to_decimal());
    }
}

TEST(WholeNumberText, WritesItsTextInPiecesThatAWriterMayTakeAway) {
    // With the 4099 digits added below, the text has 4101 characters, just over the largest piece
    // size of 4096. The added digits step by 7 modulo 10 and so run through all ten digits, which
    // makes a lost or swapped piece visible.
    std::string long_text = "-9";
    for (int i = 0; i < 4099; ++i)
        long_text += static_cast<char>('0' + i * 7 % 10);
    const std::string texts[] = {
        "0", "7", "-12345678", "123456789", "-100000000000000000", long_text, long_text.substr(1)};
    for (const std::string& text : texts) {
        for (const std::size_t piece_size :
             {std::size_t{1}, std::size_t{8}, std::size_t{20}, std::size_t{4096}}) {
            SCOPED_TRACE(text.substr(0, 20) + " in pieces of " + std::to_string(piece_size));
            std::string out = "x";
            std::string sent;
            // The callback takes the text gathered so far and empties the string, so what is left
            // in `out` after the call is the tail that was not handed over. The "x" put there
            // beforehand must come out in front of the number.
            whole(text).append_decimal_in_pieces(out, piece_size, [&](std::string& piece) {
                // Pieces may exceed a very small limit: for sizes 1 and 8 the bound is 10
                // characters, and for 20 and 4096 it is the size itself.
                EXPECT_LE(piece.size(), std::max<std::size_t>(piece_size, 10));
                sent += piece;
                piece.clear();
            });
            EXPECT_EQ(sent + out, "x" + text);
        }
    }
}

// Returns `decimal` + `small`, worked out digit by digit on the text; 0 <= small <= 9.
std::string plus_small(const std::string& decimal, unsigned small) {
    const bool negative = decimal.front() == '-';
    std::string digits = negative ? decimal.substr(1) : decimal;
    // Away from zero the addition carries from the last digit: "999" + 1 turns into "000" with a
    // carry of 1 left over, which is then put in front to give "1000".
    if (!negative) {
        unsigned carry = small;
        for (auto d = digits.rbegin(); d != digits.rend() && carry != 0; ++d) {
            const unsigned sum = static_cast<unsigned>(*d - '0') + carry;
            *d = static_cast<char>('0' + sum % 10);
            carry = sum / 10;
        }
        if (carry != 0) digits.insert(digits.begin(), static_cast<char>('0' + carry));
        return digits;
    }
    // Here the sum reaches or passes zero and loses its minus: "-8" + 8 is "0" and "-5" + 7 is
    // "2". A magnitude of two or more digits is at least 10 and cannot be used up by `small`,
    // given a text without leading zeros.
    if (digits.size() == 1 && static_cast<unsigned>(digits[0] - '0') <= small) {
        return std::to_string(small - static_cast<unsigned>(digits[0] - '0'));
    }
    unsigned borrow = small; // |decimal| > small: take small from the magnitude
    for (auto d = digits.rbegin(); d != digits.rend() && borrow != 0; ++d) {
        // The difference is worked out as a signed number, since its being negative is what sets
        // the next borrow. The first borrow may be as large as 9, later ones are 1 or 0.
        const int value = (*d - '0') - static_cast<int>(borrow);
        *d = static_cast<char>('0' + (value + 10) % 10);
        borrow = value < 0 ? 1u : 0u;
    }
    // The subtraction can leave a zero in front, as "-16" + 7 leaves the digits "09", so the text
    // is made canonical before it is compared.
    return canonical(true, digits);
}

TEST(WholeNumberArithmetic, HoldsItsLawsOverManyValues) {
    const std::uint64_t seed = 20240602;
    std::mt19937_64 random(seed);
    for (int case_number = 0; case_number < 2000; ++case_number) {
        const bool negative = testing::draw(random, 2) == 0;
        const std::string digits = testing::random_digits(random, 1 + testing::draw(random, 120));
        // The expected text is built from the digits alone, without WholeNumber, so reading and
        // printing are checked against something independent.
        const std::string text = canonical(negative, digits);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(case_number) +
                     ": " + text);
        const WholeNumber x = *WholeNumber::from_decimal(digits, negative);

        // The remaining laws compare values and texts of x, so they would mean little if x were
        // misread; this one check therefore ends the test.
        ASSERT_EQ(x.to_decimal(), text);
        EXPECT_EQ(x.times(1024).floor_div(1024), x);
        EXPECT_EQ(x.times(8).floor_div(8), x);

        // x = q * 8 + r for exactly one r in 0 .. 7.
        const std::string eight_q = x.floor_div(8).times(8).to_decimal();
        // Counting the remainders that fit pins the quotient down. For x = -9 the floor is -2, and
        // -16 + 7 = -9 fits r = 7 alone. A quotient cut towards zero would be -1, and no r from 0
        // to 7 takes -8 to -9, so the count would be 0.
        int remainders = 0;
        for (unsigned r = 0; r < 8; ++r)
            remainders += plus_small(eight_q, r) == text ? 1 : 0;
        EXPECT_EQ(remainders, 1) << "8q = " << eight_q;

        // Dividing in two steps is dividing once by the product, for negatives too.
        EXPECT_EQ(x.floor_div(8).floor_div(1024), x.floor_div(8192));
        // 8 * 375 = 3000 repeats the law with divisors that are not powers of two.
        EXPECT_EQ(x.floor_div(8).floor_div(375), x.floor_div(3000));
        // One failing value is enough: its trace names the seed and the case, and up to 1,999
        // similar reports are spared.
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace parvix
