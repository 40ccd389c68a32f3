// The simulation stage of a cloth piece: adaptive edge springs with damping,
// compression-only bend springs and the pull of restorable particles toward
// their skin, with the stiffness and damping blocks the implicit step solves
// with; the rope limit after the step; and, on the main thread, gravity,
// drag with the script wind and the force that follows the root's acceleration.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "engine/entity/Ren.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothSimCategory = 3;
constexpr float kClothSimEpsilon = 1.1920929e-07f;   // 2^-23
// Speed of the supporting body above which ApplyExternalForces treats the owner as carried along
// fast.
constexpr float kClothFastSupport = 3.0f;

// Returns zero-filled memory and runs no constructors, so T must be valid as all zero bytes. A
// count of 0 still allocates one element, which keeps the pointer non-null.
template <class T>
T* ClothSimArray(uint32_t count)
{
    void* block = jov_alloc(128, sizeof(T) * (count ? count : 1), kClothSimCategory, "", "", 0);
    std::memset(block, 0, sizeof(T) * (count ? count : 1));
    return static_cast<T*>(block);
}

void ClothSimFree(void* block)
{
    if (block)
        jov_free(block);
}

// If lo is above hi, the result is hi.
float ClothClamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// q times its approximate reciprocal square root; 0 for q = 0.
float ClothApproxSqrt(float q) { return q > 0.0f ? q * ClothRsqrtEstimate(q) : 0.0f; }

// The terms s·(n·nᵀ) + d·I of a diagonal block, in the rows' order (xx, xy, xz), (yy, yz, zz).
struct ClothBlockTerms {
    // The block is symmetric, so six entries describe it. With n = (0, 1, 0), s = -80 and d = -20,
    // yy is -100, xx and zz are -20, and the rest are 0.
    ClothBlockTerms(const ClothVec& n, float s, float d)
        : r0(s * n.x * n.x + d, s * n.x * n.y, s * n.x * n.z, 0.0f), r1(s * n.y * n.y + d, s * n.y * n.z, s * n.z * n.z + d, 0.0f)
    {
    }
    ClothVec r0, r1;
};

// Diagonal block rows (xx, xy, xz, -), (yy, yz, zz, -): block += the terms; the fourth lanes kept.
inline void ClothAddBlock(VintraMath::Vec4* blocks, uint32_t particle, const ClothBlockTerms& terms)
{
    // Each particle owns two consecutive rows: particle 3 uses rows 6 and 7.
    ClothVec& r0 = blocks[2 * particle];
    ClothVec& r1 = blocks[2 * particle + 1];
    r0 = ClothVec(r0.x + terms.r0.x, r0.y + terms.r0.y, r0.z + terms.r0.z, r0.w);
    r1 = ClothVec(r1.x + terms.r1.x, r1.y + terms.r1.y, r1.z + terms.r1.z, r1.w);
}

inline void ClothAddBlock(VintraMath::Vec4* blocks, uint32_t particle, const ClothVec& n, float s, float d)
{
    ClothAddBlock(blocks, particle, ClothBlockTerms(n, s, d));
}

// One of the three flags is enough. The restoring pull and the rope limit share this test, so both
// act on the same particles.
bool ClothRestorable(uint32_t flags)
{
    return (flags & (kClothParticleFixed | kClothParticleOrphan | kClothParticleBound)) != 0;
}

} // namespace

