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
#include <cstring>

class MorvekPhysicsEntity_Base;

namespace jov {
class TaskBuilder;
}

namespace Morvek {

class ClothPiece;
struct ClothParticle;
struct ClothParticleHotData;
struct ClothTriangleHotData;

class ClothBodyParts {
public:
    int32_t GetPartCount() const;
    // The part's rigid body (null without one or beyond the count); bodyId gets the bone's name CRC.
    MorvekPhysicsEntity_Base* GetPart(int32_t i, uint32_t* bodyId) const;

    ClothPiece* mPiece = nullptr;
};

// A physical behaviour drives the owner's body: the body parts are the behaviour's.
bool ClothOwnerBehaviorDriving(const ClothBodyParts& parts);

enum ClothBodyShapeKind : int32_t { kClothShapeBox = 1, kClothShapeSphere = 2, kClothShapeCapsule = 3 };

constexpr uint32_t kShapeActive = 0x1;
constexpr uint32_t kShapeBodyPart = 0x2;
constexpr uint32_t kShapeFloor = 0x8;

// One collision shape of the wearer's body, posed every stepped frame.
struct alignas(16) ClothBodyShape {
    VintraMath::Mat44 mLocalMatrix;         // relative to the bone's frame
    VintraMath::Mat44 mPrevWorldMatrix;
    VintraMath::Mat44 mPrevWorldMatrixInv;
    VintraMath::Mat44 mWorldMatrix;         // shape frame to world
    VintraMath::Mat44 mWorldMatrixInv;
    VintraMath::Vec4 mLinearVelocity;
    VintraMath::Vec4 mAngularVelocity;
    VintraMath::Vec4 mPrevLinearVelocity;
    VintraMath::Vec4 mPrevAngularVelocity;
    VintraMath::Vec4 mHalfExtents;          // box; capsule (0, half length, 0)
    VintraMath::Vec4 mRadiusVec;
    VintraMath::Vec4 mPrevBoundsMin, mBoundsMin, mPrevBoundsMax, mBoundsMax, mSweptBoundsMin, mSweptBoundsMax;
    VintraMath::Vec4 mLocalBoundsMin;
    VintraMath::Vec4 mLocalBoundsMax;
    float mRadius;
    int32_t mKind;
    uint32_t mFlags;
    uint32_t mBoneNameCrc;                  // 0 for a part of a behaviour-driven body
};

// What the Collide program reads; it writes only its own copy.
struct alignas(128) ClothCollideParams {
    VintraMath::Vec4 maxDist;
    VintraMath::Vec4 springK;
    VintraMath::Vec4 vurorOutMask;          // all lanes set or clear
    VintraMath::Vec4 toSkinnedMask;
    VintraMath::Vec4 vurorOutDir;
    VintraMath::Vec4 surfaceMotion;
    VintraMath::Vec4 supportVelocity;
    uint8_t wrongSide;
    uint8_t wrongSideSparesBound;
    float dampK;
    int32_t particleCount;
    int32_t sphereCount, sphereStart, capsuleCount, capsuleStart, boxCount, boxStart;
    int32_t useNewCollider;
    float dt;
    ClothParticleHotData* hotParticles;
    ClothBodyShape* shapes;
    VintraMath::Vec4* stiffnessBlocks;
    VintraMath::Vec4* dampingBlocks;
    VintraMath::Vec4* broadPositions;
    VintraMath::Vec4* broadMasks;
    uint32_t* pairs;
    int32_t spherePairs, capsulePairs, boxPairs;
    VintraMath::Vec4* contactPoints;
    VintraMath::Vec4* contactNormals;
    VintraMath::Vec4* contactVelocities;
    uint32_t* contactParticles;
    int32_t contactCapacity;
    int32_t contactCount;
    VintraMath::Vec4* outDirections;
};

constexpr int32_t kClothContactBatch = 127;   // contacts per batch, of the 128-entry arrays
constexpr uint32_t kClothMaxPairIndex = 65536; // particles and shapes a 16-bit pair index can name

// The Collide program's work and the ClothCollidePrepSched body.
void ClothCollideRun(const ClothCollideParams* shared);
void ClothCollidePrep(const ClothParticle* particles, const ClothParticleHotData* hot, VintraMath::Vec4* out,
                      uint32_t count);
// The two responses, on the batch in the block (the test's reference for them).
void ClothCollideResolveClassic(ClothCollideParams& p);
void ClothCollideResolveNew(ClothCollideParams& p);

class ClothBodyCollider {
public:
    ClothBodyCollider();
    void Setup();
    void Release();
    void BuildShape(ClothBodyShape& shape, MorvekPhysicsEntity_Base* body);
    void GroupShapesByKind();
    void PrepareStep(float dt);
    void CopyTuning();
    void FillCollideParams(float dt);
    void UpdateShapes(float dt);
    void UpdateFloorShape(ClothBodyShape& shape);
    void AppendTasks(jov::TaskBuilder& builder);  // ClothCollidePrepSched, ClothCollideSched
    ClothCollideParams* Params() const { return mParams; }

