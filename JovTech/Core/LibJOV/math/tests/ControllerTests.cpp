/*
 * Runs both controllers on small inputs whose results can be worked out by hand. Fresh objects
 * start from zero gains and zero state, so each test switches on just the terms it examines;
 * repeated updates show what is carried over.
 */
#include <gtest/gtest.h>

#include "JovTech/Core/LibJOV/math/VectorControllers.h"
#include "JovTech/Core/LibJOV/math/tests/MathTestUtil.h"

using namespace VintraMath;

namespace {

TEST(PidController, TermsFollowTheirGains) {
    PIDControllerVec3 pid;
    pid.mKp = 2.0f;
    Vec4 out(0, 0, 0, 9.0f);
    pid.Update(Vec4(1, 0, 0), Vec4(0, 0, 0), Vec4(0, 0, 0), out, 0.1f);
    EXPECT_NEAR_ARRAY(out, 0.0f, 2, 0, 0, 9);
    EXPECT_NEAR_ARRAY(pid.mIntegral, 0.0f, 0, 0, 0);  // no integral gain: untouched

    pid.mKd = 0.5f;
    pid.Update(Vec4(1, 0, 0), Vec4(0, 0, 0), Vec4(0, 4, 0), out, 0.1f);
    // 2 · 1 on x from the error, and −0.5 · 4 on y from the rate.
    EXPECT_NEAR_ARRAY(out, 0.0f, 2, -2, 0);  // acts on the measured rate

    PIDControllerVec3 integral;
    integral.mKi = 1.0f;
    integral.Update(Vec4(1, 0, 0), Vec4(0, 0, 0), Vec4(), out, 0.5f);
    EXPECT_NEAR_ARRAY(integral.mIntegral, 0.0f, 0.5f, 0, 0);
    EXPECT_NEAR_ARRAY(out, 0.0f, 0.5f, 0, 0);
    // The same error again adds another 1 · 0.5, so the integral reaches 1.
    integral.Update(Vec4(1, 0, 0), Vec4(0, 0, 0), Vec4(), out, 0.5f);
    EXPECT_NEAR_ARRAY(integral.mIntegral, 0.0f, 1, 0, 0);
    EXPECT_NEAR_ARRAY(out, 0.0f, 1, 0, 0);
}

TEST(CascadedController, FirstUpdateFromRest) {
    VurorControlerVec3 c;
    c.mRateGain = 2.0f;
    c.mValueGain = 3.0f;
    Vec4 const* out = c.Update(Vec4(1, 0, 0), Vec4(0, 0, 0), Vec4(0, 0, 0), 0.01f);
    // The result points into the controller, so the next update overwrites it.
    EXPECT_EQ(out, &c.mOutput);
    EXPECT_NEAR_ARRAY(c.mPrevStage1, 1e-3f, 203, 0, 0);
    // The error jumps from 0 to 1 in 0.01, a slope of 100, so stage 1 is 2 · 100 + 3 · 1 = 203.
    // The second stage gives 2 · 20300 + 3 · 203 = 41209.
    EXPECT_NEAR_ARRAY(*out, 1e-2f, 41209, 0, 0);
    EXPECT_NEAR_ARRAY(c.mPrevError, 0.0f, 1, 0, 0);
}

TEST(CascadedController, GainsAreClampedByTheTimeStep) {
    VurorControlerVec3 c;
    c.mRateGain = 2.0f;
    c.mValueGain = 3.0f;
    // dt = 1 clamps both gains to 1: stage 1 = 1·1 + 1·1 − 0 = 2, output = 2 + 2 = 4.
    c.Update(Vec4(1, 0, 0), Vec4(0, 0, 0), Vec4(0, 0, 0), 1.0f);
    EXPECT_NEAR_ARRAY(c.mPrevStage1, 1e-6f, 2, 0, 0);
    EXPECT_NEAR_ARRAY(c.mOutput, 1e-6f, 4, 0, 0);
    Vec4 d;
    VurorControlerVec3::Differentiate(d, Vec4(3, 2, 1), Vec4(1, 1, 1), 0.5f);
    EXPECT_NEAR_ARRAY(d, 0.0f, 4, 2, 0);
}

}  // namespace
