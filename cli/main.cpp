// parvix-cli: converts data sizes exactly from a terminal or a script. The options are those of
// cli/options.hpp; the values go through the same unit model as the desktop program.
#include "cli/lines.hpp"
#include "cli/options.hpp"
#include "cli/text.hpp"
#include "cli/units.hpp"
#include "cli/value.hpp"
#include "cli/value_writer.hpp"
#include "convert/characters.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "platform/windows/unicode.hpp"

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
    return _wopen(parvix::windows::widen(name).c_str(), _O_RDONLY | _O_BINARY);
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

// The settings of a run, its options checked against each other. Throws UsageError.
Settings settings_from(CommandLine& line) {
    Settings settings = line.settings;
    if (line.si && line.iec) throw UsageError("--si excludes --iec (see parvix-cli --help)");
    settings.steps = {line.si, line.iec};
    settings.streaming = line.from_given;
    settings.to_given = line.to_given;
    settings.to = settings.to_given ? units_named(line.to_list, settings.steps)
                                    : std::vector<std::optional<Unit>>{bits_unit, bytes_unit,
                                                                       kb_unit, mb_unit, gb_unit};
    settings.from_unit = line.from_unit;
    if (line.to_unit != 1) {
        // numfmt scales the count of blocks; here the label of a readable size names a size,
        // and "1.0 KB" for a thousand blocks of 1024 bytes would read as a thousandth of it.
        const bool picks_unit =
            line.like_ls || (settings.to_given && settings.to.size() == 1 && !settings.to.front());
        if (picks_unit) {
            throw UsageError(std::string("--to-unit does not go with ") +
                             (line.like_ls ? "--like-ls" : "--to auto") +
                             ", whose labels name sizes, not blocks: write --to UNIT --to-unit N");
        }
        if (!settings.to_given || settings.to.size() != 1 || !settings.to.front()) {
            throw UsageError("--to-unit goes with one unit: --to UNIT");
        }
        settings.to.front()->count = line.to_unit;
    }
    if (settings.format == Format::trace && (line.from_unit != 1 || line.to_unit != 1)) {
        throw UsageError("--format trace converts the value as typed, without --from-unit or "
                         "--to-unit");
    }
    if (line.like_ls) {
        if (settings.format == Format::trace) {
            throw UsageError("--like-ls does not go with --format trace, which writes the "
                             "desktop program's units");
        }
        if (settings.to_given && (settings.to.size() != 1 || settings.to.front())) {
            throw UsageError("--like-ls writes --to auto, not other units");
        }
        settings.to = {std::nullopt};
        settings.to_given = true;
        settings.like_ls = true;
        if (!line.round_given) settings.rounding = Rounding::ceil;
    }
    if (line.field_given) {
        const auto fields = parse_field_list(line.field_list);
        if (!fields) {
            throw UsageError("--field takes fields counted from 1, as 2, 2,4, 2-4, -3 or "
                             "5-, not \"" +
                             line.field_list + "\"");
        }
        settings.fields = *fields;
        if (!settings.streaming) throw UsageError("--field goes with --from");
        if (settings.to.size() != 1) throw UsageError("--field writes one unit: --to UNIT");
        if (settings.format != Format::plain) {
            throw UsageError("--field writes lines back as they are, in --format plain");
        }
    }
    if (line.delimiter) {
        if (line.delimiter->size() != 1) throw UsageError("--delimiter takes one character");
        if (settings.fields.empty()) throw UsageError("--delimiter goes with --field");
        settings.delimiter = (*line.delimiter)[0];
    }
    // What is written into a field must not hold what separates the fields.
    if (!settings.fields.empty()) {
        const bool to_auto = !settings.to.front();
        const std::string separator =
            to_auto && settings.unit_separator ? *settings.unit_separator : std::string();
        if (settings.delimiter) {
            if (settings.grouping && *settings.delimiter == ',') {
                throw UsageError("--grouping writes commas, which --delimiter , takes for "
                                 "the end of a field");
            }
        }
        const std::string around = settings.before + settings.after;
        const std::pair<std::string_view, const char*> texts[] = {
            {separator, "--unit-separator"}, {settings.suffix, "--suffix"}, {around, "--format"}};
        for (const auto& [text, option] : texts) {
            if (settings.delimiter && text.find(*settings.delimiter) != std::string_view::npos) {
                throw UsageError(std::string(option) +
                                 " holds the character of --delimiter, which ends a field");
            }
            if (!settings.delimiter && text.find_first_of(" \t") != std::string_view::npos) {
                throw UsageError(std::string(option) + " holds a blank, which ends a field when "
                                                       "--field has no --delimiter");
            }
        }
    }
    if (line.header != 0 && !settings.streaming) throw UsageError("--header goes with --from");
    if (settings.format == Format::trace) {
        if (settings.to_given)
            throw UsageError("--to does not go with --format trace, which writes the "
                             "desktop program's units");
        if (settings.rounding != Rounding::floor)
            throw UsageError("--format trace rounds down, as the desktop program does");
        if (settings.steps.si)
            throw UsageError("--format trace goes in steps of 1024, as the desktop program does");
        if (settings.decimals || settings.grouping || settings.padding != 0)
            throw UsageError("--format trace writes whole numbers as the desktop program "
                             "does, without --decimals, --grouping or --padding");
    }
    return settings;
}

