// The program itself on demo/, without a display: what each control does in
// the room, read from the player trace of runs driven by an input script:
// the walk and the mouse's turn, the table of controls (a row a control),
// the dash's animation event, a power without energy, a walk into the
// standing pillar.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>
#include <cctype>

namespace {

using namespace DemoFrameTests;

// The behaviour a report gives for an AI that dodges.
constexpr int kDodgeBehaviour = 31;

// Of the two raiders, the one a blow from frame `from` on first takes health
// from (the west one when both are struck at once): its name and that frame,
// or no name when neither is struck.
struct StruckRaider {
    const char* name = nullptr;
    const char* other = nullptr;
    int frame = 0;
};

StruckRaider FirstStruckRaider(const EntityTrace& entities, int from)
{
    const auto struckBy = [](const std::string& r) { return ReportValue(r, "health") < 18.0f; };
    const int west = FirstFrameWhere(entities.at("raider_west"), from, struckBy);
    const int east = FirstFrameWhere(entities.at("raider_east"), from, struckBy);
    if (!west && !east)
        return {};
    if (west && (!east || west <= east))
        return {"raider_west", "raider_east", west};
    return {"raider_east", "raider_west", east};
}

// The angle in degrees between two directions on the ground.
float AngleBetween(float ax, float az, float bx, float bz)
{
    const float la = std::hypot(ax, az), lb = std::hypot(bx, bz);
    if (la == 0.0f || lb == 0.0f)
        return 180.0f;
    const float c = std::clamp((ax * bx + az * bz) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * 180.0f / 3.14159265f;
}

// The demo is playable. With W held from world frame 40 to 150 the player
// walks along its start facing, at least 4 units, on the floor, with the
// eye behind it throughout (at about the camera file's ideal distance,
// looking along its facing); released, it stops, past the line the soldier
// throws its crate along at about 6.8 s (a shorter walk ends on it and the
// crate knocks the player aside). After 300 pixels of mouse
// to the right the camera has orbited, and the next walk heads along the
// camera's new forward; D then walks to the camera's right and S back
// toward it. The frames before and after the first walk show the violet
// figure in the central third while the obelisk has moved across the
// picture.
TEST_F(DemoFrame, ThePlayerWalksAlongItsFacingWithTheCameraBehindAndTurnsWithTheMouse)
{
    const fs::path snapshot = root / "walk.bmp", trace = root / "walk-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "walk-340.bmp", "39,151,340", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=40 key W down; 150 key W up; 200 mouse 300 0; 230 key W down; 260 key W up; "
                                    "280 key D down; 300 key D up; 310 key S down; 330 key S up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 340u) << "a trace line for each frame up to the last picture";
    const float ideal = IdealCameraDistance();
    ASSERT_GT(ideal, 0.0f);

    // The first walk.
    const TraceLine& start = t[39];
    const float facing = std::hypot(start.fx, start.fz);
    ASSERT_NEAR(facing, 1.0f, 0.01f);
    for (int frame = 40; frame <= 150; ++frame) {
        const TraceLine& l = t[size_t(frame)];
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_NEAR(l.y, start.y, 0.02f) << "its feet on the floor";
        const float dx = l.x - l.ex, dz = l.z - l.ez;
        EXPECT_NEAR(std::hypot(dx, dz), ideal, 2.0f) << "the eye at about its ideal distance";
        EXPECT_GT(dx * start.fx + dz * start.fz, 0.0f) << "the eye behind the player";
        EXPECT_LE(AngleBetween(l.tx - l.ex, l.tz - l.ez, start.fx, start.fz), 20.0f) << "the view along its facing";
        EXPECT_EQ(l.mode, 0);
    }
    const TraceLine& walked = t[151];
    const float along = (walked.x - start.x) * start.fx + (walked.z - start.z) * start.fz;
    const float aside = (walked.x - start.x) * -start.fz + (walked.z - start.z) * start.fx;
    EXPECT_GE(along, 4.0f) << "units walked along its start facing";
    EXPECT_LT(std::fabs(aside), 0.5f) << "units walked aside";
    // Released, the player stops and stands.
    for (int frame = 160; frame < 230; ++frame)
        EXPECT_LT(std::hypot(t[size_t(frame)].x - t[160].x, t[size_t(frame)].z - t[160].z), 0.01f) << frame;

    // The mouse orbited the camera: the next walk follows its new forward.
    const TraceLine& turned = t[229];
    const float cx = turned.tx - turned.ex, cz = turned.tz - turned.ez;
    EXPECT_GT(AngleBetween(cx, cz, start.fx, start.fz), 15.0f) << "the camera turned with the mouse";
    const TraceLine& from = t[240];
    const TraceLine& to = t[260];
    EXPECT_GT(std::hypot(to.x - from.x, to.z - from.z), 0.5f) << "the second walk moves";
    EXPECT_LE(AngleBetween(to.x - from.x, to.z - from.z, cx, cz), 15.0f) << "the second walk along the camera's forward";
    EXPECT_NEAR(to.y, start.y, 0.02f);

    // D walks to the camera's right, S back toward the camera, each along
    // the view of the frame before its key went down; released, each stops.
    struct Side {
        const char* key;
        int before, from, to;   // frames: the view taken, the walk measured
        float sideways, back;   // the wanted direction in the view's right and backward parts
    };
    for (const Side& side : {Side{"D", 279, 285, 300, 1.0f, 0.0f}, Side{"S", 309, 315, 330, 0.0f, 1.0f}}) {
        SCOPED_TRACE(side.key);
        const TraceLine& view = t[size_t(side.before)];
        const float vx = view.tx - view.ex, vz = view.tz - view.ez;
        const float wx = side.sideways * -vz - side.back * vx, wz = side.sideways * vx - side.back * vz;
        const TraceLine& a = t[size_t(side.from)];
        const TraceLine& b = t[size_t(side.to)];
        EXPECT_GT(std::hypot(b.x - a.x, b.z - a.z), 0.5f);
        EXPECT_LE(AngleBetween(b.x - a.x, b.z - a.z, wx, wz), 20.0f);
        EXPECT_NEAR(b.y, start.y, 0.02f);
        const TraceLine& later = t[size_t(side.to + 8)];
        EXPECT_LT(std::hypot(later.x - t[size_t(side.to + 3)].x, later.z - t[size_t(side.to + 3)].z), 0.01f) << "stopped";
    }

    // The pictures before and after the first walk.
    const auto violet = [](const Rgb& c) { return c.b > c.g + 40 && c.r > c.g + 20; };
    // The obelisk's sandstone: warm, but neither the floor's paler tiles nor
    // the bricks' red nor the walker's yellow.
    const auto obelisk = [](const Rgb& c) {
        return c.r > 50 && c.r * 10 > c.b * 14 && c.g * 10 > c.r * 7 && c.b * 10 > c.r * 5;
    };
    Picture before, after;
    ASSERT_TRUE(LoadPicture((root / "walk-39.bmp").string(), &before)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / "walk-151.bmp").string(), &after)) << SDL_GetError();
    struct Found {
        int figure = 0, stone = 0;
        double stoneColumn = 0;
    };
    const auto look = [&](const Picture& p) {
        // A stone pixel counts with its neighbours 3 pixels away on each
        // side, which the shaded bricks' thin mortar lines never have.
        const auto stone = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < p.width && y < p.height && obelisk(p.At(x, y));
        };
        Found f;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const Rgb c = p.At(x, y);
                if (violet(c) && x >= p.width / 3 && x < p.width * 2 / 3 && y >= p.height / 3 && y < p.height * 2 / 3)
                    ++f.figure;
                if (stone(x, y) && stone(x - 3, y) && stone(x + 3, y) && stone(x, y - 3) && stone(x, y + 3)) {
                    ++f.stone;
                    f.stoneColumn += x;
                }
            }
        if (f.stone > 0)
            f.stoneColumn /= f.stone;
        return f;
    };
    const Found a = look(before), b = look(after);
    const int third = before.width / 3 * before.height / 3;
    EXPECT_GT(a.figure, third / 50) << "the figure in the central third before the walk";
    EXPECT_GT(b.figure, third / 50) << "the figure in the central third after the walk";
    ASSERT_GT(a.stone, before.width * before.height / 200) << "the obelisk in view before the walk";
    EXPECT_TRUE(b.stone < a.stone / 4 || std::fabs(b.stoneColumn - a.stoneColumn) > before.width / 8.0)
        << "the obelisk moved across the picture: " << a.stone << " pixels about column " << a.stoneColumn << " before, "
        << b.stone << " about column " << b.stoneColumn << " after";
}

// What each control does in the room, through the real program on demo/
// with an input script, read from the player trace: a table of runs, each
// with its script, the frame the run goes to and what it must show. The
// player stands at its start facing -x; the world's fade-in and the two
// frames after the load hold it for the first second, so the keys go down
// at frame 40 (the mouse sooner: the view turns from the third frame).
// Each run is a test of its own, so the runs share the machine's cores.
using ControlTrace = std::vector<TraceLine>;

using ControlHealth = std::vector<float>;

// The most the view stands off the eye's line across the floor over frames
// from..to: how hard the camera shakes there (a failure ability's shudder).
float MostViewShake(const ControlTrace& t, int from, int to)
{
    float most = 0.0f;
    for (int f = from; f <= to; ++f)
        most = std::max(most, std::hypot(t[size_t(f)].vx - t[size_t(f)].ex, t[size_t(f)].vz - t[size_t(f)].ez));
    return most;
}

struct ControlRun {
    const char* control;
    const char* script;
    std::vector<int> pictures;   // the frames pictured, the last of them the run's last frame
    std::function<void(const ControlTrace&, const ControlHealth&)> check;   // with the red figure's health
    const char* only = nullptr;   // the world script's action the run names (QO_DEMO_ONLY), if any
    bool listens = false;         // the run records the sound's output and reports the cues it starts
};

