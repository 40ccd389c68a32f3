// The program itself on demo/, without drawing: the enemy kinds beside the
// blade raiders, each in a run of its own that brings it in (QO_DEMO_ONLY),
// read from the player and entity traces. The bolter stands in the annex
// and shoots bolts at the player through the doorway; the gripper grips a
// loose crate and throws it at the player, and grips and throws the player.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

float Distance(const Place& p, const TraceLine& t) { return std::hypot(p.x - t.x, p.y - (t.y + 1.3f), p.z - t.z); }

// Where the cue report (QO_FRAME_SNAPSHOT_CUES) says the run first started the cue; false when it never did.
bool CueStarted(const std::string& errors, const std::string& cue, Place* at)
{
    const std::string line = "snapshot: cue Shared/Sounds/" + cue + " started at ";
    const size_t found = errors.find(line);
    return found != std::string::npos &&
           std::sscanf(errors.c_str() + found + line.size(), "%f %f %f", &at->x, &at->y, &at->z) == 3;
}

// The bolter (QO_DEMO_ONLY=bolter: the annex's bolter spawner brings it in
// at half a second, set on the player) faces the player through the doorway
// and casts ("Shoot"): a bolt leaves its hand at chest height, sounding the
// lightning bolt's cue there, and flies at the player. A player who stands
// with its back half turned is struck: 10 of its health, it flinches, and
// the bolt's strike sounds where it hits. A player who faces it and holds its block
// (R) deflects the bolt: it keeps its health and the bolt flies off away
// from it instead of ending on it, the deflection's spark and clang
// ("bolt_deflect", 3520 Hz: the player's deflection effects) starting where
// the guard meets it, and the clang heard through the real path (the
// level's bank, the effect's sound key, OpenAL Soft's wave-file output).
TEST_F(DemoFrame, TheBoltersBoltStrikesThePlayerAndItsBlockTurnsTheBoltAway)
{
    constexpr int kLast = 130;
    struct Case {
        const char* name;
        std::string script;
        std::function<void(const std::vector<TraceLine>&, const std::map<int, Place>& bolt, int shot, const std::string& errors,
                           const AudioCapture::Capture& heard)>
            check;
        bool listens = false;   // the run records the sound's output (and draws its frames, paced)
    };
    const std::vector<Case> cases = {
        {"standing still", "",
         [](const std::vector<TraceLine>& t, const std::map<int, Place>&, int shot, const std::string& errors,
            const AudioCapture::Capture&) {
             int struck = 0;
             for (int f = shot; f <= kLast && !struck; ++f)
                 if (t[size_t(f)].health < 100.0f)
                     struck = f;
             ASSERT_GT(struck, 0) << "the bolt reaches the player";
             EXPECT_LT(struck, shot + 30) << "within a second of the cast";
             EXPECT_NEAR(t[size_t(struck)].health, 90.0f, 0.01f) << "the bolt's damage";
             bool flinched = false;
             for (int f = struck; f <= struck + 3; ++f)
                 flinched = flinched || t[size_t(f)].state == NameCrc("Flinch");
             EXPECT_TRUE(flinched) << "a light blow: the player flinches";
             Place strike;
             ASSERT_TRUE(CueStarted(errors, "bolt_strike.cue.xml", &strike)) << "the strike is heard: " << errors;
             EXPECT_LT(std::hypot(strike.x - t[size_t(struck)].x, strike.z - t[size_t(struck)].z), 1.0f) << "where it hits the player";
         }},
        {"facing it with the block held",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 41 key W down; 46 key W up; 47 key r down; 125 key r up",
         [](const std::vector<TraceLine>& t, const std::map<int, Place>& bolt, int shot, const std::string& errors,
            const AudioCapture::Capture& heard) {
             for (int f = shot; f <= 125; ++f)
                 EXPECT_EQ(t[size_t(f)].health, 100.0f) << "the deflected bolt takes nothing, frame " << f;
             // Closest to the player, then away from it while it still flies.
             int nearest = 0;
             float least = 1e9f;
             for (const auto& [f, p] : bolt)
                 if (f >= shot && f < shot + 30 && Distance(p, t[size_t(f)]) < least)
                     least = Distance(p, t[size_t(f)]), nearest = f;
             ASSERT_GT(nearest, 0) << "the bolt flies";
             EXPECT_LT(least, 1.5f) << "it reaches the player";
             EXPECT_EQ(t[size_t(nearest)].state, NameCrc("Block")) << "the guard is up as it arrives";
             float farthest = 0.0f;
             for (int f = nearest + 1; f <= nearest + 12; ++f)
                 if (bolt.count(f))
                     farthest = std::max(farthest, Distance(bolt.at(f), t[size_t(f)]));
             EXPECT_GT(farthest, least + 1.0f) << "it flies on, turned away from the player";
             const Place& met = bolt.at(nearest);
             EXPECT_GE(StartsNear(CueStarts(errors), "bolt_deflect", met.x, met.z, 0.6f, nearest - 3, nearest + 3), 1)
                 << "the deflection heard where the guard meets the bolt, " << met.x << " " << met.z << " at frame " << nearest
                 << ":\n" << errors;
             // Both bolts of the run are turned away: the clang's first
             // rise (half its loudest) stands well above the capture's
             // level at that pitch over what came before it.
             ASSERT_GT(heard.rate, 0u) << "the sound was captured";
             const double seconds = double(heard.first.size()) / heard.rate;
             const float loudest = LoudestTone(heard, 3520.0, 0.0, seconds);
             double rise = 0.0;
             while (rise + 0.1 <= seconds && AudioCapture::ToneLevel(heard, rise, 0.1, 3520.0) < 0.5f * loudest)
                 rise += 0.05;
             const float quiet = LoudestTone(heard, 3520.0, 0.0, rise - 0.5);
             RecordProperty("deflection_level", std::to_string(loudest));
             EXPECT_GT(loudest, 0.003f) << "the deflection's clang at its loudest";
             EXPECT_GT(loudest, 4.0f * quiet) << "above the " << quiet << " before it first rises, " << rise << " s in";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run starts afresh: no picture, trace or save of the one before.
        const fs::path picture = root / "bolter.bmp", trace = root / "bolter-trace.txt", entities = root / "bolter-entities.txt";
        for (const fs::path& old : {picture, trace, entities})
            fs::remove(old);
        fs::remove_all(root / "user");
        fs::create_directories(root / "user");
        std::vector<std::string> settings = {"QO_DEMO_ONLY=bolter", "QO_PLAYER_TRACE=" + trace.string(),
                                             "QO_FRAME_SNAPSHOT_ENTITY=bolter,Projectile_0", "QO_FRAME_SNAPSHOT_CUES=1",
                                             "QO_ENTITY_TRACE=" + entities.string()};
        if (!c.script.empty())
            settings.push_back("QO_INPUT_SCRIPT=" + c.script);
        AudioCapture::Capture heard;
        if (c.listens) {
            heard = RunCapturingSound("bolter", kLast, settings);
            ASSERT_TRUE(fs::exists(root / "bolter.bmp")) << "the program saved no frame";
        } else {
            settings.push_back("QO_NO_DRAW=1");
            ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT", settings))
                << "the program saved no frame";
        }
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(kLast));
        const EntityTrace e = ReadEntityTrace(entities);
        ASSERT_TRUE(e.count("bolter") && e.count("Projectile_0")) << errors;
        const std::map<int, std::string>& bolter = e.at("bolter");
        const int shot = FirstFrameWhere(bolter, 1, [](const std::string& l) { return ReportState(l) == NameCrc("Shoot"); });
        ASSERT_GT(shot, 0) << "the bolter casts";
        ASSERT_LT(shot, 90) << "within three seconds";
        // The bolt leaves the bolter's hand at chest height.
        const std::map<int, Place> bolt = PlacesOf(e.at("Projectile_0"));
        Place from;
        ASSERT_TRUE(ReportPlace(bolter.at(shot), &from.x, &from.y, &from.z));
        const auto first = bolt.lower_bound(shot);
        ASSERT_NE(first, bolt.end()) << "a bolt flies after the cast";
        EXPECT_LT(first->first, shot + 10) << "as the cast's arm points";
        EXPECT_LT(std::hypot(first->second.x - from.x, first->second.z - from.z), 1.0f) << "from the bolter's hand";
        EXPECT_GT(first->second.y, 1.0f) << "at chest height";
        Place cast;
        ASSERT_TRUE(CueStarted(errors, "lightning_bolt.cue.xml", &cast)) << "the cast is heard: " << errors;
        EXPECT_LT(std::hypot(cast.x - from.x, cast.z - from.z), 1.0f) << "at the bolter's hand";
        c.check(t, bolt, shot, errors, heard);
    }
}

// The bolter's bolt is reflectable: the player's timed guard against it
// (a guard raised at most a quarter second before the bolt lands counters
// it with lightning) sends the bolt itself back along its way to the bolter,
// which it strikes, its strike heard there. In a copy of the data whose
// player deflects nothing while its guard is up (its guard's deflection
// threshold 0, as the kit's counter rows have it), the guard comes up just
// before the second bolt lands (about frame 126). Before, the bolt ended on
// the guard and only the counter's lightning reached the bolter.
TEST_F(DemoFrame, TheTimedGuardsCounterSendsTheBoltersBoltBackToStrikeIt)
{
    appProgram = ProgramWhoseGuardDeflectsNothing(root / "spent");
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data whose guard deflects nothing could not be made";
    constexpr int kLast = 170;
    const fs::path trace = root / "reflect-trace.txt", entities = root / "reflect-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "reflect.bmp", root / "reflect.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_DEMO_ONLY=bolter", "CUES=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=121 key R down; 200 key R up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=bolter,Projectile_0,Projectile_1,Projectile_2",
                                    "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    int counter = 0;
    for (int f = 100; f <= kLast && counter == 0; ++f)
        if (t[size_t(f)].state == NameCrc("BlockCounterLightning"))
            counter = f;
    ASSERT_GT(counter, 0) << "the timed guard counters the second bolt";
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("bolter")) << errors;
    const std::map<int, Place> bolter = PlacesOf(e.at("bolter"));
    ASSERT_TRUE(bolter.count(counter));
    const Place& shooter = bolter.at(counter);
    // The bolt that reached the player as the guard countered it comes,
    // after the counter, within a unit of the bolter's chest.
    int back = 0;
    for (const char* name : {"Projectile_0", "Projectile_1", "Projectile_2"}) {
        if (!e.count(name))
            continue;
        const std::map<int, Place> bolt = PlacesOf(e.at(name));
        bool met = false;
        for (int f = counter - 3; f <= counter + 1; ++f)
            met = met || (bolt.count(f) && Distance(bolt.at(f), t[size_t(f)]) < 1.5f);
        for (const auto& [f, p] : bolt)
            if (met && f > counter && f <= counter + 45 && back == 0 &&
                std::hypot(p.x - shooter.x, p.y - (shooter.y + 1.3f), p.z - shooter.z) < 1.0f)
                back = f;
    }
    ASSERT_GT(back, 0) << "the bolt flies back from the player's guard to the bolter within a second and a half";
    EXPECT_GE(StartsNear(CueStarts(errors), "bolt_strike", shooter.x, shooter.z, 1.0f, counter, back + 3), 1)
        << "its strike heard at the bolter, frames " << counter << " to " << back + 3 << ":\n" << errors;
}

