// The "edl" module over the program's own source: EDLs read by the loader
// from a pack, found and started through the module, read back as tables,
// and a camera clip of the catalog placing the game camera.

#include "engine/root/AssetHandlers.h"
#include "engine/root/CinematicScriptSource.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/TweakScriptSource.h"
#include "engine/world/EdlLoader.h"
#include "engine/world/EdlRegistry.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Frame/ShadowSetup.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/ScriptEngine/modules/TweaksScriptModule.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "simulation/destruction/DMMManager.h"
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"
#include "tests/support/AnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Morvek::EdlRegistry;

// Two tracks; animation, camera, audio and event-set clips, keys, seps, a
// block curve and a voice-over EDL beside it.
const char* const kSceneText = R"(<?xml version="1.0"?>
<edl filename="Cine/Scene.edl.xml" ver="2" aiOn="1">
  <requires name="set"> Markers/Scene.set </requires>
  <track name="Main">
    <tag name="Opening" start="1" in="0" out="4">
      <block>
        <tag type="anim" name="hero" animation="walk" position="1,2,3">
          <key time="0">0,1,0</key>
          <seps type="pos"><channel value="1"><sep T0="0" V0="1"/><sep T0="1" V0="2" Continuity="4"/></channel></seps>
        </tag>
        <tag type="camera" name="camA" start="3" fov="50" animation="Cine/Anims/cam_shot.anim">
          <key time="0.5"> 1,2,3 </key>
        </tag>
        <tag type="audio" name="music"> theme </tag>
        <tag type="events" name="evs"><event start="1.5"> door_open </event></tag>
      </block>
    </tag>
  </track>
  <track name="Side">
    <tag name="Late" start="2" version="3"><block><tag type="camera" name="camB" start="2"/></block></tag>
  </track>
  <curve owner="Main|Opening">
    <key time="2">4,5,6</key>
  </curve>
</edl>
)";

// The only block is marked isVoiceOver, which is what sets this EDL apart in the tests: after
// StoreGameState on it the frame rate stays at 60 and destruction keeps streaming, where the scene
// above locks the rate at 30 and pauses the streaming.
const char* const kVoiceText = R"(<?xml version="1.0"?>
<edl filename="Cine/Voice.edl.xml">
  <track name="VO"><tag name="Line" start="0" isVoiceOver="1"><block/></tag></track>
</edl>
)";

// The cinematic engine script: LaunchCine records what it was given.
const char* const kEngineScript = R"(
launched = launched or {}
function edl.LaunchCine(file, options) table.insert(launched, file .. '|' .. options) end
)";

// A one-second camera clip: the root 10 m out along z, the camera 2 m up
// and moving 3 m along x over the second, the lens at 60 degrees.
std::vector<uint8_t> CameraClip()
{
    AnimWrite::Clip clip;
    std::string error;
    // Each track has two keys, at times 0 and 30, and a later test reads the block's length as
    // 1.0, so 30 ticks make a second. The keys of root[0] and camera[1] are equal, so only
    // camera[0] moves: its x is 3t, 1.5 at half a second. The 60 in camera[1]'s x is the lens
    // angle the scripts read as fovX.
    const bool parsed = AnimWrite::ParseDescription("name cam_shot\n"
                                                    "track root[0] 0x8311\n"
                                                    "times 0 30\n"
                                                    "key 0 0 10  0 0 0 1\n"
                                                    "key 0 0 10  0 0 0 1\n"
                                                    "track camera[0] 0x8311\n"
                                                    "times 0 30\n"
                                                    "key 0 2 0  0 0 0 1\n"
                                                    "key 3 2 0  0 0 0 1\n"
                                                    "track camera[1] 0x8311\n"
                                                    "times 0 30\n"
                                                    "key 60 0 0  0 0 0 1\n"
                                                    "key 60 0 0  0 0 0 1\n",
                                                    &clip, &error);
    // This is an EXPECT because the ASSERT macros return without a value and so cannot be used in
    // a function that returns one.
    EXPECT_TRUE(parsed) << error;
    return AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true);
}

