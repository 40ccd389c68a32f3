// The "edl" module over a recording source: starting cinematics through the
// cinematic engine script, freezing and restoring the game around them, the
// transform stack and animation placement, and reading a small EDL model.
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "engine/entity/Ren.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using MorvekLua::EdlAddress;
using MorvekLua::EdlScriptAttr;

// A small EDL model: tracks of blocks with clips of a few kinds.
struct FakeClip {
    // A fixed buffer, because FakeAttributes hands out its address with a size of 32. A script
    // that writes a longer text gets 31 characters and the terminator.
    char name[32] = {};
    float start = 0;
    bool enable = true;
    float position[4] = {};
    // FakeAttributes gives out pointers to the elements, so the vector must not be resized while
    // such a pointer is in use.
    std::vector<int> seps;   // segment curves the kind can hold
};
struct FakeBlock {
    char name[32] = {};
    float start = 0;
    float version = 1.0f;
    // Indexed by clip kind, 0 to 8, the same range that ClipAt and FakeCount check. The reader
    // test uses 0 for animations, 2 for audio and 5 for cameras.
    std::vector<FakeClip> clips[9];
};
struct FakeTrack {
    char name[32] = {};
    // Held by pointer so that a block stays where it is when the vector grows; AddBlock hands out
    // references that tests keep across later additions.
    std::vector<std::unique_ptr<FakeBlock>> blocks;
};
struct FakeEdl {
    // A live part of the model: the playInfo lambda copies it at each request, so a test can
    // change a setting in the middle of a showing.
    MorvekLua::EdlPlayInfo info;
    std::string fileName;
    float version = 1.0f;
    std::vector<std::unique_ptr<FakeTrack>> tracks;
};

// What the game around the cinematics was asked.
struct GameRecord {
    // The position in this vector is the EDL number that scripts pass and get back. Held by
    // pointer for the same reason as the blocks.
    std::vector<std::unique_ptr<FakeEdl>> edls;
    std::vector<std::string> log;     // the operations, in order
    bool allowed = true;
    float frameRate = 60.0f, fov = 45.0f;
    bool cloth = false, destruction = false, ai = false;
    // One flag per controller, set while the cinematic input map is pushed.
    bool pushed[4] = {};
    Morvek::RenID players[4] = {};
    float matrices[4][16] = {};
    int started = 0, ended = 0;
    float shotEye[4] = {}, shotTarget[4] = {};
    int shots = 0;
    // -1 until a sample succeeds; FakeSample writes it only after the animation and the bone have
    // been accepted.
    float sampledAt = -1.0f;
    int prepared = 0;
};
// The source lambdas capture nothing and reach the fixture's record through this pointer. It is
// valid from SetUp to TearDown only.
GameRecord* gGame = nullptr;

// Gives null for a number out of range. TrackAt, BlockAt and ClipAt each build on the step before,
// so one bad index anywhere in an address ends in null, not in a read past a vector.
FakeEdl* EdlAt(int32_t i) { return i >= 0 && i < int32_t(gGame->edls.size()) ? gGame->edls[i].get() : nullptr; }
FakeTrack* TrackAt(const EdlAddress& a)
{
    FakeEdl* e = EdlAt(a.edl);
    return e && a.track >= 0 && a.track < int32_t(e->tracks.size()) ? e->tracks[a.track].get() : nullptr;
}
FakeBlock* BlockAt(const EdlAddress& a)
{
    FakeTrack* t = TrackAt(a);
    return t && a.block >= 0 && a.block < int32_t(t->blocks.size()) ? t->blocks[a.block].get() : nullptr;
}
FakeClip* ClipAt(const EdlAddress& a)
{
    FakeBlock* b = BlockAt(a);
    // The kind is checked before it indexes `clips`, which has nine entries, so 8 is the last
    // valid one.
    if (!b || a.clipKind < 0 || a.clipKind > 8 || a.clip < 0 || a.clip >= int32_t(b->clips[a.clipKind].size()))
        return nullptr;
    return &b->clips[a.clipKind][a.clip];
}

// Counts the children of the kind asked for, using only the address fields of their parents. For
// kClip the clip index is ignored: EDL 0, track 0, block 0 and kind 5 give 2 in the reader test. A
// parent that does not exist counts as 0.
int32_t FakeCount(const EdlAddress& a)
{
    switch (a.kind) {
    case EdlAddress::kTrack: return EdlAt(a.edl) ? int32_t(EdlAt(a.edl)->tracks.size()) : 0;
    case EdlAddress::kBlock: return TrackAt(a) ? int32_t(TrackAt(a)->blocks.size()) : 0;
    case EdlAddress::kClip:
        return BlockAt(a) && a.clipKind >= 0 && a.clipKind <= 8 ? int32_t(BlockAt(a)->clips[a.clipKind].size()) : 0;
    case EdlAddress::kClipSep: return ClipAt(a) ? int32_t(ClipAt(a)->seps.size()) : 0;
    default: return 0;
    }
}

