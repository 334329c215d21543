// The part of reading a Windows icon file (.ico) that both backends share: the file's bytes,
// read with bounds, and the entries of its directory that are safe to decode. Nothing here
// decodes a picture; toolkit/icon_file.hpp (Linux) and the system (Windows) do, and only what
// passed these checks reaches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace parvix::toolkit {

struct IconFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace icon_limits {
// The icons of Windows go up to 256 pixels a side; a file of every usual size at 256 bits
// deep stays far below these.
inline constexpr std::uintmax_t largest_file = 4u << 20; // bytes
inline constexpr std::size_t most_entries = 64;
inline constexpr std::uint32_t largest_side = 256;
inline constexpr std::uint64_t most_pixels = 1u << 20; // over all the entries kept
} // namespace icon_limits

using IconBytes = std::vector<unsigned char>;

// The little-endian numbers of an icon file's directory and bitmap headers, at `at`.
std::uint16_t icon_u16(const IconBytes& data, std::size_t at);
std::uint32_t icon_u32(const IconBytes& data, std::size_t at);

// The whole file, when it is a regular file of at most icon_limits::largest_file bytes. It is
// opened so that a FIFO or a device in its place cannot block. Throws IconFileError with the
// reason ("no such file", "not a regular file", "larger than 4 MiB", ...).
IconBytes read_icon_bytes(const std::string& path);

struct IconEntry {
    std::size_t offset = 0; // into the file
    std::size_t size = 0;
    std::uint32_t width = 0; // as the entry's own header gives them: bitmap or PNG
    std::uint32_t height = 0;
    bool png = false;
};

// The entries of the directory that lie inside the file and whose own header declares a
// picture of at most 256 x 256 pixels, in file order, as long as their pixels together stay
// within icon_limits::most_pixels. Throws IconFileError "not an icon file" for a file that is
// no icon or has more than icon_limits::most_entries entries, and "no image in it can be
// read" when no entry passes.
std::vector<IconEntry> icon_entries(const IconBytes& file);

} // namespace parvix::toolkit
