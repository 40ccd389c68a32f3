// Over Bullet's broad phase (btCollisionWorld::rayTest visits the objects
// whose boxes the ray crosses, aabbTest fills region caches) and its
// triangle-tree ray walk (btBvhTriangleMeshShape::performRaycast). The layer
// casts the kit's convex shapes itself, exactly, so a ray that starts inside
// a convex shape does not hit it, and walks lists, wrappers and trees itself
// to name the shape keys on the way to the leaf.
#include "hkpWorld.h"

#include "QueryBackend.h"
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

// ---- hit records and collectors ----------------------------------------------------------------

void hkpShapeRayCastOutput::reset()
{
    m_normal.setZero4();
    // A fraction of 1 is the end of the ray, so a reset record reads as nothing hit before the
    // end.
    m_hitFraction = 1.0f;
    m_extraInfo = -1;
    std::fill(std::begin(m_shapeKeys), std::end(m_shapeKeys), HK_INVALID_SHAPE_KEY);
}

void hkpWorldRayCastOutput::reset()
{
    hkpShapeRayCastOutput::reset();
    m_rootCollidable = nullptr;
}

void hkpClosestRayHitCollector::addRayHit(const hkpWorldRayCastOutput& hit)
{
    // Before the first hit the root collidable is null, so that hit is taken whatever its
    // fraction. On a tie the earlier hit stays. Fractions 0.6, 0.4 and 0.5 arriving in that order
    // leave 0.4.
    if (hit.m_hitFraction >= m_rayHit.m_hitFraction && m_rayHit.m_rootCollidable)
        return;
    m_rayHit = hit;
    // Lowering the limit is what makes report and the triangle walk drop farther hits from here
    // on.
    m_earlyOutHitFraction = hit.m_hitFraction;
}

void hkpClosestRayHitCollector::reset()
{
    hkpRayHitCollector::reset();
    m_rayHit.reset();
}

void hkpAllRayHitCollector::reset()
{
    hkpRayHitCollector::reset();
    m_hits.clear();
}

void hkpAllRayHitCollector::sortHits()
{
    // The stable sort keeps hits that compare equal in the order they arrived.
    std::stable_sort(m_hits.begin(), m_hits.end());
}

// ---- exact casts of the convex leaves ---------------------------------------------------------