// Lists the attributes of one model item and returns false, adding nothing, when the address leads
// nowhere. The storage pointers lead straight into the model, so whatever is written through them
// changes it; SetAnimStringAttr is tested that way.
bool FakeAttributes(const EdlAddress& a, std::vector<EdlScriptAttr>* out)
{
    // Only text attributes pass a size, since it bounds what may be written into the buffer; the
    // others leave it at 0.
    auto add = [out](const char* name, int32_t type, void* storage, uint32_t size = 0) {
        out->push_back({name, type, storage, size});
    };
    switch (a.kind) {
    case EdlAddress::kEdl:
        if (!EdlAt(a.edl))
            return false;
        // Both names share one storage, so "ver" and "version" always read the same value.
        add("ver", EdlScriptAttr::kFloat, &EdlAt(a.edl)->version);
        add("version", EdlScriptAttr::kFloat, &EdlAt(a.edl)->version);
        return true;
    case EdlAddress::kTrack:
        if (!TrackAt(a))
            return false;
        add("name", EdlScriptAttr::kText, TrackAt(a)->name, 32);
        return true;
    case EdlAddress::kBlock:
        if (!BlockAt(a))
            return false;
        add("name", EdlScriptAttr::kText, BlockAt(a)->name, 32);
        add("start", EdlScriptAttr::kFloat, &BlockAt(a)->start);
        add("version", EdlScriptAttr::kFloat, &BlockAt(a)->version);
        return true;
    case EdlAddress::kClip:
    case EdlAddress::kClipSep: {
        FakeClip* c = ClipAt(a);
        // A segment needs a valid clip and also a valid item index, as ClipAt knows nothing about
        // segments.
        if (!c || (a.kind == EdlAddress::kClipSep && (a.item < 0 || a.item >= int32_t(c->seps.size()))))
            return false;
        if (a.kind == EdlAddress::kClipSep) {
            add("Continuity", EdlScriptAttr::kInt, &c->seps[a.item]);
            return true;
        }
        add("name", EdlScriptAttr::kText, c->name, 32);
        add("start", EdlScriptAttr::kFloat, &c->start);
        add("enable", EdlScriptAttr::kBool, &c->enable);
        add("position", EdlScriptAttr::kVector, c->position);
        return true;
    }
    default: return false;
    }
}

// A camera animation of 1 s whose root moves 1 m along x a second: the
// sampled time shows in the translation.
bool FakeSample(const char* name, const char* bone, float time, float t[3], float q[4])
{
    if (std::string(name) != "cam_anim" && std::string(name) != "walk")
        return false;
    // A null bone means the root, so callers that name no bone get the moving one.
    const std::string b = bone ? bone : "root[0]";
    if (b != "root[0]" && b != "camera[0]" && b != "camera[1]")
        return false;
    gGame->sampledAt = time;
    // Each bone answers in its own component, so a test can tell them apart in the result. The
    // root gives the time in x, camera[0] gives 2 in z, and camera[1] gives 90 in x, which comes
    // back as the shot's horizontal field of view.
    t[0] = b == "camera[1]" ? 90.0f : (b == "root[0]" ? time : 0.0f);
    t[1] = 0.0f, t[2] = b == "camera[0]" ? 2.0f : 0.0f;
    // The identity rotation: the camera's forward axis stays along -z.
    q[0] = q[1] = q[2] = 0.0f, q[3] = 1.0f;
    return true;
}

