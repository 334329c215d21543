// parvix-cli: converts data sizes exactly from a terminal or a script. Options are read with
// CLI11; the values go through the same whole-number code as the desktop program.
#include "cli/lines.hpp"
#include "cli/text.hpp"
#include "cli/units.hpp"
#include "cli/value.hpp"
#include "cli/value_writer.hpp"
#include "convert/characters.hpp"
#include "streams/text_mode.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "toolkit/win32/unicode.hpp"

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#endif

namespace parvix::cli {
namespace {

constexpr int converted = 0;
constexpr int usage_or_output_error = 1;
constexpr int not_a_number = 2;

void message(std::string_view text) {
    write_message(text);
}

// A usage error: the unknown unit, option or missing operand, and where to read more.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool is_terminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// A descriptor to read the file from, or -1 with errno set.
int open_for_reading(const std::string& name) {
#ifdef _WIN32
    // The wide-character API opens any name, whatever the code page.
    return _wopen(toolkit::win32::widen(name).c_str(), _O_RDONLY | _O_BINARY);
#else
    return open(name.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

void close_descriptor(int descriptor) {
#ifdef _WIN32
    _close(descriptor);
#else
    close(descriptor);
#endif
}

Unit unit_named(std::string_view name) {
    const std::optional<Unit> unit = find_unit(name);
    if (!unit) throw UsageError(unknown_unit_message(name));
    return *unit;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The units of --to, blanks around each allowed; units with the same label make one column.
std::vector<std::optional<Unit>> units_named(std::string_view list, Steps steps) {
    std::vector<std::optional<Unit>> units;
    std::vector<std::string> labels;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = trimmed(list.substr(0, comma));
        if (name.empty()) throw UsageError("--to needs a unit name between its commas");
        const std::optional<Unit> unit =
            name == "auto" ? std::optional<Unit>() : std::optional<Unit>(unit_named(name));
        const std::string label = unit ? label_of(*unit, steps) : "auto";
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
            labels.push_back(label);
            units.push_back(unit);
        }
        if (comma == std::string_view::npos) return units;
        list.remove_prefix(comma + 1);
    }
}

// A value given as an argument, and the unit it is in.
struct Operand {
    std::string_view text;
    std::string unit_name; // empty only for a value that is refused
    Unit unit{Unit::Family::byte};
};

// The values given as arguments, without --from: each one begins as a number does, and may
// be followed by its unit as an argument of its own ("5 KB 2 MB"), or carry it ("1024B").
std::vector<Operand> values_and_units(const std::vector<std::string>& operands) {
    if (operands.empty()) throw UsageError("no value to convert");
    std::vector<Operand> values;
    ValueReader reader;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const std::string& text = operands[i];
        const bool unit_follows = i + 1 < operands.size() && !looks_like_value(operands[i + 1]);
        if (!looks_like_value(text) && !values.empty() && find_unit(text)) {
            throw UsageError("one unit for each value; for the result in " + text +
                             ", write --to " + text);
        }
        Operand value{text};
        if (unit_follows) {
            value.unit_name = operands[++i];
            value.unit = unit_named(value.unit_name);
        } else {
            const ReadValue read = reader.read(text, true);
            if (read.outcome == ScannedSize::Outcome::number) {
                if (read.suffix.empty()) throw UsageError("no unit after " + quoted_as_typed(text));
                // A suffix that is no unit is the value's fault: it is refused with the rest.
                if (const std::optional<Unit> own = find_unit(read.suffix)) {
                    value.unit_name = read.suffix;
                    value.unit = *own;
                }
            }
        }
        values.push_back(value);
    }
    return values;
}

// The text in lines of at most `width` columns, broken between words: the help fits a
// terminal of 80 columns, as CLI11 writes each description on one line.
std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t line_start = 0;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        if (out.size() != line_start && out.size() - line_start + 1 + word.size() > width) {
            out += '\n';
            line_start = out.size();
        } else if (out.size() != line_start) {
            out += ' ';
        }
        out += word;
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    return out;
}

constexpr std::size_t help_width = 80;
constexpr std::size_t option_column = 26;

constexpr const char* examples =
    R"(8 bits to the byte. KB MB ... go in steps of 1024, or 1000 with --si; KiB MiB
... always 1024; kbit Mbit ... 1000 bits, Kibit Mibit ... 1024.

Examples:
  parvix-cli 1,000,000 bits          five lines: bits, bytes, KB, MB and GB
  parvix-cli 1536KB --to bytes       1572864
  parvix-cli 1.5G --to MB            1536: suffixes as ls -h writes them
  parvix-cli --iec --to auto 1572864 B
                                     1.5 MiB
  parvix-cli --decimals 3 1000 bytes --to KB
                                     0.976
  parvix-cli -5 bits                 a sign and a digit make a value
  du -b /usr/share | parvix-cli --from bytes --field 1 --to auto --iec
  df -B1 | parvix-cli --from bytes --header --field 2-4 --to GiB
  parvix-cli --from bytes --delimiter , --field 2 --header sizes.csv
  parvix-cli --from bytes < huge.txt values too long for an argument

Exit status: 0 all converted; 1 a usage or output error, or no memory left;
2 some value was not a number (or not exact with --round exact).
)";

