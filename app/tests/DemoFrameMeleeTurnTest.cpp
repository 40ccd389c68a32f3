// The program itself on demo/, without drawing: a blade strike goes to the
// enemy in the blade's reach, not to the farther figure the player's aim
// holds. The player trace names the ranged target's actor each frame; the
// entity trace gives the raider's and the red figure's health.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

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
// beyond it. Its aim point is its chest, level with the player's own, so
// straight ahead it is the aim's choice, the nearer one in the pyramid, and
// a bolt or a push fired from the start strikes it; 30 degrees aside it is
// outside the pyramid, the aim holds the figure, and the raider is only the
// melee target, which a strike (on the ground or in the air) turns the
// player to and makes the target, and the launcher after the air strike
// throws it. Before the raiders had an aim point (theirs was their feet, 41
// degrees below the player's aim point from there) the raider ahead was
// never aimed at, so a bolt or a push went to the figure. The figure is
// touched by none of them.
TEST_F(DemoFrame, AStrikeTurnsToTheEnemyInReachWhateverTheAimHolds)
{
    struct Case {
        const char* what;
        const char* only;     // the run's QO_DEMO_ONLY: where the raider stands
        const char* presses;  // the input script, from frame kPress on
        const char* aimed;    // the aim's actor at kPress
        float left;           // the raider's health at the end
        float turn;           // about how far, in degrees, the player turns to it
        const char* thrown;   // the state its blows throw the raider into, or null
        int last;
    };
    constexpr int kPress = 45;
    const Case cases[] = {
        {"a strike at the raider ahead", "stand_ahead", "45 button down; 46 button up", kRaiderActor, 18.0f, 0.0f,
         nullptr, 90},
        {"a strike at the raider aside", "stand_aside", "45 button down; 46 button up", kFigureActor, 18.0f, 30.0f,
         nullptr, 90},
        {"a bolt at the raider ahead", "stand_ahead", "45 key q down; 46 key q up", kRaiderActor, 8.0f, 0.0f,
         nullptr, 90},
        {"a push at the raider ahead", "stand_ahead", "45 key e down; 46 key e up", kRaiderActor, 18.0f, 0.0f,
         nullptr, 90},
        {"the launcher after an air strike at the raider aside", "stand_aside",
         "45 key space down; 47 key space up; 53 button down; 54 button up; 58 key space down; 59 key space up",
         kFigureActor, 12.0f, 30.0f, "Launched", 110},
    };
    // One run a case; a failed assertion ends its own case only.
    const auto play = [&](const Case& c) {
        const fs::path picture = root / "turn.bmp", trace = root / "turn-trace.txt", entities = root / "turn-entities.txt";
        for (const fs::path& old : {picture, trace, entities})
            fs::remove(old);
        ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(c.last), "QO_FRAME_SNAPSHOT",
                                       {"QO_NO_DRAW=1", std::string("QO_DEMO_ONLY=") + c.only,
                                        "QO_FRAME_SNAPSHOT_ENTITY=raider_wave3_west,target",
                                        "QO_PLAYER_TRACE=" + trace.string(), "QO_ENTITY_TRACE=" + entities.string(),
                                        std::string("QO_INPUT_SCRIPT=") + c.presses}))
            << "the program saved no frame";
        const std::map<int, std::string> lines = ByFrame(Lines(trace));
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(c.last));
        const EntityTrace e = ReadEntityTrace(entities);
        ASSERT_TRUE(e.count("raider_wave3_west") && e.count("target")) << errors;
        const std::map<int, std::string>& raider = e.at("raider_wave3_west");
        const std::map<int, std::string>& figure = e.at("target");
        ASSERT_TRUE(raider.count(kPress) && raider.count(c.last) && figure.count(c.last)) << errors;

        EXPECT_EQ(RangedActor(lines, kPress), c.aimed) << "what the aim holds at the press";
        EXPECT_EQ(ReportValue(raider.at(kPress), "health"), 28.0f);
        const int cut = FirstFrameWhere(raider, kPress, [](const std::string& r) { return ReportValue(r, "health") < 28.0f; });
        ASSERT_GT(cut, 0) << "the raider is struck";
        EXPECT_LE(cut, kPress + 20) << "by the first blow";
        EXPECT_EQ(ReportValue(raider.at(c.last), "health"), c.left) << raider.at(c.last);
        EXPECT_EQ(RangedActor(lines, cut), kRaiderActor) << "the blow's target is the raider";
        EXPECT_EQ(ReportValue(figure.at(c.last), "health"), 100.0f) << "the figure beyond is not struck";
        if (c.thrown != nullptr) {
            EXPECT_GT(FirstFrameWhere(raider, cut, [&](const std::string& r) { return ReportState(r) == NameCrc(c.thrown); }), 0)
                << "the raider is " << c.thrown;
        }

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(c);
    }
}

} // namespace
