// The About command and the two ways to the maker's web site: the site label at the foot of
// the main window, and the end of the About command.
#pragma once

#include "toolkit/toolkit.hpp"

#include <string_view>

namespace parvix {

// "About": opens one more About window, shows the notice, owned by `owner`, until the user
// dismisses it, then sends the web browser to the maker's site.
void about_parvix(parvix::toolkit::Window& owner);

// A press on the site label: sends the web browser to the bare site host, in lower case.
void visit_site_host();

// Opens the address in the user's web browser; does not wait and ignores failure.
void _exec_KVO(std::string_view url);

} // namespace parvix
