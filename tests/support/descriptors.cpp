/*
 * Thin wrappers over the C runtime's descriptor calls, one set for Windows and one for POSIX,
 * chosen at compile time so that callers see the same signatures. Results come back as the runtime
 * gives them, except that write_all drops its own. No state is kept, so the caller owns each
 * descriptor it gets and has to close it.
 */
#include "tests/support/descriptors.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace test_support {

#ifdef _WIN32
int duplicate(int descriptor) {
    return _dup(descriptor);
}
int duplicate_onto(int from, int to) {
    // _dup2 gives 0 on success, while dup2 in the POSIX half gives the new descriptor, so only a
    // comparison with -1 means the same on both.
    return _dup2(from, to);
}
int close_descriptor(int descriptor) {
    return _close(descriptor);
}
int read_some(int descriptor, char* into, unsigned size) {
    return _read(descriptor, into, size);
}
void write_all(int descriptor, std::string_view text) {
    (void)_write(descriptor, text.data(), static_cast<unsigned>(text.size()));
}
int make_pipe(int ends[2]) {
    return _pipe(ends, 4096, _O_BINARY);
}
int open_empty(const std::filesystem::path& file, Mode mode) {
    return _wopen(file.c_str(),
                  _O_WRONLY | _O_CREAT | _O_TRUNC | (mode == Mode::text ? _O_TEXT : _O_BINARY),
                  _S_IREAD | _S_IWRITE);
}
unsigned long process_id() {
    return static_cast<unsigned long>(_getpid());
}
#else
int duplicate(int descriptor) {
    return dup(descriptor);
}
int duplicate_onto(int from, int to) {
    return dup2(from, to);
}
int close_descriptor(int descriptor) {
    return close(descriptor);
}
int read_some(int descriptor, char* into, unsigned size) {
    return static_cast<int>(read(descriptor, into, size));
}
void write_all(int descriptor, std::string_view text) {
    (void)!write(descriptor, text.data(), text.size());
}
int make_pipe(int ends[2]) {
    return pipe(ends);
}
int open_empty(const std::filesystem::path& file, Mode) {
    // 0600 counts only when the file is created; an existing file is emptied and keeps its
    // permissions.
    return open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}
unsigned long process_id() {
    return static_cast<unsigned long>(getpid());
}
#endif

} // namespace test_support