namespace {

struct LeafHit {
    btScalar fraction;
    btVector3 normal;  // in the leaf's frame
};

// The ray from + t v, t in [0, 1], in the leaf's frame.
struct LocalRay {
    btVector3 from;
    // Left unnormalised, so t is at once the fraction of the whole ray. Moving into a leaf's frame
    // rotates and shifts without scaling, so the fraction also holds in the world.
    btVector3 v;
};

// Entering hit of a sphere of radius r about c; false from inside.
bool castSphere(const LocalRay& ray, const btVector3& c, btScalar r, LeafHit& hit)
{
    // Solves the quadratic for where the ray meets the sphere. From (-3,0,0) along (6,0,0) with
    // radius 1 at the origin: a = 36, b = -36, cc = 8, the discriminant is 144 and t = (36 - 12) /
    // 72 = 1/3, the point (-1,0,0).
    const btVector3 m = ray.from - c;
    const btScalar a = ray.v.length2();
    const btScalar b = 2.0f * m.dot(ray.v);
    const btScalar cc = m.length2() - r * r;
    // Rejects a start inside or on the sphere and a ray without length, which would divide by zero
    // below.
    if (cc <= 0.0f || a <= 0.0f)
        return false;
    const btScalar disc = b * b - 4.0f * a * cc;
    if (disc < 0.0f)
        return false;
    // The smaller root is the entry. The start is outside, so both roots have the same sign, and a
    // negative one means the sphere lies behind the ray.
    const btScalar t = (-b - std::sqrt(disc)) / (2.0f * a);
    if (t < 0.0f || t > 1.0f)
        return false;
    hit.fraction = t;
    hit.normal = (m + ray.v * t).normalized();
    return true;
}

// Distance from p to the segment a-b.
btScalar segmentDistance(const btVector3& p, const btVector3& a, const btVector3& b)
{
    const btVector3 d = b - a;
    const btScalar len2 = d.length2();
    // If both ends coincide the segment is a point, and s stays 0 to avoid dividing by zero.
    const btScalar s = len2 > 0.0f ? std::clamp((p - a).dot(d) / len2, btScalar(0), btScalar(1)) : 0.0f;
    return (p - (a + d * s)).length();
}

// The curved side of a round solid about the axis a-b (unit u, half length h
// about centre c): the entering hit of the infinite cylinder of radius r,
// kept when it lies within the axis span.
bool castTube(const LocalRay& ray, const btVector3& c, const btVector3& u, btScalar h, btScalar r, LeafHit& hit)
{
    // Taking the axis component out of start and direction turns this into a circle test in the
    // plane across the axis.
    const btVector3 m = ray.from - c;
    const btVector3 mp = m - u * m.dot(u);
    const btVector3 vp = ray.v - u * ray.v.dot(u);
    const btScalar a = vp.length2();
    const btScalar cc = mp.length2() - r * r;
    // A ray along the axis cannot cross the side, and one starting within the infinite cylinder
    // does not enter it. Either may still hit an end, which the callers test separately.
    if (a <= 1e-12f || cc <= 0.0f)
        return false;
    const btScalar b = 2.0f * mp.dot(vp);
    const btScalar disc = b * b - 4.0f * a * cc;
    if (disc < 0.0f)
        return false;
    const btScalar t = (-b - std::sqrt(disc)) / (2.0f * a);
    if (t < 0.0f || t > 1.0f || std::fabs((m + ray.v * t).dot(u)) > h)
        return false;
    hit.fraction = t;
    hit.normal = (mp + vp * t).normalized();
    return true;
}

// The callers pass the cast call and its candidate in one argument list. This works because
// candidate is a reference: the cast has filled it by the time this body reads it. On equal
// fractions the earlier hit is kept.
void keepNearer(bool found, const LeafHit& candidate, bool& any, LeafHit& best)
{
    if (found && (!any || candidate.fraction < best.fraction)) {
        best = candidate;
        any = true;
    }
}

bool castCapsule(const LocalRay& ray, const btVector3& a, const btVector3& b, btScalar r, LeafHit& hit)
{
    // Tests the whole solid at once. A ray starting in the middle part may be outside both end
    // spheres, and without this test it would hit one of them from within.
    if (segmentDistance(ray.from, a, b) <= r)
        return false;
    bool any = false;
    LeafHit candidate{};
    const btVector3 d = b - a;
    const btScalar len = d.length();
    // With both vertices at one point there is no axis to divide by, and the end spheres alone
    // describe the shape.
    if (len > 0.0f)
        keepNearer(castTube(ray, (a + b) * 0.5f, d / len, 0.5f * len, r, candidate), candidate, any, hit);
    keepNearer(castSphere(ray, a, r, candidate), candidate, any, hit);
    keepNearer(castSphere(ray, b, r, candidate), candidate, any, hit);
    return any;
}

// A flat-ended cylinder about the axis a-b; the convex radius widens it and lengthens it at both ends.
bool castCylinder(const LocalRay& ray, const btVector3& a, const btVector3& b, btScalar radius, LeafHit& hit)
{
    btVector3 u = b - a;
    const btScalar len = u.length();
    // A cylinder of no length has no direction of its own, so the y axis stands in for it.
    u = len > 0.0f ? u / len : btVector3(0, 1, 0);
    const btVector3 c = (a + b) * 0.5f;
    const btScalar h = 0.5f * len;
    const btVector3 m = ray.from - c;
    const btScalar mu = m.dot(u);
    const btScalar vu = ray.v.dot(u);
    // Inside means between the two ends and within the radius. Such a start gives no hit, even
    // where the ray later leaves through an end.
    if (std::fabs(mu) <= h && (m - u * mu).length2() <= radius * radius)
        return false;
    bool any = false;
    LeafHit candidate{};
    keepNearer(castTube(ray, c, u, h, radius, candidate), candidate, any, hit);
    for (const btScalar side : {1.0f, -1.0f}) {
        // An end can be entered only from beyond it and while moving towards it. This also
        // excludes vu = 0, so the division below is defined. With h = 1, a start at mu = 3 and vu
        // = -4, the upper end is reached at t = (1 - 3) / -4 = 0.5.
        if (side * mu <= h || side * vu >= 0.0f)
            continue;
        const btScalar t = (side * h - mu) / vu;
        const btVector3 p = m + ray.v * t;
        if (t < 0.0f || t > 1.0f || (p - u * p.dot(u)).length2() > radius * radius)
            continue;
        keepNearer(true, LeafHit{t, u * side}, any, hit);
    }
    return any;
}

bool castBox(const LocalRay& ray, const btVector3& half, LeafHit& hit)
{
    // Slab test: the ray is inside the box between the latest entry and the earliest exit over the
    // three axes. Both limits start outside [0, 1], so they do not pass for real crossings. For
    // half extents of 1, a ray from (-3,0,0) along (4,0,0) enters at 0.5 and leaves at 1.
    btScalar enter = -1.0f;
    btScalar exit = 2.0f;
    int enterAxis = -1;
    btScalar enterSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const btScalar f = ray.from[i];
        const btScalar v = ray.v[i];
        // A ray parallel to a slab never crosses its faces: it either misses the box outright or
        // this axis sets no limit.
        if (std::fabs(v) < 1e-12f) {
            if (f < -half[i] || f > half[i])
                return false;
            continue;
        }
        btScalar t1 = (-half[i] - f) / v;
        btScalar t2 = (half[i] - f) / v;
        // Moving in the positive direction the ray enters through the lower face, whose normal is
        // negative. When the two crossings are swapped it enters through the upper face and the
        // sign turns round.
        btScalar sign = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > enter) {
            enter = t1;
            enterAxis = i;
            enterSign = sign;
        }
        exit = std::min(exit, t2);
    }
    if (enterAxis < 0 || enter < 0.0f || enter > 1.0f || enter > exit)
        return false;  // inside (or parallel within every slab), behind, beyond or missed
    hit.fraction = enter;
    hit.normal.setZero();
    hit.normal[enterAxis] = enterSign;
    return true;
}

