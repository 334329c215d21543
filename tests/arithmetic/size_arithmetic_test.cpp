// Field text to whole numbers, and the four conversion rules.
#include "arithmetic_testing.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvix {
namespace {

using testing::whole;

// The five units in the fields' order; a rule is named by the unit it converts from.
enum class Unit { bits, bytes, kb, mb, gb };
constexpr std::string_view unit_names[] = {"bits", "bytes", "KB", "MB", "GB"};

// The five texts of a conversion from bits of the field text, as the window's button makes
// them, beside those of the value read first.
void expect_field_texts(std::string_view field, const WholeNumber& value) {
    const UnitTexts from_field = field_texts(conversion_rule(SourceUnit::bits), field);
    const UnitTexts from_value = texts_from(SourceUnit::bits, value);
    for (const FieldUnit& unit : field_units)
        EXPECT_EQ(from_field.*unit.text, from_value.*unit.text);
}

// What parse_field_number, or the conversion from bits of the field text, says when it refuses
// the text.
std::string failure_message(std::string_view text, bool conversion = false) {
    try {
        if (conversion) {
            (void)field_texts(conversion_rule(SourceUnit::bits), text);
        } else {
            (void)parse_field_number(text);
        }
    } catch (const NotAWholeNumber& failure) {
        return failure.what();
    }
    return "(accepted)";
}

TEST(ParseFieldNumber, ReadsWhatAFieldMayHold) {
    struct Row {
        std::string_view text;
        std::string_view value;
    };
    const Row rows[] = {
        {"1,000,000", "1000000"},
        {" +12 ", "12"},
        {"- 5", "-5"},
        {"0012", "12"},
        {"007", "7"},
        {"-0", "0"},
        {"+0", "0"},
        {"1,024", "1024"},
        {"10,24", "1024"},
        {",1024,", "1024"},
        {"1,2,3,4", "1234"},
        {",-,5,", "-5"},
        {"- , 5", "-5"},
        {"\t\n\v\f\r 42 \r\n\v\f\t", "42"},
        {"-\t\n7", "-7"},
        {"  -  000  ", "0"},
        {"99999999999999999999999999999999", "99999999999999999999999999999999"},
        {"-1,000,000,000,000,000,000,000,000,000,000", "-1000000000000000000000000000000"},
        // what an input method types in full-width mode
        {"\uFF11\uFF0C\uFF10\uFF12\uFF14", "1024"},
        {"\uFF10\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18\uFF19", "123456789"},
        {"\uFF0B\uFF17", "7"},
        {"\uFF0D\u3000\uFF15", "-5"},
        {"\u00A0\u3000 12\u00A0\u3000", "12"},
        {"1\uFF0C0\uFF12,4", "1024"},
        {"\uFF0C\uFF0D\uFF0C9\uFF0C", "-9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(row.text)));
        EXPECT_EQ(parse_field_number(row.text).to_decimal(), row.value);
        EXPECT_EQ(try_parse_field_number(row.text), whole(row.value));
        expect_field_texts(row.text, whole(row.value));
    }
}

TEST(ParseFieldNumber, RefusesAnythingElseInOneLine) {
    const std::string_view rows[] = {
        "", " ", ",,,", "-", "+", " + ", "+-5", "-+5", "--5", "- -5", "1.5", "8.0", "12k", "1 2",
        "1 024", "1, 2", "1e3", "0x10", "5-", "1+1", "12 -", "1_000", "1'000", "abc",
        std::string_view("1\0", 2),
        // outside ASCII: only full-width digits, comma and signs, and two spaces, count
        "\uFF11\u00A0\uFF12", // a no-break space between digits, as a blank would be
        "1\u30002",           // an ideographic space between digits
        "\u00A0",             // white space alone
        "\uFF0B\uFF0D5",      // two full-width signs
        "\uFF11\uFF0E\uFF15", // a full-width full stop
        "\uFF11\uFF12\uFF4B", // a full-width letter k
        "\uFF0F5",            // the full-width solidus, just below the digits
        "5\uFF1A",            // the full-width colon, just above them
        "\xEF\xBC",           // a full-width digit cut short
        "\xBC\x91",           // one without its first byte
        "\xD9\xA1\xD9\xA2",   // Arabic-Indic digits one, two
        "\u2212"
        "5", // the minus sign
        "\u2007"
        "5", // the figure space
        "\xE2\x80\xAF"
        "5", // narrow no-break space
        "\xC2\x85"
        "5",         // next line, a C1 control
        "12\x1B[2J", // an escape sequence
    };
    for (const std::string_view text : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_FALSE(try_parse_field_number(text).has_value());
        const std::string message = failure_message(text);
        EXPECT_EQ(failure_message(text, true), message);
        EXPECT_EQ(message.substr(0, 21), "not a whole number: \"");
        for (const char c : message) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c);
        }
    }
}