// What a run reads besides the trace and the red figure's health, at each
// of its pictures.
struct ControlReadings {
    ControlHealth player;                     // the player's health
    std::vector<std::array<float, 3>> crate;  // the slab's crate's position
    ControlHealth raiders;                    // the two raiders' health, west then east
    std::string errors;                       // what the program wrote to standard error
    EntityTrace entities;                     // the reports of the run's entities at every frame
    AudioCapture::Capture heard;              // the sound's output, of a run that listens
};

ControlReadings gControlReadings;

std::vector<ControlRun> ControlRuns()
{
    using Trace = ControlTrace;
    using Health = ControlHealth;
    static constexpr auto view = [](const TraceLine& l) { return std::array<float, 2>{l.tx - l.ex, l.tz - l.ez}; };
    static constexpr auto flat = [](const TraceLine& a, const TraceLine& b) { return std::hypot(b.x - a.x, b.z - a.z); };
    static Health& player = gControlReadings.player;
    static std::vector<std::array<float, 3>>& crate = gControlReadings.crate;
    static Health& raiders = gControlReadings.raiders;
    static const std::string& errors = gControlReadings.errors;
    // An entity's reports, one a picture, and one value of a report, read
    // after its name (the health after ", health ", the height of its highest
    // body part after ", top part "; NaN without it); its move set's state by
    // the CRC of the state's name.
    static constexpr auto reportsOf = [](const std::string& name) {
        std::vector<std::string> lines;
        const std::string prefix = "snapshot: entity " + name + " at ";
        for (size_t at = errors.find(prefix); at != std::string::npos; at = errors.find(prefix, at + 1))
            lines.push_back(errors.substr(at, errors.find('\n', at) - at));
        return lines;
    };
    static constexpr auto reported = [](const std::string& report, const std::string& what) { return ReportValue(report, what); };
    static constexpr auto stateOf = [](const std::string& report) { return ReportState(report); };
    return {
        {"the mouse turns the view from the third frame", "3 mouse 300 0", {12},
         [&](const Trace& t, const Health&) {
             const auto a = view(t[2]), b = view(t[12]);
             EXPECT_GT(AngleBetween(a[0], a[1], b[0], b[1]), 10.0f) << "degrees the view turned";
         }},
        {"V (the action camera's digital pitch) tilts the camera up over the player, who stands", "40 key v down; 70 key v up", {80},
         [&](const Trace& t, const Health&) {
             EXPECT_GT(t[70].ey - t[39].ey, 1.0f) << "the eye rose over the player";
             for (int f = 40; f <= 80; ++f)
                 EXPECT_LT(flat(t[39], t[size_t(f)]), 0.02f) << "the player stays at frame " << f;
         }},
        {"C brings the camera round behind the player again", "40 mouse 300 0; 70 key c down; 72 key c up", {95},
         [&](const Trace& t, const Health&) {
             const auto turned = view(t[69]), back = view(t[95]);
             EXPECT_GT(AngleBetween(turned[0], turned[1], t[69].fx, t[69].fz), 15.0f) << "the mouse turned the view";
             EXPECT_LT(AngleBetween(back[0], back[1], t[95].fx, t[95].fz), 8.0f) << "C turned it back along the facing";
         }},
        // W takes the player across the hall to its left wall (x = -6), where
        // the mouse swings the view round, first steadily (100 a frame, about
        // 250 degrees a second), then in two flicks of 400: the eye the view
        // casts of the frame before had placed stood outside the wall for up
        // to nine frames, the room's outer face and the void in the picture.
        {"the mouse swinging the view round by the left wall keeps the eye inside the hall",
         "40 key w down; 200 key w up; 205 mouse 100 0; 206 mouse 100 0; 207 mouse 100 0; 208 mouse 100 0; "
         "209 mouse 100 0; 210 mouse 100 0; 211 mouse 100 0; 212 mouse 100 0; 213 mouse 100 0; 214 mouse 100 0; "
         "215 mouse 100 0; 216 mouse 100 0; 217 mouse 100 0; 218 mouse 100 0; 219 mouse 100 0; 220 mouse 100 0; "
         "240 mouse 400 0; 250 mouse 400 0",
         {265},
         [&](const Trace& t, const Health&) {
             ASSERT_LT(t[200].x, -5.5f) << "the player walked up to the left wall";
             EXPECT_GT(AngleBetween(t[204].vx - t[204].tx, t[204].vz - t[204].tz, t[222].vx - t[222].tx, t[222].vz - t[222].tz), 40.0f)
                 << "the mouse swung the view round";
             for (int f = 200; f <= 265; ++f) {
                 const TraceLine& l = t[size_t(f)];
                 EXPECT_GT(l.vx, -6.0f) << "the eye beyond the hall's left wall at frame " << f << ": " << l.vx << " " << l.vz;
                 EXPECT_GT(l.vz, -10.0f) << "the eye beyond the hall's back wall at frame " << f;
                 EXPECT_LT(l.vz, -0.1f) << "the eye beyond the doorway's wall at frame " << f;
             }
         }},
        {"Space jumps the player by its jump height, lands it and leaves it walking", "40 key space down; 42 key space up; 75 key w down; 100 key w up", {105},
         [&](const Trace& t, const Health&) {
             const float ground = t[39].y;
             float top = ground;
             int topFrame = 0;
             for (int f = 40; f <= 70; ++f)
                 if (t[size_t(f)].y > top)
                     top = t[size_t(f)].y, topFrame = f;
             EXPECT_GE(top - ground, 1.1f) << "the climb of the take-off clip's root";
             EXPECT_LE(topFrame, 55) << "the top within half a second of the press";
             EXPECT_GT(t[41].y - ground, 0.1f) << "off the ground on the frame after the press";
             EXPECT_NEAR(t[72].y, ground, 0.02f) << "landed";
             EXPECT_LT(flat(t[39], t[72]), 0.05f) << "straight up and down without the stick";
             EXPECT_GT(flat(t[76], t[100]), 1.0f) << "W walks it after the landing";
             EXPECT_LT(t[topFrame].ey - t[39].ey, top - ground) << "the camera rises less than the player";
             EXPECT_LT(t[105].ey, t[60].ey - 0.1f) << "and comes back down after the landing";
         }},
        // In the air loop's jump window a second press jumps again from
        // where the fall has got to: its clip's root climbs 1.0 more.
        {"Space again in the air jumps the player a second time, higher than one jump", "40 key space down; 42 key space up; 52 key space down; 54 key space up", {90},
         [&](const Trace& t, const Health&) {
             const float ground = t[39].y;
             float top = ground;
             for (int f = 40; f <= 75; ++f)
                 top = std::max(top, t[size_t(f)].y);
             EXPECT_GE(top - ground, 1.9f) << "above one jump's 1.2";
             EXPECT_EQ(t[54].state, NameCrc("VurorJump")) << "the second jump within two frames of its press";
             EXPECT_GT(t[56].y, t[53].y + 0.3f) << "climbing again";
             EXPECT_NEAR(t[85].y, ground, 0.02f) << "landed";
             EXPECT_LT(flat(t[39], t[85]), 0.05f) << "straight up and down without the stick";
         }},
        // A second press during the take-off, before the player is in the
        // air loop, jumps again from the take-off's height: the take-off
        // opens the jump window too.
        {"Space pressed again during the take-off jumps the player a second time", "40 key space down; 42 key space up; 45 key space down; 47 key space up", {90},
         [&](const Trace& t, const Health&) {
             const float ground = t[39].y;
             EXPECT_EQ(t[44].state, NameCrc("JumpTakeOff")) << "still taking off when the second press comes";
             EXPECT_TRUE(t[46].state == NameCrc("VurorJump") || t[47].state == NameCrc("VurorJump"))
                 << "the second jump within two frames of its press";
             float top = ground;
             for (int f = 40; f <= 75; ++f)
                 top = std::max(top, t[size_t(f)].y);
             EXPECT_GE(top - ground, 1.6f) << "above one jump's 1.2: the second clip climbs from the take-off";
             EXPECT_NEAR(t[80].y, ground, 0.02f) << "landed";
             EXPECT_LT(flat(t[39], t[80]), 0.05f) << "straight up and down without the stick";
         }},
        {"Left Shift in the air dashes the player along its facing at its height, and it falls and lands", "40 key space down; 42 key space up; 50 key shift down; 52 key shift up", {85},
         [&](const Trace& t, const Health&) {
             const float ground = t[39].y, height = t[52].y;
             EXPECT_GT(height - ground, 1.0f) << "in the air when the dash begins";
             EXPECT_EQ(t[53].state, NameCrc("AirDash")) << "the air dash on the frame after the press";
             const float along = (t[60].x - t[52].x) * t[52].fx + (t[60].z - t[52].z) * t[52].fz;
             EXPECT_GE(along, 3.5f) << "units dashed along the facing";
             EXPECT_LT(flat(t[52], t[60]) - along, 0.1f) << "and nowhere else";
             for (int f = 53; f <= 59; ++f)
                 EXPECT_NEAR(t[size_t(f)].y, height, 0.05f) << "level through the dash: frame " << f;
             EXPECT_NEAR(t[80].y, ground, 0.02f) << "fallen and landed";
             EXPECT_LT(flat(t[70], t[85]), 0.01f) << "and standing";
             // The dash ends beside the hall's green figure, level with its
             // head: the player slides off the figure and lands on the floor,
             // never standing on it nor lifted over it.
             for (int f = 53; f <= 85; ++f) {
                 EXPECT_LT(t[size_t(f)].y, height + 0.05f) << "not lifted at frame " << f;
                 if (t[size_t(f)].state == NameCrc("JumpLand") || t[size_t(f)].state == NameCrc("Move")) {
                     EXPECT_NEAR(t[size_t(f)].y, ground, 0.02f) << "lands only on the floor: frame " << f;
                 }
             }
         }},
        // A dash and a step bring the player within reach of the red figure,
        // ahead and to its left; three clicks in time strike it three times.
        {"the left mouse button's three strikes in a row each damage the figure in reach",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up; 96 button down; "
         "97 button up; 102 button down; 103 button up",
         {89, 98, 105, 112, 125},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 5u) << "the figure's health at each picture";
             EXPECT_NEAR(h[0], 100.0f, 0.01f) << "whole before the first strike";
             for (size_t i = 1; i < 4; ++i)
                 EXPECT_NEAR(h[i], h[i - 1] - 10.0f, 0.01f) << "strike " << i << " took the strike's damage";
             EXPECT_NEAR(h[4], h[3], 0.01f) << "no fourth strike without a fourth click";
             EXPECT_LT(flat(t[89], t[125]), 0.3f) << "the strikes keep the player in place";
         }},
        // A click quicker than a frame (its press and release reach the same
        // poll) is a click all the same: it strikes.
        {"the left mouse button clicked down and up within one frame strikes the figure in reach",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button tap", {89, 112},
         [&](const Trace& t, const Health& h) {
             EXPECT_TRUE(t[91].state == NameCrc("Strike1") || t[92].state == NameCrc("Strike1")) << "the strike begins";
             ASSERT_EQ(h.size(), 2u);
             EXPECT_NEAR(h[1], h[0] - 10.0f, 0.01f) << "one strike's damage";
         }},
        // A masher's double click, its second press 33 ms after the first
        // (the first's release and the second's press reach the same poll):
        // two presses, two strikes of the combo.
        {"the left mouse button clicked twice within 50 ms strikes twice",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up; 91 button down; "
         "92 button up", {89, 125},
         [&](const Trace& t, const Health& h) {
             int second = 0;
             for (int f = 91; f <= 125 && !second; ++f)
                 second = t[size_t(f)].state == NameCrc("Strike2") ? f : 0;
             EXPECT_GT(second, 0) << "the second click chains the second strike";
             ASSERT_EQ(h.size(), 2u);
             EXPECT_NEAR(h[1], h[0] - 20.0f, 0.01f) << "two strikes' damage";
         }},
        // A click every 8 frames lands on each strike's last frame, after
        // its combo window: it still chains the next strike, and a click
        // as the third strike ends starts the combo again.
        {"the left mouse button clicked on each strike's last frame chains the next strike, and after the third a new combo",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up; 98 button down; "
         "99 button up; 106 button down; 107 button up; 114 button down; 115 button up",
         {89, 135},
         [&](const Trace& t, const Health& h) {
             const struct {
                 int press;
                 const char* state;
             } clicks[] = {{90, "Strike1"}, {98, "Strike2"}, {106, "Strike3"}, {114, "Strike1"}};
             for (const auto& c : clicks) {
                 const uint32_t want = NameCrc(c.state);
                 EXPECT_NE(t[size_t(c.press)].state, want) << "not yet in " << c.state << " at the click " << c.press;
                 EXPECT_TRUE(t[size_t(c.press + 1)].state == want || t[size_t(c.press + 2)].state == want)
                     << "the click at " << c.press << " starts " << c.state << " within two frames";
             }
             ASSERT_EQ(h.size(), 2u);
             EXPECT_LE(h[1], h[0] - 30.0f + 0.01f) << "every strike of the combo struck the figure";
             EXPECT_EQ(t[135].state, NameCrc("Move")) << "and back to moving after the last";
         }},
        // The blade held down through the third strike (well past its hold
        // time, which counts real time) ends the combo in the finisher.
        {"the left mouse button held through the third strike finishes the combo with a fourth, heavier strike",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up; 96 button down; "
         "97 button up; 102 button down; 135 button up",
         {89, 112, 150},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 3u);
             EXPECT_NEAR(h[1], h[0] - 30.0f, 0.01f) << "the three strikes";
             EXPECT_NEAR(h[2], h[1] - 25.0f, 0.01f) << "the finisher's damage";
             int finish = 0;
             for (int f = 100; f <= 150 && !finish; ++f)
                 finish = t[size_t(f)].state == NameCrc("StrikeFinish") ? f : 0;
             ASSERT_GT(finish, 0) << "the finishing strike";
             EXPECT_EQ(t[size_t(finish - 1)].state, NameCrc("Strike3")) << "straight after the third";
             EXPECT_EQ(t[150].state, NameCrc("Move")) << "and back to moving";
         }},
        // Strikes far apart each start a first strike again; the one at 140
        // (4.6 s) falls in the world's script's grip of the crate (3.5 s to 6 s),
        // which holds the player's move set in its gripping state.
        {"the left mouse button strikes on every press once the strike before it is over, also while the script grips",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up; 140 button down; "
         "141 button up; 200 button down; 201 button up",
         {89, 120, 170, 230},
         [&](const Trace&, const Health& h) {
             ASSERT_EQ(h.size(), 4u);
             EXPECT_NEAR(h[0], 100.0f, 0.01f);
             for (size_t i = 1; i < 4; ++i)
                 EXPECT_NEAR(h[i], h[i - 1] - 10.0f, 0.01f) << "the press before picture " << i << " struck once";
         }},
        // The world's script grips the crate from 3.5 s to 6 s, holding the
        // player's move set in its gripping state; Q and R work there as
        // from standing (that state had no way to the cast or the guard).
        {"Q and R while the script grips: the bolt strikes the red figure and the guard goes up",
         "120 key q down; 121 key q up; 140 key r down; 160 key r up", {119, 165},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             EXPECT_EQ(t[119].state, NameCrc("Grip")) << "the script's grip holds the player's move set";
             EXPECT_EQ(t[121].state, NameCrc("LightningCast")) << "casting on the frame after the press";
             EXPECT_NEAR(h[1], h[0] - 20.0f, 0.01f) << "the bolt's damage";
             for (int f = 141; f <= 160; ++f)
                 EXPECT_EQ(t[size_t(f)].state, NameCrc("Block")) << "guarding at frame " << f;
         }},
        // The right mouse button during the script's grip of the crate (3.5 s
        // to 6 s, frames 106 to 181): the press may not lift beside what the
        // script holds, so it fails as a grip without energy does (the view
        // shudders, nothing is spent), and its release, the script's grip
        // not being the player's, leaves the crate held until the script
        // throws it at the back wall.
        {"the right mouse button during the script's grip shudders the view, and its release leaves the crate to the script's throw",
         "120 button right down; 150 button right up", {110, 160, 200},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(crate.size(), 3u) << "the crate's place at each picture";
             EXPECT_LT(MostViewShake(t, 100, 119), 0.005f) << "no shake before the press";
             EXPECT_GT(MostViewShake(t, 120, 132), 0.02f) << "the grip's failure";
             for (int f = 110; f <= 178; ++f)
                 ASSERT_EQ(t[size_t(f)].state, NameCrc("Grip")) << "the script's grip holds at frame " << f;
             EXPECT_NEAR(t[160].energy, 100.0f, 0.01f) << "the failure costs nothing";
             EXPECT_GT(crate[1][1], crate[0][1] + 1.0f) << "still held up after the release";
             EXPECT_LT(crate[2][2], crate[1][2] - 2.0f) << "thrown at the back wall by the script at 6 s";
             EXPECT_EQ(t[200].state, NameCrc("Move"));
         }},
        // The player's own grip of the red figure, held from before the
        // script's grip until after it: the script lifts no crate beside it,
        // and the figure is let go (the script's throw at 6 s takes what the
        // grip holds): it lies on the floor, not hung in the air.
        {"the right mouse button holding the red figure through the script's grip keeps the crate on its slab, and the figure comes down",
         "60 button right down; 200 button right up", {100, 150, 230},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(crate.size(), 3u) << "the crate's place at each picture";
             const std::vector<std::string> red = reportsOf("target");
             ASSERT_EQ(red.size(), 3u) << errors;
             EXPECT_EQ(t[100].state, NameCrc("GripHeld")) << "the player's grip holds the figure";
             EXPECT_GT(reported(red[1], "top part"), 2.0f) << "up in the grip: " << red[1];
             for (size_t i = 1; i < crate.size(); ++i)
                 EXPECT_LT(crate[i][1], 0.6f) << "picture " << i << ": the crate on its slab";
             EXPECT_LT(reported(red[2], "top part"), 1.0f) << "down on the floor: " << red[2];
             EXPECT_EQ(t[230].state, NameCrc("Move"));
         }},
        // The red figure gripped (60) and let go (100) before the script's
        // grip: the throw flies along the player's facing at the grip's speed,
        // into the hall's left wall close behind the figure and along it (it
        // comes down about 6 units from where it hung; the push once barely
        // stirred the body, which dropped 0.8 from there).
        {"the right mouse button let go throws the red figure it holds clear across the floor",
         "60 button right down; 100 button right up", {90, 160},
         [&](const Trace& t, const Health&) {
             const std::vector<std::string> red = reportsOf("target");
             ASSERT_EQ(red.size(), 2u) << errors;
             EXPECT_EQ(t[90].state, NameCrc("GripHeld")) << "the player's grip holds the figure";
             float hx = 0, hy = 0, hz = 0, lx = 0, ly = 0, lz = 0;
             ASSERT_TRUE(ReportPlace(red[0], &hx, &hy, &hz) && ReportPlace(red[1], &lx, &ly, &lz));
             EXPECT_GT(hy, 1.0f) << "up in the grip: " << red[0];
             EXPECT_LT(reported(red[1], "top part"), 1.0f) << "down on the floor: " << red[1];
             EXPECT_GT(std::hypot(lx - hx, lz - hz), 4.0f) << "flung from " << red[0] << " to " << red[1];
         }},
        {"/, the alternate attack, strikes as the left mouse button does",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 key / down; 91 key / up", {89, 110},
         [&](const Trace&, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             EXPECT_NEAR(h[1], h[0] - 10.0f, 0.01f) << "one strike's damage";
         }},
        // The red figure is the player's ranged target from the start.
        {"Q's tap throws a lightning bolt that takes 20 of the red figure's health and 25 of the player's energy",
         "40 key q down; 41 key q up", {39, 60},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             EXPECT_NEAR(h[1], h[0] - 20.0f, 0.01f) << "the bolt's damage";
             EXPECT_EQ(t[41].state, NameCrc("LightningCast")) << "cast on the frame after the press";
             EXPECT_NEAR(t[39].energy, 100.0f, 0.01f);
             EXPECT_NEAR(t[60].energy, 75.0f, 0.01f) << "the bolt's cost";
             EXPECT_EQ(t[60].state, NameCrc("Move")) << "back to moving";
         }},
        // The hold time counts real time, so the channel's first frame
        // depends on the machine's speed: Q stays down for more than five
        // seconds of frames, and the checks take that frame from the trace.
        // Its arcs leave the left index finger for the red figure's chest, 5 a
        // quarter of a second; the cast's bolt (20) may or may not come first.
        {"Q held past its hold time channels the lightning, whose arcs hurt the red figure, draining energy until it is let go",
         "40 key q down; 200 key q up", {39, 210},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             EXPECT_GE(h[0] - h[1], 30.0f) << "the arcs' damage beyond the bolt's 20";
             int channel = 41;
             while (channel < 190 && t[size_t(channel)].state != NameCrc("LightningChannel"))
                 ++channel;
             ASSERT_LT(channel, 190) << "the channel while Q is held";
             EXPECT_LT(t[size_t(channel + 10)].energy, t[size_t(channel)].energy - 3.0f) << "the channel drains";
             for (int f = 204; f <= 210; ++f) {
                 EXPECT_NE(t[size_t(f)].state, NameCrc("LightningChannel")) << "let go, the channel ends: frame " << f;
                 EXPECT_GE(t[size_t(f)].energy, t[204].energy - 0.01f) << "and drains no more: frame " << f;
             }
         }},
        // The walk of the fight brings the player up to the raiders, who are
        // no target of its aim: the wave leaves its shoulders and flies along
        // the aim, striking the raider in its way.
        {"E's tap throws a push wave along the aim that takes 10 of a raider's health and 20 of the player's energy",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 250 key W up; 256 key e down; 257 key e up", {250, 275},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(raiders.size(), 4u) << "both raiders' health at each picture";
             const float taken = (raiders[0] + raiders[1]) - (raiders[2] + raiders[3]);
             EXPECT_NEAR(taken, 10.0f, 0.01f) << "one raider took the wave's blow";
             EXPECT_EQ(t[257].state, NameCrc("Push")) << "pushing on the frame after the press";
             EXPECT_NEAR(t[255].energy, 100.0f, 0.01f);
             EXPECT_NEAR(t[275].energy, 80.0f, 0.01f) << "the push's cost";
             // A raider's cleave reaches the player at 273.
             EXPECT_EQ(t[270].state, NameCrc("Move")) << "back to moving";
         }},
        // The tap's wave is a knock-down blow: the raider it strikes and
        // leaves alive falls under the behaviour kit and lies on the floor,
        // and once it lies still it gets up and stands where it fell. The
        // fight goes on: it cleaves at the player again, whose health falls
        // (with the lying raider asking the other to make way for it, they
        // stood off and the health stayed whole to the end). Read from the
        // entities' reports at every frame, by what the raider does, not at
        // fixed frames.
        {"E's push wave knocks the raider it strikes down, and it gets up again while the fight goes on",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 250 key W up; 256 key e down; 257 key e up", {250, 560},
         [&](const Trace& t, const Health&) {
             const EntityTrace& e = gControlReadings.entities;
             ASSERT_TRUE(e.count("raider_west") && e.count("raider_east") && e.count("Player")) << errors;
             const StruckRaider first = FirstStruckRaider(e, 256);
             ASSERT_TRUE(first.name) << "the wave struck a raider";
             const std::map<int, std::string>& struck = e.at(first.name);
             const std::map<int, std::string>& other = e.at(first.other);
             const int hit = first.frame;
             EXPECT_EQ(ReportValue(struck.at(hit), "health"), 8.0f) << "the wave's blow: " << struck.at(hit);
             // It lies in a heap on its limbs: a hand's or a thigh's bone at
             // about 0.57 (with the player's hit bodies in the world).
             const int lying = FirstFrameWhere(struck, hit, [](const std::string& r) {
                 return ReportState(r) == NameCrc("Knockdown") && ReportsLyingOnTheFloor(r);
             });
             ASSERT_GT(lying, 0) << "knocked down, its body the behaviour kit's, lying on the floor";
             EXPECT_NE(ReportState(other.at(lying)), NameCrc("Knockdown")) << "the other raider stands: " << other.at(lying);
             const int rising = FirstFrameWhere(struck, lying, [](const std::string& r) { return ReportState(r) == NameCrc("GetUp"); });
             ASSERT_GT(rising, 0) << "it gets up";
             const int up = FirstFrameWhere(struck, rising, [](const std::string& r) {
                 return ReportState(r) == NameCrc("Move") || ReportState(r) == NameCrc("Cleave");
             });
             ASSERT_GT(up, 0) << "up again";
             EXPECT_TRUE(std::isnan(ReportValue(struck.at(up), "driven"))) << "its body animated again: " << struck.at(up);
             EXPECT_EQ(ReportValue(struck.at(up), "health"), 8.0f) << struck.at(up);
             float x = 0, y = 0, z = 0;
             ASSERT_TRUE(ReportPlace(struck.at(up), &x, &y, &z)) << struck.at(up);
             ExpectStandingOnTheFloor(y, struck.at(up));
             const int cleaves = FirstFrameWhere(struck, up, [](const std::string& r) { return ReportState(r) == NameCrc("Cleave"); });
             ASSERT_GT(cleaves, 0) << "it fights on";
             ASSERT_GT(t.size(), size_t(cleaves));
             float lowest = t[size_t(cleaves)].health;
             for (size_t f = size_t(cleaves); f < t.size(); ++f)
                 lowest = std::min(lowest, t[f].health);
             EXPECT_LT(lowest, t[size_t(up)].health) << "the raiders' blows go on lowering the player's health";
         }},
        // The walk of the fight brings the player up to the raiders as the
        // west one closes the last steps, walking straight at it, and the
        // left button's strike takes 10 of its health while it is still on
        // its way. Struck, it fights on: it cleaves at the player again and
        // again, and the player's health falls (a raider struck while
        // closing in stood there from then on, its brain starting its strike
        // over every frame). Read from the entities' reports at every frame.
        // The west raider walks up from frame 246 to about 260 and starts
        // its cleave as the walk ends: W let go at 247 and a click at 248
        // land the strike at 252, on its way (clicked at 256, the strike
        // met it cleaving).
        {"The left button strikes a raider closing in, and it fights on",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 247 key W up; 248 button down; 249 button up", {420},
         [&](const Trace& t, const Health&) {
             const EntityTrace& e = gControlReadings.entities;
             ASSERT_TRUE(e.count("raider_west") && e.count("raider_east")) << errors;
             const StruckRaider first = FirstStruckRaider(e, 248);
             ASSERT_TRUE(first.name) << "the strike took health from a raider";
             const std::map<int, std::string>& struck = e.at(first.name);
             const int hit = first.frame;
             ASSERT_TRUE(struck.count(hit - 1));
             EXPECT_EQ(ReportState(struck.at(hit - 1)), NameCrc("Move")) << "struck while closing in: " << struck.at(hit - 1);
             EXPECT_EQ(ReportValue(struck.at(hit), "health"), 8.0f) << struck.at(hit);
             const int reels = FirstFrameWhere(struck, hit, [](const std::string& r) { return ReportState(r) == NameCrc("Recoil"); });
             EXPECT_TRUE(reels > 0 && reels <= hit + 1) << "it reels back from the blow";
             int cleaves = 0;
             bool cleaving = false;
             for (auto it = struck.upper_bound(hit); it != struck.end(); ++it) {
                 const bool now = ReportState(it->second) == NameCrc("Cleave");
                 cleaves += now && !cleaving ? 1 : 0;
                 cleaving = now;
             }
             EXPECT_GE(cleaves, 2) << "the struck raider cleaves at the player, again and again";
             ASSERT_GT(t.size(), 420u);
             EXPECT_LT(t[420].health, t[size_t(hit)].health) << "and the player's health falls";
         }},
        // After its first cleave, which the player's guard (R) parries, the
        // west raider stands guard for a moment, while the east one is still
        // walking up. The left button's strike from the parry (a blow that
        // got through would have the player flinch until the east raider
        // cleaves)
        // sweeps both: the guard blocks it and the west raider parries,
        // its health whole, while the east one takes the strike's 10. The
        // parry over, the guarding raider fights on. Read from the
        // entities' reports at every frame, by what each raider does.
        {"The left button's strike is parried by a raider standing guard and cuts the one walking up",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; 262 key R down; 280 key R up; 284 button down; 285 button up",
         {292, 420},
         [&](const Trace& t, const Health&) {
             const EntityTrace& e = gControlReadings.entities;
             ASSERT_TRUE(e.count("raider_west") && e.count("raider_east")) << errors;
             const std::map<int, std::string>&west = e.at("raider_west"), &east = e.at("raider_east");
             const auto is = [](const char* state) {
                 return [crc = NameCrc(state)](const std::string& r) { return ReportState(r) == crc; };
             };
             // The strike lands on the east raider as it walks up.
             const int hit = FirstFrameWhere(east, 284, [](const std::string& r) { return ReportValue(r, "health") < 18.0f; });
             ASSERT_GT(hit, 0) << "the strike cut the east raider";
             ASSERT_TRUE(east.count(hit - 1) && west.count(hit - 1) && west.count(hit));
             EXPECT_EQ(ReportState(east.at(hit - 1)), NameCrc("Move")) << "walking up: " << east.at(hit - 1);
             EXPECT_EQ(ReportValue(east.at(hit), "health"), 8.0f) << east.at(hit);
             // The same strike meets the west raider's guard: it parries.
             EXPECT_EQ(ReportState(west.at(hit - 1)), NameCrc("Guard")) << "standing guard: " << west.at(hit - 1);
             const int parry = FirstFrameWhere(west, hit, is("Parry"));
             ASSERT_GT(parry, 0) << "the guard met the strike";
             EXPECT_LE(parry, hit + 1) << "parried as the strike landed";
             const int parried = FirstFrameWhere(west, parry, [&](const std::string& r) { return !is("Parry")(r); });
             ASSERT_GT(parried, parry + 5) << "the parry is held for a moment";
             for (const auto& [frame, report] : west)
                 EXPECT_EQ(ReportValue(report, "health"), 18.0f) << "the blocked strike took nothing: " << report;
             // It fights on: it cleaves at the player again, and the player's health falls.
             const int cleave = FirstFrameWhere(west, parried, is("Cleave"));
             ASSERT_GT(cleave, 0) << "it cleaves again after the parry";
             ASSERT_GT(t.size(), 420u);
             EXPECT_LT(t[420].health, t[size_t(parry)].health) << "the raiders' blows go on";
         }},
        // Walked up to the raiders, the player faces one of them as its aim
        // target and taps Q. The raider sees the lightning coming at it and
        // dodges: it steps out of the player's line of sight, out of harm's
        // way while it does, so the bolt takes nothing from it. Its dodge
        // over, it comes back and cleaves at the player. Read from the
        // entities' reports at every frame, by what the raider does.
        // The player casts from a little way off (W let go at 235): the
        // west raider, by the annex's west wall, draws the side of the line
        // away from the wall and walks 2.6 across the annex. Cast from 20
        // frames further on, its draw takes the wall's side, where no path
        // leads: the dodge ends there and the bolt strikes it down. The
        // player then steps left (D, 40 frames) and the raider, its dodge
        // over, comes for it and cleaves.
        {"Q's bolt at a raider finds it dodging out of the player's line, whole, and it fights on",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 235 key W up; 238 key q down; 239 key q up"
                                  "; 280 key D down; 320 key D up",
         {266, 450},
         [&](const Trace& t, const Health&) {
             const EntityTrace& e = gControlReadings.entities;
             ASSERT_TRUE(e.count("raider_west") && e.count("raider_east")) << errors;
             const auto dodging = [](const std::string& r) { return ReportValue(r, "behaviour") == float(kDodgeBehaviour); };
             const int westDodge = FirstFrameWhere(e.at("raider_west"), 238, dodging);
             const int eastDodge = FirstFrameWhere(e.at("raider_east"), 238, dodging);
             ASSERT_TRUE(westDodge || eastDodge) << "a raider dodged the lightning";
             const bool west = westDodge && (!eastDodge || westDodge <= eastDodge);
             const std::map<int, std::string>& dodger = e.at(west ? "raider_west" : "raider_east");
             const int dodge = west ? westDodge : eastDodge;
             EXPECT_EQ(t[239].state, NameCrc("LightningCast")) << "cast on the frame after the press";
             EXPECT_LE(dodge, 242) << "it dodged as the cast began";
             EXPECT_NEAR(t[238].energy - t[250].energy, 25.0f, 0.01f) << "the bolt went off";
             const int over = FirstFrameWhere(dodger, dodge, [&](const std::string& r) { return !dodging(r); });
             ASSERT_GT(over, dodge) << "the dodge ends";
             float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
             ASSERT_TRUE(ReportPlace(dodger.at(dodge - 1), &x0, &y0, &z0) && ReportPlace(dodger.at(over), &x1, &y1, &z1));
             // Out of the line from the player along its facing at the cast.
             const float fx = t[239].fx, fz = t[239].fz, len = std::hypot(fx, fz);
             const auto offLine = [&](float x, float z) { return std::fabs((x - t[239].x) * fz - (z - t[239].z) * fx) / len; };
             EXPECT_GT(offLine(x1, z1), offLine(x0, z0) + 1.0f) << "it stepped out of the player's line: " << dodger.at(over);
             for (const auto& [frame, report] : dodger)
                 EXPECT_EQ(ReportValue(report, "health"), 18.0f) << "the bolt took nothing: " << report;
             const int cleave = FirstFrameWhere(dodger, over, [](const std::string& r) { return ReportState(r) == NameCrc("Cleave"); });
             EXPECT_GT(cleave, 0) << "it fights on after the dodge";
         }},
        // The red figure is the tap's aim target from the start: the wave
        // strikes it (its hit bodies stop it) as a knock-down blow, and the
        // figure falls under the behaviour kit, lies on the floor and, once it
        // lies still, gets up and stands again near where it stood.
        {"E's push wave knocks the red figure down, and it gets up again",
         "40 key e down; 41 key e up", {39, 90, 105, 150},
         [&](const Trace&, const Health& h) {
             const std::vector<std::string> red = reportsOf("target");
             ASSERT_EQ(red.size(), 4u) << errors;
             ASSERT_EQ(h.size(), 4u);
             EXPECT_EQ(stateOf(red[0]), NameCrc("Stand")) << red[0];
             EXPECT_NEAR(h[0], 100.0f, 0.01f);
             EXPECT_NEAR(h[1], 90.0f, 0.01f) << "the wave's blow";
             EXPECT_EQ(stateOf(red[1]), NameCrc("Knockdown")) << "knocked down: " << red[1];
             EXPECT_EQ(reported(red[1], "driven"), 1.0f) << "its body the behaviour kit's: " << red[1];
             EXPECT_LT(reported(red[2], "top part"), 0.6f) << "lying on the floor: " << red[2];
             EXPECT_EQ(stateOf(red[3]), NameCrc("Stand")) << "up again: " << red[3];
             EXPECT_TRUE(std::isnan(reported(red[3], "driven"))) << "its body animated again: " << red[3];
             EXPECT_NEAR(h[3], 90.0f, 0.01f);
             float x = 0, y = 0, z = 0;
             ASSERT_EQ(std::sscanf(red[3].c_str() + red[3].find(" at ") + 4, "%f %f %f", &x, &y, &z), 3);
             ExpectStandingOnTheFloor(y, red[3]);
             EXPECT_LT(std::hypot(x - kRedFigureX, z - kRedFigureZ), 1.5f) << "near where it stood: " << red[3];
         }},
        // The walk of the fight ends facing the west raider, the aim target:
        // the right button held lifts it into the grip, which holds it up for
        // as long as the button is down (the grip's release signal left up by
        // the room script's earlier grip once threw it two frames after the
        // lift); let go, it is thrown, lies on the floor, gets up and fights on.
        {"the right mouse button held on a raider lifts it and holds it up while the button is down, throws it well along the aim on release, and it gets up",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 250 key W up; 252 button right down; 320 button right up", {250, 560},
         [&](const Trace& t, const Health&) {
             const EntityTrace& e = gControlReadings.entities;
             ASSERT_TRUE(e.count("raider_west") && e.count("raider_east")) << errors;
             const std::map<int, std::string>& west = e.at("raider_west");
             const auto in = [](const char* state) {
                 return [crc = NameCrc(state)](const std::string& r) { return ReportState(r) == crc; };
             };
             const int gripped = FirstFrameWhere(west, 252, in("Gripped"));
             ASSERT_GT(gripped, 0) << "the raider caught by the grip";
             EXPECT_LT(gripped, 262);
             for (int f = 262; f <= 318; ++f) {
                 EXPECT_EQ(t[size_t(f)].state, NameCrc("GripHeld")) << "held while the button is down: frame " << f;
                 ASSERT_TRUE(west.count(f)) << f;
                 EXPECT_EQ(ReportState(west.at(f)), NameCrc("Gripped")) << west.at(f);
             }
             float highest = 0.0f;
             for (int f = 262; f <= 318; ++f)
                 highest = std::max(highest, ReportValue(west.at(f), "spine"));
             EXPECT_GT(highest, 1.8f) << "lifted well off the floor (0.95 standing)";
             EXPECT_GT(ReportValue(west.at(318), "spine"), 1.5f) << "still up as the button is let go: " << west.at(318);
             int thrown = 320;
             while (thrown < 330 && t[size_t(thrown)].state != NameCrc("GripThrow"))
                 ++thrown;
             EXPECT_LT(thrown, 330) << "the release throws";
             const int flying = FirstFrameWhere(west, 320, in("Thrown"));
             ASSERT_GT(flying, 0) << "the raider thrown";
             const int lying = FirstFrameWhere(west, flying, [](const std::string& r) { return ReportValue(r, "spine") < 0.5f; });
             ASSERT_GT(lying, 0) << "it comes down onto the floor";
             const int rising = FirstFrameWhere(west, lying, in("GetUp"));
             ASSERT_GT(rising, 0) << "it gets up";
             // Thrown at the grip's speed along the player's facing, it lands
             // well away (about 4.3 units along it; the push once barely
             // stirred the body, which came down 0.4 from where it hung).
             float hx = 0, hy = 0, hz = 0, lx = 0, ly = 0, lz = 0;
             ASSERT_TRUE(ReportPlace(west.at(318), &hx, &hy, &hz) && ReportPlace(west.at(rising), &lx, &ly, &lz));
             const float aim = std::hypot(t[318].fx, t[318].fz);
             ASSERT_GT(aim, 0.5f);
             EXPECT_GT(((lx - hx) * t[318].fx + (lz - hz) * t[318].fz) / aim, 3.0f)
                 << "flown along the aim from " << west.at(318) << " to " << west.at(rising);
             const int up = FirstFrameWhere(west, rising, [](const std::string& r) {
                 const uint32_t s = ReportState(r);
                 return s == NameCrc("Move") || s == NameCrc("Guard") || s == NameCrc("Cleave");
             });
             ASSERT_GT(up, 0) << "up again and fighting";
             float x = 0, y = 0, z = 0;
             ASSERT_TRUE(ReportPlace(west.at(up), &x, &y, &z)) << west.at(up);
             ExpectStandingOnTheFloor(y, west.at(up));
             EXPECT_EQ(ReportValue(west.at(up), "health"), 18.0f) << "the grip does no harm: " << west.at(up);
         }},
        // The hold time counts real time: on a slow machine the charge starts
        // before the tap's wave has left, so the tap may or may not come first.
        // The charged wave is wide enough for both raiders, and its 25 kills
        // each (18 health); the body stays where it falls, as a blade's kill
        // leaves it, and the kill effect its data names bursts at the body's
        // limbs (a spark at each leg, foot, hand and the neck and chest).
        // The wave flies at the aim target, the west raider. When the tap
        // came first it knocked that raider down (264), and a wave released
        // while it lies (at 287) flies low at it and misses the east one; so
        // E is held until it has got up (303) and stands again, and the
        // release (327) kills both (330, 331).
        {"E held charges the push and its release throws a wider, stronger wave that kills both raiders",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 250 key W up; 256 key e down; 326 key e up", {250, 340},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(raiders.size(), 4u) << "both raiders' health before the push and after it";
             int charge = 257;
             while (charge < 326 && t[size_t(charge)].state != NameCrc("PushCharge"))
                 ++charge;
             EXPECT_LT(charge, 326) << "charging while E is held";
             int release = 326;
             while (release < 336 && t[size_t(release)].state != NameCrc("PushRelease"))
                 ++release;
             EXPECT_LT(release, 336) << "the release throws the charged wave";
             // Both killed, their bodies still in the world (a body stays a
             // minute whatever killed it).
             EXPECT_EQ(raiders[2], 0.0f) << "raider_west killed";
             EXPECT_EQ(raiders[3], 0.0f) << "raider_east killed";
             // A blow's spark leaves from the chest (1.3 up); the kill's also
             // from the knees and feet of both bodies.
             int low = 0;
             const std::string spark = "snapshot: effect started Shared/Effects/hit_spark.vfx at ";
             for (size_t at = errors.find(spark); at != std::string::npos; at = errors.find(spark, at + 1)) {
                 float x = 0, y = 0, z = 0;
                 if (std::sscanf(errors.c_str() + at + spark.size(), "%f %f %f", &x, &y, &z) == 3 && y < 0.8f && z > 5.0f)
                     ++low;
             }
             EXPECT_GE(low, 8) << "sparks at the killed raiders' legs and feet";
             // 35 at once as the release throws the wave, less the frame's
             // regeneration (10 a second) when the tap's cost has let the
             // energy grow back.
             float spent = 0.0f;
             for (size_t f = size_t(release) - 1; f < size_t(release) + 4; ++f)
                 spent = std::max(spent, t[f].energy - t[f + 1].energy);
             EXPECT_NEAR(spent, 35.0f - 0.17f, 0.18f) << "the charged push's cost: " << spent;
         }},
        // The mouse and a step turn the player to face the crate on the slab,
        // as for the grip; the wave shoves it off the slab, away from the player.
        {"E's push wave shoves the crate the player faces away along its facing",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse 900 0; 60 key w down; 64 key w up; 80 key e down; 81 key e up", {78, 92},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(crate.size(), 2u) << "the crate's place at each picture";
             const float dx = crate[1][0] - crate[0][0], dz = crate[1][2] - crate[0][2];
             EXPECT_GT(std::hypot(dx, dz), 1.5f) << "shoved";
             EXPECT_LT(AngleBetween(dx, dz, t[80].fx, t[80].fz), 30.0f) << "along the player's facing";
         },
         "grip"},
        // E while R holds the block repulses: a sphere of force from the
        // player's chest reaches 8 units, the red figure ahead (about 7 away)
        // and the crate on the slab (about 4) among what it sees.
        {"E pressed while R blocks repulses: the sphere takes 15 of the red figure's health and 30 energy and throws the crate off the slab",
         "45 key r down; 50 key e down; 51 key e up; 60 key r up", {44, 80},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             ASSERT_EQ(crate.size(), 2u);
             EXPECT_NEAR(h[1], h[0] - 15.0f, 0.01f) << "the sphere's blow";
             bool repulsed = false;
             for (int f = 46; f <= 60; ++f)
                 repulsed = repulsed || t[size_t(f)].state == NameCrc("RepulseRelease");
             EXPECT_TRUE(repulsed) << "the release of E repulses";
             EXPECT_NEAR(t[80].energy, 70.0f, 0.01f) << "the repulse's cost";
             const float moved = std::hypot(crate[1][0] - crate[0][0], crate[1][2] - crate[0][2]);
             EXPECT_GT(moved + std::fabs(crate[1][1] - crate[0][1]), 1.0f) << "the crate thrown off the slab";
         }},
        // Q while R holds the block raises the lightning shield for three
        // seconds; R let go, the player stands unguarded when the red figure's
        // blade strike of 15 reaches it (2.5 s), and the shield takes it all:
        // the blow that meets it starts the shield's answer where the player
        // stands, its sparks and crackle ("shield_struck", 3680 Hz), heard
        // through the real path (the level's bank, the effect's sound key,
        // OpenAL Soft's wave-file output).
        {"Q pressed while R blocks raises the lightning shield, which takes the whole of a blow, heard as it meets it",
         "45 key r down; 47 key q down; 48 key q up; 50 key r up", {44, 90},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(player.size(), 2u);
             bool shielded = false;
             for (int f = 46; f <= 55; ++f)
                 shielded = shielded || t[size_t(f)].state == NameCrc("Shield");
             EXPECT_TRUE(shielded) << "the shield's state";
             EXPECT_NE(t[76].state, NameCrc("Block")) << "no longer blocking when the blow comes";
             EXPECT_NEAR(player[1], player[0], 0.01f) << "the shield took the blow (unshielded it takes 15)";
             EXPECT_NEAR(t[70].energy, 75.0f, 0.01f) << "the shield's cost";
             // The strike lands about frame 76, 2.5 s into the world.
             EXPECT_EQ(StartsNear(CueStarts(errors), "shield_struck", t[76].x, t[76].z, 0.3f, 74, 80), 1)
                 << "the blow on the shield heard where the player stands:\n" << errors;
             EXPECT_NE(errors.find("snapshot: effect started Shared/Effects/shield_struck.vfx"), std::string::npos) << errors;
             ExpectTheCueHeardAboveItsQuiet(gControlReadings.heard, errors, "shield_struck", 3680.0, "shield_struck_level");
         },
         "strike", true},
        // The left mouse button while R holds the block throws the blade of
        // the player's hand at the red figure, its ranged target about 7
        // away: the blade flies there, strikes it and comes back to the hand,
        // where a second throw finds it again (a blade that never came back
        // could not be let go of a second time).
        {"the left mouse button pressed while R blocks throws the glaive, which strikes the red figure and comes back to the hand",
         "45 key r down; 50 button down; 51 button up; 100 button down; 101 button up; 140 key r up", {60, 80, 98, 130},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 4u) << "the figure's health at each picture";
             EXPECT_EQ(t[51].state, NameCrc("GlaiveThrow")) << "throwing on the frame after the press";
             EXPECT_NEAR(h[0], 100.0f, 0.01f) << "whole while the blade is on its way";
             EXPECT_NEAR(h[1], 85.0f, 0.01f) << "the blade's hit";
             EXPECT_NEAR(h[2], h[1], 0.01f) << "the way home strikes it no more";
             EXPECT_NEAR(h[3], h[2] - 15.0f, 0.01f) << "the second throw: the blade was back in the hand";
             EXPECT_LT(flat(t[44], t[130]), 0.02f) << "the player throws where it stands";
         }},
        // The presses below come while W still walks the player: each action
        // takes the body from the walk for as long as its clip lasts, does
        // what it does standing, and the walk goes on after it (the walk's
        // locomotion took the body back on the next frame, so the strike
        // struck nothing, the dash and the bolt never started and the jump
        // rose 0.2).
        {"Space while W walks the player jumps it by its jump height, and it lands and walks on",
         "40 key w down; 55 key space down; 57 key space up; 100 key w up", {100},
         [&](const Trace& t, const Health&) {
             const float ground = t[54].y;
             float top = ground;
             for (int f = 55; f <= 80; ++f)
                 top = std::max(top, t[size_t(f)].y);
             EXPECT_EQ(t[56].state, NameCrc("JumpTakeOff")) << "taking off on the frame after the press";
             EXPECT_GE(top - ground, 1.1f) << "the take-off clip's climb";
             EXPECT_NEAR(t[85].y, ground, 0.02f) << "landed";
             const float along = (t[85].x - t[54].x) * t[54].fx + (t[85].z - t[54].z) * t[54].fz;
             EXPECT_GT(along, 0.8f) << "carried on along its way";
             EXPECT_GT(flat(t[88], t[98]), 0.3f) << "and walking again";
         }},
        {"Left Shift while W walks dashes the player 4 units on along its facing, and it walks on",
         "40 key w down; 55 key shift down; 57 key shift up; 90 key w up", {90},
         [&](const Trace& t, const Health&) {
             EXPECT_EQ(t[56].state, NameCrc("Dash")) << "dashing on the frame after the press";
             const float along = (t[66].x - t[55].x) * t[55].fx + (t[66].z - t[55].z) * t[55].fz;
             EXPECT_GE(along, 4.0f) << "the dash's distance (the walk alone goes 0.6 in that time)";
             EXPECT_GT(flat(t[70], t[85]), 0.5f) << "walking again";
         }},
        // The dash and the walk bring the player up to the red figure, and the
        // click comes with W still down.
        {"the left mouse button while W walks the player up to the red figure strikes it, holding the walk for the strike",
         "40 key shift down; 42 key shift up; 60 key w down; 74 button down; 75 button up; 90 key w up", {73, 95},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             EXPECT_NEAR(h[1], h[0] - 10.0f, 0.01f) << "the strike's damage";
             for (int f = 75; f <= 80; ++f)
                 EXPECT_EQ(t[size_t(f)].state, NameCrc("Strike1")) << "striking at frame " << f;
             EXPECT_LT(flat(t[75], t[81]), 0.02f) << "the strike stands the player";
             EXPECT_GT(flat(t[84], t[89]), 0.2f) << "and the walk goes on after it";
         }},
        {"Q's tap while W walks throws a lightning bolt at the red figure, 20 of its health for 25 energy",
         "40 key w down; 45 key q down; 46 key q up; 70 key w up", {44, 70},
         [&](const Trace& t, const Health& h) {
             ASSERT_EQ(h.size(), 2u);
             EXPECT_EQ(t[46].state, NameCrc("LightningCast")) << "casting on the frame after the press";
             EXPECT_NEAR(h[1], h[0] - 20.0f, 0.01f) << "the bolt's damage";
             EXPECT_NEAR(t[70].energy, 75.0f, 0.01f) << "the bolt's cost";
         }},
        {"Left Shift dashes the player 4 units along its facing and stops it", "40 key shift down; 42 key shift up", {70},
         [&](const Trace& t, const Health&) {
             const TraceLine& a = t[39];
             const float along = (t[60].x - a.x) * a.fx + (t[60].z - a.z) * a.fz;
             EXPECT_GE(along, 4.0f) << "the dash's distance";
             EXPECT_LE(along, 6.0f);
             EXPECT_LE(flat(a, t[52]), flat(a, t[60]) + 0.01f) << "done within a third of a second";
             EXPECT_LT(flat(t[60], t[70]), 0.01f) << "then it stands";
             EXPECT_NEAR(t[60].y, a.y, 0.02f) << "on the floor";
             // The dash's pose lasts its movement: every frame the dash
             // carries the player is a frame of "Dash", and "Move" comes back
             // once it has stopped.
             EXPECT_EQ(t[41].state, NameCrc("Dash")) << "dashing on the frame after the press";
             int carried = 0;
             for (int f = 42; f <= 60; ++f)
                 if (flat(t[size_t(f - 1)], t[size_t(f)]) > 0.1f) {
                     ++carried;
                     EXPECT_EQ(t[size_t(f)].state, NameCrc("Dash")) << "still in the dash's state at frame " << f;
                 }
             EXPECT_GE(carried, 7) << "frames the dash carried the player";
             EXPECT_EQ(t[55].state, NameCrc("Move")) << "back to its walk once the dash is over";
         }},
        // The run that names "strike" has the red figure strike the player
        // with a blockable blade strike of 15 at 2.5 s (about frame 76).
        {"a strike that reaches the player unblocked takes 15 of its health", "", {70, 90},
         [&](const Trace&, const Health&) {
             ASSERT_EQ(player.size(), 2u) << "the player's health at each picture";
             EXPECT_NEAR(player[0], 100.0f, 0.01f) << "whole before the strike";
             EXPECT_NEAR(player[1], 85.0f, 0.01f) << "the strike's damage";
         },
         "strike"},
        {"R held blocks the strike, the player standing in its guard, and once let go it walks again",
         "45 key r down; 105 key r up; 110 key w down; 130 key w up", {70, 90, 132},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(player.size(), 3u);
             EXPECT_NEAR(player[0], 100.0f, 0.01f);
             EXPECT_NEAR(player[1], player[0], 0.01f) << "the blocked strike took nothing";
             for (int f = 45; f <= 105; ++f)
                 EXPECT_LT(flat(t[44], t[size_t(f)]), 0.02f) << "the guard holds the player in place at frame " << f;
             EXPECT_GT(flat(t[112], t[130]), 0.5f) << "W walks it once the block is let go";
         },
         "strike"},
        // The run that names "bolt" has the red figure shoot a blockable bolt
        // of 20 at the player at 2.5 s (about frame 76), which reaches it
        // about ten frames later and strikes its hit bodies.
        {"a bolt that reaches the player unblocked takes 20 of its health", "", {70, 100},
         [&](const Trace&, const Health&) {
             ASSERT_EQ(player.size(), 2u) << "the player's health at each picture";
             EXPECT_NEAR(player[0], 100.0f, 0.01f) << "whole before the bolt";
             EXPECT_NEAR(player[1], 80.0f, 0.01f) << "the bolt's damage";
         },
         "bolt"},
        {"R held deflects the bolt and the player keeps its health", "45 key r down; 105 key r up", {70, 100},
         [&](const Trace&, const Health&) {
             ASSERT_EQ(player.size(), 2u);
             EXPECT_NEAR(player[0], 100.0f, 0.01f);
             EXPECT_NEAR(player[1], 100.0f, 0.01f) << "the deflected bolt took nothing";
         },
         "bolt"},
        // The mouse and a step turn the player to face the crate on the slab,
        // which becomes its aim target; the run that names "grip" leaves the
        // crate there for the player's own grip.
        {"the right mouse button's grip lifts the crate the player faces and its release throws it along the aim",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse 900 0; 60 key w down; 64 key w up; 80 button right down; 150 button right up", {78, 148, 200},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(crate.size(), 3u) << "the crate's place at each picture";
             const auto& rest = crate[0];
             const auto& held = crate[1];
             const auto& thrown = crate[2];
             EXPECT_LT(rest[1], 0.6f) << "on the slab before the press";
             EXPECT_GT(held[1], rest[1] + 1.0f) << "lifted while the button is held";
             EXPECT_LT(std::hypot(held[0] - rest[0], held[2] - rest[2]), 0.3f) << "straight up";
             const float dx = thrown[0] - held[0], dz = thrown[2] - held[2];
             EXPECT_GT(std::hypot(dx, dz), 1.0f) << "thrown once the button is let go";
             EXPECT_LT(AngleBetween(dx, dz, t[150].fx, t[150].fz), 15.0f) << "along the player's facing";
         },
         "grip"},
        // D pushes the grip's sideways axis: what the grip holds goes to the
        // camera's right and stays up, and it stays there once D is up.
        {"D steers what the grip holds to the camera's right while the right mouse button holds it",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse 900 0; 60 key w down; 64 key w up; 80 button right down; 110 key d down; 130 key d up; "
         "150 button right up",
         {108, 140},
         [&](const Trace& t, const Health&) {
             ASSERT_EQ(crate.size(), 2u) << "the crate's place at each picture";
             const auto& before = crate[0];
             const auto& after = crate[1];
             const auto v = view(t[109]);
             const float length = std::hypot(v[0], v[1]);
             const float rx = -v[1] / length, rz = v[0] / length;
             const float right = (after[0] - before[0]) * rx + (after[2] - before[2]) * rz;
             EXPECT_GT(before[1], 1.5f) << "held up before D goes down";
             EXPECT_GT(right, 0.5f) << "units steered to the camera's right";
             EXPECT_GT(after[1], 1.5f) << "and still held up";
             EXPECT_EQ(t[140].state, NameCrc("GripHeld")) << "the grip still holds it";
         },
         "grip"},
        // The walk of the fight at the annex's back brings the player up to
        // the two raiders, who close in and cleave at it from about frame 300;
        // R stays down past the last picture (a cleave lands at 420, the
        // frame a release there would drop the guard).
        {"R held through the raiders' cleaves blocks every blow",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; 256 key r down; 430 key r up", {250, 330, 420},
         [&](const Trace&, const Health&) {
             ASSERT_EQ(player.size(), 3u);
             for (size_t i = 0; i < player.size(); ++i)
                 EXPECT_NEAR(player[i], 100.0f, 0.01f) << "picture " << i << ": no blow took any health";
         }},
    };
}

