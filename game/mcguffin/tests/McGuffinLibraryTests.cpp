// The game's visual-script tables: their shape and export, the queries and
// blocks on the real social system and spawner waves, and every function fed
// arguments of every awkward kind.
#include "game/mcguffin/McGuffinLibrary.h"

#include "game/components/AudioManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "fx/boneblur/BoneBlurComp.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/root/TweakScriptSource.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Environment/EnvironmentParameters.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/modules/TweaksScriptModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// Linear search by exact name. The result points into the table's own storage, and an unknown name
// gives null, so callers check it before reading a field.
const McGuffinBlockEntry* Entry(std::span<const McGuffinBlockEntry> table, const char* name)
{
    for (const McGuffinBlockEntry& e : table)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// Calls a table function with the given cells (set by the caller); the result.
struct Call {
    // Sizes the cells from the entry's parameter string, one default cell per letter, so "ff"
    // gives two. An unknown name leaves entry null and cells empty, so a test may only index cells
    // of an entry it knows to exist.
    explicit Call(std::span<const McGuffinBlockEntry> table, const char* name) : entry(Entry(table, name))
    {
        if (entry)
            cells = std::vector<McGuffinValue>(std::strlen(entry->params));
    }
    // The result is returned by reference and kept between runs. An entry without a function
    // leaves it as it was, and a second Run overwrites what the first returned, so read it before
    // calling again.
    McGuffinValue& Run(McGuffinScriptSlot& slot)
    {
        if (entry && entry->function)
            entry->function(int(cells.size()), slot, cells.data(), result);
        return result;
    }
    const McGuffinBlockEntry* entry;
    std::vector<McGuffinValue> cells;
    McGuffinValue result;
};

TEST(McGuffinTables, HoldEveryNamedFunctionOnceWithParameterTypesTheRuntimeKnows)
{
    // The three sizes are fixed on purpose: adding or removing an entry has to change them here
    // and in the line count of the documentation test.
    EXPECT_EQ(McGuffinBlockTable().size(), 181u);
    EXPECT_EQ(McGuffinEndBlockTable().size(), 1u);
    EXPECT_EQ(McGuffinQueryTable().size(), 24u);
    for (auto table : {McGuffinBlockTable(), McGuffinEndBlockTable(), McGuffinQueryTable()}) {
        // A fresh set for each table, so a name must be unique within its table but may appear in
        // more than one.
        std::set<std::string> names;
        for (const McGuffinBlockEntry& e : table) {
            EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
            // strspn counts the leading letters that belong to the known set, so it equals the
            // full length only when no other letter occurs. An empty parameter string passes with
            // 0 on both sides.
            EXPECT_EQ(std::strspn(e.params, "abdefirsuABDEFIRSU"), std::strlen(e.params)) << e.name;
        }
    }
    for (const McGuffinBlockEntry& q : McGuffinQueryTable())
        EXPECT_NE(std::strchr("bifr", q.returnType), nullptr) << q.name;
    EXPECT_NE(Entry(McGuffinBlockTable(), "ClothSetForceoutWrongSideMode"), nullptr);
    EXPECT_EQ(std::strlen(Entry(McGuffinBlockTable(), "SpawnWave")->params), 26u);
}

TEST(McGuffinTables, TheDocumentationListsEveryTableLineByLineWithTheKeptOddities)
{
    // The documentation is written from the installed library, so the tables have to be handed
    // over first.
    InstallMcGuffinLibrary();
    const std::string path = (std::filesystem::temp_directory_path() / "mcguffin-blocks.txt").string();
    ASSERT_TRUE(McGuffinSystem::WriteBlockDocumentation(path.c_str()));
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // Removed before the assertion below, because a failed ASSERT leaves the test at once and
    // would otherwise leave the file in the temporary folder.
    std::filesystem::remove(path);
    // One version line, then the three tables in order, 207 lines in all. Blocks therefore take
    // indices 1 to 181, the end block 182, and the queries start at 183.
    ASSERT_EQ(lines.size(), 1u + 181u + 1u + 24u);
    EXPECT_EQ(lines[0], "Version: 2,");
    // rfind with position 0 can only match at the start of the line, so these are prefix checks;
    // the text after the prefix is left free.
    EXPECT_EQ(lines[1].rfind("Func: CameraShake, Block Name: \"Do Camera Shake\", Params: ff, Return: (null)", 0), 0u);
    EXPECT_EQ(lines[182].rfind("Func: Restart, End Block Name: \"Restart Script\"", 0), 0u);
    EXPECT_EQ(lines[183].rfind("Func: EqualBool, Query Name: \"Equal Bool\", Params: bb, Return: b,", 0), 0u);
    // Joined into one string so that the next checks find their entries without depending on their
    // position in the table.
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    EXPECT_NE(all.find("Func: IsAlive, Query Name: \"Is Alive\", Params: r, Return: b, Markup: \"\", Palette: \"ren\", "
                       "Doc: \"true for a Ren at health 0 or below"),
              std::string::npos);
    EXPECT_NE(all.find("Func: EqualString, Query Name: \"Equal String\", Params: dd"), std::string::npos);
    // A folder that does not exist cannot be written to; the failure has to come back as false.
    EXPECT_FALSE(McGuffinSystem::WriteBlockDocumentation("/no/such/folder/blocks.txt"));
    // An empty library replaces the installed one, so that tests running later in the same process
    // do not see these tables.
    McGuffinSystem::InstallLibrary(McGuffinLibrary{});
}

// Gives each test its own Ren table, managers and runtime, and points the engine's globals at
// them. The managers a test needs beyond these are created in the test, which must clear their
// globals itself before they go out of scope.
class McGuffinGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Ren table comes first, since Make creates its Rens in it and the managers hold
        // components for those Rens.
        RenInitTable(false);
        MorvekResetEngineTime();
        gpLocationManager = new LocationManager;
        gpSocialManager = &social;
        gpSpawnerManager = &spawners;
        InstallMcGuffinLibrary();
        gpMcGuffinSystem = &runtime;
    }
    // Undoes SetUp roughly in reverse. The globals are cleared here because the objects they point
    // at are members that die with the fixture, and the Ren table goes last, after the location
    // manager that refers to Rens.
    void TearDown() override
    {
        gpMcGuffinSystem = nullptr;
        McGuffinSystem::InstallLibrary(McGuffinLibrary{});
        gpSpawnerManager = nullptr;
        gpSocialManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        MorvekResetEngineTime();
        RenDisposeTable();
    }
    // Makes a Ren with a location and a social component, the least the social and positional
    // blocks work on. The faction is passed both as a hash and as text, and the component is
    // initialised before its flags are set.
    RenID Make(const char* name, const char* faction)
    {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        social.CreateSocialComp(ren->renID, eTargetPriorityEnemy, NameCrc(faction), faction);
        social.InitSocialComp(ren->renID);
        social.GetSocialComp(ren->renID)->socialFlags = eSocialFlagsEnemy;
        return ren->renID;
    }

    McGuffinSystem runtime;
    SocialManager social;
    SpawnerManager spawners;
    // Shared by the calls of one test, so me and hold carry over from one Run to the next. A test
    // that needs an owner sets me itself; otherwise it stays 0, as in a script of the world.
    McGuffinScriptSlot slot;
};

