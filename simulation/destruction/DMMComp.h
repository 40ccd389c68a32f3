// Morvek::DMMComp: the destructible component of an entity, bound to one kit
// object of the destruction manager's scene whose user data points back to
// it. The entity record holds it in its destructible slot. The manager
// creates it (breakable, object proxy, character proxy or static proxy, by
// the bits of mFlags) and builds and sets up its kit object; the destructor
// gives everything back.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "JovTech/Core/LibJOV/math/BoundingBox.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Pixelux {
class Object;
}

namespace Morvek {

struct CollisionDamageParams;
struct ModelDMMData;
class DisplayComp;
class PhysicsComp;
class AnimationComp;

// mFlags bits.
constexpr uint32_t kDMMActivated = 0x1;
constexpr uint32_t kDMMDisabled = 0x2;
constexpr uint32_t kDMMHandedOver = 0x4;            // its kit object went to a newer component
constexpr uint32_t kDMMNaN = 0x8;
constexpr uint32_t kDMMGroup2 = 0x10;
constexpr uint32_t kDMMReactsToGrip = 0x20;         // proxy kind (object, character, static or group 1)
constexpr uint32_t kDMMCharacterProxy = 0x40;
constexpr uint32_t kDMMStaticProxy = 0x80;
constexpr uint32_t kDMMSectorBound = 0x200;
constexpr uint32_t kDMMFullRefresh = 0x400;
constexpr uint32_t kDMMWokenAtSetUp = 0x1000;
constexpr uint32_t kDMMHeld = 0x8000;               // thawed by a grip
constexpr uint32_t kDMMFullStrain = 0x20000;
constexpr uint32_t kDMMHeldWhenGripped = 0x100000;  // enters and leaves the held mode with a grip
constexpr uint32_t kDMMFirstPuppetDrive = 0x400000;
constexpr uint32_t kDMMRemovedFromWorld = 0x800000;
constexpr uint32_t kDMMPostSetUp = 0x2000000;
constexpr uint32_t kDMMGrippablePieces = 0x4000000;
constexpr uint32_t kDMMRestBlend = 0x10000000;
constexpr uint32_t kDMMOwnsCollisionDamage = 0x20000000;
constexpr uint32_t kDMMDisabledUntilCharged = 0x80000000;
// mFlags2 bits.
constexpr uint32_t kDMM2DisabledUntilImpact = 0x1;
constexpr uint32_t kDMM2PhysicalBones = 0x2;
constexpr uint32_t kDMM2ScriptActivated = 0x20;
constexpr uint32_t kDMM2FreshGroupOnPush = 0x40;
constexpr uint32_t kDMM2DebrisTetProxies = 0x200;
constexpr uint32_t kDMMInSpatialIndex = kDMMActivated;  // an activated object's nodes are in the spatial index
constexpr uint32_t kDMMNodeAnchored = 0x20;             // kit node state

class DMMComp {
public:
    explicit DMMComp(RenID owner);  // reads its switches from the entity; binds itself to the entity record
    virtual ~DMMComp();
    DMMComp(const DMMComp&) = delete;
    DMMComp& operator=(const DMMComp&) = delete;

    void ReleaseResources();        // everything the component holds, in the destructor's order

    // The set-up once the kit object exists.
    void SetUp(bool loading);
    int Configure(bool loading);
    bool ReadObjectData();          // true when the kit object has tets and nodes
    void ComputeMassScale();
    void LinkOverlappingComps();
    void SetCollisionGroup(int group);
    void SetDisabled(bool disabled);
    void BindSiblingComps();
    void ResetSortNodes();
    void RefreshSortKeys();
    void RemoveFromSpatialIndex();  // nothing unless it is in; the caller clears the in-index flag

    // Filled by the step and the proxies.
    virtual void EnterHeld() { mFlags |= kDMMHeld; }    // sets the held flag and tells the simulation
    virtual void LeaveHeld() { mFlags &= ~kDMMHeld; }   // clears it and tells the simulation
    virtual void Reset() {}                             // back in its rest state
    virtual void SetActiveTime(float seconds) { mActiveTime = seconds; }   // simulated for that long from now
    virtual void ApplyProxyAcceleration(const VintraMath::Vec4& acceleration) { (void)acceleration; }
    virtual void ApplyProxyVuror(const VintraMath::Vec4& force) { (void)force; }

