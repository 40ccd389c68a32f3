// Over Bullet's collision shapes: every kit shape keeps its own parameters and
// makes the Bullet shape that stands for it on first use (capsules are
// two-sphere hulls, cylinders and wrappers are one-child compounds, meshes are
// bounding-volume trees over triangle arrays, lists are compounds).
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"

#include "BulletBackend.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bullet keeps a box's extents and a multi-sphere hull's spheres to itself,
// so an in-place change makes the Bullet shape anew in the same storage, where
// bodies and parent shapes already point.
void reshapeBox(btCollisionShape* shape, const btVector3& outerHalfExtents, btScalar margin)
{
    // The extents passed in already include the margin. The margin is set after construction
    // because the constructor starts with a default of its own, and Bullet's setMargin keeps the
    // outer size while changing it.
    auto* box = static_cast<btBoxShape*>(shape);
    box->~btBoxShape();
    new (box) btBoxShape(outerHalfExtents);
    box->setMargin(margin);
}

// Without storage this allocates a new shape for the caller to own. With storage, which must hold
// a live btMultiSphereShape, the old shape is destroyed and the new one takes over its address.
btMultiSphereShape* makeCapsule(const btVector3& a, const btVector3& b, btScalar radius, void* storage = nullptr)
{
    const btVector3 ends[2] = {a, b};
    const btScalar radii[2] = {radius, radius};
    if (!storage)
        return new btMultiSphereShape(ends, radii, 2);
    auto* old = static_cast<btMultiSphereShape*>(storage);
    old->~btMultiSphereShape();
    return new (storage) btMultiSphereShape(ends, radii, 2);
}

// Vertex i of an array of three-float records, stride bytes apart.
hkVector4 readVertex(const void* base, int stride, int i)
{
    // The bytes are copied out, so the source needs no float alignment. Record 3 at stride 16
    // starts at byte 48; the offset is computed in size_t so that large arrays do not overflow an
    // int. The range of i is the caller's to check.
    float xyz[3];
    std::memcpy(xyz, static_cast<const unsigned char*>(base) + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof xyz);
    return hkVector4(xyz[0], xyz[1], xyz[2], 0.0f);
}

// Index k (0 to 2) of triangle t of an index array of 16- or 32-bit records, stride bytes apart.
int readIndex(const void* base, int stride, bool sixteenBit, int t, int k)
{
    // The stride steps over a whole triangle, not one index: with 16-bit indices and stride 6,
    // corner 1 of triangle 2 is at byte 2 · 6 + 2 = 14.
    const auto* at = static_cast<const unsigned char*>(base) + static_cast<size_t>(t) * static_cast<size_t>(stride);
    if (sixteenBit) {
        // Read as unsigned, so indices up to 65535 stay positive. The 32-bit form below is signed
        // and can come back negative, which callers have to test for.
        uint16_t i16;
        std::memcpy(&i16, at + 2 * k, sizeof i16);
        return i16;
    }
    int32_t i32;
    std::memcpy(&i32, at + 4 * k, sizeof i32);
    return i32;
}

// Wraps the child's Bullet shape, making it first if needed. The new backend owns the compound but
// not the child's shape, so the wrapper has to keep its child referenced for as long as this
// backend exists.
hkpShapeBackend* singleChildCompound(const hkpShape* child, const btTransform& t)
{
    auto* backend = new hkpShapeBackend;
    auto* compound = new btCompoundShape(false, 1);
    compound->addChildShape(t, child->getBackend()->shape);
    backend->shape = backend->own(compound);
    return backend;
}

// Rotation taking +y onto the direction (unit length).
btMatrix3x3 basisFromYAxis(const btVector3& dir)
{
    const btVector3 y(0, 1, 0);
    const btVector3 axis = y.cross(dir);
    const btScalar s = axis.length();
    const btScalar c = y.dot(dir);
    // When the direction lies along y the cross product vanishes and cannot be divided by its
    // length. Straight up needs no turn; straight down is a half turn about x.
    if (s < 1e-6f) {
        btMatrix3x3 m;
        if (c > 0)
            m.setIdentity();
        else
            m.setValue(1, 0, 0, 0, -1, 0, 0, 0, -1);
        return m;
    }
    // The angle comes from both sine and cosine, so it covers 0 to 180 degrees. For the direction
    // +x the axis is -z and the angle 90 degrees, which carries +y onto +x.
    return btMatrix3x3(btQuaternion(axis / s, std::atan2(s, c)));
}

} // namespace

