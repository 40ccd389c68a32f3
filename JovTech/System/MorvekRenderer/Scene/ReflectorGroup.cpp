/*
 * Groups reflective meshes that share a plane and builds the mirrored view matrix for the group
 * nearest the eye. AddReflectorMesh fills one file-wide vector of groups; SetupReflectionCamera
 * picks from it through FindNearestReflectorGroup and leaves its choice in gCurrentGroup and
 * gMirrorSign for the getters. Group pointers point into that vector, so one obtained earlier must
 * not be used after groups were added, removed or cleared.
 */
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"

#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

// At 0.1, two unit normals match while their dot product is above 0.9, an angle of just under 26
// degrees.
float gReflectorNormalThreshold = 0.1f;
float gReflectorDistanceThreshold = 0.2f;

namespace {

std::vector<ReflectorGroup> gGroups;
// Points into gGroups, so whatever may move or erase the vector's elements also sets this to null.
ReflectorGroup* gCurrentGroup = nullptr;
// Written only when SetupReflectionCamera succeeds; until the next success it keeps the last
// value.
VintraMath::Vec4 gMirrorSign(1, 1, 1, 1);

// Leaves w out, because points carry w 1 and would otherwise add to the plane distance.
float Dot3(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Turns a min/max box into centre and half-extent: lo (0, 0, 0) and hi (4, 2, 6) give half-extent
// (2, 1, 3) and centre (2, 1, 3).
void SetBounds(ReflectorGroup& g, const VintraMath::Vec4& lo, const VintraMath::Vec4& hi)
{
    g.boundsHalfExtent = VintraMath::Vec4((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 0.0f);
    g.boundsCentre = VintraMath::Vec4(lo.x + g.boundsHalfExtent.x, lo.y + g.boundsHalfExtent.y, lo.z + g.boundsHalfExtent.z, 1.0f);
}

} // namespace

void ReflectorGroup::AddBoxCorners(ReflectorGroup* group, const VintraMath::Vec4 bounds[2], const VintraMath::Mat44& world)
{
    const VintraMath::Vec4& c = bounds[0];
    const VintraMath::Vec4& e = bounds[1];
    // The bits of corner choose the sides: 4 for x, 2 for y, 1 for z, so corner 5 is +x, -y, +z.
    // Points are row vectors, with the translation in row 3.
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {c.x + ((corner & 4) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y),
                            c.z + ((corner & 1) ? e.z : -e.z)};
        float w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = p[0] * world.m[0][k] + p[1] * world.m[1][k] + p[2] * world.m[2][k] + world.m[3][k];
        group->samplePoints.emplace_back(w[0], w[1], w[2], 1.0f);
    }
}

// The even power drops the signs, so opposite normals give the same result, and it pulls the
// direction towards its largest axis: (0.8, 0.6, 0) becomes about (0.985, 0.175, 0).
VintraMath::Vec4 ReflectorNormal(const VintraMath::Vec4& n)
{
    const auto sixth = [](float v) { const float s = v * v * v; return s * s; };
    VintraMath::Vec4 r(sixth(n.x), sixth(n.y), sixth(n.z), 0.0f);
    const float length = std::sqrt(Dot3(r, r));
    if (length == 0.0f)
        return VintraMath::Vec4(0, 1, 0, 0);
    return VintraMath::Vec4(r.x / length, r.y / length, r.z / length, 0.0f);
}

ReflectorGroup* AddReflectorMesh(const ReflectorMesh& mesh, const VintraMath::Mat44& world, ModelInstance* instance,
                                 RenderItemHeader* header)
{
    // The plane's distance from the origin along its normal: normal (0, 1, 0) and point (3, 2, 5)
    // give 2.
    const float d = Dot3(mesh.normal, mesh.point);
    // The first match wins, not the closest one. A group keeps the normal and distance of the mesh
    // that opened it, so later members do not shift its plane.
    for (ReflectorGroup& g : gGroups) {
        if (1.0f - Dot3(g.normal, mesh.normal) >= gReflectorNormalThreshold ||
            std::fabs(g.distance - d) >= gReflectorDistanceThreshold)
            continue;
        g.samplePoints.push_back(mesh.point);
        ReflectorGroup::AddBoxCorners(&g, mesh.instanceBounds, world);
        // The group stores centre and half-extent, so its box is unpacked to min and max before
        // the mesh's box is merged in.
        const VintraMath::Vec4 lo(g.boundsCentre.x - g.boundsHalfExtent.x, g.boundsCentre.y - g.boundsHalfExtent.y,
                                  g.boundsCentre.z - g.boundsHalfExtent.z, 0.0f);
        const VintraMath::Vec4 hi(g.boundsCentre.x + g.boundsHalfExtent.x, g.boundsCentre.y + g.boundsHalfExtent.y,
                                  g.boundsCentre.z + g.boundsHalfExtent.z, 0.0f);
        SetBounds(g, VintraMath::Vec4(std::min(lo.x, mesh.boundsMin.x), std::min(lo.y, mesh.boundsMin.y), std::min(lo.z, mesh.boundsMin.z), 0),
                  VintraMath::Vec4(std::max(hi.x, mesh.boundsMax.x), std::max(hi.y, mesh.boundsMax.y), std::max(hi.z, mesh.boundsMax.z), 0));
        // An instance may bring several meshes into one group; it is listed once, while each mesh
        // adds its own header.
        if (std::find(g.instances.begin(), g.instances.end(), instance) == g.instances.end())
            g.instances.push_back(instance);
        g.headers.push_back(header);
        return &g;
    }
    gCurrentGroup = nullptr;   // the list may move
    ReflectorGroup& g = gGroups.emplace_back();
    g.normal = mesh.normal;
    g.distance = d;
    g.samplePoints.push_back(mesh.point);
    ReflectorGroup::AddBoxCorners(&g, mesh.instanceBounds, world);
    SetBounds(g, mesh.boundsMin, mesh.boundsMax);
    g.instances.push_back(instance);
    g.headers.push_back(header);
    return &g;
}

std::vector<ReflectorGroup>& GetReflectorGroups()
{
    return gGroups;
}

// Headers are matched through their render item's instance field, so the items must still carry
// the instance when this runs.
void RemoveReflectorInstance(ModelInstance* instance)
{
    for (ReflectorGroup& g : gGroups) {
        g.instances.erase(std::remove(g.instances.begin(), g.instances.end(), instance), g.instances.end());
        g.headers.erase(std::remove_if(g.headers.begin(), g.headers.end(),
                                       [instance](RenderItemHeader* h) { return h->renderItem && h->renderItem->instance == instance; }),
                        g.headers.end());
    }
    gGroups.erase(std::remove_if(gGroups.begin(), gGroups.end(), [](const ReflectorGroup& g) { return g.instances.empty(); }),
                  gGroups.end());
    gCurrentGroup = nullptr;
}

void ClearReflectorGroups()
{
    gGroups.clear();
    gCurrentGroup = nullptr;
}

ReflectorGroup* FindNearestReflectorGroup(const VintraMath::Vec4& eye, uint32_t viewMask)
{
    if (gGroups.empty())
        return nullptr;
    ReflectorGroup* best = nullptr;
    float bestDistance = 0.0f;
    for (ReflectorGroup& g : gGroups) {
        // Collects the view bits that the group's headers share with viewMask; a group with none
        // of them is passed over.
        uint32_t seen = 0;
        for (const RenderItemHeader* h : g.headers)
            seen |= h->viewId & viewMask;
        if (!seen)
            continue;
        // Distances stay squared, which is enough for comparing them and saves the square root.
        float nearest = 0.0f;
        bool any = false;
        for (const VintraMath::Vec4& p : g.samplePoints) {
            const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
            const float d = dx * dx + dy * dy + dz * dz;
            if (!any || d < nearest)
                nearest = d;
            any = true;
        }
        // The strict comparison keeps the earlier group on a tie.
        if (any && (!best || nearest < bestDistance)) {
            best = &g;
            bestDistance = nearest;
        }
    }
    // With groups present but none seen in these views, the first group is the fallback, so null
    // means that the list is empty.
    return best ? best : &gGroups.front();
}

bool SetupReflectionCamera(const VintraMath::Mat44& worldToView, const VintraMath::Mat44& cameraToWorld, uint32_t viewMask,
                           VintraMath::Mat44* out)
{
    const VintraMath::Vec4 eye(cameraToWorld.m[3][0], cameraToWorld.m[3][1], cameraToWorld.m[3][2], 1.0f);
    ReflectorGroup* g = FindNearestReflectorGroup(eye, viewMask);
    // Recorded before the null test, so a failed set-up also clears the current group.
    gCurrentGroup = g;
    if (!g)
        return false;
    const float n[3] = {g->normal.x, g->normal.y, g->normal.z};
    VintraMath::Mat44 r;
    // The mirror's 3 x 3 part, identity minus twice the normal's outer product: normal (0, 1, 0)
    // gives the diagonal (1, -1, 1).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    VintraMath::Mat44 result;
    VintraMath::Mat44Mul_UA(result, worldToView, r);
    const float d2 = 2.0f * g->distance;
    for (int k = 0; k < 4; ++k)
        result.m[3][k] += d2 * (n[0] * result.m[0][k] + n[1] * result.m[1][k] + n[2] * result.m[2][k]);
    // Picks the normal's largest axis. The comparisons are strict, so a tie for the largest ends
    // at axis 2.
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    const int axis = (ax > ay && ax > az) ? 0 : (ay > az && ay > ax) ? 1 : 2;
    // A mirror reverses handedness; negating one row reverses it again, so triangle winding stays
    // as in the unmirrored view.
    for (int k = 0; k < 3; ++k)
        result.m[axis][k] = -result.m[axis][k];
    gMirrorSign = axis == 2 ? VintraMath::Vec4(-1, -1, 1, 1) : VintraMath::Vec4(1, 1, 1, 1);
    *out = result;
    return true;
}

ReflectorGroup* GetCurrentReflectorGroup()
{
    return gCurrentGroup;
}

VintraMath::Vec4 GetMirrorSign()
{
    return gMirrorSign;
}

} // namespace Morvek
