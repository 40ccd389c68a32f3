// The player manager: controllers claimed by one component at a time,
// teleport points and starts, the player name and the auto-spawn switch, the
// effect entities of the powers, the passes in RenID order, and, through the
// engine's own actor spawning, the spawned player and the costume change.
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenDraws.h"
#include "engine/entity/RenHooks.h"
#include "game/ai/AIManager.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/LevelName.h"
#include "game/components/CharacterComp.h"
#include "game/components/CheckpointManager.h"
#include "game/components/DataTracking.h"
#include "game/components/MpGameMgr.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/RewardManager.h"
#include "game/schemas/SpawnerSchema.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::PlayerComp;
using Morvek::PlayerManager;
using Morvek::RenID;
using VintraMath::Vec4;

// Runs the player manager and its spawning against a small world and compares the calls it makes
// with exact expected sequences. Input-map hooks, component passes, volume evaluation and
// progression records write lines into this shared log, so the order of the lines is part of what
// is tested. The fixtures build on one another: the first sets up a bare manager, the next adds
// the engine's actor spawning, and the last adds progression records and services. Managers are
// reached through globals, so setup installs them before use and teardown removes them in a fixed
// order. Tests clear the log before a step whose lines they want to see alone.
std::vector<std::string> gLog;

// Builds lines such as "push default 0". Tests compare whole strings, so a change to the spacing
// or the order of the parts breaks the expected lists.
void NoteMap(const char* what, const char* map, int controller)
{
    gLog.push_back(std::string(what) + " " + map + " " + std::to_string(controller));
}

// Who is asked for a faction: the entity, the name's CRC and the name.
struct RecordingSocial : Morvek::SocialManager {
    // Entities named "Player" have a social component while `players` is set.
    Morvek::SocialComp* GetSocialComp(RenID ren) override
    {
        // The conditional operator binds more loosely than &&, so all three conditions guard the
        // result. Validity is tested before the name is read, and matching entities share the one
        // component.
        return players && Morvek::RenIsValid(ren) && Morvek::RenGetNameCrc(ren) == NameCrc("Player") ? &comp : nullptr;
    }
    void SetFaction(RenID ren, uint32_t crc, const char* faction) override
    {
        // The name is copied into a std::string, so the entry does not depend on how long the
        // caller's pointer lives.
        factions.push_back({ren, crc, faction});
    }
    struct Faction {
        RenID ren;
        uint32_t crc;
        std::string name;
    };
    // Cleared by a test that wants a spawned player without a social component; it has to happen
    // before the spawn.
    bool players = true;
    Morvek::SocialComp comp;
    std::vector<Faction> factions;
};

// A world with locations, volumes and effects (the world fixture's), the
// spawners, a player manager whose input-map calls are recorded, and the
// social system.
class PlayerManagerTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        gLog.clear();
        Morvek::gpSpawnerManager = &spawners;
        Morvek::gpSocialManager = &social;
        Morvek::gpPlayerManager = new PlayerManager;
        // With this step, destroying an entity also destroys its player component. The lambda
        // reads the global when it is called, so it follows a test that puts another manager
        // there.
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::PlayerManager,
                                  [](RenID ren) { Morvek::gpPlayerManager->DestroyComp(ren); });
        // The hooks belong to this manager object. A test that replaces the manager starts without
        // these recorders, and its log holds no input-map lines.
        Players().spawnHooks.pushInputMap = [](const char* map, int controller) { NoteMap("push", map, controller); };
        Players().spawnHooks.removeInputMap = [](const char* map, int controller) { NoteMap("remove", map, controller); };
    }
    void TearDown() override
    {
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        // The destroy step dereferences gpPlayerManager, which is null by now. The hooks are
        // therefore reset before RenDestroyAll, so that destroying the leftover entities does not
        // run it.
        Morvek::ResetRenHooks();
        Morvek::RenDestroyAll(false);
        // The spawner components are cleared while the global still points at their manager.
        spawners.DestroyAllComps();
        Morvek::gpSpawnerManager = nullptr;
        Morvek::gpSocialManager = nullptr;
        WorldFixture::TearDown();
    }
    static PlayerManager& Players() { return *Morvek::gpPlayerManager; }
    // Gives the entity a location at once, since starts and teleport points need a place. The
    // location comes from the global manager, so the world fixture must be set up first.
    static RenID MakeRen(const char* name, const Vec4& position = Vec4(0, 0, 0))
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(position, false);
        return ren->renID;
    }
    // The spawner is made without a definition. The entity's ID is returned because that is what a
    // test compares with the renID of the point it gets back.
    RenID Teleport(const char* name, const Vec4& position)
    {
        const RenID ren = MakeRen(name, position);
        Players().AddTeleportPoint(spawners.CreateTeleportSpawner(ren, nullptr));
        return ren;
    }
    RenID Start(const char* name, const Vec4& position)
    {
        const RenID ren = MakeRen(name, position);
        // A start added with true is the one that the spawn test later finds through
        // SinglePlayerStarts()[0].
        Players().AddStartPoint(spawners.CreatePlayerSpawner(ren, nullptr), true);
        return ren;
    }

    Morvek::SpawnerManager spawners;
    RecordingSocial social;
};

