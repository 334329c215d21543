/*
 * Parsing is driven by one constexpr table: each entry names an option, says what kind of value it
 * takes and holds the small function that stores the result in a CommandLine. parse_command_line
 * walks the arguments from left to right and sends each to the operands, or finds its entry and
 * calls take, which turns the text into a number where the entry asks for one and then runs the
 * entry's function. A repeated option is simply applied again, so for a plain setting the last one
 * wins. Bad input leaves as a UsageError, and whether options fit together is not checked here.
 */
#include "cli/options.hpp"

#include "cli/units.hpp"
#include "convert/characters.hpp"
#include "convert/size_arithmetic.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace parvix::cli {
namespace {

using Takes = Option::Takes;
using Completion = Option::Completion;

// Two words may share one value, as "floor" and "down" do. A word may be shortened as long as the
// choices it begins do not differ in value: "cei" is ceil, but "f" begins both floor and from-zero
// and is refused.
constexpr Choice roundings[] = {
    {"floor", static_cast<int>(Rounding::floor),
     "down, toward minus infinity (the default, as in the desktop program)"},
    {"ceil", static_cast<int>(Rounding::ceil), "up, toward plus infinity"},
    {"down", static_cast<int>(Rounding::floor), "as floor"},
    {"up", static_cast<int>(Rounding::ceil), "as ceil"},
    {"towards-zero", static_cast<int>(Rounding::toward_zero), "drop the remainder"},
    {"from-zero", static_cast<int>(Rounding::from_zero), "away from zero"},
    {"nearest", static_cast<int>(Rounding::nearest), "to the nearest, ties away from zero"},
    {"exact", static_cast<int>(Rounding::exact), "refuse a value that would drop a remainder"},
};

// The values must not be negative: the function of --format takes a negative number as the sign
// that the text is a printf format.
constexpr Choice formats[] = {
    {"plain", static_cast<int>(Format::plain), "numbers and labels (the default)"},
    {"json", static_cast<int>(Format::json), "JSON Lines, every number a string"},
    {"trace", static_cast<int>(Format::trace), "the desktop program's trace"},
};

constexpr Choice invalids[] = {
    {"fail", static_cast<int>(Invalid::fail),
     "a message, the rest goes on, status 2 (the default)"},
    {"warn", static_cast<int>(Invalid::warn),
     "a message, the line written back as it stands, status 0"},
    {"ignore", static_cast<int>(Invalid::ignore), "the same without a message"},
    {"abort", static_cast<int>(Invalid::abort), "a message, and the run ends, status 2"},
};

// What the build writes with --dump.
constexpr Choice dumps[] = {
    {"man", 0, "the manual page's list of options"},
    {"bash", 0, "the completion for bash"},
    {"fish", 0, "the completion for fish"},
    {"zsh", 0, "the completion for zsh"},
};

// Bounds both --decimals and the precision inside a printf format, so neither way of asking gets
// past the other's limit.
constexpr std::int64_t most_decimals = 1'000'000;
// Bounds the width on both sides, -1000000 to 1000000, which also keeps the casts to int for the
// padding lossless.
constexpr std::int64_t widest_padding = 1'000'000;

// Declared ahead because the printf format parser below reports errors before the definition is
// reached.
[[noreturn]] void usage_error(std::string what);

// numfmt's printf format: text, one %[flags][width][.precision]f with the flags ' (group
// thousands), - (to the left) and 0 (zeros), and text; %% is a percent sign.
void take_printf_format(CommandLine& line, std::string_view format) {
    // Never comes back, since usage_error throws. The checks below rely on that and go on as if
    // the condition they tested were false.
    const auto refuse = [&] {
        usage_error("--format takes plain, json, trace or a format with one %f, as %'12.2f, "
                    "not " +
                    quoted_for_message(format));
    };
    std::string prefix, suffix;
    bool seen = false, grouping = false, left = false, zeros = false;
    std::int64_t width = 0;
    std::optional<std::size_t> decimals;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Plain text goes before the number until the directive has been read, and after it from
        // then on.
        std::string& text = seen ? suffix : prefix;
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        // Tested before the check for a second directive, so %% may stand on either side of the
        // number: "%f%%" writes a percent sign after it.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        if (seen) refuse();
        seen = true;
        // Steps off the percent sign, then takes the flags in any order and number. A leading 0 is
        // therefore always a flag and never part of the width: "%010f" gives zeros and width 10.
        for (++i; i < format.size() && (format[i] == '\'' || format[i] == '-' || format[i] == '0');
             ++i) {
            grouping = grouping || format[i] == '\'';
            left = left || format[i] == '-';
            zeros = zeros || format[i] == '0';
        }
        // Reads digits from i and leaves i on the first character that is none; no digits at all
        // give 0.
        const auto digits = [&] {
            std::int64_t n = 0;
            for (; i < format.size() && is_digit(format[i]); ++i) {
                n = n * 10 + (format[i] - '0');
                // Checked after each digit, so n is at most 1000000 before the next multiplication
                // and cannot overflow however many digits follow.
                if (n > widest_padding) refuse();
            }
            return n;
        };
        width = digits();
        // A point without digits, "%.f", means precision 0, while no point leaves decimals unset,
        // which is a different case below.
        if (i < format.size() && format[i] == '.') {
            ++i;
            const std::int64_t precision = digits();
            if (precision > most_decimals) refuse();
            decimals = static_cast<std::size_t>(precision);
        }
        // On success i rests on the f, and the outer loop's own step moves past it to the text
        // that follows.
        if (i >= format.size() || format[i] != 'f') refuse();
    }
    if (!seen) refuse();
    // Settings are touched only after the whole format has been accepted. For "%'12.2f" they
    // become grouping on, padding 12 and 2 decimals; for "%-10f" the padding is -10.
    Settings& settings = line.settings;
    settings.format = Format::plain;
    settings.before = prefix;
    settings.after = suffix;
    // Assigned, not added: a format without the ' flag turns off a --grouping given earlier on the
    // line, while one given later still counts.
    settings.grouping = grouping;
    settings.padding = static_cast<int>(left ? -width : width);
    // Alignment to the left wins over zeros, as in printf, because zeros after a number would
    // change its value.
    settings.zero_padding = zeros && !left;
    // Without a precision, an earlier --decimals stays in force.
    if (decimals) settings.decimals = decimals;
}