class CinematicModuleTest : public ScriptHostTest {
protected:
    GameRecord game;

    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The table has to exist before MakePlayer creates an object in it; TearDown disposes of
        // it again.
        Morvek::RenInitTable(false);
        gGame = &game;
        MorvekLua::EdlScriptSource s;
        // Matches the whole file name, so a script's 'x' is found only after the module has added
        // ".edl.xml".
        s.findEdl = [](const char* name) -> int32_t {
            for (size_t i = 0; i < gGame->edls.size(); ++i)
                if (gGame->edls[i]->fileName == name)
                    return int32_t(i);
            return -1;
        };
        // Loading always fails, so the only EDLs that exist are those a test added. That makes
        // 'missing' a reliable failure.
        s.loadEdl = [](const char*) -> int32_t { return -1; };
        s.edlCount = [] { return int32_t(gGame->edls.size()); };
        s.playInfo = [](int32_t edl, MorvekLua::EdlPlayInfo* out) {
            if (!EdlAt(edl))
                return false;
            *out = EdlAt(edl)->info;
            // Set after the copy, which would otherwise overwrite it. The pointer borrows the
            // model's string and lasts as long as the EDL does.
            out->fileName = EdlAt(edl)->fileName.c_str();
            return true;
        };
        s.raisePlayCount = [](int32_t edl) {
            if (EdlAt(edl))
                ++EdlAt(edl)->info.playCount;
        };
        s.count = FakeCount;
        s.attributes = FakeAttributes;
        s.cinematicsAllowed = [] { return gGame->allowed; };
        s.setInGame = [](bool on) { gGame->log.push_back(on ? "in game" : "out of game"); };
        s.frameRateLock = [] { return gGame->frameRate; };
        s.setFrameRateLock = [](float rate) { gGame->frameRate = rate; };
        s.cameraFov = [] { return gGame->fov; };
        s.setCameraFov = [](float fov) { gGame->fov = fov; };
        s.convertToGameFov = [](float fov) { return fov / 2.0f; };
        s.pauseCloth = [](bool on) { gGame->cloth = on; };
        s.pauseDestruction = [](bool on) { gGame->destruction = on; };
        s.disableAI = [](bool on) { gGame->ai = on; };
        // The assignment is also the return value: it marks the map as pushed and reports success
        // in one go.
        s.pushCinematicInputMap = [](int controller) { return gGame->pushed[controller] = true; };
        s.removeCinematicInputMap = [](int controller) { gGame->pushed[controller] = false; };
        s.broadcastCinematic = [](bool started) {
            // The conditional picks which of the two counters is raised.
            ++(started ? gGame->started : gGame->ended);
            gGame->log.push_back(started ? "Started" : "Ended");
        };
        s.playerRen = [](int i) { return gGame->players[i]; };
        s.holdPlayer = [](Morvek::RenID, bool) { return true; };
        s.worldMatrix = [](Morvek::RenID ren, float out[16]) {
            // 64 bytes are the sixteen floats of one matrix. The comma expression copies and then
            // returns true; an object that is no player falls through to false.
            for (int i = 0; i < 4; ++i)
                if (gGame->players[i] == ren)
                    return std::memcpy(out, gGame->matrices[i], 64), true;
            return false;
        };
        s.setWorldMatrix = [](Morvek::RenID ren, const float m[16], bool) {
            for (int i = 0; i < 4; ++i)
                if (gGame->players[i] == ren)
                    std::memcpy(gGame->matrices[i], m, 64);
            return true;
        };
        s.cameraShot = [](const float eye[4], const float target[4]) {
            std::memcpy(gGame->shotEye, eye, 16), std::memcpy(gGame->shotTarget, target, 16);
            ++gGame->shots;
        };
        s.animationDuration = [](const char* name) {
            return std::string(name) == "cam_anim" || std::string(name) == "walk" ? 1.0f : -1.0f;
        };
        s.sampleAnimation = FakeSample;
        s.prepAnimation = [](const char*, const char* anim, bool, bool, bool) {
            // Counted before the name is judged, so refused requests are counted too.
            ++gGame->prepared;
            return std::string(anim) == "walk";
        };
        MorvekLua::SetEdlScriptSource(s);
        // A small engine script in place of the real one. `or 0` and `or {}` keep the counter and
        // the list when the script runs again, so engineRuns tells how often it ran, and
        // `launched` collects each launch as "file|options".
        StartHostWithVectors({{"cinematicEDLEngine",
                               "engineRuns = (engineRuns or 0) + 1\n"
                               "launched = launched or {}\n"
                               "function edl.LaunchCine(file, options) table.insert(launched, file .. '|' .. options) end\n"}});
        // Scripts read vector components by name.
        ASSERT_TRUE(Run("_Vector.__index = function(v, k) return math.VectorGet(v, k) end"));
    }
    void TearDown() override
    {
        // The module's cinematic state is kept outside the fixture, so it is reset here, while the
        // source is still installed. gGame is cleared only after the source is gone, because the
        // lambdas use it without a check.
        MorvekLua::ResetCinematicState();
        MorvekLua::SetEdlScriptSource({});
        gGame = nullptr;
        Morvek::RenDisposeTable();
        ScriptHostTest::TearDown();
    }

    FakeEdl& AddEdl(const std::string& fileName)
    {
        game.edls.push_back(std::make_unique<FakeEdl>());
        game.edls.back()->fileName = fileName;
        return *game.edls.back();
    }
    // Adds to the last track and makes one first if the EDL has none, so repeated calls fill a
    // single track.
    FakeBlock& AddBlock(FakeEdl& edl, float start)
    {
        if (edl.tracks.empty())
            edl.tracks.push_back(std::make_unique<FakeTrack>());
        edl.tracks.back()->blocks.push_back(std::make_unique<FakeBlock>());
        edl.tracks.back()->blocks.back()->start = start;
        return *edl.tracks.back()->blocks.back();
    }
    // Creates an object, puts it in the given player slot and gives it an identity matrix moved
    // along x. The indexes divisible by 5 (0, 5, 10, 15) are the diagonal, and 12 holds the x
    // translation.
    Morvek::RenID MakePlayer(int index, float x)
    {
        Morvek::Ren* ren = Morvek::RenCreate("player", 0);
        EXPECT_NE(ren, nullptr);
        game.players[index] = ren->renID;
        float* m = game.matrices[index];
        for (int i = 0; i < 16; ++i)
            m[i] = i % 5 == 0 ? 1.0f : 0.0f;
        m[12] = x;
        return ren->renID;
    }
};

