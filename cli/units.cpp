#include "cli/units.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace parvix::cli {
namespace {

constexpr std::string_view prefixes = "KMGTPEZY";

struct Name {
    std::string_view text;
    Unit unit;
};

constexpr std::array<Name, 21> names = {{
    {"bit", {Unit::Family::bit}},    {"bits", {Unit::Family::bit}},
    {"B", {Unit::Family::byte}},     {"byte", {Unit::Family::byte}},
    {"bytes", {Unit::Family::byte}}, {"KB", {Unit::Family::kb, 1}},
    {"MB", {Unit::Family::kb, 2}},   {"GB", {Unit::Family::kb, 3}},
    {"TB", {Unit::Family::kb, 4}},   {"PB", {Unit::Family::kb, 5}},
    {"EB", {Unit::Family::kb, 6}},   {"ZB", {Unit::Family::kb, 7}},
    {"YB", {Unit::Family::kb, 8}},   {"KiB", {Unit::Family::kib, 1}},
    {"MiB", {Unit::Family::kib, 2}}, {"GiB", {Unit::Family::kib, 3}},
    {"TiB", {Unit::Family::kib, 4}}, {"PiB", {Unit::Family::kib, 5}},
    {"EiB", {Unit::Family::kib, 6}}, {"ZiB", {Unit::Family::kib, 7}},
    {"YiB", {Unit::Family::kib, 8}},
}};

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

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

} // namespace

std::optional<Unit> find_unit(std::string_view name) {
    for (const Name& n : names) {
        if (n.text == name) return n.unit;
    }
    return std::nullopt;
}

std::string unknown_unit_message(std::string_view name) {
    // The same letters in another case first ("kb", "Kb", "kB"), else a slip of one letter
    // ("byts"); never a guess between two.
    const std::string wanted = lower(name);
    std::string_view close;
    int found = 0;
    for (const Name& n : names) {
        if (lower(n.text) == wanted) {
            close = n.text;
            ++found;
        }
    }
    if (found == 0 && wanted.size() >= 3) {
        for (const Name& n : names) {
            if (n.text.size() >= 3 && one_edit_apart(lower(n.text), wanted)) {
                close = n.text;
                ++found;
            }
        }
    }
    std::string message = "unknown unit \"" + std::string(name) + "\"";
    if (found == 1) message += " (did you mean \"" + std::string(close) + "\"?)";
    message += "; the units are";
    for (const Name& n : names) {
        message += n.text == names.front().text ? " " : ", ";
        message += n.text;
    }
    return message;
}

UnitSize size_of(Unit unit, Steps steps) {
    switch (unit.family) {
    case Unit::Family::bit:
        return {0, 0};
    case Unit::Family::byte:
        return {3, 0};
    case Unit::Family::kb:
        if (steps.si) return {3 + 3 * unit.level, 3 * unit.level};
        return {3 + 10 * unit.level, 0};
    case Unit::Family::kib:
        return {3 + 10 * unit.level, 0};
    }
    return {};
}

std::string label_of(Unit unit, Steps steps) {
    const char prefix = prefixes[static_cast<std::size_t>(std::max(unit.level, 1) - 1)];
    switch (unit.family) {
    case Unit::Family::bit:
        return "bits";
    case Unit::Family::byte:
        return "bytes";
    case Unit::Family::kb:
        if (steps.si) return std::string(1, unit.level == 1 ? 'k' : prefix) + "B";
        if (steps.iec) return std::string(1, prefix) + "iB";
        return std::string(1, prefix) + "B";
    case Unit::Family::kib:
        return std::string(1, prefix) + "iB";
    }
    return {};
}

} // namespace parvix::cli
