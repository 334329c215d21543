// Reads a Windows icon file (.ico) into RGBA pixels that GTK can show: GTK's own loaders do not
// decode one with the checks that toolkit/icon_directory.hpp makes first.
#pragma once

#include "toolkit/icon_directory.hpp"

#include <string>
#include <vector>

namespace parvix::toolkit {

// One picture of the file: r, g, b, a a pixel, top row first, not premultiplied.
struct IconImage {
    int width = 0;
    int height = 0;
    IconBytes rgba;
};

// Every entry of the file that passes icon_entries() and can be decoded: 32-bit and 24-bit
// bitmaps (with their AND mask where they carry no alpha) and PNG entries. Throws
// IconFileError with the reason ("no such file", "not an icon file", ...) when the file yields
// no image.
std::vector<IconImage> read_icon_file(const std::string& path);

// The same for the bytes of an icon file.
std::vector<IconImage> decode_icon_file(const IconBytes& file);

} // namespace parvix::toolkit
