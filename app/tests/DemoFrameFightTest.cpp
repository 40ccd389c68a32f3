// The program itself on demo/, without a display: the figures and the
// fight. The walker, a soldier, is ordered about, throws the crate, strikes
// the target dummy and drops; struck figures fall limp; the raiders fight
// the player; the ridden mount, the grip's throws and the thrown figure
// getting up; the figures' legs swing as they walk.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>
#include <set>

namespace {

using namespace DemoFrameTests;

// A run that names "hitpart" stands the west raider, held where it stands,
// on the way from the player to the red figure; R held with a click throws
// the glaive at the figure, and the spinning blade sweeps through the
// raider on its way. The raider is one of the player's targets, so the
// player locks on to the red figure (Left Control, 45) before the raider
// comes in (1.6 s): a raider in the way from the first frame is the target
// itself and takes the glaive's own hit (15, no part), and the sweep then
// meets nobody. The soldier's blows on the raider (2, no part, the first
// 0.3 s after it arrives and then every 0.8 s) fall clear of the sweep
// (2.17 s, measured); one in the sweep's frame would be the last damage its
// report gives. The raider's report then gives the body part the
// blade met, one its actor's hit-reaction table lists, and its move set
// plays the reaction the table names for that part: "Flinch" for the neck
// or a hand, "Recoil" for the trunk or a leg. The part's signal is spent by
// that change of state: once the reaction has played the raider does not
// take it again.
TEST_F(DemoFrame, TheGlaivesSweepReportsTheBodyPartItMetAndTheRaiderPlaysThatPartsReaction)
{
    std::string frames;
    for (int f = 55; f <= 90; ++f)
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    ASSERT_TRUE(RunUntilSnapshotOf(root / "hitpart.bmp", root / "hitpart-90.bmp", frames, "QO_FRAME_SNAPSHOT",
                                   {"ENTITY=raider_west", "QO_DEMO_ONLY=hitpart",
                                    "QO_INPUT_SCRIPT=45 key control down; 46 key r down; 50 button down; 51 button up; 140 key r up; 200 key control up"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    struct Report {
        float health = 0;
        uint32_t part = 0, state = 0;
    };
    std::vector<Report> reports;
    const std::string prefix = "snapshot: entity raider_west at ";
    for (size_t at = errors.find(prefix); at != std::string::npos; at = errors.find(prefix, at + 1)) {
        const std::string line = errors.substr(at, errors.find('\n', at) - at);
        Report r;
        const size_t health = line.find("health "), part = line.find("hit part "), state = line.find("move state ");
        ASSERT_NE(health, std::string::npos) << line;
        ASSERT_NE(state, std::string::npos) << line;
        r.health = std::strtof(line.c_str() + health + 7, nullptr);
        r.part = part == std::string::npos ? 0u : uint32_t(std::strtoul(line.c_str() + part + 9, nullptr, 16));
        r.state = uint32_t(std::strtoul(line.c_str() + state + 11, nullptr, 16));
        reports.push_back(r);
    }
    ASSERT_EQ(reports.size(), 36u) << errors;
    size_t hit = 0;
    while (hit < reports.size() && reports[hit].part == 0)
        ++hit;
    ASSERT_LT(hit, reports.size()) << "no report gives a body part";
    ASSERT_GT(hit, 0u) << "struck before the throw";
    EXPECT_NEAR(reports[hit - 1].health - reports[hit].health, 10.0f, 0.01f) << "the sweep's blow";

    // The raider's table: the part's reaction state.
    const std::map<uint32_t, const char*> reactions = {
        {NameCrc("Spine[0]"), "Recoil"}, {NameCrc("Spine[3]"), "Recoil"}, {NameCrc("lUpperLeg[0]"), "Recoil"},
        {NameCrc("rUpperLeg[0]"), "Recoil"}, {NameCrc("lFoot[0]"), "Recoil"}, {NameCrc("rFoot[0]"), "Recoil"},
        {NameCrc("neck[2]"), "Flinch"},  {NameCrc("lHand[0]"), "Flinch"},  {NameCrc("rHand[0]"), "Flinch"},
    };
    const auto found = reactions.find(reports[hit].part);
    ASSERT_NE(found, reactions.end()) << std::hex << "a part the table does not list: 0x" << reports[hit].part;
    SCOPED_TRACE(found->second);
    const uint32_t reaction = NameCrc(found->second);
    size_t start = hit;
    while (start < reports.size() && start <= hit + 2 && reports[start].state != reaction)
        ++start;
    ASSERT_LE(start, hit + 2) << "the reaction follows the blow";
    size_t end = start;
    while (end < reports.size() && reports[end].state == reaction)
        ++end;
    EXPECT_GE(end - start, 8u) << "its chore plays out (two thirds of a second)";
    ASSERT_LT(end, reports.size()) << "and it leaves the reaction";
    for (size_t i = end; i < reports.size(); ++i)
        EXPECT_NE(reports[i].state, reaction) << "the spent signal taken again at report " << i;
}

// Of the picture's rows between two heights above the floor point (x, z),
// seen from the game camera's start, how many show a pixel of the colour
// within `half` to either side; `rows` is how many rows that band has.
template <typename Colour>
int RowsShowing(const Picture& picture, float x, float z, float low, float high, float half, Colour colour, int* rows)
{
    int left = 0, right = 0, top = 0, bottom = 0;
    Project(x - half, high, z, picture, &left, &top);
    Project(x + half, low, z, picture, &right, &bottom);
    top = std::clamp(top, 0, picture.height - 1), bottom = std::clamp(bottom, 0, picture.height - 1);
    left = std::clamp(left, 0, picture.width - 1), right = std::clamp(right, 0, picture.width - 1);
    int found = 0;
    *rows = 0;
    for (int py = top; py <= bottom; ++py, ++*rows)
        for (int px = left; px <= right; ++px)
            if (colour(picture.At(px, py))) {
                ++found;
                break;
            }
    return found;
}

// The soldier's yellow, and whether a band of its height above where it
// stands shows it: the rows between two heights within `half` to either side.
bool SoldierYellow(const Rgb& c) { return c.r > 120 && c.g > 90 && c.b + 60 < c.g && c.r > c.b + 80; }

// Its yellow figure lies on the floor where its trunk stood: no row of its
// trunk's height shows the yellow, most rows just above the floor do.
void ExpectSoldierOnTheFloor(const Picture& picture, float x, float z)
{
    int trunkRows = 0, floorRows = 0;
    const int trunk = RowsShowing(picture, x, z, 0.95f, 1.45f, 0.5f, SoldierYellow, &trunkRows);
    const int floor = RowsShowing(picture, x, z, 0.0f, 0.3f, 0.5f, SoldierYellow, &floorRows);
    EXPECT_EQ(trunk, 0) << trunk << " of " << trunkRows << " rows where its trunk stood still show its yellow";
    EXPECT_GT(floor * 2, floorRows) << floor << " of " << floorRows << " rows just above the floor show its yellow";
}

// One run without the player serves the walker's afternoon, each check at
// its own time. Game time runs in fixed steps, world frame n at (n - 1) / 30
// s, so the pictures are of the frames a run waiting for that time saves:
// 190 (6.3 s), 481 (16 s), 541 (18 s), 601 (20 s) and 661 (22 s).
//  - At the first frame the world's script orders the soldier to the hall's
//    far left corner; its script brain reports "arrived" through the
//    scripts' message sender, whose listener prints the line and gives the
//    soldier its own brain back, which takes it through the doorway: within
//    16 s the line is out and the soldier is in the annex.
//  - Back in its own brain in the far left corner, it picks its throw (the
//    ThrowObject behaviour, type 45) before its strike: it grips the loose
//    crate ahead of it, carries it up beside itself (6.3 s) and, at the
//    release cue of its move set's throw state, throws it through the
//    doorway at the dummy, where it comes to rest on the annex's floor (20 s).
//  - It notices the target dummy in the annex through the doorway, walks
//    over the Nav Points through it and strikes the dummy: at 18 s it stands
//    in the annex within 3.0 of the dummy, its mind in combat, the dummy's
//    health is below its start, and its yellow figure shows in the camera's
//    start view.
//  - At 19 s, once it is striking the dummy, the world's script hands its
//    body to the behaviour kit ("PlayDead_Plenk" on its pooled "MaleAverage"
//    body): the kit's pose is written into its skeleton, and at 22 s its
//    figure lies on the annex's floor where its trunk stood.
TEST_F(DemoFrame, TheSoldierIsOrderedAboutThrowsTheCrateStrikesTheDummyAndDrops)
{
    constexpr float kFullHealth = 100.0f;  // the most an AI of the training room starts with
    constexpr float kRestX = -5.1f, kRestZ = -9.3f, kHalf = 0.25f;  // the loose crate's rest and half size
    const fs::path snapshot = root / "soldier.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "soldier-661.bmp", "190,481,541,601,661", "QO_FRAME_SNAPSHOT",
                                   {"ENTITY=crate_loose,walker,dummy", "NOPLAYER=1"}))
        << "the program saved no frame";
    // Each picture's entity report starts with the crate's line; a check at a
    // time reads what the run had written by then, from its own report on.
    const std::string all = errors;
    std::vector<size_t> reports;
    for (size_t at = all.find("snapshot: entity crate_loose"); at != std::string::npos;
         at = all.find("snapshot: entity crate_loose", at + 1))
        reports.push_back(at);
    ASSERT_EQ(reports.size(), 5u) << all;
    const auto at = [&](int shot, int frame) {
        const size_t end = shot + 1 < int(reports.size()) ? reports[size_t(shot) + 1] : all.size();
        errors = all.substr(reports[size_t(shot)], end - reports[size_t(shot)]);
        Picture picture;
        EXPECT_TRUE(LoadPicture((root / ("soldier-" + std::to_string(frame) + ".bmp")).string(), &picture)) << SDL_GetError();
        return picture;
    };
    // What the run wrote before the report of 16 s, and all of it, up to 22 s.
    const std::string by16s = all.substr(0, reports[1]), by22s = all;
    float x = 0, y = 0, z = 0, seconds = 0, wx = 0, wy = 0, wz = 0, dx = 0, dy = 0, dz = 0;
    {
        SCOPED_TRACE("ordered about: 16 s");
        at(1, 481);
        EXPECT_NE(by16s.find("script: soldier arrived"), std::string::npos) << by16s;
        EXPECT_EQ(by16s.find("script error"), std::string::npos) << by16s;
        EXPECT_EQ(by16s.find("invalid vector"), std::string::npos) << by16s;
        ASSERT_TRUE(EntityAt("walker", &x, &y, &z, &seconds)) << errors;
        EXPECT_GT(z, 0.5f) << "back through the doorway into the annex";
    }
    for (const auto& [shot, carried] : {std::pair{0, true}, std::pair{3, false}}) {
        SCOPED_TRACE(carried ? "the crate carried: 6.3 s" : "the crate thrown: 20 s");
        at(shot, carried ? 190 : 601);
        ASSERT_TRUE(EntityAt("crate_loose", &x, &y, &z, &seconds)) << errors;
        ASSERT_TRUE(EntityAt("walker", &wx, &wy, &wz, &seconds)) << errors;
        ASSERT_TRUE(EntityAt("dummy", &dx, &dy, &dz, &seconds)) << errors;
        EXPECT_GT(std::hypot(x - kRestX, z - kRestZ), 0.5f) << "away from its rest: " << x << " " << y << " " << z;
        if (carried) {
            EXPECT_EQ(EntityValue("walker", "behaviour"), 45.0f) << "throwing: " << errors;
            // Its float, listed in combat without weight, keeps the loose
            // objects in its range in sight: the one it sees is the crate.
            char seen[40];
            std::snprintf(seen, sizeof seen, "zero-G object 0x%08X", unsigned(NameCrc("crate_loose")));
            EXPECT_NE(errors.find(seen), std::string::npos) << "the crate in its sight for a float: " << errors;
            EXPECT_GT(y - kHalf, 0.8f) << "held up: " << x << " " << y << " " << z;
            EXPECT_LT(std::hypot(x - wx, z - wz), 2.0f) << "beside the soldier";
        } else {
            EXPECT_GT(z, 0.5f) << "in the annex";
            EXPECT_NEAR(y, kHalf, 0.05f) << "at rest on the floor";
            EXPECT_LT(std::hypot(x - dx, z - dz), 2.0f) << "by the dummy: " << x << " " << z;
        }
    }
    {
        SCOPED_TRACE("striking the dummy: 18 s");
        const Picture picture = at(2, 541);
        ASSERT_TRUE(EntityAt("walker", &x, &y, &z, &seconds)) << errors;
        ASSERT_TRUE(EntityAt("dummy", &dx, &dy, &dz, &seconds)) << errors;
        EXPECT_GT(z, 0.5f) << "in the annex";
        EXPECT_LT(std::hypot(x - dx, z - dz), 3.0f) << "within reach of the dummy";
        EXPECT_NEAR(y, 0.0f, 0.1f) << "on the annex's floor";
        EXPECT_EQ(EntityValue("walker", "mind state"), 2.0f) << "in combat: " << errors;
        EXPECT_LT(EntityValue("dummy", "health"), kFullHealth) << "struck: " << errors;
        int rows = 0;
        const int found = RowsShowing(picture, x, z, 0.95f, 1.45f, 0.3f, SoldierYellow, &rows);
        EXPECT_GT(found * 2, rows) << found << " of " << rows << " rows of its trunk show its yellow";
    }
    {
        SCOPED_TRACE("dropped: 22 s");
        const Picture picture = at(4, 661);
        EXPECT_EQ(by22s.find("script error"), std::string::npos) << by22s;
        ASSERT_TRUE(EntityAt("walker", &x, &y, &z, &seconds)) << errors;
        ExpectSoldierOnTheFloor(picture, x, z);
    }
    errors = all;
}

// A run that names "testbehavior" starts the same behaviour as the first
// test behaviour of the body type's file, with the same drop: at 22 s the
// soldier's figure lies on the annex's floor where its trunk stood.
TEST_F(DemoFrame, TheWalkerDropsToTheFloorOnceTheBehaviourKitHasItsBody)
{
    const fs::path snapshot = root / "dropped.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                 {"TIME=22", "ENTITY=walker", "NOPLAYER=1", "QO_DEMO_ONLY=testbehavior"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    float x = 0, y = 0, z = 0, seconds = 0;
    ASSERT_TRUE(EntityAt("walker", &x, &y, &z, &seconds)) << errors;
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    ExpectSoldierOnTheFloor(picture, x, z);
}

// The walker's antenna swings on its jiggle bones. At frame 465 (15.5 s),
// back from the hall's far left corner, the walker walks through the
// doorway towards the camera and at frame 540 (18 s) it stands in the
// annex; runs with the jiggle bones on and off
// (QO_JIGGLE=0) show the same figure (game time runs in fixed steps, so the
// animation is the same in both), and only the antenna, 1.78 to 1.98 m up,
// differs: walking it lags its head, standing it stays within a few pixels
// of where the animation alone holds it. Its chained bones never need their
// safety reset: the run with them goes on to frame 900 (30 s, walks and
// stops) without a word from the jiggle bones.
TEST_F(DemoFrame, TheWalkersAntennaLagsOnItsJiggleBonesWhileTheBodyMovesAsAnimated)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under the sanitizers the two runs have drifted apart (the walker 2 mm,
    // its body 2 % of its pixels): the comparison holds in the normal build.
    GTEST_SKIP() << "the two runs are not frame-for-frame alike under the sanitizers";
#endif
    struct Setting {
        const char* name;
        const char* frames;   // the pictures saved; the run ends at the last
        std::vector<std::string> options;
    };
    const Setting settings[] = {{"on", "465,540,900", {"ENTITY=walker", "NOPLAYER=1"}},
                                {"off", "465,540", {"ENTITY=walker", "NOPLAYER=1", "QO_JIGGLE=0"}}};
    struct Shot {
        Picture picture;
        float x = 0, y = 0, z = 0, seconds = 0;
    };
    Shot shots[2][2];  // [setting][walking, standing]
    const int frames[2] = {465, 540};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(settings[s].name);
        const fs::path snapshot = root / (std::string("jiggle-") + settings[s].name + ".bmp");
        const std::string frameList = settings[s].frames;
        const fs::path last = root / (std::string("jiggle-") + settings[s].name + "-" +
                                      frameList.substr(frameList.rfind(',') + 1) + ".bmp");
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, last, frameList, "QO_FRAME_SNAPSHOT", settings[s].options))
            << "the program saved no frame";
        EXPECT_EQ(errors.find("jiggle bones:"), std::string::npos) << "a jiggle reset or a bad bone state";
        EXPECT_EQ(errors.find("NaN or infinite"), std::string::npos);
        // The entity report of each picture, in order.
        size_t at = 0;
        for (int f = 0; f < 2; ++f) {
            Shot& shot = shots[s][f];
            const size_t line = errors.find("snapshot: entity walker at ", at);
            ASSERT_NE(line, std::string::npos) << errors;
            ASSERT_EQ(std::sscanf(errors.c_str() + line, "snapshot: entity walker at %f %f %f after %f s", &shot.x,
                                  &shot.y, &shot.z, &shot.seconds),
                      4);
            at = line + 1;
            const fs::path picture = root / (std::string("jiggle-") + settings[s].name + "-" + std::to_string(frames[f]) + ".bmp");
            ASSERT_TRUE(LoadPicture(picture.string(), &shot.picture)) << SDL_GetError();
        }
    }
    // Measured 0.23: its locomotion waits through its two strikes (frames
    // 187 and 242) and walks on a frame after each; it crosses 0.3 at 467.
    EXPECT_GT(shots[0][0].z, 0.2f) << "walking through the doorway";
    EXPECT_GT(shots[0][1].z, 2.0f) << "standing in the annex";

    const auto yellow = [](const Rgb& c) { return c.r > 120 && c.g > 90 && c.b + 60 < c.g && c.r > c.b + 80; };
    struct Box {
        int left, top, right, bottom;
    };
    // The picture's box round the heights low to high above the floor point
    // (x, z), half to either side, seen from the camera's start.
    const auto band = [](const Picture& picture, float x, float z, float low, float high, float half) {
        Box b{};
        Project(x - half, high, z, picture, &b.left, &b.top);
        Project(x + half, low, z, picture, &b.right, &b.bottom);
        b.left = std::clamp(b.left, 0, picture.width - 1), b.right = std::clamp(b.right, 0, picture.width - 1);
        b.top = std::clamp(b.top, 0, picture.height - 1), b.bottom = std::clamp(b.bottom, 0, picture.height - 1);
        return b;
    };
    const auto differing = [](const Picture& a, const Picture& b, const Box& box) {
        int n = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const Rgb p = a.At(x, y), q = b.At(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
            }
        return n;
    };
    // The mean column of the antenna's yellow pixels; NaN without any.
    const auto antennaColumn = [&yellow](const Picture& picture, const Box& box, int* count) {
        double sum = 0.0;
        *count = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                if (yellow(picture.At(x, y))) {
                    sum += x;
                    ++*count;
                }
        return *count ? float(sum / *count) : NAN;
    };

    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f == 0 ? "walking" : "standing");
        const Shot& on = shots[0][f];
        const Shot& off = shots[1][f];
        ASSERT_FLOAT_EQ(on.seconds, off.seconds);
        // Within a centimetre: under the sanitizers the two runs have been
        // seen 2 mm apart at 13.5 s, far below a pixel at this distance.
        ASSERT_NEAR(on.x, off.x, 1e-2f) << "the walker stands where the other run has it";
        ASSERT_NEAR(on.z, off.z, 1e-2f);
        // The antenna above the head's top face, the body below the head.
        const Box antenna = band(on.picture, on.x, on.z, 1.84f, 2.05f, 0.15f);
        const Box body = band(on.picture, on.x, on.z, 0.3f, 1.6f, 0.5f);
        const int bodyPixels = (body.right - body.left + 1) * (body.bottom - body.top + 1);
        EXPECT_LE(differing(on.picture, off.picture, body) * 100, bodyPixels)
            << "the body differs in more than 1 % of its pixels";
        int onCount = 0, offCount = 0;
        const float onColumn = antennaColumn(on.picture, antenna, &onCount);
        const float offColumn = antennaColumn(off.picture, antenna, &offCount);
        ASSERT_GE(onCount, 5) << "the antenna shows";
        ASSERT_GE(offCount, 5) << "the antenna shows";
        if (f == 0) {
            EXPECT_GE(differing(on.picture, off.picture, antenna), 8) << "the antenna lags on its springs";
        } else {
            EXPECT_NEAR(onColumn, offColumn, 5.0f) << "standing, the antenna keeps near its animated place";
        }
        std::fprintf(stderr, "antenna at %.1f s: columns %.1f (on) and %.1f (off), %d pixels differ\n", double(on.seconds),
                     double(onColumn), double(offColumn), differing(on.picture, off.picture, antenna));
    }
}

