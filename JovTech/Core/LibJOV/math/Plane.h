// VintraMath::Plane: a·x + b·y + c·z + d = 0, with the normal (a, b, c).
// With a unit normal, a·p.x + b·p.y + c·p.z + d is the signed distance of p.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace VintraMath {

struct alignas(16) Plane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    Plane() = default;
    Plane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    Plane(Vec4 const& normal, Vec4 const& point);  // the normal is not normalised
    Plane(V4 const& normal, V4 const& point);

    operator float*() { return &a; }
    operator float const*() const { return &a; }
    V4 ToV4() const { return V4Load(&a); }
    float Distance(float const* p) const { return Vec3Dot(&a, p) + d; }  // signed distance for a unit normal
};

// t with origin + t·direction on the plane. A direction parallel to the
// plane divides by zero (an infinite or NaN t).
float RayPlaneT(Plane const* plane, float const* origin, float const* direction);
V4 RayPlaneTV4(V4 const& plane, V4 const& origin, V4 const& direction);  // t in all lanes; x, y, z used

// ---------------------------------------------------------------------------

inline Plane::Plane(Vec4 const& normal, Vec4 const& point)
    : a(normal.x), b(normal.y), c(normal.z), d(-Vec3Dot(normal, point)) {}
inline Plane::Plane(V4 const& normal, V4 const& point)
    : a(normal[0]), b(normal[1]), c(normal[2]), d(-V4Dot3(normal, point)) {}

inline float RayPlaneT(Plane const* plane, float const* origin, float const* direction) {
    return (-plane->d - Vec3Dot(*plane, origin)) / Vec3Dot(*plane, direction);
}
inline V4 RayPlaneTV4(V4 const& plane, V4 const& origin, V4 const& direction) {
    float const t = (-plane[3] - V4Dot3(plane, origin)) / V4Dot3(plane, direction);
    return V4Splat(t);
}

}  // namespace VintraMath
