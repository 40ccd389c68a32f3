/*
 * Decides which sectors the camera can see by walking the portal graph and narrowing the screen
 * rectangle at each portal passed. UpdateVisibleSectors starts the walk, and WalkVisible recurses,
 * using ProjectPortalToScreen to turn each candidate portal into a screen polygon. The shared
 * state is the visit stamp: sectors and portals carrying the current stamp were seen in this pass,
 * so it must advance before each update, or sectors from the previous pass would still count as
 * visible. The sector lock is taken again at each recursion level, so it has to tolerate nesting.
 */
#include "JovTech/System/MorvekRenderer/Visibility/SectorVisibility.h"

#include "JovTech/System/MorvekRenderer/Scene/Camera.h"

#include <algorithm>

namespace Morvek {

using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// How many stamps after it was last on screen a portal keeps its to-sector visible.
constexpr uint32_t kSeenHysteresis = 5;
// Walks deeper than this only come from a visitor that does not stamp
// sectors, around a loop of portals; they stop instead of exhausting the stack.
constexpr int kMaxWalkDepth = 2 * int(kMaxSectors);
// A clip-space w at or below this puts the point on the screen edge instead of dividing.
constexpr float kEyePlaneW = 0.0001f;

Vec4 ToClip(const Mat44& view, const Mat44& projection, const Vec4& corner)
{
    const Vec4 point(corner.x, corner.y, corner.z, 1.0f);
    Vec4 eye, clip;
    VintraMath::Mat44MulVec4(eye, view, point);
    VintraMath::Mat44MulVec4(clip, projection, eye);
    return clip;
}

Vec4 AtEyePlane(const Vec4& a, const Vec4& b)
{
    // Finds where w reaches 0 on the edge: with a.w = 2 and b.w = -2, t is 0.5. Callers pass one
    // end with w above 0 and the other at or below 0, so the divisor cannot be 0.
    const float t = -a.w / (b.w - a.w);
    return Vec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool RecentlySeen(const Portal& portal, uint32_t stamp)
{
    // Stamp 0 means never seen. A portal last seen at stamp 10 passes up to stamp 14, since 15
    // must be greater than the current one. The 64-bit sum keeps the addition from wrapping.
    return portal.seenStamp != 0 && uint64_t(portal.seenStamp) + kSeenHysteresis > stamp;
}

} // namespace

int ProjectPortalToScreen(const Sector*, const Mat44& view, const Mat44& projection, const Vec4* corners,
                          int cornerCount, Vec4* out)
{
    SectorLock lock;
    int count = 0;
    if (cornerCount <= 0)
        return 0;
    // Starting from the last corner closes the polygon, so the edge back to the first corner is
    // clipped too. Corners with w of 1, 1, -1, -1 give two points, then one, one and none: four in
    // total.
    Vec4 previous = ToClip(view, projection, corners[cornerCount - 1]);
    for (int i = 0; i < cornerCount; ++i) {
        const Vec4 current = ToClip(view, projection, corners[i]);
        const bool previousIn = previous.w > 0.0f;
        const bool currentIn = current.w > 0.0f;
        if (previousIn && currentIn) {
            out[count++] = current;
        } else if (currentIn) {
            out[count++] = AtEyePlane(previous, current);
            out[count++] = current;
        } else if (previousIn) {
            out[count++] = AtEyePlane(previous, current);
        }
        previous = current;
    }
    for (int i = 0; i < count; ++i) {
        Vec4& p = out[i];
        // Points made by AtEyePlane have w near 0 and land here, where a division would blow up.
        // Only the signs of x and y survive, so (-3, 0.5) becomes the screen corner (-1, 1).
        if (p.w <= kEyePlaneW) {
            p = Vec4(Sign(p.x), Sign(p.y), 0.0f, 0.0f);
        } else {
            p = Vec4(p.x / p.w, p.y / p.w, 0.0f, 0.0f);
        }
    }
    return count;
}

void Sector::WalkVisible(const Mat44& view, const Mat44& cameraRows, const Mat44& projection, const float* clipMin,
                         const float* clipMax, Visitor& visitor, bool reenter, int depth)
{
    SectorLock lock;
    const uint32_t stamp = GetSectorSystem().visitStamp;
    // The visitor runs before the portals are followed, so a sector it stamps is already marked
    // when a loop of portals leads back to it.
    visitor(*this);
    const Vec4 eye(cameraRows.m[3][0], cameraRows.m[3][1], cameraRows.m[3][2], 1.0f);
    const bool clipped = clipMin != nullptr && clipMax != nullptr;
    const float minX = clipped ? clipMin[0] : -1.0f, minY = clipped ? clipMin[1] : -1.0f;
    const float maxX = clipped ? clipMax[0] : 1.0f, maxY = clipped ? clipMax[1] : 1.0f;

    const bool deeper = depth < kMaxWalkDepth;
    for (Portal* portal : portals) {
        // Two negative distances switch the test off, and farDistance wins when both are set: with
        // near 10 and far 40 the flag is set above a squared distance of 1600. It is refreshed
        // before the closing bits are read below.
        if (portal->nearDistance >= 0.0f || portal->farDistance >= 0.0f) {
            const float limit = portal->farDistance >= 0.0f ? portal->farDistance : portal->nearDistance;
            const float distanceSqr = (portal->flags & kPortalRectangleDistance) != 0
                                          ? portal->RectangleDistanceSqr(eye)
                                          : VintraMath::Vec3DistSqr(eye, portal->centre);
            if (distanceSqr > limit * limit)
                portal->SetFlags(kPortalBeyondDistance);
            else
                portal->ClearFlags(kPortalBeyondDistance);
        }

        const Vec4 toEye(eye.x - portal->centre.x, eye.y - portal->centre.y, eye.z - portal->centre.z);
        Sector* next = portal->toSector;
        // The normal points towards the to-sector, so a negative dot product means the eye is on
        // the near side. With normal (1, 0, 0) and the eye 2 units behind the centre, the product
        // is -2 and the portal is tried.
        if ((portal->flags & kPortalClosingBits) == 0 && VintraMath::Vec3Dot(toEye, portal->normal) < 0.0f) {
            Vec4 corners[4];
            // Clipping four corners can yield up to two points each, hence eight.
            Vec4 points[8];
            portal->GetCorners(corners);
            const int count = ProjectPortalToScreen(this, view, projection, corners, 4, points);
            if (count > 0) {
                float boxMinX = points[0].x, boxMaxX = points[0].x, boxMinY = points[0].y, boxMaxY = points[0].y;
                for (int i = 1; i < count; ++i) {
                    boxMinX = std::min(boxMinX, points[i].x);
                    boxMaxX = std::max(boxMaxX, points[i].x);
                    boxMinY = std::min(boxMinY, points[i].y);
                    boxMaxY = std::max(boxMaxY, points[i].y);
                }
                // A box that only touches the clip rectangle's edge is not looked through.
                if (boxMaxX > minX && boxMinX < maxX && boxMaxY > minY && boxMinY < maxY) {
                    portal->seenStamp = stamp;
                    // The child sees only the overlap of both rectangles: a clip range of -1 to 1
                    // and a box from 0.2 to 1.5 leave 0.2 to 1.
                    const float narrowMin[2] = {std::max(minX, boxMinX), std::max(minY, boxMinY)};
                    const float narrowMax[2] = {std::min(maxX, boxMaxX), std::min(maxY, boxMaxY)};
                    portal->screenMin = Vec4(narrowMin[0], narrowMin[1], 0.0f, 0.0f);
                    portal->screenMax = Vec4(narrowMax[0], narrowMax[1], 0.0f, 0.0f);
                    // Setting reenter lets this level enter sectors that are already stamped; the
                    // recursion passes false, so it does not spread further.
                    if (next != nullptr && (next->visibleStamp != stamp || reenter) && deeper) {
                        next->WalkVisible(view, cameraRows, projection, narrowMin, narrowMax, visitor, false,
                                          depth + 1);
                        continue;
                    }
                }
            }
        }
        // Closed, facing the camera, off screen or already visible: a portal
        // seen during the last few stamps still keeps its to-sector visible.
        if (RecentlySeen(*portal, stamp) && next != nullptr && next->visibleStamp != stamp && deeper)
            next->WalkVisible(view, cameraRows, projection, clipMin, clipMax, visitor, false, depth + 1);
    }
}

void UpdateVisibleSectors(const SectorCameraBlock& camera, Sector* cameraSector)
{
    SectorLock lock;
    SectorSystem& system = GetSectorSystem();
    system.cameraSector = cameraSector;
    system.cameraRows = camera.world;
    MarkVisible mark;
    // These two are marked without walking their portals. As they carry the stamp before the
    // camera walk begins, a portal leading into them is not followed.
    if (system.globalSector != nullptr)
        mark(*system.globalSector);
    if (system.referenceSector != nullptr)
        mark(*system.referenceSector);
    if (cameraSector != nullptr) {
        cameraSector->cameraStamp = system.visitStamp;
        cameraSector->WalkVisible(camera.view, camera.world, camera.projection, nullptr, nullptr, mark, false);
    }
    system.visibleMask[0] = system.visibleMask[1] = 0;
    for (Sector& sector : system.sectors) {
        // Forced sectors are marked after the walk, so their stamp cannot stop it from passing
        // through them. Marking also comes before the stamp test, which puts them in the mask.
        if (system.forcedVisible.count(sector.nameCrc) != 0)
            mark(sector);
        if (sector.visibleStamp == system.visitStamp)
            system.visibleMask[0] |= uint64_t(1) << (uint32_t(sector.index) & 63u);
    }
}

} // namespace Morvek

namespace Morvek {

void UpdateVisibleSectors(const Camera& camera, Sector* cameraSector)
{
    SectorCameraBlock block;
    // The camera-to-world matrix fills the world slot, whose row 3 the walk reads as the eye
    // position.
    block.view = camera.view;
    block.world = camera.cameraToWorld;
    block.projection = camera.projection;
    UpdateVisibleSectors(block, cameraSector);
}

} // namespace Morvek
