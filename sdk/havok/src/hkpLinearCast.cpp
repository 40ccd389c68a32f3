// Over Bullet's convex sweeps (btCollisionWorld::objectQuerySingle), which
// take convex shapes only: the layer sweeps each convex leaf of the cast
// shape against each leaf of every object near the sweep and keeps every hit.
// Start points, closest points and penetrations come from Bullet's pair
// test at the current placement (btCollisionWorld::contactPairTest).
#include "hkpWorld.h"

#include "QueryBackend.h"
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"

#include <algorithm>
#include <cmath>

// ---- collectors -----------------------------------------------------------------------------

hkpRootCdPoint hkpMakeRootCdPoint(const hkpCdPoint& point)
{
    // The result holds root collidables and shape keys, not the body pointers. The casts below
    // build their hkpCdBody objects on the stack, so a stored hkpCdPoint would dangle as soon as
    // addCdPoint returned. A null body leaves the default collidable and key on that side.
    hkpRootCdPoint root;
    root.m_contact = point.m_contact;
    if (point.m_cdBodyA) {
        root.m_rootCollidableA = point.m_cdBodyA->getRootCollidable();
        root.m_shapeKeyA = point.m_cdBodyA->getShapeKey();
    }
    if (point.m_cdBodyB) {
        root.m_rootCollidableB = point.m_cdBodyB->getRootCollidable();
        root.m_shapeKeyB = point.m_cdBodyB->getShapeKey();
    }
    return root;
}

// Keeps the smallest distance seen. The first point is taken whatever its distance; after that
// only a strictly smaller one replaces it, so a tie keeps the earlier hit and a NaN distance is
// dropped. Lowering m_earlyOutDistance lets linearCastObject discard farther hits: after distances
// 0.6 and then 0.4, a hit at 0.5 is no longer offered.
void hkpClosestCdPointCollector::addCdPoint(const hkpCdPoint& point)
{
    if (hasHit() && !(point.m_contact.getDistance() < m_hit.m_contact.getDistance()))
        return;
    m_hit = hkpMakeRootCdPoint(point);
    m_earlyOutDistance = point.m_contact.getDistance();
}

// Replaces the stored hit in addition to the base reset, so no collidable pointer from the
// previous query stays behind.
void hkpClosestCdPointCollector::reset()
{
    hkpCdPointCollector::reset();
    m_hit = hkpRootCdPoint();
}

void hkpAllCdPointCollector::reset()
{
    hkpCdPointCollector::reset();
    m_hits.clear();
}

// The sort is stable, so hits that compare equal stay in the order in which the query reported
// them.
void hkpAllCdPointCollector::sortHits()
{
    std::stable_sort(m_hits.begin(), m_hits.end());
}

namespace {

// Copies the root collidables and keys out of the two bodies, because getPenetrations passes
// temporaries that end with the call.
hkpRootCdBodyPair rootPair(const hkpCdBody& a, const hkpCdBody& b)
{
    return hkpRootCdBodyPair{a.getRootCollidable(), a.getShapeKey(), b.getRootCollidable(), b.getShapeKey()};
}

} // namespace

void hkpAllCdBodyPairCollector::addCdBodyPair(const hkpCdBody& a, const hkpCdBody& b)
{
    m_hits.pushBack(rootPair(a, b));
}

void hkpAllCdBodyPairCollector::reset()
{
    hkpCdBodyPairCollector::reset();
    m_hits.clear();
}

// Takes one pair and raises m_earlyOut. getPenetrations asks for the early out after each object
// and ends its walk; the test at the top keeps the first pair even if a caller goes on adding.
void hkpFirstCdBodyPairCollector::addCdBodyPair(const hkpCdBody& a, const hkpCdBody& b)
{
    if (m_earlyOut)
        return;
    m_hit = rootPair(a, b);
    m_earlyOut = true;
}

void hkpFirstCdBodyPairCollector::reset()
{
    hkpCdBodyPairCollector::reset();
    m_hit = hkpRootCdBodyPair();
}

// ---- leaves ----------------------------------------------------------------------------------

