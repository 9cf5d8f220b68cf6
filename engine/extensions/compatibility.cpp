#include <cmath>
#include <vector>

#include "extensions/extensions_steps.h"

namespace {
// The double 1e-12, widened: two reals closer than this are one eigenvalue.
constexpr long double tolerance = 1e-12;

int count_near(const std::vector<long double>& spectrum, long double mu) {
    int count = 0;
    for (const long double lambda : spectrum) {
        poll_step(12);
        if (std::fabs(lambda - mu) < tolerance) ++count;
    }
    return count;
}
}  // namespace

// The bordered matrix keeps the block of H; only its last two rows and the joining entry change
// between pairs.
void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency) {
    enter_step(11);
    const int t = h.order();
    const int k = int(good_vectors.size());
    real_matrix bordered(t + 2, 0);
    for (int i = 1; i <= t; ++i)
        for (int j = 1; j < i; ++j) {
            poll_step(11);
            bordered.element(i, j) = h.element(i, j);
        }
    enter_step(12);
    for (int p = 2; p <= k; ++p)
        for (int q = 1; q < p; ++q) {
            const good_vector& later = good_vectors[p - 1];
            const good_vector& earlier = good_vectors[q - 1];
            for (int j = 1; j <= t; ++j) {
                poll_step(12);
                bordered.element(t + 1, j) = later[j - 1];
                bordered.element(t + 2, j) = earlier[j - 1];
            }
            for (int m = 0; m <= 1; ++m) {
                poll_step(12);
                bordered.element(t + 1, t + 2) = m;
                if (count_near(bordered.eigenvalues(), mu) >= 2) {
                    extendable.element(p, q) = 1;
                    pair_adjacency.element(p, q) = m;
                    break;
                }
            }
        }
}
