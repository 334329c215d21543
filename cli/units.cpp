#include "cli/units.hpp"

#include "cli/text.hpp"
#include "convert/characters.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace parvix::cli {
namespace {

constexpr std::string_view prefixes = "KMGTPEZY";

// The letters changed, added, left out or swapped with their neighbour that turn a into b,
// a change of case alone counting for half (twice, to stay whole).
unsigned twice_the_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<unsigned>> d(a.size() + 1, std::vector<unsigned>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = static_cast<unsigned>(2 * i);
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = static_cast<unsigned>(2 * j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const unsigned change = a[i - 1] == b[j - 1]                           ? 0
                                    : lower_case(a[i - 1]) == lower_case(b[j - 1]) ? 1
                                                                                   : 2;
            d[i][j] = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 2);
        }
    }
    return d[a.size()][b.size()];
}

// What a name that mixes up bits and bytes could mean: "Mb" is megabits to a network engineer
// and megabytes to many others, "Mbits" is megabits, "Mbyte" megabytes. No value when the name is
// not of that kind; one of the two empty when the name says which.
struct Meaning {
    std::string bits, bytes;
};

std::optional<Meaning> bits_or_bytes(std::string_view name) {
    const std::string lower = lower_case(name);
    std::string_view rest = lower;
    bool plainly_bits = false;
    bool plainly_bytes = false;
    if (rest.ends_with("bits")) {
        rest.remove_suffix(4);
        plainly_bits = true;
    } else if (rest.ends_with("bit")) {
        rest.remove_suffix(3);
        plainly_bits = true;
    } else if (rest.ends_with("bytes")) {
        rest.remove_suffix(5);
        plainly_bytes = true;
    } else if (rest.ends_with("byte")) {
        rest.remove_suffix(4);
        plainly_bytes = true;
    } else if (name.ends_with('b')) {
        rest.remove_suffix(1);
    } else {
        return std::nullopt;
    }
    if (rest.empty()) {
        if (plainly_bits || plainly_bytes) return std::nullopt;
        return Meaning{"bit", "B"};
    }
    const bool binary = rest.size() == 2 && rest[1] == 'i';
    if (rest.size() != (binary ? 2u : 1u)) return std::nullopt;
    const std::size_t level = prefixes.find(static_cast<char>(rest[0] - 'a' + 'A'));
    if (level == std::string_view::npos) return std::nullopt;
    const char prefix = prefixes[level];
    Meaning meaning{binary       ? std::string(1, prefix) + "ibit"
                    : level == 0 ? std::string("kbit")
                                 : std::string(1, prefix) + "bit",
                    std::string(1, prefix) + (binary ? "iB" : "B")};
    if (plainly_bits) meaning.bytes.clear();
    if (plainly_bytes) meaning.bits.clear();
    return meaning;
}

// The unit of a name written as a rate in a way that is not read ("Mb/s", "mbps", "MB/sec"),
// for the hint; no value for a name that is no rate. Where "ps" is in capitals ("MBPS"), the
// case of the B before it tells nothing, and both meanings are given.
std::optional<std::string> rate_unit(std::string_view name) {
    const std::string lower = lower_case(name);
    for (const std::string_view ending : {"/s", "/sec", "/second"}) {
        if (lower.size() > ending.size() && lower.ends_with(ending)) {
            return std::string(name.substr(0, name.size() - ending.size()));
        }
    }
    if (lower.size() >= 3 && lower.ends_with("bps")) {
        std::string unit(name.substr(0, name.size() - 2));
        if (name.ends_with("PS")) unit.back() = 'b';
        return unit;
    }
    return std::nullopt;
}

} // namespace

std::string unit_hint(std::string_view name, bool nearest) {
    const std::optional<std::string> rate = rate_unit(name);
    const std::string_view unit = rate ? std::string_view(*rate) : name;
    const std::string per = rate ? "/s" : "";
    if (const std::optional<Meaning> meaning = bits_or_bytes(unit)) {
        const Meaning& m = *meaning;
        if (m.bytes.empty() || m.bits.empty()) return "it could mean " + m.bits + m.bytes + per;
        if (m.bits == "bit") return "it could mean bit" + per + " or B" + per;
        return "it could mean " + m.bits + per + " (bits) or " + m.bytes + per + " (bytes)";
    }
    if (!nearest && !rate) return {};
    // The nearest one or two names, when they are near enough to be what was meant: no
    // further than half the name's letters.
    std::vector<std::pair<unsigned, std::string_view>> near;
    for (const UnitName& n : unit_names()) {
        if (n.suffix) continue;
        const unsigned distance = twice_the_distance(unit, n.text);
        if (distance <= std::max<std::size_t>(unit.size(), 2)) near.emplace_back(distance, n.text);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (near.size() > 2) near.resize(2);
    if (near.size() == 2 && near[1].first > near[0].first) near.resize(1);
    if (near.size() == 1) return "did you mean \"" + std::string(near[0].second) + per + "\"?";
    if (near.size() == 2) {
        return "did you mean \"" + std::string(near[0].second) + per + "\" or \"" +
               std::string(near[1].second) + per + "\"?";
    }
    return {};
}

std::string unknown_unit_message(std::string_view name) {
    std::string message = "unknown unit " + quoted_as_typed(name);
    const std::string hint = unit_hint(name);
    if (!hint.empty()) message += " (" + hint + ")";
    return message + "; parvix-cli --list-units lists them all";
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
    list += ".";
    for (const std::string_view word :
         {"Rates:", "a unit and /s (MB/s, Mbit/s), or bps (bits) and Bps (bytes) after a "
                    "prefix (Mbps, MBps); the results are rates too."}) {
        std::string_view rest = word;
        while (!rest.empty()) {
            const std::size_t blank = rest.find(' ');
            put(rest.substr(0, blank));
            rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
        }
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
