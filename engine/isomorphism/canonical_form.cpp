#include "isomorphism/canonical_form.h"

#include <nauty.h>

#include <stdexcept>

#include "core/stop.h"

namespace {

// nauty keeps its working arrays in thread-local storage and grows them on demand; they are
// given back when the thread ends, so a pool's threads leave nothing behind.
struct labelling_workspace {
    std::vector<setword> graph;
    std::vector<setword> canonical;
    std::vector<int> lab;
    std::vector<int> ptn;
    std::vector<int> orbits;

    ~labelling_workspace() {
        nauty_freedyn();
        nautil_freedyn();
        naugraph_freedyn();
    }
};

thread_local labelling_workspace workspace;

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

std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// The loop-free part as nauty's rows: bit 0 of a set is the high bit of its first word.
void fill_graph(const isomorphism_graph& g, int m, std::vector<setword>& rows) {
    const int n = g.order();
    rows.assign(std::size_t(m) * std::size_t(n), 0);
    for (int v = 0; v < n; ++v) {
        const bit_row& row = g.adjacency[std::size_t(v)];
        const std::uint32_t* words = row.words();
        set* target = GRAPHROW(rows.data(), v, m);
        for (int k = 0; k < bit_row::words_for(n); ++k) {
            for (std::uint32_t bits = words[k]; bits; bits &= bits - 1) {
                const int u = k * bit_row::word_bits + __builtin_ctz(bits);
                if (u != v) ADDELEMENT(target, u);
            }
        }
    }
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

}  // namespace

void canonical_certificate(const isomorphism_graph& graph, certificate& result) {
    static const optionblk options = labelling_options();
    poll_stop();
    const int n = graph.order();
    std::vector<std::uint64_t>& words = result.words_;
    words.clear();
    words.push_back(std::uint64_t(n));
    if (n == 0) {
        words.push_back(0);
    } else {
        labelling_workspace& w = workspace;
        const int m = SETWORDSNEEDED(n);
        fill_graph(graph, m, w.graph);
        w.canonical.resize(w.graph.size());
        w.orbits.resize(std::size_t(n));
        for (;;) {
            const int loops = colour_cells(graph, w.lab, w.ptn);
            // A kill request left from a stop of an earlier computation must not end this one.
            if (nauty_kill_request) nauty_kill_request = 0;
            statsblk stats;
            optionblk run_options = options;
            densenauty(w.graph.data(), w.lab.data(), w.ptn.data(), w.orbits.data(), &run_options,
                       &stats, m, n, w.canonical.data());
            poll_stop();
            if (stats.errstatus == NAUABORTED || stats.errstatus == NAUKILLED) continue;
            if (stats.errstatus != 0) throw std::runtime_error("nauty: canonical labelling failed");
            words.push_back(std::uint64_t(loops));
            break;
        }
        words.insert(words.end(), w.canonical.begin(), w.canonical.end());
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
