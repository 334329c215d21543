// libFuzzer target for the reading of icon files (the Linux backends' reader and the checks it
// shares with Windows). Whatever the bytes, the reader returns images of 1 to 256 pixels a
// side, 4 bytes a pixel, within the pixel budget, or throws IconFileError; anything else (a
// crash, a sanitizer report, another exception) aborts, which libFuzzer records as a finding.
#include "toolkit/icon_file.hpp"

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
    const parvix::toolkit::IconBytes file(data, data + size);
    try {
        std::uint64_t pixels = 0;
        for (const auto& image : parvix::toolkit::decode_icon_file(file)) {
            if (image.width < 1 || image.height < 1 || image.width > 256 || image.height > 256)
                fail("a side beyond 1 to 256");
            if (image.rgba.size() !=
                static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
                fail("an image that is not RGBA");
            pixels +=
                static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
        }
        if (pixels > parvix::toolkit::icon_limits::most_pixels) fail("more pixels than the budget");
    } catch (const parvix::toolkit::IconFileError&) {
        // a file that yields no image, said so
    } catch (...) {
        fail("an exception other than IconFileError");
    }
    return 0;
}
