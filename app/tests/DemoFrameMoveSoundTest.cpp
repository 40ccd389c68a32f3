// The program itself on demo/, without a display: what the rest of the
// player's kit sounds like. Each combo's strike, air attack, grip verb, the
// finishing move, the vazid and glaive locks, the block powers, a power-up,
// the block counters and the glaive's throw start their sound cue where
// they happen, within a few frames of the move that makes them (the cue
// report, QO_FRAME_SNAPSHOT_CUES); so do the player's last cry, a raider's
// parry and the soldier's steps. The lightning shield is seen while it is
// up, and one run captures the sound through OpenAL Soft's wave-file output.
#include "app/tests/DemoFrameFixture.h"
#include "app/tests/PlayerKitChecks.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;

// What a cue's start is timed by.
enum class Key {
    kEnters,   // `who` goes into `state`
    kHurt,     // `who` loses at least `amount` of its health in one frame
    kLeaves,   // `who` leaves the world (a pickup taken)
};

// One sound of a run: the cue, whose move times it (the player when `who`
// is null, else an entity of the run's reports) and where it must be heard:
// within `near` of the player as it starts, or of `who` on the key's frame.
// It must start from the frame before the key to `within` frames after it.
struct Heard {
    const char* cue;
    const char* who;
    Key key;
    const char* state;
    float amount;
    bool atThePlayer;
    int within;
    float near;
};

struct MoveRun {
    const char* name;
    const char* only;       // the variant of the room (QO_DEMO_ONLY), none for the room itself
    const char* script;
    int last;
    int from;               // the first frame a key is looked for
    std::vector<Heard> heard;
};

constexpr const char* kReports = "target,raider_west,raider_east,walker,pickup_damage";

// The player in a state, heard where it stands.
Heard PlayerIn(const char* cue, const char* state, int within = 4)
{
    return {cue, nullptr, Key::kEnters, state, 0.0f, true, within, 0.3f};
}

// Brought within reach of the red figure (QO_TO_THE_RED_FIGURE), a jump at
// 90 and a click at 98 strike in the air.
#define QO_AIR_STRIKE QO_TO_THE_RED_FIGURE "90 key space down; 92 key space up; 98 button down; 99 button up; "
// The walk into the annex to the raiders: W from frame 50.
#define QO_TO_THE_RAIDERS QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; "

std::string MashQ(int from, int to)
{
    std::string script = "70 key q down; 71 key q up; ";
    for (int f = from; f <= to; f += 6)
        script += std::to_string(f) + " key q down; " + std::to_string(f + 1) + " key q up; ";
    return script;
}

