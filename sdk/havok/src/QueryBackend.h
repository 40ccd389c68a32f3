// The layer's own view of the world queries: the kit object behind each
// Bullet object, the kit shape's frame, and the per-object tests the world
// casts and the region-cache casters share. Only the layer's sources include
// this header.
#pragma once

#include "WorldBackend.h"
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPhantom.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

// The Bullet object behind a phantom: tells the phantom when a broad-phase
// pair with it starts and ends.
class KitGhost : public btGhostObject {
public:
    explicit KitGhost(hkpPhantom* phantom) : m_phantom(phantom) {}
    void addOverlappingObjectInternal(btBroadphaseProxy* other, btBroadphaseProxy* thisProxy) override;
    void removeOverlappingObjectInternal(btBroadphaseProxy* other, btDispatcher* dispatcher, btBroadphaseProxy* thisProxy) override;
    hkpPhantom* phantom() const { return m_phantom; }

private:
    hkpPhantom* m_phantom;
};

struct hkpPhantomBackend {
    explicit hkpPhantomBackend(hkpPhantom* phantom) : ghost(phantom) {}

    // The phantom's list and listeners follow Bullet's pairs.
    static void overlapStarted(hkpPhantom* phantom, const btCollisionObject* other);
    static void overlapEnded(hkpPhantom* phantom, const btCollisionObject* other);
    // Drops the pairs whose boxes no longer overlap (Bullet's broad phase lets them linger).
    static void dropStalePairs(hkpWorldBackend& world, hkpPhantom* phantom);
    // Adds a pair for every box that meets the phantom's and has none: Bullet
    // tests a box against the others only when it leaves its leaf.
    static void findNewPairs(hkpWorldBackend& world, hkpPhantom* phantom);
    // Brings the list into line with Bullet's pairs after they were rebuilt quietly.
    static void reconcile(hkpPhantom* phantom);

    KitGhost ghost;
    std::unique_ptr<btBoxShape> box;                // a box phantom's own shape
    bool notify = true;                             // false while the layer rebuilds the pairs quietly
    std::vector<const hkpCollidable*> rejected;     // overlapping, but refused by a listener
};

// After a step: every phantom gains the boxes that came to meet it and drops
// the pairs whose boxes no longer meet.
void refreshPhantoms(hkpWorldBackend& world);