// Moves two components between controllers 0 and 1 and checks both the indices and the order of
// the map calls. Each row begins from the state the row before left, so the rows cannot be
// reordered.
TEST_F(PlayerManagerTest, AControllerBelongsToOneComponentAndTheDefaultMapFollowsIt)
{
    const RenID a = MakeRen("a"), b = MakeRen("b"), stranger = MakeRen("stranger");
    PlayerComp* first = Players().CreatePlayerComp(a);
    PlayerComp* second = Players().CreatePlayerComp(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetPlayerIndex(), -1);
    EXPECT_EQ(first->mPlayerKind, Morvek::kPlayerKindDravn);
    EXPECT_NE(Morvek::GetPlayerDravn(first), nullptr);

    // A row names who asks for which controller, the map calls this must cause, and the index each
    // component ends with, where -1 stands for no controller.
    struct Step {
        RenID ren;
        int index;
        std::vector<std::string> maps;
        int a, b;   // the indices afterwards
    };
    // Two player characters make a multiplayer game: each controller also
    // carries the character's "orsek" map and the "multiplayer" one.
    const Step steps[] = {
        {a, 0, {"push default 0", "push orsek 0", "push multiplayer 0"}, 0, -1},
        {b, 0, {"push default 0", "push orsek 0", "push multiplayer 0", "remove orsek 0", "remove multiplayer 0",
                "remove default 0"}, -1, 0},   // a gives controller 0 up
        {b, 1, {"remove orsek 0", "remove multiplayer 0", "remove default 0", "push default 1", "push orsek 1",
                "push multiplayer 1"}, -1, 1},
        {a, 1, {"push default 1", "push orsek 1", "push multiplayer 1", "remove orsek 1", "remove multiplayer 1",
                "remove default 1"}, 1, -1},
    };
    // The order differs by case. When b takes controller 0 from a, the pushes for b come first and
    // the removals for a follow. When b itself moves from 0 to 1, its old maps are removed before
    // the new ones are pushed.
    for (const Step& s : steps) {
        gLog.clear();
        EXPECT_TRUE(Players().SetPlayerController(s.ren, s.index));
        EXPECT_EQ(gLog, s.maps) << s.ren << " to " << s.index;
        EXPECT_EQ(first->GetPlayerIndex(), s.a);
        EXPECT_EQ(second->GetPlayerIndex(), s.b);
    }
    // An entity without a player component is refused, and the checks below show controller 0
    // still without a holder.
    EXPECT_FALSE(Players().SetPlayerController(stranger, 0));
    EXPECT_EQ(Players().GetPlayerRen(1), a);
    EXPECT_EQ(Players().GetPlayerRenRecord(1), Morvek::RenGetRecord(a));
    // Controller 0 was given up in the third row and nobody took it again, so the lookup returns
    // entity 0.
    EXPECT_EQ(Players().GetPlayerRen(0), 0u);
    // The count goes by components and not by controllers: b counts although its index is -1.
    EXPECT_EQ(Players().CountLocalPlayers(), 2);
    EXPECT_TRUE(Morvek::RenIsLocalPlayer(b));   // a component, even without a controller
    EXPECT_FALSE(Morvek::RenIsLocalPlayer(stranger));

    // A player that goes gives its controller's map back; one without a controller has none to give.
    gLog.clear();
    // Destruction reaches the manager through the step installed in SetUp. Here a holds controller
    // 1 and b holds none, so the three lines come from a alone.
    Morvek::RenDestroy(a);
    Morvek::RenDestroy(b);
    EXPECT_EQ(gLog, (std::vector<std::string>{"remove orsek 1", "remove multiplayer 1", "remove default 1"}));
}

TEST_F(PlayerManagerTest, TeleportPointIndicesWrapAndTheStartsServeWithoutThem)
{
    // The index is both input and output. With no teleport point and no start, the result is null
    // and the 4 is left as it was.
    int32_t index = 4;
    EXPECT_EQ(Players().GetTeleportPoint(&index), nullptr);   // neither
    EXPECT_EQ(index, 4);
    const RenID start = Start("start", Vec4(9, 0, 0));
    index = 5;
    // With a single start, 5 wraps to 0. This call already rewrites the index, so the next one
    // runs with 0 and must find the same start.
    ASSERT_NE(Players().GetTeleportPoint(&index), nullptr);
    EXPECT_EQ(Players().GetTeleportPoint(&index)->renID, start);
    EXPECT_EQ(index, 0);

    // Once teleport points exist, the start drops out of the indexing: the count is 3 and not 4,
    // and the indices follow the order of adding.
    const RenID points[] = {Teleport("t0", Vec4(1, 0, 0)), Teleport("t1", Vec4(2, 0, 0)), Teleport("t2", Vec4(3, 0, 0))};
    EXPECT_EQ(Players().TeleportPointCount(), 3);
    struct Case {
        int32_t in, out;
    };
    // The wrap is a modulo that is never negative. With three points 7 gives 1, -1 gives 2 and -4
    // gives 2, whereas C++'s own % would give -1 for both negative inputs.
    for (const Case c : {Case{7, 1}, Case{-1, 2}, Case{0, 0}, Case{3, 0}, Case{-4, 2}, Case{-3, 0}}) {
        index = c.in;
        const Morvek::SpawnerComp* point = Players().GetTeleportPoint(&index);
        ASSERT_NE(point, nullptr) << c.in;
        EXPECT_EQ(index, c.out) << c.in;
        EXPECT_EQ(point->renID, points[c.out]) << c.in;
    }
    EXPECT_EQ(Players().FindPlayerStart()->renID, start);   // the start before any teleport point
}

