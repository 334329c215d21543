// parvix-cli: converts data sizes exactly from a terminal or a script. Options are read with
// CLI11; the values go through the same whole-number code as the window.
#include "cli/report.hpp"
#include "cli/units.hpp"
#include "cli/value.hpp"
#include "streams/text_mode.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace parvix::cli {
namespace {

constexpr int converted = 0;
constexpr int usage_or_output_error = 1;
constexpr int not_a_number = 2;

void message(std::string_view text) {
    std::string line = "parvix-cli: ";
    line += text;
    line += '\n';
    streams::write_text(stderr, line);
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

Unit unit_named(std::string_view name) {
    const std::optional<Unit> unit = find_unit(name);
    if (!unit) throw UsageError(unknown_unit_message(name));
    return *unit;
}

std::vector<Unit> units_named(const std::string& list) {
    std::vector<Unit> units;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = list.find(',', begin);
        units.push_back(unit_named(std::string_view(list).substr(begin, comma - begin)));
        if (comma == std::string::npos) return units;
        begin = comma + 1;
    }
}

struct ReadFailed {
    std::string reason;
};

// Reads one stream a block at a time and hands each line to the report without its line
// break and without a carriage return before it. A line may be of any length.
class LineReader {
public:
    LineReader(Report& report, std::string_view unit_name, Unit unit)
        : report_(report), unit_name_(unit_name), unit_(unit) {}