TEST_F(CinematicModuleTest, GoRerunsTheEngineScriptAndLaunchesTheFileWithItsOptionsAsGiven)
{
    AddEdl("x.edl.xml");
    AddEdl("it's.edl.xml");
    struct Case {
        const char* call;
        const char* result;
        const char* launched;   // the last launch after the call
        int runs;               // engine script runs so far
    };
    // The rows build on each other: `launched` and `runs` describe the state after all calls so
    // far, so a refused call repeats the row before. Go gives the EDL's index (0 for x, 1 for
    // it's), while RunEdl gives 1 even for index 0. The quote in "it's" checks that the name
    // reaches the launch unbroken.
    const Case cases[] = {
        {"edl.Go('x')", "0", "x.edl.xml|", 1},
        {"edl.go('x', '-fast')", "0", "x.edl.xml|-fast", 2},
        {"edl.Go(\"it's\")", "1", "it's.edl.xml|", 3},
        {"edl.Go('missing')", "nil", "it's.edl.xml|", 3},
        {"edl.Go(string.rep('y', 248))", "nil", "it's.edl.xml|", 3},   // 248 + ".edl.xml" does not fit 256 bytes
        {"edl.RunEdl('x.edl.xml')", "1", "x.edl.xml|", 4},
        {"edl.RunEdl(string.rep('z', 240))", "nil", "x.edl.xml|", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Run(std::string("result = tostring(") + c.call + ")"));
        EXPECT_EQ(Eval("result"), c.result);
        // Reads the last entry of the list, which stays the earlier launch when the call was
        // refused.
        EXPECT_EQ(Eval("launched[#launched]"), c.launched);
        EXPECT_EQ(Eval("engineRuns"), std::to_string(c.runs));
    }
    EXPECT_EQ(Eval("#launched"), "4");
    // Once the game disallows cinematics, both entry points give nil and the list stays at four.
    game.allowed = false;
    EXPECT_EQ(Eval("edl.RunEdl('x.edl.xml')"), "nil");
    EXPECT_EQ(Eval("edl.Go('x')"), "nil");
    EXPECT_EQ(Eval("#launched"), "4");
}

TEST_F(CinematicModuleTest, SwitchesAndTheAntialiasingLevelKeepTheirRanges)
{
    struct Case {
        const char* set;
        const char* get;
        const char* value;
    };
    // The cases share one host, so settings last from row to row: the level of 4 set here is still
    // there for the refusals at the end. 12 is cut to 9 and -3 to 0. StopEdl with nothing playing
    // leaves no stop pending.
    for (const Case& c : {Case{"edl.SetAA(12)", "edl.GetAA()", "9"}, Case{"edl.SetAA(-3)", "edl.GetAA()", "0"},
                          Case{"edl.SetAA(4)", "edl.GetAA()", "4"}, Case{"edl.StopEdl()", "edl.IsStopEdlPending()", "false"},
                          Case{"edl.Cameras()", "edl.UseCameras()", "false"}, Case{"edl.Verbose()", "edl.IsVerbose()", "true"},
                          Case{"edl.DisplayBlockNames(1)", "edl.IsDisplayBlockNames()", "true"},
                          Case{"edl.SetShadowBias(0.25)", "edl.GetShadowBias()", "0.25"},
                          Case{"edl.SetShadowNear(2)", "edl.GetShadowNear()", "2"},
                          Case{"", "edl.GetFPS()", "30"}, Case{"", "edl.IsEdlSkippable()", "true"},
                          Case{"", "edl.ConvertToGameFOV(90)", "45"}}) {
        SCOPED_TRACE(c.set);
        // The rows that only read pass an empty string, which is a valid Lua chunk that does
        // nothing.
        ASSERT_TRUE(Run(c.set));
        EXPECT_EQ(Eval(c.get), c.value);
    }
    // NaN and numbers past the integer range are refused, not cast.
    EXPECT_FALSE(Run("edl.SetAA(0/0)"));
    EXPECT_FALSE(Run("edl.SetAA(1e30)"));
    EXPECT_EQ(Eval("edl.GetAA()"), "4");
}