TEST_F(PlayerManagerTest, TheNameKeepsThirtyTwoCharactersAndNoAutoSpawnStopsTheSpawn)
{
    EXPECT_STREQ(Players().mPlayerActorName, "Player");
    Players().SetPlayerName("abcdefghijklmnopqrstuvwxyz0123456789ABCD", true);   // 40
    // The 26 letters and the first six digits make up the 32 characters that are kept; the
    // remaining eight are dropped without an error.
    EXPECT_STREQ(Players().mPlayerActorName, "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_TRUE(Players().mPlayerNameSet);
    // A null name leaves the flag alone as well: it stays true although false is passed.
    Players().SetPlayerName(nullptr, false);   // ignored
    EXPECT_STREQ(Players().mPlayerActorName, "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_TRUE(Players().mPlayerNameSet);

    // The start's spawner uses up the actor choice when it tries to spawn.
    Start("start", Vec4(0, 0, 0));
    Players().SetPlayerName("hero.actor.xml", true);
    // A count that is not zero is planted so that the zero after SetNoAutoSpawn(true) shows a
    // reset.
    Players().mPlayerCount = 2;
    Players().SetNoAutoSpawn(true);
    EXPECT_EQ(Players().mPlayerCount, 0);
    // The blocked call returns before it reaches the start, which is why the name flag is still
    // set afterwards.
    EXPECT_EQ(Players().SpawnPlayer(false), 0u);
    EXPECT_TRUE(Players().mPlayerNameSet);
    Players().SetNoAutoSpawn(false);
    EXPECT_EQ(Players().mPlayerCount, 0);   // false leaves the count
    // The result is not looked at, because the cleared flag below is the sign that the attempt
    // reached the start's spawner.
    Players().SpawnPlayer(false);
    EXPECT_FALSE(Players().mPlayerNameSet);
    EXPECT_TRUE(gLog.empty());   // a start: no "noplayers"
}

TEST_F(PlayerManagerTest, TheEffectEntitiesComeInTwoGroupsAndAreFreeWhileNoEffectRuns)
{
    // The effect entities do not exist before this call, so the group arrays are read only after
    // it.
    Players().InitPostWorldLoad();
    const RenID* one = Players().EffectRens(1);
    const RenID* two = Players().EffectRens(2);
    for (int i = 0; i < PlayerManager::kEffectRensPerGroup; ++i) {
        for (const RenID ren : {one[i], two[i]}) {
            ASSERT_TRUE(Morvek::RenIsValid(ren)) << i;
            EXPECT_NE(Morvek::RenGetRecord(ren)->location, nullptr);
            EXPECT_NE(Morvek::gpVfxManager->FindComp(ren), nullptr);
        }
        // Together with the ascending check below, this puts the whole of group 1 before group 2
        // in ID order.
        EXPECT_LT(one[i], two[0]) << "group 1 is made first";
        if (i > 0) {
            EXPECT_LT(one[i - 1], one[i]);
        }
    }
    // The search hands out the lowest free slot, so a fresh group gives its first entity, and
    // asking does not reserve it.
    EXPECT_EQ(Players().GetFreeEffectRen1(), one[0]);
    for (int i = 0; i < PlayerManager::kEffectRensPerGroup; ++i)
        Morvek::gpVfxManager->FindComp(one[i])->StartHook(0x1234);
    EXPECT_EQ(Players().GetFreeEffectRen1(), one[0]);   // wanted, nothing runs yet
    // The factory makes a bare effect for whatever ID is asked for. It is installed just around
    // the update, because UpdateAll is where the started hooks turn into running effects.
    GetVisualEffectMgr()->effectFactory = [](uint32_t) { return new Morvek::fx::Effect; };
    Morvek::gpVfxManager->UpdateAll();   // the hooks start their effects
    GetVisualEffectMgr()->effectFactory = nullptr;
    EXPECT_EQ(Players().GetFreeEffectRen1(), 0u);
    // The hooks were started on group 1 alone, so group 2 must still be free from its first slot.
    // One group running out does not spill into the other.
    EXPECT_EQ(Players().GetFreeEffectRen2(), two[0]);
    Morvek::VfxComp* fourth = Morvek::gpVfxManager->FindComp(one[3]);
    fourth->StopHook(0x1234);   // the hook lets its dying effect go
    EXPECT_EQ(Players().GetFreeEffectRen1(), one[3]);
    // The slot had just become free, so the 0 that follows comes from the entity being invalid and
    // not from a running effect.
    Morvek::RenDestroy(one[3]);   // gone with the world: not handed out
    EXPECT_EQ(Players().GetFreeEffectRen1(), 0u);
    // The remaining entities of group 1 still have running effects, which are cleared before the
    // fixture takes the world down.
    GetVisualEffectMgr()->DestroyAllEffects();
}

// Components that note each step; one destroys its own entity in Think.
struct RecordingComp : PlayerComp {
    // Inside the initialiser, name means the parameter that is moved from; everywhere else in the
    // struct it means the member.
    RecordingComp(RenID owner, std::string name) : PlayerComp(owner, 0), name(std::move(name)) {}
    void Note(const char* step) { gLog.push_back(name + " " + step); }
    void Think() override
    {
        // Written before the possible destruction, because RenDestroy can end this component while
        // Think is still running. Nothing after that call may touch a member.
        Note("Think");
        if (name == "b" && destroyInThink)
            Morvek::RenDestroy(mOwner);
    }
    void UpdateControl() override { Note("UpdateControl"); }
    void MoveCharacter() override { Note("MoveCharacter"); }
    void UpdateTargeting() override { Note("UpdateTargeting"); }
    void React() override { Note("React"); }
    // The flag goes into the line, so the log also shows that DrawOverlays passes its argument on.
    void Submit(bool all) override { Note(all ? "Submit(true)" : "Submit(false)"); }
    void Shutdown() override { Note("Shutdown"); }
    std::string name;
    // Shared by all recorders and still set after a test ends, so the test that raises it must
    // lower it again.
    static inline bool destroyInThink = false;
};
struct RecordingPlayers : PlayerManager {
    // The component is handed over as a raw pointer; the tests do not delete it but leave that to
    // the manager.
    PlayerComp* Add(RenID ren, const char* name) { return AdoptComp(new RecordingComp(ren, name)); }
};

TEST_F(PlayerManagerTest, ThePassesReachEveryComponentInRenIDOrder)
{
    delete Morvek::gpPlayerManager;
    auto* players = new RecordingPlayers;
    // The replacement goes into the global so that the destroy step finds it and TearDown deletes
    // it.
    Morvek::gpPlayerManager = players;
    const RenID a = MakeRen("a"), b = MakeRen("b"), c = MakeRen("c");
    // The entities were created in the order a, b, c but are added as c, a, b. A log in the order
    // a, b, c therefore shows a walk by ID and not by insertion.
    players->Add(c, "c");
    players->Add(a, "a");
    players->Add(b, "b");
    using Pass = void (*)(PlayerManager&);
    // ThinkAll leads to Think, MoveAll to UpdateControl, MoveAll2 to MoveCharacter, MoveAll3 to
    // UpdateTargeting, ReactAll to React and DrawOverlays to Submit. A pass finishes for every
    // component before the next one starts.
    const Pass passes[] = {[](PlayerManager& p) { p.ThinkAll(); }, [](PlayerManager& p) { p.MoveAll(); },
                           [](PlayerManager& p) { p.MoveAll2(); }, [](PlayerManager& p) { p.MoveAll3(); },
                           [](PlayerManager& p) { p.ReactAll(); }, [](PlayerManager& p) { p.DrawOverlays(true); }};
    for (const Pass pass : passes)
        pass(*players);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a Think", "b Think", "c Think", "a UpdateControl", "b UpdateControl",
                                              "c UpdateControl", "a MoveCharacter", "b MoveCharacter", "c MoveCharacter",
                                              "a UpdateTargeting", "b UpdateTargeting", "c UpdateTargeting", "a React",
                                              "b React", "c React", "a Submit(true)", "b Submit(true)", "c Submit(true)"}));

    // A component whose step destroys its entity: the walk goes on with the next.
    gLog.clear();
    RecordingComp::destroyInThink = true;
    players->ThinkAll();
    RecordingComp::destroyInThink = false;
    // The Shutdown of b stands between its own Think and that of c: the component is shut down
    // during the walk, not at its end, and c is neither skipped nor visited twice.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a Think", "b Think", "b Shutdown", "c Think"}));
    EXPECT_EQ(players->GetPlayerComp(b), nullptr);
    gLog.clear();
    players->DestroyAll();
    // b is missing because it was shut down during the walk; a second Shutdown here would mean the
    // manager had kept it.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a Shutdown", "c Shutdown"}));
}

