// The physics kit's plane shape: a half space bounded by a box for the broad phase.
#pragma once

#include "hkpShape.h"

class hkpPlaneShape : public hkpShape {
public:
    // plane = (nx, ny, nz, d) with n·p + d = 0 on the surface, the normal pointing out of the solid.
    hkpPlaneShape(const hkVector4& plane, const hkVector4& aabbCenter, const hkVector4& aabbHalfExtents);
    const hkVector4& getPlane() const { return m_plane; }
    const hkVector4& getAabbCenter() const { return m_aabbCenter; }
    const hkVector4& getAabbHalfExtents() const { return m_aabbHalfExtents; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    hkVector4 m_plane;
    hkVector4 m_aabbCenter;
    hkVector4 m_aabbHalfExtents;
};
