// The stage objects of a cloth piece besides the skinning object: body parts,
// body collision, draw data, integration, simulation, skinning post-pass,
// self-collision and forces. Each keeps its back pointer to the piece and
// the parameter block its main program reads; the direct step fills the
// block on the main thread and the stage records its programs into the
// piece's command buffer. The stage work itself comes with each stage.
#pragma once

#include "simulation/cloth/ClothSkinPart.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <bit>
#include <cstdint>

namespace jov {
class TaskBuilder;
}

namespace Morvek {

class ClothPiece;

// What a main program copies: the step and the piece it works on.
struct alignas(128) ClothStageParams {
    float mDt = 0.0f;
    uint32_t mParticleCount = 0;
    uint8_t mSpare[120] = {};
};

// A stage's parameter block, from the task heap at 128-byte alignment.
class ClothStageBlock {
public:
    void Allocate();
    void Free();
    ClothStageParams* Params() const { return mParams; }

protected:
    ClothStageParams* mParams = nullptr;
};

class ClothBodyParts {
public:
    ClothPiece* mPiece = nullptr;
};

class ClothBodyCollider : public ClothStageBlock {
public:
    void Setup();
    void Release() { Free(); }
    void PrepareStep(float dt);
    void FillCollideParams(float dt);
    void UpdateShapes(float dt);
    void AppendTasks(jov::TaskBuilder& builder);  // ClothCollidePrepSched, ClothCollideSched

    ClothPiece* mPiece = nullptr;
};

// The tuning values the draw-position program reads and the camera's eye,
// copied by the direct step so that a script's write never meets a running task.
struct alignas(128) ClothDrawPosParams {
    uint8_t mAdjustsToCamera = 0;
    float mAdjustClothToCameraDist = 0.0f;
    float mBindingSkinningTweakValue = 0.0f;
    float mBracketBindingMinVal = 0.0f;
    float mBracketBindingMaxVal = 0.0f;
    VintraMath::Vec4 mCameraEye;
};

struct ClothParticle;
struct ClothParticleHotData;
struct ClothTriangleHotData;

// The parameter block of the normals program.
struct alignas(128) ClothNormalsParams {
    uint32_t mParticleCount = 0;
    uint32_t mTriangleCount = 0;
    ClothTriangleHotData* mTriangles = nullptr;
    ClothParticleHotData* mParticles = nullptr;
    VintraMath::Vec4* mWork = nullptr;       // where the sums go (set by the program)
    VintraMath::Vec4* mDest = nullptr;       // where the normals end up
    void* mScratch = nullptr;                // optional staging area; null: in place
    uint32_t mStatus = 0;                    // 1: the data did not fit the staging area
};

// The two programs' bodies: draw positions of every particle, and the
// particle normals from the triangles.
void ClothPrepDrawPositions(ClothParticle* particles, const ClothParticleHotData* hot, uint32_t count,
                            const ClothDrawPosParams& params);
void ClothCalcNormals(ClothNormalsParams* params);
// The vertex forms the renderer may ask for: a half float by truncation, and
// a normal packed as 11, 11 and 10 signed bits.
uint16_t ClothHalfFromFloat(float f);
uint32_t ClothPackNormal(const VintraMath::Vec4& n);

class ClothDrawData {
public:
    void Setup();
    void Release();
    void FillNormalsParams();                     // also the draw-position copies
    void HandBackNormals();                       // this frame's normals back to the particles
    void FinishFrame();                           // debug display and the renderer's enabled flag
    void PrepareRender();                         // vertices into the renderer's back buffer, swap, bounds
    void AppendTasks(jov::TaskBuilder& builder);  // ClothPrepDrawPosSched, ClothCalcNormsSched

    ClothPiece* mPiece = nullptr;
    ClothDrawPosParams* mDrawPosParams = nullptr;
    ClothNormalsParams* mNormalsParams = nullptr;
    VintraMath::Vec4* mNormals = nullptr;
    VintraMath::Vec4 mCameraEye;
    uint32_t mHandOffs = 0;
    uint8_t mPerfStatsOn = 0;                     // this piece is the one shown in the performance statistics
    int32_t mWireframeMode = 0;                   // 0 … 4
    uint8_t mShowBody = 0;
};

// A coupling block between two particles, K = w·I + u·uᵀ: the upper three
// bytes of each of u.x, u.y, u.z and w, then the indices (first in bits
// 16-30, second in bits 0-14; bit 31 marks a damping record, bit 15 the
// solver's negative flag).
struct ClothCouplingRecord {
    uint8_t mBytes[12];
    uint32_t mIndices;