// ---- base ---------------------------------------------------------------

hkpShape::~hkpShape()
{
    // Shapes that hold references to children have already dropped their backend in their own
    // destructors, and this then deletes a null pointer.
    delete m_backend;
}

// Makes the backend through createBackend on the first call and returns the same one until
// dropBackend. Shapes that wrap others call this on their children, so asking for the outermost
// shape builds the whole chain below it.
hkpShapeBackend* hkpShape::getBackend() const
{
    if (!m_backend)
        m_backend = createBackend();
    return m_backend;
}

// Destructors of shapes with children call this before they release those children, because the
// backend points at Bullet shapes that the children own. Clearing the pointer keeps the base
// destructor from deleting the backend twice.
void hkpShape::dropBackend()
{
    delete m_backend;
    m_backend = nullptr;
}

namespace {

// Bounds that hug the shape: convex parts are measured along the world axes
// (Bullet's own bounds turn a box around a box, which grows under rotation),
// compounds part by part.
void tightAabb(const btCollisionShape* shape, const btTransform& t, btVector3& lo, btVector3& hi)
{
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        // Starts with the box inside out, so that the first child's bounds replace both corners.
        lo.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        hi = -lo;
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            btVector3 clo, chi;
            // Child transforms are composed on the way down, so nested compounds are still
            // measured along the world axes and not boxed twice.
            tightAabb(compound->getChildShape(i), t * compound->getChildTransform(i), clo, chi);
            lo.setMin(clo);
            hi.setMax(chi);
        }
        // With no child the inverted start values would remain, so an empty compound shrinks to a
        // point at its origin.
        if (compound->getNumChildShapes() == 0)
            lo = hi = t.getOrigin();
    } else if (shape->isConvex()) {
        const auto* convex = static_cast<const btConvexShape*>(shape);
        const btScalar margin = convex->getMargin();
        for (int i = 0; i < 3; ++i) {
            btVector3 axis(0, 0, 0);
            axis[i] = 1;
            const btVector3 local = axis * t.getBasis();  // the world axis in shape space
            // The farthest point along the axis is found in shape space, moved to world space, and
            // then widened by the margin. For a sphere of radius 2 at x = 5, Bullet's support
            // point is the centre and the margin is the radius, so hi is 7 and lo is 3.
            hi[i] = t(convex->localGetSupportingVertexWithoutMargin(local))[i] + margin;
            lo[i] = t(convex->localGetSupportingVertexWithoutMargin(-local))[i] - margin;
        }
    } else {
        // Planes and triangle trees are neither compound nor convex and have no support point to
        // ask for, so Bullet's own bounds are used.
        shape->getAabb(t, lo, hi);
    }
}

} // namespace

void hkpShape::getAabb(const hkTransform& localToWorld, hkReal tolerance, hkAabb& out) const
{
    btVector3 lo, hi;
    tightAabb(getBackend()->shape, toBt(localToWorld), lo, hi);
    const btVector3 tol(tolerance, tolerance, tolerance);
    out.m_min = toHk(lo - tol);
    out.m_max = toHk(hi + tol);
}

// ---- convex shapes --------------------------------------------------------

void hkpSphereShape::setRadius(hkReal radius)
{
    m_radius = radius;
    // A sphere's radius can be changed in place, so the Bullet shape is not remade as it is for
    // boxes and capsules. If there is no backend yet, createBackend will read the new m_radius.
    if (hkpShapeBackend* b = peekBackend())
        static_cast<btSphereShape*>(b->shape)->setUnscaledRadius(radius);
}

hkpShapeBackend* hkpSphereShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    backend->shape = backend->own(new btSphereShape(m_radius));
    return backend;
}

hkpBoxShape::hkpBoxShape(const hkVector4& halfExtents, hkReal radius)
    : hkpConvexShape(HK_SHAPE_BOX, radius), m_halfExtents(halfExtents)
{
    // The fourth component is cleared so that a stray value from the caller is not carried along
    // with the extents.
    m_halfExtents(3) = 0.0f;
}

void hkpBoxShape::setHalfExtents(const hkVector4& halfExtents)
{
    m_halfExtents = halfExtents;
    m_halfExtents(3) = 0.0f;
    // An existing Bullet box is rebuilt at its own address, so compounds that point to it stay
    // valid. The outer size must be computed as in createBackend, or the box would differ
    // depending on when it was first used.
    if (hkpShapeBackend* b = peekBackend())
        reshapeBox(b->shape, toBt(m_halfExtents) + btVector3(m_radius, m_radius, m_radius), m_radius);
}

