/*
 * Builds portal rectangles in pairs, measures points and movements against them, and edits the
 * portal table. CreatePortalPair builds two records from one rectangle with the sectors swapped
 * and the normal reversed, copies them into the table and only then joins them as twins. Flag
 * changes follow the twin pointer, so both sides agree, while culling distances may differ between
 * the sides. The twins point into the table, so its entries must stay where they are. No function
 * here takes the sector lock.
 */
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Plane.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// v scaled to unit length, or zero for a zero vector.
Vec4 UnitOrZero(const Vec4& v)
{
    const float lengthSqr = VintraMath::Vec3MagSqr(v);
    // Written as a negated comparison so that a NaN length also gives the zero vector.
    if (!(lengthSqr > 0.0f))
        return Vec4();
    const float r = VintraMath::RecipSqrt(lengthSqr);
    return Vec4(v.x * r, v.y * r, v.z * r, 0.0f);
}

Vec4 Sub3(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vec4 Add3(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }

} // namespace

Portal::Portal() = default;

void Portal::Build(const char* portalName, const char* path, uint32_t fromCrc, uint32_t toCrc, const Vec4& rectCentre,
                   const Vec4& rectNormal, const Vec4& diag0, const Vec4& diag1, float sign)
{
    centre = rectCentre;
    normal = Vec4(rectNormal.x * sign, rectNormal.y * sign, rectNormal.z * sign, 0.0f);

    // The difference of the half-diagonals runs along the width and their sum along the height.
    // For d0 = (2, 1) and d1 = (-2, 1) they are (4, 0) and (0, 2), giving a half-width of 2 and a
    // half-height of 1.
    const Vec4 across = Sub3(diag0, diag1);
    const Vec4 up = Add3(diag0, diag1);
    axisU = UnitOrZero(across);
    axisV = UnitOrZero(up);
    // The sizes go in after the axes are normalised, since UnitOrZero returns w as 0.
    axisU.w = std::sqrt(0.25f * VintraMath::Vec3MagSqr(across));
    axisV.w = std::sqrt(0.25f * VintraMath::Vec3MagSqr(up));

    // Keep (U, V, normal) a right-handed frame.
    const float rows[12] = {axisU.x, axisU.y, axisU.z, 0, axisV.x, axisV.y, axisV.z, 0, normal.x, normal.y, normal.z, 0};
    // Reversing the normal for the second portal reverses the handedness, so U is flipped to
    // restore it. The half-width in w keeps its sign.
    if (VintraMath::Mat33Det(rows) < 0.0f) {
        axisU.x = -axisU.x;
        axisU.y = -axisU.y;
        axisU.z = -axisU.z;
    }

    d0 = Vec4(diag0.x, diag0.y, diag0.z, 0.0f);
    d1 = Vec4(diag1.x, diag1.y, diag1.z, 0.0f);
    index = -1;
    side = -1;
    // These lookups give null for a name not yet in the name map; CreatePortalPair therefore
    // overwrites both pointers afterwards.
    fromSector = Sector::Get(fromCrc);
    toSector = Sector::Get(toCrc);
    seenStamp = 0;
    twin = nullptr;
    flags = 0;
    nearDistance = farDistance = -1.0f;
    blendDistance = 1.0f;
    invLightTransitionDistance = 1.0f;
    nameCrc = NameCrc(portalName);
    SetDebugNameStr(portalName);
    SetDebugPathStr(path);
}

void Portal::GetCorners(Vec4 out[4]) const
{
    out[0] = Add3(centre, d0);
    out[1] = Add3(centre, d1);
    out[2] = Sub3(centre, d0);
    out[3] = Sub3(centre, d1);
    // Add3 and Sub3 clear w, so the centre's own w is put back on each corner.
    for (int i = 0; i < 4; ++i)
        out[i].w = centre.w;
}

// Keeps the string CrcToName returns for the text's CRC, not the caller's pointer.
void Portal::SetDebugNameStr(const char* text) { debugName = CrcToName(NameCrc(text)); }
void Portal::SetDebugPathStr(const char* text) { debugPath = CrcToName(NameCrc(text)); }

void Portal::SetFlags(uint32_t bits)
{
    flags |= bits;
    // The twin's field is written directly; calling its SetFlags would come straight back here
    // without end.
    if (twin != nullptr)
        twin->flags |= bits;
}

void Portal::ClearFlags(uint32_t bits)
{
    flags &= ~bits;
    if (twin != nullptr)
        twin->flags &= ~bits;
}

// Only the part of the offset beyond the rectangle's half-sizes counts, plus the distance from its
// plane. With half-width 2, a point 3 along U and 4 along the normal gives 1 + 0 + 16 = 17.
float Portal::RectangleDistanceSqr(const Vec4& point) const
{
    const Vec4 d = Sub3(point, centre);
    const float u = std::fmax(std::fabs(VintraMath::Vec3Dot(d, axisU)) - HalfWidth(), 0.0f);
    const float v = std::fmax(std::fabs(VintraMath::Vec3Dot(d, axisV)) - HalfHeight(), 0.0f);
    const float n = std::fabs(VintraMath::Vec3Dot(d, normal));
    return u * u + v * v + n * n;
}

