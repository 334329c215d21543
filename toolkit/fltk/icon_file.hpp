// Reads a Windows icon file (.ico), which FLTK 1.3 cannot, into images FLTK can show.
#pragma once

#include "toolkit/icon_directory.hpp"

#include <FL/Fl_RGB_Image.H>
#include <memory>
#include <string>
#include <vector>

namespace toolkit::fltk {

using toolkit::IconFileError;

// Every entry of the file that passes icon_entries() and can be decoded: 32-bit and 24-bit
// bitmaps (with their AND mask where they carry no alpha) and PNG entries, each as an RGBA
// image. Throws IconFileError with the reason ("no such file", "not an icon file", ...) when
// the file yields no image.
std::vector<std::unique_ptr<Fl_RGB_Image>> read_icon_file(const std::string& path);

// The same for the bytes of an icon file.
std::vector<std::unique_ptr<Fl_RGB_Image>> decode_icon_file(const IconBytes& file);

} // namespace toolkit::fltk
