#include "extensions/good_vectors.h"

#include <cmath>
#include <string>

#include "core/failure.h"
#include "core/stop.h"
#include "core/texts.h"

namespace {
constexpr const char* no_input_matrix = "Warning: There is no input matrix!";

// The double 1e-12, widened: two reals closer than this are one eigenvalue.
constexpr long double tolerance = 1e-12;

using traits = std::istream::traits_type;

bool at_end(traits::int_type c) { return traits::eq_int_type(c, traits::eof()); }

// Row 1 is read character by character: '0' and '1' are entries, blanks and tabs are ignored,
// and any other character drops the rest of its line. A line feed ends the row only once it
// has an entry, so empty lines and comment lines may stand before it.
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
            // The line feed that ends a dropped line does not end the row.
            for (;;) {
                poll_stop();
                const auto skipped = in.get();
                if (at_end(skipped)) return entries;
                if (skipped == '\n') break;
            }
        }
    }
}

// Advances the counter, a binary number whose lowest bit is entry 1. False once every entry
// is 1: all 2^t - 1 non-zero vectors have then been tried.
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
            // A number that ends exactly at the end of the input counts as cut short.
            if (in.eof()) throw texts::illegal_entries;
            // Text that is not a number: the caller's extraction of the eigenvalue fails next.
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

void find_good_vectors(const real_matrix& star_complement, long double mu, good_vector_list& found) {
    const int t = star_complement.order();
    // The block of H never changes between candidates and the eigenvalue routine works on a
    // copy, so the bordered matrix is filled once and only its last row is rewritten.
    real_matrix bordered(t + 1, 0);
    for (int i = 1; i <= t; ++i)
        for (int m = 1; m <= i; ++m) {
            poll_stop();
            bordered.element(i, m) = star_complement.element(i, m);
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
                break;
            }
        }
    }
}

void skip_past(char c, std::istream& in, const char* file_name) {
    for (;;) {
        poll_stop();
        const auto got = in.get();
        if (at_end(got))
            raise_built_text(std::string("Unexpected end of file '") + file_name + "'");
        if (traits::to_char_type(got) == c) return;
    }
}
