// The shield's slots: which of the tets in its box it mirrors (the nearest,
// kept sorted by distance so the farthest is always last), and the kernels
// that measure a tet, fill a slot with a proxy shaped as the tet in a frame
// of its own, and key a held proxy after its moving, deforming tet.
#include "simulation/destruction/DMMShield.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMGeometry.h"
#include "simulation/destruction/DMMManager.h"

#include "DMMIsland.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include <cmath>
#include <utility>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;
using dmmgeo::Cross;
using dmmgeo::Dot;
using dmmgeo::Of;
using dmmgeo::P3;

// Faces (a, b, c) with the opposite corner last.
constexpr int kTetFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
// A proxy keeps its shape while its tet keeps 90 to 110 percent of its filled volume.
constexpr float kMinVolumeRatio = 0.9f;
constexpr float kMaxVolumeRatio = 1.1f;
constexpr uint32_t kHeldIslandStates = Pixelux::kIslandAnchored | Pixelux::kIslandFrozen;

P3 Unit(const P3& v) { return v * (1.0f / std::sqrt(Dot(v, v))); }

// In double: a tet squashed to exactly nine tenths of its filled volume must
// not be taken for one squashed further by the rounding of the products.
float TetVolume(const P3 p[4])
{
    const double a[3] = {double(p[3].x) - p[0].x, double(p[3].y) - p[0].y, double(p[3].z) - p[0].z};
    const double b[3] = {double(p[3].x) - p[1].x, double(p[3].y) - p[1].y, double(p[3].z) - p[1].z};
    const double c[3] = {double(p[3].x) - p[2].x, double(p[3].y) - p[2].y, double(p[3].z) - p[2].z};
    const double cross[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    return float(std::fabs(a[0] * cross[0] + a[1] * cross[1] + a[2] * cross[2]) / 6.0);
}

// The rows X, Y, Z of the tet's frame: X along the first edge, Z the normal
// of the face p0 p1 p2 turned towards p3. False when an axis is undefined
// (coinciding or collinear corners).
bool FrameAxes(const P3 p[4], P3 axes[3])
{
    axes[0] = Unit(p[1] - p[0]);
    P3 n = Cross(p[2] - p[0], p[1] - p[0]);
    if (Dot(p[3] - p[0], n) < 0.0f)
        n = -n;
    axes[2] = Unit(n);
    axes[1] = Unit(Cross(axes[2], axes[0]));
    for (int r = 0; r < 3; ++r)
        if (!std::isfinite(axes[r].x) || !std::isfinite(axes[r].y) || !std::isfinite(axes[r].z))
            return false;
    return true;
}

Mat44 FrameOf(const P3 axes[3], const P3& origin)
{
    Mat44 f;
    for (int r = 0; r < 3; ++r) {
        f.m[r][0] = axes[r].x, f.m[r][1] = axes[r].y, f.m[r][2] = axes[r].z, f.m[r][3] = 0.0f;
    }
    f.m[3][0] = origin.x, f.m[3][1] = origin.y, f.m[3][2] = origin.z, f.m[3][3] = 1.0f;
    return f;
}

void ToP3(const Vec4 in[4], P3 out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = Of(in[k]);
}

} // namespace

bool DMMShield::ReadCorners(RenID object, int32_t tet, Vec4 out[4]) const
{
    const DMMComp* comp = GetDMMComp(object);
    if (!comp || !comp->mWorldTets || tet < 0 || uint32_t(tet) >= comp->mTetCount)
        return false;
    comp->GetTetVertices(out, tet);
    return true;
}

float DMMShield::GetTetDistanceSq(const DMMTetInfo& info) const
{
    Vec4 c[4];
    if (!ReadCorners(info.owner, info.tet, c))
        return FLT_MAX;
    P3 p[4];
    ToP3(c, p);
    const P3 m = Of(mCentre);
    return dmmgeo::LengthSq(dmmgeo::ClosestOnTet(m, p, kTetFaces) - m);
}

void DMMShield::FillProxySlot(ProxySlot& slot, RenID object, int32_t tet)
{
    slot.mObjectRen = object;
    slot.mTetIndex = tet;
    Vec4 c[4];
    const bool read = ReadCorners(object, tet, c);
    P3 p[4];
    ToP3(c, p);
    const P3 m = Of(mCentre);
    const P3 q = read ? dmmgeo::ClosestOnTet(m, p, kTetFaces) : m;
    slot.mVolume = read ? TetVolume(p) : 0.0f;
    P3 axes[3];
    const bool framed = read && FrameAxes(p, axes);
    if (!framed)
        axes[0] = {1, 0, 0}, axes[1] = {0, 1, 0}, axes[2] = {0, 0, 1};   // only after a failed read: never reached by admission
    const Mat44 frame = FrameOf(axes, p[0]);

    int k = 0;
    while (k < mSlotCapacity && mProxyInUse[k])
        ++k;
    mProxyInUse[k] = true;
    slot.mProxyIndex = k;

    const DMMComp* comp = GetDMMComp(object);
    MorvekPhysicsEntity_Havok* proxy = mProxies[k];
    if (proxy) {
        proxy->EnableStepUp(!(comp && (comp->mFlags & kDMMNoShieldStepUp)));
        proxy->EnableCharacterSupport(!(comp && (comp->mFlags2 & kDMM2NoShieldSupport)));
        proxy->EnableStepDownAlwaysSupported(true);
        proxy->owner = object;
    }
    ProxyShape& shape = mShapes[k];
    P3 centroid{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const P3 d = p[i] - p[0];
        const P3 local{Dot(d, axes[0]), Dot(d, axes[1]), Dot(d, axes[2])};
        shape.mCorners[i][0] = local.x, shape.mCorners[i][1] = local.y, shape.mCorners[i][2] = local.z;
        centroid = centroid + local;
    }
    centroid = centroid * 0.25f;
    slot.mLocalCentroid = Vec4(centroid.x, centroid.y, centroid.z, 1.0f);
    shape.mShape.vertexCount = 4;
    shape.mShape.vertices = &shape.mCorners[0][0];
    shape.mShape.computePlanes = true;
    shape.mPlacement = frame;

    MorvekPhysics::RigidBodyUpdate& u = mBodyUpdates[k];
    u.geometry = &shape.mShape;
    u.teleport = &shape.mPlacement.m[0][0];
    u.addToWorld = true;
    u.qualityKind = mFastMode ? 2 : 0;
    u.collisionFlags = kDMMShieldCollisionFlags;

    slot.mProxy = proxy;
    slot.mDistanceSq = dmmgeo::LengthSq(q - m);
}

