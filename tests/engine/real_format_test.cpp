#include "core/real_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrices/real_matrix.h"

namespace {
struct format_case {
    long double value;
    const char* text;
};

// Texts both ways of printing agree on.
const format_case common_cases[] = {
    {0, "0"},
    {1, "1"},
    {-1, "-1"},
    {0.5L, "0.5"},
    {std::sqrt(2.0L), "1.41421"},
    {-std::sqrt(2.0L), "-1.41421"},
    {1e-07L, "1e-07"},
    {1e+06L, "1e+06"},
    {123456.7L, "123457"},
    {123456, "123456"},
    {999999, "999999"},
    {9999995, "1e+07"},
    {0.0001L, "0.0001"},
    {0.00001L, "1e-05"},
    {2.5L, "2.5"},
    {-1e-12L, "-1e-12"},
    {2345675, "2.34568e+06"},
    {1e100L, "1e+100"},
    {std::numeric_limits<long double>::infinity(), "inf"},
    {-std::numeric_limits<long double>::infinity(), "-inf"},
};

TEST(FormatReal, Cases) {
    for (const auto& c : common_cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_real(c.value), c.text);
    }
}

TEST(FormatReal, ExtendedPrecisionValues) {
    EXPECT_EQ(format_real(1e-4000L), "1e-4000");
    EXPECT_EQ(format_real(-1.414213562373L), "-1.41421");
    EXPECT_EQ(format_real(-0.0L), "-0");
}

TEST(FormatLogReal, Cases) {
    for (const auto& c : common_cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_log_real(static_cast<double>(c.value)), c.text);
    }
}

// Where QString::setNum(x, 'g', 6) differs from a stream: exact ties at the seventh digit go
// away from zero, and neither a negative zero nor a NaN carries a sign.
TEST(FormatLogReal, AsQtWritesThem) {
    const std::pair<double, const char*> cases[] = {
        {123456.5, "123457"},
        {-123456.5, "-123457"},
        {1234565, "1.23457e+06"},
        {-1234565, "-1.23457e+06"},
        {12345.25, "12345.3"},
        {12345.75, "12345.8"},
        {1.234565e+20, "1.23457e+20"},
        {0.1234565, "0.123456"},  // the double lies below the tie: 0.12345649999...
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        {std::numeric_limits<double>::max(), "1.79769e+308"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(format_log_real(value), text);
    }
}

// A global locale with a decimal comma and digit grouping, as a GUI may install.
struct comma_numpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(FormatReal, PointWhateverTheGlobalLocale) {
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new comma_numpunct));
    const std::string real = format_real(123456.5L);
    const std::string half = format_real(0.5L);
    const std::string log = format_log_real(1.25);
    std::locale::global(previous);
    EXPECT_EQ(real, "123456");
    EXPECT_EQ(half, "0.5");
    EXPECT_EQ(log, "1.25");
}
}  // namespace

namespace {

std::string stream_text(long double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Values of every kind a spectrum holds and the edges of the fixed notation: random 64-bit
// mantissas over the whole fixed range and beyond it, values rounded to 12 decimals as the
// eigenvalue routine leaves them, the ties of six digits (only dyadic above 10^5), and a few
// units in the last place around each power of ten and each rounding edge. All as a stream
// writes them.
TEST(FormatReal, AsTheStreamWritesThem) {
    std::mt19937_64 random(2026);
    std::vector<long double> values;
    for (int k = 0; k < 200000; ++k) {
        const long double mantissa =
            std::ldexp(static_cast<long double>(random() | 1ull << 63), -64);
        values.push_back(std::ldexp(mantissa, int(random() % 48) - 22));
    }
    std::uniform_real_distribution<double> spread(-40, 40);
    for (int k = 0; k < 200000; ++k) {
        const long double x = static_cast<long double>(spread(random)) / (1 + random() % 1000);
        values.push_back(round_to_12_decimals(x));
    }
    for (long j = 100000; j < 1000000; j += 1 + long(random() % 97)) values.push_back(j + 0.5L);
    const long double edges[] = {
        1e-5L,     1e-4L,     1e-3L,     0.01L,        0.1L,          1,
        10,        100,       1000,      1e4L,         1e5L,          1e6L,
        999999.5L, 99999.95L, 9999.995L, 0.999999500L, 0.0000999995L, 0.000099999949L,
        100000.5L, 999998.5L};
    for (const long double edge : edges) {
        long double below = edge;
        long double above = edge;
        for (int step = 0; step < 40; ++step) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0L);
            above = std::nextafter(above, 2e6L);
        }
    }
    values.push_back(0.0L);
    values.push_back(-0.0L);
    std::size_t differ = 0;
    for (const long double value : values) {
        for (const long double signed_value : {value, -value}) {
            const std::string expected = stream_text(signed_value);
            const std::string found = format_real(signed_value);
            if (found != expected && ++differ <= 5)
                ADD_FAILURE() << std::hexfloat << signed_value << ": " << found << " instead of "
                              << expected;
        }
    }
    EXPECT_EQ(differ, 0u);
}

}  // namespace