// The cloth blocks on an entity with a cape and a skirt (set up as their
// setup leaves them): the named form changes its sub-mesh's cloth, the DAS
// form every cloth of the script's entity, the Cin form every cloth of the
// actor; the wind forms pass their fixed point, radius, slope and normals.
TEST_F(McGuffinGameTest, ClothBlocksCallTheirOperationOnTheNamedClothOrEveryClothOfTheirEntity)
{
    ClothManager cloths;
    gpClothManager = &cloths;
    const RenID caped = Make("caped", "red"), other = Make("other", "red");
    ClothPiece* pieces[2] = {};
    // Both entities get the same two cloths, but only the pieces of caped are recorded. A block
    // that reached the wrong entity would show up as a change, or a missing change, in those two.
    for (RenID owner : {caped, other}) {
        ClothComp* comp = cloths.CreateComp(owner);
        for (int i = 0; i < 2; ++i)
            comp->AddClothItem(Def::BlockHandle());
        // Pieces are made from the items added above, so this has to follow the loop.
        comp->CreatePieces();
        for (int i = 0; i < 2; ++i) {
            ClothPiece* p = comp->mEntities[size_t(i)]->mPiece;
            // Marked as set up by hand, with the sub-mesh name filled in, because the test loads
            // no cloth asset. The name hash is what the named blocks look up: index 0 is the cape,
            // index 1 the skirt.
            p->mSetUp = true;
            p->mSkin.mSubMeshNameCrc = NameCrc(i == 0 ? "cape" : "skirt");
            p->mForces.Setup();
            if (owner == caped)
                pieces[i] = p;
        }
    }
    slot.me = caped;
    // Fills the cells from text according to the entry's parameter letters: "1" is true for a
    // bool, "other" picks the second entity for a Ren, and letters other than s, r and b are read
    // as floats. The loop stops at the shorter list. With an unknown name the cells are empty, so
    // the loop never reads the null entry.
    const auto run = [&](const char* block, const std::vector<std::string>& cells) {
        Call call(McGuffinBlockTable(), block);
        EXPECT_NE(call.entry ? call.entry->function : nullptr, nullptr) << block << " is wired";
        for (size_t i = 0; i < cells.size() && i < call.cells.size(); ++i) {
            const char kind = call.entry->params[i];
            if (kind == 's')
                call.cells[i].SetString(cells[i].c_str());
            else if (kind == 'r')
                call.cells[i].SetRen(cells[i] == "other" ? other : caped);
            else if (kind == 'b')
                call.cells[i].SetBool(cells[i] == "1");
            else
                call.cells[i].SetFloat(std::stof(cells[i]));
        }
        call.Run(slot);
    };
    // Only the skirt may change, which shows that the name selects one piece rather than the first
    // one.
    run("ClothSelfCollision", {"skirt", "1"});
    EXPECT_EQ(pieces[0]->mSkin.mUsesSelfCollision, 0);
    EXPECT_EQ(pieces[1]->mSkin.mUsesSelfCollision, 1);
    // The sum is zero only if both flags are off, so one check covers both cloths of the entity.
    run("ClothBodyRepulsionDAS", {"0"});
    EXPECT_EQ(pieces[0]->mSkin.mBodyAccurateRepulsionsOn + pieces[1]->mSkin.mBodyAccurateRepulsionsOn, 0);
    run("ClothAccelMultiplierCin", {"other", "2", "3"});
    EXPECT_EQ(pieces[0]->mSkin.mAccelMultiplierRamp.mState, ClothValueRamp::kIdle) << "the actor's cloth, not ours";
    // The duration is given in frames: 30 frames become 1.0 in mRemaining.
    run("ClothBindingTweakValue", {"cape", "0.5", "30"});
    EXPECT_NEAR(pieces[0]->mSkin.mBindingTweakRamp.mRemaining, 1.0f, 1e-6f) << "thirty frames";
    run("ClothSetForceoutWrongSideMode", {"cape", "1"});
    EXPECT_EQ(pieces[0]->mSkin.mVurorOutWrongSide, 1);
    // The skirt keeps 1, so the mode is set for the named cloth alone.
    run("ClothCapeCorrectionMode", {"cape", "0"});
    EXPECT_EQ(pieces[0]->mForces.mCapeCorrectionMode, 0);
    EXPECT_EQ(pieces[1]->mForces.mCapeCorrectionMode, 1);

    // The cells give the point (1, 2, 3) and the intensity 9. The radius 1 and slope 0 checked
    // below are not among them, so they come from the block itself.
    run("ClothRadialWindEffectDAS", {"1", "2", "3", "9"});
    // The axis is given as (0, 0, 2) and must arrive with length 1. The skirt already holds the
    // radial wind from the line above, so finding the cylinder at the head of its list also shows
    // that the newest wind comes first.
    run("ClothCylinderWindEffect", {"skirt", "0", "0", "2", "4", "0.5", "0.25", "0"});
    const Morvek::ClothWindRecord* radial = pieces[0]->mForces.mActiveWinds;
    ASSERT_NE(radial, nullptr);
    EXPECT_EQ(radial->mKind, Morvek::kWindRadialNormals);
    EXPECT_EQ(radial->mPoint.z, 3.0f);
    EXPECT_EQ(radial->mIntensity, 9.0f);
    EXPECT_EQ(radial->mBaseRadius, 1.0f);
    EXPECT_EQ(radial->mSlope, 0.0f);
    const Morvek::ClothWindRecord* cylinder = pieces[1]->mForces.mActiveWinds;
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->mKind, Morvek::kWindCylinder);
    EXPECT_EQ(cylinder->mPoint.y, 1.0f) << "the fixed point (0, 1, 0)";
    EXPECT_EQ(cylinder->mAxis.z, 1.0f) << "normalised";
    EXPECT_EQ(cylinder->mBaseRadius, 0.5f);
    run("ClothStopWindDAS", {});
    EXPECT_EQ(pieces[0]->mForces.ActiveWindCount() + pieces[1]->mForces.ActiveWindCount(), 0);

    // At this point the values are 1 and 0, the opposite of what a reset leaves, so a reset
    // applied to the wrong sub-mesh could not go unnoticed.
    const int wrongSide = pieces[0]->mSkin.mVurorOutWrongSide, repulsions = pieces[0]->mSkin.mBodyAccurateRepulsionsOn;
    run("ClothBulkReset", {"no_such_submesh"});
    EXPECT_EQ(pieces[0]->mSkin.mVurorOutWrongSide, wrongSide) << "an unknown sub-mesh changes nothing";
    EXPECT_EQ(pieces[0]->mSkin.mBodyAccurateRepulsionsOn, repulsions);
    // The cape returns to 0 and 1, while the skirt keeps the repulsion that was switched off
    // earlier.
    run("ClothBulkReset", {"cape"});
    EXPECT_EQ(pieces[0]->mSkin.mVurorOutWrongSide, 0);
    EXPECT_EQ(pieces[0]->mSkin.mBodyAccurateRepulsionsOn, 1);
    EXPECT_EQ(pieces[1]->mSkin.mBodyAccurateRepulsionsOn, 0);
    // The components are destroyed while the global still points at their manager, and the global
    // is cleared before the local manager goes away.
    cloths.DestroyAllComps();
    gpClothManager = nullptr;
    run("ClothStopWind", {"cape"});  // no manager: nothing
}