// The figure in the annex stands until the level's script fires a bolt at
// it at 6 s: the bolt strikes the hit bodies on its bones and the hit's
// damage kills it; its "Death" reaction hands its body to a death behaviour
// of the kit, pushes it along the blow, and after 2 s lets it lie limp.
// Before the blow its green shows where its trunk stands; 3 s after it, its
// health is gone, none of its green is left above 0.9 m where it stood, and
// it lies on the floor where the kit's body has taken it, along the bolt's
// flight (-z, away from the camera). Measured: it lay 0.60 beyond its spot;
// with the push in plain newtons (40 times weaker) it sagged back toward
// the camera, 0.38 the other way. Lying beyond the spot, seen from
// above, its body shows where the spot's lower heights do: measured, the
// picture's rows of the heights up to 0.78 m there show its green, none of
// those above 0.8 m, so above 0.9 m nothing of it may show.
TEST_F(DemoFrame, TheStruckFigureFallsLimpAndLiesOnTheFloor)
{
    constexpr float kFigureX = -2.0f, kFigureZ = 4.0f;  // "figure" of the training room's description
    const auto green = [](const Rgb& c) { return c.g > 45 && c.g > c.r + 35 && c.g > c.b + 30; };
    // The rows between two heights above where it stood that show its green within `half` to either side.
    const auto greenRows = [&](const Picture& picture, float low, float high, float half, int* rows) {
        return RowsShowing(picture, kFigureX, kFigureZ, low, high, half, green, rows);
    };
    // One run saves both pictures: 5 s and 9 s are frames 151 and 271 (game
    // time runs in fixed steps, frame n at (n - 1) / 30 s).
    const fs::path standing = root / "figure-151.bmp", fallen = root / "figure-271.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "figure.bmp", fallen, "151,271", "QO_FRAME_SNAPSHOT", {"ENTITY=figure", "NOPLAYER=1"}))
        << "the program saved no frame";
    // The report of 9 s is the figure's second.
    const size_t atNine = errors.find("snapshot: entity figure", errors.find("snapshot: entity figure") + 1);
    ASSERT_NE(atNine, std::string::npos) << errors;
    errors = errors.substr(atNine);
    Picture before;
    ASSERT_TRUE(LoadPicture(standing.string(), &before)) << SDL_GetError();
    int rows = 0;
    const int upright = greenRows(before, 0.6f, 1.6f, 0.5f, &rows);
    EXPECT_GT(upright * 2, rows) << upright << " of " << rows << " rows of its trunk show its green before the blow";

    Picture after;
    ASSERT_TRUE(LoadPicture(fallen.string(), &after)) << SDL_GetError();
    const int above = greenRows(after, 0.9f, 1.9f, 0.6f, &rows);
    EXPECT_EQ(above, 0) << above << " of " << rows << " rows above 0.9 m where it stood still show its green";
    float x = 0, y = 0, z = 0, seconds = 0;
    ASSERT_TRUE(EntityAt("figure", &x, &y, &z, &seconds)) << errors;
    EXPECT_LT(z, kFigureZ - 0.3f) << "pushed along the bolt's flight: " << errors;
    EXPECT_LT(std::fabs(x - kFigureX), 0.3f) << "and not aside: " << errors;
    EXPECT_LE(EntityValue("figure", "health"), 0.0f) << "killed by the bolt's hit: " << errors;
    EXPECT_EQ(EntityValue("figure", "driven"), 1.0f) << "its body the behaviour kit's: " << errors;
    EXPECT_LT(EntityValue("figure", "top part"), 0.5f) << "none of its body's parts higher than half a metre: " << errors;
    const int floor = RowsShowing(after, x, z, 0.0f, 0.3f, 1.0f, green, &rows);
    EXPECT_GT(floor * 2, rows) << floor << " of " << rows << " rows just above the floor where it lies show its green";
}