std::vector<MoveRun> MoveRuns()
{
    static const std::string mash = MashQ(80, 140);
    return {
        // The grip on the red figure (right button from 60): Left Shift
        // chokes it, Q charges it, the release throws it, and where it comes
        // to rest it blows up, taking the blast's 30 there.
        {"TheGripsChokeChargeAndBlast", nullptr,
         "60 button right down; 90 key shift down; 91 key shift up; 130 key q down; 131 key q up; 170 button right up", 260, 60,
         {PlayerIn("grip_choke", "GripChoke"), PlayerIn("grip_charge", "GripCharge", 6),
          {"lightning_blast", "target", Key::kHurt, nullptr, 20.0f, false, 1, 1.0f}}},
        {"TheGripsSmash", nullptr, "60 button right down; 100 key space down; 101 key space up; 150 button right up", 160, 60,
         {PlayerIn("grip_smash", "GripSmash", 6)}},
        {"TheGripsImpale", nullptr, "60 button right down; 100 button down; 101 button up; 250 button right up", 260, 60,
         {PlayerIn("grip_impale", "GripImpale")}},
        {"TheGripsDrop", nullptr, "60 button right down; 100 key r down; 101 key r up; 130 button right up", 150, 60,
         {PlayerIn("grip_drop", "GripDrop")}},
        // The hurl from the wave's start where the player stands (the west
        // raider held).
        {"TheGripsHurl", nullptr,
         QO_TO_THE_RAIDERS "250 key W up; 252 button right down; 290 key e down; 291 key e up; 340 button right up", 350, 252,
         {PlayerIn("grip_hurl", "GripHurl", 6)}},
        // A click late in the third strike: the variant strike.
        {"TheVariantStrike", nullptr,
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 96 button down; 97 button up; 102 button down; 103 button up; "
                                "112 button down; 113 button up",
         150, 90, {PlayerIn("heavy_swing", "StrikeVariant", 6)}},
        {"TheRunningStrike", nullptr, QO_TO_THE_RAIDERS "130 button down; 131 button up; 258 button down; 259 button up; 270 key W up",
         290, 250, {PlayerIn("heavy_swing", "RunStrike", 5)}},
        // In the air: the launcher (Space in the strike's window) and the
        // slam down (Space again); the launcher and Q: the grapple's blast.
        {"TheLauncherAndTheSlam", nullptr, QO_AIR_STRIKE "103 key space down; 104 key space up; 112 key space down; 113 key space up",
         165, 98, {PlayerIn("heavy_swing", "JumpLauncher"), PlayerIn("ground_slam", "GrappleSlam", 10)}},
        {"TheLauncherAndTheGrapplesBlast", nullptr, QO_AIR_STRIKE "103 key space down; 104 key space up; 112 key q down; 113 key q up",
         150, 98, {PlayerIn("grapple_blast", "GrappleExplode", 5)}},
        {"TheAirDive", nullptr, "40 key control down; 46 key space down; 48 key space up; 56 key shift down; 58 key shift up; 100 key control up",
         95, 56, {PlayerIn("air_strike", "AirDashAimed", 9)}},
        // The red figure weakened and dazed (QO_DEMO_ONLY=finisher): the
        // blade's click finishes it.
        {"TheFinishingMove", "finisher", QO_TO_THE_RED_FIGURE "90 button down; 91 button up", 160, 90,
         {PlayerIn("finishing_blow", "FinishingMove", 8)}},
        // Q at the red figure's held lightning (QO_DEMO_ONLY=vazidlock)
        // locks the two: the lock crackles as it starts; mashed, the figure
        // takes the loser's 30 and the player's win is heard; left alone,
        // the player takes it and its loss is heard.
        {"AVazidLockWon", "vazidlock", mash.c_str(), 220, 70,
         {PlayerIn("vazid_lock", "VurorLock", 3), {"vazid_lock_win", "target", Key::kHurt, nullptr, 25.0f, true, 2, 0.3f}}},
        {"AVazidLockLost", "vazidlock", "70 key q down; 71 key q up", 240, 100,
         {{"vazid_lock_lose", nullptr, Key::kHurt, nullptr, 25.0f, true, 2, 0.3f}}},
        // In the hall, with R held: Space corrupts the red figure, the right
        // button loosens the storm, Left Shift held throws the maelstrom.
        {"TheBlockPowers", nullptr,
         "45 key r down; 50 key space down; 52 key space up; 80 key r up; 120 key r down; 125 button right down; "
         "127 button right up; 160 key r up; 200 key r down; 205 key shift down; 215 key shift up; 240 key r up",
         270, 45,
         {PlayerIn("corruption", "Corrupt"), PlayerIn("storm", "StormRelease"), PlayerIn("maelstrom", "MaelstromRelease")}},
        // The walk to the hall's right wall runs over the damage power-up.
        {"APowerUpTaken", nullptr,
         "3 mouse -200 0; 4 mouse -50 0; 5 mouse -20 0; 8 mouse -5 0; 20 mouse 1400 0; 22 mouse 1400 0; 30 key w down; 110 key w up",
         110, 30, {{"powerup", "pickup_damage", Key::kLeaves, nullptr, 0.0f, true, 2, 0.4f}}},
        // The guard parries the red figure's strike (QO_DEMO_ONLY=strike)
        // and Q throws the counter bolt; by the raiders, the guard parries a
        // cleave and the click strikes the counter blow.
        {"TheCounterBolt", "strike", "40 key R down; 78 key q down; 79 key q up; 140 key R up", 170, 41,
         {PlayerIn("counter_shock", "BlockCounterLightning")}},
        {"TheCounterBlow", nullptr, QO_TO_THE_RAIDERS "255 key W up; 262 key R down; 280 button down; 281 button up; 330 key R up",
         340, 262, {PlayerIn("counter_strike", "BlockCounter")}},
        // The red figure's blade held up (QO_DEMO_ONLY=glaivelock), the
        // first strike locks the two: the blades clash as the lock starts;
        // mashed, the win's slash, and a strike in the cool-down clashes in
        // a mini lock; left alone, the loss.
        {"AGlaiveLockWon", "glaivelock",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 96 button down; 97 button up; 100 button down; 101 button up; "
                              "104 button down; 105 button up; 108 button down; 109 button up; 112 button down; 113 button up; "
                              "116 button down; 117 button up; 120 button down; 121 button up; 124 button down; 125 button up; "
                              "128 button down; 129 button up; 132 button down; 133 button up; 136 button down; 137 button up; "
                              "140 button down; 141 button up; 230 button down; 231 button up",
         270, 90,
         {PlayerIn("glaive_clash", "GlaiveLock", 3), PlayerIn("glaive_lock_win", "GlaiveLockWon", 5),
          {"glaive_clash", nullptr, Key::kEnters, "MiniLock", 0.0f, true, 3, 0.3f}}},
        {"AGlaiveLockLost", "glaivelock", QO_TO_THE_RED_FIGURE "90 button down; 91 button up", 260, 90,
         {PlayerIn("glaive_lock_lose", "GlaiveLockLost", 3)}},
        // R held and the left button throw the glaive at the red figure
        // (QO_DEMO_ONLY=none, the hall quiet): heard on the blade as it
        // leaves the player's hand, and where it strikes the figure.
        {"TheGlaiveThrow", "none", "45 key r down; 50 button down; 51 button up; 100 key r up", 100, 50,
         {{"glaive_throw", nullptr, Key::kEnters, "GlaiveThrow", 0.0f, true, 8, 0.8f},
          {"glaive_hit", "target", Key::kHurt, nullptr, 10.0f, false, 1, 1.0f}}},
        // Held on past a tenth of a second, the impaling throw.
        {"TheGlaivesImpalingThrow", nullptr, "45 key r down; 50 button down; 60 button up; 140 key r up", 150, 50,
         {{"glaive_throw", nullptr, Key::kEnters, "GlaiveThrowImpale", 0.0f, true, 8, 0.8f},
          {"glaive_hit", "target", Key::kHurt, nullptr, 10.0f, false, 1, 1.0f}}},
        // A raider standing guard parries the player's strike (as the
        // controls' row has it), its clang where it stands.
        {"ARaidersParry", nullptr,
         QO_TO_THE_RAIDERS "255 key W up; 262 key R down; 280 key R up; 284 button down; 285 button up", 320, 284,
         {{"block_clang", "raider_west", Key::kEnters, "Parry", 0.0f, false, 2, 0.3f}}},
        // Through the doorway the lethal annex (QO_DEMO_ONLY=death) strikes
        // the player down: its last cry where it falls.
        {"ThePlayersDeath", "death", QO_TO_THE_RAIDERS "200 key W up", 260, 50,
         {{"player_death", nullptr, Key::kEnters, "Dead", 0.0f, true, 2, 0.3f}}},
    };
}

