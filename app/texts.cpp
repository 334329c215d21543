#include "app/texts.hpp"

namespace parvix {

const std::string_view _Software = "Parvix v1.0";
const std::string_view _Author = "By: Jorvane";
const std::string_view _Website = PARVIX_WEBSITE;
const std::string_view _Contact = PARVIX_CONTACT;

std::string_view site_host() {
    constexpr std::string_view scheme = "https://";
    return _Website.substr(scheme.size()); // the build checks that _Website starts with it
}

} // namespace parvix
