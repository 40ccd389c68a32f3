// The program itself on demo/, without drawing: the countering raider, read
// from the player and entity traces. QO_DEMO_ONLY=counter brings it in from
// the spawner by the hall's right wall, set on the player; in the annex's
// encounter the second wave's two raiders are of its kind.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

bool InState(const std::string& report, const char* state) { return ReportState(report) == NameCrc(state); }

// The player's strike that starts within three frames of its click, 0 when
// none does.
int StrikeAfter(const std::vector<TraceLine>& t, int click)
{
    for (int f = click; f <= click + 3 && f < int(t.size()); ++f)
        if (t[size_t(f)].state == NameCrc("Strike1"))
            return f;
    return 0;
}

// The countering raider, standing guard as the player's strike starts,
// answers with its counter: it parries the blow with its guard up
// ("Riposte", its health whole) and cleaves back at once ("Cleave"), and
// its blow takes 10 of the player's health and has the player flinch. The
// frame its blow lands, 0 when a check failed.
int ExpectCountered(const std::vector<TraceLine>& t, const std::map<int, std::string>& raider, int strike, int last)
{
    const float healthBefore = t[size_t(strike)].health;
    if (!raider.count(strike)) {
        ADD_FAILURE() << "no report of the raider as the strike starts";
        return 0;
    }
    EXPECT_TRUE(InState(raider.at(strike), "Guard")) << "standing guard: " << raider.at(strike);
    const int riposte = FirstFrameWhere(raider, strike, [](const std::string& r) { return InState(r, "Riposte"); });
    if (riposte == 0) {
        ADD_FAILURE() << "the raider counters";
        return 0;
    }
    EXPECT_LE(riposte, strike + 2) << "as the strike starts, before it lands";
    const int cleave = FirstFrameWhere(raider, riposte, [](const std::string& r) { return !InState(r, "Riposte"); });
    EXPECT_GT(cleave, riposte + 3) << "a parry's length";
    for (int f = riposte; f <= cleave; ++f)
        EXPECT_EQ(ReportValue(raider.at(f), "health"), 28.0f) << "the strike is blocked: " << raider.at(f);

    EXPECT_TRUE(InState(raider.at(cleave), "Cleave")) << "straight from the parry: " << raider.at(cleave);
    int struck = 0;
    for (int f = cleave; f <= last && struck == 0; ++f)
        if (t[size_t(f)].health < healthBefore)
            struck = f;
    if (struck == 0) {
        ADD_FAILURE() << "the counter's cleave strikes the player";
        return 0;
    }
    EXPECT_LT(struck, cleave + 20) << "within the cleave";
    EXPECT_EQ(t[size_t(struck)].health, healthBefore - 10.0f) << "the raiders' strike of 10";
    bool flinched = false;
    for (int f = struck; f <= std::min(last, struck + 3); ++f)
        flinched = flinched || t[size_t(f)].state == NameCrc("Flinch");
    EXPECT_TRUE(flinched) << "and the player flinches";
    return struck;
}

// The raider walks up to the player and cleaves; the player's guard (R)
// parries its cleave and turns the player to it, and the raider stands
// guard. The left button's strike from the parry tells the raider from its
// first frame that a blow is coming: standing guard, it answers with its
// counter. Without the raider's counter data it would only parry ("Parry")
// and walk on. Each strike's end lets the player go from the raider's
// attackers, so the raider hears of the next one again: the player's second
// and third strikes, each as the raider stands guard after its last cleave,
// are countered the same way (were the player still listed from the first,
// they would only be parried).
TEST_F(DemoFrame, TheCounteringRaiderBlocksEachStrikeItIsToldOfAndCleavesBack)
{
    constexpr int kLast = 360;
    // The clicks of the three strikes, each a few frames after the player
    // has got over the last counter's blow, as the raider stands guard.
    constexpr int kClicks[] = {242, 284, 326};
    const fs::path picture = root / "counter.bmp", trace = root / "counter-trace.txt",
                   entities = root / "counter-entities.txt";
    std::string script = "222 key R down; 238 key R up";
    for (int click : kClicks)
        script += "; " + std::to_string(click) + " button down; " + std::to_string(click + 1) + " button up";
    const std::vector<std::string> settings = {
        "QO_NO_DRAW=1", "QO_DEMO_ONLY=counter", "QO_PLAYER_TRACE=" + trace.string(),
        "QO_FRAME_SNAPSHOT_ENTITY=raider_counter", "QO_ENTITY_TRACE=" + entities.string(), "QO_INPUT_SCRIPT=" + script};
    ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT", settings))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("raider_counter")) << errors;
    const std::map<int, std::string>& raider = e.at("raider_counter");

    for (size_t n = 0; n < std::size(kClicks); ++n) {
        SCOPED_TRACE("strike " + std::to_string(n + 1));
        const int strike = StrikeAfter(t, kClicks[n]);
        ASSERT_GT(strike, 0) << "the left button strikes";
        if (n == 0) {
            ASSERT_EQ(t[size_t(strike - 1)].state, NameCrc("BlockHit")) << "from the parry";
        }
        const int struck = ExpectCountered(t, raider, strike, kLast);
        ASSERT_GT(struck, 0);
        if (n + 1 < std::size(kClicks)) {
            EXPECT_LT(struck, kClicks[n + 1]) << "before the next strike";
        }
    }
}

// The encounter asks for the guard: the player walks into the annex and
// kills its two raiders with three strikes (each of which makes the struck
// raider its grapple partner), and holds its guard up as the second wave
// comes in. Letting the guard down to strike at the raider ahead of it
// (the west one) as it stands guard after its cleave, it is countered: the
// raider parries and cleaves back. (Were a raider of the first wave, its
// grapple partner or its targeting's target, still the player's aim once
// struck down, the strike would announce itself to that body on the floor
// and the raider would only parry.)
// The player stops where the west raider, ahead of it, is also the nearer
// of the two, the one its strike turns to.
TEST_F(DemoFrame, TheEncountersSecondWaveCountersAStrikeAtItsGuard)
{
    constexpr int kLast = 720, kClick = 598;
    const fs::path picture = root / "wave.bmp", trace = root / "wave-trace.txt", entities = root / "wave-entities.txt";
    const std::string script = QO_TURN_TO_THE_LEFT_WALL
        "40 mouse -630 0; 50 key W down; 255 key W up; 300 button down; 301 button up; 306 button down; "
        "307 button up; 312 button down; 313 button up; 440 key R down; 594 key R up; " +
        std::to_string(kClick) + " button down; " + std::to_string(kClick + 1) + " button up; 700 key R down";
    ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + script,
                                    "QO_FRAME_SNAPSHOT_ENTITY=raider_wave_west,raider_wave_east",
                                    "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    ASSERT_NE(errors.find("encounter: the second wave comes in"), std::string::npos) << errors;
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("raider_wave_west")) << errors;
    const std::map<int, std::string>& raider = e.at("raider_wave_west");
    const int strike = StrikeAfter(t, kClick);
    ASSERT_GT(strike, 0) << "the left button strikes";
    EXPECT_GT(ExpectCountered(t, raider, strike, kLast), 0);
}

} // namespace
