// The physics kit's shapes that combine others: lists, convex lists and the
// transform wrapper of any child. Each holds one reference to every child.
#pragma once

#include "hkpConvexShapes.h"

class hkpListShape : public hkpShapeCollection {
public:
    hkpListShape(const hkpShape* const* shapes, int numShapes);
    ~hkpListShape() override;
    int getNumChildShapes() const override { return m_children.getSize(); }
    const hkpShape* getChildShape(int i) const { return m_children[i]; }

protected:
    hkpListShape(hkpShapeType type, const hkpShape* const* shapes, int numShapes);
    hkpShapeBackend* createBackend() const override;

private:
    hkArray<const hkpShape*> m_children;
};

class hkpConvexListShape : public hkpListShape {
public:
    hkpConvexListShape(const hkpConvexShape* const* shapes, int numShapes);
};

class hkpTransformShape : public hkpShape {
public:
    hkpTransformShape(const hkpShape* child, const hkTransform& transform);
    ~hkpTransformShape() override;
    const hkpShape* getChildShape() const { return m_child; }
    const hkTransform& getTransform() const { return m_transform; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    const hkpShape* m_child;
    hkTransform m_transform;
};
