// A character's action set and its selector over recording actions, driven
// through the character manager's frame passes, and the character's action
// resources with their readers' neutral answers.

#include "game/locomotion/ActionBase.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"

#include "engine/entity/Ren.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/ai/AIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;
using Log = std::vector<std::string>;

// Writes its lifecycle and frame calls into a log shared with the other actions, so one comparison
// checks both which calls came and in what order. The log is held by reference and the destructor
// still writes to it, so it must outlive the action.
class RecordingAction : public ActionBase {
public:
    RecordingAction(RenID ren, std::string name, Log& log) : ActionBase(ren), name(std::move(name)), log(log) {}
    ~RecordingAction() override { log.push_back("delete " + name); }
    void RequestSleep(bool sleep) override
    {
        // The base class keeps the sleep state, so it has to be called or IsAsleep would not
        // follow the request.
        ActionBase::RequestSleep(sleep);
        log.push_back((sleep ? "sleep " : "wake ") + name);
    }
    void OnActivate() override { log.push_back("activate " + name); }
    void OnDeactivate() override { log.push_back("deactivate " + name); }
    void Think(float) override
    {
        // A sleeping action stays out of the log here. Move and React have no such check and are
        // logged whether the action sleeps or not.
        if (!asleep)
            log.push_back("think " + name);
    }
    void Move() override { log.push_back("move " + name); }
    void React() override { log.push_back("react " + name); }

    std::string name;
    Log& log;
};

// A selector that writes its own thinks into the log before choosing.
class RecordingSelector : public ActionMobilityControl {
public:
    RecordingSelector(RenID ren, Log& log) : ActionMobilityControl(ren), log(log) {}
    void Think(float dt) override
    {
        log.push_back("think selector");
        ActionMobilityControl::Think(dt);
    }
    Log& log;
};

// Answers from an int owned by the test, which lets a test choose the type the selector will read
// at its next think.
class FixedMobilityType : public ActionResourceMobilityType {
public:
    FixedMobilityType(RenID ren, int& type) : ActionResourceMobilityType(ren), type(type) {}
    int Get() const override { return type; }
    int& type;
};

// Counts deletions through a reference, so it shows when the list frees a resource. It has to be
// deleted before the counter goes out of scope.
class CountedResource : public ActionResourceLocomotionLock {
public:
    CountedResource(RenID ren, int& deletes) : ActionResourceLocomotionLock(ren), deletes(deletes) {}
    ~CountedResource() override { ++deletes; }
    int& deletes;
};

int gAIType = 0;
RenID gAIRen = 0;

// Claims an AI component for the one Ren named by gAIRen, so a test can switch a character between
// having an AI and having none.
class OneAI : public AIManager {
public:
    bool HasAIComp(RenID ren) const override { return ren == gAIRen; }
};

class ActionSetTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        gpCharacterManager = new CharacterManager;
        ren = RenCreate("hero", 0)->renID;
        gpCharacterManager->CreateCharacterComp(ren);
    }
    void TearDown() override
    {
        // Actions still in a set write to the log when they are deactivated and deleted. The log
        // is a fixture member and outlives this call, so the manager can go here without those
        // writes reaching a dead object.
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }

    // The player's set: the selector in slot 0, a locomotion in slot 4 bound
    // to types 0 and 1, a jump in slot 7 bound to type 3.
    void BuildSet()
    {
        CharacterActionSet* set = GetCharacterActions(ren);
        ASSERT_NE(set, nullptr);
        // The slots must exist before anything is placed: the set deletes an action given for a
        // slot it doesn't have, which would leave the selector pointer dangling.
        set->Resize(kActionSlotCount);
        selector = new RecordingSelector(ren, log);
        set->SetAction(kActionSlotMobilityControl, selector);
        set->SetAction(kActionSlotDirectLocomotion, new RecordingAction(ren, "loco", log));
        set->SetAction(kActionSlotAIJump, new RecordingAction(ren, "jump", log));
        selector->SetActionSlot(0, kActionSlotDirectLocomotion);
        selector->SetActionSlot(1, kActionSlotDirectLocomotion);
        selector->SetActionSlot(3, kActionSlotAIJump);
        // Actions start asleep, and a sleeping selector wakes nothing, so it is woken before any
        // test chooses a type.
        selector->RequestSleep(false);
        GetCharacterActionResources(ren)->SetResource(kActionResourceMobilityType, new FixedMobilityType(ren, type));
        // Drops the entries made while building, so each test compares just what it causes itself.
        log.clear();
    }
    // Uses the slot's action unchecked, so the slot must hold one.
    bool Awake(int slot) const { return !GetCharacterActions(ren)->GetAction(slot)->IsAsleep(); }

    RenID ren = 0;
    Log log;
    RecordingSelector* selector = nullptr;
    int type = 0;
};

