// The physics world's queries: ray and linear casts described by a cast
// input, penetrations, box queries and the region caches of cast batches.
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkMemory.h"
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPhantom.h"
#include "hkpRigidBody.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How far inside the crossed face ClipPoint puts a clipped end: this for the world box, the
// smaller one below for a collision volume.
constexpr float kWorldClipMargin = 10.0f;
constexpr float kVolumeClipMargin = 0.25f;
constexpr float kLinearCastTolerance = 1.1920929e-7f;
// Worn by the swept body only while RunLinearCast runs; its own value is put back afterwards.
constexpr uint32_t kSweptBodyFilterInfo = 0x0F00;
constexpr int kQueryBufferHeader = 16;  // keeps the block's size; the cache after it stays 16-byte aligned

hkVector4 KitPoint(const VintraMath::Vec4& v) { return hkVector4(v.x, v.y, v.z, 0.0f); }
VintraMath::Vec4 EnginePoint(const hkVector4& v) { return VintraMath::Vec4(v(0), v(1), v(2), 0.0f); }

// Guards the casts before clipping. Side compares with < and >, which are both false for NaN, so a
// NaN coordinate would otherwise pass as inside the box.
bool IsFinite(const hkVector4& v)
{
    return std::isfinite(v(0)) && std::isfinite(v(1)) && std::isfinite(v(2));
}

// t is not clamped, so a value outside 0 to 1 gives a point beyond the segment's ends.
hkVector4 Lerp(const hkVector4& from, const hkVector4& to, float t)
{
    return hkVector4(from(0) + (to(0) - from(0)) * t, from(1) + (to(1) - from(1)) * t, from(2) + (to(2) - from(2)) * t);
}

float Distance(const hkVector4& a, const hkVector4& b)
{
    hkVector4 d;
    d.setSub4(a, b);
    return d.length3();
}

// Where the point lies against the box on one axis: -1 below, 1 above, 0 inside.
int Side(float value, float lo, float hi)
{
    // A value exactly on a bound counts as inside.
    return value < lo ? -1 : value > hi ? 1 : 0;
}

// Moves `moving` towards `fixed` until it lies within the margin inside the
// box on every axis it was outside of; false when no such point lies on the segment.
bool ClipPoint(hkVector4& moving, const hkVector4& fixed, const hkVector4& lo, const hkVector4& hi, float margin)
{
    // The fraction of the way from fixed to moving that is kept. Each axis can lower it and the
    // lowest wins, so the strictest face decides; 1 means no axis asked for a cut.
    float smallest = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float m = moving(axis), f = fixed(axis);
        float t = 1.0f;
        // Equal coordinates would divide by zero, and moving along the segment could not change
        // that axis anyway.
        if (m != f) {
            if (m < lo(axis))
                t = ((lo(axis) + margin) - f) / (m - f);
            else if (m > hi(axis))
                t = ((hi(axis) - margin) - f) / (m - f);
            // The target plane lies at the fixed end or behind it, so no point between the two
            // ends meets it; the axis then asks for no cut.
            if (t <= 0.0f)
                t = 1.0f;
        }
        smallest = std::min(smallest, std::fabs(t));
    }
    if (smallest >= 1.0f)
        return false;
    moving = Lerp(fixed, moving, smallest);
    return true;
}

bool Outside(const hkVector4& p, const hkVector4& lo, const hkVector4& hi)
{
    return Side(p(0), lo(0), hi(0)) != 0 || Side(p(1), lo(1), hi(1)) != 0 || Side(p(2), lo(2), hi(2)) != 0;
}

const hkpPhantom* PhantomOf(const MorvekPhysicsCollisionVolume_Base* volume)
{
    // A null volume, or one of another class, gives null, and the callers then work with the whole
    // world.
    const auto* kitVolume = dynamic_cast<const MorvekPhysicsCollisionVolume_Havok*>(volume);
    return kitVolume ? kitVolume->GetPhantom() : nullptr;
}

