// The grip and push starts in the abilities' test world: the focus and its
// script messages, the lift with its blocker, distance, group and let-go
// slot, the choke, the AI's timed throws of opponents and objects, the push
// and its cone, the combo steps, the area damage and the crossing push.
#include "game/powers/tests/GameTestWorld.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "game/behaviours/tests/BehaviorGlueFake.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GameSchemas.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;

// Ability attributes by CRC (their names are not known).
constexpr uint32_t kLiftHeight = 0x7132597F, kLiftByDistance = 0xDCAFEDD2, kLiftReach = 0x544C95CD,
                   kLiftFar = 0xFDBD16CB, kLiftNear = 0xC1B02992, kLinkedName = 0xF4FD52BE,
                   kLinkedGroup = 0x7DABF092, kAllowsSecondary = 0xAD93B6F0, kDuration = 0x26AE1494,
                   kHoldTime = 0x9EC2BFA8, kThrowChance = 0x85D2E42D, kSideways = 0xE1A25C46,
                   kPushSpeed = 0x43583478, kConeYaw = 0x826EDA36, kConeTest = 0x5ADDF216, kCurve = 0x00102CAD,
                   kFollowUpTime = 0x0EEE3B36, kCrossCentre = 0x384093F6, kCrossSide = 0xD782F8C8,
                   kCrossLifetime = 0xEAA0ED2C, kBaseDamage = 0x0DEBCA98, kAreaRadius = 0x0D8944C2;
// The order is that of the slot fields the choke fills: minimum damage, maximum damage, crush,
// crush growth, victim drain, owner gain. The choke test writes 1 to 6 through this array and
// reads the fields back in the same order, so the entries can't be rearranged.
constexpr uint32_t kChoke[6] = {0xDE922BE0, 0xDF9EB154, 0xA31B875E, 0xAF035459, 0x41684CE3, 0x3733C74F};
// Both attributes hold the asset key of another ability as an int. The tests use the D link for an
// AI's throw and the glaive's sweep, and the H link for the ability that follows the ABB step.
constexpr uint32_t kLinkedDAsset = 0xA5DE7002, kLinkedHAsset = 0xBA60A098;

// What the projectile manager was asked to launch.
struct PowerLaunch {
    // Launch fills this struct by position in braces. The fields must therefore stay in the order
    // kind, start, direction, speed, lifetime, owner, target; swapping the two floats or the two
    // Rens would still compile and mix up the values.
    int kind;
    VintraMath::Vec4 start, direction;
    float speed, lifetime;
    RenID owner, target;
};

// Takes the place of the projectile manager for the whole test. A launch is written down and
// nothing flies, so the tests judge a push purely by the arguments it passed. The two Ren fields
// let a test declare one Ren to be a projectile with a known shooter.
struct PowerProjectiles : ProjectileManager {
    RenID Launch(int kind, const VintraMath::Vec4& start, const VintraMath::Vec4& direction, float speed, float lifetime,
                 RenID attacker, RenID target, const AbilityAssetKey&, RenID) override
    {
        launched.push_back({kind, start, direction, speed, lifetime, attacker, target});
        // No projectile Ren is made, so 0 is returned. The pushes still report success in the cone
        // test, which means their result must not hang on this value.
        return 0;
    }
    // The field starts at 0, so without the second condition Ren 0 would count as a projectile in
    // tests that never set one up.
    bool IsProjectile(RenID ren) const override { return ren == projectile && ren != 0; }
    RenID GetShooter(RenID ren) const override { return ren == projectile ? shooter : 0; }
    std::vector<PowerLaunch> launched;
    RenID projectile = 0, shooter = 0;
};

// The script messages, as the visual scripts hear them.
struct PowerScripts : McGuffinSystem {
    // Events are kept in the order they arrive and the third argument is dropped. Heard() relies
    // on that order to tell which message came first.
    void RouteEvent(uint32_t eventCrc, RenID sender, RenID) override { events.push_back({eventCrc, sender}); }
    std::vector<std::pair<uint32_t, RenID>> events;
};

// The hooks below are lambdas without captures and the recording start is a plain function, so
// neither can reach the fixture. They go through these globals instead: two values a test sets
// directly, and two pointers to the fixture's lists that hold only between SetUp and TearDown.
int gPowerMiniGame = 0;
float gPowerFocusLevel = 0.0f;
std::vector<float>* gPowerFocusGames = nullptr;
std::vector<RenID>* gPowerStarts = nullptr;   // users of the recording start below

// Reports success so that the ability that called it goes on as if the start had worked. It notes
// the user alone and touches neither grip nor target, so whatever state a slot has afterwards was
// set by the caller.
bool RecordPowerStart(RenID user, AbilityAssetKey, AbilityData*)
{
    gPowerStarts->push_back(user);
    return true;
}

// The common ground of these tests: a character with an AI and a grip at the origin, facing +z, in
// a world where projectiles and script messages are recorded and the focus mini game is played by
// the test.
class PowerWorld : public AbilityWorld {
protected:
    void SetUp() override
    {
        // The three attribute schemas go in ahead of the base set-up, so that they are already
        // there while it builds its world.
        RegisterGripAbilityAttribSchema();
        RegisterAIAttribSchema();
        RegisterRangedWeaponAttribSchema();
        AbilityWorld::SetUp();
        // Allocated here and deleted in TearDown. The projectile and script managers are members
        // of the fixture instead, so their global pointers are only set and later cleared, not
        // deleted.
        gpVurorGripManager = new VurorGripManager;
        gpProjectileManager = &projectiles;
        gpMcGuffinSystem = &scripts;
        RegisterVurorPowerStarts();
        VurorGripPlayerHooks& hooks = GetVurorGripPlayerHooks();
        // The accessor returns a reference to shared hooks that outlive the test. The copy has to
        // be taken before the first assignment below, or TearDown would put back this fixture's
        // lambdas and leak them into later tests.
        saved = hooks;
        gPowerMiniGame = 0;
        gPowerFocusLevel = 0.0f;
        gPowerFocusGames = &focusGames;
        gPowerStarts = &started;
        hooks.focusLevel = [](RenID) { return gPowerFocusLevel; };
        hooks.startFocusMiniGame = [](RenID, float t) { gPowerFocusGames->push_back(t); };
        hooks.miniGameState = [](RenID) { return gPowerMiniGame; };
        // Left empty on purpose of the set-up: the focus tests run to their end with this hook
        // unset.
        hooks.endFocusMiniGame = nullptr;
        // A fixed seed makes chances and random directions come out the same on each run.
        VintraMath::SetRandomSeed(777);
        user = Make("user", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kAI);
        // Facing +z is what many expectations rest on: a throw with nothing aimed asks for
        // direction z = 1, and the push that misses its cone flies along z.
        Face(user, VintraMath::Vec4(0, 0, 1, 0));
        grip = gpVurorGripManager->CreateVurorGripComp(user);
        gpVurorGripManager->InitVurorGripComp(user);
    }
    // Undoes SetUp roughly backwards. The ability timers are cleared while the grip manager still
    // exists, so no timer outlives the slots it works on, and the base world goes last because the
    // components made on its Rens depend on it.
    void TearDown() override
    {
        GetVurorGripPlayerHooks() = saved;
        gPowerFocusGames = nullptr;
        gPowerStarts = nullptr;
        gpMcGuffinSystem = nullptr;
        gpProjectileManager = nullptr;
        AbilityManager::Get()->Clear();
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        AbilityWorld::TearDown();
    }
    // Points one of the test world's named definitions at the function under test and returns its
    // key. Def(name) keeps giving the same definition, so attributes set after this call still
    // apply to the returned key. Using a name twice in one test replaces the earlier function.
    AbilityAssetKey Use(const char* name, eAbilityFunc func)
    {
        Def(name)->mExecution.funcAbility = func;
        return AbilityKey(name);
    }
    // Links `from` to the plain ability `to` by its entry name and group (the lift's hold, a throw's tunables).
    void LinkByName(const char* from, int groupIndex, const char* entry)
    {
        // A link by name has two halves, both stored on the linking ability: the key of the group
        // asset and the name of the entry in it. The group path is fixed, so the entry name alone
        // decides which ability is found.
        Ability* def = Def(from);
        SetInt(def, kLinkedGroup, int(Key(GameTestWorld::kGroupPath)));
        Def::AttribMapSetString(def->mAbilityAttribs, kLinkedName, entry);
        (void)groupIndex;
    }
    // Starts an ability with fresh data in which only the target is set. Tests that need a
    // position, an impulse or a damage scale build their own AbilityData. The result is passed on
    // as it is, since many tests check for a refusal.
    bool Execute(RenID who, AbilityAssetKey key, RenID target)
    {
        AbilityData data;
        data.target = target;
        return ExecuteAbility(who, key, &data);
    }
    // Gives the position of the first event with this name, or -1 if it was not heard. Positions
    // can be compared for order: after start, success and end the results rise. A repeated message
    // is found at its first place, and the sender is not looked at.
    int Heard(const char* message) const
    {
        for (size_t i = 0; i < scripts.events.size(); ++i)
            if (scripts.events[i].first == NameCrc(message))
                return int(i);
        return -1;
    }
    // Writes the character's stat by its raw index, past whatever rules normally set it. The tests
    // here use 43 for the value that decides the focus time and 20 for how much of a hit the
    // target takes.
    void SetStat(RenID ren, int index, int value) { CharacterOf(ren)->stats[index] = value; }
    // This name hides the one in the base class, so the call has to be qualified; without the
    // qualifier the method would call itself without end.
    void SetIn(RenID ren, int signal, bool on) { AbilityWorld::SetIn(ren, signal, on); }
    GameComp* GameOf(RenID ren) { return gpGameManager->FindGameComp(ren); }

    // The global manager pointers refer to these two members during a test. TearDown clears the
    // pointers before the fixture is destroyed, so they do not dangle.
    PowerProjectiles projectiles;
    PowerScripts scripts;
    VurorGripPlayerHooks saved;
    std::vector<float> focusGames;
    std::vector<RenID> started;
    RenID user = 0;
    // Borrowed from the grip manager, which made the component for the user; it must not be used
    // once TearDown has deleted the manager.
    VurorGripComp* grip = nullptr;
};

// --- the grip's starts -----------------------------------------------------------