using C = CommandLine;

// The order here is the order in which the help and the completions list the options, and the
// array's size has to follow when an entry is added. An entry with least and most both 0 gets its
// value as text; any other pair makes the value a whole number within those bounds. The bounds
// also protect the casts in the functions: --from-unit ends at UINT32_MAX because it is stored in
// 32 bits.
constexpr std::array<Option, 23> table = {{
    {.name = "to",
     .takes = Takes::value,
     .value_name = "UNIT,...",
     .help = "The units to write, separated by commas; auto: for each value the largest unit "
             "it makes 1 of",
     .more = "One unit alone is written as the bare number; without --to, bits, bytes, KB, MB "
             "and GB. With auto the label follows the number: 1.5 MB, or 1.5 MiB with --iec. "
             "Units with the same label make one column.",
     .completion = Completion::unit_list,
     .set =
         [](C& c, std::string_view text, std::int64_t) {
             c.to_list = text;
             // Kept apart from the text so that "--to=" with nothing after it can be told from no
             // --to at all.
             c.to_given = true;
         }},
    {.name = "from",
     .takes = Takes::value,
     .value_name = "UNIT",
     .help = "Values in UNIT unless they name their own: the VALUEs, and one a line from the "
             "FILEs (standard input when there are none, or for -)",
     .completion = Completion::unit,
     .set =
         [](C& c, std::string_view text, std::int64_t) {
             c.from_name = text;
             c.from_given = true;
         }},
    {.name = "from-unit",
     .takes = Takes::value,
     .value_name = "N",
     .help = "Each value counts blocks of N of its unit: --from B --from-unit 512 reads the "
             "blocks of stat -c %b",
     .least = 1,
     .most = UINT32_MAX,
     .set = [](C& c, std::string_view,
               std::int64_t value) { c.from_unit = static_cast<std::uint32_t>(value); }},
    {.name = "to-unit",
     .takes = Takes::value,
     .value_name = "N",
     .help = "Write blocks of N of the unit of --to (not auto)",
     .least = 1,
     .most = UINT32_MAX,
     .set = [](C& c, std::string_view,
               std::int64_t value) { c.to_unit = static_cast<std::uint32_t>(value); }},
    {.name = "si",
     .help = "KB, MB ... go in steps of 1000 (labels kB, MB ...)",
     .set = [](C& c, std::string_view, std::int64_t) { c.si = true; }},
    {.name = "iec",
     .help = "Label the KB family KiB, MiB ...",
     .set = [](C& c, std::string_view, std::int64_t) { c.iec = true; }},
    {.name = "round",
     .takes = Takes::value,
     .value_name = "MODE",
     .help = "How a result that is not whole is rounded",
     .more = "Rounding down holds for negative values too: -1 bits is -1 bytes.",
     .choices = roundings,
     .completion = Completion::choice,
     .set =
         [](C& c, std::string_view, std::int64_t value) {
             c.settings.rounding = static_cast<Rounding>(value);
             // Tells an explicit --round floor from the default, which --like-ls needs, as it
             // rounds up only when --round is not given.
             c.round_given = true;
         }},
    {.name = "decimals",
     .takes = Takes::value,
     .value_name = "N",
     .help = "Digits after the point (default 0; 1 with --to auto, 0 for bytes there)",
     .more = "1.0 MB keeps its .0.",
     .least = 0,
     .most = most_decimals,
     .set = [](C& c, std::string_view,
               std::int64_t value) { c.settings.decimals = static_cast<std::size_t>(value); }},
    {.name = "grouping",
     .help = "Commas between the thousands of a result",
     .set = [](C& c, std::string_view, std::int64_t) { c.settings.grouping = true; }},
    {.name = "padding",
     .takes = Takes::value,
     .value_name = "N",
     .help = "Right-align each result to N columns (left-align when N is negative)",
     .least = -widest_padding,
     .most = widest_padding,
     .set = [](C& c, std::string_view,
               std::int64_t value) { c.settings.padding = static_cast<int>(value); }},
    {.name = "like-ls",
     .help = "Write sizes as ls -lh and du -h do: 789, 1.5K, 12K, 1.0M; one decimal below 10, "
             "none from 10 on, rounded up",
     .more = "It is --to auto with the labels of ls, no blank before them, and --round ceil "
             "unless --round says otherwise.",
     .set = [](C& c, std::string_view, std::int64_t) { c.like_ls = true; }},
    {.name = "format",
     .takes = Takes::value,
     .value_name = "FORMAT",
     .help = "What is written for each value, or a printf format with one %f as numfmt's: "
             "%'12.2f (commas, 12 columns, 2 decimals), %-10f (to the left), %010f (zeros)",
     .more = "In plain, one value gets a line NUMBER LABEL for each unit; with --from, each "
             "input line gets one line, its numbers separated by tabs. A value refused in json "
             "is {\"input\":...,\"error\":...}. The trace is the one the desktop program's "
             "button for bits, bytes, KB or MB writes.",
     .choices = formats,
     .completion = Completion::choice,
     .set =
         [](C& c, std::string_view text, std::int64_t value) {
             // take passes -1 when the text contains a percent sign; every named format has its
             // own value from the list of choices.
             if (value < 0) {
                 take_printf_format(c, text);
             } else {
                 // Changes the kind of output alone. Padding, grouping and surrounding text set by
                 // an earlier printf format remain.
                 c.settings.format = static_cast<Format>(value);
             }
         },
     .also_takes = [](std::string_view text) { return text.find('%') != std::string_view::npos; }},
    {.name = "suffix",
     .takes = Takes::value,
     .value_name = "TEXT",
     .help = "Write TEXT after each result",
     .set = [](C& c, std::string_view text, std::int64_t) { c.settings.suffix = text; }},
    {.name = "field",
     .takes = Takes::value,
     .value_name = "LIST",
     .help = "With --from, convert these fields of each line and write the rest back as it "
             "stands: 2, 2,4, 2-4, -3, 5-",
     .more = "A field that is no number stays as it is. With --to auto no blank goes between "
             "number and label (1.5MB).",
     .set =
         [](C& c, std::string_view text, std::int64_t) {
             c.field_list = text;
             // Records that the option was given even when its list is empty; the list itself is
             // not examined here.
             c.field_given = true;
         }},
    {.name = "delimiter",
     .letter = 'd',
     .takes = Takes::value,
     .value_name = "C",
     .help = "Fields are separated by this character (default: runs of blanks)",
     .set = [](C& c, std::string_view text, std::int64_t) { c.delimiter = std::string(text); }},
    {.name = "header",
     .takes = Takes::optional_value,
     .value_name = "N",
     .help = "Pass the first N lines (1) of each input through",
     .least = 1,
     .most = UINT32_MAX,
     .set = [](C& c, std::string_view text,
               std::int64_t value) { c.header = text.empty() ? 1 : static_cast<unsigned>(value); }},
    {.name = "zero-terminated",
     .letter = 'z',
     .help = "Lines end with a NUL byte, not a newline",
     .set = [](C& c, std::string_view, std::int64_t) { c.settings.line_end = '\0'; }},
    {.name = "invalid",
     .takes = Takes::value,
     .value_name = "MODE",
     .help = "What a value that is no number does",
     .choices = invalids,
     .completion = Completion::choice,
     .set = [](C& c, std::string_view,
               std::int64_t value) { c.settings.invalid = static_cast<Invalid>(value); }},
    {.name = "unit-separator",
     .takes = Takes::value,
     .value_name = "TEXT",
     .help = "Between a number and its unit with --to auto (a blank, or none in a field)",
     .set = [](C& c, std::string_view text,
               std::int64_t) { c.settings.unit_separator = std::string(text); }},
    {.name = "help",
     .letter = 'h',
     .help = "Print this help and exit",
     .set = [](C& c, std::string_view, std::int64_t) { c.help = true; }},
    {.name = "version",
     .help = "Print the version and exit",
     .set = [](C& c, std::string_view, std::int64_t) { c.version = true; }},
    // For shell completion, which asks the program for its units instead of repeating them;
    // a message about an unknown unit points to it too.
    {.name = "list-units",
     .help = "List every unit and suffix, one a line",
     .set = [](C& c, std::string_view, std::int64_t) { c.list_units = true; }},
    {.name = "dump",
     .takes = Takes::value,
     .value_name = "WHAT",
     .help = "Print a file the build installs",
     .choices = dumps,
     .set = [](C& c, std::string_view text, std::int64_t) { c.dump = text; },
     .hidden = true},
}};