TEST(ParseFieldNumber, QuotesTheFieldTextSafelyAndShortly) {
    struct Row {
        std::string text;
        std::string_view message;
    };
    const Row rows[] = {
        {"12k", R"(not a whole number: "12k")"},
        {"a\tb\r\n", R"(not a whole number: "a\tb\r\n")"},
        {"say \"1\" \\ 2", R"(not a whole number: "say \"1\" \\ 2")"},
        {"\xC2\xA0"
         "5\x7f\x01",
         R"(not a whole number: "\xC2\xA05\x7F\x01")"},
        {std::string(40, 'x'), R"(not a whole number: "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")"},
        {std::string(41, 'x'),
         R"(not a whole number: "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...")"},
        {"1 " + std::string(10'000'000, '2'),
         R"(not a whole number: "1 22222222222222222222222222222222222222...")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(failure_message(row.text), row.message);
    }
}

// Random texts over the characters a field may hold, read once as typed and once with each
// character in its full-width form: the two readings agree, accepted or not.
TEST(ParseFieldNumber, ReadsFullWidthTextAsTheAsciiItStandsFor) {
    const std::string_view alphabet = "0123456789,+- \tk";
    std::mt19937_64 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string ascii;
        std::string wide;
        const auto length = testing::draw(random, 12);
        for (std::uint64_t i = 0; i < length; ++i) {
            const char c = alphabet[testing::draw(random, alphabet.size())];
            ascii += c;
            const bool full_width = testing::draw(random, 2) == 0;
            if (!full_width || c == '\t') {
                wide += c;
            } else if (c == ' ') {
                wide += testing::draw(random, 2) == 0 ? "\u00A0" : "\u3000";
            } else {
                // U+FF01..U+FF5E are ASCII's ! to ~ in full width, in the same order.
                const int low = 0x01 + (c - '!');
                wide += static_cast<char>(0xEF);
                wide += static_cast<char>(0xBC + low / 64);
                wide += static_cast<char>(0x80 + low % 64);
            }
        }
        SCOPED_TRACE("seed 11, round " + std::to_string(round) + ": " +
                     ::testing::PrintToString(wide));
        EXPECT_EQ(try_parse_field_number(wide), try_parse_field_number(ascii));
    }
}

TEST(ParseFieldNumber, ReadsTenMillionCharacters) {
    std::mt19937_64 random(7);
    std::string digits(9'000'000, '0');
    for (char& d : digits)
        d = static_cast<char>('0' + testing::draw(random, 10));
    digits.front() = '4';

    std::string grouped = " - "; // the same digits with a comma before every ninth one
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && i % 9 == 0) grouped += ',';
        grouped += digits[i];
    }
    EXPECT_EQ(parse_field_number(grouped).to_decimal(), "-" + digits);
    EXPECT_EQ(parse_field_number(digits).to_decimal(), digits);
}

