// Kit shapes made from the world's shape records, and the placement of a
// shape by a record's transform.
#pragma once

#include "physics/MorvekPhysicsWorld_Base.h"

#include "hkBase.h"

class hkpShape;
class hkpConvexShape;
class hkpSimpleMeshShape;

namespace MorvekPhysics::Shapes {

constexpr float kIdentityTolerance = 0.00001f;     // per matrix element
constexpr float kConvexRadius = 0.05f;             // hulls, cylinders and meshes; boxes have none
constexpr float kDegenerateTolerance = 1e-7f;

hkVector4 KitVector(const Vec3& v);
bool IsIdentity(const VintraMath::Mat44& m);

// The shape placed by a record's transform: none for the identity, a
// translate wrapper for a pure translation, else a transform wrapper. The
// wrapper takes over the caller's reference to the shape.
const hkpConvexShape* PlaceConvex(const hkpConvexShape* shape, const VintraMath::Mat44& local);
// Planes and meshes take a transform wrapper for anything but the identity.
const hkpShape* PlaceShape(const hkpShape* shape, const VintraMath::Mat44& local);

// The outward faces of the tetrahedron a, b, c, d: (a, c, d), (a, b, c),
// (a, b, d), (b, c, d), each as (normal, distance) with n·p + d <= 0 inside.
void TetrahedronPlanes(const hkVector4& a, const hkVector4& b, const hkVector4& c, const hkVector4& d,
                       hkArray<hkVector4>& planes);
// A hull of the record's vertices (one reference, the caller's); its planes
// when asked for, or always with alwaysPlanes. The record's transform is not
// applied. Null for fewer than 3 vertices.
const hkpConvexShape* BuildConvexShape(const ConvexMeshShapeDesc& record, bool alwaysPlanes);
// A mesh of the record's vertices and the triangles whose indices lie within
// them; strict also drops triangles with a repeated index and degenerate
// ones. Null when no triangle is left.
hkpSimpleMeshShape* BuildMeshShape(const MeshShapeDesc& record, bool strict);
// A plane through the record's point with its normal, bounded by a box of
// the half extent around the origin.
const hkpShape* BuildPlaneShape(const PlaneShapeDesc& record, float halfExtent);

} // namespace MorvekPhysics::Shapes
