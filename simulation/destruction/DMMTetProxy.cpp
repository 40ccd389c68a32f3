/*
 * Keeps pooled keyframed physics bodies fitted to the tets of deforming destructible objects. The
 * manager owns one array of records threaded on a free and a used list; a set borrows records into
 * slots indexed by tet and returns them on release. Each set operation clears one update entry per
 * tet, fills those whose slot holds a proxy and hands the batch to the physics world. The pool
 * must exist before a set builds, and sets must hand their proxies back before the pool is freed.
 * Per frame, the object's moving tet count decides whether its set follows the tets or is frozen.
 */
#include "simulation/destruction/DMMTetProxy.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMGeometry.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovTimer.h"

#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

constexpr jov::AllocCategory kTetProxyCategory = kDMMKitHeap;

using dmmgeo::Cross;
using dmmgeo::Dot;
using dmmgeo::Of;
using dmmgeo::P3;

// A zero vector gives 0 times infinity, which is NaN in every component. DMMTetProxyFrame relies
// on this to notice a degenerate tet.
P3 Unit(const P3& v) { return v * (1.0f / std::sqrt(Dot(v, v))); }

// Hands out zeroed memory without running constructors: pointer slots start null and interior bits
// clear, while a type with other defaults has to be constructed in place by the caller. A count of
// 0 gives null, which FreeArray accepts.
template <class T>
T* AllocArray(uint32_t count, const char* tag)
{
    const size_t bytes = size_t(count) * sizeof(T);
    if (bytes == 0)
        return nullptr;
    void* block = jov_alloc(16, bytes, kTetProxyCategory, tag, __FILE__, __LINE__);
    std::memset(block, 0, bytes);
    GetDMMTetProxyStats().bytes += bytes;
    return static_cast<T*>(block);
}

// The count must be the one the array was allocated with, or the byte counter drifts. The pointer
// is nulled, so a second call does nothing.
template <class T>
void FreeArray(T*& array, uint32_t count)
{
    if (!array)
        return;
    GetDMMTetProxyStats().bytes -= size_t(count) * sizeof(T);
    jov_free(array);
    array = nullptr;
}

// Whether some tet around the node other than `self` holds both nodes.
bool FaceShared(const Pixelux::Node* around, const Pixelux::Tet* self, const Pixelux::Node* b, const Pixelux::Node* c)
{
    // The face is `around`, b and c; every tet listed here already holds `around`, so only the
    // other two need finding. Nodes are compared by address, so tets that merely touch in space,
    // with separate nodes, do not count as sharing a face.
    for (Pixelux::Tet* const* t = around->BeginTets(); t && t != around->EndTets(); ++t) {
        if (*t == self)
            continue;
        bool hasB = false, hasC = false;
        for (int k = 0; k < 4; ++k) {
            const Pixelux::Node* n = (*t)->GetNode(k);
            hasB = hasB || n == b;
            hasC = hasC || n == c;
        }
        if (hasB && hasC)
            return true;
    }
    return false;
}

} // namespace

DMMTetProxyStats& GetDMMTetProxyStats()
{
    static DMMTetProxyStats stats;
    return stats;
}