    static ClothCouplingRecord Pack(const VintraMath::Vec4& u, float w, uint32_t first, uint32_t second, bool damping)
    {
        ClothCouplingRecord r;
        r.mIndices = (first & 0x7FFF) << 16 | (second & 0x7FFF) | (damping ? 0x80000000u : 0u);
        r.Store(u, w);
        return r;
    }
    void Store(const VintraMath::Vec4& u, float w)    // the indices kept
    {
        const float values[4] = {u.x, u.y, u.z, w};
        for (int k = 0; k < 4; ++k) {
            const uint32_t bits = std::bit_cast<uint32_t>(values[k]) >> 8;
            mBytes[3 * k] = uint8_t(bits);
            mBytes[3 * k + 1] = uint8_t(bits >> 8);
            mBytes[3 * k + 2] = uint8_t(bits >> 16);
        }
    }
    VintraMath::Vec4 Direction() const                // u, w in the fourth lane
    {
        return VintraMath::Vec4(Unpacked(0), Unpacked(1), Unpacked(2), Unpacked(3));
    }
    float Weight() const { return Unpacked(3); }

private:
    float Unpacked(int k) const
    {
        const uint8_t* b = mBytes + 3 * k;
        return std::bit_cast<float>(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24);
    }
};
static_assert(sizeof(ClothCouplingRecord) == 16);

// A coupling record as the solver's iterations read it: unpacked once per solve.
struct ClothUnpackedCoupling {
    float mU[3];
    float mW;
    uint32_t mRow, mColumn;
};

// The solver's parameter block.
struct alignas(128) ClothIntegrateParams {
    uint32_t mFilterMask[4];
    uint32_t mSignToggle[4];
    uint32_t mSignTest[4];
    uint32_t mSignSet[4];
    uint32_t mParticleCount;
    float mStiffnessFactor;                  // -h² / m
    float mDampingFactor;                    // -h / m
    float mTimeStep;
    float mParticleMass;
    uint32_t mSpringCount;
    uint32_t mContactCount;
    uint32_t mIterations;                    // result: 1 + the iterations run
    VintraMath::Vec4* mVelocityChanges;
    VintraMath::Vec4* mVelocities;
    VintraMath::Vec4* mForces;
    VintraMath::Vec4* mPosCorrections;
    VintraMath::Vec4* mScratch;
    VintraMath::Vec4* mFlags;
    ClothCouplingRecord* mCouplings;
    VintraMath::Vec4* mDampingDiag;
    VintraMath::Vec4* mStiffnessDiag;
    ClothUnpackedCoupling* mUnpacked;        // room for every record; null: the records are read as they stand
    uint32_t mUnpackedCapacity;
};

// One backward-Euler solve on the block's arrays (conjugate gradients, at most 23 iterations).
void ClothIntegrateSolve(ClothIntegrateParams& params);

class ClothIntegrator {
public:
    void Setup();
    void Release();
    void BeginStep();
    void PrepareStep(float dt);
    void AppendIntegrateTasks(jov::TaskBuilder& builder);  // ClothIntegratePrepSched, ClothIntegrateSched
    void AppendPostTask(jov::TaskBuilder& builder);        // ClothIntegratePostSched

    // The programs' bodies.
    void GatherInputs();
    void Integrate();
    void ApplyStep(float dt);   // also mends a piece whose state stopped being finite

