/*
 * Builds deep copies of Havok shape trees, either scaled or with the parts rebuilt that a save
 * kind needs, and rigid bodies around such copies. CreateScaledShape and CopyOf call each other
 * down the tree: CopyOf makes the new shape by type, and CreateScaledShape carries over the user
 * data at each level. A new shape comes with one reference that belongs to the caller, and a shape
 * that cannot be copied gives null, which makes its parents null too. The save kind travels beside
 * the recursion in a thread-local value that ConvertShapeForKind sets and restores.
 */
#include "physics/ScaledShapeCopy.h"

#include "hkError.h"
#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <cmath>
#include <typeinfo>
#include <vector>

namespace MorvekPhysics {

// Each rotation column becomes a row of m, with the translation in m[3]. The fourth elements are
// written as constants rather than read from Havok's vectors.
VintraMath::Mat44 HavokTransformToMat44(const hkTransform& t)
{
    VintraMath::Mat44 m;
    for (int col = 0; col < 3; ++col) {
        const hkVector4& column = t.getRotation().getColumn(col);
        m.m[col][0] = column(0), m.m[col][1] = column(1), m.m[col][2] = column(2), m.m[col][3] = 0.0f;
    }
    m.m[3][0] = t.getTranslation()(0), m.m[3][1] = t.getTranslation()(1), m.m[3][2] = t.getTranslation()(2);
    m.m[3][3] = 1.0f;
    return m;
}

// The reverse of HavokTransformToMat44. The fourth element of each row is not read, so only a
// rotation and translation survive the trip.
hkTransform Mat44ToHavokTransform(const VintraMath::Mat44& m)
{
    hkTransform t;
    for (int col = 0; col < 3; ++col)
        t.getRotation().getColumn(col) = hkVector4(m.m[col][0], m.m[col][1], m.m[col][2], 0.0f);
    t.setTranslation(hkVector4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f));
    return t;
}