TEST_F(CinematicModuleTest, ListWritesTheHeadingAndOneLinePerLoadedEdl)
{
    MorvekLua::SetLogSink(CaptureTrace);
    // Drops what was captured earlier, so that the heading is the only line counted below.
    TraceLines().clear();
    ASSERT_TRUE(Run("t = edl.List()"));
    EXPECT_EQ(Eval("next(t)"), "nil");
    ASSERT_EQ(TraceLines().size(), 1u) << TraceLines().back();
    EXPECT_EQ(TraceLines()[0], "EDL list:\n");
    AddEdl("Cine/intro.edl.xml");
    AddEdl("outro.edl.xml");
    ASSERT_TRUE(Run("t = edl.list()"));
    // The table starts at index 0, to match the EDL numbers, and the directory is cut off:
    // "Cine/intro.edl.xml" is listed as "intro.edl.xml".
    EXPECT_EQ(Eval("t[0] .. ',' .. t[1]"), "intro.edl.xml,outro.edl.xml");
    EXPECT_TRUE(TraceHas("    intro.edl.xml"));
}

TEST_F(CinematicModuleTest, StoreAndRestoreFreezeTheGameAndGiveItBack)
{
    FakeEdl& edl = AddEdl("x.edl.xml");
    // Makes the cinematic take the input, which is why all four controllers are expected to have
    // the cinematic map.
    edl.info.takeInput = true;
    const Morvek::RenID player = MakePlayer(0, 5.0f);
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_EQ(Eval("edl.IsCinematicPlaying()"), "true");
    // Playback locks the game to 30 frames a second; the earlier 60 comes back with the restore.
    EXPECT_FLOAT_EQ(game.frameRate, 30.0f);
    EXPECT_TRUE(game.cloth);
    EXPECT_TRUE(game.destruction);
    EXPECT_TRUE(game.ai) << "an EDL without aiOn switches the AI off";
    for (bool pushed : game.pushed)
        EXPECT_TRUE(pushed);
    EXPECT_EQ(game.started, 1);
    // The cinematic moves the player and changes the field of view.
    game.matrices[0][12] = 40.0f;
    game.fov = 20.0f;
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_EQ(Eval("edl.IsCinematicPlaying()"), "false");
    EXPECT_FLOAT_EQ(game.frameRate, 60.0f);
    EXPECT_FLOAT_EQ(game.fov, 45.0f);
    EXPECT_FLOAT_EQ(game.matrices[0][12], 5.0f) << "the player is back where it stood";
    EXPECT_FALSE(game.cloth);
    EXPECT_FALSE(game.destruction);
    EXPECT_FALSE(game.ai);
    for (bool pushed : game.pushed)
        EXPECT_FALSE(pushed);
    // The order matters as well as the content: the game leaves its in-game state before "Started"
    // goes out and is back in it before "Ended", so listeners of either message find the switch
    // already made.
    EXPECT_EQ(game.log, (std::vector<std::string>{"out of game", "Started", "in game", "Ended"}));
    EXPECT_EQ(edl.info.playCount, 1);

    // DontRestorePlayer leaves player 1 where the cinematic put it.
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    game.matrices[0][12] = 40.0f;
    // The object is pushed from C++ and set as a global, so that the script below can name the
    // player as `player`.
    MorvekLua::lua_pushrenid(L(), player);
    lua_setglobal(L(), "player");
    // The exemption has to come before the restore, which is the step that would put the player
    // back at x = 5.
    ASSERT_TRUE(Run("edl.DontRestorePlayer(player) edl.RestoreGameState()"));
    EXPECT_FLOAT_EQ(game.matrices[0][12], 40.0f);
}

TEST_F(CinematicModuleTest, AVoiceOverFreezesNothingAndQueuesTheNextCinematic)
{
    FakeEdl& voice = AddEdl("voice.edl.xml");
    voice.info.voiceOver = true;
    AddEdl("next.edl.xml");
    // Number 0 is the voice-over. It counts as playing, but the cloth, the AI and the frame rate
    // stay untouched and no start is broadcast.
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_EQ(Eval("edl.IsCinematicPlaying()"), "true");
    EXPECT_EQ(Eval("edl.IsInYourEarEDL()"), "true");
    EXPECT_FALSE(game.cloth);
    EXPECT_FALSE(game.ai);
    EXPECT_FLOAT_EQ(game.frameRate, 60.0f);
    EXPECT_EQ(game.started, 0);
    EXPECT_EQ(Eval("edl.GetQueuedEDL()"), "nil");
    // Go gives the index 1 as for a launch, but here the EDL is only queued and the playing one is
    // asked to stop. The queue reports the name without ".edl.xml".
    EXPECT_EQ(Eval("edl.Go('next')"), "1");
    EXPECT_EQ(Eval("edl.GetQueuedEDL()"), "next");
    EXPECT_EQ(Eval("edl.IsStopEdlPending()"), "true");
    EXPECT_EQ(Eval("edl.Go('voice')"), "nil") << "the playing EDL is not queued";
    // The engine script creates `launched`, so nil shows that the script was not even run.
    EXPECT_EQ(Eval("launched"), "nil") << "nothing was launched";
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_EQ(Eval("edl.IsCinematicPlaying()"), "false");
    EXPECT_EQ(Eval("edl.IsInYourEarEDL()"), "false");
    // No start was broadcast for the voice-over, so no end is either.
    EXPECT_EQ(game.ended, 0);
}

