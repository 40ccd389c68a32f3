/*
 * Computes feedback outputs in two ways: PIDControllerVec3 adds up gain terms, while
 * VurorControlerVec3 passes the result of one differentiating stage through a second. Each update
 * leaves state for the next, so one object must follow one quantity, with its updates in time
 * order.
 */
#include "JovTech/Core/LibJOV/math/VectorControllers.h"

#include <algorithm>

namespace VintraMath {

void PIDControllerVec3::Update(Vec4 const& target, Vec4 const& current, Vec4 const& rate, Vec4& out, float dt) {
    float e[3];
    Vec3Sub(e, target, current);
    float r[3];
    Vec3Scale(r, e, mKp);
    if (mKi > 0.0f) {
        float step[3], term[3];
        Vec3Scale(step, e, dt);
        Vec3Add(mIntegral, mIntegral, step);
        Vec3Scale(term, mIntegral, mKi);
        Vec3Add(r, r, term);
    }
    if (mKd > 0.0f) {
        float term[3];
        Vec3Scale(term, rate, mKd);
        Vec3Sub(r, r, term);
    }
    // Written last, from locals, so out may be one of the inputs; its w is kept.
    Vec3Set(out, r[0], r[1], r[2]);
}

void VurorControlerVec3::Differentiate(Vec4& out, Vec4 const& a, Vec4 const& b, float dt) {
    float d[3];
    Vec3Sub(d, a, b);
    Vec3Scale(out, d, 1.0f / dt);
}

Vec4* VurorControlerVec3::Update(Vec4 const& target, Vec4 const& current, Vec4 const& velocity, float dt) {
    float kr = mRateGain, kv = mValueGain;
    if (dt > 0.0f) {
        kr = std::min(kr, 1.0f / dt);
        kv = std::min(kv, 1.0f / dt);
    }
    Vec4 e, de, stage1, dStage1, term;
    Vec3Sub(e, target, current);
    Differentiate(de, e, mPrevError, dt);
    Vec3Scale(stage1, de, kr);
    Vec3Scale(term, e, kv);
    Vec3Add(stage1, stage1, term);
    Vec3Sub(stage1, stage1, velocity);
    // Stored only after Differentiate has read the old error; any earlier and the derivative would
    // be zero.
    Vec3Set(mPrevError, e.x, e.y, e.z);

    Differentiate(dStage1, stage1, mPrevStage1, dt);
    Vec3Scale(mOutput, dStage1, kr);
    Vec3Scale(term, stage1, kv);
    Vec3Add(mOutput, mOutput, term);
    Vec3Set(mPrevStage1, stage1.x, stage1.y, stage1.z);
    return &mOutput;
}

}  // namespace VintraMath
