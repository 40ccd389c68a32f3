// Characters and the game's game component over real move sets: energy and
// its regeneration, shields, zones, collision-damage credit, the damage
// path, blocking, attacker slots, the grapple test, and the animation cues,
// events and windows through the block-event callers.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"
#include "animation/gamelayer/GameBlockEventFactory.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "engine/entity/LocationComp.h"
#include "fx/boneblur/BoneBlurComp.h"
#include "game/hooks/QuorvaneAnimHooks.h"
#include "physics/CommandQueue.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace MoveSetTest;
using namespace Morvek;

namespace {

// What the later systems were told, and what they answer.
struct Record {
    // Handles that FakeAI reports as AIs. Adding a handle is enough to make an entity an AI here,
    // with no real AI component behind it.
    std::set<RenID> ais;
    // Targets of AIs and of players alike, as both target services read it. A handle without an
    // entry yields 0, meaning no target.
    std::map<RenID, RenID> aiTargets;
    bool playerBlocking = false;
    float timedThreshold = 0.5f;
    // Each reward is stored as "what:victim:amount:kind", with the amount cut to a whole number,
    // so a test can compare a whole list at once.
    std::vector<std::string> rewards;
    std::vector<std::pair<RenID, int>> ranks;
    bool abilityAccepted = true;
    int abilityCalls = 0;
};
// The service lambdas capture nothing and reach the running test's record through this pointer. It
// is set in SetUp and cleared in TearDown once the managers are gone.
Record* gRecord = nullptr;

class FakeAI : public AIManager {
public:
    bool HasAIComp(RenID ren) const override { return gRecord && gRecord->ais.count(ren) != 0; }
};

// Gives each test fresh managers, with services that write to record or answer from it. Tests
// build characters with Make, MakePlayer or MakeAI, drive them through damage, windows, cues or
// ThinkAll, and then read the signals, the component fields and the record.
class CharacterTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The "caster" move set differs from "main" in that its state carries an ability. That is
        // what the ability cue test needs, since the Idle state of "main" has none.
        MoveSetWrite::MacroState cast("Cast");
        cast.abilities = {{"Plenk/Abilities/zap.ability.xml"}};
        Open({{"main", {"Idle", {{"Idle"}}}}, {"caster", {"Cast", {cast}}}});
        RegisterCharacterAttribSchema();
        // Several tests write gEngineGameTime directly, so each one has to begin from a reset
        // clock.
        MorvekResetEngineTime();
        gRecord = &record;
        // The resets run before the install, because resetting afterwards would take away the
        // hooks that the install sets, such as isPlayer.
        ResetQuorvaneServices();
        ResetGameCompHooks();
        InstallGameQuorvaneComp();
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpCharacterManager = new CharacterManager;
        gpPlayerManager = new PlayerManager;
        gpAIManager = new FakeAI;
        QuorvaneServices& s = GetQuorvaneServices();
        s.aiTarget = [](RenID ai) { return gRecord->aiTargets[ai]; };
        s.playerAimTarget = [](RenID player) { return gRecord->aiTargets[player]; };
        s.playerIsBlocking = [](RenID) { return gRecord->playerBlocking; };
        s.playerTimedBlockThreshold = [](RenID) { return gRecord->timedThreshold; };
        // Rewards are only noted down, so a test sees what would have been granted without a real
        // player progression behind it.
        s.playerReward = [](RenID, PlayerReward what, RenID victim, float amount, int kind, RenID) {
            gRecord->rewards.push_back(std::to_string(int(what)) + ":" + std::to_string(victim) + ":" +
                                       std::to_string(int(amount)) + ":" + std::to_string(kind));
        };
        s.setPlayerRank = [](RenID player, int power, int) { gRecord->ranks.emplace_back(player, power); };
        // Counts the call before answering, so refused abilities are counted as well as accepted
        // ones.
        s.executeAbility = [](RenID, const AbilityAssetKey&, AbilityData&, bool, bool) {
            ++gRecord->abilityCalls;
            return gRecord->abilityAccepted;
        };
    }
    void TearDown() override
    {
        // Characters are deleted first, while the game components they point to and the message
        // manager still exist. The AI manager goes before gRecord is cleared, because it answers
        // from that record.
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        delete gpAIManager;
        gpAIManager = nullptr;
        // The factory is set for the whole program, so it is removed here; otherwise a later
        // fixture would get this game's component from its own manager.
        SetGameCompFactory(nullptr, 0);
        ResetGameCompHooks();
        ResetQuorvaneServices();
        gRecord = nullptr;
        Fixture::TearDown();
    }

    // A character with its move set, game and character components, health
    // 100 and every stat at its default; the attributes and switches are set
    // before its components are made.
    RenID Make(const char* name, const std::vector<std::pair<const char*, float>>& floats = {},
               const VintraMath::Vec4& position = VintraMath::Vec4(0, 0, 0, 1), const char* moveSet = "main",
               const std::vector<uint32_t>& switches = {})
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, position);
        for (const auto& [attrib, value] : floats)
            RenAttribSetFloat(id, NameCrc(attrib), value);
        for (uint32_t crc : switches)
            RenAttribSetBoolean(id, crc, true);
        // The move set comes before the components, and both components exist before either init
        // call runs, so each init can count on the other one being there.
        Character(id, moveSet);
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        return id;
    }
    RenID MakePlayer(const char* name, const std::vector<std::pair<const char*, float>>& floats = {})
    {
        const RenID id = Make(name, floats);
        // The player component is added last, so while Make runs the entity is not yet a player.
        gpPlayerManager->GetOrCreateComp(id, 0);
        return id;
    }
    RenID MakeAI(const char* name, const VintraMath::Vec4& position = VintraMath::Vec4(0, 0, 0, 1),
                 const std::vector<std::pair<const char*, float>>& floats = {})
    {
        // Takes up one entity handle, which is also listed as an AI. The real handle is added only
        // after Make, so its components are built before it counts as an AI.
        record.ais.insert(RenCreate("placeholder", 0)->renID);   // keeps the handles apart from the players'
        const RenID id = Make(name, floats, position);
        record.ais.insert(id);
        return id;
    }
    // Dereferences the lookup without a check, so it may be called only for an entity that has a
    // character component. The same holds for Game below, which is why tests use
    // GetGameQuorvaneComp directly when they expect null.
    static CharacterComp& Char(RenID ren) { return *gpCharacterManager->GetCharacterComp(ren); }
    static GameQuorvaneComp& Game(RenID ren) { return *GetGameQuorvaneComp(ren); }
    // Signals are read and written on layer 0 only. In looks at what the game tells the move set,
    // and Out at what the move set tells the game.
    MoveSetStateMachine& Main(RenID ren) { return manager.GetMoveSetStateMachine(ren)->Layer(0); }
    bool In(RenID ren, int signal) { return TestSignal(Main(ren).inSignals, signal); }
    bool Out(RenID ren, int signal) { return TestSignal(Main(ren).outSignals, signal); }
    void SetOut(RenID ren, int signal, bool on) { WriteSignal(Main(ren).outSignals, signal, on); }
    // The type and the flags share one word, and each hit asks for a reaction. Flags such as
    // blockable or melee are therefore opt-in, and a hit built without them tests the unblockable
    // case.
    static GameDamage Hit(float amount, uint16_t type, RenID attacker = 0, uint32_t flags = 0)
    {
        GameDamage d;
        d.amount = amount;
        d.attacker = attacker;
        d.typeWord = type | kDamageWantsHitReaction | flags;
        return d;
    }

    Record record;
};

// Energy runs from -50 to 100 and regenerates 10 per second. A spend pauses regeneration for 1
// second, or for 3 when it leaves the value negative.
const std::vector<std::pair<const char*, float>> kEnergy = {
    {"Orsek_Stat_MaxEnergy", 100}, {"Orsek_Stat_MinEnergy", -50}, {"Orsek_Stat_NegEnergyRegenTimer", 3},
    {"Orsek_Stat_RegenHiatusTimer", 1}, {"Orsek_Stat_EnergyRegen", 10},
};

// Energy.

TEST_F(CharacterTest, ASpendAtZeroGoesNegativeThenPausesLongerAndRefusesTheNext)
{
    const RenID id = Make("hero", kEnergy);
    RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), true);
    CharacterComp& c = Char(id);
    // The energy switch was turned on after Make had already initialised the character, so Init
    // runs again to take up the maximum of 100.
    c.Init();
    ASSERT_EQ(c.energy.GetValue(), 100.0f);
    c.energy.value = 0.0f;
    // At exactly 0 a spend is still allowed and may overdraw: 0 - 20 = -20. Being below 0 then
    // selects the 3 second pause and makes the next checked spend fail without changing the value.
    EXPECT_TRUE(c.ConsumeEnergy(20.0f, true));
    EXPECT_EQ(c.energy.GetValue(), -20.0f);
    EXPECT_EQ(c.energyRegenPause, 3.0f);
    EXPECT_FALSE(c.ConsumeEnergy(5.0f, true));
    EXPECT_EQ(c.energy.GetValue(), -20.0f);
    // A single spend stops at the minimum.
    EXPECT_TRUE(c.ConsumeEnergy(500.0f, false));
    // With false as the second argument the spend goes through even though the value is already
    // negative, and -20 - 500 is held at -50.
    EXPECT_EQ(c.energy.GetValue(), -50.0f);
    // Without the energy switch everything is affordable.
    RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), false);
    EXPECT_TRUE(c.CanAffordEnergy(5.0f));
    EXPECT_EQ(c.GetMaxEnergy(), 0.0f);
}

