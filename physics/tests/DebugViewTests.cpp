// The physics debug view: the shapes of the worlds as outlines.
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include <cmath>

using namespace MorvekPhysics;

namespace {

struct DrawnLine {
    VintraMath::Vec4 from, to, colour;
};
std::vector<DrawnLine> gDrawn;

// The hook has no argument for a collector, so the lines land in gDrawn. It must be empty before
// each draw whose lines are counted.
uint32_t RecordLine(const VintraMath::Vec4& from, const VintraMath::Vec4& to, const VintraMath::Vec4& colour)
{
    gDrawn.push_back({from, to, colour});
    return 1;
}

TEST_F(PhysicsFixture, TheDebugViewDrawsACubesTwelveEdgesInTheFixedColourOnlyWhenAskedAndNothingWithoutAWorld)
{
    Morvek::PhysicsManager physics;
    Morvek::PhysicsDebugDraw draw;
    draw.line = RecordLine;
    BoxShapeDesc box;
    box.halfExtents = {0.5f, 0.5f, 0.5f};
    ASSERT_NE(world->CreateBoxBody(true, box, VintraMath::Vec4(0, 2, 0)), nullptr);
    gDrawn.clear();
    physics.DrawDebug(draw, Morvek::PhysicsDebugView());
    EXPECT_TRUE(gDrawn.empty()) << "no component asked for debug drawing";

    // One request is enough: the box then gives its twelve edges, where the same call drew nothing
    // at a count of zero.
    physics.debugDrawCount = 1;
    physics.DrawDebug(draw, Morvek::PhysicsDebugView());
    ASSERT_EQ(gDrawn.size(), 12u);
    for (const DrawnLine& line : gDrawn) {
        EXPECT_NEAR(line.colour.x, 0.5f, 0.01f);
        EXPECT_NEAR(line.colour.y, 0.5f, 0.01f);
        EXPECT_EQ(line.colour.w, 1.0f);
        // The cube's centre is at y = 2, so each edge starts at 1.5 or 2.5.
        EXPECT_NEAR(std::fabs(line.from.y - 2.0f), 0.5f, 1e-4f);
    }

    delete world;
    // Clearing the fixture's pointer keeps later code from reaching the deleted world.
    world = nullptr;
    gDrawn.clear();
    physics.DrawDebug(draw, Morvek::PhysicsDebugView());
    EXPECT_TRUE(gDrawn.empty());
}

} // namespace
