// AI spawners over actors of a test pack: waves that follow only when the
// last is gone, the live limit and the reuse pool, ring placement, generated
// names and the wave counts.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/ai/AIManager.h"
#include "game/components/SpawnerManager.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/SpawnerSchema.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"
#include "game/components/CampaignState.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/BuildModeSweeps.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/ScriptManager.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "game/player/PlayerManager.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "game/mcguffin/McGuffinLibrary.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Morvek::RenID;
const char* const kSoldier = "Plenk/Actors/chars/soldier.actor.xml";
const char* const kGuard = "Plenk/Actors/chars/guard.actor.xml";
// Its base name is longer than a generated spawn name holds.
const char* const kLongNamed =
    "Plenk/Actors/chars/an_actor_with_a_base_name_far_longer_than_any_generated_spawn_name_holds.actor.xml";
const char* const kEntrances = "Plenk/Abilities/entrances.abilityGroup.xml";
const char* const kFlyingBoss = "Plenk/Actors/chars/flying_boss.actor.xml";

class SpawnerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Morvek::RegisterAIAttribSchema();
        Morvek::RegisterCharacterAttribSchema();
        MorvekResetEngineTime();
        Morvek::gpAIManager = &ai;
        Morvek::gpSpawnerManager = &spawners;
        Morvek::gpGameManager = new Morvek::GameManager;
        Morvek::ResetGameCompHooks();
        Morvek::BindAIServices();
        Morvek::SetMaxActiveAISpawns(Morvek::kDefaultLiveLimit);
        // An AI (any AI type), 0.4 wide: ring slots 1.0 apart.
        static const std::string aiType = WorldTest::NameWithCrc("ai_type_", 0x4BCCFBD7);
        static const std::string mayFly = WorldTest::NameWithCrc("ai_may_fly_", 0x70696F72);
        // A second AI names a script of its own. Each has a health of 100.
        const auto actor = [](const std::string& script, const std::string& attribs) {
            return "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>AI</mActorType>" + script +
                   "<mCapsuleRadius>0.4</mCapsuleRadius><mAttribs><ATTRIB_GROUP_ACTOR_AI>" + attribs +
                   "</ATTRIB_GROUP_ACTOR_AI><ATTRIB_GROUP_ACTOR_CHARACTER><Health>100</Health>"
                   "</ATTRIB_GROUP_ACTOR_CHARACTER></mAttribs></Actor>\n";
        };
        const auto ability = [](const char* name) { return std::string("<Ability ver=\"1\"><strName>") + name + "</strName></Ability>"; };
        OpenRoom({{kSoldier, actor("", "<" + aiType + ">1</" + aiType + ">")},
                  {kGuard, actor("<mScript>guard_brain</mScript>", "<" + aiType + ">1</" + aiType + ">")},
                  // A boss (AI type 13) that may fly, both attributes known by CRC alone.
                  {kFlyingBoss, actor("", "<" + aiType + ">13</" + aiType + "><" + mayFly + ">1</" + mayFly +
                                              "><ai_wander_min_update>2.5</ai_wander_min_update>")},
                  {kLongNamed, actor("", "<" + aiType + ">1</" + aiType + ">")},
                  {"Shared/Scripts/guard_brain.lua", "-- the guard's own"},
                  {"Shared/Scripts/wave_brain.lua", "-- the wave's"},
                  {kEntrances, "<?xml version=\"1.0\"?>\n<AbilityGroup><mAbilities>" + ability("Drop") + ability("Swoop") +
                                   "</mAbilities></AbilityGroup>\n"}});
    }
    void TearDown() override
    {
        spawners.DestroyAllComps();
        Morvek::RenDestroyAll(false);
        ai.DestroyAll();
        delete Morvek::gpGameManager;
        Morvek::gpGameManager = nullptr;
        Morvek::ResetGameCompHooks();
        Morvek::ResetQuorvaneServices();
        Morvek::gpAIManager = nullptr;
        Morvek::gpSpawnerManager = nullptr;
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }
    // An AI spawner at the origin: waves, then per-wave, alive and per-batch limits.
    Morvek::AISpawnerComp* Spawner(int waves, int perWave, int alive, int perBatch, const char* name = "spawner",
                                   const char* actorFile = kSoldier)
    {
        Morvek::Ren* ren = Morvek::RenCreateInPath(name, "r");
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        Morvek::RenRecordSetPosition(ren, VintraMath::Vec4(0, 0, 0, 1));
        auto* def = static_cast<Morvek::SpawnDef*>(Def::DefinitionNewBlock(Def::DefTypeFromName("DT_SPAWN"), false));
        Morvek::AISpawner& a = def->mAISpawnDef;
        a.mnWaves = waves, a.mnMaxSpawnCount = perWave, a.mnMaxActiveCount = alive, a.mnInstances = perBatch;
        a.mSpawnActorKey = Key(actorFile);
        a.mbEnabled = 1;
        a.mfFrequency = 0.0f;
        a.mbHiveNameIsWaveName = 0;
        auto* spawner = static_cast<Morvek::AISpawnerComp*>(spawners.CreateAISpawner(ren->renID, def));
        spawner->Reset();
        return spawner;
    }
    std::vector<RenID> SpawnedBy(const Morvek::AISpawnerComp* spawner)
    {
        std::vector<RenID> out;
        Morvek::SortedCompPtrIterator<Morvek::AIComp> it;
        for (Morvek::AIComp* c = ai.GetFirstAIComp(it); c; c = ai.GetNextAIComp(it))
            if (c->spawner == spawner->renID)
                out.push_back(c->renID);
        return out;
    }
    void KillAll(const Morvek::AISpawnerComp* spawner)
    {
        for (RenID r : SpawnedBy(spawner)) {
            Morvek::GameComp* game = Morvek::gpGameManager->GetOrCreateGameComp(r);
            game->SetMaxHealth(1.0f);
            game->SetHealth(1.0f);
            game->Kill(0);
        }
    }

    Morvek::AIManager ai;
    Morvek::SpawnerManager spawners;
};