TEST_F(CharacterTest, EnergyRegeneratesOnlyWhenNothingHoldsItBack)
{
    // One row per condition. Apart from the first, each row changes a single thing from the free
    // case, so a failure points at the condition that broke.
    struct Case {
        const char* what;
        bool noRegen;
        float pause;
        float health;
        bool gameComp;
        float expected;
    };
    // The free row gains 10 per second over 0.1 seconds, 50 to 51. In the pause row, 0.5 seconds
    // outlast the step of 0.1, so nothing is added.
    const Case cases[] = {
        {"free", false, 0.0f, 100.0f, true, 51.0f},
        {"Out_NoFERegen", true, 0.0f, 100.0f, true, 50.0f},
        {"during the pause", false, 0.5f, 100.0f, true, 50.0f},
        {"at health 0", false, 0.0f, 0.0f, true, 50.0f},
        {"without a game component", false, 0.0f, 100.0f, false, 50.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        const RenID id = Make(("regen" + std::to_string(n++)).c_str(), kEnergy);
        RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), true);
        CharacterComp& comp = Char(id);
        comp.Init();
        comp.energy.value = 50.0f;
        comp.energyRegenPause = c.pause;
        SetOut(id, kOut_NoFERegen, c.noRegen);
        Game(id).health.value = c.health;
        // The game component is removed only after its health has been written, because Game needs
        // it to exist.
        if (!c.gameComp)
            gpGameManager->DestroyGameComp(id);
        // This also steps the characters of earlier rows, which does no harm because each row sets
        // and reads its own component.
        gpCharacterManager->ThinkAll(0.1f);
        EXPECT_FLOAT_EQ(comp.energy.GetValue(), c.expected) << c.what;
        // The signal follows from having energy and not from regenerating, so it is up in the
        // held-back rows too.
        EXPECT_EQ(In(id, kIn_HasVurorEnergy), true) << c.what;
    }
    // A frame time of 0 thinks nothing.
    const RenID id = Make("still", kEnergy);
    RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), true);
    Char(id).Init();
    Char(id).energy.value = 50.0f;
    gpCharacterManager->ThinkAll(0.0f);
    EXPECT_EQ(Char(id).energy.GetValue(), 50.0f);
    // The pause never exceeds the delay of the value's current sign.
    Char(id).energyRegenPause = 10.0f;
    gpCharacterManager->ThinkAll(0.1f);
    // The result is 1.0 and not 0.9, so the limit is applied after the frame time has been taken
    // off: 10 - 0.1 = 9.9, cut to the positive delay of 1.
    EXPECT_EQ(Char(id).energyRegenPause, 1.0f);
}

// The character reads its game component's health every think without a
// search: whichever of the two is made first, the pair finds each other,
// and each forgets the other when it goes.
TEST_F(CharacterTest, TheCharacterKeepsItsGameComponentWhicheverCameFirstUntilEitherGoes)
{
    // Puts energy at 50 and the pause at 0 first, so whether the value rises depends on the game
    // component and its health alone.
    const auto regenerates = [](RenID id) {
        CharacterComp& comp = Char(id);
        comp.energy.value = 50.0f;
        comp.energyRegenPause = 0.0f;
        gpCharacterManager->ThinkAll(0.1f);
        return comp.energy.GetValue() > 50.0f;
    };
    for (const bool gameFirst : {true, false}) {
        SCOPED_TRACE(gameFirst ? "game component first" : "character first");
        // Built by hand because Make has a fixed order, game component first. InitCrossComp is
        // left out as well, so the link has to come from creating the components.
        const RenID id = RenCreate(gameFirst ? "pair_game_first" : "pair_character_first", 0)->renID;
        for (const auto& [attrib, value] : kEnergy)
            RenAttribSetFloat(id, NameCrc(attrib), value);
        RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), true);
        if (gameFirst)
            gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        if (!gameFirst)
            gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->InitCharacterComp(id);
        Game(id).health.value = 100.0f;
        EXPECT_EQ(Char(id).gameComp, &Game(id));
        EXPECT_EQ(Game(id).characterComp, &Char(id));
        EXPECT_TRUE(regenerates(id));
        // Without its game component the character has no health to regenerate by.
        gpGameManager->DestroyGameComp(id);
        // The pointer must be cleared here, since the character reads health through it at each
        // think and would otherwise read a destroyed component.
        EXPECT_EQ(Char(id).gameComp, nullptr);
        EXPECT_FALSE(regenerates(id));
        // A new one is found again, without binding.
        gpGameManager->GetOrCreateGameComp(id);
        Game(id).health.value = 100.0f;
        EXPECT_EQ(Char(id).gameComp, &Game(id));
        EXPECT_TRUE(regenerates(id));
        // The game component forgets a character that goes first.
        EXPECT_TRUE(gpCharacterManager->DestroyCharacterComp(id));
        // The other direction needs the same care: the damage path of the game component uses its
        // character pointer.
        EXPECT_EQ(Game(id).characterComp, nullptr);
        gpGameManager->DestroyGameComp(id);
    }
}

// Shields, zones, tags, ranks.

TEST_F(CharacterTest, AShieldComesInAndOutOfTheWorldWithItsAbsorbedShare)
{
    const RenID id = Make("bearer");
    // Init makes the shield entity for a character with this switch on, so the switch has to be
    // set before Init is called.
    RenAttribSetBoolean(id, 0x0a4756ab, true);
    CharacterComp& c = Char(id);
    c.Init();
    ASSERT_NE(c.shieldRen, 0u);
    EXPECT_FALSE(c.IsShieldActive());
    // The shield is an entity with a game component of its own, separate from the bearer's.
    EXPECT_NE(GetGameQuorvaneComp(c.shieldRen), nullptr);
    EXPECT_TRUE(RenAttribGetBoolean(c.shieldRen, 0x23ac6cea));
    // The second argument is the share of damage the shield absorbs. Half counts as active but not
    // as full; only after the share reaches 1.0 does IsFullShieldActive hold.
    c.EnableShield(1.5f, 0.5f);
    EXPECT_TRUE(c.IsShieldActive());
    EXPECT_FALSE(c.IsFullShieldActive());
    c.EnableShield(1.5f, 1.0f);   // already in: only the share changes
    EXPECT_TRUE(c.IsFullShieldActive());
    c.RefillEnergyAndDropShield();
    EXPECT_FALSE(c.IsShieldActive());
}

TEST_F(CharacterTest, ZoneSidesComeFromTheVolumesAndOnlyOppositeSidesAreApart)
{
    const RenID a = Make("a");
    const RenID b = Make("b");
    const RenID front = RenCreate("FrontVol", 0)->renID;
    const RenID back = RenCreate("BackVol", 0)->renID;
    // The side is taken from the entity named as the sender: FrontVol gives 1 and BackVol gives 2.
    // Leaving the volume sets it back to 0.
    gpGameMessageMgr->SendMessage(MsgNotifyEnterVolume(), a, front);
    gpGameMessageMgr->SendMessage(MsgNotifyEnterVolume(), b, back);
    EXPECT_EQ(Char(a).zoneSide, 1);
    EXPECT_EQ(Char(b).zoneSide, 2);
    EXPECT_FALSE(Char(a).IsInSameZone(b));
    EXPECT_TRUE(Char(a).IsInSameZone(a));
    // An entity without a character component has no side to compare, so it counts as being in the
    // same zone.
    EXPECT_TRUE(Char(a).IsInSameZone(RenCreate("nobody", 0)->renID));
    gpGameMessageMgr->SendMessage(MsgNotifyExitVolume(), b, back);
    EXPECT_EQ(Char(b).zoneSide, 0);
    // Side 0 is together with either side. The check is made in both directions because the answer
    // must not depend on which character asks.
    EXPECT_TRUE(Char(a).IsInSameZone(b));
    EXPECT_TRUE(Char(b).IsInSameZone(a));
}

