#include "extensions/star_complement.h"

#include "core/stop.h"
#include "core/texts.h"

namespace {
constexpr const char* no_input_matrix = "Warning: There is no input matrix!";

using traits = std::istream::traits_type;

bool at_end(traits::int_type c) {
    return traits::eq_int_type(c, traits::eof());
}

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
}  // namespace

real_matrix read_star_complement(std::istream& in) {
    const std::vector<int> first = read_first_row(in);
    if (first.empty()) throw no_input_matrix;
    if (first.front() == 1) throw texts::illegal_entries;

    // Rows 2 to t are kept right of the diagonal only, each growing as its numbers arrive, so
    // that memory follows what has been read: the t x t matrix is built once the rows are in.
    const int t = int(first.size());
    std::vector<std::vector<long double>> rows;
    const auto mirror = [&](int j, int i) -> long double {
        return j == 1 ? first[std::size_t(i) - 1]
                      : rows[std::size_t(j) - 2][std::size_t(i - j) - 1];
    };
    const auto build = [&] {
        real_matrix h(t, 0);
        for (int k = 1; k <= t; ++k) {
            poll_stop();
            h.element(1, k) = first[k - 1];
        }
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                h.element(int(r) + 2, int(r + c) + 3) = rows[r][c];
        return h;
    };
    for (int i = 2; i <= t; ++i) {
        rows.emplace_back();
        for (int j = 1; j <= t; ++j) {
            poll_stop();
            long double value;
            in >> value;
            // A number that ends exactly at the end of the input counts as cut short.
            if (in.eof()) throw texts::illegal_entries;
            // Text that is not a number: the caller's extraction of the eigenvalue fails next,
            // so nothing of the matrix is used, and an order-t matrix of a long first row
            // would take memory for what was never read.
            if (in.fail()) return real_matrix();
            if (j == i) {
                if (value != 0) throw texts::illegal_entries;
            } else if (j < i) {
                if (value != mirror(j, i)) throw texts::illegal_entries;
            } else {
                rows.back().push_back(value);
            }
        }
    }
    return build();
}
