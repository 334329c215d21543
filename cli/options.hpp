// parvix-cli's options, each defined once in one table: its name, what it takes, its help,
// its choices and the values they stand for, how shells complete it, and what it sets. The
// table drives the parser, the help, the manual page's list of options and the completion
// files for bash, fish and zsh, which the build writes with parvix-cli --dump.
//
// The command line is read as getopt_long reads it: options and operands in any order; a
// long option by its name or any beginning of it that no other name shares ("--dec");
// "--name=value" or "--name value", an optional value only after "="; "-z" and "-h"; "--"
// ends the options. An option begins with one or two dashes and a letter: any other argument
// ("-5", "-", "- 512") is an operand, never an option.
// An option given twice takes its last value, so that an alias can be overridden.
#pragma once

#include "cli/value_writer.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parvix::cli {

// A usage error: an unknown option, unit or value, or a missing operand.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the command line asks for, before the options are checked against each other.
struct CommandLine {
    Settings settings;
    std::string to_list;   // --to, as given
    std::string from_name; // --from, as given
    std::string field_list;
    std::optional<std::string> delimiter;
    unsigned header = 0; // --header's lines; 0 without it
    bool to_given = false, from_given = false, field_given = false;
    bool si = false, iec = false;
    bool round_given = false, like_ls = false;
    std::uint32_t from_unit = 1, to_unit = 1; // --from-unit, --to-unit
    bool help = false, version = false, list_units = false;
    std::string dump; // --dump: "man", "bash", "fish" or "zsh"
    std::vector<std::string> operands;
};

// One word an option takes and the value it stands for.
struct Choice {
    std::string_view word;
    int value;
    std::string_view help;
};

struct Option {
    enum class Takes { nothing, value, optional_value };
    // What a shell offers for the option's value.
    enum class Completion { nothing, unit, unit_list, choice };

    std::string_view name; // the long name, without "--"
    char letter = 0;       // the short name, if any
    Takes takes = Takes::nothing;
    std::string_view value_name; // "UNIT", "N" ...
    std::string_view help;       // one or two sentences, for the help and the completions
    std::string_view more;       // what the manual page says after the help
    std::span<const Choice> choices;
    Completion completion = Completion::nothing;
    // For a number: its range, inclusive.
    std::int64_t least = 0, most = 0;
    // Takes the option's value into the command line: the text after the option, the
    // choice's value, or the number, already checked.
    void (*set)(CommandLine&, std::string_view text, std::int64_t number) = nullptr;
    bool hidden = false; // for the build and the shells, not in the help
    // Whether a text that is none of the choices is taken as it is (a printf format).
    bool (*also_takes)(std::string_view text) = nullptr;
};

// Every option, in the order of the help.
std::span<const Option> options();

// Reads the arguments after the program's name. Throws UsageError.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// The help, in lines of less than 80 columns.
std::string help_text();

// The first lines of --version: the program, its version, its copyright and licence.
std::string version_text(std::string_view version);

// The manual page's list of options, in the roff of man(7).
std::string man_options();

// The completion file for "bash", "fish" or "zsh"; empty for any other name.
std::string completion_file(std::string_view shell);

} // namespace parvix::cli
