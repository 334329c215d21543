// The program's fixed texts that more than one window shows: the main window (app/) and the
// About window (about/) both include them, and neither includes the other for them.
#pragma once

#include "convert/characters.hpp"

#include <string>
#include <string_view>

namespace parvix {

// The old names began with an underscore and a capital letter, which C++ reserves.
extern const std::string_view software; // was _Software: "Parvix v1.0"
extern const std::string_view author;   // was _Author: "By: Jorvane"
extern const std::string_view website;  // was _Website: the maker's web address, a build setting
extern const std::string_view contact;  // was _Contact: the maker's e-mail address, a build setting

// website without its leading "https://", in the case it was given.
std::string_view site_host();

// lower_case() for host names and the scheme, which are ASCII, is in convert/characters.hpp.

} // namespace parvix