TEST_F(CharacterTest, SelectionTagsStopAtTheirCapacityAndRanksAreOnlyThePlayers)
{
    const RenID id = Make("tagged");
    CharacterComp& c = Char(id);
    EXPECT_FALSE(c.AddSelectionTag(1));   // nothing allocated
    // The capacity is fixed here at 2. The third tag is refused and the count stays at 2, so the
    // list does not grow on demand.
    c.AllocateSelectionTags(2);
    EXPECT_TRUE(c.AddSelectionTag(1));
    EXPECT_TRUE(c.AddSelectionTag(2));
    EXPECT_FALSE(c.AddSelectionTag(3));
    EXPECT_EQ(c.selectionTagCount, 2);
    // For a character that is not a player the call passes nothing on, and its push rank still
    // reads 1.
    c.SetVurorRanks(3);
    EXPECT_TRUE(record.ranks.empty());
    EXPECT_EQ(c.GetVurorPushRank(), 1);
    const RenID player = MakePlayer("player");
    Char(player).SetVurorRanks(3);
    // One call covers nine powers, and each of them reaches the service separately.
    EXPECT_EQ(record.ranks.size(), 9u);
}

TEST_F(CharacterTest, CollisionDamageReachesOnlyACreditedPlayerAndOnlyWhatWasDealt)
{
    const RenID player = MakePlayer("player");
    const RenID thrown = Make("thrown");
    const RenID crate = RenCreate("crate", 0)->renID;
    // The crate is marked and the other damaged entities are not. The report further down shows
    // the effect: the crate is named by its handle, while the wall is reported as 0 with its
    // damage type.
    RenAttribSetInt(crate, 0x4cbdf26f, 1);
    CharacterComp& c = Char(thrown);
    EXPECT_TRUE(c.AccumulateCollisionDamage(10.0f, 21, 1.0f, crate, player));
    EXPECT_TRUE(c.AccumulateCollisionDamage(5.0f, 22, 1.0f, RenCreate("wall", 0)->renID, player));
    EXPECT_TRUE(c.AccumulateCollisionDamage(0.0f, 23, 1.0f, RenCreate("floor", 0)->renID, player));
    EXPECT_TRUE(c.AccumulateCollisionDamage(7.0f, 25, 1.0f, RenCreate("else", 0)->renID, player));
    // Damage type 26 is rejected outright, whereas 21, 22, 23 and 25 are accepted, even when they
    // lead to no report later.
    EXPECT_FALSE(c.AccumulateCollisionDamage(7.0f, 26, 1.0f, RenCreate("bad", 0)->renID, player));
    // The 0.5 passed to ThinkAll does not move the window along. The window is measured on
    // gEngineGameTime, which stands at 0 until it is set to 2 below.
    gpCharacterManager->ThinkAll(0.5f);
    EXPECT_TRUE(record.rewards.empty());   // the window is still open
    gEngineGameTime = 2.0f;
    gpCharacterManager->ThinkAll(0.5f);
    const std::string kind = std::to_string(int(PlayerReward::kCollisionReport));
    // The crate gives 10 under its own handle with kind 0, and the wall gives 5 under handle 0
    // with kind 22. The floor took no damage and type 25 is not reported, so two entries remain
    // out of four accepted calls.
    EXPECT_EQ(record.rewards, (std::vector<std::string>{kind + ":" + std::to_string(crate) + ":10:0", kind + ":0:5:22"}));
    // Credited to someone else: nothing reported.
    record.rewards.clear();
    EXPECT_TRUE(c.AccumulateCollisionDamage(10.0f, 21, 1.0f, crate, Make("other")));
    gEngineGameTime = 4.0f;
    gpCharacterManager->ThinkAll(0.5f);
    EXPECT_TRUE(record.rewards.empty());
    // The collected damage is dropped when the window closes even though nobody was credited, so
    // it cannot leak into the next window.
    EXPECT_TRUE(c.collisionDamageByRen.empty());
}

TEST_F(CharacterTest, AWindowHoldsAtMostSevenDamagedRens)
{
    const RenID thrown = Make("thrown");
    CharacterComp& c = Char(thrown);
    // Each pass makes a new entity, although the name repeats, so each takes a place of its own.
    // The eighth entity is turned away with false while the window stays open.
    for (int i = 0; i < 7; ++i) {
        const RenID crate = RenCreate("crate", 0)->renID;
        RenAttribSetInt(crate, 0x4cbdf26f, 1);
        EXPECT_TRUE(c.AccumulateCollisionDamage(1.0f, 21, 1.0f, crate, 0)) << i;
    }
    EXPECT_FALSE(c.AccumulateCollisionDamage(1.0f, 21, 1.0f, RenCreate("eighth", 0)->renID, 0));
}

// The damage path.

TEST_F(CharacterTest, TheGameManagerMakesTheGamesComponentOnlyOnceItIsInstalled)
{
    const RenID id = Make("ren");
    EXPECT_EQ(gpGameManager->FindGameComp(id)->Kind(), kGameQuorvaneCompKind);
    EXPECT_NE(GetGameQuorvaneComp(id), nullptr);
    EXPECT_EQ(Game(id).characterComp, &Char(id));
    EXPECT_EQ(GetGameCompHooks().isPlayer, &RenIsLocalPlayer);
    // Without a factory the manager makes its own plain component. The typed lookup then returns
    // null, even though the entity does have a game component.
    SetGameCompFactory(nullptr, 0);
    const RenID plain = RenCreate("plain", 0)->renID;
    EXPECT_EQ(gpGameManager->GetOrCreateGameComp(plain)->Kind(), kGameQuorvaneCompKind);
    EXPECT_EQ(GetGameQuorvaneComp(plain), nullptr);
    // The manager builds components in slots of fixed size, so a factory that asks for even one
    // byte more is refused before it can write past a slot.
    EXPECT_FALSE(SetGameCompFactory([](void*, RenID) -> GameComp* { return nullptr; }, kGameCompSlotSize + 1));
}

TEST_F(CharacterTest, WhoCannotDieKeepsOneHealthUnlessItFallsToItsDeath)
{
    const RenID id = Make("tough");
    GameQuorvaneComp& g = Game(id);
    g.health.value = 10.0f;
    // The return value is the health really lost: 10 - 1 = 9, not the 50 asked for.
    EXPECT_EQ(g.TakeDamage(Hit(50, kLight), true), 9.0f);
    EXPECT_EQ(g.GetHealth(), 1.0f);
    // Lowers the signal left by the first hit, so finding it up again proves that the second hit
    // raised it, although that one took nothing.
    WriteSignal(Main(id).inSignals, kIn_DamageType_Light, false);
    EXPECT_EQ(g.TakeDamage(Hit(50, kLight), true), 0.0f);
    EXPECT_EQ(g.GetHealth(), 1.0f);
    EXPECT_TRUE(In(id, kIn_DamageType_Light));   // the hit still reacts
    // A falling death ignores the floor of one health. It returns the full 50, even though only 1
    // health was left.
    EXPECT_EQ(g.TakeDamage(Hit(50, kDamageFallingDeath), true), 50.0f);
    EXPECT_FALSE(g.GetHealth() > 0.0f);
    // A character that can die takes it all.
    const RenID frail = Make("frail");
    RenAttribSetBoolean(frail, NameCrc("Orsek_CanDie"), true);
    EXPECT_EQ(Game(frail).TakeDamage(Hit(30, kLight), true), 30.0f);
}

