// The units of a data size, for the window and parvix-cli alike: bits, bytes, the KB family,
// whose step is 1024 or, with SI steps, 1000, the KiB family, whose step is always 1024, and
// the bit multiples of networks, kbit (steps of 1000) and Kibit (steps of 1024). A unit's
// size is a power of two times a power of five bits, so that any two convert exactly
// (convert/unit_conversion.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace parvix {

struct Unit {
    enum class Family { bit, byte, kb, kib, kbit, kibit };
    Family family;
    int level = 0; // 1 for KB, KiB, kbit and Kibit, 2 for MB ... 8 for YB, YiB, Ybit, Yibit
    // A block of this many of them, as 512-byte blocks: parvix-cli's --from-unit and --to-unit.
    std::uint32_t count = 1;
    // A rate: so many of them each second ("MB/s", "Mbit/s", "Mbps"). Its conversions are
    // those of the unit; its label ends with "/s".
    bool per_second = false;

    friend bool operator==(const Unit&, const Unit&) = default;
};

// The units of the desktop program's fields, at 1024 to the step.
inline constexpr Unit bits_unit{Unit::Family::bit};
inline constexpr Unit bytes_unit{Unit::Family::byte};
inline constexpr Unit kb_unit{Unit::Family::kb, 1};
inline constexpr Unit mb_unit{Unit::Family::kb, 2};
inline constexpr Unit gb_unit{Unit::Family::kb, 3};

// How the KB family counts and how every family is labelled in output.
struct Steps {
    bool si = false;  // KB is 1000 bytes, labelled kB
    bool iec = false; // KB is labelled KiB
};

// A unit's size in bits is 2^twos × 5^fives × other, where other is the part of a block's
// count that is no power of 2 or 5 (1 for every named unit).
struct UnitSize {
    int twos = 0;
    int fives = 0;
    std::uint32_t other = 1;
};

// A name a unit is read by.
struct UnitName {
    std::string_view text;
    Unit unit;
    bool suffix = false; // as ls -h and numfmt write it, after a number
};

// Every name read, in the order the help lists them.
std::span<const UnitName> unit_names();

// The unit a name or a suffix stands for ("KB", "kB", "K", "k", "Ki", "Mbit"), or the rate of
// one ("MB/s", "Mbit/s", and as networks write them "Mbps", "MBps"); names are
// case-sensitive.
std::optional<Unit> find_unit(std::string_view name);

UnitSize size_of(Unit unit, Steps steps = {});

// How many of a family make one of the next, in bytes for bytes and bits for bits: 1024 or,
// with SI steps, 1000 for the KB family; 1000 for kbit, 1024 for Kibit and KiB.
std::uint32_t step_of(Unit unit, Steps steps = {});

// The next unit of the family, from bytes or bits on: KB after bytes, Mbit after kbit.
Unit next_unit(Unit unit);

// Whether the unit counts bits: bit, kbit ... or Kibit ...
bool counts_bits(Unit unit);

// "bits", "bytes", "KB" ... or "kB" with SI steps, "KiB" with iec, "kbit", "Kibit"; a block
// is "512 bytes".
std::string label_of(Unit unit, Steps steps = {});

} // namespace parvix