const char* const see_help = " (see parvix-cli --help)";

// Every usage error of the parser goes through here, so each message ends with the pointer to the
// help. Being noreturn, it also lets functions that must return a reference end with a call to it.
[[noreturn]] void usage_error(std::string what) {
    throw UsageError(what + see_help);
}

std::string dashed(const Option& option) {
    return "--" + std::string(option.name);
}

// The choice a word names: the word itself, or the beginning of only one choice's word.
const Choice& choice_named(const Option& option, std::string_view word) {
    const Choice* found = nullptr;
    int matches = 0;
    for (const Choice& choice : option.choices) {
        if (choice.word == word) return choice;
        if (!word.empty() && choice.word.starts_with(word)) {
            // Two words for one value ("up", "ceil") are no ambiguity.
            if (found == nullptr || found->value != choice.value) ++matches;
            // The last match is kept. When matches is 1 all the matching words share a value, so
            // it does not matter which of them is returned.
            found = &choice;
        }
    }
    if (matches == 1) return *found;
    std::string words;
    for (const Choice& choice : option.choices) {
        // Builds "fail, warn, ignore or abort": the last word gets "or", those between get a
        // comma.
        if (!words.empty()) words += choice.word == option.choices.back().word ? " or " : ", ";
        words += choice.word;
    }
    usage_error(dashed(option) + " takes " + words + ", not " + quoted_for_message(word));
}

