#include "engine/entity/LocationManager.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace Morvek {

LocationManager* gpLocationManager = nullptr;
LocationManager* GetLocationMgr() { return gpLocationManager; }

namespace {

// A light follows its owner, once its renderer light exists.
void MoveLight(Ren* ren, const VintraMath::Mat44&, LocationComp* location)
{
    if (gpLightManager == nullptr)
        return;
    if (LightComp* light = gpLightManager->FindComp(ren->renID); light != nullptr && light->light != nullptr)
        light->SetMatrix(location->matrix);
}

LocationHooks DefaultLocationHooks()
{
    LocationHooks hooks;
    hooks.moved[size_t(LocationMovedTarget::Light)] = &MoveLight;
    return hooks;
}

LocationHooks gLocationHooks = DefaultLocationHooks();

constexpr uint32_t kAimOffsetTags[3] = {0x041B8B73, 0xC8B18BED, 0x463E8C0E};
constexpr uint32_t kAimPointTags[kAimPointCount] = {0x79FF1308, 0x0EF8239E, 0x97F17224, 0xE0F642B2, 0x7E92D711};
constexpr float kAimPointRangeSq = 100.0f;  // aim points are used within 10 units
constexpr int kNearSectorsMax = 50;

constexpr uint32_t kMovedTargetBits[size_t(LocationMovedTarget::Count)] = {
    kRenHasPhysics, kRenHasGame,  kRenHasLight,      kRenHasAnimation, kRenHasSpline, kRenHasDestructible,
    kRenHasCloth,   kRenHasDisplay, kRenHasEdgeSystem, kRenHasAudio,   kRenHasVolume, kRenHasSocial,
    kRenHasDMMAffector};

float FrameTime() { return gLocationHooks.frameTime ? *gLocationHooks.frameTime : 0.0f; }

bool HasAttachment(const Ren* ren) { return ren != nullptr && (ren->flags2 & kRenHasAttachment) != 0; }

// The sectors of the set that the sector table holds: a bit past the table's
// end (a table shrunk since the bit was set) counts for none, and with no
// sector system bound none does.
int LiveSectorCount(const SectorMask& mask)
{
    if (gLocationHooks.sectorOfIndex == nullptr)
        return 0;
    int count = 0;
    for (uint64_t bits = mask.sectors; bits != 0; bits &= bits - 1)
        if (gLocationHooks.sectorOfIndex(__builtin_ctzll(bits)) != nullptr)
            ++count;
    return count;
}

void PropagateSectors(Ren* ren)
{
    if (HasAttachment(ren) && gLocationHooks.propagateSectorToAttached != nullptr)
        gLocationHooks.propagateSectorToAttached(ren);
}

void TranslationOf(const LocationComp* comp, VintraMath::Vec4& out)
{
    out = VintraMath::Vec4(comp->matrix.m[3][0], comp->matrix.m[3][1], comp->matrix.m[3][2], comp->matrix.m[3][3]);
}

// The aim position of an entity with no aimer: its aim offset in its own frame.
void OffsetAimPosition(const LocationComp* loc, VintraMath::Vec4& out)
{
    const auto& m = loc->matrix.m;
    for (int i = 0; i < 3; ++i)
        out[i] = m[3][i] + loc->aimOffset[0] * m[0][i] + loc->aimOffset[1] * m[1][i] + loc->aimOffset[2] * m[2][i];
    out.w = m[3][3];
}

} // namespace

uint32_t LocationMovedTargetBit(LocationMovedTarget target) { return kMovedTargetBits[size_t(target)]; }

LocationHooks& GetLocationHooks() { return gLocationHooks; }
void ResetLocationHooks() { gLocationHooks = DefaultLocationHooks(); }

// --- the component -----------------------------------------------------------

namespace {
// Moves may come from the worker threads (physics write-back, attachments).
std::atomic<uint32_t> gLocationEpoch{1};
} // namespace

uint32_t LocationEpoch() { return gLocationEpoch.load(std::memory_order_relaxed); }
void BumpLocationEpoch() { gLocationEpoch.fetch_add(1, std::memory_order_relaxed); }

