// Feedback controllers for three-dimensional quantities. Each is a plain value
// held by its user and updated once per frame with that frame's time step;
// only x, y and z take part.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace VintraMath {

// Proportional–integral–derivative controller. The derivative term acts on
// the measured rate (usually the current velocity), not on the change of the
// error; a gain of 0 or below switches its term off.
struct PIDControllerVec3 {
    float mKp = 0.0f;
    float mKi = 0.0f;
    float mKd = 0.0f;
    Vec4 mIntegral;

    void Update(Vec4 const& target, Vec4 const& current, Vec4 const& rate, Vec4& out, float dt);
    void Reset() { mIntegral = Vec4(); }
};

// Two cascaded proportional–derivative stages with one pair of gains; the
// gains are clamped to 1/dt. A time step of 0 divides by zero.
struct VurorControlerVec3 {
    float mRateGain = 0.0f;
    float mValueGain = 0.0f;
    Vec4 mPrevError;
    Vec4 mPrevStage1;
    Vec4 mOutput;

    Vec4* Update(Vec4 const& target, Vec4 const& current, Vec4 const& velocity, float dt);
    static void Differentiate(Vec4& out, Vec4 const& a, Vec4 const& b, float dt);  // (a − b)·(1/dt)
    void Reset() { mPrevError = mPrevStage1 = mOutput = Vec4(); }
};

}  // namespace VintraMath
