#include "cliques/clique_search.h"

#include <cstdint>
#include <vector>

#include "core/stop.h"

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
    search(const clique_graph& g, clique_sink& out)
        : g_(g),
          out_(out),
          n_(g.order),
          words_(Words ? Words : g.words),
          set_(std::size_t(words_), 0),
          taken_(std::size_t(words_), 0),
          dominated_(std::size_t(words_), 0),
          members_(std::size_t(n_)),
          // At most one waiting branch per level: their levels rise from the bottom up.
          pending_sets_(std::size_t(n_) * std::size_t(words_)),
          pending_levels_(std::size_t(n_)) {}

    void run() {
        if (n_ == 0) return;
        set_[0] = 1;
        int i = 0;
        for (;;) {
            descend(i);
            emit();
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
    void descend(int i) {
        for (; i < n_ - 1; ++i) {
            poll_stop();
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

    void emit() {
        poll_stop();  // a branch taken from the stack at the last vertex reaches here at once
        int count = 0;
        for (int w = 0; w < words(); ++w)
            for (word rest = set_[w]; rest; rest &= rest - 1)
                members_[std::size_t(count++)] = w * 64 + __builtin_ctzll(rest) + 1;
        out_.clique(members_.data(), count);
    }

    int words() const { return Words ? Words : words_; }
    const word* row(int v) const { return g_.rows.data() + std::size_t(v) * std::size_t(words()); }

    const clique_graph& g_;
    clique_sink& out_;
    const int n_;
    const int words_;
    std::vector<word> set_;
    std::vector<word> taken_;
    std::vector<word> dominated_;
    std::vector<int> members_;
    std::vector<word> pending_sets_;  // words_ per waiting branch, the latest last
    std::vector<int> pending_levels_;
    std::size_t pending_ = 0;
};

}  // namespace

void search_maximal_independent_sets(const clique_graph& g, clique_sink& out) {
    switch (g.words) {
        case 1:
            return search<1>(g, out).run();
        case 2:
            return search<2>(g, out).run();
        case 3:
            return search<3>(g, out).run();
        case 4:
            return search<4>(g, out).run();
        default:
            return search<0>(g, out).run();
    }
}