// A run's test name: its description in words run together, each begun in capitals.
std::string ControlRunName(const testing::TestParamInfo<size_t>& info)
{
    std::string name;
    bool start = true;
    for (const char* c = ControlRuns()[info.param].control; *c; ++c) {
        if (*c == '\'')
            continue;   // "the button's" is one word
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            start = true;
            continue;
        }
        name += start ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        start = false;
    }
    return name;
}

class DemoFrameControl : public DemoFrame, public testing::WithParamInterface<size_t> {};

TEST_P(DemoFrameControl, DoesWhatItsKeyIsBoundTo)
{
    using Trace = ControlTrace;
    using Health = ControlHealth;
    const std::vector<ControlRun> runs = ControlRuns();
    ASSERT_LT(GetParam(), runs.size());
    {
        const ControlRun& run = runs[GetParam()];
        Health& player = gControlReadings.player;
        std::vector<std::array<float, 3>>& crate = gControlReadings.crate;
        Health& raiders = gControlReadings.raiders;
        SCOPED_TRACE(run.control);
        const int last = run.pictures.back();
        std::string frames;
        for (const int f : run.pictures)
            frames += (frames.empty() ? "" : ",") + std::to_string(f);
        const fs::path snapshot = root / "control.bmp", trace = root / "control-trace.txt",
                       entityTrace = root / "control-entities.txt";
        const fs::path lastPicture = run.pictures.size() > 1 ? root / ("control-" + std::to_string(last) + ".bmp") : snapshot;
        fs::remove(lastPicture);
        fs::remove(trace);
        fs::remove(entityTrace);
        std::vector<std::string> settings = {"QO_PLAYER_TRACE=" + trace.string(), std::string("QO_INPUT_SCRIPT=") + run.script,
                                             "QO_FRAME_SNAPSHOT_ENTITY=target,Player,crate,raider_west,raider_east",
                                             "QO_FRAME_SNAPSHOT_EFFECTS=1",
                                             "QO_ENTITY_TRACE=" + entityTrace.string()};
        if (run.only)
            settings.push_back(std::string("QO_DEMO_ONLY=") + run.only);
        gControlReadings.heard = {};
        if (run.listens) {
            for (const std::string& setting : SoundCaptureSettings("control"))
                settings.push_back(setting);
            settings.push_back("QO_FRAME_SNAPSHOT_CUES=1");
        }
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, lastPicture, frames, "QO_FRAME_SNAPSHOT", settings))
            << "the program saved no frame";
        if (run.listens) {
            ASSERT_TRUE(AudioCapture::ReadCapture((root / "control.wav").string(), &gControlReadings.heard))
                << "the sound was captured";
        }
        EXPECT_EQ(errors.find("QO_INPUT_SCRIPT"), std::string::npos) << errors;
        const Trace t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(last)) << "a trace line for each frame";
        const auto healthOf = [&](const std::string& entity) {
            Health health;
            const std::string line = "snapshot: entity " + entity + " at ";
            for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1)) {
                const size_t end = errors.find('\n', at), value = errors.find(", health ", at);
                if (value != std::string::npos && value < end)
                    health.push_back(std::strtof(errors.c_str() + value + 9, nullptr));
            }
            return health;
        };
        player = healthOf("Player");
        raiders.clear();
        const Health west = healthOf("raider_west"), east = healthOf("raider_east");
        for (size_t i = 0; i < std::min(west.size(), east.size()); ++i)
            raiders.insert(raiders.end(), {west[i], east[i]});
        crate.clear();
        const std::string crateLine = "snapshot: entity crate at ";
        for (size_t at = errors.find(crateLine); at != std::string::npos; at = errors.find(crateLine, at + 1)) {
            std::array<float, 3> p{};
            if (std::sscanf(errors.c_str() + at + crateLine.size(), "%f %f %f", &p[0], &p[1], &p[2]) == 3)
                crate.push_back(p);
        }
        gControlReadings.errors = errors;
        gControlReadings.entities = ReadEntityTrace(entityTrace);
        run.check(t, healthOf("target"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachControl, DemoFrameControl, testing::Range<size_t>(0, ControlRuns().size()), ControlRunName);

// The dash's block carries a visual-script event at its second frame: the
// node block it names runs through the visual scripts with the player as
// its subject, and with the demo's trace on (QO_DEMO_TRACE=1) its Lua
// reports where the player was. One dash, one report, at a place the player
// passed through in the dash; without the option standard error carries
// no such line. The runs read no picture and draw none.
TEST_F(DemoFrame, TheDashsAnimationEventRunsItsNodeBlockWithThePlayerAsItsSubject)
{
    const std::string report = "script: node block: the dash from ";
    for (const bool traced : {true, false}) {
        SCOPED_TRACE(traced ? "QO_DEMO_TRACE=1" : "no trace option");
        const fs::path snapshot = root / "dash-node.bmp", trace = root / "dash-node-trace.txt";
        fs::remove(snapshot);
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 70, "QO_FRAME_SNAPSHOT",
                                     {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(),
                                      "QO_INPUT_SCRIPT=40 key shift down; 42 key shift up", traced ? "QO_DEMO_TRACE=1" : "QO_DEMO_TRACE=0"}))
            << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), 70u);
        EXPECT_GT(std::hypot(t[70].x - t[40].x, t[70].z - t[40].z), 3.5f) << "the dash went on";
        const size_t at = errors.find(report);
        if (!traced) {
            EXPECT_EQ(errors.find("node block"), std::string::npos) << errors;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << errors;
        EXPECT_EQ(errors.find(report, at + 1), std::string::npos) << "one dash, one event: " << errors;
        float x = 0, z = 0;
        ASSERT_EQ(std::sscanf(errors.c_str() + at + report.size(), "%f %f", &x, &z), 2) << errors;
        float nearest = 1e9f;
        for (int frame = 40; frame <= 70; ++frame)
            nearest = std::min(nearest, std::hypot(t[size_t(frame)].x - x, t[size_t(frame)].z - z));
        EXPECT_LT(nearest, 0.05f) << "where the player stood at one of the dash's frames";
    }
}

