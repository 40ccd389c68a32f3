// Spline, visual-script and prefab markers placed through the marker
// dispatch from marker sets and prefabs written by the world writer.
#include "engine/world/MarkerCreators.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/McGuffinMarkers.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/TrailEffect.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/SpawnerSchema.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
using WorldWriter::Marker;
using VintraMath::Quat;
using VintraMath::Vec4;

// A visual-script system that records what it is asked to start and register.
struct RecordingScripts : Morvek::McGuffinSystem {
    // Starts and owner registrations share one log, so a comparison of the whole vector also
    // checks the order between the two kinds of call.
    std::vector<std::string> calls;
    int StartScript(Morvek::RenID owner, uint32_t folder, const Morvek::McGuffinRef& ref) override
    {
        // The number of live entities is read at the moment of the call, which is how a test can
        // tell that a script started before the entities were made. A wrong folder shows as a
        // missing suffix.
        calls.push_back("start owner " + std::to_string(owner) + " entities " + std::to_string(Morvek::RenLiveCount()) +
                        " kind " + std::to_string(ref.kind) + (folder == NameCrc("r/main") ? " in r/main" : ""));
        // The base is not called, so no script runs; only the request is kept.
        return -1;
    }
    void RegisterOwnerScript(uint32_t folder, uint32_t name, uint32_t markerFolder, const Morvek::McGuffinRef& ref) override
    {
        // A CRC can't be turned back into its text, so the name is compared with the two the tests
        // use and becomes a question mark otherwise. The folder suffix needs both folders to be
        // equal and to be r/main.
        calls.push_back(std::string("owner ") + (name == NameCrc("door") ? "door" : name == NameCrc("gate") ? "gate" : "?") +
                        (folder == NameCrc("r/main") && markerFolder == folder ? " in r/main" : "") + " kind " +
                        std::to_string(ref.kind));
        // Unlike a start, a registration does go on to the base system after it is logged.
        McGuffinSystem::RegisterOwnerScript(folder, name, markerFolder, ref);
    }
};

class PlacedMarkerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Morvek::gpSplineManager = &splines;
        Morvek::gpMcGuffinSystem = &scripts;
        // Load hands the markers to the dispatch, which needs the creators by then, so they are
        // installed as part of the set-up and after the managers.
        Morvek::InstallMarkerCreators();
    }
    void TearDown() override
    {
        Morvek::gpSplineManager = nullptr;
        Morvek::gpMcGuffinSystem = nullptr;
        // Trails sit in a manager that outlives the fixture. Without this, the next test would
        // find these heads in front of its own.
        TrailEffectManager::DestroyAll();
        WorldFixture::TearDown();
        // The inline definitions go last, once the base tear-down is through, so nothing it takes
        // down can outlive a definition it refers to.
        scripts.ClearInlineDefs();
    }
    void Load(const WW::MarkerSet& set, std::vector<std::pair<std::string, std::string>> files = {})
    {
        LoadMainSet(set, std::move(files));
    }
    // The smallest marker that gives an entity, for use where a test needs just a name and a
    // place. In a loaded set it is found under r/main, the region's name followed by the set's.
    static Marker Xform(const char* name, WW::Vec3 position = {})
    {
        Marker m;
        m.type = "DT_XFORM", m.name = name, m.position = position;
        return m;
    }
    static std::string PrefabXml(const std::vector<Marker>& markers) { return WW::PrefabXml(markers); }
    // The orientation is in degrees, as the prefab test shows with 90 for a quarter turn.
    static Marker PrefabMarker(const char* name, const char* prefab, WW::Vec3 position = {}, WW::Vec3 orientation = {})
    {
        Marker m;
        m.type = "DT_PREFAB_MARKER", m.name = name, m.position = position, m.orientation = orientation;
        m.fields = {{"mkeyPrefab", prefab}};
        return m;
    }

    Morvek::SplineManager splines;
    RecordingScripts scripts;
};

