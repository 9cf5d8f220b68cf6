// The graph list takes memory as its text is read, not as soon as row 1 fixes the order, and
// the stage keeps the classes of a list, not the list. Every allocation of this test program is
// counted, so a reader that sizes n rows early shows however little of them it fills before the
// list fails, and a stage that holds every graph shows however few classes it finds.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <locale>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "isomorphism/graph_list.h"
#include "isomorphism/isomorphism_classes.h"
#include "isomorphism_helpers.h"
#include "test_support.h"

namespace {
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t now = live_bytes += malloc_usable_size(p);
    std::size_t seen = peak_bytes.load(std::memory_order_relaxed);
    while (now > seen && !peak_bytes.compare_exchange_weak(seen, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    live_bytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

enum class reader { stage, blocks_of_4096, one_at_a_time };

struct memory_case {
    const char* name;
    std::string text;
    reader how;
};

// Row 1 of n entries, each `entry` and a blank.
std::string first_row(int n, char entry) {
    std::string row = "1\n\n0 ";
    for (int k = 1; k < n; ++k) row.append({entry, ' '});
    return row + "\n";
}

// Whatever the reader, at most four bytes for each byte of the list, and a little for its
// blocks and threads.
std::size_t bound_for(const std::string& text) {
    return 4 * text.size() + (std::size_t(4) << 20);
}

class GraphListMemory : public on_workers {};

INSTANTIATE_TEST_SUITE_P(Workers, GraphListMemory, ::testing::Values(1, 8));

TEST_P(GraphListMemory, FollowsTheTextRead) {
    const std::string zeros = first_row(1000000, '0');
    const std::string small = "7\n\n0 1 0\n1 0 1\n0 1 0\n\n";
    const memory_case cases[] = {
        {"a million zeros in row 1 and nothing else", zeros, reader::stage},
        {"a million ones in row 1", first_row(1000000, '1'), reader::stage},
        {"a million zeros, then a few short rows", zeros + "0 0 0\n0 0\n0\n", reader::stage},
        {"a short row 1 at the end, read on a worker", small + first_row(200000, '0'),
         reader::stage},
        {"graphs, then a million zeros across small blocks", small + small + zeros,
         reader::blocks_of_4096},
        {"a million zeros read one record at a time", zeros, reader::one_at_a_time},
    };
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        // Any locale but the classic one sends the list to the one-at-a-time reader.
        if (c.how == reader::one_at_a_time)
            in.imbue(std::locale(std::locale::classic(), new std::numpunct<char>));
        std::ostringstream out;
        std::vector<isomorphism_graph> graphs;
        graphs.reserve(4);
        const std::size_t block = c.how == reader::blocks_of_4096 ? 4096 : default_list_block;
        const std::size_t before = live_bytes;
        peak_bytes = before;
        EXPECT_EQ(thrown_text([&] {
                      if (c.how == reader::stage)
                          isomorphism_classes(nullptr, in, out, classes_output::with_listing);
                      else
                          read_graph_list(in, graphs, block);
                  }),
                  texts::illegal_entries);
        EXPECT_LT(peak_bytes - before, bound_for(c.text));
        EXPECT_EQ(out.str(), "");
    }
}

// A record of order 10 takes some 700 bytes on the heap, a class its representative and
// certificate; the stage may keep 8 bytes for each graph's number and class (and 4 more for the
// listing), and a few blocks of the list and their graphs on their way through the workers.
struct list_case {
    const char* name;
    int graphs;
    int classes;
    bool list_classes;
    bool logged;
};

TEST_P(GraphListMemory, StageKeepsTheClassesNotTheList) {
    const list_case cases[] = {
        {"100,000 graphs in 40 classes, full form, logged", 100000, 40, true, true},
        {"100,000 graphs in 2,000 classes, full form", 100000, 2000, true, false},
        {"100,000 graphs in 40 classes, representatives only", 100000, 40, false, false},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(std::uint32_t(c.graphs + c.classes));
        std::vector<iso_test::matrix> bases;
        for (int k = 0; k < c.classes; ++k) bases.push_back(iso_test::random_graph(10, 500, rng));
        std::string text;
        for (int g = 0; g < c.graphs; ++g) {
            const iso_test::matrix& base =
                bases[std::size_t(g < c.classes ? g : rng() % bases.size())];
            text += iso_test::record_text(
                g + 1, iso_test::relabel(base, iso_test::random_permutation(10, rng)));
        }
        recording_sink window;
        std::istringstream in(text);
        std::ostringstream out;
        const std::size_t before = live_bytes;
        peak_bytes = before;
        EXPECT_EQ(thrown_text([&] {
                      isomorphism_classes(c.logged ? &window : nullptr, in, out,
                                          c.list_classes ? classes_output::with_listing
                                                         : classes_output::representatives_only);
                  }),
                  "<no failure>");
        const std::size_t per_graph = c.list_classes || c.logged ? 16 : 0;
        const std::size_t bound = (std::size_t(32) << 20) + std::size_t(c.classes) * 4096 +
                                  per_graph * std::size_t(c.graphs);
        EXPECT_LT(peak_bytes - before, bound);
    }
}

}  // namespace
