#include "physics/ScaledShapeCopy.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <cmath>

namespace MorvekPhysics {

VintraMath::Mat44 HavokTransformToMat44(const hkTransform& t)
{
    VintraMath::Mat44 m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[col][row] = t.getRotation()(row, col);
    m.m[3][0] = t.getTranslation()(0), m.m[3][1] = t.getTranslation()(1), m.m[3][2] = t.getTranslation()(2);
    return m;
}

hkTransform Mat44ToHavokTransform(const VintraMath::Mat44& m)
{
    hkTransform t;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            t.getRotation()(row, col) = m.m[col][row];
    t.setTranslation(hkVector4(m.m[3][0], m.m[3][1], m.m[3][2]));
    return t;
}

namespace {

constexpr float kUniformTolerance = 0.001f;
constexpr float kSmallestHalfExtent = 1.1920929e-7f;
constexpr float kFlatHalfExtent = 0.01f;

bool IsUniform(float a, float b, float c)
{
    return std::fabs(a - b) <= kUniformTolerance && std::fabs(a - c) <= kUniformTolerance &&
           std::fabs(b - c) <= kUniformTolerance;
}

hkVector4 Scaled(const hkVector4& v, const float scale[3], float w)
{
    return hkVector4(v(0) * scale[0], v(1) * scale[1], v(2) * scale[2], w);
}

const hkpShape* CopyOf(const hkpShape* shape, const float scale[3], bool underTransform)
{
    const float a = std::fabs(scale[0]), b = std::fabs(scale[1]), c = std::fabs(scale[2]);
    const bool uniform = IsUniform(a, b, c);
    switch (shape->getType()) {
    case HK_SHAPE_SPHERE: {
        const float radius = static_cast<const hkpSphereShape*>(shape)->getRadius();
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
        const hkpShape* child = CreateScaledShape(translate->getChildShape(), scale, underTransform);
        if (!child)
            return nullptr;
        const auto* copy = new hkpConvexTranslateShape(static_cast<const hkpConvexShape*>(child),
                                                       Scaled(translate->getTranslation(), scale, 0.0f));
        child->removeReference();
        return copy;
    }
    case HK_SHAPE_CONVEX_TRANSFORM: {
        const auto* transform = static_cast<const hkpConvexTransformShape*>(shape);
        const hkpShape* child = CreateScaledShape(transform->getChildShape(), scale, true);
        if (!child)
            return nullptr;
        hkTransform t = transform->getTransform();
        t.setTranslation(Scaled(t.getTranslation(), scale, 0.0f));
        // D·R·D flips the sign of each element whose row and column mirror differently.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                if ((scale[row] < 0.0f) != (scale[col] < 0.0f))
                    t.getRotation()(row, col) = -t.getRotation()(row, col);
        const auto* copy = new hkpConvexTransformShape(static_cast<const hkpConvexShape*>(child), t);
        child->removeReference();
        return copy;
    }
    default:
        return nullptr;
    }
}

} // namespace

const hkpShape* CreateScaledShape(const hkpShape* shape, const float scale[3], bool underTransform)
{
    if (!shape)
        return nullptr;
    const hkpShape* copy = CopyOf(shape, scale, underTransform);
    if (copy)
        const_cast<hkpShape*>(copy)->setUserData(shape->getUserData());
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
    body->getCinfo(info);
    info.m_shape = shape;
    if (body->getMass() > 0.0f)
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, body->getMass(), info);
    auto* copy = new hkpRigidBody(info);
    shape->removeReference();
    return copy;
}

} // namespace MorvekPhysics