TEST_F(McGuffinGameTest, WaveQueriesGiveFractionsAndMakeAnUnknownWaveCountOne)
{
    const uint32_t wave = NameCrc("north");
    // Ten spawned and five reported gone as killed leave five alive, so both fractions are 5 / 10
    // = 0.5 and the counts are 10, 5 and 5.
    for (int i = 0; i < 10; ++i)
        spawners.OnWaveAISpawned(wave);
    for (int i = 0; i < 5; ++i)
        spawners.OnWaveAIGone(wave, true);
    // The unknown wave "south" counts as a population of 1 with no dead, so its fraction is 0 / 1
    // = 0 instead of a division by zero.
    struct Case {
        const char* query;
        const char* wave;
        float expected;
    } cases[] = {
        {"DeadWavePct", "north", 0.5f}, {"LiveWavePct", "north", 0.5f}, {"WavePop", "north", 10},
        {"DeadWavePop", "north", 5},    {"LiveWavePop", "north", 5},    {"DeadWavePct", "south", 0},
        {"WavePop", "south", 1},        {"DeadWavePct", "", 0},         {"WavePop", "", 0},
    };
    for (const Case& c : cases) {
        Call call(McGuffinQueryTable(), c.query);
        call.cells[0].SetString(c.wave);
        const McGuffinValue& r = call.Run(slot);
        // Fractions come back as floats and counts may come back as integers, so the value is read
        // by its kind. Numbers this small are exact as floats, which allows EXPECT_EQ.
        const float value = r.Kind() == kMcGuffinFloat ? r.Float() : float(r.Int());
        EXPECT_EQ(value, c.expected) << c.query << " " << c.wave;
    }
}

