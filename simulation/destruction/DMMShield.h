// Morvek::DMMShield: a character's mirror of the destructible material around
// it. Every AI character and the player own one. Each frame it finds the
// tets in a box about its owner and mirrors the nearest of them (16, or 4
// while the owner moves fast) in the physics world as keyframed convex
// bodies that carry the navigation-collision type bits, so the character
// walks into, steps onto and stands on the material next to it; a thrown or
// flying owner also drags the material along its path, at most one shield a
// frame. Everything is switched by the manager's tet-proxy switch.
#pragma once

#include "simulation/destruction/DMMQueries.h"

#include "engine/entity/Ren.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MorvekPhysicsEntity_Havok;

namespace Morvek {

inline constexpr int kDMMShieldSlots = 16;
inline constexpr int kDMMShieldFastSlots = 4;
inline constexpr int kDMMShieldSweepDelay = 60;          // updates without a sweep after a reset
inline constexpr float kDMMShieldFastSpeed = 15.0f;      // above it the owner is fast (and may sweep)
inline constexpr float kDMMShieldMaxSweep = 20.0f;       // a longer one-frame path is a teleport, not a flight
inline constexpr uint32_t kDMMShieldCollisionFlags = 0x238;
inline constexpr uint32_t kDMMShieldTypeFlags = 0x180000;   // the bodies character navigation collides with
inline constexpr uint32_t kDMMShieldIncludeMask = 0x1;
inline constexpr uint32_t kDMMShieldExcludeMask = 0x2;
// Settings of the destructible object that its proxies carry.
inline constexpr uint32_t kDMMNoShieldStepUp = 1u << 27;     // mFlags: characters may not step up onto it
inline constexpr uint32_t kDMM2NoShieldSupport = 1u << 3;    // mFlags2: it does not hold characters up
inline constexpr uint32_t kDMM2HeldIslandsOnly = 1u << 4;    // mFlags2: once broken, only anchored or frozen islands

class DMMShield {
public:
    // One mirrored tet.
    struct ProxySlot {
        VintraMath::Vec4 mLocalCentroid;   // in the proxy's frame, fixed at filling
        float mVolume = 0.0f;              // at filling
        float mDistanceSq = 0.0f;          // from mCentre, 0 inside: the sort key
        MorvekPhysicsEntity_Havok* mProxy = nullptr;
        int32_t mProxyIndex = -1;
        int32_t mTetIndex = -1;
        RenID mObjectRen = kNoRen;
    };
    // Geometry of proxy k; the body update k points into it.
    struct ProxyShape {
        VintraMath::Mat44 mTarget;         // keyframe target of the last refresh
        VintraMath::Mat44 mPlacement;      // placement of the last filling
        float mCorners[4][3] = {};         // the tet's corners in the proxy's frame
        MorvekPhysics::ConvexMeshInfo mShape;
    };
    // Where the owner's motion is read from this frame.
    enum class MotionSource { kBehaviour, kRigidBody, kCharacter };

    DMMShield();
    ~DMMShield();   // deletes the proxies (they leave the physics world)
    DMMShield(const DMMShield&) = delete;
    DMMShield& operator=(const DMMShield&) = delete;
    static void* operator new(size_t size);   // 16-byte aligned on the calling thread's current heap
    static void operator delete(void* block);

    // Makes the 16 proxy bodies afresh and keeps the owner's measures; the
    // four floats after heightOffset are kept for the callers' sake and read
    // by nothing.
    void Configure(float height, float width, float heightOffset, float a, float b, float c, float d, RenID owner);
    void DragObjects(const VintraMath::Vec4& position);   // the move pass's update, at the owner's position
    void Move() {}                                        // the player's second move-pass step; nothing to do
    void ResetTimer() { mSweepCountdown = kDMMShieldSweepDelay; }   // the owner was teleported
    void ReleaseAll();                                    // every proxy out of the physics world at once

    // The slot bookkeeping and its kernels.
    void UpdateProxySlots(const std::vector<DMMTetInfo>& tets);
    float GetTetDistanceSq(const DMMTetInfo& info) const;
    void FillProxySlot(ProxySlot& slot, RenID object, int32_t tet);
    void RefreshProxySlot(ProxySlot& slot);
    void ReleaseProxySlot(ProxySlot& slot);   // takes effect when the body updates are next applied

    int SlotCount() const { return mSlotCount; }
    int SlotCapacity() const { return mSlotCapacity; }
    bool IsFast() const { return mFastMode; }
    bool IsConfigured() const { return mProxies[0] != nullptr; }
    int SweepCountdown() const { return mSweepCountdown; }
    const ProxySlot& Slot(int i) const { return mSlots[i]; }
    MorvekPhysicsEntity_Havok* Proxy(int k) const { return mProxies[k]; }
    RenID Owner() const { return mOwner; }
    const VintraMath::Vec4& Centre() const { return mCentre; }
    void SetCentre(const VintraMath::Vec4& centre) { mCentre = centre; }   // the update sets it every frame
    const MorvekPhysics::RigidBodyUpdate& BodyUpdate(int k) const { return mBodyUpdates[k]; }
    const ProxyShape& Shape(int k) const { return mShapes[k]; }
    MotionSource LastSource() const { return mLastSource; }

    // The frame counter of the last frame any shield swept in (0 at start).
    static uint32_t sLastSweepFrame;

    // What the shield reads of its owner's animation, replaceable by tests:
    // the model-space matrix of the bone (false when there is no animation to
    // ask; a missing bone reads bone 0).
    using BoneSource = bool (*)(RenID owner, uint32_t boneCrc, VintraMath::Mat44& out);
    static BoneSource sBoneSource;
    static bool ReadAnimationBone(RenID owner, uint32_t boneCrc, VintraMath::Mat44& out);

private:
    void ReleaseEverySlot();
    void ResetBodyUpdates();
    void ApplyBodyUpdates();
    void DeleteProxies();
    bool ReadCorners(RenID object, int32_t tet, VintraMath::Vec4 out[4]) const;

    VintraMath::Vec4 mCentre;
    float mHeight = 0.0f;
    float mWidth = 0.0f;
    float mHeightOffset = 0.0f;
    float mSpare[4] = {};
    RenID mOwner = kNoRen;
    int32_t mSlotCount = 0;
    int32_t mSlotCapacity = kDMMShieldSlots;
    ProxySlot mSlots[kDMMShieldSlots];
    MorvekPhysicsEntity_Havok* mProxies[kDMMShieldSlots] = {};
    bool mProxyInUse[kDMMShieldSlots] = {};
    bool mFastMode = false;
    ProxyShape mShapes[kDMMShieldSlots];
    MorvekPhysics::RigidBodyUpdate mBodyUpdates[kDMMShieldSlots];
    int32_t mSweepCountdown = kDMMShieldSweepDelay;
    MotionSource mLastSource = MotionSource::kCharacter;
    std::vector<DMMTetInfo> mFound;   // the box query's answer, kept between frames for its capacity
};

// Sweeps the shield owner's first body from `from` to `to` through the
// destructible objects and drags every tet it touched along the motion.
void DoDMMShieldSweptShapeDragger(DMMShield* shield, const VintraMath::Vec4& from, const VintraMath::Vec4& to);

} // namespace Morvek
