/*
 * Checks the blur kernel builders and the log-curve solver on plain arrays, with no device. Each
 * kernel test makes its own arrays, passes their bare pointers with a capacity, and then reads the
 * taps and the returned pointer, which stands just past the last tap's weight. Records past the
 * taps but within the capacity must come back zero, and those past the capacity untouched.
 */
#include "JovTech/System/MorvekRenderer/Frame/FilterKernels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Arrays filled with a marker so that cleared and untouched records show.
struct Kernel {
    // Both arrays must hold at least the capacity a test passes, since the kernel functions
    // receive only pointers; an extra record lets a test see a write past it.
    explicit Kernel(int records) : offsets(records, Vec4(9, 9, 9, 9)), weights(records, Vec4(9, 9, 9, 9)) {}
    std::vector<Vec4> offsets, weights;
};

// Only x is held to the tolerance; the other lanes must equal x exactly, so a weight is one number
// copied to all four.
void ExpectSplat(const Vec4& w, float value, float tolerance, int tap)
{
    EXPECT_NEAR(w.x, value, tolerance) << "tap " << tap;
    EXPECT_EQ(w.x, w.y) << "tap " << tap;
    EXPECT_EQ(w.x, w.z) << "tap " << tap;
    EXPECT_EQ(w.x, w.w) << "tap " << tap;
}

} // namespace

TEST(FilterKernels, GaussianWeightIsTheNormalDensity)
{
    // At sigma 1 the peak is 1 / sqrt(2 pi) = 0.398942, the one-dimensional factor even though the
    // function takes x and y; one unit away it is multiplied by e^-0.5.
    EXPECT_NEAR(GaussianWeight(0, 0, 1), 0.398942f, 1e-6f);
    EXPECT_NEAR(GaussianWeight(1, 0, 1), 0.241971f, 1e-6f);
    EXPECT_EQ(GaussianWeight(0, 1, 1), GaussianWeight(1, 0, 1));
}

TEST(FilterKernels, LineOfElevenTapsPairsEachDistanceAroundTheCentre)
{
    Kernel k(12);
    const Vec4* end = GaussKernelLine(true, 320, 11, k.offsets.data(), k.weights.data(), 1.0f, true, 1.0f);
    EXPECT_EQ(end, k.weights.data() + 11);
    // The raw densities at distances 0 to 5. Over all eleven taps they sum to about 0.99999997, so
    // normalising leaves them within the tolerances.
    const float expected[6] = {0.3989423f, 0.2419707f, 0.05399097f, 0.004431849f, 0.0001338302f, 0.00000148672f};
    ExpectSplat(k.weights[0], expected[0], 1e-6f, 0);
    EXPECT_EQ(k.offsets[0].x, 0.0f);
    for (int d = 1; d <= 5; ++d) {
        // Distance d sits at taps 2d - 1 (positive side) and 2d (negative side): d = 3 gives taps
        // 5 and 6. The tolerance is relative because the last weight, about 1.5e-6, would be lost
        // in a fixed one.
        ExpectSplat(k.weights[2 * d - 1], expected[d], expected[d] * 1e-5f, 2 * d - 1);
        EXPECT_EQ(k.weights[2 * d - 1].x, k.weights[2 * d].x) << d;
        EXPECT_EQ(k.offsets[2 * d - 1].x, float(d) * (1.0f / 320.0f)) << d;
        EXPECT_EQ(k.offsets[2 * d].x, -float(d) * (1.0f / 320.0f)) << d;
        EXPECT_EQ(k.offsets[2 * d].y, 0.0f);
        EXPECT_EQ(k.offsets[2 * d].z, 0.0f);
    }
    EXPECT_EQ(k.weights[11].x, 9.0f);  // beyond the capacity: untouched

    // Vertical lines put the step in the second lane.
    GaussKernelLine(false, 180, 11, k.offsets.data(), k.weights.data(), 1.0f, true, 1.0f);
    EXPECT_EQ(k.offsets[1].x, 0.0f);
    EXPECT_EQ(k.offsets[1].y, 1.0f / 180.0f);
}

TEST(FilterKernels, SmallLinesWriteOnlyTheCentreTap)
{
    // Taps beyond the centre come in pairs, so a capacity of 2 has no room for one and its second
    // record is cleared.
    for (int capacity : {1, 2}) {
        Kernel k(3);
        const Vec4* end = GaussKernelLine(true, 64, capacity, k.offsets.data(), k.weights.data(), 3.0f, true, 1.0f);
        EXPECT_EQ(end, k.weights.data() + 1) << capacity;
        // A lone tap normalises to 1, then takes the scale of 3.
        ExpectSplat(k.weights[0], 3.0f, 1e-6f, 0);
        if (capacity == 2) {
            ExpectSplat(k.weights[1], 0.0f, 0.0f, 1);
            EXPECT_EQ(k.offsets[1].x, 0.0f);
        }
        EXPECT_EQ(k.weights[2].x, 9.0f) << capacity;
    }
}