namespace {

// The springs' pass, inlined into the two builds of it below.
__attribute__((always_inline)) inline void ClothSimRunBody(const ClothSimParams& shared)
{
    // Working from a local copy tells the compiler that writes through the particle and block
    // pointers cannot change the parameters, so they need not be reloaded inside the loops.
    const ClothSimParams p = shared;
    ClothParticleHotData* x = p.mParticles;
    for (uint32_t e = 0; e < p.mEdgeSpringCount; ++e) {
        ClothSpring& spring = p.mEdgeSprings[e];
        const uint32_t a = spring.mFirst, b = spring.mSecond;
        const ClothVec d = ClothSub(x[b].mPos, x[a].mPos);
        const float length = ClothApproxSqrt(ClothDot3(d, d));
        const float ratio = length * spring.mInvRestLength;
        // The stiffness grows while the spring is longer than its neutral ratio and falls while it
        // is shorter. From 50, with dt 0.02, rate 1000, ratio 1.1 and neutral 1.0, it becomes 50 +
        // 0.02 * 1000 * 0.1 = 52, then is clamped.
        float kE = ClothClamp(spring.mExpansionCo + p.mDt * p.mExpansionSpringAdjCo * (ratio - p.mNeutralExpLengthScale),
                              p.mExpansionSpringCoMin, p.mExpansionSpringCoMax);
        // The sign is reversed here: a ratio below the neutral one, meaning a squeezed spring,
        // raises the compression stiffness.
        const float kC =
            ClothClamp(spring.mCompressionCo - p.mDt * p.mCompressionSpringAdjCo * (ratio - p.mNeutralCompLengthScale),
                       p.mCompressionSpringCoMin, p.mCompressionSpringCoMax);
        // A spring touching a bound particle skips the adaptation and takes the full expansion
        // stiffness at once.
        if ((x[a].mFlags | x[b].mFlags) & kClothParticleBound)
            kE = p.mExpansionSpringCoMax;
        // Both coefficients are written back because the next run adapts from them; the springs
        // are state as well as input.
        spring.mExpansionCo = kE;
        spring.mCompressionCo = kC;
        // The floor keeps the reciprocal finite when the two ends coincide; d is then zero, so n
        // and the force are zero too.
        const float lc = std::max(length, 0.0001f);
        const float inverse = ClothRcpEstimate(lc);
        const ClothVec n = ClothScale(d, inverse);
        const bool stretched = spring.mRestLength < lc;
        const float k = stretched ? kE : kC;
        // t is the stiffness across the spring, which exists only under tension. With rest length
        // 1, length 1.25 and kE 100, t is (1 - 0.8) * 100 = 20, k - t is 80 and the force is 100 *
        // 0.25 = 25. A compressed spring gets t = 0, so k - t never turns negative there.
        const float t = stretched ? (1.0f - spring.mRestLength * inverse) * kE : 0.0f;
        const ClothVec f = ClothScale(n, k * (lc - spring.mRestLength));
        // The terms are negative because they are derivatives of a restoring force: -k along the
        // spring and -t across it. Both ends receive the same block.
        const ClothBlockTerms stiffness(n, -(k - t), -t);
        ClothAddBlock(p.mStiffnessDiag, a, stiffness);
        ClothAddBlock(p.mStiffnessDiag, b, stiffness);
        // The direction is scaled by the square root of k - t, so its outer product with itself
        // gives back (k - t) times n·nᵀ. The record is overwritten on each run, while the diagonal
        // blocks accumulate.
        p.mStiffnessCouplings[e] = ClothCouplingRecord::Pack(ClothScale(n, ClothApproxSqrt(k - t)), t, a, b, false);
        // Only the relative velocity along the spring is damped. When b moves away from a, the
        // force pulls a after b and b back by the same amount.
        const ClothVec fd = ClothScale(n, p.mDampCo * ClothDot3(n, ClothSub(x[b].mVel, x[a].mVel)));
        x[a].mVuror = ClothAdd(ClothAdd(x[a].mVuror, f), fd);
        x[b].mVuror = ClothSub(ClothSub(x[b].mVuror, f), fd);
        const ClothBlockTerms damping(n, -p.mDampCo, 0.0f);
        ClothAddBlock(p.mDampingDiag, a, damping);
        ClothAddBlock(p.mDampingDiag, b, damping);
        p.mDampingCouplings[e] = ClothCouplingRecord::Pack(ClothScale(n, ClothApproxSqrt(p.mDampCo)), 0.0f, a, b, true);
    }
    for (uint32_t e = 0; e < p.mBendSpringCount; ++e) {
        const ClothSpring& spring = p.mBendSprings[e];
        const uint32_t a = spring.mFirst, b = spring.mSecond;
        const ClothVec d = ClothSub(x[b].mPos, x[a].mPos);
        const float q = ClothDot3(d, d);
        // Two particles on one spot give no direction, and no force.
        if (!(q < spring.mRestLengthSq) || !(q > 0.0f))
            continue;
        const float rho = ClothRsqrtEstimate(q);
        const float length = ClothRcpEstimate(rho);
        // length - rest is negative here, so a is pushed away from b. This force adds nothing to
        // the stiffness or damping blocks.
        const ClothVec f = ClothScale(d, p.mBendingCompSpringCo * (length - spring.mRestLength) * rho);
        x[a].mVuror = ClothAdd(x[a].mVuror, f);
        x[b].mVuror = ClothSub(x[b].mVuror, f);
    }
    const float invDt = ClothRcpEstimate(p.mDt);
    for (uint32_t i = 0; i < p.mParticleCount; ++i) {
        ClothParticleHotData& hot = x[i];
        if (!ClothRestorable(hot.mFlags))
            continue;
        // The pull aims at the previous skinned position; the motion from there to the current one
        // enters below as the target's velocity.
        const ClothVec e = ClothSub(p.mPrevSkinnedPosition[i], hot.mPos);
        const float eSq = ClothDot3(e, e);
        // Near zero distance the direction is undefined, so the up axis stands in and the damping
        // still has an axis to act on. Both sides of the test are squared, hence the squared
        // epsilon.
        const ClothVec dir = eSq < kClothSimEpsilon * kClothSimEpsilon ? ClothVec(0.0f, 1.0f, 0.0f, 0.0f)
                                                                       : ClothScale(e, ClothRsqrtEstimate(eSq));
        const float pull = p.mSkinnedVertRestorationStr * hot.mRestorationWeight;
        hot.mVuror = ClothAdd(hot.mVuror, ClothScale(e, pull));
        // With s = 0 the direction drops out and the block is -pull on all three axes, matching a
        // force linear in e.
        ClothAddBlock(p.mStiffnessDiag, i, dir, 0.0f, -pull);
        const ClothVec target = ClothScale(ClothSub(p.mSkinnedPosition[i], p.mPrevSkinnedPosition[i]), invDt);
        hot.mVuror = ClothAdd(hot.mVuror,
                              ClothScale(dir, p.mSkinnedVertRestorationDamp * ClothDot3(dir, ClothSub(target, hot.mVel))));
        ClothAddBlock(p.mDampingDiag, i, dir, 0.0f, -p.mSkinnedVertRestorationDamp);
    }
}

// The same pass in the three-operand encoding of the same instructions (no
// fused multiply-adds, so the same bits): the scalar estimates and
// conversions no longer wait on the registers they write.
__attribute__((target("avx"))) void ClothSimRunVex(const ClothSimParams& p) { ClothSimRunBody(p); }

} // namespace

