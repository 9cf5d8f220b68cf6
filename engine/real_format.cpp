#include "real_format.h"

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
}  // namespace

std::string format_real(long double value) { return general_6(value); }

std::string format_log_real(double value) { return general_6(value); }
