/*
 * Creates, stores and tests trigger volumes. GetOrCreateComp takes a volume from the fixed pool
 * or, for a destruction volume, from a second pool made on demand, and enters it in the
 * owner-keyed list; SetShapeType also keeps plane volumes in their own list through
 * gpVolumeManager. Containment and snapping use the cached worldToLocal, while bounds, distance
 * and plane tests read the owner's matrix afresh, so UpdateTransform has to run after an owner
 * moves and before points are tested. The mInUse bytes mirror the fixed pool's live slots and are
 * what the volume task reads to skip free ones.
 */
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "JovTech/Core/LibJOV/math/Plane.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace Morvek {

VolumeManager* gpVolumeManager = nullptr;

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// Points are row vectors: the translation sits in row 3 of the matrix. The w of p is ignored and
// taken as 1, so callers may pass positions with any w.
Vec4 TransformPoint(const Mat44& m, const Vec4& p)
{
    return Vec4(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f);
}

// Leaves out row 3, so a direction is rotated and scaled but not moved.
Vec4 TransformDirection(const Mat44& m, const Vec4& d)
{
    return Vec4(d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2], 0.0f);
}

// A reciprocal estimate refined by one Newton step.
float Reciprocal(float e)
{
    // A zero extent gives 0 rather than infinity, which keeps NaN out of the scaled coordinates
    // built from it.
    if (e == 0.0f)
        return 0.0f;
    const float r = 1.0f / e;
    return r + r * (1.0f - e * r);
}

} // namespace

VolumeComp::VolumeComp(RenID owner) : renID(owner), ownerSlot(RenGetRecord(owner))
{
    SetShapeType(kVolumeShapeNone);
}

// Keeps the manager's plane list in step with the shape. Both the old and the new shape matter:
// leaving the plane shape removes the volume, taking it adds it, and a change between two other
// shapes touches no list. While gpVolumeManager is null only the shape itself is stored.
void VolumeComp::SetShapeType(uint32_t shape)
{
    if (shape == shapeType)
        return;
    const bool wasPlane = shapeType == kVolumeShapePlane;
    shapeType = shape;
    if (!gpVolumeManager)
        return;
    if (wasPlane)
        gpVolumeManager->PlaneVolumes().erase(this);
    if (shape == kVolumeShapePlane)
        gpVolumeManager->PlaneVolumes().insert(this);
}

void VolumeComp::SetExtents(const Vec4& e)
{
    // The w component is kept from before; callers set only x, y and z.
    extents = Vec4(e.x, e.y, e.z, extents.w);
    // One zero component lifts all the small ones, not just itself: (0, 0.5, 4) becomes (1, 1, 4).
    // Without a zero, values below 1 stay, so (0.5, 0.5, 4) is stored unchanged.
    if (e.x == 0.0f || e.y == 0.0f || e.z == 0.0f)
        extents = Vec4(std::fmax(extents.x, 1.0f), std::fmax(extents.y, 1.0f), std::fmax(extents.z, 1.0f),
                       std::fmax(extents.w, 1.0f));
}

void VolumeComp::SetDebugDraw(bool on)
{
    flags = uint8_t(on ? flags | kVolumeFlagDebugDraw : flags & ~kVolumeFlagDebugDraw);
}

void VolumeComp::SetEnabled(bool on)
{
    flags = uint8_t(on ? flags | kVolumeFlagEnabled : flags & ~kVolumeFlagEnabled);
}

void VolumeComp::UpdateTransform()
{
    // This is a snapshot of the owner's matrix. It goes stale as soon as the owner moves, and the
    // point tests then look in the old place until the next call.
    VintraMath::Mat44InvertOrtho(worldToLocal, VolumeOwnerMatrix(this));
}

Mat44 VolumeOwnerMatrix(const VolumeComp* volume)
{
    const Ren* ren = RenGetRecord(volume->renID);
    const LocationComp* location = RenGetLocationComp(ren);
    return location ? location->matrix : Mat44();
}

