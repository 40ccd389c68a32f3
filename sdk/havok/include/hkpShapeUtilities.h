// The physics kit's shape utilities: convex hulls with their planes, the
// triangle degeneracy test, and mass properties from a shape's volume.
#pragma once

#include "hkpConvexShapes.h"

struct hkpRigidBodyCinfo;

// Vertices and triangles (three vertex indices each).
struct hkGeometry {
    struct Triangle {
        int m_a = 0;
        int m_b = 0;
        int m_c = 0;
    };
    hkArray<hkVector4> m_vertices;
    hkArray<Triangle> m_triangles;
};

class hkGeometryUtility {
public:
    // The convex hull of the points: its corners and outward-wound triangles in
    // geometryOut, one plane (nx, ny, nz, d) per flat face in planeEquationsOut
    // (n·p + d <= 0 inside). A set with no volume gives an empty hull.
    static void createConvexGeometry(const hkStridedVertices& vertices, hkGeometry& geometryOut,
                                     hkArray<hkVector4>& planeEquationsOut);
};

class hkpTriangleUtil {
public:
    // True when the triangle is too thin to have a normal: an edge shorter
    // than the tolerance, or twice its area below the tolerance.
    static bool isDegenerate(const hkVector4& a, const hkVector4& b, const hkVector4& c, hkReal tolerance = 1e-7f);
};

class hkpInertiaTensorComputer {
public:
    // Sets the description's mass, centre of mass and inertia tensor (body
    // space) for the shape filled with a uniform density, weighing mass.
    static void setShapeVolumeMassProperties(const hkpShape* shape, hkReal mass, hkpRigidBodyCinfo& bodyInfo);
    // The shape's volume (a plane or a mesh counts its bounding box).
    static hkReal computeVolume(const hkpShape* shape);
};