void ExpectLyingOnTheFloor(const std::string& report)
{
    EXPECT_EQ(ReportValue(report, "driven"), 1.0f) << "its body the behaviour kit's: " << report;
    EXPECT_LT(ReportValue(report, "top part"), 0.7f) << "lying on the floor: " << report;
    EXPECT_LT(ReportValue(report, "spine"), 0.5f) << "its trunk down: " << report;
}

// The gripped figure thrown at the hall's left wall ends on the floor at the
// wall's foot, its trunk down: lying, or slumped against the wall with its
// head on it, lower than a standing figure's shoulders (measured: its
// highest body piece 0.43 m up lying, 1.06 m slumped; its trunk 0.12 m and
// 0.25 m).
// Which of the two it comes to depends on how its limbs flail as it flies.
void ExpectDownAtTheWallsFoot(const std::string& report)
{
    EXPECT_EQ(ReportValue(report, "driven"), 1.0f) << "its body the behaviour kit's: " << report;
    EXPECT_LT(ReportValue(report, "spine"), 0.5f) << "its trunk down on the floor: " << report;
    EXPECT_LT(ReportValue(report, "top part"), 1.2f) << "lying, or slumped against the wall: " << report;
}

// A figure's pixels of one colour, placed relative to the top of its head:
// the head keeps its place in a walk while the legs and arms swing.
struct Figure {
    std::set<std::pair<int, int>> lower;   // (x, y) from the head's top centre, in the figure's lower half
    int height = 0;
};

