/*
 * On Linux, tunes glibc's malloc to hold on to freed memory; elsewhere the function does nothing.
 */
#include "convert/working_storage.hpp"

#ifdef __linux__
#include <malloc.h>
#endif

namespace parvix {

void keep_working_storage() {
#ifdef __linux__
    constexpr int largest_heap_block = 32 << 20; // the largest glibc accepts
    constexpr int kept_when_freed = 128 << 20;
    // Setting this also stops glibc adjusting the threshold itself.
    mallopt(M_MMAP_THRESHOLD, largest_heap_block);
    mallopt(M_TRIM_THRESHOLD, kept_when_freed);
#endif
}

} // namespace parvix
