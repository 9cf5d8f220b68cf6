#include "core/real_format.h"

#include <locale.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

#include "core/x87.h"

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

// Where a long double need not hold a 64-bit mantissa, printf alone gives its digits.
#if KAVREL_X87_EXTENDED && defined(__SIZEOF_INT128__)
// printf's "%.6Lg" worked out on integers for 0 and for the values it writes in fixed notation
// (a decimal exponent from -4 to 5 after rounding to six digits), which are nearly all that
// spectra hold; false for the others. The value is m 2^-s with m < 2^64 and 44 <= s <= 80, so
// m 10^k for k <= 10 fits 128 bits, and the six digits and the rest below them are exact.
// printf rounds the exact value to nearest, ties to even.
bool fixed_general_6(long double value, std::string& text) {
    if (value == 0) {
        text = std::signbit(value) ? "-0" : "0";
        return true;
    }
    const long double magnitude = std::fabs(value);
    if (!(magnitude >= 0x1p-17L && magnitude < 0x1p20L)) return false;
    // The 64-bit significand and the biased exponent as the x87 format holds them: a normal
    // value is m 2^(e - 16383 - 63), with frexp's exponent e - 16382. Converting the fraction
    // scaled by 2^64 instead would cost two library calls and a switch of the x87 rounding.
    std::uint64_t mantissa;
    std::uint16_t biased;
    const char* const bytes = reinterpret_cast<const char*>(&magnitude);
    std::memcpy(&mantissa, bytes, sizeof mantissa);
    std::memcpy(&biased, bytes + sizeof mantissa, sizeof biased);
    const int binary_exponent = int(biased & 0x7FFF) - 16382;
    const int shift = 64 - binary_exponent;
    using wide = unsigned __int128;
    wide scaled = mantissa;  // mantissa 10^(5 - exponent)
    int exponent = 5;
    std::uint64_t digits = std::uint64_t(scaled >> shift);
    if (digits >= 1000000) return false;
    while (digits < 100000) {
        if (exponent == -5) return false;
        --exponent;
        scaled *= 10;
        digits = std::uint64_t(scaled >> shift);
    }
    const wide rest = scaled - (wide(digits) << shift);
    const wide half = wide(1) << (shift - 1);
    if (rest > half || (rest == half && (digits & 1))) ++digits;
    if (digits == 1000000) {
        digits = 100000;
        ++exponent;
    }
    if (exponent < -4 || exponent > 5) return false;
    char six[7];
    for (int k = 5; k >= 0; --k, digits /= 10) six[k] = char('0' + digits % 10);
    six[6] = '\0';
    int last = 5;  // trailing zeros of the fraction are dropped
    while (last > exponent && last > 0 && six[last] == '0') --last;
    text.clear();
    if (value < 0) text += '-';
    if (exponent >= 0) {
        text.append(six, std::size_t(exponent) + 1);
        if (last > exponent)
            text.append(1, '.').append(six + exponent + 1, std::size_t(last - exponent));
    } else {
        text += "0.";
        text.append(std::size_t(-exponent - 1), '0');
        text.append(six, std::size_t(last) + 1);
    }
    return true;
}
#endif
}  // namespace

std::string format_real(long double value) {
#if KAVREL_X87_EXTENDED && defined(__SIZEOF_INT128__)
    std::string text;
    if (fixed_general_6(value, text)) return text;
#endif
    // The stream formats through "%.*Lg" in the C locale; so does this, without its machinery.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c_locale) {
        const locale_t previous = uselocale(c_locale);
        char buffer[64];
        const int length = std::snprintf(buffer, sizeof buffer, "%.6Lg", value);
        uselocale(previous);
        if (length > 0 && std::size_t(length) < sizeof buffer) return std::string(buffer, length);
    }
    return general_6(value);
}

std::string format_log_real(double value) {
    // Qt writes no sign for a negative zero or a NaN.
    if (std::isnan(value)) return "nan";
    if (value == 0) return "0";
    // One step away from zero turns the tie into a value that rounds the way Qt rounds it.
    if (is_six_digit_tie(value)) value = std::nextafter(value, std::copysign(HUGE_VAL, value));
    return general_6(value);
}