TEST(FilterKernels, UnnormalisedWeightsAreOnlyScaled)
{
    Kernel k(5);
    GaussKernelLine(true, 64, 5, k.offsets.data(), k.weights.data(), 2.0f, false, 1.5f);
    ExpectSplat(k.weights[0], GaussianWeight(0, 0, 1.5f) * 2.0f, 0.0f, 0);
    // Tap 3 is distance 2, as 2 * 2 - 1 = 3; the zero tolerance demands the exact product.
    ExpectSplat(k.weights[3], GaussianWeight(2, 0, 1.5f) * 2.0f, 0.0f, 3);
}

TEST(FilterKernels, TwoByTwoTapsWeighAQuarterEachAndUnderflowIsLeftAlone)
{
    // The four taps are equally far from the centre, so sigma cancels out: a quarter each, times
    // the scale of 2, is 0.5.
    for (float sigma : {0.5f, 1.0f, 3.0f}) {
        Kernel k(6);
        const Vec4* end = GaussKernel2x2(64, 32, 6, k.offsets.data(), k.weights.data(), 2.0f, true, sigma);
        EXPECT_EQ(end, k.weights.data() + 4);
        for (int t = 0; t < 4; ++t)
            ExpectSplat(k.weights[t], 0.5f, 1e-6f, t);
        ExpectSplat(k.weights[5], 0.0f, 0.0f, 5);  // cleared over the capacity
    }
    Kernel k(4);
    // One texel out each way, the exponent is -2 / (2 * 0.0025) = -400, which is zero in a float.
    // Dividing by that zero sum would give NaN, so the weights must stay 0.
    GaussKernel2x2(64, 32, 4, k.offsets.data(), k.weights.data(), 1.0f, true, 0.05f);
    for (int t = 0; t < 4; ++t)
        ExpectSplat(k.weights[t], 0.0f, 0.0f, t);

    // The same order as the plain 2 × 2 offsets.
    Kernel plain(4);
    EXPECT_EQ(SampleOffsets2x2(64, 32, plain.offsets.data()), plain.offsets.data() + 4);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(plain.offsets[t].x, signs[t][0] / 64.0f) << t;
        EXPECT_EQ(plain.offsets[t].y, signs[t][1] / 32.0f) << t;
        EXPECT_EQ(plain.offsets[t].w, 0.0f) << t;
        EXPECT_EQ(k.offsets[t].x, plain.offsets[t].x) << t;
        EXPECT_EQ(k.offsets[t].y, plain.offsets[t].y) << t;
    }
    EXPECT_EQ(plain.weights[0].x, 9.0f);  // nothing else written
}

TEST(FilterKernels, DiamondHasThirteenTapsColumnByColumn)
{
    Kernel k(16);
    const Vec4* end = GaussKernelDiamond(100, 50, 16, k.offsets.data(), k.weights.data(), 1.0f, true, 1.0f);
    EXPECT_EQ(end, k.weights.data() + 13);
    // The taps with |x| + |y| at most 2, x ascending and then y, in columns of 1, 3, 5, 3 and 1;
    // the centre is tap 6.
    const int taps[13][2] = {{-2, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -2}, {0, -1}, {0, 0},
                             {0, 1},  {0, 2},   {1, -1}, {1, 0},  {1, 1},  {2, 0}};
    float sum = 0.0f;
    for (int t = 0; t < 13; ++t) {
        EXPECT_EQ(k.offsets[t].x, float(taps[t][0]) * (1.0f / 100.0f)) << t;
        EXPECT_EQ(k.offsets[t].y, float(taps[t][1]) * (1.0f / 50.0f)) << t;
        sum += k.weights[t].x;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_GT(k.weights[6].x, k.weights[5].x);
    for (int t = 13; t < 16; ++t)
        ExpectSplat(k.weights[t], 0.0f, 0.0f, t);
}

TEST(FilterKernels, LogCurveScaleSolvesTheCurve)
{
    const float r = SolveLogCurveScale(3.0f, 1.0f);
    EXPECT_NEAR(r, 1.903814f, 1e-5f);
    // Puts the root back into ln(3r + 1) / r, which must return the target of 1.
    EXPECT_NEAR(std::log(3.0f * r + 1.0f) / r, 1.0f, 1e-6f);
    EXPECT_NEAR(SolveLogCurveScale(15.0f, std::pow(2.0f, 3.5f) - 1.0f), 0.068608f, 1e-6f);
    // ln(2r + 1) / r stays below 2 for positive r, so 5 is out of reach and the search ends at its
    // smallest value, 2^-31.
    EXPECT_EQ(SolveLogCurveScale(2.0f, 5.0f), std::ldexp(1.0f, -31));
    EXPECT_LE(SolveLogCurveScale(1.0f, 0.0f), FLT_MAX);  // no root: ends at the largest bracket
}
