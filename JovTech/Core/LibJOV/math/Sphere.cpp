/*
 * Tests a ray against a sphere by solving a quadratic that assumes a unit direction, and writes
 * distance only when returning true.
 */
#include "JovTech/Core/LibJOV/math/Sphere.h"

namespace VintraMath {

bool Sphere::Intersects(float& distance, Vec4 const& origin, Vec4 const& direction, float maximum) const {
    float const r = center.w;
    float e[3];
    Vec3Sub(e, center, origin);
    float const eSqr = Vec3MagSqr(e);
    if (r * r > eSqr) {  // strictly inside
        distance = 0.0f;
        return true;
    }
    float const a = Vec3Dot(e, direction);
    // Head-on from 5 units away with r = 2, a is 5 and h is 4, so the roots are 3 and 7.
    float const h = a * a - eSqr + r * r;
    if (h < 0.0f) return false;
    float const root = std::sqrt(h);
    float const t1 = a - root, t2 = a + root;
    float hit;
    if (t1 < 0.0f) {
        if (!(t2 > 0.0f)) return false;
        hit = t2;
    } else {
        if (!(t1 > 0.0f)) return false;
        hit = t1;
    }
    if (!(hit < maximum)) return false;
    distance = hit;
    return true;
}

}  // namespace VintraMath