// Planes n·p + d <= 0 inside, pushed out by the convex radius.
bool castPlanes(const LocalRay& ray, const hkArray<hkVector4>& planes, btScalar radius, LeafHit& hit)
{
    // The same entry and exit idea for a set of planes. Those the ray faces (denom < 0) push the
    // entry later, the others pull the exit earlier, and a hit needs the entry to come first.
    btScalar enter = -1.0f;
    btScalar exit = 2.0f;
    btVector3 normal(0, 0, 0);
    for (const hkVector4& plane : planes) {
        const btVector3 n = toBt(plane);
        // Subtracting the radius moves the plane outwards; it is a true distance for normals of
        // unit length. For normal (1,0,0), plane(3) = -1 and radius 0.1, a start at x = 3.1 moving
        // by -4 gives s0 = 2 and t = 0.5, that is x = 1.1.
        const btScalar s0 = n.dot(ray.from) + plane(3) - radius;
        const btScalar denom = n.dot(ray.v);
        if (std::fabs(denom) < 1e-12f) {
            // A parallel ray outside one plane is outside the whole hull.
            if (s0 > 0.0f)
                return false;
            continue;
        }
        const btScalar t = -s0 / denom;
        if (denom < 0.0f) {
            if (t > enter) {
                enter = t;
                normal = n;
            }
        } else {
            exit = std::min(exit, t);
        }
    }
    if (enter < 0.0f || enter > 1.0f || enter > exit)
        return false;
    hit.fraction = enter;
    hit.normal = normal.normalized();
    return true;
}