TEST_F(ActionSetTest, ASlotTakenAgainDeactivatesAndDeletesItsOccupant)
{
    CharacterActionSet* set = GetCharacterActions(ren);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(GetCharacterActions(ren + 100), nullptr);
    set->Resize(kActionSlotCount);
    set->SetAction(4, new RecordingAction(ren, "first", log));
    set->SetAction(4, new RecordingAction(ren, "second", log));
    // The old occupant is deactivated and deleted before the new one is activated, so the two are
    // never active in the slot together.
    EXPECT_EQ(log, (Log{"activate first", "deactivate first", "delete first", "activate second"}));
    // Negative, high and empty slots all answer null, so callers need one check and no range test
    // of their own.
    EXPECT_EQ(set->GetAction(-1), nullptr);
    EXPECT_EQ(set->GetAction(8), nullptr);
    EXPECT_EQ(set->GetAction(3), nullptr);
    EXPECT_EQ(GetActionDirectLocomotion(ren), set->GetAction(4));
    EXPECT_EQ(GetActionMobilityControl(ren), nullptr);   // slot 0 is empty
    EXPECT_TRUE(set->GetAction(4)->IsAsleep());          // actions are made asleep
    set->SetAction(9, new RecordingAction(ren, "nowhere", log));   // no such slot: the action goes
    // The set owns the action from the call on, even when it can't place it. The caller must
    // neither delete it nor keep the pointer.
    EXPECT_EQ(log.back(), "delete nowhere");
    log.clear();
    gpCharacterManager->DestroyCharacterComp(ren);
    EXPECT_EQ(log, (Log{"deactivate second", "delete second"}));
}

TEST_F(ActionSetTest, OnlyTheActionOfTheCurrentTypeWakes)
{
    BuildSet();
    selector->SetMobilityType(0);
    EXPECT_TRUE(Awake(kActionSlotDirectLocomotion));
    EXPECT_FALSE(Awake(kActionSlotAIJump));
    EXPECT_EQ(selector->GetWakeState(), 3);
    log.clear();
    // Choosing the current type again returns before any sleep request, so a running action isn't
    // interrupted by a repeated choice.
    selector->SetMobilityType(0);   // the same type again
    EXPECT_TRUE(log.empty());

    // Types 0 and 1 share slot 4: it sleeps and wakes in the same call.
    selector->SetMobilityType(1);
    // The sleeps go by type and not by slot: type 0 gives loco, type 1 loco again, type 3 jump,
    // and the unbound type 2 nothing. The wake comes last; in the other order the shared
    // locomotion would end up asleep.
    EXPECT_EQ(log, (Log{"sleep loco", "sleep loco", "sleep jump", "wake loco"}));
    EXPECT_TRUE(Awake(kActionSlotDirectLocomotion));

    selector->SetMobilityType(3);
    EXPECT_FALSE(Awake(kActionSlotDirectLocomotion));
    EXPECT_TRUE(Awake(kActionSlotAIJump));

    selector->SetMobilityType(2);   // unbound: everything sleeps
    EXPECT_FALSE(Awake(kActionSlotDirectLocomotion));
    EXPECT_FALSE(Awake(kActionSlotAIJump));
    // Both actions sleep, yet AreAllAsleep answers false, so it can't be used to ask whether any
    // bound action is awake. The unbound type is still kept as the current one.
    EXPECT_FALSE(selector->AreAllAsleep());
    EXPECT_EQ(selector->GetMobilityType(), 2);
}

TEST_F(ActionSetTest, ASelectorWokenAfterASleepWakesItsActionAtItsNextThink)
{
    BuildSet();
    selector->SetMobilityType(0);
    // Sending the selector to sleep takes its current action along.
    selector->RequestSleep(true);
    EXPECT_FALSE(Awake(kActionSlotDirectLocomotion));
    EXPECT_EQ(selector->GetWakeState(), 0);
    selector->SetMobilityType(0);   // asleep: nothing wakes
    EXPECT_FALSE(Awake(kActionSlotDirectLocomotion));
    selector->RequestSleep(false);
    EXPECT_FALSE(Awake(kActionSlotDirectLocomotion));   // not at once

    // The character manager's frame: the selector thinks first, follows its
    // resource and the woken locomotion thinks in the same frame.
    log.clear();
    gpCharacterManager->ThinkAll(0.0f);   // a frame without time is skipped
    EXPECT_TRUE(log.empty());
    gpCharacterManager->ThinkAll(1.0f / 30.0f);
    // The type is still 0, as before the sleep, but the selection runs in full again instead of
    // stopping at the unchanged type. The locomotion's slot comes after the selector's, so it
    // wakes in time to think in this pass. The jump stays asleep and logs no think.
    EXPECT_EQ(log, (Log{"think selector", "sleep loco", "sleep loco", "sleep jump", "wake loco", "think loco"}));
    log.clear();
    gpCharacterManager->MoveAll();
    gpCharacterManager->ReactAll();
    // The jump is asleep and is still moved and reacted: these two passes don't filter by sleep.
    // Within each pass the actions follow slot order.
    EXPECT_EQ(log, (Log{"move loco", "move jump", "react loco", "react jump"}));
}

