// The program itself on demo/, without drawing: how each enemy kind of the
// annex's encounter answers the player's blade, read from the entity trace
// and the cue report (QO_FRAME_SNAPSHOT_CUES). Each kind speaks in a voice of
// its own (its actor's voice set): a cry when a blow hurts it, a last cry as
// it dies, a shout when a blow of its own lands.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The red figure, the fight's first enemy, answers each of the player's
// blows as the enemy kinds do (QO_DEMO_ONLY=none: the room's actions left
// out): the blade's strike (a dash and a step bring the player up to it) and
// the thrown glaive (R with a click) reel it back ("Recoil"), the lightning
// bolt (Q) doubles it over ("Flinch"), on the frame the blow takes its
// health or the next; each starts the hit spark at its chest, seen in the
// picture two frames after the blow and not in the one before (but for the
// glaive's, whose yellow blade is there too), and its cry
// in a voice of its own ("target_pain") where it stands. Before, it stood
// through every blow, silent, with no spark.
TEST_F(DemoFrame, TheRedFigureReelsSparksAndCriesAtTheStrikeTheBoltAndTheGlaive)
{
    const auto spark = [](const Rgb& c) { return c.r > 200 && c.g > 170 && c.b < 170 && c.r > c.b + 70; };
    struct Run {
        const char* name;
        const char* script;
        const char* reaction;
        float health;   // after the blow
        bool pictured;  // the glaive's own yellow blade stands at the figure as it strikes
    };
    const Run runs[] = {
        {"the strike", "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up", "Recoil",
         90.0f, true},
        {"the bolt", "45 key q down; 46 key q up", "Flinch", 80.0f, true},
        {"the glaive", "40 key r down; 50 button down; 51 button up; 60 key r up", "Recoil", 85.0f, false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // A first run finds the blow's frame; a second saves the pictures round it.
        const TracedRun traced = RunTraced("figure", 130, "none", "target", run.script);
        ASSERT_TRUE(traced.saved) << "the program saved no frame";
        const EntityTrace e = ReadEntityTrace(traced.entities);
        ASSERT_TRUE(e.count("target")) << errors;
        const std::map<int, std::string>& r = e.at("target");
        const int blow = FirstFrameWhere(r, 1, [](const std::string& l) { return ReportValue(l, "health") < 100.0f; });
        ASSERT_GT(blow, 0) << "the blow reaches it";
        EXPECT_EQ(ReportValue(r.at(blow), "health"), run.health) << r.at(blow);
        const int reacts = FirstFrameWhere(r, blow, [&](const std::string& l) { return ReportState(l) == NameCrc(run.reaction); });
        EXPECT_TRUE(reacts >= blow && reacts <= blow + 1) << run.reaction << " at the blow, frame " << blow << ": "
                                                          << (reacts > 0 ? r.at(reacts) : r.at(blow));
        if (reacts > 0) {
            EXPECT_EQ(ReportState(r.at(reacts + 12)), NameCrc(run.reaction)) << "the reaction plays out";
        }
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ReportPlace(r.at(blow), &x, &y, &z));
        const std::vector<CueStart> starts = CueStarts(errors);
        EXPECT_EQ(StartsNear(starts, "target_pain", x, z, 0.3f, blow - 1, blow + 1), 1)
            << "its cry where it stands at frame " << blow << ":\n" << errors;
        const std::string started = "snapshot: effect started Shared/Effects/hit_spark.vfx at ";
        const size_t at = errors.find(started);
        ASSERT_NE(at, std::string::npos) << "no spark:\n" << errors;
        float sx = 0, sy = 0, sz = 0;
        ASSERT_EQ(std::sscanf(errors.c_str() + at + started.size(), "%f %f %f", &sx, &sy, &sz), 3);
        EXPECT_LT(std::hypot(sx - x, sz - z), 0.3f) << "the spark at the figure";
        EXPECT_NEAR(sy, y + 1.3f, 0.1f) << "at its chest";
        if (!run.pictured)
            continue;

        const std::string before = std::to_string(blow - 1), after = std::to_string(blow + 2);
        for (const std::string& frame : {before, after})
            fs::remove(root / ("struck-" + frame + ".bmp"));
        ASSERT_TRUE(RunUntilSnapshotOf(root / "struck.bmp", root / ("struck-" + after + ".bmp"), before + "," + after,
                                       "QO_FRAME_SNAPSHOT",
                                       {"QO_DEMO_ONLY=none", std::string("QO_INPUT_SCRIPT=") + run.script}))
            << "the program saved no frame";
        Picture earlier, shown;
        ASSERT_TRUE(LoadPicture((root / ("struck-" + before + ".bmp")).string(), &earlier));
        ASSERT_TRUE(LoadPicture((root / ("struck-" + after + ".bmp")).string(), &shown));
        // Round the figure's chest as the view of that frame sees it.
        const std::vector<TraceLine> t = ReadTrace(traced.trace);
        ASSERT_GT(t.size(), size_t(blow + 2));
        const TraceLine& view = t[size_t(blow + 2)];
        const float eye[3] = {view.vx, view.vy, view.vz}, looked[3] = {view.tx, view.ty, view.tz};
        int px = 0, py = 0;
        ProjectSeenFrom(eye, looked, 43.0f, sx, sy, sz, shown, &px, &py);
        const int reach = shown.width / 10;
        const int was = CountPixels(earlier, px - reach, py - reach, px + reach, py + reach, spark);
        const int is = CountPixels(shown, px - reach, py - reach, px + reach, py + reach, spark);
        RecordProperty(std::string("spark_pixels_") + run.reaction, std::to_string(is));
        EXPECT_GE(is, 20) << "frame " << after << " shows the spark round " << px << " " << py;
        EXPECT_LT(was * 4, is) << "frame " << before << " has " << was << " such pixels there";
    }
}