void LocationComp::SetPosition(const VintraMath::Vec4& position, bool notify)
{
    if (VintraMath::Vec3Cmp(matrix.m[3], position, kLocationTolerance))
        return;
    const VintraMath::Mat44 old = matrix;
    matrix.m[3][0] = position.x;
    matrix.m[3][1] = position.y;
    matrix.m[3][2] = position.z;
    notifyPhysics = notify ? 1 : 0;
    NotifyMoved(kLocationMovedPosition, old);
    notifyPhysics = 1;
}

void LocationComp::SetRotation(const float* rotation, bool notify)
{
    if (VintraMath::Mat33IsEqual_UA(matrix, rotation, kLocationTolerance))
        return;
    const VintraMath::Mat44 old = matrix;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix.m[r][c] = rotation[r * 4 + c];
    notifyPhysics = notify ? 1 : 0;
    NotifyMoved(kLocationMovedRotation, old);
    notifyPhysics = 1;
}

void LocationComp::SetMatrix(const VintraMath::Mat44& m, bool notify)
{
    if (VintraMath::Mat44IsEqual_UA(matrix, m, kLocationTolerance))
        return;
    const VintraMath::Mat44 old = matrix;
    matrix = m;
    notifyPhysics = notify ? 1 : 0;
    NotifyMoved(kLocationMovedMatrix, old);
    notifyPhysics = 1;
}

void LocationComp::SetRotationFromQuat(const VintraMath::Quat& q, bool notify)
{
    alignas(16) float rows[12];
    VintraMath::QuatBasis(rows, rows + 4, rows + 8, q);
    SetRotation(rows, notify);
}

void LocationComp::SetRotationAxisAngle(const VintraMath::Vec4& axis, float degrees, bool notify)
{
    VintraMath::Quat q;
    VintraMath::AxisAngleToQuat(q, axis, degrees * VintraMath::kDegToRad);
    SetRotationFromQuat(q, notify);
}

void LocationComp::SetRotationEuler(float a, float b, float c, bool notify)
{
    static const VintraMath::Vec4 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
    VintraMath::Mat44 r;
    VintraMath::Mat33SetRotation_UA(r, c, kZ);
    VintraMath::Mat33PostRotate(r, r, b, kX);
    VintraMath::Mat33PostRotate(r, r, a, kY);
    SetRotation(r, notify);
}

void LocationComp::SetRotationEulerDegrees(float a, float b, float c, bool notify)
{
    SetRotationEuler(a * VintraMath::kDegToRad, b * VintraMath::kDegToRad, c * VintraMath::kDegToRad, notify);
}

float LocationComp::GetHeading() const { return std::atan2(matrix.m[2][0], matrix.m[2][2]); }
float LocationComp::GetHeadingDegrees() const { return GetHeading() * VintraMath::kRadToDeg; }

void LocationComp::UpdatePrevPosition() { TranslationOf(this, prevPosition); }

void LocationComp::NotifyMoved(int kind, const VintraMath::Mat44& oldMatrix)
{
    BumpLocationEpoch();
    LocationHooks& hooks = gLocationHooks;
    // Leaving the physics world's box takes the entity out of the world; the
    // move itself stays recorded.
    if (GetRenHooks().getWorldExtents != nullptr) {
        VintraMath::Vec4 extents;
        GetRenHooks().getWorldExtents(extents);
        if (std::fabs(matrix.m[3][0]) > extents.x || std::fabs(matrix.m[3][1]) > extents.y ||
            std::fabs(matrix.m[3][2]) > extents.z) {
            if (ren != nullptr && (ren->flags & kRenFlagInWorld))
                RenRemoveFromWorld(ren);
            return;
        }
    }
    if (HasAttachment(ren) && hooks.attachmentOwnerMoved != nullptr)
        hooks.attachmentOwnerMoved(ren);
    if (gpLocationManager != nullptr)
        gpLocationManager->QueuePrevPosition(this);
    if (kind != kLocationMovedRotation && hooks.sectorFollowMove != nullptr) {
        VintraMath::Vec4 now;
        TranslationOf(this, now);
        if (hooks.sectorFollowMove(this, prevPosition, now))
            PropagateSectors(ren);
    }
    if (ren == nullptr)
        return;
    for (size_t t = 0; t < size_t(LocationMovedTarget::Count); ++t) {
        if ((ren->flags2 & kMovedTargetBits[t]) == 0 || hooks.moved[t] == nullptr)
            continue;
        if (LocationMovedTarget(t) == LocationMovedTarget::Physics && (notifyPhysics == 0 || ren->physics == nullptr))
            continue;
        hooks.moved[t](ren, oldMatrix, this);
    }
}

