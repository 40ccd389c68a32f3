/*
 * Tracks physics objects that come to rest on the navigation graph, blocks the nodes and links
 * they cover and feeds them to a creator that makes nodes for them. A Ren moves through lists:
 * candidate until its sector is visible, moving until it rests, queued for the single node
 * creator, then stationary. Dismiss takes it out again when it moves, vanishes or drops out of the
 * visible sectors. The shape taken at rest travels with the entry, because unblocking must find
 * the same nodes that blocking found. Init must supply the NavManager before Update does anything.
 */
#include "game/locomotion/NavCompDisablerFromBlocked.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr uint32_t kAlwaysBlocksAttrib = 0xBA01C017;  // Boolean: any Ren with physics may block
constexpr float kMinimumMass = 20.0f;
// These two limit the squared diagonal of the local box, so they stand for diagonals of 0.5 and 8.
constexpr float kMinimumSizeSq = 0.25f;
constexpr float kMaximumSizeSq = 64.0f;
constexpr float kMinimumSide = 0.49f;
constexpr float kNodeSearchMargin = 7.0f;
constexpr float kRequeueMargin = 10.0f;
constexpr int kNodesNearShape = 128;

uint32_t BlockAttrib()
{
    static const uint32_t crc = NameCrc("blockNavGraph");
    return crc;
}

uint32_t DoNotBlockAttrib()
{
    static const uint32_t crc = NameCrc("doNotBlockNavGraph");
    return crc;
}

const Vec4* PositionOf(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && record->location ? &record->location->Position() : nullptr;
}

// Requires a location as well as the flag, so callers may dereference PositionOf once this has
// returned true.
bool InWorld(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && (record->flags & kRenFlagInWorld) && record->location;
}

// The last entry takes the removed one's place.
template <class List>
void RemoveAt(List& list, size_t index)
{
    list[index] = list.back();
    list.pop_back();
}

// Flattens a matrix row into a horizontal unit axis, so a slightly tilted object is treated as an
// upright box. A row with no horizontal part returns early, before the division by its length.
Vec4 FlatUnit(const float* row)
{
    Vec4 v(row[0], 0.0f, row[2], 0.0f);
    const float lengthSq = v.x * v.x + v.z * v.z;
    if (lengthSq <= 0.0f)
        return Vec4();
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return Vec4(v.x * inverse, 0.0f, v.z * inverse, 0.0f);
}

} // namespace

// --- Shapes ---

