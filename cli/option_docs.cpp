// The texts written from the table of options: the help, the manual page's list of options
// and the completion files of bash, fish and zsh.
#include "cli/options.hpp"
#include "cli/units.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace parvix::cli {
namespace {

using Takes = Option::Takes;
using Completion = Option::Completion;

constexpr std::size_t help_width = 79; // less than a terminal of 80 columns
constexpr std::size_t option_column = 26;

// Appends the text in lines of at most `width` columns, broken between words; each line
// after the first, and the first when `indent_first`, starts at `indent`.
void append_wrapped(std::string& out, std::string_view text, std::size_t indent,
                    std::size_t width) {
    std::size_t line_start = out.rfind('\n');
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    bool line_empty = out.size() - line_start <= indent;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        if (!line_empty && out.size() - line_start + 1 + word.size() > width) {
            out += '\n';
            line_start = out.size();
            out.append(indent, ' ');
        } else if (!line_empty) {
            out += ' ';
        }
        out += word;
        line_empty = false;
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
}

// "--to=UNIT,...", "-z, --zero-terminated", "--header[=N]".
std::string synopsis(const Option& option) {
    std::string text;
    if (option.letter != 0) text = std::string("-") + option.letter + ", ";
    text += "--";
    text += option.name;
    if (option.takes == Takes::value) text += "=" + std::string(option.value_name);
    if (option.takes == Takes::optional_value) text += "[=" + std::string(option.value_name) + "]";
    return text;
}

// The help cut before its first aside: what a completion shows beside the option.
std::string_view short_help(const Option& option) {
    std::string_view help = option.help;
    for (const std::string_view aside : {"; ", " (", ": "}) {
        help = help.substr(0, help.find(aside));
    }
    return help;
}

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

// Text for roff: a backslash and a minus escaped, and a line that would begin with a
// control character protected.
std::string roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// A text in single quotes for a shell script: fish reads \' inside them, zsh and bash
// need the quote closed and opened again.
std::string single_quoted(std::string_view text, bool fish) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += fish ? "\\'" : "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string choice_words(const Option& option) {
    std::string words;
    for (const Choice& choice : option.choices) {
        if (!words.empty()) words += ' ';
        words += choice.word;
    }
    return words;
}

std::string bash_completion() {
    std::string words;
    for (const Option& option : options()) {
        if (option.hidden) continue;
        if (option.letter != 0) words += std::string(" -") + option.letter;
        words += " --" + std::string(option.name);
    }
    std::string cases;
    std::string quiet; // options whose value is typed, not chosen
    for (const Option& option : options()) {
        if (option.hidden || option.takes == Takes::nothing) continue;
        std::string names = "--" + std::string(option.name);
        if (option.letter != 0) names += std::string("|-") + option.letter;
        switch (option.completion) {
        case Completion::unit:
            cases += "        " + names +
                     ")\n            _parvix_cli_words \"$(_parvix_cli_units)\"\n"
                     "            return ;;\n";
            break;
        case Completion::unit_list:
            cases += "        " + names +
                     ")\n            _parvix_cli_list \"auto $(_parvix_cli_units)\"\n"
                     "            return ;;\n";
            break;
        case Completion::choice:
            cases += "        " + names + ")\n            _parvix_cli_words '" +
                     choice_words(option) + "'\n            return ;;\n";
            break;
        case Completion::nothing:
            quiet += quiet.empty() ? "" : "|";
            quiet += names;
            break;
        }
    }
    return R"sh(# bash completion for parvix-cli: options, their values, and units after a value.
# Written by the build from parvix-cli's table of options (parvix-cli --dump=bash).
_parvix_cli_units() {
    parvix-cli --list-units 2>/dev/null
}

_parvix_cli_words() {
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

# A list separated by commas: the word after the last comma.
_parvix_cli_list() {
    local head=${cur%,*} tail=${cur##*,}
    [[ $cur == *,* ]] && head="$head," || head=
    COMPREPLY=($(compgen -P "$head" -W "$1" -- "$tail"))
    compopt -o nospace 2>/dev/null
}

_parvix_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option=
    # bash breaks "--to=KB" into "--to", "=" and "KB".
    if [[ $cur == = ]]; then
        option=$prev
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]}
    else
        case $prev in
            -*[!0-9]*) option=$prev ;;
        esac
    fi
    case $option in
)sh" + cases +
           "        " + quiet + ")\n            return ;;\n" + R"sh(    esac
    if [[ $cur == -* && $cur != -[0-9.]* ]]; then
        _parvix_cli_words ')sh" +
           words.substr(1) + R"sh('
    elif [[ " ${COMP_WORDS[*]} " == *" --from"[\ =]* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    elif [[ $prev == *[0-9] ]]; then
        _parvix_cli_words "$(_parvix_cli_units)"
    fi
}
complete -F _parvix_cli parvix-cli
)sh";
}