void LocationComp::NotifyTeleported(int flag)
{
    LocationHooks& hooks = gLocationHooks;
    if (hooks.sectorPlaceAtPoint != nullptr)
        hooks.sectorPlaceAtPoint(this, Position());
    for (size_t s = 0; s < size_t(LocationTeleportStep::Count); ++s) {
        if (LocationTeleportStep(s) == LocationTeleportStep::AttachedSectors) {
            PropagateSectors(ren);
            continue;
        }
        if (hooks.teleported[s] != nullptr && ren != nullptr)
            hooks.teleported[s](ren, this, flag);
    }
}

int LocationComp::InheritSectors(RenID other)
{
    if (other == renID)
        return 0;
    const Ren* source = RenGetRecord(other);
    if (source == nullptr || source->location == nullptr)
        return 0;
    if (gLocationHooks.sectorCopyFrom != nullptr)
        gLocationHooks.sectorCopyFrom(this, source->location);
    PropagateSectors(ren);
    return 1;
}

void LocationComp::BuildAimPoints()
{
    if (!HasAttachment(ren) || gLocationHooks.findAttachedByName == nullptr)
        return;
    int found = 0;
    for (uint32_t tag : kAimPointTags) {
        const char* name = RenRecordAttribGetString(ren, tag);
        const RenID attached = gLocationHooks.findAttachedByName(ren, NameCrc(name));
        if (attached == kNoRen)
            continue;
        if (aimPoints == nullptr)
            aimPoints = new RenID[kAimPointCount]();
        aimPoints[found++] = attached;
    }
    for (int i = found; aimPoints != nullptr && i < kAimPointCount; ++i)
        aimPoints[i] = kNoRen;
}

void LocationComp::SetSectorMobile(bool mobile)
{
    if (gLocationHooks.sectorSetMobile != nullptr) {
        gLocationHooks.sectorSetMobile(this, mobile);
        return;
    }
    if (!mobile)
        sectors.flags &= ~0x1u;
    else if (LiveSectorCount(sectors) <= 1)
        sectors.flags |= 0x1u;
}

void LocationComp::AddSector(void* sector)
{
    if (gLocationHooks.sectorAdd != nullptr)
        gLocationHooks.sectorAdd(this, sector);
}

void* LocationComp::GetSector() const
{
    if (sectors.sectors == 0 || gLocationHooks.sectorOfIndex == nullptr)
        return nullptr;
    if (LiveSectorCount(sectors) == 1)
        return gLocationHooks.sectorOfIndex(__builtin_ctzll(sectors.sectors));
    if (gLocationHooks.sectorAtPoint != nullptr) {
        if (void* here = gLocationHooks.sectorAtPoint(Position())) {
            for (int i = 0; i < 64; ++i) {
                if ((sectors.sectors >> i) & 1u && gLocationHooks.sectorOfIndex(i) == here)
                    return here;
            }
        }
    }
    return gLocationHooks.sectorOfIndex(__builtin_ctzll(sectors.sectors));
}

// --- the manager -------------------------------------------------------------

LocationManager::LocationManager()
    : mPool(kLocationPoolSize, 16, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "LocationComp Pool", JOVPoolAllocator::kOneThread)
{
    jov_mutex_init(&mSection);
}

LocationManager::~LocationManager() { jov_mutex_destroy(&mSection); }

LocationComp* LocationManager::GetOrCreateLocationComp(RenID h)
{
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return nullptr;
    if (ren->location != nullptr)
        return ren->location;
    LocationComp* comp = mPool.Alloc();
    if (comp == nullptr)
        return nullptr;
    comp->renID = h;
    comp->ren = ren;
    ren->location = comp;
    QueuePrevPosition(comp);
    BumpLocationEpoch();
    return comp;
}