TEST_F(CinematicModuleTest, ARestoreWithoutAStoreOnlyBroadcastsTheEnd)
{
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    // No "in game" entry: without stored state there is nothing to give back, and the frame rate
    // keeps its 60.
    EXPECT_EQ(game.log, (std::vector<std::string>{"Ended"}));
    EXPECT_FLOAT_EQ(game.frameRate, 60.0f);
}

TEST_F(CinematicModuleTest, MovieCaptureHoldsUntilTheRestoreAndSkipModeOneNeedsAFinishedShowing)
{
    FakeEdl& edl = AddEdl("x.edl.xml");
    edl.info.skipMode = 1;
    ASSERT_TRUE(Run("edl.Go('x', '-capture')"));
    EXPECT_EQ(Eval("edl.IsMovieCapture()"), "true");
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    // In skip mode 1 the first showing cannot be skipped. The restore below completes it, and the
    // same question during the second showing gives true.
    EXPECT_EQ(Eval("edl.IsEdlSkippable()"), "false");
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_EQ(Eval("edl.IsMovieCapture()"), "false");
    ASSERT_TRUE(Run("edl.Go('x', '-capture') edl.Go('x')"));
    // The launch itself does not end the capture; of the calls in this test only the restore does.
    EXPECT_EQ(Eval("edl.IsMovieCapture()"), "true") << "a Go without options keeps the capture";
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_EQ(Eval("edl.IsEdlSkippable()"), "true");
    // Changed while the EDL is playing, and the next answer already follows it: the mode is read
    // when asked, not remembered from the store.
    edl.info.skipMode = 2;
    EXPECT_EQ(Eval("edl.IsEdlSkippable()"), "false");
}

TEST_F(CinematicModuleTest, TheTransformStackComposesInnermostFirstAndKeepsItsBounds)
{
    ASSERT_TRUE(Run("edl.ClearMatrixStack() edl.SetRootPosXYZ(1, 2, 3)"));
    ASSERT_TRUE(Run("t = edl.GetMatrixTranslation() tx = t.x .. ',' .. t.y .. ',' .. t.z .. ',' .. t.w"));
    EXPECT_EQ(Eval("tx"), "1,2,3,1");
    // The translation applies to the pushed level only, so the pop brings back exactly the root's
    // 1,2,3.
    ASSERT_TRUE(Run("edl.PushMatrix() edl.MatrixTranslate(math.Vector(1, 0, 0)) edl.PopMatrix()\n"
                    "t = edl.GetMatrixTranslation() tx = t.x .. ',' .. t.y .. ',' .. t.z"));
    EXPECT_EQ(Eval("tx"), "1,2,3");
    // Fifteen pushes fill the stack; the sixteenth changes nothing.
    ASSERT_TRUE(Run("for i = 1, 15 do edl.PushMatrix() end full = edl.IsMatrixStackFull()\n"
                    "edl.MatrixTranslate(math.Vector(0, 10, 0)) edl.PushMatrix() edl.PopMatrix()\n"
                    "t = edl.GetMatrixTranslation() ty = t.y"));
    EXPECT_EQ(Eval("full"), "true");
    // The top was moved 10 up, which would read as 12. After the extra push and one pop that
    // offset is gone and only the root's y of 2 is left.
    EXPECT_EQ(Eval("ty"), "2") << "the sixteenth push replaced the translated top";
    // Twenty pops are more than there are levels. The surplus ones leave the bottom level in
    // place, so the root's position survives.
    ASSERT_TRUE(Run("for i = 1, 20 do edl.PopMatrix() end t = edl.GetMatrixTranslation() ty = t.y"));
    EXPECT_EQ(Eval("ty"), "2");
    EXPECT_EQ(Eval("edl.IsMatrixStackFull()"), "false");

    // The same rotation at the innermost place leaves a later translation
    // unturned; at the outermost it turns everything inside it.
    ASSERT_TRUE(Run("edl.ClearMatrixStack() edl.SetRootPosXYZ(0, 0, 0)\n"
                    "edl.MatrixRotate(math.Vector(0, 90, 0)) edl.MatrixTranslate(math.Vector(1, 0, 0))\n"
                    "a = edl.GetMatrixTranslation() ra = edl.GetMatrixRotation()\n"
                    "edl.ClearMatrixStack() edl.SetRootRotYPR(0, 90, 0) edl.SetRootPosXYZ(1, 0, 0)\n"
                    "edl.MatrixTranslate(math.Vector(1, 0, 0)) b = edl.GetMatrixTranslation() rb = edl.GetMatrixRotation()"));
    // Rotating and then translating on the same level leaves the translation at 1,0,0.
    EXPECT_EQ(Eval("string.format('%.3f %.3f %.3f', a.x, a.y, a.z)"), "1.000 0.000 0.000");
    // With the root at x = 1, the local offset is what remains after subtracting 1. It must still
    // be one unit long but, by the next check, no longer point along +x. The two together prove
    // the turn without fixing its direction.
    EXPECT_EQ(Eval("string.format('%.3f', math.sqrt((b.x - 1)^2 + b.y^2 + b.z^2))"), "1.000");
    EXPECT_NE(Eval("string.format('%.3f %.3f %.3f', b.x - 1, b.y, b.z)"), "1.000 0.000 0.000")
        << "the root rotation turns the local offset";
    // The 90 degrees given through MatrixRotate and through SetRootRotYPR read back as the same
    // angles, so both take them in the same order.
    EXPECT_EQ(Eval("string.format('%.2f %.2f %.2f', ra.x, ra.y, ra.z)"),
              Eval("string.format('%.2f %.2f %.2f', rb.x, rb.y, rb.z)"));
}

