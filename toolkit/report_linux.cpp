// What the backend adds to the layer's reporting: the system's reasons. Linux has no debugger
// output that a user would watch; standard error is where the lines go.
#include "toolkit/report.hpp"

#include <cstring>

namespace parvix::toolkit::report {

std::string system_reason(int error) {
    return std::strerror(error);
}

void to_debugger(std::string_view) noexcept {}

} // namespace parvix::toolkit::report
