/*
 * Checks the noise on three levels: the lattice vectors against the table entries they blend, the
 * field for bounds and continuity, and the fractal sum against octaves computed separately. The
 * expected values come from the same table and noise functions, so no noise output is written out
 * as a literal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "JovTech/Core/LibJOV/math/Noise.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

TEST(Noise, LatticeVectorsBlendBetweenWholeTimes) {
    // This repeats the table index for lattice point (3, 4, 5) at time 0; each whole time step
    // adds 91. Changing the index formula breaks this test.
    int const base = 3 + 31 * 4 + 57 * 5 + 27747;
    float out[3];
    CalcVectorAtTime(out, 3, 4, 5, 2.5f);
    for (int k = 0; k < 3; ++k) {
        float const a = float(NoiseTableEntry(base + 91 * 2, k));
        float const b = float(NoiseTableEntry(base + 91 * 3, k));
        EXPECT_FLOAT_EQ(out[k], 0.5f * (a + b));
    }
    // Time must be floored: −0.25 lies 0.75 of the way from −1 to 0. Truncating would start at 0
    // with a negative fraction.
    CalcVectorAtTime(out, 3, 4, 5, -0.25f);  // n = −1 below zero
    for (int k = 0; k < 3; ++k) {
        float const a = float(NoiseTableEntry(base - 91, k));
        float const b = float(NoiseTableEntry(base, k));
        EXPECT_FLOAT_EQ(out[k], a + (b - a) * 0.75f);
    }
}

TEST(Noise, FieldIsBoundedContinuousAndFiniteEverywhere) {
    float prev[3];
    fluidnoise(prev, -2.0f, 0.5f, 3.25f, 1.5f);
    // The walk crosses the lattice planes at −1, 0 and 1, where a faulty blend would jump.
    for (float x = -2.0f; x < 2.0f; x += 0.01f) {
        float n[3];
        fluidnoise(n, x, 0.5f, 3.25f, 1.5f);
        for (int k = 0; k < 3; ++k) {
            ASSERT_LE(std::fabs(n[k]), 1.01f);
            ASSERT_LT(std::fabs(n[k] - prev[k]), 0.1f) << x;
            prev[k] = n[k];
        }
    }
    float far[3];
    fluidnoise(far, 1e30f, -1e30f, std::nanf(""), 1e20f);
    fluidFractal(far, 1.0f, 2.0f, 3.0f, 0.5f, 0.5f, 2.0f, 4);
    for (float v : far) EXPECT_TRUE(std::isfinite(v));
}

TEST(Noise, FractalOfOneOctaveIsTheNoise) {
    float n[3], f[3];
    fluidnoise(n, 0.3f, 1.7f, -2.2f, 0.4f);
    fluidFractal(f, 0.3f, 1.7f, -2.2f, 0.4f, 0.5f, 2.0f, 0);  // at least one octave
    EXPECT_NEAR_ARRAY(f, 0.0f, n[0], n[1], n[2]);
    float second[3], two[3];
    // The second octave samples doubled coordinates at time 2.4, and the argument 0.25 gives it a
    // weight of 1 − 0.25 = 0.75.
    fluidnoise(second, 0.6f, 3.4f, -4.4f, 2.4f);
    fluidFractal(two, 0.3f, 1.7f, -2.2f, 0.4f, 0.25f, 2.0f, 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(two[k], n[k] + 0.75f * second[k], 1e-6f);
}

}  // namespace