// A player component that draws in each of its passes.
struct DrawingComp : PlayerComp {
    explicit DrawingComp(RenID owner) : PlayerComp(owner, 0) {}
    // Draws through the ordinary global function, so the value comes from the player's stream only
    // if the manager has switched generators around the call.
    void Think() override { seen.push_back(VintraMath::RandomFloat()); }
    void MoveCharacter() override { seen.push_back(VintraMath::RandomFloat()); }
    void React() override { seen.push_back(VintraMath::RandomFloat()); }
    std::vector<float> seen;
};
struct DrawingPlayers : PlayerManager {
    // The cast relies on AdoptComp returning the very component it was given.
    DrawingComp* Add(RenID ren) { return static_cast<DrawingComp*>(AdoptComp(new DrawingComp(ren))); }
};

// The player's passes draw from the player's own stream: what it draws is
// the same however much the world's generator is drawn from between its
// passes, and the passes leave the world's generator alone; the work others
// do for the player (a scope on its entity, with the hook the start-up
// binds) draws from the same stream.
TEST_F(PlayerManagerTest, ThePlayersPassesDrawFromItsOwnStream)
{
    delete Morvek::gpPlayerManager;
    auto* players = new DrawingPlayers;
    Morvek::gpPlayerManager = players;
    // BindAIServices can replace this hook, which is global state, so the earlier one is kept and
    // put back at the end of the test.
    const auto savedOwnDraws = Morvek::GetRenHooks().ownDraws;
    Morvek::BindAIServices();
    struct Case {
        const char* what;
        int worldDraws;   // draws of the world's generator after each pass
    };
    // The first case records the reference and the second must match it. Four frames of three
    // passes give 12 values per case, with 48 draws from the world's generator mixed into the
    // second.
    const Case cases[] = {{"nothing else draws", 0}, {"the world's generator drawn from between the passes", 4}};
    std::vector<float> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before the entity and its component are made, so whatever their creation draws is
        // the same in both cases.
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        const RenID ren = MakeRen("hero");
        DrawingComp* comp = players->Add(ren);
        using Pass = void (*)(PlayerManager&);
        const Pass passes[] = {[](PlayerManager& p) { p.ThinkAll(); }, [](PlayerManager& p) { p.MoveAll2(); },
                               [](PlayerManager& p) { p.ReactAll(); }};
        for (int frame = 0; frame < 4; ++frame)
            for (const Pass pass : passes) {
                // Taken right before the pass and compared right after it, ahead of the case's own
                // extra draws, so a difference can come from the pass alone.
                const uint32_t world = VintraMath::GetRandomSeed();
                pass(*players);
                EXPECT_EQ(VintraMath::GetRandomSeed(), world);
                for (int i = 0; i < c.worldDraws; ++i)
                    VintraMath::RandomFloat();
            }
        // A second stream started from the component's current seed predicts its next value
        // without advancing the component's own stream.
        VintraMath::RandomStream next(comp->draws.Seed());
        {
            // The scope lasts just for this inner block; after it RandomFloat draws from the
            // world's generator again.
            const Morvek::RenDrawsScope ownDraws(ren);
            EXPECT_EQ(VintraMath::RandomFloat(), next.Float()) << "a scope on the player's entity draws from its stream";
        }
        if (reference.empty())
            reference = comp->seen;
        else
            EXPECT_EQ(comp->seen, reference);
        // The next case needs a new component with an empty list. The values were copied or
        // compared above, before comp stops being valid here.
        players->DestroyAll();
        Morvek::RenDestroy(ren);
    }
    Morvek::GetRenHooks().ownDraws = savedOwnDraws;
}

// The engine's own spawning: the actor becomes an entity through actor load.
class PlayerSpawnTest : public PlayerManagerTest {
protected:
    void SetUp() override
    {
        PlayerManagerTest::SetUp();
        // The recorders below are assigned after the binding so that they are what a spawn calls.
        // The other hooks remain the engine's own.
        MorvekBindPlayerSpawnHooks(Players());
        Players().spawnHooks.pushInputMap = [](const char* map, int controller) { NoteMap("push", map, controller); };
        Players().spawnHooks.removeInputMap = [](const char* map, int controller) { NoteMap("remove", map, controller); };
        Players().spawnHooks.evaluateVolumes = [](RenID ren) { gLog.push_back("volumes " + std::to_string(ren)); };
    }
    // Returns the asset path and its XML as a pair, the form OpenRoom takes. Actor("hero") is
    // found under "Plenk/Actors/hero.actor.xml", while the player name is just "hero.actor.xml".
    static std::pair<std::string, std::string> Actor(const std::string& name)
    {
        return {"Plenk/Actors/" + name + ".actor.xml",
                "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Player</mActorType></Actor>\n"};
    }
};

