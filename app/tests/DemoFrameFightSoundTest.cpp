// The program itself on demo/, without a display: what the fight sounds
// like and shows. Each blow, block, power, bolt, death and step starts its
// sound cue where it happens (the cue report, QO_FRAME_SNAPSHOT_CUES; one
// run captures the sound through OpenAL Soft's wave-file output), and the
// push's wave, the repulse's blast and a blow's spark start their effects
// (the effects report, QO_FRAME_SNAPSHOT_EFFECTS) and are seen in the
// pictures.
#include "app/tests/DemoFrameFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;

// The walk into the annex to the raiders (as in the reaction rows): W from
// frame 50 to 255 takes the player from the hall through the doorway to
// them; their cleaves land from about frame 275, the player's strike at
// 300 takes 10 from both, and the strikes at 360 and 420 kill them (18
// health each).
constexpr const char* kFight = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "
                                                        "300 button down; 301 button up; 360 button down; 361 button up; "
                                                        "420 button down; 421 button up";

// Every blow, strike, death and step of the fight starts its cue, placed at
// the entity it belongs to, on the frame it happens: a raider's cleave and
// the player's strike swing the blade where the striker stands ("blade_swing"),
// a blow that takes health makes the one it hurts cry out where it stands
// ("player_pain", "raider_pain"), a raider cries its last where it falls
// ("raider_death"), and the player's walk sounds a footstep about every
// half second at its feet, none before it walks. The rows are built from the
// traces: each names the cue, the place and the frames it must start in.
TEST_F(DemoFrame, EveryBlowStrikeDeathAndStepOfTheFightStartsItsCueWhereItHappens)
{
    const fs::path trace = root / "sound-trace.txt", entities = root / "sound-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "sound.bmp", root / "sound.bmp", "480", "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(), std::string("QO_INPUT_SCRIPT=") + kFight,
                                    "CUES=1", "QO_FRAME_SNAPSHOT_ENTITY=raider_west,raider_east",
                                    "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<CueStart> starts = CueStarts(errors);
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 480u);
    const EntityTrace e = ReadEntityTrace(entities);

    struct Row {
        std::string what, cue;
        float x, z;
        int first, last;
    };
    std::vector<Row> rows;
    int hurt = 0;   // the first blow that takes the player's health
    for (size_t f = 2; f < t.size() && hurt == 0; ++f)
        if (t[f].health < t[f - 1].health)
            hurt = int(f);
    ASSERT_GT(hurt, 0) << "a raider's cleave takes the player's health";
    rows.push_back({"the player hurt at frame " + std::to_string(hurt), "player_pain", t[size_t(hurt)].x, t[size_t(hurt)].z,
                    hurt - 1, hurt + 1});
    const int strike = 301 + int(std::find_if(t.begin() + 301, t.end(), [](const TraceLine& l) {
                                     return l.state == NameCrc("Strike1");
                                 }) - (t.begin() + 301));
    ASSERT_LT(strike, int(t.size())) << "the click at 300 strikes";
    rows.push_back({"the player's strike", "blade_swing", t[size_t(strike)].x, t[size_t(strike)].z, strike, strike + 4});
    for (const char* name : {"raider_west", "raider_east"}) {
        ASSERT_TRUE(e.count(name)) << errors;
        const std::map<int, std::string>& r = e.at(name);
        const auto at = [&](int frame, float* x, float* z) {
            float y = 0;
            ASSERT_TRUE(r.count(frame) && ReportPlace(r.at(frame), x, &y, z)) << name << " at frame " << frame;
        };
        // The first cleave that reaches its swing (frame 12 of its clip): a
        // blow can cut one short before it.
        int cleave = 0;
        for (int from = 200; cleave == 0;) {
            const int start = FirstFrameWhere(r, from, [](const std::string& l) { return ReportState(l) == NameCrc("Cleave"); });
            if (start <= 0)
                break;
            int held = 0;
            while (r.count(start + held) && ReportState(r.at(start + held)) == NameCrc("Cleave"))
                ++held;
            if (held > 12)
                cleave = start;
            from = start + held;
        }
        const int struck = FirstFrameWhere(r, 290, [](const std::string& l) { return ReportValue(l, "health") < 18.0f; });
        const int dies = FirstFrameWhere(r, 290, [](const std::string& l) { return ReportValue(l, "health") <= 0.0f; });
        ASSERT_GT(cleave, 0) << name << " cleaves to its swing";
        ASSERT_GT(struck, 0) << name << " is struck";
        ASSERT_GT(dies, 0) << name << " is killed";
        float x = 0, z = 0;
        at(cleave, &x, &z);
        rows.push_back({std::string(name) + "'s cleave", "blade_swing", x, z, cleave, cleave + 14});
        at(struck, &x, &z);
        rows.push_back({std::string(name) + " struck", "raider_pain", x, z, struck - 1, struck + 1});
        at(dies, &x, &z);
        rows.push_back({std::string(name) + " killed", "raider_death", x, z, dies - 1, dies + 1});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_GE(StartsNear(starts, row.cue, row.x, row.z, 0.2f, row.first, row.last), 1)
            << row.cue << " at " << row.x << " " << row.z << " in frames " << row.first << " to " << row.last << ":\n" << errors;
    }

    // The walk's steps, at the player's feet while it walks: a left and a
    // right foot a second (a turn on the way may hold one back a little),
    // none before W is pressed.
    std::vector<int> steps;
    for (const CueStart& s : starts) {
        const int f = s.Frame();
        if (s.cue == "footstep" && f >= 1 && f < int(t.size()) && std::hypot(s.x - t[size_t(f)].x, s.z - t[size_t(f)].z) < 0.15f)
            steps.push_back(f);
    }
    ASSERT_GE(steps.size(), 10u) << "a step about every half second of the walk (frames 50 to 255):\n" << errors;
    EXPECT_GT(steps.front(), 50) << "no step before the walk";
    for (size_t i = 1; i < steps.size() && steps[i] <= 255; ++i)
        EXPECT_LE(steps[i] - steps[i - 1], 24) << "steps at frames " << steps[i - 1] << " and " << steps[i];
}