TEST_F(PlacedMarkerTest, ControlPointsGoFirstLastThenTheRest)
{
    Marker spline;
    spline.type = "DT_SPLINE", spline.name = "path";
    std::string points;
    // Each point has x equal to its time, so the path is a straight line on which the position at
    // time t is simply t.
    for (int t = 0; t < 4; ++t)
        points += "<E><controlPoint>" + std::to_string(t) + " 0 0</controlPoint><time>" + std::to_string(t) + "</time></E>";
    // The third member is true for values that are XML elements themselves; plain values leave it
    // out.
    spline.fields = {{"mpControlPoints", points, true}};
    // A copy, so only the name and the points differ from the spline above.
    Marker single = spline;
    single.name = "dot";
    single.fields = {{"mpControlPoints", "<E><controlPoint>5 0 0</controlPoint><time>2</time></E>", true}};
    WW::MarkerSet set;
    set.markers = {spline, single};
    Load(set);
    const Morvek::SplineComp* comp = splines.FindComp(Find("r/main/path")->renID);
    ASSERT_NE(comp, nullptr);
    std::vector<float> times;
    for (const auto& p : comp->controlPoints)
        times.push_back(p.time);
    // The times identify the points. Written as 0, 1, 2, 3, they are stored as first, last and
    // then the rest: 0, 3, 1, 2. Code that wants the points in path order can't simply walk this
    // vector.
    EXPECT_EQ(times, (std::vector<float>{0, 3, 1, 2}));
    // The knots make the path: it runs through every control point over their times.
    Morvek::SplineComp* path = splines.FindComp(Find("r/main/path")->renID);
    // The range runs from the earliest time to the latest. The last entry of the vector has time
    // 2, so a range taken from its two ends would stop too early.
    EXPECT_EQ(path->mTMin, 0.0f);
    EXPECT_EQ(path->mTMax, 3.0f);
    for (int t = 0; t < 4; ++t) {
        const VintraMath::Vec4 at = path->EvaluatePosition(float(t));
        EXPECT_NEAR(at.x, float(t), 1e-5f);
        EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    }
    const Morvek::SplineComp* dot = splines.FindComp(Find("r/main/dot")->renID);
    ASSERT_NE(dot, nullptr);
    // With a single point the first and the last are the same, and it is stored for both, so a
    // list of one gives two entries with equal times.
    ASSERT_EQ(dot->controlPoints.size(), 2u);
    EXPECT_EQ(dot->controlPoints[0].time, dot->controlPoints[1].time);
}