Vec4 VolumeComp::ReciprocalExtents(const VolumeComp* v)
{
    return Vec4(Reciprocal(v->extents.x), Reciprocal(v->extents.y), Reciprocal(v->extents.z), 0.0f);
}

bool VolumeComp::ContainsPoint(const VolumeComp* volume, const Vec4& point, uint16_t mask)
{
    // Works the reciprocal extents out for a single test; the volume task calls the kernel
    // directly with values it has computed once for all its records.
    return ContainsPointKernel(volume, point, ReciprocalExtents(volume), mask);
}

bool VolumeComp::ContainsPointKernel(const VolumeComp* v, const Vec4& point, const Vec4& r, uint16_t mask)
{
    // A zero mask accepts every group; otherwise one shared bit is enough.
    if (!v->IsEnabled() || (mask != 0 && (mask & v->groupMask) == 0))
        return false;
    const Vec4 local = TransformPoint(v->worldToLocal, point);
    // Dividing by the extents brings each shape to a unit form, so the limits below are constants.
    // A box 4 long in x has its face at local x = 2, which gives qx = 0.5.
    const float qx = (local.x - v->localOffset.x) * r.x;
    const float qy = (local.y - v->localOffset.y) * r.y;
    const float qz = (local.z - v->localOffset.z) * r.z;
    switch (v->shapeType) {
    case kVolumeShapeBox: return std::fabs(qx) <= 0.5f && std::fabs(qy) <= 0.5f && std::fabs(qz) <= 0.5f;
    // Sphere extents are radii, so the surface lies at length 1, and unequal radii make an
    // ellipsoid.
    case kVolumeShapeSphere: return qx * qx + qy * qy + qz * qz <= 1.0f;
    // Cylinder extents are diameters, so the wall lies at 0.5 and its square is 0.25. The end caps
    // are excluded, while the wall itself counts as inside.
    case kVolumeShapeCylinder: return std::fabs(qy) < 0.5f && qx * qx + qz * qz <= 0.25f;
    // Plane and shapeless volumes contain no point; planes are tested by crossing instead.
    default: return false;
    }
}

void VolumeComp::GetWorldBounds(const VolumeComp* volume, Vec4& minimum, Vec4& maximum)
{
    ComputeWorldBounds(volume, minimum, maximum, VolumeOwnerMatrix(volume));
}

// The local offset is part of the box: the bounds enclose the shape where
// the point test finds it.
void VolumeComp::ComputeWorldBounds(const VolumeComp* v, Vec4& minimum, Vec4& maximum, const Mat44& world)
{
    if (!v->IsEnabled()) {
        // An inverted box, with minimum above maximum: no point lies in it, and merging it into
        // other bounds by min and max leaves them as they were.
        minimum = Vec4(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
        maximum = Vec4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f);
        return;
    }
    if (v->shapeType == kVolumeShapePlane) {
        minimum = Vec4(FLT_MIN, FLT_MIN, FLT_MIN, 0.0f);
        maximum = Vec4(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
        return;
    }
    Vec4 half(0, 0, 0, 0);
    // Sphere extents are already radii and go in whole; box and cylinder extents are full sizes
    // and are halved. Any other shape keeps a zero half size, so its bounds shrink to the offset
    // point.
    if (v->shapeType == kVolumeShapeSphere)
        half = Vec4(v->extents.x, v->extents.y, v->extents.z, 0.0f);
    else if (v->shapeType == kVolumeShapeBox || v->shapeType == kVolumeShapeCylinder)
        half = Vec4(0.5f * v->extents.x, 0.5f * v->extents.y, 0.5f * v->extents.z, 0.0f);
    minimum = Vec4(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
    maximum = Vec4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f);
    // The owner may be rotated, so all eight corners are transformed and their extremes taken. The
    // bits of the index choose the signs: corner 5 is +x, -y, +z.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec4 local(v->localOffset.x + ((corner & 1) ? half.x : -half.x),
                         v->localOffset.y + ((corner & 2) ? half.y : -half.y),
                         v->localOffset.z + ((corner & 4) ? half.z : -half.z), 1.0f);
        const Vec4 p = TransformPoint(world, local);
        minimum = Vec4(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z), 0.0f);
        maximum = Vec4(std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z), 0.0f);
    }
}

