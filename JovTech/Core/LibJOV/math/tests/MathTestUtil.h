// Comparisons of float arrays for the math tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace VintraMathTest {

// The expected list sets how many elements are read, so actual must hold at least that many;
// anything after them goes unchecked.
inline ::testing::AssertionResult NearArray(float const* actual, std::initializer_list<float> expected,
                                            float tolerance) {
    int i = 0;
    for (float const e : expected) {
        // Negating the ≤ makes a NaN fail, where a plain > test would let it through.
        if (!(std::fabs(actual[i] - e) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << e << " within " << tolerance;
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// q and −q are the same rotation.
inline ::testing::AssertionResult SameRotation(float const* a, float const* b, float tolerance) {
    // Both flags cover all four components, so a quaternion with only some signs flipped matches
    // neither and fails.
    bool same = true, opposite = true;
    for (int i = 0; i < 4; ++i) {
        same = same && std::fabs(a[i] - b[i]) <= tolerance;
        opposite = opposite && std::fabs(a[i] + b[i]) <= tolerance;
    }
    if (same || opposite) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") vs ("
                                         << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3] << ")";
}

}  // namespace VintraMathTest

// The variadic tail becomes the expected list. Expanding to a bare EXPECT_TRUE lets callers append
// their own message with <<.
#define EXPECT_NEAR_ARRAY(actual, tolerance, ...) \
    EXPECT_TRUE(::VintraMathTest::NearArray((actual), {__VA_ARGS__}, (tolerance)))