// Accepts only a plain decimal number that fills the whole text. "-20" is read, while "+5", " 5"
// and "12x" are refused, and so is a number too large for 64 bits.
std::int64_t number_for(const Option& option, std::string_view text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops quietly at the first character it cannot use, so "1.5" would pass as 1
    // without the comparison of end.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        number < option.least || number > option.most) {
        usage_error(dashed(option) + " takes a whole number from " + std::to_string(option.least) +
                    " to " + std::to_string(option.most) + ", not " + quoted_for_message(text));
    }
    return number;
}

// Converts the value, if there is one, and applies the option. The order of the tests matters:
// also_takes comes before the choices, otherwise "%10f" would be refused as an unknown word for
// --format.
void take(CommandLine& line, const Option& option, std::optional<std::string_view> value) {
    std::int64_t number = 0;
    if (value) {
        if (option.also_takes != nullptr && option.also_takes(*value)) {
            number = -1; // the text as it is
        } else if (!option.choices.empty()) {
            number = choice_named(option, *value).value;
        } else if (option.least != 0 || option.most != 0) {
            // An empty value is an error here: "--header=" is refused, while "--header" alone has
            // no value, skips this and reaches its function with empty text.
            number = number_for(option, *value);
        }
    }
    // Without a value the function gets empty text and 0; without choices or bounds it gets the
    // text and 0.
    option.set(line, value.value_or(std::string_view()), number);
}