// A value given as an argument, and the unit it is in.
struct Operand {
    std::string_view text;
    std::string unit_name; // empty only for a value that is refused
    Unit unit = bytes_unit;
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

// The values given as arguments, each with its unit. Throws UsageError.
int convert_values(const std::vector<std::string>& operands, const Settings& settings,
                   Output& out) {
    const std::vector<Operand> values = values_and_units(operands);
    for (const Operand& value : values) {
        if (settings.format == Format::trace && !value.unit_name.empty() &&
            !traceable(value.unit, settings.steps)) {
            throw UsageError(untraceable);
        }
    }
    ValueWriter writer(settings, out);
    bool all_converted = true;
    for (const Operand& value : values)
        all_converted &= writer.value(value.text, value.unit_name, value.unit, {});
    out.flush();
    return all_converted ? converted : not_a_number;
}

// The lines of the files named, or of standard input, each a value in the unit of --from.
int convert_streams(std::vector<std::string> names, const std::string& from_name, unsigned header,
                    const Settings& settings, Output& out) {
    const Unit unit = unit_named(from_name);
    if (settings.format == Format::trace && !traceable(unit, settings.steps)) {
        throw UsageError(untraceable);
    }
    if (names.empty()) names.push_back("-");
    ValueWriter writer(settings, out);
    LineReader reader(writer, from_name, unit,
                      {settings.line_end, header, settings.fields.empty()});
    bool all_converted = true;
    bool all_read = true;
    for (const std::string& name : names) {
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
}

// A text asked for instead of a conversion (the help, the version, a file for the build).
int write_text_asked(CommandLine& line) {
    Output out(stdout, false);
    if (line.help) {
        out.buffer() = help_text();
    } else if (line.version) {
        out.buffer() = version_text(PARVIX_VERSION);
    } else if (line.list_units) {
        out.buffer() = unit_names_by_line();
    } else {
        out.buffer() = completion_file(line.dump);
    }
    try {
        out.flush();
    } catch (const WriteFailed& e) {
        if (!e.reader_gone) message("cannot write: " + e.reason);
        return usage_or_output_error;
    }
    return converted;
}

int run(int argc, char** argv) {
    CommandLine line;
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        line = parse_command_line(arguments);
    } catch (const UsageError& e) {
        message(e.what());
        return usage_or_output_error;
    }
    if (line.help || line.version || line.list_units || !line.dump.empty()) {
        return write_text_asked(line);
    }

    Settings settings;
#ifndef _WIN32
    // The output gathers its own large writes; the C library's buffer would only cut each
    // in two. (Windows' text mode turns them in pieces of its own.)
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#endif
    Output out(stdout, is_terminal(stdout), line.settings.line_end);
    try {
        settings = settings_from(line);
        return settings.streaming
                   ? convert_streams(line.operands, line.from_name, line.header, settings, out)
                   : convert_values(line.operands, settings, out);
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
        std::string text = parvix::windows::narrow(wide_argv[i]);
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
    // The smaller blocks freed stay with the program up to a few megabytes instead of going
    // back at once: each of the numbers that a value of a million digits is converted through
    // then takes the pages the one before it left, where fresh pages, each faulted in and
    // zero-filled by the system, cost more than the arithmetic on them.
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
    return parvix::cli::run_guarded(argc, argv);
}
#endif
