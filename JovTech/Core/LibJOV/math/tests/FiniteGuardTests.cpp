// The write points' keeper of finite values: what it lets through, what it
// puts back, and that it speaks once.
#include "JovTech/Core/LibJOV/math/FiniteGuard.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using VintraMath::FiniteGuard;
using VintraMath::Vec4;

// A NaN compares unequal even to itself, so the tests look for it with std::isnan or through the
// guard's result, not with an equality check.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Three of the five cases are bad, yet the captured log must equal one line exactly: the first
// refusal logs and the two after it stay silent. The largest float, about 3.4e38, is still finite
// and has to pass.
TEST(FiniteGuardTest, ABadLaneBringsBackTheLastGoodValueAndIsLoggedOnce)
{
    const Vec4 good(1, 2, 3, 1);
    const struct {
        const char* name;
        Vec4 given;
        bool kept;   // the given value stands
    } cases[] = {
        {"finite", Vec4(4, 5, 6, 1), true},
        {"NaN in x", Vec4(kNan, 5, 6, 1), false},
        {"infinite in w", Vec4(4, 5, 6, kInf), false},
        {"minus infinity in z", Vec4(4, 5, -kInf, 1), false},
        {"largest float", Vec4(3.4028235e38f, 0, 0, 1), true},
    };
    FiniteGuard guard;
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keep writes the good value over its first argument, so each case works on a copy and
        // c.given stays intact for the comparison.
        Vec4 value = c.given;
        EXPECT_EQ(guard.Keep(value, good, "thing", 42u), c.kept);
        const Vec4 expected = c.kept ? c.given : good;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(value[i], expected[i]);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "thing: entity 42 was given a NaN or infinite value; the last good value is kept\n");
    EXPECT_TRUE(guard.HasLogged());
}

TEST(FiniteGuardTest, WithoutAGoodValueTheBadOneIsLeftForTheCallerAndCheckChangesNothing)
{
    FiniteGuard guard;
    testing::internal::CaptureStderr();
    float values[3] = {1, kNan, 3};
    const float bad[3] = {kInf, 0, 0};
    // bad[0] is infinite, so the whole fallback is refused and values keeps its NaN. This call
    // logs the line for entity 7; the null fallback and the Check after it fail silently.
    EXPECT_FALSE(guard.Keep(values, bad, 3, "thing", 7u)) << "a last value that is no better is not copied";
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_FALSE(guard.Keep(values, nullptr, 3, "thing", 7u));
    EXPECT_FALSE(guard.Check(values, 3, "thing", 7u));
    // Starting one element in skips the infinity and leaves two zeros, which pass.
    EXPECT_TRUE(guard.Check(bad + 1, 2, "thing", 7u));
    // Rearm makes the guard log its next failure; without it the line for entity 8 would be
    // absent.
    guard.Rearm();
    EXPECT_FALSE(guard.Check(bad, 1, "other", 8u));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "thing: entity 7 was given a NaN or infinite value; the last good value is kept\n"
                   "other: entity 8 was given a NaN or infinite value; the last good value is kept\n");
}

} // namespace
