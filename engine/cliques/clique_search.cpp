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

class search {
  public:
    search(const clique_graph& g, clique_sink& out)
        : g_(g),
          out_(out),
          n_(g.order),
          words_(g.words),
          set_(std::size_t(words_), 0),
          taken_(std::size_t(words_), 0),
          dominated_(std::size_t(words_), 0),
          members_(std::size_t(n_)) {
        pending_sets_.reserve(std::size_t(n_) * std::size_t(words_));
        pending_levels_.reserve(std::size_t(n_));
    }

    void run() {
        if (n_ == 0) return;
        set_[0] = 1;
        int i = 0;
        for (;;) {
            descend(i);
            emit();
            if (pending_levels_.empty()) return;
            i = pending_levels_.back();
            pending_levels_.pop_back();
            const word* saved = pending_sets_.data() + pending_sets_.size() - std::size_t(words_);
            for (int w = 0; w < words_; ++w) set_[w] = saved[w];
            pending_sets_.resize(pending_sets_.size() - std::size_t(words_));
        }
    }

  private:
    // From a set of the vertices 0..i down to a set of all of them, along the branches without
    // each added vertex; the branches with it that survive wait on the stack.
    void descend(int i) {
        for (; i < n_ - 1; ++i) {
            poll_stop();
            const int x = i + 1;
            const word* nx = g_.row(x);
            const int used = (i >> 6) + 1;  // words that hold vertices 0..i
            word any = 0;
            for (int w = 0; w < used; ++w) any |= taken_[w] = set_[w] & nx[w];
            if (!any) {
                set_[x >> 6] |= bit(x);
                continue;
            }
            if (branch_with_x_stays(x, i, used)) {
                const std::size_t at = pending_sets_.size();
                pending_sets_.resize(at + std::size_t(words_));
                word* saved = pending_sets_.data() + at;
                for (int w = 0; w < words_; ++w) saved[w] = set_[w] & ~taken_[w];
                saved[x >> 6] |= bit(x);
                pending_levels_.push_back(x);
            }
        }
    }

    // taken_ holds T, the neighbours of x in the set.
    bool branch_with_x_stays(int x, int i, int used) {
        // Vertices with a neighbour among the members that stay.
        for (int w = 0; w < used; ++w) dominated_[w] = 0;
        for (int w = 0; w < used; ++w) {
            for (word rest = set_[w] & ~taken_[w]; rest; rest &= rest - 1) {
                const word* nr = g_.row(w * 64 + __builtin_ctzll(rest));
                for (int u = 0; u < used; ++u) dominated_[u] |= nr[u];
            }
        }
        const word* nx = g_.row(x);
        for (int w = 0; w < used; ++w) {
            word free = ~set_[w] & ~dominated_[w];
            if (w == used - 1 && (i & 63) != 63) free &= bit(i + 1) - 1;
            if (free & ~nx[w]) return false;
            for (; free; free &= free - 1) {
                const int z = w * 64 + __builtin_ctzll(free);
                if (!has_neighbour_in_taken_above(z, used)) return false;
            }
        }
        return true;
    }

    bool has_neighbour_in_taken_above(int z, int used) const {
        const word* nz = g_.row(z);
        const int wz = z >> 6;
        if ((nz[wz] & taken_[wz]) >> (z & 63) >> 1) return true;
        for (int w = wz + 1; w < used; ++w)
            if (nz[w] & taken_[w]) return true;
        return false;
    }

    void emit() {
        poll_stop();  // a branch taken from the stack at the last vertex reaches here at once
        int count = 0;
        for (int w = 0; w < words_; ++w)
            for (word rest = set_[w]; rest; rest &= rest - 1)
                members_[std::size_t(count++)] = w * 64 + __builtin_ctzll(rest) + 1;
        out_.clique(members_.data(), count);
    }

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
};

}  // namespace

void search_maximal_independent_sets(const clique_graph& g, clique_sink& out) {
    search(g, out).run();
}