TEST_F(PlayerSpawnTest, TheSpawnedPlayerTakesControllerZeroItsFactionAndItsVolumes)
{
    OpenRoom({Actor("hero")});
    Start("start", Vec4(2, 0, -3));
    // The teleport point lies far from the start, so the position check below also shows that the
    // start was chosen over it.
    Teleport("door", Vec4(7, 0, 0));
    Players().SetPlayerName("hero.actor.xml", false);

    const RenID player = Players().SpawnPlayer(false);
    ASSERT_TRUE(Morvek::RenIsValid(player));
    EXPECT_EQ(Morvek::RenGetNameCrc(player), NameCrc("Player"));
    // The start's spawner stands it within a metre of the start, level with it.
    const Vec4 at = *Morvek::RenGetPosition(player);
    // The start is at z = -3, so adding 3 gives the offset along z. The small slack allows for
    // float rounding at the edge of the one-metre circle.
    EXPECT_LE(std::hypot(at.x - 2.0f, at.z + 3.0f), 1.0f + 1e-4f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(Morvek::gpSpawnerManager->FindComp(Players().SinglePlayerStarts()[0])->spawnedCount, 1);
    PlayerComp* comp = Players().GetPlayerComp(player);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->GetPlayerIndex(), 0);
    EXPECT_EQ(Players().GetPlayerRen(0), player);
    EXPECT_EQ(comp->camera, gpMorvekEngine->cameras.GetGameCamera());
    // The controller's maps, then once more as the progression binding sets
    // the controller again.
    EXPECT_EQ(gLog, (std::vector<std::string>{"push default 0", "push orsek 0", "push singleplayer 0", "remove orsek 0",
                                              "remove singleplayer 0", "remove default 0", "push default 0",
                                              "push orsek 0", "push singleplayer 0", "volumes " + std::to_string(player)}));
    // Exactly one entry is expected even though the controller was set twice during the spawn.
    ASSERT_EQ(social.factions.size(), 1u);
    EXPECT_EQ(social.factions[0].ren, player);
    EXPECT_EQ(social.factions[0].crc, NameCrc("Player"));
    EXPECT_EQ(social.factions[0].name, "Player");

    // A name that is no actor: no entity, but the volumes are still evaluated.
    gLog.clear();
    Players().SetPlayerName("nobody.actor.xml", false);
    // The evaluation hook runs on a failed spawn too and then receives entity 0, so a hook bound
    // here has to cope with an ID that has no entity.
    EXPECT_EQ(Players().SpawnPlayer(false), 0u);
    EXPECT_EQ(gLog, std::vector<std::string>{"volumes 0"});
}

// A world whose name starts "mp_" plays the match's actor for player 0.
TEST_F(PlayerSpawnTest, AMultiplayerWorldSpawnsTheMatchsActorForPlayerZero)
{
    // The schema is registered before the options are loaded, since the definition needs its type
    // to be known when it is read.
    Morvek::RegisterMultiplayerSchema();
    OpenRoom({Actor("hero"), Actor("knight"),
              {"options.mpoptions.xml", "<?xml version=\"1.0\"?>\n<MpOptionsDef><mMpCharacterPlayerOne>knight.actor.xml"
                                        "</mMpCharacterPlayerOne></MpOptionsDef>\n"}});
    Morvek::CreateMpGameMgr();
    Morvek::gpMpGameMgr->LoadMpOptions();
    Start("start", Vec4(0, 0, 0));
    Players().SetPlayerName("hero.actor.xml", false);
    // Spawns in the named world and returns the CRC of the actor used, or 0 if there is none. The
    // CRC is read before the player is destroyed, and the destruction lets the next call spawn
    // again as the sole player.
    const auto spawnedActor = [&](const char* world) {
        SetCurrentWorldName(world);
        const RenID player = Players().SpawnPlayer(false);
        const Morvek::Ren* record = Morvek::RenGetRecord(player);
        const uint32_t actor = record && record->actorItem ? record->actorItem->mNameCrc : 0;
        Morvek::RenDestroy(player);
        return actor;
    };
    // The prefix matches regardless of case: "MP_arena" takes the match's knight, while "hall"
    // falls back to the player's own hero.
    EXPECT_EQ(spawnedActor("MP_arena"), Key("Plenk/Actors/knight.actor.xml"));
    EXPECT_EQ(spawnedActor("hall"), Key("Plenk/Actors/hero.actor.xml"));
    Morvek::DestroyMpGameMgr();   // without the manager a multiplayer world plays the player's own actor
    EXPECT_EQ(spawnedActor("mp_arena"), Key("Plenk/Actors/hero.actor.xml"));
    // The world name is global, so it is cleared to keep a later test from starting in a
    // multiplayer world.
    SetCurrentWorldName(nullptr);
}

TEST_F(PlayerSpawnTest, OnlyASocialComponentIsGivenTheFaction)
{
    OpenRoom({Actor("hero")});
    Start("start", Vec4(0, 0, 0));
    Players().SetPlayerName("hero.actor.xml", false);
    // GetSocialComp now returns null for the player. The spawn must still succeed and merely leave
    // out the faction.
    social.players = false;
    ASSERT_NE(Players().SpawnPlayer(false), 0u);
    EXPECT_TRUE(social.factions.empty());
}