LocationComp* LocationManager::InitFromMatrix(RenID h, const VintraMath::Mat44& m)
{
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr || ren->location == nullptr)
        return nullptr;
    LocationComp* comp = ren->location;
    comp->matrix = m;
    BumpLocationEpoch();
    for (int i = 0; i < 3; ++i)
        comp->aimOffset[i] = RenRecordAttribGetFloat(ren, kAimOffsetTags[i]);
    comp->UpdatePrevPosition();
    return comp;
}

void LocationManager::FreeComp(LocationComp* comp)
{
    BumpLocationEpoch();
    if (comp->ren != nullptr && comp->ren->location == comp)
        comp->ren->location = nullptr;
    if (gLocationHooks.sectorRemoveEntity != nullptr)
        gLocationHooks.sectorRemoveEntity(comp->renID);
    delete[] comp->aimPoints;
    comp->aimPoints = nullptr;
    mPool.Free(comp);
}

void LocationManager::DestroyComp(RenID h)
{
    Ren* ren = RenGetRecord(h);
    if (ren != nullptr && ren->location != nullptr)
        FreeComp(ren->location);
}

void LocationManager::DestroyAllComps()
{
    RenTable& table = GetRenTable();
    for (uint32_t slot = 0; slot < table.count; ++slot) {
        Ren& ren = table.records[slot];
        if (RenSlotIsLive(table, slot) && ren.location != nullptr)
            FreeComp(ren.location);
    }
}

LocationComp* LocationManager::GetLocationCompMatrix(RenID h)
{
    const Ren* ren = RenGetRecord(h);
    return ren ? ren->location : nullptr;
}

// Pushes take a slot by one atomic increment and never wait. A push that
// finds the queue full flushes it under the section and tries again. The
// flush waits for every slot taken below the bound to be written, and
// resets the count only if nobody took a slot meanwhile, so no entry is lost
// or read before it is written.
void LocationManager::QueuePrevPosition(LocationComp* comp)
{
    for (;;) {
        const uint32_t n = mQueueCount.fetch_add(1, std::memory_order_acq_rel);
        if (n < kPrevPositionQueueSize) {
            comp->queuedForPrev.store(1, std::memory_order_relaxed);
            mQueue[n].store(comp->renID, std::memory_order_release);
            return;
        }
        jov::AutoMutex lock(mSection);
        if (mQueueCount.load(std::memory_order_acquire) >= kPrevPositionQueueSize)
            FlushLocked();
    }
}

uint32_t LocationManager::QueuedPrevPositions() const
{
    const uint32_t n = mQueueCount.load(std::memory_order_acquire);
    return n < kPrevPositionQueueSize ? n : kPrevPositionQueueSize;
}

void LocationManager::FlushPrevPositions()
{
    jov::AutoMutex lock(mSection);
    FlushLocked();
}

void LocationManager::FlushLocked()
{
    uint32_t done = 0;
    uint32_t seen = mQueueCount.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t taken = seen < kPrevPositionQueueSize ? seen : kPrevPositionQueueSize;
        for (; done < taken; ++done) {
            RenID h;
            while ((h = mQueue[done].exchange(kNoRen, std::memory_order_acq_rel)) == kNoRen) {
                // The pusher holding this slot is between its increment and its store.
            }
            const Ren* ren = RenGetRecord(h);
            if (ren == nullptr || ren->location == nullptr)
                continue;
            LocationComp* comp = ren->location;
            if (comp->queuedForPrev.exchange(0, std::memory_order_acq_rel) != 0)
                comp->UpdatePrevPosition();
        }
        if (mQueueCount.compare_exchange_strong(seen, 0, std::memory_order_acq_rel))
            return;
        // More slots were taken: take those as well, then try the reset again.
    }
}

