#include "isomorphism/canonical_form.h"

#include <nausparse.h>
#include <nauty.h>
#include <traces.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/thread_scratch.h"

namespace {

void free_nauty_arrays() {
    nauty_freedyn();
    nautil_freedyn();
    naugraph_freedyn();
    nausparse_freedyn();
    traces_freedyn();
}

// What one run of Traces reads and fills. A run on a thread of its own shares it with that
// thread, which a stop leaves to finish alone.
struct traces_run {
    std::vector<int> lab;
    std::vector<int> ptn;
    std::vector<int> orbits;
    std::vector<std::size_t> starts;
    std::vector<int> degrees;
    std::vector<int> ends;
    std::vector<std::size_t> canonical_starts;
    std::vector<int> canonical_degrees;
    std::vector<int> canonical_ends;
    int errstatus = 0;
};

// nauty keeps its working arrays in thread-local storage and grows them on demand; they are
// given back when the thread ends, so a pool's threads leave nothing behind.
struct labelling_workspace {
    std::vector<setword> graph;
    std::vector<setword> canonical;
    std::vector<int> lab;
    std::vector<int> ptn;
    std::vector<int> orbits;
    std::shared_ptr<traces_run> sparse;
    std::vector<std::uint64_t> colours;
    std::vector<std::uint64_t> spread_colours;
    std::vector<std::uint64_t> sorted_colours;