TEST_F(SpawnerTest, TheDebugTextNamesTheTypeTheSectorAndAnAISpawnersSettings)
{
    Morvek::AISpawnerComp* spawner = Spawner(0, 1, 1, 1);
    const_cast<Morvek::AISpawner*>(spawner->AIDefinition())->mbSnapToGround = 1;
    EXPECT_EQ(spawner->DebugDescribe(), std::string("Spawner [NULL], Type [AI], Sector [NULL]\nmSpawnActorKey [") + kSoldier +
                                            "], mbSnapToGround [True], mScript [NULL], mbManuallyTriggered [False]");
    // A teleport point without a marker copy: its kind stands for the type.
    Morvek::Ren* door = Morvek::RenCreateInPath("door", "r");
    EXPECT_EQ(spawners.CreateTeleportSpawner(door->renID, nullptr)->DebugDescribe(),
              "Spawner [NULL], Type [Teleport], Sector [NULL]");
}

TEST_F(SpawnerTest, EachWaveFollowsOnlyOnceThePreviousIsGone)
{
    // (further waves, waves seen)
    for (const auto& [waves, expected] : {std::pair{0, 1}, std::pair{2, 3}}) {
        Morvek::AISpawnerComp* spawner = Spawner(waves, 2, 2, 2, waves == 0 ? "once" : "thrice");
        int seen = 0;
        for (int round = 0; round < 5; ++round) {
            spawners.ThinkAll();
            const size_t alive = SpawnedBy(spawner).size();
            if (alive == 0)
                break;
            EXPECT_EQ(alive, 2u);
            ++seen;
            spawners.ThinkAll();   // full: nothing until they are gone
            EXPECT_EQ(SpawnedBy(spawner).size(), 2u);
            KillAll(spawner);   // the dead leave their spawner
        }
        EXPECT_EQ(seen, expected) << "further waves " << waves;
        spawner->enabled = false;
    }
}

// At most one spawner spawns in a frame, the first in list order; a
// manually triggered spawner spawns one batch and then reads as disabled.
TEST_F(SpawnerTest, OneSpawnerSpawnsAFrameAndAManualOneSpawnsOnce)
{
    Morvek::AISpawnerComp* first = Spawner(0, 3, 3, 1, "first");
    Morvek::AISpawnerComp* second = Spawner(0, 3, 3, 1, "second");
    Morvek::AISpawnerComp* early = first->renID < second->renID ? first : second;
    Morvek::AISpawnerComp* late = early == first ? second : first;
    const_cast<Morvek::AISpawner*>(late->AIDefinition())->mbManuallyTriggered = 1;
    spawners.ThinkAll();
    EXPECT_EQ(SpawnedBy(early).size(), 1u);
    EXPECT_EQ(SpawnedBy(late).size(), 0u);
    early->SetEnabled(false);
    spawners.ThinkAll();
    spawners.ThinkAll();
    EXPECT_EQ(SpawnedBy(late).size(), 1u) << "one batch";
    EXPECT_FALSE(late->enabled);
}

// The visual scripts registered for a spawner start once for every AI it
// spawns, with that AI as their own Ren; SpawnWave names the wave of a
// spawner and enables it, and the 24 spawners left out read as no Ren.
TEST_F(SpawnerTest, ASpawnersVisualScriptStartsForEachAIItSpawnsAndSpawnWaveEnablesIt)
{
    Morvek::McGuffinSystem runtime;
    Morvek::gpMcGuffinSystem = &runtime;
    Morvek::InstallMcGuffinLibrary();
    Morvek::AISpawnerComp* spawner = Spawner(0, 2, 2, 2, "pit");
    spawner->SetEnabled(false);
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_MCGUFFIN");
    auto* def = static_cast<McGuffinDef*>(Def::DefinitionNewBlock(type, false));
    ASSERT_TRUE(Def::DefXMLReadDefinitionText(
        def, type, "E",
        "<E><mName>imp</mName><mStart>w</mStart><mNodeList><E><mNodeName>w</mNodeName><mNodeType>Event</mNodeType>"
        "<mTypeAttribs><ATTRIB_GROUP_MCGUFFIN_NODE_TYPE><mcguffin_node_type_event><mEvents><E><mEventType>Message"
        "</mEventType><mEventName>Never</mEventName></E></mEvents></mcguffin_node_type_event>"
        "</ATTRIB_GROUP_MCGUFFIN_NODE_TYPE></mTypeAttribs></E></mNodeList></E>",
        nullptr));
    runtime.CacheInlineDef(0x5E7, 0, def);
    const RenID pit = spawner->renID;
    runtime.RegisterSpawnerScript(Morvek::RenGetPath(pit), Morvek::RenGetNameCrc(pit), 0, Morvek::McGuffinRef{0x5E7, 1, 0});

    const Morvek::McGuffinBlockEntry* spawnWave = nullptr;
    for (const Morvek::McGuffinBlockEntry& e : Morvek::McGuffinBlockTable())
        if (std::strcmp(e.name, "SpawnWave") == 0)
            spawnWave = &e;
    ASSERT_NE(spawnWave, nullptr);
    std::vector<Morvek::McGuffinValue> cells(std::strlen(spawnWave->params));
    cells[0].SetString("first_wave");
    cells[1].SetRen(pit);
    for (size_t i = 2; i < cells.size(); ++i)
        cells[i].SetRen(0);
    Morvek::McGuffinScriptSlot slot;
    Morvek::McGuffinValue none;
    spawnWave->function(int(cells.size()), slot, cells.data(), none);
    EXPECT_TRUE(spawner->enabled);
    EXPECT_EQ(spawner->waveCrc, NameCrc("first_wave"));

    spawners.ThinkAll();
    const std::vector<RenID> spawned = SpawnedBy(spawner);
    ASSERT_EQ(spawned.size(), 2u);
    std::vector<RenID> owners;
    for (int i = 0; i < runtime.Count(); ++i)
        owners.push_back(runtime.Slot(i).me);
    std::sort(owners.begin(), owners.end());
    std::vector<RenID> expected = spawned;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(owners, expected);

    // Recycled and brought back by the spawner again and again, each AI
    // still runs one copy of the spawner's scripts.
    for (int round = 1; round <= 3; ++round) {
        for (const RenID r : SpawnedBy(spawner))
            ai.GetAIComp(r)->Recycle();
        spawners.MakePooledReusable();
        gEngineGameTime += 1.0f;
        spawners.ThinkAll();
        const std::vector<RenID> back = SpawnedBy(spawner);
        ASSERT_EQ(back.size(), 2u) << "round " << round;
        for (const RenID r : back) {
            int slots = 0;
            for (int i = 0; i < runtime.Count(); ++i)
                slots += !runtime.Slot(i).IsFree() && runtime.Slot(i).me == r;
            EXPECT_EQ(slots, 1) << "round " << round;
        }
    }
    runtime.Reset();
    Morvek::gpMcGuffinSystem = nullptr;
    Morvek::McGuffinSystem::InstallLibrary(Morvek::McGuffinLibrary{});
}

