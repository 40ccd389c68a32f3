// The program itself on demo/, without drawing: a blade strike goes to the
// enemy in the blade's reach, not to the farther figure the player's aim
// holds. The player trace names the ranged target's actor each frame; the
// entity trace gives the raider's and the red figure's health.
#include "app/tests/DemoFrameFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

constexpr const char* kFigureActor = "Plenk/Actors/target.actor.xml";
constexpr const char* kRaiderActor = "Plenk/Actors/raider_wave.actor.xml";

// The actor of a frame's ranged target ("none" without one) from the
// player trace's lines by frame.
std::string RangedActor(const std::map<int, std::string>& lines, int frame)
{
    const auto line = lines.find(frame);
    const size_t at = line == lines.end() ? std::string::npos : line->second.find(" ranged ");
    return at == std::string::npos ? "" : line->second.substr(at + 8, line->second.find('\n', at) - at - 8);
}

// A wave raider stands one and a half units from the player's start (its
// brain off, so it neither fights nor moves), with the red figure 7 away
// beyond it: the figure is the player's ranged target, and the raider, too
// near and too low for the aim's pyramid, is only its melee target. A
// strike from the start turns the player to the raider, makes it the
// target for the strike and cuts it (10 of its 28); the figure is not
// touched. Before the strike handed the melee target over, the blade's
// hits were gathered round the figure and the raider was never struck.
TEST_F(DemoFrame, AStrikeTurnsToTheEnemyInReachWhateverTheAimHolds)
{
    struct Case {
        const char* only;   // the run's QO_DEMO_ONLY: where the raider stands
        float turn;         // about how far, in degrees, the player turns to it
    };
    const Case cases[] = {{"stand_ahead", 0.0f}, {"stand_aside", 30.0f}};
    constexpr int kPress = 45, kLast = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.only);
        const fs::path picture = root / "turn.bmp", trace = root / "turn-trace.txt", entities = root / "turn-entities.txt";
        for (const fs::path& old : {picture, trace, entities})
            fs::remove(old);
        ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                       {"QO_NO_DRAW=1", std::string("QO_DEMO_ONLY=") + c.only,
                                        "QO_FRAME_SNAPSHOT_ENTITY=raider_wave3_west,target",
                                        "QO_PLAYER_TRACE=" + trace.string(), "QO_ENTITY_TRACE=" + entities.string(),
                                        "QO_INPUT_SCRIPT=" + std::to_string(kPress) + " button down; " +
                                            std::to_string(kPress + 1) + " button up"}))
            << "the program saved no frame";
        const std::map<int, std::string> lines = ByFrame(Lines(trace));
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(kLast));
        const EntityTrace e = ReadEntityTrace(entities);
        ASSERT_TRUE(e.count("raider_wave3_west") && e.count("target")) << errors;
        const std::map<int, std::string>& raider = e.at("raider_wave3_west");
        const std::map<int, std::string>& figure = e.at("target");
        ASSERT_TRUE(raider.count(kPress) && figure.count(kLast)) << errors;

        EXPECT_EQ(RangedActor(lines, kPress), kFigureActor) << "the aim holds the figure until the strike";
        EXPECT_EQ(ReportValue(raider.at(kPress), "health"), 28.0f);
        const int cut = FirstFrameWhere(raider, kPress, [](const std::string& r) { return ReportValue(r, "health") < 28.0f; });
        ASSERT_GT(cut, 0) << "the strike cuts the raider";
        EXPECT_LE(cut, kPress + 10) << "on the strike's own blow";
        EXPECT_EQ(ReportValue(raider.at(cut), "health"), 18.0f) << raider.at(cut);
        EXPECT_EQ(RangedActor(lines, cut), kRaiderActor) << "the strike's target is the raider";
        EXPECT_EQ(ReportValue(figure.at(kLast), "health"), 100.0f) << "the figure beyond is not struck";

        // The player faces the raider as it strikes.
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ReportPlace(raider.at(cut), &x, &y, &z));
        const TraceLine& p = t[size_t(cut)];
        const float toRaider = std::atan2(z - p.z, x - p.x), facing = std::atan2(p.fz, p.fx);
        const float start = std::atan2(kStartFacingZ, kStartFacingX);
        float off = std::fabs(toRaider - facing) * 57.29578f, turned = std::fabs(facing - start) * 57.29578f;
        off = std::min(off, 360.0f - off);
        turned = std::min(turned, 360.0f - turned);
        EXPECT_LT(off, 5.0f) << "facing " << p.fx << " " << p.fz;
        EXPECT_NEAR(turned, c.turn, 5.0f);
    }
}

} // namespace
