#include "testlog/test_log.hpp"

#include "app/main_window.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace parvix {

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void cannot_append(const std::filesystem::path& path, int error) {
    throw std::runtime_error("cannot append to the test log " + path.string() + ": " +
                             std::strerror(error));
}

} // namespace

std::filesystem::path test_log_path() {
#ifdef _WIN32
    return "c:\\test.tk";
#else
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        throw std::runtime_error("cannot find the test log: HOME is not set");
    }
    return std::filesystem::path(home) / "test.tk";
#endif
}

void colourUpdate() {
    const std::string record = "It worked! HFS! " + toolkit::text_of(*BitsTextbox);
    const std::filesystem::path path = test_log_path();

    errno = 0;
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.string().c_str(), "a"));
    if (!file) cannot_append(path, errno);
    // Unbuffered, so that the record goes to the file in one write.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (std::fwrite(record.data(), 1, record.size(), file.get()) != record.size()) {
        cannot_append(path, errno);
    }
    if (std::fclose(file.release()) != 0) cannot_append(path, errno);
}

} // namespace parvix