int LocationManager::GetInRadius(const VintraMath::Vec4& centre, float radius, void* sector,
                                 CompsInRadius<LocationComp>& result, int maxResults)
{
    result.Reset(radius, centre, maxResults);
    if (!(radius > 0.0f) || maxResults < 1)
        return 0;
    const LocationHooks& hooks = gLocationHooks;
    if (sector != nullptr && hooks.sectorsNear != nullptr && hooks.sectorEntities != nullptr) {
        void* near[kNearSectorsMax];
        const int sectorCount = hooks.sectorsNear(sector, centre, radius, near, kNearSectorsMax);
        std::vector<RenID> members(size_t(result.maxResults > 0 ? result.maxResults : 0));
        for (int s = 0; s < sectorCount && result.count < result.maxResults; ++s) {
            const int n = hooks.sectorEntities(near[s], members.data(), result.maxResults);
            for (int i = 0; i < n && result.count < result.maxResults; ++i) {
                const Ren* ren = RenGetRecord(members[size_t(i)]);
                if (ren == nullptr || ren->location == nullptr)
                    continue;
                bool already = false;  // an entity in two near sectors counts once
                for (int k = 0; k < result.count && !already; ++k)
                    already = result.comps[k] == ren->location;
                if (!already)
                    result.AddComp(ren->location);
            }
        }
        return result.count;
    }
    RenTable& table = GetRenTable();
    for (uint32_t slot = 0; slot < table.count && result.count < result.maxResults; ++slot) {
        if (RenSlotIsLive(table, slot) && table.records[slot].location != nullptr)
            result.AddComp(table.records[slot].location);
    }
    return result.count;
}

// --- entity-level operations -------------------------------------------------

const VintraMath::Vec4* RenRecordGetPosition(const Ren* ren)
{
    return ren && ren->location ? &ren->location->Position() : nullptr;
}

const VintraMath::Vec4* RenRecordGetPreviousPosition(const Ren* ren)
{
    return ren && ren->location ? &ren->location->prevPosition : nullptr;
}

LocationComp* RenGetLocationComp(const Ren* ren) { return ren ? ren->location : nullptr; }

bool RenRecordGetPositionInto(const Ren* ren, float* out)
{
    const VintraMath::Vec4* p = RenRecordGetPosition(ren);
    if (p == nullptr)
        return false;
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
    return true;
}

void RenRecordSetPosition(Ren* ren, const VintraMath::Vec4& position)
{
    if (LocationComp* loc = RenGetLocationComp(ren))
        loc->SetPosition(position, true);
}

void RenRecordSetMatrix(Ren* ren, const VintraMath::Mat44& m)
{
    if (LocationComp* loc = RenGetLocationComp(ren))
        loc->SetMatrix(m, true);
}

void RenRecordSetRotation(Ren* ren, const VintraMath::Quat& q)
{
    if (LocationComp* loc = RenGetLocationComp(ren))
        loc->SetRotationFromQuat(q, true);
}

void RenRecordSetHeading(Ren* ren, const VintraMath::Vec4& axis, float degrees)
{
    if (LocationComp* loc = RenGetLocationComp(ren))
        loc->SetRotationAxisAngle(axis, degrees, true);
}

void RenRecordSetRotationEuler(Ren* ren, float a, float b, float c)
{
    if (LocationComp* loc = RenGetLocationComp(ren))
        loc->SetRotationEuler(a, b, c, true);
}

void RenRebuildAimPoints(RenID h)
{
    if (LocationComp* loc = RenGetLocationComp(RenGetRecord(h)))
        loc->BuildAimPoints();
}

void RenRecordGetVelocity(const Ren* ren, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    const LocationComp* loc = RenGetLocationComp(ren);
    const float step = FrameTime();
    if (loc == nullptr || step < 0.001f)
        return;
    for (int i = 0; i < 3; ++i)
        out[i] = (loc->matrix.m[3][i] - loc->prevPosition[i]) / step;
}

