#include "isomorphism/isomorphism_search.h"

#include <algorithm>
#include <string>

#include "core/stop.h"

namespace {

// One table per search depth, each candidate tried on the next level's table, overwritten in
// place, instead of on a fresh copy. A level is made when the search first reaches it: a search
// that fails near the top of a large graph holds a few tables, not n + 1 of n^2 bits each.
// Room for n + 1 entries is reserved up front (a few words each), so a level's reference stays
// valid while deeper levels are added.
class table_levels {
  public:
    explicit table_levels(int order) : order_(order) { levels_.reserve(std::size_t(order) + 1); }

    candidate_table& operator[](std::size_t depth) {
        while (levels_.size() <= depth) levels_.emplace_back(order_);
        return levels_[depth];
    }

  private:
    int order_;
    std::vector<candidate_table> levels_;
};

int popcount(std::uint32_t word) {
    return __builtin_popcount(word);
}

// The unmapped vertex with the fewest candidates, the lowest index on ties; best stays n + 1
// when every vertex is mapped.
int choose_vertex(const graph_pair& pair, const candidate_table& table, int& best) {
    const int n = pair.order;
    best = n + 1;
    int chosen = -1;
    for (int v = 0; v < n; ++v) {
        poll_stop();
        if (pair.mapping[std::size_t(v)] == -1 && table.counts[std::size_t(v)] < best) {
            best = table.counts[std::size_t(v)];
            chosen = v;
        }
    }
    return chosen;
}

// After c -> w: the neighbours of c may only go to neighbours of w, and nobody else to w.
// Non-neighbours of c keep their candidates.
void refine(const graph_pair& pair, candidate_table& table, int c, int w) {
    const std::uint32_t* image_neighbours = pair.second.adjacency[std::size_t(w)].words();
    for (const int u : pair.first.neighbours[std::size_t(c)]) {
        poll_stop();
        std::uint32_t* row = table.row(u);
        int removed = 0;
        for (int k = 0; k < table.row_words; ++k) {
            const std::uint32_t kept = row[k] & image_neighbours[k];
            removed += popcount(row[k] ^ kept);
            row[k] = kept;
        }
        table.counts[std::size_t(u)] -= removed;
    }
    const int word = w / bit_row::word_bits;
    const std::uint32_t bit = std::uint32_t(1) << (w % bit_row::word_bits);
    for (int k = 0; k < pair.order; ++k) {
        poll_stop();
        std::uint32_t& cell = table.row(k)[word];
        if (k != c && (cell & bit)) {
            cell &= ~bit;
            --table.counts[std::size_t(k)];
        }
    }
}

bool extend(graph_pair& pair, table_levels& levels, std::size_t depth) {
    const candidate_table& table = levels[depth];
    int best = 0;
    const int c = choose_vertex(pair, table, best);
    if (best == pair.order + 1) return true;
    if (best == 0) return false;
    candidate_table& next = levels[depth + 1];
    for (int w = 0; w < pair.order; ++w) {
        poll_stop();
        if (!table.allows(c, w)) continue;
        next.allowed = table.allowed;  // same sizes: copies without allocating
        next.counts = table.counts;
        pair.mapping[std::size_t(c)] = w;
        next.counts[std::size_t(c)] = 1;
        refine(pair, next, c, w);
        if (extend(pair, levels, depth + 1)) return true;
        pair.mapping[std::size_t(c)] = -1;
    }
    return false;
}

std::vector<int> degrees(const isomorphism_graph& graph, int n) {
    std::vector<int> result(std::size_t(n), 0);
    for (int v = 0; v < n; ++v) {
        poll_stop();
        result[std::size_t(v)] = int(graph.neighbours[std::size_t(v)].size());
    }
    return result;
}

}  // namespace

bool isomorphic(graph_pair& pair) {
    const int n = int(pair.first.neighbours.size());
    if (n != int(pair.second.neighbours.size())) return false;
    pair.order = n;
    const std::vector<int> first_degrees = degrees(pair.first, n);
    const std::vector<int> second_degrees = degrees(pair.second, n);
    std::vector<int> first_sorted = first_degrees;
    std::vector<int> second_sorted = second_degrees;
    std::sort(first_sorted.begin(), first_sorted.end());
    std::sort(second_sorted.begin(), second_sorted.end());
    if (first_sorted != second_sorted) return false;

    table_levels levels(n);
    candidate_table& table = levels[0];
    pair.mapping.assign(std::size_t(n), -1);
    for (int v = 0; v < n; ++v) {
        const bool loop = pair.first.has_loop(v);
        for (int w = 0; w < n; ++w) {
            poll_stop();
            // A loop shows in the degree only, so it must be matched on its own.
            if (first_degrees[std::size_t(v)] == second_degrees[std::size_t(w)] &&
                loop == pair.second.has_loop(w)) {
                table.allow(v, w);
                ++table.counts[std::size_t(v)];
            }
        }
    }
    return extend(pair, levels, 0);
}

bool extend_mapping(graph_pair& pair, const candidate_table& table) {
    table_levels levels(pair.order);
    levels[0] = table;
    return extend(pair, levels, 0);
}

void print_candidates(std::ostream& out, const candidate_table& table) {
    for (int v = 0; v < table.order; ++v) {
        out << "The node " << std::to_string(v + 1)
            << " can be mapped, at most in the next nodes:\n\n";
        for (int w = 0; w < table.order; ++w) {
            poll_stop();
            if (table.allows(v, w)) out << '\t' << std::to_string(w + 1);
        }
        out << "\n\nThere are totally " << std::to_string(table.counts[std::size_t(v)])
            << " nodes.\n\n";
    }
}

void print_mapping(std::ostream& out, const std::vector<int>& mapping) {
    for (const int image : mapping) {
        poll_stop();
        out << '\t' << std::to_string(image + 1);
    }
}