    ClothCollideParams* mParams = nullptr;
    int32_t mShapeCount = 0;
    ClothBodyShape* mShapes = nullptr;
    int32_t mSphereCount = 0, mSphereStart = 0, mCapsuleCount = 0, mCapsuleStart = 0, mBoxCount = 0, mBoxStart = 0;
    VintraMath::Vec4* mBroadPositions = nullptr;
    VintraMath::Vec4* mBroadMasks = nullptr;
    VintraMath::Vec4* mContactPoints = nullptr;
    VintraMath::Vec4* mContactNormals = nullptr;
    VintraMath::Vec4* mContactVelocities = nullptr;
    uint32_t* mContactParticles = nullptr;
    int32_t mContactCapacity = 0;
    uint32_t* mPairs = nullptr;
    int32_t mPairCapacity = 0;
    VintraMath::Vec4 mMaxDistVec;
    VintraMath::Vec4 mSpringVec;
    VintraMath::Vec4 mVurorOutDirWorld;
    uint8_t mFloorActive = 0;
    ClothPiece* mPiece = nullptr;
    VintraMath::Vec4 mSupportVelocity;
    uint8_t mCinematicFloorCheck = 0;
    uint8_t mFirstUpdatePending = 1;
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
    // The twelve bytes are the four 24-bit values one after another, lowest
    // byte first: written and read as one 64-bit and one 32-bit word.
    void Store(const VintraMath::Vec4& u, float w)    // the indices kept
    {
        const uint64_t b0 = std::bit_cast<uint32_t>(u.x) >> 8, b1 = std::bit_cast<uint32_t>(u.y) >> 8;
        const uint64_t b2 = std::bit_cast<uint32_t>(u.z) >> 8;
        const uint32_t b3 = std::bit_cast<uint32_t>(w) >> 8;
        const uint64_t low = b0 | b1 << 24 | b2 << 48;
        const uint32_t high = uint32_t(b2 >> 16) | b3 << 8;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(mBytes, &low, 8);
            std::memcpy(mBytes + 8, &high, 4);
        } else {
            for (int k = 0; k < 8; ++k)
                mBytes[k] = uint8_t(low >> (8 * k));
            for (int k = 0; k < 4; ++k)
                mBytes[8 + k] = uint8_t(high >> (8 * k));
        }
    }
    VintraMath::Vec4 Direction() const                // u, w in the fourth lane
    {
        uint64_t low = 0;
        uint32_t high = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&low, mBytes, 8);
            std::memcpy(&high, mBytes + 8, 4);
        } else {
            for (int k = 0; k < 8; ++k)
                low |= uint64_t(mBytes[k]) << (8 * k);
            for (int k = 0; k < 4; ++k)
                high |= uint32_t(mBytes[8 + k]) << (8 * k);
        }
        return VintraMath::Vec4(std::bit_cast<float>(uint32_t(low << 8) & 0xFFFFFF00u),
                                std::bit_cast<float>(uint32_t(low >> 16) & 0xFFFFFF00u),
                                std::bit_cast<float>(uint32_t(low >> 40 | uint64_t(high) << 24) & 0xFFFFFF00u),
                                std::bit_cast<float>(high & 0xFFFFFF00u));
    }
    float Weight() const { return Direction().w; }
};
static_assert(sizeof(ClothCouplingRecord) == 16);