// Builds a right-handed orthonormal frame, so a corner is taken into it by plain dot products. For
// corners (0,0,0), (1,0,0), (0,1,0), (0,0,1): x is (1,0,0), the cross product (0,0,-1) points away
// from the fourth corner and is flipped to (0,0,1), y becomes (0,1,0) and the origin
// (0.25,0.25,0.25).
bool DMMTetProxyFrame(const Vec4 corners[4], Mat44& frame)
{
    const P3 p[4] = {Of(corners[0]), Of(corners[1]), Of(corners[2]), Of(corners[3])};
    const P3 x = Unit(p[1] - p[0]);
    P3 n = Cross(p[2] - p[0], p[1] - p[0]);
    if (Dot(n, p[3] - p[0]) < 0.0f)
        n = -n;
    const P3 z = Unit(n);
    const P3 y = Unit(Cross(z, x));
    const P3 o = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    const P3 rows[4] = {x, y, z, o};
    // Coinciding first corners or a first face without area turn an axis into NaN. The frame is
    // written all the same, so a caller that cares passes a temporary and copies it only on true,
    // as Sync does.
    bool finite = true;
    for (int r = 0; r < 4; ++r) {
        for (int a = 0; a < 3; ++a) {
            frame.m[r][a] = rows[r][a];
            finite = finite && !std::isnan(rows[r][a]);
        }
        frame.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return finite;
}

// The sign follows the corner order: (0,0,0), (1,0,0), (0,1,0), (0,0,1) gives +1/6, and swapping
// two corners gives -1/6. A tet turned inside out therefore changes sign against its rest volume.
float DMMTetSignedVolume(const Vec4 corners[4])
{
    const P3 p0 = Of(corners[0]);
    return Dot(Of(corners[1]) - p0, Cross(Of(corners[2]) - p0, Of(corners[3]) - p0)) * (1.0f / 6.0f);
}

// Projects each corner's offset from the origin on the three axes, which inverts the frame only
// because its rows are orthonormal. With the unit corner tet, whose centroid is (0.25,0.25,0.25),
// the corner at zero becomes (-0.25,-0.25,-0.25).
void DMMTetProxyShapeVertices(const Vec4 corners[4], const Mat44& frame, float out[12])
{
    const P3 o = Of(&frame.m[3][0]);
    for (int k = 0; k < 4; ++k) {
        const P3 d = Of(corners[k]) - o;
        for (int a = 0; a < 3; ++a)
            out[3 * k + a] = Dot(d, Of(&frame.m[a][0]));
    }
}

DMMTetProxySet::DMMTetProxySet() : mCreateTicks(JovGetTimerTicks()), mTimerFrequency(JovTimerFrequency()) {}

// After Destroy the arrays are null and these calls do nothing.
DMMTetProxySet::~DMMTetProxySet()
{
    FreeArray(mProxies, mCount);
    FreeArray(mEntries, mCount);
    FreeArray(mInterior, (mCount + 7) / 8);
}

// Only prepares the arrays; no proxy is borrowed until Build. A set that is already active is left
// as it is, so its arrays are not replaced while in use.
void DMMTetProxySet::Create(DMMComp* comp)
{
    if (!gpDMMManager || !gpDMMManager->mTetProxiesOn || !comp || mActive)
        return;
    mComp = comp;
    mActive = true;
    mCount = comp->mTetCount;
    mProxies = AllocArray<DMMTetProxy*>(mCount, "DMM:TetProxies");
    mEntries = AllocArray<MorvekPhysics::RigidBodyUpdate>(mCount, "DMM:TetProxyUpdates");
    // The zeroed block is not yet a set of valid updates: the defaults of RigidBodyUpdate come
    // from its constructor.
    for (uint32_t i = 0; i < mCount; ++i)
        new (&mEntries[i]) MorvekPhysics::RigidBodyUpdate();
    mInterior = AllocArray<uint8_t>((mCount + 7) / 8, "DMM:TetProxyInterior");
    ++GetDMMTetProxyStats().liveSets;
    // The interior marks are worked out once, here, and not refreshed, so they hold only while no
    // new faces can open. Otherwise all bits stay clear and every tet asks for a proxy.
    if (comp->mMaxNodes == comp->mNodeCountSeen)
        MarkInteriorTets();
    mBuilt = false;
}

// A tet is interior when all four of its faces are shared: the faces ABC,
// ABD and ACD are found around A, BCD around B.
void DMMTetProxySet::MarkInteriorTets()
{
    Pixelux::Object* object = mComp->mObject;
    if (!object || !object->BeginTets())
        return;
    // The bit array is sized by mCount, so a larger tet count in the kit object must not index
    // past it.
    const uint32_t count = std::min(mCount, object->GetNumTets());
    Pixelux::Tet* tets = object->BeginTets();
    for (uint32_t i = 0; i < count; ++i) {
        const Pixelux::Tet* tet = &tets[i];
        const Pixelux::Node* a = tet->GetNode(0);
        const Pixelux::Node* b = tet->GetNode(1);
        const Pixelux::Node* c = tet->GetNode(2);
        const Pixelux::Node* d = tet->GetNode(3);
        // A tet with a missing corner stays unmarked and so still gets a proxy.
        if (!a || !b || !c || !d)
            continue;
        // Tet 10 sets bit 2 of byte 1. AcquireTetProxies and IsInterior read the bits with the
        // same split.
        if (FaceShared(a, tet, b, c) && FaceShared(a, tet, b, d) && FaceShared(a, tet, c, d) && FaceShared(b, tet, c, d))
            mInterior[i >> 3] |= uint8_t(1u << (i & 7));
    }
}

uint32_t DMMTetProxySet::ProxyCount() const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < mCount; ++i)
        n += mProxies[i] != nullptr;
    return n;
}