TEST_F(McGuffinGameTest, FactionBlocksSetBothDirectionsAndKeepIndicesInRange)
{
    const RenID a = Make("a", "Kestrine"), b = Make("b", "Vandal");
    Call state(McGuffinBlockTable(), "SetFactionState");
    state.cells[0].SetString("Kestrine");
    state.cells[1].SetString("Vandal");
    state.cells[2].SetString("Bandits");  // no such state: nothing changes
    // Read before the refused change, so the comparison needs no assumption about the default
    // relation.
    const int before = social.GetRelation(a, b);
    state.Run(slot);
    EXPECT_EQ(social.GetRelation(a, b), before);
    state.cells[2].SetString("Enemies");
    state.Run(slot);
    // One call with the two factions in one order must set the relation in both directions;
    // "Enemies" is stored as 4.
    EXPECT_EQ(social.GetRelation(a, b), 4);
    EXPECT_EQ(social.GetRelation(b, a), 4);

    Call id(McGuffinBlockTable(), "SetRenFactionId");
    Call get(McGuffinQueryTable(), "GetRenFactionId");
    const int32_t original = social.GetSocialComp(a)->faction;
    // Valid faction indices run from 0 to 15. The values tried are one past the end, one below the
    // start and one far outside; each must leave the original index in place.
    for (int32_t refused : {16, -1, 1000000})
    {
        id.cells[0].SetRen(a);
        id.cells[1].SetInt(refused);
        id.Run(slot);
        get.cells[0].SetRen(a);
        EXPECT_EQ(get.Run(slot).Int(), original) << refused;
    }
    // The Ren cell still holds a from the loop, so only the index changes. 15 is the highest index
    // accepted.
    id.cells[1].SetInt(15);
    id.Run(slot);
    EXPECT_EQ(get.Run(slot).Int(), 15);
}