TEST_F(PlayerSpawnTest, ACostumeChangeReplacesThePlayerInPlaceOnlyWhenTheActorCanBeHad)
{
    OpenRoom({Actor("hero")});
    // The knight is in a pack of its own and not in the room, so the change succeeds only if that
    // pack gets loaded first.
    WritePack("knight.actor.xml", {Asset("Plenk/Actors/knight.actor.xml", ASSET_TYPE_ACTOR,
                                         Actor("knight").second)});
    Start("start", Vec4(0, 0, 0));
    Players().SetPlayerName("hero.actor.xml", false);
    const RenID hero = Players().SpawnPlayer(false);
    ASSERT_TRUE(Morvek::RenIsValid(hero));
    Morvek::LocationComp* location = Morvek::RenGetRecord(hero)->location;
    location->SetRotationEulerDegrees(90.0f, 0.0f, 0.0f, false);
    location->SetPosition(Vec4(1, 0, 2), false);
    // Copied by value, because the location belongs to the hero and is gone once the costume
    // change destroys it. The turn and the offset set above make a lost rotation or position
    // visible.
    const VintraMath::Mat44 before = location->matrix;

    Players().EndFrame();   // nothing asked
    EXPECT_EQ(Players().GetPlayerRen(0), hero);
    Players().RequestCostumeChange(0, "ghost");   // no such pack
    Players().EndFrame();
    // A request whose actor cannot be had is dropped and not tried again in the next frame, and
    // the hero keeps controller 0.
    EXPECT_FALSE(Players().mCostumeChangePending);
    EXPECT_EQ(Players().GetPlayerRen(0), hero);
    EXPECT_TRUE(Morvek::RenIsValid(hero));

    Players().RequestCostumeChange(0, "knight");
    // The request by itself replaces nothing; EndFrame carries it out. Entity IDs kept from before
    // this call must be looked up again through the controller.
    Players().EndFrame();
    EXPECT_FALSE(Morvek::RenIsValid(hero));
    const RenID knight = Players().GetPlayerRen(0);
    ASSERT_TRUE(Morvek::RenIsValid(knight));
    EXPECT_EQ(Morvek::RenGetNameCrc(knight), NameCrc("Player"));
    const VintraMath::Mat44& after = Morvek::RenGetRecord(knight)->location->matrix;
    // Four rows of three columns cover the rotation and, in the last row, the position; the fourth
    // column is left out of the comparison.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(after.m[r][c], before.m[r][c], 1e-5f) << r << " " << c;

    // A player destroyed before the costume pass: nothing to replace.
    Players().RequestCostumeChange(0, "knight");
    // The request is still pending when its player goes. EndFrame must then neither use the dead
    // entity nor create a new player.
    Morvek::RenDestroy(knight);
    Players().EndFrame();
    EXPECT_EQ(Players().GetPlayerRen(0), 0u);
}

// The progression records behind the spawn: the actor a start makes, the
// rank profile, and the game services that checkpoints and pickups reach.
class RecordingRecord : public Morvek::PlayerDravnPersistance {
public:
    // The two rank overrides log without calling the base, so the tests see which was called and
    // in what order while no rank data changes.
    void LoadActorRankProfile() override { gLog.push_back("load actor ranks"); }
    void ApplyRanksToPlayer() override { gLog.push_back("apply ranks"); }
    // Reports success without calling the base class, so a test that needs an unlocked package in
    // the record's data must write it there itself.
    bool UnlockPackage(uint32_t hash) override
    {
        gLog.push_back("unlock " + std::to_string(hash));
        return true;
    }
};

class RecordingRecords : public Morvek::PlayerDravnPersistanceManager {
protected:
    // This is the factory the manager uses for its records, so records it makes for a profile or a
    // spawned player write to the log as well.
    std::unique_ptr<Morvek::PlayerDravnPersistance> NewRecord() override { return std::make_unique<RecordingRecord>(); }
};

// The defaults matter to the tests: an entity is no save point until its attribute is set, and the
// pickup radius of 1 reaches a pickup placed on the player.
const char kLevelMarkerSchema[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_CHECKPOINT" name="Checkpoint" class1="ATTRIB_CLASS_MARKER">
    <Bool name="checkpoint_savepoint" value="0" flags="REN"/>
  </AttribGroup>
  <AttribGroup id="ATTRIB_GROUP_REWARD" name="Reward" class1="ATTRIB_CLASS_ACTOR">
    <String name="reward_unlock_package" flags="REN"/>
    <Float name="reward_pickup_radius" value="1" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

class ProgressionSpawnTest : public PlayerSpawnTest {
protected:
    void SetUp() override
    {
        PlayerSpawnTest::SetUp();
        Morvek::RegisterSpawnerSchema();
        WorldTest::ReadSchemaTextOnce(kLevelMarkerSchema, "level marker schema");
        Morvek::gpPlayerDravnPersistanceManager = &records;
        // The services are cleared before the binding, so anything an earlier test left there is
        // gone. The record manager is already in its global at this point.
        Morvek::ResetQuorvaneServices();
        Morvek::BindProgressionServices();
        Players().SetPlayerName("hero.actor.xml", false);
    }
    void TearDown() override
    {
        Morvek::ResetQuorvaneServices();
        PlayerSpawnTest::TearDown();   // the controllers let go of their records first
        Morvek::gpPlayerDravnPersistanceManager = nullptr;
    }
    // A single-player start whose marker copy may ask for the actor's rank profile.
    Morvek::SpawnDef* StartWithDefinition(const char* name)
    {
        // The block is returned so that a test can edit it between spawns: the rank test sets a
        // flag after two spawns, and the third follows it.
        auto* def = static_cast<Morvek::SpawnDef*>(Def::DefinitionNewBlock(Def::DefTypeFromName("DT_SPAWN"), false));
        def->mType = Morvek::kSpawnerPlayer;
        Players().AddStartPoint(spawners.CreatePlayerSpawner(MakeRen(name), def), true);
        return def;
    }
    // Returns 0 for an entity without a record or without an actor, so a failed spawn shows up as
    // a mismatch and not as a crash.
    static uint32_t ActorOf(RenID ren)
    {
        const Morvek::Ren* record = Morvek::RenGetRecord(ren);
        return record && record->actorItem ? record->actorItem->mNameCrc : 0;
    }
    // Keeps the lines containing "ranks", which are those for loading and applying, and drops the
    // map and volume lines of the same spawn. The order is preserved.
    static std::vector<std::string> RankCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& line : gLog)
            if (line.find("ranks") != std::string::npos)
                calls.push_back(line);
        return calls;
    }

    RecordingRecords records;
};

TEST_F(ProgressionSpawnTest, AStartMakesTheActorTheRecordChoseUnlessTheStartOrThePlayerNamedOne)
{
    OpenRoom({Actor("hero"), Actor("knight")});
    Morvek::SpawnerComp* start = spawners.FindComp(Start("start", Vec4(0, 0, 0)));
    // A row sets up the three sources of an actor: the record's costume, the start's own actor and
    // a name the player chose. Either of the last two overrides the costume.
    struct Row {
        const char* what;
        const char* costume;   // null: no record of the profile yet
        bool ownActor, named;
        const char* actor;
    };
    const Row rows[] = {
        {"no record", nullptr, false, false, "hero"},
        {"the record's costume", "knight.actor.xml", false, false, "knight"},
        {"a costume that is no actor", "ghost.actor.xml", false, false, "hero"},
        {"the player named an actor", "knight.actor.xml", false, true, "hero"},
        {"the start names its own", "knight.actor.xml", true, false, "hero"},
    };
    // The row without a record has to come first, because the later ones leave profile 0 with a
    // record and a costume. For the ghost costume, which has no actor, the spawn falls back to the
    // hero.
    for (const Row& row : rows) {
        if (row.costume)
            records.FindOrCreateByProfile(0)->SetCostume(row.costume);
        start->ownActor = row.ownActor;
        // Set again for each row because a spawn clears the flag, as the check below confirms.
        Players().SetPlayerName("hero.actor.xml", row.named);
        const RenID player = Players().SpawnPlayer(false);
        EXPECT_EQ(ActorOf(player), Key(std::string("Plenk/Actors/") + row.actor + ".actor.xml")) << row.what;
        EXPECT_FALSE(Players().mPlayerNameSet) << row.what << ": the choice is used up";
        Morvek::RenDestroy(player);
    }
}