void DMMTetProxySet::MarkSyncNeeded()
{
    if (mActive)
        mSyncNeeded = true;
}

// Each batch starts from defaults; otherwise a teleport, shape or removal from the previous batch
// would be applied again. Entries of tets without a proxy keep a default entity and carry no
// request.
void DMMTetProxySet::ClearUpdates()
{
    for (uint32_t i = 0; i < mCount; ++i)
        mEntries[i] = MorvekPhysics::RigidBodyUpdate();
}

int32_t DMMTetProxySet::QualityKind() const
{
    return mComp && (mComp->mFlags2 & kDMM2DebrisTetProxies) ? 2 : 0;
}

void DMMTetProxySet::Apply(uint32_t count)
{
    MorvekPhysicsEntity_Havok::ApplyBodyUpdates(count, mEntries, CollisionSystem::GetWorld(), DMMFrameTime());
}

// The world tets the drawing keeps, or the kit's nodes for an object that
// keeps none.
void DMMTetProxySet::CornersOf(uint32_t tet, Vec4 out[4]) const
{
    // Each tet takes 16 floats laid out by component: four x, four y, four z, and four that are
    // not read here. Corner 1 of tet 2 is at floats 33, 37 and 41.
    if (mComp->mWorldTets) {
        const float* r = mComp->mWorldTets + size_t(tet) * 16;
        for (int k = 0; k < 4; ++k)
            out[k] = {r[k], r[4 + k], r[8 + k], 1.0f};
        return;
    }
    const Pixelux::Object* object = mComp->mObject;
    const Pixelux::Tet* t = object && tet < object->GetNumTets() ? object->BeginTets() + tet : nullptr;
    for (int k = 0; k < 4; ++k) {
        const Pixelux::Node* n = t ? t->GetNode(k) : nullptr;
        if (n) {
            const Pixelux::Vector& p = n->GetPos();
            out[k] = {p.x, p.y, p.z, 1.0f};
        } else {
            // Without a kit tet or node all such corners fall on the origin, which
            // DMMTetProxyFrame reports as degenerate when it concerns the whole tet.
            out[k] = {0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
}

void DMMTetProxySet::Freeze()
{
    // Ends the following that MarkSyncNeeded began: Sync returns early until it is marked again.
    mSyncNeeded = false;
    if (!mActive)
        return;
    ClearUpdates();
    const int32_t quality = QualityKind();
    for (uint32_t i = 0; i < mCount; ++i)
        if (DMMTetProxy* proxy = mProxies[i]) {
            MorvekPhysics::RigidBodyUpdate& u = mEntries[i];
            u.entity = proxy->mBody;
            u.collisionFlags = kDMMTetProxyCollisionFlags;
            u.zeroVelocities = true;
            u.qualityKind = quality;
            // The stop is already requested here, so the next still frame in Sync need not ask for
            // it again.
            proxy->mMoved = false;
        }
    Apply(mCount);
}

// Runs on every call between MarkSyncNeeded and Freeze, as it does not clear the request itself.
// Bodies are keyed to their targets, not teleported, and a proxy's shape is rebuilt only when its
// volume has changed enough.
void DMMTetProxySet::Sync()
{
    if (!mActive || !mSyncNeeded)
        return;
    ClearUpdates();
    const int32_t quality = QualityKind();
    for (uint32_t i = 0; i < mCount; ++i) {
        DMMTetProxy* proxy = mProxies[i];
        if (!proxy)
            continue;
        MorvekPhysics::RigidBodyUpdate& u = mEntries[i];
        u.qualityKind = quality;
        Vec4 p[4];
        CornersOf(i, p);
        u.entity = proxy->mBody;
        u.collisionFlags = kDMMTetProxyCollisionFlags;
        float d = 0.0f;
        // The movement is summed over the four corners and measured from the last accepted
        // positions, not from the last frame. One corner moving alone passes at 0.005 units, since
        // 0.005 squared is 2.5e-5; slow creep adds up until it passes too.
        for (int k = 0; k < 4; ++k)
            d += dmmgeo::LengthSq(Of(p[k]) - Of(proxy->mVertices[k]));
        if (d < kDMMTetProxyMoveSquared) {
            if (proxy->mMoved)
                u.zeroVelocities = true;  // the first still frame stops the body
            proxy->mMoved = false;
            continue;
        }
        proxy->mMoved = true;
        for (int k = 0; k < 4; ++k)
            proxy->mVertices[k] = p[k];
        Mat44 frame;
        if (!DMMTetProxyFrame(p, frame))
            continue;  // degenerate: the body stays where it is
        // The update keeps a pointer that is read in Apply, after the loop, so it must point at
        // the proxy's own frame and not at the local one.
        proxy->mFrame = frame;
        u.keyframeTarget = &proxy->mFrame;
        const float volume = DMMTetSignedVolume(p);
        // The rest volume changes only with a reshape, so small changes accumulate. From 2.0, a
        // volume of 2.01 gives 1.005 and keeps the shape, while 2.05 gives 1.025 and rebuilds it.
        // An inverted tet gives a negative ratio and is rebuilt as well.
        const float ratio = volume / proxy->mRestVolume;
        if (ratio > 1.0f + kDMMTetProxyVolumeSlack || ratio < 1.0f - kDMMTetProxyVolumeSlack) {
            proxy->mRestVolume = volume;
            // mShape points at these floats, so writing them is what changes the geometry handed
            // over next.
            DMMTetProxyShapeVertices(p, frame, proxy->mShapeVertices);
            u.geometry = &proxy->mShape;
        }
    }
    Apply(mCount);
}

// The slots must be empty on entry, because acquiring overwrites them. When the pool is short no
// slot is filled, the batch carries no requests, and the set still counts as built.
void DMMTetProxySet::Build()
{
    if (!mActive || !gpDMMManager)
        return;
    gpDMMManager->AcquireTetProxies(mProxies, mInterior, mCount);
    ClearUpdates();
    const int32_t quality = QualityKind();
    for (uint32_t i = 0; i < mCount; ++i) {
        DMMTetProxy* proxy = mProxies[i];
        if (!proxy)
            continue;
        MorvekPhysics::RigidBodyUpdate& u = mEntries[i];
        u.entity = proxy->mBody;
        u.collisionFlags = kDMMTetProxyCollisionFlags;
        u.removeFromWorld = true;
        u.addToWorld = true;
        u.qualityKind = quality;
        Vec4 p[4];
        CornersOf(i, p);
        // Records the starting corners, so the first Sync measures movement from the placed pose
        // and not from the tet of a previous borrower.
        for (int k = 0; k < 4; ++k)
            proxy->mVertices[k] = p[k];
        DMMTetProxyFrame(p, proxy->mFrame);
        proxy->mRestVolume = DMMTetSignedVolume(p);
        DMMTetProxyShapeVertices(p, proxy->mFrame, proxy->mShapeVertices);
        // Placed outright, because a pooled body may last have stood at another object's tet; its
        // velocities are cleared for the same reason.
        u.teleport = &proxy->mFrame.m[0][0];
        u.geometry = &proxy->mShape;
        u.zeroVelocities = true;
        proxy->mMoved = false;
    }
    Apply(mCount);
    mBuilt = true;
}

void DMMTetProxySet::Release()
{
    if (!mActive)
        return;
    ClearUpdates();
    const int32_t quality = QualityKind();
    for (uint32_t i = 0; i < mCount; ++i)
        if (DMMTetProxy* proxy = mProxies[i]) {
            MorvekPhysics::RigidBodyUpdate& u = mEntries[i];
            u.entity = proxy->mBody;
            u.collisionFlags = kDMMTetProxyCollisionFlags;
            u.removeFromWorld = true;
            u.zeroVelocities = true;
            u.qualityKind = quality;
        }
    // The bodies leave the world before their records go back to the pool, where another set may
    // borrow them at once. The call below also empties the slots.
    Apply(mCount);
    if (gpDMMManager)
        gpDMMManager->ReleaseTetProxyArray(mProxies, mCount);
    mBuilt = false;
}

void DMMTetProxySet::Destroy()
{
    if (!mActive)
        return;
    // Release needs the active flag, the arrays and the component, so it comes before they are
    // cleared. Likewise mCount is zeroed only after the arrays are freed with it.
    if (mBuilt)
        Release();
    --GetDMMTetProxyStats().liveSets;
    mActive = false;
    FreeArray(mProxies, mCount);
    FreeArray(mEntries, mCount);
    FreeArray(mInterior, (mCount + 7) / 8);
    mCount = 0;
    mComp = nullptr;
}

} // namespace Morvek

// The pool.
namespace Morvek {

// Puts every record on the free list in array order and empties the used list, whatever was lent.
// With no pool both lists and counts become empty.
void DMMManager::ResetTetProxyLists()
{
    mUsedTetProxyCount = 0;
    mFreeTetProxyCount = mTetProxies ? mTetProxyCount : 0;
    mUsedTetProxies = nullptr;
    mFreeTetProxies = mTetProxies && mTetProxyCount > 0 ? mTetProxies : nullptr;
    for (int32_t i = 0; mTetProxies && i < mTetProxyCount; ++i) {
        mTetProxies[i].mPrev = i > 0 ? &mTetProxies[i - 1] : nullptr;
        mTetProxies[i].mNext = i + 1 < mTetProxyCount ? &mTetProxies[i + 1] : nullptr;
    }
}

void DMMManager::CreateTetProxies(int count)
{
    if (!mTetProxiesOn)
        return;
    if (mTetProxies)
        ReleaseTetProxies();  // one pool at a time: its bodies would be lost
    mTetProxyCount = count > 0 ? count : 0;
    // With the old pool gone this leaves empty lists, which is the state kept if the count is 0
    // and the function returns below.
    ResetTetProxyLists();
    if (mTetProxyCount == 0)
        return;
    const size_t bytes = size_t(mTetProxyCount) * sizeof(DMMTetProxy);
    void* block = jov_alloc(16, bytes, kTetProxyCategory, "DMM:TetProxyPool", __FILE__, __LINE__);
    mTetProxies = static_cast<DMMTetProxy*>(block);
    static const float kUnitTet[12] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0};
    std::vector<MorvekPhysics::ConvexMeshInfo> shapes(static_cast<size_t>(mTetProxyCount));
    for (int32_t i = 0; i < mTetProxyCount; ++i) {
        DMMTetProxy* proxy = new (&mTetProxies[i]) DMMTetProxy();
        std::memcpy(proxy->mShapeVertices, kUnitTet, sizeof(kUnitTet));
        proxy->mShape.vertexCount = 4;
        // The shape points into its own record, so records must stay at their address for the life
        // of the pool.
        proxy->mShape.vertices = proxy->mShapeVertices;
        proxy->mShape.computePlanes = true;
        shapes[size_t(i)] = proxy->mShape;
    }
    // Without a physics world the records still lend themselves, bodiless:
    // their updates are passed over.
    if (MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld()) {
        std::vector<MorvekPhysicsEntity_Base*> bodies;
        world->CreateConvexBodies(bodies, false, shapes);
        for (int32_t i = 0; i < mTetProxyCount && size_t(i) < bodies.size(); ++i) {
            auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(bodies[size_t(i)]);
            mTetProxies[i].mBody = body;
            if (!body)
                continue;
            body->SetTypeFlags(kDMMTetProxyTypeFlags);
            body->MakeKeyframed();
            body->SetCollisionFlags(kDMMTetProxyCollisionFlags, true);
        }
    }
    // Constructing the records left their links null, so the free list can be threaded only now.
    ResetTetProxyLists();
}

// Destroys every record, lent or free, so a set still holding proxies would be left with dangling
// pointers; sets release first.
void DMMManager::ReleaseTetProxies()
{
    if (!mTetProxies)
        return;
    // The physics manager's shut-down may have deleted the bodies already.
    const auto& live = MorvekPhysicsRegistry::Get().entities;
    for (int32_t i = 0; i < mTetProxyCount; ++i) {
        if (MorvekPhysicsEntity_Havok* body = mTetProxies[i].mBody; body && MorvekPhysicsRegistry::Contains(live, static_cast<MorvekPhysicsEntity_Base*>(body)))
            delete body;
        mTetProxies[i].~DMMTetProxy();
    }
    jov_free(mTetProxies);
    mTetProxies = nullptr;
    mTetProxyCount = 0;
    ResetTetProxyLists();
}

// Lends one proxy per unmarked tet, or none at all when fewer than `count` are free. The test
// includes interior tets: 100 tets with 40 interior need 100 free records, though only 60 are
// taken.
void DMMManager::AcquireTetProxies(DMMTetProxy** proxies, const uint8_t* interior, uint32_t count)
{
    if (!proxies)
        return;
    // Clamping first matters: a count of -1 cast to unsigned would be 4294967295 and pass for
    // plenty.
    if (uint32_t(std::max(mFreeTetProxyCount, 0)) < count) {
        mTetProxyShortage = true;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (interior && (interior[i >> 3] >> (i & 7)) & 1)
            continue;
        DMMTetProxy* proxy = mFreeTetProxies;
        if (!proxy)
            break;
        mFreeTetProxies = proxy->mNext;
        if (mFreeTetProxies)
            mFreeTetProxies->mPrev = nullptr;
        proxy->mPrev = nullptr;
        proxy->mNext = mUsedTetProxies;
        if (mUsedTetProxies)
            mUsedTetProxies->mPrev = proxy;
        mUsedTetProxies = proxy;
        proxies[i] = proxy;
        ++mUsedTetProxyCount;
        --mFreeTetProxyCount;
    }
}

// Unlinks each proxy from the used list and pushes it on the head of the free list, so the last
// returned is the first lent again. Slots are nulled, and a second call with the same array
// changes nothing.
void DMMManager::ReleaseTetProxyArray(DMMTetProxy** proxies, uint32_t count)
{
    if (!proxies)
        return;
    bool returned = false;
    for (uint32_t i = 0; i < count; ++i) {
        DMMTetProxy* proxy = proxies[i];
        if (!proxy)
            continue;
        // Without a predecessor the proxy is expected at the head of the used list, which then
        // moves on to its successor.
        if (proxy->mPrev)
            proxy->mPrev->mNext = proxy->mNext;
        else if (mUsedTetProxies == proxy)
            mUsedTetProxies = proxy->mNext;
        if (proxy->mNext)
            proxy->mNext->mPrev = proxy->mPrev;
        proxy->mPrev = nullptr;
        proxy->mNext = mFreeTetProxies;
        if (mFreeTetProxies)
            mFreeTetProxies->mPrev = proxy;
        mFreeTetProxies = proxy;
        proxies[i] = nullptr;
        --mUsedTetProxyCount;
        ++mFreeTetProxyCount;
        returned = true;
    }
    // The shortage mark is lifted only when something really came back; a set that had borrowed
    // nothing leaves it standing.
    if (returned)
        mTetProxyShortage = false;
}

} // namespace Morvek

namespace Morvek {

// A set that was not created stays inactive, and its other operations then return without touching
// a body.
void DMMComp::CreateTetProxySet()
{
    if (mCollisionMask & 0x2)
        mTetProxySet.Create(this);
}

void DMMComp::SyncTetProxies()
{
    if (HasFlags(kDMMHandedOver) || !mObject || (mObject->GetObjectState() & Pixelux::kObjectDeactivated))
        return;
    // The flag serves here as the memory of having moved at the last call, so marking and freezing
    // happen once per change. For moving counts 0, 5, 5, 0 the calls do nothing, mark and sync,
    // sync, then freeze.
    if (mMovingTetCount != 0) {
        if (!HasFlags(kDMMClearedOnDeactivation)) {
            mTetProxySet.MarkSyncNeeded();
            mFlags |= kDMMClearedOnDeactivation;
        }
    } else if (HasFlags(kDMMClearedOnDeactivation)) {
        mTetProxySet.Freeze();
        mFlags &= ~kDMMClearedOnDeactivation;
    }
    // Right after Freeze this returns at once, since the request was cleared, so the stop is not
    // followed by a second batch.
    mTetProxySet.Sync();
}

} // namespace Morvek