TEST_F(SpawnerTest, TheLiveLimitHoldsAndOnePooledAIMakesRoomForOne)
{
    Morvek::AISpawnerComp* spawner = Spawner(0, 30, 30, 30);
    spawners.ThinkAll();
    std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 20u);
    EXPECT_EQ(Morvek::SpawnLiveCount(), 20);
    spawners.ThinkAll();
    EXPECT_EQ(SpawnedBy(spawner).size(), 20u);

    gEngineGameTime = 5.0f;   // pooled Rens wait half a second, unless made reusable
    ai.GetAIComp(alive[0])->Recycle();
    EXPECT_EQ(Morvek::SpawnPoolCount(), 1);
    spawners.ThinkAll();
    EXPECT_EQ(Morvek::SpawnPoolCount(), 1);   // not yet: a new one came instead
    EXPECT_EQ(SpawnedBy(spawner).size(), 20u);
    const RenID newest = SpawnedBy(spawner).back();
    ai.GetAIComp(newest)->Recycle();
    EXPECT_TRUE(Morvek::RenGetRecord(alive[0])->flags & Morvek::kRenFlagPooled);
    spawners.MakePooledReusable();
    spawners.ThinkAll();
    const std::vector<RenID> now = SpawnedBy(spawner);
    EXPECT_EQ(now.size(), 20u);
    EXPECT_EQ(Morvek::SpawnPoolCount(), 1);   // the newest pooled came back
    EXPECT_FALSE(Morvek::RenGetRecord(newest)->flags & Morvek::kRenFlagPooled);
    EXPECT_TRUE(Morvek::RenGetRecord(alive[0])->flags & Morvek::kRenFlagPooled);
}

TEST_F(SpawnerTest, FiveAIsOfOneFrameStandOnTheFirstTwoRings)
{
    Morvek::AISpawnerComp* spawner = Spawner(0, 5, 5, 5);
    spawners.ThinkAll();
    const std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 5u);
    std::vector<VintraMath::Vec4> at;
    for (RenID r : alive)
        at.push_back(*Morvek::RenGetPosition(r));
    int centre = 0, ring = 0;
    for (const VintraMath::Vec4& p : at) {
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        centre += d < 1e-4f;
        ring += std::abs(d - 1.0f) < 1e-4f;
    }
    EXPECT_EQ(centre, 1);
    EXPECT_EQ(ring, 4);
}

TEST_F(SpawnerTest, TheEleventhReturnDestroysTheOldestPooledAI)
{
    Morvek::AISpawnerComp* spawner = Spawner(0, 11, 11, 11);
    spawners.ThinkAll();
    const std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 11u);
    for (RenID r : alive)
        ai.GetAIComp(r)->Recycle();
    EXPECT_EQ(Morvek::SpawnPoolCount(), Morvek::kSpawnPoolSize);
    EXPECT_FALSE(Morvek::RenIsValid(alive[0]));
    for (size_t i = 1; i < alive.size(); ++i)
        EXPECT_TRUE(Morvek::RenIsValid(alive[i]));
}

// "Spawn_<spawner>_<n>_<actor>": the spawner's own count, whatever other
// spawners make between its spawns (a spawner whose marker gives no name is
// known by its own name's CRC).
std::string GeneratedPrefix(const char* spawner, int count)
{
    char text[Morvek::kSpawnNameSize];
    std::snprintf(text, sizeof text, "Spawn_%08X_%d_", unsigned(NameCrc(spawner)), count);
    return text;
}

TEST_F(SpawnerTest, GeneratedNamesFollowTheirSpawnerAndItsCountNotOtherSpawns)
{
    Morvek::AISpawnerComp* west = Spawner(0, 2, 2, 1, "west");
    Morvek::AISpawnerComp* east = Spawner(0, 1, 1, 1, "east");
    west->SpawnNow();
    east->SpawnNow();   // between the west spawner's two
    west->SpawnNow();
    const auto names = [&](const Morvek::AISpawnerComp* spawner) {
        std::vector<uint32_t> out;
        for (RenID r : SpawnedBy(spawner))
            out.push_back(Morvek::RenGetNameCrc(r));
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<uint32_t> expected = {NameCrc((GeneratedPrefix("west", 0) + "soldier").c_str()),
                                      NameCrc((GeneratedPrefix("west", 1) + "soldier").c_str())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(west), expected);
    EXPECT_EQ(names(east), std::vector<uint32_t>{NameCrc((GeneratedPrefix("east", 0) + "soldier").c_str())});
}

// AIs of one name (a spawner that names its batch, two spawners of one name
// without a marker) keep that name, and each draws a stream of its own.
TEST_F(SpawnerTest, SpawnedAIsOfOneNameDrawStreamsOfTheirOwn)
{
    const auto draws = [&](RenID made) {
        const Morvek::AIComp* comp = ai.GetAIComp(made);
        EXPECT_NE(comp, nullptr);
        VintraMath::RandomStream copy(comp ? comp->draws.Seed() : 0);
        std::vector<float> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(copy.Float());
        return out;
    };
    char twin[] = "twin";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "a spawner that names its batch" : "two spawners of one name");
        std::vector<RenID> made;
        if (named) {
            Morvek::AISpawnerComp* spawner = Spawner(0, 2, 2, 2);
            // The name is the batch's only while it spawns, as a cinematic's is.
            auto* def = const_cast<Morvek::AISpawner*>(spawner->AIDefinition());
            ASSERT_NE(def, nullptr);
            char* const ownName = def->mSpawnedActorName;
            def->mSpawnedActorName = twin;
            spawner->SpawnNow();   // a batch of two
            def->mSpawnedActorName = ownName;
            made = SpawnedBy(spawner);
            ASSERT_EQ(made.size(), 2u);
        } else {
            for (int i = 0; i < 2; ++i)
                made.push_back(Spawner(0, 1, 1, 1, "same")->SpawnNow());
        }
        ASSERT_TRUE(Morvek::RenIsValid(made[0]) && Morvek::RenIsValid(made[1]));
        EXPECT_EQ(Morvek::RenGetNameCrc(made[0]), Morvek::RenGetNameCrc(made[1])) << "the name stays as scripts know it";
        if (named) {
            EXPECT_EQ(Morvek::RenGetNameCrc(made[0]), NameCrc("twin"));
        }
        const std::vector<float> first = draws(made[0]);
        const std::vector<float> second = draws(made[1]);
        int equal = 0;
        for (size_t i = 0; i < first.size(); ++i)
            equal += first[i] == second[i];
        EXPECT_EQ(equal, 0) << "no draw in lock-step";
        spawners.DestroyAllComps();
        Morvek::RenDestroyAll(false);
        ai.DestroyAll();
    }
}