// The radius of the mesh triangle a ray hit, following its shape-key path
// from the root shape; 0 when the leaf is not a mesh triangle.
float TriangleRadiusAlong(const hkpShape* shape, const hkpShapeKey* keys)
{
    // The next unused key. Lists use one key each and wrappers use none: for transform, list, mesh
    // with keys {2, 17}, the list takes child 2 and the mesh reads 17.
    int k = 0;
    // The guard ends the walk after 32 shapes, however deep the nesting goes.
    for (int guard = 0; shape && guard < 32; ++guard) {
        switch (shape->getType()) {
        case HK_SHAPE_CONVEX_TRANSLATE: shape = static_cast<const hkpConvexTranslateShape*>(shape)->getChildShape(); break;
        case HK_SHAPE_CONVEX_TRANSFORM: shape = static_cast<const hkpConvexTransformShape*>(shape)->getChildShape(); break;
        case HK_SHAPE_TRANSFORM: shape = static_cast<const hkpTransformShape*>(shape)->getChildShape(); break;
        case HK_SHAPE_BV: shape = static_cast<const hkpBvShape*>(shape)->getChildShape(); break;
        case HK_SHAPE_MOPP:
        case HK_SHAPE_MOPP_EMBEDDED: shape = static_cast<const hkpMoppBvTreeShape*>(shape)->getShapeCollection(); break;
        case HK_SHAPE_LIST:
        case HK_SHAPE_CONVEX_LIST: {
            const auto* list = static_cast<const hkpListShape*>(shape);
            // The depth is tested before keys[k] is read, and the key's value before it is used as
            // a child index; either failure ends with radius 0.
            if (k >= hkpShapeRayCastOutput::MAX_HIERARCHY_DEPTH || keys[k] == HK_INVALID_SHAPE_KEY ||
                keys[k] >= hkpShapeKey(list->getNumChildShapes()))
                return 0.0f;
            shape = list->getChildShape(int(keys[k++]));
            break;
        }
        case HK_SHAPE_EXTENDED_MESH: {
            // A key with its top bit set is not taken as a triangle, so such a hit gets no radius
            // correction.
            const bool triangle = k < hkpShapeRayCastOutput::MAX_HIERARCHY_DEPTH && keys[k] != HK_INVALID_SHAPE_KEY &&
                                  (keys[k] & 0x80000000u) == 0;
            return triangle ? static_cast<const hkpExtendedMeshShape*>(shape)->getRadius() : 0.0f;
        }
        default: return 0.0f;
        }
    }
    return 0.0f;
}

// The entity of a hit body or the character of a hit phantom.
void FillHitObject(const hkpCollidable* collidable, MorvekPhysics::CastHit& hit)
{
    // Both are cleared first, so a reused hit record never keeps the object of an earlier cast,
    // and at most one of them is set below.
    hit.entity = nullptr;
    hit.character = nullptr;
    if (collidable == nullptr)
        return;
    if (collidable->getType() == hkpCollidable::TYPE_ENTITY)
        hit.entity = MorvekPhysicsEntity_Havok::FromRigidBody(dynamic_cast<const hkpRigidBody*>(collidable->getOwner()));
    else
        hit.character = MorvekPhysicsCollisionFilter_Havok::CharacterOf(*collidable);
}

// from and to must be the ends RunRayCast handed back, not the input's, because the hit fraction
// is measured along the clipped segment. The distance returned is measured from that clipped start
// too.
float FillRayHit(const hkpWorldRayCastOutput& out, const hkVector4& from, const hkVector4& to, MorvekPhysics::CastHit& hit)
{
    hkVector4 ray;
    ray.setSub4(to, from);
    float offset = 0.0f;
    if (const float radius = TriangleRadiusAlong(out.m_rootCollidable->getShape(), out.m_shapeKeys); radius > 0.0f) {
        // Turns the radius into a fraction of the ray. A ray of length 10 going straight down onto
        // an upward normal gives along = -10; a radius of 0.05 gives offset -0.005, so a hit at
        // 0.5 becomes 0.505, which is 0.05 deeper, on the triangle itself.
        const float along = ray.dot3(out.m_normal);
        // For a ray almost parallel to the surface the division would blow up, so the offset stays
        // 0.
        if (std::fabs(along) > 0.0001f)
            offset = radius / along;
    }
    const hkVector4 position = Lerp(from, to, out.m_hitFraction - offset);
    hit.position = hit.contactPoint = EnginePoint(position);
    hit.normal = EnginePoint(out.m_normal);
    FillHitObject(out.m_rootCollidable, hit);
    return Distance(position, from);
}