TEST_F(PowerWorld, AFocusWithoutFocusTimeStartsNothingAndOneThatRunsTellsTheScriptsInOrder)
{
    const AbilityAssetKey focus = Use("timed", ABILITYFUNC_VURORGRIP_FOCUS);
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 4, 1));
    struct Case {
        int focusClass;
        float focusLevel;
        bool starts;
    };
    const float low = GetGamePrefs()->mfGripFocusLowTime;
    // Class 0 and class 4 give no focus time, and class 1 gives none once the focus level is ten
    // times the low time. The case that starts has to stay last: its recorded mini game and its
    // running timer are what the rest of the test looks at.
    const Case cases[] = {{0, 0.0f, false}, {4, 0.0f, false}, {1, low * 10.0f, false}, {1, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focusClass);
        SetStat(target, 43, c.focusClass);
        gPowerFocusLevel = c.focusLevel;
        // Emptied per case so the count below belongs to this start alone. After the loop the
        // single entry of the last case is still there for the time check.
        focusGames.clear();
        EXPECT_EQ(Execute(user, focus, target), c.starts);
        EXPECT_EQ(focusGames.size(), c.starts ? 1u : 0u);
    }
    ASSERT_EQ(focusGames.size(), 1u);
    EXPECT_FLOAT_EQ(focusGames[0], low);
    // With the mini game state at 0 the timer keeps running, so two updates may not announce
    // success. This shows that the message depends on the state and not just on time passing.
    Step(0.05f, 2);
    EXPECT_EQ(Heard("GripFocusSucceeded"), -1) << "the mini game has not succeeded";
    // The focus takes state 2 as the mini game being won. It then sends the success message and
    // after it the end message, and its timer is gone.
    gPowerMiniGame = 2;
    Step(0.05f, 2);
    const int start = Heard("GripFocusStart"), succeeded = Heard("GripFocusSucceeded"), end = Heard("GripFocusEnd");
    // Needed before the comparisons: a start message that was never heard gives -1, and a success
    // found at 0 would then still count as later.
    ASSERT_GE(start, 0);
    EXPECT_GT(succeeded, start);
    EXPECT_GT(end, succeeded);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

// The focus and the lift tell their target it is reached for (its game
// component's named event, which a listener hears; a name the component
// does not know reaches nobody). While the focus runs, the user is marked
// as focusing and the target as focused; its end clears both marks.
TEST_F(PowerWorld, TheFocusAndTheLiftTellTheirTargetAndTheFocusMarksBothWhileItRuns)
{
    // The factory and hooks are saved, replaced just long enough to make the target, and put back
    // right after. Only a Ren made between these steps gets the game's own component, so moving
    // Make out of this bracket would leave the lookup below with null.
    const GameCompFactory factory = GetGameCompFactory();
    const GameCompHooks hooks = GetGameCompHooks();
    InstallGameQuorvaneComp();   // the target's game component is the game's own kind
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 4, 1));
    SetGameCompFactory(factory, 0);
    GetGameCompHooks() = hooks;
    GameQuorvaneComp* game = GetGameQuorvaneComp(target);
    ASSERT_NE(game, nullptr);
    std::vector<uint32_t> told;
    // A lambda without captures, so the list travels as the untyped context and is cast back here.
    // The cast must name the same type as the address given to AddEventListener.
    const auto hear = [](void* context, RenID, uint32_t event) { static_cast<std::vector<uint32_t>*>(context)->push_back(event); };
    game->AddEventListener({hear, &told});
    EXPECT_FALSE(game->NotifyEvent(NameCrc("NotOneOfItsNames")));
    EXPECT_TRUE(told.empty());

    // Masks out the two focus marks so that other mobility flags can't disturb the comparisons; 0
    // means the Ren is neither focusing nor focused.
    const auto marks = [](RenID ren) {
        return gpEventManager->GetEventComp(ren)->mobilityFlags & (kEventGripFocusing | kEventGripFocused);
    };
    const AbilityAssetKey focus = Use("timed", ABILITYFUNC_VURORGRIP_FOCUS);
    // The target is told before the focus time is looked at. A refused focus therefore still
    // leaves one event in the list, while the user gets no mark.
    SetStat(target, 43, 0);   // no focus time: told, but no focus
    EXPECT_FALSE(Execute(user, focus, target));
    EXPECT_EQ(told, std::vector<uint32_t>{0x73B5FE4B});
    EXPECT_EQ(marks(user), 0u);
    SetStat(target, 43, 1);
    ASSERT_TRUE(Execute(user, focus, target));
    EXPECT_EQ(told.size(), 2u);
    // The user's mark is there as soon as the start returns. The target's mark is read only after
    // an update has run, so this test does not settle whether the start alone sets it.
    EXPECT_EQ(marks(user), kEventGripFocusing);
    Step(0.05f, 1);
    EXPECT_EQ(marks(user), kEventGripFocusing);
    EXPECT_EQ(marks(target), kEventGripFocused);
    gPowerMiniGame = 2;
    Step(0.05f, 2);
    EXPECT_GE(Heard("GripFocusEnd"), 0);
    EXPECT_EQ(marks(user), 0u);
    EXPECT_EQ(marks(target), 0u);

    EXPECT_TRUE(Execute(user, Use("plain", ABILITYFUNC_VURORGRIP_LIFT), target));
    // The same event three times: from the refused focus, from the focus that ran and from this
    // lift. Nothing is added while the focus updates or ends.
    EXPECT_EQ(told, (std::vector<uint32_t>{0x73B5FE4B, 0x73B5FE4B, 0x73B5FE4B}));
}

// A target whose health may not decrease blocks the lift. The grip remembers it in blockedBy and
// takes no slot. Once the flag is cleared the same lift works, so the flag alone made the
// difference.
TEST_F(PowerWorld, ALiftThatTheTargetBlocksRecordsTheBlockerAndLiftsNothing)
{
    const AbilityAssetKey lift = Use("plain", ABILITYFUNC_VURORGRIP_LIFT);
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 4, 1));
    GameOf(target)->health.flags |= kMeterLockDecrease;
    EXPECT_FALSE(Execute(user, lift, target));
    EXPECT_EQ(grip->blockedBy, target);
    EXPECT_EQ(grip->FindGrippedSlot(target), -1);
    GameOf(target)->health.flags &= ~kMeterLockDecrease;
    EXPECT_TRUE(Execute(user, lift, target));
    const int slot = grip->FindGrippedSlot(target);
    ASSERT_GE(slot, 0);
    // A lift that goes through makes its slot the active one, and the slot remembers which ability
    // lifted it. Throw, impale and drop later act on this active slot without being given a
    // target.
    EXPECT_EQ(grip->currentSlot, slot);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kLiftStart);
    EXPECT_EQ(grip->slots[slot].liftAbility, lift);
}

// Without the distance flag the fixed height of 7 is used. With it, height runs from near to far
// by the squared share of the reach. At distance 2 of 4 that is 1.5, where a straight share of one
// half would give 2, so the case tells the two apart.
TEST_F(PowerWorld, TheLiftHeightInterpolatesByDistanceWhenAsked)
{
    const AbilityAssetKey lift = Use("plain", ABILITYFUNC_VURORGRIP_LIFT);
    Ability* def = Def("plain");
    SetFloat(def, kLiftHeight, 7.0f);
    SetFloat(def, kLiftReach, 4.0f);
    SetFloat(def, kLiftFar, 3.0f);
    SetFloat(def, kLiftNear, 1.0f);
    struct Case {
        bool byDistance;
        float z;
        float height;
    };
    // d² / r² of 1/4 gives 1 + 2/4; beyond the reach the far height.
    const Case cases[] = {{false, 2.0f, 7.0f}, {true, 2.0f, 1.5f}, {true, 6.0f, 3.0f}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        SetBool(def, kLiftByDistance, c.byDistance);
        // A new name gives each case its own Ren at its own distance.
        const std::string name = "t" + std::to_string(n++);
        const RenID target = Make(name.c_str(), VintraMath::Vec4(0, 0, c.z, 1));
        ASSERT_TRUE(Execute(user, lift, target));
        EXPECT_FLOAT_EQ(grip->slots[grip->FindGrippedSlot(target)].lift[0], c.height);
        // A grip that still holds one Ren refuses to lift another, so without this the second case
        // would already fail to start.
        grip->ReleaseSlot(grip->currentSlot);   // let go before the next lift
    }
}

// A grip lifts one object at a time: while its active slot lifts, holds,
// moves or chokes another Ren, a lift leaves both alone (the target takes
// no hit). Once the held one is dropped or thrown, or for the held Ren
// itself, the lift goes ahead.
TEST_F(PowerWorld, ALiftWhileTheGripStillHoldsAnotherLeavesBothAsTheyAre)
{
    const AbilityAssetKey lift = Use("plain", ABILITYFUNC_VURORGRIP_LIFT);
    // The damage and the bound services make the lift hurt. Health can then show whether a refused
    // lift touched the other Ren at all, which the slots alone would not reveal.
    SetFloat(Def("plain"), kBaseDamage, 5.0f);
    BindAbilityServices();
    const RenID held = Make("held", VintraMath::Vec4(0, 0, 4, 1));
    const RenID other = Make("other", VintraMath::Vec4(1, 0, 4, 1));
    SetStat(other, 20, 100);   // would take the lift's hit in full
    ASSERT_TRUE(Execute(user, lift, held));
    const int slot = grip->currentSlot;
    ASSERT_GE(slot, 0);
    struct Case {
        int state;
        bool lifts;
    };
    const Case cases[] = {{VurorGripParams::kLiftStart, false}, {VurorGripParams::kLifting, false},
                          {VurorGripParams::kHolding, false},   {VurorGripParams::kMoving, false},
                          {VurorGripParams::kChoking, false},   {VurorGripParams::kDropped, true},
                          {VurorGripParams::kThrown, true},     {VurorGripParams::kThrownAtTarget, true}};
    const float health = GameOf(other)->GetHealth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Both values are forced back for each case. A lift that succeeds moves currentSlot to the
        // new Ren, and the next case must again start from the held Ren's slot.
        grip->slots[slot].state = c.state;
        grip->currentSlot = slot;
        EXPECT_EQ(Execute(user, lift, other), c.lifts);
        const int taken = grip->FindGrippedSlot(other);
        EXPECT_EQ(taken >= 0 && grip->slots[taken].ren == other, c.lifts);
        if (!c.lifts) {
            EXPECT_EQ(grip->currentSlot, slot) << "the held one stays the active slot";
            EXPECT_EQ(grip->slots[slot].state, c.state);
            EXPECT_FLOAT_EQ(GameOf(other)->GetHealth(), health) << "no hit";
            continue;
        }
        EXPECT_LT(GameOf(other)->GetHealth(), health) << "the lift's hit";
        // Frees the slot the successful lift took and heals its Ren, so the next case again meets
        // an unlifted target at the starting health.
        grip->slots[taken].Invalidate();
        GameOf(other)->SetHealth(health);
    }
    // The rule compares the held Ren with the target and not just the slot's state: lifting the
    // one already held is allowed and reuses its slot.
    grip->slots[slot].state = VurorGripParams::kHolding;
    grip->currentSlot = slot;
    EXPECT_TRUE(Execute(user, lift, held)) << "the held Ren itself is lifted again";
    EXPECT_EQ(grip->currentSlot, slot);
}