Figure FigureOf(const Picture& picture, bool (*colour)(const Rgb&))
{
    int top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (colour(picture.At(x, y)))
                top = std::min(top, y), bottom = std::max(bottom, y);
    Figure figure;
    if (bottom < top)
        return figure;
    figure.height = bottom - top + 1;
    long sum = 0, n = 0;
    for (int y = top; y < top + std::max(1, figure.height / 10); ++y)
        for (int x = 0; x < picture.width; ++x)
            if (colour(picture.At(x, y)))
                sum += x, ++n;
    const int headX = int(sum / std::max(1L, n));
    for (int y = top + figure.height / 2; y <= bottom; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (colour(picture.At(x, y)))
                figure.lower.insert({x - headX, y - top});
    return figure;
}

// The share of the lower-half pixels that one figure has and the other has not.
float LowerHalfChange(const Figure& a, const Figure& b)
{
    size_t differ = 0;
    for (const auto& p : a.lower)
        differ += b.lower.count(p) ? 0 : 1;
    for (const auto& p : b.lower)
        differ += a.lower.count(p) ? 0 : 1;
    return float(differ) / float(std::max<size_t>(1, a.lower.size() + b.lower.size()));
}

// While the player walks to the camera's right its legs and arms swing, and
// so do the walker's as it crosses the view behind the standing player: the
// lower halves of the figures change shape from picture to picture (by up
// to 0.65 and 0.86 of their pixels). Figures that glide in their bind pose
// change by 0.03 and 0.25: the player keeps its shape under the following
// camera, the walker's only turns with its path. The walker's pictures are
// a dozen frames in a row once 3 s of game time have passed, when it walks
// left of the player.
TEST_F(DemoFrame, TheWalkingPlayerAndTheWalkerSwingTheirLegs)
{
    const auto violet = [](const Rgb& c) { return c.b > c.g + 40 && c.r > c.g + 20; };
    const auto yellow = [](const Rgb& c) { return c.r > 170 && c.g > 130 && c.b < 70 && c.r - c.g < 90; };
    struct Run {
        const char* name;
        bool (*colour)(const Rgb&);
        std::vector<int> frames;
        std::vector<std::string> options;
        float least;   // the change the swing makes at least
    };
    const Run runs[] = {
        {"player", violet, {60, 63, 66, 69}, {"QO_INPUT_SCRIPT=30 key D down; 90 key D up"}, 0.25f},
        {"walker", yellow, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {"TIME=3"}, 0.45f},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::string list;
        for (const int frame : run.frames)
            list += (list.empty() ? "" : ",") + std::to_string(frame);
        const auto picture = [&](int frame) { return root / (std::string(run.name) + "-" + std::to_string(frame) + ".bmp"); };
        ASSERT_TRUE(RunUntilSnapshotOf(root / (std::string(run.name) + ".bmp"), picture(run.frames.back()), list,
                                       "QO_FRAME_SNAPSHOT", run.options))
            << "the program saved no frame";
        std::vector<Figure> figures;
        for (const int frame : run.frames) {
            Picture saved;
            ASSERT_TRUE(LoadPicture(picture(frame).string(), &saved));
            figures.push_back(FigureOf(saved, run.colour));
            ASSERT_GT(figures.back().height, 20) << "the figure shows in frame " << frame;
        }
        float most = 0.0f;
        for (size_t i = 0; i < figures.size(); ++i)
            for (size_t j = i + 1; j < figures.size(); ++j)
                most = std::max(most, LowerHalfChange(figures[i], figures[j]));
        std::printf("%s: the lower half changes by up to %.2f\n", run.name, most);
        EXPECT_GT(most, run.least) << "the legs swing between the pictures";
    }
}

// The player's health by world frame, from the trace's lines that give it.
std::map<int, float> ReadPlayerHealth(const fs::path& path)
{
    std::map<int, float> health;
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        int frame = 0;
        const size_t at = text.find(" health ");
        if (std::sscanf(text.c_str(), "frame %d", &frame) == 1 && at != std::string::npos)
            health[frame] = std::strtof(text.c_str() + at + 8, nullptr);
    }
    return health;
}

