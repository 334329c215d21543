#include "cli/units.hpp"

#include "convert/characters.hpp"

#include <algorithm>
#include <array>

namespace parvix::cli {
namespace {

using Family = Unit::Family;

constexpr std::string_view prefixes = "KMGTPEZY";

struct Name {
    std::string_view text;
    Unit unit;
    bool suffix = false; // as ls -h and numfmt write it, after a number
};

// Every name read, in the order the help lists them.
constexpr std::array<Name, 55> names = {{
    {"bit", {Family::bit}},         {"bits", {Family::bit}},        {"B", {Family::byte}},
    {"byte", {Family::byte}},       {"bytes", {Family::byte}},      {"KB", {Family::kb, 1}},
    {"kB", {Family::kb, 1}},        {"MB", {Family::kb, 2}},        {"GB", {Family::kb, 3}},
    {"TB", {Family::kb, 4}},        {"PB", {Family::kb, 5}},        {"EB", {Family::kb, 6}},
    {"ZB", {Family::kb, 7}},        {"YB", {Family::kb, 8}},        {"KiB", {Family::kib, 1}},
    {"MiB", {Family::kib, 2}},      {"GiB", {Family::kib, 3}},      {"TiB", {Family::kib, 4}},
    {"PiB", {Family::kib, 5}},      {"EiB", {Family::kib, 6}},      {"ZiB", {Family::kib, 7}},
    {"YiB", {Family::kib, 8}},      {"kbit", {Family::kbit, 1}},    {"Mbit", {Family::kbit, 2}},
    {"Gbit", {Family::kbit, 3}},    {"Tbit", {Family::kbit, 4}},    {"Pbit", {Family::kbit, 5}},
    {"Ebit", {Family::kbit, 6}},    {"Zbit", {Family::kbit, 7}},    {"Ybit", {Family::kbit, 8}},
    {"Kibit", {Family::kibit, 1}},  {"Mibit", {Family::kibit, 2}},  {"Gibit", {Family::kibit, 3}},
    {"Tibit", {Family::kibit, 4}},  {"Pibit", {Family::kibit, 5}},  {"Eibit", {Family::kibit, 6}},
    {"Zibit", {Family::kibit, 7}},  {"Yibit", {Family::kibit, 8}},  {"K", {Family::kb, 1}, true},
    {"k", {Family::kb, 1}, true},   {"M", {Family::kb, 2}, true},   {"G", {Family::kb, 3}, true},
    {"T", {Family::kb, 4}, true},   {"P", {Family::kb, 5}, true},   {"E", {Family::kb, 6}, true},
    {"Z", {Family::kb, 7}, true},   {"Y", {Family::kb, 8}, true},   {"Ki", {Family::kib, 1}, true},
    {"Mi", {Family::kib, 2}, true}, {"Gi", {Family::kib, 3}, true}, {"Ti", {Family::kib, 4}, true},
    {"Pi", {Family::kib, 5}, true}, {"Ei", {Family::kib, 6}, true}, {"Zi", {Family::kib, 7}, true},
    {"Yi", {Family::kib, 8}, true},
}};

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

std::optional<Unit> find_unit(std::string_view name) {
    for (const Name& n : names) {
        if (n.text == name) return n.unit;
    }
    return std::nullopt;
}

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
        for (const Name& n : names) {
            if (!n.suffix && lower_case(n.text) == wanted && n.text != close) {
                close = n.text;
                ++found;
            }
        }
        if (found == 0 && wanted.size() >= 3) {
            for (const Name& n : names) {
                if (!n.suffix && n.text.size() >= 3 && one_edit_apart(lower_case(n.text), wanted)) {
                    close = n.text;
                    ++found;
                }
            }
        }
        if (found == 1) message += " (did you mean \"" + std::string(close) + "\"?)";
    }
    message += "; the units are";
    for (const Name& n : names) {
        if (n.suffix) continue;
        message += n.text == names.front().text ? " " : ", ";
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
    for (const Name& n : names) {
        if (!n.suffix) put(n.text);
    }
    put("and after a number the suffixes");
    for (const Name& n : names) {
        if (n.suffix) put(n.text);
    }
    return list + '\n';
}

std::string unit_names_by_line() {
    std::string lines;
    for (const Name& n : names)
        lines.append(n.text).append(1, '\n');
    return lines;
}

UnitSize size_of(Unit unit, Steps steps) {
    switch (unit.family) {
    case Family::bit:
        return {0, 0};
    case Family::byte:
        return {3, 0};
    case Family::kb:
        if (steps.si) return {3 + 3 * unit.level, 3 * unit.level};
        return {3 + 10 * unit.level, 0};
    case Family::kib:
        return {3 + 10 * unit.level, 0};
    case Family::kbit:
        return {3 * unit.level, 3 * unit.level};
    case Family::kibit:
        return {10 * unit.level, 0};
    }
    return {};
}

std::string label_of(Unit unit, Steps steps) {
    const char prefix = prefixes[static_cast<std::size_t>(std::max(unit.level, 1) - 1)];
    switch (unit.family) {
    case Family::bit:
        return "bits";
    case Family::byte:
        return "bytes";
    case Family::kb:
        if (steps.si) return std::string(1, unit.level == 1 ? 'k' : prefix) + "B";
        if (steps.iec) return std::string(1, prefix) + "iB";
        return std::string(1, prefix) + "B";
    case Family::kib:
        return std::string(1, prefix) + "iB";
    case Family::kbit:
        return std::string(1, unit.level == 1 ? 'k' : prefix) + "bit";
    case Family::kibit:
        return std::string(1, prefix) + "ibit";
    }
    return {};
}

} // namespace parvix::cli