std::string fish_completion() {
    std::string out =
        R"sh(# fish completion for parvix-cli: options, their values, and units after a value.
# Written by the build from parvix-cli's table of options (parvix-cli --dump=fish).
function __parvix_cli_units
    parvix-cli --list-units 2>/dev/null
end

# Whether the word before the cursor ends with a digit: a value, whose unit comes next.
function __parvix_cli_after_value
    set -l words (commandline -opc)
    string match -qr '[0-9]$' -- $words[-1]
end

# Values and units, not files, unless --from reads files.
complete -c parvix-cli -n 'not __fish_seen_argument -l from' -f
complete -c parvix-cli -n '__parvix_cli_after_value' -f -a '(__parvix_cli_units)'
)sh";
    for (const Option& option : options()) {
        if (option.hidden) continue;
        out += "complete -c parvix-cli";
        if (option.letter != 0) out += std::string(" -s ") + option.letter;
        out += " -l " + std::string(option.name);
        if (option.takes == Takes::value) out += " -x";
        out += " -d " + single_quoted(short_help(option), true);
        switch (option.completion) {
        case Completion::unit:
            out += " -a '(__parvix_cli_units)'";
            break;
        case Completion::unit_list:
            out += " -a '(__fish_complete_list , \"begin; echo auto; __parvix_cli_units; end\")'";
            break;
        case Completion::choice:
            out += " -a " + single_quoted(choice_words(option), true);
            break;
        case Completion::nothing:
            break;
        }
        out += '\n';
    }
    return out;
}

std::string zsh_completion() {
    std::string out = R"sh(#compdef parvix-cli
# zsh completion for parvix-cli: options, their values, and units after a value.
# Written by the build from parvix-cli's table of options (parvix-cli --dump=zsh).

_parvix_cli_units() {
    local -a units
    units=(${(f)"$(parvix-cli --list-units 2>/dev/null)"})
    _describe -t units unit units
}

_parvix_cli_to() {
    local -a units
    units=(auto ${(f)"$(parvix-cli --list-units 2>/dev/null)"})
    _values -s , unit $units
}

# Files with --from; otherwise a unit after a value.
_parvix_cli_operand() {
    if (( ${words[(I)--from(|=*)]} )); then
        _files
    elif [[ ${words[CURRENT-1]} == *[0-9] ]]; then
        _parvix_cli_units
    fi
}

_arguments -s \\
)sh";
    for (const Option& option : options()) {
        if (option.hidden) continue;
        std::string description = std::string(short_help(option));
        std::string escaped;
        for (const char c : description) {
            if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
            escaped += c;
        }
        std::string zsh_option;
        const std::string name = "--" + std::string(option.name);
        if (option.name == "help" || option.name == "version") zsh_option += "(- *)";
        if (option.letter != 0) {
            zsh_option += "(-" + std::string(1, option.letter) + " " + name + ")";
        }
        std::string after;
        if (option.takes == Takes::value) after = "=";
        if (option.takes == Takes::optional_value) after = "=-";
        std::string action;
        if (option.takes != Takes::nothing) {
            std::string message = std::string(option.value_name);
            for (char& c : message)
                c = c == ':' ? ' ' : c;
            switch (option.completion) {
            case Completion::unit:
                action = ":" + message + ":_parvix_cli_units";
                break;
            case Completion::unit_list:
                action = ":" + message + ":_parvix_cli_to";
                break;
            case Completion::choice:
                action = ":" + message + ":(" + choice_words(option) + ")";
                break;
            case Completion::nothing:
                action = ":" + message + ":";
                break;
            }
            if (option.takes == Takes::optional_value) action = ":" + action;
        }
        const std::string described = "[" + escaped + "]" + action;
        if (option.letter != 0) {
            const std::string letter = "-" + std::string(1, option.letter);
            out +=
                "    " +
                single_quoted(zsh_option + letter + (after.empty() ? "" : "+") + described, false) +
                " \\\n";
        }
        out += "    " + single_quoted(zsh_option + name + after + described, false) + " \\\n";
    }
    out += "    '*:value, unit or file:_parvix_cli_operand'\n";
    return out;
}

} // namespace

