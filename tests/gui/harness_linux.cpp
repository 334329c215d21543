// Linux: the log is $HOME/test.tk with HOME a fresh folder per test, and the browser is a pair
// of stand-in scripts named x-www-browser and xdg-open, first on PATH, that append the
// address they are given to a file.
#include "tests/gui/harness.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace harness {
namespace {

namespace fs = std::filesystem;

// HOME and PATH as they stood before set_up changed them. An empty optional means the variable was
// unset, so tear_down unsets it again instead of leaving an empty string behind.
struct Saved {
    std::optional<std::string> home;
    std::optional<std::string> path;
};

fs::path sandbox;
Saved saved;

std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void put(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

// The record's path is written into the script as text, so sandbox has to be assigned before this
// runs.
void write_stand_in(const fs::path& folder, const std::string& name) {
    const fs::path script = folder / name;
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "# Records the address it was asked to open; opens nothing.\n"
        << "printf '%s\\n' \"$1\" >> '" << browser_record().string() << "'\n";
    out.close();
    // A newly created file has no execute permission, and without it a search of PATH would pass
    // the script over.
    fs::permissions(script, fs::perms::owner_all);
}

} // namespace

fs::path browser_record() {
    return sandbox / "browser-requests";
}

std::optional<std::string> cannot_run() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "the GUI tests need an X server: set DISPLAY (scripts/test starts Xvfb)";
    }
    return std::nullopt;
}

void set_up() {
    // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
    // the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "parvix-gui-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    sandbox = pattern;
    fs::create_directory(sandbox / "home");
    fs::create_directory(sandbox / "bin");
    write_stand_in(sandbox / "bin", "x-www-browser");
    write_stand_in(sandbox / "bin", "xdg-open");

    // Both values are read before either is replaced; the new PATH below is built from the saved
    // one, with a fallback if there was none.
    saved = {get("HOME"), get("PATH")};
    put("HOME", (sandbox / "home").string());
    put("PATH", (sandbox / "bin").string() + ":" + saved.path.value_or("/usr/bin:/bin"));
}

void tear_down() {
    put("HOME", saved.home);
    put("PATH", saved.path);
    // With an error code, remove_all reports a failed cleanup here instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(sandbox, ignored);
}

fs::path log_file() {
    return sandbox / "home" / "test.tk";
}

} // namespace harness
