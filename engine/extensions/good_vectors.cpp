#include "extensions/good_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"
#include "core/tolerance.h"
#include "extensions/reconstruction_prefilter.h"

namespace {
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

// The counter read as a binary number, lowest bit entry 1: up to 62 entries walk in a word.
constexpr int max_word_order = 62;
// Candidates of one Gray-code walk (the low bits) and of one job on a worker.
constexpr int low_bits = 10;
constexpr int job_bits = 14;

// The test of a candidate the prefilter leaves open: the spectrum of H bordered with the vector.
bool passes(real_matrix& bordered, int t, std::uint64_t value, long double mu) {
    for (int m = 1; m <= t; ++m)
        bordered.element(t + 1, m) = static_cast<long double>((value >> (m - 1)) & 1);
    for (const long double lambda : bordered.eigenvalues()) {
        poll_stop();
        if (std::fabs(mu - lambda) < eigenvalue_tolerance) return true;
    }
    return false;
}

real_matrix bordered_by_zero(const real_matrix& h) {
    const int t = h.order();
    real_matrix bordered(t + 1, 0);
    for (int i = 1; i <= t; ++i)
        for (int m = 1; m <= i; ++m) {
            poll_stop();
            bordered.element(i, m) = h.element(i, m);
        }
    return bordered;
}

// Counter values of blocks [begin, end), each block the 2^walk_bits values sharing their high
// bits. Inside a block the low bits run in Gray-code order, so one entry flips a step and
// v = M b and b'M b follow in O(t); the good values come back sorted, in counter order.
std::vector<std::uint64_t> search_blocks(const real_matrix& h, long double mu,
                                         const reconstruction_prefilter& filter, int walk_bits,
                                         std::uint64_t begin, std::uint64_t end) {
    const int t = h.order();
    real_matrix bordered = bordered_by_zero(h);
    std::vector<std::uint64_t> good;
    std::vector<long double> v(std::size_t(t), 0);
    const std::uint64_t walk = std::uint64_t(1) << walk_bits;
    for (std::uint64_t block = begin; block < end; ++block) {
        const std::uint64_t base = block << walk_bits;
        std::uint64_t value = base;
        long double form = 0;
        int weight = 0;
        if (filter.active()) {
            // A fresh evaluation at the start of every walk bounds the rounding carried.
            std::fill(v.begin(), v.end(), 0.0L);
            for (int j = 0; j < t; ++j)
                if ((value >> j) & 1) {
                    ++weight;
                    const long double* column = filter.row(j);
                    for (int i = 0; i < t; ++i) v[i] += column[i];
                }
            for (int j = 0; j < t; ++j)
                if ((value >> j) & 1) form += v[j];
        }
        for (std::uint64_t step = 0; step < walk; ++step) {
            if (step > 0) {
                const int j = __builtin_ctzll(step);
                value ^= std::uint64_t(1) << j;
                if (filter.active()) {
                    const long double* column = filter.row(j);
                    if ((value >> j) & 1) {
                        form += 2 * v[j] + column[j];
                        for (int i = 0; i < t; ++i) v[i] += column[i];
                        ++weight;
                    } else {
                        form -= 2 * v[j] - column[j];
                        for (int i = 0; i < t; ++i) v[i] -= column[i];
                        --weight;
                    }
                }
            }
            if (value == 0) continue;
            poll_stop();
            if (filter.rules_out_vector(form, weight)) continue;
            if (passes(bordered, t, value, mu)) good.push_back(value);
        }
    }
    std::sort(good.begin(), good.end());
    return good;
}

// One counter value after another, for orders beyond a machine word.
void search_every_counter(const real_matrix& h, long double mu, good_vector_list& found) {
    const int t = h.order();
    real_matrix bordered = bordered_by_zero(h);
    std::vector<int> counter(std::size_t(t), 0);
    while (increment(counter)) {
        for (int m = 1; m <= t; ++m) {
            poll_stop();
            bordered.element(t + 1, m) = counter[m - 1];
        }
        for (const long double lambda : bordered.eigenvalues()) {
            poll_stop();
            if (std::fabs(mu - lambda) < eigenvalue_tolerance) {
                found.push_back(counter);
                break;
            }
        }
    }
}
}  // namespace

void find_good_vectors(const real_matrix& star_complement, long double mu,
                       good_vector_list& found) {
    poll_stop();
    const int t = star_complement.order();
    if (t == 0) return;
    // Beyond a machine word no search could end; the counter of t entries keeps it exact.
    if (t > max_word_order) return search_every_counter(star_complement, mu, found);

    const reconstruction_prefilter filter(star_complement, mu);
    const int walk_bits = std::min(t, low_bits);
    const std::uint64_t blocks = std::uint64_t(1) << (t - walk_bits);
    const std::uint64_t blocks_per_job =
        std::max<std::uint64_t>(1, (std::uint64_t(1) << job_bits) >> walk_bits);
    const std::uint64_t jobs = (blocks + blocks_per_job - 1) / blocks_per_job;
    // A search of one job runs on this thread: no workers to start for a small star complement.
    const int workers = int(std::min<std::uint64_t>(jobs, std::uint64_t(worker_count())));
    ordered_pipeline<std::vector<std::uint64_t>> pipeline(
        [&](std::vector<std::uint64_t>&& good) {
            for (const std::uint64_t value : good) {
                good_vector vector(std::size_t(t), 0);
                for (int k = 0; k < t; ++k) vector[k] = int((value >> k) & 1);
                found.push_back(std::move(vector));
            }
        },
        workers);
    for (std::uint64_t begin = 0; begin < blocks; begin += blocks_per_job) {
        const std::uint64_t end = std::min(blocks, begin + blocks_per_job);
        pipeline.submit([&, begin, end] {
            return search_blocks(star_complement, mu, filter, walk_bits, begin, end);
        });
    }
    pipeline.finish();
}