    // False when some line was not converted; a read error throws.
    bool read(std::FILE* stream, const std::string& name) {
        name_ = name;
        number_ = 0;
        pending_.clear();
        bool all_converted = true;
        while (true) {
            const std::size_t got = std::fread(block_.data(), 1, block_.size(), stream);
            const char* at = block_.data();
            const char* const end = at + got;
            while (at != end) {
                const auto* newline = static_cast<const char*>(
                    std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
                if (newline == nullptr) {
                    pending_.append(at, end);
                    break;
                }
                if (pending_.empty()) {
                    all_converted &=
                        line(std::string_view(at, static_cast<std::size_t>(newline - at)));
                } else {
                    pending_.append(at, newline);
                    all_converted &= line(pending_);
                    pending_.clear();
                }
                at = newline + 1;
            }
            if (got < block_.size()) {
                if (std::ferror(stream)) throw ReadFailed{std::strerror(errno)};
                break;
            }
        }
        if (!pending_.empty()) all_converted &= line(pending_);
        return all_converted;
    }

private:
    bool line(std::string_view text) {
        ++number_;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return report_.value(text, unit_name_, unit_, {name_, number_});
    }

    Report& report_;
    std::string_view unit_name_;
    Unit unit_;
    std::vector<char> block_ = std::vector<char>(1 << 16);
    std::string pending_;
    std::string name_;
    unsigned long long number_ = 0;
};

constexpr const char* examples =
    R"(Units (case-sensitive): bit bits B byte bytes, KB MB GB TB PB EB ZB YB
(steps of 1024, or 1000 with --si) and KiB MiB GiB TiB PiB EiB ZiB YiB (always 1024).
8 bits to the byte.

Examples:
  parvix-cli 1,000,000 bits          five lines: bits, bytes, KB, MB and GB
  parvix-cli 1536KB --to bytes       1572864
  parvix-cli 1.5 GB --to MB,KB       exact fractions, rounded by --round
  parvix-cli -5 bits                 a sign and a digit make a value, not an option
  parvix-cli --from bytes --to KB sizes.txt
                                     one value per line, one result per line
  parvix-cli --from bytes < huge.txt values too long for an argument

Exit status: 0 all converted; 1 a usage or output error; 2 some value was not a
number (or not exact with --round exact).
)";

int run(int argc, char** argv) {
    CLI::App app{"Converts a data size between bits, bytes, KB, MB, GB and larger units, "
                 "exactly, for whole numbers of any size.",
                 "parvix-cli"};
    app.footer(examples);
    app.set_version_flag("--version", "parvix-cli " PARVIX_VERSION);

    std::vector<std::string> operands;
    std::string to_list, from_name;
    std::string round_name = "floor", format_name = "plain";
    bool si = false, iec = false;
    app.add_option("--to", to_list, "The units to write, separated by commas")
        ->type_name("UNIT[,UNIT...]");
    app.add_option("--from", from_name,
                   "Read one value per line from the FILEs (standard input when there are "
                   "none, or for -), all in UNIT")
        ->type_name("UNIT");
    CLI::Option* si_flag =
        app.add_flag("--si", si, "KB, MB ... go in steps of 1000 (labels kB, MB ...)");
    app.add_flag("--iec", iec, "Label the KB family KiB, MiB ...")->excludes(si_flag);
    app.add_option("--round", round_name,
                   "floor (the default, as in the window), ceil, or exact: "
                   "refuse a value that would drop a remainder")
        ->check(CLI::IsMember({"floor", "ceil", "exact"}))
        ->type_name("MODE");
    app.add_option("--format", format_name,
                   "plain (the default), json (JSON Lines, numbers "
                   "as strings) or trace (the window's trace)")
        ->check(CLI::IsMember({"plain", "json", "trace"}))
        ->type_name("FORMAT");
    app.add_option("operands", operands, "VALUE UNIT, VALUEUNIT, or with --from the FILEs")
        ->type_name("");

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

    Settings settings;
    settings.steps = {si, iec};
    settings.rounding = round_name == "ceil"    ? Rounding::ceil
                        : round_name == "exact" ? Rounding::exact
                                                : Rounding::floor;
    settings.format = format_name == "json"    ? Format::json
                      : format_name == "trace" ? Format::trace
                                               : Format::plain;
    settings.streaming = !from_name.empty();
    settings.to_given = !to_list.empty();

    Output out(stdout, is_terminal(stdout));
    Report report(settings, out);
    try {
        settings.to = settings.to_given ? units_named(to_list)
                                        : std::vector<Unit>{{Unit::Family::bit},
                                                            {Unit::Family::byte},
                                                            {Unit::Family::kb, 1},
                                                            {Unit::Family::kb, 2},
                                                            {Unit::Family::kb, 3}};
        if (settings.format == Format::trace) {
            if (settings.to_given)
                throw UsageError(
                    "--to does not go with --format trace, which writes the window's units");
            if (settings.rounding != Rounding::floor)
                throw UsageError("--format trace rounds down, as the window does");
            if (settings.steps.si)
                throw UsageError("--format trace goes in steps of 1024, as the window does");
        }

        if (!settings.streaming) {
            ValueAndUnit given;
            if (operands.size() == 2) {
                given = {operands[0], operands[1]};
            } else if (operands.size() == 1) {
                given = split_unit(operands[0]);
            } else {
                throw UsageError(operands.empty()
                                     ? "no value to convert"
                                     : "one value and its unit, or --from UNIT and files");
            }
            if (given.unit.empty())
                throw UsageError("no unit after \"" + std::string(given.value) + "\"");
            const Unit unit = unit_named(given.unit);
            if (settings.format == Format::trace && !traceable(unit, settings.steps)) {
                throw UsageError(
                    "--format trace converts from bits, bytes, KB or MB, as the window does");
            }
            const bool ok = report.value(given.value, given.unit, unit, {});
            out.flush();
            return ok ? converted : not_a_number;
        }

        const Unit unit = unit_named(from_name);
        if (settings.format == Format::trace && !traceable(unit, settings.steps)) {
            throw UsageError(
                "--format trace converts from bits, bytes, KB or MB, as the window does");
        }
        if (operands.empty()) operands.push_back("-");
        LineReader reader(report, from_name, unit);
        bool all_converted = true;
        bool all_read = true;
        for (const std::string& name : operands) {
            std::FILE* stream = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
            if (stream == nullptr) {
                message("cannot open \"" + name + "\": " + std::strerror(errno));
                all_read = false;
                continue;
            }
            try {
                all_converted &= reader.read(stream, name == "-" ? "" : name);
            } catch (const ReadFailed& e) {
                message("cannot read \"" + name + "\": " + e.reason);
                all_read = false;
            }
            if (stream != stdin) std::fclose(stream);
        }
        out.flush();
        return !all_read ? usage_or_output_error : all_converted ? converted : not_a_number;
    } catch (const UsageError& e) {
        message(e.what());
        return usage_or_output_error;
    } catch (const WriteFailed& e) {
        // A reader that went away (`| head -1`) is no fault to report.
        if (!e.reader_gone) message("cannot write: " + e.reason);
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
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide_argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide_argv[i], -1, text.data(), size, nullptr, nullptr);
        arguments.push_back(text == "/?" ? "--help" : text);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parvix::cli::run(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    return parvix::cli::run(argc, argv);
}
#endif
