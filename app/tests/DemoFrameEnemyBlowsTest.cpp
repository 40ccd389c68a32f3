// The program itself on demo/, without drawing: how each enemy kind of the
// annex's encounter answers the player's blade, read from the entity trace
// and the cue report (QO_FRAME_SNAPSHOT_CUES). Each kind speaks in a voice of
// its own (its actor's voice set): a cry when a blow hurts it, a last cry as
// it dies, a shout when a blow of its own lands.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

// A dash and a step bring the player up to the red figure, and it strikes
// from frame 90 on, once a second; the blade takes whoever stands within
// its reach round the figure.
std::string StrikesEverySecond(int until)
{
    std::string script = "40 key shift down; 42 key shift up; 60 key w down; 75 key w up";
    for (int f = 90; f <= until; f += 30)
        script += "; " + std::to_string(f) + " button down; " + std::to_string(f + 1) + " button up";
    return script;
}

// A run that names "stand_" and a kind has its spawner bring one in and
// stands it beside the red figure with its brain off, so the player's
// strikes at the figure reach it too. Its first blow (10 of its health)
// makes it reel back ("Recoil", the reaction its actor's hit table names for
// its trunk) and cry out where it stands in its own voice, on that frame;
// the blow that takes the last of its health lays it down ("Dead") with its
// last cry. A kind without a voice set of its own stays silent (or, given
// the first raiders' set, cries the raiders' cry), and these rows fail.
TEST_F(DemoFrame, EachEnemyKindStruckByTheBladeReelsAndCriesInItsOwnVoiceAndCriesItsLastAsItDies)
{
    struct Kind {
        const char* only;      // the run's QO_DEMO_ONLY
        const char* name;      // the entity it stands
        float health;          // its whole health
        const char* voice;     // its cues' names begin so
        int last;              // the run's last frame: strikes enough to kill it
    };
    const Kind kinds[] = {
        {"stand_raider_wave", "raider_wave3_west", 28.0f, "wave_raider", 220},
        {"stand_bolter", "bolter", 20.0f, "bolter", 220},
        {"stand_gripper", "gripper", 28.0f, "gripper", 220},
        {"stand_champion", "champion", 150.0f, "champion", 560},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.only);
        const fs::path picture = root / "blows.bmp", entities = root / "blows-entities.txt";
        fs::remove(picture);
        fs::remove(entities);
        ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kind.last), "QO_FRAME_SNAPSHOT",
                                       {"QO_NO_DRAW=1", std::string("QO_DEMO_ONLY=") + kind.only, "CUES=1",
                                        std::string("QO_FRAME_SNAPSHOT_ENTITY=") + kind.name,
                                        "QO_ENTITY_TRACE=" + entities.string(),
                                        "QO_INPUT_SCRIPT=" + StrikesEverySecond(kind.last - 40)}))
            << "the program saved no frame";
        const EntityTrace e = ReadEntityTrace(entities);
        ASSERT_TRUE(e.count(kind.name)) << errors;
        const std::map<int, std::string>& r = e.at(kind.name);
        const std::vector<CueStart> starts = CueStarts(errors);
        const std::string pain = std::string(kind.voice) + "_pain", death = std::string(kind.voice) + "_death";

        const int blow = FirstFrameWhere(r, 80, [&](const std::string& l) { return ReportValue(l, "health") < kind.health; });
        ASSERT_GT(blow, 0) << "the blade reaches it";
        EXPECT_EQ(ReportValue(r.at(blow), "health"), kind.health - 10.0f) << "the player's strike: " << r.at(blow);
        const int reels = FirstFrameWhere(r, blow, [](const std::string& l) { return ReportState(l) == NameCrc("Recoil"); });
        EXPECT_TRUE(reels >= blow && reels <= blow + 2) << "it reels back from the blow at frame " << blow << ": " << r.at(blow);
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ReportPlace(r.at(blow), &x, &y, &z));
        EXPECT_EQ(StartsNear(starts, pain, x, z, 0.3f, blow - 1, blow + 1), 1)
            << pain << " where it stands, " << x << " " << z << ", at frame " << blow << ":\n" << errors;
        EXPECT_EQ(StartsNear(starts, "raider_pain", x, z, 0.3f, 1, kind.last), 0) << "not the first raiders' cry";

        const int dies = FirstFrameWhere(r, blow, [](const std::string& l) { return ReportValue(l, "health") <= 0.0f; });
        ASSERT_GT(dies, 0) << "the strikes kill it by frame " << kind.last;
        const int down = FirstFrameWhere(r, dies, [](const std::string& l) { return ReportState(l) == NameCrc("Dead"); });
        EXPECT_TRUE(down >= dies && down <= dies + 2) << "it falls dead at frame " << dies;
        ASSERT_TRUE(ReportPlace(r.at(dies), &x, &y, &z));
        EXPECT_EQ(StartsNear(starts, death, x, z, 0.3f, dies - 1, dies + 2), 1)
            << death << " where it falls, at frame " << dies << ":\n" << errors;
    }
}