TEST_F(SpawnerTest, AGeneratedNameTooLongForItsBufferLosesTheEndOfTheActorName)
{
    const std::string base = "an_actor_with_a_base_name_far_longer_than_any_generated_spawn_name_holds";
    Morvek::AISpawnerComp* spawner = Spawner(0, 1, 1, 1, "spawner", kLongNamed);
    for (const int count : {0, 7, 123456}) {
        spawner->spawnedCount = count;
        char out[Morvek::kSpawnNameSize + 8];
        std::memset(out, '#', sizeof out);
        spawner->MakeSpawnName(out);
        const std::string prefix = GeneratedPrefix("spawner", count);
        EXPECT_EQ(std::string(out), prefix + base.substr(0, Morvek::kSpawnNameSize - 1 - prefix.size())) << count;
        EXPECT_EQ(out[Morvek::kSpawnNameSize], '#') << count;   // nothing past the name's bytes
    }
    // The spawned AI carries the cut name.
    spawner->spawnedCount = 0;
    spawners.ThinkAll();
    const std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 1u);
    const std::string prefix = GeneratedPrefix("spawner", 0);
    EXPECT_EQ(Morvek::RenGetNameCrc(alive[0]), NameCrc((prefix + base.substr(0, Morvek::kSpawnNameSize - 1 - prefix.size())).c_str()));
}

TEST_F(SpawnerTest, AWaveQueryNeverMakesAWaveAndCountsFollowSpawnsAndDeaths)
{
    Morvek::SpawnerManager::WaveInfo info;
    EXPECT_EQ(spawners.WavePopulation(0x77), 0);
    EXPECT_FALSE(spawners.FindWaveInfo(0x77, info));
    spawners.OnWaveAISpawned(0x77);   // a later spawn counts from nothing
    spawners.OnWaveAISpawned(0x77);
    spawners.OnWaveAIGone(0x77, true);
    EXPECT_EQ(spawners.WavePopulation(0x77), 2);
    EXPECT_EQ(spawners.LiveWavePopulation(0x77), 1);
    EXPECT_EQ(spawners.DeadWavePopulation(0x77), 1);
    spawners.OnWaveAIGone(0x77, false);   // removed alive: no longer counted
    EXPECT_EQ(spawners.WavePopulation(0x77), 1);
    spawners.OnWaveAISpawned(0);
    EXPECT_FALSE(spawners.FindWaveInfo(0, info));
    // Adding a wave's entry starts it afresh at one spawned, none dead.
    spawners.AddWaveInfo(0x77);
    ASSERT_TRUE(spawners.FindWaveInfo(0x77, info));
    EXPECT_EQ(info.spawned, 1);
    EXPECT_EQ(info.dead, 0);
    spawners.AddWaveInfo(0x78);
    EXPECT_EQ(spawners.WavePopulation(0x78), 1);
}

TEST_F(SpawnerTest, AnActorIsSpawnedByItsAssetNameOnlyWhenTheNameIsAnActors)
{
    Morvek::AISpawnerComp* spawner = Spawner(0, 5, 5, 1);
    const RenID made = spawner->SpawnByAssetName("byname", kSoldier);
    ASSERT_TRUE(Morvek::RenIsValid(made));
    EXPECT_EQ(Morvek::RenGetNameCrc(made), NameCrc("byname"));
    EXPECT_EQ(spawner->SpawnByAssetName("other", "Plenk/Multiplayer/cards.mpdec.xml"), 0u);   // another type
    EXPECT_EQ(spawner->SpawnByAssetName("none", "Plenk/Actors/chars/nobody.actor.xml"), 0u);  // no such actor
    EXPECT_EQ(spawner->SpawnByAssetName("null", nullptr), 0u);
    EXPECT_EQ(spawner->spawnedCount, 1);
}