    bool IsHeld() const { return (mFlags & kDMMHeld) != 0; }
    bool HasFlags(uint32_t mask) const { return (mFlags & mask) != 0; }
    bool IsProxyKind() const { return HasFlags(kDMMReactsToGrip); }
    bool InSpatialIndex() const { return HasFlags(kDMMInSpatialIndex); }

    Ren* mRen = nullptr;
    RenID mRenID = kNoRen;
    ModelDMMData* mMeshData = nullptr;   // shared by the objects built from one display asset
    uint32_t mCollisionMask = 0;
    VintraMath::Vec4 mScale{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::Mat44 mProxyBodyFrame;
    VintraMath::BoundingBox mStaticBox;
    VintraMath::BoundingBox mWorldBox;
    uint32_t mFlags = 0;
    uint32_t mFlags2 = 0;
    DMMAxisSortNode mSortNodes[2];       // minimum, maximum
    PhysicsComp* mPhysicsComp = nullptr;
    DisplayComp* mDisplayComp = nullptr;
    AnimationComp* mAnimationComp = nullptr;
    float mMassScale = 1.0f;
    Pixelux::Object* mObject = nullptr;
    uint32_t mActivationSize = 0;
    uint32_t mTetCount = 0;
    uint32_t mMovingTetCount = 0;
    uint32_t mNodeCountSeen = 0;
    uint32_t mNodeCount = 0;
    uint32_t mMaxNodes = 0;
    uint8_t* mAnchoredNodes = nullptr;   // one bit per node up to mMaxNodes
    float* mRestPositions = nullptr;     // 3 floats per node, in the entity's frame
    VintraMath::BoundingBox mInitialBox;
    DMMComp* mSelf = this;
    std::vector<DMMComp*> mLinkedComps;
    std::vector<RenID> mRenIDs;          // affectors driving its nodes
    void** mTetUserDataList = nullptr;
    uint32_t mTetUserDataCount = 0;
    void* mRenderMaterial = nullptr;     // catalog item of the render material attribute
    void* mRenderMaterialWired = nullptr;
    int32_t mLastCollisionFrame = 0;
    // How hard the object's impacts hurt; null for the defaults of its kind.
    const CollisionDamageParams* mCollisionDamage = nullptr;
    float mActiveTime = 0.0f;
    int32_t mAudioMaterial = 0;
    int32_t mSubMeshMode = 0;
    int32_t mSubMeshA = 1;
    int32_t mSubMeshB = -1;
    int32_t mFilterRefreshFrames = 0;
    int32_t mTakeoverFrames = 0;
    float mRestBlendTime = 0.0f;
    float mRestBlendFactor = 0.0f;
    float mKitMass = 0.0f;
    std::vector<int> mHitTets;
    int32_t mLastPushId = -1;
    float mFadeTime = 1.0f;
    float mBreakThreshold = -1.0f;
    float mTargetTime = -1.0f;
    float mFadeTimer = -1.0f;
    float mStrainDisplayMin = 0.0f;
    float mStrainDisplayMax = 1.0f;
    int32_t mPeakStrainTet = -1;
    float mPeakStrain = 0.0f;
    int32_t mProxyKind = 0;
    int32_t mSoundNodeCount = 0;
    float mSoundPeakStrain = 0.0f;
    int32_t mCollisionGroup = 0;
};

template <>
struct SortedCompOwner<DMMComp> {
    static RenID Get(const DMMComp* comp) { return comp->mRenID; }
};

// The entity's destructible object; null for a stale handle or an entity without one.
DMMComp* GetDMMComp(RenID ren);
// Puts the object in the entity's destructible slot (null empties it); false for a stale handle.
bool SetDMMComp(RenID ren, DMMComp* object);

} // namespace Morvek