// The key's frame of a row (0 when it never comes) and where it is heard from.
int KeyFrame(const Heard& h, int from, const std::vector<TraceLine>& t, const EntityTrace& e, float* x, float* z)
{
    int frame = 0;
    if (!h.who) {
        for (size_t f = size_t(std::max(from, 2)); f < t.size() && frame == 0; ++f)
            if (h.key == Key::kEnters ? t[f].state == NameCrc(h.state) : t[f - 1].health - t[f].health >= h.amount)
                frame = int(f);
    } else if (e.count(h.who)) {
        const std::map<int, std::string>& r = e.at(h.who);
        float before = NAN;
        frame = FirstFrameWhere(r, from, [&](const std::string& l) {
            const float health = ReportValue(l, "health");
            const bool hurt = before - health >= h.amount;
            before = health;
            return h.key == Key::kEnters ? ReportState(l) == NameCrc(h.state)
                   : h.key == Key::kHurt ? hurt
                                         : l.find("out of the world") != std::string::npos;
        });
    }
    if (frame == 0)
        return 0;
    float y = 0;
    if (h.atThePlayer) {
        if (size_t(frame) >= t.size())
            return 0;
        *x = t[size_t(frame)].x;
        *z = t[size_t(frame)].z;
    } else if (!ReportPlace(e.at(h.who).at(frame), x, &y, z)) {
        return 0;
    }
    return frame;
}