bool castPlane(const LocalRay& ray, const hkpPlaneShape& plane, LeafHit& hit)
{
    const btVector3 n = toBt(plane.getPlane());
    const btScalar d = plane.getPlane()(3);
    // s0 and s1 are the signed heights of the two ends over the plane. Heights of 2 and -2 give t
    // = 2 / 4 = 0.5. The test below ensures s0 > 0 >= s1, so the divisor is positive.
    const btScalar s0 = n.dot(ray.from) + d;
    const btScalar s1 = n.dot(ray.from + ray.v) + d;
    if (s0 <= 0.0f || s1 > 0.0f)
        return false;  // only a ray from the open side crossing the surface hits it
    const btScalar t = s0 / (s0 - s1);
    const btVector3 p = ray.from + ray.v * t;
    const btVector3 centre = toBt(plane.getAabbCenter());
    const btVector3 half = toBt(plane.getAabbHalfExtents());
    // The plane shape is bounded, so a crossing outside its box is a miss. The small allowance
    // keeps rounding from losing hits where the box is flat.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p[i] - centre[i]) > half[i] + 1e-4f)
            return false;
    hit.fraction = t;
    hit.normal = n.normalized();
    return true;
}

// ---- the walk from the root shape to the leaves ------------------------------------------------

struct RayWalk {
    // What stays the same for one object during the walk, together with the path of shape keys,
    // which changes as the walk goes down. The two ends are in world space, and each leaf
    // transforms them itself.
    const hkpWorldRayCastInput& input;
    const hkpCollisionFilter* filter;
    hkpRayHitCollector& collector;
    const hkpCollidable* root;
    btVector3 from;
    btVector3 to;
    ShapePath path;
};

// report copies path keys straight into the output's array, so the two arrays must have the same
// length.
static_assert(ShapePath::kMaxDepth == hkpShapeRayCastOutput::MAX_HIERARCHY_DEPTH);

void report(RayWalk& w, int depth, btScalar fraction, const btVector3& worldNormal)
{
    // Written as a negated comparison so that a NaN fraction is dropped as well. A hit exactly at
    // the collector's limit is not passed on.
    if (!(fraction < w.collector.m_earlyOutHitFraction))
        return;
    hkpWorldRayCastOutput out;
    out.m_hitFraction = fraction;
    out.m_normal = toHk(worldNormal);
    out.m_rootCollidable = w.root;
    // Just the first depth keys belong to this leaf.
    std::copy(w.path.keys, w.path.keys + depth, out.m_shapeKeys);
    w.collector.addRayHit(out);
}

// Receives Bullet's triangle hits and passes them to report with the triangle's key added to the
// path. The transform and the key table are held by reference, so both must outlive the walk.
class TriangleRay : public btTriangleRaycastCallback {
public:
    TriangleRay(RayWalk& w, int depth, const btTransform& t, const std::vector<hkUint32>& keys, const btVector3& from,
                const btVector3& to)
        : btTriangleRaycastCallback(from, to), m_walk(w), m_depth(depth), m_transform(t), m_keys(keys)
    {
        // Starts from the collector's present limit, so triangles beyond a hit already found on
        // another object are skipped from the beginning.
        m_hitFraction = w.collector.m_earlyOutHitFraction;
    }

    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangleIndex) override
    {
        const size_t i = static_cast<size_t>(triangleIndex);
        // A triangle without an entry in the key table goes by its own index: with ten keys,
        // triangle 12 is reported as key 12.
        m_walk.path.keys[m_depth] = i < m_keys.size() ? m_keys[i] : static_cast<hkpShapeKey>(triangleIndex);
        report(m_walk, m_depth + 1, fraction, m_transform.getBasis() * normal.normalized());
        // The slot is cleared again so that this triangle's key does not remain in the path for
        // whatever the walk visits next.
        m_walk.path.keys[m_depth] = HK_INVALID_SHAPE_KEY;
        return m_walk.collector.m_earlyOutHitFraction;  // a collector that lowered it prunes farther triangles
    }

private:
    RayWalk& m_walk;
    int m_depth;
    const btTransform& m_transform;
    const std::vector<hkUint32>& m_keys;
};