// The fight at the annex's back: the mouse turns the player toward the
// doorway and W walks it through, up to the two raiders, who notice it, close
// in and cleave at it. Fighting back, clicks of the left mouse button kill
// both raiders (they fall and lie on the floor) while their blows lower the
// player's health and the HUD's bar with it; standing there doing nothing,
// the player dies under their blows, falls, and once the screen has faded
// comes back whole at its start, the raiders back at their places. What the
// raiders do is read from their reports at every frame, by state, so a
// raider that comes a few frames sooner or later does not fail the run.
TEST_F(DemoFrame, TheRaidersFightThePlayerWhoKillsThemOrDiesAndComesBackAtItsStart)
{
    const std::string walk = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up";
    // The width of the HUD's red bar on its middle row: 240 pixels at full health.
    const auto barWidth = [](const Picture& picture) {
        return CountPixels(picture, 500, 30, picture.width - 1, 30, [](const Rgb& c) { return c.r > 150 && c.g < 70 && c.b < 70; });
    };
    struct Run {
        const char* name;
        bool fightsBack;
        std::string script;
        std::vector<int> pictures;   // the first as the raiders close in, the last the run's last frame
    };
    // Fighting back: the raiders are the strikes' targets, so the first
    // strike turns the player to the west raider, the nearer one in its
    // facing, and cuts both (18 to 8, frame 304); the second, which the
    // third click only lengthens, kills both (312), the east raider standing
    // in its cleave within the strike's reach. (While the raiders' walk
    // played over their cleaves, which then lasted a frame, the east one
    // stepped out of the strike's choice, and the player had to turn and
    // strike it again.)
    const Run runs[] = {
        {"fighting back", true,
         walk + "; 300 button down; 301 button up; 306 button down; 307 button up; 312 button down; 313 button up",
         {250, 400}},
        {"doing nothing", false, walk, {250, 600}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::string frames;
        for (const int f : run.pictures)
            frames += (frames.empty() ? "" : ",") + std::to_string(f);
        const fs::path snapshot = root / "fight.bmp", trace = root / "fight-trace.txt", entityTrace = root / "fight-entities.txt";
        const auto picturePath = [&](int frame) { return root / ("fight-" + std::to_string(frame) + ".bmp"); };
        fs::remove(picturePath(run.pictures.back()));
        fs::remove(trace);
        fs::remove(entityTrace);
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, picturePath(run.pictures.back()), frames, "QO_FRAME_SNAPSHOT",
                                       {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + run.script,
                                        "QO_FRAME_SNAPSHOT_ENTITY=Player,raider_west,raider_east",
                                        "QO_ENTITY_TRACE=" + entityTrace.string()}))
            << "the program saved no frame";
        const auto picture = [&](int frame) {
            Picture p;
            EXPECT_TRUE(LoadPicture(picturePath(frame).string(), &p)) << frame;
            return p;
        };
        const EntityTrace e = ReadEntityTrace(entityTrace);
        ASSERT_TRUE(e.count("Player") && e.count("raider_west") && e.count("raider_east")) << errors;
        const std::map<int, std::string>&west = e.at("raider_west"), &east = e.at("raider_east"), &player = e.at("Player");
        const int first = run.pictures.front(), last = run.pictures.back();
        ASSERT_TRUE(player.count(last) && west.count(last) && east.count(last)) << "a report for every frame";
        const std::map<int, float> health = ReadPlayerHealth(trace);
        ASSERT_TRUE(health.count(last)) << "the trace gives the player's health";
        // Both runs: the raiders, whole, have noticed the player and come for
        // it; each cleaves at it from within its cleave's reach.
        const std::map<int, TraceLine> places = ReadPlayerPlaces(trace);
        const TraceLine& there = places.at(first);
        EXPECT_GT(there.z, 3.0f) << "the player walked into the annex";
        for (const std::map<int, std::string>* r : {&west, &east}) {
            EXPECT_EQ(ReportValue(r->at(first), "health"), 18.0f) << r->at(first);
            EXPECT_EQ(ReportValue(r->at(first), "mind state"), 2.0f) << "in combat: " << r->at(first);
            const int cleave = FirstFrameWhere(*r, first, [](const std::string& l) { return ReportState(l) == NameCrc("Cleave"); });
            ASSERT_GT(cleave, 0) << "it cleaves at the player";
            float x = 0, y = 0, z = 0;
            ASSERT_TRUE(ReportPlace(r->at(cleave), &x, &y, &z)) << r->at(cleave);
            const TraceLine& at = places.at(cleave);
            EXPECT_LT(std::hypot(x - at.x, z - at.z), 2.5f) << "closed in on the player: " << r->at(cleave);
            // The cleave plays out: its state lasts while its chore plays,
            // unless a blow sends the raider reeling out of it. Measured: 23
            // frames; the east raider, struck 5 frames into its first cleave
            // by the player's first strike, reels back ("Recoil") from it;
            // with the raider's locomotion playing its walk over the chore
            // it lasted one frame, and the raider cleaved, guarded and
            // stepped a frame each.
            int held = 0;
            while (r->count(cleave + held) && ReportState(r->at(cleave + held)) == NameCrc("Cleave"))
                ++held;
            const bool struckOutOfIt =
                r->count(cleave + held) && ReportState(r->at(cleave + held)) == NameCrc("Recoil") &&
                ReportValue(r->at(cleave + held), "health") < ReportValue(r->at(cleave), "health");
            EXPECT_GE(held, struckOutOfIt ? 4 : 15) << "its first cleave lasts: " << r->at(cleave);
        }
        EXPECT_EQ(health.at(first), 100.0f) << "not yet struck";
        EXPECT_NEAR(barWidth(picture(first)), 240, 2) << "the bar at full health";
        // Nothing in the fight draws the missing-texture colour: the target
        // brackets, their smoke and the enemy health bars have textures of
        // their own (without them a flat magenta quad stood at the
        // targeted raider's head).
        for (const int f : run.pictures) {
            const Picture p = picture(f);
            EXPECT_EQ(CountPixels(p, 0, 0, p.width - 1, p.height - 1, [](const Rgb& c) { return c.r > 200 && c.g < 60 && c.b > 200; }), 0)
                << "magenta in frame " << f;
        }
        if (run.fightsBack) {
            // Each strike that lands takes its whole 10 from a raider (they
            // stand well inside its reach, not at its edge), and both fall to
            // the strikes and lie on the floor, pushed away from the player
            // along the killing blow: the death's push decides which way a
            // limp, upright body falls. Measured: they lay 0.53 and 0.51
            // farther out along the line from the player than they stood as
            // they died; with the push in plain newtons (40 times weaker)
            // the east one sagged back onto the player's feet, 0.44 nearer,
            // and the west one lay 0.22 out.
            int down = 0;
            for (const std::map<int, std::string>* r : {&west, &east}) {
                for (const auto& [frame, report] : *r) {
                    const float h = ReportValue(report, "health");
                    if (!std::isnan(h)) {
                        EXPECT_TRUE(h == 18.0f || h == 8.0f || h == 0.0f) << "a strike's 10 at a time: " << report;
                    }
                }
                const int dead = FirstFrameWhere(*r, first, [](const std::string& l) { return ReportValue(l, "health") == 0.0f; });
                ASSERT_GT(dead, 0) << "killed";
                down = std::max(down, dead);
                ExpectLyingOnTheFloor(r->at(last));
                float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
                ASSERT_TRUE(ReportPlace(r->at(dead), &x0, &y0, &z0)) << r->at(dead);
                ASSERT_TRUE(ReportPlace(r->at(last), &x1, &y1, &z1)) << r->at(last);
                const TraceLine& killer = places.at(dead);
                const float out = std::hypot(x0 - killer.x, z0 - killer.z);
                ASSERT_GT(out, 0.5f) << "the player stands off the raider it kills";
                const float away = ((x1 - x0) * (x0 - killer.x) + (z1 - z0) * (z0 - killer.z)) / out;
                EXPECT_GT(away, 0.3f) << "pushed away from the player: " << r->at(dead) << " then " << r->at(last);
            }
            const float left = health.at(last);
            EXPECT_LT(left, 100.0f) << "their blows lowered the player's health";
            EXPECT_GT(left, 50.0f) << "but the player won";
            // A cleave already on its way when its raider falls lands or not; none after that.
            ASSERT_LT(down + 15, last);
            for (int frame = down + 15; frame <= last; ++frame)
                EXPECT_EQ(health.at(frame), left) << "no blow once they are down: frame " << frame;
            EXPECT_NEAR(barWidth(picture(last)), 2.4f * left, 3.0f) << "the bar follows the health";
        } else {
            // Struck down: the health runs out under the blows, the body lies
            // on the floor, and the player comes back whole at its start once
            // the fade is over, as the raiders do at their places.
            int died = 0;
            for (const auto& [frame, h] : health)
                if (!died && h <= 0.0f)
                    died = frame;
            ASSERT_GT(died, first) << "the player died";
            for (int frame = first + 1; frame < died; ++frame)
                EXPECT_LE(health.at(frame), health.at(frame - 1)) << "the health only falls, frame " << frame;
            const int lying = FirstFrameWhere(player, died, ReportsLyingOnTheFloor);
            ASSERT_GT(lying, 0) << "the player's body falls";
            EXPECT_EQ(ReportValue(player.at(lying), "health"), 0.0f) << player.at(lying);
            int back = 0;
            for (const auto& [frame, at] : places)
                if (!back && frame > died && std::hypot(at.x - kStartX, at.z - kStartZ) < 1.0f)
                    back = frame;
            ASSERT_GT(back, lying) << "back once it has lain";
            ASSERT_GT(back, died + 100) << "back only once the fade is over";
            ASSERT_LT(back, last);
            EXPECT_EQ(health.at(last), 100.0f) << "whole again";
            EXPECT_NEAR(barWidth(picture(last)), 240, 2) << "the bar at full health again";
            EXPECT_EQ(ReportValue(west.at(last), "health"), 18.0f) << west.at(last);
            EXPECT_NE(west.at(last).find(" at -3.0000 "), std::string::npos) << "back at its place: " << west.at(last);
            EXPECT_NE(east.at(last).find(" at -1.0000 "), std::string::npos) << "back at its place: " << east.at(last);
        }
    }
}

