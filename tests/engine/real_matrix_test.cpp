#include "real_matrix.h"

#include <gtest/gtest.h>

namespace {
TEST(RealMatrix, PathOnTwoVertices) {
    real_matrix m(2, 0);
    m.element(1, 2) = 1;
    const auto values = m.eigenvalues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], -1.0L);
    EXPECT_EQ(values[1], 1.0L);
}
}  // namespace
