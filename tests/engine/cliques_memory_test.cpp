// The cliques reader takes memory as rows arrive, not as soon as row 1 fixes the order. Every
// allocation of this test program is watched, so a reader that sizes n x n arrays early shows
// however the memory is used afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "cliques/cliques.h"
#include "core/texts.h"
#include "test_support.h"

namespace {
std::atomic<std::size_t> largest_request{0};
}  // namespace

void* operator new(std::size_t size) {
    std::size_t seen = largest_request.load(std::memory_order_relaxed);
    while (size > seen && !largest_request.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct memory_case {
    const char* name;
    int order;       // entries of row 1
    int rows_after;  // complete rows that follow it
    std::string tail;
    std::size_t bound;  // largest allowed single allocation, bytes
};

// Row 1 of n zeros, then some complete rows of zeros, then the tail.
std::string long_first_row(int n, int rows_after, const std::string& tail) {
    std::string text(std::size_t(n), '0');
    text += '\n';
    for (int r = 0; r < rows_after; ++r) text += std::string(std::size_t(n), '0') + '\n';
    return text + tail;
}

TEST(MaximalCliquesMemory, FollowsTheRowsRead) {
    const std::size_t mib = std::size_t(1) << 20;
    const memory_case cases[] = {
        {"30,000 entries in row 1 and nothing else", 30000, 0, "", mib},
        {"20,000 entries, one more row, then a letter", 20000, 1, "x", mib},
        // 100 rows of 313 words: 250 KB, doubled at most by the growth of the rows.
        {"20,000 entries, 100 more rows, then the end", 20000, 100, "", 2 * mib},
        {"30,000 entries, a 2 in row 1", 30000, 0, "", mib},
    };
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = long_first_row(c.order, c.rows_after, c.tail);
        if (std::string(c.name).find("a 2") != std::string::npos) text[c.order / 2] = '2';
        std::istringstream in(text);
        std::ostringstream out;
        largest_request = 0;
        EXPECT_EQ(
            thrown_text([&] { maximal_cliques(nullptr, in, out, clique_input::cliques_tab); }),
            texts::illegal_entries);
        EXPECT_LT(largest_request.load(), c.bound);
        EXPECT_EQ(out.str(), "");
    }
}

}  // namespace