// The solver's iterations read the records by row, eight rows at once, one
// lane per row (four at a time where the solve has only 128-bit lanes): a
// slot holds one entry of each of the eight rows (u, w and the other
// particle, as its byte offset in a particle array), a row's entries in
// record order, a shorter row padded with empty entries. Laid out once per solve.
constexpr uint32_t kClothRowsPerGroup = 8;
struct alignas(32) ClothCouplingSlot {
    float mU[3][kClothRowsPerGroup];
    float mW[kClothRowsPerGroup];
    uint32_t mColumnOffset[kClothRowsPerGroup];
};
static_assert(sizeof(ClothCouplingSlot) == 160);

// Eight rows of the system: their slots, diagonal blocks (xx, xy, xz, yy,
// yz, zz, lane by lane) and the mask that zeroes a constrained row.
struct alignas(32) ClothRowGroup {
    float mDiag[6][kClothRowsPerGroup];
    uint32_t mKeep[kClothRowsPerGroup];
    uint32_t mFirstSlot;
    uint32_t mSlotCount;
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
    ClothRowGroup* mRowGroups;               // one per eight particles; null: the records are read as they stand
    ClothCouplingSlot* mSlots;
    uint32_t mSlotCapacity;
    uint32_t* mRowFill;                      // per particle: its entries laid out so far
    uint32_t* mShuffle;                      // [0]: the record count the rest is for, then each record's swap partner
    uint32_t mShuffleCapacity;               // null or 0: the partners are worked out each solve
};

// One backward-Euler solve on the block's arrays (conjugate gradients, at
// most 23 iterations). The solve is built twice, with 128-bit lanes and with
// the 256-bit ones of the three-operand encoding, chosen at run time; both
// give the same bits. kPlain asks for the first wherever the solve runs.
enum class ClothSolveBuild : uint8_t { kBest, kPlain };
void ClothIntegrateSolve(ClothIntegrateParams& params, ClothSolveBuild build = ClothSolveBuild::kBest);
// What the solve first does to each spring's records: both scaled by their
// factors (the direction by the factor's square root), then the damping
// record merged into the stiffness record. Springs are taken four at a time
// and the rest one by one, with the same bits either way.
void ClothScaleAndMergeSprings(ClothCouplingRecord* stiffness, const ClothCouplingRecord* damping, uint32_t count,
                               float stiffnessFactor, float dampingFactor);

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
    ClothRowGroup* mRowGroups = nullptr;          // the solver's rows by eight, and their slots
    ClothCouplingSlot* mSlots = nullptr;
    uint32_t mSlotCapacity = 0;
    uint32_t* mRowFill = nullptr;
    uint32_t* mShuffle = nullptr;                 // the records' shuffle, kept while their count stays
    uint32_t mShuffleCapacity = 0;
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

class ClothSkinPartPost {
public:
    void Reset() { mPiece = nullptr, mFirstStep = 1; }
    void Release() {}
    void PrepareStep(float dt);
    void CompensateTurn(float angle);                // about the owner's vertical, through its previous origin
    void AppendPostTask(jov::TaskBuilder& builder);  // ClothSkinPartPostSched, in a cloth's first frame only

    float mVurorRotateFrames = 0.0f;
    ClothPiece* mPiece = nullptr;
    VintraMath::Vec4 mLastRight;
    uint8_t mFirstStep = 1;
};

// The first frame's post program: fixed particles onto their skin, at rest.
void ClothSkinPartPostRun(ClothParticle* particles, ClothParticleHotData* hot, uint32_t count);

struct ClothSweepEndpoint {
    uint32_t mKind;    // 1 the lower end of the particle's cube, 0 the upper
    uint32_t mIndex;
    int32_t mKey;
    uint32_t mSpare;
};
static_assert(sizeof(ClothSweepEndpoint) == 16);

struct ClothPairNode {
    ClothPairNode* mPrevInBucket;
    ClothPairNode* mNextInBucket;
    ClothPairNode* mPrevActive;
    ClothPairNode* mNextActive;
    uint32_t mHi;
    uint32_t mLo;
};

