#include "core/real_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace {
template <typename Real>
std::string general_6(Real value) {
    std::ostringstream out;
    // The classic locale keeps the point as separator even after the GUI has set the C locale
    // from the user's environment.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// True when the exact decimal value of x lies halfway between two numbers of six significant
// digits. printf breaks such ties to even, Qt away from zero.
bool is_six_digit_tie(double x) {
    // Every double's exact expansion has at most 767 significant digits.
    char text[800];
    std::snprintf(text, sizeof text, "%.770e", x);
    std::string digits;
    for (const char* c = text; *c != '\0' && *c != 'e'; ++c)
        if (std::isdigit(static_cast<unsigned char>(*c))) digits += *c;
    if (digits.size() < 7 || digits[6] != '5') return false;
    return digits.find_first_not_of('0', 7) == std::string::npos;
}
}  // namespace

std::string format_real(long double value) { return general_6(value); }

std::string format_log_real(double value) {
    // Qt writes no sign for a negative zero or a NaN.
    if (std::isnan(value)) return "nan";
    if (value == 0) return "0";
    // One step away from zero turns the tie into a value that rounds the way Qt rounds it.
    if (is_six_digit_tie(value)) value = std::nextafter(value, std::copysign(HUGE_VAL, value));
    return general_6(value);
}