void ClothSimRun(const ClothSimParams& p)
{
    // The processor is asked once, on the first call. The check must come before the AVX build is
    // entered, since its instructions fault on a processor without them.
    static const bool vex = __builtin_cpu_supports("avx");
    if (vex)
        ClothSimRunVex(p);
    else
        ClothSimRunBody(p);
}

void ClothRopeEnforce(const ClothParticle* particles, ClothParticleHotData* hot, uint32_t count, float ropeLength)
{
    for (uint32_t i = 0; i < count; ++i) {
        ClothParticleHotData& h = hot[i];
        if (!ClothRestorable(h.mFlags))
            continue;
        const ClothVec d = ClothSub(particles[i].mSkinnedPosition, h.mPos);
        const float q = ClothDot3(d, d);
        // This also keeps the division below away from zero: a particle exactly on its skin leaves
        // here even with a rope length of 0.
        if (q <= ropeLength * ropeLength)
            continue;
        const float distance = std::sqrt(q);
        // With rope length 2 and distance 5, move is 0.6: the particle travels 3 toward its skin
        // and ends 2 away. Only the position changes; the velocity is left as it was.
        const float move = (distance - ropeLength) / distance;
        h.mPos.x += d.x * move;
        h.mPos.y += d.y * move;
        h.mPos.z += d.z * move;
    }
}

