#pragma once

// The double 1e-12, widened: two reals closer than this are one eigenvalue.
inline constexpr long double eigenvalue_tolerance = 1e-12;
