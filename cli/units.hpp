// What parvix-cli says about the units of convert/units.hpp: the list in its help, the names
// for shell completion, and the message that refuses an unknown name.
#pragma once

#include "convert/units.hpp"

#include <string>
#include <string_view>

namespace parvix::cli {

// The one line that refuses a name: what it could mean when it is a bit or byte unit in the
// wrong case (never a guess that changes the quantity), else the nearest one or two names
// when they are near, and where to find every name (--list-units).
std::string unknown_unit_message(std::string_view name);

// What an unknown name could mean, as that message says it ("it could mean Mbit/s (bits) or
// MB/s (bytes)", "did you mean \"KiB\"?"), or nothing. A rate written in a way that is not
// read ("Mb/s", "mbps", "MB/sec") gets the rate it could be. Without `nearest`, nearby names
// are suggested only for a rate: a value's one stray letter is no misspelt unit.
std::string unit_hint(std::string_view name, bool nearest = true);

// The names and suffixes accepted, for the help, in lines of at most `width` columns.
std::string unit_list(std::size_t width);

// Every name and suffix, one a line, for shell completion.
std::string unit_names_by_line();

} // namespace parvix::cli