// Existing buffers are kept and not resized, so a change of particle count needs Release first.
void ClothSimStage::Setup()
{
    const uint32_t n = mPiece ? mPiece->mSkin.mParticleCount : 0;
    if (!mParams)
        mParams = new (jov_alloc(128, sizeof(ClothSimParams), kClothSimCategory, "", "", 0)) ClothSimParams();
    if (!mSkinnedPosition)
        mSkinnedPosition = ClothSimArray<VintraMath::Vec4>(n);
    if (!mPrevSkinnedPosition)
        mPrevSkinnedPosition = ClothSimArray<VintraMath::Vec4>(n);
}

// Clearing the pointers makes a second Release harmless and lets Setup allocate again.
void ClothSimStage::Release()
{
    ClothSimFree(mParams);
    ClothSimFree(mSkinnedPosition);
    ClothSimFree(mPrevSkinnedPosition);
    mParams = nullptr;
    mSkinnedPosition = mPrevSkinnedPosition = nullptr;
}

// Refreshes the block read by the spring and rope programs. Arrays are passed by pointer, so
// CopySkinnedPositions may fill the skinned buffers before or after this call, but Setup must come
// first.
void ClothSimStage::PrepareStep(float dt)
{
    if (!mParams || !mPiece)
        return;
    const ClothSkinPart& s = mPiece->mSkin;
    const ClothIntegrator& integration = mPiece->mIntegration;
    ClothSimParams& p = *mParams;
    p.mExpansionSpringCoMin = s.mExpansionSpringCoMin;
    p.mExpansionSpringCoMax = s.mExpansionSpringCoMax;
    p.mExpansionSpringAdjCo = s.mExpansionSpringAdjCo;
    p.mNeutralExpLengthScale = s.mNeutralExpLengthScale;
    p.mCompressionSpringCoMin = s.mCompressionSpringCoMin;
    p.mCompressionSpringCoMax = s.mCompressionSpringCoMax;
    p.mCompressionSpringAdjCo = s.mCompressionSpringAdjCo;
    p.mNeutralCompLengthScale = s.mNeutralCompLengthScale;
    p.mDt = dt;
    p.mDampCo = s.mDampCo;
    p.mBendingCompSpringCo = s.mBendingCompSpringCo;
    p.mSkinnedVertRestorationDamp = s.mSkinnedVertRestorationDamp;
    p.mSkinnedVertRestorationStr = s.mSkinnedVertRestorationStr;
    p.mRopeLength = s.mSkinnedVertRestorationRopeLen;
    p.mParticleCount = s.mParticleCount;
    p.mEdgeSprings = s.mStretchSprings;
    p.mEdgeSpringCount = s.mStretchSpringCount;
    p.mBendSprings = s.mBendSprings;
    p.mBendSpringCount = s.mBendSpringCount;
    p.mParticles = s.mParticleHot;
    p.mStiffnessDiag = integration.mStiffnessDiag;
    p.mDampingDiag = integration.mDampingDiag;
    p.mDampingCouplings = integration.mCouplings;
    // One array holds both sets: damping records first, stiffness records from mSpringCount on.
    // The test avoids offsetting a null pointer.
    p.mStiffnessCouplings = integration.mCouplings ? integration.mCouplings + integration.mSpringCount : nullptr;
    p.mSkinnedPosition = mSkinnedPosition;
    p.mPrevSkinnedPosition = mPrevSkinnedPosition;
}

// Gathers the two positions from the particle records into the flat arrays the spring pass reads.
// It checks no pointers, so it needs a piece and a completed Setup.
void ClothSimStage::CopySkinnedPositions()
{
    const ClothSkinPart& s = mPiece->mSkin;
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        mSkinnedPosition[i] = s.mParticles[i].mSkinnedPosition;
        mPrevSkinnedPosition[i] = s.mParticles[i].mPrevSkinnedPosition;
    }
}