    ~labelling_workspace() { free_nauty_arrays(); }
};

// Called by nauty at every node of its search tree. nauty can only be stopped through its
// process-wide kill request; every thread sees the same stop request, so that suits.
void poll_in_search(graph*, int*, int*, int, int, int, int, int, int) {
    if (stop_flag.load(std::memory_order_relaxed)) nauty_kill_request = 1;
}

optionblk labelling_options() {
    // The library must have been built for the header's word size and version; nauty ends the
    // program with a message otherwise, before any certificate could be wrong.
    nauty_check(WORDSIZE, 1, 1, NAUTYVERSIONID);
    DEFAULTOPTIONS_GRAPH(options);
    options.getcanon = TRUE;
    options.defaultptn = FALSE;  // the cells are the loop colours
    options.usernodeproc = poll_in_search;
    return options;
}

TracesOptions sparse_labelling_options() {
    nauty_check(WORDSIZE, 1, 1, NAUTYVERSIONID);
    DEFAULTOPTIONS_TRACES(options);
    options.getcanon = TRUE;
    options.defaultptn = FALSE;
    return options;
}

// Up to this order the rows fit a few words and the dense labelling is the faster one.
constexpr int largest_dense_order = 128;

std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Bit k of x becomes bit 63 - k.
std::uint64_t reversed(std::uint64_t x) {
    x = __builtin_bswap64(x);
    x = (x & 0x0f0f0f0f0f0f0f0full) << 4 | (x >> 4 & 0x0f0f0f0f0f0f0f0full);
    x = (x & 0x3333333333333333ull) << 2 | (x >> 2 & 0x3333333333333333ull);
    x = (x & 0x5555555555555555ull) << 1 | (x >> 1 & 0x5555555555555555ull);
    return x;
}

// The loop-free part as nauty's rows: bit 0 of a set is the high bit of its first word, so
// each of nauty's words is two of ours, mirrored at once rather than bit by bit.
void fill_graph(const isomorphism_graph& g, int m, std::vector<setword>& rows) {
    static_assert(WORDSIZE == 64, "a setword holds two words of a bit_row");
    const int n = g.order();
    const int ours = bit_row::words_for(n);
    rows.resize(std::size_t(m) * std::size_t(n));
    for (int v = 0; v < n; ++v) {
        const std::uint32_t* words = g.adjacency[std::size_t(v)].words();
        set* target = GRAPHROW(rows.data(), v, m);
        for (int k = 0; k < m; ++k) {
            std::uint64_t word = words[2 * k];
            if (2 * k + 1 < ours) word |= std::uint64_t(words[2 * k + 1]) << bit_row::word_bits;
            target[k] = setword(reversed(word));
        }
        DELELEMENT(target, v);
    }
}

// Rows between two polls in the loops over the vertices of a large graph: a graph of order
// 5,000 takes a tenth of a second for each of them.
constexpr int rows_between_polls = 64;

// The loop-free part as neighbour lists, each in ascending order.
void fill_lists(const isomorphism_graph& g, traces_run& w) {
    const int n = g.order();
    w.starts.resize(std::size_t(n));
    w.degrees.resize(std::size_t(n));
    w.ends.clear();
    for (int v = 0; v < n; ++v) {
        if (v % rows_between_polls == 0) poll_stop();
        w.starts[std::size_t(v)] = w.ends.size();
        const std::uint32_t* words = g.adjacency[std::size_t(v)].words();
        for (int k = 0; k < bit_row::words_for(n); ++k) {
            for (std::uint32_t bits = words[k]; bits; bits &= bits - 1) {
                const int u = k * bit_row::word_bits + __builtin_ctz(bits);
                if (u != v) w.ends.push_back(u);
            }
        }
        w.degrees[std::size_t(v)] = int(w.ends.size() - w.starts[std::size_t(v)]);
    }
}

// nauty's view of lists held in vectors. Their lengths are given as they are, so nauty never
// needs to enlarge (and so free) them.
sparsegraph lists_of(int n, std::vector<std::size_t>& starts, std::vector<int>& degrees,
                     std::vector<int>& ends, std::size_t edges) {
    if (ends.empty()) ends.push_back(0);
    sparsegraph g;
    g.nde = edges;
    g.v = starts.data();
    g.nv = n;
    g.d = degrees.data();
    g.e = ends.data();
    g.w = nullptr;
    g.vlen = starts.size();
    g.dlen = degrees.size();
    g.elen = ends.size();
    g.wlen = 0;
    return g;
}

// Vertices without a loop form the first cell, those with one the second, each in ascending
// order; returns the number of loops.
int colour_cells(const isomorphism_graph& g, std::vector<int>& lab, std::vector<int>& ptn) {
    const int n = g.order();
    lab.resize(std::size_t(n));
    ptn.assign(std::size_t(n), 1);
    int front = 0;
    for (int v = 0; v < n; ++v)
        if (!g.has_loop(v)) lab[std::size_t(front++)] = v;
    const int loops = n - front;
    for (int v = 0, back = front; v < n; ++v)
        if (g.has_loop(v)) lab[std::size_t(back++)] = v;
    if (front > 0) ptn[std::size_t(front - 1)] = 0;
    ptn[std::size_t(n - 1)] = 0;
    return loops;
}

// Runs a labelling until it finishes. An abort without a stop request comes from a kill
// request left by the stop of an earlier computation.
template <class Labelling>
void run_to_the_end(Labelling labelling) {
    for (;;) {
        if (nauty_kill_request) nauty_kill_request = 0;
        statsblk stats;
        labelling(stats);
        poll_stop();
        if (stats.errstatus == NAUABORTED || stats.errstatus == NAUKILLED) continue;
        if (stats.errstatus != 0) throw std::runtime_error("nauty: canonical labelling failed");
        return;
    }
}

// Above the dense orders, up to this one, a graph whose colour refinement is discrete is
// labelled by the order of its colours, which nauty would reach at the first leaf of its search:
// many times faster than Traces at edge probability 1/2, and still faster at 0.1. Past it Traces
// keeps the graphs, on a thread of its own, where a stop need not wait for a labelling of many
// milliseconds.
constexpr int largest_refined_order = 1000;

// Rounds of refinement at most: random graphs that become discrete at all do so within a few.
constexpr int refinement_rounds = 4;

// A bijective mixer of 64 bits (splitmix64's finaliser).
std::uint64_t spread(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The number of distinct colours.
int colour_count(const std::vector<std::uint64_t>& colours, std::vector<std::uint64_t>& sorted) {
    sorted.assign(colours.begin(), colours.end());
    std::sort(sorted.begin(), sorted.end());
    return int(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

// The number of distinct (degree, loop) pairs, the refinement's first colours.
int degree_class_count(const isomorphism_graph& g, std::vector<std::uint64_t>& seen) {
    const int n = g.order();
    seen.assign(2 * std::size_t(n) + 2, 0);
    int count = 0;
    for (int v = 0; v < n; ++v) {
        std::uint64_t& mark = seen[2 * g.neighbours[std::size_t(v)].size() + g.has_loop(v)];
        count += mark == 0;
        mark = 1;
    }
    return count;
}

// Colour refinement from the degrees and loops, each round hashing a vertex's colour with the
// sum of its neighbours' spread colours, until the colours stop growing in number. Colours are
// hashes of the graph's structure alone, never of vertex numbers, so the answer is an
// isomorphism invariant; a collision can only make the colouring coarser. True when every
// vertex ends with a colour of its own. Linear in the edges a round.
bool refines_to_discrete(const isomorphism_graph& g, labelling_workspace& w) {
    const int n = g.order();
    w.colours.resize(std::size_t(n));
    w.spread_colours.resize(std::size_t(n));
    for (int v = 0; v < n; ++v) {
        const std::size_t list = g.neighbours[std::size_t(v)].size();
        w.colours[std::size_t(v)] = spread(2 * std::uint64_t(list) + g.has_loop(v));
    }
    int count = degree_class_count(g, w.sorted_colours);
    for (int round = 0; round < refinement_rounds && count < n; ++round) {
        poll_stop();
        for (int v = 0; v < n; ++v)
            w.spread_colours[std::size_t(v)] = spread(w.colours[std::size_t(v)]);
        for (int v = 0; v < n; ++v) {
            std::uint64_t sum = 0;
            for (const int u : g.neighbours[std::size_t(v)])
                sum += w.spread_colours[std::size_t(u)];
            w.colours[std::size_t(v)] =
                spread(w.colours[std::size_t(v)] * 0x9e3779b97f4a7c15ull + sum);
        }
        const int refined = colour_count(w.colours, w.sorted_colours);
        if (refined <= count) return false;
        count = refined;
    }
    return count == n;
}

// The graph's labeller, decided by invariants alone, so that isomorphic graphs always take the
// same one. A graph labelled by its colours leaves them in the thread's workspace.
certificate::labeller labeller_of(const isomorphism_graph& g) {
    using labeller = certificate::labeller;
    const int n = g.order();
    if (n <= largest_dense_order) return labeller::dense_nauty;
    if (n > largest_refined_order) return labeller::traces;
    std::size_t ends = 0;  // twice the edges, and the loops
    for (const std::vector<int>& list : g.neighbours) ends += list.size();
    // Below an average degree of about the root of the order Traces is the faster, even where
    // the refinement is discrete.
    if (ends * ends < std::size_t(n) * std::size_t(n) * std::size_t(n)) return labeller::traces;
    return refines_to_discrete(g, thread_scratch<labelling_workspace>()) ? labeller::colour_order
                                                                         : labeller::traces;
}

// A graph whose refinement is discrete with its vertices in the order of their colours, rows of
// bits with each row's loop: the colours are invariants and all differ, so the order is
// canonical without a search.
void colour_order_form(const isomorphism_graph& graph, std::vector<std::uint64_t>& words) {
    labelling_workspace& w = thread_scratch<labelling_workspace>();
    const int n = graph.order();
    std::vector<int>& order = w.lab;
    order.resize(std::size_t(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&w](int a, int b) { return w.colours[std::size_t(a)] < w.colours[std::size_t(b)]; });
    std::vector<int>& position = w.orbits;
    position.resize(std::size_t(n));
    for (int k = 0; k < n; ++k) position[std::size_t(order[std::size_t(k)])] = k;
    const std::size_t row_words = (std::size_t(n) + 63) / 64;
    const std::size_t from = words.size();
    words.resize(from + row_words * std::size_t(n), 0);
    for (int k = 0; k < n; ++k) {
        if (k % rows_between_polls == 0) poll_stop();
        std::uint64_t* row = words.data() + from + std::size_t(k) * row_words;
        for (const int u : graph.neighbours[std::size_t(order[std::size_t(k)])]) {
            const int p = position[std::size_t(u)];
            row[std::size_t(p) / 64] |= std::uint64_t(1) << (p % 64);
        }
    }
}

// Dense rows, m words each: the canonical rows are the certificate.
void dense_form(const isomorphism_graph& graph, std::vector<std::uint64_t>& words) {
    static const optionblk options = labelling_options();
    labelling_workspace& w = thread_scratch<labelling_workspace>();
    const int n = graph.order();
    const int m = SETWORDSNEEDED(n);
    fill_graph(graph, m, w.graph);
    w.canonical.resize(w.graph.size());
    w.orbits.resize(std::size_t(n));
    int loops = 0;
    run_to_the_end([&](statsblk& stats) {
        loops = colour_cells(graph, w.lab, w.ptn);
        optionblk run_options = options;
        densenauty(w.graph.data(), w.lab.data(), w.ptn.data(), w.orbits.data(), &run_options,
                   &stats, m, n, w.canonical.data());
    });
    words.push_back(std::uint64_t(loops));
    words.insert(words.end(), w.canonical.begin(), w.canonical.end());
}

// From this order on Traces takes milliseconds to a tenth of a second, and it has no hook for
// a stop: it runs on a thread of its own, so that a stop need not wait for it.
constexpr int smallest_order_labelled_apart = 1000;

void run_traces(traces_run& r, const TracesOptions& options) {
    const int n = int(r.starts.size());
    const std::size_t edges = r.ends.size();
    sparsegraph g = lists_of(n, r.starts, r.degrees, r.ends, edges);
    sparsegraph canonical =
        lists_of(n, r.canonical_starts, r.canonical_degrees, r.canonical_ends, edges);
    TracesOptions run_options = options;
    TracesStats stats;
    Traces(&g, r.lab.data(), r.ptn.data(), r.orbits.data(), &run_options, &stats, &canonical);
    r.errstatus = stats.errstatus;
}

// Runs Traces on a thread of its own and waits for it, polling; here where no thread can be had.
void run_traces_apart(const std::shared_ptr<traces_run>& r, const TracesOptions& options) {
    const std::thread::id caller = std::this_thread::get_id();
    run_apart([r, &options, caller](const std::atomic<bool>&) {
        // A thread of its own gives its nauty arrays back as it ends here.
        struct arrays_given_back {
            bool own;
            ~arrays_given_back() {
                if (own) free_nauty_arrays();
            }
        } given_back{std::this_thread::get_id() != caller};
        run_traces(*r, options);
    });
}

// Neighbour lists, labelled by Traces, nauty's companion for large graphs: nauty takes
// minutes on a few thousand disjoint triangles, Traces a millisecond. The canonical lists,
// sorted, with each vertex's degree in front, are the certificate.
void sparse_form(const isomorphism_graph& graph, std::vector<std::uint64_t>& words) {
    static const TracesOptions options = sparse_labelling_options();
    labelling_workspace& w = thread_scratch<labelling_workspace>();
    // A run that a stop left to finish on its thread still holds its arrays.
    if (!w.sparse || w.sparse.use_count() > 1) w.sparse = std::make_shared<traces_run>();
    traces_run& r = *w.sparse;
    const int n = graph.order();
    fill_lists(graph, r);
    const std::size_t edges = r.ends.size();
    r.canonical_starts.resize(std::size_t(n));
    r.canonical_degrees.resize(std::size_t(n));
    r.canonical_ends.resize(edges ? edges : 1);
    r.orbits.resize(std::size_t(n));
    const int loops = colour_cells(graph, r.lab, r.ptn);
    if (n >= smallest_order_labelled_apart)
        run_traces_apart(w.sparse, options);
    else
        run_traces(r, options);
    poll_stop();
    if (r.errstatus != 0) throw std::runtime_error("Traces: canonical labelling failed");
    // Each list sorted as sortlists_sg sorts it, with polls between the lists.
    words.reserve(words.size() + 1 + std::size_t(n) + edges);
    words.push_back(std::uint64_t(loops));
    for (int v = 0; v < n; ++v) {
        if (v % rows_between_polls == 0) poll_stop();
        const int degree = r.canonical_degrees[std::size_t(v)];
        int* list = r.canonical_ends.data() + r.canonical_starts[std::size_t(v)];
        std::sort(list, list + degree);
        words.push_back(std::uint64_t(degree));
        words.insert(words.end(), list, list + degree);
    }
}

}  // namespace

// nauty reports an allocation it could not make through alloc_error, which prints a line and
// ends the process. The library calls it through the dynamic linker, so this definition takes
// its place and the failure is a bad_alloc like any other. (Its tools header makes the name
// stand for their own failure routine, which is not about memory.)
#undef alloc_error
extern "C" void alloc_error(const char*) {
    throw std::bad_alloc();
}

void canonical_certificate(const isomorphism_graph& graph, certificate& result) {
    poll_stop();
    const int n = graph.order();
    std::vector<std::uint64_t>& words = result.words_;
    words.clear();
    // The order and the labeller come first, so that forms of different orders or labellers
    // never meet.
    words.push_back(std::uint64_t(n));
    try {
        const certificate::labeller labeller = labeller_of(graph);
        words.push_back(std::uint64_t(labeller));
        if (n == 0)
            words.push_back(0);
        else if (labeller == certificate::labeller::dense_nauty)
            dense_form(graph, words);
        else if (labeller == certificate::labeller::colour_order)
            colour_order_form(graph, words);
        else
            sparse_form(graph, words);
    } catch (const std::bad_alloc&) {
        // nauty has noted the size of an array it did not get; forgetting all of this thread's
        // arrays sets that right for the next graph.
        free_nauty_arrays();
        throw;
    }
    std::uint64_t h = 0;
    for (const std::uint64_t word : words) h = mix(h, word);
    result.hash_ = std::size_t(h);
}

certificate canonical_certificate(const isomorphism_graph& graph) {
    certificate result;
    canonical_certificate(graph, result);
    return result;
}