// The red figure's cry is heard through the real path (the level's bank,
// its voice set's cue, OpenAL Soft's wave-file output): the player's strike
// at it (frame 90) brings its cry, 2700 Hz, well above what the capture
// holds at that pitch over the seconds before.
TEST_F(DemoFrame, TheRedFiguresCryIsHeardWhenTheBladeStrikesIt)
{
    const AudioCapture::Capture heard = RunCapturingSound(
        "figure", 130,
        {"QO_DEMO_ONLY=none", "CUES=1",
         "QO_INPUT_SCRIPT=40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up"});
    ExpectTheCueHeardAboveItsQuiet(heard, errors, "target_pain", 2700.0, "cry_level");
}

// The red figure's bolt (the run that names "bolt": a pulse shot at the
// player at 2.5 s) is seen as it flies, its pale blue sparks trailing it
// (the bolt's flight effect) in the picture of the frame it is halfway
// there and not in the one before it leaves; it strikes the player, who
// takes its 20 and flinches (a light blow), and its strike is heard where it
// hits. Before, the bolt flew unseen and the player stood through it.
TEST_F(DemoFrame, TheRedFiguresBoltIsSeenInFlightAndMakesThePlayerFlinch)
{
    // The trail's white-blue sparks, bluer than anything the hall shows there.
    const auto blue = [](const Rgb& c) { return c.b > 200 && c.g > 190 && c.r < 230 && c.b > c.r + 20; };
    const TracedRun traced = RunTraced("bolt", 110, "bolt", "Projectile_0");
    ASSERT_TRUE(traced.saved) << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(traced.trace);
    ASSERT_GT(t.size(), 110u);
    int struck = 0;
    for (int f = 2; f <= 110 && struck == 0; ++f)
        if (t[size_t(f)].health < t[size_t(f - 1)].health)
            struck = f;
    ASSERT_GT(struck, 0) << "the bolt strikes the player";
    EXPECT_EQ(t[size_t(struck)].health, 80.0f);
    bool flinched = false;
    for (int f = struck; f <= struck + 2; ++f)
        flinched = flinched || t[size_t(f)].state == NameCrc("Flinch");
    EXPECT_TRUE(flinched) << "the player flinches at frame " << struck;
    EXPECT_NE(errors.find("snapshot: effect started Shared/Effects/bolt_flight.vfx at -4.40 1.30 -1.15"), std::string::npos)
        << "the bolt's flight effect starts where it leaves:\n" << errors;
    const std::vector<CueStart> starts = CueStarts(errors);
    EXPECT_EQ(StartsNear(starts, "bolt_strike", t[size_t(struck)].x, t[size_t(struck)].z, 0.5f, struck - 1, struck + 1), 1)
        << "its strike heard where it hits:\n" << errors;
    const EntityTrace e = ReadEntityTrace(traced.entities);
    ASSERT_TRUE(e.count("Projectile_0")) << errors;
    const std::map<int, Place> bolt = PlacesOf(e.at("Projectile_0"));
    const auto first = bolt.lower_bound(70);
    ASSERT_NE(first, bolt.end()) << "the bolt flies";
    const int launched = first->first, midway = (launched + struck) / 2;

    const std::string before = std::to_string(launched - 3), during = std::to_string(midway);
    ASSERT_TRUE(RunUntilSnapshotOf(root / "flight.bmp", root / ("flight-" + during + ".bmp"), before + "," + during,
                                   "QO_FRAME_SNAPSHOT", {"QO_DEMO_ONLY=bolt"}))
        << "the program saved no frame";
    Picture earlier, shown;
    ASSERT_TRUE(LoadPicture((root / ("flight-" + before + ".bmp")).string(), &earlier));
    ASSERT_TRUE(LoadPicture((root / ("flight-" + during + ".bmp")).string(), &shown));
    ASSERT_TRUE(bolt.count(midway));
    const Place& p = bolt.at(midway);
    const TraceLine& view = t[size_t(midway)];
    const float eye[3] = {view.vx, view.vy, view.vz}, target[3] = {view.tx, view.ty, view.tz};
    int px = 0, py = 0;
    ProjectSeenFrom(eye, target, 43.0f, p.x, p.y, p.z, shown, &px, &py);
    const int reach = shown.width / 12;
    const int was = CountPixels(earlier, px - reach, py - reach, px + reach, py + reach, blue);
    const int is = CountPixels(shown, px - reach, py - reach, px + reach, py + reach, blue);
    RecordProperty("bolt_pixels", std::to_string(is));
    EXPECT_GE(is, 40) << "the bolt's sparks round " << px << " " << py << " in frame " << during;
    EXPECT_LT(was * 4, is) << "frame " << before << " has " << was << " such pixels there";
}