// The gripper (QO_DEMO_ONLY=gripper: the spawner at the annex's right
// brings it in at half a second, set on the player, and the script stands
// the hall's loose crate by the annex's right wall before it) sees the
// player who walks through the doorway, and its throw (behaviour 45) grips
// the crate: the crate rises beside the gripper, and once it is carried the
// gripper's move set plays its "Throw" and the crate flies across the annex
// at the player, reaching it in the air. The player who walks on, past the
// crate, comes within the gripper's reach: its hurl reaches for it
// ("GripOpponent", then "GripHold" while it holds), and the player goes from
// "Move" to "Gripped", its body carried up off the floor, then to "Thrown",
// flung away across the annex, and once it lies still it gets up ("GetUp",
// then "Move") on the floor where it fell. The gripper pauses after each
// grip ("GripRecover") rather than reaching again at once.
TEST_F(DemoFrame, TheGripperThrowsTheLooseCrateAtThePlayerThenGripsThePlayerAndThrowsIt)
{
    constexpr int kLast = 400;
    const fs::path trace = root / "gripper-trace.txt", entities = root / "gripper-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "gripper.bmp", root / "gripper.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_DEMO_ONLY=gripper", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 200 key W up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=gripper,crate_loose", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("gripper") && e.count("crate_loose")) << errors;
    const std::map<int, std::string>& gripper = e.at("gripper");
    {
        SCOPED_TRACE("the crate");
        const std::map<int, Place> crate = PlacesOf(e.at("crate_loose"));
        const int throwing = FirstFrameWhere(gripper, 1, [](const std::string& l) { return ReportValue(l, "behaviour") == 45.0f; });
        ASSERT_GT(throwing, 0) << "the gripper's throw starts";
        const int lifted = [&] {
            for (const auto& [f, p] : crate)
                if (f >= throwing && p.y > 1.0f)
                    return f;
            return 0;
        }();
        ASSERT_GT(lifted, 0) << "the crate rises";
        Place by;
        ASSERT_TRUE(ReportPlace(gripper.at(lifted), &by.x, &by.y, &by.z));
        EXPECT_LT(std::hypot(crate.at(lifted).x - by.x, crate.at(lifted).z - by.z), 2.5f) << "beside the gripper";
        const int thrown = FirstFrameWhere(gripper, lifted, [](const std::string& l) { return ReportState(l) == NameCrc("Throw"); });
        ASSERT_GT(thrown, 0) << "the gripper's move set throws";
        // Across the annex to the player, still in the air as it gets there.
        const TraceLine& start = t[size_t(thrown)];
        EXPECT_GT(std::hypot(crate.at(thrown).x - start.x, crate.at(thrown).z - start.z), 5.0f) << "thrown from across the annex";
        int reached = 0;
        for (int f = thrown; f <= std::min(kLast, thrown + 45) && !reached; ++f)
            if (crate.count(f) && std::hypot(crate.at(f).x - t[size_t(f)].x, crate.at(f).z - t[size_t(f)].z) < 1.0f)
                reached = f;
        ASSERT_GT(reached, 0) << "the crate reaches the player within a second and a half of the throw";
        EXPECT_GT(crate.at(reached).y, 0.5f) << "in flight, not rolling along the floor";
    }
    {
        SCOPED_TRACE("the player");
        const int reach = FirstFrameWhere(gripper, 1, [](const std::string& l) { return ReportState(l) == NameCrc("GripOpponent"); });
        ASSERT_GT(reach, 0) << "the gripper reaches for the player";
        const int hold = FirstFrameWhere(gripper, reach, [](const std::string& l) { return ReportState(l) == NameCrc("GripHold"); });
        ASSERT_GT(hold, 0) << "and holds it";
        const int recover = FirstFrameWhere(gripper, hold, [](const std::string& l) { return ReportState(l) != NameCrc("GripHold"); });
        ASSERT_GT(recover, 0) << "the grip ends";
        EXPECT_EQ(ReportState(gripper.at(recover)), NameCrc("GripRecover")) << "a pause after the grip: " << gripper.at(recover);
        // The player's states from the reach on, each first frame in turn.
        int at = reach;
        std::map<std::string, int> first;
        for (const char* state : {"Gripped", "Thrown", "GetUp", "Move"}) {
            int f = at;
            while (f <= kLast && t[size_t(f)].state != NameCrc(state))
                ++f;
            ASSERT_LE(f, kLast) << "the player is in " << state << " after frame " << at;
            first[state] = at = f;
        }
        EXPECT_LT(first["Gripped"], reach + 15) << "caught as the gripper reaches";
        float highest = 0.0f;
        for (int f = first["Gripped"]; f < first["Thrown"]; ++f)
            highest = std::max(highest, t[size_t(f)].y);
        EXPECT_GT(highest, 0.8f) << "carried up off the floor";
        const TraceLine &from = t[size_t(first["Thrown"])], &landed = t[size_t(first["GetUp"])];
        EXPECT_GT(std::hypot(landed.x - from.x, landed.z - from.z), 3.0f) << "flung away";
        EXPECT_LT(t[size_t(first["Thrown"] + 30)].y, 0.3f) << "down within a second of the throw";
        EXPECT_LT(t[size_t(first["Move"])].y, 0.1f) << "up again on the floor";
    }
}

