#include "texts/texts.hpp"

namespace parvix {

const std::string_view software = "Parvix v1.0"; // was _Software
const std::string_view author = "By: Jorvane";   // was _Author
const std::string_view website = PARVIX_WEBSITE; // was _Website
const std::string_view contact = PARVIX_CONTACT; // was _Contact

std::string_view site_host() {
    constexpr std::string_view scheme = "https://";
    return website.substr(scheme.size()); // the build checks that website starts with it
}

} // namespace parvix