// A blow of an enemy's own that lands makes it shout where it stands, on
// the frame the blow takes the player's health, none before: the bolter's
// bolt striking the player standing still in its run (QO_DEMO_ONLY=bolter;
// "bolter_cry"), and the first raider's cleave on the player who walks up to
// the two at the annex's back ("raider_cry", at the one that struck).
TEST_F(DemoFrame, AnEnemysBlowThatLandsMakesItShoutWhereItStands)
{
    struct Case {
        const char* name;
        std::vector<std::string> settings;   // the run's own
        std::vector<std::string> attackers;  // the entities one of which strikes
        const char* cue;
        int last;
    };
    const Case cases[] = {
        {"the bolter's bolt", {"QO_DEMO_ONLY=bolter"}, {"bolter"}, "bolter_cry", 130},
        {"a raider's cleave",
         {"QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up"},
         {"raider_west", "raider_east"}, "raider_cry", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path picture = root / "shout.bmp", trace = root / "shout-trace.txt", entities = root / "shout-entities.txt";
        for (const fs::path& old : {picture, trace, entities})
            fs::remove(old);
        std::string names;
        for (const std::string& a : c.attackers)
            names += (names.empty() ? "" : ",") + a;
        std::vector<std::string> settings = {"QO_NO_DRAW=1", "CUES=1", "QO_FRAME_SNAPSHOT_ENTITY=" + names,
                                             "QO_PLAYER_TRACE=" + trace.string(), "QO_ENTITY_TRACE=" + entities.string()};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(c.last), "QO_FRAME_SNAPSHOT", settings))
            << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(c.last));
        int struck = 0;
        for (int f = 2; f <= c.last && struck == 0; ++f)
            if (t[size_t(f)].health < t[size_t(f - 1)].health)
                struck = f;
        ASSERT_GT(struck, 0) << "a blow lands on the player";
        const EntityTrace e = ReadEntityTrace(entities);
        const std::vector<CueStart> starts = CueStarts(errors);
        int shouts = 0;
        for (const std::string& a : c.attackers) {
            ASSERT_TRUE(e.count(a) && e.at(a).count(struck)) << errors;
            float x = 0, y = 0, z = 0;
            ASSERT_TRUE(ReportPlace(e.at(a).at(struck), &x, &y, &z));
            shouts += StartsNear(starts, c.cue, x, z, 0.3f, struck - 1, struck + 1);
        }
        EXPECT_EQ(shouts, 1) << "at the one that struck, as its blow lands at frame " << struck << ":\n" << errors;
        EXPECT_EQ(StartsNear(starts, c.cue, 0, 0, 1000.0f, 1, struck - 2), 0) << "no shout before its blow lands";
    }
}

} // namespace