// Each test gets its own pack, catalog and Lua host, but the EDL registry, the log sink and the
// edl script source are shared by the whole process, so set-up and tear-down have to bring them
// back to a known state.
class CinematicScriptSourceTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The registry is a singleton, and the tests address EDLs by index starting from 0. One
        // left over from an earlier test would shift those indices and the expected counts.
        EdlRegistry::Instance().ClearAll();
        // The tests depend on these names. cinematicEDLEngine.lua supplies edl.LaunchCine,
        // init.lua creates the _Vector table that the last line of the set-up extends, and
        // Cine/Missing.edl.xml and Cine/Anims/none.anim are left out so that the failing lookups
        // have something to ask for.
        std::vector<LevelPackAsset> assets = {
            Asset("Shared/Scripts/testpack.lua", ASSET_TYPE_SCRIPT, "-- test pack"),
            Asset("Shared/Scripts/init.lua", ASSET_TYPE_SCRIPT,
                  "_Vector = _Vector or {}\n_Matrix = _Matrix or {}\n"),
            Asset("Shared/Scripts/cinematicEDLEngine.lua", ASSET_TYPE_SCRIPT, kEngineScript),
            Asset("Cine/Scene.edl.xml", ASSET_TYPE_CINE_EDL, kSceneText),
            Asset("Cine/Voice.edl.xml", ASSET_TYPE_CINE_EDL, kVoiceText),
            LevelPackAsset{"Cine/Anims/cam_shot.anim", ASSET_TYPE_ANIMATION, CameraClip(), 0, 0},
        };
        // The order matters from here on: the pack has to be written before it can be opened, and
        // the load callbacks have to be in place before the open and before any script asks for an
        // asset.
        WritePack("gp", assets);
        StartCatalog();
        MorvekInstallAssetHandlers();
        // The Cinematic slot is set after the general handlers, so RawLoad and RawUnload are what
        // stays in it whatever that call installed.
        AssetCatalog::SetLoadCallback(AssetCallbackSlot::Cinematic, RawLoad);
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Cinematic, RawUnload);
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a
        // catalog that has no pack. TearDown still runs.
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
        Morvek::InstallEdlScriptSource();
        MorvekLua::SetLogSink(CaptureTrace);
        MorvekLua::SetScriptErrorIndicator(&mErrorFlag, &mErrorTime);
        MorvekLua::Init();
        // With this metamethod a component is read by name: shot.pos.x in a test becomes
        // math.VectorGet(pos, 'x'). It belongs to the current Lua state, so a test that restarts
        // the host has to set it again.
        ASSERT_TRUE(Run("_Vector.__index = function(v, k) return math.VectorGet(v, k) end"));
    }
    // The registry goes first, while the script source is still installed, which also ends a
    // cinematic state that a test left stored. The empty source then replaces the engine's before
    // the base class takes the host down.
    void TearDown() override
    {
        EdlRegistry::Instance().ClearAll();
        MorvekLua::SetEdlScriptSource({});
        ScriptHostTest::TearDown();
    }
};

