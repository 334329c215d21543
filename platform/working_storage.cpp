#include "platform/working_storage.hpp"

#ifdef __linux__
#include <malloc.h>
#endif

#ifdef _WIN32
#include <array>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <windows.h>
#endif

namespace parvix {

#ifdef __linux__

void keep_working_storage() {
    static const bool kept = [] {
        constexpr int largest_heap_block = 32 << 20; // the largest glibc accepts
        constexpr int kept_when_freed = 128 << 20;
        mallopt(M_MMAP_THRESHOLD, largest_heap_block);
        mallopt(M_TRIM_THRESHOLD, kept_when_freed);
        return true;
    }();
    (void)kept;
}

#elif defined(_WIN32)

namespace {

// Windows' heap gives each block above about half a megabyte pages of its own, mapped when
// it is allocated and unmapped when it is freed, and has no setting against it. So the
// program keeps freed large blocks itself, in this small store, and hands each one out again
// for a later allocation that it fits.
constexpr std::size_t large_block = 256 << 10;
constexpr std::size_t most_blocks_kept = 32;
constexpr std::size_t most_bytes_kept = 128 << 20;

struct KeptBlocks {
    std::atomic<bool> keeping{false}; // from keep_working_storage() on
    SRWLOCK lock = SRWLOCK_INIT;
    std::array<void*, most_blocks_kept> blocks{};
    std::size_t count = 0;
    std::size_t bytes = 0;
};

// Constant-initialised: operator new runs before any constructor does.
constinit KeptBlocks kept;

// The smallest kept block that holds `size` bytes and is no more than twice as large, taken
// out of the store; null when there is none.
void* take_kept(std::size_t size) {
    AcquireSRWLockExclusive(&kept.lock);
    std::size_t best = kept.count;
    std::size_t best_size = 2 * size + 1;
    for (std::size_t i = 0; i < kept.count; ++i) {
        const std::size_t block_size = _msize(kept.blocks[i]);
        if (block_size >= size && block_size < best_size) {
            best = i;
            best_size = block_size;
        }
    }
    void* block = nullptr;
    if (best != kept.count) {
        block = kept.blocks[best];
        kept.blocks[best] = kept.blocks[--kept.count];
        kept.bytes -= best_size;
    }
    ReleaseSRWLockExclusive(&kept.lock);
    return block;
}

// Keeps a freed block if it is large and the store has room; false when the block is to be
// freed.
bool keep(void* block) {
    if (!kept.keeping.load(std::memory_order_relaxed)) return false;
    const std::size_t size = _msize(block);
    if (size < large_block) return false;
    AcquireSRWLockExclusive(&kept.lock);
    const bool room = kept.count < most_blocks_kept && kept.bytes + size <= most_bytes_kept;
    if (room) {
        kept.blocks[kept.count++] = block;
        kept.bytes += size;
    }
    ReleaseSRWLockExclusive(&kept.lock);
    return room;
}

} // namespace

void keep_working_storage() {
    kept.keeping.store(true, std::memory_order_relaxed);
}

#else

void keep_working_storage() {}

#endif

} // namespace parvix

#ifdef _WIN32

// The allocation functions that every new and delete of the program goes through (the array
// and nothrow forms call these); they differ from the standard library's only in the store.
void* operator new(std::size_t size) {
    if (size >= parvix::large_block) {
        if (void* block = parvix::take_kept(size)) return block;
    }
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* block) noexcept {
    if (block != nullptr && !parvix::keep(block)) std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

#endif
