#include "cliques/clique_search.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"

// The search keeps one set S, a maximal independent set of the vertices 0..i placed so far, and
// adds x = i + 1. With T the neighbours of x in S:
// - T empty: S + x is the only way on.
// - otherwise the branch without x keeps S, and the branch with x takes S' = S - T + x. The
//   counter form of this search drops that branch exactly when some placed z outside S has all
//   its neighbours in S inside T, unless z is itself a neighbour of x with a neighbour in T
//   above it. (Taking out T in ascending order decrements z's counter once per neighbour in T;
//   a neighbour of x gets its own increment when the scan reaches it, so it reaches 0 only
//   when every neighbour in T came before it.) Checking that rule on bit rows gives the same
//   sets in the same order without the counters.
// The branches with x wait on an explicit stack rather than the call stack, so a deep graph
// does not depend on the thread's stack size.

namespace {

using word = std::uint64_t;

constexpr word bit(int v) {
    return word(1) << (v & 63);
}

// Words is the number of words per row when it is fixed at compile time, so that the loops
// over a row unroll for the small orders that matter most; 0 reads it from the graph.
template <int Words>
class search {
  public:
    // abandon, when given, is watched with the stop flag: a worker whose results are no
    // longer wanted ends at its next step.
    explicit search(const clique_graph& g, const std::atomic<bool>* abandon = nullptr)
        : g_(g),
          abandon_(abandon),
          n_(g.order),
          words_(Words ? Words : g.words),
          set_(std::size_t(words_), 0),
          taken_(std::size_t(words_), 0),
          dominated_(std::size_t(words_), 0),
          // At most one waiting branch per level: their levels rise from the bottom up.
          pending_sets_(std::size_t(n_) * std::size_t(words_)),
          pending_levels_(std::size_t(n_)) {}

    int words() const { return Words ? Words : words_; }

    // The search below the node (level, start) down to the vertex limit: each set of the
    // vertices 0..limit reached goes to reached(set) in search order.
    template <class Reached>
    void run(int level, const word* start, int limit, Reached&& reached) {
        for (int w = 0; w < words(); ++w) set_[w] = start[w];
        pending_ = 0;
        int i = level;
        for (;;) {
            descend(i, limit);
            poll();  // a branch taken from the stack at the limit reaches here at once
            reached(static_cast<const word*>(set_.data()));
            if (pending_ == 0) return;
            --pending_;
            i = pending_levels_[pending_];
            const word* saved = pending_sets_.data() + pending_ * std::size_t(words_);
            for (int w = 0; w < words(); ++w) set_[w] = saved[w];
        }
    }

  private:
    // From a set of the vertices 0..i down to a set of all of them, along the branches without
    // each added vertex; the branches with it that survive wait on the stack.
    void descend(int i, int limit) {
        for (; i < limit; ++i) {
            poll();
            const int x = i + 1;
            const word* nx = row(x);
            // Words that hold vertices 0..i; all of them when their number is fixed, since the
            // set has no member above i.
            const int used = Words ? Words : (i >> 6) + 1;
            word any = 0;
            for (int w = 0; w < used; ++w) any |= taken_[w] = set_[w] & nx[w];
            if (!any) {
                set_[x >> 6] |= bit(x);
                continue;
            }
            if (branch_with_x_stays(x, i, used)) {
                word* saved = pending_sets_.data() + pending_ * std::size_t(words_);
                for (int w = 0; w < words(); ++w) saved[w] = set_[w] & ~taken_[w];
                saved[x >> 6] |= bit(x);
                pending_levels_[pending_++] = x;
            }
        }
    }

    // taken_ holds T, the neighbours of x in the set.
    bool branch_with_x_stays(int x, int i, int used) {
        // Vertices with a neighbour among the members that stay.
        for (int w = 0; w < used; ++w) dominated_[w] = 0;
        for (int w = 0; w < used; ++w) {
            for (word rest = set_[w] & ~taken_[w]; rest; rest &= rest - 1) {
                const word* nr = row(w * 64 + __builtin_ctzll(rest));
                for (int u = 0; u < used; ++u) dominated_[u] |= nr[u];
            }
        }
        const word* nx = row(x);
        for (int w = 0; w < used; ++w) {
            word free = ~set_[w] & ~dominated_[w];
            if (w == i >> 6 && (i & 63) != 63) free &= bit(i + 1) - 1;
            if (w > i >> 6) free = 0;
            if (free & ~nx[w]) return false;
            for (; free; free &= free - 1) {
                const int z = w * 64 + __builtin_ctzll(free);
                if (!has_neighbour_in_taken_above(z, used)) return false;
            }
        }
        return true;
    }

    bool has_neighbour_in_taken_above(int z, int used) const {
        const word* nz = row(z);
        const int wz = z >> 6;
        if ((nz[wz] & taken_[wz]) >> (z & 63) >> 1) return true;
        for (int w = wz + 1; w < used; ++w)
            if (nz[w] & taken_[w]) return true;
        return false;
    }

    void poll() const {
        poll_stop();
        if (abandon_ && abandon_->load(std::memory_order_relaxed)) throw texts::computing_stopped;
    }

    const word* row(int v) const { return g_.rows.data() + std::size_t(v) * std::size_t(words()); }