TEST_F(CharacterTest, StatsShieldsAirAndInvulnerabilityScaleTheHit)
{
    // Each row sends a hit of 40 and gives the damage that should be dealt. Half the stat gives 40
    // * 50 / 100 = 20, and a half shield gives 40 * (1 - 0.5) = 20.
    struct Case {
        const char* what;
        int stat;           // stat 20 (light damage taken)
        float absorb;       // < 0: no shield
        bool airborne;
        uint32_t flags;
        uint32_t meterFlags;
        float expected;
    };
    const Case cases[] = {
        {"plain", 100, -1.0f, false, 0, 0, 40.0f},
        {"half the stat", 50, -1.0f, false, 0, 0, 20.0f},
        {"half shield", 100, 0.5f, false, 0, 0, 20.0f},
        {"full shield", 100, 1.0f, false, 0, 0, 0.0f},
        {"airborne, hit flagged", 100, -1.0f, true, kDamageNoEffectAirborne, 0, 0.0f},
        {"airborne, hit not flagged", 100, -1.0f, true, 0, 0, 40.0f},
        {"grounded, hit flagged", 100, -1.0f, false, kDamageNoEffectAirborne, 0, 40.0f},
        {"invulnerable", 100, -1.0f, false, 0, kMeterInvulnerable, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        const RenID id = Make(("v" + std::to_string(n++)).c_str());
        RenAttribSetBoolean(id, NameCrc("Orsek_CanDie"), true);
        // Set before Init so that the rows with a shield have a shield entity for EnableShield to
        // bring in.
        RenAttribSetBoolean(id, 0x0a4756ab, c.absorb >= 0.0f);
        CharacterComp& ch = Char(id);
        ch.Init();
        ch.stats[20] = c.stat;
        // A scale of 7 would make the shield rows far too large, so their 20 and 0 show that the
        // scale is passed over. Rows without a shield get it set back to 1 before the hit.
        ch.damageScale = 7.0f;   // skipped under a shield
        if (c.absorb >= 0.0f)
            ch.EnableShield(1.0f, c.absorb);
        SetOut(id, kOut_Airborne, c.airborne);
        // Added to the flags already there, so whatever the meter starts with is kept.
        Game(id).health.flags |= c.meterFlags;
        if (c.absorb < 0.0f)
            ch.damageScale = 1.0f;
        EXPECT_FLOAT_EQ(Game(id).TakeDamage(Hit(40, kLight, 0, c.flags), true), c.expected) << c.what;
    }
}

TEST_F(CharacterTest, OnlyAnotherVictimEarnsThePlayerItsRewards)
{
    const RenID player = MakePlayer("player");
    RenAttribSetBoolean(player, NameCrc("Orsek_CanDie"), true);
    // The player is both attacker and victim here. The hit does damage but must not pay out.
    Game(player).TakeDamage(Hit(10, kLight, player), true);
    EXPECT_TRUE(record.rewards.empty());
    const RenID enemy = Make("enemy");
    Game(enemy).TakeDamage(Hit(10, kLight, player), true);
    EXPECT_FALSE(record.rewards.empty());
}

TEST_F(CharacterTest, ResistanceShieldsTakeTheStrongestValueOfEachStat)
{
    // Static because the lookup lambda captures nothing and hands out pointers to these objects.
    static ResistanceShield defs[2];
    for (ResistanceShield& d : defs)
        Def::DefInitAttribMap(d.mResistanceMap);
    // What counts as strongest depends on the stat. For stat 20, damage taken, the lower value
    // wins, 50 over 80; for stat 0 the higher one wins, 3 over 0.
    Def::AttribMapSetInt(defs[0].mResistanceMap, kCharacterStatCrcs[20], 50);
    Def::AttribMapSetInt(defs[1].mResistanceMap, kCharacterStatCrcs[20], 80);
    Def::AttribMapSetInt(defs[0].mResistanceMap, kCharacterStatCrcs[0], 0);
    Def::AttribMapSetInt(defs[1].mResistanceMap, kCharacterStatCrcs[0], 3);
    SetResistanceShieldLookup([](const AbilityAssetKey& key, int) -> const ResistanceShield* {
        return key.assetKey == 1 ? &defs[0] : key.assetKey == 2 ? &defs[1] : nullptr;
    });
    const RenID id = Make("shielded");
    Char(id).stats[0] = 0;
    Char(id).Reset();
    // Put back to 0 after Reset, so the 3 seen later can only come from the second shield.
    Char(id).stats[0] = 0;
    GameQuorvaneComp& g = Game(id);
    EXPECT_TRUE(g.AddShield({1, -1}, 0, false));
    // A shield is identified by its key, and adding a key that is already present is refused
    // without a second entry.
    EXPECT_FALSE(g.AddShield({1, -1}, 0, false));
    EXPECT_TRUE(g.AddShield({2, -1}, 0, false));
    EXPECT_EQ(Char(id).stats[20], 50);
    EXPECT_EQ(Char(id).stats[0], 3);
    EXPECT_TRUE(g.RemoveShield({1, -1}));
    // Taking away the stronger shield recomputes the stat from those left, which gives 80 and not
    // the character's default.
    EXPECT_EQ(Char(id).stats[20], 80);
    g.RemoveAllShields();
    EXPECT_TRUE(g.HasNoShield({2, -1}));
    // The lookup goes before the maps are cleared, so nothing can reach a definition whose map is
    // gone.
    SetResistanceShieldLookup(nullptr);
    for (ResistanceShield& d : defs)
        Def::DefAttribMapClear(d.mResistanceMap);
}

// A shield switched off lingers for its restore time and then goes at the
// game manager's update, though the component has nothing else to think about.
TEST_F(CharacterTest, AShieldSwitchedOffGoesAtTheUpdateOnceItsLingerHasRunOut)
{
    static ResistanceShield def;
    Def::DefInitAttribMap(def.mResistanceMap);
    // How long the shield stays after it is switched off. Switched off at time 10, it is still
    // there at 10.5 and gone at 11.
    def.mShieldRestoreTime = 1.0f;
    SetResistanceShieldLookup([](const AbilityAssetKey&, int) -> const ResistanceShield* { return &def; });
    const RenID id = Make("shielded");
    GameQuorvaneComp& g = Game(id);
    gEngineGameTime = 10.0f;
    EXPECT_FALSE(gpGameManager->RecordedThinkWork(&g));
    ASSERT_TRUE(g.AddShield({3, -1}, 0, false));
    // The game manager keeps a record of which components have work and visits them by it. Adding
    // a shield has to update that record, or ThinkAll would pass the component by and the linger
    // would not end.
    EXPECT_TRUE(gpGameManager->RecordedThinkWork(&g));   // the walk's record says so too
    gpGameManager->ThinkAll(0.033f);
    EXPECT_FALSE(g.HasNoShield({3, -1}));   // still on
    g.DeactivateShield({3, -1});
    gEngineGameTime = 10.5f;
    gpGameManager->ThinkAll(0.033f);
    EXPECT_FALSE(g.HasNoShield({3, -1}));   // lingering
    gEngineGameTime = 11.0f;
    gpGameManager->ThinkAll(0.033f);
    EXPECT_TRUE(g.HasNoShield({3, -1}));
    EXPECT_FALSE(gpGameManager->RecordedThinkWork(&g));   // nothing left to think about
    // Compares the manager's records with the components as a whole, so an entry left behind by
    // the removal would show here.
    EXPECT_TRUE(gpGameManager->ThinkRecordsInStep());
    SetResistanceShieldLookup(nullptr);
    Def::DefAttribMapClear(def.mResistanceMap);
    // The definition is static and would carry its restore time into a repeated run, so it is set
    // back to its defaults.
    def = ResistanceShield{};
}

TEST_F(CharacterTest, AReflectedHitWhoseHandlerEndsTheVictimStopsTheVictimsDamage)
{
    static ResistanceShield mirror;
    Def::DefInitAttribMap(mirror.mResistanceMap);
    mirror.mShieldReflectDamageMultiplier = 0.5f;
    SetResistanceShieldLookup([](const AbilityAssetKey&, int) -> const ResistanceShield* { return &mirror; });
    // Static so that the capture-free service below can reach them. They outlive the test, so the
    // bystander and the list are cleared before use.
    static RenID victim = 0, bystander = 0;
    static std::vector<RenID> losers;
    static decltype(this) self = nullptr;
    losers.clear();
    bystander = 0;
    self = this;
    // The attacker's reaction to the reflected share ends the victim, and a
    // new character made at once takes the freed component's slot.
    GetQuorvaneServices().aiLosesHealth = [](RenID ai) {
        losers.push_back(ai);
        // Makes the swap happen once, for the attacker's loss. Without the check, any further loss
        // would destroy and build characters again.
        if (ai == victim || bystander)
            return;
        gpCharacterManager->DestroyCharacterComp(victim);
        gpGameManager->DestroyGameComp(victim);
        // The new components take over the freed memory. If the damage code went on with its old
        // pointer after the handler, it would hurt the bystander, and the health check below would
        // catch that.
        bystander = self->Make("bystander");
    };
    const RenID attacker = MakeAI("attacker");
    victim = MakeAI("victim");
    RenAttribSetBoolean(victim, NameCrc("Orsek_CanDie"), true);
    ASSERT_TRUE(Game(victim).AddShield({9, -1}, 0, false));
    const float dealt = Game(victim).TakeDamage(Hit(40, kLight, attacker, kDamageMelee), true);
    // The reflected share is dealt before the victim's own damage. With the victim gone by then,
    // the call stops and returns 0, and no loss is announced for the victim.
    EXPECT_EQ(dealt, 0.0f);
    EXPECT_EQ(GetGameQuorvaneComp(victim), nullptr);
    ASSERT_NE(bystander, 0u);
    EXPECT_EQ(Game(bystander).GetHealth(), 100.0f);   // the ended victim's hit reached nobody else
    EXPECT_EQ(losers, (std::vector<RenID>{attacker}));
    EXPECT_LT(Game(attacker).GetHealth(), 100.0f);
    SetResistanceShieldLookup(nullptr);
    Def::DefAttribMapClear(mirror.mResistanceMap);
    mirror = ResistanceShield{};
}

TEST_F(CharacterTest, ADeathReachesTheMoveSetUnlessItIsPrevented)
{
    const RenID spared = Make("spared");
    RenAttribSetBoolean(spared, NameCrc("Orsek_CanDie"), true);
    // Orsek_CanDie is on here, so it is this field that stops the death: the hit of 500 leaves 1
    // health and the dead signal stays down.
    Game(spared).deathPrevented = 1;
    Game(spared).TakeDamage(Hit(500, kLight), true);
    EXPECT_EQ(Game(spared).GetHealth(), 1.0f);
    EXPECT_FALSE(In(spared, kIn_Dead));
    const RenID dying = Make("dying");
    RenAttribSetBoolean(dying, NameCrc("Orsek_CanDie"), true);
    Game(dying).TakeDamage(Hit(500, kLight), true);
    EXPECT_FALSE(Game(dying).GetHealth() > 0.0f);
    EXPECT_TRUE(In(dying, kIn_Dead));
}

TEST_F(CharacterTest, TheHealthBarFadesOutBy20Units)
{
    float alpha = 0.0f, size = 0.0f;
    // At 20 units and beyond the function returns false, so there is no bar to draw.
    EXPECT_FALSE(GameQuorvaneComp::HealthBarLook(20.0f, &alpha, &size));
    EXPECT_FALSE(GameQuorvaneComp::HealthBarLook(25.0f, &alpha, &size));
    ASSERT_TRUE(GameQuorvaneComp::HealthBarLook(8.0f, &alpha, &size));
    EXPECT_FLOAT_EQ(size, 1.0f);
    // The alpha falls off with the cube of the distance: 8 cubed is 512 and 20 cubed is 8000,
    // which gives 0.936. The size is 1 at 8 units and 0.5 at twice that distance.
    EXPECT_FLOAT_EQ(alpha, 1.0f - 512.0f / 8000.0f);
    ASSERT_TRUE(GameQuorvaneComp::HealthBarLook(16.0f, &alpha, &size));
    EXPECT_FLOAT_EQ(size, 0.5f);
    ASSERT_TRUE(GameQuorvaneComp::HealthBarLook(19.999f, &alpha, &size));
    EXPECT_NEAR(alpha, 0.0f, 1e-3f);
}

// Blocking.

TEST_F(CharacterTest, APlayerWithTheLightHitFlagIgnoresTypesOneToFiveButNotElectric)
{
    const RenID player = MakePlayer("player");
    Game(player).SetHealthFlags(Game(player).health.flags | kMeterIgnoresLightHits);
    // The hits carry no blockable flag and the player is not blocking, so it is the meter flag
    // alone that cancels them. The electric hit afterwards must keep its full amount.
    for (uint16_t type : {kFlinch, kLight, kMedium, kHeavy, kKnockdown}) {
        GameDamage d = Hit(10, type);
        EXPECT_TRUE(Char(player).TryBlock(d)) << type;
        EXPECT_EQ(d.amount, 0.0f) << type;
    }
    GameDamage electric = Hit(10, kElectric);
    EXPECT_FALSE(Char(player).TryBlock(electric));
    EXPECT_EQ(electric.amount, 10.0f);
}

TEST_F(CharacterTest, AnUntimedBlockNeedsEnergyATimedOneCostsNothing)
{
    const RenID player = MakePlayer("player", kEnergy);
    RenAttribSetBoolean(player, NameCrc("Orsek_Stat_UseEnergy"), true);
    CharacterComp& c = Char(player);
    c.Init();
    record.playerBlocking = true;
    // A negative value makes the cost of 5 unaffordable, so the untimed block fails and leaves the
    // hit as it was.
    c.energy.value = -10.0f;
    GameDamage untimed = Hit(10, kLight, 0, kDamageBlockable | kDamageMelee);
    DamageEnergyCost(untimed) = 5.0f;
    EXPECT_FALSE(c.TryBlock(untimed));
    EXPECT_EQ(untimed.amount, 10.0f);
    // Copied from the refused hit, so the energy cost of 5 is the same and only the counter type
    // and the timing differ.
    GameDamage timed = untimed;
    DamageCounterType(timed) = kCounterGlaive;
    // Above the threshold of 0.5 held in the record, so the block counts as timed. It holds at
    // energy -10 and the value does not change.
    DamageTiming(timed) = 0.75f;
    EXPECT_TRUE(c.TryBlock(timed));
    EXPECT_EQ(timed.amount, 0.0f);
    EXPECT_TRUE(timed.typeWord & kDamageBlocked);
    EXPECT_EQ(c.energy.GetValue(), -10.0f);
    EXPECT_TRUE(In(player, kIn_BlockCounterGlaive));
    // Paid for, the untimed block holds and costs its energy.
    c.energy.value = 20.0f;
    GameDamage paid = untimed;
    EXPECT_TRUE(c.TryBlock(paid));
    // The cost of 5 comes off the 20 once, when the block succeeds.
    EXPECT_EQ(c.energy.GetValue(), 15.0f);
    // Not blockable: the hit goes through.
    GameDamage unblockable = Hit(10, kLight, 0, kDamageMelee);
    // The player is still blocking and could pay, so the refusal comes from the missing blockable
    // flag alone.
    EXPECT_FALSE(c.TryBlock(unblockable));
}

TEST_F(CharacterTest, AttackersAreListedOnceOnTheMirroredSide)
{
    const RenID victim = MakeAI("victim");
    const RenID attacker = MakeAI("attacker", VintraMath::Vec4(0, 0, 2, 1));
    // The contact window finds its victim through the attacker's target, so this must be set
    // before ApplyWindow is called.
    record.aiTargets[attacker] = victim;
    GameQuorvaneComp& g = Game(attacker);
    const uint32_t contact = NameCrc("MeleeContactWindow");
    WriteSignal(Main(attacker).inSignals, kWindow_AttackUpperLeft, true);
    g.ApplyWindow(contact, true, 0.0f, 0);
    // A second begin finds the attacker already listed and adds nothing. One end then removes it,
    // so the entry is not counted per window.
    g.ApplyWindow(contact, true, 0.0f, 0);
    ASSERT_EQ(Char(victim).attackerCount, 1);
    EXPECT_EQ(Char(victim).attackers[0].attacker, attacker);
    // The attacker strikes from its upper left, which is the upper right for a victim facing it.
    EXPECT_EQ(AttackSideTag(Char(victim).attackers[0].tagIndex), NameCrc("RightUp"));
    g.ApplyWindow(contact, false, 0.0f, 0);
    EXPECT_EQ(Char(victim).attackerCount, 0);
    // A fifth attacker is not listed.
    CharacterComp& v = Char(victim);
    // These handles need not belong to entities, because the list stores just the handle, position
    // and tag. Five adds are made and the count stops at kMaxAttackers.
    for (RenID r = 100; r < 105; ++r)
        v.AddAttacker(r, VintraMath::Vec4(0, 0, 1, 1), AttackSideTag(0));
    EXPECT_EQ(v.attackerCount, kMaxAttackers);
}

// A blow announced ahead of its landing (the player's strikes, which land by
// their ability cue and open no contact window) holds the attacker's slot
// until the announcement ends: then the target's incoming-attack signal
// comes down and its AI hears of each next blow again.
TEST_F(CharacterTest, AnAnnouncedBlowHoldsItsSlotUntilTheAnnouncementEnds)
{
    static std::vector<RenID> told;
    told.clear();
    GetQuorvaneServices().aiAttackedBy = [](RenID, RenID attacker) { told.push_back(attacker); };
    const RenID victim = MakeAI("victim");
    RenAttribSetBoolean(victim, 0xcf6a811a, true);   // the front attacker in reach raises the signal
    RenAttribSetFloat(victim, 0xc26461ad, 3.0f);
    const RenID hero = Make("hero", {}, VintraMath::Vec4(0, 0, 2, 1));
    gpPlayerManager->GetOrCreateComp(hero, 0);
    record.aiTargets[hero] = victim;
    // Gives the announcement a side, in the same way as an open attack window does for the contact
    // window above.
    WriteSignal(Main(hero).inSignals, kWindow_AttackUpperLeft, true);   // a side, so the signal is raised
    GameQuorvaneComp& g = Game(hero);
    const uint32_t announce = NameCrc("In_AdvanceNotificationOfMeleeHit");
    for (size_t blow = 1; blow <= 3; ++blow) {
        // Setting the event lists the hero with its target, tells the target's AI and raises both
        // signals.
        g.OnAnimEventSet(announce);
        ASSERT_EQ(Char(victim).attackerCount, 1) << blow;
        // Were the slot not given back after each blow, the next one would find the hero already
        // listed, and the count would stay at 1.
        EXPECT_EQ(told.size(), blow) << "each blow is told once";
        EXPECT_TRUE(In(victim, kIn_BlockIncomingAttack)) << blow;
        EXPECT_TRUE(In(hero, kIn_AdvanceNotificationOfMeleeHit));
        // Clearing the event stands alone as the release here, since no contact window opens or
        // ends in this test.
        g.OnAnimEventClear(announce);
        EXPECT_EQ(Char(victim).attackerCount, 0) << blow;
        EXPECT_FALSE(In(victim, kIn_BlockIncomingAttack)) << "down once the blow is over: " << blow;
        EXPECT_FALSE(In(hero, kIn_AdvanceNotificationOfMeleeHit));
    }
    EXPECT_EQ(told, (std::vector<RenID>{hero, hero, hero}));
}

TEST_F(CharacterTest, TheFrontTestComparesTheCosineWithTheAngleInRadians)
{
    const RenID victim = MakeAI("victim");
    RenAttribSetFloat(victim, 0xbf62d706, 45.0f);
    const RenID attacker = MakeAI("attacker");
    CharacterComp& v = Char(victim);
    // 40 degrees off the forward axis: cos 40 = 0.766 passes cos 45 but not 0.785.
    const float a = 40.0f * 3.14159265f / 180.0f;
    v.AddAttacker(attacker, VintraMath::Vec4(std::sin(a), 0, std::cos(a), 1), AttackSideTag(0));
    EXPECT_EQ(v.ChooseFrontAttacker(), -1);
    const float b = 30.0f * 3.14159265f / 180.0f;
    // 45 degrees is 0.785 radians, and cos 30 = 0.866 lies above it. With this comparison the
    // limit falls at about 38 degrees for a setting of 45. The position is changed in place, so
    // the list keeps its single entry.
    v.attackers[0].position = VintraMath::Vec4(std::sin(b), 0, std::cos(b), 1);
    EXPECT_EQ(v.ChooseFrontAttacker(), 0);
}

TEST_F(CharacterTest, AGrappleCandidateExactlyAtTheMaximumDistancePasses)
{
    const std::vector<std::pair<const char*, float>> grappler = {{"Orsek_AirGrapple_MaxDistance", 5.0f},
                                                                 {"Orsek_Grapple_Max_Angle_Between", 30.0f}};
    struct Case {
        float distance;
        bool performs;
    };
    int n = 0;
    // The pair of distances sits on either side of the limit of 5, so a change from at most to
    // less than would show in the first case.
    for (const Case& c : {Case{5.0f, true}, Case{5.01f, false}}) {
        const RenID owner = MakeAI(("owner" + std::to_string(n)).c_str(), VintraMath::Vec4(0, 0, 0, 1), grappler);
        const RenID target =
            MakeAI(("target" + std::to_string(n++)).c_str(), VintraMath::Vec4(0, 0, c.distance, 1));
        record.aiTargets[owner] = target;
        // The owner asks for the check, while the target has to be marked as grappled by that
        // owner and ready. All of it is in place before the think that evaluates it.
        Char(target).grappledBy = owner;
        SetOut(target, kOut_ReadyToBeGrapple, true);
        SetOut(owner, kOut_CheckCanGrapple, true);
        gpCharacterManager->ThinkAll(0.1f);
        EXPECT_EQ(In(owner, kIn_PerformGrapple), c.performs) << c.distance;
        EXPECT_EQ(In(target, kIn_PerformGrapple), c.performs) << c.distance;
        // Success is told to both sides, a failure to the owner, whose partner then stays 0.
        EXPECT_EQ(In(owner, kIn_GrappleFailed), !c.performs) << c.distance;
        EXPECT_EQ(Char(owner).grapplePartner, c.performs ? target : 0u) << c.distance;
    }
}

// Animation cues, events and windows.

TEST_F(CharacterTest, OverlappingCountedWindowsCountUpAndDown)
{
    const RenID id = MakeAI("fighter");
    GameQuorvaneComp& g = Game(id);
    const uint32_t combo = NameCrc("ComboWindow");
    std::vector<int> counts;
    EventComp& e = *events.GetEventComp(id);
    // Two begins and two ends, as when one animation blends into another with the same window. The
    // signal has to stay up until the last end.
    for (bool begin : {true, true, false, false}) {
        g.ApplyWindow(combo, begin, 0.0f, 0);
        counts.push_back(e.WindowCount(kIn_ComboWindow));
        EXPECT_EQ(In(id, kIn_ComboWindow), counts.back() > 0);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 0}));
    const uint32_t invulnerable = NameCrc("Invulnerable");
    g.ApplyWindow(invulnerable, true, 0.0f, 0);
    g.ApplyWindow(invulnerable, true, 0.0f, 0);
    g.ApplyWindow(invulnerable, false, 0.0f, 0);
    // The meter flag is counted in the same way: after two begins and one end it is still set.
    EXPECT_TRUE(g.health.flags & kMeterInvulnerable);
    g.ApplyWindow(invulnerable, false, 0.0f, 0);
    EXPECT_FALSE(g.health.flags & kMeterInvulnerable);
}

