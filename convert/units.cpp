/*
 * Keeps one table of unit names and derives everything else about a unit from its family, level
 * and count. A name is looked up in the table, directly or as a rate, and gives a Unit, which the
 * other functions take by value. Sizes come out as exponents of two and five plus a leftover
 * factor, so no large number is ever formed here. The Steps argument changes the size and step of
 * the KB family alone, and its label too. Nothing is modified after start-up, so calls may come in
 * any order.
 */
#include "convert/units.hpp"

#include <algorithm>
#include <array>

namespace parvix {
namespace {

using Family = Unit::Family;

// Indexed by level - 1: K is level 1, Y is level 8.
constexpr std::string_view prefixes = "KMGTPEZY";

// Entries marked true are bare suffixes, which find_unit() matches only as a whole name and never
// as the base of a rate. KB and kB are the same unit; Steps, not the spelling, decides between
// 1000 and 1024.
constexpr std::array<UnitName, 55> names = {{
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

} // namespace

std::span<const UnitName> unit_names() {
    // The table is static, so the span stays valid for the whole run.
    return names;
}

std::optional<Unit> find_unit(std::string_view name) {
    for (const UnitName& n : names) {
        if (n.text == name) return n.unit;
    }
    // A rate: the name of a unit and "/s", or "ps" after b (bits) or B (bytes).
    std::string base;
    if (name.size() > 2 && name.ends_with("/s")) {
        base = name.substr(0, name.size() - 2);
    } else if (name.ends_with("bps")) {
        // The b is cut off with the "ps" and "bit" put in its place: "Mbps" becomes "Mbit", and
        // plain "bps" becomes "bit".
        base = std::string(name.substr(0, name.size() - 3)) + "bit";
    } else if (name.size() > 3 && name.ends_with("Bps")) {
        // Here the B stays, as it ends the unit's own name: "MBps" becomes "MB".
        base = name.substr(0, name.size() - 2);
    } else {
        return std::nullopt;
    }
    for (const UnitName& n : names) {
        // Skipping suffixes makes "MB/s" a rate but "M/s" no unit.
        if (!n.suffix && n.text == base) {
            Unit rate = n.unit;
            rate.per_second = true;
            return rate;
        }
    }
    return std::nullopt;
}

namespace {

UnitSize size_of_one(Unit unit, Steps steps) {
    switch (unit.family) {
    case Family::bit:
        return {0, 0};
    case Family::byte:
        return {3, 0};
    case Family::kb:
        // 1000 is 2^3 × 5^3 and a byte is 2^3 bits, so an SI MB is 2^9 × 5^6 = 8,000,000 bits.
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

} // namespace

UnitSize size_of(Unit unit, Steps steps) {
    UnitSize size = size_of_one(unit, steps);
    std::uint32_t count = unit.count;
    // Moves the count's factors into the exponents: 60 bytes start at 2^3, and 60 = 2^2 × 5 × 3
    // gives twos 5, fives 1, other 3, which is 480 bits. The test for zero keeps a count of 0 from
    // looping forever; other is then 0.
    for (; count != 0 && count % 2 == 0; count /= 2)
        ++size.twos;
    for (; count != 0 && count % 5 == 0; count /= 5)
        ++size.fives;
    size.other = count;
    return size;
}

namespace {

std::string label_of_one(Unit unit, Steps steps) {
    // Bits and bytes have level 0, which max() lifts to 1 to keep the index in range. The level
    // must not exceed 8, the last prefix.
    const char prefix = prefixes[static_cast<std::size_t>(std::max(unit.level, 1) - 1)];
    switch (unit.family) {
    case Family::bit:
        return "bits";
    case Family::byte:
        return "bytes";
    case Family::kb:
        // SI is tested first, so it wins when both flags are set.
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

} // namespace

std::string label_of(Unit unit, Steps steps) {
    std::string label = label_of_one(unit, steps);
    // The count goes in front before the rate's ending is added, as in "512 bytes/s".
    if (unit.count != 1) label = std::to_string(unit.count) + " " + label;
    return unit.per_second ? label + "/s" : label;
}

std::uint32_t step_of(Unit unit, Steps steps) {
    switch (unit.family) {
    case Family::kbit:
        return 1000;
    case Family::bit:
    case Family::kibit:
        return unit.family == Family::bit ? 1000 : 1024;
    case Family::kib:
        return 1024;
    case Family::byte:
    case Family::kb:
        break;
    }
    // Bytes share the KB family's step, since KB is what follows them.
    return steps.si ? 1000 : 1024;
}

Unit next_unit(Unit unit) {
    Unit next = unit;
    if (unit.family == Family::byte) next.family = Family::kb;
    if (unit.family == Family::bit) next.family = Family::kbit;
    // Level 0 becomes 1 along with the change of family above. Count and per_second carry over,
    // and the level is not capped: a caller stops at 8 if it wants a label.
    next.level = unit.level + 1;
    return next;
}

bool counts_bits(Unit unit) {
    return unit.family == Family::bit || unit.family == Family::kbit ||
           unit.family == Family::kibit;
}

} // namespace parvix