TEST_F(McGuffinGameTest, WorldScriptsOwnNothingAndWaitReleasesOnTrue)
{
    Call owner(McGuffinQueryTable(), "GetOwner");
    // With no owner the query still returns a value of Ren kind holding 0, so a script can pass it
    // on to a Ren parameter.
    EXPECT_EQ(owner.Run(slot).Kind(), kMcGuffinRenID);
    EXPECT_EQ(owner.Run(slot).Word(), 0u);
    Call move(McGuffinBlockTable(), "OrientRen");
    move.cells[0].SetFloat(90.0f);
    move.Run(slot);  // me 0: nothing, no crash
    // Wait works through the slot alone: false sets hold and true clears it again.
    Call wait(McGuffinBlockTable(), "Wait");
    wait.cells[0].SetBool(false);
    wait.Run(slot);
    EXPECT_TRUE(slot.hold);
    wait.cells[0].SetBool(true);
    wait.Run(slot);
    EXPECT_FALSE(slot.hold);
    Call player(McGuffinQueryTable(), "GetPlayer");
    // One number below, one inside and one above a small range of players; without a player
    // manager each must give the empty Ren.
    for (int number : {0, 1, 4}) {
        player.cells[0].SetInt(number);
        EXPECT_EQ(player.Run(slot).Word(), 0u) << "no player manager: " << number;
    }
}

// Records the volume instead of playing anything. The number of entries also shows how many
// requests got as far as the audio manager.
struct HeardCues : AudioManager {
    std::vector<float> volumes;
    bool PlayCueAtPosition(uint32_t, const VintraMath::Vec4&, float volume) override
    {
        volumes.push_back(volume);
        return true;
    }
};

TEST_F(McGuffinGameTest, SoundVolumesAreClampedAndAMissingCueOrRenPlaysNothing)
{
    HeardCues audio;
    gpAudioManager = &audio;
    const RenID speaker = Make("speaker", "Kestrine");
    Call play(McGuffinBlockTable(), "PlaySoundAt");
    // 2 is cut to 1, -1 is raised to 0, 0.25 passes unchanged, and not-a-number becomes 0 so that
    // it cannot reach the mixer.
    for (float volume : {2.0f, -1.0f, 0.25f, std::numeric_limits<float>::quiet_NaN()}) {
        play.cells[0].SetAsset(0xC0E);
        play.cells[1].SetRen(speaker);
        play.cells[2].SetFloat(volume);
        play.Run(slot);
    }
    play.cells[0].SetAsset(0);  // no cue
    play.Run(slot);
    play.cells[0].SetAsset(0xC0E);
    play.cells[1].SetRen(0);  // nobody to play at
    play.Run(slot);
    gpAudioManager = nullptr;
    // Six runs but four volumes: the run without a cue and the run without a Ren must not reach
    // the manager at all.
    EXPECT_EQ(audio.volumes, (std::vector<float>{1.0f, 0.0f, 0.25f, 0.0f}));
}