// The lift's hit of 50 kills a target with 10 health. Without the secondary setting the lift still
// counts as started and leaves a let-go slot aimed ahead of and above the body. With it the lift
// is refused and no slot is taken, though the hit has landed all the same.
TEST_F(PowerWorld, ATargetKilledByTheLiftsHitLeavesALetGoSlotUnlessTheHoldTakesASecondaryObject)
{
    const AbilityAssetKey lift = Use("plain", ABILITYFUNC_VURORGRIP_LIFT);
    SetFloat(Def("plain"), kBaseDamage, 50.0f);
    // Links the lift to the group's first entry, its hold. The loop changes the secondary setting
    // on that entry and not on the lift, which shows that the lift reads it through the link.
    LinkByName("plain", 0, "First");
    BindAbilityServices();
    for (const bool secondary : {false, true}) {
        SCOPED_TRACE(secondary);
        SetBool(GroupEntry(0), kAllowsSecondary, secondary);
        const RenID target = Make(secondary ? "b" : "a", VintraMath::Vec4(0, 0, 4, 1));
        // Turned to +x while the user faces +z, so a lift target 4 along x can only come from the
        // target's own facing.
        Face(target, VintraMath::Vec4(1, 0, 0, 0));
        GameOf(target)->SetMaxHealth(10.0f);
        GameOf(target)->SetHealth(10.0f);
        SetStat(target, 20, 100);   // takes the lift's hit in full
        RenAttribSetBoolean(target, NameCrc("Orsek_CanDie"), true);
        EXPECT_EQ(Execute(user, lift, target), !secondary);
        EXPECT_LE(GameOf(target)->GetHealth(), 0.0f);
        const int slot = grip->FindGrippedSlot(target);
        if (secondary) {
            EXPECT_EQ(slot, -1);
            continue;
        }
        ASSERT_GE(slot, 0);
        const VurorGripParams& s = grip->slots[slot];
        EXPECT_TRUE(s.letGo);
        const VintraMath::Vec4 aim = *RenGetPosition(target);
        EXPECT_NEAR(s.liftTarget[0], aim.x + 4.0f, 0.5f) << "4 ahead of the target";
        EXPECT_NEAR(s.liftTarget[2], aim.z, 0.5f);
        EXPECT_GT(s.liftTarget[1], aim.y + 1.5f) << "and 2 up";
        // The let-go slot would otherwise still be the active one when the second target is
        // lifted.
        grip->Slot(slot)->Invalidate();
        grip->currentSlot = -1;
    }
}

TEST_F(PowerWorld, TheChokeStoresItsValuesInEverySlotWithItsEndTime)
{
    // The choke acts on the grip as a whole: it is started without a target and nothing is
    // gripped, yet it succeeds and writes its values into each slot, empty ones included.
    const AbilityAssetKey choke = Use("plain", ABILITYFUNC_VUROR_GRIP_CHOKE);
    Ability* def = Def("plain");
    // Six different values, so two fields filled from the wrong attributes would show up.
    for (int i = 0; i < 6; ++i)
        SetFloat(def, kChoke[i], float(i + 1));
    SetFloat(def, kDuration, 2.5f);
    // The end time is absolute: a game time of 10 plus a duration of 2.5 gives the 12.5 checked
    // below.
    gEngineGameTime = 10.0f;
    EXPECT_TRUE(Execute(user, choke, 0));
    for (const VurorGripParams& s : grip->slots) {
        EXPECT_EQ(s.chokeDamageMin, 1.0f);
        EXPECT_EQ(s.chokeDamageMax, 2.0f);
        EXPECT_EQ(s.crushVuror, 3.0f);
        EXPECT_EQ(s.crushVurorGrowth, 4.0f);
        EXPECT_EQ(s.victimEnergyDrain, 5.0f);
        EXPECT_EQ(s.ownerEnergyGain, 6.0f);
        // The slot keeps only the asset part of the ability key, so the comparison is with
        // choke.assetKey.
        EXPECT_EQ(s.chokeDamageAbility, choke.assetKey);
    }
    EXPECT_TRUE(grip->chokeMode);
    EXPECT_FLOAT_EQ(grip->chokeTimerEnd, 12.5f);
    const RenID other = Make("other", VintraMath::Vec4(0, 0, 4, 1));
    EXPECT_FALSE(Execute(other, choke, 0)) << "without a grip component";
}

// These three take no target; they act on the grip's active slot and refuse when there is none.
// After one lift the same slot is taken through impaled, dropped, held and thrown.
TEST_F(PowerWorld, ThrowImpaleAndDropNeedAnActiveSlot)
{
    const AbilityAssetKey lift = Use("plain", ABILITYFUNC_VURORGRIP_LIFT);
    const AbilityAssetKey thrown = Use("other", ABILITYFUNC_VURORGRIP_THROW);
    const AbilityAssetKey impale = Use("push", ABILITYFUNC_VURORGRIP_IMPALE);
    const AbilityAssetKey drop = Use("shock", ABILITYFUNC_VURORGRIP_DROP);
    for (const AbilityAssetKey& k : {thrown, impale, drop})
        EXPECT_FALSE(Execute(user, k, 0));
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 4, 1));
    ASSERT_TRUE(Execute(user, lift, target));
    const int slot = grip->currentSlot;
    EXPECT_TRUE(Execute(user, impale, 0));
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kImpaled);
    // The test sets no attribute for this value, so the 40 comes from the impale's start itself.
    EXPECT_FLOAT_EQ(grip->slots[slot].impale[1], 40.0f);
    // Set by hand so that its clearing can be seen: a drop ends the choke mode as well as letting
    // the slot go.
    grip->chokeMode = true;
    EXPECT_TRUE(Execute(user, drop, 0));
    EXPECT_FALSE(grip->chokeMode);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kDropped);
    // A throw with nothing aimed flies along the thrower's facing.
    grip->HoldSlot(slot);
    // The drop left the slot let go, so it was put back into its hold first. With target 0 the
    // throw takes the user's facing, which is +z, hence a z of 1.
    EXPECT_TRUE(Execute(user, thrown, 0));
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kThrown);
    EXPECT_NEAR(grip->slots[slot].throwRequestDirection[2], 1.0f, 1e-5f);
}

// Group selection under real physics: crates of a weight class beside the target.
class GroupWorld : public PowerWorld {
protected:
    // Makes an object that a grip can find through physics: a dynamic body at the Ren's own place,
    // a weight class and the flag that allows it beside a main target. Callers put crates 0.6
    // apart in x, which is more than twice the size of 0.25, so neighbours do not push each other.
    RenID Crate(const char* name, float x, int weight, bool secondary = true, int parts = kPlain)
    {
        const RenID id = Make(name, VintraMath::Vec4(x, 0.5f, 4, 1), parts);
        CharacterRoom::DynamicBodyOf(*rig.world, *gpPhysicsManager->GetOrCreatePhysicsComp(id), id, x, 0.5f, 4, 0.25f);
        RenAttribSetInt(id, NameCrc("weight_description"), weight);
        RenAttribSetBoolean(id, NameCrc("ability_lift_can_be_secondary_object"), secondary);
        return id;
    }
};

// Read by the rank service, which is a lambda without captures and so can't see a local of the
// test.
int gPowerRank = 1;

// The ranks apply to a player, so this test uses its own player with its own grip and not the
// fixture's AI user. The limit counts the target too, and candidates are refused for being heavier
// than it, unmovable or not allowed as a secondary object.
TEST_F(GroupWorld, AGroupLiftTakesAtMostOneFewerThanItsMaximumNeverHeavierOrUnmovableObjectsByTheRanksNames)
{
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    VurorGripComp* playerGrip = gpVurorGripManager->CreateVurorGripComp(player);
    // The services are shared beyond this test, which is why the entry is set back to null at the
    // end.
    GetQuorvaneServices().playerRank = [](RenID, int) { return gPowerRank; };
    const AbilityAssetKey lift = Use("plain", ABILITYFUNC_VURORGRIP_LIFT);
    Ability* def = Def("plain");
    SetFloat(def, NameCrc("ability_vurorgrip_rank2_group_selection_radius"), 5.0f);
    SetFloat(def, NameCrc("ability_vurorgrip_rank2_group_max_objects"), 3.0f);
    // The CRC is taken from the name exactly as it is spelt here. The spelling is part of the key,
    // and changing a letter would set a different attribute.
    SetFloat(def, NameCrc("ability_vurorgrip_rank2_group_max_signifcant_objects"), 5.0f);
    SetFloat(def, NameCrc("ability_vurorgrip_rank3_group_selection_radius"), 5.0f);
    SetFloat(def, NameCrc("ability_vurorgrip_rank3_group_max_objects"), 5.0f);
    SetFloat(def, NameCrc("ability_vurorgrip_rank3_group_max_signifcant_objects"), 5.0f);
    const RenID target = Crate("target", 0.0f, 3);
    // Each of these fails for its own reason beside a target of weight 3: weight 4 is heavier,
    // weight 6 is heavier still and stands for the unmovable case, and the third is light enough
    // but not allowed as a secondary object. All lie within the radius of 5, so distance is not
    // what keeps them out.
    const RenID heavy = Crate("heavy", 0.6f, 4), fixed = Crate("fixed", 1.2f, 6), loose = Crate("loose", 1.8f, 2, false);
    const RenID a = Crate("a", 2.4f, 2), b = Crate("b", 3.0f, 2), c = Crate("c", 3.6f, 1);
    struct Case {
        int rank;
        size_t taken;
    };
    // Rank 2: three at most, so two of the three that may go beside the target; ranks 3 and above: all three.
    const Case cases[] = {{1, 0}, {2, 2}, {3, 3}, {5, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rank);
        gPowerRank = k.rank;
        // Slots from the previous rank would otherwise be counted again or leave too few free
        // ones.
        for (VurorGripParams& s : playerGrip->slots)
            s.Invalidate();
        AbilityData data;
        data.target = target;
        ASSERT_TRUE(ExecuteAbility(player, lift, &data));
        // Followers store the slot index of their leader, not its Ren. Collecting by that index
        // finds what came along with this target and leaves the target itself out.
        const int leader = playerGrip->FindGrippedSlot(target);
        std::vector<RenID> followers;
        for (const VurorGripParams& s : playerGrip->slots)
            if (s.ren != 0 && s.leader == leader)
                followers.push_back(s.ren);
        EXPECT_EQ(followers.size(), k.taken);
        // At rank 2 two of the three are taken. Which two is left open, so the check accepts any
        // of them.
        for (const RenID f : followers)
            EXPECT_TRUE(f == a || f == b || f == c) << f;
        for (const RenID never : {heavy, fixed, loose})
            EXPECT_EQ(playerGrip->FindGrippedSlot(never), -1);
    }
    GetQuorvaneServices().playerRank = nullptr;
}

