#include "cli/units.hpp"

#include "convert/characters.hpp"

#include <algorithm>
#include <array>

namespace parvix::cli {
namespace {

constexpr std::string_view prefixes = "KMGTPEZY";

// Whether one letter changed, added or left out turns a into b.
bool one_edit_apart(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    if (a.size() == b.size()) return a.substr(i + 1) == b.substr(i + 1);
    return a.substr(i) == b.substr(i + 1);
}

// What a name that mixes up bits and bytes could mean: "Mb" is megabits to a network engineer
// and megabytes to many others, "Mbits" is megabits. Empty when the name is not of that kind.
std::string bits_or_bytes(std::string_view name) {
    const std::string lower = lower_case(name);
    std::string_view rest = lower;
    bool plainly_bits = false;
    if (rest.ends_with("bits")) {
        rest.remove_suffix(4);
        plainly_bits = true;
    } else if (rest.ends_with("bit")) {
        rest.remove_suffix(3);
        plainly_bits = true;
    } else if (name.ends_with('b')) {
        rest.remove_suffix(1);
    } else {
        return {};
    }
    if (rest.empty()) return plainly_bits ? std::string() : "bit or B";
    const bool binary = rest.size() == 2 && rest[1] == 'i';
    if (rest.size() != (binary ? 2u : 1u)) return {};
    const std::size_t level = prefixes.find(static_cast<char>(rest[0] - 'a' + 'A'));
    if (level == std::string_view::npos) return {};
    const char prefix = prefixes[level];
    const std::string bits = binary       ? std::string(1, prefix) + "ibit"
                             : level == 0 ? std::string("kbit")
                                          : std::string(1, prefix) + "bit";
    const std::string bytes = std::string(1, prefix) + (binary ? "iB" : "B");
    return plainly_bits ? bits : bits + " (bits) or " + bytes + " (bytes)";
}

} // namespace

std::string unknown_unit_message(std::string_view name) {
    std::string message = "unknown unit \"" + std::string(name) + "\"";
    const std::string meaning = bits_or_bytes(name);
    if (!meaning.empty()) {
        message += " (it could mean " + meaning + ")";
    } else {
        // The same letters in another case ("Bytes", "KIB"), else a slip of one letter
        // ("byts"); never a guess between two.
        const std::string wanted = lower_case(name);
        std::string_view close;
        int found = 0;
        for (const UnitName& n : unit_names()) {
            if (!n.suffix && lower_case(n.text) == wanted && n.text != close) {
                close = n.text;
                ++found;
            }
        }
        if (found == 0 && wanted.size() >= 3) {
            for (const UnitName& n : unit_names()) {
                if (!n.suffix && n.text.size() >= 3 && one_edit_apart(lower_case(n.text), wanted)) {
                    close = n.text;
                    ++found;
                }
            }
        }
        if (found == 1) message += " (did you mean \"" + std::string(close) + "\"?)";
    }
    message += "; the units are";
    for (const UnitName& n : unit_names()) {
        if (n.suffix) continue;
        message += n.text == unit_names().front().text ? " " : ", ";
        message += n.text;
    }
    return message + ", or a suffix as K, Ki";
}

std::string unit_list(std::size_t width) {
    std::string list;
    std::size_t line_start = 0;
    const auto put = [&](std::string_view word) {
        if (list.size() - line_start + 1 + word.size() > width) {
            list += '\n';
            line_start = list.size();
        } else if (list.size() != line_start) {
            list += ' ';
        }
        list += word;
    };
    put("Units (case-sensitive):");
    for (const UnitName& n : unit_names()) {
        if (!n.suffix) put(n.text);
    }
    put("and after a number the suffixes");
    for (const UnitName& n : unit_names()) {
        if (n.suffix) put(n.text);
    }
    return list + '\n';
}

std::string unit_names_by_line() {
    std::string lines;
    for (const UnitName& n : unit_names())
        lines.append(n.text).append(1, '\n');
    return lines;
}

} // namespace parvix::cli
