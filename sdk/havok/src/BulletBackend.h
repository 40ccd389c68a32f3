// The layer's own view of Bullet: conversions between the kit's math types and
// Bullet's, and the Bullet objects that stand behind kit shapes. Only the
// layer's sources include this header.
#pragma once

#include "hkBase.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

inline btVector3 toBt(const hkVector4& v) { return btVector3(v(0), v(1), v(2)); }
inline hkVector4 toHk(const btVector3& v) { return hkVector4(v.x(), v.y(), v.z(), 0.0f); }

inline btMatrix3x3 toBt(const hkMatrix3& m)
{
    return btMatrix3x3(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2));
}

inline hkRotation toHk(const btMatrix3x3& m)
{
    hkRotation r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r(row, col) = m[row][col];
    return r;
}

inline btTransform toBt(const hkTransform& t) { return btTransform(toBt(t.getRotation()), toBt(t.getTranslation())); }
inline hkTransform toHk(const btTransform& t) { return hkTransform(toHk(t.getBasis()), toHk(t.getOrigin())); }

// What stands behind one kit shape: the Bullet shape bodies and parents use,
// and whatever that shape refers to (inner shapes, mesh arrays).
struct hkpShapeBackend {
    btCollisionShape* shape = nullptr;                      // owned by this record unless borrowed
    std::vector<std::unique_ptr<btCollisionShape>> owned;    // shape itself and inner shapes
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> vertices;
    std::vector<int> indices;
    btBvhTriangleMeshShape* tree = nullptr;   // a mesh's triangles, null for a mesh without any
    std::vector<hkUint32> triangleKeys;       // the kit's shape key of each triangle of the tree

    btCollisionShape* own(btCollisionShape* s)
    {
        owned.emplace_back(s);
        return s;
    }
};
