// The "Convert" button: appends the text of the Bits field, as it stands, to the test log.
#pragma once

#include <filesystem>
#include <string_view>

namespace parvix {

// "c:\test.tk" on Windows; "test.tk" in the home folder where there are no drive letters.
std::filesystem::path test_log_path();

// Appends "It worked! HFS! " and the Bits field's text, with nothing after it. Throws
// std::runtime_error, naming the file and the reason, when the log cannot be written.
void colourUpdate(std::string_view bits_text);

} // namespace parvix
