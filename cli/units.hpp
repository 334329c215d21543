// The units parvix-cli reads and writes: bits, bytes, the KB family, whose step is 1024 or,
// with --si, 1000, the KiB family, whose step is always 1024, and the bit multiples of
// networks, kbit (steps of 1000) and Kibit (steps of 1024).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parvix::cli {

struct Unit {
    enum class Family { bit, byte, kb, kib, kbit, kibit };
    Family family;
    int level = 0; // 1 for KB, KiB, kbit and Kibit, 2 for MB ... 8 for YB, YiB, Ybit, Yibit

    friend bool operator==(const Unit&, const Unit&) = default;
};

// How the KB family counts and how every family is labelled in output.
struct Steps {
    bool si = false;  // KB is 1000 bytes, labelled kB
    bool iec = false; // KB is labelled KiB
};

// A unit's size in bits is 2^twos × 5^fives.
struct UnitSize {
    int twos = 0;
    int fives = 0;
};

// The unit a name or a suffix stands for ("KB", "kB", "K", "k", "Ki", "Mbit"); names are
// case-sensitive.
std::optional<Unit> find_unit(std::string_view name);

// The one line that refuses a name: what it could mean when it is a bit or byte unit in the
// wrong case (never a guess that changes the quantity), a slip of one letter otherwise, and
// the names accepted.
std::string unknown_unit_message(std::string_view name);

// The names and suffixes accepted, for the help, in lines of at most `width` columns.
std::string unit_list(std::size_t width);

// Every name and suffix, one a line, for shell completion.
std::string unit_names_by_line();

UnitSize size_of(Unit unit, Steps steps);

// "bits", "bytes", "KB" ... or "kB" with --si, "KiB" with --iec, "kbit", "Kibit".
std::string label_of(Unit unit, Steps steps);

} // namespace parvix::cli