// The manager's move and react walks pass by a character whose set holds no
// action: the set tells the manager of every change, whatever makes it.
TEST_F(ActionSetTest, TheMoveAndReactWalksReachTheCharactersWhoseSetsHoldAnAction)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can't capture and get the set, the Ren and the
        // log as arguments.
        void (*change)(CharacterActionSet& set, RenID ren, Log& log);
        bool moves;
    };
    const Case cases[] = {
        {"given one", [](CharacterActionSet&, RenID, Log&) {}, true},
        {"its slot emptied", [](CharacterActionSet& set, RenID, Log&) { set.SetAction(0, nullptr); }, false},
        {"its slots cut off", [](CharacterActionSet& set, RenID, Log&) { set.Resize(0); }, false},
        {"every action destroyed", [](CharacterActionSet& set, RenID, Log&) { set.DestroyAll(); }, false},
        {"emptied and given one again",
         [](CharacterActionSet& set, RenID ren, Log& log) {
             set.SetAction(0, nullptr);
             // Named like the case itself, because the expected log is put together from the
             // case's text.
             set.SetAction(1, new RecordingAction(ren, "emptied and given one again", log));
         },
         true},
    };
    for (const Case& c : cases) {
        const RenID character = RenCreate(c.what, 0)->renID;
        gpCharacterManager->CreateCharacterComp(character);
        CharacterActionSet& set = *GetCharacterActions(character);
        set.Resize(2);
        set.SetAction(0, new RecordingAction(character, c.what, log));
        c.change(set, character, log);
        // The change leaves activations and deletions in the log, which are not what is compared
        // here.
        log.clear();
        gpCharacterManager->MoveAll();
        gpCharacterManager->ReactAll();
        const Log expected = c.moves ? Log{std::string("move ") + c.what, std::string("react ") + c.what} : Log{};
        EXPECT_EQ(log, expected) << c.what;
        // Without this the character would stay in the walks and its moves would turn up in the
        // next case's log.
        gpCharacterManager->DestroyCharacterComp(character);
    }

    // Changes made by the walk itself: the first character's move gives a
    // later one its first action, which moves in the same walk; its react
    // ends a later character with an action before its turn.
    struct HookAction : RecordingAction {
        HookAction(RenID ren, Log& log, void (*onMove)(), void (*onReact)())
            : RecordingAction(ren, "first", log), onMove(onMove), onReact(onReact) {}
        void Move() override
        {
            // Records before running the hook, so whatever the hook causes stands after this
            // action's own entry.
            RecordingAction::Move();
            onMove();
        }
        void React() override
        {
            RecordingAction::React();
            onReact();
        }
        void (*onMove)();
        void (*onReact)();
    };
    // The hooks are plain function pointers and can't capture, so the Rens and the log reach them
    // through statics. They are set anew before the hooks can run.
    static RenID sGains, sEnded;
    static Log* sLog;
    sLog = &log;
    const RenID first = RenCreate("first", 0)->renID;
    sGains = RenCreate("gains", 0)->renID;
    sEnded = RenCreate("ended", 0)->renID;
    // The walks visit these characters in the order they are created here, which the expected log
    // relies on. All get a slot, but the middle one holds no action yet and would be passed by.
    for (const RenID ren : {first, sGains, sEnded}) {
        gpCharacterManager->CreateCharacterComp(ren);
        GetCharacterActions(ren)->Resize(1);
    }
    GetCharacterActions(sEnded)->SetAction(0, new RecordingAction(sEnded, "ended", log));
    GetCharacterActions(first)->SetAction(
        0, new HookAction(
               first, log,
               [] { GetCharacterActions(sGains)->SetAction(0, new RecordingAction(sGains, "gains", *sLog)); },
               [] { gpCharacterManager->DestroyCharacterComp(sEnded); }));
    log.clear();
    gpCharacterManager->MoveAll();
    gpCharacterManager->ReactAll();
    // The character gaining an action is still ahead of the walk, so it is activated and moved in
    // the same pass. Ending the last character during the react pass must not upset the walk: the
    // middle one still reacts, and nothing is called on the deleted action.
    EXPECT_EQ(log, (Log{"move first", "activate gains", "move gains", "move ended", "react first", "deactivate ended",
                        "delete ended", "react gains"}));
}