TEST_F(CinematicScriptSourceTest, TheLoadedListReadsBackAsTablesOfItsBoundAttributes)
{
    // LoadEdl answers with the EDL's index, not a success flag, so the first one loaded gives 0.
    // The tests after this one pass that number on as the first argument of the other calls.
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Scene.edl.xml')"), "0");
    EXPECT_EQ(Eval("edl.LoadEdl('Cine/Scene.edl.xml')"), "0") << "found, not read twice";
    EXPECT_EQ(EdlRegistry::Instance().GetEdlCount(), 1);
    // The search is by the bare name, without the directory or the .edl.xml ending. An unknown
    // name gives -1, whereas a file that cannot be loaded gives nil, so a script has to tell the
    // two apart.
    EXPECT_EQ(Eval("edl.FindEdl('Scene')"), "0");
    EXPECT_EQ(Eval("edl.FindEdl('Other')"), "-1");
    EXPECT_EQ(Eval("edl.LoadEdl('Cine/Missing.edl.xml')"), "nil");
    struct Case {
        const char* expression;
        const char* value;
    };
    // Counts asked of an index that does not exist give 0 and items give nil, so a loop over a bad
    // index simply does not run. Lua joins numbers to strings by itself but not booleans, hence
    // the tostring around aiOn. The block key at time 2 comes from the curve element, whose owner
    // "Main|Opening" names the track and then the block.
    const Case cases[] = {
        {"edl.GetNumTracks(0)", "2"},
        {"edl.GetNumTracks(1)", "0"},
        {"edl.GetNumTracks(-1)", "0"},
        {"edl.GetEdl(-1)", "nil"},
        {"edl.GetEdl(0).name .. edl.GetEdl(0).ver .. tostring(edl.GetEdl(0).aiOn)", "Scene2true"},
        {"edl.GetNumRequires(0)", "1"},
        {"edl.GetRequires(0, 0).name", "set"},
        {"edl.GetTrack(0, 1).name", "Side"},
        {"edl.GetNumBlocks(0, 0)", "1"},
        {"edl.GetBlock(0, 0, 0).name .. edl.GetBlock(0, 0, 0).start", "Opening1"},
        {"edl.GetBlock(0, 0, 0).version", "1"},
        {"edl.GetBlock(0, 1, 0).version", "3"},
        {"edl.GetNumBlockKeys(0, 0, 0)", "1"},
        {"edl.GetBlockKey(0, 0, 0, 0).time", "2"},
        {"edl.GetNumAnims(0, 0, 0)", "1"},
        {"edl.GetAnim(0, 0, 0, 0).animation", "walk"},
        {"edl.GetNumAnimKeys(0, 0, 0, 0)", "1"},
        {"edl.GetNumAnimSepChannels(0, 0, 0, 0, 'pos')", "1"},
        {"edl.GetNumAnimSeps(0, 0, 0, 0, 'pos', 0)", "2"},
        {"edl.GetAnimSep(0, 0, 0, 0, 'pos', 0, 1).Continuity", "4"},
        {"edl.GetAnimSep(0, 0, 0, 0, 'pos', 0, 2)", "nil"},
        {"edl.GetNumCameras(0, 0, 0)", "1"},
        {"edl.GetCamera(0, 0, 0, 1)", "nil"},
        {"edl.GetCamera(0, 0, 0, 0).start .. ',' .. edl.GetCamera(0, 0, 0, 0).fov", "3,50"},
        {"edl.GetNumCamKeys(0, 0, 0, 0)", "1"},
        {"edl.GetNumAudio(0, 0, 0)", "1"},
        {"edl.GetNumClipSeps(0, 0, 0, 0, 'pos', 0, 2)", "0"},
        {"edl.GetClipSep(0, 0, 0, 0, 'pos', 0, 0, 2)", "nil"},
        {"edl.GetNumEventSets(0, 0, 0)", "1"},
        {"edl.GetNumEventSetEvents(0, 0, 0, 0)", "1"},
        {"edl.GetEventSetEvent(0, 0, 0, 0, 0).start", "1.5"},
        // Cameras at 1 + 3 and 2 + 2: of equal starts the later track's.
        {"edl.GetFirstCameraIds(0).trackID", "1"},
        {"edl.GetFirstCamera(0).name", "camB"},
        {"edl.FindFirstAnim('hero').blockID", "0"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // expression that differs.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Only two of the three components are given. The file's position is 1,2,3, so after the call
    // it has to be 7,8,3: components missing from the string keep their old value instead of
    // becoming zero.
    ASSERT_TRUE(Run("edl.SetAnimStringAttr(0, 0, 0, 0, 'position', '7,8')"));
    const Morvek::EdlInfo::Clip* clip = EdlRegistry::Instance().GetClipOfKind(0, 0, 0, 0, 0);
    ASSERT_NE(clip, nullptr);
    // The cast is unchecked and holds only because the clip was asked for with kind 0, the
    // animations. Asking for another kind would make this a cast to the wrong type.
    const auto* anim = static_cast<const Morvek::EdlInfo::Anim*>(clip);
    EXPECT_FLOAT_EQ(anim->position.v[0], 7.0f);
    EXPECT_FLOAT_EQ(anim->position.v[1], 8.0f);
    EXPECT_FLOAT_EQ(anim->position.v[2], 3.0f) << "z is kept";
}

TEST_F(CinematicScriptSourceTest, GoLaunchesByNameAndAVoiceOverQueuesTheNext)
{
    EXPECT_EQ(Eval("edl.Go('Scene')"), "nil") << "without the engine no cinematic runs";
    MorvekEngine engine;
    // The script functions reach the engine through this global, which points at a local here, so
    // it is set back to null before the test returns.
    gpMorvekEngine = &engine;
    engine.fixedFrameRate = 60.0f;
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Scene.edl.xml')"), "0");
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Voice.edl.xml')"), "1");
    // Index 1 is the voice-over, so from here until RestoreGameState the module counts it as the
    // running EDL. That is the state in which Go has to wait.
    ASSERT_TRUE(Run("edl.StoreGameState(1)"));
    EXPECT_FLOAT_EQ(engine.fixedFrameRate, 60.0f) << "a voice-over keeps the game running";
    // Go still answers with the scene's index, 0, although nothing starts yet: the scene is put in
    // the queue and the running voice-over is asked to stop. The return value alone does not tell
    // a launch from a queued request.
    EXPECT_EQ(Eval("edl.Go('Scene')"), "0");
    EXPECT_EQ(Eval("edl.GetQueuedEDL()"), "Scene");
    EXPECT_EQ(Eval("edl.IsStopEdlPending()"), "true");
    // The global is created by the engine script itself, so nil means that the script has not even
    // been run, which is stronger than LaunchCine not having been called.
    EXPECT_EQ(Eval("launched"), "nil");
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    // With the voice-over's state restored the same call launches at once. LaunchCine gets the
    // file name without its directory and an empty options string, which gives "Scene.edl.xml|",
    // and the queue is empty afterwards.
    EXPECT_EQ(Eval("edl.Go('Scene')"), "0");
    EXPECT_EQ(Eval("launched[1]"), "Scene.edl.xml|");
    EXPECT_EQ(Eval("edl.GetQueuedEDL()"), "nil");
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_FLOAT_EQ(engine.fixedFrameRate, 30.0f) << "a cinematic runs at 30 frames a second";
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_FLOAT_EQ(engine.fixedFrameRate, 60.0f);
    // The scene was queued once and launched once, yet the count is 1, so waiting in the queue is
    // not counted as a play of its own.
    EXPECT_EQ(EdlRegistry::Instance().GetEdl(0)->playCount, 1);
    gpMorvekEngine = nullptr;
}

TEST_F(CinematicScriptSourceTest, TheRegistryClearEndsTheCinematicState)
{
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Voice.edl.xml')"), "0");
    // No engine is set up in this test, so storing the state also has to work while gpMorvekEngine
    // is null.
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_EQ(Eval("edl.IsInYourEarEDL()"), "true");
    EXPECT_TRUE(MorvekLua::IsCinematicPlaying());
    // The clear is made from C++ and not through the edl module, so the module's own record of the
    // playing EDL has to follow the registry. Otherwise it would go on naming an index that no
    // longer exists.
    EdlRegistry::Instance().ClearAll();
    EXPECT_FALSE(MorvekLua::IsCinematicPlaying());
    EXPECT_EQ(Eval("edl.IsEdlSkippable()"), "true") << "no saved state is left";
}

TEST_F(CinematicScriptSourceTest, ACameraClipOfTheCatalogIsSampledOnTheFrameGrid)
{
    // The matrix stack is emptied first so that the positions below are the clip's own root and
    // camera and nothing else. The time 0.51 lies off the 30 per second grid on purpose: 0.51 * 30
    // = 15.3 goes to frame 15, which is 0.5 s.
    ASSERT_TRUE(Run("edl.ClearMatrixStack()\n"
                    "shot = edl.SetMatrixFromCameraAnimation('Cine/Anims/cam_shot.anim', 0.51)\n"
                    "late = edl.SetMatrixFromCameraAnimation('Cine/Anims/cam_shot.anim', 5)"));
    // At 0.5 s camera[0] is at (1.5, 2, 0) and the root adds (0, 0, 10). Without the frame grid x
    // would read 1.530. The target lies one unit from the camera towards lower z, hence 9.
    EXPECT_EQ(Eval("string.format('%.3f %.3f %.3f', shot.pos.x, shot.pos.y, shot.pos.z)"), "1.500 2.000 10.000");
    EXPECT_EQ(Eval("string.format('%.3f', shot.targetPos.z)"), "9.000");
    // Five seconds is past the end of the one-second clip, so the last key is held and x stays at
    // 3 instead of running on or wrapping round.
    EXPECT_EQ(Eval("string.format('%.3f', late.pos.x)"), "3.000");
    EXPECT_EQ(Eval("shot.fovX"), "60");
    EXPECT_EQ(Eval("edl.SetMatrixFromCameraAnimation('Cine/Anims/none.anim', 0)"), "nil");
    // A displacement is the change since the start of the clip, not a position: camera[0] goes
    // from (0, 2, 0) to (3, 2, 0), so y gives 0 although the track sits at 2. A track name that
    // the clip does not have gives nil.
    ASSERT_TRUE(Run("d = edl.GetAnimRootDisplacement('Cine/Anims/cam_shot.anim', 1, 'camera[0]')"));
    EXPECT_EQ(Eval("string.format('%.3f %.3f', d.pos.x, d.pos.y)"), "3.000 0.000");
    EXPECT_EQ(Eval("edl.GetAnimRootDisplacement('Cine/Anims/cam_shot.anim', 1, 'tail')"), "nil");
}

TEST_F(CinematicScriptSourceTest, ACinematicHoldsTheGameAndItsDestructionAndAVoiceOverHoldsNeither)
{
    MorvekEngine engine;
    gpMorvekEngine = &engine;
    // The destruction manager is reached through its global pointer as well. Both globals point at
    // locals, so both are cleared at the end of the test.
    Morvek::DMMManager destruction(false, 0, false);
    Morvek::gpDMMManager = &destruction;
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Scene.edl.xml')"), "0");
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Voice.edl.xml')"), "1");
    ASSERT_TRUE(Run("edl.StoreGameState(1)"));
    EXPECT_FALSE(engine.inGame);
    EXPECT_FALSE(destruction.mStreamingPaused) << "destruction streams on under a voice-over";
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_TRUE(engine.inGame);
    // The voice-over's state was restored before this store, so the flags read here belong to the
    // full cinematic alone.
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_FALSE(engine.inGame);
    EXPECT_TRUE(destruction.mStreamingPaused);
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_TRUE(engine.inGame);
    EXPECT_FALSE(destruction.mStreamingPaused);
    Morvek::gpDMMManager = nullptr;
    gpMorvekEngine = nullptr;
}

TEST_F(CinematicScriptSourceTest, AReturnPointHoldsThePlayersPlaceUntilItIsDropped)
{
    using namespace Morvek;
    // The entity table has to exist before the first RenCreate, and the managers are published
    // through their globals because the script source's functions take only entity ids.
    RenInitTable(false);
    LocationManager locations;
    gpLocationManager = &locations;
    AttachmentManager attachments;
    gpAttachmentManager = &attachments;
    AttacheeManager attachees;
    gpAttacheeManager = &attachees;
    LightManager lights;
    gpLightManager = &lights;
    const RenID player = RenCreate("player", 0)->renID;
    VintraMath::Mat44 m;
    // Row 3 of the matrix holds the translation, so the player stands at (4, 5, 6). The z of 6 is
    // what the return point has to give back.
    m.m[3][0] = 4, m.m[3][1] = 5, m.m[3][2] = 6;
    locations.GetOrCreateLocationComp(player)->SetMatrix(m, false);
    // The callbacks are called directly, without Lua, to check what the engine side does with
    // entities and attachments.
    const MorvekLua::EdlScriptSource& source = MorvekLua::GetEdlScriptSource();
    const RenID point = source.makeReturnPoint(player);
    ASSERT_TRUE(RenIsValid(point));
    ASSERT_NE(RenGetPosition(point), nullptr);
    EXPECT_FLOAT_EQ(RenGetPosition(point)->z, 6.0f);
    RenID held[4] = {};
    ASSERT_EQ(attachments.AttachedRens(player, held, 4), 1) << "it goes where the player goes";
    EXPECT_EQ(held[0], point);
    EXPECT_EQ(attachments.GetParent(point), player);
    // Dropping has to undo both halves of the making: the entity is destroyed and the player's
    // list of attached entities is empty again.
    source.dropReturnPoint(player, point);
    EXPECT_FALSE(RenIsValid(point));
    EXPECT_EQ(attachments.AttachedRens(player, held, 4), 0);
    // This entity never gets a LocationComp, so there is no place to copy, and the call has to
    // answer kNoRen instead of making an entity at the origin.
    const RenID bare = RenCreate("bare", 0)->renID;
    EXPECT_EQ(source.makeReturnPoint(bare), kNoRen) << "an entity with no place has none to hold";

    // The light manager's components are the lights.
    lights.GetOrCreateComp(bare, 0);
    EXPECT_TRUE(source.isLight(bare));
    EXPECT_FALSE(source.isLight(player));
    // Components go before the entities they belong to, and the globals are cleared last, in the
    // reverse of the order they were set, while the local managers are still alive.
    lights.DestroyAllComps();
    RenDestroyAll(false);
    gpLightManager = nullptr;
    gpAttacheeManager = nullptr;
    gpAttachmentManager = nullptr;
    gpLocationManager = nullptr;
}

TEST_F(CinematicScriptSourceTest, TheShadowSwitchesAreTheRenderersAndTheOthersLeaveThemAlone)
{
    // The bias and the near plane are renderer state that outlives the test, so both are kept here
    // and written back at the end.
    const float bias = Morvek::GetShadowBias(), nearPlane = Morvek::GetShadowNear();
    // 0.125 is an exact binary fraction, so the script's text form can be compared without
    // rounding.
    Morvek::SetShadowBias(0.125f);
    EXPECT_EQ(Eval("edl.GetShadowBias()"), "0.125");
    ASSERT_TRUE(Run("edl.SetShadowNear(2.5)"));
    EXPECT_FLOAT_EQ(Morvek::GetShadowNear(), 2.5f);
    ASSERT_TRUE(Run("edl.SetAA(3) edl.SetCompositingMaskMode(1)"));
    EXPECT_FLOAT_EQ(Morvek::GetShadowBias(), 0.125f) << "the antialiasing switch keeps the bias";
    EXPECT_FLOAT_EQ(Morvek::GetShadowNear(), 2.5f);
    EXPECT_EQ(Eval("edl.GetAA()"), "3");
    Morvek::SetShadowBias(bias);
    Morvek::SetShadowNear(nearPlane);
}

TEST_F(CinematicScriptSourceTest, APreparedAnimationIsOneChoreAndHoldsItsClipAgainstAPurge)
{
    using Morvek::Animation::ChoreSet;
    // The fixture's registry holds the built-in records; the schemas add
    // the chore sets' and the game's blocks (the tear-down empties it).
    RegisterChoreSetSchema();
    RegisterSchemaGameAnim();
    Morvek::RegisterGameAnimationDefCallbacks();
    const char* const clipName = "Cine/Anims/cam_shot.anim";
    const uint32_t clipCrc = AssetCatalog::AssetNameCrc(clipName, false);
    // A clip nobody holds goes.
    ASSERT_TRUE(Run("edl.SetMatrixFromCameraAnimation('Cine/Anims/cam_shot.anim', 0)"));
    // Sampling the camera loaded the clip on demand, and this checks that there is data to purge.
    // The purge drops only the data: the catalog item is still found afterwards with mData null.
    // Purging an unknown name has to pass without a script error.
    ASSERT_NE(AssetCatalog::FindItem(clipCrc, ASSET_TYPE_ANIMATION)->mData, nullptr);
    ASSERT_TRUE(Run("edl.PurgeEDLAnimation('Cine/Anims/cam_shot.anim') edl.PurgeEDLAnimation('Cine/Anims/none.anim')"));
    EXPECT_EQ(AssetCatalog::FindItem(clipCrc, ASSET_TYPE_ANIMATION)->mData, nullptr);

    // The same request twice gives the same answer and must not add a second chore, and a clip
    // that does not exist gives nil and adds none, so the set below holds exactly one.
    EXPECT_EQ(Eval("edl.PrepAnim('CineSet', 'Cine/Anims/cam_shot.anim', true)"), "1");
    EXPECT_EQ(Eval("edl.PrepAnim('CineSet', 'Cine/Anims/cam_shot.anim', true)"), "1");
    EXPECT_EQ(Eval("edl.PrepAnim('CineSet', 'Cine/Anims/none.anim')"), "nil");
    ChoreSet* set = ChoreSet::FindLoaded(ChoreSet::GetLoadedChoreSets(), NameCrc("CineSet"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetChoreCount(), 1);
    // The chore is looked up by the checksum of the clip's whole path, not of its last part.
    Morvek::Animation::Chore* chore = set->FindChore(NameCrc(clipName));
    ASSERT_NE(chore, nullptr);
    ASSERT_EQ(chore->GetBlockCount(), 1);
    Morvek::Animation::Block* block = chore->GetBlock(0);
    EXPECT_TRUE(block->LoopsForever());
    EXPECT_EQ(block->GetAnimIndex(clipCrc), 0);
    EXPECT_FLOAT_EQ(block->GetAnimLength(0), 1.0f);
    // This has to be an ASSERT: the static_cast to GameAnimBlock below is valid only for a block
    // of this type.
    ASSERT_EQ(block->mDefType, Def::DefTypeFromName("DT_RANIM_GAME_BLOCK"));
    EXPECT_EQ(uint32_t(static_cast<Morvek::GameAnimBlock*>(block)->GameBlock()->mFlags),
              uint32_t(Morvek::kBlockNoCollision) | 0x10080000u)
        << "no collision and no root override";
    // The bound block holds the clip: a purge leaves it.
    ASSERT_TRUE(Run("edl.PurgeEDLAnimation('Cine/Anims/cam_shot.anim')"));
    EXPECT_NE(AssetCatalog::FindItem(clipCrc, ASSET_TYPE_ANIMATION)->mData, nullptr);
    // The list of loaded sets is reached through a static call and is not owned by the fixture, so
    // the set is unloaded here, which also ends its hold on the clip.
    ChoreSet::Unload(ChoreSet::GetLoadedChoreSets(), NameCrc("CineSet"), false);
}

} // namespace

// The engine's tweak list: the renderer's settings in their order, then the
// frame-rate lock, which a full cinematic holds at 30.
TEST_F(CinematicScriptSourceTest, TheTweaksAreTheRenderersThenTheFrameRateLockThatACinematicHolds)
{
    MorvekEngine engine;
    engine.fixedFrameRate = 60.0f;
    gpMorvekEngine = &engine;
    // The fixture has already started the host without tweak records. It is shut down and started
    // again so that Init finds the list just installed.
    MorvekLua::Shutdown();
    Morvek::InstallScriptTweaks();
    MorvekLua::Init();
    ASSERT_TRUE(Run("_Vector.__index = function(v, k) return math.VectorGet(v, k) end"));

    EXPECT_EQ(Eval("tweaks['UseSimpleSceneRender'].index"), "1");
    // Indices start at 1, so 61 means that 60 renderer settings come before the lock. Adding or
    // removing a renderer setting changes this number.
    EXPECT_EQ(Eval("tweaks['Framerate Lock'].index"), "61");
    EXPECT_EQ(Eval("tweaks['Framerate Lock'].min .. ' ' .. tweaks['Framerate Lock'].max"), "30 60");
    // The lock reads engine.fixedFrameRate at the time of the call, which is why it follows the
    // store and the restore below without being set.
    EXPECT_EQ(Eval("tweaks['Framerate Lock']:Get()"), "60");
    ASSERT_EQ(Eval("edl.LoadEdl('Cine/Scene.edl.xml')"), "0");
    ASSERT_TRUE(Run("edl.StoreGameState(0)"));
    EXPECT_EQ(Eval("tweaks['Framerate Lock']:Get()"), "30");
    ASSERT_TRUE(Run("edl.RestoreGameState()"));
    EXPECT_EQ(Eval("tweaks['Framerate Lock']:Get()"), "60");

    // Fog lives in the render globals, which exist without a renderer; the
    // frame's settings read nil until there is one.
    const float fogNear = Morvek::GetRenderGlobals().fogNear;
    ASSERT_TRUE(Run("tweaks.fogNear:Set(25)"));
    EXPECT_EQ(Morvek::GetRenderGlobals().fogNear, 25.0f);
    Morvek::GetRenderGlobals().fogNear = fogNear;
    EXPECT_EQ(Eval("tweaks.Exposure:Get()"), "nil");
    EXPECT_TRUE(Run("tweaks.Exposure:Set(200)"));

    // With a renderer the frame's settings are written in place, and each
    // write re-derives the HDR constants.
    Morvek::MorvekRenderer* const savedRenderer = Morvek::gpMorvekRenderer;
    Morvek::MorvekGfx* const savedGfx = Morvek::gpMorvekGfx;
    Morvek::MorvekRenderer renderer;
    Morvek::MorvekGfx gfx;
    Morvek::gpMorvekRenderer = &renderer;
    Morvek::gpMorvekGfx = &gfx;
    ASSERT_TRUE(Run("tweaks.Exposure:Set(200)"));
    EXPECT_EQ(renderer.GetFrameContext().settings.exposure, 200.0f) << "the range is not enforced";
    ASSERT_TRUE(Run("tweaks.Exposure:Set(1)"));
    // An exposure of 1 gives 2 to the power 3.47393, about 11.11. The scale is derived from the
    // setting, so this fails if the write reaches the setting without the constants being worked
    // out again.
    EXPECT_FLOAT_EQ(renderer.GetFrameContext().hdr.exposureScale, std::exp2(1.0f + 2.47393f));
    // A nil counts as false, as it does in a Lua condition, and it is stored as a real false: the
    // setting then reads "false", not nil.
    ASSERT_TRUE(Run("tweaks['HDR-Enabled']:Set(nil)"));
    EXPECT_FALSE(renderer.GetFrameContext().settings.hdrEnabled);
    EXPECT_EQ(Eval("tweaks['HDR-Enabled']:Get()"), "false");
    ASSERT_TRUE(Run("tweaks.ShadowEpsilon:Set(2.5) tweaks.SkyboxOffsetZ:Set(-7)"));
    EXPECT_EQ(renderer.GetFrameContext().shadows.parameters[0], 2.5f);
    EXPECT_EQ(renderer.GetFrameContext().settings.skyboxOffset[2], -7.0f);
    EXPECT_EQ(Eval("tweaks['MotionBlur-DeformScale']:Get()"), "nil") << "until the full-screen passes bind it";
    // The renderer and the gfx object are locals, so the saved pointers go back before they are
    // destroyed.
    Morvek::gpMorvekGfx = savedGfx;
    Morvek::gpMorvekRenderer = savedRenderer;
    EXPECT_EQ(Eval("tweaks['?']['Anisotropic Filter'] .. '|' .. tweaks['?']['MotionBlur-DeformScale']"),
              "Integer Field|Vec4() Field");

    // The records were installed for this test only. Emptying the list keeps them from the hosts
    // that later tests start.
    MorvekLua::SetTweakRecords({});
    gpMorvekEngine = nullptr;
}
