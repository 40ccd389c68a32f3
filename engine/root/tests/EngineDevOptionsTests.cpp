// The developer options' own readings: the input script's entries, the
// snapshot's frame list and the pictures' names, the random seed, and the
// player trace's line.
#include "engine/root/EngineDevOptions.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/root/MorvekEngine.h"
#include "game/player/PlayerManager.h"

#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Morvek::InputScriptEvent;

TEST(EngineDevOptions, AnInputScriptReadsKeysMouseMovesAndTheButtonInFrameOrder)
{
    std::vector<InputScriptEvent> events;
    std::string error;
    // Entries are divided by semicolons or line breaks, and empty ones, as in ";  ;", are skipped.
    // Frame 150 is written before frame 60 to show that the events come out sorted, and W and w
    // are the same key.
    ASSERT_TRUE(Morvek::ParseInputScript("150 key W up; 60 key w down\n200 mouse 300 -4;  ;210 button down", &events, &error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 60);
    EXPECT_EQ(events[0].kind, InputScriptEvent::kKey);
    EXPECT_EQ(events[0].keyCode, 0x0D);
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(events[1].frame, 150);
    EXPECT_FALSE(events[1].down);
    EXPECT_EQ(events[2].kind, InputScriptEvent::kMouseMove);
    EXPECT_EQ(events[2].dx, 300);
    EXPECT_EQ(events[2].dy, -4);
    EXPECT_EQ(events[3].kind, InputScriptEvent::kButton);
    EXPECT_TRUE(events[3].down);
    EXPECT_EQ(events[3].button, 0) << "the left button";

    // Either button by name, and the slash key by its name or its character.
    ASSERT_TRUE(Morvek::ParseInputScript("5 button right down; 6 button Left up; 7 key / down; 8 key slash up", &events, &error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    // The fields that an event does not use are expected to be 0: the button for a key and the key
    // code for a button. Since 0 is also the left button and the A key, the kind has to be read
    // first.
    const struct {
        InputScriptEvent::Kind kind;
        int button;
        uint16_t key;
        bool down;
    } wanted[] = {{InputScriptEvent::kButton, 1, 0, true}, {InputScriptEvent::kButton, 0, 0, false},
                  {InputScriptEvent::kKey, 0, 0x2C, true}, {InputScriptEvent::kKey, 0, 0x2C, false}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, wanted[i].kind);
        EXPECT_EQ(events[i].button, wanted[i].button);
        EXPECT_EQ(events[i].keyCode, wanted[i].key);
        EXPECT_EQ(events[i].down, wanted[i].down);
    }

    // A tap is a press and its release together, each in its place among the frame's other entries.
    ASSERT_TRUE(Morvek::ParseInputScript("9 key Q down; 8 key Q tap; 8 button right tap", &events, &error)) << error;
    ASSERT_EQ(events.size(), 5u);
    const struct {
        int frame;
        InputScriptEvent::Kind kind;
        bool down;
    } taps[] = {{8, InputScriptEvent::kKey, true}, {8, InputScriptEvent::kKey, false}, {8, InputScriptEvent::kButton, true},
                {8, InputScriptEvent::kButton, false}, {9, InputScriptEvent::kKey, true}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, taps[i].frame);
        EXPECT_EQ(events[i].kind, taps[i].kind);
        EXPECT_EQ(events[i].down, taps[i].down);
    }
    EXPECT_EQ(events[3].button, 1);

    // Anything it does not read refuses the whole script and names the entry.
    for (const char* bad : {"0 key W down", "x key W down", "60 key Hyper down", "60 key W sideways", "60 key W",
                            "60 mouse 3", "60 mouse 3.5 0", "60 button", "60 button middle down", "60 button right",
                            "60 button right down now", "60 jump", "60 mouse 99999999 0"}) {
        SCOPED_TRACE(bad);
        error.clear();
        // A good entry comes before the bad one, so an event kept from the part already read would
        // show. The events of the previous parse must be gone too.
        EXPECT_FALSE(Morvek::ParseInputScript(std::string("10 key A down; ") + bad, &events, &error));
        EXPECT_TRUE(events.empty());
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    // An empty script is valid and gives no events, unlike an empty snapshot list, which is
    // refused.
    EXPECT_TRUE(Morvek::ParseInputScript("", &events, &error));
    EXPECT_TRUE(events.empty());
}

TEST(EngineDevOptions, KeyNamesGiveTheKeyboardsVirtualKeyCodes)
{
    struct Case {
        const char* name;
        uint16_t code;
    };
    for (const Case& c : {Case{"A", 0x00}, Case{"s", 0x01}, Case{"D", 0x02}, Case{"W", 0x0D}, Case{"Space", 0x31},
                          Case{"ESCAPE", 0x35}, Case{"LeftArrow", 0x7B}, Case{"uparrow", 0x7E}, Case{"1", 0x12}}) {
        // A's code is 0, so a code of 0 cannot stand for failure and callers have to use the
        // returned bool. Starting from 0xFFFF shows that the 0 was really written.
        uint16_t code = 0xFFFF;
        EXPECT_TRUE(Morvek::VirtualKeyOfName(c.name, &code)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    uint16_t code = 0;
    EXPECT_FALSE(Morvek::VirtualKeyOfName("", &code));
    EXPECT_FALSE(Morvek::VirtualKeyOfName("F13", &code));
}

TEST(EngineDevOptions, SnapshotFramesAreAListAndSeveralPicturesCarryTheirFramesInTheirNames)
{
    std::vector<long> frames;
    std::string error;
    ASSERT_TRUE(Morvek::ParseSnapshotFrames("60", &frames, &error));
    EXPECT_EQ(frames, (std::vector<long>{60}));
    // The list comes back sorted and without repeats, and spaces after a comma are allowed: "300,
    // 60,150,60" gives 60, 150, 300.
    ASSERT_TRUE(Morvek::ParseSnapshotFrames("300, 60,150,60", &frames, &error));
    EXPECT_EQ(frames, (std::vector<long>{60, 150, 300}));
    for (const char* bad : {"", "0", "-5", "60,,150", "sixty", "60;150"}) {
        error.clear();
        EXPECT_FALSE(Morvek::ParseSnapshotFrames(bad, &frames, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_EQ(Morvek::SnapshotPathForFrame("/tmp/frame.bmp", 60, false), "/tmp/frame.bmp");
    EXPECT_EQ(Morvek::SnapshotPathForFrame("/tmp/frame.bmp", 60, true), "/tmp/frame-60.bmp");
    // The dot in the directory a.b is not the start of an extension. The file name has none, so
    // the frame number goes at the very end.
    EXPECT_EQ(Morvek::SnapshotPathForFrame("/tmp/a.b/frame", 7, true), "/tmp/a.b/frame-7");
}

// QO_RANDOM_SEED takes a 32-bit number in decimal or after "0x"; anything
// else leaves the run's draws unfixed, the seed untouched.
TEST(EngineDevOptions, ARandomSeedIsAThirtyTwoBitNumberInDecimalOrHexadecimal)
{
    struct Case {
        const char* text;
        bool taken;
        uint32_t seed;
    } const cases[] = {
        {"16435934", true, 16435934u}, {"0", true, 0u},      {"0xFACADE", true, 0xFACADEu}, {"4294967295", true, 0xFFFFFFFFu},
        {"0xffffffff", true, 0xFFFFFFFFu}, {"4294967296", false, 0}, {"-1", false, 0},   {"+5", false, 0},
        {" 5", false, 0},              {"5 ", false, 0},     {"12ab", false, 0},          {"0x", false, 0},
        {"", false, 0},                {"seed", false, 0},   {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // The starting value of 77 is none of the expected seeds, so a refused text that still
        // wrote to the output would be noticed. Of the refused numbers, 4294967296 is one past the
        // 32-bit range, and the one with twenty digits does not fit in 64 bits either.
        uint32_t seed = 77;
        EXPECT_EQ(Morvek::ParseRandomSeed(c.text, &seed), c.taken) << '"' << c.text << '"';
        EXPECT_EQ(seed, c.taken ? c.seed : 77u) << '"' << c.text << '"';
    }
    // A null text is refused before the output pointer is used, so that may be null as well.
    EXPECT_FALSE(Morvek::ParseRandomSeed(nullptr, nullptr));
}

// Damaged scripts and frame lists are taken whole, every event or frame in
// the ranges the frame loop relies on (frames of 1 or more in order, known
// key codes, bounded mouse moves), or refused whole with a message that
// names the entry or frame at fault.
TEST(EngineDevOptions, DamagedScriptsAndFrameListsAreTakenWhollyOrRefusedNamingTheirFault)
{
    const std::string script = "60 key W down; 150 key w up\n200 mouse 300 -4;210 button down\n"
                               "240 key LeftArrow down; 241 key Space up; 300 button up";
    size_t taken = 0, refused = 0;
    Mutate::Mutator(std::string_view(script)).ForEach(3000, [&](const Mutate::Copy& copy) {
        std::vector<InputScriptEvent> events;
        std::string error;
        if (!Morvek::ParseInputScript(std::string(copy.text()), &events, &error)) {
            ++refused;
            EXPECT_TRUE(events.empty()) << copy.what();
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the message begins with this prefix.
            EXPECT_EQ(error.rfind("input script entry \"", 0), 0u) << copy.what() << ": " << error;
            // The prefix with its opening quote is 20 characters long, so the entry starts at 20
            // and runs up to the quote, colon and space that close it. Changing the wording of the
            // message means changing this number.
            const std::string entry = error.substr(20, error.find("\": ") - 20);
            // The quoted entry has to be found word for word in the damaged text, so a message
            // that alters or shortens it fails here.
            EXPECT_NE(copy.text().find(entry), std::string::npos) << copy.what() << ": " << error;
            // This leaves the lambda for the current copy only, and the run goes on with the next
            // one.
            return;
        }
        ++taken;
        for (size_t i = 0; i < events.size(); ++i) {
            const InputScriptEvent& e = events[i];
            EXPECT_GE(e.frame, 1) << copy.what();
            if (i > 0) {
                EXPECT_LE(events[i - 1].frame, e.frame) << copy.what();
            }
            // Read this as an implication: if the event is a key, its code is at most 0x7E. Other
            // kinds pass without the code being looked at.
            EXPECT_TRUE(e.kind != InputScriptEvent::kKey || e.keyCode <= 0x7E) << copy.what();
            EXPECT_LE(std::abs(e.dx) + std::abs(e.dy), 2000000) << copy.what();
        }
    });
    // Both outcomes have to occur. If every copy were refused, or every copy taken, half of the
    // checks above would never have run.
    EXPECT_GT(taken, 0u);
    EXPECT_GT(refused, 0u);

    taken = refused = 0;
    Mutate::Mutator(std::string_view("300, 60,150,60,1000000")).ForEach(1500, [&](const Mutate::Copy& copy) {
        std::vector<long> frames;
        std::string error;
        if (!Morvek::ParseSnapshotFrames(std::string(copy.text()), &frames, &error)) {
            ++refused;
            EXPECT_TRUE(frames.empty()) << copy.what();
            EXPECT_TRUE(error.rfind("snapshot frame \"", 0) == 0 || error == "no snapshot frame given") << copy.what() << ": " << error;
            return;
        }
        ++taken;
        ASSERT_FALSE(frames.empty()) << copy.what();
        EXPECT_GE(frames.front(), 1) << copy.what();
        // The search looks for a neighbour pair whose first is greater than or equal to its
        // second, so finding none means that the frames strictly rise. A pair such as 60, 60 would
        // be found and fail.
        EXPECT_TRUE(std::adjacent_find(frames.begin(), frames.end(), std::greater_equal<long>()) == frames.end()) << copy.what();
        for (const long frame : frames)
            EXPECT_EQ(Morvek::SnapshotPathForFrame("/tmp/frame.bmp", frame, frames.size() > 1),
                      frames.size() > 1 ? "/tmp/frame-" + std::to_string(frame) + ".bmp" : "/tmp/frame.bmp")
                << copy.what();
    });
    EXPECT_GT(taken, 0u);
    EXPECT_GT(refused, 0u);
}

// The trace names the frame, then the local player (or that there is none),
// the active camera (or that there is none) and the player's ranged target.
TEST(EngineDevOptions, TheTraceLineGivesThePlayersPlaceAndFacingAndTheCamera)
{
    // At this point there is neither a player manager nor a camera, and the line still has to be
    // written with a word for each missing part.
    EXPECT_EQ(Morvek::PlayerTraceLine(nullptr, 3), "frame 3 noplayer nocamera ranged none");

    Morvek::RenInitTable(false);
    Morvek::LocationManager locations;
    Morvek::gpLocationManager = &locations;
    Morvek::PlayerManager players;
    Morvek::gpPlayerManager = &players;
    Morvek::Ren* hero = Morvek::RenCreate("hero", 0);
    Morvek::LocationComp* place = locations.GetOrCreateLocationComp(hero->renID);
    place->SetRotationEulerDegrees(90.0f, 0.0f, 0.0f, false);
    place->SetPosition(VintraMath::Vec4(1.5f, 0, -8, 1), false);
    // Player index 0 makes this entity the local player that the trace reports.
    players.CreatePlayerComp(hero->renID)->mPlayerIndex = 0;
    const std::string line = Morvek::PlayerTraceLine(nullptr, 12);
    float x = 0, y = 0, z = 0, fx = 0, fz = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "frame 12 player %f %f %f facing %f %f nocamera", &x, &y, &z, &fx, &fz), 5) << line;
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(z, -8.0f);
    // Only the size of the facing along x is checked, so either direction of the quarter turn
    // passes.
    EXPECT_NEAR(std::fabs(fx), 1.0f, 1e-3f) << "a quarter turn faces along x";
    EXPECT_NEAR(fz, 0.0f, 1e-3f);
    // The tail " ranged none" is 12 characters long with its leading space, which is where the 12
    // comes from.
    EXPECT_EQ(line.substr(line.size() - 12), " ranged none") << "no ranged target yet";
    // The components are taken down before the entity table, because hero->renID is still read to
    // destroy the location and hero belongs to that table.
    players.DestroyAll();
    Morvek::gpPlayerManager = nullptr;
    locations.DestroyComp(hero->renID);
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
}

} // namespace
