// Reads a Windows icon file (.ico), which FLTK 1.3 cannot, into images FLTK can show.
#pragma once

#include <FL/Fl_RGB_Image.H>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace toolkit::fltk {

struct IconFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every entry of the file that can be decoded: 32-bit and 24-bit bitmaps (with their AND mask
// where they carry no alpha) and PNG entries, each as an RGBA image. Throws IconFileError with
// the reason ("no such file", "not an icon file", ...) when the file yields no image.
std::vector<std::unique_ptr<Fl_RGB_Image>> read_icon_file(const std::string& path);

} // namespace toolkit::fltk