TEST_F(CinematicModuleTest, ACameraAnimationIsSampledOnTheFrameGridAndLeavesTheStackAsItWas)
{
    struct Case {
        float time;
        float sampled;
    };
    // The record starts at 45, which is also the value expected after the shot; 10 makes sure that
    // the 45 was really written.
    game.fov = 10.0f;
    // Times fall on the grid of 30 frames a second: 0.51 s is frame 15.3, sampled at 15/30 = 0.5.
    // 7 s is cut to the clip's length of 1 s, and -2 s to 0.
    for (Case c : {Case{0.51f, 15.0f / 30.0f}, Case{7.0f, 1.0f}, Case{-2.0f, 0.0f}}) {
        SCOPED_TRACE(c.time);
        // Cleared for each case, since the push below is never popped and the levels would add up.
        ASSERT_TRUE(Run("edl.ClearMatrixStack() edl.SetRootPosXYZ(0, 0, 0) edl.SetRootRotYPR(0, 0, 0)\n"
                        "edl.PushMatrix() edl.MatrixTranslate(math.Vector(0, 5, 0))\n"
                        "shot = edl.SetMatrixFromCameraAnimation('cam_anim', " + std::to_string(c.time) + ")\n"
                        "after = edl.GetMatrixTranslation()"));
        EXPECT_NEAR(game.sampledAt, c.sampled, 1e-5f);
        EXPECT_NEAR(std::stof(Eval("shot.pos.x")), c.sampled, 1e-5f) << "the root's x moves with time";
        // The 5 comes from the translation on the stack: the shot is placed by the current
        // transform, and the animation itself has no y.
        EXPECT_EQ(Eval("shot.pos.y"), "5");
        EXPECT_EQ(Eval("shot.pos.z"), "2");
        // The camera stands at z = 2 and looks along -z, so 2 - 1 = 1.
        EXPECT_EQ(Eval("shot.targetPos.z"), "1") << "one unit along the camera's -z";
        EXPECT_EQ(Eval("shot.fovX"), "90");
        EXPECT_FLOAT_EQ(game.fov, 45.0f) << "the horizontal field of view converted";
        EXPECT_EQ(Eval("after.x .. ',' .. after.y"), "0,5") << "the stack is as before";
        EXPECT_FLOAT_EQ(game.shotEye[0], c.sampled);
    }
    EXPECT_EQ(Eval("edl.SetMatrixFromCameraAnimation('nothing', 1)"), "nil");
    // One shot for each of the three cases; the unknown animation set none.
    EXPECT_EQ(game.shots, 3);
}

TEST_F(CinematicModuleTest, RootDisplacementAndPreparedAnimations)
{
    ASSERT_TRUE(Run("d = edl.GetAnimRootDisplacement('walk', 0.5)"));
    // rot.y is compared with 0 and not printed, so a negative zero passes as well.
    EXPECT_EQ(Eval("d.pos.x .. ',' .. d.pos.y .. ',' .. tostring(d.rot.y == 0)"), "0.5,0,true");
    ASSERT_TRUE(Run("d = edl.GetAnimRootDisplacement('walk', 0)"));
    EXPECT_EQ(Eval("d.pos.x"), "0");
    EXPECT_EQ(Eval("edl.GetAnimRootDisplacement('walk', 0.5, 'tail')"), "nil") << "a bone the clip lacks";
    EXPECT_EQ(Eval("edl.GetAnimRootDisplacement('nothing', 0.5)"), "nil");
    // PrepAnim turns the source's true into 1 and its false into nil.
    EXPECT_EQ(Eval("edl.PrepAnim('cine', 'walk', true)"), "1");
    EXPECT_EQ(Eval("edl.PrepAnim('cine', 'nothing')"), "nil");
}

