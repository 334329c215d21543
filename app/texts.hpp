// The program's fixed texts that more than one window shows.
#pragma once

#include <string>
#include <string_view>

namespace parvix {

extern const std::string_view _Software; // "Parvix v1.0"
extern const std::string_view _Author;   // "By: Jorvane"
extern const std::string_view _Website;  // the maker's web address, a build setting
extern const std::string_view _Contact;  // the maker's e-mail address, a build setting

// _Website without its leading "https://", in the case it was given.
std::string_view site_host();

// ASCII letters in lower case; everything else as it is. Host names and the scheme are ASCII.
std::string lower_case(std::string_view text);

} // namespace parvix