// A plain or player spawner's spawn point is a uniform point of the unit
// disc about it, level with it, drawn from the engine's global generator
// (two steps), whatever the game's random slot answers: the same seed gives
// the same point, and over many draws the points fill the disc evenly (a
// quarter within half the radius, a quarter in each quadrant), never
// outside it.
TEST_F(SpawnerTest, APlainOrPlayerSpawnPointIsAnEvenPointOfTheUnitDiscFromTheGlobalGenerator)
{
    const uint32_t seedBefore = VintraMath::GetRandomSeed();
    Morvek::GetQuorvaneServices().random = [] { return 0.0f; };   // a spawn that read the slot would stand still
    const VintraMath::Vec4 centre(3.0f, 1.0f, -2.0f, 1.0f);
    struct Kind {
        const char* what;
        Morvek::Ren* (*create)(const char*, const char*, const VintraMath::Vec4&, const VintraMath::Quat&, void*);
    } const kinds[] = {{"plain", Morvek::CreateSpawnerRen}, {"player", Morvek::CreatePlayerSpawnerRen}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        void* def = Def::DefinitionNewBlock(Def::DefTypeFromName("DT_SPAWN"), false);
        Morvek::Ren* ren = kind.create(kind.what, "r", centre, VintraMath::Quat::Identity(), def);
        ASSERT_NE(ren, nullptr);
        const Morvek::SpawnerComp* spawner = spawners.FindComp(ren->renID);
        ASSERT_NE(spawner, nullptr);

        constexpr uint32_t kSeed = 0x1234567u;
        VintraMath::SetRandomSeed(kSeed);
        const VintraMath::Vec4 first = spawner->GetSpawnPosition();
        EXPECT_EQ(VintraMath::GetRandomSeed(), (kSeed * 1664525u + 1013904223u) * 1664525u + 1013904223u)
            << "two steps of the global generator";
        VintraMath::SetRandomSeed(kSeed);
        const VintraMath::Vec4 again = spawner->GetSpawnPosition();
        EXPECT_EQ(first.x, again.x);
        EXPECT_EQ(first.z, again.z);

        constexpr int kDraws = 4000;
        int inner = 0, quadrant[4] = {};
        float farthest = 0.0f;
        for (int i = 0; i < kDraws; ++i) {
            const VintraMath::Vec4 p = spawner->GetSpawnPosition();
            ASSERT_EQ(p.y, centre.y);
            const float dx = p.x - centre.x, dz = p.z - centre.z, d = std::hypot(dx, dz);
            farthest = std::max(farthest, d);
            inner += d < 0.5f ? 1 : 0;
            ++quadrant[(dx < 0.0f ? 1 : 0) + (dz < 0.0f ? 2 : 0)];
        }
        EXPECT_LE(farthest, 1.0f + 1e-5f);
        EXPECT_GT(farthest, 0.98f) << "the draws reach the disc's edge";
        EXPECT_NEAR(float(inner) / kDraws, 0.25f, 0.03f) << "as many within half the radius as an even spread gives";
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(float(quadrant[q]) / kDraws, 0.25f, 0.03f) << "quadrant " << q;
    }
    VintraMath::SetRandomSeed(seedBefore);
}

// A player start takes the radius its marker's spawn block names: 0 stands
// the player on the start without a draw, so where it begins does not turn
// on what the world drew before it; a smaller radius keeps the point within
// it; a plain spawner keeps its unit whatever the block says.
TEST_F(SpawnerTest, APlayerStartSpawnsWithinTheRadiusItsMarkerNamesAndOnItselfForNone)
{
    const uint32_t seedBefore = VintraMath::GetRandomSeed();
    const VintraMath::Vec4 centre(-1.5f, 0.5f, 4.0f, 1.0f);
    struct Case {
        const char* what;
        bool player;
        float named;
        float radius;   // the point stays within it
        bool draws;     // two steps of the generator
    } const cases[] = {
        {"player, none", true, 0.0f, 0.0f, false},
        {"player, half", true, 0.5f, 0.5f, true},
        {"plain, none named", false, 0.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* def = Def::DefinitionNewBlock(Def::DefTypeFromName("DT_SPAWN"), false);
        static_cast<Morvek::SpawnDef*>(def)->mAISpawnDef.mfRadius = c.named;
        Morvek::Ren* ren = (c.player ? Morvek::CreatePlayerSpawnerRen : Morvek::CreateSpawnerRen)(
            c.what, "r", centre, VintraMath::Quat::Identity(), def);
        ASSERT_NE(ren, nullptr);
        const Morvek::SpawnerComp* spawner = spawners.FindComp(ren->renID);
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(spawner->GetSpawnRadius(), c.radius);

        float farthest = 0.0f;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            VintraMath::SetRandomSeed(seed * 7919u);
            const VintraMath::Vec4 p = spawner->GetSpawnPosition();
            EXPECT_EQ(VintraMath::GetRandomSeed() != seed * 7919u, c.draws);
            ASSERT_EQ(p.y, centre.y);
            farthest = std::max(farthest, std::hypot(p.x - centre.x, p.z - centre.z));
        }
        EXPECT_LE(farthest, c.radius + 1e-5f);
        if (c.radius > 0.0f) {
            EXPECT_GT(farthest, 0.8f * c.radius) << "the points spread over the disc";
        }
    }
    VintraMath::SetRandomSeed(seedBefore);
}

// A game reset that resets spawners recycles every AI of the world and
// starts the spawner over, its pooled AIs reusable at once; a knock-down
// recycles them, the spawner spawns no more and the visual scripts restart
// at their marks for the knocked-down sector.
TEST_F(SpawnerTest, AGameResetStartsTheSpawnerOverAndAKnockDownStopsIt)
{
    Morvek::AISpawnerComp* spawner = Spawner(0, 3, 3, 3);
    spawners.ThinkAll();
    ASSERT_EQ(SpawnedBy(spawner).size(), 3u);
    EXPECT_TRUE(spawner->IsFull());

    Morvek::CampaignState::NotifyGameReset({spawner->renID}, 0);   // the notice alone
    EXPECT_EQ(Morvek::SpawnLiveCount(), 3);

    gEngineGameTime = 5.0f;
    Morvek::CampaignState::NotifyGameReset({spawner->renID}, 0, true);
    EXPECT_EQ(Morvek::SpawnLiveCount(), 0);
    EXPECT_EQ(Morvek::SpawnPoolCount(), 3);
    EXPECT_FALSE(spawner->IsFull());
    spawners.ThinkAll();   // the pooled come back at once
    EXPECT_EQ(Morvek::SpawnPoolCount(), 0);
    EXPECT_EQ(Morvek::SpawnLiveCount(), 3);

    struct KnockDownScripts : Morvek::McGuffinSystem {
        std::vector<uint32_t> sectors;
        void RestartFromKnockdown(uint32_t sectorCrc) override { sectors.push_back(sectorCrc); }
    } visual;
    Morvek::gpMcGuffinSystem = &visual;
    Morvek::CampaignState::NotifyKnockDown({spawner->renID}, 0, NameCrc("courtyard"));
    Morvek::gpMcGuffinSystem = nullptr;
    EXPECT_EQ(visual.sectors, std::vector<uint32_t>{NameCrc("courtyard")}) << "the visual scripts restart once";
    EXPECT_EQ(Morvek::SpawnLiveCount(), 0);
    spawners.MakePooledReusable();
    spawners.ThinkAll();
    EXPECT_EQ(Morvek::SpawnLiveCount(), 0);   // exhausted
    EXPECT_EQ(Morvek::SpawnPoolCount(), 3);
}

