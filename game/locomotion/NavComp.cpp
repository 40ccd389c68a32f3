/*
 * Measures how far points lie from navigation nodes and from the links between them, and keeps
 * node handles and back links consistent. The link measures project the point onto the line
 * between two nodes, and the distance one then builds an in-between cylinder there and hands it to
 * the plain node measure. So the height weighting and the treatment of odd radii live in one
 * place.
 */
#include "game/locomotion/NavComp.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

NavComp::NavComp(RenID owner, uint32_t name, uint32_t folder, const Vec4& pos, float r, float half, float cost)
    : position(pos.x, pos.y, pos.z, 0.0f), ownerRen(owner), nameCrc(name), folderCrc(folder), radius(r),
      halfHeight(half), flags(0), entryCost(cost)
{
}

bool NavComp::HasLinkTo(const NavComp* target) const
{
    for (const NavLink& link : links) {
        if (link.to == target)
            return true;
    }
    return false;
}

void NavComp::RaiseSerial()
{
    // The last index with serial 0xFFFF would make the handle -1.
    serial = serial >= 0xFFFE ? 0 : uint16_t(serial + 1);
}

// Works in one direction: the link leaves target and ends at source. An existing link keeps its
// old length and block count.
void CreateBackLinkIfNotExists(NavComp* target, NavComp* source, float length)
{
    if (!target->HasLinkTo(source))
        target->links.push_back(NavLink{length, target, source, 0});
}

float NavCompDistanceSq(const Vec4& point, const Vec4& centre, float radius, float halfHeight, Vec4* closest)
{
    // A link's clearance can exceed its radius: 0.5 less 0.8 gives -0.3, which counts as 0 here,
    // so the cylinder shrinks to its axis instead of squaring into a positive radius below.
    radius = std::max(radius, 0.0f);
    halfHeight = std::max(halfHeight, 0.0f);
    const float dx = point.x - centre.x, dy = point.y - centre.y, dz = point.z - centre.z;
    const float horizontalSq = dx * dx + dz * dz;
    float scale = 1.0f;
    if (horizontalSq > radius * radius && horizontalSq > 0.0f)
        scale = std::max(0.0f, std::min(radius / std::sqrt(horizontalSq), 1.0f));
    const float ox = dx * scale, oz = dz * scale;
    const float oy = std::clamp(dy, -halfHeight, halfHeight);
    const Vec4 near(centre.x + ox, centre.y + oy, centre.z + oz, 0.0f);
    if (closest)
        *closest = near;
    // Height counts a fifth: a point 2 above the top adds 0.4 squared, 0.16, where 2 sideways
    // would add 4.
    const float ex = near.x - point.x, ey = (near.y - point.y) * 0.2f, ez = near.z - point.z;
    return ex * ex + ey * ey + ez * ez;
}

namespace {

// Where a point projects onto the segment between two nodes, 0 at from and 1 at to, unclamped.
float LinkParameter(const NavComp& from, const NavComp& to, const Vec4& point)
{
    const float sx = to.position.x - from.position.x, sy = to.position.y - from.position.y,
                sz = to.position.z - from.position.z;
    const float lengthSq = sx * sx + sy * sy + sz * sz;
    // Two nodes at the same position give 0, the from end, and avoid a division by zero.
    if (lengthSq <= 0.0f)
        return 0.0f;
    const float px = point.x - from.position.x, py = point.y - from.position.y, pz = point.z - from.position.z;
    return (sx * px + sy * py + sz * pz) / lengthSq;
}

} // namespace

float NavLinkDistanceSq(const Vec4& point, const NavComp& from, const NavComp& to, float clearance, Vec4* closest)
{
    const float t = std::clamp(LinkParameter(from, to, point), 0.0f, 1.0f);
    const Vec4 probe(from.position.x + t * (to.position.x - from.position.x),
                     from.position.y + t * (to.position.y - from.position.y),
                     from.position.z + t * (to.position.z - from.position.z), 0.0f);
    const float radius = from.radius + t * (to.radius - from.radius) - clearance;
    const float halfHeight = from.halfHeight + t * (to.halfHeight - from.halfHeight);
    return NavCompDistanceSq(point, probe, radius, halfHeight, closest);
}

float NavLinkRadiusAt(const NavComp& from, const NavComp& to, const Vec4& point)
{
    // With radii 1 and 2, a point half a link length past the to end gives 2.5.
    return from.radius + LinkParameter(from, to, point) * (to.radius - from.radius);
}

} // namespace Morvek