float FillCastHit(const hkpRootCdPoint& point, const hkVector4& from, const hkVector4& to, bool startHit,
                  MorvekPhysics::CastHit& hit)
{
    // For a sweep, the contact's distance is the fraction travelled, not a length: from x = 0 to x
    // = 20 with 0.25, the body stops at x = 5 and 5 is returned. A start hit happens before any
    // movement, so it keeps from and returns 0.
    const hkVector4 position = startHit ? from : Lerp(from, to, point.m_contact.getDistance());
    hit.position = EnginePoint(position);
    hit.contactPoint = EnginePoint(point.m_contact.getPosition());
    hit.normal = EnginePoint(point.m_contact.getNormal());
    // The swept body is collidable A of the pair, so the object that was hit is B.
    FillHitObject(point.m_rootCollidableB, hit);
    return startHit ? 0.0f : Distance(position, from);
}

} // namespace

void MorvekPhysics::CastInput::SetupInput(const float fromPoint[4], const float toPoint[4], MorvekPhysicsEntity_Base* swept,
                                          uint32_t type, uint32_t collision, bool castWordOnly, const char* name)
{
    SetFromTo(fromPoint, toPoint);
    tag = name;
    sweptEntity = swept;
    typeWord = type;
    collisionWord = collision;
    // Changes this one flag and leaves the others, such as kStartHits, as the caller set them. The
    // ignore lists, volume and query buffer are not touched here either, so they carry over when
    // an input is set up again.
    flags = castWordOnly ? flags | CastFlags::kCastWordOnly : flags & ~CastFlags::kCastWordOnly;
}

void MorvekPhysics::CastInput::SetFromTo(const float fromPoint[4], const float toPoint[4], const char*)
{
    // The fourth component is stored, but the casts drop it through KitPoint.
    from = VintraMath::Vec4(fromPoint[0], fromPoint[1], fromPoint[2], fromPoint[3]);
    to = VintraMath::Vec4(toPoint[0], toPoint[1], toPoint[2], toPoint[3]);
}

// Shortens the segment in place and returns false when no usable part of it is left. With a world
// size of 1000 and no shrink, a start at x = -600 aimed at x = 0 moves to x = -490, which is 10
// inside the face at -500. On false, from may already have moved, so the caller must not use the
// ends.
bool MorvekPhysicsWorld_Havok::ClipCastToWorld(hkVector4& from, hkVector4& to, const hkVector4& shrink,
                                               const MorvekPhysicsCollisionVolume_Base* volume) const
{
    hkVector4 lo, hi;
    float margin;
    if (const hkpPhantom* phantom = PhantomOf(volume)) {
        hkAabb box;
        phantom->calcAabb(box);
        lo = box.m_min, hi = box.m_max;
        margin = kVolumeClipMargin;
    } else {
        const float half = m_worldSize * 0.5f;
        // The box is narrowed by the swept shape's reach, because only the body's origin is
        // clipped: with a half size of 500 and a reach of 2 the origin may go no further than 498.
        lo = hkVector4(-half + shrink(0), -half + shrink(1), -half + shrink(2));
        hi = hkVector4(half - shrink(0), half - shrink(1), half - shrink(2));
        margin = kWorldClipMargin;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const int side = Side(from(axis), lo(axis), hi(axis));
        // Two ends beyond the same face cannot have any point between them inside the box, so the
        // segment is dropped before any clipping.
        if (side != 0 && side == Side(to(axis), lo(axis), hi(axis)))
            return false;  // both beyond the same face
    }
    // The start is tested again after the clip, since pulling it in on one axis can still leave it
    // outside on another when the segment misses the box.
    if (Outside(from, lo, hi) && (!ClipPoint(from, to, lo, hi, margin) || Outside(from, lo, hi)))
        return false;
    // Clipped second, so that it is measured against the start's final position.
    if (Outside(to, lo, hi) && !ClipPoint(to, from, lo, hi, margin))
        return false;
    return true;
}

