// Placing markers: a marker's local position, rotation and scale composed
// with its parent's into the world.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

struct DefSchemaVector;

namespace Morvek {

struct MarkerTransform {
    VintraMath::Vec4 position{0, 0, 0, 0};
    VintraMath::Quat rotation;
    VintraMath::Vec4 scale{1, 1, 1, 0};
};

// Rows: the rotation's basis rows scaled per axis, then the position.
VintraMath::Mat44 BuildScaledTransform(const VintraMath::Vec4& position, const VintraMath::Quat& rotation,
                                       const VintraMath::Vec4& scale);
// The child's transform applied first, then the parent's. A mirrored result
// gives a negative x scale and a proper rotation.
MarkerTransform ComposeMarkerTransform(const MarkerTransform& local, const MarkerTransform& parent);

VintraMath::Quat QuatFromEulerDegrees(const DefSchemaVector& degrees);  // markers: degrees
VintraMath::Quat QuatFromEulerRadians(const DefSchemaVector& radians);  // regions and marker-set placements
VintraMath::Vec4 ToVec4(const DefSchemaVector& v);

} // namespace Morvek
