#include "extensions/compatibility.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/tolerance.h"
#include "extensions/reconstruction_prefilter.h"

namespace {
// Pairs handed to a worker at a time: most pairs cost a few operations, a compatible one an
// eigenvalue problem.
constexpr std::uint64_t pairs_per_job = 256;

int count_near(const std::vector<long double>& spectrum, long double mu) {
    int count = 0;
    for (const long double lambda : spectrum) {
        poll_stop();
        if (std::fabs(lambda - mu) < eigenvalue_tolerance) ++count;
    }
    return count;
}

// Two matrices of order k at 16 bytes a cell, and M c for every good vector: a computation
// whose pairs cannot fit in the machine ends before it takes the memory, with a text that says
// so.
void check_memory(std::uint64_t k, std::uint64_t t) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return;
    const long double physical = static_cast<long double>(pages) * page_size;
    const long double needed =
        2.0L * k * k * sizeof(long double) + k * (t + 2) * sizeof(long double);
    if (needed > physical) throw texts::not_enough_memory;
}

struct pair_result {
    int p;
    int q;
    int m;
};

// What the prefilter needs of each good vector: its number of ones and M c.
struct vector_terms {
    std::vector<int> weight;
    std::vector<long double> product;  // k rows of t
};

vector_terms terms_of(const reconstruction_prefilter& filter,
                      const good_vector_list& good_vectors) {
    vector_terms terms;
    if (!filter.active()) return terms;
    const int t = filter.order();
    terms.weight.reserve(good_vectors.size());
    terms.product.assign(good_vectors.size() * std::size_t(t), 0.0L);
    for (std::size_t g = 0; g < good_vectors.size(); ++g) {
        poll_stop();
        long double* out = terms.product.data() + g * std::size_t(t);
        int weight = 0;
        for (int j = 0; j < t; ++j)
            if (good_vectors[g][j]) {
                ++weight;
                const long double* column = filter.row(j);
                for (int i = 0; i < t; ++i) out[i] += column[i];
            }
        terms.weight.push_back(weight);
    }
    return terms;
}

// Tests the pairs (p, q) for p in [p_begin, p_end), q < p, the prefilter first.
std::vector<pair_result> test_rows(const real_matrix& h, long double mu,
                                   const good_vector_list& good_vectors,
                                   const reconstruction_prefilter& filter,
                                   const vector_terms& terms, int p_begin, int p_end) {
    const int t = h.order();
    real_matrix bordered(t + 2, 0);
    for (int i = 1; i <= t; ++i)
        for (int j = 1; j < i; ++j) bordered.element(i, j) = h.element(i, j);
    std::vector<pair_result> passed;
    for (int p = p_begin; p < p_end; ++p) {
        const good_vector& later = good_vectors[p - 1];
        for (int q = 1; q < p; ++q) {
            poll_stop();
            const good_vector& earlier = good_vectors[q - 1];
            long double cross = 0;
            if (filter.active()) {
                const long double* product = terms.product.data() + std::size_t(q - 1) * t;
                for (int j = 0; j < t; ++j)
                    if (later[j]) cross += product[j];
            }
            bool rows_set = false;
            for (int m = 0; m <= 1; ++m) {
                if (filter.active() &&
                    filter.rules_out_pair(cross + m, terms.weight[p - 1], terms.weight[q - 1]))
                    continue;
                if (!rows_set) {
                    for (int j = 1; j <= t; ++j) {
                        bordered.element(t + 1, j) = later[j - 1];
                        bordered.element(t + 2, j) = earlier[j - 1];
                    }
                    rows_set = true;
                }
                bordered.element(t + 1, t + 2) = m;
                if (count_near(bordered.eigenvalues(), mu) >= 2) {
                    passed.push_back({p, q, m});
                    break;
                }
            }
        }
    }
    return passed;
}
}  // namespace

void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency) {
    const int t = h.order();
    const int k = int(good_vectors.size());
    check_memory(std::uint64_t(k), std::uint64_t(t));
    extendable = real_matrix(k, 0);
    pair_adjacency = real_matrix(k, 0);
    const reconstruction_prefilter filter(h, mu);
    const vector_terms terms = terms_of(filter, good_vectors);

    // Rows of about pairs_per_job pairs each; row p holds p - 1 pairs.
    ordered_pipeline<std::vector<pair_result>> pipeline([&](std::vector<pair_result>&& passed) {
        for (const pair_result& pair : passed) {
            extendable.element(pair.p, pair.q) = 1;
            pair_adjacency.element(pair.p, pair.q) = pair.m;
        }
    });
    for (int p_begin = 2; p_begin <= k;) {
        int p_end = p_begin;
        std::uint64_t pairs = 0;
        while (p_end <= k && pairs < pairs_per_job) pairs += std::uint64_t(p_end++ - 1);
        pipeline.submit([&, p_begin, p_end] {
            return test_rows(h, mu, good_vectors, filter, terms, p_begin, p_end);
        });
        p_begin = p_end;
    }
    pipeline.finish();
}