namespace {

// Turns Bullet's triangle index into the kit's shape key. Without a key table, without shape info
// or with a negative index, the leaf's own key stands. With a table {7, 9}, index 1 gives 9, while
// index 5 lies past the end and is returned as the key itself.
hkpShapeKey triangleKey(const ShapeLeaf& leaf, const btCollisionWorld::LocalShapeInfo* info)
{
    if (!leaf.triangleKeys || !info || info->m_triangleIndex < 0)
        return leaf.key;
    const size_t i = static_cast<size_t>(info->m_triangleIndex);
    return i < leaf.triangleKeys->size() ? (*leaf.triangleKeys)[i] : static_cast<hkpShapeKey>(info->m_triangleIndex);
}

} // namespace

// Flattens a shape into Bullet leaves, appending to out without clearing it. The leaves borrow the
// Bullet shapes and the triangle key table from the kit shape's backend, so they must not outlive
// that shape.
void collectLeaves(const hkpShape* root, std::vector<ShapeLeaf>& out)
{
    ShapePath path;
    std::fill(std::begin(path.keys), std::end(path.keys), HK_INVALID_SHAPE_KEY);
    const auto leaf = [&](const hkpShape* shape, const btTransform& t) {
        // The first entry of the path names the leaf. It is still the invalid key when the root is
        // itself a leaf, and the mesh case below relies on that.
        const hkpShapeKey key = path.keys[0];
        switch (shape->getType()) {
        case HK_SHAPE_TRIANGLE_COLLECTION:
        case HK_SHAPE_EXTENDED_MESH: {
            const hkpShapeBackend* backend = shape->getBackend();
            // A mesh without a built tree yields no leaf. The triangle table is attached only when
            // the mesh is the root; a mesh reached through a container reports the key found on
            // the path for all its triangles.
            if (backend->tree)
                out.push_back(ShapeLeaf{backend->tree, t, key, key == HK_INVALID_SHAPE_KEY ? &backend->triangleKeys : nullptr});
            return;
        }
        case HK_SHAPE_CYLINDER: {
            // the cylinder's Bullet form places a convex cylinder in a one-child compound
            const auto* compound = static_cast<const btCompoundShape*>(shape->getBackend()->shape);
            // The child transform is applied on the right because it is given in the compound's
            // frame, while t places the compound in the root shape.
            out.push_back(ShapeLeaf{compound->getChildShape(0), t * compound->getChildTransform(0), key, nullptr});
            return;
        }
        default:
            out.push_back(ShapeLeaf{shape->getBackend()->shape, t, key, nullptr});
            return;
        }
    };
    // Starting from identity makes each leaf transform relative to the root shape, so callers
    // multiply by the object's placement themselves. The last argument accepts each child.
    forEachShapeLeaf(root, btTransform::getIdentity(), path, leaf, [](const hkpShapeContainer&, hkpShapeKey) { return true; });
}

// A collidable never meets itself, and a null filter lets all other pairs through.
bool queryPairAllowed(const hkpCollisionFilter* filter, const hkpCollidable* a, const hkpCollidable* b)
{
    if (a == b)
        return false;
    return !filter || filter->isCollisionEnabled(*a, *b);
}

// ---- linear casts ---------------------------------------------------------------------------

bool prepareLinearCast(const hkpCollidable* collidable, const hkpLinearCastInput& input, const hkpCollisionFilter* filter,
                       hkpCdPointCollector& castCollector, hkpCdPointCollector* startCollector, LinearCastQuery& out)
{
    // The checks come before the first write to out, so a false return leaves the query as it was.
    const btCollisionObject* object = ownBulletObjectOf(collidable);
    if (!object || !collidable->getShape())
        return false;
    // A NaN or infinite target would spread into the sweep's box and transforms. Only x, y and z
    // are tested, since the fourth component plays no part in the position.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(input.m_to(i)))
            return false;
    out.collidable = collidable;
    out.object = object;
    out.from = kitShapeTransform(object);
    // The end placement copies the start and changes only its origin, so the cast is a pure
    // translation. linearCastBounds depends on that.
    out.to = out.from;
    out.to.setOrigin(toBt(input.m_to));
    // The query keeps pointers to the input, filter and collectors, so these must live as long as
    // it is used.
    out.input = &input;
    out.filter = filter;
    out.castCollector = &castCollector;
    out.startCollector = startCollector;
    out.castLeaves.clear();
    collectLeaves(collidable->getShape(), out.castLeaves);
    return true;
}