hkpShapeBackend* hkpBoxShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    // Bullet's box includes its margin while the half extents here exclude the radius, so the
    // radius is added first: (1, 2, 3) with radius 0.05 becomes (1.05, 2.05, 3.05).
    const btVector3 outer = toBt(m_halfExtents) + btVector3(m_radius, m_radius, m_radius);
    auto* box = new btBoxShape(outer);
    box->setMargin(m_radius);
    backend->shape = backend->own(box);
    return backend;
}

hkpCapsuleShape::hkpCapsuleShape(const hkVector4& vertexA, const hkVector4& vertexB, hkReal radius)
    : hkpConvexShape(HK_SHAPE_CAPSULE, radius), m_vertices{vertexA, vertexB}
{
}

// The index must be 0 or 1, as it is not checked. Moving both ends takes two calls, and an
// existing Bullet capsule is rebuilt by each, passing through a state with one new end and one
// old.
void hkpCapsuleShape::setVertex(int i, const hkVector4& v)
{
    m_vertices[i] = v;
    if (hkpShapeBackend* b = peekBackend())
        makeCapsule(toBt(m_vertices[0]), toBt(m_vertices[1]), m_radius, b->shape);
}

void hkpCapsuleShape::setRadius(hkReal radius)
{
    m_radius = radius;
    // The return value can be ignored because the rebuilt capsule has the same address as before.
    if (hkpShapeBackend* b = peekBackend())
        makeCapsule(toBt(m_vertices[0]), toBt(m_vertices[1]), m_radius, b->shape);
}

hkpShapeBackend* hkpCapsuleShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    // No storage is passed, so the capsule is newly allocated and handed to the backend to own.
    backend->shape = backend->own(makeCapsule(toBt(m_vertices[0]), toBt(m_vertices[1]), m_radius));
    return backend;
}

hkpCylinderShape::hkpCylinderShape(const hkVector4& vertexA, const hkVector4& vertexB, hkReal cylinderRadius,
                                   hkReal convexRadius)
    : hkpConvexShape(HK_SHAPE_CYLINDER, convexRadius), m_vertices{vertexA, vertexB}, m_cylinderRadius(cylinderRadius)
{
}

hkpShapeBackend* hkpCylinderShape::createBackend() const
{
    const btVector3 a = toBt(m_vertices[0]);
    const btVector3 b = toBt(m_vertices[1]);
    btVector3 axis = b - a;
    const btScalar length = axis.length();
    // Equal end points give no direction to normalize; +y is used instead, the same choice that
    // alongSegment makes for the inertia.
    if (length > 0)
        axis /= length;
    else
        axis = btVector3(0, 1, 0);
    // Bullet's cylinder runs along y and takes half extents, margin included: radius 0.5, length 2
    // and convex radius 0.05 give (0.55, 1.05, 0.55).
    const btVector3 outer(m_cylinderRadius + m_radius, 0.5f * length + m_radius, m_cylinderRadius + m_radius);
    auto* cylinder = new btCylinderShape(outer);
    cylinder->setMargin(m_radius);

    auto* backend = new hkpShapeBackend;
    auto* compound = new btCompoundShape(false, 1);
    // The inner cylinder belongs to this backend as well as the compound, unlike the children of
    // wrapper shapes, which own their Bullet shapes themselves.
    backend->own(cylinder);
    // The compound supplies the placement that Bullet's cylinder lacks: the turn from y onto the
    // segment and the shift to its midpoint.
    compound->addChildShape(btTransform(basisFromYAxis(axis), 0.5f * (a + b)), cylinder);
    backend->shape = backend->own(compound);
    return backend;
}

hkpConvexVerticesShape::hkpConvexVerticesShape(const hkStridedVertices& vertices,
                                               const hkArray<hkVector4>& planeEquations, hkReal radius)
    : hkpConvexShape(HK_SHAPE_CONVEX_VERTICES, radius), m_planeEquations(planeEquations)
{
    // The vertices are copied into the shape, so the caller's vertex buffer is not needed
    // afterwards. A null buffer gives a shape without vertices, whatever count comes with it.
    for (int i = 0; vertices.m_vertices && i < vertices.m_numVertices; ++i)
        m_vertices.pushBack(readVertex(vertices.m_vertices, vertices.m_striding, i));
}