TEST_F(PlacedMarkerTest, AScriptWithoutOwnersStartsBeforeTheListsEntitiesAndOwnersRegisterOnce)
{
    Marker world;
    world.type = "DT_MCGUFFIN_MARKER", world.name = "intro";
    world.fields = {{"mMcGuffinDef", "<mName>intro</mName><mStart>begin</mStart>", true}};
    Marker owned;
    owned.type = "DT_MCGUFFIN_MARKER", owned.name = "doors";
    // A definition with owners is registered for each name in its list and not started. This list
    // is in a marker that stands before the gate, one of the entities it names.
    owned.fields = {{"mMcGuffinDef", "<mOwnerList><E>door</E><E>gate</E></mOwnerList>", true}};
    WW::MarkerSet set;
    // The door comes before the ownerless script on purpose. The log still has to show zero
    // entities at the start, so the script can't simply be started when the walk through the list
    // reaches it.
    set.markers = {Xform("door"), world, owned, Xform("gate")};
    Load(set);
    // The whole log is compared: one start, then one registration for each owner. A registration
    // repeated for the same owner would appear as an extra entry and fail the test.
    EXPECT_EQ(scripts.calls, (std::vector<std::string>{"start owner 0 entities 0 kind 1 in r/main", "owner door in r/main kind 1",
                                                       "owner gate in r/main kind 1"}));
    // The inline definition: one cached copy however often it is bound.
    const Morvek::McGuffinRef ref{Key("Plenk/Levels/room/main.markerset.xml"), 1, 1};
    Morvek::AssetRef first, second;
    const McGuffinDef* a = Morvek::AssetRef::Bind(first, ref, nullptr);
    const McGuffinDef* b = Morvek::AssetRef::Bind(second, ref, nullptr);
    ASSERT_NE(a, nullptr);
    // Both bindings must give the same address, not just equal contents.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->mName, "intro");
    // The definition is not put into the holder, which is why releasing the holder has nothing to
    // let go.
    EXPECT_EQ(first.item, nullptr);
    Morvek::AssetRef::Release(first);  // an empty holder: nothing
    Morvek::AssetRef::Release(second);
    // The same asset key with no matching definition in it: Bind gives null, and the caller has to
    // check for that.
    const McGuffinDef* none = Morvek::AssetRef::Bind(first, Morvek::McGuffinRef{ref.key, 7, 0}, nullptr);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PlacedMarkerTest, PrefabsThatHoldEachOtherStopAtTheInnerRepetition)
{
    const std::string a = "Plenk/Prefabs/a.prefab.xml", b = "Plenk/Prefabs/b.prefab.xml";
    WW::MarkerSet set;
    // The first prefab holds the second, which holds the first again. Expanding each one without a
    // check would never end. The expected tree is pa with a_piece and pb, then pb with b_piece and
    // inner, where inner exists but stays empty.
    set.markers = {PrefabMarker("pa", a.c_str(), {5, 0, 0}, {0, 90, 0})};
    Load(set, {{a, PrefabXml({Xform("a_piece", {1, 0, 0}), PrefabMarker("pb", b.c_str())})},
               {b, PrefabXml({Xform("b_piece"), PrefabMarker("inner", a.c_str())})}});
    const Morvek::Ren* instance = Find("r/main/pa");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Morvek::RenRecordGetPosition(instance)->x, 5.0f);
    // The instance keeps the key of its prefab as an attribute, so it can be told later which
    // prefab it came from.
    EXPECT_EQ(uint32_t(Morvek::RenAttribGetAssetKey(instance->renID, NameCrc("mPrefabKey"))), Key(a));
    const Morvek::Ren* piece = Find("r/main/pa/a_piece");
    ASSERT_NE(piece, nullptr);
    // A piece of a prefab isn't attached to its instance. The tie between them is the owner link
    // that is checked for inner below.
    EXPECT_EQ(Morvek::gpAttachmentManager->GetParent(piece->renID), Morvek::kNoRen);
    // Turned a quarter about Y around the instance: the piece's offset no longer lies along X.
    EXPECT_NEAR(Morvek::RenRecordGetPosition(piece)->x, 5.0f, 1e-4f);
    // The offset (1, 0, 0) turned by 90 degrees about Y lies along Z, so the piece is at (5, 0, 1)
    // or (5, 0, -1). The absolute value leaves the direction of the turn open.
    EXPECT_NEAR(std::fabs(Morvek::RenRecordGetPosition(piece)->z), 1.0f, 1e-4f);
    EXPECT_NE(Find("r/main/pa/pb/b_piece"), nullptr);
    const Morvek::Ren* inner = Find("r/main/pa/pb/inner");
    ASSERT_NE(inner, nullptr);
    // The repeated prefab still gets its instance entity, owned by the instance around it; only
    // its contents are left out.
    EXPECT_EQ(inner->owner, Find("r/main/pa/pb")->renID);
    // (Find of an unknown folder would search every folder.)
    EXPECT_EQ(Morvek::RenFindByNameAndPath(NameCrc("a_piece"), NameCrc("r/main/pa/pb/inner")), nullptr);
    // The counterpart of the check before it: the name does exist one level up, so the null above
    // comes from the repetition and not from a misspelt name.
    EXPECT_NE(Morvek::RenFindByNameAndPath(NameCrc("a_piece"), NameCrc("r/main/pa")), nullptr);
}