// Measures to the owner's origin; neither the extents nor the local offset plays a part, so a
// point inside the shape still has a distance above zero unless it is at that origin.
float VolumeComp::DistanceToPoint(const VolumeComp* volume, const Vec4& point)
{
    const Mat44 world = VolumeOwnerMatrix(volume);
    const float dx = point.x - world.m[3][0], dy = point.y - world.m[3][1], dz = point.z - world.m[3][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool VolumeComp::IsBehindPlane(const VolumeComp* volume, const Vec4& point)
{
    if (volume->shapeType != kVolumeShapePlane)
        return false;
    const Mat44 world = VolumeOwnerMatrix(volume);
    // Row 2 of the owner's matrix is its z axis in world space, which serves as the plane's
    // normal.
    const float* z = world.m[2];
    const float length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    // A degenerate axis has no sides, so the answer is false instead of a division by zero.
    if (length == 0.0f)
        return false;
    const float d = (point.x - world.m[3][0]) * z[0] + (point.y - world.m[3][1]) * z[1] + (point.z - world.m[3][2]) * z[2];
    return d / length < 0.0f;
}

bool VolumeComp::TestPlaneCrossing(const VolumeComp* v, const Vec4& p, const Vec4& c, int& direction, uint16_t mask)
{
    if ((mask != 0 && (mask & v->groupMask) == 0) || v->shapeType != kVolumeShapePlane || !v->IsEnabled())
        return false;
    const Mat44 world = VolumeOwnerMatrix(v);
    const float* z = world.m[2];
    const float lengthSq = z[0] * z[0] + z[1] * z[1] + z[2] * z[2];
    // Written as a negated comparison so that a NaN length is rejected along with zero; the range
    // tests on t and on the hit below do the same.
    if (!(lengthSq > 0.0f))
        return false;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    const Vec4 n(z[0] * inverse, z[1] * inverse, z[2] * inverse, 0.0f);
    const Vec4 d(c.x - p.x, c.y - p.y, c.z - p.z, 0.0f);
    const float along = VintraMath::Vec3Dot(n, d);
    // A move parallel to the plane, or no move at all, has no single crossing point.
    if (std::fabs(along) < 1.1920929e-7f)
        return false;
    const VintraMath::Plane plane(n, Vec4(world.m[3][0], world.m[3][1], world.m[3][2], 1.0f));
    const float t = VintraMath::RayPlaneT(&plane, p, d);
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    // The full inverse is taken from the current matrix, not from worldToLocal, so the test holds
    // even if UpdateTransform has not run. An owner matrix that cannot be inverted counts as no
    // crossing.
    Mat44 toLocal;
    if (!VintraMath::Mat44Invert(toLocal, world))
        return false;
    const Vec4 hit = TransformPoint(toLocal, Vec4(p.x + t * d.x, p.y + t * d.y, p.z + t * d.z, 1.0f));
    // The rectangle is centred on the owner's origin, with width and height as full sizes in local
    // units.
    if (!(std::fabs(hit.x) <= 0.5f * v->extents.x && std::fabs(hit.y) <= 0.5f * v->extents.y))
        return false;
    // With normal (0, 0, 1), a move from z = 1 to z = -1 gives along = -2 and so direction 1, an
    // enter. The caller's direction is written only on success.
    direction = along < 0.0f ? 1 : -1;
    return true;
}

// Moves a point inside a box along the direction to the face where it would leave. On false the
// point is untouched.
bool VolumeComp::SnapInDirection(const VolumeComp* v, Vec4& point, const Vec4& direction)
{
    if (v->shapeType != kVolumeShapeBox || !ContainsPoint(v, point, 0))
        return false;
    // Point and direction are both divided by the extents, which turns the box into a cube from
    // -0.5 to 0.5. The scaling is linear, so a step t means the same in both spaces.
    const Vec4 r = ReciprocalExtents(v);
    const Vec4 local = TransformPoint(v->worldToLocal, point);
    const float p[3] = {(local.x - v->localOffset.x) * r.x, (local.y - v->localOffset.y) * r.y,
                        (local.z - v->localOffset.z) * r.z};
    const Vec4 localDir = TransformDirection(v->worldToLocal, direction);
    const float d[3] = {localDir.x * r.x, localDir.y * r.y, localDir.z * r.z};
    float best = 1e10f;
    float hit[3] = {};
    bool found = false;
    const auto within = [](const float* q, int axis) {
        for (int other = 0; other < 3; ++other)
            if (other != axis && std::fabs(q[other]) > 0.5f)
                return false;
        return true;
    };
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) >= 1e-6f) {
            // Only the face ahead can be the way out. With p = 0.1 and d = 0.2 the face is 0.5 and
            // t = 2.
            const float face = d[axis] > 0.0f ? 0.5f : -0.5f;
            const float t = (face - p[axis]) / d[axis];
            if (t < 0.0f || t >= best)
                continue;
            const float q[3] = {p[0] + d[0] * t, p[1] + d[1] * t, p[2] + d[2] * t};
            // The hit must also lie within the face on the other two axes; otherwise the ray
            // leaves through another face first.
            if (!within(q, axis))
                continue;
            best = t;
            hit[0] = q[0], hit[1] = q[1], hit[2] = q[2];
            found = true;
        } else if (std::fabs(std::fabs(p[axis]) - 0.5f) <= 1e-6f && within(p, axis) && best > 0.0f) {
            // The direction has next to no part along this axis, but the point already lies on one
            // of its faces, so it stays where it is.
            best = 0.0f;
            hit[0] = p[0], hit[1] = p[1], hit[2] = p[2];
            found = true;
        }
    }
    if (!found)
        return false;
    const Vec4 back(hit[0] * v->extents.x + v->localOffset.x, hit[1] * v->extents.y + v->localOffset.y,
                    hit[2] * v->extents.z + v->localOffset.z, 1.0f);
    // The way back uses the owner's current matrix while the way in used worldToLocal, so the two
    // agree only when the transform is up to date.
    const Vec4 world = TransformPoint(VolumeOwnerMatrix(v), back);
    point = Vec4(world.x, world.y, world.z, point.w);
    return true;
}

