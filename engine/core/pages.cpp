#include "core/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

void give_back_pages(void* data, std::size_t bytes) {
    constexpr std::size_t step = std::size_t(1) << 20;
    if (bytes < 4 * step) return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the block: its first and last pages may hold other blocks.
    const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) / page * page;
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) / page * page;
    for (std::uintptr_t at = begin; at < end; at += step)
        madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(step, end - at),
                MADV_DONTNEED);
}