// The annex's two mounts of one kind, each with the rally as its one ability,
// which needs a rider on the mount: the ridden one on the right carries its
// rider at its chest from the start; the bare one on the left carries none.
// A player walking to the raiders comes within both mounts' sight: both go
// into combat, the ridden one starts the rally (it turns to face the player)
// and the bare one, refused it, never starts an ability.
TEST_F(DemoFrame, TheRiddenMountStartsItsRiderAbilityAndTheBareMountNever)
{
    const fs::path snapshot = root / "mount.bmp", entityTrace = root / "mount-entities.txt";
    fs::remove(snapshot);
    fs::remove(entityTrace);
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "300", "QO_FRAME_SNAPSHOT",
                                   {"QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=mount,mount_bare", "QO_ENTITY_TRACE=" + entityTrace.string()}))
        << "the program saved no frame";
    const EntityTrace e = ReadEntityTrace(entityTrace);
    ASSERT_TRUE(e.count("mount") && e.count("mount_bare")) << errors;
    const std::map<int, std::string>&ridden = e.at("mount"), &bare = e.at("mount_bare");
    ASSERT_TRUE(ridden.count(300) && bare.count(300)) << "a report for every frame";
    const auto rally = [](const std::string& l) { return l.find(", ability MountRally") != std::string::npos; };
    const auto fighting = [](const std::string& l) { return ReportValue(l, "mind state") == 2.0f; };

    // The rider sits at the ridden mount's chest, above its place, from the first frame on.
    for (const int frame : {1, 300}) {
        const std::string& r = ridden.at(frame);
        EXPECT_EQ(ReportValue(r, "riders"), 1.0f) << r;
        float x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
        ASSERT_TRUE(ReportPlace(r, &x, &y, &z)) << r;
        const size_t seat = r.find(", rider at ");
        ASSERT_NE(seat, std::string::npos) << r;
        ASSERT_EQ(std::sscanf(r.c_str() + seat + 11, "%f %f %f", &rx, &ry, &rz), 3) << r;
        EXPECT_LT(std::hypot(rx - x, rz - z), 0.3f) << "over the mount: " << r;
        EXPECT_NEAR(ry - y, 1.4f, 0.3f) << "at its chest: " << r;
        EXPECT_TRUE(std::isnan(ReportValue(bare.at(frame), "riders"))) << bare.at(frame);
    }
    // Both see the player come and fight; only the ridden one rallies, and
    // only once in combat, facing its target.
    const int ridesOut = FirstFrameWhere(ridden, 1, fighting), bareOut = FirstFrameWhere(bare, 1, fighting);
    ASSERT_GT(ridesOut, 60) << "not from the start";
    ASSERT_GT(bareOut, 60) << "not from the start";
    const int rallied = FirstFrameWhere(ridden, 1, rally);
    ASSERT_GE(rallied, ridesOut) << "the ridden mount starts its rally in combat";
    EXPECT_EQ(ReportValue(ridden.at(rallied), "behaviour"), 5.0f) << "facing its target: " << ridden.at(rallied);
    for (const auto& [frame, report] : bare)
        EXPECT_EQ(report.find(", ability "), std::string::npos) << "the bare mount starts nothing: " << report;
}