// The AI's object throw lifts what its search finds, and other AIs' searches
// pass over it until the throw is over.
TEST_F(GroupWorld, TheAIsObjectThrowHoldsItsObjectAgainstOtherSearchesAndThrowsOnceHeldForTheHoldTime)
{
    const AbilityAssetKey objects = Use("untimed", ABILITYFUNC_AI_VURORGRIP_THROW_OBJECTS);
    Ability* def = Def("untimed");
    SetInt(def, 0xB46E40C1, 1);
    SetInt(def, 0xB562DA75, 4);
    SetFloat(def, kDuration, 10.0f);
    SetFloat(def, kHoldTime, 0.5f);
    SetInt(def, kLinkedDAsset, int(Key(AbilityPath("other"))));
    // The linked ability is given a function whose start the test replaces, so its start is
    // recorded and nothing else happens. Any throw seen on the slot later comes from the timer's
    // own end.
    Def("other")->mExecution.funcAbility = ABILITYFUNC_HEAL;
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    const RenID crate = Crate("crate", 0.0f, 2, true, kSocial);
    // The priority weight and the loose-object flag are set so that an AI's search picks up the
    // crate; the kSocial part is what gives it the component the weight lives in.
    social->GetSocialComp(crate)->targetPriorityWeight = 1.0f;
    RenAttribSetBoolean(crate, kAILooseObjectAttrib, true);
    const RenID rival = Make("rival", VintraMath::Vec4(1, 0, 2, 1), kCharacter | kAI);
    // Asks the rival's own search, up to 20 away with room for 8 results, and looks for the crate
    // among them. It is run before and during the hold to show the difference.
    const auto rivalSees = [&] {
        const PhysicsComp* found[8];
        const int n = AI(rival)->FindLooseObjects(0.0f, 20.0f, found, nullptr, 8);
        for (int i = 0; i < n; ++i)
            if (found[i]->renID == crate)
                return true;
        return false;
    };
    // Proves that the rival can see the crate at all. Without this the later check that it can't
    // would pass for the wrong reason.
    ASSERT_TRUE(rivalSees());
    // The start refuses an AI whose move set does not report that it is gripping. The target is 0
    // because the ability searches for an object itself.
    SetOut(user, kOut_GrippingObject, true);
    ASSERT_TRUE(Execute(user, objects, 0));
    const int slot = grip->FindGrippedSlot(crate);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(AIComp::IsZeroGHeldByOther(rival, crate));
    EXPECT_FALSE(rivalSees()) << "held by another AI";
    // Eight steps of 0.1 are past the hold time of 0.5, yet nothing is thrown, because the slot
    // has not reached its holding state. Both conditions must be met; HoldSlot then supplies the
    // second and one more step is enough.
    Step(0.1f, 8);
    EXPECT_TRUE(started.empty()) << "the object never reached its hold";
    grip->HoldSlot(slot);
    Step(0.1f, 1);
    EXPECT_EQ(started, std::vector<RenID>{user}) << "held and past the hold time: the linked throw";
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kThrown) << "still held at the end: thrown";
    EXPECT_TRUE(InSignalOf(user, kIn_GripAtkReleased));
    EXPECT_FALSE(AIComp::IsZeroGHeldByOther(rival, crate));
}

// --- the AI's grip throws ---------------------------------------------------------

class AIThrowWorld : public PowerWorld {
protected:
    // The timer lasts 10 seconds but the hold time is 1. A throw seen shortly after one second is
    // therefore due to the hold time and not to the timer running out.
    void SetUp() override
    {
        PowerWorld::SetUp();
        opponent = Use("timed", ABILITYFUNC_AI_VURORGRIP_THROW_OPPONENT);
        Ability* def = Def("timed");
        SetFloat(def, kDuration, 10.0f);
        SetFloat(def, kHoldTime, 1.0f);
        victim = Make("victim", VintraMath::Vec4(0, 0, 4, 1));
        SetOut(user, kOut_GrippingObject, true);
    }
    // Looks the slot up anew at each call. It may be used only while the victim has a slot,
    // because the -1 for a Ren that is not gripped would index outside the slots.
    VurorGripParams& Held() { return grip->slots[grip->FindGrippedSlot(victim)]; }
    AbilityAssetKey opponent;
    RenID victim = 0;
};

TEST_F(AIThrowWorld, WithoutALinkedThrowTheOpponentIsThrownOnceTheHoldTimeHasPassedDownOrSideways)
{
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways);
        SetBool(Def("timed"), kSideways, sideways);
        // The first pass leaves a thrown slot for the same victim; with it still there, the check
        // for an unthrown slot in the second pass would read the old state.
        for (VurorGripParams& s : grip->slots)
            s.Invalidate();
        ASSERT_TRUE(Execute(user, opponent, victim));
        Step(0.1f, 9);
        EXPECT_NE(Held().state, VurorGripParams::kThrown) << "still within the hold time";
        // The seed is kept just before the steps in which the throw falls due and set again
        // afterwards, so that the test can repeat the same draw. This works only while the throw's
        // direction is the first random number drawn in those steps.
        const uint32_t seed = VintraMath::GetRandomSeed();
        Step(0.1f, 3);
        const VurorGripParams& s = Held();
        EXPECT_EQ(s.state, VurorGripParams::kThrown);
        VintraMath::SetRandomSeed(seed);
        // The sideways direction lies flat, at a random share of a half turn. A draw of 0.5 gives
        // a turn of π/2 and the direction (1, 0, 0). Without the setting the throw goes straight
        // down and no draw is needed.
        const float turn = VintraMath::RandomFloat() * VintraMath::kPi;
        const float expected[3] = {sideways ? std::sin(turn) : 0.0f, sideways ? 0.0f : -1.0f,
                                   sideways ? std::cos(turn) : 0.0f};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s.throwRequestDirection[i], expected[i], 1e-4f) << i;
        EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0) << "the throw ends the timer";
        EXPECT_TRUE(InSignalOf(user, kIn_GripAtkReleased));
    }
}

// With a linked throw the AI doesn't throw by itself. It raises the start signal of the linked
// ability, waits until the move set reports the connect frame, and only then starts that ability
// and lowers the signal again.
TEST_F(AIThrowWorld, ALinkedThrowRaisesItsSignalAndRunsOnTheConnectFrame)
{
    Ability* def = Def("timed");
    // A chance of 1 makes the throw certain, so its timing does not depend on the seed.
    SetFloat(def, kThrowChance, 1.0f);
    SetInt(def, kLinkedDAsset, int(Key(AbilityPath("other"))));
    Ability* linked = Def("other");
    linked->mExecution.funcAbility = ABILITYFUNC_HEAL;
    linked->mStartEvent.strMoveSetSignal = kIn_ThrowLeft;
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    ASSERT_TRUE(Execute(user, opponent, victim));
    Step(0.1f, 12);
    EXPECT_TRUE(InSignalOf(user, kIn_ThrowLeft)) << "the throw animation is asked for";
    EXPECT_TRUE(started.empty()) << "nothing thrown before the connect frame";
    SetIn(user, kIn_ConnectFrame, true);
    Step(0.1f, 1);
    EXPECT_EQ(started, std::vector<RenID>{user});
    EXPECT_FALSE(InSignalOf(user, kIn_ThrowLeft));
    // The recording start throws nothing, so a slot that is still holding shows that the timer
    // left the throw to the linked ability.
    EXPECT_EQ(Held().state, VurorGripParams::kHolding);
}

// Covers two ways out. When the gripping signal is lost, the next update drops the victim and ends
// the timer. When the timer is ended from outside, its final call must leave a slot alone that is
// already thrown, or it would turn the throw into a drop.
TEST_F(AIThrowWorld, LosingTheGrippingStateDropsAndEndsAndTheFinalCallNeverDropsAThrownSlot)
{
    ASSERT_TRUE(Execute(user, opponent, victim));
    Step(0.1f, 2);
    SetOut(user, kOut_GrippingObject, false);
    Step(0.1f, 1);
    EXPECT_EQ(Held().state, VurorGripParams::kDropped);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);

    SetOut(user, kOut_GrippingObject, true);
    for (VurorGripParams& s : grip->slots)
        s.Invalidate();
    ASSERT_TRUE(Execute(user, opponent, victim));
    Step(0.1f, 2);
    // Set by hand to look like a throw that has just happened, so that only the final call can
    // change it.
    Held().state = VurorGripParams::kThrown;
    AbilityManager::Get()->EndTimers(user, opponent);
    EXPECT_EQ(Held().state, VurorGripParams::kThrown);
    EXPECT_TRUE(InSignalOf(user, kIn_GripAtkReleased));
}

// A move set that entered the grip would wait for its end, so a refused start has to raise both
// signals as well. The cases cover the two abilities, each once without the gripping signal and
// once with nothing to throw.
TEST_F(AIThrowWorld, EveryFailedStartTellsTheMoveSetTheGripIsOver)
{
    const AbilityAssetKey objects = Use("untimed", ABILITYFUNC_AI_VURORGRIP_THROW_OBJECTS);
    struct Case {
        const char* what;
        AbilityAssetKey key;
        bool gripping;
        RenID target;
    };
    const Case cases[] = {{"opponent, not gripping", opponent, false, victim},
                          {"opponent, no target", opponent, true, 0},
                          {"objects, not gripping", objects, false, 0},
                          {"objects, nothing to throw", objects, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOut(user, kOut_GrippingObject, c.gripping);
        // Lowered before each case, because signals raised by the previous one would make this
        // check pass by themselves.
        SetIn(user, kIn_GripAtkReleased, false);
        SetIn(user, kIn_GripAtkThrowDown, false);
        EXPECT_FALSE(Execute(user, c.key, c.target));
        EXPECT_TRUE(InSignalOf(user, kIn_GripAtkReleased));
        EXPECT_TRUE(InSignalOf(user, kIn_GripAtkThrowDown));
    }
}

// --- the pushes ------------------------------------------------------------------

class PushWorld : public PowerWorld {
protected:
    // Range and speed together fix how long a push flies: 30 at a speed of 20 gives the lifetime
    // of 1.5 checked in the cone test. The pitch limit sits in the initiate check, while the yaw
    // limit of the cone is an attribute of its own.
    void SetUp() override
    {
        PowerWorld::SetUp();
        push = Use("push", ABILITYFUNC_VUROR_PUSH);
        Ability* def = Def("push");
        SetFloat(def, kPushSpeed, 20.0f);
        def->mInitiateCheck.fMaxRange = 30.0f;
        def->mInitiateCheck.fMaxPitchDiff = 60.0f;
    }
    AbilityAssetKey push;
};

// Yaw and pitch are limited separately: 29 degrees passes and 31 fails against a yaw of 30, and 55
// passes while 65 fails against a pitch of 60. A target outside the cone does not stop the push;
// it starts anyway and flies straight ahead.
TEST_F(PushWorld, ThePushConeAimsAtATargetJustInsideItsYawAtAnyPitchAndFliesAheadPastIt)
{
    Ability* def = Def("push");
    SetBool(def, kConeTest, true);
    SetFloat(def, kConeYaw, 30.0f);
    struct Case {
        float yawDegrees, pitchDegrees;
        bool aimed;
    };
    const Case cases[] = {{29.0f, 0.0f, true}, {29.0f, 55.0f, true}, {-29.0f, -55.0f, true}, {31.0f, 0.0f, false},
                          {0.0f, 65.0f, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const float yaw = c.yawDegrees * 0.017453292f, pitch = c.pitchDegrees * 0.017453292f;
        // Puts the target 8 away in the given direction. For yaw 29 and pitch 0 that is about x =
        // 3.88 and z = 7.00; the pitch shortens the flat part by its cosine.
        const VintraMath::Vec4 at(8.0f * std::cos(pitch) * std::sin(yaw), 8.0f * std::sin(pitch),
                                  8.0f * std::cos(pitch) * std::cos(yaw), 1.0f);
        const std::string name = "target" + std::to_string(n++);
        const RenID target = Make(name.c_str(), at, kPlain);
        projectiles.launched.clear();
        ASSERT_TRUE(Execute(user, push, target));
        ASSERT_EQ(projectiles.launched.size(), 1u);
        const PowerLaunch& l = projectiles.launched[0];
        EXPECT_EQ(l.kind, kProjectileVurorPush);
        EXPECT_FLOAT_EQ(l.lifetime, 30.0f / 20.0f);
        if (c.aimed) {
            const VintraMath::Vec4 aim = *RenGetPosition(target);
            // Measured from where the projectile starts and not from the user's position, since
            // the two need not be the same point.
            const float to[3] = {aim.x - l.start.x, aim.y - l.start.y, aim.z - l.start.z};
            const float len = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
            EXPECT_NEAR(l.direction.x, to[0] / len, 1e-3f);
            EXPECT_NEAR(l.direction.y, to[1] / len, 1e-3f);
        } else {
            EXPECT_NEAR(l.direction.z, 1.0f, 1e-3f) << "10 along the forward axis";
        }
    }
}

// A speed of zero or below refuses the start before anything reaches the projectile manager. The
// test tries 0 on the plain push and -2 on the grip's push.
TEST_F(PushWorld, APushWithoutSpeedLaunchesNothing)
{
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 5, 1), kPlain);
    SetFloat(Def("push"), kPushSpeed, 0.0f);
    EXPECT_FALSE(Execute(user, push, target));
    const AbilityAssetKey gripPush = Use("other", ABILITYFUNC_VURORGRIP_PUSH);
    SetFloat(Def("other"), kPushSpeed, -2.0f);
    EXPECT_FALSE(Execute(user, gripPush, target));
    EXPECT_TRUE(projectiles.launched.empty());
}