void castMeshTree(RayWalk& w, const hkpShape* mesh, const btTransform& t, int depth)
{
    const hkpShapeBackend* backend = mesh->getBackend();
    // The triangle's key needs a slot after the keys already on the path. A mesh nested too deep
    // to leave one, or without a tree, gives no hits.
    if (!backend->tree || depth >= hkpShapeRayCastOutput::MAX_HIERARCHY_DEPTH - 1)
        return;
    const btTransform inv = t.inverse();
    const btVector3 from = inv * w.from;
    const btVector3 to = inv * w.to;
    TriangleRay callback(w, depth, t, backend->triangleKeys, from, to);
    backend->tree->performRaycast(&callback, from, to);
}

void castLeaf(RayWalk& w, const hkpShape* shape, const btTransform& t, int depth)
{
    const btTransform inv = t.inverse();
    // The transform is rigid, so the fraction found in the leaf's frame is also that of the world
    // ray. Only the normal has to be turned back, which happens at the report below.
    LocalRay ray{inv * w.from, inv * w.to - inv * w.from};
    LeafHit hit{};
    bool found = false;
    switch (shape->getType()) {
    case HK_SHAPE_SPHERE:
        found = castSphere(ray, btVector3(0, 0, 0), static_cast<const hkpSphereShape*>(shape)->getRadius(), hit);
        break;
    case HK_SHAPE_BOX: {
        const auto* box = static_cast<const hkpBoxShape*>(shape);
        const btScalar r = box->getRadius();
        // The convex radius is added to each half extent, so half extents of 1 with a radius of
        // 0.05 are cast as 1.05, with square corners.
        found = castBox(ray, toBt(box->getHalfExtents()) + btVector3(r, r, r), hit);
        break;
    }
    case HK_SHAPE_CAPSULE: {
        const auto* capsule = static_cast<const hkpCapsuleShape*>(shape);
        found = castCapsule(ray, toBt(capsule->getVertex(0)), toBt(capsule->getVertex(1)), capsule->getRadius(), hit);
        break;
    }
    case HK_SHAPE_CYLINDER: {
        const auto* cylinder = static_cast<const hkpCylinderShape*>(shape);
        const btScalar r = cylinder->getRadius();
        btVector3 a = toBt(cylinder->getVertex(0));
        btVector3 b = toBt(cylinder->getVertex(1));
        const btVector3 axis = (b - a).length2() > 0.0f ? (b - a).normalized() : btVector3(0, 1, 0);
        // The ends are moved outwards by the convex radius before the cast, so castCylinder needs
        // only the widened radius. Vertices that coincide are moved apart along y.
        a -= axis * r;
        b += axis * r;
        found = castCylinder(ray, a, b, cylinder->getCylinderRadius() + r, hit);
        break;
    }
    case HK_SHAPE_CONVEX_VERTICES: {
        const auto* hull = static_cast<const hkpConvexVerticesShape*>(shape);
        found = castPlanes(ray, hull->getPlaneEquations(), hull->getRadius(), hit);
        break;
    }
    case HK_SHAPE_PLANE:
        found = castPlane(ray, *static_cast<const hkpPlaneShape*>(shape), hit);
        break;
    default:
        // Other leaf types have no cast here and give no hit.
        return;
    }
    if (found)
        report(w, depth, hit.fraction, t.getBasis() * hit.normal);
}

void walkShape(RayWalk& w, const hkpShape* root, const btTransform& t)
{
    const auto leaf = [&w](const hkpShape* shape, const btTransform& lt) {
        const int depth = w.path.depth;
        // Triangle meshes go to Bullet's tree walk, and other leaves to the exact casts. The depth
        // is the number of keys on the path so far.
        if (shape->getType() == HK_SHAPE_TRIANGLE_COLLECTION || shape->getType() == HK_SHAPE_EXTENDED_MESH)
            castMeshTree(w, shape, lt, depth);
        else
            castLeaf(w, shape, lt, depth);
    };
    const auto enter = [&w](const hkpShapeContainer& container, hkpShapeKey key) {
        // Without a filter each child is entered. Otherwise the filter is asked about each child
        // key with the world ray, and a refusal skips that child with everything below it.
        if (!w.filter)
            return true;
        hkpShapeRayCastInput shapeInput;
        shapeInput.m_from = w.input.m_from;
        shapeInput.m_to = w.input.m_to;
        shapeInput.m_filterInfo = w.input.m_filterInfo;
        return w.filter->isCollisionEnabled(shapeInput, container, key);
    };
    forEachShapeLeaf(root, t, w.path, leaf, enter);
}

} // namespace