TEST_F(ProgressionSpawnTest, ALevelPackBuildMakesNoPlayerUnlessOneWasNamed)
{
    OpenRoom({Actor("hero")});
    Morvek::SpawnerComp* start = spawners.FindComp(Start("start", Vec4(0, 0, 0)));
    gpMorvekEngine->packBuildMode = true;
    // The refused spawn returns entity 0 and must not raise the start's count, unlike an ordinary
    // spawn, which raises it to 1.
    EXPECT_EQ(start->SpawnByAssetName("Player", "hero.actor.xml"), 0u);
    EXPECT_EQ(start->spawnedCount, 0);
    // The flag is a setting of the engine and not of the start, so the test switches it back
    // itself.
    gpMorvekEngine->packBuildMode = false;
}

TEST_F(ProgressionSpawnTest, ARecordMadeForThePlayerOrAStartThatAsksTakesTheActorsRankProfile)
{
    OpenRoom({Actor("hero")});
    Morvek::SpawnDef* start = StartWithDefinition("start");
    const auto spawnRanks = [&] {
        // Lines from an earlier spawn are dropped here, and the rank lines are copied before the
        // player is destroyed, so the list covers exactly one spawn.
        gLog.clear();
        const RenID player = Players().SpawnPlayer(false);
        EXPECT_TRUE(Morvek::RenIsValid(player));
        std::vector<std::string> calls = RankCalls();
        Morvek::RenDestroy(player);
        return calls;
    };
    // The profile has no record: one is made for the player's entity.
    EXPECT_EQ(spawnRanks(), (std::vector<std::string>{"apply ranks", "load actor ranks"}));
    // The profile's record, held by no player, is found: its ranks go to
    // the player, before and after the checkpoint.
    records.FindOrCreateByProfile(0)->ClearBound();
    // The earlier spawn already gave profile 0 a record. ClearBound detaches it from a player, so
    // this spawn finds it again and nothing is loaded from the actor.
    EXPECT_EQ(spawnRanks(), (std::vector<std::string>{"apply ranks", "apply ranks"}));
    // A start that asks for the actor's rank profile: the found record takes it.
    start->mAISpawnDef.mbUseRankProfileInActorAttribs = 1;
    // The flag turns the second step from applying into loading, although the record was found and
    // not made.
    EXPECT_EQ(spawnRanks(), (std::vector<std::string>{"apply ranks", "load actor ranks"}));
}

// Before any profile has a record the spawned player is given one, and that
// record is profile 0's from then on: the level hooks that come after the
// spawn find the player's record, not a second one.
TEST_F(ProgressionSpawnTest, TheRecordMadeForASpawnedPlayerIsThatOfTheControllersProfile)
{
    OpenRoom({Actor("hero")});
    Start("start", Vec4(0, 0, 0));
    // Confirms the starting point: if a record existed already, the checks below would not show
    // that the spawn made it.
    ASSERT_EQ(records.FindByProfile(0), nullptr);
    const RenID player = Players().SpawnPlayer(false);
    Morvek::PlayerDravnPersistance* record = Morvek::RecordOfPlayer(player);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetProfileKey(), 0);
    EXPECT_EQ(Morvek::PlayerZeroRecord(), record);
    // Pointer equality matters here: another record for profile 0 would hold progress that the
    // spawned player never sees.
    EXPECT_EQ(records.FindOrCreateByProfile(0), record);
}