TEST_F(SpawnerTest, ACinematicSpawnMakesOneNamedAIWhoseSpawnerGoesWithIt)
{
    const RenID made = Morvek::CinematicSingleSpawn(Key(kSoldier), "stand_in", VintraMath::Vec4(3, 0, -2, 1),
                                                    VintraMath::Quat::Identity());
    ASSERT_TRUE(Morvek::RenIsValid(made));
    EXPECT_EQ(Morvek::RenGetNameCrc(made), NameCrc("stand_in"));
    const VintraMath::Vec4 at = *Morvek::RenGetPosition(made);
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.z, -2.0f);
    Morvek::AIComp* comp = ai.GetAIComp(made);
    ASSERT_NE(comp, nullptr);
    const RenID spawnerRen = comp->spawner;
    EXPECT_EQ(Morvek::RenGetNameCrc(spawnerRen), NameCrc("__CinematicSpawner"));
    const Morvek::AISpawnerComp* spawner = Morvek::GetAISpawnerComp(spawnerRen);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(comp->tether.innerRadius, 10000.0f);
    const char* kept = spawner->AIDefinition()->mSpawnedActorName;
    EXPECT_TRUE(!kept || std::string(kept).empty()) << kept;   // the caller's name is not kept

    comp->Recycle();   // back to the pool: the cinematic spawner is done
    Morvek::MorvekDestroyMarkedRens();
    EXPECT_FALSE(Morvek::RenIsValid(spawnerRen));
    EXPECT_EQ(Morvek::CinematicSingleSpawn(Key("Plenk/Actors/chars/nobody.actor.xml"), nullptr,
                                           VintraMath::Vec4(0, 0, 0, 1), VintraMath::Quat::Identity()),
              0u);
}

// The AI type and may-fly attributes are known to the actor files only by
// their CRCs; an element whose name has that CRC gives them their values,
// next to attributes known by name.
TEST_F(SpawnerTest, AttributesKnownOnlyByCrcReachTheSpawnedAIFromItsActorFile)
{
    struct Case {
        const char* actor;
        int32_t aiType;
        bool boss, mayFly;
        float wanderMin;   // a named attribute of the same group; 3 by default
    };
    const Case cases[] = {
        {kSoldier, 1, false, false, 3.0f},
        {kFlyingBoss, 13, true, true, 2.5f},
    };
    for (const Case& c : cases) {
        const RenID made = Morvek::CinematicSingleSpawn(Key(c.actor), "crc_only", VintraMath::Vec4(0, 0, 0, 1),
                                                        VintraMath::Quat::Identity());
        ASSERT_TRUE(Morvek::RenIsValid(made)) << c.actor;
        EXPECT_EQ(Morvek::RenAttribGetInt(made, Morvek::kAIBossTypeAttrib), c.aiType) << c.actor;
        EXPECT_EQ(Morvek::RenAttribGetFloat(made, NameCrc("ai_wander_min_update")), c.wanderMin) << c.actor;
        const Morvek::AIComp* comp = ai.GetAIComp(made);
        ASSERT_NE(comp, nullptr) << c.actor;
        EXPECT_EQ(comp->HasBossBrain(), c.boss) << c.actor;
        EXPECT_EQ(comp->mayFly, c.mayFly) << c.actor;
    }
}

// What a spawned AI is given, in order, and a reused one again: the
// spawner's visual scripts, the actor's script (a reused Ren only gets it
// from the spawner; a new one from its actor's load), the spawner's script,
// the on-spawn ability.
std::vector<std::string> gGiven;

struct RecordingScripts : Morvek::ScriptManager {
    void AttachScript(RenID, const char* script) override { gGiven.push_back(std::string("script ") + script); }
};
struct RecordingVisualScripts : Morvek::McGuffinSystem {
    void StartScriptsForRen(RenID) override { gGiven.push_back("owner visual scripts"); }
    void StartScriptsForSpawnedRen(RenID, RenID) override { gGiven.push_back("spawner visual scripts"); }
    void StopScriptsOfRen(RenID) override { gGiven.push_back("visual scripts stopped"); }
};