// ---- per object ------------------------------------------------------------------------------

btTransform kitShapeTransform(const btCollisionObject* o)
{
    if (o->getInternalType() == btCollisionObject::CO_RIGID_BODY) {
        // A body's Bullet transform has the backend's frame multiplied in. Its inverse takes that
        // out again, which gives the placement of the kit shape.
        const hkpRigidBody* body = kitBodyOf(o);
        return o->getWorldTransform() * body->getBackend()->frame.inverse();
    }
    return o->getWorldTransform();
}

const btCollisionObject* bulletObjectOf(const hkpCollidable* collidable)
{
    // Gives the Bullet object just for something that is in a world now; ownBulletObjectOf below
    // answers whether or not it is in one. Callers must be ready for null.
    const hkpWorldObject* owner = collidable ? collidable->getOwner() : nullptr;
    return owner && owner->getWorld() ? ownBulletObjectOf(collidable) : nullptr;
}

const btCollisionObject* ownBulletObjectOf(const hkpCollidable* collidable)
{
    const hkpWorldObject* owner = collidable ? collidable->getOwner() : nullptr;
    if (!owner)
        return nullptr;
    if (collidable->getType() == hkpCollidable::TYPE_PHANTOM)
        return &static_cast<const hkpPhantom*>(owner)->getBackend()->ghost;
    // Anything that is not a phantom is taken to be a rigid body.
    return static_cast<const hkpRigidBody*>(owner)->getBackend()->body.get();
}

void rayCastObject(const btCollisionObject* o, const hkpWorldRayCastInput& input, const hkpCollisionFilter* filter,
                   hkpRayHitCollector& collector)
{
    // The per object step shared by the world cast, the region cache and the box phantom. An
    // object without a kit owner or a shape is skipped, then the filter is asked about the whole
    // collidable before its child shapes are walked.
    const hkpWorldObject* owner = kitObjectOf(o);
    if (!owner || !owner->getCollidable()->getShape())
        return;
    const hkpCollidable* collidable = owner->getCollidable();
    if (filter && !filter->isCollisionEnabled(input, *collidable))
        return;
    RayWalk w{input, filter, collector, collidable, toBt(input.m_from), toBt(input.m_to), {}};
    std::fill(std::begin(w.path.keys), std::end(w.path.keys), HK_INVALID_SHAPE_KEY);
    // A ray without length has no direction and hits nothing.
    if (w.from == w.to)
        return;
    walkShape(w, collidable->getShape(), kitShapeTransform(o));
}

void objectsInBox(btCollisionWorld& world, const btVector3& lo, const btVector3& hi, std::vector<btCollisionObject*>& out)
{
    // Gathers by broad phase boxes alone, so the result is a set of candidates, not of proven
    // contacts. They are appended to out, and what was there before stays.
    struct Gather : btBroadphaseAabbCallback {
        std::vector<btCollisionObject*>* out;
        bool process(const btBroadphaseProxy* proxy) override
        {
            out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } gather;
    gather.out = &out;
    world.getBroadphase()->aabbTest(lo, hi, gather);
}

// ---- world casts ------------------------------------------------------------------------------

namespace {

void worldCastRay(hkpWorldBackend& backend, const hkpWorldRayCastInput& input, const hkpCollisionFilter* filter,
                  hkpRayHitCollector& collector)
{
    // Bullet's walk of the broad phase offers each object whose box the ray
    // crosses; the layer casts it there and tells Bullet to skip its own test.
    struct Visit : btCollisionWorld::RayResultCallback {
        const hkpWorldRayCastInput* input;
        const hkpCollisionFilter* filter;
        hkpRayHitCollector* collector;
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            // The cast happens inside Bullet's question whether to test the object, and false then
            // makes Bullet skip it. The callback's own closest fraction is not lowered, so farther
            // objects are still offered; report drops their hits against the collector's limit.
            rayCastObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), *input, filter, *collector);
            return false;
        }
        // Required by the interface but not reached, as needsCollision refuses each object.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return 1.0f; }
    } visit;
    visit.input = &input;
    visit.filter = filter;
    visit.collector = &collector;
    const btVector3 from = toBt(input.m_from);
    const btVector3 to = toBt(input.m_to);
    std::lock_guard<std::recursive_mutex> guard(backend.lock);
    backend.world.rayTest(from, to, visit);
}