// A raider's cleave opens its contact window round the blow (frames 12 to
// 16 of the clip): while it is open the raider holds one of its target's
// attack slots, so the player trace's count of the player's attackers is 1
// or 2 (both raiders cleaving) only on frames where a raider is in its
// "Cleave", and 0 again once every cleave has passed its window. The walk
// into the annex meets both raiders' cleaves by about frame 275. Before,
// no clip of the demo opened a contact window and the count stayed 0.
TEST_F(DemoFrame, ARaidersCleaveHoldsAnAttackSlotOnThePlayerThroughItsContactWindow)
{
    constexpr int kLast = 330;
    const fs::path trace = root / "slots-trace.txt", entities = root / "slots-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "slots.bmp", root / "slots.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=raider_west,raider_east", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::map<int, std::string> lines = ByFrame(Lines(trace));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("raider_west") && e.count("raider_east")) << errors;
    int held = 0;
    for (const auto& [f, line] : lines) {
        const size_t at = line.find(" attackers ");
        ASSERT_NE(at, std::string::npos) << line;
        const int attackers = std::atoi(line.c_str() + at + 11);
        int cleaving = 0;
        for (const char* name : {"raider_west", "raider_east"})
            if (e.at(name).count(f) && ReportState(e.at(name).at(f)) == NameCrc("Cleave"))
                ++cleaving;
        EXPECT_LE(attackers, cleaving) << "frame " << f << ": only a cleaving raider holds a slot";
        held += attackers > 0 ? 1 : 0;
    }
    EXPECT_GE(held, 8) << "the cleaves' windows hold slots on the player for frames";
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
