// The floating soldier of the run that names "float": the world's visual
// script stands it on a Nav Point it names where it names an entity, and its
// float lifts the hall's loose crate against gravity, holds it beside itself
// and drives it onto its target's aim point.
#include "app/tests/DemoFrameFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace DemoFrameTests {
namespace {

constexpr float kHallWX = -3.0f, kHallWZ = -4.5f;   // the Nav Point hall_w of the training room's description
constexpr float kCrateHalf = 0.25f;                 // the loose crate's half height (Shared/Physics/crate.hkx)
constexpr float kAimHeight = 1.1f;                  // the red figure's aim point above its feet (its actor's aim offset)

bool Brownish(const Rgb& c) { return c.r > c.g + 25 && c.g > c.b + 10 && c.r > 70; }

} // namespace

// QO_DEMO_ONLY=float: the room's script brings in the floating soldier at
// half a second (Plenk/Actors/floater.actor.xml, a soldier whose float has a
// weight) and the world's visual script, at 0.6 s, teleports it to "hall_w":
// no entity has that name, so the script's name reaches the navigation
// graph, which stands a Ren at that node's floor for it, and the soldier is
// there from then on. Set on the red figure, its float (behaviour 43,
// "SoldierFloat") lifts the loose crate from the hall's back corner, more
// than 4 away, steers it up beside itself and holds it there, off the floor
// (attached to the Ren on its right hand, keyframed), while it charges; the
// player's view, turned toward it, shows the crate's brown beside the
// soldier in the air. Then the crate is driven at the figure's aim point,
// 1.1 above its feet: within a third of a second it is within 0.6 of it,
// still in the air, and the soldier's move set plays its "Throw".
TEST_F(DemoFrame, TheVisualScriptStandsTheFloatingSoldierOnANavPointAndItsFloatThrowsTheCrateAtTheFigure)
{
    constexpr int kHeld = 90, kLast = 150;
    const fs::path trace = root / "float-trace.txt", entities = root / "float-entities.txt";
    const fs::path held = root / ("float-" + std::to_string(kHeld) + ".bmp"), last = root / ("float-" + std::to_string(kLast) + ".bmp");
    ASSERT_TRUE(RunUntilSnapshotOf(root / "float.bmp", last, std::to_string(kHeld) + "," + std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_DEMO_ONLY=float", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=3 mouse 200 0; 4 mouse 100 0; 5 mouse 75 0",
                                    "QO_FRAME_SNAPSHOT_ENTITY=floater,crate_loose,target", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("visual script: the floating soldier stands at hall_w (-3.00, -4.50)"), std::string::npos) << errors;
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("floater") && e.count("crate_loose") && e.count("target")) << errors;
    const std::map<int, std::string>& floater = e.at("floater");
    const std::map<int, Place> soldier = PlacesOf(floater), crate = PlacesOf(e.at("crate_loose")), figure = PlacesOf(e.at("target"));
    {
        SCOPED_TRACE("placed on the Nav Point");
        ASSERT_TRUE(soldier.count(25)) << "in the world by 0.8 s";
        EXPECT_NEAR(soldier.at(25).x, kHallWX, 0.05f);
        EXPECT_NEAR(soldier.at(25).z, kHallWZ, 0.05f);
        EXPECT_LT(std::fabs(soldier.at(25).y), 0.05f) << "on the node's floor";
    }
    const int floating = FirstFrameWhere(floater, 1, [](const std::string& l) {
        return ReportValue(l, "behaviour") == 43.0f && l.find("ability SoldierFloat") != std::string::npos;
    });
    ASSERT_GT(floating, 0) << "its float starts";
    ASSERT_LT(floating, kHeld) << "before the picture of the held crate";
    ASSERT_TRUE(crate.count(floating) && crate.count(kHeld) && soldier.count(kHeld));
    const Place from = crate.at(floating);
    EXPECT_GT(std::hypot(from.x - kHallWX, from.z - kHallWZ), 4.0f) << "the crate starts across the hall";
    {
        SCOPED_TRACE("held beside the soldier");
        const Place c = crate.at(kHeld), s = soldier.at(kHeld);
        EXPECT_LT(std::hypot(c.x - s.x, c.z - s.z), 1.2f) << "beside it: " << c.x << " " << c.z;
        EXPECT_GT(c.y - kCrateHalf, 0.15f) << "off the floor: " << c.y;
        EXPECT_NE(e.at("crate_loose").at(kHeld).find("keyframed"), std::string::npos) << "held at the hand";
        // The player's view of it: the crate's brown where its middle lands.
        Picture picture;
        ASSERT_TRUE(LoadPicture(held.string(), &picture));
        const TraceLine& at = t[size_t(kHeld)];
        const float eye[3] = {at.ex, at.ey, at.ez}, target[3] = {at.tx, at.ty, at.tz};
        const float fov = CameraFileValue("fFOV");
        ASSERT_GT(fov, 0.0f);
        int px = 0, py = 0;
        ProjectSeenFrom(eye, target, fov, c.x, c.y, c.z, picture, &px, &py);
        ASSERT_TRUE(px > 4 && px < picture.width - 5 && py > 4 && py < picture.height - 5) << px << " " << py;
        const int brown = CountPixels(picture, px - 4, py - 4, px + 4, py + 4, Brownish);
        const Rgb mean = MeanAround(picture, px, py);
        EXPECT_GT(brown, 40) << "of 81 pixels round (" << px << ", " << py << "): " << mean.r << " " << mean.g << " " << mean.b;
    }
    {
        SCOPED_TRACE("driven at the figure");
        // The first frame after the picture at which the crate has left the hold.
        int thrown = 0;
        for (int f = kHeld + 1; f <= kLast && !thrown; ++f)
            if (crate.count(f) && std::hypot(crate.at(f).x - crate.at(kHeld).x, crate.at(f).z - crate.at(kHeld).z) > 0.1f)
                thrown = f;
        ASSERT_GT(thrown, 0) << "the crate leaves the hold";
        int reached = 0;
        for (int f = thrown; f <= std::min(kLast, thrown + 10) && !reached; ++f) {
            if (!crate.count(f) || !figure.count(f))
                continue;
            const Place c = crate.at(f), aim{figure.at(f).x, figure.at(f).y + kAimHeight, figure.at(f).z};
            if (std::sqrt((c.x - aim.x) * (c.x - aim.x) + (c.y - aim.y) * (c.y - aim.y) + (c.z - aim.z) * (c.z - aim.z)) < 0.6f)
                reached = f;
        }
        ASSERT_GT(reached, 0) << "at the figure's aim point within a third of a second, from frame " << thrown;
        EXPECT_GT(crate.at(reached).y, 0.7f) << "in the air";
        const int playing = FirstFrameWhere(floater, thrown - 2, [](const std::string& l) { return ReportState(l) == NameCrc("Throw"); });
        EXPECT_GT(playing, 0) << "its move set plays the throw";
        EXPECT_LT(playing, thrown + 15);
    }
}

} // namespace DemoFrameTests