bool finite(const hkVector4& v)
{
    // The fourth component is not looked at.
    return std::isfinite(v(0)) && std::isfinite(v(1)) && std::isfinite(v(2));
}

} // namespace

void hkpWorld::castRay(const hkpWorldRayCastInput& input, hkpRayHitCollector& collector) const
{
    // A ray with a NaN or infinite end is dropped before it reaches Bullet, and the collector is
    // left unchanged.
    if (!finite(input.m_from) || !finite(input.m_to))
        return;
    worldCastRay(*m_backend, input, m_collisionFilter, collector);
}

void hkpWorld::castRay(const hkpWorldRayCastInput& input, hkpWorldRayCastOutput& output) const
{
    hkpClosestRayHitCollector collector;
    castRay(input, collector);
    // As with the box phantom, a miss leaves the output unwritten.
    if (collector.hasHit())
        output = collector.getHit();
}

// ---- region caches --------------------------------------------------------------------------------

namespace {
constexpr int kRegionCacheCapacity = 512;
}

// A flat block of fixed size, so a caller can allocate it from getAabbCacheSize without knowing
// its layout. It holds bare pointers and a copy of the boxes as they were when it was filled; once
// objects move or leave the world it must be filled again.
struct hkpBroadPhaseAabbCache {
    hkAabb region;
    int count;
    bool overflow;  // more candidates than fit: casts fall back to the whole world
    const btCollisionObject* objects[kRegionCacheCapacity];
    float bounds[kRegionCacheCapacity][6];  // each object's broad-phase box, minimum then maximum
};

bool hkAabbIsValid(const hkAabb& aabb)
{
    // Each number must be finite and no minimum above its maximum. Equal values pass, so a flat or
    // point box is valid.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(aabb.m_min(i)) || !std::isfinite(aabb.m_max(i)) || aabb.m_min(i) > aabb.m_max(i))
            return false;
    return true;
}

int hkpBroadPhase::getAabbCacheSize() const
{
    return static_cast<int>(sizeof(hkpBroadPhaseAabbCache));
}

void hkpBroadPhase::calcAabbCache(const hkAabb& region, hkpBroadPhaseAabbCache* cache) const
{
    if (!cache)
        return;
    cache->region = region;
    cache->count = 0;
    // An invalid region is marked as overflow too, so later casts through this cache search the
    // whole world.
    cache->overflow = !hkAabbIsValid(region);
    if (cache->overflow)
        return;
    std::vector<btCollisionObject*> found;
    hkpWorldBackend& backend = *m_world->getBackend();
    {
        std::lock_guard<std::recursive_mutex> guard(backend.lock);
        objectsInBox(backend.world, toBt(region.m_min), toBt(region.m_max), found);
    }
    // Exactly 512 objects still fit. With 513 the count stays 0 and the flag alone tells casts not
    // to use the cache.
    if (found.size() > static_cast<size_t>(kRegionCacheCapacity)) {
        cache->overflow = true;
        return;
    }
    for (btCollisionObject* o : found) {
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        float* b = cache->bounds[cache->count];
        for (int i = 0; i < 3; ++i) {
            b[i] = proxy->m_aabbMin[i];
            b[3 + i] = proxy->m_aabbMax[i];
        }
        cache->objects[cache->count++] = o;
    }
}