std::string help_text() {
    std::string out = "Usage: parvix-cli [OPTION]... VALUE UNIT|VALUEUNIT...\n"
                      "  or:  parvix-cli [OPTION]... --from UNIT [VALUE|FILE]...\n"
                      "An argument that begins with a digit, or a sign and a digit, is a value;\n"
                      "with --from every other is a file (./NAME for one that begins so).\n";
    append_wrapped(out,
                   "Converts a data size between bits, bytes, KB, MB, GB and larger units, "
                   "exactly, for whole numbers of any size.",
                   0, help_width);
    out += "\n\n";
    append_wrapped(out,
                   "VALUE UNIT or VALUEUNIT, any number of them; with --from, VALUEs and FILEs: an "
                   "argument that begins with a digit, or a sign and a digit, is a value (./NAME "
                   "for such a file).",
                   0, help_width);
    out += "\n\nOptions:\n";
    for (const Option& option : options()) {
        if (option.hidden) continue;
        out += "  " + synopsis(option);
        if (out.size() - out.rfind('\n') - 1 + 1 > option_column) {
            out += '\n';
            out.append(option_column, ' ');
        } else {
            out.append(option_column - (out.size() - out.rfind('\n') - 1), ' ');
        }
        append_wrapped(out, option.help, option_column, help_width);
        if (!option.choices.empty()) out += ':';
        out += '\n';
        std::size_t longest = 0;
        for (const Choice& choice : option.choices)
            longest = std::max(longest, choice.word.size());
        const std::size_t choice_column = option_column + 2 + longest + 2;
        for (const Choice& choice : option.choices) {
            std::string line(option_column + 2, ' ');
            line += choice.word;
            line.append(choice_column - line.size(), ' ');
            out += line;
            append_wrapped(out, choice.help, choice_column, help_width);
            out += '\n';
        }
    }
    out += '\n';
    out += unit_list(help_width);
    out += examples;
    return out;
}

std::string version_text(std::string_view version) {
    return "parvix-cli " + std::string(version) +
           "\n"
           "Copyright 2026 Jorvane.\n"
           "No licence has been granted for Parvix; all rights are reserved by its maker.\n";
}

std::string man_options() {
    std::string out;
    for (const Option& option : options()) {
        if (option.hidden) continue;
        out += ".TP\n";
        std::string name = "\\-\\-" + roff(option.name);
        if (option.letter != 0) name = std::string("\\-") + option.letter + ", " + name;
        switch (option.takes) {
        case Takes::nothing:
            out += ".B \"" + name + "\"\n";
            break;
        case Takes::value:
            out += ".BI \"" + name + " \" " + roff(option.value_name) + "\n";
            break;
        case Takes::optional_value:
            out += ".BR \"" + name + "\" [=\\fI" + roff(option.value_name) + "\\fP]\n";
            break;
        }
        std::string text(option.help);
        if (!text.ends_with('.')) text += option.choices.empty() ? "." : ":";
        if (!option.more.empty() && option.choices.empty()) text += " " + std::string(option.more);
        out += roff(text) + "\n";
        if (!option.choices.empty()) {
            out += ".RS\n";
            for (const Choice& choice : option.choices) {
                out += ".TP\n.B " + roff(choice.word) + "\n" + roff(choice.help) + ".\n";
            }
            out += ".RE\n";
            if (!option.more.empty()) out += ".IP\n" + roff(option.more) + "\n";
        }
    }
    return out;
}

std::string completion_file(std::string_view shell) {
    if (shell == "bash") return bash_completion();
    if (shell == "fish") return fish_completion();
    if (shell == "zsh") return zsh_completion();
    if (shell == "man") return man_options();
    return {};
}

} // namespace parvix::cli