// Writes one cast's rules into the collision filters, which other casts share. The caller must
// hold m_queryLock from here until EndCastFilters, or a second cast could replace the rules in the
// middle of a query.
void MorvekPhysicsWorld_Havok::BeginCastFilters(const MorvekPhysics::CastInput& input, bool linear)
{
    MorvekCastFilterState cast;
    cast.ray = !linear;
    cast.linear = linear;
    // A ray sweeps nothing, so the entity and character stay unset for it. For a sweep, the
    // character counts only when there is no swept entity.
    if (linear) {
        cast.entity = dynamic_cast<MorvekPhysicsEntity_Havok*>(input.sweptEntity);
        cast.character = cast.entity ? nullptr : input.character;
    }
    cast.castFlag = (input.flags & MorvekPhysics::CastFlags::kCastWordOnly) != 0;
    cast.typeWord = input.typeWord;
    cast.collisionWord = input.collisionWord;

    MorvekPhysicsEntity_Havok* ignored[MorvekPhysics::CastInput::kMaxIgnored];
    // Keeps the count within the fixed array above, whatever the input says; a negative count
    // becomes 0.
    const int ignoredCount = std::clamp(input.ignoredEntityCount, 0, MorvekPhysics::CastInput::kMaxIgnored);
    for (int i = 0; i < ignoredCount; ++i)
        ignored[i] = dynamic_cast<MorvekPhysicsEntity_Havok*>(input.ignoredEntities[i]);
    for (MorvekPhysicsCollisionFilter_Havok* filter : MorvekPhysicsRegistry::Get().collisionFilters) {
        // The registry holds filters of other worlds as well, and those are left alone.
        if (filter->GetWorld() != this)
            continue;
        // Slot 0 is written on every cast, even with a count of 0, so the previous cast's ignored
        // objects do not linger.
        filter->SetIgnoredEntities(0, ignored, ignoredCount);
        filter->SetIgnoredCharacters(0, input.ignoredCharacters, input.ignoredCharacterCount);
        filter->SetIgnoredRens(0, input.ignoredRens, input.ignoredRenCount);
        filter->BeginCast(cast);
    }
}

// Uses the same world test as BeginCastFilters, so the filters that were started are the ones
// ended. Runs before the query lock is released.
void MorvekPhysicsWorld_Havok::EndCastFilters()
{
    for (MorvekPhysicsCollisionFilter_Havok* filter : MorvekPhysicsRegistry::Get().collisionFilters)
        if (filter->GetWorld() == this)
            filter->EndCast();
}

// True means the cast ran, not that it hit; the caller asks the collector. from and to come back
// clipped and are what FillRayHit needs.
bool MorvekPhysicsWorld_Havok::RunRayCast(const MorvekPhysics::CastInput& input, hkpRayHitCollector& collector,
                                          hkVector4& from, hkVector4& to)
{
    from = KitPoint(input.from);
    to = KitPoint(input.to);
    // The order matters: the world is checked first, and the ends are known to be finite before
    // they are clipped.
    if (m_world == nullptr || !IsFinite(from) || !IsFinite(to) ||
        !ClipCastToWorld(from, to, hkVector4(0.0f, 0.0f, 0.0f), input.volume))
        return false;

    // Held until the function returns, so that filter setup, cast and filter reset form one unit.
    // The lock around the world below covers just the query itself.
    std::lock_guard<std::recursive_mutex> serial(m_queryLock);
    BeginCastFilters(input, false);
    hkpWorldRayCastInput ray;
    ray.m_from = from;
    ray.m_to = to;
    {
        Lock();
        const hkpPhantom* phantom = PhantomOf(input.volume);
        // The phantom does the cast itself only if it is an AABB phantom in this world. Any other
        // volume has still limited the segment by its box, and the cast then goes through the
        // query buffer or the world.
        if (phantom && phantom->getWorld() == m_world && phantom->getType() == HK_PHANTOM_AABB)
            static_cast<const hkpAabbPhantom*>(phantom)->castRay(ray, collector);
        else if (input.queryBuffer)
            hkpWorldRayCaster().castRay(*m_world->getBroadPhase(), ray, m_world->getCollisionFilter(), input.queryBuffer,
                                        collector);
        else
            m_world->castRay(ray, collector);
        Unlock();
    }
    EndCastFilters();
    return true;
}

bool MorvekPhysicsWorld_Havok::CastRayClosest(const MorvekPhysics::CastInput& input, MorvekPhysics::CastHit& hit,
                                              float* distance)
{
    hkpClosestRayHitCollector collector;
    hkVector4 from, to;
    hit.entity = nullptr;
    hit.character = nullptr;
    // -1 tells the caller that there was no hit; a hit overwrites it with a distance of 0 or more.
    if (distance)
        *distance = -1.0f;
    if (!RunRayCast(input, collector, from, to) || !collector.hasHit())
        return false;
    const float d = FillRayHit(collector.getHit(), from, to, hit);
    if (distance)
        *distance = d;
    return true;
}