namespace {

bool segmentInside(const hkAabb& box, const btVector3& a, const btVector3& b)
{
    // A box is convex, so if both ends are inside, the whole segment is. This matters because the
    // cache knows nothing of objects outside its region. Ends on the border count as inside.
    for (int i = 0; i < 3; ++i)
        if (std::min(a[i], b[i]) < box.m_min(i) || std::max(a[i], b[i]) > box.m_max(i))
            return false;
    return true;
}

// Whether the segment from + t v (t in [0, 1]) may touch the box; a little
// slack keeps it from missing anything the world's broad phase would offer.
bool segmentMayTouch(const btVector3& from, const btVector3& inverseV, const float* box)
{
    // Narrows the stretch [0, 1] of the segment axis by axis; once the entry passes the exit, the
    // box is missed.
    btScalar enter = 0.0f;
    btScalar exit = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // The slack grows with the size of the coordinates, as rounding does: for a side from 99
        // to 101 it is 0.0001 * 202... close to 0.02.
        const btScalar slack = 1e-4f * (1.0f + std::fabs(box[i]) + std::fabs(box[3 + i]));
        const btScalar l = box[i] - slack;
        const btScalar h = box[3 + i] + slack;
        // An infinite inverse marks an axis along which the ray does not move. Multiplying by it
        // could give zero times infinity, a NaN, so the position alone is tested.
        if (std::isinf(inverseV[i])) {
            if (from[i] < l || from[i] > h)
                return false;
            continue;
        }
        btScalar t1 = (l - from[i]) * inverseV[i];
        btScalar t2 = (h - from[i]) * inverseV[i];
        if (t1 > t2)
            std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (enter > exit)
            return false;
    }
    return true;
}

} // namespace

void hkpWorldRayCaster::castRay(const hkpBroadPhase& broadPhase, const hkpWorldRayCastInput& input,
                                const hkpCollisionFilter* filter, const hkpBroadPhaseAabbCache* cache,
                                hkpRayHitCollector& collector)
{
    if (!finite(input.m_from) || !finite(input.m_to))
        return;
    const btVector3 from = toBt(input.m_from);
    const btVector3 to = toBt(input.m_to);
    // The cache can answer only for a ray that lies wholly in its region. Without a cache, after
    // an overflow or with an end outside, the whole world is searched, so the cache saves work
    // without narrowing what is searched.
    if (!cache || cache->overflow || !segmentInside(cache->region, from, to)) {
        worldCastRay(*broadPhase.getWorld()->getBackend(), input, filter, collector);
        return;
    }
    const btVector3 v = to - from;
    btVector3 inverseV;
    // Must agree with the isinf test in segmentMayTouch: movement too small to divide by is marked
    // with infinity.
    for (int i = 0; i < 3; ++i)
        inverseV[i] = std::fabs(v[i]) < 1e-12f ? INFINITY : 1.0f / v[i];
    for (int i = 0; i < cache->count; ++i)
        if (segmentMayTouch(from, inverseV, cache->bounds[i]))
            rayCastObject(cache->objects[i], input, filter, collector);
}

bool regionCacheCandidates(const hkpBroadPhaseAabbCache* cache, const btVector3& lo, const btVector3& hi,
                           std::vector<const btCollisionObject*>& out)
{
    // False means the cache cannot answer and the caller has to search the world itself. True with
    // nothing added means that no cached box meets the query. Here lo and hi are the corners of a
    // box, which must lie wholly within the region.
    if (!cache || cache->overflow || !segmentInside(cache->region, lo, hi))
        return false;
    for (int i = 0; i < cache->count; ++i) {
        const float* b = cache->bounds[i];
        // Tested against the boxes stored when the cache was filled, not the objects' present
        // ones.
        if (TestAabbAgainstAabb2(btVector3(b[0], b[1], b[2]), btVector3(b[3], b[4], b[5]), lo, hi))
            out.push_back(cache->objects[i]);
    }
    return true;
}

hkpBroadPhase* hkpWorld::getBroadPhase() const
{
    // The world keeps ownership, so the pointer is good for no longer than the world is.
    return m_broadPhase.get();
}