// The curve angle bends the launch away from the straight line to the target. 0, 90 and -90 are
// treated as no curve, so of these four angles only 30 bends it.
TEST_F(PushWorld, TheBBPushCurvesSidewaysExceptAtNinetyMinusNinetyAndZero)
{
    const AbilityAssetKey bb = Use("other", ABILITYFUNC_PUSH_ATK_BB);
    Ability* def = Def("other");
    SetFloat(def, kPushSpeed, 20.0f);
    def->mInitiateCheck.fMaxRange = 10.0f;
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 6, 1), kPlain);
    for (const float angle : {90.0f, -90.0f, 0.0f, 30.0f}) {
        SCOPED_TRACE(angle);
        SetFloat(def, kCurve, angle);
        projectiles.launched.clear();
        EXPECT_TRUE(Execute(user, bb, target));
        ASSERT_EQ(projectiles.launched.size(), 1u);
        const PowerLaunch& l = projectiles.launched[0];
        EXPECT_EQ(l.kind, kProjectileVurorPushBB);
        const VintraMath::Vec4 aim = *RenGetPosition(target);
        const float to[3] = {aim.x - l.start.x, aim.y - l.start.y, aim.z - l.start.z};
        // The x part of the unit vector from the launch point to the target, which is what a
        // straight push would have. The 30 degree push must differ from it by more than 0.2, the
        // others by no more than rounding.
        const float sideways = to[0] / std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        if (angle == 30.0f)
            EXPECT_GT(std::fabs(l.direction.x - sideways), 0.2f) << "the right hand's push curves";
        else
            EXPECT_NEAR(l.direction.x, sideways, 1e-4f) << "straight";
    }
}

TEST_F(PushWorld, TheABBStepHoldsAValidComboTargetAndCancelsWithoutOne)
{
    const AbilityAssetKey abb = Use("other", ABILITYFUNC_PUSH_ATK_ABB);
    Ability* def = Def("other");
    SetFloat(def, kFollowUpTime, 0.5f);
    SetInt(def, kLinkedHAsset, int(Key(AbilityPath("shock"))));
    Def("shock")->mExecution.funcAbility = ABILITYFUNC_HEAL;
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    // Neither a target nor a combo target is given, so the step fails and raises the cancel
    // signal. The dead combo target below must end the same way; the signal is lowered in between
    // so that each failure raises its own.
    EXPECT_FALSE(Execute(user, abb, 0));
    EXPECT_TRUE(InSignalOf(user, kIn_ComboCancelled));
    const RenID dead = Make("dead", VintraMath::Vec4(0, 0, 3, 1));
    GameOf(dead)->SetHealth(0.0f);
    CharacterOf(user)->comboTarget = dead;
    SetIn(user, kIn_ComboCancelled, false);
    EXPECT_FALSE(Execute(user, abb, 0));
    EXPECT_TRUE(InSignalOf(user, kIn_ComboCancelled));

    const RenID victim = Make("victim", VintraMath::Vec4(0, 0, 3, 1));
    CharacterOf(user)->comboTarget = victim;
    SetIn(user, kIn_ComboCancelled, false);
    ASSERT_TRUE(Execute(user, abb, 0));
    EXPECT_FALSE(InSignalOf(user, kIn_ComboCancelled));
    const int slot = grip->FindGrippedSlot(victim);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(grip->slots[slot].state, 12);
    EXPECT_EQ(grip->currentSlot, slot);
    // 0.3 seconds are still inside the follow-up time of 0.5, and three more steps pass it. The
    // linked ability must not start before that.
    Step(0.1f, 3);
    EXPECT_TRUE(started.empty());
    Step(0.1f, 3);
    EXPECT_EQ(started, std::vector<RenID>{user}) << "the H ability follows when the timer ends";

    // The cleanup lets the combo target go; ABBA lets go and pushes.
    const AbilityAssetKey cleanup = Use("timed", ABILITYFUNC_PUSH_ATK_ABB_CLEANUP);
    // The cleanup empties comboTarget, drops the slot and raises the finish signal. The ABBA start
    // right after it is refused for exactly that empty target.
    EXPECT_TRUE(Execute(user, cleanup, 0));
    EXPECT_EQ(CharacterOf(user)->comboTarget, 0u);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kDropped);
    EXPECT_TRUE(InSignalOf(user, kIn_TargetSyncedToStrikeFinish));
    const AbilityAssetKey abba = Use("untimed", ABILITYFUNC_PUSH_ATK_ABBA);
    SetFloat(Def("untimed"), kPushSpeed, 20.0f);
    EXPECT_FALSE(Execute(user, abba, 0)) << "no combo target";
    CharacterOf(user)->comboTarget = victim;
    // The cleanup already dropped this slot. Holding it again makes the later dropped state proof
    // that ABBA let it go; the two signals are raised by hand for the same reason.
    grip->HoldSlot(slot);
    SetIn(user, kIn_TargetSyncedToStrike, true);
    SetIn(victim, kIn_VurorGripImpale, true);
    EXPECT_TRUE(Execute(user, abba, 0));
    EXPECT_FALSE(InSignalOf(user, kIn_TargetSyncedToStrike));
    EXPECT_FALSE(InSignalOf(victim, kIn_VurorGripImpale));
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kDropped);
    // The list is never cleared in this test, so a count of one also shows that the ABB step, the
    // cleanup and the refused ABBA launched nothing.
    ASSERT_EQ(projectiles.launched.size(), 1u);
    EXPECT_EQ(projectiles.launched[0].target, victim);
}

TEST_F(PushWorld, AreaDamageNeedsTargetsAndAProjectilesHitLandsWhereTheProjectileIs)
{
    const AbilityAssetKey area = Use("area", ABILITYFUNC_DO_DAMAGE);
    Ability* def = Def("area");
    SetFloat(def, kBaseDamage, 10.0f);
    EXPECT_FALSE(Execute(user, area, 0)) << "an area of no size finds nobody";

    BindAbilityServices();
    // The three stand apart along z so the hit tells them apart: the shooter at -5, the projectile
    // at 2, the victim at 3. A hit position of 2 is therefore the projectile's, and the direction
    // +z is the one from the shooter onwards.
    const RenID shooter = Make("shooter", VintraMath::Vec4(0, 0, -5, 1));
    const RenID projectile = Make("projectile", VintraMath::Vec4(0, 1, 2, 1), kPlain);
    const RenID victim = Make("victim", VintraMath::Vec4(0, 0, 3, 1));
    projectiles.projectile = projectile;
    projectiles.shooter = shooter;
    GameOf(victim)->SetMaxHealth(100.0f);
    GameOf(victim)->SetHealth(100.0f);
    AbilityData data;
    // The Ren's bits are carried unchanged in a float field. A normal conversion would round large
    // ids, so the reader has to use the same bit cast. It also requires RenID to be as wide as a
    // float, or this does not compile.
    data.impulse[0] = std::bit_cast<float>(victim);
    data.damageScale = 10.0f;
    EXPECT_TRUE(AbilityApplyDamage(projectile, area, &data));
    const GameDamage& hit = GameOf(victim)->LastDamage();
    EXPECT_NEAR(hit.GetHitPosition().z, 2.0f, 1e-4f) << "at the projectile";
    EXPECT_NEAR(hit.GetHitDirection().z, 1.0f, 1e-4f) << "along the shooter's direction";
    EXPECT_LT(GameOf(victim)->GetHealth(), 100.0f);
}

// The timer is started by hand with the update under test. The wind-up counts as alive while the
// ability's start signal stays raised: lowered after 0.2 seconds of 0.5, the timer ends without a
// launch; kept up, it fires both pushes at the end.
TEST_F(PushWorld, TheSpikeCrossFiresNothingOnceItsWindUpDroppedElseTwoPushesFromBesideTheCentre)
{
    Ability* def = Def("timed");
    def->mStartEvent.strMoveSetSignal = kIn_ThrowLeft;
    SetFloat(def, kPushSpeed, 10.0f);
    SetFloat(def, kCrossCentre, 2.0f);
    SetFloat(def, kCrossSide, 1.5f);
    SetFloat(def, kCrossLifetime, 0.8f);
    const AbilityAssetKey cross = AbilityKey("timed");
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 6, 1), kPlain);
    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped);
        projectiles.launched.clear();
        SetIn(user, kIn_ThrowLeft, true);
        AbilityData data;
        data.target = target;
        ASSERT_NE(AbilityManager::Get()->StartTimer(user, cross, kNoFlagAttribute, TendrilSpikeCrossUpdate, {}, 0.5f,
                                                    &data, nullptr),
                  0u);
        Step(0.1f, 2);
        if (dropped)
            SetIn(user, kIn_ThrowLeft, false);
        Step(0.1f, 5);
        EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
        if (dropped) {
            EXPECT_TRUE(projectiles.launched.empty());
            continue;
        }
        ASSERT_EQ(projectiles.launched.size(), 2u);
        // The target is at z = 6 and the centre lies 2 nearer to the caster, so both pushes start
        // at z = 4, each 1.5 to one side. They carry no target of their own, and the check after
        // the loop makes sure they start on opposite sides.
        for (const PowerLaunch& l : projectiles.launched) {
            EXPECT_NEAR(l.start.z, 4.0f, 1e-4f) << "the centre lies 2 toward the caster";
            EXPECT_NEAR(std::fabs(l.start.x), 1.5f, 1e-4f);
            EXPECT_FLOAT_EQ(l.lifetime, 0.8f);
            EXPECT_EQ(l.target, 0u);
        }
        EXPECT_NEAR(projectiles.launched[0].start.x, -projectiles.launched[1].start.x, 1e-4f);
    }
}

