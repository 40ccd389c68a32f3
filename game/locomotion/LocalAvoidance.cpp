#include "game/locomotion/LocalAvoidance.h"

#include "game/components/Vec3Ops.h"

#include <algorithm>

namespace Morvek {

using VintraMath::Vec4;

bool NavNodeSegmentContains(const NavComp* a, const NavComp* b, const Vec4& point, float margin)
{
    if (a == nullptr)
        return false;
    if (b == nullptr)
        return true;
    const Vec4 ab = Sub3(b->position, a->position);
    const float lengthSq = Dot3(ab, ab);
    float t = lengthSq > 0.0f ? Dot3(Sub3(point, a->position), ab) / lengthSq : 0.0f;
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    const float r = a->radius + t * (b->radius - a->radius) - margin;
    if (r < 0.0f)
        return false;
    const Vec4 q = AddScaled3(a->position, ab, t);
    const float dx = point.x - q.x, dz = point.z - q.z;
    return r * r > dx * dx + dz * dz;
}

int CollectNavNeighboursContaining(const NavComp** out, int maximum, const NavComp* node, const Vec4& point,
                                   float margin)
{
    int count = 0;
    if (node == nullptr)
        return 0;
    for (const NavLink& link : node->links) {
        if (count >= maximum)
            break;
        if (NavNodeSegmentContains(node, link.to, point, margin))
            out[count++] = link.to;
    }
    return count;
}

bool AnyNavSegmentContains(const NavComp* node, const NavComp* const* neighbours, int count, const Vec4& point,
                           float margin)
{
    for (int i = 0; i < count; ++i)
        if (NavNodeSegmentContains(node, neighbours[i], point, margin))
            return true;
    return false;
}

} // namespace Morvek