TEST_F(PlacedMarkerTest, AMotionTrailGoesOnItsParentWithTheListsTrailsAndTheMarkersLength)
{
    // A duration of 0.5 at a resolution of 8 gives 4 segments, the count expected wherever no
    // length override applies. The list holds the same trail twice, so differences between the two
    // come from their place in the list.
    const std::string trail = "<E><mDuration>0.5</mDuration><mResolution>8</mResolution></E>";
    const std::string list = "<?xml version=\"1.0\"?>\n<trailList><mTrailList>" + trail + trail + "</mTrailList></trailList>\n";
    const auto motionTrail = [](const char* name, const char* length, const char* startOn, const char* alwaysOn) {
        Marker m;
        // The Y scale of 2 is what the test later finds as the distance between the trail's base
        // and its tip.
        m.type = "DT_MOTIONTRAIL", m.name = name, m.position = {0, 0.5f, 0}, m.scale = {1, 2, 1};
        m.fields = {{"mTrailKey", "Plenk/Trails/blade.trail.xml"},
                    {"mTrailLengthOverride", length},
                    {"mTrailStartState", startOn},
                    {"mbTrailCollisionCheck", "1"},
                    {"mbTrailAlwaysOn", alwaysOn}};
        return m;
    };
    Marker blade = Xform("blade", {3, 0, 0});
    // Nesting makes blade the parent of both markers, and the trails have that entity as their
    // owner. The two differ in length override, start state and the always-on field, each of which
    // is checked below.
    blade.nested = {motionTrail("swish", "2", "0", "0"), motionTrail("glow", "0", "0", "1")};
    WW::MarkerSet set;
    set.markers = {blade, motionTrail("loose", "2", "1", "0")};   // no parent: no trail
    Load(set, {{"Plenk/Trails/blade.trail.xml", list}});

    const Morvek::Ren* owner = Find("r/main/blade");
    ASSERT_NE(owner, nullptr);
    const std::vector<TrailEffect*>& heads = TrailEffectManager::Instance().Heads();
    // Two markers with two trails each give two heads, not four: the second trail of a list hangs
    // on the first through its next pointer.
    ASSERT_EQ(heads.size(), 2u);
    const TrailEffect* swish = heads[0];
    EXPECT_EQ(swish->owner, owner->renID);
    EXPECT_EQ(swish->nameCrc, NameCrc("swish"));
    EXPECT_EQ(swish->trailListKey, Key("Plenk/Trails/blade.trail.xml"));
    ASSERT_NE(swish->next, nullptr);   // the list's second trail, led by the first
    EXPECT_EQ(swish->next->leader, swish);
    // The override replaces the duration for the first trail only, so the trail it leads keeps the
    // list's 4 segments.
    EXPECT_EQ(swish->segmentCount, 16);   // 2 × the resolution 8
    EXPECT_EQ(swish->workingSegmentCount, 16);
    EXPECT_EQ(swish->next->segmentCount, 4);   // the list's own 0.5 × 8
    EXPECT_EQ(swish->flags, uint32_t(TrailEffect::kCollides | TrailEffect::kVisible));   // off; drawn by default
    EXPECT_NEAR(swish->segmentTip.y - swish->segmentBase.y, 2.0f, 1e-5f);   // along Y, by the marker's scale

    const TrailEffect* glow = heads[1];
    EXPECT_EQ(glow->nameCrc, NameCrc("glow"));
    EXPECT_EQ(glow->segmentCount, 4);   // no length override: the list's count
    // The start state is 0 here as well, yet the trail is active: the always-on field is enough,
    // and it comes with the flag for keeping samples, which the first trail doesn't have.
    EXPECT_EQ(glow->flags, uint32_t(TrailEffect::kActive | TrailEffect::kCollides | TrailEffect::kVisible |
                                    TrailEffect::kKeepsSamples));
}

// Spawn markers become spawners, each with its own copy of the marker.
class SpawnMarkerTest : public PlacedMarkerTest {
protected:
    void SetUp() override
    {
        // The base set-up installs the creators; both managers then have to be set before a test
        // calls Load, because the spawners and player starts end up in them.
        PlacedMarkerTest::SetUp();
        Morvek::gpSpawnerManager = &spawners;
        Morvek::gpPlayerManager = &players;
    }
    void TearDown() override
    {
        // The entities go first, while the spawner and player managers are still set, then the
        // remaining components, and only then are the pointers cleared.
        Morvek::RenDestroyAll(false);
        spawners.DestroyAllComps();
        Morvek::gpSpawnerManager = nullptr;
        Morvek::gpPlayerManager = nullptr;
        Morvek::gpMpEncounterMgr = nullptr;
        Morvek::gpMpGameMgr = nullptr;
        // Only one test starts Lua, but this runs after each of them, so it has to accept a Lua
        // that was never started.
        MorvekLua::Shutdown();
        PlacedMarkerTest::TearDown();
    }
    static Marker Spawn(const char* name, const char* type, WW::Vec3 position, const std::string& group = "0",
                        const std::string& ai = "")
    {
        Marker m;
        m.type = "DT_SPAWN", m.name = name, m.position = position;
        // Every marker gets an encounter definition of type Large, whatever its own type, since
        // the group id is written there. The AI part is added only when text is given, so the
        // other markers have no such field.
        m.fields = {{"mType", type},
                    {"mMPEncounterSpawnDef", "<mMPEncounterType>Large</mMPEncounterType><mSpawnGroupID>" + group +
                                                 "</mSpawnGroupID>", true}};
        if (!ai.empty())
            m.fields.push_back({"mAISpawnDef", ai, true});
        return m;
    }
    const Morvek::SpawnerComp* SpawnerOf(const char* path) const
    {
        const Morvek::Ren* ren = Find(path);
        // Null stands both for a missing entity and for an entity without a spawner. A test that
        // needs to tell them apart has to look for the entity itself.
        return ren ? spawners.FindComp(ren->renID) : nullptr;
    }
    static const Morvek::SpawnDef* CopyOf(const Morvek::SpawnerComp* spawner)
    {
        // The copy is held without its type, so the cast is right only for spawners made from a
        // spawn marker.
        return spawner ? static_cast<const Morvek::SpawnDef*>(spawner->spawnCopy) : nullptr;
    }