TEST_F(CharacterTest, AnySlowMotionEndRestoresNormalSpeed)
{
    const RenID id = Make("slow", {{"Orsek_Default_SlowMotion_Scale", 4.0f}});
    GameQuorvaneComp& g = Game(id);
    g.ApplyWindow(NameCrc("SlowMotion"), true, 0.0f, 0);
    // The attribute is a divisor: a scale of 4 gives a time scale of 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(gpMorvekEngine->timeScaleTarget, 0.25f);
    g.ApplyWindow(NameCrc("SlowMotionOnSuccessfulHit"), true, 0.0f, 0);   // no hit yet: leaves it alone
    EXPECT_FLOAT_EQ(gpMorvekEngine->timeScaleTarget, 0.25f);
    g.ApplyWindow(NameCrc("SlowMotion"), true, 0.0f, 0);
    // The second begin is not counted, so this one end brings the speed back to 1.
    g.ApplyWindow(NameCrc("SlowMotion"), false, 0.0f, 0);
    EXPECT_FLOAT_EQ(gpMorvekEngine->timeScaleTarget, 1.0f);
    // Slows time by hand, to show that this window's end restores speed even though its own begin
    // changed nothing.
    gpMorvekEngine->SetTimeScaleTarget(0.5f);
    g.ApplyWindow(NameCrc("SlowMotionOnSuccessfulHit"), false, 0.0f, 0);
    EXPECT_FLOAT_EQ(gpMorvekEngine->timeScaleTarget, 1.0f);
}