VolumeManager::VolumeManager()
    : mPool(kPoolSize, sizeof(VolumeComp), 16, jov::kStaticDataHeap, JOVPoolAllocator::kReturnNullQuiet, "VolumeComp Pool")
{
    // The volume task copies the whole pool, free slots with the live ones.
    mPool.KeepFreeSlotsReadable();
}

VolumeManager::~VolumeManager()
{
    // Runs before the members are destroyed, so both pools are still there to take the volumes
    // back.
    DestroyAllComps();
}

void VolumeManager::ThinkAll() {}

VolumeComp* VolumeManager::GetOrCreateComp(RenID owner)
{
    if (VolumeComp* existing = mVolumes.find(owner))
        return existing;
    Ren* ren = RenGetRecord(owner);
    if (!ren)
        return nullptr;
    // Destruction volumes stay out of mPool and mInUse, and the volume task is given only those
    // two, so it does not test them.
    const bool destructible = isDMMVolumeRen && isDMMVolumeRen(owner);
    void* storage = nullptr;
    if (destructible) {
        if (!mDestructiblePool)
            mDestructiblePool = std::make_unique<JOVPoolAllocator>(kDestructiblePoolSize, uint32_t(sizeof(VolumeComp)), 16, 3,
                                                                   JOVPoolAllocator::kGrow, "DMM VolumeComp Pool");
        storage = mDestructiblePool->Alloc();
    } else {
        storage = mPool.Alloc();
        if (storage)
            mInUse[mPool.ConvertPtrToIndex(storage)] = 1;
    }
    if (!storage)
        return nullptr;
    // The owner is marked only once storage is certain, so a failed allocation leaves no flag
    // behind.
    ren->flags2 |= kRenHasVolume;
    auto* volume = new (storage) VolumeComp(owner);
    mVolumes.insert(volume);
    return volume;
}

