// A world hands its shapes' outlines to the physics debug view as lines.
#include "KitTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Collects the lines a world emits for its shapes and checks their count, lengths, ends and
// colour. LineCollector is passed to getShapeOutlines, appends one Line per displayLine call and
// never clears itself, so a test that asks the same sink twice has to allow for lines left from
// the first time.
struct Line {
    hkVector4 from, to;
    hkUint32 colour;
};

class LineCollector : public hkDebugLineSink {
public:
    void displayLine(const hkVector4& from, const hkVector4& to, hkUint32 argbColour) override { lines.push_back({from, to, argbColour}); }
    std::vector<Line> lines;
};

TEST(KitDebugOutlines, ABoxOutlineIsItsTwelveEdgesWhereTheBodyIs)
{
    WorldPtr world = makeTestWorld();
    world->setGravity(hkVector4(0, 0, 0));
    addBody(world.get(), new hkpBoxShape(hkVector4(1, 2, 3), 0.0f), hkpMotion::MOTION_DYNAMIC, hkVector4(10, 20, 30));
    LineCollector sink;
    world->getShapeOutlines(sink);
    ASSERT_EQ(12u, sink.lines.size());
    std::set<std::vector<int>> corners;
    for (const Line& l : sink.lines) {
        hkVector4 d;
        d.setSub4(l.to, l.from);
        const hkReal length = d.length3();
        // Half extents 1, 2 and 3 give edges of 2, 4 and 6; a face diagonal such as sqrt(4 + 16) =
        // 4.47 fails here.
        EXPECT_TRUE(std::fabs(length - 2) < 1e-4f || std::fabs(length - 4) < 1e-4f || std::fabs(length - 6) < 1e-4f) << length;
        // Rounding merges ends that differ by float error, so the 24 ends of 12 edges fall
        // together into 8 corners.
        for (const hkVector4* p : {&l.from, &l.to})
            corners.insert({static_cast<int>(std::lround((*p)(0))), static_cast<int>(std::lround((*p)(1))), static_cast<int>(std::lround((*p)(2)))});
        EXPECT_EQ(0xff000000u, l.colour & 0xff000000u);
    }
    EXPECT_EQ(8u, corners.size());
    // The centre (10, 20, 30) plus and minus the half extents.
    EXPECT_TRUE(corners.count({11, 22, 33}));
    EXPECT_TRUE(corners.count({9, 18, 27}));
}

TEST(KitDebugOutlines, AnEmptyWorldDrawsNothingAndEveryBodyDrawsSomething)
{
    WorldPtr world = makeTestWorld();
    LineCollector sink;
    world->getShapeOutlines(sink);
    EXPECT_TRUE(sink.lines.empty());
    addGroundPlane(world.get());
    world->getShapeOutlines(sink);
    const size_t plane = sink.lines.size();
    EXPECT_GT(plane, 0u);
    addBody(world.get(), new hkpSphereShape(1.0f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 3, 0));
    // Without this the plane's old lines would raise the total even if the sphere drew nothing.
    sink.lines.clear();
    world->getShapeOutlines(sink);
    EXPECT_GT(sink.lines.size(), plane);
}

} // namespace