TEST_F(CinematicModuleTest, ReadersGiveZeroOrNilOutOfRangeAndTablesOfTheBoundAttributes)
{
    FakeEdl& edl = AddEdl("x.edl.xml");
    FakeBlock& first = AddBlock(edl, 2.0f);
    FakeBlock& second = AddBlock(edl, 1.0f);
    std::strcpy(first.name, "opening");
    first.clips[5].resize(2);       // cameras at 2 + 0 and 2 + 1
    first.clips[5][1].start = 1.0f;
    // The first block's cameras start at 2 and 3, the second block's at 1 + 1 = 2, so two cameras
    // share the earliest time and the search has to settle a tie.
    second.clips[5].resize(1);      // a camera at 1 + 1: the same start as the first block's first
    second.clips[5][0].start = 1.0f;
    first.clips[0].resize(1);
    std::strcpy(first.clips[0][0].name, "hero_walk");
    first.clips[0][0].position[2] = 7.0f;
    first.clips[0][0].seps = {3};
    first.clips[2].resize(1);       // audio
    first.clips[2][0].seps = {4};   // present in the model, never read for audio
    struct Case {
        const char* expression;
        const char* value;
    };
    // All numbers count from 0. Counts out of range give 0 and readers give nil, without an error.
    // "10" for the first camera is block 1 joined to clip 0: at the shared time of 2 the later
    // block wins. In the two clip segment rows the last argument is the kind, and audio (2)
    // reports none although the model holds one. 'hero' finds nothing, since names must match in
    // full.
    const Case cases[] = {
        {"edl.GetNumTracks(0)", "1"},
        {"edl.GetNumTracks(-1)", "0"},
        {"edl.GetNumTracks(1)", "0"},
        {"edl.GetEdl(1)", "nil"},
        {"edl.GetEdl(0).version", "1"},
        {"edl.GetNumBlocks(0, 0)", "2"},
        {"edl.GetBlock(0, 0, 0).name", "opening"},
        {"edl.GetBlock(0, 0, 2)", "nil"},
        {"edl.GetNumCameras(0, 0, 0)", "2"},
        {"edl.GetNumClips(0, 0, 0, 5)", "2"},
        {"edl.GetCamera(0, 0, 0, 2)", "nil"},
        {"edl.GetCamera(0, 0, 0, 1).start", "1"},
        {"edl.GetClip(0, 0, 0, 0, 0).name", "hero_walk"},
        {"edl.GetNumAnimSeps(0, 0, 0, 0, 'x', 0)", "1"},
        {"edl.GetAnimSep(0, 0, 0, 0, 'x', 0, 0).Continuity", "3"},
        {"edl.GetNumClipSeps(0, 0, 0, 0, 'x', 0, 2)", "0"},
        {"edl.GetClipSep(0, 0, 0, 0, 'x', 0, 0, 2)", "nil"},
        {"edl.GetFirstCameraIds(0).blockID .. edl.GetFirstCameraIds(0).clipID", "10"},
        {"edl.GetFirstCameraIds(5)", "nil"},
        {"edl.FindFirstAnim('hero_walk').animID", "0"},
        {"edl.FindFirstAnim('hero')", "nil"},
        {"edl.FindFirstAnim()", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Two numbers for a vector of more components: x and y are replaced and the rest stays.
    ASSERT_TRUE(Run("edl.SetAnimStringAttr(0, 0, 0, 0, 'position', '1,2')"));
    EXPECT_EQ(Eval("edl.GetAnim(0, 0, 0, 0).position.x .. ',' .. edl.GetAnim(0, 0, 0, 0).position.y"), "1,2");
    EXPECT_FLOAT_EQ(first.clips[0][0].position[2], 7.0f) << "z is kept";
    ASSERT_TRUE(Run("edl.SetAnimStringAttr(0, 0, 0, 0, 'name', string.rep('n', 100))"));
    EXPECT_EQ(std::strlen(first.clips[0][0].name), 31u) << "text is cut to the field";
    MorvekLua::SetLogSink(CaptureTrace);
    // Clip 9 does not exist. The call does not raise an error but writes a message, which is why
    // the log is captured first.
    ASSERT_TRUE(Run("edl.SetAnimStringAttr(0, 0, 0, 9, 'name', 'x')"));
    EXPECT_TRUE(TraceHas("Cannot find animation string atrribute name"));
    // A wrong type or NaN is an argument error, unlike a well-formed index that is merely out of
    // range and gives 0.
    EXPECT_FALSE(Run("edl.GetNumTracks('x')"));
    EXPECT_FALSE(Run("edl.GetNumTracks(0/0)"));
}

} // namespace