// With QO_DEMO_ONLY=throwcrate the player's grip lifts the crate off the
// slab at 4 s and at 6 s throws it at the gripped figure, which stands
// facing +x with the crate coming at it from its front. The figure's AI
// takes such an object as a challenge: its contact scan finds the crate in
// the volume its physics component keeps around its character while the
// crate is still about three units off, its move set goes to "Challenge",
// and the reaction's dodge side-steps it 1.2 across the crate's path. The
// crate flies through the place where it stood and misses it, and it stands
// again where the step took it. In the pictures its green, mostly behind the
// player's right shoulder before the throw, stands clear to the player's
// left after it.
TEST_F(DemoFrame, TheGrippedFigureSideStepsTheCrateThePlayersGripThrowsAtIt)
{
    const fs::path snapshot = root / "dodge.bmp", entityTrace = root / "dodge-entities.txt";
    const auto picturePath = [&](int frame) { return root / ("dodge-" + std::to_string(frame) + ".bmp"); };
    fs::remove(picturePath(215));
    fs::remove(entityTrace);
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, picturePath(215), "175,215", "QO_FRAME_SNAPSHOT",
                                   {"QO_DEMO_ONLY=throwcrate", "QO_FRAME_SNAPSHOT_ENTITY=gripped_figure,crate",
                                    "QO_ENTITY_TRACE=" + entityTrace.string()}))
        << "the program saved no frame";
    const EntityTrace e = ReadEntityTrace(entityTrace);
    ASSERT_TRUE(e.count("gripped_figure") && e.count("crate")) << errors;
    const std::map<int, std::string>&figure = e.at("gripped_figure"), &crate = e.at("crate");
    ASSERT_TRUE(figure.count(215) && crate.count(215)) << "a report for every frame";
    const auto place = [](const std::string& report) {
        std::array<float, 3> p{};
        EXPECT_TRUE(ReportPlace(report, &p[0], &p[1], &p[2])) << report;
        return p;
    };
    const std::array<float, 3> stood = place(figure.at(170));
    EXPECT_LT(std::hypot(stood[0] + 1.5f, stood[2] + 4.2f), 0.05f) << "at its marker before the throw";

    const int challenged = FirstFrameWhere(figure, 1, [](const std::string& l) { return ReportState(l) == NameCrc("Challenge"); });
    ASSERT_GT(challenged, 181) << "challenged only once the crate is thrown (6 s)";
    // The crate is still on its way, well short of the figure and in the air.
    const std::array<float, 3> coming = place(crate.at(challenged));
    EXPECT_GT(std::hypot(coming[0] - stood[0], coming[2] - stood[2]), 2.0f) << crate.at(challenged);
    EXPECT_GT(coming[1], 1.0f) << crate.at(challenged);

    // Out of the way within a third of a second: across its facing (+x), not along it.
    const std::array<float, 3> stepped = place(figure.at(challenged + 10));
    EXPECT_GT(std::fabs(stepped[2] - stood[2]), 1.0f) << figure.at(challenged + 10);
    EXPECT_LT(std::fabs(stepped[0] - stood[0]), 0.1f) << figure.at(challenged + 10);

    // The crate passes through where the figure stood and never within
    // reach of where it is (its half size 0.25 and the capsule's 0.3).
    float throughOld = 1e9f, nearFigure = 1e9f;
    for (int frame = challenged; frame <= 215; ++frame) {
        const std::array<float, 3> c = place(crate.at(frame)), f = place(figure.at(frame));
        throughOld = std::min(throughOld, std::hypot(c[0] - stood[0], c[2] - stood[2]));
        nearFigure = std::min(nearFigure, std::hypot(c[0] - f[0], c[2] - f[2]));
    }
    EXPECT_LT(throughOld, 0.3f) << "the crate's path ran through the figure's place";
    EXPECT_GT(nearFigure, 0.8f) << "and missed the figure";

    // Standing again where the step took it, unhurt.
    const int stands = FirstFrameWhere(figure, challenged, [](const std::string& l) { return ReportState(l) == NameCrc("Stand"); });
    ASSERT_GT(stands, challenged);
    EXPECT_LT(stands, challenged + 30) << "the dodge's clip is six tenths of a second";
    const std::array<float, 3> after = place(figure.at(215));
    EXPECT_LT(std::hypot(after[0] - stepped[0], after[2] - stepped[2]), 0.05f);
    EXPECT_EQ(ReportValue(figure.at(215), "health"), 5.0f);

    // The pictures: the figure's green moves from the player's right shoulder to its left.
    const auto green = [](const Picture& p, float* meanX) {
        int n = 0;
        double sum = 0;
        for (int y = p.height / 4; y < p.height * 3 / 5; ++y)
            for (int x = p.width * 5 / 16; x < p.width * 3 / 5; ++x)
                if (const Rgb c = p.At(x, y); c.g > 150 && c.r < 120 && c.b < 120)
                    ++n, sum += x;
        *meanX = n ? float(sum / n) : 0.0f;
        return n;
    };
    Picture before, later;
    ASSERT_TRUE(LoadPicture(picturePath(175).string(), &before));
    ASSERT_TRUE(LoadPicture(picturePath(215).string(), &later));
    float x0 = 0, x1 = 0;
    const int n0 = green(before, &x0), n1 = green(later, &x1);
    std::fprintf(stderr, "figure's green: %d pixels about column %.0f before, %d about %.0f after\n", n0, x0, n1, x1);
    EXPECT_GT(n1, n0) << "more of it in view once it has stepped out from behind the player";
    EXPECT_LT(x1, x0 - 0.05f * float(before.width)) << "to the player's left";
}

