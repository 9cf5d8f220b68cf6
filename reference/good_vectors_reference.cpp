// Frozen: engine/extensions/good_vectors.cpp and compatibility.cpp at 341212a;
// good_vectors_reference.h says what it is the baseline of.
#include "good_vectors_reference.h"

#include <cmath>
#include <vector>

#include "core/stop.h"
#include "core/texts.h"

namespace reference {
namespace {
constexpr const char* no_input_matrix = "Warning: There is no input matrix!";

// The double 1e-12, widened: two reals closer than this are one eigenvalue.
constexpr long double tolerance = 1e-12;

using traits = std::istream::traits_type;

bool at_end(traits::int_type c) {
    return traits::eq_int_type(c, traits::eof());
}

// Takes the entries from the first line that holds a 0 or a 1. Each such character is one entry,
// so "0110" and "0 1 1 0" both give four. The result is empty when the input ends before an entry
// is found.
std::vector<int> read_first_row(std::istream& in) {
    std::vector<int> entries;
    for (;;) {
        poll_stop();
        const auto c = in.get();
        if (at_end(c)) return entries;
        if (c == '0' || c == '1') {
            entries.push_back(int(c - '0'));
        } else if (c == '\n') {
            if (!entries.empty()) return entries;
        } else if (c != ' ' && c != '\t') {
            // Another character drops the rest of its line, but the entries before it stay, and
            // the line feed consumed here does not end the row: "01x" followed by "10" gives 0 1 1
            // 0.
            for (;;) {
                poll_stop();
                const auto skipped = in.get();
                if (at_end(skipped)) return entries;
                if (skipped == '\n') break;
            }
        }
    }
}

// Adds one to a binary number whose lowest digit is at index 0: the leading ones are cleared and
// the first zero becomes 1, so 1 1 0 turns into 0 0 1. A counter of nothing but ones stays
// unchanged, and the false ends the search.
bool increment(std::vector<int>& counter) {
    std::size_t j = 0;
    for (;; ++j) {
        if (j == counter.size()) return false;
        poll_stop();
        if (counter[j] == 0) break;
    }
    counter[j] = 1;
    for (std::size_t k = 0; k < j; ++k) {
        poll_stop();
        counter[k] = 0;
    }
    return true;
}

int count_near(const std::vector<long double>& spectrum, long double mu) {
    int count = 0;
    for (const long double lambda : spectrum) {
        poll_stop();
        if (std::fabs(lambda - mu) < tolerance) ++count;
    }
    return count;
}
}  // namespace

real_matrix read_star_complement(std::istream& in) {
    const std::vector<int> first = read_first_row(in);
    if (first.empty()) throw no_input_matrix;
    if (first.front() == 1) throw texts::illegal_entries;

    const int t = int(first.size());
    real_matrix h(t, 0);
    for (int k = 1; k <= t; ++k) {
        poll_stop();
        h.element(1, k) = first[k - 1];
    }
    for (int i = 2; i <= t; ++i) {
        for (int j = 1; j <= t; ++j) {
            poll_stop();
            long double value;
            in >> value;
            // Running out of numbers sets eof and fail together, so eof has to be tested first;
            // otherwise a truncated matrix would be returned instead of refused.
            if (in.eof()) throw texts::illegal_entries;
            if (in.fail()) return h;
            if (j == i) {
                if (value != 0) throw texts::illegal_entries;
            } else if (j < i) {
                if (value != h.element(j, i)) throw texts::illegal_entries;
            } else {
                h.element(i, j) = value;
            }
        }
    }
    return h;
}

// Starting from the zero vector, the counter runs through the 2^t - 1 nonzero 0/1 vectors, 7 of
// them for t = 3. A vector is good when h bordered by it has mu as an eigenvalue. Results are
// appended to found in counter order.
void find_good_vectors(const real_matrix& h, long double mu, good_vector_list& found) {
    const int t = h.order();
    real_matrix bordered(t + 1, 0);
    for (int i = 1; i <= t; ++i)
        for (int m = 1; m <= i; ++m) {
            poll_stop();
            bordered.element(i, m) = h.element(i, m);
        }

    std::vector<int> counter(std::size_t(t), 0);
    while (increment(counter)) {
        for (int m = 1; m <= t; ++m) {
            poll_stop();
            bordered.element(t + 1, m) = counter[m - 1];
        }
        for (const long double lambda : bordered.eigenvalues()) {
            poll_stop();
            if (std::fabs(mu - lambda) < tolerance) {
                found.push_back(counter);
                // One match is enough: without the break a vector would be listed again for a
                // repeated eigenvalue mu.
                break;
            }
        }
    }
}

// Borders h with two good vectors at once and asks for mu with multiplicity at least 2. Results go
// to entries (p, q) with p > q; a pair that fails for both values of m leaves its entries as the
// caller set them.
void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency) {
    const int t = h.order();
    const int k = int(good_vectors.size());
    real_matrix bordered(t + 2, 0);
    for (int i = 1; i <= t; ++i)
        for (int j = 1; j < i; ++j) {
            poll_stop();
            bordered.element(i, j) = h.element(i, j);
        }
    for (int p = 2; p <= k; ++p)
        for (int q = 1; q < p; ++q) {
            const good_vector& later = good_vectors[p - 1];
            const good_vector& earlier = good_vectors[q - 1];
            for (int j = 1; j <= t; ++j) {
                poll_stop();
                bordered.element(t + 1, j) = later[j - 1];
                bordered.element(t + 2, j) = earlier[j - 1];
            }
            for (int m = 0; m <= 1; ++m) {
                poll_stop();
                bordered.element(t + 1, t + 2) = m;
                if (count_near(bordered.eigenvalues(), mu) >= 2) {
                    // Needed beside pair_adjacency, where a 0 alone could mean either a compatible
                    // pair joined by no edge or a pair that failed.
                    extendable.element(p, q) = 1;
                    pair_adjacency.element(p, q) = m;
                    break;
                }
            }
        }
}
}  // namespace reference