// The same walk with the block held (R) from just before the gripper
// reaches: the grip is blockable, so it does not catch the player. The
// gripper reaches ("GripOpponent") but holds nothing (no "GripHold") and
// pauses; the player stands in its guard ("Block"), never "Gripped".
TEST_F(DemoFrame, TheGrippersReachDoesNotCatchAPlayerHoldingItsBlock)
{
    constexpr int kLast = 300;
    const fs::path trace = root / "guarded-trace.txt", entities = root / "guarded-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "guarded.bmp", root / "guarded.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_DEMO_ONLY=gripper", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL
                                    "40 mouse -630 0; 50 key W down; 200 key W up; 205 key r down; 320 key r up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=gripper", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("gripper")) << errors;
    const std::map<int, std::string>& gripper = e.at("gripper");
    const int reach = FirstFrameWhere(gripper, 1, [](const std::string& l) { return ReportState(l) == NameCrc("GripOpponent"); });
    ASSERT_GT(reach, 0) << "the gripper reaches for the player";
    EXPECT_EQ(FirstFrameWhere(gripper, reach, [](const std::string& l) { return ReportState(l) == NameCrc("GripHold"); }), 0)
        << "it holds nothing";
    for (int f = reach; f <= kLast; ++f) {
        EXPECT_EQ(t[size_t(f)].state, NameCrc("Block")) << "the player keeps its guard at frame " << f;
        EXPECT_EQ(t[size_t(f)].health, 100.0f) << "untouched at frame " << f;
    }
}

} // namespace
