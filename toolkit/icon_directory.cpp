#include "toolkit/icon_directory.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "platform/windows/system.hpp"
#include "platform/windows/unicode.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace parvix::toolkit {
namespace {

// Nothing is checked here: the caller makes sure that four bytes lie at this place. The bytes 00
// 00 01 00 give 256.
std::uint32_t big_endian_u32(const IconBytes& data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) << 24 |
           static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | static_cast<std::uint32_t>(data[at + 3]);
}

const std::string too_large =
    "larger than " + std::to_string(icon_limits::largest_file >> 20) + " MiB";

#ifdef _WIN32

std::string reason_for(const std::wstring& path, DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "no such file";
    case ERROR_ACCESS_DENIED: {
        // Opening a folder this way is reported as access denied, so the attributes tell the two
        // apart. The error came in as an argument, so this call cannot overwrite it.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return "it is a folder";
        }
        return "access denied";
    }
    default:
        return "it cannot be opened: error " + std::to_string(error);
    }
}

IconBytes read_bounded(const std::string& path) {
    const std::wstring name = parvix::windows::widen(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw IconFileError(reason_for(name, GetLastError()));
    const parvix::windows::CloseHandleOnExit closing{file};
    // The standard information, not GetFileInformationByHandle: that one also asks for the
    // volume's serial number, which Wine fetches from its mount manager, another process.
    FILE_STANDARD_INFO information{};
    if (GetFileType(file) != FILE_TYPE_DISK ||
        GetFileInformationByHandleEx(file, FileStandardInfo, &information, sizeof information) ==
            0 ||
        information.Directory != FALSE || information.EndOfFile.QuadPart < 0) {
        throw IconFileError("not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(information.EndOfFile.QuadPart);
    if (size > icon_limits::largest_file) throw IconFileError(too_large);
    IconBytes data(static_cast<std::size_t>(size) + 1); // one more, to see a file that grew
    std::size_t filled = 0;
    while (filled < data.size()) {
        DWORD got = 0;
        if (ReadFile(file, data.data() + filled, static_cast<DWORD>(data.size() - filled), &got,
                     nullptr) == 0) {
            throw IconFileError("it cannot be read: error " + std::to_string(GetLastError()));
        }
        if (got == 0) break;
        filled += got;
    }
    if (filled > size) throw IconFileError(too_large);
    data.resize(filled);
    return data;
}

#else

// Made only after open() has succeeded, so that every later return or throw closes a real
// descriptor.
struct CloseOnExit {
    int descriptor;
    ~CloseOnExit() { ::close(descriptor); }
};

IconBytes read_bounded(const std::string& path) {
    // O_NONBLOCK: opening a FIFO that no one writes to would wait for a writer.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT) throw IconFileError("no such file");
        throw IconFileError(std::strerror(errno));
    }
    const CloseOnExit closing{file};
    struct stat information {};
    // Asked of the descriptor, not the path, so that what is checked is the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(file, &information) != 0) throw IconFileError(std::strerror(errno));
    // Opening a folder for reading succeeds here, so it has to be recognised by its mode.
    if (S_ISDIR(information.st_mode)) throw IconFileError("it is a folder");
    if (!S_ISREG(information.st_mode)) throw IconFileError("not a regular file");
    if (static_cast<std::uintmax_t>(information.st_size) > icon_limits::largest_file) {
        throw IconFileError(too_large);
    }
    IconBytes data(static_cast<std::size_t>(information.st_size) +
                   1); // one more, to see a file that grew
    std::size_t filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(file, data.data() + filled, data.size() - filled);
        // A signal came before any byte was read; nothing is lost by asking again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw IconFileError(std::string("it cannot be read: ") + std::strerror(errno));
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > static_cast<std::size_t>(information.st_size)) throw IconFileError(too_large);
    data.resize(filled);
    return data;
}

#endif

bool is_png(const IconBytes& file, std::size_t at, std::size_t size) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is compared first, which keeps memcmp within the entry; the caller has already
    // placed the entry within the file.
    return size >= sizeof signature &&
           std::memcmp(file.data() + at, signature, sizeof signature) == 0;
}