// Computes the box around the whole sweep. As the rotation stays fixed, the end box is the start
// box shifted by the move, and the union of both covers everything between. A box from 0 to 1 on
// x, moved by 5 with a start tolerance of 0.1, gives -0.1 to 6.1.
void linearCastBounds(const LinearCastQuery& q, btVector3& lo, btVector3& hi)
{
    btVector3 a0, a1, b0, b1;
    q.object->getCollisionShape()->getAabb(q.object->getWorldTransform(), a0, a1);
    const btVector3 move = q.to.getOrigin() - q.from.getOrigin();
    b0 = a0 + move;
    b1 = a1 + move;
    // The growth lets one candidate list serve both the sweep and the start points; a negative
    // tolerance must not shrink the box.
    const btScalar grow = std::max(q.input->m_startPointTolerance, btScalar(0));
    const btVector3 g(grow, grow, grow);
    lo = a0;
    lo.setMin(b0);
    hi = a1;
    hi.setMax(b1);
    lo -= g;
    hi += g;
}

// Sweeps each cast leaf against each leaf of one target and hands hits to the cast collector. It
// needs a query filled by prepareLinearCast and does the self, owner and filter tests itself, so
// callers may pass raw candidates.
void linearCastObject(const LinearCastQuery& q, const btCollisionObject* target)
{
    if (target == q.object)
        return;
    const hkpWorldObject* owner = kitObjectOf(target);
    if (!owner || !owner->getCollidable()->getShape())
        return;
    const hkpCollidable* other = owner->getCollidable();
    if (!queryPairAllowed(q.filter, q.collidable, other))
        return;

    std::vector<ShapeLeaf> targetLeaves;
    collectLeaves(other->getShape(), targetLeaves);
    const btTransform targetT = kitShapeTransform(target);

    struct Sweep : btCollisionWorld::ConvexResultCallback {
        const LinearCastQuery* q;
        const ShapeLeaf* castLeaf;
        const ShapeLeaf* targetLeaf;
        const hkpCollidable* other;
        btTransform leafT;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
        {
            hkpCdPointCollector& collector = *q->castCollector;
            // The collector's limit is read afresh for each result, since an earlier hit, perhaps
            // on another leaf or object, may have lowered it. The comparison is strict, so a hit
            // equal to the limit is dropped.
            if (r.m_hitFraction < collector.m_earlyOutDistance) {
                btVector3 normal = r.m_hitNormalLocal;
                btVector3 point = r.m_hitPointLocal;
                if (!normalInWorldSpace) {
                    // concave targets answer in their own frame
                    normal = leafT.getBasis() * normal;
                    point = leafT * point;
                }
                // These transforms and bodies live only until the end of this block, so a
                // collector must copy what it wants to keep, as hkpMakeRootCdPoint does.
                const hkTransform ta = toHk(q->from);
                const hkTransform tb = toHk(leafT);
                hkpCdBody bodyA(q->collidable, q->collidable->getShape(), &ta);
                bodyA.m_shapeKey = castLeaf->key;
                hkpCdBody bodyB(other, other->getShape(), &tb);
                bodyB.m_shapeKey = triangleKey(*targetLeaf, r.m_localShapeInfo);
                hkpCdPoint cd;
                cd.m_contact.setPosition(toHk(point));
                // The contact distance of a cast is the fraction of the path, not a length: 0.25
                // on a move of 8 units means contact after 2 units.
                cd.m_contact.setNormalAndDistance(toHk(normal.normalized()), r.m_hitFraction);
                cd.m_cdBodyA = &bodyA;
                cd.m_cdBodyB = &bodyB;
                collector.addCdPoint(cd);
            }
            // Bullet prunes later results with this fraction. With a closest-hit collector it
            // falls to the best hit, say 0.4; a collector that leaves its limit above 1 keeps it
            // at 1, the end of the path, so farther hits still arrive.
            m_closestHitFraction = std::min<btScalar>(1.0f, collector.m_earlyOutDistance);
            return m_closestHitFraction;
        }
    };

    auto* targetObject = const_cast<btCollisionObject*>(target);
    const btScalar allowed = std::max(q.input->m_maxExtraPenetration, btScalar(0));
    for (const ShapeLeaf& castLeaf : q.castLeaves) {
        // A cast shape made up of concave leaves alone therefore reports no hits.
        if (!castLeaf.shape->isConvex())
            continue;  // Bullet sweeps convex shapes only
        const auto* convex = static_cast<const btConvexShape*>(castLeaf.shape);
        for (const ShapeLeaf& targetLeaf : targetLeaves) {
            Sweep sweep;
            sweep.q = &q;
            sweep.castLeaf = &castLeaf;
            sweep.targetLeaf = &targetLeaf;
            sweep.other = other;
            sweep.leafT = targetT * targetLeaf.local;
            // Each sweep starts from the limit reached so far, so a hit on one leaf shortens the
            // work for the next ones.
            sweep.m_closestHitFraction = std::min<btScalar>(1.0f, q.castCollector->m_earlyOutDistance);
            // The leaf's local placement is applied at both ends, so it travels rigidly with the
            // cast shape. A leaf at (0, 1, 0) in an unrotated shape going from the origin to (5,
            // 0, 0) sweeps from (0, 1, 0) to (5, 1, 0).
            btCollisionWorld::objectQuerySingle(convex, q.from * castLeaf.local, q.to * castLeaf.local, targetObject,
                                                targetLeaf.shape, sweep.leafT, sweep, allowed);
        }
    }
}