void hkpConvexVerticesShape::getOriginalVertices(hkArray<hkVector4>& out) const
{
    out = m_vertices;
}

hkpShapeBackend* hkpConvexVerticesShape::createBackend() const
{
    auto* hull = new btConvexHullShape();
    // The hull is made from the points alone; the plane equations are not used here. Passing false
    // puts off the bounds update that would otherwise run for each point, so recalcLocalAabb has
    // to follow the loop.
    for (const hkVector4& v : m_vertices)
        hull->addPoint(toBt(v), false);
    hull->recalcLocalAabb();
    hull->setMargin(m_radius);
    auto* backend = new hkpShapeBackend;
    backend->shape = backend->own(hull);
    return backend;
}

// The child must not be null, since its radius is read before the reference is taken.
hkpConvexTranslateShape::hkpConvexTranslateShape(const hkpConvexShape* child, const hkVector4& translation)
    : hkpConvexShape(HK_SHAPE_CONVEX_TRANSLATE, child->getRadius()), m_child(child), m_translation(translation)
{
    m_child->addReference();
}

hkpConvexTranslateShape::~hkpConvexTranslateShape()
{
    // The compound points at the child's Bullet shape, so it goes before the reference that keeps
    // the child alive.
    dropBackend();
    m_child->removeReference();
}

hkpShapeBackend* hkpConvexTranslateShape::createBackend() const
{
    return singleChildCompound(m_child, btTransform(btMatrix3x3::getIdentity(), toBt(m_translation)));
}

hkpConvexTransformShape::hkpConvexTransformShape(const hkpConvexShape* child, const hkTransform& transform)
    : hkpConvexShape(HK_SHAPE_CONVEX_TRANSFORM, child->getRadius()), m_child(child), m_transform(transform)
{
    m_child->addReference();
}

hkpConvexTransformShape::~hkpConvexTransformShape()
{
    // As with the translate shape, the backend has to go before the child is released.
    dropBackend();
    m_child->removeReference();
}

hkpShapeBackend* hkpConvexTransformShape::createBackend() const
{
    return singleChildCompound(m_child, toBt(m_transform));
}

// ---- plane ----------------------------------------------------------------

hkpPlaneShape::hkpPlaneShape(const hkVector4& plane, const hkVector4& aabbCenter, const hkVector4& aabbHalfExtents)
    : hkpShape(HK_SHAPE_PLANE), m_plane(plane), m_aabbCenter(aabbCenter), m_aabbHalfExtents(aabbHalfExtents)
{
}

hkpShapeBackend* hkpPlaneShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    // The kit's plane is n·x + w = 0 while Bullet's is n·x = constant, hence the sign change: (0,
    // 1, 0, -2) is the plane y = 2. The normal should have unit length, because Bullet normalizes
    // it without scaling the constant.
    backend->shape = backend->own(new btStaticPlaneShape(toBt(m_plane), -m_plane(3)));
    return backend;
}

// ---- lists and transforms ---------------------------------------------------

hkpListShape::hkpListShape(const hkpShape* const* shapes, int numShapes)
    : hkpListShape(HK_SHAPE_LIST, shapes, numShapes)
{
}

// The type is a parameter so that hkpConvexListShape can share this constructor. The pointers are
// copied and the caller's array may go, but the entries must not be null. A shape listed twice is
// referenced twice, and the destructor releases it twice.
hkpListShape::hkpListShape(hkpShapeType type, const hkpShape* const* shapes, int numShapes)
    : hkpShapeCollection(type)
{
    for (int i = 0; i < numShapes; ++i) {
        shapes[i]->addReference();
        m_children.pushBack(shapes[i]);
    }
}

hkpListShape::~hkpListShape()
{
    // The compound must be gone before the loop, which may release the last reference to a child
    // whose Bullet shape it uses.
    dropBackend();
    for (const hkpShape* child : m_children)
        child->removeReference();
}

hkpShapeBackend* hkpListShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    // Passing true gives the compound a bounding tree over its children, so queries can skip
    // distant ones; the count reserves their space.
    auto* compound = new btCompoundShape(true, m_children.getSize());
    // Children are added in list order, so index i in the Bullet compound is also child i of this
    // list. A list has no transforms of its own, hence the identity.
    for (const hkpShape* child : m_children)
        compound->addChildShape(btTransform::getIdentity(), child->getBackend()->shape);
    backend->shape = backend->own(compound);
    return backend;
}