NavCompDisablerFromBlocked::BlockerShape NavCompDisablerFromBlocked::BlockerShape::FromRen(RenID ren)
{
    // Without a location or a physics box the shape keeps these world-aligned axes and a bounding
    // radius of 1.
    BlockerShape shape;
    shape.axisA = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    shape.axisB = Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    shape.boundingRadius = 1.0f;
    const Ren* record = RenGetRecord(ren);
    if (!record || !record->location)
        return shape;
    const VintraMath::Mat44& m = record->location->matrix;
    shape.centre = record->location->Position();
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
    Vec4 minimum, maximum;
    if (!physics || !physics->GetLocalAabb(minimum, maximum))
        return shape;
    const float half[3] = {(maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f,
                           (maximum.z - minimum.z) * 0.5f};
    const float box[3] = {(maximum.x + minimum.x) * 0.5f, (maximum.y + minimum.y) * 0.5f,
                          (maximum.z + minimum.z) * 0.5f};
    shape.boundingRadius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    // The box centre need not be the object's origin, so it is carried through the matrix, whose
    // rows are the local axes and whose fourth row is the translation.
    for (int c = 0; c < 3; ++c)
        (&shape.centre.x)[c] = m.m[3][c] + box[0] * m.m[0][c] + box[1] * m.m[1][c] + box[2] * m.m[2][c];
    // Finds the local axis that points most nearly up or down, since a crate may have come to rest
    // on any side. The absolute value makes upside down count as upright.
    int up = 0;
    if (std::fabs(m.m[1][1]) > std::fabs(m.m[0][1]))
        up = 1;
    if (std::fabs(m.m[2][1]) > std::fabs(m.m[up][1]))
        up = 2;
    // The remaining two axes become the footprint. If local x is up, a is 2 and b is 1, so half
    // extents of 1, 0.5 and 2 give halfHeight 1, halfExtentA 2 and halfExtentB 0.5.
    const int a = (up + 2) % 3, b = (up + 1) % 3;
    shape.axisA = FlatUnit(m.m[a]);
    shape.axisB = FlatUnit(m.m[b]);
    shape.halfExtentA = half[a];
    shape.halfHeight = half[up];
    shape.halfExtentB = half[b];
    return shape;
}

// Tests an upright cylinder against an upright box turned about the vertical. Heights are compared
// first, then the footprint as a circle against a rectangle; exact touching counts as overlap.
bool NavCompDisablerFromBlocked::BlockerShape::OverlapsNode(const Vec4& point, float r, float h) const
{
    const Vec4 d = Sub3(point, centre);
    if (std::fabs(d.y) > h + halfHeight)
        return false;
    // a and b are how far the point lies beyond each pair of sides, negative when it is between
    // them.
    const float a = std::fabs(Dot3(d, axisA)) - halfExtentA;
    const float b = std::fabs(Dot3(d, axisB)) - halfExtentB;
    if (a > r || b > r)
        return false;
    // Past a corner the straight-line distance decides. With a 0.6, b 0.8 and r 0.9 both side
    // tests pass, but 0.36 + 0.64 is more than 0.81, so there is no overlap.
    return !(a > 0.0f && b > 0.0f && a * a + b * b > r * r);
}

bool NavCompDisablerFromBlocked::BlockerShape::OverlapsLinkMidpoint(const NavComp& a, const NavComp& b) const
{
    const Vec4 middle((a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f,
                      (a.position.z + b.position.z) * 0.5f, 1.0f);
    // The link is judged by one cylinder at its middle, with the mean radius and half height of
    // its two ends.
    return OverlapsNode(middle, (a.radius + b.radius) * 0.5f, (a.halfHeight + b.halfHeight) * 0.5f);
}

// --- Lifetime ---

NavCompDisablerFromBlocked::NavCompDisablerFromBlocked() = default;
NavCompDisablerFromBlocked::~NavCompDisablerFromBlocked() = default;

void NavCompDisablerFromBlocked::Init(NavManager& manager)
{
    nav = &manager;
    candidates.reserve(256);
    moving.reserve(86);
    queued.reserve(86);
    stationary.reserve(86);
    unblockers.reserve(64);
}

void NavCompDisablerFromBlocked::Clear()
{
    // The creator and the stationary objects go first, while nav is still set: Release needs it to
    // give the dynamic nodes back.
    creator.Reset();
    for (StationaryObject& object : stationary)
        Release(object);
    visibleSectors.clear();
    candidates.clear();
    candidatesAdded = false;
    moving.clear();
    queued.clear();
    stationary.clear();
    unblockers.clear();
    nav = nullptr;
}

void NavCompDisablerFromBlocked::ConsiderRen(RenID ren)
{
    const PhysicsComp* physics = RenIsValid(ren) && gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
    if (!physics)
        return;
    // This attribute skips the other tests, even the one for doNotBlockNavGraph. blockNavGraph
    // merely replaces the mass and size tests further down.
    bool candidate = RenAttribGetBoolean(ren, kAlwaysBlocksAttrib);
    if (!candidate && physics->IsCharacterOrAllDynamic() && !RenAttribGetBoolean(ren, DoNotBlockAttrib())) {
        if (RenAttribGetBoolean(ren, BlockAttrib())) {
            candidate = true;
        } else {
            float mass = 0.0f;
            physics->GetTotalMass(mass);
            Vec4 minimum, maximum;
            if (mass >= kMinimumMass && physics->GetLocalAabb(minimum, maximum)) {
                const Vec4 size = Sub3(maximum, minimum);
                const float sizeSq = Dot3(size, size);
                const float smallest = std::min({size.x, size.y, size.z});
                // A 1 by 1 by 1 crate has a squared diagonal of 3 and passes; a 2 by 2 by 0.3 slab
                // fails on its thin side, whatever its mass.
                candidate = sizeSq >= kMinimumSizeSq && sizeSq <= kMaximumSizeSq && smallest >= kMinimumSide;
            }
        }
    }
    if (candidate) {
        candidates.push_back(ren);
        candidatesAdded = true;
    }
}

// --- Watching ---

bool NavCompDisablerFromBlocked::InInactiveSector(RenID ren) const
{
    const Ren* record = RenGetRecord(ren);
    if (!record || !record->location)
        return false;
    // One bit per sector, so an object may lie in several and is inactive when none of them is
    // visible. An object with no sector bits counts as active, which keeps worlds without sectors
    // working. The loop stops at 64, the width of the mask.
    const uint64_t bits = record->location->sectors.sectors;
    uint64_t visible = 0;
    for (size_t i = 0; i < visibleSectors.size() && i < 64; ++i)
        visible |= visibleSectors[i] ? (uint64_t(1) << i) : 0;
    return bits != 0 && (bits & visible) == 0;
}

void NavCompDisablerFromBlocked::StartMoving(RenID ren)
{
    MovingObject object;
    object.ren = ren;
    // Starting the tracked point one unit too high keeps a new entry from starting with no gap to
    // its object. For a motionless object the gap shrinks as 1, 0.75, 0.5625 and so on, until its
    // square falls below kRestingSq.
    if (const Vec4* at = PositionOf(ren))
        object.tracked = Vec4(at->x, at->y + 1.0f, at->z, 1.0f);
    moving.push_back(object);
}

void NavCompDisablerFromBlocked::CheckSectors()
{
    SectorSystem& sectors = GetSectorSystem();
    const size_t count = std::min<size_t>(sectors.sectors.size(), 64);
    bool changed = visibleSectors.size() != count;
    for (size_t i = 0; i < count && !changed; ++i)
        changed = visibleSectors[i] != ((sectors.visibleMask[0] >> i) & 1);
    // Candidates offered since the last look are looked at too: a world
    // without sectors never changes its visible set.
    if (!changed && !candidatesAdded)
        return;
    candidatesAdded = false;
    visibleSectors.resize(count);
    for (size_t i = 0; i < count; ++i)
        visibleSectors[i] = uint8_t((sectors.visibleMask[0] >> i) & 1);
    for (size_t i = 0; i < candidates.size();) {
        const RenID ren = candidates[i];
        if (ren == kNoRen || !RenIsValid(ren) || !PositionOf(ren)) {
            // Erasing keeps the order of the remaining candidates and moves the next one to index
            // i, so i does not advance.
            candidates.erase(candidates.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (InInactiveSector(ren)) {
            ++i;
            continue;
        }
        candidates.erase(candidates.begin() + std::ptrdiff_t(i));
        StartMoving(ren);
    }
}

void NavCompDisablerFromBlocked::UpdateMoving(MovingObject& object) const
{
    if (!InWorld(object.ren)) {
        object.flags |= kGone;
        return;
    }
    if (InInactiveSector(object.ren)) {
        object.flags |= kInactiveSector;
        return;
    }
    const Vec4 d = Sub3(*PositionOf(object.ren), object.tracked);
    // The tracked point closes a quarter of the gap per call, so it trails a moving object and
    // settling is counted in frames, not seconds. The test below uses the gap from before this
    // step.
    object.tracked = AddScaled3(object.tracked, d, 0.25f);
    if (Dot3(d, d) < kRestingSq)
        object.flags |= kAtRest;
}

void NavCompDisablerFromBlocked::UpdateQueued(QueuedCreator& object) const
{
    if (!InWorld(object.ren)) {
        object.flags |= kGone;
        return;
    }
    if (InInactiveSector(object.ren)) {
        object.flags |= kInactiveSector;
        return;
    }
    // Measured from the position noted when the object was queued, not from the last frame, so
    // slow creeping adds up. Movement is tested before the waiting time, so an object that has
    // moved is not marked ready in the same call.
    if (DistanceSq3(*PositionOf(object.ren), object.position) > kMovedSq)
        object.flags |= kMoved;
    else if (gEngineGameTime > object.readyTime)
        object.flags |= kReady;
}

void NavCompDisablerFromBlocked::UpdateStationary(StationaryObject& object) const
{
    // The order matters: the position is dereferenced in the last test, which is reached only when
    // InWorld has confirmed a location.
    if (!InWorld(object.ren))
        object.flags |= kGone;
    else if (InInactiveSector(object.ren))
        object.flags |= kInactiveSector;
    else if (DistanceSq3(*PositionOf(object.ren), object.position) > kMovedSq)
        object.flags |= kMoved;
}

// Restarts the waiting time and notes the present position, but keeps the shape it is given. An
// object that is queued again must keep the shape it blocked with.
void NavCompDisablerFromBlocked::QueueCreator(const BlockerShape& shape, RenID ren)
{
    QueuedCreator job;
    job.shape = shape;
    if (const Vec4* at = PositionOf(ren))
        job.position = *at;
    job.readyTime = gEngineGameTime + kQueueDelay;
    job.ren = ren;
    queued.push_back(job);
}

// Sends settled neighbours of a newly resting object back through the queue, so their nodes are
// made again with it in place. The creator's current job has a wider reach than the stationary
// objects: with bounding radii 1 and 2 it is pulled back when the centres are closer than 13, a
// stationary object when they are closer than 3.
void NavCompDisablerFromBlocked::RequeueOverlapping(const BlockerShape& shape)
{
    if (creator.ren != kNoRen &&
        Distance3(creator.shape.centre, shape.centre) < shape.boundingRadius + creator.shape.boundingRadius + kRequeueMargin) {
        if (InWorld(creator.ren))
            QueueCreator(creator.shape, creator.ren);
        creator.Reset();
    }
    for (size_t i = 0; i < stationary.size();) {
        StationaryObject& object = stationary[i];
        if (Distance3(object.shape.centre, shape.centre) >= shape.boundingRadius + object.radius) {
            ++i;
            continue;
        }
        // Its blocking stays in force and goes with it into the queue.
        Release(object);
        if (InWorld(object.ren))
            QueueCreator(object.shape, object.ren);
        RemoveAt(stationary, i);
    }
}

void NavCompDisablerFromBlocked::Dismiss(const BlockerShape& shape, RenID ren, int flags)
{
    // A moved object is watched again at once, but its old place stays blocked for kQueueDelay
    // more. For the other reasons the blocking is lifted immediately.
    if (flags & kMoved) {
        StartMoving(ren);
        unblockers.push_back(QueuedGraphUnblocker{shape, gEngineGameTime + kQueueDelay});
        return;
    }
    BlockUnderShape(shape, false);
    // candidatesAdded is left alone, so this Ren is looked at again when the visible set changes
    // or ConsiderRen adds another candidate.
    if (flags & kInactiveSector)
        candidates.push_back(ren);
}

// Gives back the dynamic nodes and cover points an object holds, but leaves the blocking under its
// shape alone. Each cover point leaves the manager before its Ren is destroyed, and the count of 0
// makes a second call do nothing.
void NavCompDisablerFromBlocked::Release(StationaryObject& object)
{
    for (int i = 0; i < object.count; ++i) {
        if (object.nodes[i] && nav)
            nav->FreeDynamicNavComp(object.nodes[i]);
        object.nodes[i] = nullptr;
        if (object.covers[i] != kNoRen) {
            if (gpCoverPointManager)
                gpCoverPointManager->DestroyCoverPointComp(object.covers[i]);
            RenDestroy(object.covers[i]);
        }
        object.covers[i] = kNoRen;
    }
    object.count = 0;
}

// --- Blocking ---

void NavCompDisablerFromBlocked::AdjustLinkBlocks(const BlockerShape& shape, NavComp& node, int delta)
{
    // Covers the outgoing links of this node; the opposite direction is counted when its own start
    // node is visited.
    for (NavLink& link : node.links) {
        if (shape.OverlapsLinkMidpoint(*link.from, *link.to))
            link.blockCount += delta;
    }
}

// Raises or lowers the block counts around a shape. Counts let shapes overlap: a node under two of
// them has 2, keeps its flag when the first leaves and loses it when the second does. The result
// is the number of nodes found within the search margin, not the number covered.
int NavCompDisablerFromBlocked::BlockUnderShape(const BlockerShape& shape, bool block)
{
    if (!nav)
        return 0;
    NavComp* found[kNodesNearShape];
    const int count = nav->FindNavCompsInRadius(found, kNodesNearShape, shape.centre, shape.boundingRadius + kNodeSearchMargin,
                                                0, 0.0f, false);
    for (int i = 0; i < count; ++i) {
        NavComp& node = *found[i];
        if (shape.OverlapsNode(node.position, node.radius, node.halfHeight)) {
            if (block) {
                node.flags |= kDisabled_By_Dynamic_Object;
                ++node.blockCount;
            } else {
                if (node.blockCount == 1)
                    node.flags &= ~kDisabled_By_Dynamic_Object;
                --node.blockCount;
            }
        } else {
            // A covered node is disabled as a whole, so links are counted just for nodes that stay
            // clear of the shape. The same test decides when unblocking, which keeps the counts
            // paired.
            AdjustLinkBlocks(shape, node, block ? 1 : -1);
        }
    }
    return count;
}

// --- The frame ---

void NavCompDisablerFromBlocked::UpdateMovingObjects()
{
    for (size_t i = 0; i < moving.size();) {
        MovingObject& object = moving[i];
        UpdateMoving(object);
        if (object.flags == 0) {
            ++i;
            continue;
        }
        // Copied out because RemoveAt overwrites the slot that object refers to.
        const RenID ren = object.ren;
        const int flags = object.flags;
        RemoveAt(moving, i);
        if (flags & kAtRest) {
            const BlockerShape shape = BlockerShape::FromRen(ren);
            // With no node in search range there is nothing to connect to, so the object skips the
            // queue and becomes stationary without nodes of its own.
            if (BlockUnderShape(shape, true) > 0) {
                QueueCreator(shape, ren);
                RequeueOverlapping(shape);
            } else {
                StationaryObject rest;
                rest.shape = shape;
                if (const Vec4* at = PositionOf(ren))
                    rest.position = *at;
                rest.ren = ren;
                rest.radius = shape.boundingRadius;
                stationary.push_back(rest);
            }
            // Spreads the searches over frames. Entries later in the list also miss their tracking
            // step this frame.
            return;  // one object comes to rest per frame
        }
        if (flags & kInactiveSector)
            candidates.push_back(ren);
    }
}

void NavCompDisablerFromBlocked::ServeQueue()
{
    Vec4 reference;
    for (int player = 0; player < 4 && gpPlayerManager; ++player) {
        // The first player slot that has a position serves as the reference for choosing the
        // nearest job.
        if (const Vec4* at = PositionOf(gpPlayerManager->GetPlayerRen(player))) {
            reference = *at;
            break;
        }
    }
    int nearest = -1;
    float nearestSq = FLT_MAX;
    for (size_t i = 0; i < queued.size();) {
        QueuedCreator& job = queued[i];
        UpdateQueued(job);
        // Checked ahead of kReady, because a job that was ready on an earlier frame keeps that
        // flag and may have moved since.
        if (job.flags & (kMoved | kGone | kInactiveSector)) {
            Dismiss(job.shape, job.ren, job.flags);
            if (nearest == int(queued.size()) - 1)
                nearest = int(i);  // the nearest so far takes the removed one's place
            RemoveAt(queued, i);
            continue;
        }
        if (job.flags & kReady) {
            const float d = DistanceSq3(job.shape.centre, reference);
            if (d < nearestSq) {
                nearestSq = d;
                nearest = int(i);
            }
        }
        ++i;
    }
    if (nearest >= 0) {
        // The job is handed over before RemoveAt overwrites its slot.
        creator.Start(queued[size_t(nearest)]);
        RemoveAt(queued, size_t(nearest));
    }
}

void NavCompDisablerFromBlocked::UpdateStationaryObjects()
{
    for (size_t i = 0; i < stationary.size();) {
        StationaryObject& object = stationary[i];
        UpdateStationary(object);
        if (object.flags == 0) {
            ++i;
            continue;
        }
        // Dismiss comes before the removal because it reads the shape from this slot. It adds to
        // other lists but not to stationary, so the reference holds.
        Dismiss(object.shape, object.ren, object.flags);
        Release(object);
        RemoveAt(stationary, i);
    }
}

void NavCompDisablerFromBlocked::UpdateUnblockers()
{
    const float now = gEngineGameTime;
    for (size_t i = 0; i < unblockers.size();) {
        // The stored shape is the one from the old resting place; the object itself may already
        // lie elsewhere.
        if (unblockers[i].time < now) {
            BlockUnderShape(unblockers[i].shape, false);
            RemoveAt(unblockers, i);
        } else {
            ++i;
        }
    }
}

void NavCompDisablerFromBlocked::Update()
{
    if (!nav || !nav->dynamicObjectsCreateNavNodes)
        return;
    CheckSectors();
    UpdateMovingObjects();
    // A finished job is collected before the creator is advanced or given new work, since Reset
    // would drop its result. A Ren that died meanwhile gets no stationary entry.
    if (creator.state == NodeCreator::kDone) {
        if (RenIsValid(creator.ren)) {
            StationaryObject object;
            object.shape = creator.shape;
            if (const Vec4* at = PositionOf(creator.ren))
                object.position = *at;
            object.ren = creator.ren;
            object.radius = creator.shape.boundingRadius;
            FinishNodeCreator(object, creator);
            stationary.push_back(object);
        }
        creator.Reset();
    }
    creator.Update(*this);
    // Queued objects are examined only while the creator is free, so one that moves during a
    // running job is noticed after that job ends. A job started here gets its first Update call on
    // the next frame.
    if (creator.ren == kNoRen)
        ServeQueue();
    UpdateStationaryObjects();
    UpdateUnblockers();
}

} // namespace Morvek
