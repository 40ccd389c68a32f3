// The AI component's small operations in the abilities' test world: the
// invulnerability reasons and the health meter's lock, the zero-gravity
// holders and recently dropped objects that every AI shares, and the aim
// lead for a moving target.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIScript.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/SteeringCursor.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/EngineTime.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/GameMeter.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Adds to the abilities' world what the AI operations need: the AI attributes, the bound AI
// services and empty shared tables. Several tests call TearDown and SetUp themselves between
// cases, so the two must work as a pair any number of times within one test.
class AIOperationsTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        // The base goes first because aiManager, used below, belongs to its world.
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        // The zero-G holders and the dropped objects are kept in the manager and reached through
        // static functions of AIComp, so entries would be seen by every AI. They are emptied at
        // both ends of a test.
        aiManager->ClearSharedTables();
        BindAIServices();
    }
    void TearDown() override
    {
        aiManager->ClearSharedTables();
        AbilityWorld::TearDown();
    }
    // Makes a character with an AI component and initialises it at once. Where an attribute has to
    // be in place before the initialisation, as for turrets, the tests call Make and InitAIComp
    // themselves and write the attribute in between.
    RenID MakeAI(const char* name)
    {
        const RenID id = Make(name, Vec4(0, 0, 0, 1), kCharacter | kAI);
        aiManager->InitAIComp(id);
        return id;
    }
    // Reads the lock straight from the health meter, independently of the service that reports
    // invulnerability. The Ren must have a game component, since the lookup is dereferenced
    // unchecked.
    static bool Locked(RenID ren) { return (gpGameManager->FindGameComp(ren)->health.flags & kMeterLockDecrease) != 0; }
};

TEST_F(AIOperationsTest, TheHealthStaysLockedWhileAnyInvulnerabilityReasonIsSet)
{
    const RenID ren = MakeAI("guard");
    AIComp& ai = *AI(ren);
    const QuorvaneServices& services = GetQuorvaneServices();
    ASSERT_NE(services.aiInvulnerable, nullptr);
    struct Step {
        uint32_t mask;
        bool on;
        bool locked;
    };
    // The reasons are bits that add up: 0x2, then 0xA, then 0x8 once 0x2 is taken off. Taking off
    // 0x4, which was never set, leaves 0x8, and only the last step reaches 0 and unlocks the
    // health.
    for (const Step& s : {Step{0x2, true, true}, Step{0x8, true, true}, Step{0x2, false, true}, Step{0x4, false, true},
                          Step{0x8, false, false}}) {
        ai.SetInvulnerable(s.mask, s.on, 0x1234u + s.mask);
        EXPECT_EQ(Locked(ren), s.locked) << s.mask << (s.on ? " on" : " off");
        EXPECT_EQ(services.aiInvulnerable(ren), s.locked);
        // The reason code differs for each mask, and it is recorded on switching off as well as
        // on, even when the bit was not set.
        EXPECT_EQ(ai.lastInvulnerableReason, 0x1234u + s.mask);
    }
    // Two bits set by one call, so that a clear which dropped a single reason would leave the
    // health locked.
    ai.SetInvulnerable(0x6, true, 0);
    ai.ClearInvulnerable();
    EXPECT_FALSE(Locked(ren));
    EXPECT_EQ(ai.invulnerableReasons, 0u);
    ai.SetInvulnerable(0x1, true, 0);
    ai.Reset();   // a new life starts vulnerable
    EXPECT_FALSE(services.aiInvulnerable(ren));
}

TEST_F(AIOperationsTest, TheSharedHolderTableKeeps25AndTheDroppedTableReusesOldEntries)
{
    // Object n is held by 100 + n, so the expected holder of object 7 below is 107.
    for (RenID object = 1; object <= AIManager::kHeldObjects; ++object)
        EXPECT_TRUE(AIComp::AddZeroGHolder(100 + object, object)) << object;
    EXPECT_FALSE(AIComp::AddZeroGHolder(500, 26)) << "the 26th holder is not stored";
    EXPECT_EQ(AIComp::GetZeroGHolder(26), 0u);
    EXPECT_EQ(AIComp::GetZeroGHolder(7), 107u);
    // The asker comes first and the object second. Another Ren gets true, the holder itself false,
    // and an asker of 0 false although the object is held.
    EXPECT_TRUE(AIComp::IsZeroGHeldByOther(999, 7));
    EXPECT_FALSE(AIComp::IsZeroGHeldByOther(107, 7));
    EXPECT_FALSE(AIComp::IsZeroGHeldByOther(0, 7));
    AIComp::RemoveZeroGHolder(7);
    EXPECT_EQ(AIComp::GetZeroGHolder(7), 0u);
    // The same pair that was refused above now fits, because removing the holder of object 7 freed
    // one of the 25 entries.
    EXPECT_TRUE(AIComp::AddZeroGHolder(500, 26)) << "a freed entry takes the next";

    // The drops are 0.1 s apart, so after the loop the first is 3 s old and the last 0.1 s.
    for (RenID object = 1; object <= AIManager::kDroppedObjects; ++object) {
        EXPECT_TRUE(AIComp::MarkDropped(object)) << object;
        Advance(0.1f);
    }
    EXPECT_FALSE(AIComp::MarkDropped(31)) << "all 30 are recent";
    EXPECT_TRUE(AIComp::WasDroppedRecently(1));
    EXPECT_FALSE(AIComp::WasDroppedRecently(31));
    Advance(10.0f);   // every drop is 10 s old or more
    // Age alone ends a drop: nothing has been removed from the table at this point.
    EXPECT_FALSE(AIComp::WasDroppedRecently(1));
    EXPECT_TRUE(AIComp::MarkDropped(31));
    EXPECT_EQ(aiManager->droppedObjects[0].object, 31u) << "the first entry is reused";
    // The neighbouring entry still names object 2 although its time has run out. An old entry
    // stays in place until a new drop needs it.
    EXPECT_EQ(aiManager->droppedObjects[1].object, 2u);
    aiManager->ClearSharedTables();
    EXPECT_EQ(AIComp::GetZeroGHolder(1), 0u);
    // One clear empties both tables: the holder of object 1 is gone as well as the drop marked a
    // moment ago.
    EXPECT_FALSE(AIComp::WasDroppedRecently(31));
}