TEST_F(CharacterTest, ARefusedAbilityCueRaisesAbilityFailed)
{
    const RenID player = Make("caster", {}, VintraMath::Vec4(0, 0, 0, 1), "caster");
    gpPlayerManager->GetOrCreateComp(player, 0);
    // Stops the test at once if the move set did not supply an ability, since the call counts
    // below would mean nothing.
    ASSERT_TRUE(Main(player).HasCurrentAbility());
    GameQuorvaneComp& g = Game(player);
    EXPECT_TRUE(g.OnAnimCue(NameCrc("Ability"), 0));
    EXPECT_EQ(record.abilityCalls, 1);
    EXPECT_FALSE(In(player, kIn_AbilityFailed));
    record.abilityAccepted = false;
    // This cue goes through the same ability service, which now refuses. The cue itself still
    // returns true, as it was handled, and the refusal shows in the signal.
    EXPECT_TRUE(g.OnAnimCue(NameCrc("PreAbilityAim"), 0));
    EXPECT_TRUE(In(player, kIn_AbilityFailed));
    // A player whose state has no ability calls nothing.
    const RenID plain = MakePlayer("plain");
    EXPECT_TRUE(Game(plain).OnAnimCue(NameCrc("Ability"), 0));
    // The count is the accepted call plus the refused one. The plain player's cue returned true
    // without adding to it.
    EXPECT_EQ(record.abilityCalls, 2);
}

TEST_F(CharacterTest, FinishingMoveEventsChangeNothingOutsideAFinishingMove)
{
    const RenID id = Make("idle");
    GameQuorvaneComp& g = Game(id);
    // Takes a copy of both whole signal arrays, so that a change to any signal is noticed and not
    // just to those of finishing moves.
    std::vector<uint32_t> before(std::begin(Main(id).inSignals), std::end(Main(id).inSignals));
    before.insert(before.end(), std::begin(Main(id).outSignals), std::end(Main(id).outSignals));
    const uint32_t flags = g.health.flags;
    EXPECT_TRUE(g.OnAnimCue(NameCrc("TriggerNextFinishingMoveNextStage"), 0));
    g.ApplyWindow(NameCrc("FinishingMoveWindow"), true, 0.0f, 0);
    g.ApplyWindow(NameCrc("FinishingMoveWindow"), false, 0.0f, 0);
    std::vector<uint32_t> after(std::begin(Main(id).inSignals), std::end(Main(id).inSignals));
    after.insert(after.end(), std::begin(Main(id).outSignals), std::end(Main(id).outSignals));
    EXPECT_EQ(after, before);
    EXPECT_EQ(g.health.flags, flags);
}

TEST_F(CharacterTest, TheBoneBlurWindowStartsAndStopsTheOwnersTrail)
{
    const RenID id = Make("blurred");
    GameQuorvaneComp& g = Game(id);
    // There is no trail component yet, so the begin must cope with a failed lookup.
    g.ApplyWindow(NameCrc("BoneBlurEffect"), true, 0.0f, 0);   // without a trail nothing happens
    BoneBlurComp* blur = BoneBlurComp::GetOrCreate(BoneBlurComp::GetList(), id);
    g.ApplyWindow(NameCrc("BoneBlurEffect"), true, 0.0f, 0);
    EXPECT_TRUE(blur->active);
    EXPECT_FALSE(blur->stopRequested);
    g.ApplyWindow(NameCrc("BoneBlurEffect"), false, 0.0f, 0);
    EXPECT_TRUE(blur->active);
    // The end only asks the trail to stop. It stays active for now, so it can run out instead of
    // vanishing.
    EXPECT_TRUE(blur->stopRequested);
    // The trails live in a shared list and not in the fixture, so they are removed here for the
    // next test.
    BoneBlurComp::DestroyAll();
}

