// The physics kit's convex shapes: sphere, box, capsule, cylinder, convex
// vertices, and the translate and transform wrappers of a convex child.
#pragma once

#include "hkpShape.h"

// Vertices read as m_numVertices records of three floats, m_striding bytes apart.
struct hkStridedVertices {
    const float* m_vertices = nullptr;
    int m_numVertices = 0;
    int m_striding = 12;
};

class hkpConvexShape : public hkpShape {
public:
    hkpConvexShape(hkpShapeType type, hkReal radius) : hkpShape(type), m_radius(radius) {}
    hkReal getRadius() const { return m_radius; }  // the convex radius around the core

protected:
    hkReal m_radius;
};

class hkpSphereShape : public hkpConvexShape {
public:
    explicit hkpSphereShape(hkReal radius) : hkpConvexShape(HK_SHAPE_SPHERE, radius) {}
    void setRadius(hkReal radius);  // changes the shape in place

protected:
    hkpShapeBackend* createBackend() const override;
};

class hkpBoxShape : public hkpConvexShape {
public:
    // The box's faces lie at the half extents; the convex radius rounds them outwards.
    explicit hkpBoxShape(const hkVector4& halfExtents, hkReal radius = hkConvexShapeDefaultRadius);
    const hkVector4& getHalfExtents() const { return m_halfExtents; }
    void setHalfExtents(const hkVector4& halfExtents);  // changes the shape in place

protected:
    hkpShapeBackend* createBackend() const override;

private:
    hkVector4 m_halfExtents;
};

// A segment from vertex 0 to vertex 1 swept by a sphere of the radius.
class hkpCapsuleShape : public hkpConvexShape {
public:
    hkpCapsuleShape(const hkVector4& vertexA, const hkVector4& vertexB, hkReal radius);
    const hkVector4& getVertex(int i) const { return m_vertices[i]; }
    const hkVector4* getVertices() const { return m_vertices; }
    void setVertex(int i, const hkVector4& v);  // changes the shape in place
    void setRadius(hkReal radius);              // changes the shape in place

protected:
    hkpShapeBackend* createBackend() const override;

private:
    hkVector4 m_vertices[2];
};

// A cylinder between two end points; the convex radius rounds its edges.
class hkpCylinderShape : public hkpConvexShape {
public:
    hkpCylinderShape(const hkVector4& vertexA, const hkVector4& vertexB, hkReal cylinderRadius,
                     hkReal convexRadius = hkConvexShapeDefaultRadius);
    const hkVector4& getVertex(int i) const { return m_vertices[i]; }
    hkReal getCylinderRadius() const { return m_cylinderRadius; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    hkVector4 m_vertices[2];
    hkReal m_cylinderRadius;
};

// The convex hull of a point set, with its face planes (nx, ny, nz, d): n·p + d <= 0 inside.
class hkpConvexVerticesShape : public hkpConvexShape {
public:
    hkpConvexVerticesShape(const hkStridedVertices& vertices, const hkArray<hkVector4>& planeEquations,
                           hkReal radius = hkConvexShapeDefaultRadius);
    void getOriginalVertices(hkArray<hkVector4>& out) const;  // the points the shape was built from
    const hkArray<hkVector4>& getPlaneEquations() const { return m_planeEquations; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    hkArray<hkVector4> m_vertices;
    hkArray<hkVector4> m_planeEquations;
};

// A convex child moved by a translation; holds one reference to the child.
class hkpConvexTranslateShape : public hkpConvexShape {
public:
    hkpConvexTranslateShape(const hkpConvexShape* child, const hkVector4& translation);
    ~hkpConvexTranslateShape() override;
    const hkpConvexShape* getChildShape() const { return m_child; }
    const hkVector4& getTranslation() const { return m_translation; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    const hkpConvexShape* m_child;
    hkVector4 m_translation;
};

// A convex child under a rigid transform; holds one reference to the child.
class hkpConvexTransformShape : public hkpConvexShape {
public:
    hkpConvexTransformShape(const hkpConvexShape* child, const hkTransform& transform);
    ~hkpConvexTransformShape() override;
    const hkpConvexShape* getChildShape() const { return m_child; }
    const hkTransform& getTransform() const { return m_transform; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    const hkpConvexShape* m_child;
    hkTransform m_transform;
};