// The gripped figure stands in the hall ahead of the player's start, to the
// left of its facing, until the player's grip catches it at 12 s (the
// world's script): its "VurorGripLift" reaction hands its body to the
// behaviour kit, which carries its trunk up to the grip's point with its
// limbs flailing, and the grip holds it there. At 13.5 s its trunk stands
// far above where it stood and the player's view shows its green above its
// standing height, where at 11 s there was none; held, it swings on the grip
// about there until the throw, well above where it stood. The throw at 15 s
// flies it at the mark on the hall's left wall, which it strikes at about
// 15.4 s; at 16 s it is down on the floor by the wall, more than 2 m from
// where it stood, before it gets up. (Game time runs in fixed steps of a
// thirtieth of a second: world frame 331 is at 11 s, 406 at 13.5 s, 448 at
// 14.9 s, 464 at 15.43 s and 480 at 15.97 s.)
TEST_F(DemoFrame, TheGrippedFigureRisesFlailingAndIsThrownAtTheWall)
{
    constexpr float kStandX = -1.5f, kStandZ = -4.2f;  // "gripped_figure" of the training room's description
    constexpr float kStandingSpine = 0.9f;             // its trunk's root part's frame, at the pelvis's bone, standing
    constexpr float kStandingHeight = 1.98f;           // its antenna's tip, standing (Shared/Models/character.gto)
    constexpr int kStanding = 331, kLifted = 406, kHeld = 448, kAtTheWall = 464, kThrown = 480;
    const float fov = CameraFileValue("fFOV");
    ASSERT_GT(fov, 0.0f);
    const auto green = [](const Rgb& c) { return c.g > 45 && c.g > c.r + 35 && c.g > c.b + 30; };
    // Pixels of its green in the player's view between two heights over the
    // spot it stood on, within `half` to either side across the view.
    const auto greenAbove = [&](const Picture& picture, const TraceLine& at, float low, float high, float half) {
        const float eye[3] = {at.ex, at.ey, at.ez}, target[3] = {at.tx, at.ty, at.tz};
        const float fx = at.tx - at.ex, fz = at.tz - at.ez, fl = std::hypot(fx, fz);
        const float rx = -fz / fl * half, rz = fx / fl * half;
        int left = 0, right = 0, top = 0, bottom = 0, unused = 0;
        ProjectSeenFrom(eye, target, fov, kStandX - rx, high, kStandZ - rz, picture, &left, &top);
        ProjectSeenFrom(eye, target, fov, kStandX + rx, low, kStandZ + rz, picture, &right, &unused);
        ProjectSeenFrom(eye, target, fov, kStandX, low, kStandZ, picture, &unused, &bottom);
        if (left > right)
            std::swap(left, right);
        top = std::clamp(top, 0, picture.height - 1), bottom = std::clamp(bottom, 0, picture.height - 1);
        left = std::clamp(left, 0, picture.width - 1), right = std::clamp(right, 0, picture.width - 1);
        int count = 0;
        for (int py = top; py <= bottom; ++py)
            for (int px = left; px <= right; ++px)
                count += green(picture.At(px, py)) ? 1 : 0;
        return count;
    };
    const fs::path snapshot = root / "gripped.bmp", trace = root / "gripped-trace.txt";
    const auto picturePath = [&](int frame) { return root / ("gripped-" + std::to_string(frame) + ".bmp"); };
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, picturePath(kThrown),
                                   std::to_string(kStanding) + "," + std::to_string(kLifted) + "," + std::to_string(kHeld) +
                                       "," + std::to_string(kAtTheWall) + "," + std::to_string(kThrown),
                                   "QO_FRAME_SNAPSHOT", {"QO_FRAME_SNAPSHOT_ENTITY=gripped_figure", "QO_PLAYER_TRACE=" + trace.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> lines = ReadTrace(trace);
    ASSERT_GT(lines.size(), size_t(kLifted)) << "a trace line for each frame up to the lift's picture";
    // The entity reports of the five pictures, in order.
    std::vector<std::string> reports;
    for (size_t at = errors.find("snapshot: entity gripped_figure at "); at != std::string::npos;
         at = errors.find("snapshot: entity gripped_figure at ", at + 1))
        reports.push_back(errors.substr(at, errors.find('\n', at) - at));
    ASSERT_EQ(reports.size(), 5u) << errors;
    const auto value = [](const std::string& report, const std::string& what) {
        const size_t at = report.find(", " + what + " ");
        return at == std::string::npos ? NAN : std::strtof(report.c_str() + at + what.size() + 3, nullptr);
    };

    Picture standing, lifted;
    ASSERT_TRUE(LoadPicture(picturePath(kStanding).string(), &standing)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture(picturePath(kLifted).string(), &lifted)) << SDL_GetError();
    const int trunk = greenAbove(standing, lines[kStanding], 0.6f, 1.5f, 0.4f);
    const int aboveStanding = greenAbove(standing, lines[kStanding], kStandingHeight + 0.12f, 3.2f, 0.6f);
    const int aboveLifted = greenAbove(lifted, lines[kLifted], kStandingHeight + 0.12f, 3.2f, 0.6f);
    std::fprintf(stderr, "gripped figure's green: %d in its trunk standing; above %.2f: %d standing, %d lifted\n", trunk,
                 double(kStandingHeight + 0.12f), aboveStanding, aboveLifted);
    EXPECT_GT(trunk, 50) << "standing, its trunk in view";
    EXPECT_EQ(aboveStanding, 0) << "standing, none of it above its height";
    EXPECT_GT(aboveLifted, 50) << "lifted, its green above its standing height";
    EXPECT_EQ(value(reports[1], "driven"), 1.0f) << "lifted, its body the behaviour kit's: " << reports[1];
    EXPECT_GT(value(reports[1], "spine"), kStandingSpine + 0.6f) << "its trunk lifted: " << reports[1];
    // The grip holds the trunk on a spring while the limbs flail, so the
    // trunk's part (at the pelvis, the trunk's lower end) swings about the
    // grip's point: measured from 1.47 to 2.13 over the hold. Held, it stays
    // well above where it stood.
    EXPECT_NEAR(value(reports[2], "spine"), value(reports[1], "spine"), 0.75f) << "held up: " << reports[2];
    EXPECT_GT(value(reports[2], "spine"), kStandingSpine + 0.4f) << "still held up: " << reports[2];

    float x = 0, y = 0, z = 0, seconds = 0;
    ASSERT_EQ(std::sscanf(reports[3].c_str(), "snapshot: entity gripped_figure at %f %f %f after %f s", &x, &y, &z, &seconds), 4);
    EXPECT_LT(x, -5.0f) << "it reaches the hall's left wall (x -6): " << reports[3];
    ASSERT_EQ(std::sscanf(reports[4].c_str(), "snapshot: entity gripped_figure at %f %f %f after %f s", &x, &y, &z, &seconds), 4);
    EXPECT_GT(std::hypot(x - kStandX, z - kStandZ), 2.0f) << "thrown away from where it stood: " << reports[4];
    // A body that strikes a wall at some 14 m/s ends at its foot or comes
    // back off it, as its limbs flail: measured, at x -5.9 slumped against
    // it, -5.1 lying, or -3.9 sliding back from it (it lies at -3.5 at
    // 16.3 s, 2 m from where it stood).
    EXPECT_LT(x, -3.0f) << "on the wall's side of the hall";
    ExpectDownAtTheWallsFoot(reports[4]);
}

// Thrown by the world's script's grip, the gripped figure lands on the side
// of the hall by its left wall and lies there, its body the behaviour kit's;
// once it has lain still its AI asks it up, its "GetUp" state blends the
// body from where it lies into the chore of a figure rising from the floor,
// and it stands on its feet again where it fell, its own animation posing
// it. (World frame 601 is at 20 s, 1051 at 35 s.)
TEST_F(DemoFrame, TheThrownFigureGetsUpWhereItLies)
{
    constexpr int kLying = 490, kRisen = 661;
    const fs::path snapshot = root / "getup.bmp", entityTrace = root / "getup-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / ("getup-" + std::to_string(kRisen) + ".bmp"),
                                   std::to_string(kLying) + "," + std::to_string(kRisen), "QO_FRAME_SNAPSHOT",
                                   {"QO_FRAME_SNAPSHOT_ENTITY=gripped_figure", "QO_ENTITY_TRACE=" + entityTrace.string()}))
        << "the program saved no frame";
    std::vector<std::string> reports;
    for (size_t at = errors.find("snapshot: entity gripped_figure at "); at != std::string::npos;
         at = errors.find("snapshot: entity gripped_figure at ", at + 1))
        reports.push_back(errors.substr(at, errors.find('\n', at) - at));
    ASSERT_EQ(reports.size(), 2u) << errors;
    const auto value = [](const std::string& report, const std::string& what) {
        const size_t at = report.find(", " + what + " ");
        return at == std::string::npos ? NAN : std::strtof(report.c_str() + at + what.size() + 3, nullptr);
    };
    float place[2][3] = {}, seconds = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(std::sscanf(reports[i].c_str(), "snapshot: entity gripped_figure at %f %f %f after %f s", &place[i][0],
                              &place[i][1], &place[i][2], &seconds),
                  4)
            << reports[i];
    // At the wall's foot, lying or slumped against it (the throw's test).
    EXPECT_LT(place[0][0], -3.0f) << "thrown toward the hall's left wall: " << reports[0];
    ExpectDownAtTheWallsFoot(reports[0]);
    const auto state = [](const std::string& report) {
        const size_t at = report.find(", move state ");
        return at == std::string::npos ? 0u : uint32_t(std::strtoul(report.c_str() + at + 13, nullptr, 16));
    };
    EXPECT_EQ(state(reports[0]), NameCrc("Thrown")) << "still in its thrown state: " << reports[0];

    EXPECT_EQ(state(reports[1]), NameCrc("Stand")) << "got up and standing again: " << reports[1];
    EXPECT_NE(value(reports[1], "driven"), 1.0f) << "risen, its own animation poses it: " << reports[1];
    EXPECT_LT(std::hypot(place[1][0] - place[0][0], place[1][2] - place[0][2]), 1.0f) << "where it lay: " << reports[1];
    ExpectStandingOnTheFloor(place[1][1], reports[1]);
    // Its "Stand" starts on the floor and it stays up: from the first frame
    // of the state after the get-up, every frame finds it standing on the
    // floor, its own animation posing it (a figure once stood up 1.97 in the
    // air at its body's top part and then fell, lying limp in "Stand").
    const EntityTrace e = ReadEntityTrace(entityTrace);
    ASSERT_TRUE(e.count("gripped_figure")) << errors;
    const std::map<int, std::string>& figure = e.at("gripped_figure");
    const int thrown = FirstFrameWhere(figure, 1, [](const std::string& r) { return ReportState(r) == NameCrc("Thrown"); });
    ASSERT_GT(thrown, 0);
    const int stands = FirstFrameWhere(figure, thrown, [](const std::string& r) { return ReportState(r) == NameCrc("Stand"); });
    ASSERT_GT(stands, thrown) << "it gets up";
    for (auto it = figure.find(stands); it != figure.end() && it->first <= kRisen; ++it) {
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ReportPlace(it->second, &x, &y, &z)) << it->second;
        EXPECT_EQ(ReportState(it->second), NameCrc("Stand")) << it->second;
        ExpectStandingOnTheFloor(y, it->second);
        EXPECT_NE(ReportValue(it->second, "driven"), 1.0f) << "not lying limp: " << it->second;
    }
}

} // namespace