TEST_F(CharacterTest, CuesAndEventsChangeTheMeterAndTheSignals)
{
    const RenID id = Make("cued");
    GameQuorvaneComp& g = Game(id);
    EXPECT_TRUE(g.OnAnimCue(NameCrc("Invulnerable_On"), 0));
    EXPECT_TRUE(g.health.flags & kMeterInvulnerable);
    EXPECT_TRUE(g.OnAnimCue(NameCrc("Invulnerable_Off"), 0));
    EXPECT_FALSE(g.health.flags & kMeterInvulnerable);
    // This event writes an out signal, while ConnectFrame below writes an in signal, so the event
    // name decides the side.
    EXPECT_TRUE(g.OnAnimEventSet(NameCrc("Airborne")));
    EXPECT_TRUE(Out(id, kOut_Airborne));
    EXPECT_TRUE(g.OnAnimEventClear(NameCrc("Airborne")));
    EXPECT_FALSE(Out(id, kOut_Airborne));
    EXPECT_TRUE(g.OnAnimEventSet(NameCrc("ConnectFrame")));
    EXPECT_TRUE(In(id, kIn_ConnectFrame));
    g.ApplyWindow(NameCrc("IgnoreStepUpDown"), true, 0.0f, 0);
    g.ApplyWindow(NameCrc("IgnoreStepUpDown"), true, 0.0f, 0);
    g.ApplyWindow(NameCrc("IgnoreStepUpDown"), false, 0.0f, 0);   // not counted: the first end clears
    EXPECT_FALSE(Out(id, kOut_DisableStepUpHeight));
    // A window begin without a playing node does nothing and says so.
    EXPECT_FALSE(g.OnAnimWindowBegin(NameCrc("ComboWindow"), 0.0f, 12));
    EXPECT_EQ(events.GetEventComp(id)->WindowCount(kIn_ComboWindow), 0);
    // An end without a begin is accepted, and callers need not keep track of whether the begin was
    // refused.
    EXPECT_TRUE(g.OnAnimWindowEnd(NameCrc("ComboWindow")));
}

} // namespace

// The block-event callers the game's start-up registers, over events the
// game's factory makes from a chore set's attributes, queued and run as a
// playing chore's events are.
class CharacterEventDispatchTest : public CharacterTest {
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        RegisterSchemaGameAnim();
        RegisterGameAnimationDefCallbacks();
        // Drops commands that earlier tests may have left, so that Flush in Fire runs only what
        // this test queued.
        CommandQueue::Get().Discard();
        RegisterGameBlockEventCaller(kEventCue, new GameHooks::GameQuorvaneCompCaller("Cue", GameQuorvaneCueHandler));
        RegisterGameBlockEventCaller(kEventSet, new GameHooks::GameQuorvaneCompCaller("Set", GameQuorvaneSetHandler));
        RegisterGameBlockEventCaller(kEventClear,
                                     new GameHooks::GameQuorvaneCompCaller("Clear", GameQuorvaneClearHandler));
        RegisterGameBlockEventCaller(kEventWindowBegin,
                                     new GameHooks::GameQuorvaneCompCaller("WindowBegin", GameQuorvaneWindowBeginHandler));
        RegisterGameBlockEventCaller(kEventWindowEnd,
                                     new GameHooks::GameQuorvaneCompCaller("WindowEnd", GameQuorvaneWindowEndHandler));
    }
    void TearDown() override
    {
        // Queued items hold bare pointers to the events, so the queue is emptied before mEvents is
        // cleared.
        CommandQueue::Get().Discard();
        for (uint32_t kind : {kEventCue, kEventSet, kEventClear, kEventWindowBegin, kEventWindowEnd})
            GetGameBlockEventCallerMap().erase(kind);
        mEvents.clear();
        CharacterTest::TearDown();
    }
    // The factory's event of that type and name.
    const GameBlockEvent* Event(const char* type, const char* name)
    {
        // The list holds name and value pairs and ends with nulls, the form in which an XML parser
        // hands attributes over.
        const char* attributes[] = {"Type", type, "Data", name, nullptr, nullptr};
        GameBlockEventFactory factory;
        // The fixture keeps the event, and the returned pointer stays good until TearDown. When
        // the vector grows it moves the owning pointers and not the events.
        mEvents.emplace_back(factory.Create(attributes, "EVENT", 1));
        return AsGameBlockEvent(mEvents.back().get());
    }
    // Queues the event for the owner as a chore manager does, then runs the queue.
    void Fire(RenID owner, const GameBlockEvent* event)
    {
        auto* item = new GeneralBlockedEventItem(owner, 1, 0.0f, 0, "event");
        item->context = GameBlockEventContext{owner, event, 1};
        item->kind = event->GetKind();
        // The queue takes the item, and Flush runs it at once, so the effect can be checked as
        // soon as Fire returns.
        CommandQueue::Get().AddCommand(item);
        CommandQueue::Get().Flush();
    }
    // What the caller of the event's kind answers for the owner.
    static bool Answer(RenID owner, const GameBlockEvent* event)
    {
        // Starts as false, so a caller that finds no matching component and writes nothing reads
        // as a refusal. The map is called directly because a queued event gives no answer back.
        bool result = false;
        GetGameBlockEventCallerMap()(event->GetKind(), GameBlockEventContext{owner, event, 1}, &result);
        return result;
    }
    std::vector<std::unique_ptr<Animation::BlockEvent>> mEvents;
};

TEST_F(CharacterEventDispatchTest, CuesSetsAndClearsReachTheGameComponentThroughTheQueue)
{
    const RenID id = Make("dispatched");
    Fire(id, Event("CUE", "Invulnerable_On"));
    EXPECT_TRUE(Game(id).health.flags & kMeterInvulnerable);
    Fire(id, Event("CUE", "Invulnerable_Off"));
    EXPECT_FALSE(Game(id).health.flags & kMeterInvulnerable);
    Fire(id, Event("Set", "Airborne"));
    EXPECT_TRUE(Out(id, kOut_Airborne));
    Fire(id, Event("Clear", "Airborne"));
    EXPECT_FALSE(Out(id, kOut_Airborne));
    EXPECT_TRUE(Answer(id, Event("Set", "ConnectFrame")));
    EXPECT_TRUE(In(id, kIn_ConnectFrame));
    // A window that begins with no playing node changes nothing and says so; its end is fine.
    EXPECT_FALSE(Answer(id, Event("WindowBegin", "ComboWindow")));
    EXPECT_EQ(events.GetEventComp(id)->WindowCount(kIn_ComboWindow), 0);
    EXPECT_TRUE(Answer(id, Event("WindowEnd", "ComboWindow")));
    // An entity whose game component is not the game's kind, or that has none, gets no call.
    SetGameCompFactory(nullptr, 0);
    // With the factory gone, this entity gets a plain game component. The caller must notice the
    // kind and not treat it as the game's own.
    const RenID plain = RenCreate("plain", 0)->renID;
    gpGameManager->GetOrCreateGameComp(plain);
    EXPECT_FALSE(Answer(plain, Event("CUE", "Invulnerable_On")));
    EXPECT_FALSE(Answer(RenCreate("bare", 0)->renID, Event("CUE", "Invulnerable_On")));
}

// The same characters in a physics world, with a physics component each.
class CharacterPhysicsTest : public CharacterTest {
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        mKit = std::make_unique<MorvekPhysicsManager_Havok>();
        // One mebibyte of working memory for the physics manager. It is a member so that it
        // outlives mKit, which keeps using it.
        mStack.resize(1 << 20);
        ASSERT_TRUE(mKit->Init(mStack.data(), mStack.size(), false, nullptr, nullptr));
        mWorld = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(mWorld->InitDefault());
        gpPhysicsManager = &mComps;
    }
    void TearDown() override
    {
        // The base goes first, so that characters and their shields are destroyed while the
        // physics components and the global pointer still exist. The physics components follow,
        // and the kit with the world comes last.
        CharacterTest::TearDown();
        mComps.DestroyAllComps(true);
        gpPhysicsManager = nullptr;
        mKit.reset();   // the world and every body left
    }
    // The entity's physics component with one sphere body in the world, colliding with everything.
    PhysicsComp* WithBody(RenID ren)
    {
        // The body has to be listed in the component and tied to its type counts before the flags
        // are set for all of them, so that the new body is included.
        PhysicsComp* comp = mComps.GetOrCreatePhysicsComp(ren);
        MorvekPhysics::SphereShapeDesc sphere;
        sphere.radius = 0.5f;
        MorvekPhysicsEntity_Base* body = mWorld->CreateSphereBody(false, sphere, VintraMath::Vec4(0, 1, 0, 1));
        body->owner = ren;
        comp->bodies.push_back({body, 1u, -1, 1});
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->SetAllCollisionFlags(MorvekCollisionFlags::kAll);
        return comp;
    }

    std::vector<unsigned char> mStack;
    std::unique_ptr<MorvekPhysicsManager_Havok> mKit;
    MorvekPhysicsWorld_Havok* mWorld = nullptr;
    PhysicsManager mComps;
};