// The self-collision program's block; the program works on a copy and writes it back.
struct alignas(128) ClothSelfCollideParams {
    VintraMath::Vec4 mRadiusSq;
    VintraMath::Vec4 mRadius;
    VintraMath::Vec4 mStrength;
    VintraMath::Vec4 mReflectMask;
    uint32_t mParticleCount;
    ClothParticleHotData* mParticles;
    ClothSweepEndpoint* mLists[3];
    uint32_t mParticipantCount;
    uint8_t* mPairStates;
    ClothPairNode* mBuckets;
    ClothPairNode* mNodePool;
    uint32_t mBucketCount;
    uint32_t mFreeNodeCount;
    ClothPairNode* mNextFreeNode;
    ClothCouplingRecord* mContactStart;
    VintraMath::Vec4* mStiffnessDiag;
    ClothCouplingRecord* mContactCursor;
    uint32_t mContactCapacity;
    uint32_t mContactCount;
    ClothPairNode* mAnchor;               // the active-list anchor in use
    ClothPairNode mAnchorCopy;
    VintraMath::Vec4* mReferencePositions;
    ClothPairNode* mActivePairsHome;
};

// The program bodies: sweep, pairs and repulsion on the block; the pair response alone.
void ClothSelfCollideMain(ClothSelfCollideParams* shared);
void ClothSelfCollidePair(ClothSelfCollideParams& p, uint32_t a, uint32_t b);
// The state of pair (i, j) in the table: bits 0-2 overlap on x, y, z; bit 3 excluded.
uint32_t ClothPairState(const uint8_t* table, uint32_t i, uint32_t j);

class ClothSelfCollider {
public:
    void Setup();
    void Release();
    void PrepareStep(float dt);
    void ComputeReferencePositions();
    void AppendCollideTask(jov::TaskBuilder& builder);  // ClothSCollideSched
    void AppendPostTask(jov::TaskBuilder& builder);     // ClothSelfCollidePostSched
    void TakeBack();                                    // the post program's body
    ClothSelfCollideParams* Params() const { return mParams; }

    ClothSelfCollideParams* mParams = nullptr;
    ClothPiece* mPiece = nullptr;
    ClothSweepEndpoint* mEndpoints[3] = {nullptr, nullptr, nullptr};
    int32_t mEndpointCapacity = 0;
    int32_t mParticipantCount = 0;
    uint8_t* mPairStates = nullptr;
    int32_t mPairStatesSize = 0;
    ClothPairNode* mBuckets = nullptr;
    ClothPairNode* mNodePool = nullptr;
    uint32_t mBucketCount = 0;
    int32_t mNodeCapacity = 0;
    int32_t mFreeNodeCount = 0;
    ClothPairNode* mNextFreeNode = nullptr;
    ClothPairNode mActivePairs{};
    VintraMath::Vec4* mReferencePositions = nullptr;
};

// What a wind record does: its shape, and whether it pushes as a force or
// as a wind speed acting through the particle normals (the shape plus 4).
enum ClothWindKind : uint32_t {
    kWindDirectional = 0,
    kWindRadial = 1,
    kWindCylinder = 2,
    kWindVortex = 3,
    kWindDirectionalNormals = 4,
    kWindRadialNormals = 5,
    kWindCylinderNormals = 6,
    kWindVortexNormals = 7,
};

constexpr uint32_t kWindDisabled = 0x1;      // a built-in wind that is off this frame
constexpr int kClothWindPoolSize = 8;        // started winds a cloth holds at once

// One wind field. Started winds live in the cloth's pool, doubly linked into
// the started or the free list; the cape's built-in winds stand alone.
struct alignas(16) ClothWindRecord {
    VintraMath::Vec4 mPoint;           // radial: the centre; cylinder and vortex: a point on the axis
    VintraMath::Vec4 mAxis;            // directional: the direction; cylinder and vortex: the axis
    float mBaseRadius;                 // where the magnitude is the intensity; below 1e-5 no falloff
    float mSlope;                      // magnitude change, in intensities, per base radius
    float mIntensity;
    float mSpare;
    ClothWindRecord* mNext;
    ClothWindRecord** mPrevLink;       // the link that points here
    uint32_t mFlags;                   // kWindDisabled
    uint32_t mKind;                    // ClothWindKind
};

// The cloth's external forces besides gravity and drag: the started winds,
// the cape correction's motion-driven forces and built-in winds, and the
// motion of spine, hips frame and particle cloud that they read.
class ClothWindState {
public:
    ClothWindState();
    ~ClothWindState() = default;
    ClothWindState(const ClothWindState&) = delete;
    ClothWindState& operator=(const ClothWindState&) = delete;