// The option a long name stands for: its own, or the one whose name alone begins so.
const Option& long_option(std::string_view name, std::string_view argument) {
    const Option* found = nullptr;
    std::string candidates;
    int count = 0;
    for (const Option& option : table) {
        if (option.name == name) return option;
        if (!name.empty() && !option.hidden && option.name.starts_with(name)) {
            candidates += candidates.empty() ? "" : " or ";
            candidates += dashed(option);
            found = &option;
            ++count;
        }
    }
    if (count > 1) usage_error(quoted_for_message(argument) + " is ambiguous: " + candidates);
    if (found == nullptr) usage_error("unknown option " + quoted_for_message(argument));
    return *found;
}

// An option begins with a dash and a letter, or two dashes and a letter; "--" ends them.
// Anything else is an operand: "-" (standard input), "-5", "- 512", which the value refuses.
bool is_value(std::string_view argument) {
    if (argument == "--") return false;
    if (argument.size() < 2 || argument[0] != '-') return true;
    // Index of the first character after the dashes. It must be a letter for an option, so "-.5"
    // and "--5" are both operands.
    const std::size_t name = argument[1] == '-' ? 2 : 1;
    return name >= argument.size() || !is_letter(argument[name]);
}

} // namespace

// Covers hidden entries too, so a caller that writes texts for users has to skip them. The table
// is static, and the span stays valid for the whole run.
std::span<const Option> options() {
    return table;
}

// Operands may stand between options and keep their order. Throws UsageError at the first argument
// that cannot be used, so no partly filled result is returned.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool options_end = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // After "--" everything is an operand, even "--to" or a second "--".
        if (options_end || is_value(argument)) {
            line.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        // Moves i forward, so the loop does not see the value again. The next argument is taken
        // whatever it looks like: "--padding -5" works, and "--suffix --si" uses "--si" as the
        // text.
        const auto next_argument = [&](const Option& option) -> std::string_view {
            if (i + 1 == arguments.size()) {
                usage_error(dashed(option) + " needs a value: " + dashed(option) + " " +
                            std::string(option.value_name));
            }
            return arguments[++i];
        };
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // For "--to=KB" equals is 4 and the name is the 2 characters "to". Without an equals
            // sign the count is still huge and substr cuts it to the end. It cannot wrap below
            // zero, because is_value has made sure a letter follows the dashes.
            const std::string_view name = argument.substr(2, equals - 2);
            const Option& option = long_option(name, argument.substr(0, equals));
            std::optional<std::string_view> value;
            if (equals != std::string_view::npos) {
                if (option.takes == Takes::nothing) {
                    usage_error(dashed(option) + " takes no value");
                }
                // Only the first equals sign separates, so "--suffix==x" gives "=x". An empty rest
                // still counts as a value.
                value = argument.substr(equals + 1);
            } else if (option.takes == Takes::value) {
                value = next_argument(option);
            }
            take(line, option, value);
            continue;
        }
        // Short options, several in one argument ("-zh"); one that takes a value takes the
        // rest of the argument or the next one.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const auto option = std::find_if(table.begin(), table.end(), [&](const Option& o) {
                return o.letter != 0 && o.letter == argument[at];
            });
            if (option == table.end()) {
                usage_error("unknown option " +
                            quoted_for_message(std::string("-") + argument[at]));
            }
            if (option->takes == Takes::nothing) {
                take(line, *option, std::nullopt);
                continue;
            }
            const std::string_view rest = argument.substr(at + 1);
            // The rest is used as it stands, with no equals sign removed: "-d=" makes "=" the
            // delimiter. Either way the argument is used up, hence the break.
            take(line, *option, rest.empty() ? next_argument(*option) : rest);
            break;
        }
    }
    return line;
}

} // namespace parvix::cli
