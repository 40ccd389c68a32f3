// The physics kit's shape base: type codes, user data, bounds under a
// transform, and the shape collections that hold other shapes.
#pragma once

#include "hkBase.h"

// Shape type codes, as a shape reports them from getType().
enum hkpShapeType : int {
    HK_SHAPE_INVALID = 0,
    HK_SHAPE_SPHERE = 2,
    HK_SHAPE_CYLINDER = 3,
    HK_SHAPE_TRIANGLE = 4,
    HK_SHAPE_BOX = 5,
    HK_SHAPE_CAPSULE = 6,
    HK_SHAPE_CONVEX_VERTICES = 7,
    HK_SHAPE_BV = 8,
    HK_SHAPE_LIST = 10,
    HK_SHAPE_MOPP = 11,
    HK_SHAPE_CONVEX_TRANSLATE = 12,
    HK_SHAPE_CONVEX_TRANSFORM = 13,
    HK_SHAPE_EXTENDED_MESH = 15,
    HK_SHAPE_PACKED_CONVEX_VERTICES = 17,
    HK_SHAPE_MOPP_EMBEDDED = 18,
    HK_SHAPE_CONVEX_LIST = 21,
    HK_SHAPE_TRIANGLE_COLLECTION = 22,
    HK_SHAPE_PLANE = 27,
    HK_SHAPE_TRANSFORM = 28,
};

// The radius the kit gives convex shapes unless told otherwise.
constexpr hkReal hkConvexShapeDefaultRadius = 0.05f;

struct hkAabb {
    hkVector4 m_min;
    hkVector4 m_max;
};

struct hkpShapeBackend;  // the simulation's own form of a shape, made on first use

class hkpShape : public hkReferencedObject {
public:
    explicit hkpShape(hkpShapeType type) : m_type(type) {}
    ~hkpShape() override;
    hkpShape(const hkpShape&) = delete;
    hkpShape& operator=(const hkpShape&) = delete;

    hkpShapeType getType() const { return m_type; }
    hkUlong getUserData() const { return m_userData; }
    void setUserData(hkUlong data) { m_userData = data; }
    // Bounds of the shape (its convex radius included) under the transform, grown by the tolerance.
    void getAabb(const hkTransform& localToWorld, hkReal tolerance, hkAabb& out) const;

    hkpShapeBackend* getBackend() const;  // the layer's own use: made on first call, then kept

protected:
    virtual hkpShapeBackend* createBackend() const = 0;
    void dropBackend();                    // the next getBackend() makes a new one
    hkpShapeBackend* peekBackend() const { return m_backend; }

private:
    hkpShapeType m_type;
    hkUlong m_userData = 0;
    mutable hkpShapeBackend* m_backend = nullptr;
};

// Names one child of a shape container (a list's child, a mesh's triangle).
using hkpShapeKey = hkUint32;
constexpr hkpShapeKey HK_INVALID_SHAPE_KEY = 0xffffffffu;

// Anything that holds children addressed by shape keys.
class hkpShapeContainer {
public:
    virtual ~hkpShapeContainer() = default;
    virtual int getNumChildShapes() const = 0;
};

// A shape made of child shapes (lists) or of triangles (meshes).
class hkpShapeCollection : public hkpShape, public hkpShapeContainer {
public:
    using hkpShape::hkpShape;
};

// A child shape with a cheaper bounding shape around it: collision
// detection looks at the child only where the bounding shape is touched.
// Holds one reference to each.
class hkpBvShape : public hkpShape {
public:
    hkpBvShape(const hkpShape* boundingVolumeShape, const hkpShape* childShape);
    ~hkpBvShape() override;
    const hkpShape* getBoundingVolumeShape() const { return m_boundingVolumeShape; }
    const hkpShape* getChildShape() const { return m_childShape; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    const hkpShape* m_boundingVolumeShape;
    const hkpShape* m_childShape;
};