TEST_F(ProgressionSpawnTest, CheckpointsPickupsAndRanksReadAndWriteTheSpawnedPlayersRecord)
{
    OpenRoom({Actor("hero")});
    Start("start", Vec4(0, 0, 0));
    // Made before the spawn, so the player is bound to this record and the pointer stays good for
    // the checks to the end of the test.
    Morvek::PlayerDravnPersistance* record = records.FindOrCreateByProfile(0);
    const RenID player = Players().SpawnPlayer(false);
    ASSERT_EQ(Morvek::RecordOfPlayer(player), record);
    ASSERT_EQ(Morvek::PlayerZeroRecord(), record);
    Morvek::GameMessageMgr messages;
    Morvek::gpGameMessageMgr = &messages;
    Morvek::CheckpointManager checkpoints;
    Morvek::gpCheckpointManager = &checkpoints;

    // Checkpoints: the first sector entered, the sectors walked, the save point's auto-save.
    const RenID first = MakeRen("first"), save = MakeRen("save");
    Morvek::RenAttribSetBoolean(save, NameCrc("checkpoint_savepoint"), true);
    // This call also gives the entity its checkpoint component; the FindComp calls below rely on
    // that and do not test for null.
    checkpoints.SetLastCheckpoint(first);
    EXPECT_EQ(record->GetCheckpointRenName(), NameCrc("first"));
    Morvek::Sector a, b;
    a.nameCrc = 11;
    b.nameCrc = 22;
    checkpoints.FindComp(first)->AddSector(&a);
    checkpoints.FindComp(first)->AddSector(&b);
    EXPECT_EQ(record->GetCheckpointSectors()[0], 11u);
    // The counter belongs to shared campaign state and need not start at zero, so the test
    // compares the increase.
    const int autoSaves = Morvek::GameManager::GetCampaignState()->autoSavesRaised;
    checkpoints.SetLastCheckpoint(save);
    EXPECT_EQ(record->GetCheckpointRenName(), NameCrc("save"));
    // The sectors gathered at the first checkpoint, 11 and 22, survive the move to the second one,
    // and the entry after them is 0.
    EXPECT_EQ(record->GetCheckpointSectors()[1], 22u);
    EXPECT_EQ(record->GetCheckpointSectors()[2], 0u);
    EXPECT_EQ(Morvek::GameManager::GetCampaignState()->autoSavesRaised, autoSaves + 1);
    EXPECT_EQ(Morvek::GetQuorvaneServices().currentSaveSlot(), -1);

    // Pickups: an unlocked package keeps its pickup out; a level whose
    // packages are all in counts its completion in counter 0.
    record->Data().mUnlockedPackages[0] = {NameCrc("POWER_GEM_ENERGY"), 2};
    // The entry and the count are written by hand, since the recording UnlockPackage stores
    // nothing in the record.
    record->Data().mNumUnlockedPackages = 1;
    Morvek::RewardManager rewards;
    Morvek::gpRewardManager = &rewards;
    const RenID gem = MakeRen("gem", Vec4(4, 0, 0));
    Morvek::RenAttribSetString(gem, Morvek::GetRewardAttribTags().unlockPackage, "POWER_GEM_ENERGY");
    rewards.CreateRewardComp(gem);
    // The unlocked package is noticed during this initialisation, so the record's data has to be
    // filled in before it.
    rewards.InitRewardComp(gem);
    EXPECT_FALSE(Morvek::RenIsInWorld(gem));
    // The level name is set before InitPostWorldLoad, which decides for the current level whether
    // its packages are all in.
    MorvekSetCurrentLevelName("Nimbara_Act2");
    rewards.InitPostWorldLoad();
    EXPECT_EQ(record->GetStatPoints(0), 1);
    EXPECT_EQ(record->GetStatPointsTotal(0), 1);
    MorvekSetCurrentLevelName("");

    // The character's ranks and the damage difficulty are the record's.
    record->GetActiveRanks()[Morvek::kRankGrip] = 3;
    Morvek::QuorvaneServices& services = Morvek::GetQuorvaneServices();
    EXPECT_EQ(services.playerRank(player, Morvek::kRankGrip), 3);
    // The service writes straight into the bound record, so the change is visible there without a
    // save or a second call.
    services.setPlayerRank(player, Morvek::kRankPush, 2);
    EXPECT_EQ(record->GetActiveRanks()[Morvek::kRankPush], 2);
    // kNumRanks lies one past the last rank. The service answers 1 for it and does not read beyond
    // the array.
    EXPECT_EQ(services.playerRank(player, Morvek::kNumRanks), 1);   // no such rank
    EXPECT_EQ(services.playerRank(MakeRen("stranger"), 0), 1);      // no record
    record->SetDifficulty(2);
    EXPECT_EQ(services.difficulty(), 2);

    // The managers are locals, so their components are cleared and the globals set to null before
    // the function ends and destroys them.
    rewards.DestroyAllComps();
    Morvek::gpRewardManager = nullptr;
    checkpoints.DestroyAllComps();
    Morvek::gpCheckpointManager = nullptr;
    messages.DestroyAllMessageComps();
    Morvek::gpGameMessageMgr = nullptr;
}

TEST_F(ProgressionSpawnTest, ACollectedPickupUnlocksInTheRecordAndCountsInTheLevelsStatistics)
{
    OpenRoom({Actor("hero")});
    Start("start", Vec4(0, 0, 0));
    Morvek::PlayerDravnPersistance* record = records.FindOrCreateByProfile(0);
    Morvek::DataTracking tracker;
    // Installed before the spawn, because the spawn is what connects the tracker to the statistics
    // block of the player's record.
    Morvek::gpDataTracking = &tracker;
    const RenID player = Players().SpawnPlayer(false);
    ASSERT_EQ(tracker.GetBlock(), record->GetDataTrackingBlock()) << "the spawned player's record holds the statistics";
    Morvek::RewardManager rewards;
    Morvek::gpRewardManager = &rewards;
    // Placed exactly on the player, at distance 0, so the first ThinkAll collects it.
    const RenID cube = MakeRen("cube", Morvek::RenGetPositionOrOrigin(player));
    Morvek::RenAttribSetString(cube, Morvek::GetRewardAttribTags().unlockPackage, "COMBO_SPHERE_NIMBARA_ACT2");
    rewards.CreateRewardComp(cube);
    rewards.InitRewardComp(cube);
    // Set before the pickup is collected, because the count is filed under the CRC of the current
    // level's name.
    MorvekSetCurrentLevelName("Nimbara_Act2");
    // The spawn has written map and volume lines by now; clearing them leaves the unlock as the
    // single expected entry.
    gLog.clear();
    rewards.ThinkAll();

    EXPECT_FALSE(Morvek::RenIsInWorld(cube));
    EXPECT_EQ(gLog, std::vector<std::string>{"unlock " + std::to_string(NameCrc("COMBO_SPHERE_NIMBARA_ACT2"))});
    const Morvek::QuorvaneServices& services = Morvek::GetQuorvaneServices();
    EXPECT_EQ(services.levelStat(Morvek::kLevelStatPackagesCollected, NameCrc("Nimbara_Act2")), 1);
    EXPECT_EQ(services.levelStat(Morvek::kLevelStatAllPackagesCollected, 0), 1);
    // Reads the same count directly from the tracker, which shows that the service and the tracker
    // use the same storage.
    EXPECT_EQ(tracker.GetLevelStat(7, 0, NameCrc("Nimbara_Act2")), 1u);
    // The level already counts its packages: a later load adds nothing.
    rewards.InitPostWorldLoad();
    EXPECT_EQ(services.levelStat(Morvek::kLevelStatPackagesCollected, NameCrc("Nimbara_Act2")), 1);

    MorvekSetCurrentLevelName("");
    rewards.DestroyAllComps();
    Morvek::gpRewardManager = nullptr;
    // The tracker is a local, and TearDown would destroy the player only after it was gone, so the
    // player is destroyed here while the tracker is still installed.
    Morvek::RenDestroy(player);
    Morvek::gpDataTracking = nullptr;
}

} // namespace