hkpConvexListShape::hkpConvexListShape(const hkpConvexShape* const* shapes, int numShapes)
    : hkpListShape(HK_SHAPE_CONVEX_LIST, reinterpret_cast<const hkpShape* const*>(shapes), numShapes)
{
}

hkpTransformShape::hkpTransformShape(const hkpShape* child, const hkTransform& transform)
    : hkpShape(HK_SHAPE_TRANSFORM), m_child(child), m_transform(transform)
{
    m_child->addReference();
}

hkpTransformShape::~hkpTransformShape()
{
    dropBackend();
    m_child->removeReference();
}

hkpShapeBackend* hkpTransformShape::createBackend() const
{
    // The child here may be any kind of shape, including another compound; tightAabb and unitMass
    // both follow such nesting.
    return singleChildCompound(m_child, toBt(m_transform));
}

hkpBvShape::hkpBvShape(const hkpShape* boundingVolumeShape, const hkpShape* childShape)
    : hkpShape(HK_SHAPE_BV), m_boundingVolumeShape(boundingVolumeShape), m_childShape(childShape)
{
    // Both shapes are referenced, although only the child takes part in the simulation form, so
    // neither may be null.
    m_boundingVolumeShape->addReference();
    m_childShape->addReference();
}

hkpBvShape::~hkpBvShape()
{
    dropBackend();
    m_boundingVolumeShape->removeReference();
    m_childShape->removeReference();
}

hkpShapeBackend* hkpBvShape::createBackend() const
{
    // Bullet's broad and mid phases bound the child already; the child collides as itself.
    auto* backend = new hkpShapeBackend;
    // The pointer is not passed to own, so dropping this backend leaves the child's shape alone.
    // It stays valid through in-place changes to the child, which keep the address.
    backend->shape = m_childShape->getBackend()->shape;  // borrowed: the child owns it
    return backend;
}

// ---- meshes -----------------------------------------------------------------