void DMMShield::RefreshProxySlot(ProxySlot& slot)
{
    Vec4 c[4];
    if (!ReadCorners(slot.mObjectRen, slot.mTetIndex, c))
        return;   // the proxy stays where the last application left it
    P3 p[4];
    ToP3(c, p);
    P3 axes[3];
    if (!FrameAxes(p, axes))
        return;   // collapsed for now: keep the last placement rather than hand the physics world a NaN
    const float ratio = TetVolume(p) / slot.mVolume;
    if (ratio > kMaxVolumeRatio || ratio < kMinVolumeRatio) {
        const RenID object = slot.mObjectRen;
        const int32_t tet = slot.mTetIndex;
        ReleaseProxySlot(slot);
        FillProxySlot(slot, object, tet);
        return;
    }
    const P3 m = Of(mCentre);
    slot.mDistanceSq = dmmgeo::LengthSq(dmmgeo::ClosestOnTet(m, p, kTetFaces) - m);
    const P3 centre = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    const P3 lc = Of(slot.mLocalCentroid);
    const P3 origin = centre - (axes[0] * lc.x + axes[1] * lc.y + axes[2] * lc.z);
    const int k = slot.mProxyIndex;
    mShapes[k].mTarget = FrameOf(axes, origin);
    mBodyUpdates[k].keyframeTarget = &mShapes[k].mTarget;
}

void DMMShield::UpdateProxySlots(const std::vector<DMMTetInfo>& tets)
{
    if (!gpDMMManager || !gpDMMManager->mTetProxiesOn)
        return;
    const auto matches = [](const ProxySlot& slot, const DMMTetInfo& info) {
        return slot.mObjectRen == info.owner && slot.mTetIndex == info.tet;
    };
    // Drop the slots whose tet left the box.
    for (int i = mSlotCount - 1; i >= 0; --i) {
        bool found = false;
        for (const DMMTetInfo& info : tets)
            if (matches(mSlots[i], info)) {
                found = true;
                break;
            }
        if (found)
            continue;
        ReleaseProxySlot(mSlots[i]);
        for (int j = i; j + 1 < mSlotCount; ++j)
            mSlots[j] = mSlots[j + 1];
        --mSlotCount;
    }
    for (int i = 0; i < mSlotCount; ++i)
        RefreshProxySlot(mSlots[i]);
    // Stable: equal keys keep their order.
    for (int i = 1; i < mSlotCount; ++i)
        for (int j = i; j > 0 && mSlots[j].mDistanceSq < mSlots[j - 1].mDistanceSq; --j)
            std::swap(mSlots[j], mSlots[j - 1]);

    for (const DMMTetInfo& info : tets) {
        if (info.owner == kNoRen)
            continue;
        bool held = false;
        for (int i = 0; i < mSlotCount && !held; ++i)
            held = matches(mSlots[i], info);
        if (held)
            continue;
        const DMMComp* comp = GetDMMComp(info.owner);
        const Pixelux::Object* object = comp ? comp->mObject : nullptr;
        Pixelux::Tet* kitTets = object ? object->BeginTets() : nullptr;
        if (!kitTets || info.tet < 0 || uint32_t(info.tet) >= object->GetNumTets())
            continue;
        const Pixelux::Island* island = kitTets[info.tet].GetIsland();
        if (!island)
            continue;
        const bool unbroken = object->GetNumNodes() == comp->mNodeCount;
        if (!(island->GetIslandState() & kHeldIslandStates) && !unbroken && (comp->mFlags2 & kDMM2HeldIslandsOnly))
            continue;
        // A tet whose corners give no frame is not mirrored at all.
        Vec4 c[4];
        P3 p[4], axes[3];
        if (!ReadCorners(info.owner, info.tet, c))
            continue;
        ToP3(c, p);
        if (!FrameAxes(p, axes))
            continue;
        int slot;
        if (mSlotCount < mSlotCapacity) {
            slot = mSlotCount++;
            FillProxySlot(mSlots[slot], info.owner, info.tet);
        } else {
            slot = mSlotCapacity - 1;
            if (mSlots[slot].mDistanceSq <= GetTetDistanceSq(info))
                continue;
            ReleaseProxySlot(mSlots[slot]);
            FillProxySlot(mSlots[slot], info.owner, info.tet);
        }
        for (; slot > 0 && mSlots[slot].mDistanceSq < mSlots[slot - 1].mDistanceSq; --slot)
            std::swap(mSlots[slot], mSlots[slot - 1]);
    }
}

} // namespace Morvek