    ClothPiece* mPiece = nullptr;
    VintraMath::Vec4* mStiffnessDiag = nullptr;   // per particle two Vec4 rows (xx, xy, xz, -), (yy, yz, zz, -)
    VintraMath::Vec4* mDampingDiag = nullptr;
    ClothCouplingRecord* mCouplings = nullptr;    // damping, stiffness, then the contacts of the frame
    ClothCouplingRecord* mContactEnd = nullptr;
    uint32_t mSpringCount = 0;
    uint32_t mContactCapacity = 0;
    uint32_t mContactCount = 0;
    uint32_t mParticleCount = 0;
    VintraMath::Vec4* mVelocities = nullptr;
    VintraMath::Vec4* mForces = nullptr;
    VintraMath::Vec4* mVelocityChanges = nullptr;
    VintraMath::Vec4* mPosCorrections = nullptr;
    VintraMath::Vec4* mScratch = nullptr;
    VintraMath::Vec4* mFlags = nullptr;
    ClothIntegrateParams* mParams = nullptr;
    ClothUnpackedCoupling* mUnpacked = nullptr;   // the solver's unpacked records, one per record
    uint32_t mResets = 0;                         // steps whose non-finite result was mended
};

// The simulation stage's parameter block.
struct alignas(128) ClothSimParams {
    float mExpansionSpringCoMin, mExpansionSpringCoMax, mExpansionSpringAdjCo, mNeutralExpLengthScale;
    float mCompressionSpringCoMin, mCompressionSpringCoMax, mCompressionSpringAdjCo, mNeutralCompLengthScale;
    float mDt, mDampCo, mBendingCompSpringCo, mSkinnedVertRestorationDamp, mSkinnedVertRestorationStr;
    float mRopeLength;
    uint32_t mParticleCount;
    ClothSpring* mEdgeSprings;
    uint32_t mEdgeSpringCount;
    ClothSpring* mBendSprings;
    uint32_t mBendSpringCount;
    ClothParticleHotData* mParticles;
    VintraMath::Vec4* mStiffnessDiag;
    VintraMath::Vec4* mDampingDiag;
    ClothCouplingRecord* mStiffnessCouplings;
    ClothCouplingRecord* mDampingCouplings;
    VintraMath::Vec4* mSkinnedPosition;
    VintraMath::Vec4* mPrevSkinnedPosition;
};

// The stage's bodies: springs and restoration; the rope limit.
void ClothSimRun(const ClothSimParams& params);
void ClothRopeEnforce(const ClothParticle* particles, ClothParticleHotData* hot, uint32_t count, float ropeLength);

class ClothSimStage {
public:
    void Setup();
    void Release();
    void PrepareStep(float dt);
    void ApplyExternalForces(float dt);
    void SetWind(float x, float y, float z) { mWind = VintraMath::Vec4(x, y, z, 0.0f); }
    void AppendSimTasks(jov::TaskBuilder& builder);  // ClothSimPrepSched, ClothSimSched
    void AppendRopeTask(jov::TaskBuilder& builder);  // ClothRopeEnforceSched
    void CopySkinnedPositions();                     // the preparation program's body

    ClothSimParams* mParams = nullptr;
    ClothPiece* mPiece = nullptr;
    VintraMath::Vec4* mSkinnedPosition = nullptr;
    VintraMath::Vec4* mPrevSkinnedPosition = nullptr;
    VintraMath::Vec4 mWind;
    uint8_t mPrevRootVelocityValid = 0;
    VintraMath::Vec4 mPrevRootVelocity;
    int32_t mAccelSuppressFrames = 0;
    // What the last external-forces step decided (read by tests and the debug display).
    float mLastAccelFactor = 0.0f;
    float mLastNormalSwitch = 0.0f;
    VintraMath::Vec4 mLastRootAcceleration;
};

class ClothSkinPartPost : public ClothStageBlock {
public:
    void Release() { Free(); }
    void PrepareStep(float dt);
    void AppendPostTask(jov::TaskBuilder& builder);  // ClothSkinPartPostSched

    ClothPiece* mPiece = nullptr;
};

class ClothSelfCollider : public ClothStageBlock {
public:
    void Setup();
    void Release() { Free(); }
    void PrepareStep(float dt);
    void AppendCollideTask(jov::TaskBuilder& builder);  // ClothSCollideSched
    void AppendPostTask(jov::TaskBuilder& builder);     // ClothSelfCollidePostSched

    ClothPiece* mPiece = nullptr;
};

class ClothWindState {
public:
    void Setup() {}
    void Release() { mStartedWinds = 0; }
    void StopAllWinds() { mStartedWinds = 0; }
    void TrackMotion(const VintraMath::Vec4& dt, const VintraMath::Vec4& invDt);
    void Step(float) {}

    ClothPiece* mPiece = nullptr;
    int32_t mCapeSpecialMode = 0;
    uint8_t mCapeSpecialModeOn = 0;
    uint8_t mMotionWindActive = 0;                 // a built-in motion wind blows: no inertial force
    uint8_t mAirborneNoDrag = 0;
    uint8_t mAirborneFullAccel = 0;
    uint32_t mStartedWinds = 0;
    VintraMath::Vec4 mTrackedDt;                   // the last step's dt and 1/dt, in every lane
    VintraMath::Vec4 mTrackedInvDt;
};

} // namespace Morvek