// An uncompressed bitmap whose header, colour table, colour rows and mask all lie within the
// entry, so that a decoder that trusts the header reads nothing beyond it.
bool bitmap_fits(const IconBytes& file, const IconEntry& entry, std::int64_t width,
                 std::int64_t height) {
    // The caller has made sure of 40 bytes, which cover every field read here. The sizes are kept
    // in 64 bits so that a huge header size cannot wrap the sum below.
    const std::uint64_t header_size = icon_u32(file, entry.offset);
    const std::uint16_t bit_count = icon_u16(file, entry.offset + 14);
    const std::uint32_t compression = icon_u32(file, entry.offset + 16);
    const std::uint64_t colours_used = icon_u32(file, entry.offset + 32);
    if (header_size < 40 || compression != 0) return false;
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32)
        return false;
    std::uint64_t palette = 0;
    if (bit_count <= 8) {
        // No count, or one too large, means the full table: at 8 bits, 256 colours of 4 bytes,
        // 1024 bytes.
        const std::uint64_t most = std::uint64_t{1} << bit_count;
        palette = (colours_used == 0 || colours_used > most ? most : colours_used) * 4;
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Rows are padded to whole 32-bit words. At 48 by 48 and 24 bits a colour row takes 144 bytes
    // and a mask row 8, so with a 40-byte header the entry needs 40 + 6912 + 384 = 7336 bytes.
    const std::uint64_t colour_rows = (w * bit_count + 31) / 32 * 4 * h;
    const std::uint64_t mask_rows = (w + 31) / 32 * 4 * h;
    return header_size + palette + colour_rows + mask_rows <= entry.size;
}

// The size the entry's own header declares: a PNG's IHDR chunk, which must come first, or a
// BITMAPINFOHEADER, whose height counts the colour rows and the mask. False when it has none
// or declares no picture of 1 to 256 pixels a side.
bool declared_size(const IconBytes& file, IconEntry& entry) {
    // Signed 64 bits hold both a PNG's unsigned sides and a bitmap's signed ones, so a huge PNG
    // side stays huge and fails the range test.
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (entry.png) {
        // Signature, chunk length 13, "IHDR", width and height, big-endian.
        if (entry.size < 8 + 8 + 13 + 4) return false;
        const std::size_t at = entry.offset + 8;
        if (big_endian_u32(file, at) != 13 || std::memcmp(file.data() + at + 4, "IHDR", 4) != 0)
            return false;
        width = big_endian_u32(file, at + 8);
        height = big_endian_u32(file, at + 12);
    } else {
        if (entry.size < 40) return false;
        width = static_cast<std::int32_t>(icon_u32(file, entry.offset + 4));
        const auto double_height = static_cast<std::int32_t>(icon_u32(file, entry.offset + 8));
        // A declared 64 means 32 rows of picture. A negative height stays below 1 and is refused.
        height = double_height / 2;
    }
    if (width < 1 || height < 1 || width > icon_limits::largest_side ||
        height > icon_limits::largest_side) {
        return false;
    }
    // Comes after the range test, which keeps the products in bitmap_fits small. For a PNG nothing
    // past the start of its header is examined.
    if (!entry.png && !bitmap_fits(file, entry, width, height)) return false;
    entry.width = static_cast<std::uint32_t>(width);
    entry.height = static_cast<std::uint32_t>(height);
    return true;
}

} // namespace

std::uint16_t icon_u16(const IconBytes& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

std::uint32_t icon_u32(const IconBytes& data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 |
           static_cast<std::uint32_t>(data[at + 3]) << 24;
}

IconBytes read_icon_bytes(const std::string& path) {
    return read_bounded(path);
}

std::vector<IconEntry> icon_entries(const IconBytes& file) {
    // ICONDIR: reserved 0, type 1 (icon), entry count; then 16 bytes per entry.
    if (file.size() < 6 || icon_u16(file, 0) != 0 || icon_u16(file, 2) != 1)
        throw IconFileError("not an icon file");
    const std::size_t count = icon_u16(file, 4);
    // Three entries need 6 + 48 = 54 bytes; with this settled, the loop can read each record
    // unchecked.
    if (count == 0 || count > icon_limits::most_entries || file.size() < 6 + 16 * count) {
        throw IconFileError("not an icon file");
    }
    std::vector<IconEntry> entries;
    std::uint64_t pixels = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        IconEntry entry;
        entry.size = icon_u32(file, at + 8);
        entry.offset = icon_u32(file, at + 12);
        // The offset is tested first so that the subtraction cannot wrap, as adding offset and
        // size in 32 bits could.
        if (entry.offset > file.size() || entry.size > file.size() - entry.offset) continue;
        entry.png = is_png(file, entry.offset, entry.size);
        if (!declared_size(file, entry)) continue;
        const std::uint64_t more = std::uint64_t{entry.width} * entry.height;
        // An entry that would exceed the total is passed over without being counted, so a smaller
        // one after it may still fit. Directory order thus decides which are kept.
        if (pixels + more > icon_limits::most_pixels) continue;
        pixels += more;
        entries.push_back(entry);
    }
    if (entries.empty()) throw IconFileError("no image in it can be read");
    return entries;
}

} // namespace parvix::toolkit