bool MorvekPhysicsWorld_Havok::CastRayAll(const MorvekPhysics::CastInput& input, int& count, MorvekPhysics::CastHit* hits,
                                          float* distances)
{
    // count is the array size on entry and the number written on return. A null hits array gives
    // capacity 0, and the call then only answers whether anything was hit: true, with count 0.
    const int capacity = hits ? std::max(count, 0) : 0;
    count = 0;
    hkpAllRayHitCollector collector;
    hkVector4 from, to;
    if (!RunRayCast(input, collector, from, to) || collector.getHits().isEmpty())
        return false;
    // Sorted before copying, so a short array gets the nearest hits: room for 2 out of 5 hits
    // keeps the two closest.
    collector.sortHits();
    for (const hkpWorldRayCastOutput& out : collector.getHits()) {
        if (count >= capacity)
            break;
        const float d = FillRayHit(out, from, to, hits[count]);
        if (distances)
            distances[count] = d;
        ++count;
    }
    return true;
}

// Sweeps the entity's real body: it is moved to the start of the cast, swept, and put back. All
// checks and the clipping come before the first change, so a false return has nothing to undo.
bool MorvekPhysicsWorld_Havok::RunLinearCast(const MorvekPhysics::CastInput& input, hkpCdPointCollector& castCollector,
                                             hkpCdPointCollector* startCollector, hkVector4& from, hkVector4& to)
{
    auto* entity = dynamic_cast<MorvekPhysicsEntity_Havok*>(input.sweptEntity);
    hkpRigidBody* body = entity ? entity->GetRigidBody() : nullptr;
    from = KitPoint(input.from);
    to = KitPoint(input.to);
    if (m_world == nullptr || body == nullptr || body->getCollidable()->getShape() == nullptr || !IsFinite(from) ||
        !IsFinite(to))
        return false;

    // The swept shape's box at its present rotation keeps the whole shape inside the world.
    hkAabb box;
    // Taken at a zero position, so the box is relative to the body's origin and its bounds are
    // distances from it.
    body->getCollidable()->getShape()->getAabb(hkTransform(body->getRotation(), hkVector4(0.0f, 0.0f, 0.0f)), 0.0f, box);
    // The larger reach of the two directions on each axis: a box from -0.5 to 1.2 gives 1.2, which
    // is enough on both sides.
    const hkVector4 shrink(std::max(std::fabs(box.m_min(0)), std::fabs(box.m_max(0))),
                           std::max(std::fabs(box.m_min(1)), std::fabs(box.m_max(1))),
                           std::max(std::fabs(box.m_min(2)), std::fabs(box.m_max(2))));
    if (!ClipCastToWorld(from, to, shrink, input.volume))
        return false;

    std::lock_guard<std::recursive_mutex> serial(m_queryLock);
    BeginCastFilters(input, true);
    Lock();
    hkpCollidable* collidable = body->getCollidableRw();
    // Both values are saved before the body is altered and restored before Unlock, so code that
    // takes the world lock does not see the body moved.
    const hkUint32 savedInfo = collidable->getCollisionFilterInfo();
    collidable->setCollisionFilterInfo(kSweptBodyFilterInfo);
    const hkVector4 savedPosition = body->getPosition();
    body->setPosition(from);

    hkpLinearCastInput sweep;
    sweep.m_to = to;
    sweep.m_maxExtraPenetration = kLinearCastTolerance;
    sweep.m_startPointTolerance = kLinearCastTolerance;
    const hkpPhantom* phantom = PhantomOf(input.volume);
    // The same choice as in RunRayCast: an AABB phantom of this world first, then the caller's
    // query buffer, then the world.
    if (phantom && phantom->getWorld() == m_world && phantom->getType() == HK_PHANTOM_AABB)
        static_cast<const hkpAabbPhantom*>(phantom)->linearCast(collidable, sweep, castCollector, startCollector);
    else if (input.queryBuffer)
        hkpWorldLinearCaster().linearCast(*m_world->getBroadPhase(), collidable, sweep, m_world->getCollisionFilter(),
                                          input.queryBuffer, castCollector, startCollector);
    else
        m_world->linearCast(collidable, sweep, castCollector, startCollector);

    // Must follow the cast and precede Unlock; a new return between the save and this line would
    // leave the body at the start of the cast.
    body->setPosition(savedPosition);
    collidable->setCollisionFilterInfo(savedInfo);
    Unlock();
    EndCastFilters();
    return true;
}

