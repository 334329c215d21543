#include "testlog/test_log.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/windows/system.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace parvix {

namespace {

[[noreturn]] void cannot_append(const std::filesystem::path& path, const std::string& reason) {
    throw std::runtime_error("cannot append to the test log " + path.string() + ": " + reason);
}

#ifdef _WIN32

using parvix::windows::CloseHandleOnExit;
using parvix::windows::system_message;

// One WriteFile of the whole record, in binary; a write that fails or falls short is cut back
// off the file, so the record is there whole or not at all.
void append_record(const std::filesystem::path& path, const std::string& record) {
    const HANDLE file =
        CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) cannot_append(path, system_message(GetLastError()));
    const CloseHandleOnExit closing{file};
    if (GetFileType(file) != FILE_TYPE_DISK) cannot_append(path, "it is not a regular file");
    LARGE_INTEGER before{};
    if (GetFileSizeEx(file, &before) == 0 ||
        SetFilePointerEx(file, before, nullptr, FILE_BEGIN) == 0) {
        cannot_append(path, system_message(GetLastError()));
    }
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    if (wrote != 0 && written == record.size()) return;
    const DWORD error = wrote == 0 ? GetLastError() : ERROR_DISK_FULL;
    SetFilePointerEx(file, before, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    cannot_append(path, system_message(error));
}

#else

struct CloseOnExit {
    int descriptor;
    ~CloseOnExit() {
        if (descriptor >= 0) ::close(descriptor);
    }
};

// Opened without waiting, so that a FIFO in the log's place cannot block; only a regular file
// is written. A write that fails or falls short is cut back off the file, so the record is
// there whole or not at all.
void append_record(const std::filesystem::path& path, const std::string& record) {
    CloseOnExit file{::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)};
    if (file.descriptor < 0) {
        // A FIFO that no one reads refuses a writer that will not wait.
        if (errno == ENXIO) cannot_append(path, "it is not a regular file");
        cannot_append(path, std::strerror(errno));
    }
    struct stat information {};
    if (::fstat(file.descriptor, &information) != 0) cannot_append(path, std::strerror(errno));
    if (!S_ISREG(information.st_mode)) cannot_append(path, "it is not a regular file");
    const off_t before = information.st_size;
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t wrote = ::write(file.descriptor, record.data() + done, record.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : ENOSPC;
            if (::ftruncate(file.descriptor, before) != 0) {
                cannot_append(path, std::string(std::strerror(error)) +
                                        "; a part of the record is left in it");
            }
            cannot_append(path, std::strerror(error));
        }
        done += static_cast<std::size_t>(wrote);
    }
    const int descriptor = file.descriptor;
    file.descriptor = -1;
    if (::close(descriptor) != 0) cannot_append(path, std::strerror(errno));
}

#endif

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

void colourUpdate(std::string_view bits_text) {
    const std::string record = "It worked! HFS! " + std::string(bits_text);
    append_record(test_log_path(), record);
}

} // namespace parvix
