#pragma once
// Whether the engine may take long double to be the x87's 80-bit extended format (a 64-bit
// mantissa) and work on it with the x87's own instructions. The Jacobi
// routine's shadowed path and format_real's integer printing rest on it; elsewhere, or built with
// KAVREL_DONT_USE_X87 defined (CMake: -DKAVREL_X87=OFF), each takes its plain twin, which gives
// the same bits.

#include <cfloat>

#if !defined(KAVREL_DONT_USE_X87) && (defined(__x86_64__) || defined(__i386__)) && \
    LDBL_MANT_DIG == 64
#define KAVREL_X87_EXTENDED 1
#else
#define KAVREL_X87_EXTENDED 0
#endif