namespace {

// The aim point of target nearest to the aimer's aim position, among those
// that pass accept; kNoRen when none.
template <class Accept>
RenID NearestAimPoint(const LocationComp* target, const Ren* aimer, Accept accept, VintraMath::Vec4& at)
{
    if (target->aimPoints == nullptr || aimer == nullptr || aimer->location == nullptr)
        return kNoRen;
    VintraMath::Vec4 from;
    OffsetAimPosition(aimer->location, from);
    RenID best = kNoRen;
    float bestSq = 0.0f;
    for (int i = 0; i < kAimPointCount; ++i) {
        const Ren* point = RenGetRecord(target->aimPoints[i]);
        if (point == nullptr || point->location == nullptr || !accept(point->location->Position()))
            continue;
        const float d = VintraMath::Vec3DistSqr(point->location->Position(), from);
        if (best == kNoRen || d < bestSq) {
            best = point->renID;
            bestSq = d;
            TranslationOf(point->location, at);
        }
    }
    return best;
}

} // namespace

void RenGetAimPosition(const Ren* target, VintraMath::Vec4& out, const Ren* aimer, RenID* aimPoint)
{
    const LocationComp* loc = RenGetLocationComp(target);
    if (loc == nullptr)
        return;
    if (aimer != nullptr && aimer->location != nullptr &&
        VintraMath::Vec3DistSqr(loc->Position(), aimer->location->Position()) < kAimPointRangeSq) {
        if (aimPoint != nullptr) {
            if (const Ren* held = RenGetRecord(*aimPoint); held != nullptr && held->location != nullptr) {
                TranslationOf(held->location, out);
                return;
            }
        }
        VintraMath::Vec4 at;
        const RenID nearest = NearestAimPoint(loc, aimer, [](const VintraMath::Vec4&) { return true; }, at);
        if (nearest != kNoRen) {
            out = at;
            if (aimPoint != nullptr)
                *aimPoint = nearest;
            return;
        }
    }
    if (target->physics != nullptr && gLocationHooks.physicalBodyCentre != nullptr &&
        gLocationHooks.physicalBodyCentre(target, out))
        return;
    OffsetAimPosition(loc, out);
}

bool RenGetAimPositionInRange(const Ren* target, const Ren* aimer, VintraMath::Vec4& out, float margin, RenID* aimPoint)
{
    const LocationComp* loc = RenGetLocationComp(target);
    if (loc == nullptr)
        return false;
    const float top = loc->Position().y + margin;
    VintraMath::Vec4 at;
    const RenID nearest = NearestAimPoint(loc, aimer, [top](const VintraMath::Vec4& p) { return p.y < top; }, at);
    if (nearest == kNoRen)
        return false;
    out = at;
    if (aimPoint != nullptr)
        *aimPoint = nearest;
    return true;
}

const VintraMath::Vec4* RenGetPosition(RenID h) { return RenRecordGetPosition(RenGetRecord(h)); }
LocationComp* RenGetMatrix(RenID h) { return RenGetLocationComp(RenGetRecord(h)); }

bool RenGetDirectionAndDist(RenID from, RenID to, float* distance, VintraMath::Vec4* direction)
{
    const Ren* a = RenGetRecord(from);
    const Ren* b = RenGetRecord(to);
    if (RenGetLocationComp(a) == nullptr || RenGetLocationComp(b) == nullptr)
        return false;
    VintraMath::Vec4 pa, pb;
    RenGetAimPosition(a, pa, nullptr, nullptr);
    RenGetAimPosition(b, pb, nullptr, nullptr);
    VintraMath::Vec4 d(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z, 0.0f);
    *distance = VintraMath::Vec3Mag(d);
    if (*distance > 1.1920929e-07f) {
        *direction = VintraMath::Vec4(d.x / *distance, d.y / *distance, d.z / *distance, 0.0f);
        return true;
    }
    *direction = d;
    return false;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::LocationHooks::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::LocationHooks, moved),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, teleported),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, attachmentOwnerMoved),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, propagateSectorToAttached),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, findAttachedByName),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, physicalBodyCentre),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, frameTime),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorFollowMove),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorPlaceAtPoint),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorCopyFrom),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorAdd),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorSetMobile),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorRemoveEntity),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorAtPoint),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorOfIndex),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorIsVisible),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorsNear),
        JOV_SERVICE_SLOT(Morvek::LocationHooks, sectorEntities),
    };
    return kSlots;
}