// The lightning's vazid energy, through the program on demo/: four taps
// of Q spend the player's 100 on four bolts at the red figure; a fifth,
// with the meter empty, plays the failure ability (the view shudders) and
// starts nothing: no cast, no cost, no damage. After a second's pause the
// meter fills again, and once the grip of the world's script has let go a
// tap throws a bolt again. The run leaves out the camera's jolt at 3 s
// (QO_DEMO_ONLY=hide), which would shake the view as the failure does.
TEST_F(DemoFrame, APowerWithoutEnergyPlaysTheFailureAbilityAndStartsNothingUntilTheEnergyComesBack)
{
    const fs::path snapshot = root / "energy.bmp", trace = root / "energy-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "energy-210.bmp", "39,99,115,210", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_DEMO_ONLY=hide", "QO_FRAME_SNAPSHOT_ENTITY=target",
                                    "QO_INPUT_SCRIPT=40 key q down; 41 key q up; 55 key q down; 56 key q up; 70 key q down; "
                                    "71 key q up; 85 key q down; 86 key q up; 100 key q down; 101 key q up; 195 key q down; "
                                    "196 key q up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 210u) << "a trace line for each frame";
    std::vector<float> health;
    const std::string line = "snapshot: entity target at ";
    for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
        if (const size_t value = errors.find(", health ", at); value != std::string::npos && value < errors.find('\n', at))
            health.push_back(std::strtof(errors.c_str() + value + 9, nullptr));
    ASSERT_EQ(health.size(), 4u) << "the figure's health at each picture";

    EXPECT_NEAR(t[39].energy, 100.0f, 0.01f) << "a full meter at the start";
    EXPECT_NEAR(t[99].energy, 0.0f, 0.01f) << "four bolts of 25 empty it";
    EXPECT_NEAR(health[1], health[0] - 80.0f, 0.01f) << "four bolts of 20";
    EXPECT_LT(MostViewShake(t, 90, 99), 0.005f) << "no shake before the fifth press";
    EXPECT_GT(MostViewShake(t, 100, 112), 0.02f) << "the failure ability's shake";
    for (int f = 101; f <= 104; ++f) {
        EXPECT_NE(t[size_t(f)].state, NameCrc("LightningCast")) << "no cast at frame " << f;
        EXPECT_NEAR(t[size_t(f)].energy, 0.0f, 0.01f) << "no cost at frame " << f;
    }
    EXPECT_NEAR(health[2], health[1], 0.01f) << "no damage";

    EXPECT_GT(t[150].energy, 0.0f) << "the meter fills again";
    EXPECT_GT(t[180].energy, t[150].energy + 5.0f);
    EXPECT_EQ(t[196].state, NameCrc("LightningCast")) << "a tap casts again";
    EXPECT_LT(health[3], health[2] - 10.0f) << "and its bolt strikes";
}