TEST_F(SpawnerTest, ASpawnedAIGetsItsScriptsAndItsAbilityAndAReusedOneGetsThemAgain)
{
    gGiven.clear();
    RecordingScripts scripts;
    RecordingVisualScripts visual;
    Morvek::gpScriptManager = &scripts;
    Morvek::gpMcGuffinSystem = &visual;
    Morvek::GetQuorvaneServices().executeAbility = [](RenID, const AbilityAssetKey& a, Morvek::AbilityData&, bool, bool) {
        gGiven.push_back("ability " + std::to_string(a.groupIndex));
        return true;
    };
    Morvek::AISpawnerComp* spawner = Spawner(0, 2, 2, 1);
    auto& def = const_cast<Morvek::AISpawner&>(*spawner->AIDefinition());
    char wave[] = "wave_brain", swoop[] = "Swoop";
    def.mSpawnActorKey = Key(kGuard);
    def.mScript = wave;
    def.mOnSpawnAbilityKeyGroup = Key(kEntrances);
    def.mOnSpawnAbilityKeyGroupString = swoop;
    def.mbSnapToGround = 0;

    spawners.ThinkAll();
    std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(gGiven, (std::vector<std::string>{"script guard_brain", "owner visual scripts", "spawner visual scripts",
                                                "script wave_brain", "ability 1"}));

    gEngineGameTime = 5.0f;   // a pooled AI may come back half a second after it went
    Morvek::VfxComp* effects = Morvek::gpVfxManager->GetOrCreateComp(alive[0]);
    effects->SetMainEffect(0xE77, VintraMath::Vec4(1, 1, 1, 0), true);   // switched on: a reset brings it back
    effects->KillHook(0xE77);
    ai.GetAIComp(alive[0])->Recycle();
    spawners.MakePooledReusable();
    gGiven.clear();
    spawners.ThinkAll();
    ASSERT_EQ(SpawnedBy(spawner), alive) << "the pooled AI comes back";
    EXPECT_TRUE(effects->mainOn && effects->IsHookWanted(0xE77)) << "with its main effect on";
    EXPECT_EQ(gGiven, (std::vector<std::string>{"visual scripts stopped", "spawner visual scripts", "script guard_brain",
                                                "script wave_brain", "ability 1"}));

    // A script or an ability the catalog does not have is passed over.
    ai.GetAIComp(alive[0])->Recycle();
    spawners.MakePooledReusable();
    char missing[] = "no_such_brain", parry[] = "Parry";
    def.mScript = missing;
    def.mOnSpawnAbilityKeyGroupString = parry;
    gGiven.clear();
    spawners.ThinkAll();
    EXPECT_EQ(gGiven, (std::vector<std::string>{"visual scripts stopped", "spawner visual scripts", "script guard_brain"}));

    def.mScript = nullptr;   // the strings are the test's
    def.mOnSpawnAbilityKeyGroupString = nullptr;
    Morvek::gpMcGuffinSystem = nullptr;
    Morvek::gpScriptManager = nullptr;
}

// An AI that appears inside a trigger plane is told it entered it in the
// frame it is spawned, once.
TEST_F(SpawnerTest, ASpawnedAIInsideAPlaneVolumeHearsItsEnterAtOnce)
{
    static std::vector<std::string> heard;
    heard.clear();
    Morvek::GameMessageMgr messages;
    Morvek::gpGameMessageMgr = &messages;
    Morvek::ResetVolumeEventHooks();
    Morvek::BindGameCompVolumeEvents();
    Morvek::Ren* gate = Morvek::RenCreateInPath("gate", "r");
    Morvek::gpLocationManager->GetOrCreateLocationComp(gate->renID)->SetPosition(VintraMath::Vec4(0, 0, 2, 1));
    Morvek::VolumeComp* plane = Morvek::gpVolumeManager->GetOrCreateComp(gate->renID);
    plane->SetShapeType(Morvek::kVolumeShapePlane);
    plane->SetExtents(VintraMath::Vec4(4, 4, 0, 0));
    plane->SetGroupMask(Morvek::kVolumeGroupNPC);
    Morvek::gpVolumeManager->UpdateCompBroadphase(gate->renID);
    messages.GetOrCreateMessageComp(gate->renID)->RegisterHandler(
        Morvek::MsgNotifyEnterVolume::Type(), [](const Morvek::GameMessage&, RenID sender, RenID) {
            heard.push_back("enter from " + std::to_string(sender));
            return true;
        });

    Morvek::AISpawnerComp* spawner = Spawner(0, 1, 1, 1);
    spawners.ThinkAll();
    const std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(heard, std::vector<std::string>{"enter from " + std::to_string(alive[0])});

    Morvek::RenDestroyAll(false);
    messages.DestroyAllMessageComps();
    Morvek::gpGameMessageMgr = nullptr;
    Morvek::ResetVolumeEventHooks();
    Morvek::ResetLocationHooks();
}

// A spawner placed in sectors spawns only while one of them is active; a
// spawner of one sector puts its AIs in it, one of several leaves them in
// the sector where they stand.
TEST_F(SpawnerTest, ASpawnerInSectorsWorksOnlyWhileOneIsActiveAndHandsASingleSectorOn)
{
    Morvek::LocationHooks& hooks = Morvek::GetLocationHooks();
    const Morvek::LocationHooks before = hooks;
    hooks.sectorCopyFrom = [](Morvek::LocationComp* location, const Morvek::LocationComp* other) {
        location->sectors.CopyFrom(location->renID, other->sectors);
    };
    Morvek::AppendSector()->index = 0;
    Morvek::AppendSector()->index = 1;
    Morvek::SectorSystem& system = Morvek::GetSectorSystem();
    Morvek::AISpawnerComp* spawner = Spawner(0, 3, 3, 1);
    Morvek::SectorMask& sectors = Morvek::RenGetRecord(spawner->renID)->location->sectors;
    sectors.AddSector(spawner->renID, &system.sectors[1]);

    system.visibleMask[0] = 0x1;   // only the other sector
    spawners.ThinkAll();
    EXPECT_TRUE(SpawnedBy(spawner).empty());
    system.visibleMask[0] = 0x3;
    spawners.ThinkAll();
    ASSERT_EQ(SpawnedBy(spawner).size(), 1u);
    const RenID first = SpawnedBy(spawner)[0];
    EXPECT_EQ(Morvek::RenGetRecord(first)->location->sectors.sectors, 0x2u);

    sectors.AddSector(spawner->renID, &system.sectors[0]);
    spawners.ThinkAll();
    std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 2u);
    const RenID second = alive[0] == first ? alive[1] : alive[0];
    EXPECT_EQ(Morvek::RenGetRecord(second)->location->sectors.sectors, 0u) << "it stands in no sector";

    system.visibleMask[0] = 0;
    hooks = before;
}