TEST_F(AIOperationsTest, AnAIStepsAsideForAMoverUnlessItCannot)
{
    struct Case {
        const char* what;
        int brainType;        // 0: the default
        // One flag per ground for refusing, and no row sets more than one, so each refusal can be
        // traced to its own ground.
        bool heavy, turret, operating, riding, alreadyAside, itself;
        bool steps;
    };
    const Case cases[] = {
        {"an ordinary AI", 0, false, false, false, false, false, false, true},
        {"the mover itself", 0, false, false, false, false, false, true, false},
        {"heavy", 0, true, false, false, false, false, false, false},
        {"a turret", 0, false, true, false, false, false, false, false},
        {"a boss", eBrainBoss, false, false, false, false, false, false, false},
        {"an overwriting boss", eBrainBossOverwrite, false, false, false, false, false, false, false},
        {"operating a turret", 0, false, false, true, false, false, false, false},
        {"riding", 0, false, false, false, true, false, false, false},
        {"already stepping aside", 0, false, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID mover = Make("mover", Vec4(2, 0, 0, 1));
        const RenID ren = Make("blocker", Vec4(0, 0, 0, 1));
        // Written before the component is created, so that the brain is built from it. A zero
        // leaves the attribute unset and the default brain in place.
        if (c.brainType)
            RenAttribSetInt(ren, kAIBossTypeAttrib, c.brainType);
        // A heavy AI is expressed through its mover radius: 2.0 here against 0.5 for the others.
        RenAttribSetFloat(ren, kMoverRadiusAttrib, c.heavy ? 2.0f : 0.5f);
        RenAttribSetBoolean(ren, kAITurretAttrib, c.turret);
        // The blocker is made without the kAI flag, and its component is created here, once the
        // attributes are in place.
        aiManager->GetOrCreateAIComp(ren);
        aiManager->InitAIComp(ren);
        AIComp& ai = *AI(ren);
        ASSERT_NE(ai.brain, nullptr);
        // The mover's id serves as some Ren other than 0 in these two fields; the refusal needs no
        // real turret or mount.
        ai.turretInUse = c.operating ? mover : 0;
        ai.riddenAI = c.riding ? mover : 0;
        // Either branch leaves the brain at the pick priority, so the checks below can tell an
        // accepted request, which brings the reset priority, from a refused one, which leaves the
        // priority alone.
        if (c.alreadyAside)
            ai.brain->StartBehavior(eBehaviorGetOutOfZizAra, 0.0f, AbilityAssetKey(), kAIBrainPickPriority, nullptr);
        else
            ai.brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainPickPriority, nullptr);
        // The event carries a pointer to the asking Ren's id, and the handler's result says
        // whether the AI gives way.
        const RenID asker = c.itself ? ren : mover;
        EXPECT_EQ(ai.brain->HandleEvent(kBrainEventMakeWay, &asker), c.steps);
        if (c.steps) {
            EXPECT_EQ(ai.behaviors.currentType, eBehaviorGetOutOfZizAra);
            EXPECT_EQ(ai.brain->priority, kAIBrainResetPriority);
            EXPECT_EQ(ai.renToAvoid, mover);
            // The timer holds an absolute end time, so the game time is subtracted to get the
            // seconds left.
            EXPECT_NEAR(ai.brain->thinkTimer.endTime - gEngineGameTime, kAIMakeWaySeconds, 1e-4f);
        } else {
            // A refusal must leave the running behavior as it was, including the stepping aside
            // already under way.
            EXPECT_EQ(ai.behaviors.currentType, c.alreadyAside ? eBehaviorGetOutOfZizAra : eBehaviorIdle);
            EXPECT_EQ(ai.brain->priority, kAIBrainPickPriority);
        }
        // The world is rebuilt for the next case. The loop ends with SetUp, so the fixture's own
        // TearDown after the test finds a world to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(AIOperationsTest, AMeleeHitIsBlockedByTheChanceOfItsArcAndAnUnblockedHitEndsTheRun)
{
    struct Case {
        const char* what;
        bool melee, turtling, canBlock;
        float arc;
        Vec4 attacker;
        // The chances are 0 or 1 throughout, so the outcome does not depend on a random draw.
        float inside, outside;
        bool blocks;
    };
    // Attackers stand straight ahead at z = 3 or straight behind at z = -3. With an arc of 0 an
    // attacker straight ahead lies exactly on the edge, and the expected block shows that the edge
    // counts as inside.
    const Case cases[] = {
        {"not a melee hit: the run ends", false, false, true, 90, Vec4(0, 0, 3, 1), 1, 1, false},
        {"turtling", true, true, false, 90, Vec4(0, 0, 3, 1), 0, 0, true},
        {"on the edge of the arc: the inside chance", true, false, true, 0, Vec4(0, 0, 3, 1), 1, 0, true},
        {"outside the arc: the outside chance", true, false, true, 90, Vec4(0, 0, -3, 1), 1, 0, false},
        {"outside the arc, a sure outside chance", true, false, true, 90, Vec4(0, 0, -3, 1), 0, 1, true},
        {"it cannot block now", true, false, false, 90, Vec4(0, 0, 3, 1), 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ren = MakeAI("blocker");
        const RenID attacker = Make("attacker", c.attacker);
        RenAttribSetValue(ren, kAIBlockAssetAttrib, Def::DT_ASSET, GroupKey(0).assetKey);
        RenAttribSetFloat(ren, kAIBlockArcAttrib, c.arc);
        RenAttribSetFloat(ren, kAIBlockInsideChanceAttrib, c.inside);
        RenAttribSetFloat(ren, kAIBlockOutsideChanceAttrib, c.outside);
        SetOut(ren, kOut_CanMeleeBlock, c.canBlock);
        SetOut(ren, kOut_IsTurtling, c.turtling);
        AIComp& ai = *AI(ren);
        // Starting at 2 keeps the three outcomes apart: a chance block makes it 3, turtling leaves
        // it at 2 and an unblocked hit sets it to 0.
        ai.recentBlocks = 2;
        GameDamage hit;
        hit.attacker = attacker;
        // The melee bit is added to the damage's type word; without it the hit is not blocked,
        // whatever the chances are.
        if (c.melee)
            hit.typeWord |= kDamageMelee;
        EXPECT_EQ(ai.IsBlockingHit(hit), c.blocks);
        EXPECT_EQ(ai.recentBlocks, c.blocks ? (c.turtling ? 2 : 3) : 0);
        TearDown();
        SetUp();
    }
    // A run of blocks lasts 1.5 s from the last one.
    const RenID ren = MakeAI("blocker");
    // The attacker is straight ahead within an arc of 90 and the inside chance is 1, so both hits
    // below are blocked and make a run of two.
    GameDamage hit;
    hit.attacker = Make("attacker", Vec4(0, 0, 3, 1));
    hit.typeWord |= kDamageMelee;
    RenAttribSetValue(ren, kAIBlockAssetAttrib, Def::DT_ASSET, GroupKey(0).assetKey);
    RenAttribSetFloat(ren, kAIBlockArcAttrib, 90);
    RenAttribSetFloat(ren, kAIBlockInsideChanceAttrib, 1);
    SetOut(ren, kOut_CanMeleeBlock, true);
    AIComp& ai = *AI(ren);
    EXPECT_TRUE(ai.IsBlockingHit(hit));
    EXPECT_TRUE(ai.IsBlockingHit(hit));
    EXPECT_EQ(ai.recentBlocks, 2);
    // 1.0 s after the last block is still within the 1.5 s. The further 0.6 s makes 1.6 s, and
    // after the next think pass the run is over.
    Advance(1.0f);
    aiManager->ThinkAll(0.1f);
    EXPECT_EQ(ai.recentBlocks, 2);
    Advance(0.6f);
    aiManager->ThinkAll(0.1f);
    EXPECT_EQ(ai.recentBlocks, 0);
}

// The mobility mode the AI locomotion asks for: 3 while the jump runs,
// whatever else holds; 0 for an AI of one mode; 1 without a path request.
TEST_F(AIOperationsTest, TheMobilityModeIsThreeWhileJumpingAndOtherwiseFollowsTheRequest)
{
    // The function is taken from the services, so the test goes the way the locomotion does and
    // not directly to the component.
    const auto mode = GetQuorvaneServices().aiMobilityType;
    ASSERT_NE(mode, nullptr);
    const RenID ren = MakeAI("mover");
    ActionAIJump* jump = GetAIJump(ren);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(mode(ren), 1) << "standing, no path";
    // The request alone is followed by waking the action; the assertion below makes sure the jump
    // runs before the mode is read.
    jump->RequestJump(true, false, Vec4(0, 0, 5, 1));
    jump->RequestSleep(false);
    ASSERT_TRUE(jump->IsJumping());
    EXPECT_EQ(mode(ren), 3);
    // Cleared during the jump and left that way: mode 3 still wins here, and once the action
    // sleeps the same setting gives 0.
    AI(ren)->usesMobilityModes = false;
    EXPECT_EQ(mode(ren), 3) << "whatever else holds";
    jump->RequestSleep(true);
    EXPECT_EQ(mode(ren), 0) << "one mode only";
    // A Ren without an AI is answered with 0, the same value as an AI of one mode, so 0 does not
    // prove that there is an AI.
    EXPECT_EQ(mode(Make("bystander", Vec4(9, 0, 0, 1))), 0) << "no AI";
}

// The weapon set over weapons already spawned: six entries of distinct
// names, the selection of an ability's weapons, the hide and show windows
// and the locomotion context of the kind of weapon equipped.
TEST_F(AIOperationsTest, TheWeaponSetEquipsWhatIsSelectedAndHidesAStartVisibleWeaponInAHideWindow)
{
    const RenID ren = MakeAI("gunner");
    // A reference to the component's own set, so the direct writes to entryCount and currentSlot
    // below change the state that the set's methods work on.
    AIComp::WeaponSet& set = AI(ren)->weapons;
    RenID guns[AIComp::WeaponSet::kMaxEntries];
    // Even entries are ranged and odd ones melee, and entry 1 alone is not visible at the start.
    // The names run from 0x100 to 0x105.
    for (int i = 0; i < AIComp::WeaponSet::kMaxEntries; ++i) {
        guns[i] = Make(("gun" + std::to_string(i)).c_str(), Vec4(0, 1, 0, 1), kPlain);
        // Taken out of the world first, so that the flag checked after a selection can only come
        // from equipping the weapon.
        RenRemoveFromWorld(RenGetRecord(guns[i]));
        EXPECT_TRUE(set.AddEntry({guns[i], 0x100u + uint32_t(i), i % 2 == 0, i != 1}));
    }
    EXPECT_FALSE(set.AddEntry({Make("seventh", Vec4(0, 1, 0, 1), kPlain), 0x200, true, true})) << "a seventh";
    // The count is lowered to make room, so that the refusal below comes from the repeated name
    // 0x100 and not from a full set. Entry 5 itself is untouched and counts again once the number
    // is restored.
    set.entryCount = 5;
    EXPECT_FALSE(set.AddEntry({guns[5], 0x100, true, true})) << "a second of the same name";
    set.entryCount = AIComp::WeaponSet::kMaxEntries;

    const uint32_t rifle[] = {0x100}, both[] = {0x100, 0x101};
    // The last argument ends up in fireCurrentSlotOnly, and the result is true because something
    // was newly equipped.
    ASSERT_TRUE(set.SelectWeapons(rifle, 1, true));
    EXPECT_TRUE(set.IsEntryInSlots(0));
    EXPECT_TRUE(set.usesRanged);
    EXPECT_TRUE(set.fireCurrentSlotOnly);
    EXPECT_NE(RenGetRecord(guns[0])->flags & kRenFlagInWorld, 0u);
    // The search covers all entries, so gun 1 is found although it is not equipped; an unknown
    // name gives 0.
    EXPECT_EQ(set.FindWeapon(0x101), guns[1]);
    EXPECT_EQ(set.FindWeapon(0x999), 0u);

    // All already equipped: nothing stowed, false, the slot kept.
    set.currentSlot = 3;
    // False means that nothing changed. The flag passed here is ignored too: fireCurrentSlotOnly
    // keeps the true of the first call.
    EXPECT_FALSE(set.SelectWeapons(rifle, 1, false));
    EXPECT_TRUE(set.IsEntryInSlots(0));
    EXPECT_EQ(set.currentSlot, 3);
    EXPECT_TRUE(set.fireCurrentSlotOnly);
    // An empty list of names selects nothing and does not stow what is equipped.
    EXPECT_FALSE(set.SelectWeapons(rifle, 0, false));

    ASSERT_TRUE(set.SelectWeapons(both, 2, false));
    // A selection that changes something goes back to the first slot, from the 3 written above.
    EXPECT_EQ(set.currentSlot, 0);
    EXPECT_TRUE(set.IsEntryInSlots(1));
    EXPECT_TRUE(set.usesMelee) << "the last one equipped decides";
    const uint32_t other[] = {0x102};
    // Name 0x102 is entry 2. Entries 0 and 1 are not in the new list, so both leave their slots.
    ASSERT_TRUE(set.SelectWeapons(other, 1, false));
    EXPECT_FALSE(set.IsEntryInSlots(0));
    EXPECT_EQ(RenGetRecord(guns[1])->flags & kRenFlagInWorld, 0u) << "stowed";

    // The start-visible weapon in slot 0 hides while a hide window is open.
    EventComp* events = EventsOf(ren);
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(events->SetCountedFlag(kWindow_HideWeapon, true));
    // Opening the window does not hide the weapon by itself; its visibility is brought up to date
    // by this call, which is why the call follows each change of the flag.
    set.UpdateHideWeapon(false);
    EXPECT_EQ(RenGetRecord(guns[2])->flags & kRenFlagVisible, 0u);
    events->SetCountedFlag(kWindow_HideWeapon, false);
    set.UpdateHideWeapon(false);
    EXPECT_NE(RenGetRecord(guns[2])->flags & kRenFlagVisible, 0u);

    // The reset empties the slots and leaves the weapon both hidden and out of the world.
    set.Reset();
    EXPECT_FALSE(set.IsEntryInSlots(2));
    EXPECT_EQ(RenGetRecord(guns[2])->flags & (kRenFlagVisible | kRenFlagInWorld), 0u);
}

// A weapons list spawns its weapons for the owner: the default and start
// ones are equipped, the others hang at their unequip bone; a second of the
// same name and a seventh are not spawned; the brain's weapons come back.
TEST_F(AIOperationsTest, AWeaponsListSpawnsItsWeaponsAndEquipsTheStartOnes)
{
    // A local manager stands in the global pointer for the length of this test. It dies with the
    // function, so the saved pointer has to be put back at the end.
    RangedWeaponManager guns;
    RangedWeaponManager* const savedGuns = gpRangedWeaponManager;
    gpRangedWeaponManager = &guns;
    const RenID ren = MakeAI("armed");
    AttachmentComp* attachments = gpAttachmentManager->GetOrCreateComp(ren);
    // The two bones at which weapons are held or hung; the checks below compare attach points by
    // the hash of these names.
    attachments->AddAttachPoint(NameCrc("hip"), 0, nullptr, nullptr, true);
    attachments->AddAttachPoint(NameCrc("hand"), 0, nullptr, nullptr, true);
    // Writable arrays instead of literals, because the definitions' name fields are assigned from
    // plain character arrays.
    char rifle[] = "rifle", blade[] = "blade", hip[] = "hip", hand[] = "hand", muzzle[] = "muzzle";
    char extra[6][8] = {"a", "b", "c", "d", "e", "f"};
    // Zeroed, so a field not written below, such as the rifle's unequip bone, counts as not given.
    ActorWeaponDef defs[9] = {};
    defs[0].mWeaponName = rifle;
    defs[0].mIsRangedWeapon = 1;
    defs[0].mStartVisible = 1;
    defs[0].mWeaponEquipBone = hand;
    defs[0].mFirePointOrmandelLocator = muzzle;
    defs[1].mWeaponName = blade;
    defs[1].mWeaponUnequipBone = hip;
    defs[2].mWeaponName = rifle;   // a second of the same name
    // Definitions 3 to 8 take the names a to f, which makes nine in all: the rifle, the blade, the
    // repeated rifle and these six.
    for (int i = 3; i < 9; ++i)
        defs[i].mWeaponName = extra[i - 3];
    PlenkWeaponNameDef start = {blade};
    ActorWeaponListDef list = {};
    list.mDefaultWeapon = rifle;
    list.mActorWeaponListCount = 9;
    list.mActorWeaponList = defs;

    AIComp::WeaponSet& set = AI(ren)->weapons;
    // The repeated rifle is skipped without using an entry, so rifle, blade, a, b, c and d fill
    // the six places. Then e and f find the set full.
    set.LoadWeapons(&list);
    ASSERT_EQ(set.entryCount, AIComp::WeaponSet::kMaxEntries);
    EXPECT_EQ(set.entries[2].name, NameCrc("a")) << "the second rifle was skipped";
    EXPECT_EQ(set.FindWeapon(NameCrc("f")), 0u) << "a seventh";
    const RenID gun = set.FindWeapon(NameCrc("rifle")), sword = set.FindWeapon(NameCrc("blade"));
    ASSERT_NE(gun, 0u);
    ASSERT_NE(sword, 0u);
    // The kind flag of the definition decides which manager owns the weapon's component: the rifle
    // is found in the ranged manager and the blade in the melee one.
    ASSERT_NE(guns.GetRangedWeaponComp(gun), nullptr);
    EXPECT_EQ(guns.GetRangedWeaponComp(gun)->owner, ren);
    EXPECT_EQ(guns.GetRangedWeaponComp(gun)->muzzleLocator, NameCrc("muzzle"));
    ASSERT_NE(weapons->GetMeleeWeaponComp(sword), nullptr);
    EXPECT_TRUE(set.IsEntryInSlots(0));
    // The blade is neither the default weapon nor a start weapon yet, so it is spawned but not
    // equipped.
    EXPECT_FALSE(set.IsEntryInSlots(1));
    EXPECT_TRUE(set.usesRanged);
    EXPECT_EQ(gpAttachmentManager->GetAttachPoint(gun), NameCrc("hand")) << "held at its equip bone";
    EXPECT_EQ(gpAttachmentManager->GetAttachPoint(sword), NameCrc("hip")) << "hung at its unequip bone";

    // With the blade a start weapon too, the brain's selection equips both.
    const uint32_t other[] = {NameCrc("a")};
    // Equipping weapon a puts the rifle away, so the brain's selection below has something to
    // bring back.
    ASSERT_TRUE(set.SelectWeapons(other, 1, true));
    EXPECT_FALSE(set.IsEntryInSlots(0));
    EXPECT_EQ(gpAttachmentManager->GetAttachPoint(gun), 0u) << "stowed without an unequip bone: out of the world";
    // The list is changed after the weapons were loaded. The selection reads it again, so the
    // blade counts as a start weapon without being spawned a second time.
    list.mDefaultWeaponsCount = 1;
    list.mDefaultWeapons = &start;
    set.SelectBrainWeapons(&list);
    EXPECT_TRUE(set.IsEntryInSlots(0));
    EXPECT_TRUE(set.IsEntryInSlots(1));
    EXPECT_FALSE(set.IsEntryInSlots(2));
    // The true given by the selection of weapon a is cleared again by the brain's own selection.
    EXPECT_FALSE(set.fireCurrentSlotOnly);
    EXPECT_TRUE(set.usesMelee) << "the last one equipped decides";

    // The set owns the Rens it spawned, so they are destroyed here along with the entries.
    set.DestroyWeapons();
    EXPECT_FALSE(RenIsValid(gun));
    EXPECT_FALSE(RenIsValid(sword));
    gpRangedWeaponManager = savedGuns;
}

// Held in a grip, an AI fires the ranged attack of its attribute: it
// selects the attack's weapon and launches the shot of the attack's linked
// ability from the gun's muzzle along its up axis, by the linked ability's
// kind (kind 1 at speed 0). Without the attribute, or with no gun in the
// current slot, nothing is fired.
TEST_F(AIOperationsTest, AGrippedAIFiresItsRangedAttacksShotByTheLinkedAbilitysKind)
{
    // One recorded call of the launcher. The checks compare these fields with the gun, the AI and
    // the linked ability's values.
    struct Launch {
        int kind;
        Vec4 start, direction;
        float speed, lifetime;
        RenID shooter, weapon;
    };
    // Replaces the projectile manager and only notes what would be launched, so no projectile is
    // made and the result is always 0.
    struct Launcher : ProjectileManager {
        RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID attacker,
                     RenID, const AbilityAssetKey&, RenID weapon) override
        {
            launched.push_back({kind, start, direction, speed, lifetime, attacker, weapon});
            return 0;
        }
        // The word struct is needed: inside Launcher the plain name Launch means the method.
        std::vector<struct Launch> launched;
    } launcher;
    ProjectileManager* const savedLauncher = gpProjectileManager;
    gpProjectileManager = &launcher;
    // The two schemas are registered before any of the values below are written into the ability
    // definitions.
    RegisterRangedWeaponAttribSchema();   // the linked abilities
    RegisterGripAbilityAttribSchema();    // the shot's lifetime

    const RenID ren = MakeAI("held");
    EXPECT_FALSE(AI(ren)->FireWhileGripped()) << "no ranged attack";
    char gunName[] = "gun", knifeName[] = "knife";
    WeaponNameDef weaponNames[] = {{gunName}};
    // The attribute set below stores a pointer to this definition, so it and the names it points
    // to must live as long as the shots are fired.
    ActorAbilityDef attack = {};
    attack.keygroupAbility = AbilityKey("plain").assetKey;
    attack.mWeaponsListCount = 1;
    attack.mWeaponsList = weaponNames;
    RenAttribSetValue(ren, kAIRangedAttackAttrib, Def::DefTypeFromName("DT_ACTORABILITY"), Def::DefPtrValue(&attack));
    AIComp& ai = *AI(ren);
    const RenID knife = Make("knife", Vec4(0, 1, 0, 1), kPlain);
    // The attack asks for the weapon named gun, which is not in the set yet, so the knife cannot
    // stand in for it and nothing is fired.
    ASSERT_TRUE(ai.weapons.AddEntry({knife, NameCrc(knifeName), false, true}));
    EXPECT_FALSE(ai.FireWhileGripped()) << "its only weapon is not a gun";

    const RenID gun = Make("gun", Vec4(1, 2, 3, 1), kPlain);
    ASSERT_TRUE(ai.weapons.AddEntry({gun, NameCrc(gunName), true, true}));
    // The attack's ability plain is linked to other, and the values of the shot are read from
    // other and not from plain.
    SetInt(Def("plain"), 0xF3EBB038, int(AbilityKey("other").assetKey));   // linked ability B
    // The 30 and the 2 written here come back below as the shot's speed and lifetime.
    SetFloat(Def("other"), 0x9C82F977, 30.0f);
    SetFloat(Def("other"), 0xEAA0ED2C, 2.0f);
    // Both kinds use the same stored 30, but kind 1 launches at 0 while kind 5 keeps the 30.
    struct Case {
        int kind;
        float speed;
    } cases[] = {{1, 0.0f}, {5, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The calls pile up in the list, so it is emptied before each shot for the count of 1 to
        // hold.
        launcher.launched.clear();
        SetInt(Def("other"), 0x8DA69730, c.kind);
        ASSERT_TRUE(ai.FireWhileGripped());
        EXPECT_TRUE(ai.weapons.IsEntryInSlots(1)) << "the attack's gun is selected";
        ASSERT_EQ(launcher.launched.size(), 1u);
        // Read only after the assertion on the size, since index 0 does not exist when nothing was
        // launched.
        const auto& shot = launcher.launched[0];
        EXPECT_EQ(shot.kind, c.kind);
        EXPECT_FLOAT_EQ(shot.speed, c.speed);
        EXPECT_FLOAT_EQ(shot.lifetime, 2.0f);
        EXPECT_EQ(shot.shooter, ren);
        EXPECT_EQ(shot.weapon, gun);
        // The gun stands at (1, 2, 3), and the start point has the same x and z.
        EXPECT_FLOAT_EQ(shot.start.x, 1.0f) << "from the gun's own matrix";
        EXPECT_FLOAT_EQ(shot.start.z, 3.0f);
        EXPECT_FLOAT_EQ(shot.direction.y, 1.0f) << "along its up axis";
    }
    // A linked ability that selects a child fires its child's shot.
    SetInt(Def("other"), 0x8FEB0980, int(AbilityKey("drain").assetKey));   // its linked ability A
    // A lifetime of 4 against the 2 stored in other tells which of the two definitions supplied
    // the shot.
    SetFloat(Def("drain"), 0xEAA0ED2C, 4.0f);
    launcher.launched.clear();
    ASSERT_TRUE(ai.FireWhileGripped());
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_FLOAT_EQ(launcher.launched[0].lifetime, 4.0f);
    // The launcher is a local object, so the global pointer must not keep its address beyond this
    // test.
    gpProjectileManager = savedLauncher;
}

// A script's target practice: the one weapon named stays, the brain idles
// signalling its move set with the ability at the idling orders' priority,
// and the aim is taken from the ability's spreads toward its target.
TEST_F(AIOperationsTest, TargetPracticeKeepsTheNamedWeaponAndIdlesSignallingWithTheAbilityAimedAtItsTarget)
{
    const RenID ren = MakeAI("archer");
    const RenID foe = Make("foe", Vec4(0, 0, 6, 1), kCharacter);
    AIComp& ai = *AI(ren);
    ASSERT_NE(ai.brain, nullptr);
    const RenID sword = Make("sword", Vec4(0, 1, 0, 1), kPlain), bow = Make("bow", Vec4(0, 1, 0, 1), kPlain);
    ASSERT_TRUE(ai.weapons.AddEntry({sword, 0x100, false, true}));
    ASSERT_TRUE(ai.weapons.AddEntry({bow, 0x101, true, true}));
    const uint32_t swordOnly[] = {0x100};
    // The sword is equipped first and the flag set to true, so the checks below see the bow take
    // its place and the flag go back to false.
    ASSERT_TRUE(ai.weapons.SelectWeapons(swordOnly, 1, true));
    // The bow is found by its kind among all entries, although it is not equipped at this moment.
    EXPECT_EQ(ai.weapons.GetFirstRangedWeaponName(), 0x101u);

    SetFloat(Def("plain"), 0x39A756E6, 20.0f);   // largest spread, degrees
    // Set before the order is given, because the aim set up by the order takes its Ren from the
    // current target.
    ai.perception.SetTarget(ai, foe);   // the script's target: the ability's data is aimed at it
    ASSERT_TRUE(GetAIScriptHandler()->TargetPractice(ren, AbilityKey("plain"), 0x101, "test"));
    EXPECT_TRUE(ai.weapons.IsEntryInSlots(1)) << "the bow";
    EXPECT_FALSE(ai.weapons.IsEntryInSlots(0)) << "the sword is stowed";
    EXPECT_FALSE(ai.weapons.fireCurrentSlotOnly);
    EXPECT_EQ(ai.brain->GetBrainType(), eBrainScript);
    EXPECT_EQ(ai.brain->scriptBehaviorType, eBehaviorIdleAndSignalMoveset);
    EXPECT_EQ(ai.brain->priority, 55000);
    EXPECT_TRUE(ai.currentAbility == AbilityKey("plain"));
    EXPECT_EQ(ai.aim.aimRen, foe);
    // The spread is written in degrees and kept in radians: 20 times pi / 180 is about 0.349.
    EXPECT_NEAR(ai.aim.largestSpread, 20.0f * 0.017453292f, 1e-6f);

    // A Ren without an AI component is refused with false.
    EXPECT_FALSE(GetAIScriptHandler()->TargetPractice(Make("bystander", Vec4(9, 0, 0, 1), kPlain),
                                                      AbilityKey("plain"), 0x101, "test"))
        << "no AI";
}

// The turret claim: who may use a turret, in the order of its refusals.
TEST_F(AIOperationsTest, ATurretIsUsableOnlyLiveMannedAliveUnsimulatedAndFreeOrOurs)
{
    struct Case {
        const char* what;
        bool turret, unmanned, dead, simulated;
        // Names the claimer by a number because the Rens are made anew for each case and their ids
        // are not known in the table.
        int claimedBy;   // 0 nobody, 1 the asker, 2 another AI
        bool usable;
    };
    // Each refused row differs from the first, usable one in a single column, so its refusal has
    // one cause.
    const Case cases[] = {
        {"a free turret", true, false, false, false, 0, true},
        {"claimed by the asker", true, false, false, false, 1, true},
        {"claimed by another", true, false, false, false, 2, false},
        {"not a turret", false, false, false, false, 0, false},
        {"unmanned", true, true, false, false, 0, false},
        {"no health left", true, false, true, false, 0, false},
        {"simulated physically", true, false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID gunner = MakeAI("gunner");
        const RenID other = MakeAI("other");
        const RenID gun = Make("turret", Vec4(0, 0, 4, 1), kCharacter | kAI);
        // The turret attributes are in place before the turret's AI is initialised. The claim
        // comes last, since it writes to the initialised turret info.
        RenAttribSetBoolean(gun, kAITurretAttrib, c.turret);
        RenAttribSetBoolean(gun, kAIUnmannedTurretAttrib, c.unmanned);
        aiManager->InitAIComp(gun);
        gpGameManager->FindGameComp(gun)->health.value = c.dead ? 0.0f : 50.0f;
        SetOut(gun, kOut_DynamicSimulation, c.simulated);
        if (c.claimedBy)
            AI(gun)->turretInfo.ClaimBy(c.claimedBy == 1 ? gunner : other);
        EXPECT_EQ(AI(gunner)->CanUseTurret(gun), c.usable);
        TearDown();
        SetUp();
    }
    const RenID gunner = MakeAI("gunner");
    // The id 0 is refused outright, without a turret to look at.
    EXPECT_FALSE(AI(gunner)->CanUseTurret(0));
    const RenID gone = Make("turret", Vec4(0, 0, 4, 1), kCharacter | kAI);
    RenAttribSetBoolean(gone, kAITurretAttrib, true);
    // The turret attribute was set, so it is the destroyed Ren and not the missing attribute that
    // makes the answer false.
    RenDestroy(gone);
    EXPECT_FALSE(AI(gunner)->CanUseTurret(gone)) << "a Ren no longer live";
}

// The seat: the first one hides the operator's weapon and lets it pass
// through the turret, every one restarts the arc search, and leaving undoes
// the first seat once.
TEST_F(AIOperationsTest, SeatingOnATurretCountsOneUseAndHidesAndShowsTheWeaponOnce)
{
    const RenID op = MakeAI("operator");
    // The component has to exist before the seat is taken, because the seat writes the turret into
    // its list of ignored Rens.
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(op);
    ASSERT_NE(physics, nullptr);
    const RenID gun = Make("turret", Vec4(0, 0, 4, 1), kCharacter | kAI);
    RenAttribSetBoolean(gun, kAITurretAttrib, true);
    aiManager->InitAIComp(gun);
    AIComp& ai = *AI(op);
    AIComp& turret = *AI(gun);
    ASSERT_NE(turret.brain, nullptr);
    const RenID weapon = Make("rifle", Vec4(0, 1, 0, 1), kPlain);
    ASSERT_TRUE(ai.weapons.AddEntry({weapon, 0x100, true, true}));
    // Only an equipped, visible weapon can show that the seat hides it; the assertion below
    // confirms that starting state.
    ASSERT_TRUE(ai.weapons.EquipWeapon(0));
    const auto visible = [&] { return (RenGetRecord(weapon)->flags & kRenFlagVisible) != 0; };
    ASSERT_TRUE(visible());
    // The claim writes both sides: the turret remembers its operator, and the operator's
    // turretInUse names the turret.
    ASSERT_TRUE(turret.turretInfo.ClaimBy(op));
    EXPECT_EQ(ai.turretInUse, gun) << "the operator aims with the turret";

    // Gives the turret's brain the pick priority, so that the interrupt shows as a change to the
    // reset priority.
    turret.brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainPickPriority, nullptr);
    // Leftovers of an earlier arc search, which taking the seat has to clear together with the
    // angle.
    turret.turretInfo.leftFound = turret.turretInfo.rightFound = true;
    turret.turretInfo.left.angle = 1.0f;
    ai.SetTurretOperator(gun, true);
    EXPECT_TRUE(turret.turretInfo.operated);
    EXPECT_EQ(ai.turretUses, 1);
    EXPECT_FALSE(visible());
    EXPECT_EQ(physics->ignored[0].ren, gun);
    EXPECT_EQ(physics->ignored[0].count, 1);
    EXPECT_FALSE(turret.turretInfo.leftFound || turret.turretInfo.rightFound);
    EXPECT_EQ(turret.turretInfo.left.angle, 0.0f);
    EXPECT_EQ(turret.brain->priority, kAIBrainResetPriority) << "no linked ability: the turret is interrupted";

    // Marked as found again, so the second seat has something to clear while its use count must
    // stay at 1.
    turret.turretInfo.leftFound = true;
    ai.SetTurretOperator(gun, true);   // the move-set refresh seats it again
    EXPECT_EQ(ai.turretUses, 1);
    EXPECT_EQ(physics->ignored[0].count, 1) << "ignored once";
    EXPECT_FALSE(turret.turretInfo.leftFound) << "every seat searches the arc again";

    // One leave undoes the seat although it was taken twice, because the second seat was not
    // counted.
    ai.SetTurretOperator(gun, false);
    EXPECT_FALSE(turret.turretInfo.operated);
    EXPECT_EQ(ai.turretUses, 0);
    EXPECT_TRUE(visible());
    EXPECT_EQ(physics->ignored[0].ren, 0u);
    // Hidden by hand, so that a second leave which wrongly showed the weapon again would be
    // noticed. The count also stays at 0 instead of going below it.
    RenSetVisible(weapon, false, true);
    ai.SetTurretOperator(gun, false);
    EXPECT_EQ(ai.turretUses, 0);
    EXPECT_FALSE(visible()) << "a second leave shows nothing";
    EXPECT_EQ(turret.turretInfo.operatorRen, op) << "leaving the seat keeps the claim";

    // The turret's reset lets its operator go and looks 3 ahead, 1.5 up.
    turret.Reset();
    // Unlike leaving the seat, the reset breaks the claim on both sides.
    EXPECT_EQ(turret.turretInfo.operatorRen, 0u);
    EXPECT_EQ(ai.turretInUse, 0u);
    EXPECT_NEAR(turret.turretInfo.lastAimPos.y, 1.5f, 1e-5f);
    // The turret stands at z = 4, so 3 ahead of it is 7; its height is 0, so 1.5 up is 1.5.
    EXPECT_NEAR(turret.turretInfo.lastAimPos.z, 7.0f, 1e-5f);
}

TEST_F(AIOperationsTest, ATargetIsInTheTurretsArcOnlyStrictlyBetweenFoundLimits)
{
    const RenID gun = Make("turret", Vec4(0, 0, 0, 1), kCharacter | kAI);
    aiManager->InitAIComp(gun);
    AIComp::AITurretInfo& info = AI(gun)->turretInfo;
    const RenID target = Make("target", Vec4(5, 0, 5, 1), kPlain);
    // About 0.785 radians. The left limit is the larger angle and the right one the smaller, so a
    // target is inside when right < angle < left.
    const float ahead = std::atan2(5.0f, 5.0f);   // the target at 45 degrees towards +x
    struct Case {
        const char* what;
        bool valid, leftFound, rightFound;
        float left, right;
        bool inside;
    };
    // With 1.0 and -1.0 the angle 0.785 lies between them, and with 0.5 it is past the left limit.
    // The last three rows keep that refusing 0.5 but drop one condition each, and the answer turns
    // to true: a limit that is not established does not restrict the turret.
    const Case cases[] = {
        {"strictly between", true, true, true, 1.0f, -1.0f, true},
        {"on the left limit", true, true, true, ahead, -1.0f, false},
        {"beyond the left limit", true, true, true, 0.5f, -1.0f, false},
        {"on the right limit", true, true, true, 1.0f, ahead, false},
        {"limits not valid", false, true, true, 0.5f, -1.0f, true},
        {"the left limit not found", true, false, true, 0.5f, -1.0f, true},
        {"the right limit not found", true, true, false, 0.5f, -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.limitsValid = c.valid;
        info.leftFound = c.leftFound;
        info.rightFound = c.rightFound;
        info.left.angle = c.left;
        info.right.angle = c.right;
        EXPECT_EQ(info.IsTargetInArc(target), c.inside);
    }
    // Back to limits that refuse the real target, so the true below comes from the id 0 alone.
    info.left.angle = 0.5f;
    info.rightFound = info.leftFound = info.limitsValid = true;
    EXPECT_TRUE(info.IsTargetInArc(0)) << "no target";
}

// The trigger volumes an AI stands in: only volumes of group 0x20 count,
// and a message from anything that is no volume is not handled.
TEST_F(AIOperationsTest, OnlyTriggerVolumesOfGroup0x20AreCountedInAndOut)
{
    ASSERT_NE(gpGameMessageMgr, nullptr);
    ASSERT_NE(gpVolumeManager, nullptr);
    const RenID ren = MakeAI("walker");
    // Makes a plain Ren, gives it a volume component with the group mask and returns its id.
    const auto volume = [&](const char* name, uint16_t mask) {
        const RenID id = Make(name, Vec4(0, 0, 0, 1), kPlain);
        gpVolumeManager->GetOrCreateComp(id)->SetGroupMask(mask);
        return id;
    };
    // 0x21 contains the bit 0x20 beside another one, so the group is tested as a bit and not by
    // equality; 0x1 lacks it.
    const RenID counted = volume("counted", 0x21), other = volume("other", 0x1);
    const RenID prop = Make("prop", Vec4(0, 0, 0, 1), kPlain);
    GameComp* game = gpGameManager->FindGameComp(ren);
    ASSERT_NE(game, nullptr);
    // The volumes are entered through the game component, so the test also covers the way of the
    // message to the AI.
    game->EnterVolume(counted);
    game->EnterVolume(other);
    EXPECT_EQ(AI(ren)->triggerVolumes, 1);
    MessageComp* messages = gpGameMessageMgr->FindMessageComp(ren);
    ASSERT_NE(messages, nullptr);
    // Being handled is not the same as being counted: the message from a volume outside the group
    // is accepted, and the count still stays at 1.
    EXPECT_TRUE(messages->DispatchToHandler(MsgNotifyEnterVolume::Type(), MsgNotifyEnterVolume(), other))
        << "any volume's message is handled";
    EXPECT_FALSE(messages->DispatchToHandler(MsgNotifyEnterVolume::Type(), MsgNotifyEnterVolume(), prop));
    EXPECT_EQ(AI(ren)->triggerVolumes, 1);
    // The volume that was not counted on entering is left first; if leaving it lowered the count,
    // the total would not end at 0.
    game->ExitVolume(other);
    game->ExitVolume(counted);
    EXPECT_EQ(AI(ren)->triggerVolumes, 0);
}

// Needs no fixture: the lead is worked out from the four arguments alone.
TEST(AIAimLead, ACrossingTargetIsLedByItsVelocityTimesTheInterceptTime)
{
    const Vec4 shooter(0, 0, 0, 1), aim(0, 0, 20, 1);
    struct Case {
        const char* what;
        Vec4 velocity;
        float speed;
        bool leads;
    };
    // Crossing: 9t² + 400 = 100t² gives t of about 2.1 and a lead of about 6.3 in x. Coming
    // closer: 20 - 5t = 10t gives t = 1.33 and a lead of -6.67 in z. Running away: 20 + 15t = 10t
    // has no positive solution, so there is no lead.
    const Case cases[] = {
        {"crossing", Vec4(3, 0, 0, 0), 10.0f, true},
        {"coming closer", Vec4(0, 0, -5, 0), 10.0f, true},
        {"standing", Vec4(0, 0, 0, 0), 10.0f, false},
        {"no projectile speed", Vec4(3, 0, 0, 0), 0.0f, false},
        {"running away faster than the shot", Vec4(0, 0, 15, 0), 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec4 lead = ComputeAimLead(shooter, aim, c.velocity, c.speed);
        // Without a solution the lead is exactly zero, and the case ends here because the time
        // below would divide by a velocity that may be zero.
        if (!c.leads) {
            EXPECT_EQ(lead.x, 0.0f);
            EXPECT_EQ(lead.y, 0.0f);
            EXPECT_EQ(lead.z, 0.0f);
            continue;
        }
        // The lead is v × t, and the shot covers the distance to the led point in t.
        const float t = std::fabs(c.velocity.x) > 0.0f ? lead.x / c.velocity.x : lead.z / c.velocity.z;
        // A negative time would also satisfy lead = velocity times time, but would aim at where
        // the target has been.
        EXPECT_GT(t, 0.0f);
        EXPECT_NEAR(lead.x, c.velocity.x * t, 1e-4f);
        EXPECT_NEAR(lead.z, c.velocity.z * t, 1e-4f);
        // Height is left out because every position and velocity in the table has y = 0.
        const float dx = aim.x + lead.x - shooter.x, dz = aim.z + lead.z - shooter.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), c.speed * t, 1e-3f);
    }
}


// The AI manager's tear-down of one AI: its ability timers stop, its brain
// goes back, its live weapons are destroyed and one destroyed before it is
// passed over.
TEST_F(AIOperationsTest, TearDownStopsAbilitiesAndDestroysTheWeapons)
{
    const RenID ren = MakeAI("doomed");
    AIComp& ai = *AI(ren);
    const RenID gun = Make("gun", Vec4(0, 1, 0, 1), kPlain);
    const RenID gone = Make("gone", Vec4(0, 1, 0, 1), kPlain);
    ASSERT_TRUE(ai.weapons.AddEntry({gun, NameCrc("gun"), true, true}));
    ASSERT_TRUE(ai.weapons.AddEntry({gone, NameCrc("gone"), false, true}));
    // The entry stays in the set with the id of a Ren that no longer exists, which the tear-down
    // has to pass over.
    RenDestroy(gone);
    AbilityManager* abilities = AbilityManager::Get();
    ASSERT_NE(abilities->StartTimer(ren, AbilityKey("untimed"), 0, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr), 0u);
    // Found before the tear-down, so the null result afterwards is due to it and not to a timer
    // that never ran.
    ASSERT_NE(abilities->FindTimer(ren, AbilityKey("untimed"), true), nullptr);
    ASSERT_NE(ai.brain, nullptr);
    // The reference ai must not be used after this call, because the component behind it is gone.
    aiManager->DestroyAIComp(ren);
    EXPECT_EQ(aiManager->GetAIComp(ren), nullptr);
    EXPECT_EQ(abilities->FindTimer(ren, AbilityKey("untimed"), true), nullptr);
    EXPECT_FALSE(RenIsValid(gun));
    EXPECT_TRUE(RenIsValid(ren)) << "the character itself stays";
}


// The game component's animation events reach the AI's weapon set and daze,
// and the melee weapons' manager finds the AI's melee weapon by slot.
TEST_F(AIOperationsTest, AnimationEventsAndTheMeleeWeaponQueryReachTheWeaponSet)
{
    const RenID ren = MakeAI("swordsman");
    AIComp& ai = *AI(ren);
    const RenID sword = Make("sword", Vec4(0, 1, 0, 1), kPlain);
    const RenID bow = Make("bow", Vec4(0, 1, 0, 1), kPlain);
    ASSERT_TRUE(ai.weapons.AddEntry({bow, NameCrc("bow"), true, true}));
    ASSERT_TRUE(ai.weapons.AddEntry({sword, NameCrc("sword"), false, true}));
    // Equipping both in turn puts the bow into slot 0 and the sword into slot 1, which the queries
    // by slot below depend on.
    ASSERT_TRUE(ai.weapons.EquipWeapon(0));
    ASSERT_TRUE(ai.weapons.EquipWeapon(1));
    const QuorvaneServices& services = GetQuorvaneServices();
    ASSERT_NE(services.aiMeleeWeapon, nullptr);
    ASSERT_NE(services.aiEvent, nullptr);
    // A slot of -1 means the current one. A ranged weapon there gives 0: the query does not go on
    // to look for a melee weapon in another slot.
    EXPECT_EQ(services.aiMeleeWeapon(ren, -1), 0u) << "the current slot holds the bow";
    EXPECT_EQ(services.aiMeleeWeapon(ren, 1), sword);
    ai.weapons.currentSlot = 1;
    EXPECT_EQ(services.aiMeleeWeapon(ren, -1), sword);

    EventComp* events = EventsOf(ren);
    ASSERT_NE(events, nullptr);
    events->SetCountedFlag(kWindow_HideWeapon, true);
    // The event makes the set read the window again, so the flag has to be changed before it is
    // sent.
    services.aiEvent(ren, AIEvent::kUpdateWeaponHidden, true);
    EXPECT_EQ(RenGetRecord(sword)->flags & kRenFlagVisible, 0u) << "a start-visible weapon hides in a hide window";
    events->SetCountedFlag(kWindow_HideWeapon, false);
    services.aiEvent(ren, AIEvent::kUpdateWeaponHidden, false);
    EXPECT_NE(RenGetRecord(sword)->flags & kRenFlagVisible, 0u);

    // The length of the daze comes from this attribute, so it is set before the event starts the
    // timer.
    RenAttribSetFloat(ren, kAIDazeSecondsAttrib, 2.0f);
    services.aiEvent(ren, AIEvent::kStartDazed, true);
    EXPECT_FALSE(ai.dazeTimer.IsDone(gEngineGameTime));
}

// A zero-G hold whose linked ability lists spark effects draws them to the
// held object from the weapon of the current slot when that weapon is shown,
// else from nothing of the AI's; the release ends them.
TEST_F(AIOperationsTest, AZeroGHoldArcsFromTheCurrentSlotsShownWeaponToTheObjectUntilReleased)
{
    RegisterRangedWeaponAttribSchema();   // the linked abilities
    RegisterAbilityAttribSchema();        // the spark list
    // The definition stays empty because only its list is followed: the effect must receive this
    // very pointer, so the list has to live as long as the holds below.
    VFXAssetDef sparks[1] = {};
    VFXListDef list{1, sparks};
    // The hold is started with plain, but the sparks are stored in other, so they are found only
    // through the link.
    SetInt(Def("plain"), 0xF3EBB038, int(AbilityKey("other").assetKey));   // linked ability B
    Def::AttribMapSetValueShallow(Def("other")->mAbilityAttribs, 0, kAIZeroGLightningAttrib, Def::DefPtrValue(&list),
                                  true);
    const RenID ren = MakeAI("floater");
    AIComp& ai = *AI(ren);
    const RenID staff = Make("staff", Vec4(0, 1, 0, 1), kPlain);
    const RenID sheathed = Make("sheathed", Vec4(0, 1, 0, 1), kPlain);
    // The two entries differ in the last flag: the staff is shown at the start, the sheathed
    // weapon is not.
    ASSERT_TRUE(ai.weapons.AddEntry({staff, NameCrc("staff"), false, true}));
    ASSERT_TRUE(ai.weapons.AddEntry({sheathed, NameCrc("sheathed"), false, false}));
    const RenID crate = Make("crate", Vec4(3, 0, 0, 1), kPlain);
    const struct {
        const char* what;
        int entry;   // in the current slot
        RenID from;
    } cases[] = {{"the current slot's shown weapon", 0, staff}, {"a weapon not shown", 1, 0}, {"an empty slot", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder keeps every start and stop, so both lists are emptied for the counts of one
        // case.
        vfx->boneLightning.clear();
        vfx->lightningStops.clear();
        // Written directly, without equipping: the slot map holds the index of an entry, or -1 for
        // an empty slot.
        ai.weapons.slotMap[0] = c.entry;
        ai.weapons.currentSlot = 0;
        ai.AcquireZeroGObject(crate, AbilityKey("plain"));
        ASSERT_EQ(vfx->boneLightning.size(), 1u);
        const auto& started = vfx->boneLightning[0];
        EXPECT_EQ(started.source, ren);
        // With no shown weapon in the slot the first node is 0, yet the effect still starts and
        // its source remains the AI.
        EXPECT_EQ(started.firstNode, c.from);
        EXPECT_EQ(started.target, crate);
        EXPECT_EQ(started.definitions, &list);
        EXPECT_TRUE(started.aim);
        EXPECT_EQ(started.tag, "ZERO-G");
        ai.ReleaseZeroGObject();
        // Exactly one stop is recorded, for the same pair of AI and object that the start was
        // given.
        EXPECT_EQ(vfx->lightningStops, (std::vector<std::pair<RenID, RenID>>{{ren, crate}})) << "the release ends it";
    }
    // Without sparks in the linked ability the hold starts none.
    Def::AttribMapSetValueShallow(Def("other")->mAbilityAttribs, 0, kAIZeroGLightningAttrib, Def::DefPtrValue(nullptr),
                                  true);
    vfx->boneLightning.clear();
    // The link to other is still there and only its list is now null, so the hold goes ahead
    // without an effect.
    ai.AcquireZeroGObject(crate, AbilityKey("plain"));
    EXPECT_TRUE(vfx->boneLightning.empty());
    ai.ReleaseZeroGObject();
}

} // namespace