// The player walks into the breakable pillar and stops at its face. A run
// that names another action of the world's script leaves the pillar
// standing (the script does not strike it), and the world starts without
// its fade-in, which holds the player a moment. W walks the player from its
// start toward the hall's left wall; the mouse then orbits the camera round
// to the player's right, up against the doorway's wall, so that W walks it
// toward the back wall and onto the pillar's front face (z = -8.7) from the
// left of the column, clear of the gripped figure. Held four seconds, W
// brings the player to the face; its capsule (radius 0.3) then stays within
// 0.1 of the face and never crosses it while in front of it, and the walk
// only slides it sideways along the face.
TEST_F(DemoFrame, ThePlayerWalkingIntoTheStandingPillarStopsAtItsFace)
{
    const fs::path snapshot = root / "pillar-walk.bmp", trace = root / "pillar-walk-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "262", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "NOFADE=1", "QO_DEMO_ONLY=hide",
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "10 key W down; 97 key W up; 110 mouse 500 0; 115 mouse 250 0; "
                                    "120 mouse 100 0; 140 key W down; 260 key W up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 262u) << "a trace line for each frame up to the picture";
    // The pillar: 0.6 square about (-1.55, -9), its front face at z = -8.7.
    const float face = -8.7f, radius = 0.3f, left = -1.85f - radius, right = -1.25f + radius;
    const auto inFront = [&](const TraceLine& l) { return l.x > left && l.x < right; };
    int reached = 0;          // the first frame the capsule came within 0.1 of the face
    float nearest = 1e9f;     // the capsule's least distance to the face while in front of it
    for (int frame = 140; frame <= 262; ++frame) {
        const TraceLine& l = t[size_t(frame)];
        if (!inFront(l) || l.z > face + 2.0f)
            continue;
        const float gap = (l.z - radius) - face;
        nearest = std::min(nearest, gap);
        if (!reached && gap < 0.1f)
            reached = frame;
        EXPECT_GT(gap, -0.02f) << "the capsule inside the pillar, frame " << frame << ": " << l.x << " " << l.z;
    }
    ASSERT_GT(reached, 0) << "the player never came to the pillar's face; nearest " << nearest;
    EXPECT_LT(reached, 255) << "the walk reaches the face before W is let go";
    EXPECT_LT(nearest, 0.1f);
    // From then on the walk presses it against the face: it moves no nearer
    // and no further than it stood.
    for (int frame = reached + 1; frame <= 262; ++frame) {
        const TraceLine& l = t[size_t(frame)];
        if (!inFront(l))
            break;
        EXPECT_NEAR(l.z, t[size_t(reached)].z, 0.03f) << "held at the face, frame " << frame;
    }
}

} // namespace