// The kit world object behind a Bullet object, null for objects the layer did not make.
inline hkpWorldObject* kitObjectOf(const btCollisionObject* o)
{
    if (!o || !o->getUserPointer())
        return nullptr;
    if (o->getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
        return static_cast<hkpPhantom*>(o->getUserPointer());
    return static_cast<hkpRigidBody*>(o->getUserPointer());
}

// Where the kit shape of a Bullet object stands: a body's origin (Bullet's
// frame sits at its centre of mass), or the phantom's transform. Reads only
// Bullet's state, so threads may call it while nothing moves.
btTransform kitShapeTransform(const btCollisionObject* o);

// The world's filter question for a pair of objects: never two fixed or
// keyframed bodies, never an object with itself, else the kit filter.
bool queryPairAllowed(const hkpCollisionFilter* filter, const hkpCollidable* a, const hkpCollidable* b);

// Casts the ray against one object: the filter's ray form first, then every
// leaf of the kit shape, each hit going to the collector.
void rayCastObject(const btCollisionObject* o, const hkpWorldRayCastInput& input, const hkpCollisionFilter* filter,
                   hkpRayHitCollector& collector);

// The way from a root shape down to one of its leaves: the key of each
// container passed (a list's child, an extended mesh's shape part's child).
struct ShapePath {
    static constexpr int kMaxDepth = 8;
    hkpShapeKey keys[kMaxDepth];
    int depth = 0;
};

// Visits the leaves of a kit shape (convex shapes, planes and meshes, whose
// triangles the visitor handles) with their transforms; wrappers, trees and
// bounding shapes are looked through. enter(container, key) may refuse a
// container's child; paths deeper than ShapePath::kMaxDepth - 1 keys are cut.
template <typename Leaf, typename Enter>
void forEachShapeLeaf(const hkpShape* shape, const btTransform& t, ShapePath& path, Leaf&& leaf, Enter&& enter)
{
    const auto child = [&](const hkpShapeContainer& container, hkpShapeKey key, const hkpShape* c, const btTransform& ct) {
        if (path.depth >= ShapePath::kMaxDepth - 1 || !enter(container, key))
            return;
        path.keys[path.depth++] = key;
        forEachShapeLeaf(c, ct, path, leaf, enter);
        path.keys[--path.depth] = HK_INVALID_SHAPE_KEY;
    };
    switch (shape->getType()) {
    case HK_SHAPE_LIST:
    case HK_SHAPE_CONVEX_LIST: {
        const auto* list = static_cast<const hkpListShape*>(shape);
        for (int i = 0; i < list->getNumChildShapes(); ++i)
            child(*list, static_cast<hkpShapeKey>(i), list->getChildShape(i), t);
        return;
    }
    case HK_SHAPE_TRANSFORM: {
        const auto* ts = static_cast<const hkpTransformShape*>(shape);
        forEachShapeLeaf(ts->getChildShape(), t * toBt(ts->getTransform()), path, leaf, enter);
        return;
    }
    case HK_SHAPE_CONVEX_TRANSLATE: {
        const auto* ts = static_cast<const hkpConvexTranslateShape*>(shape);
        forEachShapeLeaf(ts->getChildShape(), t * btTransform(btMatrix3x3::getIdentity(), toBt(ts->getTranslation())), path, leaf, enter);
        return;
    }
    case HK_SHAPE_CONVEX_TRANSFORM: {
        const auto* ts = static_cast<const hkpConvexTransformShape*>(shape);
        forEachShapeLeaf(ts->getChildShape(), t * toBt(ts->getTransform()), path, leaf, enter);
        return;
    }
    case HK_SHAPE_MOPP:
    case HK_SHAPE_MOPP_EMBEDDED:
        forEachShapeLeaf(static_cast<const hkpMoppBvTreeShape*>(shape)->getShapeCollection(), t, path, leaf, enter);
        return;
    case HK_SHAPE_BV:
        forEachShapeLeaf(static_cast<const hkpBvShape*>(shape)->getChildShape(), t, path, leaf, enter);
        return;
    case HK_SHAPE_EXTENDED_MESH: {
        leaf(shape, t);  // its triangle parts
        const auto* mesh = static_cast<const hkpExtendedMeshShape*>(shape);
        const int bits = std::clamp(mesh->getNumBitsForSubpartIndex(), 1, 31);
        for (int p = 0; p < mesh->getNumShapesSubparts(); ++p) {
            const hkpExtendedMeshShape::ShapesSubpart& part = mesh->getShapesSubpartAt(p);
            for (int c = 0; c < part.m_childShapes.getSize(); ++c) {
                // a shape part's key: the top bit set, the part's index below it, the child's in the low bits
                const hkpShapeKey key = 0x80000000u | (static_cast<hkUint32>(p) << (32 - bits)) | static_cast<hkUint32>(c);
                child(*mesh, key, part.m_childShapes[c], t * toBt(part.m_transform));
            }
        }
        return;
    }
    default:
        leaf(shape, t);
        return;
    }
}

// One Bullet shape a kit shape is made of, where it sits in the kit shape's frame.
struct ShapeLeaf {
    const btCollisionShape* shape;
    btTransform local;
    hkpShapeKey key;                            // the child of the root container, or the triangle of a mesh leaf
    const std::vector<hkUint32>* triangleKeys;  // a mesh leaf's triangle keys
};

// The Bullet leaves of a kit shape, keyed by the outermost container key on their way.
void collectLeaves(const hkpShape* shape, std::vector<ShapeLeaf>& out);

// Sweeps a collidable's convex leaves from its transform to the target translation.
struct LinearCastQuery {
    std::vector<ShapeLeaf> castLeaves;
    const hkpCollidable* collidable = nullptr;
    const btCollisionObject* object = nullptr;  // the Bullet object of the collidable
    btTransform from;
    btTransform to;
    const hkpLinearCastInput* input = nullptr;
    const hkpCollisionFilter* filter = nullptr;
    hkpCdPointCollector* castCollector = nullptr;
    hkpCdPointCollector* startCollector = nullptr;
};

// Prepares the query for the collidable (false for one the layer cannot sweep).
bool prepareLinearCast(const hkpCollidable* collidable, const hkpLinearCastInput& input, const hkpCollisionFilter* filter,
                       hkpCdPointCollector& castCollector, hkpCdPointCollector* startCollector, LinearCastQuery& out);
// The box the sweep passes through.
void linearCastBounds(const LinearCastQuery& q, btVector3& lo, btVector3& hi);
// The sweep against one object (cast hits; start points need the world lock and go through startPointsObject).
void linearCastObject(const LinearCastQuery& q, const btCollisionObject* target);
void startPointsObject(btCollisionWorld& world, const LinearCastQuery& q, btCollisionObject* target);

// The cached objects whose boxes overlap lo-hi; false when the cache cannot
// answer (no cache, too many objects for it, or the box reaches outside its region).
bool regionCacheCandidates(const hkpBroadPhaseAabbCache* cache, const btVector3& lo, const btVector3& hi,
                           std::vector<const btCollisionObject*>& out);

// The Bullet object behind a collidable, null when it is not in a world.
const btCollisionObject* bulletObjectOf(const hkpCollidable* collidable);
// The same whether or not a world holds it.
const btCollisionObject* ownBulletObjectOf(const hkpCollidable* collidable);

// Whether the collidable belongs to an object of that world (queries refuse any other).
inline bool inWorld(const hkpCollidable* collidable, const hkpWorld* world)
{
    return collidable && collidable->getOwner() && collidable->getOwner()->getWorld() == world;
}

// Whether a linear cast of that world may sweep the collidable: one of its
// own objects, or one no world holds (a shape put to the world as a
// question: sweeping it leaves the world's objects and broad phase as they
// were). One of another world is refused.
inline bool sweepableIn(const hkpCollidable* collidable, const hkpWorld* world)
{
    return collidable && collidable->getOwner() &&
           (collidable->getOwner()->getWorld() == world || collidable->getOwner()->getWorld() == nullptr);
}

// Every object whose broad-phase box overlaps the box, in the broad phase's order.
void objectsInBox(btCollisionWorld& world, const btVector3& lo, const btVector3& hi, std::vector<btCollisionObject*>& out);
