// libFuzzer target for the reading of icon files (the FLTK backend's reader and the checks it
// shares with Windows). Whatever the bytes, the reader returns images of 1 to 256 pixels a
// side, 4 bytes a pixel, within the pixel budget, or throws IconFileError; anything else (a
// crash, a sanitizer report, another exception) aborts, which libFuzzer records as a finding.
#include "toolkit/fltk/icon_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const toolkit::IconBytes file(data, data + size);
    try {
        std::uint64_t pixels = 0;
        for (const auto& image : toolkit::fltk::decode_icon_file(file)) {
            if (image->w() < 1 || image->h() < 1 || image->w() > 256 || image->h() > 256)
                fail("a side beyond 1 to 256");
            if (image->d() != 4) fail("an image that is not RGBA");
            pixels +=
                static_cast<std::uint64_t>(image->w()) * static_cast<std::uint64_t>(image->h());
        }
        if (pixels > toolkit::icon_limits::most_pixels) fail("more pixels than the budget");
    } catch (const toolkit::IconFileError&) {
        // a file that yields no image, said so
    } catch (...) {
        fail("an exception other than IconFileError");
    }
    return 0;
}
