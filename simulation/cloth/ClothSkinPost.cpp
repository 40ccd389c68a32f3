// The skinning post-pass: a sharp turn of the owner turns the whole cloth
// state and the body shapes with it about the owner's vertical axis, so the
// cloth keeps its shape on the body; and in a cloth's first frame the fixed
// particles are put exactly on the pose the skinning program just made.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr float kClothTurnSensitive = 0.9659258f;  // cos 15°
constexpr float kClothTurnNormal = 0.5f;           // cos 60°
// Counted in steps, not seconds. The count drops before it is tested, so a turn keeps the finer
// threshold for the 29 steps that follow.
constexpr float kClothTurnWindow = 30.0f;

VintraMath::Mat44 ClothPostOrtho(VintraMath::Mat44 m)
{
    VintraMath::Mat33OrthoNormalize(&m.m[0][0]);
    return m;
}

} // namespace

// Runs after ClothSkinPart::PrepareStep, whose pose-jump flag and frames of the same step it
// reads.
void ClothSkinPartPost::PrepareStep(float dt)
{
    if (!mPiece)
        return;
    ClothSkinPart& skin = mPiece->mSkin;
    const LocationComp* location = RenGetMatrix(mPiece->mOwner);
    const VintraMath::Mat44 L = location ? location->matrix : VintraMath::Mat44();
    const ClothVec r(L.m[0][0], L.m[0][1], L.m[0][2], 0.0f);
    if (mFirstStep) {
        mLastRight = r;
        mFirstStep = 0;
        mVurorRotateFrames = 0.0f;
    }
    float c = ClothDot3(r, mLastRight);
    // Rounding can push the product of two unit vectors slightly past 1, where acos would return
    // NaN.
    c = std::isnan(c) ? -1.0f : std::clamp(c, -1.0f, 1.0f);
    if (mVurorRotateFrames > 0.0f)
        mVurorRotateFrames -= 1.0f;
    const bool sensitive = skin.mRotateCompensatorMode || mVurorRotateFrames > 0.0f;
    // A smaller cosine is a larger turn: 20° gives about 0.94, which passes the sensitive limit
    // but not the normal one.
    const bool turn = sensitive ? c < kClothTurnSensitive : c < kClothTurnNormal;
    // After a pose jump the particles have already been moved rigidly with the hips, so turning
    // them again would count the motion twice.
    if (turn && !skin.mPoseJumped) {
        mVurorRotateFrames = kClothTurnWindow;
        float a = std::acos(c);
        // acos gives no direction. The new third axis measured against the old right axis has the
        // sign of the turn's sine.
        if (L.m[2][0] * mLastRight.x + L.m[2][1] * mLastRight.y + L.m[2][2] * mLastRight.z < 0.0f)
            a = -a;
        if (!ClothOwnerBehaviorDriving(mPiece->mBodyParts))
            CompensateTurn(a);
        skin.mPrevHipsMatrix = skin.mHipsMatrix;
        skin.mPrevHipsMatrixInv = skin.mHipsMatrixInv;
    }
    mLastRight = r;
    skin.PrepareSkinTask(dt);
}

void ClothSkinPartPost::CompensateTurn(float angle)
{
    if (!mPiece)
        return;
    ClothSkinPart& skin = mPiece->mSkin;
    VintraMath::Mat44 R;
    const float axis[3] = {0.0f, 1.0f, 0.0f};
    VintraMath::Mat44SetRotation_UA(&R.m[0][0], angle, axis);
    // Points go into the owner's previous frame, turn there and come back, so the pivot is the
    // owner and not the world origin: a point at the owner's position stays put.
    VintraMath::Mat44 T = ClothMul(ClothMul(skin.mPrevWorldMatrixInv, R), skin.mPrevWorldMatrix);
    T.m[0][3] = T.m[1][3] = T.m[2][3] = 0.0f;
    T.m[3][3] = 1.0f;
    T = ClothPostOrtho(T);
    // The fourth lane is saved because the transform overwrites it.
    auto point = [&](VintraMath::Vec4& p) {
        const float w = p.w;
        p = ClothTransformPoint(p, T);
        p.w = w;
    };
    auto direction = [&](VintraMath::Vec4& d) {
        const float w = d.w;
        d = ClothTransformDirection(d, T);
        d.w = w;
    };
    for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
        ClothParticle& p = skin.mParticles[i];
        ClothParticleHotData& hot = skin.mParticleHot[i];
        point(hot.mPos), point(p.mPrevPosition), point(p.mSkinnedPosition), point(p.mPrevSkinnedPosition);
        point(p.mDrawPosition);
        direction(hot.mVel), direction(p.mNormal), direction(p.mSkinnedNormal);
    }
    ClothBodyCollider& collider = mPiece->mCollision;
    for (int32_t i = 0; i < collider.mShapeCount; ++i) {
        ClothBodyShape& s = collider.mShapes[i];
        if (!(s.mFlags & kShapeActive))
            continue;
        // Previous and current frames turn alike, which keeps the shape's own motion within the
        // step. The inverses are rebuilt from the cleaned matrices so that each pair still
        // matches.
        s.mPrevWorldMatrix = ClothPostOrtho(ClothMul(s.mPrevWorldMatrix, T));
        s.mPrevWorldMatrixInv = ClothInvert(s.mPrevWorldMatrix);
        s.mWorldMatrix = ClothPostOrtho(ClothMul(s.mWorldMatrix, T));
        s.mWorldMatrixInv = ClothInvert(s.mWorldMatrix);
    }
}

void ClothSkinPartPost::AppendPostTask(jov::TaskBuilder& builder)
{
    if (!mPiece || !mPiece->mFreshlySetUp)
        return;
    ClothAppendPrepProgram<ClothSkinPartPostSched>(builder, mPiece, mPiece->mSkin.mParticleCount, nullptr, 0);
}

// The skinning program leaves fixed particles at their previous skin position with a velocity
// toward the new one. A new cloth has no meaningful previous pose, so they are set down at rest,
// after that program has run.
void ClothSkinPartPostRun(ClothParticle* particles, ClothParticleHotData* hot, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (hot[i].mFlags & kClothParticleFixed) {
            hot[i].mPos = particles[i].mSkinnedPosition;
            hot[i].mVel = ClothZero();
            particles[i].mPositionCorrection = ClothZero();
        }
}

} // namespace Morvek