    void Setup();                      // the pool of records, all free; built-in winds off
    void Release();                    // the pool freed
    void Step(float dt);               // cape correction, then every started wind, newest first
    void TrackMotion(const VintraMath::Vec4& dt, const VintraMath::Vec4& invDt);

    // Started winds; points and directions in the owner's model space.
    void StartDirectionalWind(const VintraMath::Vec4& direction, float intensity, bool useNormals);
    void StartRadialWind(const VintraMath::Vec4& centre, float intensity, float baseRadius, float slope, bool useNormals);
    void StartCylinderWind(const VintraMath::Vec4& point, const VintraMath::Vec4& axis, float intensity, float baseRadius,
                           float slope, bool useNormals);
    void StartVortexWind(const VintraMath::Vec4& point, const VintraMath::Vec4& axis, float intensity, float baseRadius,
                         float slope, bool useNormals);
    void StopAllWinds();
    ClothWindRecord* AcquireWindRecord();    // the oldest started wind goes when the pool is full
    // Adds the record's forces to every particle; frame maps its point and axis to the world.
    void EvaluateWind(const ClothWindRecord& record, const VintraMath::Mat44& frame, const VintraMath::Vec4& scale);
    int ActiveWindCount() const;

    // The cape correction and its parts.
    void CapeCorrection(float dt);
    void TurnResponse(const VintraMath::Vec4& dt, const VintraMath::Vec4& idt, const VintraMath::Vec4& s);
    void WeaponPush();
    void PrepareMotionWinds(const VintraMath::Vec4& dt, const VintraMath::Vec4& idt, bool overrideMode);
    void PrepareHangWinds(const VintraMath::Vec4& dt, const VintraMath::Vec4& idt);

    ClothPiece* mPiece = nullptr;
    uint8_t mCapeCorrectionMode = 1;
    uint8_t mIgnoreBlockingMode = 0;
    uint8_t mRootMovingFast = 0;                   // the cloth's root moves fast: no force-out
    uint8_t mAirborneSelfCollide = 0;              // the strong self-collision while airborne
    uint8_t mCapeSpecialModeOn = 0;
    int32_t mCapeSpecialMode = 0;                  // 0 off; cape variants 1, 2, 3
    uint8_t mMotionWindActive = 0;                 // a built-in motion wind blows: no inertial force
    uint8_t mAirborneNoDrag = 0;
    uint8_t mAirborneFullAccel = 0;
    uint8_t mSkipBodyCollision = 0;                // no Collide program this frame
    VintraMath::Vec4 mSpineLinearVelocity;
    VintraMath::Vec4 mSpineAngularVelocity;
    VintraMath::Mat44 mSpineWorldMatrix;           // the spine bone in the world
    VintraMath::Mat44 mSpineWorldMatrixInv;
    ClothWindRecord* mActiveWinds = nullptr;       // newest first
    ClothWindRecord* mWindPool = nullptr;
    ClothWindRecord* mFreeWinds = nullptr;
    ClothWindRecord mAccelWind{};
    ClothWindRecord mLiftWind{};
    ClothWindRecord mAirborneWind{};
    ClothWindRecord mSwingVortex{};
    ClothWindRecord mBlockingWind{};
    VintraMath::Vec4 mFixedCentroidLocal;
    float mHangAngles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mPrevHangAngles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::Vec4 mCentroid, mCentroidLocal, mCentroidVelocity, mCentroidVelocityLocal;
    VintraMath::Vec4 mCentroidAccel, mCentroidAccelLocal;
    VintraMath::Vec4 mFrameAngularVelocity, mFrameAngularAccel;
    VintraMath::Vec4 mPrevCentroid, mPrevCentroidLocal, mPrevCentroidVelocity, mPrevCentroidVelocityLocal;
    VintraMath::Vec4 mPrevFrameAngularVelocity;
    VintraMath::Mat44 mPrevSpineWorldMatrix, mPrevSpineWorldMatrixInv;
    VintraMath::Vec4 mPrevSpineLinearVelocity, mPrevSpineAngularVelocity;
    uint8_t mSuppressSwingVortex = 0;
    uint8_t mSuppressAccelWinds = 0;
    int32_t mSettleFrames = 0;                     // frames left of the settling after a pose jump
};

} // namespace Morvek