class DemoFrameMoveSound : public DemoFrame, public testing::WithParamInterface<size_t> {};

// Each run's moves start their cues on time and in place: the cue from the
// frame before its key to a few frames after it, once, where the row says.
TEST_P(DemoFrameMoveSound, EachMoveStartsItsCueWhereItHappens)
{
    const MoveRun run = MoveRuns()[GetParam()];
    const fs::path trace = root / "moves-trace.txt", entities = root / "moves-entities.txt";
    std::vector<std::string> options = {"QO_NO_DRAW=1", "CUES=1", "QO_PLAYER_TRACE=" + trace.string(),
                                        std::string("QO_INPUT_SCRIPT=") + run.script,
                                        std::string("QO_FRAME_SNAPSHOT_ENTITY=") + kReports, "QO_ENTITY_TRACE=" + entities.string()};
    if (run.only)
        options.push_back(std::string("QO_DEMO_ONLY=") + run.only);
    ASSERT_TRUE(RunUntilSnapshot(root / "moves.bmp", run.last, "QO_FRAME_SNAPSHOT", options)) << "the program saved no frame";
    const std::vector<CueStart> starts = CueStarts(errors);
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(run.last)) << "a trace line for each frame";
    const EntityTrace e = ReadEntityTrace(entities);
    for (const Heard& h : run.heard) {
        SCOPED_TRACE(h.cue);
        float x = 0, z = 0;
        const int key = KeyFrame(h, run.from, t, e, &x, &z);
        ASSERT_GT(key, 0) << "the move that sounds it: " << (h.state ? h.state : "a blow") << " of "
                          << (h.who ? h.who : "the player");
        // The player may be on the move (the dive): it is heard where the
        // player was as its move set's event came, up to three frames
        // before the cue's start is reported.
        const auto nearThePlayer = [&](const CueStart& s) {
            bool near = false;
            for (int f = std::max(1, s.Frame() - 3); f <= s.Frame() && size_t(f) < t.size(); ++f)
                near = near || std::hypot(s.x - t[size_t(f)].x, s.z - t[size_t(f)].z) < h.near;
            return near;
        };
        const int heard = h.atThePlayer ? int(std::count_if(starts.begin(), starts.end(), [&](const CueStart& s) {
            return s.cue == h.cue && s.Frame() >= key - 1 && s.Frame() <= key + h.within && nearThePlayer(s);
        }))
                                        : StartsNear(starts, h.cue, x, z, h.near, key - 1, key + h.within);
        EXPECT_EQ(heard, 1) << "from " << x << " " << z << " in frames " << key - 1 << " to " << key + h.within << ":\n"
                            << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(EachMove, DemoFrameMoveSound, testing::Range<size_t>(0, MoveRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(MoveRuns()[info.param].name); });

// The soldier walks from the start to the hall's far left corner: its steps
// sound at its feet, about every half second of the walk.
TEST_F(DemoFrame, TheSoldiersWalkSoundsItsSteps)
{
    const fs::path entities = root / "walker-entities.txt";
    ASSERT_TRUE(RunUntilSnapshot(root / "walker.bmp", 120, "QO_FRAME_SNAPSHOT",
                                 {"QO_NO_DRAW=1", "CUES=1", "QO_FRAME_SNAPSHOT_ENTITY=walker", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("walker")) << errors;
    const std::map<int, std::string>& walker = e.at("walker");
    std::vector<int> steps;
    for (const CueStart& s : CueStarts(errors)) {
        float x = 0, y = 0, z = 0;
        if (s.cue == "footstep" && walker.count(s.Frame()) && ReportPlace(walker.at(s.Frame()), &x, &y, &z) &&
            std::hypot(s.x - x, s.z - z) < 0.15f)
            steps.push_back(s.Frame());
    }
    float x0 = 0, x1 = 0, y = 0, z0 = 0, z1 = 0;
    ASSERT_TRUE(ReportPlace(walker.at(10), &x0, &y, &z0) && ReportPlace(walker.at(110), &x1, &y, &z1));
    ASSERT_GT(std::hypot(x1 - x0, z1 - z0), 2.0f) << "it walks";
    ASSERT_GE(steps.size(), 5u) << "a step about every half second:\n" << errors;
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i] - steps[i - 1], 24) << "steps at frames " << steps[i - 1] << " and " << steps[i];
}

// R held and Q in the hall (frame 50) raise the player's lightning shield
// for three seconds: while it is up, pale electric-blue sparks flicker over
// a shell round the player's chest (the shield's effect, started where the
// shield hangs, at the chest), which the frame before lacks; once it is
// down they are gone.
TEST_F(DemoFrame, TheLightningShieldIsSeenWhileItIsUp)
{
    const auto spark = [](const Rgb& c) { return c.r > 110 && c.r < 235 && c.g > 190 && c.b > 235 && c.b > c.r + 15; };
    const fs::path trace = root / "shield-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "shield.bmp", root / "shield-150.bmp", "44,56,150", "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "EFFECTS=1", "QO_DEMO_ONLY=none", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=45 key r down; 50 key q down; 51 key q up; 60 key r up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 150u);
    const int up = FirstFrameIn(t, 50, "Shield");
    EXPECT_TRUE(up == 51 || up == 52) << "the shield within two frames of Q, at " << up;
    const std::string started = "snapshot: effect started Shared/Effects/lightning_shield.vfx at ";
    const size_t at = errors.find(started);
    ASSERT_NE(at, std::string::npos) << "the shield's effect started:\n" << errors;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(errors.c_str() + at + started.size(), "%f %f %f", &x, &y, &z), 3);
    const TraceLine& p = t[size_t(std::max(up, 51))];
    EXPECT_LT(std::hypot(x - p.x, z - p.z), 0.3f) << "on the player: " << p.x << " " << p.z;
    EXPECT_TRUE(y > p.y + 0.5f && y < p.y + 1.4f) << "at its chest: " << y << " over its feet at " << p.y;
    int sparks[3] = {};
    const char* frames[3] = {"44", "56", "150"};
    for (int i = 0; i < 3; ++i) {
        Picture shown;
        ASSERT_TRUE(LoadPicture((root / (std::string("shield-") + frames[i] + ".bmp")).string(), &shown));
        // Below the HUD's top line, above its corner badge.
        sparks[i] = CountPixels(shown, 0, shown.height / 10, shown.width - 1, shown.height * 8 / 10, spark);
    }
    RecordProperty("shield_pixels", std::to_string(sparks[1]));
    EXPECT_GE(sparks[1], 150) << "frame 56 shows the shield";
    EXPECT_LT(sparks[0] * 5, sparks[1]) << "frame 44 has " << sparks[0] << " such pixels";
    EXPECT_LT(sparks[2] * 5, sparks[1]) << "and frame 150, the shield down, " << sparks[2];
}

