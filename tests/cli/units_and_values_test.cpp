// The console program's reading of units and values, its exact conversion and the text it
// writes, on tables of cases worked out by hand.
#include "cli/text.hpp"
#include "cli/units.hpp"
#include "cli/value.hpp"
#include "cli/value_writer.hpp"
#include "tests/arithmetic/arithmetic_testing.hpp"

#include <gtest/gtest.h>
#include <string>

namespace parvix::cli {
namespace {

using Family = Unit::Family;
using Outcome = ScannedSize::Outcome;

TEST(Units, NamesAndSuffixesAreCaseSensitive) {
    struct Row {
        const char* name;
        std::optional<Unit> unit; // no value: refused
    };
    const Row rows[] = {
        // names
        {"bit", Unit{Family::bit}},
        {"bytes", Unit{Family::byte}},
        {"B", Unit{Family::byte}},
        {"KB", Unit{Family::kb, 1}},
        {"kB", Unit{Family::kb, 1}}, // the label of --si, read back
        {"YB", Unit{Family::kb, 8}},
        {"KiB", Unit{Family::kib, 1}},
        {"kbit", Unit{Family::kbit, 1}},
        {"Tbit", Unit{Family::kbit, 4}},
        {"Kibit", Unit{Family::kibit, 1}},
        {"Gibit", Unit{Family::kibit, 3}},
        // suffixes as ls -h and numfmt write them
        {"K", Unit{Family::kb, 1}},
        {"k", Unit{Family::kb, 1}},
        {"G", Unit{Family::kb, 3}},
        {"Y", Unit{Family::kb, 8}},
        {"Ki", Unit{Family::kib, 1}},
        {"Mi", Unit{Family::kib, 2}},
        // rates, as a unit and /s or as networks write them
        {"MB/s", Unit{.family = Family::kb, .level = 2, .per_second = true}},
        {"Mbit/s", Unit{.family = Family::kbit, .level = 2, .per_second = true}},
        {"Mbps", Unit{.family = Family::kbit, .level = 2, .per_second = true}},
        {"bps", Unit{.family = Family::bit, .per_second = true}},
        {"Gibps", Unit{.family = Family::kibit, .level = 3, .per_second = true}},
        {"MBps", Unit{.family = Family::kb, .level = 2, .per_second = true}},
        {"B/s", Unit{.family = Family::byte, .per_second = true}},
        // refused
        {"Mb/s", std::nullopt},
        {"mbps", std::nullopt},
        {"Kbps", std::nullopt},
        {"K/s", std::nullopt}, // a suffix is no unit of a rate
        {"/s", std::nullopt},
        {"kb", std::nullopt},
        {"Mb", std::nullopt},
        {"m", std::nullopt},
        {"mi", std::nullopt},
        {"Kbit", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(find_unit(row.name), row.unit);
    }
}

TEST(Units, ARefusalSaysWhatTheNameCouldMeanAndNeverChangesTheQuantity) {
    struct Row {
        const char* name;
        const char* said; // in the message after the quoted name, or "" for nothing
    };
    const Row rows[] = {
        // bits or bytes: both meanings, never one of them alone
        {"Kb", " (it could mean kbit (bits) or KB (bytes))"},
        {"kb", " (it could mean kbit (bits) or KB (bytes))"},
        {"Mb", " (it could mean Mbit (bits) or MB (bytes))"},
        {"Gb", " (it could mean Gbit (bits) or GB (bytes))"},
        {"kib", " (it could mean Kibit (bits) or KiB (bytes))"},
        {"b", " (it could mean bit or B)"},
        {"Mbits", " (it could mean Mbit)"},
        {"gbit", " (it could mean Gbit)"},
        {"Mbyte", " (it could mean MB)"},
        // rates written as they are not read: the same, per second
        {"Mb/s", " (it could mean Mbit/s (bits) or MB/s (bytes))"},
        {"mbps", " (it could mean Mbit/s (bits) or MB/s (bytes))"},
        {"GBPS", " (it could mean Gbit/s (bits) or GB/s (bytes))"},
        {"Kib/s", " (it could mean Kibit/s (bits) or KiB/s (bytes))"},
        {"Mbits/s", " (it could mean Mbit/s)"},
        {"Mbyte/sec", " (it could mean MB/s)"},
        {"b/s", " (it could mean bit/s or B/s)"},
        {"MB/sec", " (did you mean \"MB/s\"?)"},
        {"kiB/S", " (did you mean \"KiB/s\"?)"},
        {"parsec/s", ""},
        // the same letters in another case, or one letter slipped
        {"Bytes", " (did you mean \"bytes\"?)"},
        {"KIB", " (did you mean \"KiB\"?)"},
        {"bitss", " (did you mean \"bits\"?)"},
        // the nearest two, as near as each other
        {"byts", " (did you mean \"bits\" or \"byte\"?)"},
        {"XB", " (did you mean \"B\" or \"KB\"?)"},
        // nothing near
        {"parsec", ""},
        {"xyzzy", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message = unknown_unit_message(row.name);
        EXPECT_EQ(message, "unknown unit \"" + std::string(row.name) + "\"" + row.said +
                               "; parvix-cli --list-units lists them all");
    }
}

TEST(Units, TheHelpListsEveryNameWithinItsWidth) {
    const std::string list = unit_list(80);
    std::size_t begin = 0;
    while (begin < list.size()) {
        const std::size_t end = list.find('\n', begin);
        EXPECT_LE(end - begin, 80u) << list.substr(begin, end - begin);
        begin = end + 1;
    }
    for (const char* name :
         {" bit ", " kB ", " YiB ", " Ybit ", " Yibit ", " k ", " Yi.", "MB/s", "Mbps"}) {
        EXPECT_NE(list.find(name), std::string::npos) << name;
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
        {{Family::kib, 1}, {true}, "KiB"},
        {{Family::kbit, 1}, {}, "kbit"},
        {{Family::kbit, 2}, {true}, "Mbit"},
        {{Family::kibit, 1}, {}, "Kibit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(label_of(row.unit, row.steps), row.label);
    }
}

TEST(Values, TheFieldGrammarWithThousandsAFractionAndASuffix) {
    struct Row {
        const char* text;
        Outcome outcome;
        const char* scaled; // with the outcome number
        std::size_t fraction_digits;
        const char* suffix;
    };
    constexpr Outcome number = Outcome::number, refused = Outcome::not_a_number,
                      comma = Outcome::comma_not_grouping;
    const Row rows[] = {
        // the window's field text, commas between thousands
        {"1,000,000", number, "1000000", 0, ""},
        {" +12 ", number, "12", 0, ""},
        {"-0", number, "0", 0, ""},
        {"2,002", number, "2002", 0, ""},
        {"123456789012345678901234567890123456789", number,
         "123456789012345678901234567890123456789", 0, ""},
        // a fraction after the point
        {"1.5", number, "15", 1, ""},
        {" -1,024.25\r", number, "-102425", 2, ""},
        {"-0.5", number, "-5", 1, ""},
        {"0.000", number, "0", 3, ""},
        // full-width text as an input method types it, the sign kept with a fraction
        {"\xEF\xBC\x8D\xEF\xBC\x91.5", number, "-15", 1, ""},
        {"\xEF\xBC\x91\xEF\xBC\x8C\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90 KB", number, "1000", 0,
         "KB"},
        {"\xE3\x80\x80"
         "2.5\xC2\xA0GiB",
         number, "25", 1, "GiB"},
        {"\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x95", number, "15", 1, ""}, // a full-width point
        // a suffix, glued or apart
        {"1.5G", number, "15", 1, "G"},
        {"4k", number, "4", 0, "k"},
        {"-12 KiB ", number, "-12", 0, "KiB"},
        {"7x", number, "7", 0, "x"}, // a suffix, if an unknown one: the caller refuses it
        // a comma that cannot group thousands
        {"1,5", comma, nullptr, 0, ""},
        {"1,5 KB", comma, nullptr, 0, ""},
        {"1234,567", comma, nullptr, 0, ""},
        {"1,000,00", comma, nullptr, 0, ""},
        {"1,000,", comma, nullptr, 0, ""},
        {",100", comma, nullptr, 0, ""},
        {"1.000,5", comma, nullptr, 0, ""},
        // a first group of 0, or one that begins with 0: a decimal comma, not thousands
        {"0,500", comma, nullptr, 0, ""},
        {"0,002 KB", comma, nullptr, 0, ""},
        {" +0008,589,934,592 ", comma, nullptr, 0, ""},
        {"-0,001", comma, nullptr, 0, ""},
        {"\xEF\xBC\x90\xEF\xBC\x8C\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90", comma, nullptr, 0, ""},
        // refused
        {"", refused, nullptr, 0, ""},
        {"1.", refused, nullptr, 0, ""},
        {".5", refused, nullptr, 0, ""},
        {"1 .5", refused, nullptr, 0, ""},
        {"1\xE3\x80\x80.5", refused, nullptr, 0, ""}, // an ideographic space before the point
        {"1\xC2\xA0.5", refused, nullptr, 0, ""},     // a no-break space before the point
        {"1.5.5", refused, nullptr, 0, ""},
        {"1.5 K B", refused, nullptr, 0, ""},
        {"1e3", refused, nullptr, 0, ""},
        {"KB", refused, nullptr, 0, ""},
        {"-", refused, nullptr, 0, ""},
        // a blank between the sign and the digits: a list's bullet, not a sign
        {"- 5", refused, nullptr, 0, ""},
        {"+ 5", refused, nullptr, 0, ""},
        {"-\t5 KB", refused, nullptr, 0, ""},
        {"\xEF\xBC\x8D\xE3\x80\x80\xEF\xBC\x95", refused, nullptr, 0, ""},
        {"1\xC3\xA9", refused, nullptr, 0, ""},
    };
    ValueReader reader;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ReadValue read = reader.read(row.text, true);
        EXPECT_EQ(read.outcome, row.outcome);
        if (read.outcome != number || row.outcome != number) continue;
        EXPECT_EQ(as_whole(read.value.scaled), testing::whole(row.scaled));
        EXPECT_EQ(read.value.fraction_digits, row.fraction_digits);
        EXPECT_EQ(read.suffix, row.suffix);
    }
    EXPECT_EQ(reader.read("4k", false).outcome, refused) << "a suffix where none may stand";
}

TEST(Values, AnOperandThatBeginsAsANumberIsAValue) {
    const struct {
        const char* operand;
        bool value;
    } rows[] = {
        // values, their units glued or not, however they go on
        {"1024", true},
        {"-5", true},
        {"+1.5G", true},
        {" 7", true},
        {"2024.txt", true}, // a value, refused as one: "./2024.txt" names the file
        {"\xEF\xBC\x91", true},
        {"\xEF\xBC\x8D\xEF\xBC\x91", true},
        // units, files and standard input
        {"KB", false},
        {"-", false},
        {"./1024", false},
        {"- 5", false},
        {".5", false},
        {"\xEF\xBC\x8D", false},
        {"\xC3\xA9"
         "1",
         false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operand);
        EXPECT_EQ(looks_like_value(row.operand), row.value);
    }
}

TEST(Text, MessagesShowTextAsTypedAndEscapeOnlyWhatCouldHarm) {
    const struct {
        const char* text;
        const char* quoted;
    } rows[] = {
        {"12x", "\"12x\""},
        {"gr\xC3\xB6\xC3\x9F \xE2\x98\x83 \xF0\x9F\x98\x80",
         "\"gr\xC3\xB6\xC3\x9F \xE2\x98\x83 \xF0\x9F\x98\x80\""},
        {"a\"b\\c\td\ne\rf", "\"a\\\"b\\\\c\\td\\ne\\rf\""},
        // control characters, C0 and C1, and DEL
        {"\x1B[2J\x7F\xC2\x85\xC2\x9F\xC2\xA0", "\"\\x1B[2J\\x7F\\xC2\\x85\\xC2\\x9F\xC2\xA0\""},
        // bytes that are no UTF-8: a lone byte, a sequence cut short, a surrogate, overlong
        {"\xFF"
         "1",
         "\"\\xFF1\""},
        {"\xE2\x98x", "\"\\xE2\\x98x\""},
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
        {"\xC0\xAF", "\"\\xC0\\xAF\""},
        {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
        // cut after 40 characters, never inside one
        {"\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2"
         "\x98\x83\xE2\x98\x83\xE2\x98\x83"
         "\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2"
         "\x98\x83\xE2\x98\x83\xE2\x98\x83"
         "\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2"
         "\x98\x83\xE2\x98\x83\xE2\x98\x83"
         "\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2\x98\x83\xE2"
         "\x98\x83\xE2\x98\x83\xE2\x98\x83"
         "\xE2\x98\x83",
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.quoted != nullptr) {
            EXPECT_EQ(quoted_as_typed(row.text), row.quoted);
        } else {
            std::string forty;
            for (int i = 0; i < 40; ++i)
                forty += "\xE2\x98\x83";
            EXPECT_EQ(quoted_as_typed(row.text), "\"" + forty + "...\"");
        }
    }
}

TEST(Text, JsonStringsAreUtf8WithOneReplacementForEachBadSequence) {
    const struct {
        const char* text;
        const char* json;
    } rows[] = {
        {"1024", "\"1024\""},
        {"\xE2\x98\x83 \"\\\x01\x7F", "\"\xE2\x98\x83 \\\"\\\\\\u0001\\u007f\""},
        {"\xFF"
         "1",
         "\"\xEF\xBF\xBD"
         "1\""},
        {"\xE2\x98", "\"\xEF\xBF\xBD\""},                             // cut short: one
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a surrogate: three
        {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},                         // cut short: one
        {"\xF0\x9F\x98\x80\x80", "\"\xF0\x9F\x98\x80\xEF\xBF\xBD\""}, // a stray continuation
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::string json;
        append_json_string(json, row.text);
        EXPECT_EQ(json, row.json);
    }
}

// The text of a conversion as --decimals, --round and --grouping write it.
std::string converted(const char* value, const char* from, const char* to, Steps steps,
                      Rounding rounding, std::size_t decimals = 0, bool grouping = false) {
    ValueReader reader;
    const ReadValue read = reader.read(value, false);
    if (read.outcome != Outcome::number) return "(no number)";
    const std::optional<Exact> result =
        convert(read.value, *find_unit(from), *find_unit(to), steps, rounding, decimals);
    if (!result) return "(not exact)";
    std::string text;
    append_fixed(text, *result, decimals, grouping);
    return text;
}

// The text of -x for the mirrored cases; zero, at any number of decimals, stays as it is.
std::string negated(std::string_view text) {
    if (text.find_first_not_of("0.,") == std::string_view::npos) return std::string(text);
    if (text.front() == '-') return std::string(text.substr(1));
    if (text.front() == '(') return std::string(text); // "(not exact)"
    return "-" + std::string(text);
}

// Rounding -x is rounding x the mirrored way, negated: ceil(-x) = -floor(x).
Rounding mirrored(Rounding rounding) {
    if (rounding == Rounding::floor) return Rounding::ceil;
    if (rounding == Rounding::ceil) return Rounding::floor;
    return rounding; // nearest (ties away from zero), exact and toward zero are symmetric
}

TEST(Conversion, ExactQuotientsRoundedAsAsked) {
    struct Row {
        const char* value;
        const char* from;
        const char* to;
        Steps steps;
        Rounding rounding;
        std::size_t decimals;
        const char* result;
    };
    constexpr Steps binary{};
    constexpr Steps si{true};
    using R = Rounding;
    // A value of more than 38 digits takes the path of whole numbers of any size; each row
    // with one has a twin of few digits, so that both paths answer the same questions.
    const Row rows[] = {
        // the window's rules
        {"1,000,000", "bits", "bytes", binary, R::floor, 0, "125000"},
        {"1,000,000", "bits", "KB", binary, R::floor, 0, "122"},
        {"-1", "bits", "GB", binary, R::floor, 0, "-1"},
        // steps of 1000, KiB that stays 1024, bit multiples
        {"1", "KB", "bytes", si, R::floor, 0, "1000"},
        {"1", "KiB", "bytes", si, R::floor, 0, "1024"},
        {"1", "YiB", "bits", binary, R::floor, 0, "9671406556917033397649408"},
        {"1", "Gbit", "MB", binary, R::floor, 2, "119.20"},
        {"1", "Gbit", "MB", si, R::floor, 0, "125"},
        {"3.5", "Kibit", "bits", binary, R::exact, 0, "3584"},
        // ceiling, exact, nearest (ties away from zero), negatives included; each row is also
        // checked mirrored (below), which gives the ceiling of every floor row and the other
        // sign of every other
        {"-9", "bits", "bytes", binary, R::floor, 0, "-2"},
        {"9", "bits", "bytes", binary, R::floor, 0, "1"},
        {"1", "bits", "bytes", binary, R::floor, 0, "0"},
        {"17", "bits", "bytes", binary, R::exact, 0, "(not exact)"},
        {"1000", "bytes", "KB", si, R::exact, 0, "1"},
        {"12", "bits", "bytes", binary, R::nearest, 0, "2"}, // 1.5
        {"11", "bits", "bytes", binary, R::nearest, 0, "1"}, // 1.375
        {"-3", "bits", "bytes", binary, R::nearest, 0, "0"}, // -0.375: no "-0"
        // decimals
        {"1000", "bytes", "KB", binary, R::floor, 3, "0.976"},
        {"-1000", "bytes", "KB", binary, R::floor, 3, "-0.977"},
        {"1000", "bytes", "KB", binary, R::nearest, 3, "0.977"}, // 0.9765625
        {"1000", "bytes", "KB", binary, R::exact, 7, "0.9765625"},
        {"1000", "bytes", "KB", binary, R::exact, 6, "(not exact)"},
        {"-1", "bytes", "KB", binary, R::floor, 2, "-0.01"},
        {"1", "bytes", "KB", binary, R::floor, 2, "0.00"},
        {"1.25", "MB", "MB", binary, R::nearest, 1, "1.3"},
        {"1.25", "MB", "MB", binary, R::floor, 4, "1.2500"},
        {"5", "bits", "bytes", binary, R::floor, 40, "0.6250000000000000000000000000000000000000"},
        // past 128 bits
        {"123456789012345678901234567890123456789012", "bytes", "KB", binary, R::floor, 0,
         "120563270519868827051986882705198688270"},
        {"123456789012345678901234567890123456789012", "bytes", "KB", binary, R::nearest, 0,
         "120563270519868827051986882705198688271"},
        {"-123456789012345678901234567890123456789012", "bytes", "KB", binary, R::floor, 0,
         "-120563270519868827051986882705198688271"},
        {"-123456789012345678901234567890123456789012", "bytes", "KB", binary, R::nearest, 2,
         "-120563270519868827051986882705198688270.52"},
        {"123456789012345678901234567890123456789012.5", "bits", "bytes", binary, R::exact, 0,
         "(not exact)"},
        {"1", "YB", "bits", binary, R::floor, 20, "9671406556917033397649408.00000000000000000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value) + " " + row.from + " to " + row.to + ", decimals " +
                     std::to_string(row.decimals));
        EXPECT_EQ(converted(row.value, row.from, row.to, row.steps, row.rounding, row.decimals),
                  row.result);
        const std::string value = negated(row.value);
        SCOPED_TRACE("mirrored: " + value);
        EXPECT_EQ(converted(value.c_str(), row.from, row.to, row.steps, mirrored(row.rounding),
                            row.decimals),
                  negated(row.result));
    }
    EXPECT_EQ(converted("1234567.5", "KB", "KB", binary, R::floor, 1, true), "1,234,567.5");
    EXPECT_EQ(converted("-123", "KB", "KB", binary, R::floor, 0, true), "-123");
    EXPECT_EQ(converted("-1234", "KB", "KB", binary, R::floor, 0, true), "-1,234");
}

TEST(Conversion, AReadableUnitIsTheLargestTheValueMakesOneOf) {
    struct Row {
        const char* value;
        const char* from;
        Steps steps;
        Unit unit;
    };
    const Row rows[] = {
        {"1023", "bytes", {}, {Family::byte}},
        {"1024", "bytes", {}, {Family::kb, 1}},
        {"-1024", "bytes", {}, {Family::kb, 1}},
        {"1572864", "bytes", {}, {Family::kb, 2}},
        {"1500000", "B", {true}, {Family::kb, 2}},
        {"999999", "B", {true}, {Family::kb, 1}},
        {"8191", "bits", {}, {Family::byte}}, // bits go to bytes first
        {"8192", "bits", {}, {Family::kb, 1}},
        {"1", "Gbit", {}, {Family::kb, 2}},
        {"10000000000000000000000000000000000000000", "bytes", {}, {Family::kb, 8}},
        {"1024", "YiB", {}, {Family::kb, 8}},
        {"0.5", "KB", {}, {Family::byte}},
    };
    ValueReader reader;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value) + " " + row.from);
        const ReadValue read = reader.read(row.value, false);
        EXPECT_EQ(readable_unit(read.value, *find_unit(row.from), row.steps), row.unit);
    }
}

TEST(Fields, NumfmtsFieldLists) {
    struct Row {
        const char* list;
        std::vector<FieldRange> ranges; // empty: refused
    };
    const Row rows[] = {
        {"2", {{2, 2}}},
        {"2,4", {{2, 2}, {4, 4}}},
        {"2-4", {{2, 4}}},
        {"-3", {{1, 3}}},
        {"5-", {{5, UINT_MAX}}},
        {"1,3-5,7-", {{1, 1}, {3, 5}, {7, UINT_MAX}}},
        {"", {}},
        {"0", {}},
        {"-", {}},
        {"4-2", {}},
        {"2,", {}},
        {"a", {}},
        {"1-2-3", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        const auto ranges = parse_field_list(row.list);
        EXPECT_EQ(ranges.has_value(), !row.ranges.empty());
        if (!ranges) continue;
        EXPECT_EQ(ranges->size(), row.ranges.size());
        if (ranges->size() != row.ranges.size()) continue;
        for (std::size_t i = 0; i < ranges->size(); ++i) {
            EXPECT_EQ((*ranges)[i].first, row.ranges[i].first);
            EXPECT_EQ((*ranges)[i].last, row.ranges[i].last);
        }
    }
}

} // namespace
} // namespace parvix::cli