namespace {

// Bullet's pair test, each point as the kit sees it: on B, normal from B towards A.
template <typename Visit>
void pairPoints(btCollisionWorld& world, const btCollisionObject* a, const btCollisionObject* b, btScalar threshold,
                Visit&& visit)
{
    struct Points : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* a;
        Visit* visit;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper*, int, int index1) override
        {
            // Bullet may process the pair in the opposite order. Its B is then our a, so the point
            // is taken from its A side and the normal is negated: (0, -1, 0) becomes (0, 1, 0).
            const bool swapped = w0->getCollisionObject() != a;
            const btVector3 position = swapped ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB();
            const btVector3 normal = swapped ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB;
            (*visit)(position, normal, cp.getDistance(), swapped ? index0 : index1);
            return 0.0f;
        }
    } points;
    points.a = a;
    // A pointer to the visitor is enough because contactPairTest makes its callbacks before it
    // returns.
    points.visit = &visit;
    points.m_closestDistanceThreshold = threshold;
    world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), points);
}

} // namespace

// Reports the points where the cast shape already touches or nearly touches a target at its
// starting placement. It does nothing without a start collector. The pair test works through the
// shared world, so both callers hold the backend lock.
void startPointsObject(btCollisionWorld& world, const LinearCastQuery& q, btCollisionObject* target)
{
    if (!q.startCollector || target == q.object)
        return;
    const hkpWorldObject* owner = kitObjectOf(target);
    if (!owner || !owner->getCollidable()->getShape() || !queryPairAllowed(q.filter, q.collidable, owner->getCollidable()))
        return;
    const hkpCollidable* other = owner->getCollidable();
    const hkTransform ta = toHk(q.from);
    const hkTransform tb = toHk(kitShapeTransform(target));
    const btScalar tolerance = q.input->m_startPointTolerance;
    // Bullet's threshold is clamped to zero, but the visitor compares with the unclamped
    // tolerance. With a tolerance of -0.01, a penetration of 0.005 is skipped and one of 0.02 is
    // reported.
    pairPoints(world, q.object, target, std::max(tolerance, btScalar(0)),
               [&](const btVector3& position, const btVector3& normal, btScalar distance, int) {
                   if (distance > tolerance || !(distance < q.startCollector->m_earlyOutDistance))
                       return;
                   hkpCdBody bodyA(q.collidable, q.collidable->getShape(), &ta);
                   hkpCdBody bodyB(other, other->getShape(), &tb);
                   hkpCdPoint cd;
                   cd.m_contact.setPosition(toHk(position));
                   // Here the distance is a real separation, negative when the shapes overlap,
                   // unlike the path fraction given to the cast collector.
                   cd.m_contact.setNormalAndDistance(toHk(normal), distance);
                   cd.m_cdBodyA = &bodyA;
                   cd.m_cdBodyB = &bodyB;
                   q.startCollector->addCdPoint(cd);
               });
}