VolumeComp* VolumeManager::UpdateCompBroadphase(RenID owner)
{
    VolumeComp* volume = mVolumes.find(owner);
    if (volume)
        volume->UpdateTransform();
    return volume;
}

void VolumeManager::DestroyComp(RenID owner)
{
    VolumeComp* volume = mVolumes.find(owner);
    if (!volume)
        return;
    // The lists hold plain pointers, so the volume leaves both before its memory is returned.
    mPlaneVolumes.erase(volume);
    mVolumes.erase(volume);
    if (Ren* ren = RenGetRecord(owner))
        ren->flags2 &= ~kRenHasVolume;
    FreeComp(volume);
}

// Does not touch the lists or the owner's flag; callers see to both.
void VolumeManager::FreeComp(VolumeComp* volume)
{
    if (!volume)
        return;
    // The pool and slot index are settled while the volume is still alive, because the in-use byte
    // must be cleared for exactly this slot.
    const bool fromPool = mPool.Owns(volume);
    const uint32_t index = fromPool ? mPool.ConvertPtrToIndex(volume) : 0;
    volume->~VolumeComp();
    if (fromPool) {
        mInUse[index] = 0;
        mPool.Free(volume);
    } else if (mDestructiblePool) {
        mDestructiblePool->Free(volume);
    }
}

void VolumeManager::DestroyAllComps()
{
    // Frees without erasing entry by entry, since DestroyComp would change the list being walked.
    // The lists are cleared straight after the loop, and until then they hold dangling pointers.
    for (VolumeComp* volume : mVolumes.vector()) {
        if (Ren* ren = RenGetRecord(volume->renID))
            ren->flags2 &= ~kRenHasVolume;
        FreeComp(volume);
    }
    mVolumes.clear();
    mPlaneVolumes.clear();
}

void VolumeManager::DestroyDMMVolumes()
{
    // Every volume that lives in the destruction's pool goes before the
    // pool does, also one whose owner no longer answers as a destruction volume.
    std::vector<RenID> owners;
    // Owner ids are gathered first because destroying entities may change the volume list.
    for (const VolumeComp* volume : mVolumes.vector())
        if (!mPool.Owns(volume) || (isDMMVolumeRen && isDMMVolumeRen(volume->renID)))
            owners.push_back(volume->renID);
    for (const RenID owner : owners)
        RenDestroy(owner);
    for (const RenID owner : owners)
        DestroyComp(owner);  // an entity table without the volume hook leaves them
    // Last, once no listed volume uses its memory; GetOrCreateComp makes a new pool when one is
    // needed again.
    mDestructiblePool.reset();
}

// Each output is optional and is left as it was when no volume contains the point.
bool VolumeManager::GetContaining(const Vec4& point, uint16_t* groupMask, VolumeComp** volume, RenID* owner, uint16_t mask)
{
    for (VolumeComp* v : mVolumes.vector()) {
        if (!VolumeComp::ContainsPoint(v, point, mask))
            continue;
        if (groupMask)
            *groupMask = v->groupMask;
        if (volume)
            *volume = v;
        if (owner)
            *owner = v->renID;
        return true;
    }
    return false;
}

bool VolumeManager::ToggleDebugDraw()
{
    // Each flag is flipped on its own, so a mixed set of volumes stays mixed.
    for (VolumeComp* volume : mVolumes.vector())
        volume->flags ^= kVolumeFlagDebugDraw;
    return false;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::VolumeEventHooks::Slots()
{
    // Static storage keeps the returned span valid after the call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::VolumeEventHooks, stateRecords),
        JOV_SERVICE_SLOT(Morvek::VolumeEventHooks, findGameComp),
        JOV_SERVICE_SLOT(Morvek::VolumeEventHooks, enter),
        JOV_SERVICE_SLOT(Morvek::VolumeEventHooks, exit),
        JOV_SERVICE_SLOT(Morvek::VolumeEventHooks, exitAll),
    };
    return kSlots;
}
