#pragma once
// The two ways the engine prints a real.

#include <string>

// As a fresh std::ostream writes a long double: general notation, 6 significant digits
// (0, 1, -1, 1.41421, 1e-07). Independent of the C locale.
std::string format_real(long double value);

// The text QString::setNum(value, 'g', 6) gives, which the log uses: at most six significant
// digits, trailing zeros dropped, a point as decimal separator whatever the locale.
std::string format_log_real(double value);