namespace {

// A tree over the backend's own vertex and index arrays; an empty compound
// when there is no triangle (the tree cannot be built over nothing).
void buildTriangleTree(hkpShapeBackend& backend, hkReal radius)
{
    // Three indices make a triangle, so six indices count as two. The index and vertex arrays must
    // be filled before this call and not resized later, because Bullet reads them through the raw
    // pointers set below.
    const int numTriangles = static_cast<int>(backend.indices.size() / 3);
    if (numTriangles == 0) {
        backend.shape = backend.own(new btCompoundShape(false, 0));
        return;
    }
    btIndexedMesh part;
    part.m_numTriangles = numTriangles;
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(backend.indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(backend.vertices.size() / 3);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(backend.vertices.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    // The tree refers to this mesh description instead of copying it, so the backend keeps both
    // for the same lifetime.
    backend.mesh = std::make_unique<btTriangleIndexVertexArray>();
    backend.mesh->addIndexedMesh(part, PHY_INTEGER);
    auto* tree = new btBvhTriangleMeshShape(backend.mesh.get(), true);
    tree->setMargin(radius);
    backend.shape = backend.own(tree);
    // Kept apart from shape because hkpExtendedMeshShape may later replace shape with a compound.
    // It is not set when there are no triangles.
    backend.tree = tree;
}

} // namespace

hkpShapeBackend* hkpSimpleMeshShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    // The whole vertex array is copied, including vertices that no triangle uses, so the
    // triangles' indices stay correct unchanged.
    for (const hkVector4& v : m_vertices) {
        backend->vertices.push_back(v(0));
        backend->vertices.push_back(v(1));
        backend->vertices.push_back(v(2));
    }
    const int numVertices = m_vertices.getSize();
    for (int i = 0; i < m_triangles.getSize(); ++i) {
        const Triangle& t = m_triangles[i];
        // A triangle that names a vertex outside the array is left out rather than read past it.
        if (t.m_a < 0 || t.m_b < 0 || t.m_c < 0 || t.m_a >= numVertices || t.m_b >= numVertices || t.m_c >= numVertices)
            continue;
        backend->indices.insert(backend->indices.end(), {t.m_a, t.m_b, t.m_c});
        // Leaving triangles out shifts Bullet's numbering, and the key leads back to the original:
        // if the second of three is dropped, the keys are 0 and 2.
        backend->triangleKeys.push_back(static_cast<hkUint32>(i));
    }
    buildTriangleTree(*backend, m_radius);
    return backend;
}

hkpExtendedMeshShape::hkpExtendedMeshShape(hkReal radius, int numBitsForSubpartIndex)
    : hkpShapeCollection(HK_SHAPE_EXTENDED_MESH), m_radius(radius), m_numBitsForSubpartIndex(numBitsForSubpartIndex)
{
}

hkpExtendedMeshShape::~hkpExtendedMeshShape()
{
    // The compound may point at the Bullet shapes of the children released below, so it has to go
    // first. Triangle parts hold no references to release.
    dropBackend();
    for (const ShapesSubpart& part : m_shapesSubparts)
        for (const hkpShape* child : part.m_childShapes)
            child->removeReference();
}

void hkpExtendedMeshShape::addTrianglesSubpart(const TrianglesSubpart& part)
{
    // The part keeps the caller's vertex and index pointers, so those arrays must stay alive while
    // the shape can read them. An existing backend is not remade here, so parts have to be added
    // before its first use.
    m_trianglesSubparts.pushBack(part);
}

void hkpExtendedMeshShape::addShapesSubpart(const ShapesSubpart& part)
{
    // Takes one reference per entry, repeated children included, to match the releases in the
    // destructor.
    for (const hkpShape* child : part.m_childShapes)
        child->addReference();
    m_shapesSubparts.pushBack(part);
}

// Counts triangles and child shapes together: a part of 100 triangles and a part of 2 shapes give
// 102.
int hkpExtendedMeshShape::getNumChildShapes() const
{
    int n = 0;
    for (const TrianglesSubpart& part : m_trianglesSubparts)
        n += part.m_numTriangleShapes;
    for (const ShapesSubpart& part : m_shapesSubparts)
        n += part.m_childShapes.getSize();
    return n;
}

void hkpExtendedMeshShape::getTriangleVertex(int p, int t, int k, hkVector4& out) const
{
    const TrianglesSubpart& part = m_trianglesSubparts[p];
    // Zeros are written first and remain on failure, so a vertex that cannot be read looks like
    // one at the origin. The part number p and corner k must be valid, as they are not checked
    // here.
    out.set(0, 0, 0, 0);
    if (!part.m_indexBase || !part.m_vertexBase || t < 0 || t >= part.m_numTriangleShapes)
        return;
    const int index = readIndex(part.m_indexBase, part.m_indexStriding, part.m_stridingType == INDICES_INT16, t, k);
    if (index >= 0 && index < part.m_numVertices)
        out = readVertex(part.m_vertexBase, part.m_vertexStriding, index);
}

int hkpExtendedMeshShape::getTriangleIndex(int p, int t, int k) const
{
    const TrianglesSubpart& part = m_trianglesSubparts[p];
    // Out-of-range triangles and corners give -1. The index that is read is returned as stored,
    // without a check against the part's vertex count.
    if (!part.m_indexBase || t < 0 || t >= part.m_numTriangleShapes || k < 0 || k > 2)
        return -1;
    return readIndex(part.m_indexBase, part.m_indexStriding, part.m_stridingType == INDICES_INT16, t, k);
}

void hkpExtendedMeshShape::getPartVertex(int p, int i, hkVector4& out) const
{
    const TrianglesSubpart& part = m_trianglesSubparts[p];
    out.set(0, 0, 0, 0);
    if (part.m_vertexBase && i >= 0 && i < part.m_numVertices)
        out = readVertex(part.m_vertexBase, part.m_vertexStriding, i);
}

hkpShapeBackend* hkpExtendedMeshShape::createBackend() const
{
    // The parts' triangles are copied into one array, so a part's own index
    // type and strides matter only here.
    auto* backend = new hkpShapeBackend;
    int base = 0;
    for (int p = 0; p < m_trianglesSubparts.getSize(); ++p) {
        const TrianglesSubpart& part = m_trianglesSubparts[p];
        for (int t = 0; t < part.m_numTriangleShapes; ++t) {
            for (int k = 0; k < 3; ++k) {
                hkVector4 v;
                getTriangleVertex(p, t, k, v);
                // Triangles do not share vertices: each corner gets its own entry and the next
                // running index. Two triangles give 18 floats and the indices 0 to 5.
                backend->vertices.insert(backend->vertices.end(), {v(0), v(1), v(2)});
                backend->indices.push_back(base++);
            }
            // a triangle's key: the part's index in the high bits, the triangle's in the low ones
            backend->triangleKeys.push_back((static_cast<hkUint32>(p) << (32 - std::clamp(m_numBitsForSubpartIndex, 1, 31))) | static_cast<hkUint32>(t));
        }
    }
    buildTriangleTree(*backend, m_radius);
    // Without shape parts the tree itself is the simulation form, with no compound around it.
    if (m_shapesSubparts.isEmpty())
        return backend;

    auto* compound = new btCompoundShape(true);
    // The triangle tree becomes child 0 and the shape parts follow. With no triangles the empty
    // compound from buildTriangleTree is left out, and the shape parts start at 0.
    if (base > 0)
        compound->addChildShape(btTransform::getIdentity(), backend->shape);
    for (const ShapesSubpart& part : m_shapesSubparts)
        for (const hkpShape* child : part.m_childShapes)
            compound->addChildShape(toBt(part.m_transform), child->getBackend()->shape);
    // This replaces the tree as the backend's shape, so it has to come after the tree was added
    // above. The tree remains owned by the backend, while the children's shapes belong to the
    // children.
    backend->shape = backend->own(compound);
    return backend;
}

// Copies the part's arrays into the shape's own storage and registers a part that points there, so
// the caller may free its arrays after the call.
void hkpStorageExtendedMeshShape::addTrianglesSubpart(const TrianglesSubpart& part)
{
    TrianglesSubpart copy = part;
    std::vector<float> vertices;
    for (int i = 0; part.m_vertexBase && i < part.m_numVertices; ++i) {
        const hkVector4 v = readVertex(part.m_vertexBase, part.m_vertexStriding, i);
        // The fourth float pads the record to 16 bytes, the stride set below; the indices get a
        // fourth entry for the same reason.
        vertices.insert(vertices.end(), {v(0), v(1), v(2), 0.0f});
    }
    std::vector<int32_t> indices;
    for (int t = 0; part.m_indexBase && t < part.m_numTriangleShapes; ++t) {
        // 16-bit indices are widened here, so a stored part is read as 32-bit whatever the caller
        // supplied.
        for (int k = 0; k < 3; ++k)
            indices.push_back(readIndex(part.m_indexBase, part.m_indexStriding, part.m_stridingType == INDICES_INT16, t, k));
        indices.push_back(0);
    }
    m_vertexStorage.push_back(std::move(vertices));
    m_indexStorage.push_back(std::move(indices));
    // Moving a std::vector keeps its heap buffer, so pointers held by earlier parts stay good when
    // the storage grows. The stored vectors must not be resized afterwards.
    copy.m_vertexBase = m_vertexStorage.back().data();
    copy.m_vertexStriding = 16;
    copy.m_indexBase = m_indexStorage.back().data();
    copy.m_stridingType = INDICES_INT32;
    copy.m_indexStriding = 16;
    hkpExtendedMeshShape::addTrianglesSubpart(copy);
}

hkpMoppCode* hkpMoppUtility::buildCode(const hkpShapeCollection* collection, const hkpMoppCompilerInput& input)
{
    if (!collection)
        return nullptr;
    // The tree itself is built with the collection's simulation form.
    collection->getBackend();
    return new hkpMoppCode(collection->getNumChildShapes(), input.m_targetKind3);
}

hkpMoppBvTreeShape::hkpMoppBvTreeShape(const hkpShapeCollection* collection, const hkpMoppCode* code)
    : hkpShape(HK_SHAPE_MOPP), m_collection(collection), m_code(code)
{
    // The collection is required, while the code may be null and is then neither referenced nor
    // released.
    m_collection->addReference();
    if (m_code)
        m_code->addReference();
}

hkpMoppBvTreeShape::~hkpMoppBvTreeShape()
{
    // The backend borrows the collection's Bullet shape, so it is dropped before the collection
    // can go away.
    dropBackend();
    m_collection->removeReference();
    if (m_code)
        m_code->removeReference();
}

hkpShapeBackend* hkpMoppBvTreeShape::createBackend() const
{
    auto* backend = new hkpShapeBackend;
    // The tree is shared, not copied: several of these shapes over one collection use the same
    // Bullet shape.
    backend->shape = m_collection->getBackend()->shape;  // borrowed: the collection owns it
    return backend;
}
