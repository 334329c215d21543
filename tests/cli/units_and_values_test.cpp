// The console program's reading of units and values and its exact conversion, on tables of
// cases worked out by hand.
#include "cli/units.hpp"
#include "cli/value.hpp"
#include "tests/arithmetic/arithmetic_testing.hpp"

#include <gtest/gtest.h>
#include <string>

namespace parvix::cli {
namespace {

using Family = Unit::Family;

TEST(Units, NamesAreCaseSensitiveAndRefusedOnesNameTheLikelyOne) {
    struct Row {
        const char* name;
        std::optional<Unit> unit; // no value: refused
        const char* suggestion;   // in the refusal, or "" for none
    };
    const Row rows[] = {
        // accepted
        {"bit", Unit{Family::bit}, ""},
        {"bits", Unit{Family::bit}, ""},
        {"B", Unit{Family::byte}, ""},
        {"byte", Unit{Family::byte}, ""},
        {"bytes", Unit{Family::byte}, ""},
        {"KB", Unit{Family::kb, 1}, ""},
        {"GB", Unit{Family::kb, 3}, ""},
        {"YB", Unit{Family::kb, 8}, ""},
        {"KiB", Unit{Family::kib, 1}, ""},
        {"YiB", Unit{Family::kib, 8}, ""},
        // refused: another case, a slip of one letter, two or none close
        {"kb", std::nullopt, "KB"},
        {"Kb", std::nullopt, "KB"},
        {"kB", std::nullopt, "KB"},
        {"mb", std::nullopt, "MB"},
        {"b", std::nullopt, "B"},
        {"kib", std::nullopt, "KiB"},
        {"Bytes", std::nullopt, "bytes"},
        {"bitss", std::nullopt, "bits"},
        {"byts", std::nullopt, ""}, // as close to bits as to bytes: no guess
        {"k", std::nullopt, ""},
        {"XB", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(find_unit(row.name), row.unit);
        if (row.unit) continue;
        const std::string message = unknown_unit_message(row.name);
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_EQ(message.rfind("unknown unit \"" + std::string(row.name) + "\"", 0), 0u)
            << message;
        EXPECT_NE(message.find("bit, bits, B, byte, bytes, KB, MB, GB, TB, PB, EB, ZB, YB, KiB, "
                               "MiB, GiB, TiB, PiB, EiB, ZiB, YiB"),
                  std::string::npos)
            << message;
        const std::size_t said = message.find("did you mean");
        if (*row.suggestion == '\0') {
            EXPECT_EQ(said, std::string::npos) << message;
        } else {
            EXPECT_NE(message.find("(did you mean \"" + std::string(row.suggestion) + "\"?)"),
                      std::string::npos)
                << message;
        }
    }
}

TEST(Units, LabelsFollowTheStepsAsked) {
    struct Row {
        Unit unit;
        Steps steps;
        const char* label;
    };
    const Row rows[] = {
        {{Family::bit}, {}, "bits"},
        {{Family::byte}, {}, "bytes"},
        {{Family::kb, 1}, {}, "KB"},
        {{Family::kb, 8}, {}, "YB"},
        {{Family::kb, 1}, {true}, "kB"},
        {{Family::kb, 2}, {true}, "MB"},
        {{Family::kb, 1}, {false, true}, "KiB"},
        {{Family::kb, 3}, {false, true}, "GiB"},
        {{Family::kib, 1}, {}, "KiB"},
        {{Family::kib, 1}, {true}, "KiB"},
        {{Family::bit}, {false, true}, "bits"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(label_of(row.unit, row.steps), row.label);
    }
}

TEST(Values, TheFieldGrammarWithAnOptionalFraction) {
    struct Row {
        const char* text;
        const char* scaled; // nullptr: refused
        std::size_t fraction_digits;
    };
    const Row rows[] = {
        // the window's field text
        {"1,000,000", "1000000", 0},
        {" +12 ", "12", 0},
        {"- 5", "-5", 0},
        {"0012", "12", 0},
        {"-0", "0", 0},
        // a fraction after the point
        {"1.5", "15", 1},
        {" -1,024.25\r", "-102425", 2},
        {"-0.5", "-5", 1},
        {"0.000", "0", 3},
        {"+ 2.50 ", "250", 2},
        // refused
        {"", nullptr, 0},
        {"1.", nullptr, 0},
        {".5", nullptr, 0},
        {"1 .5", nullptr, 0},
        {"1. 5", nullptr, 0},
        {"1.5.5", nullptr, 0},
        {"1.5x", nullptr, 0},
        {"1.5,0", nullptr, 0},
        {"12k", nullptr, 0},
        {"1e3", nullptr, 0},
        {"-", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<Value> value = parse_value(row.text);
        EXPECT_EQ(value.has_value(), row.scaled != nullptr);
        if (!value || row.scaled == nullptr) continue;
        EXPECT_EQ(value->scaled, testing::whole(row.scaled));
        EXPECT_EQ(value->fraction_digits, row.fraction_digits);
    }
}

TEST(Values, AUnitWrittenAgainstItsValueIsSplitOff) {
    struct Row {
        const char* text;
        const char* value;
        const char* unit;
    };
    const Row rows[] = {
        {"1536KB", "1536", "KB"}, {"1.5 GB ", "1.5 ", "GB"}, {"-5bits", "-5", "bits"},
        {"12k", "12", "k"},       {"1,024", "1,024", ""},    {"KiB", "", "KiB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ValueAndUnit split = split_unit(row.text);
        EXPECT_EQ(split.value, row.value);
        EXPECT_EQ(split.unit, row.unit);
    }
}

TEST(Conversion, ExactQuotientsRoundedAsAsked) {
    struct Row {
        const char* value;
        const char* from;
        const char* to;
        Steps steps;
        Rounding rounding;
        const char* result; // nullptr: not exact
    };
    constexpr Steps binary{};
    constexpr Steps si{true};
    const Row rows[] = {
        // the window's rules
        {"1,000,000", "bits", "bytes", binary, Rounding::floor, "125000"},
        {"1,000,000", "bits", "KB", binary, Rounding::floor, "122"},
        {"-1", "bits", "GB", binary, Rounding::floor, "-1"},
        {"1", "MB", "bits", binary, Rounding::floor, "8388608"},
        // steps of 1000, and KiB that stays 1024
        {"1", "KB", "bytes", si, Rounding::floor, "1000"},
        {"1", "KiB", "bytes", si, Rounding::floor, "1024"},
        {"1", "GB", "KiB", si, Rounding::floor, "976562"},
        {"1", "YB", "bits", si, Rounding::floor, "8000000000000000000000000"},
        {"1", "YiB", "bits", binary, Rounding::floor, "9671406556917033397649408"},
        // ceiling and exact, negatives included
        {"1", "bits", "bytes", binary, Rounding::ceil, "1"},
        {"-1", "bits", "bytes", binary, Rounding::ceil, "0"},
        {"-9", "bits", "bytes", binary, Rounding::floor, "-2"},
        {"-9", "bits", "bytes", binary, Rounding::ceil, "-1"},
        {"16", "bits", "bytes", binary, Rounding::exact, "2"},
        {"17", "bits", "bytes", binary, Rounding::exact, nullptr},
        {"-17", "bits", "bytes", binary, Rounding::exact, nullptr},
        {"1000", "bytes", "KB", si, Rounding::exact, "1"},
        {"1000", "bytes", "KB", binary, Rounding::exact, nullptr},
        // fractions
        {"1.5", "GB", "MB", binary, Rounding::exact, "1536"},
        {"1.5", "GB", "MB", si, Rounding::exact, "1500"},
        {"0.1", "bytes", "bits", binary, Rounding::floor, "0"},
        {"0.1", "bytes", "bits", binary, Rounding::ceil, "1"},
        {"0.1", "bytes", "bits", binary, Rounding::exact, nullptr},
        {"-0.1", "bytes", "bits", binary, Rounding::floor, "-1"},
        {"-0.1", "bytes", "bits", binary, Rounding::ceil, "0"},
        {"0.125", "bytes", "bits", binary, Rounding::exact, "1"},
        {"0.001", "KB", "bytes", si, Rounding::exact, "1"},
        {"2.5", "bits", "bits", binary, Rounding::floor, "2"},
        {"-2.5", "bits", "bits", binary, Rounding::floor, "-3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value) + " " + row.from + " to " + row.to);
        const std::optional<WholeNumber> result =
            convert(*parse_value(row.value), *find_unit(row.from), *find_unit(row.to), row.steps,
                    row.rounding);
        EXPECT_EQ(result.has_value(), row.result != nullptr);
        if (result && row.result != nullptr) {
            EXPECT_EQ(*result, testing::whole(row.result));
        }
    }
}

} // namespace
} // namespace parvix::cli