// --- the glaive throw --------------------------------------------------------------

struct GiveBack {
    // Filled by position in the giveBack hook, so the two Rens must stay in this order; they have
    // the same type and a swap would compile.
    RenID thrower, weapon;
    uint32_t bone;
};
// The glaive hooks are lambdas without captures too, so they reach the fixture's lists through
// these pointers, which hold only from SetUp to TearDown.
std::vector<GiveBack>* gGlaiveGiven = nullptr;
std::vector<int>* gGlaiveCounts = nullptr;

// The last of these is the same attribute as kConeTest above: the glaive's straight throw and the
// push read one setting, and the glaive also takes its yaw limit from the attribute the push uses.
constexpr uint32_t kGlaiveSpin = 0x654D5246, kGlaiveCatchTime = 0x71172EF7, kGlaiveArm = 0x0E75DAAA,
                   kGlaiveCatch = 0xA64B644F, kGlaiveArrival = 0x84E0CBF9, kGlaiveLimit = 0x038C28CE,
                   kGlaiveStraight = 0x5ADDF216;

// Adds a melee weapon owned by the user and a way to throw it without the full start. The giveBack
// hook only notes the call, so after a catch the blade stays where its flight ended and the tests
// can measure there.
class GlaiveWorld : public PowerWorld {
protected:
    void SetUp() override
    {
        PowerWorld::SetUp();
        gGlaiveGiven = &given;
        gGlaiveCounts = &counts;
        GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
        savedHooks = hooks;
        hooks.giveBack = [](RenID thrower, RenID weapon, uint32_t bone) { gGlaiveGiven->push_back({thrower, weapon, bone}); };
        hooks.killAccomplishment = [](RenID, uint32_t event, int count) {
            // The hook may be called for other events too; only counts for this one are kept.
            if (event == 0x9A60C6C4)
                gGlaiveCounts->push_back(count);
        };
        glaive = AbilityKey("lightning");
        Ability* def = Def("lightning");
        // A speed of 10 moves the blade a third of a unit in a frame of 1/30 second. Several
        // tolerances below allow for that one frame.
        SetFloat(def, kPushSpeed, 10.0f);
        SetFloat(def, kGlaiveSpin, 20.0f);
        SetFloat(def, kGlaiveCatchTime, 0.4f);
        SetFloat(def, kGlaiveArm, 3.0f);
        SetFloat(def, kGlaiveCatch, 0.6f);
        SetFloat(def, kGlaiveArrival, 0.5f);
        SetFloat(def, kGlaiveLimit, 100.0f);
        weapon = weapons->SpawnMeleeWeapon(0, NameCrc("user"), false);
        blade = weapons->GetMeleeWeaponComp(weapon);
        blade->SetOwnerRen(user);
        RenRecordSetPosition(RenGetRecord(weapon), VintraMath::Vec4(0, 1, 0, 1));
    }
    void TearDown() override
    {
        GetGlaiveThrowHooks() = savedHooks;
        gGlaiveGiven = nullptr;
        gGlaiveCounts = nullptr;
        PowerWorld::TearDown();
    }
    // The throw's slot as its start makes it: the weapon's, untimed, ended through GlaiveThrowEnd.
    uint32_t Throw(RenID target, const VintraMath::Vec4& point)
    {
        // The thrown mark and an empty hit list belong to a fresh throw; a Ren left in the list
        // from before would count as already hit. The returned serial identifies this throw even
        // when timers move to other places.
        blade->SetThrown(true);
        blade->ClearHitList();
        AbilityData data;
        data.target = target;
        data.position = point;
        return AbilityManager::Get()->StartTimer(
            weapon, glaive, kNoFlagAttribute, [](RenID w, AbilityAssetKey k, AbilityData* d) { AbilityGlaiveThrowUpdate(w, k, d); },
            {}, -1.0f, &data, [](RenID w, AbilityAssetKey k, AbilityData* d) { GlaiveThrowEnd(w, k, d); });
    }
    VintraMath::Vec4 At() const { return *RenGetPosition(weapon); }
    // Looks the throw up by serial and reads it without a check, so it may be called only while
    // the throw is running. The pointer should not be kept across updates, because timers can
    // move.
    AbilityData* Data(uint32_t serial) { return &AbilityManager::Get()->FindTimerBySerial(serial)->data; }

    GlaiveThrowHooks savedHooks;
    std::vector<GiveBack> given;
    std::vector<int> counts;
    AbilityAssetKey glaive;
    RenID weapon = 0;
    MeleeWeaponComp* blade = nullptr;
};

TEST_F(GlaiveWorld, WithoutATargetTheBladeFliesToThePointTurnsThereAndIsCaughtAtTheHand)
{
    const uint32_t serial = Throw(0, VintraMath::Vec4(0, 1, 6, 1));
    ASSERT_NE(serial, 0u);
    float farthest = 0.0f;
    int frames = 0;
    // The frame limit turns a blade that never comes home into a failed check rather than an
    // endless loop. At a speed of 10 the 12 units out and back take about 36 frames, far below
    // 200.
    while (AbilityManager::Get()->LiveCount() > 0 && frames < 200) {
        Step(1.0f / 30.0f);
        farthest = std::max(farthest, At().z);
        ++frames;
    }
    EXPECT_NEAR(farthest, 6.0f, 0.6f) << "it reached the point";
    EXPECT_LT(frames, 200) << "and came back";
    // The catch distance is 0.6 and the blade moves up to 10/30 in a frame, so it can be caught no
    // farther out than about 0.93 on the flat.
    EXPECT_LT(std::hypot(At().x, At().z), 0.6f + 10.0f / 30.0f) << "caught within the catch distance";
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].weapon, weapon);
    EXPECT_EQ(given[0].bone, 0u) << "an AI's weapon goes back through its weapon attach";
    EXPECT_TRUE(counts.empty()) << "no accomplishment for an AI";
    EXPECT_TRUE(InSignalOf(user, kIn_GlaiveThrowAtkReturn));
    EXPECT_FALSE(blade->thrown);
}

TEST_F(GlaiveWorld, WithoutSpinTheBladeLiesAlongItsPathTurnedAQuarterAndATenthOutAndBack)
{
    SetFloat(Def("lightning"), kGlaiveSpin, 0.0f);
    Throw(0, VintraMath::Vec4(0, 1, 6, 1));
    // The blade's forward axis against the way it moves: cos(π/2 + 0.1) out, cos(−π/2 + 0.1) back.
    const float tilt = std::sin(0.1f);
    int out = 0, back = 0;
    VintraMath::Vec4 last = At();
    for (int frame = 0; frame < 200 && AbilityManager::Get()->LiveCount() > 0; ++frame) {
        Step(1.0f / 30.0f);
        const VintraMath::Vec4 now = At();
        const VintraMath::Vec4 moved(now.x - last.x, now.y - last.y, now.z - last.z, 0.0f);
        last = now;
        const float length = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
        // Frames with hardly any movement give no usable direction, and after the last update the
        // blade is no longer steered; both are left out.
        if (length < 0.05f || AbilityManager::Get()->LiveCount() == 0)
            continue;
        const VintraMath::Mat44& m = RenGetMatrix(weapon)->matrix;
        // The third row of the matrix is the forward axis. Its dot product with the movement,
        // divided by the length moved, is the cosine of the angle between them.
        const float along = (m.m[2][0] * moved.x + m.m[2][1] * moved.y + m.m[2][2] * moved.z) / length;
        const bool outward = moved.z > 0.0f;
        EXPECT_NEAR(along, outward ? -tilt : tilt, 0.02f) << frame;
        EXPECT_NEAR(std::fabs(m.m[0][0]), 1.0f, 0.02f) << "turned about its side axis";
        (outward ? out : back) += 1;
    }
    // Guards against a loop that skipped its frames: the checks inside prove nothing unless both
    // directions were really measured.
    EXPECT_GT(out, 3);
    EXPECT_GT(back, 3);
}

TEST_F(GlaiveWorld, AFarThrowTurnsHomeAtThreeSecondsAndEveryThrowEndsByTenSeconds)
{
    SetFloat(Def("lightning"), kGlaiveCatch, 0.0f);   // never caught
    SetFloat(Def("lightning"), kGlaiveArm, 0.0f);     // never armed
    Throw(0, VintraMath::Vec4(0, 1, 500, 1));
    // At a speed of 10 the blade is about 29 out after 2.9 seconds. The point at 500 can't be
    // reached in that time, so the turn that follows is due to the time limit and not to arrival.
    Step(0.1f, 29);
    const float out = At().z;
    EXPECT_NEAR(out, 29.0f, 1.5f) << "still outbound at 2.9 s";
    Step(0.1f, 5);
    EXPECT_LT(At().z, out + 1.0f) << "home-bound after 3 s";
    // Brings the total to 11.4 seconds. With catching switched off only the limit of ten seconds
    // can have ended the throw, and the weapon is still given back once.
    Step(0.1f, 80);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0) << "ended by 10 s";
    EXPECT_EQ(given.size(), 1u);
}

TEST_F(GlaiveWorld, AStraightThrowAtATargetOutsideTheConeFliesTenAlongTheForwardAxisAndDropsTheTarget)
{
    Ability* def = Def("lightning");
    SetBool(def, kGlaiveStraight, true);
    // The target at (6, 2) lies about 72 degrees to the side, far outside a yaw of 20. The first
    // update then clears the target in the throw's data and writes a point straight ahead in its
    // place.
    SetFloat(def, 0x826EDA36, 20.0f);
    const RenID aside = Make("aside", VintraMath::Vec4(6, 0, 2, 1));
    const uint32_t serial = Throw(aside, VintraMath::Vec4());
    Step(1.0f / 30.0f);
    const AbilityData* data = Data(serial);
    EXPECT_EQ(data->target, 0u);
    EXPECT_NEAR(data->position.z, 10.0f, 1e-3f) << "10 ahead of the blade";
    EXPECT_NEAR(data->position.x, 0.0f, 1e-3f);
}

TEST_F(GlaiveWorld, APurgedThrowDefinitionGivesTheWeaponBackAndEnds)
{
    Throw(0, VintraMath::Vec4(0, 1, 6, 1));
    Step(1.0f / 30.0f, 2);
    ASSERT_EQ(AbilityManager::Get()->LiveCount(), 1);
    locks.clear();   // nothing pins the definition any more
    // The running timer is pointed at a key that no definition has, as if the ability had been
    // unloaded in flight. The update must notice this and still hand the weapon back before it
    // ends.
    AbilityManager::Get()->FindTimer(weapon, glaive, true)->ability = AbilityAssetKey{0xDEAD, -1};
    Step(1.0f / 30.0f, 2);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].weapon, weapon);
}