namespace {

void worldLinearCast(hkpWorldBackend& backend, const hkpCollidable* collidable, const hkpLinearCastInput& input,
                     const hkpCollisionFilter* filter, hkpCdPointCollector& castCollector, hkpCdPointCollector* startCollector)
{
    // Collectors are called while this lock is held. As it is recursive, a collector that queries
    // the same world on this thread does not deadlock.
    std::lock_guard<std::recursive_mutex> guard(backend.lock);
    LinearCastQuery q;
    // The membership test runs first, so the query is prepared only for a collidable that can be
    // swept in this world.
    if (!sweepableIn(collidable, backend.owner) || !prepareLinearCast(collidable, input, filter, castCollector, startCollector, q))
        return;
    btVector3 lo, hi;
    linearCastBounds(q, lo, hi);
    std::vector<btCollisionObject*> candidates;
    objectsInBox(backend.world, lo, hi, candidates);
    for (btCollisionObject* target : candidates) {
        linearCastObject(q, target);
        startPointsObject(backend.world, q, target);
    }
}

} // namespace

void hkpWorld::linearCast(const hkpCollidable* collA, const hkpLinearCastInput& input, hkpCdPointCollector& castCollector,
                          hkpCdPointCollector* startCollector) const
{
    worldLinearCast(*m_backend, collA, input, m_collisionFilter, castCollector, startCollector);
}

// ---- closest points and penetrations ---------------------------------------------------------

namespace {

// Visits every other object near the collidable that the filter lets it meet.
template <typename Visit>
void forEachNeighbour(hkpWorldBackend& backend, const hkpCollidable* collidable, const hkpCollisionFilter* filter,
                      btScalar grow, Visit&& visit)
{
    const btCollisionObject* object = bulletObjectOf(collidable);
    // A collidable without a Bullet object or shape, or one outside this world, has no neighbours
    // and the visitor is never called.
    if (!object || !collidable->getShape() || !inWorld(collidable, backend.owner))
        return;
    btVector3 lo, hi;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
    // Growing the box by the tolerance brings in objects that are close but whose boxes do not
    // overlap.
    const btVector3 g(grow, grow, grow);
    std::vector<btCollisionObject*> candidates;
    objectsInBox(backend.world, lo - g, hi + g, candidates);
    for (btCollisionObject* target : candidates) {
        const hkpWorldObject* owner = kitObjectOf(target);
        if (target == object || !owner || !owner->getCollidable()->getShape() ||
            !queryPairAllowed(filter, collidable, owner->getCollidable()))
            continue;
        // The visitor returns false to end the walk.
        if (!visit(object, target, owner->getCollidable()))
            return;
    }
}

} // namespace

void hkpWorld::getClosestPoints(const hkpCollidable* collA, const hkpCollisionInput& input, hkpCdPointCollector& collector) const
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    // A negative tolerance counts as zero, so touching and overlapping pairs are still found.
    const btScalar tolerance = std::max(input.m_tolerance, hkReal(0));
    // A filter given in the input takes the place of the world's own; the two are not combined.
    const hkpCollisionFilter* filter = input.m_filter ? input.m_filter : m_collisionFilter;
    forEachNeighbour(*m_backend, collA, filter, tolerance,
                     [&](const btCollisionObject* object, btCollisionObject* target, const hkpCollidable* other) {
                         // the nearest point of the pair
                         bool found = false;
                         btVector3 bestPosition, bestNormal;
                         btScalar best = 0.0f;
                         int bestKey = -1;
                         pairPoints(m_backend->world, object, target, tolerance,
                                    [&](const btVector3& p, const btVector3& n, btScalar d, int key) {
                                        // The smallest signed distance wins, so a penetration of
                                        // -0.02 beats a gap of 0.01, and on a tie the first point
                                        // stays. The collector gets at most one point per target.
                                        if (d <= tolerance && (!found || d < best)) {
                                            found = true;
                                            best = d;
                                            bestPosition = p;
                                            bestNormal = n;
                                            bestKey = key;
                                        }
                                    });
                         if (found && best < collector.m_earlyOutDistance) {
                             const hkTransform ta = toHk(kitShapeTransform(object));
                             const hkTransform tb = toHk(kitShapeTransform(target));
                             hkpCdBody bodyA(collA, collA->getShape(), &ta);
                             hkpCdBody bodyB(other, other->getShape(), &tb);
                             (void)bestKey;
                             hkpCdPoint cd;
                             cd.m_contact.setPosition(toHk(bestPosition));
                             cd.m_contact.setNormalAndDistance(toHk(bestNormal), best);
                             cd.m_cdBodyA = &bodyA;
                             cd.m_cdBodyB = &bodyB;
                             collector.addCdPoint(cd);
                         }
                         // The walk goes on after a hit because a later object may be nearer; the
                         // collector's limit only decides what is passed on.
                         return true;
                     });
}