TEST_F(McGuffinGameTest, ChangeFogRefusesBadRangesAndSetsAShortChangeAtOnce)
{
    DisplayManager display;
    gpDisplayManager = &display;
    RenderGlobals& globals = GetRenderGlobals();
    // The render globals are shared by the whole process, so a copy is kept and written back at
    // the end of the test.
    const RenderGlobals saved = globals;
    // The fog starts off with known distances, so that a refused change can be told from one that
    // was partly applied.
    globals.fogType = 0.0f, globals.fogNear = 5.0f, globals.fogFar = 50.0f, globals.fogDensity = 0.01f;
    Call fog(McGuffinBlockTable(), "ChangeFog");
    // Fills the seven cells in the block's order: red, green, blue, near, far, density, time. Only
    // red varies among the colours, so 1.5 for it is enough to test the colour range.
    const auto change = [&](float r, float nearDistance, float farDistance, float density, float time) {
        const float values[] = {r, 0.5f, 0.5f, nearDistance, farDistance, density, time};
        for (int i = 0; i < 7; ++i)
            fog.cells[i].SetFloat(values[i]);
        fog.Run(slot);
    };
    change(0.5f, 20.0f, 20.0f, 0.5f, 0.0f);   // near not below far
    change(1.5f, 1.0f, 20.0f, 0.5f, 0.0f);    // colour above 1
    change(0.5f, 1.0f, 20.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    change(0.5f, 1.0f, 20.0f, 0.5f, -1.0f);
    // Checked after four refusals, each with a single bad value among good ones. The block must
    // test everything before it writes anything, or one of these fields would have moved.
    EXPECT_EQ(globals.fogNear, 5.0f);
    EXPECT_EQ(globals.fogDensity, 0.01f);
    EXPECT_EQ(globals.fogType, 0.0f) << "a refused change leaves the fog off";
    change(0.5f, 2.0f, 30.0f, 0.4f, 0.05f);
    EXPECT_EQ(globals.fogType, 1.0f) << "exponential";
    EXPECT_EQ(globals.fogNear, 2.0f);
    EXPECT_EQ(globals.fogFar, 30.0f);
    EXPECT_FLOAT_EQ(globals.fogDensity, 0.4f) << "0.05 s is at once";
    EXPECT_FALSE(display.IsFogTransitionActive());
    // Nothing advances the display in this test, so the density still reads 0.4 right after the
    // call; the change is only pending.
    change(0.5f, 2.0f, 30.0f, 0.8f, 2.0f);
    EXPECT_TRUE(display.IsFogTransitionActive()) << "a longer change moves over its time";
    EXPECT_FLOAT_EQ(globals.fogDensity, 0.4f);
    globals = saved;
    gpDisplayManager = nullptr;
}

struct TweakTestCore : RendererCore {};
// The lookup given to the renderer captures nothing, so it reaches the test's core through this
// global.
TweakTestCore* gTweakTestCore = nullptr;

TEST_F(McGuffinGameTest, TweakStoresAValueInsideItsSettingsRangeAndIgnoresTheRest)
{
    TweakTestCore core;
    gTweakTestCore = &core;
    SetRendererCoreLookup([]() -> RendererCore* { return gTweakTestCore; });
    // Finds the storage behind an environment parameter by its name. It gives null for an unknown
    // name or a parameter without a slot, which the assertions below catch before any pointer is
    // used.
    const auto live = [](const char* name) -> float* {
        for (const MorvekLua::EnvironmentParameter& p : fx::EnvironmentParameters())
            if (std::strcmp(p.name, name) == 0)
                return p.slot ? p.slot(0) : nullptr;
        return nullptr;
    };
    // The block's setting "Exposure" and the parameter "HdrExposure" are two names for one value;
    // the test writes by the first and reads by the second.
    float* exposure = live("HdrExposure");
    float* lag = live("HdrAutoExposureLag");
    ASSERT_NE(exposure, nullptr);
    ASSERT_NE(lag, nullptr);
    Call tweak(McGuffinBlockTable(), "Tweak");
    const auto set = [&](const char* name, float amount) {
        tweak.cells[0].SetString(name);
        tweak.cells[1].SetFloat(amount);
        tweak.Run(slot);
    };
    *exposure = -3.0f;
    set("Exposure", 150.0f);
    // The value set by hand, -3, is inside the range, so it would only change if the 150 were
    // stored or clamped.
    EXPECT_EQ(*exposure, -3.0f) << "outside -100 to 100";
    set("Exposure", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(*exposure, -3.0f);
    set("ExposureLag", 0.5f);
    EXPECT_EQ(*lag, 0.5f);
    set("exposurelag", 0.25f);
    EXPECT_EQ(*lag, 0.5f) << "names match exactly";

    // The scripts' "Exposure" tweak and the block write the same live value:
    // whichever wrote last is what the frame and both readers see.
    MorvekLua::Shutdown();
    // The tweak records are installed while Lua is shut down and before Init, and the scripts
    // below then reach them as tweaks.Exposure.
    InstallScriptTweaks();
    MorvekLua::Init();
    // Starts from -1, which none of the checks expect, so a failed evaluation cannot pass for a
    // correct reading.
    const auto scriptExposure = [] {
        float value = -1.0f;
        EXPECT_TRUE(MorvekLua::EvalCmd("return tweaks.Exposure:Get()", &value));
        return value;
    };
    MorvekLua::RunScript("tweaks.Exposure:Set(5)", "tweak");
    EXPECT_EQ(*exposure, 5.0f);
    set("Exposure", 7.0f);
    EXPECT_EQ(*exposure, 7.0f);
    EXPECT_EQ(scriptExposure(), 7.0f) << "the block wrote last";
    MorvekLua::RunScript("tweaks.Exposure:Set(-2)", "tweak");
    EXPECT_EQ(*exposure, -2.0f) << "the script wrote last";
    EXPECT_EQ(scriptExposure(), -2.0f);
    // Lua goes first, then the records, the lookup and the global, all before the local core they
    // lead to is destroyed.
    MorvekLua::Shutdown();
    MorvekLua::SetTweakRecords({});
    SetRendererCoreLookup(nullptr);
    gTweakTestCore = nullptr;
}

TEST_F(McGuffinGameTest, AttachedEffectsStartOnEachLocatorOfTheListThatExists)
{
    AttachmentManager attachments;
    AttacheeManager attachees;
    VfxManager effects;
    gpAttachmentManager = &attachments;
    gpAttacheeManager = &attachees;
    gpVfxManager = &effects;
    const RenID owner = Make("owner", "Kestrine");
    // The head is created but not attached, which makes it the negative case.
    const RenID left = Make("left_hand", "Kestrine"), right = Make("right_hand", "Kestrine"), head = Make("head", "Kestrine");
    AttachmentComp* comp = attachments.GetOrCreateComp(owner);
    ASSERT_NE(comp, nullptr);
    // The attach points are called lp and rp, unlike the Rens on them, so the block's list can
    // only match by the name of the attached Ren.
    ASSERT_TRUE(comp->AttachToPoint(comp->CreateAttachPoint(NameCrc("lp"), 0, nullptr, true), left));
    ASSERT_TRUE(comp->AttachToPoint(comp->CreateAttachPoint(NameCrc("rp"), 0, nullptr, true), right));
    ASSERT_EQ(comp->FindAttachedRenByName(NameCrc("right_hand")), right);
    slot.me = owner;
    Call start(McGuffinBlockTable(), "StartAttachedVfx");
    start.cells[0].SetAsset(0xEFF);
    // Locators are separated by colons. The middle one does not exist and must be skipped without
    // ending the walk, or the right hand would get no effect.
    start.cells[1].SetString("left_hand:no_such_locator:right_hand");
    start.Run(slot);
    // True only if the Ren has an effect component and that component wants this effect; a Ren
    // without a component counts as not wanted.
    const auto wanted = [&](RenID ren) {
        const VfxComp* c = FindVfxComp(ren);
        return c && c->IsHookWanted(0xEFF);
    };
    EXPECT_TRUE(wanted(left));
    EXPECT_TRUE(wanted(right));
    EXPECT_FALSE(wanted(head)) << "not attached";
    Call stop(McGuffinBlockTable(), "StopAttachedVfx");
    stop.cells[0].SetAsset(0xEFF);
    // Naming one locator must stop the effect there and leave the left hand running.
    stop.cells[1].SetString("right_hand");
    stop.Run(slot);
    EXPECT_TRUE(wanted(left));
    EXPECT_FALSE(wanted(right));
    slot.me = 0;  // a world script has no locators
    start.Run(slot);
    // The components go while the managers and their globals are still in place.
    effects.DestroyAllComps();
    gpVfxManager = nullptr;
    gpAttachmentManager = nullptr;
    gpAttacheeManager = nullptr;
}

// Degrees become radians: a yaw of 90 turns the Ren's forward axis a quarter
// turn about y; without a Ren of its own the block does nothing.
TEST_F(McGuffinGameTest, OrientRenTurnsItsOwnRenByDegrees)
{
    const RenID me = Make("turner", "Kestrine");
    slot.me = me;
    Call orient(McGuffinBlockTable(), "OrientRen");
    orient.cells[0].SetFloat(90.0f);
    orient.cells[1].SetFloat(0.0f);
    orient.cells[2].SetFloat(0.0f);
    orient.Run(slot);
    // Row 2 of the matrix is the Ren's forward axis. After 90 degrees its z part is cos 90 = 0 and
    // its x part is sin 90 = 1 in size. The check takes the absolute value, so it does not fix the
    // direction of the turn.
    const float* forward = RenGetRecord(me)->location->matrix.m[2];
    EXPECT_NEAR(std::fabs(forward[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(forward[1], 0.0f, 1e-5f);
    EXPECT_NEAR(forward[2], 0.0f, 1e-5f);
    slot.me = 0;
}

TEST_F(McGuffinGameTest, BoneBlurBlocksStartStopAndShapeTheRensTrail)
{
    const RenID me = Make("blurred", "Kestrine");
    // The component is made by hand, because the blocks act only on a Ren that already has one.
    BoneBlurComp* blur = BoneBlurComp::GetOrCreate(BoneBlurComp::GetList(), me);
    // Two histories, so that a length written only to the first would be noticed.
    blur->histories.resize(2);
    Call start(McGuffinBlockTable(), "BoneBlurStart"), stop(McGuffinBlockTable(), "BoneBlurStop");
    Call length(McGuffinBlockTable(), "BoneBlurSetLength"), alpha(McGuffinBlockTable(), "BoneBlurSetAlpha");
    start.cells[0].SetRen(me);
    start.Run(slot);
    EXPECT_TRUE(blur->active);
    stop.cells[0].SetRen(me);
    stop.Run(slot);
    EXPECT_TRUE(blur->stopRequested);
    const struct {
        int32_t given, kept;
    } lengths[] = {{100, 30}, {-5, 0}, {12, 12}};
    // Lengths are kept between 0 and 30: 100 becomes 30, -5 becomes 0 and 12 stays.
    for (const auto& l : lengths) {
        length.cells[0].SetRen(me);
        length.cells[1].SetInt(l.given);
        length.Run(slot);
        EXPECT_EQ(blur->histories[0].maxLength, l.kept) << l.given;
        EXPECT_EQ(blur->histories[1].maxLength, l.kept) << l.given;
    }
    const struct {
        float given;
        uint32_t colour;
    } alphas[] = {{0.5f, 0x80FFFFFFu}, {2.0f, 0xFFFFFFFFu}, {-1.0f, 0x00FFFFFFu}};
    // Alpha is clamped to 0 to 1 and goes into the top byte, while the other three bytes stay FF.
    // For 0.5 that is 127.5, rounded up to 128, or 0x80.
    for (const auto& c : alphas) {
        alpha.cells[0].SetRen(me);
        alpha.cells[1].SetFloat(c.given);
        alpha.Run(slot);
        EXPECT_EQ(blur->colour, c.colour) << c.given;
    }
    // A Ren without a trail is left alone.
    start.cells[0].SetRen(Make("plain", "Kestrine"));
    start.Run(slot);
    BoneBlurComp::DestroyAll();
}

// Every function, each argument of its type set to awkward values in turn:
// nothing crashes (the sanitizer builds check the memory).
TEST_F(McGuffinGameTest, EveryFunctionTakesAwkwardArgumentsWithoutHarm)
{
    // Only the fixture's managers are set up here, so blocks that need another one also meet a
    // missing manager.
    const RenID someone = Make("someone", "Kestrine");
    // Picks the value by the lower-cased letter, so both cases of a parameter letter are treated
    // alike.
    const auto fill = [&](McGuffinValue& cell, char type, int variant) {
        switch (std::tolower(static_cast<unsigned char>(type))) {
        case 'f': {
            const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                                    std::numeric_limits<float>::infinity(), -5.0f};
            cell.SetFloat(values[variant % 5]);
            break;
        }
        case 'i': case 'u': {
            const int32_t values[] = {INT32_MIN, INT32_MAX, -1, 0, 100};
            cell.SetInt(values[variant % 5]);
            break;
        }
        case 'r': {
            // Odd variants pass a name instead of an id, so this list is read only for even ones.
            // The id that no test created is reached at variant 6, which takes the variant 4 call
            // and its third parameter.
            const RenID values[] = {0, 0xFFFF1234u, someone, 0, someone};
            if (variant % 2)
                cell.SetString(variant % 4 == 1 ? "player" : "nobody");
            else
                cell.SetRen(values[variant % 5]);
            break;
        }
        case 'b': cell.SetBool(variant % 2 != 0); break;
        case 'a': cell.SetAsset(variant % 2 ? 0xDEADBEEFu : 0); break;
        case 'd': cell.SetDynamicString(variant % 2 ? "x" : ""); break;
        // Takes the letters s and e: a string holding both kinds of quote and a backslash, for
        // code that builds commands or paths from it.
        default: cell.SetString(variant % 2 ? "no'such\"name\\" : ""); break;
        }
    };
    for (auto table : {McGuffinBlockTable(), McGuffinEndBlockTable(), McGuffinQueryTable()})
        for (const McGuffinBlockEntry& e : table)
            for (int variant = 0; variant < 5; ++variant) {
                Call call(table, e.name);
                // Adding the parameter's index shifts neighbours apart, so one call mixes
                // different kinds of value. Over the five variants each float or integer parameter
                // still meets all five of its values.
                for (size_t i = 0; i < call.cells.size(); ++i)
                    fill(call.cells[i], e.params[i], variant + int(i));
                // A new slot for each call, so that hold or other state left by one function
                // cannot change what the next one does. The owner alternates between a real Ren
                // and none.
                McGuffinScriptSlot scratch;
                scratch.me = variant % 2 ? someone : 0;
                scratch.temporary = true;
                call.Run(scratch);
            }
    // There is nothing to compare: the test passes by getting here.
    SUCCEED();
}

} // namespace
