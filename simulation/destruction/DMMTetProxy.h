// Tetrahedron proxies: keyframed convex bodies of the physics world, each
// shaped as one tetrahedron of a destructible object, so that rigid bodies
// collide with the deforming material. The destruction manager owns a fixed
// pool of them; every destructible object that asks for them holds a
// DMMTetProxySet that borrows one per surface tetrahedron while the object
// is awake and keys them onto their tetrahedra each frame.
#pragma once

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class DMMComp;

// Every body of a tet proxy touches everything physical and the volumes.
inline constexpr uint32_t kDMMTetProxyCollisionFlags = 0x13FF;
// Keyframed, plus the bits of bodies the character navigation collides with.
inline constexpr uint32_t kDMMTetProxyTypeFlags = 0x01180004;
// A total squared vertex movement below this leaves a proxy where it is.
inline constexpr float kDMMTetProxyMoveSquared = 2.5e-5f;
// A volume change within this share keys the body without a new shape.
inline constexpr float kDMMTetProxyVolumeSlack = 0.01f;

// One pool slot: the body and the frame and shape it was last given.
struct DMMTetProxy {
    VintraMath::Mat44 mFrame;            // rows: x axis, y axis, z axis, origin
    VintraMath::Mat44 mScratch;
    float mRestVolume = 0.0f;            // volume when the shape was last built
    VintraMath::Vec4 mVertices[4];       // world corners at the last synchronisation
    MorvekPhysicsEntity_Havok* mBody = nullptr;
    float mShapeVertices[12] = {};       // the shape's corners in mFrame
    MorvekPhysics::ConvexMeshInfo mShape;
    bool mMoved = false;
    DMMTetProxy* mNext = nullptr;        // free or in-use list
    DMMTetProxy* mPrev = nullptr;
};

// The proxies of one destructible object, indexed by its tetrahedra.
class DMMTetProxySet {
public:
    DMMTetProxySet();
    ~DMMTetProxySet();  // frees the arrays; the proxies must have been released
    DMMTetProxySet(const DMMTetProxySet&) = delete;
    DMMTetProxySet& operator=(const DMMTetProxySet&) = delete;

    void Create(DMMComp* comp);  // with the kit object; marks interior tets of objects that cannot fracture
    void Build();                // borrows proxies and places them in the physics world (activation)
    void Release();              // takes them out of the world and returns them (deactivation)
    void MarkSyncNeeded();
    void Freeze();               // the object stopped: every body is stopped where it is
    void Sync();                 // keys each proxy onto its tet when it moved; reshapes on volume change
    void Destroy();              // releases when built and frees the arrays

    bool IsInterior(uint32_t tet) const { return mInterior && tet < mCount && (mInterior[tet >> 3] >> (tet & 7)) & 1; }
    uint32_t ProxyCount() const;  // tets holding a proxy now

    DMMComp* mComp = nullptr;
    DMMTetProxy** mProxies = nullptr;    // mCount entries, null where a tet has none
    uint8_t* mInterior = nullptr;        // one bit a tet: needs no proxy
    uint32_t mCount = 0;
    MorvekPhysics::RigidBodyUpdate* mEntries = nullptr;  // one body update a tet
    bool mActive = false;
    bool mSyncNeeded = false;
    bool mBuilt = false;
    int64_t mCreateTicks = 0;            // stopwatches started at construction
    int64_t mTimerFrequency = 0;

private:
    void ClearUpdates();
    void Apply(uint32_t count);           // hands the updates to the physics world with the frame time
    int32_t QualityKind() const;          // debris for objects that ask for it, else moving
    void CornersOf(uint32_t tet, VintraMath::Vec4 out[4]) const;
    void MarkInteriorTets();
};

// The frame a proxy is keyed to for the four corners: origin at the
// centroid, x along the first edge, z the normal of the first face toward
// the fourth corner. False when any part of it is not a number.
bool DMMTetProxyFrame(const VintraMath::Vec4 corners[4], VintraMath::Mat44& frame);
float DMMTetSignedVolume(const VintraMath::Vec4 corners[4]);
// The corners in the frame, as the body shape's 12 floats.
void DMMTetProxyShapeVertices(const VintraMath::Vec4 corners[4], const VintraMath::Mat44& frame, float out[12]);

// Module counters: live sets and the bytes of their arrays.
struct DMMTetProxyStats {
    int32_t liveSets = 0;
    size_t bytes = 0;
};
DMMTetProxyStats& GetDMMTetProxyStats();

} // namespace Morvek