void ClothSimStage::ApplyExternalForces(float dt)
{
    if (!mPiece)
        return;
    ClothSkinPart& s = mPiece->mSkin;
    const ClothWindState& wind = mPiece->mForces;
    // a scales how strongly the cloth follows the root's acceleration. The tests below run in
    // order of priority: a later zero overrides the 1 set for an airborne or fast-carried owner.
    float a = wind.mAirborneFullAccel ? 1.0f : s.mAccelMultiplier;

    ClothVec support = ClothZero();
    const Ren* ren = mPiece->mOwner ? RenGetRecord(mPiece->mOwner) : nullptr;
    if (const PhysicsComp* physics = ren ? ren->physics : nullptr) {
        MorvekPhysicsEntity_Base* entity = nullptr;
        if (physics->IsSupported(nullptr, nullptr, &entity, nullptr) && entity)
            if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity)) {
                const ClothVec v = body->GetLinearVelocity();
                support = ClothVec(v.x, v.y, v.z, 0.0f);
            }
    }
    const float speedSq = ClothDot3(support, support);
    // speedSq times its reciprocal square root is the speed; the first test keeps zero out of the
    // root.
    const bool fast = speedSq > 0.0f && speedSq * ClothRsqrt(speedSq) > kClothFastSupport;
    if (fast && s.mCapeSpecialMode != 1)
        a = 1.0f;
    if (s.mPoseJumped)
        mAccelSuppressFrames = 3;
    // The counter drops in the same call that sets it, so a pose jump silences this call and the
    // next two.
    if (mAccelSuppressFrames > 0) {
        --mAccelSuppressFrames;
        a = 0.0f;
    }
    if (wind.mMotionWindActive)
        a = 0.0f;
    const bool allowed = !s.mTeleported && !s.mPoseJumped;
    if (!allowed)
        a = 0.0f;

    // mGravity is signed: a negative value pulls down the y axis.
    const ClothVec gravity(0.0f, s.mParticleMass * s.mGravity, 0.0f, 0.0f);
    // On the first call the previous velocity is set to the current one, so the acceleration
    // starts at zero instead of jumping.
    if (!mPrevRootVelocityValid) {
        mPrevRootVelocity = s.mRootVelocity;
        mPrevRootVelocityValid = 1;
    }
    const ClothVec acceleration = ClothScale(ClothSub(s.mRootVelocity, mPrevRootVelocity), ClothRcpEstimate(dt));
    // Updated even while a is 0, so that no stored-up velocity change hits the cloth when the
    // suppression ends.
    mPrevRootVelocity = s.mRootVelocity;
    const ClothVec inertial = ClothScale(acceleration, a * s.mParticleMass);
    // m switches the whole drag term, script wind included; gravity is applied regardless.
    const float m = allowed && !wind.mAirborneNoDrag && !fast ? 1.0f : 0.0f;
    mLastAccelFactor = a;
    mLastNormalSwitch = m;
    mLastRootAcceleration = acceleration;

    // The drag acts on the cloth's velocity through the air: the script's
    // wind is the air's own velocity, so it pushes the cloth along itself.
    const ClothVec scriptWind = ClothScale(mWind, s.mClothWindEffect);
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        ClothParticleHotData& hot = s.mParticleHot[i];
        const ClothVec& normal = s.mParticles[i].mNormal;
        const ClothVec r = ClothSub(ClothScale(hot.mVel, s.mClothDensity), scriptWind);
        // Only the part along the normal counts, so air moving edge-on does nothing. With normal
        // z, velocity 2 along z, density 0.5 and scaled wind 3, r is 1 - 3 = -2 and the cloth is
        // pushed by +2 along z.
        const ClothVec drag = ClothScale(normal, m * ClothDot3(normal, r));
        hot.mVuror = ClothAdd(ClothSub(ClothAdd(hot.mVuror, gravity), drag), inertial);
    }
}

void ClothSimStage::AppendSimTasks(jov::TaskBuilder& builder)
{
    const uint32_t n = mPiece->mSkin.mParticleCount;
    ClothAppendPrepProgram<ClothSimPrepSched>(builder, mPiece, n, nullptr, 0);
    ClothAppendMainProgram<ClothSimSched>(builder, mPiece, mParams, sizeof(ClothSimParams), &mPiece->mStageCounters[2]);
}

// Uses the same parameter block as the spring program, since PrepareStep stores the rope length
// there, but passes no stage counter.
void ClothSimStage::AppendRopeTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothRopeEnforceSched>(builder, mPiece, mParams, sizeof(ClothSimParams), nullptr);
}

} // namespace Morvek