namespace {

// An absolute difference between scale factors, not a ratio.
constexpr float kUniformTolerance = 0.001f;
constexpr float kSmallestHalfExtent = 1.1920929e-7f;
constexpr float kFlatHalfExtent = 0.01f;

// All three pairs are compared because closeness does not carry over: 1.0, 1.0008 and 0.9995 are
// each near the first, but the last two differ by 0.0013 and fail.
bool IsUniform(float a, float b, float c)
{
    return std::fabs(a - b) <= kUniformTolerance && std::fabs(a - c) <= kUniformTolerance &&
           std::fabs(b - c) <= kUniformTolerance;
}

// The fourth component is never scaled; the caller picks it through w.
hkVector4 Scaled(const hkVector4& v, const float scale[3], float w)
{
    return hkVector4(v(0) * scale[0], v(1) * scale[1], v(2) * scale[2], w);
}

// A wrapper's transform under the scale: the translation scaled, and a
// mirroring scale turning the rotation R into D·R·D, which flips the sign of
// each element whose row and column mirror differently.
hkTransform ScaledTransform(hkTransform t, const float scale[3])
{
    // Only the signs of the scale reach the rotation, so it stays a proper one. A scale of (-1, 1,
    // 1) flips the four elements that pair axis 0 with axis 1 or 2 and leaves the diagonal alone.
    t.setTranslation(Scaled(t.getTranslation(), scale, 0.0f));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if ((scale[row] < 0.0f) != (scale[col] < 0.0f))
                t.getRotation()(row, col) = -t.getRotation()(row, col);
    return t;
}

// Id of the hkError report that is switched off while a tree is built.
constexpr int kMoppBuildMessage = int(0x6e8d163b);

// A part of four floats a vertex and four indices a triangle (the last of
// each unused) added to the storage mesh, which keeps its own copy of both.
void AddTrianglesPart(hkpStorageExtendedMeshShape& mesh, hkpExtendedMeshShape::TrianglesSubpart part,
                      const std::vector<float>& vertices, const std::vector<int32_t>& indices)
{
    part.m_vertexBase = vertices.data();
    // Sixteen bytes are four floats or four 32-bit indices, so the callers must pad every vertex
    // and triangle to four entries.
    part.m_vertexStriding = 16;
    part.m_indexBase = indices.data();
    part.m_indexStriding = 16;
    part.m_stridingType = hkpExtendedMeshShape::INDICES_INT32;
    part.m_triangleOffset = -1;
    mesh.addTrianglesSubpart(part);
}

// A simple mesh as a storage extended mesh of one part with the same
// vertices and triangles.
const hkpShape* StorageMeshOf(const hkpSimpleMeshShape& mesh, const float scale[3], bool underTransform)
{
    std::vector<float> vertices;
    for (const hkVector4& v : mesh.m_vertices)
        for (int k = 0; k < 4; ++k)
            vertices.push_back(k == 3 ? 0.0f : underTransform ? v(k) : v(k) * scale[k]);
    std::vector<int32_t> indices;
    for (const hkpSimpleMeshShape::Triangle& t : mesh.m_triangles)
        indices.insert(indices.end(), {t.m_a, t.m_b, t.m_c, 0});
    auto* copy = new hkpStorageExtendedMeshShape(hkConvexShapeDefaultRadius, 12);
    // A mesh without triangles becomes a storage mesh without parts.
    if (mesh.m_triangles.getSize() == 0)
        return copy;
    hkpExtendedMeshShape::TrianglesSubpart part;
    part.m_numVertices = mesh.m_vertices.getSize();
    part.m_numTriangleShapes = mesh.m_triangles.getSize();
    AddTrianglesPart(*copy, part, vertices, indices);
    return copy;
}

// Whether a tree holds something a save of the kind rebuilds: a tree shape
// always, a simple mesh for kind 3.
bool NeedsConversion(int kind, const hkpShape* shape)
{
    if (!shape)
        return false;
    switch (shape->getType()) {
    case HK_SHAPE_MOPP: return true;
    // Only the exact class counts, as in CopyOf, which gives no copy for classes derived from it.
    case HK_SHAPE_TRIANGLE_COLLECTION: return kind == 3 && typeid(*shape) == typeid(hkpSimpleMeshShape);
    case HK_SHAPE_CONVEX_TRANSLATE:
        return NeedsConversion(kind, static_cast<const hkpConvexTranslateShape*>(shape)->getChildShape());
    case HK_SHAPE_CONVEX_TRANSFORM:
        return NeedsConversion(kind, static_cast<const hkpConvexTransformShape*>(shape)->getChildShape());
    case HK_SHAPE_TRANSFORM: return NeedsConversion(kind, static_cast<const hkpTransformShape*>(shape)->getChildShape());
    case HK_SHAPE_LIST:
    case HK_SHAPE_CONVEX_LIST: {
        const auto* list = static_cast<const hkpListShape*>(shape);
        for (int i = 0; i < list->getNumChildShapes(); ++i)
            if (NeedsConversion(kind, list->getChildShape(i)))
                return true;
        return false;
    }
    case HK_SHAPE_EXTENDED_MESH: {
        const auto* mesh = static_cast<const hkpExtendedMeshShape*>(shape);
        for (int p = 0; p < mesh->getNumShapesSubparts(); ++p)
            for (const hkpShape* child : mesh->getShapesSubpartAt(p).m_childShapes)
                if (NeedsConversion(kind, child))
                    return true;
        return false;
    }
    case HK_SHAPE_BV: {
        const auto* bv = static_cast<const hkpBvShape*>(shape);
        return NeedsConversion(kind, bv->getBoundingVolumeShape()) || NeedsConversion(kind, bv->getChildShape());
    }
    default: return false;
    }
}

// What a copy is for: a scale, and a save kind whose trees and meshes are
// rebuilt for it (0: copied as they are).
struct CopyKind {
    int saveKind = 0;
};
// One value per thread, so a conversion on one thread does not alter scaled copies made on
// another.
thread_local CopyKind tCopyKind;

// Sizes use the absolute factors, while positions use the signed ones, so a mirroring scale moves
// points across without making a radius negative. With underTransform set, hull points and mesh
// vertices keep their values; radii, box extents and offsets are scaled all the same.
const hkpShape* CopyOf(const hkpShape* shape, const float scale[3], bool underTransform)
{
    const float a = std::fabs(scale[0]), b = std::fabs(scale[1]), c = std::fabs(scale[2]);
    const bool uniform = IsUniform(a, b, c);
    switch (shape->getType()) {
    case HK_SHAPE_SPHERE: {
        const float radius = static_cast<const hkpSphereShape*>(shape)->getRadius();
        // A sphere cannot stretch along one axis, so an uneven scale leaves it alone: radius 0.5
        // becomes 1 under (2, 2, 2) but stays 0.5 under (2, 1, 1).
        return new hkpSphereShape(uniform ? radius * a : radius);
    }
    case HK_SHAPE_BOX: {
        const hkVector4& h = static_cast<const hkpBoxShape*>(shape)->getHalfExtents();
        float e[3] = {h(0) * a, h(1) * b, h(2) * c};
        for (float& x : e)
            if (x < kSmallestHalfExtent)
                x = kFlatHalfExtent;
        return new hkpBoxShape(hkVector4(e[0], e[1], e[2], 0.0f), hkConvexShapeDefaultRadius);
    }
    case HK_SHAPE_CYLINDER: {
        const auto* cylinder = static_cast<const hkpCylinderShape*>(shape);
        // An uneven scale would make the section an ellipse, so the cylinder is then copied at its
        // old size and place. Under (-2, 2, 2), which counts as even, an end at (1, 0, 0) moves to
        // (-2, 0, 0) and the radius doubles.
        if (!uniform)
            return new hkpCylinderShape(cylinder->getVertex(0), cylinder->getVertex(1), cylinder->getCylinderRadius(),
                                        hkConvexShapeDefaultRadius);
        return new hkpCylinderShape(Scaled(cylinder->getVertex(0), scale, cylinder->getVertex(0)(3)),
                                    Scaled(cylinder->getVertex(1), scale, cylinder->getVertex(1)(3)),
                                    cylinder->getCylinderRadius() * a, hkConvexShapeDefaultRadius);
    }
    case HK_SHAPE_CAPSULE: {
        const auto* capsule = static_cast<const hkpCapsuleShape*>(shape);
        if (!uniform)
            return new hkpCapsuleShape(capsule->getVertex(0), capsule->getVertex(1), capsule->getRadius());
        return new hkpCapsuleShape(Scaled(capsule->getVertex(0), scale, capsule->getVertex(0)(3)),
                                   Scaled(capsule->getVertex(1), scale, capsule->getVertex(1)(3)),
                                   capsule->getRadius() * a);
    }
    case HK_SHAPE_CONVEX_TRANSLATE: {
        const auto* translate = static_cast<const hkpConvexTranslateShape*>(shape);
        // A plain offset passes the flag on as it came, unlike the two transform wrappers below,
        // which set it.
        const hkpShape* child = CreateScaledShape(translate->getChildShape(), scale, underTransform);
        if (!child)
            return nullptr;
        // The cast relies on each convex type being copied to a convex type; keep that true when
        // changing a case.
        const auto* copy = new hkpConvexTranslateShape(static_cast<const hkpConvexShape*>(child),
                                                       Scaled(translate->getTranslation(), scale, 0.0f));
        // The wrapper holds its own reference, so the one from creation is given up; otherwise the
        // child would outlive every user.
        child->removeReference();
        return copy;
    }
    case HK_SHAPE_CONVEX_TRANSFORM: {
        const auto* transform = static_cast<const hkpConvexTransformShape*>(shape);
        const hkpShape* child = CreateScaledShape(transform->getChildShape(), scale, true);
        if (!child)
            return nullptr;
        const auto* copy =
            new hkpConvexTransformShape(static_cast<const hkpConvexShape*>(child), ScaledTransform(transform->getTransform(), scale));
        child->removeReference();
        return copy;
    }
    case HK_SHAPE_TRANSFORM: {
        const auto* transform = static_cast<const hkpTransformShape*>(shape);
        // True from here down: vertices inside the wrapper keep their values while its translation
        // is scaled.
        const hkpShape* child = CreateScaledShape(transform->getChildShape(), scale, true);
        if (!child)
            return nullptr;
        const auto* copy = new hkpTransformShape(child, ScaledTransform(transform->getTransform(), scale));
        child->removeReference();
        return copy;
    }
    case HK_SHAPE_CONVEX_VERTICES: {
        const auto* hull = dynamic_cast<const hkpConvexVerticesShape*>(shape);
        if (!hull)
            return nullptr;
        hkArray<hkVector4> points;
        hull->getOriginalVertices(points);
        std::vector<float> flat;
        // Packed as three floats a point, which is the 12-byte stride set below.
        for (const hkVector4& p : points)
            for (int k = 0; k < 3; ++k)
                flat.push_back(underTransform ? p(k) : p(k) * scale[k]);
        hkStridedVertices vertices;
        vertices.m_vertices = flat.data();
        vertices.m_numVertices = points.getSize();
        vertices.m_striding = 12;
        hkGeometry geometry;
        hkArray<hkVector4> planes;
        // The planes are computed again from the new points, because an uneven scale changes the
        // face directions.
        hkGeometryUtility::createConvexGeometry(vertices, geometry, planes);
        return new hkpConvexVerticesShape(vertices, planes, hkConvexShapeDefaultRadius);
    }
    case HK_SHAPE_TRIANGLE_COLLECTION: {
        const auto* mesh = dynamic_cast<const hkpSimpleMeshShape*>(shape);
        // A derived class may hold more than vertices and triangles, which this copy would lose,
        // so it is refused.
        if (!mesh || typeid(*mesh) != typeid(hkpSimpleMeshShape))
            return nullptr;
        if (tCopyKind.saveKind == 3)
            return StorageMeshOf(*mesh, scale, underTransform);
        auto* copy = new hkpSimpleMeshShape(hkConvexShapeDefaultRadius);
        for (const hkVector4& v : mesh->m_vertices)
            copy->m_vertices.pushBack(underTransform ? hkVector4(v(0), v(1), v(2), 0.0f) : Scaled(v, scale, 0.0f));
        for (const hkpSimpleMeshShape::Triangle& t : mesh->m_triangles)
            copy->m_triangles.pushBack(t);
        return copy;
    }
    case HK_SHAPE_EXTENDED_MESH: {
        const auto* mesh = static_cast<const hkpExtendedMeshShape*>(shape);
        auto* copy = new hkpStorageExtendedMeshShape(hkConvexShapeDefaultRadius, 12);
        for (int p = 0; p < mesh->getNumTrianglesSubparts(); ++p) {
            // Starts from the source part, so settings not replaced here or in AddTrianglesPart
            // carry over. Vertices and indices are read through the mesh and stored again in one
            // fixed layout.
            hkpExtendedMeshShape::TrianglesSubpart part = mesh->getTrianglesSubpartAt(p);
            std::vector<float> vertices;
            for (int i = 0; i < part.m_numVertices; ++i) {
                hkVector4 v;
                mesh->getPartVertex(p, i, v);
                for (int k = 0; k < 3; ++k)
                    vertices.push_back(underTransform ? v(k) : v(k) * scale[k]);
                vertices.push_back(0.0f);
            }
            std::vector<int32_t> indices;
            for (int t = 0; t < part.m_numTriangleShapes; ++t) {
                for (int k = 0; k < 3; ++k)
                    indices.push_back(mesh->getTriangleIndex(p, t, k));
                indices.push_back(0);
            }
            AddTrianglesPart(*copy, part, vertices, indices);
        }
        for (int p = 0; p < mesh->getNumShapesSubparts(); ++p) {
            const hkpExtendedMeshShape::ShapesSubpart& source = mesh->getShapesSubpartAt(p);
            hkpExtendedMeshShape::ShapesSubpart part;
            part.m_transform = source.m_transform;
            // The part's rotation is kept as it is; only its offset is scaled.
            part.m_transform.setTranslation(Scaled(source.m_transform.getTranslation(), scale, 0.0f));
            bool complete = true;
            for (const hkpShape* child : source.m_childShapes) {
                const hkpShape* childCopy = CreateScaledShape(child, scale, underTransform);
                // One failed child spoils the whole mesh, but the loop runs on, and the copies
                // that were made stay in the part so that they can be released below.
                complete = complete && childCopy != nullptr;
                if (childCopy)
                    part.m_childShapes.pushBack(childCopy);
            }
            if (complete)
                copy->addShapesSubpart(part);  // takes its own references
            for (const hkpShape* childCopy : part.m_childShapes)
                childCopy->removeReference();
            if (!complete) {
                // Frees the half-built mesh together with the parts already added to it.
                copy->removeReference();
                return nullptr;
            }
        }
        return copy;
    }
    case HK_SHAPE_LIST:
    case HK_SHAPE_CONVEX_LIST: {
        const auto* list = static_cast<const hkpListShape*>(shape);
        std::vector<const hkpShape*> children;
        bool complete = true;
        // Stops at the first child that cannot be copied; the list is built whole or not at all.
        for (int i = 0; i < list->getNumChildShapes() && complete; ++i) {
            const hkpShape* child = CreateScaledShape(list->getChildShape(i), scale, underTransform);
            complete = child != nullptr;
            if (child)
                children.push_back(child);
        }
        const hkpShape* copy = nullptr;
        if (complete) {
            if (shape->getType() == HK_SHAPE_CONVEX_LIST) {
                std::vector<const hkpConvexShape*> convex;
                for (const hkpShape* child : children)
                    convex.push_back(static_cast<const hkpConvexShape*>(child));
                copy = new hkpConvexListShape(convex.data(), int(convex.size()));
            } else {
                copy = new hkpListShape(children.data(), int(children.size()));
            }
        }
        // Runs on success and on failure: a finished list has its own references, and without a
        // list this frees the children.
        for (const hkpShape* child : children)
            child->removeReference();
        return copy;
    }
    case HK_SHAPE_MOPP: {
        // The tree's code describes the old geometry, so the collection is copied first and new
        // code is built from the copy.
        const hkpShape* collection =
            CreateScaledShape(static_cast<const hkpMoppBvTreeShape*>(shape)->getShapeCollection(), scale, underTransform);
        if (!collection)
            return nullptr;
        const auto* copiedCollection = static_cast<const hkpShapeCollection*>(collection);
        hkpMoppCompilerInput input;
        input.m_targetKind3 = tCopyKind.saveKind == 3;
        hkError& errors = hkError::getInstance();
        // The earlier setting is remembered and put back, so a report that was already off stays
        // off.
        const bool reporting = errors.isEnabled(kMoppBuildMessage);
        errors.setEnabled(kMoppBuildMessage, false);
        hkpMoppCode* code = hkpMoppUtility::buildCode(copiedCollection, input);
        errors.setEnabled(kMoppBuildMessage, reporting);
        // Without code the bare collection stands in for the tree, and its reference passes to the
        // caller.
        if (!code)
            return collection;
        const auto* copy = new hkpMoppBvTreeShape(copiedCollection, code);
        code->removeReference();
        collection->removeReference();
        return copy;
    }
    case HK_SHAPE_BV: {
        const auto* bv = static_cast<const hkpBvShape*>(shape);
        const hkpShape* bound = CreateScaledShape(bv->getBoundingVolumeShape(), scale, underTransform);
        const hkpShape* child = CreateScaledShape(bv->getChildShape(), scale, underTransform);
        // Both halves are needed; whichever was made is released afterwards, with or without a new
        // shape.
        const hkpShape* copy = bound && child ? new hkpBvShape(bound, child) : nullptr;
        if (bound)
            bound->removeReference();
        if (child)
            child->removeReference();
        return copy;
    }
    default:
        // A type not handled above has no copy, and the null travels up, so one such child in a
        // list leaves the whole body without a copy.
        return nullptr;
    }
}

} // namespace

