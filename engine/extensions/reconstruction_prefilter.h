#pragma once
// Rejects, before the eigenvalue routine runs, the candidates that the Reconstruction Theorem
// shows the routine would reject too: for H and mu with M = (mu I - H)^-1, a 0/1 vector b can
// be good only when mu - b'Mb is near 0, and a pair (b, c) with joining entry m compatible only
// when b'Mc + m is near 0. Every candidate it keeps still goes through the routine, so every
// decision stays the routine's own; the prefilter only saves time.

#include <vector>

#include "matrices/real_matrix.h"

class reconstruction_prefilter {
  public:
    // Gray-code steps allowed between two fresh evaluations of a quadratic form; the rounding
    // bound below is taken for this many.
    static constexpr int walk_length = 1 << 10;

    // Inverts mu I - H in extended precision, O(t^3). The prefilter stays inactive (rejects
    // nothing) when H or mu is not finite or large, or mu lies too near the spectrum of H for
    // the bound to hold.
    reconstruction_prefilter(const real_matrix& h, long double mu);

    bool active() const { return active_; }
    int order() const { return t_; }

    // The symmetrised computed inverse, 0-based, row-major: row i is also column i.
    const long double* row(int i) const { return m_.data() + std::size_t(i) * std::size_t(t_); }
    long double entry(int i, int j) const { return m_[std::size_t(i) * std::size_t(t_) + j]; }

    // mu - b'Mb computed from `form` (b'Mb, at most walk_length steps from a fresh
    // evaluation) for a vector of `weight` ones: true when b cannot be good.
    bool rules_out_vector(long double form, int weight) const;

    // b'Mc + m computed as `cross_plus_m` (b'Mc evaluated afresh, plus m): true when the pair
    // cannot be compatible with joining entry m.
    bool rules_out_pair(long double cross_plus_m, int weight_b, int weight_c) const;

  private:
    long double margin(int weight_b, int weight_c, int weight_sum) const;

    int t_ = 0;
    long double mu_ = 0;
    bool active_ = false;
    std::vector<long double> m_;
    long double norm_bound_ = 0;      // >= ||M||_2 = 1 / dist(mu, spectrum of H)
    long double inverse_error_ = 0;   // >= ||M - computed M||_2
    long double rounding_error_ = 0;  // >= the rounding of any form or cross term evaluated
};