TEST_F(GlaiveWorld, ThePlayersBladeReturnsToTheRightHandAndCountsTheCharactersItHit)
{
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    blade->SetOwnerRen(player);
    const RenID hit = Make("hit", VintraMath::Vec4(0, 0, 4, 1));
    const RenID crate = Make("crate", VintraMath::Vec4(1, 0, 4, 1), kPlain);
    blade->AddToHitList(hit);
    blade->AddToHitList(crate);
    // Called directly, with no timer and no data, so it must work from the weapon alone: owner,
    // hit list and thrown state all come from the blade. A player's blade goes to a named hand
    // bone, where an AI's gets bone 0.
    EXPECT_TRUE(GlaiveThrowEnd(weapon, glaive, nullptr));
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].thrower, player);
    EXPECT_EQ(given[0].bone, NameCrc("rHand"));
    EXPECT_EQ(counts, std::vector<int>{1}) << "one character among the two hit";
    EXPECT_FALSE(blade->IsInHitList(hit)) << "the hit list empties when the weapon is given back";
    EXPECT_FALSE(GlaiveThrowEnd(user, glaive, nullptr)) << "a Ren without a melee weapon";
}

// The sweep and the wall under real physics: keyframed bodies owned by Rens in
// the blade's path, the sweep (linked D) and the arrival hit (linked A)
// recorded by the Ren each was aimed at.
std::vector<RenID>* gGlaiveSweeps = nullptr;
std::vector<RenID>* gGlaiveArrivals = nullptr;

// Unlike RecordPowerStart this notes the target, because these tests ask whom the blade touched.
// The user would be the same for each sweep.
bool RecordGlaiveSweep(RenID, AbilityAssetKey, AbilityData* data)
{
    gGlaiveSweeps->push_back(data->target);
    return true;
}

bool RecordGlaiveArrival(RenID, AbilityAssetKey, AbilityData* data)
{
    gGlaiveArrivals->push_back(data->target);
    return true;
}

// Gives the glaive a real collision world. Sweep and arrival are linked to abilities with two
// different functions, so each has its own recording start and the two kinds of hit can be told
// apart.
class GlaiveSweepWorld : public GlaiveWorld {
protected:
    void SetUp() override
    {
        GlaiveWorld::SetUp();
        savedCollisionHooks = CollisionSystem::GetHooks();
        CollisionSystem::Hooks hooks = savedCollisionHooks;
        // Lets a cast that meets a body find the Ren behind it through the body's owner. A null
        // entity has no owner to read and gives no Ren.
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? RenGetRecord(e->owner) : nullptr; };
        hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(rig.world);
        CharacterRoom::Floor(*rig.world);   // and the game's collision filter, which keeps the ignored Rens out
        gGlaiveSweeps = &sweeps;
        gGlaiveArrivals = &arrivals;
        Ability* def = Def("lightning");
        SetInt(def, kLinkedDAsset, int(Key(AbilityPath("other"))));
        SetInt(def, 0x8FEB0980, int(Key(AbilityPath("shock"))));
        Def("other")->mExecution.funcAbility = ABILITYFUNC_HEAL;
        Def("shock")->mExecution.funcAbility = ABILITYFUNC_DO_DAMAGE;
        RegisterAbilityStart(ABILITYFUNC_HEAL, RecordGlaiveSweep);
        RegisterAbilityStart(ABILITYFUNC_DO_DAMAGE, RecordGlaiveArrival);
    }
    void TearDown() override
    {
        // The collision system lets go of the world before the base destroys it, and the hooks
        // saved in SetUp are put back.
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(savedCollisionHooks);
        gGlaiveSweeps = nullptr;
        gGlaiveArrivals = nullptr;
        GlaiveWorld::TearDown();
    }
    // A Ren with a keyframed box of the half extents around its place.
    RenID Body(const char* name, const VintraMath::Vec4& at, float half = 0.3f)
    {
        const RenID id = Make(name, at);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        // Keyframed, so the body can be hit but is not pushed out of its place, and later passes
        // meet it where the test put it.
        MorvekPhysicsEntity_Havok* body =
            CharacterRoom::Box(*rig.world, at.x, at.y, at.z, half, half, half, 0.0f, hkpMotion::MOTION_KEYFRAMED);
        // The owner is what leads from a hit body back to this Ren; without it a sweep could not
        // name whom it met. The body is then listed in the Ren's physics component before that is
        // activated.
        body->owner = id;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        comp->Activate();
        return id;
    }
    int Count(const std::vector<RenID>& list, RenID ren) const { return int(std::count(list.begin(), list.end(), ren)); }
    // Runs the throw to its end (at most 10 s).
    void Fly()
    {
        // 320 frames are about 10.7 seconds, just past the ten after which a throw ends by itself.
        for (int i = 0; i < 320 && AbilityManager::Get()->LiveCount() > 0; ++i)
            Step(1.0f / 30.0f);
    }
    std::vector<RenID> sweeps, arrivals;
    CollisionSystem::Hooks savedCollisionHooks;
};

TEST_F(GlaiveSweepWorld, EveryoneTheBladePassesIsSweptOnceAndTheTargetIsOnlyHitOnArrival)
{
    // Out along +z and back the same way: the bystander beside the path (inside the blade's reach, clear of its
    // centre line, which a body would stop) is passed twice, the target reached once.
    const RenID bystander = Body("bystander", VintraMath::Vec4(0.6f, 1, 3, 1), 0.25f);
    const RenID target = Body("target", VintraMath::Vec4(0, 1, 6, 1));
    // The position is left empty because the throw follows its target. The bystander's box spans x
    // from 0.35 to 0.85, so it is beside the line at x = 0 and the blade goes on past it.
    Throw(target, VintraMath::Vec4());
    Fly();
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    EXPECT_EQ(Count(sweeps, bystander), 1) << "swept on the way out, not again on the way back";
    EXPECT_EQ(Count(sweeps, target), 0) << "the target takes the arrival hit, not the sweep's";
    EXPECT_EQ(Count(arrivals, target), 1) << "and is not homed on again once hit";
    EXPECT_EQ(Count(arrivals, bystander), 0);
    EXPECT_EQ(Count(sweeps, user) + Count(arrivals, user), 0) << "never the thrower";
}

TEST_F(GlaiveSweepWorld, TheThrowsFirstFrameSweepsNothing)
{
    // The blade starts 6 to the thrower's left; a fresh throw has no box behind it, and a sweep from an empty
    // record would run from the world's origin to the blade, across this body.
    RenRecordSetPosition(RenGetRecord(weapon), VintraMath::Vec4(-6, 1, 0, 1));
    const RenID between = Body("between", VintraMath::Vec4(-3, 0.5f, 0, 1));
    // The blade flies along +z at x = -6 and never comes near the body at x = -3 in these four
    // frames. Any sweep of it could only stem from a wrong starting box.
    Throw(0, VintraMath::Vec4(-6, 1, 6, 1));
    Step(1.0f / 30.0f, 4);
    EXPECT_EQ(Count(sweeps, between), 0);
    EXPECT_GT(At().z, 1.0f) << "the blade flew on";
}

TEST_F(GlaiveSweepWorld, AWallBetweenTwoFramesTurnsTheBladeHomeBeforeThePoint)
{
    // The wall is 0.2 thick and the blade moves about 0.33 in a frame, so it can be before the
    // wall in one frame and behind it in the next. Only a check along the path between the frames
    // can notice it.
    CharacterRoom::Box(*rig.world, 0, 1, 3, 2.0f, 2.0f, 0.1f);   // fixed, across the path
    const uint32_t serial = Throw(0, VintraMath::Vec4(0, 1, 8, 1));
    float farthest = 0.0f;
    int turnedAt = -1;
    for (int i = 0; i < 40 && AbilityManager::Get()->FindTimerBySerial(serial); ++i) {
        Step(1.0f / 30.0f);
        farthest = std::max(farthest, At().z);
        // In this throw phase 4 is the way home. The first frame that shows it is kept; the timer
        // is looked up again because it may have ended in the step just before.
        if (turnedAt < 0 && AbilityManager::Get()->FindTimerBySerial(serial) && Data(serial)->phase == 4)
            turnedAt = i;
    }
    ASSERT_GE(turnedAt, 0) << "turned home";
    EXPECT_LT(farthest, 3.0f + 10.0f / 30.0f) << "not past the wall by more than the frame that met it";
    EXPECT_GT(farthest, 2.5f);
}

