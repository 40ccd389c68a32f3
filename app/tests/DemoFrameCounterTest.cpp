// The program itself on demo/, without drawing: the countering raider
// (QO_DEMO_ONLY=counter brings it in from the spawner by the hall's right
// wall, set on the player), read from the player and entity traces.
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

// The raider walks up to the player and cleaves; the player's guard (R)
// parries its cleave and turns the player to it, and the raider stands
// guard. The left button's strike from the parry tells the raider from its
// first frame that a blow is coming: standing guard, it answers with its
// counter. It parries the strike ("Riposte", its guard up, its health
// whole) and cleaves back at once ("Cleave"), and its blow takes 10 of the
// player's health and has the player flinch. Without the raider's counter
// data it would only parry ("Parry") and walk on. Each strike's end lets
// the player go from the raider's attackers, so the raider hears of the
// next one again: the player's second and third strikes, each as the
// raider stands guard after its last cleave, are countered the same way
// (were the player still listed from the first, they would only be
// parried).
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
        int strike = 0;
        for (int f = kClicks[n]; f <= kClicks[n] + 3 && strike == 0; ++f)
            if (t[size_t(f)].state == NameCrc("Strike1"))
                strike = f;
        ASSERT_GT(strike, 0) << "the left button strikes";
        if (n == 0) {
            ASSERT_EQ(t[size_t(strike - 1)].state, NameCrc("BlockHit")) << "from the parry";
        }
        const float healthBefore = t[size_t(strike)].health;

        // The raider, standing guard as the strike starts, answers with its
        // counter: it parries the blow with its guard up.
        ASSERT_TRUE(raider.count(strike)) << errors;
        EXPECT_TRUE(InState(raider.at(strike), "Guard")) << "standing guard: " << raider.at(strike);
        const int riposte = FirstFrameWhere(raider, strike, [](const std::string& r) { return InState(r, "Riposte"); });
        ASSERT_GT(riposte, 0) << "the raider counters";
        EXPECT_LE(riposte, strike + 2) << "as the strike starts, before it lands";
        const int cleave = FirstFrameWhere(raider, riposte, [](const std::string& r) { return !InState(r, "Riposte"); });
        ASSERT_GT(cleave, riposte + 3) << "a parry's length";
        for (int f = riposte; f <= cleave; ++f)
            EXPECT_EQ(ReportValue(raider.at(f), "health"), 28.0f) << "the strike is blocked: " << raider.at(f);

        // Then it cleaves back, and its blow lands on the player.
        EXPECT_TRUE(InState(raider.at(cleave), "Cleave")) << "straight from the parry: " << raider.at(cleave);
        int struck = 0;
        for (int f = cleave; f <= kLast && struck == 0; ++f)
            if (t[size_t(f)].health < healthBefore)
                struck = f;
        ASSERT_GT(struck, 0) << "the counter's cleave strikes the player";
        EXPECT_LT(struck, cleave + 20) << "within the cleave";
        EXPECT_EQ(t[size_t(struck)].health, healthBefore - 10.0f) << "the raiders' strike of 10";
        bool flinched = false;
        for (int f = struck; f <= std::min(kLast, struck + 3); ++f)
            flinched = flinched || t[size_t(f)].state == NameCrc("Flinch");
        EXPECT_TRUE(flinched) << "and the player flinches";
        if (n + 1 < std::size(kClicks)) {
            EXPECT_LT(struck, kClicks[n + 1]) << "before the next strike";
        }
    }
}

} // namespace