// On false, hit and distance are left as they were, unlike CastRayClosest, which resets the
// distance and the objects first.
bool MorvekPhysicsWorld_Havok::LinearCastClosest(const MorvekPhysics::CastInput& input, MorvekPhysics::CastHit& hit,
                                                 float* distance)
{
    const bool wantStart = (input.flags & MorvekPhysics::CastFlags::kStartHits) != 0;
    hkpClosestCdPointCollector castCollector, startCollector;
    hkVector4 from, to;
    if (!RunLinearCast(input, castCollector, wantStart ? &startCollector : nullptr, from, to))
        return false;
    float d;
    // Something touched at the start is at distance 0, so no hit along the path can be closer and
    // the start hit wins.
    if (wantStart && startCollector.hasHit())
        d = FillCastHit(startCollector.getHit(), from, to, true, hit);
    else if (castCollector.hasHit())
        d = FillCastHit(castCollector.getHit(), from, to, false, hit);
    else
        return false;
    if (distance)
        *distance = d;
    return true;
}

bool MorvekPhysicsWorld_Havok::LinearCastAll(const MorvekPhysics::CastInput& input, int& count,
                                             MorvekPhysics::CastHit* hits, float* distances)
{
    // count works as in CastRayAll: array size in, number written out.
    const int capacity = hits ? std::max(count, 0) : 0;
    count = 0;
    const bool wantStart = (input.flags & MorvekPhysics::CastFlags::kStartHits) != 0;
    hkpAllCdPointCollector castCollector, startCollector;
    hkVector4 from, to;
    if (!RunLinearCast(input, castCollector, wantStart ? &startCollector : nullptr, from, to))
        return false;
    // The start collector is empty when start hits were not asked for, so sorting and walking it
    // does nothing.
    startCollector.sortHits();
    castCollector.sortHits();
    // Start hits go first because their distance is 0, which keeps the whole array in order of
    // distance. With room for 3, two start hits and four sweep hits, both start hits and the
    // nearest sweep hit are written.
    for (const auto& [collector, startHits] : {std::pair{&startCollector, true}, std::pair{&castCollector, false}}) {
        for (const hkpRootCdPoint& point : collector->getHits()) {
            if (count >= capacity)
                break;
            const float d = FillCastHit(point, from, to, startHits, hits[count]);
            if (distances)
                distances[count] = d;
            ++count;
        }
    }
    // The result follows what was written, so a call with no room in hits returns false;
    // CastRayAll answers true for a hit in that case.
    return count > 0;
}

bool MorvekPhysicsWorld_Havok::GetPenetrations(MorvekPhysicsEntity_Base* entity, uintptr_t userData,
                                               MorvekPhysicsEntity_Base** out, int* count)
{
    auto* queried = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
    const int capacity = out && count ? std::max(*count, 0) : 0;
    if (count)
        *count = 0;
    if (!HoldsBody(queried))
        return false;
    const hkpCollidable* collidable = queried->GetRigidBody()->getCollidable();
    // Works on a copy, so the caller's userData does not end up in the world's own collision
    // input.
    hkpProcessCollisionInput input = *m_world->getCollisionInput();
    input.m_userData = userData;
    // With nowhere to write, a collector for the first pair is enough to answer yes or no.
    if (capacity == 0) {
        hkpFirstCdBodyPairCollector first;
        m_world->getPenetrations(collidable, input, first);
        return first.hasHit();
    }
    hkpAllCdBodyPairCollector pairs;
    m_world->getPenetrations(collidable, input, pairs);
    int written = 0;
    for (const hkpRootCdBodyPair& pair : pairs.getHits()) {
        for (const hkpCollidable* side : {pair.m_rootCollidableA, pair.m_rootCollidableB}) {
            // Also stops writing once the array is full, and passes over phantoms, which are not
            // entities.
            if (written >= capacity || side == nullptr || side->getType() != hkpCollidable::TYPE_ENTITY)
                continue;
            MorvekPhysicsEntity_Havok* other =
                MorvekPhysicsEntity_Havok::FromRigidBody(dynamic_cast<const hkpRigidBody*>(side->getOwner()));
            // The queried entity is one side of its own pairs and is left out. Others are not
            // checked for repeats, so one that appears in several pairs is written several times.
            if (other && other != queried)
                out[written++] = other;
        }
    }
    *count = written;
    // Reports any overlap, even when nothing was written because the other side was not an entity.
    return pairs.hasHit();
}