bool Portal::CrossingPoint(const Vec4& start, const Vec4& end, Vec4& out) const
{
    // A movement parallel to the rectangle or against its normal is rejected; the twin, whose
    // normal is reversed, accepts the opposite direction.
    const Vec4 dir = Sub3(end, start);
    const float length = VintraMath::Vec3Mag(dir);
    if (!(length > 0.0f))
        return false;
    // Only a move along the normal (from the from-sector into the to-sector) crosses.
    if (VintraMath::Vec3Dot(normal, dir) < std::cos(1.5707788f) * length)
        return false;
    const VintraMath::Plane plane(normal, centre);
    // t is the fraction of the segment at which it meets the plane, so only 0 to 1 lies between
    // start and end; the negated test also drops a NaN.
    const float t = VintraMath::RayPlaneT(&plane, start, dir);
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    const Vec4 hit(start.x + t * dir.x, start.y + t * dir.y, start.z + t * dir.z, 0.0f);
    const Vec4 offset = Sub3(hit, centre);
    // m spans half the height and h half the width, so their lengths are the limits for the hit's
    // offset. With d0 = (2, 1) and d1 = (-2, 1), an offset of (1.5, 0.5) passes, as 0.5 <= 1 and
    // 1.5 <= 2.
    const Vec4 m(0.5f * (d0.x + d1.x), 0.5f * (d0.y + d1.y), 0.5f * (d0.z + d1.z), 0.0f);
    const Vec4 h(0.5f * (d1.x - d0.x), 0.5f * (d1.y - d0.y), 0.5f * (d1.z - d0.z), 0.0f);
    if (std::fabs(VintraMath::Vec3Dot(offset, UnitOrZero(m))) > VintraMath::Vec3Mag(m))
        return false;
    if (std::fabs(VintraMath::Vec3Dot(offset, UnitOrZero(h))) > VintraMath::Vec3Mag(h))
        return false;
    // Written only on success; after a false return the caller's value is unchanged.
    out = hit;
    return true;
}

// --- the portal table --------------------------------------------------------------

int CreatePortalPair(const char* portalName, const char* path, const char* fromName, const char* toName,
                     const Vec4& centre, const Vec4& normal, const Vec4& d0, const Vec4& d1, float nearDistance,
                     float farDistance, float backNear, float backFar, float blendDistance,
                     float lightTransitionDistance, bool rectangleDistance)
{
    SectorSystem& system = GetSectorSystem();
    // A pair occupies two entries starting at an even index, or none.
    if (system.portals.size() + 2 > kMaxPortals)
        return -1;

    Sector* from = Sector::Get(fromName);
    Sector* to = Sector::Get(toName);
    if (from == nullptr)
        from = system.referenceSector;
    if (to == nullptr)
        to = system.referenceSector;
    const uint32_t fromCrc = from != nullptr ? from->nameCrc : 0;
    const uint32_t toCrc = to != nullptr ? to->nameCrc : 0;

    Portal first, second;
    first.Build(portalName, path, fromCrc, toCrc, centre, normal, d0, d1, 1.0f);
    second.Build(portalName, path, toCrc, fromCrc, centre, normal, d0, d1, -1.0f);
    // A sector the name map does not hold (the reference sector before registration) is still the one asked for.
    first.fromSector = second.toSector = from;
    first.toSector = second.fromSector = to;

    const int firstIndex = int(system.portals.size());
    system.portals.push_back(first);
    system.portals.push_back(second);
    Portal& a = system.portals[uint32_t(firstIndex)];
    Portal& b = system.portals[uint32_t(firstIndex + 1)];

    a.flags |= kPortalFirstOfPair;
    if (rectangleDistance) {
        a.flags |= kPortalRectangleDistance;
        b.flags |= kPortalRectangleDistance;
    }
    // The twins are linked on the table entries, because first and second are locals that vanish
    // on return.
    a.twin = &b;
    b.twin = &a;
    // The second portal always gets the front distances; the first gets them only if both back
    // values are negative. With backNear -1 and backFar 30 it takes -1 and 30 as they are.
    if (backNear < 0.0f && backFar < 0.0f) {
        a.nearDistance = nearDistance;
        a.farDistance = farDistance;
    } else {
        a.nearDistance = backNear;
        a.farDistance = backFar;
    }
    b.nearDistance = nearDistance;
    b.farDistance = farDistance;
    // A transition distance of 4 is stored as 0.25; zero or less is stored as 0, which avoids the
    // division.
    const float invTransition = lightTransitionDistance > 0.0f ? 1.0f / lightTransitionDistance : 0.0f;
    for (Portal* p : {&a, &b}) {
        p->blendDistance = blendDistance;
        p->invLightTransitionDistance = invTransition;
    }
    return firstIndex;
}

int FindPortalIndex(uint32_t crc, int side)
{
    // CRC 0 is what CreatePortalPair uses for a missing sector, and here it stands for no name.
    // Among portals sharing a name, the lowest index on the wanted side wins.
    if (crc == 0)
        return -1;
    const SectorSystem& system = GetSectorSystem();
    // The side of a portal is its position in the pair.
    for (uint32_t k = 0; k < system.portals.size(); ++k)
        if (system.portals[k].nameCrc == crc && int(k & 1) == side)
            return int(k);
    return -1;
}

void ClearPortalFlagsOnAll(uint32_t bits)
{
    for (Portal& portal : GetSectorSystem().portals)
        portal.ClearFlags(bits);
}

// Writes each record itself, both sides included, and so replaces any separate back distances from
// CreatePortalPair.
void SetAllPortalCullDistances(float nearDistance, float farDistance)
{
    for (Portal& portal : GetSectorSystem().portals) {
        portal.nearDistance = nearDistance;
        portal.farDistance = farDistance;
    }
}

} // namespace Morvek