// A catalog build keeps what a spawner preloads at the spawner, as
// the spawner's own, with the load groups it hands on, and loads the script
// it gives its AIs.
TEST_F(SpawnerTest, ABuildsSpawnStaysAsTheSpawnersOwnAndLoadsTheSpawnersScript)
{
    Morvek::LocationHooks& location = Morvek::GetLocationHooks();
    const Morvek::LocationHooks before = location;
    location.sectorCopyFrom = [](Morvek::LocationComp* to, const Morvek::LocationComp* from) {
        to->sectors.CopyFrom(to->renID, from->sectors);
    };
    Morvek::SpawnerBuildHooks& build = Morvek::GetSpawnerBuildHooks();
    build.spawnActor = Morvek::SpawnSpawnerActorForBuild;
    Morvek::AppendSector()->index = 0;
    Morvek::AISpawnerComp* spawner = Spawner(0, 1, 1, 1);
    Morvek::RenGetRecord(spawner->renID)->location->sectors.AddSector(spawner->renID, &Morvek::GetSectorSystem().sectors[0]);
    auto& def = const_cast<Morvek::AISpawner&>(*spawner->AIDefinition());
    char wave[] = "wave_brain";
    def.mScript = wave;
    def.mDynLoadGroupsForward = 3;
    def.mDynLoadGroupsBackward = 4;
    const AssetCatalogItem* script = AssetCatalog::FindItem(Key("Shared/Scripts/wave_brain.lua"), ASSET_TYPE_SCRIPT);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->mData, nullptr);

    gpMorvekEngine->catalogBuildMode = true;
    spawner->PreloadActor();
    gpMorvekEngine->catalogBuildMode = false;
    ASSERT_EQ(SpawnedBy(spawner).size(), 1u);
    const Morvek::AIComp* kept = ai.GetAIComp(SpawnedBy(spawner)[0]);
    EXPECT_EQ(kept->dynLoadGroupsForward, 3);
    EXPECT_EQ(kept->dynLoadGroupsBackward, 4);
    EXPECT_EQ(Morvek::RenGetRecord(kept->renID)->location->sectors.sectors, 0x1u);
    EXPECT_NE(script->mData, nullptr) << "the spawner's script is loaded";

    def.mScript = nullptr;
    build = {};
    location = before;
}

// Spawners over a physics world: AIs stand on the ground below their ring
// slot, and a slot something occupies is passed over.
class SpawnerGroundTest : public SpawnerTest {
protected:
    void SetUp() override
    {
        SpawnerTest::SetUp();
        kit = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(kit->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        Morvek::gpPhysicsManager = new Morvek::PhysicsManager;
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? Morvek::RenGetRecord(e->owner) : nullptr; };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world);
    }
    void TearDown() override
    {
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        SpawnerTest::TearDown();
        delete Morvek::gpPhysicsManager;
        Morvek::gpPhysicsManager = nullptr;
        kit.reset();
        world = nullptr;
    }
    // A fixed box of the half extent centred at (x, y, 0), of an entity with physics when owned.
    MorvekPhysicsEntity_Havok* Box(float x, float y, float halfExtent, bool owned, uint32_t typeFlags)
    {
        MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, y, halfExtent, x);
        body->SetTypeFlags(typeFlags);
        EXPECT_TRUE(world->AddEntity(body));
        if (owned) {
            Morvek::Ren* ren = Morvek::RenCreate("ground", 0);
            Morvek::PhysicsComp* comp = Morvek::gpPhysicsManager->GetOrCreatePhysicsComp(ren->renID);
            body->owner = ren->renID;
            comp->bodies.push_back({body, 1u, -1, 1});
        }
        return body;
    }
    std::unique_ptr<MorvekPhysicsManager_Havok> kit;
    std::vector<char> stack;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

TEST_F(SpawnerGroundTest, AIsStandOnTheGroundBelowTheirSlotAndPassOverAnOccupiedOne)
{
    Box(0, -5, 5, true, MorvekCollisionFlags::kStatic);   // a floor with its top at y = 0
    VintraMath::Vec4 ground;
    EXPECT_TRUE(Morvek::FindGround(ground, VintraMath::Vec4(1, 2, 1, 1)));
    EXPECT_NEAR(ground.y, 0.0f, 1e-3f);
    EXPECT_FALSE(Morvek::FindGround(ground, VintraMath::Vec4(1, 4, 1, 1)));   // out of reach: the point itself
    EXPECT_EQ(ground.y, 4.0f);

    // Something standing in the centre slot that the ground search does not see.
    Box(0, 0.9f, 0.3f, false, 0x800000);
    Morvek::AISpawnerComp* spawner = Spawner(0, 1, 1, 1);
    Morvek::RenRecordSetPosition(Morvek::RenGetRecord(spawner->renID), VintraMath::Vec4(0, 1.5f, 0, 1));
    spawners.ThinkAll();
    const std::vector<RenID> alive = SpawnedBy(spawner);
    ASSERT_EQ(alive.size(), 1u);
    const VintraMath::Vec4 at = *Morvek::RenGetPosition(alive[0]);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), 1.0f, 1e-3f);   // ring 1, not the centre
}

TEST_F(SpawnerGroundTest, APlayerStartsOnTheGroundNearItsSpawnerAndUsesUpThePendingChoice)
{
    Box(0, -5, 5, true, MorvekCollisionFlags::kStatic);
    Morvek::PlayerManager players;
    Morvek::gpPlayerManager = &players;
    players.mPlayerNameSet = true;
    auto* def = static_cast<Morvek::SpawnDef*>(Def::DefinitionNewBlock(Def::DefTypeFromName("DT_SPAWN"), false));
    def->mType = Morvek::kSpawnerPlayer;
    Morvek::Ren* start = Morvek::CreatePlayerSpawnerRen("start", "r", VintraMath::Vec4(2, 1.5f, 0, 1),
                                                         VintraMath::Quat::Identity(), def);
    ASSERT_NE(start, nullptr);
    Morvek::PlayerSpawnerComp* spawner = Morvek::GetPlayerSpawnerComp(start->renID);
    ASSERT_NE(spawner, nullptr);
    const RenID player = spawner->SpawnByAssetName("Player", kSoldier);
    ASSERT_TRUE(Morvek::RenIsValid(player));
    const VintraMath::Vec4 at = *Morvek::RenGetPosition(player);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
    EXPECT_LE(std::hypot(at.x - 2.0f, at.z), 1.0f + 1e-4f);   // within the spawn radius
    EXPECT_FALSE(players.mPlayerNameSet);
    Morvek::gpPlayerManager = nullptr;
}

} // namespace
