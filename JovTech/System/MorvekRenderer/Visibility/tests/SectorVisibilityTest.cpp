// The portal visibility walk over the corridor A | B | C (doors at x = 10 and
// x = 20, 4 wide and 6 high), and the sector lock shared with other threads.

#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVisibility.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Morvek::test {
namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// A view's camera at eye looking along +x (or -x), with a 90-degree square perspective.
Camera CameraAt(const Vec4& eye, bool lookBack = false)
{
    Camera camera;
    camera.SetPerspective(90.0f, 1.0f, 0.1f, 100.0f, false);
    const Vec4 target(eye.x + (lookBack ? -1.0f : 1.0f), eye.y, eye.z, 1.0f);
    const Vec4 up(0, 1, 0, 0);
    camera.LookAt(eye, target, up);
    return camera;
}

class CountVisits : public Sector::Visitor {
public:
    void operator()(Sector& sector) override { ++visits[sector.index]; }
    int visits[kMaxSectors] = {};
};

class SectorVisibility : public SectorWorld {
protected:
    void SetUp() override
    {
        SectorWorld::SetUp();
        BuildCorridor();
    }
    // The next view: a new stamp, then the walk.
    static uint64_t View(const Vec4& eye, const char* sector, bool lookBack = false)
    {
        ++System().visitStamp;
        UpdateVisibleSectors(CameraAt(eye, lookBack), sector ? S(sector) : nullptr);
        return System().visibleMask[0];
    }
    static uint64_t Bits(std::initializer_list<int> indices)
    {
        uint64_t mask = 0;
        for (int i : indices)
            mask |= uint64_t(1) << i;
        return mask;
    }
};

TEST_F(SectorVisibility, TheCameraLooksThroughBothDoors)
{
    EXPECT_EQ(View(P(5, 0, 0), "A"), Bits({0, 1, 2, 3}));
    EXPECT_EQ(S("A")->cameraStamp, System().visitStamp);
    EXPECT_EQ(System().cameraSector, S("A"));
    EXPECT_EQ(System().visibleMask[1], 0u);
    const Portal& ab = System().portals[0];
    EXPECT_EQ(ab.seenStamp, System().visitStamp);
    EXPECT_NEAR(ab.screenMax.x, 0.4f, 1e-5f);  // 2 across at 5 away
    EXPECT_NEAR(ab.screenMin.y, -0.6f, 1e-5f);
    EXPECT_NEAR(System().portals[2].screenMax.y, 0.2f, 1e-5f);  // doorBC, 15 away
    // Looking back into A from C goes through the twins.
    EXPECT_EQ(View(P(25, 0, 0), "C", true), Bits({0, 1, 2, 3}));
}

TEST_F(SectorVisibility, ACameraOnThePortalPlaneDoesNotLookThrough)
{
    EXPECT_EQ(View(P(10, 0, 0), "A"), Bits({0, 1}));
    EXPECT_EQ(System().portals[0].seenStamp, 0u);
}

TEST_F(SectorVisibility, FarDistanceClosesAndReopensThePortal)
{
    System().portals[0].SetFarDistance(10.0f);
    EXPECT_EQ(View(P(-5, 0, 0), "A"), Bits({0, 1}));
    EXPECT_EQ(System().portals[0].flags & kPortalBeyondDistance, kPortalBeyondDistance);
    EXPECT_EQ(System().portals[1].flags & kPortalBeyondDistance, kPortalBeyondDistance);
    EXPECT_EQ(View(P(5, 0, 0), "A"), Bits({0, 1, 2, 3}));
    EXPECT_EQ(System().portals[1].flags, 0u);
}

TEST_F(SectorVisibility, RectangleOptionMeasuresToTheRectangle)
{
    Portal& ab = System().portals[0];
    ab.farDistance = 3.0f;
    ab.flags |= kPortalRectangleDistance;
    View(P(8, 0, 0), "A");  // 2 from the door, 2 from its centre
    EXPECT_EQ(ab.flags & kPortalBeyondDistance, 0u);
    View(P(8, 5, 0), "A");  // 2 from the door's plane and 2 above its top edge: within 3; 5.4 from the centre
    EXPECT_EQ(ab.flags & kPortalBeyondDistance, 0u);
    ab.flags &= ~kPortalRectangleDistance;
    View(P(8, 5, 0), "A");
    EXPECT_EQ(ab.flags & kPortalBeyondDistance, kPortalBeyondDistance);
}

TEST_F(SectorVisibility, AClosedPortalKeepsItsSectorVisibleForFourMoreStamps)
{
    System().visitStamp = 100;
    ASSERT_EQ(View(P(5, 0, 0), "A") & Bits({2}), Bits({2}));
    System().portals[0].SetFlags(0x1F);  // the script's disable
    for (int more = 1; more <= 4; ++more)
        EXPECT_EQ(View(P(5, 0, 0), "A") & Bits({2}), Bits({2})) << more;
    EXPECT_EQ(View(P(5, 0, 0), "A"), Bits({0, 1}));
}