    const clique_graph& g_;
    const std::atomic<bool>* abandon_;
    const int n_;
    const int words_;
    std::vector<word> set_;
    std::vector<word> taken_;
    std::vector<word> dominated_;
    std::vector<word> pending_sets_;  // words_ per waiting branch, the latest last
    std::vector<int> pending_levels_;
    std::size_t pending_ = 0;
};

// Hands the set's members, from 1, to out.
template <int Words>
void hand_out(const word* set, int words, std::vector<int>& members, clique_sink& out) {
    int count = 0;
    for (int w = 0; w < (Words ? Words : words); ++w)
        for (word rest = set[w]; rest; rest &= rest - 1)
            members[std::size_t(count++)] = w * 64 + __builtin_ctzll(rest) + 1;
    out.clique(members.data(), count);
}

// The sets found by one worker, as rows of bits: a few words a set, where the members would
// take an int each.
class set_list {
  public:
    explicit set_list(int words) : words_(std::size_t(words)) {}
    void add(const word* set) { sets_.insert(sets_.end(), set, set + words_); }

    template <int Words>
    void hand_on(std::vector<int>& members, clique_sink& out) const {
        // A stop asked for by out itself holds back the sets after it, as in one thread.
        for (std::size_t at = 0; at < sets_.size(); at += words_) {
            poll_stop();
            hand_out<Words>(sets_.data() + at, int(words_), members, out);
        }
    }

  private:
    std::size_t words_;
    std::vector<word> sets_;
};

// Small graphs are searched in a moment on one thread; below this order the workers would
// cost more than they save.
constexpr int smallest_shared_order = 40;
// Nodes of the split level per job: enough work to outweigh the hand-over.
constexpr std::size_t nodes_per_job = 8;

template <int Words>
void search_on_one_thread(const clique_graph& g, clique_sink& out) {
    search<Words> s(g);
    std::vector<word> start(std::size_t(s.words()), 0);
    start[0] = 1;
    std::vector<int> members(std::size_t(g.order));
    s.run(0, start.data(), g.order - 1,
          [&](const word* set) { hand_out<Words>(set, s.words(), members, out); });
}

// The search down to a split level runs here; each set reached there roots a subtree that a
// worker searches on its own. The workers' lists come back in the order the subtrees were
// reached, which is the order of the whole search.
template <int Words>
void search_on_every_core(const clique_graph& g, clique_sink& out) {
    // Deeper splits give smaller subtrees, so fewer sets wait for their turn (G(84, 0.87):
    // 48 MiB at 2/5 of the order, 540 MiB at 1/3), at the cost of a longer search here.
    const int split = g.order * 2 / 5;
    // Read from the graph even where Words fixes it, so that the lambdas below capture it alike
    // for every Words.
    const std::size_t words = std::size_t(g.words);
    std::atomic<bool> abandon{false};
    // Before the pipeline, whose workers use them until it is gone.
    auto search_below = [&g, split, words](const std::vector<word>& roots,
                                           const std::atomic<bool>* watched, auto&& reached) {
        search<Words> s(g, watched);
        for (std::size_t at = 0; at < roots.size(); at += words)
            s.run(split, roots.data() + at, g.order - 1, reached);
    };
    std::vector<int> members(std::size_t(g.order));
    std::optional<ordered_pipeline<set_list>> pipeline;
    // Declared after the pipeline, so it is undone first: when the caller leaves early, the
    // workers stop before the pipeline waits for them.
    struct abandon_on_exit {
        std::atomic<bool>& flag;
        ~abandon_on_exit() { flag = true; }
    } on_exit{abandon};

    // Most searches are over before workers would have started: the first subtrees are
    // searched here, and the workers come in only when that has taken a while.
    const auto start_time = std::chrono::steady_clock::now();
    auto submit = [&](std::vector<word>&& roots) {
        if (!pipeline &&
            std::chrono::steady_clock::now() - start_time < std::chrono::milliseconds(2)) {
            search_below(roots, nullptr,
                         [&](const word* set) { hand_out<Words>(set, int(words), members, out); });
            return;
        }
        // Few results outstanding, since a subtree may hold millions of sets.
        if (!pipeline)
            pipeline.emplace([&](set_list&& found) { found.hand_on<Words>(members, out); },
                             worker_count(), std::size_t(2) * std::size_t(worker_count()));
        pipeline->submit([&search_below, &abandon, words, roots = std::move(roots)] {
            set_list found{int(words)};
            search_below(roots, &abandon, [&](const word* set) { found.add(set); });
            return found;
        });
    };

    search<Words> top(g);
    std::vector<word> start(words, 0);
    start[0] = 1;
    std::vector<word> roots;
    top.run(0, start.data(), split, [&](const word* set) {
        roots.insert(roots.end(), set, set + words);
        if (roots.size() == nodes_per_job * words) submit(std::exchange(roots, {}));
    });
    if (!roots.empty()) submit(std::move(roots));
    if (pipeline) pipeline->finish();
}

template <int Words>
void search_all(const clique_graph& g, clique_sink& out, search_threads threads) {
    if (threads == search_threads::every_core && worker_count() > 1 &&
        g.order >= smallest_shared_order)
        search_on_every_core<Words>(g, out);
    else
        search_on_one_thread<Words>(g, out);
}

}  // namespace

void search_maximal_independent_sets(const clique_graph& g, clique_sink& out,
                                     search_threads threads) {
    if (g.order == 0) return;
    switch (g.words) {
        case 1:
            return search_all<1>(g, out, threads);
        case 2:
            return search_all<2>(g, out, threads);
        case 3:
            return search_all<3>(g, out, threads);
        case 4:
            return search_all<4>(g, out, threads);
        default:
            return search_all<0>(g, out, threads);
    }
}
