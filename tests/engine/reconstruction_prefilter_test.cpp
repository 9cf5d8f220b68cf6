/*
 * Tests a quick check that tells, without computing eigenvalues, that bordering H with one or two
 * 0/1 vectors cannot produce the eigenvalue mu. The filter holds M, the inverse of mu I - H; the
 * caller sums the entries of M that its vectors select and hands over that sum with the number of
 * ones. The main test compares each verdict with the eigenvalues of the bordered matrix itself.
 * Ruling out a vector or pair that passes is an error, while missing a bad one is allowed within
 * limits set by the tallies.
 */
#include "extensions/reconstruction_prefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "extensions/good_vectors.h"
#include "matrices/real_matrix.h"
#include "test_support.h"

namespace {
constexpr long double tolerance = 1e-12L;


bool near_spectrum(const std::vector<long double>& spectrum, long double mu) {
    for (const long double lambda : spectrum)
        if (std::fabs(mu - lambda) < tolerance) return true;
    return false;
}

bool near_within(const std::vector<long double>& spectrum, long double mu, long double distance) {
    for (const long double lambda : spectrum)
        if (std::fabs(mu - lambda) < distance) return true;
    return false;
}

// The eigenvalues tried for each star complement: integers, algebraic ones as the user would
// type them, and values just beside the spectrum of H.
std::vector<long double> eigenvalues_to_try(const real_matrix& h) {
    std::vector<long double> mus = {1,
                                    2,
                                    -2,
                                    -3,
                                    1.414213562373L,
                                    -1.414213562373L,
                                    1.618033988749895L,
                                    -0.618033988749895L,
                                    2.414213562373095L};
    // The shift of 1e-3 usually stays clear of the spectrum, where the filter has to work. The
    // smaller ones bring mu close to an eigenvalue, where it may step aside but must not rule out
    // wrongly.
    for (const long double lambda : h.eigenvalues())
        for (const long double shift : {1e-3L, -1e-5L, 1e-7L, 1e-11L})
            mus.push_back(lambda + shift);
    std::vector<long double> usable;
    const std::vector<long double> spectrum = h.eigenvalues();
    // Drops mu = 0, mu = -1 and any mu in the spectrum of H, for which mu I - H has no inverse.
    for (const long double mu : mus)
        if (std::fabs(mu) >= tolerance && std::fabs(mu + 1) >= tolerance &&
            !near_spectrum(spectrum, mu))
            usable.push_back(mu);
    return usable;
}

// Puts H in the upper left corner and each added vector in a row of its own after it. Vectors
// count from 0 and matrices from 1, hence j - 1. The entry joining the two new vertices is used
// only when there are two. The diagonal stays 0.
real_matrix bordered_by(const real_matrix& h, const std::vector<const good_vector*>& added,
                        int joining) {
    const int t = h.order();
    const int n = t + int(added.size());
    real_matrix a(n, 0);
    for (int i = 1; i <= t; ++i)
        for (int j = i + 1; j <= t; ++j) a.element(i, j) = h.element(i, j);
    for (std::size_t r = 0; r < added.size(); ++r)
        for (int j = 1; j <= t; ++j) a.element(t + 1 + int(r), j) = (*added[r])[j - 1];
    if (added.size() == 2) a.element(t + 1, t + 2) = joining;
    return a;
}

// Counts mu with its multiplicity, since a repeated eigenvalue appears several times in the list.
int count_near(const real_matrix& a, long double mu) {
    int count = 0;
    for (const long double lambda : a.eigenvalues()) count += std::fabs(lambda - mu) < tolerance;
    return count;
}

// Computes b^T M c: for 0/1 vectors that is the sum of the entries whose row is chosen by b and
// column by c. For the edge with mu = 2 and b = c = (1, 1) it is 2/3 + 1/3 + 1/3 + 2/3 = 2. An
// inactive filter is not asked for entries.
long double form_of(const reconstruction_prefilter& filter, const good_vector& b,
                    const good_vector& c) {
    long double sum = 0;
    if (!filter.active()) return sum;
    for (int i = 0; i < filter.order(); ++i)
        for (int j = 0; j < filter.order(); ++j)
            if (b[i] && c[j]) sum += filter.entry(i, j);
    return sum;
}

// Counts only cases with mu far from the spectrum of H, so that both numbers refer to the same
// cases.
struct tally {
    long ruled_out = 0;
    long rejected_by_routine = 0;
};

// Every vector and every pair of good vectors with either joining entry: whatever the
// prefilter rules out, the routine rejects too.
TEST(ReconstructionPrefilter, RulesOutOnlyWhatTheRoutineRejects) {
    std::mt19937 random(20261221);
    tally vectors;
    tally pairs;
    int active = 0;
    int far_cases = 0;
    for (int round = 0; round < 24; ++round) {
        const int t = 2 + round % 6;
        const real_matrix h = random_star_complement(random, t, round % 3 == 2);
        for (const long double mu : eigenvalues_to_try(h)) {
            SCOPED_TRACE("round " + std::to_string(round) + ", mu " + std::to_string(double(mu)));
            const reconstruction_prefilter filter(h, mu);
            // 1e-3 and beyond from the spectrum of H the bound must hold.
            const bool far = !near_within(h.eigenvalues(), mu, 1e-4L);
            far_cases += far;
            active += far && filter.active();
            good_vector_list good;
            // Bit k of the number is entry k of the vector. Starting at 1 leaves out the zero
            // vector, so t = 7 gives 127 vectors.
            for (unsigned bits = 1; bits < (1u << t); ++bits) {
                good_vector b(std::size_t(t), 0);
                int weight = 0;
                for (int k = 0; k < t; ++k) weight += b[k] = (bits >> k) & 1;
                const bool passes = count_near(bordered_by(h, {&b}, 0), mu) >= 1;
                // Pairs are formed from passing vectors only. By interlacing, a matrix with mu
                // twice still has it once after either new vertex is removed, so a failing vector
                // cannot belong to a passing pair.
                if (passes) good.push_back(b);
                if (far) vectors.rejected_by_routine += !passes;
                if (filter.rules_out_vector(form_of(filter, b, b), weight)) {
                    vectors.ruled_out += far;
                    EXPECT_FALSE(passes) << "vector " << bits;
                }
            }
            for (std::size_t p = 1; p < good.size(); ++p)
                for (std::size_t q = 0; q < p; ++q) {
                    int wp = 0;
                    int wq = 0;
                    for (int k = 0; k < t; ++k) {
                        wp += good[p][k];
                        wq += good[q][k];
                    }
                    const long double cross = form_of(filter, good[p], good[q]);
                    for (int m = 0; m <= 1; ++m) {
                        // Two added vertices have to bring mu in twice, one vertex only once.
                        const bool passes =
                            count_near(bordered_by(h, {&good[p], &good[q]}, m), mu) >= 2;
                        if (far) pairs.rejected_by_routine += !passes;
                        // For mu to appear twice, b^T M c plus the joining entry must vanish, so
                        // one cross sum serves both values of m.
                        if (filter.rules_out_pair(cross + m, wp, wq)) {
                            pairs.ruled_out += far;
                            EXPECT_FALSE(passes) << "pair " << p << ", " << q << ", m " << m;
                        }
                    }
                }
        }
    }
    // A prefilter that ruled out nothing would pass the checks above; away from the spectrum
    // of H it must spare the routine most of its work.
    EXPECT_EQ(active, far_cases);
    EXPECT_GT(vectors.ruled_out, vectors.rejected_by_routine * 9 / 10);
    EXPECT_GT(pairs.ruled_out, pairs.rejected_by_routine * 9 / 10);
}

TEST(ReconstructionPrefilter, StandsAsideWhereItsBoundDoesNotHold) {
    real_matrix edge(2, 0);
    edge.element(1, 2) = 1;
    real_matrix overflowing(2, 0);
    overflowing.element(1, 2) = 1e4000L;
    real_matrix large(2, 0);
    large.element(1, 2) = 1e6L;
    const struct {
        const char* name;
        // The rows refer to matrices instead of copying them. The temporary of order 0 lives as
        // long as the array because the braces bind it directly to this member.
        const real_matrix& h;
        long double mu;
        bool active;
    } cases[] = {
        {"mu far from the spectrum", edge, 2, true},
        {"mu 1e-3 from an eigenvalue", edge, 1 + 1e-3L, true},
        {"mu 1e-9 from an eigenvalue", edge, 1 + 1e-9L, false},
        {"mu an eigenvalue", edge, 1, false},
        {"an entry that is not finite", overflowing, 2, false},
        {"entries beyond the bound", large, 2, false},
        {"mu not finite", edge, 1e4000L, false},
        {"order 0", real_matrix(0), 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const reconstruction_prefilter filter(c.h, c.mu);
        EXPECT_EQ(filter.active(), c.active);
        if (!c.active) {
            // Even a huge form value must not rule anything out while the filter is inactive, so
            // every candidate still goes to the eigenvalue routine.
            EXPECT_FALSE(filter.rules_out_vector(1e30L, 1));
            EXPECT_FALSE(filter.rules_out_pair(1e30L, 1, 1));
        }
    }
}

// M = (mu I - H)^-1 for the edge and mu = 2: (1/3) [[2, 1], [1, 2]].
TEST(ReconstructionPrefilter, InverseOfTheShiftedMatrix) {
    // Here 2I - H is [[2, -1], [-1, 2]] with determinant 3, which gives the thirds below. Unlike
    // element, entry counts from 0.
    real_matrix edge(2, 0);
    edge.element(1, 2) = 1;
    const reconstruction_prefilter filter(edge, 2);
    ASSERT_TRUE(filter.active());
    EXPECT_NEAR(double(filter.entry(0, 0)), 2.0 / 3, 1e-15);
    EXPECT_NEAR(double(filter.entry(0, 1)), 1.0 / 3, 1e-15);
    EXPECT_NEAR(double(filter.entry(1, 0)), 1.0 / 3, 1e-15);
    EXPECT_NEAR(double(filter.entry(1, 1)), 2.0 / 3, 1e-15);
    // (1, 1) borders the edge to a triangle, which has 2: f = 2 - 2 = 0.
    EXPECT_FALSE(filter.rules_out_vector(2, 2));
    // (1, 0) gives the path on three vertices: f = 2 - 2/3.
    EXPECT_TRUE(filter.rules_out_vector(2.0L / 3, 1));
}
}  // namespace