void hkpWorld::getPenetrations(const hkpCollidable* collA, const hkpCollisionInput& input,
                               hkpCdBodyPairCollector& collector) const
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    const hkpCollisionFilter* filter = input.m_filter ? input.m_filter : m_collisionFilter;
    forEachNeighbour(*m_backend, collA, filter, 0.0f,
                     [&](const btCollisionObject* object, btCollisionObject* target, const hkpCollidable* other) {
                         bool penetrating = false;
                         pairPoints(m_backend->world, object, target, 0.0f,
                                    [&](const btVector3&, const btVector3&, btScalar d, int) { penetrating |= d < 0.0f; });
                         if (penetrating) {
                             const hkTransform ta = toHk(kitShapeTransform(object));
                             const hkTransform tb = toHk(kitShapeTransform(target));
                             // One pair is added per target however many of its points overlap,
                             // and the bodies are temporaries that the collector must copy from.
                             collector.addCdBodyPair(hkpCdBody(collA, collA->getShape(), &ta),
                                                     hkpCdBody(other, other->getShape(), &tb));
                         }
                         // Asked after each target, so a collector that wants a single pair spares
                         // the remaining tests.
                         return !collector.getEarlyOut();
                     });
}

const hkpProcessCollisionInput* hkpWorld::getCollisionInput() const
{
    // This points at the world's own member, so it is valid only while the world exists.
    return &m_collisionInput;
}

// ---- region-cache linear casts --------------------------------------------------------------------

void hkpWorldLinearCaster::linearCast(const hkpBroadPhase& broadPhase, const hkpCollidable* collidable,
                                      const hkpLinearCastInput& input, const hkpCollisionFilter* filter,
                                      const hkpBroadPhaseAabbCache* cache, hkpCdPointCollector& castCollector,
                                      hkpCdPointCollector* startCollector)
{
    hkpWorldBackend& backend = *broadPhase.getWorld()->getBackend();
    LinearCastQuery q;
    if (!sweepableIn(collidable, backend.owner))
        return;
    // Without a cache the cast goes through the whole world. A failed preparation takes the same
    // way, where it fails again and nothing is reported.
    if (!cache || !prepareLinearCast(collidable, input, filter, castCollector, startCollector, q)) {
        worldLinearCast(backend, collidable, input, filter, castCollector, startCollector);
        return;
    }
    btVector3 lo, hi;
    linearCastBounds(q, lo, hi);
    std::vector<const btCollisionObject*> candidates;
    // When the cache cannot supply candidates for this box, the full cast takes over. No hit has
    // reached a collector yet, so none is reported twice.
    if (!regionCacheCandidates(cache, lo, hi, candidates)) {
        worldLinearCast(backend, collidable, input, filter, castCollector, startCollector);
        return;
    }
    // The sweeps use only the prepared query and the cached candidates and run outside the lock
    // taken below.
    for (const btCollisionObject* target : candidates)
        linearCastObject(q, target);
    // Start points follow after all sweeps here, whereas worldLinearCast alternates the two per
    // object. The lock is taken only if they are wanted.
    if (startCollector) {
        std::lock_guard<std::recursive_mutex> guard(backend.lock);
        for (const btCollisionObject* target : candidates)
            startPointsObject(backend.world, q, const_cast<btCollisionObject*>(target));
    }
}
