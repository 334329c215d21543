// The loops over decimal text on every path this processor has, each against a character-by-
// character reference, at every length around the widths of the paths (8, 16 and 32 digits),
// and the whole conversions on every path against the portable one.
#include "arithmetic_testing.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/decimal_digits.hpp"
#include "convert/size_arithmetic.hpp"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace parvix {
namespace {

namespace digits = decimal_digits;
using digits::Path;

// The paths this processor can take, and a guard that gives back the path in use before.
std::vector<Path> available_paths() {
    std::vector<Path> paths;
    for (const Path path : digits::all_paths) {
        if (digits::path_available(path)) paths.push_back(path);
    }
    return paths;
}

class PathInUse {
public:
    explicit PathInUse(Path path) : before_(digits::current_path()) {
        EXPECT_TRUE(digits::use_path(path));
    }
    ~PathInUse() { digits::use_path(before_); }
    PathInUse(const PathInUse&) = delete;
    PathInUse& operator=(const PathInUse&) = delete;

private:
    Path before_;
};

std::string eight_digits(std::uint32_t limb) {
    char text[16];
    std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(limb));
    return text;
}

// Limbs that meet the edges of the steps inside the writers (fours, hundreds, tens), then
// random ones.
std::vector<std::uint32_t> limb_values(std::mt19937_64& random, std::size_t count) {
    const std::uint32_t halves[] = {0, 1, 9, 10, 99, 100, 101, 999, 1000, 5000, 9990, 9999};
    std::vector<std::uint32_t> limbs;
    for (const std::uint32_t high : halves) {
        for (const std::uint32_t low : halves)
            limbs.push_back(high * 10000 + low);
    }
    while (limbs.size() < count)
        limbs.push_back(static_cast<std::uint32_t>(testing::draw(random, 100'000'000)));
    return limbs;
}

TEST(DecimalDigits, OnlyTheFastestPathIsChosenAndEveryNameReadsBack) {
    const std::vector<Path> paths = available_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), Path::portable); // every processor has the portable path
    for (const Path path : digits::all_paths) {
        EXPECT_EQ(digits::path_named(digits::path_name(path)), path);
    }
    EXPECT_FALSE(digits::path_named("AVX2").has_value());
    EXPECT_FALSE(digits::path_named("").has_value());
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(digits::path_available(Path::sse2)); // part of every x86-64 processor
#endif
}

TEST(DecimalDigits, FindsTheEndOfARunOfDigitsOnEveryPath) {
    // Characters just outside '0'..'9', and bytes that signed comparisons get wrong.
    const char stops[] = {'/', ':', ' ', ',', '\0', '\x80', '\xB0', '\xFF', 'a'};
    for (const Path path : available_paths()) {
        PathInUse in_use(path);
        SCOPED_TRACE(std::string(digits::path_name(path)));
        for (std::size_t size = 0; size <= 70; ++size) {
            std::string text(size, '0');
            for (std::size_t i = 0; i < size; ++i)
                text[i] = static_cast<char>('0' + (i * 7) % 10);
            EXPECT_EQ(digits::digit_run(text.data(), size), size) << "all " << size << " digits";
            for (std::size_t at = 0; at < size; ++at) {
                for (const char stop : stops) {
                    std::string with_stop = text;
                    with_stop[at] = stop;
                    with_stop += "5"; // a digit past the end must not count
                    ASSERT_EQ(digits::digit_run(with_stop.data(), size), at)
                        << size << " characters, " << static_cast<int>(stop) << " at " << at;
                }
            }
        }
    }
}

TEST(DecimalDigits, ReadsAndWritesLimbsAsTheReferenceDoesOnEveryPath) {
    std::mt19937_64 random(26);
    const std::vector<std::uint32_t> values = limb_values(random, 4000);
    for (const Path path : available_paths()) {
        PathInUse in_use(path);
        SCOPED_TRACE(std::string(digits::path_name(path)));
        // Every count up to a few blocks of each path, then all the values in one text.
        std::vector<std::size_t> counts;
        for (std::size_t count = 0; count < 20; ++count)
            counts.push_back(count);
        counts.push_back(values.size());
        for (const std::size_t count : counts) {
            const std::size_t first = testing::draw(random, values.size() - count + 1);
            const std::vector<std::uint32_t> limbs(
                values.begin() + static_cast<std::ptrdiff_t>(first),
                values.begin() + static_cast<std::ptrdiff_t>(first + count));
            std::string expected;
            for (std::size_t k = count; k-- > 0;)
                expected += eight_digits(limbs[k]);

            std::string written(8 * count + 1, '#');
            digits::write_limbs(limbs.data(), count, written.data());
            ASSERT_EQ(written, expected + "#") << count << " limbs"; // nothing past the end

            std::vector<std::uint32_t> read(count + 1, 12345);
            ASSERT_TRUE(digits::read_limbs(expected.data(), count, read.data()));
            ASSERT_EQ(std::vector<std::uint32_t>(read.begin(),
                                                 read.begin() + static_cast<std::ptrdiff_t>(count)),
                      limbs);
            EXPECT_EQ(read[count], 12345u) << count << " limbs: written past the end";

            // One character that is no digit, anywhere, is refused.
            for (std::size_t at = 0; at < expected.size() && count < 20; ++at) {
                for (const char bad : {'/', ':', '\x80', '\xB9'}) {
                    std::string spoiled = expected;
                    spoiled[at] = bad;
                    ASSERT_FALSE(digits::read_limbs(spoiled.data(), count, read.data()))
                        << count << " limbs, " << static_cast<int>(bad) << " at " << at;
                }
            }
        }
    }
}

TEST(DecimalDigits, EveryPathConvertsAsThePortableOne) {
    std::mt19937_64 random(2026);
    for (int case_number = 0; case_number < 300; ++case_number) {
        const bool negative = testing::draw(random, 2) == 0;
        const std::string text =
            (negative ? "-" : "") + testing::random_digits(random, 1 + testing::draw(random, 3000));
        SCOPED_TRACE("case " + std::to_string(case_number) + ", " + text.substr(0, 30));
        std::vector<std::string> expected;
        for (const Path path : available_paths()) {
            PathInUse in_use(path);
            const WholeNumber value = parse_field_number(text);
            std::vector<std::string> texts = {value.to_decimal(),
                                              value.floor_div(1'000'000'000).to_decimal(),
                                              value.floor_div_pow10(21).to_decimal()};
            for (const SourceUnit source :
                 {SourceUnit::bits, SourceUnit::bytes, SourceUnit::kb, SourceUnit::mb}) {
                const UnitTexts derived = texts_from(source, value);
                for (const std::string* derived_text :
                     {&derived.bits, &derived.bytes, &derived.kb, &derived.mb, &derived.gb})
                    texts.push_back(*derived_text);
            }
            if (expected.empty()) {
                expected = texts;
                EXPECT_EQ(texts[0], testing::canonical(negative, text.substr(negative ? 1 : 0)));
            } else {
                ASSERT_EQ(texts, expected) << digits::path_name(path);
            }
        }
    }
}

} // namespace
} // namespace parvix