// The player's block, repulse, push and lightning bolt each start their
// cue where the player stands as they go off: the parry of the red
// figure's strike (the run that names "strike"; R held from frame 40)
// clangs ("block_clang"); in the hall, E while R holds the block repulses
// ("repulse_wave", frame 50), a tap of E pushes ("push_wave", 120) and a
// tap of Q throws the bolt ("lightning_bolt", 200). The bolts of the room's
// script strike the crate on the slab (3 s) and the annex's figure (6 s):
// each sounds where it strikes ("bolt_strike").
TEST_F(DemoFrame, TheBlockThePowersAndTheBoltsEachStartTheirCueWhereTheyGoOff)
{
    struct Run {
        const char* name;
        const char* only;
        const char* script;
        int frames;
    };
    struct Row {
        const char* cue;
        int from, to;          // the frames it must start in
        bool atThePlayer;      // else where the row says
        float x, z;
    };
    const Run runs[] = {{"the parry", "QO_DEMO_ONLY=strike", "40 key R down; 120 key R up", 130},
                        {"the powers", "QO_DEMO_ONLY=none", "45 key r down; 50 key e down; 51 key e up; 60 key r up; "
                                                            "120 key e down; 121 key e up; 200 key q down; 201 key q up",
                         240},
                        {"the room's bolts", "QO_FRAME_SNAPSHOT_NOPLAYER=1", "", 200}};
    const std::vector<Row> rows[] = {
        {{"block_clang", 41, 120, true, 0, 0}},
        {{"repulse_wave", 50, 62, true, 0, 0}, {"push_wave", 120, 132, true, 0, 0}, {"lightning_bolt", 200, 212, true, 0, 0}},
        {{"bolt_strike", 80, 110, false, 1.2f, -5.95f}, {"bolt_strike", 170, 200, false, -2.0f, 4.15f}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(runs[i].name);
        const fs::path trace = root / "powers-trace.txt";
        fs::remove(trace);
        const std::string last = std::to_string(runs[i].frames);
        fs::remove(root / "powers.bmp");
        ASSERT_TRUE(RunUntilSnapshotOf(root / "powers.bmp", root / "powers.bmp", last, "QO_FRAME_SNAPSHOT",
                                       {"QO_NO_DRAW=1", "CUES=1", runs[i].only, "QO_PLAYER_TRACE=" + trace.string(),
                                        std::string("QO_INPUT_SCRIPT=") + runs[i].script}))
            << "the program saved no frame";
        const std::vector<CueStart> starts = CueStarts(errors);
        const std::vector<TraceLine> t = ReadTrace(trace);
        for (const Row& row : rows[i]) {
            SCOPED_TRACE(row.cue);
            float x = row.x, z = row.z;
            if (row.atThePlayer) {
                ASSERT_GT(t.size(), size_t(row.to));
                x = t[size_t(row.from)].x;
                z = t[size_t(row.from)].z;
            }
            EXPECT_EQ(StartsNear(starts, row.cue, x, z, 0.3f, row.from, row.to), 1)
                << "at " << x << " " << z << " in frames " << row.from << " to " << row.to << ":\n" << errors;
        }
    }
}

// The first raider's cleave that lands on the player (about 9.2 s in) is
// heard over the annex's quiet, through the real path (the level's bank,
// the cue, OpenAL Soft's wave-file output): the player's cry, 370 Hz, rises
// well above the annex's hum (220 Hz, the annex's preset 20 dB down) over
// the second before it.
TEST_F(DemoFrame, ARaidersBlowOnThePlayerIsHeardAboveTheAnnexsHum)
{
    const AudioCapture::Capture heard =
        RunCapturingSound("blow", 300, {std::string("QO_INPUT_SCRIPT=") + kFight, "CUES=1"});
    const std::vector<CueStart> starts = CueStarts(errors);
    ASSERT_TRUE(std::any_of(starts.begin(), starts.end(), [](const CueStart& s) { return s.cue == "player_pain"; }))
        << "a blow on the player by 10 s:\n" << errors;
    ASSERT_GT(heard.rate, 0u) << "the sound was captured";
    const double seconds = double(heard.first.size()) / heard.rate;
    ASSERT_GT(seconds, 8.0);
    // Windows of 0.1 s: 22 whole cycles of the hum, which then stays out of
    // the cry's filter.
    double when = 0.0;
    const float cry = LoudestTone(heard, 370.0, 0.0, seconds, &when), hum = LoudestTone(heard, 220.0, when - 1.0, when);
    std::fprintf(stderr, "the cry at %.2f s of the capture: %.4f; the hum over the second before: %.4f\n", when,
                 double(cry), double(hum));
    RecordProperty("cry_level", std::to_string(cry));
    RecordProperty("hum_level", std::to_string(hum));
    EXPECT_GT(hum, 0.0f) << "the hum is heard";
    EXPECT_GT(cry, 0.003f) << "the cry at its loudest, " << when << " s into the capture";
    EXPECT_GT(cry, 2.0f * hum) << "above the hum's " << hum;
}

// What the powers and a blow show: the repulse's blast starts at the
// player's feet (frame 50) and spreads as a ring of pale violet motes round
// it two frames on, where none was before; the push's wave leaves from the
// player's shoulder (frame 120) and trails pale cyan motes on its way to the
// red figure; the player's strike (the fight's click at 300) fires a spark
// at the struck raiders' chests, white-hot yellow sprites on the picture
// that the frame before the strike lacks. The pictures are the player's
// view; the effects report says where each started.
TEST_F(DemoFrame, TheRepulseThePushAndABlowEachStartTheirEffectAndAreSeen)
{
    const auto violet = [](const Rgb& c) { return c.r > 150 && c.g > 100 && c.b > 200 && c.b > c.g + 40; };
    const auto cyan = [](const Rgb& c) { return c.r > 90 && c.r < 210 && c.g > 200 && c.b > 220; };
    const auto spark = [](const Rgb& c) { return c.r > 200 && c.g > 170 && c.b < 170 && c.r > c.b + 70; };
    struct Run {
        const char* name;
        const char* only;       // the room's script's action, or "" for all of it
        const char* script;
        const char* frames;     // the frame before, and the frame that shows it
        const char* effect;
        const std::function<bool(const Rgb&)> colour;
        int seen;               // at least so many pixels of it
        float height;           // above the player's feet it starts, or -1 for a struck raider's chest
    };
    const Run runs[] = {
        {"the repulse", "QO_DEMO_ONLY=none", "45 key r down; 50 key e down; 51 key e up; 60 key r up", "44,56", "repulse_wave", violet, 300, 0.0f},
        {"the push", "QO_DEMO_ONLY=none", "120 key e down; 121 key e up", "118,126", "push_wave", cyan, 40, 1.4f},
        {"a blow", "", kFight, "296,306", "hit_spark", spark, 40, -1.0f},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path trace = root / "effects-trace.txt";
        fs::remove(trace);
        const std::string frames = run.frames, before = frames.substr(0, frames.find(',')),
                          after = frames.substr(frames.find(',') + 1);
        std::vector<std::string> options = {"QO_NO_DRAW=1", "EFFECTS=1", "QO_PLAYER_TRACE=" + trace.string(),
                                            std::string("QO_INPUT_SCRIPT=") + run.script};
        if (*run.only)
            options.push_back(run.only);
        ASSERT_TRUE(RunUntilSnapshotOf(root / "seen.bmp", root / ("seen-" + after + ".bmp"), frames, "QO_FRAME_SNAPSHOT", options))
            << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(std::stoi(after)));
        const std::string started = std::string("snapshot: effect started Shared/Effects/") + run.effect + ".vfx at ";
        const size_t at = errors.find(started);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << run.effect << " started:\n" << errors;
            continue;
        }
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(errors.c_str() + at + started.size(), "%f %f %f", &x, &y, &z), 3);
        if (run.height >= 0.0f) {
            const TraceLine& p = t[size_t(std::stoi(before))];
            EXPECT_LT(std::hypot(x - p.x, z - p.z), 0.5f) << "where the player stands: " << p.x << " " << p.z;
            EXPECT_NEAR(y, p.y + run.height, 0.15f);
        } else {
            EXPECT_NEAR(y, 1.3f, 0.1f) << "at a raider's chest";
            EXPECT_GT(z, 5.0f) << "in the annex, where the raiders stand";
        }
        Picture shown, earlier;
        ASSERT_TRUE(LoadPicture((root / ("seen-" + before + ".bmp")).string(), &earlier));
        ASSERT_TRUE(LoadPicture((root / ("seen-" + after + ".bmp")).string(), &shown));
        // Below the HUD's top line, above its corner badge.
        const int top = shown.height / 10, bottom = shown.height * 8 / 10;
        const int was = CountPixels(earlier, 0, top, earlier.width - 1, bottom, run.colour);
        const int is = CountPixels(shown, 0, top, shown.width - 1, bottom, run.colour);
        RecordProperty(std::string(run.effect) + "_pixels", std::to_string(is));
        EXPECT_GE(is, run.seen) << "frame " << after << " shows it";
        EXPECT_LT(was * 4, is) << "frame " << before << " has " << was << " such pixels";
    }
}

} // namespace