// Tests the registered entities one by one against their shapes' boxes instead of asking the broad
// phase. Results are appended and out is not cleared, so the caller empties it if needed; the
// result is true even when nothing matched.
bool MorvekPhysicsWorld_Havok::QueryAabb(std::vector<MorvekPhysicsEntity_Base*>& out, const float cornerA[3],
                                         const float cornerB[3], uint32_t typeMask)
{
    float lo[3], hi[3];
    for (int axis = 0; axis < 3; ++axis) {
        // The corners may come in any order: x values 5 and -5 give a range of -5 to 5.
        lo[axis] = std::min(cornerA[axis], cornerB[axis]);
        hi[axis] = std::max(cornerA[axis], cornerB[axis]);
    }
    for (MorvekPhysicsEntity_Base* base : MorvekPhysicsRegistry::Get().entities) {
        auto* entity = dynamic_cast<MorvekPhysicsEntity_Havok*>(base);
        // One shared bit with the mask is enough, and a mask of 0 matches nothing.
        if (!HoldsBody(entity) || (entity->GetTypeFlags() & typeMask) == 0)
            continue;
        const hkpRigidBody* body = entity->GetRigidBody();
        hkAabb box;
        body->getCollidable()->getShape()->getAabb(body->getTransform(), 0.0f, box);
        bool overlaps = true;
        for (int axis = 0; axis < 3; ++axis)
            overlaps = overlaps && box.m_min(axis) <= hi[axis] && box.m_max(axis) >= lo[axis];
        if (overlaps)
            out.push_back(entity);
    }
    return true;
}

// Prepares a region cache for casts that stay within the two corners; it goes into CastInput's
// queryBuffer. The memory comes from the calling thread's stack allocator, so free it with
// FreeQueryBuffer on the same thread, the last one allocated first.
hkpBroadPhaseAabbCache* MorvekPhysicsWorld_Havok::AllocQueryBuffer(const float cornerA[3], const float cornerB[3])
{
    hkThreadMemory* memory = hkThreadMemory::getInstance();
    if (m_world == nullptr || memory == nullptr)
        return nullptr;
    hkAabb box;
    box.m_min = hkVector4(std::min(cornerA[0], cornerB[0]), std::min(cornerA[1], cornerB[1]), std::min(cornerA[2], cornerB[2]));
    box.m_max = hkVector4(std::max(cornerA[0], cornerB[0]), std::max(cornerA[1], cornerB[1]), std::max(cornerA[2], cornerB[2]));
    Lock();
    hkpBroadPhaseAabbCache* cache = nullptr;
    // An invalid box leaves the cache null, and casts given a null buffer use the ordinary world
    // query.
    if (hkAabbIsValid(box)) {
        // The block is the header followed by the cache: a cache of 1024 bytes takes 1040, the
        // number 1040 is stored at the front, and the pointer returned is 16 bytes in.
        const int size = m_world->getBroadPhase()->getAabbCacheSize() + kQueryBufferHeader;
        auto* block = static_cast<unsigned char*>(memory->stackAlloc(size));
        std::memcpy(block, &size, sizeof size);
        cache = reinterpret_cast<hkpBroadPhaseAabbCache*>(block + kQueryBufferHeader);
        m_world->getBroadPhase()->calcAabbCache(box, cache);
    }
    Unlock();
    return cache;
}

void MorvekPhysicsWorld_Havok::FreeQueryBuffer(hkpBroadPhaseAabbCache* buffer)
{
    // Null is accepted, so the result of AllocQueryBuffer can be passed back unchecked. Other
    // pointers must come from it, because the header in front of them is read.
    hkThreadMemory* memory = hkThreadMemory::getInstance();
    if (buffer == nullptr || memory == nullptr)
        return;
    auto* block = reinterpret_cast<unsigned char*>(buffer) - kQueryBufferHeader;
    int size;
    // stackFree needs the same size that was allocated, so it is read back from the header before
    // the block is released.
    std::memcpy(&size, block, sizeof size);
    Lock();
    memory->stackFree(block, size);
    Unlock();
}