// Corruption cast in the hall (R held, Space at frame 50) is heard through
// the real path (the level's bank, the cue, OpenAL Soft's wave-file output):
// its 1950 Hz rises well above what the second before held there.
TEST_F(DemoFrame, CorruptionCastIsHeard)
{
    const AudioCapture::Capture heard =
        RunCapturingSound("corruption", 150, {"QO_INPUT_SCRIPT=45 key r down; 50 key space down; 52 key space up; 80 key r up", "CUES=1"});
    const std::vector<CueStart> starts = CueStarts(errors);
    ASSERT_TRUE(std::any_of(starts.begin(), starts.end(), [](const CueStart& s) { return s.cue == "corruption"; }))
        << "the cast by 5 s:\n" << errors;
    ASSERT_GT(heard.rate, 0u) << "the sound was captured";
    const double seconds = double(heard.first.size()) / heard.rate;
    ASSERT_GT(seconds, 3.0);
    double when = 0.0;
    const float cast = LoudestTone(heard, 1950.0, 0.0, seconds, &when), before = LoudestTone(heard, 1950.0, when - 1.0, when - 0.1);
    std::fprintf(stderr, "the cast at %.2f s of the capture: %.4f; the second before: %.4f\n", when, double(cast), double(before));
    RecordProperty("cast_level", std::to_string(cast));
    EXPECT_GT(cast, 0.003f) << "the cast at its loudest, " << when << " s into the capture";
    EXPECT_GT(cast, 4.0f * before) << "above the " << before << " before it";
}

} // namespace