int run(int argc, char** argv) {
    CLI::App app{wrapped("Converts a data size between bits, bytes, KB, MB, GB and larger units, "
                         "exactly, for whole numbers of any size.",
                         help_width),
                 "parvix-cli"};
    app.footer(unit_list(help_width) + examples);
    app.set_version_flag("--version", "parvix-cli " PARVIX_VERSION);
    app.get_formatter()->column_width(option_column);

    std::vector<std::string> operands;
    std::string to_list, from_name, field_list, delimiter, unit_separator;
    std::string round_name = "floor", format_name = "plain", invalid_name = "fail";
    bool si = false, iec = false, grouping = false, zero_terminated = false;
    std::size_t decimals = 0;
    int padding = 0;
    unsigned header = 0;
    CLI::Option* to_option = app.add_option("--to", to_list,
                                            "The units to write, separated by commas; auto: "
                                            "for each value the largest unit it makes 1 of")
                                 ->type_name("UNIT,...");
    app.add_option("--from", from_name,
                   "Values in UNIT unless they name their own: the VALUEs, and one a line from "
                   "the FILEs (standard input when there are none, or for -)")
        ->type_name("UNIT");
    CLI::Option* si_flag =
        app.add_flag("--si", si, "KB, MB ... go in steps of 1000 (labels kB, MB ...)");
    app.add_flag("--iec", iec, "Label the KB family KiB, MiB ...")->excludes(si_flag);
    app.add_option("--round", round_name,
                   "floor (the default, as in the desktop program), ceil, nearest (ties "
                   "away from zero), or exact: refuse a value that would drop a remainder")
        ->check(CLI::IsMember({"floor", "ceil", "nearest", "exact"}))
        ->type_name("MODE");
    CLI::Option* decimals_option =
        app.add_option("--decimals", decimals,
                       "Digits after the point (default 0; 1 with --to auto)")
            ->type_name("N");
    app.add_flag("--grouping", grouping, "Commas between the thousands of a result");
    app.add_option("--padding", padding,
                   "Right-align each result to N columns (left-align when N is negative)")
        ->type_name("N");
    app.add_option("--format", format_name,
                   "plain (the default), json (JSON Lines, numbers as strings) or trace (the "
                   "desktop program's trace)")
        ->check(CLI::IsMember({"plain", "json", "trace"}))
        ->type_name("FORMAT");
    CLI::Option* field_option =
        app.add_option("--field", field_list,
                       "With --from, convert these fields of each line and write the rest "
                       "back as it stands: 2, 2,4, 2-4, -3, 5-")
            ->type_name("LIST");
    CLI::Option* delimiter_option =
        app.add_option("--delimiter", delimiter,
                       "Fields are separated by this character (default: runs of blanks)")
            ->type_name("C");
    CLI::Option* header_option =
        app.add_flag("--header", header, "Pass the first N lines (1) of each input through");
    header_option->type_name("[=N]");
    app.add_flag("-z,--zero-terminated", zero_terminated,
                 "Lines end with a NUL byte, not a newline");
    app.add_option("--invalid", invalid_name,
                   "What a value that is no number does: fail (the default: a message, the rest "
                   "goes on, status 2), warn (status 0; the line is written back), ignore (no "
                   "message; the same) or abort")
        ->check(CLI::IsMember({"abort", "fail", "warn", "ignore"}))
        ->type_name("MODE");
    CLI::Option* separator_option =
        app.add_option("--unit-separator", unit_separator,
                       "Between a number and its unit with --to auto (a blank, or none in a "
                       "field)")
            ->type_name("TEXT");
    // Also for shell completion, which asks the program for its units instead of repeating them.
    bool list_units = false;
    app.add_flag("--list-units", list_units, "List every unit and suffix, one a line");
    app.add_option("operands", operands,
                   "VALUE UNIT or VALUEUNIT, any number of them; with --from, VALUEs and FILEs: "
                   "an argument that begins with a digit, or a sign and a digit, is a value "
                   "(./NAME for such a file)")
        ->type_name("");
    for (CLI::Option* option : app.get_options()) {
        option->description(wrapped(option->get_description(), help_width - option_column));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e); // --help, --version
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        message(what + " (see parvix-cli --help)");
        return usage_or_output_error;
    }

    if (list_units) {
        const std::string names = unit_names_by_line();
        const bool written = streams::write_text(stdout, names);
        return written && std::fflush(stdout) == 0 ? converted : usage_or_output_error;
    }

    Settings settings;
    settings.steps = {si, iec};
    settings.rounding = round_name == "ceil"      ? Rounding::ceil
                        : round_name == "nearest" ? Rounding::nearest
                        : round_name == "exact"   ? Rounding::exact
                                                  : Rounding::floor;
    settings.format = format_name == "json"    ? Format::json
                      : format_name == "trace" ? Format::trace
                                               : Format::plain;
    settings.invalid = invalid_name == "abort"    ? Invalid::abort
                       : invalid_name == "warn"   ? Invalid::warn
                       : invalid_name == "ignore" ? Invalid::ignore
                                                  : Invalid::fail;
    settings.streaming = !from_name.empty();
    settings.to_given = to_option->count() != 0;
    if (decimals_option->count() != 0) settings.decimals = decimals;
    settings.grouping = grouping;
    settings.padding = padding;
    if (separator_option->count() != 0) settings.unit_separator = unit_separator;
    settings.line_end = zero_terminated ? '\0' : '\n';

    // The output gathers its own large writes; the C library's buffer would only cut each
    // in two.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Output out(stdout, is_terminal(stdout), settings.line_end);
    ValueWriter writer(settings, out);
    try {
        settings.to = settings.to_given ? units_named(to_list, settings.steps)
                                        : std::vector<std::optional<Unit>>{
                                              Unit{Unit::Family::bit}, Unit{Unit::Family::byte},
                                              Unit{Unit::Family::kb, 1}, Unit{Unit::Family::kb, 2},
                                              Unit{Unit::Family::kb, 3}};
        if (field_option->count() != 0) {
            const auto fields = parse_field_list(field_list);
            if (!fields) {
                throw UsageError("--field takes fields counted from 1, as 2, 2,4, 2-4, -3 or "
                                 "5-, not \"" +
                                 field_list + "\"");
            }
            settings.fields = *fields;
            if (!settings.streaming) throw UsageError("--field goes with --from");
            if (settings.to.size() != 1) throw UsageError("--field writes one unit: --to UNIT");
            if (settings.format != Format::plain) {
                throw UsageError("--field writes lines back as they are, in --format plain");
            }
        }
        if (delimiter_option->count() != 0) {
            if (delimiter.size() != 1) throw UsageError("--delimiter takes one character");
            if (settings.fields.empty()) throw UsageError("--delimiter goes with --field");
            settings.delimiter = delimiter[0];
        }
        if (header_option->count() != 0 && !settings.streaming) {
            throw UsageError("--header goes with --from");
        }
        if (settings.format == Format::trace) {
            if (settings.to_given)
                throw UsageError("--to does not go with --format trace, which writes the "
                                 "desktop program's units");
            if (settings.rounding != Rounding::floor)
                throw UsageError("--format trace rounds down, as the desktop program does");
            if (settings.steps.si)
                throw UsageError(
                    "--format trace goes in steps of 1024, as the desktop program does");
            if (settings.decimals || settings.grouping || settings.padding != 0)
                throw UsageError("--format trace writes whole numbers as the desktop program "
                                 "does, without --decimals, --grouping or --padding");
        }

        if (!settings.streaming) {
            const std::vector<Operand> values = values_and_units(operands);
            for (const Operand& value : values) {
                if (settings.format == Format::trace && !value.unit_name.empty() &&
                    !traceable(value.unit, settings.steps)) {
                    throw UsageError(untraceable);
                }
            }
            bool all_converted = true;
            for (const Operand& value : values)
                all_converted &= writer.value(value.text, value.unit_name, value.unit, {});
            out.flush();
            return all_converted ? converted : not_a_number;
        }

        const Unit unit = unit_named(from_name);
        if (settings.format == Format::trace && !traceable(unit, settings.steps)) {
            throw UsageError(untraceable);
        }
        if (operands.empty()) operands.push_back("-");
        LineReader reader(writer, from_name, unit,
                          {settings.line_end, header, settings.fields.empty()});
        bool all_converted = true;
        bool all_read = true;
        for (const std::string& name : operands) {
            if (looks_like_value(name)) {
                all_converted &= writer.line(name, from_name, unit, {});
                continue;
            }
            const int descriptor = name == "-" ? 0 : open_for_reading(name);
            if (descriptor < 0) {
                const int error = errno;
                out.flush_lines();
                message("cannot open " + quoted_as_typed(name) + ": " + std::strerror(error));
                all_read = false;
                continue;
            }
            try {
                all_converted &= reader.read(descriptor, name == "-" ? "" : name);
            } catch (const ReadFailed& e) {
                out.flush_lines();
                message("cannot read " + quoted_as_typed(name) + ": " + e.reason);
                all_read = false;
            }
            if (descriptor != 0) close_descriptor(descriptor);
        }
        out.flush();
        return !all_read ? usage_or_output_error : all_converted ? converted : not_a_number;
    } catch (const UsageError& e) {
        message(e.what());
        return usage_or_output_error;
    } catch (const Aborted&) {
        try {
            out.flush();
        } catch (const WriteFailed&) {
        }
        return not_a_number;
    } catch (const WriteFailed& e) {
        // A reader that went away (`| head -1`) is no fault to report.
        if (!e.reader_gone) message("cannot write: " + e.reason);
        return usage_or_output_error;
    }
}

// Running out of memory anywhere is one message and status 1, never an abort.
int run_guarded(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        message("out of memory");
        return usage_or_output_error;
    } catch (const std::length_error&) {
        message("out of memory");
        return usage_or_output_error;
    }
}

} // namespace
} // namespace parvix::cli

#ifdef _WIN32
// The arguments as UTF-8, whatever the console's code page; "/?" asks for help, as with
// every Windows command.
int wmain(int argc, wchar_t** wide_argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        std::string text = toolkit::win32::narrow(wide_argv[i]);
        arguments.push_back(text == "/?" ? "--help" : std::move(text));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parvix::cli::run_guarded(argc, argv.data());
}
#else
int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Blocks of a megabyte and more come from the system and go back to it when freed: the
    // C library would otherwise raise that bound as large blocks come and go, and a value of
    // 10^8 digits would leave its freed numbers behind as the peak of the next.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return parvix::cli::run_guarded(argc, argv);
}
#endif