const hkpShape* CreateScaledShape(const hkpShape* shape, const float scale[3], bool underTransform)
{
    if (!shape)
        return nullptr;
    const hkpShape* copy = CopyOf(shape, scale, underTransform);
    // Since every child also passes through here, user data is kept at each level. When a tree
    // falls back to its bare collection, the tree's value replaces the collection's.
    if (copy)
        const_cast<hkpShape*>(copy)->setUserData(shape->getUserData());
    return copy;
}

// Null means either that nothing needs rebuilding or that a part could not be copied; the two are
// not told apart.
const hkpShape* ConvertShapeForKind(int kind, const hkpShape* shape)
{
    if (!NeedsConversion(kind, shape))
        return nullptr;
    // A scale of 1 keeps sizes, though a box side too thin for CopyOf still becomes 0.01.
    static const float kUnscaled[3] = {1.0f, 1.0f, 1.0f};
    const CopyKind outer = tCopyKind;
    tCopyKind.saveKind = kind;
    const hkpShape* copy = CreateScaledShape(shape, kUnscaled);
    // Putting the old kind back matters: left at 3, later scaled copies on this thread would turn
    // simple meshes into storage meshes.
    tCopyKind = outer;
    return copy;
}

hkpRigidBody* CreateScaledRigidBody(const hkpRigidBody* body, const float scale[3])
{
    if (!body)
        return nullptr;
    const hkpShape* shape = CreateScaledShape(body->getShape(), scale);
    if (!shape)
        return nullptr;
    hkpRigidBodyCinfo info;
    // Everything but the shape and mass properties comes from the original, so the body's position
    // is not scaled.
    body->getCinfo(info);
    info.m_shape = shape;
    // The copy keeps the original mass, whatever the scale, and only its distribution is worked
    // out from the new shape. A body with mass 0 skips this and keeps the values it had.
    if (body->getMass() > 0.0f)
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, body->getMass(), info);
    auto* copy = new hkpRigidBody(info);
    // The body holds the shape now, so the creation reference is dropped; the caller owns just the
    // body.
    shape->removeReference();
    copy->setName(body->getName());  // the name's text belongs to whoever owns the original's
    return copy;
}

} // namespace MorvekPhysics