// On the way home an enemy near the path bends it, less the longer the throw has run, and not at all from 1.5 s.
TEST_F(GlaiveSweepWorld, AnEnemyBendsTheWayHomeOnlyInTheThrowsFirstSecondAndAHalf)
{
    SetFloat(Def("lightning"), 0x86D9D7D6, 50.0f);   // search radius
    SetFloat(Def("lightning"), kGlaiveArm, 0.0f);
    // Static so that the relation lambda can read it without a capture. The lambda returns 4 for
    // this one Ren and 2 for the rest, which makes it the only enemy around.
    static RenID lure = 0;
    lure = Make("lure", VintraMath::Vec4(5, 1, 5, 1));
    GetQuorvaneServices().relation = [](RenID, RenID other) { return other == lure ? 4 : 2; };
    struct Case {
        float elapsed;
        bool bends;
    };
    const Case cases[] = {{0.0f, true}, {1.4f, true}, {1.5f, false}, {2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        given.clear();
        RenRecordSetPosition(RenGetRecord(weapon), VintraMath::Vec4(0, 1, 10, 1));
        const uint32_t serial = Throw(0, VintraMath::Vec4(0, 1, 10, 1));
        // Skips the way out, so a single step shows the flight home. At 1.4 seconds one more frame
        // still stays under the limit of 1.5.
        Data(serial)->phase = 4;   // already on the way home
        Advance(c.elapsed);
        Step(1.0f / 30.0f);
        EXPECT_LT(At().z, 10.0f) << "home-bound";
        if (c.bends) {
            EXPECT_GT(At().x, 1e-3f) << "toward the enemy";
        } else {
            EXPECT_NEAR(At().x, 0.0f, 1e-5f) << "straight for the hand";
        }
        // Ends this throw and lets an update run before the next case starts one with the same
        // weapon and ability.
        AbilityManager::Get()->EndTimers(weapon, glaive);
        Step(1.0f / 30.0f);
    }
}

// The impale: a victim with a physics record in front of the thrower.
class ImpaleWorld : public GlaiveWorld {
protected:
    // The impale is started by the user but runs on the weapon, which it finds through the AI's
    // weapon list; that is why the blade is entered there. The target-hit ability has a function
    // the tests may or may not give a start, and so they decide whether the hit lands.
    void SetUp() override
    {
        GlaiveWorld::SetUp();
        GetGlaiveThrowHooks().release = [](RenID, RenID) { return true; };
        impale = Use("lightning", ABILITYFUNC_AI_GLAIVE_THROW_IMPALE);
        SetFloat(Def("lightning"), 0x779D331E, 1.0f);   // hold time
        Def("shock")->mExecution.funcAbility = ABILITYFUNC_HEAL;
        SetInt(Def("lightning"), 0x8FEB0980, int(Key(AbilityPath("shock"))));   // the target-hit ability
        AI(user)->weapons.entries[0].weapon = weapon;
        AI(user)->weapons.entryCount = 1;
        AI(user)->weapons.slotMap[0] = 0;
    }
    // A physics component is enough to give the blade something to stick in; no body is added. The
    // test for a victim without one uses Make directly to leave it out.
    RenID Victim(const char* name, const VintraMath::Vec4& facing)
    {
        const RenID id = Make(name, VintraMath::Vec4(0, 0, 5, 1));
        Face(id, facing);
        gpPhysicsManager->GetOrCreatePhysicsComp(id);
        return id;
    }
    // Throws at the victim and runs until the blade arrived; the throw's data.
    AbilityData* ThrowAt(RenID victim)
    {
        AbilityData data;
        data.target = victim;
        EXPECT_TRUE(ExecuteAbility(user, impale, &data));
        const AbilityTimer* started = AbilityManager::Get()->FindTimer(weapon, impale, true);
        EXPECT_NE(started, nullptr);
        const uint32_t serial = started ? started->serial : 0;
        // Slots move when ended ones are compacted: the throw is found again by its serial.
        const auto timer = [&] { return AbilityManager::Get()->FindTimerBySerial(serial); };
        // In the impale, phase 4 means the blade is stuck in the victim and phase 5 that it flies
        // home, unlike the plain throw, where 4 is the way home. 40 frames are about 1.3 seconds
        // for a distance of 5. A throw that ended early gives null.
        for (int i = 0; i < 40 && timer() && timer()->data.phase != 4 && timer()->data.phase != 5; ++i)
            Step(1.0f / 30.0f);
        return timer() ? &timer()->data : nullptr;
    }
    AbilityAssetKey impale;
};

TEST_F(ImpaleWorld, AHitThatLandsStickstheBladeOnTheSideItEnteredByAndAFailedOneOnlyListsTheVictim)
{
    struct Case {
        const char* name;
        VintraMath::Vec4 facing;
        bool hitLands;
        bool positiveSide;
    };
    const Case cases[] = {{"facing", VintraMath::Vec4(0, 0, -1, 0), true, true},
                          {"turned", VintraMath::Vec4(0, 0, 1, 0), true, false},
                          {"unhurt", VintraMath::Vec4(0, 0, -1, 0), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the recording start an earlier case registered. In the case where the hit fails,
        // the hit ability then has no start, so it can't succeed.
        ResetAbilityStarts();
        RegisterVurorPowerStarts();
        if (c.hitLands) {
            RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
        }
        const RenID victim = Victim(c.name, c.facing);
        AbilityData* data = ThrowAt(victim);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->phase, c.hitLands ? 4 : 5);
        EXPECT_EQ(InSignalOf(victim, kIn_Impaled), c.hitLands);
        // The victim is listed whether or not the hit landed, which keeps the blade from trying it
        // again on the way home.
        EXPECT_TRUE(blade->IsInHitList(victim));
        if (c.hitLands) {
            // The sign of this value tells the side: positive when the victim faced the thrower,
            // not positive when it had its back turned.
            EXPECT_EQ(data->values[0] > 0.0f, c.positiveSide) << data->values[0];
        }
        AbilityManager::Get()->EndTimers(weapon, impale);
        given.clear();
    }
}

TEST_F(ImpaleWorld, AShieldOrAVictimWithoutABodyTurnsTheBladeHomeUnstuck)
{
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    const RenID bodiless = Make("bodiless", VintraMath::Vec4(0, 0, 5, 1));
    AbilityData* data = ThrowAt(bodiless);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->phase, 5);
    EXPECT_FALSE(InSignalOf(bodiless, kIn_Impaled));
    // Whether the blade can stick is decided before the hit ability is started, so a victim
    // without a body takes no hit from it.
    EXPECT_TRUE(started.empty()) << "no hit without a bone to stick in";
    AbilityManager::Get()->EndTimers(weapon, impale);

    const RenID shielded = Victim("shielded", VintraMath::Vec4(0, 0, -1, 0));
    const RenID shield = Make("shield", VintraMath::Vec4(0, 0, 5, 1), kPlain);
    // Giving the character a shield Ren is enough to turn the blade away, although this victim
    // does have a physics component.
    CharacterOf(shielded)->shieldRen = shield;
    data = ThrowAt(shielded);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->phase, 5);
    EXPECT_FALSE(InSignalOf(shielded, kIn_Impaled));
}

TEST_F(ImpaleWorld, AVictimKilledByTheImpactEndsTheThrowersGripHoldWhenItSaysSo)
{
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    const RenID held = Make("held", VintraMath::Vec4(3, 0, 3, 1));
    // Gives the thrower a second, separate hold, on a Ren that has nothing to do with the impale,
    // so that ending it can only come from the victim's death.
    const int slot = grip->FindOrAllocateSlot(held, true);
    grip->currentSlot = slot;
    grip->HoldSlot(slot);
    // The case that keeps the hold has to run first, since the other one drops it and nothing puts
    // it back.
    for (const bool endsGrip : {false, true}) {
        SCOPED_TRACE(endsGrip);
        const RenID victim = Victim(endsGrip ? "ends" : "keeps", VintraMath::Vec4(0, 0, -1, 0));
        // Zero health before the blade arrives makes the victim count as killed once the recorded
        // hit has succeeded. Its attribute then decides whether the thrower's hold ends.
        GameOf(victim)->SetHealth(0.0f);
        RenAttribSetBoolean(victim, 0x46090249, endsGrip);
        ThrowAt(victim);
        EXPECT_EQ(grip->slots[slot].state, endsGrip ? VurorGripParams::kDropped : VurorGripParams::kHolding);
        AbilityManager::Get()->EndTimers(weapon, impale);
    }
}

TEST_F(ImpaleWorld, ADrivenVictimIsCarriedForTheHoldTimeThenPulledTowardsTheThrower)
{
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    // A victim whose body a behaviour drives, so that the blade can stay in it.
    struct GlueBound {
        // Bound by a local object so that it is unbound even when an ASSERT leaves the test early.
        GlueBound() { BehaviorGlueFake::Bind(); }
        ~GlueBound() { BehaviorGlueFake::Unbind(); }
    } glue;
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 4;
    const RenID victim = Victim("carried", VintraMath::Vec4(0, 0, -1, 0));
    gpAnimationManager->CreateAnimationComp(victim, 0);
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(victim);
    ASSERT_NE(animation, nullptr);
    if (!animation->choreManager)
        animation->choreManager = ChoreManager::Create(victim, "");
    // Handed over to the animation component, so the test must not delete it.
    BehaviorSklMgr* body = new BehaviorSklMgr;   // the animation component's own
    BehaviorGlueFake::Init(*body, NameCrc("MaleAverage"));
    animation->behaviorCharacter = body;
    // A behaviour has to be running already when the blade arrives; it is what drives the body
    // that carries the blade.
    ASSERT_TRUE(animation->StartBehavior(NameCrc("Flail"), nullptr, true, false));
    const uint32_t push = NameCrc("ApplyVuror_Plenk");
    SetFloat(Def("lightning"), 0xA13A5CF8, 50.0f);   // the pull's force

    AbilityData* data = ThrowAt(victim);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->phase, 4);
    EXPECT_EQ(BehaviorGlueFake::StartCount(body, push), 1) << "the impact";
    const uint32_t serial = AbilityManager::Get()->FindTimer(weapon, impale, true)->serial;
    // Turns negative when the timer is no longer found, which is why the loop below also checks
    // for zero and cannot run on after an early end.
    const auto elapsed = [&] { return AbilityManager::Get()->GetTimerElapsedBySerial(serial); };
    const VintraMath::Vec4 at = *RenGetPosition(victim);
    int carried = 0;
    // Stops a little before the hold time of 1, so the stuck state is certain in each frame
    // checked. The three frames after the loop add 0.1 seconds and pass it.
    while (elapsed() >= 0.0f && elapsed() < 0.95f) {
        Step(1.0f / 30.0f);
        EXPECT_TRUE(InSignalOf(victim, kIn_Impaled));
        EXPECT_LT(std::hypot(At().x - at.x, At().z - at.z), 0.6f) << "the blade rides on the victim";
        ++carried;
    }
    EXPECT_GT(carried, 5);
    Step(1.0f / 30.0f, 3);   // past the hold time
    EXPECT_FALSE(InSignalOf(victim, kIn_Impaled));
    ASSERT_EQ(BehaviorGlueFake::StartCount(body, push), 2) << "torn free";
    const BehaviorGlueFake::Running* pull = BehaviorGlueFake::FindRunning(body, push);
    ASSERT_NE(pull, nullptr);
    float v[3];
    ASSERT_TRUE(pull->params.GetVector(0, v));
    const VintraMath::Vec4 thrower = *RenGetPosition(user);
    // The dot product of the pull with the way to the thrower. If a pull of 50 points straight
    // there it equals 50 times the distance, about 250 here. The tolerance of 10 leaves room for
    // roughly 16 degrees of error.
    const float towards = v[0] * (thrower.x - at.x) + v[2] * (thrower.z - at.z);
    EXPECT_NEAR(towards, 50.0f * std::hypot(thrower.x - at.x, thrower.z - at.z), 10.0f) << "towards the thrower";
    for (int i = 0; i < 300 && AbilityManager::Get()->LiveCount() > 0; ++i)
        Step(1.0f / 30.0f);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    EXPECT_EQ(BehaviorGlueFake::StartCount(body, push), 3) << "the final call pushes once more";
}

// --- lifetimes ------------------------------------------------------------------

TEST_F(GlaiveWorld, AWeaponDestroyedInFlightEndsItsThrowQuietly)
{
    Throw(0, VintraMath::Vec4(0, 1, 6, 1));
    Step(1.0f / 30.0f, 3);
    // The weapon component goes before its Ren, both while the throw is still running. The timer
    // must end without calling giveBack, because there is no weapon to return.
    weapons->DestroyMeleeWeaponComp(weapon);
    RenDestroy(weapon);
    Step(1.0f / 30.0f, 3);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0) << "the slot's owner is gone";
    EXPECT_TRUE(given.empty()) << "nothing left to give back";
}

TEST_F(ImpaleWorld, AVictimDestroyedWhileCarriedLetsTheBladeFlyHome)
{
    RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPowerStart);
    const RenID victim = Victim("victim", VintraMath::Vec4(0, 0, -1, 0));
    AbilityData* data = ThrowAt(victim);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->phase, 4);
    // The blade is stuck in this Ren when it vanishes. The update must stop following it and fly
    // home, so that the throw still ends with exactly one hand-over.
    RenDestroy(victim);
    for (int i = 0; i < 200 && AbilityManager::Get()->LiveCount() > 0; ++i)
        Step(1.0f / 30.0f);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    EXPECT_EQ(given.size(), 1u) << "caught and given back";
}

TEST_F(AIThrowWorld, AnOpponentDestroyedWhileLiftedEndsTheThrow)
{
    ASSERT_TRUE(Execute(user, opponent, victim));
    Step(0.1f, 2);
    RenDestroy(victim);
    // The grip has to notice first that its Ren is gone and free the slot. The throw's timer then
    // finds nothing held, ends, and still tells the move set that the grip is over.
    grip->Think();   // the grip lets go of what is gone
    Step(0.1f, 2);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    EXPECT_TRUE(InSignalOf(user, kIn_GripAtkReleased));
}

} // namespace