TEST_F(SectorVisibility, ABoxThatOnlyTouchesTheClipEdgeIsNotEntered)
{
    const Camera camera = CameraAt(P(5, 0, 0));
    Vec4 corners[4], points[8];
    System().portals[0].GetCorners(corners);
    ASSERT_EQ(ProjectPortalToScreen(S("A"), camera.view, camera.projection, corners, 4, points), 4);
    float right = -1;
    for (const Vec4& p : points)
        right = std::max(right, p.x);
    EXPECT_NEAR(right, 0.4f, 1e-5f);  // 2 across at 5 away

    ++System().visitStamp;
    const float clipMax[2] = {1, 1};
    const float touching[2] = {right, -1};
    CountVisits touch;
    S("A")->WalkVisible(camera.view, camera.cameraToWorld, camera.projection, touching, clipMax, touch, false);
    EXPECT_EQ(touch.visits[2], 0);

    ++System().visitStamp;
    const float overlapping[2] = {right - 0.01f, -1};
    CountVisits overlap;
    S("A")->WalkVisible(camera.view, camera.cameraToWorld, camera.projection, overlapping, clipMax, overlap, false);
    EXPECT_EQ(overlap.visits[2], 1);
    EXPECT_EQ(overlap.visits[3], 0);  // doorBC lies outside the narrowed rectangle
    EXPECT_FLOAT_EQ(System().portals[0].screenMin.x, right - 0.01f);
}

TEST_F(SectorVisibility, CornersBehindTheEyeGiveNoPoints)
{
    const Camera camera = CameraAt(P(5, 0, 0), true);
    Vec4 corners[4], out[8];
    System().portals[0].GetCorners(corners);
    EXPECT_EQ(ProjectPortalToScreen(S("A"), camera.view, camera.projection, corners, 4, out), 0);
    EXPECT_EQ(View(P(5, 0, 0), "A", true), Bits({0, 1}));

    // Half in front: clipped at the eye plane, the cut points land on the screen edge.
    const Camera side = CameraAt(P(10, 0, 0));
    const Vec4 straddling[4] = {P(9, 1, 1), P(11, 1, 1), P(11, -1, 1), P(9, -1, 1)};
    const int count = ProjectPortalToScreen(S("A"), side.view, side.projection, straddling, 4, out);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(std::fabs(out[i].x), 1.0f);
        EXPECT_LE(std::fabs(out[i].y), 1.0f);
    }
}

TEST_F(SectorVisibility, WithoutACameraSectorOnlyGlobalReferenceAndForcedSectorsAreVisible)
{
    ResetSectors();
    AddSectors({"A", "B", "GLOBAL", "C"});
    AddDoorX("doorAB", "A", "B", 10);
    LinkPortalsToSectors();
    System().forcedVisible[NameCrc("C")] = 2.0f;
    EXPECT_EQ(View(P(5, 0, 0), nullptr), Bits({0, 3, 4}));
    EXPECT_EQ(System().cameraSector, nullptr);
}

TEST_F(SectorVisibility, ReenterWalksNeighboursAlreadyStamped)
{
    View(P(5, 0, 0), "A");
    CountVisits again;
    const Camera camera = CameraAt(P(5, 0, 0));
    S("A")->WalkVisible(camera.view, camera.cameraToWorld, camera.projection, nullptr, nullptr, again, true);
    EXPECT_EQ(again.visits[2], 1);  // B, already visible, entered once more at the first level
    EXPECT_EQ(again.visits[3], 0);  // C is not: deeper levels never re-enter
}

TEST_F(SectorVisibility, AVisitorThatStampsNothingStillEndsOnALoopOfPortals)
{
    ResetSectors();
    AddSectors({"A", "B"});
    AddDoorX("doorAB", "A", "B", 10);
    AddDoorX("backToA", "B", "A", 20);  // faces away from a camera in A too
    LinkPortalsToSectors();
    const Camera camera = CameraAt(P(5, 0, 0));
    ++System().visitStamp;
    CountVisits visits;
    S("A")->WalkVisible(camera.view, camera.cameraToWorld, camera.projection, nullptr, nullptr, visits, false);
    EXPECT_GT(visits.visits[2], 1);
    EXPECT_LE(visits.visits[1] + visits.visits[2], 2 * int(kMaxSectors) + 1);
    // The standard visitor enters each sector once.
    EXPECT_EQ(View(P(5, 0, 0), "A"), Bits({0, 1, 2}));
}

// Another system reads member lists through LockSectorData while the main
// thread walks portals and changes membership; both go through the one lock.
TEST_F(SectorVisibility, SectorLockSharesTheTablesWithAnotherThread)
{
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> seen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (const char* name : {"A", "B", "C"}) {
                SectorDataGuard guard;
                const std::vector<RenID>* members = nullptr;
                LockSectorData(guard, S(name), members);
                for (RenID ren : *members)
                    seen += ren;
                UnlockSectorData(guard);
            }
        }
    });
    for (int frame = 0; frame < 2000; ++frame) {
        View(P(float(frame % 30), 0, 0), frame % 30 <= 10 ? "A" : frame % 30 <= 20 ? "B" : "C");
        S("B")->AddMember(RenID(frame + 1));
        if (frame > 8)
            S("B")->RemoveMember(RenID(frame - 8));
    }
    stop = true;
    reader.join();
    EXPECT_LE(S("B")->members.size(), 9u);
}

} // namespace
} // namespace Morvek::test