// A long field of digits is read block by block in the walk that writes the texts; a character
// that is no digit, met only blocks after the first, still refuses the whole field, and a
// comma there still counts for nothing.
TEST(ParseFieldNumber, ConvertsALongFieldTheSameWhereverItsDigitsStop) {
    std::mt19937_64 random(13);
    std::string digits(20'000, '0');
    for (char& d : digits)
        d = static_cast<char>('0' + testing::draw(random, 10));
    digits.front() = '9';
    const WholeNumber value = whole(digits);
    for (const std::size_t at : {std::size_t{1}, std::size_t{7}, std::size_t{2'049},
                                 std::size_t{12'345}, std::size_t{19'998}}) {
        SCOPED_TRACE("at " + std::to_string(at));
        std::string with_comma = digits;
        with_comma.insert(at, ",");
        expect_field_texts(with_comma, value);
        for (const char stop : {'x', ' ', '.', '\0', '/', ':'}) {
            std::string broken = digits;
            broken[at] = stop;
            EXPECT_EQ(failure_message(broken, true), failure_message(broken));
            EXPECT_NE(failure_message(broken), "(accepted)");
        }
    }
    expect_field_texts("  " + digits + " ", value);
    expect_field_texts(std::string(5'000, '0') + digits, value);
    expect_field_texts(std::string(5'000, '0'), WholeNumber());
}

// What each conversion rule derives from its source, as decimal text; nothing for the values
// it leaves alone (the source itself, except that the rule from KB works the KB out again).
std::array<std::optional<std::string>, 5> derived(Unit rule, const WholeNumber& source) {
    if (rule == Unit::gb) throw std::logic_error("no rule converts from GB");
    const UnitTexts texts = texts_from(static_cast<SourceUnit>(rule), source);
    std::array<std::optional<std::string>, 5> values = {texts.bits, texts.bytes, texts.kb, texts.mb,
                                                        texts.gb};
    if (rule != Unit::kb) values[static_cast<std::size_t>(rule)] = std::nullopt;
    return values;
}

// Each conversion rule, row by row: the rule, named by its source's unit, and the five values
// of the row, the source's among them.
TEST(ConversionRules, DeriveEveryValueExactly) {
    struct Row {
        Unit rule;
        std::array<std::string_view, 5> values; // bits, bytes, KB, MB, GB
    };
    const Row rows[] = {
        // from bits
        {Unit::bits, {"1000000", "125000", "122", "0", "0"}},
        {Unit::bits, {"8589934592", "1073741824", "1048576", "1024", "1"}},
        {Unit::bits, {"7", "0", "0", "0", "0"}},
        {Unit::bits, {"8", "1", "0", "0", "0"}},
        {Unit::bits, {"0", "0", "0", "0", "0"}},
        {Unit::bits, {"-1", "-1", "-1", "-1", "-1"}},
        {Unit::bits, {"-8192", "-1024", "-1", "-1", "-1"}},
        {Unit::bits, {"-8589934593", "-1073741825", "-1048577", "-1025", "-2"}},
        {Unit::bits,
         {"1000000000000000000000000000000", "125000000000000000000000000000",
          "122070312500000000000000000", "119209289550781250000000", "116415321826934814453"}},
        // from bytes
        {Unit::bytes, {"8184", "1023", "0", "0", "0"}},
        {Unit::bytes, {"8192", "1024", "1", "0", "0"}},
        {Unit::bytes, {"40000000000", "5000000000", "4882812", "4768", "4"}},
        {Unit::bytes, {"0", "0", "0", "0", "0"}},
        {Unit::bytes, {"-8", "-1", "-1", "-1", "-1"}},
        {Unit::bytes,
         {"-80000000000000000000000000000000000000984",
          "-10000000000000000000000000000000000000123", "-9765625000000000000000000000000000001",
          "-9536743164062500000000000000000001", "-9313225746154785156250000000001"}},
        // from KB
        {Unit::kb, {"8192", "1024", "1", "0", "0"}},
        {Unit::kb, {"8589934592", "1073741824", "1048576", "1024", "1"}},
        {Unit::kb, {"0", "0", "0", "0", "0"}},
        {Unit::kb, {"-8192", "-1024", "-1", "-1", "-1"}},
        {Unit::kb,
         {"-81920000000000000000000008192", "-10240000000000000000000001024",
          "-10000000000000000000000001", "-9765625000000000000001", "-9536743164062500001"}},
        // from MB
        {Unit::mb, {"8388608", "1048576", "1024", "1", "0"}},
        {Unit::mb, {"12884901888", "1610612736", "1572864", "1536", "1"}},
        {Unit::mb, {"0", "0", "0", "0", "0"}},
        {Unit::mb, {"-8388608", "-1048576", "-1024", "-1", "-1"}},
        {Unit::mb, {"-8598323200", "-1074790400", "-1049600", "-1025", "-2"}},
        {Unit::mb,
         {"8388607999999999999991611392", "1048575999999999999998951424",
          "1023999999999999999998976", "999999999999999999999", "976562499999999999"}},
    };
    for (const Row& row : rows) {
        const auto source = static_cast<std::size_t>(row.rule);
        SCOPED_TRACE(std::string(unit_names[source]) + " " + std::string(row.values[source]));
        const auto values = derived(row.rule, whole(row.values[source]));
        for (std::size_t unit = 0; unit < values.size(); ++unit) {
            if (values[unit]) {
                EXPECT_EQ(*values[unit], row.values[unit]) << unit_names[unit];
            }
        }
    }
}

// Every derived value is the source multiplied, or floor-divided once, by the whole factor
// between the two units, however many steps the rule takes to reach it.
TEST(ConversionRules, AgreeWithOneStepByTheWholeFactor) {
    const std::uint64_t seed = 1024;
    std::mt19937_64 random(seed);
    for (int case_number = 0; case_number < 1000; ++case_number) {
        const bool negative = testing::draw(random, 2) == 0;
        const std::string digits = testing::random_digits(random, 1 + testing::draw(random, 80));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(case_number) +
                     ": " + testing::canonical(negative, digits));
        const WholeNumber x = *WholeNumber::from_decimal(digits, negative);

        const auto text = [](const WholeNumber& n) { return n.to_decimal(); };

        const UnitTexts bits = texts_from(SourceUnit::bits, x);
        EXPECT_EQ(bits.bytes, text(x.floor_div(8)));
        EXPECT_EQ(bits.kb, text(x.floor_div(8 * 1024)));
        EXPECT_EQ(bits.mb, text(x.floor_div(8 * 1024 * 1024)));
        EXPECT_EQ(bits.gb, text(x.floor_div(1024 * 1024 * 1024).floor_div(8))); // 2^33: two

        const UnitTexts bytes = texts_from(SourceUnit::bytes, x);
        EXPECT_EQ(bytes.bits, text(x.times(8)));
        EXPECT_EQ(bytes.mb, text(x.floor_div(1024 * 1024)));
        EXPECT_EQ(bytes.gb, text(x.floor_div(1024 * 1024 * 1024)));

        const UnitTexts kb = texts_from(SourceUnit::kb, x);
        EXPECT_EQ(kb.bits, text(x.times(8 * 1024)));
        EXPECT_EQ(kb.kb, text(x));
        EXPECT_EQ(kb.gb, text(x.floor_div(1024 * 1024)));

        const UnitTexts mb = texts_from(SourceUnit::mb, x);
        EXPECT_EQ(mb.bytes, text(x.times(1024 * 1024)));
        EXPECT_EQ(mb.bits, text(x.times(8 * 1024 * 1024)));
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace parvix
