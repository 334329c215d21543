// The units parvix-cli reads and writes: bits, bytes, the KB family, whose step is 1024 or,
// with --si, 1000, and the KiB family, whose step is always 1024.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parvix::cli {

struct Unit {
    enum class Family { bit, byte, kb, kib };
    Family family;
    int level = 0; // 1 for KB and KiB, 2 for MB and MiB ... 8 for YB and YiB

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

// The unit a name stands for; names are case-sensitive.
std::optional<Unit> find_unit(std::string_view name);

// The one line that refuses a name: the names accepted and, when one is close, that one.
std::string unknown_unit_message(std::string_view name);

UnitSize size_of(Unit unit, Steps steps);

// "bits", "bytes", "KB" ... or "kB" with --si, "KiB" with --iec.
std::string label_of(Unit unit, Steps steps);

} // namespace parvix::cli