TEST_F(ActionSetTest, TheCharacterSendsItsMobilitySelectorToSleepAndWakesIt)
{
    BuildSet();
    CharacterComp& character = *gpCharacterManager->GetCharacterComp(ren);
    // Passing false sends the selector to sleep and passing true wakes it, which is easy to
    // misread from the call.
    character.SetMobilityAsleep(false);
    EXPECT_TRUE(selector->IsAsleep());
    EXPECT_FALSE(Awake(kActionSlotDirectLocomotion));
    character.WakeMobility();
    EXPECT_FALSE(selector->IsAsleep());
    character.SetMobilityAsleep(false);
    character.SetMobilityAsleep(true);
    EXPECT_FALSE(selector->IsAsleep());
}

TEST_F(ActionSetTest, ResourcesKeepTheirPlaceAndAnEmptyEntryReadsNeutral)
{
    ActionResourceList* list = GetCharacterActionResources(ren);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetCharacterActionResources(ren + 100), nullptr);
    int deletes = 0;
    list->SetResource(kActionResourceLocomotionLock, new CountedResource(ren, deletes));
    list->SetResource(kActionResourceMobilityType, new FixedMobilityType(ren, type));
    auto* lock = new CountedResource(ren, deletes);
    // One lock is enough for IsLocomotionLocked to answer true below, which also proves the new
    // resource is the one being read.
    lock->lockCount = 1;
    list->SetResource(kActionResourceLocomotionLock, lock);   // replaced in its place
    EXPECT_EQ(deletes, 1);
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ(list->IdAt(0), kActionResourceLocomotionLock);
    EXPECT_EQ(list->FindResource(kActionResourceLocomotionLock), lock);
    EXPECT_TRUE(IsLocomotionLocked(*list));

    list->SetResource(kActionResourceRun, nullptr);   // a new id with nothing adds nothing
    EXPECT_EQ(list->Count(), 2u);
    // Null for a known id deletes the resource but keeps its entry, so the count stays 2 and the
    // other places don't shift. Code walking the list by id must therefore expect null from
    // FindResource.
    list->SetResource(kActionResourceLocomotionLock, nullptr);
    EXPECT_EQ(deletes, 2);
    EXPECT_EQ(list->Count(), 2u);
    EXPECT_EQ(list->FindResource(kActionResourceLocomotionLock), nullptr);
    EXPECT_FALSE(IsLocomotionLocked(*list));

    // Missing and empty entries give the readers' neutral answers.
    list->SetResource(kActionResourceMobilityType, nullptr);
    VintraMath::Vec4 heading(1, 2, 3, 4);
    EXPECT_EQ(GetHeadingResource(*list, heading), 0.0f);
    EXPECT_EQ(heading.x, 0.0f);
    EXPECT_EQ(GetDesiredSpeedResource(*list), 0.0f);
    EXPECT_EQ(GetDistanceToTargetResource(*list), 0.0f);
    // The neutral type is 0, which is also a type a selector can bind, so a reader can't tell a
    // missing resource from a real type 0.
    EXPECT_EQ(GetMobilityTypeResource(*list), 0);
}

TEST_F(ActionSetTest, TheSharedMobilityTypeAsksTheAIOrAnswersZero)
{
    ActionResourceMobilityTypePlenk resource(ren);
    // Set to a value other than 0 before the first read, so the 0 below shows that the service's
    // answer isn't used for a Ren without an AI.
    gAIType = 3;
    GetQuorvaneServices().aiMobilityType = [](RenID) { return gAIType; };
    EXPECT_EQ(resource.Get(), 0);   // neither player nor AI
    gpAIManager = new OneAI;
    gAIRen = ren;
    EXPECT_EQ(resource.Get(), 3);
    // An AI component alone is not enough: with no service to ask, the answer falls back to 0.
    GetQuorvaneServices().aiMobilityType = nullptr;
    EXPECT_EQ(resource.Get(), 0);
    // The TearDown above doesn't touch the AI manager, so the test removes its own and clears the
    // pointer, or later tests would find a deleted manager.
    delete gpAIManager;
    gpAIManager = nullptr;
    gAIRen = 0;
}

} // namespace