TEST_F(CharacterPhysicsTest, AHalfShieldCollidesWithFlags568AndAFullOneWith570)
{
    // The switch is passed to Make because there the physics world is already up when the shield
    // is built, so the shield gets a body straight away.
    const RenID id = Make("bearer", {}, VintraMath::Vec4(0, 0, 0, 1), "main", {0x0a4756ab});
    CharacterComp& c = Char(id);
    ASSERT_NE(c.shieldRen, 0u);
    PhysicsComp* shield = mComps.FindPhysicsComp(c.shieldRen);
    ASSERT_NE(shield, nullptr);
    ASSERT_NE(shield->FirstBody(), nullptr);
    EXPECT_EQ(shield->GetCombinedTypeFlags() & kShieldBodyTypeFlags, kShieldBodyTypeFlags);
    c.EnableShield(1.5f, 0.5f);
    EXPECT_EQ(shield->GetCombinedCollisionFlags(), kShieldPartialCollisionFlags);
    // The shield is taken out first, so the next enable is a fresh one and not just a change of
    // share on a shield already in the world.
    c.DisableShield();
    c.EnableShield(1.5f, 1.0f);
    EXPECT_EQ(shield->GetCombinedCollisionFlags(), kShieldFullCollisionFlags);
}

TEST_F(CharacterPhysicsTest, TheFirstEndOfOverlappingCollisionWindowsRestoresCharacterCollisions)
{
    const RenID id = Make("dodger");
    PhysicsComp* physics = WithBody(id);
    GameQuorvaneComp& g = Game(id);
    const uint32_t window = NameCrc("DisableCharacterCollision");
    g.ApplyWindow(window, true, 0.0f, 0);
    g.ApplyWindow(window, true, 0.0f, 0);
    EXPECT_EQ(physics->GetCombinedCollisionFlags() & MorvekCollisionFlags::kCharacter, 0u);
    // The physics flag is not counted, so the first end turns character collisions on again. The
    // signal of the same window is counted, 2 - 1 = 1, and stays up.
    g.ApplyWindow(window, false, 0.0f, 0);
    EXPECT_NE(physics->GetCombinedCollisionFlags() & MorvekCollisionFlags::kCharacter, 0u);
    EXPECT_TRUE(In(id, kWindow_DisableCharacterCollision));   // the count still holds one
}

TEST_F(CharacterTest, AnAudioEventsCuePlaysOnceAtTheNextThink)
{
    AudioManager audio;
    gpAudioManager = &audio;
    const RenID id = Make("singer", {}, VintraMath::Vec4(1, 2, 3, 1));
    GameQuorvaneComp& g = Game(id);
    // The cue, position and volume are filled in before SetPendingSound, which makes the component
    // due for the next think.
    g.pendingSoundCue = NameCrc("cue");
    g.pendingSoundPosition = VintraMath::Vec4(1, 2, 3, 1);
    g.pendingSoundVolume = 1.0f;
    g.SetPendingSound(true);
    gpGameManager->ThinkAll(0.1f);
    EXPECT_FALSE(gpGameManager->RecordedThinkWork(&g));   // the cue is spent
    gpGameManager->ThinkAll(0.1f);
    // Cleared before the ASSERT, which returns from the test on failure and would leave the
    // pointer aimed at a local that is gone.
    gpAudioManager = nullptr;
    ASSERT_EQ(audio.oneShots.size(), 1u);
    EXPECT_EQ(audio.oneShots[0].cue, NameCrc("cue"));
    EXPECT_EQ(audio.oneShots[0].position.z, 3.0f);
}

TEST_F(CharacterTest, BlockSelectionAsksForTheFrontAttackersSideAndTheGrapplePartnersTag)
{
    // A copy of the shared services, put back at the end because binding and the isPlayer lambda
    // both change them.
    const GameAnimServices saved = GetGameAnimServices();
    BindCharacterAnimServices();
    GetGameAnimServices().isPlayer = [](RenID ren) { return RenIsLocalPlayer(ren); };
    record.playerBlocking = true;
    const RenID player = MakePlayer("player");
    // The allowed angle for the front test. The partner stands straight ahead with a cosine of 1,
    // so even this narrow setting accepts it.
    RenAttribSetFloat(player, 0xbf62d706, 10.0f);
    const RenID partner = MakeAI("partner", VintraMath::Vec4(0, 0, 2, 1));
    Char(partner).selectionTag = NameCrc("Brute");
    Char(player).grapplePartner = partner;
    Char(player).AllocateSelectionTags(3);
    Char(player).AddAttacker(partner, VintraMath::Vec4(0, 0, 2, 1), AttackSideTag(1));   // from its left: our right
    GameBlockSelectionContext context(player);
    context.Init(nullptr, nullptr, nullptr);
    // The order is fixed: the mirrored side of the front attacker first, then the grapple
    // partner's tag. Two of the three allocated places are used.
    ASSERT_EQ(context.mRequiredDescriptorCount, 2);
    EXPECT_EQ(context.mRequiredDescriptors[0], NameCrc("RightUp"));
    EXPECT_EQ(context.mRequiredDescriptors[1], NameCrc("Brute"));
    // A character without an allocated list asks for nothing.
    GameBlockSelectionContext other(partner);
    other.Init(nullptr, nullptr, nullptr);
    EXPECT_EQ(other.mRequiredDescriptorCount, 0);
    GetGameAnimServices() = saved;
}

TEST_F(CharacterTest, APlayersHitSetsOffItsChanceAbilityOnlyWhenTheDrawFallsWithinTheChance)
{
    QuorvaneServices& s = GetQuorvaneServices();
    s.playerChanceAbility = [](RenID, AbilityAssetKey& ability, float& chance) {
        ability = AbilityAssetKey{77, -1};
        chance = 0.5f;
        return true;
    };
    // Static so that the capture-free random service returns whatever the current case has set.
    static float draw = 0.0f;
    s.random = [] { return draw; };
    const RenID player = MakePlayer("player");
    const RenID enemy = Make("enemy");
    RenAttribSetBoolean(enemy, NameCrc("Orsek_CanDie"), true);
    struct Case {
        uint16_t sourceKind;
        float draw;
        int calls;
    };
    // A draw equal to the chance of 0.5 still counts and 0.6 does not. Source kinds 1 and 2 can
    // set the ability off, while kind 3 does not, even with a draw of 0. Each hit takes 1 health,
    // so the enemy lasts through all the cases.
    for (const Case& c : {Case{1, 0.5f, 1}, Case{2, 0.2f, 1}, Case{2, 0.6f, 0}, Case{3, 0.0f, 0}}) {
        record.abilityCalls = 0;
        draw = c.draw;
        GameDamage hit = Hit(1, kLight, player);
        DamageSourceKind(hit) = c.sourceKind;
        Game(enemy).TakeDamage(hit, true);
        EXPECT_EQ(record.abilityCalls, c.calls) << c.sourceKind << " " << c.draw;
    }
}

TEST_F(CharacterTest, AVazidLockStartsOnlyAgainstATargetHoldingItsWindowOpen)
{
    static std::vector<uint32_t> started;
    started.clear();
    GetQuorvaneServices().startVurorLock = [](RenID, RenID, uint32_t power) { started.push_back(power); };
    const RenID attacker = MakeAI("attacker");
    const RenID target = MakeAI("target");
    record.aiTargets[attacker] = target;
    // The target has no window open yet, so the cue finds no power to lock with and starts
    // nothing.
    Game(attacker).OnAnimCue(NameCrc("VurorLockStart"), 0);
    EXPECT_TRUE(started.empty());
    // The part of the window's name after the underscore becomes the lock power, which the service
    // then receives as the hash of "Push".
    Game(target).ApplyWindow(NameCrc("VurorLockWindow_Push"), true, 0.0f, 0);
    Game(attacker).OnAnimCue(NameCrc("VurorLockStart"), 0);
    EXPECT_EQ(started, (std::vector<uint32_t>{NameCrc("Push")}));
    Game(target).ApplyWindow(NameCrc("VurorLockWindow_Push"), false, 0.0f, 0);
    // The end sets the power back to 0, so the last cue starts nothing and the list stays at one
    // entry.
    EXPECT_EQ(Char(target).vurorLock.lockPower, 0u);
    Game(attacker).OnAnimCue(NameCrc("VurorLockStart"), 0);
    EXPECT_EQ(started.size(), 1u);
}
