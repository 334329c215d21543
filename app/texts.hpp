// The program's fixed texts that more than one window shows.
#pragma once

#include "convert/characters.hpp"

#include <string>
#include <string_view>

namespace parvix {

extern const std::string_view _Software; // "Parvix v1.0"
extern const std::string_view _Author;   // "By: Jorvane"
extern const std::string_view _Website;  // the maker's web address, a build setting
extern const std::string_view _Contact;  // the maker's e-mail address, a build setting

// _Website without its leading "https://", in the case it was given.
std::string_view site_host();

// lower_case() for host names and the scheme, which are ASCII, is in convert/characters.hpp.

} // namespace parvix