    Morvek::SpawnerManager spawners;
    Morvek::PlayerManager players;
};

TEST_F(SpawnMarkerTest, EachSpawnKindMakesItsSpawnerWithItsOwnCopyOfTheMarker)
{
    const std::string hero = "Plenk/Actors/hero.actor.xml";
    WW::MarkerSet set;
    // One marker of each kind in a single load, each at its own place along X. The last two are
    // expected to leave no entity behind.
    set.markers = {Spawn("wave", "AI", {1, 0, 0}, "0", "<mnWaves>2</mnWaves><mHiveName>north</mHiveName>"),
                   Spawn("start", "SinglePlayer", {2, 0, 0}, "4", "<mSpawnActorKey>" + hero + "</mSpawnActorKey>"),
                   Spawn("door", "Teleport", {3, 0, 0}),
                   Spawn("sparks", "Vfx", {4, 0, 0}),
                   Spawn("arena", "MP Encounter", {5, 0, 0}, "6")};
    Load(set, {{hero, "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Player</mActorType></Actor>\n"}});

    const Morvek::SpawnerComp* wave = SpawnerOf("r/main/wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->kind, Morvek::kSpawnerAI);
    const Morvek::SpawnDef* copy = CopyOf(wave);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->marker.mMarkerName, "wave");
    // The type's name in the XML has become its number in the schema, as the encounter type Large
    // becomes 2 further down.
    EXPECT_EQ(copy->mType, 3);
    EXPECT_EQ(copy->mAISpawnDef.mnWaves, 2);
    EXPECT_STREQ(copy->mAISpawnDef.mHiveName, "north");
    // What the marker leaves out takes the schema's defaults.
    EXPECT_EQ(copy->mAISpawnDef.mfRadius, 1.0f);
    EXPECT_EQ(copy->mAISpawnDef.mfTetherOuterRadius, 50.0f);
    EXPECT_EQ(copy->mAISpawnDef.mnMaxActiveCount, 1);
    EXPECT_EQ(copy->mAISpawnDef.mStartingMindState, 2);
    EXPECT_TRUE(copy->mAISpawnDef.mbSnapToGround);
    EXPECT_EQ(copy->mMPEncounterSpawnDef.mMPEncounterType, 2);

    const Morvek::SpawnerComp* start = SpawnerOf("r/main/start");
    ASSERT_NE(start, nullptr);
    // This marker names an actor, which makes the spawner one with its own actor. Its group of 4
    // comes from the encounter definition, although the spawn itself is for a single player.
    EXPECT_TRUE(start->ownActor);
    EXPECT_EQ(start->spawnGroup, 4);
    // The player manager gets the file name alone, without the folders of the actor's path.
    EXPECT_STREQ(players.mPlayerActorName, "hero.actor.xml");
    EXPECT_TRUE(players.mPlayerNameSet);
    // Comparing with a list of one also shows that neither the AI spawner nor the teleport point
    // was taken for a player start.
    EXPECT_EQ(players.SinglePlayerStarts(), std::vector<Morvek::RenID>{Find("r/main/start")->renID});

    const Morvek::SpawnerComp* door = SpawnerOf("r/main/door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(players.TeleportPoints(), std::vector<Morvek::RenID>{door->renID});

    EXPECT_EQ(Find("r/main/sparks"), nullptr);   // an effect spawn makes nothing
    EXPECT_EQ(Find("r/main/arena"), nullptr);    // an encounter spawn without a multiplayer game: nothing
}

TEST_F(SpawnMarkerTest, MultiplayerSpawnsReachTheMultiplayerScriptAndEncountersItsManager)
{
    Morvek::MpEncounterMgr encounters;
    Morvek::MpGameMgr game;
    // The globals have to be set before Load: the previous test shows that an encounter spawn
    // without a multiplayer game makes nothing.
    Morvek::gpMpEncounterMgr = &encounters;
    Morvek::gpMpGameMgr = &game;   // the game keeps the spawn points through it
    MorvekLua::Init();
    MorvekLua::RunScript("_Matrix = {}\n"   // the matrix type's metatable, as the math module gives it
                         "Mp = {}\n"
                         "function Mp.RegisterSpawnPoint(group, matrix) spawnCount = (spawnCount or 0) + 1; "
                         "spawnGroup = group; spawnMatrix = matrix end",
                         "mp test");
    WW::MarkerSet set;
    set.markers = {Spawn("red", "Multiplayer", {7, 1, -2}, "3"), Spawn("arena", "MP Encounter", {5, 0, 0}, "6")};
    Load(set);

    const Morvek::SpawnerComp* red = SpawnerOf("r/main/red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->spawnGroup, 3);
    EXPECT_TRUE(players.SinglePlayerStarts().empty());   // kept by the script, not the player manager
    int count = 0, group = 0;
    ASSERT_TRUE(MorvekLua::EvalCmd("return spawnCount", &count));
    ASSERT_TRUE(MorvekLua::EvalCmd("return spawnGroup", &group));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(group, 3);
    lua_State* L = MorvekLua::GetState();
    // This pushes the matrix on the Lua stack, where index -1 means the top. The pointer read from
    // it is used before the pop below, because once off the stack only the global still keeps the
    // value alive.
    lua_getglobal(L, "spawnMatrix");
    ASSERT_TRUE(MorvekLua::IsLuaMatrix(L, -1));
    const float* m = MorvekLua::ToMatrix(L, -1);
    // The matrix is a flat array of 16 floats in rows of four, so row 3 starts at 3 × 4 = 12 and
    // x, y and z are at 12, 13 and 14.
    EXPECT_EQ(m[12], 7.0f);   // the spawner's world position, row 3
    EXPECT_EQ(m[13], 1.0f);
    EXPECT_EQ(m[14], -2.0f);
    lua_pop(L, 1);

    ASSERT_EQ(encounters.Spawns(2).size(), 1u);   // "Large"
    // The group comes from the marker, 6, and the matrix carries the marker's x of 5 in row 3.
    EXPECT_EQ(encounters.Spawns(2)[0].groupId, 6);
    EXPECT_EQ(encounters.Spawns(2)[0].matrix.m[3][0], 5.0f);
    EXPECT_TRUE(encounters.Spawns(2)[0].enabled);
}

// After the load the player manager puts its teleport points in the order of
// their names, whatever the case.
TEST_F(SpawnMarkerTest, TeleportPointsAreSortedByNameIgnoringCase)
{
    WW::MarkerSet set;
    set.markers = {Spawn("Gamma", "Teleport", {1, 0, 0}), Spawn("alpha", "Teleport", {2, 0, 0}),
                   Spawn("Beta", "Teleport", {3, 0, 0})};
    Load(set);
    const auto id = [&](const char* path) { return Find(path)->renID; };
    // Before the sort the points stand in the order of the marker set, so the names are written
    // out of order to make the two states differ.
    ASSERT_EQ(players.TeleportPoints(), (std::vector<Morvek::RenID>{id("r/main/Gamma"), id("r/main/alpha"), id("r/main/Beta")}));
    // Without a single-player start the player spawns at the first teleport
    // point the world made, before the points are sorted.
    ASSERT_NE(players.FindPlayerStart(), nullptr);
    // Gamma is first in the set but last by name, so the answer can't come from a sorted list.
    EXPECT_EQ(players.FindPlayerStart()->renID, id("r/main/Gamma"));
    players.SortTeleportPoints();
    // A plain comparison of characters would put Beta and Gamma before alpha, since capitals come
    // first in ASCII.
    EXPECT_EQ(players.TeleportPoints(), (std::vector<Morvek::RenID>{id("r/main/alpha"), id("r/main/Beta"), id("r/main/Gamma")}));
}

} // namespace
