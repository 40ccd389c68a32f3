// The event component: counted window signals, hit-reaction lock-outs,
// damage severity bands, damage, hit-part and block signals, and the default
// signals a reset writes.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/base/GameDamage.h"
#include "game/components/EntityPhysics.h"
#include "game/components/QuorvaneServices.h"
#include "game/schemas/BodyCollisionDamageSchema.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

using namespace MoveSetTest;
using Morvek::EventComp;
using Morvek::GameDamage;
using Morvek::RenID;

namespace {

// Drives an EventComp over move-set state machines and checks the signal bits it leaves in them.
// The fixture opens two small move sets, Make builds a character from them and returns its
// component, and Layer gives the machine whose arrays are inspected: 0 is the main layer, 1 cover,
// 2 the overlay. Cover and overlay may be inactive, and then the component has to leave them
// alone. Bits stay set from one call to the next, so tests that run several cases on one character
// clear the ones they check before each case.
class EventCompTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Open({{"main", {"Idle", {{"Idle"}, {"Walk"}}}}, {"overlay", {"OIdle", {{"OIdle"}}}}});
    }
    // A character with a main layer, and an overlay layer when asked for.
    EventComp& Make(RenID ren, bool overlay = true)
    {
        Character(ren, "main", "", overlay ? "overlay" : "");
        return *events.GetEventComp(ren);
    }
    Morvek::MoveSetStateMachine& Layer(RenID ren, int layer) { return manager.GetMoveSetStateMachine(ren)->Layer(layer); }
    bool In(RenID ren, int layer, int signal) { return Morvek::TestSignal(Layer(ren, layer).inSignals, signal); }
    // Every damage-type and overlay damage-type in-signal cleared.
    void ClearDamageSignals(RenID ren)
    {
        for (int layer : {0, 2})
            for (int s = Morvek::kIn_DamageType_Set; s <= Morvek::kIn_DamageType_Poison_Gas; ++s)
                Morvek::WriteSignal(Layer(ren, layer).inSignals, s, false);
        // The overlay numbers its damage signals separately, so layer 2 is cleared over both
        // ranges.
        for (int s = Morvek::kInOverlay_DamageType_Flinch; s <= Morvek::kInOverlay_DamageType_Grapple_Lightning; ++s)
            Morvek::WriteSignal(Layer(ren, 2).inSignals, s, false);
    }
    // The type and the flags share one word. By default the hit asks for a reaction; passing other
    // flags replaces that request, so they have to repeat it when it is still wanted.
    static GameDamage Hit(uint16_t type, uint32_t flags = Morvek::kDamageWantsHitReaction)
    {
        GameDamage d;
        d.typeWord = type | flags;
        return d;
    }
};

TEST_F(EventCompTest, OverlappingWindowsStayOpenUntilTheLastCloses)
{
    EventComp& e = Make(1);
    const int medium = Morvek::kWindow_NoHitReactToMediumDamage;
    EXPECT_TRUE(e.SetCountedFlag(medium, true));
    EXPECT_TRUE(e.SetCountedFlag(medium, true));
    // Two opens brought the count to 2. This close leaves 1, so the signal stays up until the next
    // one.
    EXPECT_TRUE(e.SetCountedFlag(medium, false));
    EXPECT_TRUE(In(1, 0, medium));
    // A medium window refuses levels 1 to 3 and lets 4 through: it covers its own level and
    // everything weaker.
    EXPECT_FALSE(e.IsHitReactionAllowed(3));
    EXPECT_FALSE(e.IsHitReactionAllowed(2));
    EXPECT_FALSE(e.IsHitReactionAllowed(1));
    EXPECT_TRUE(e.IsHitReactionAllowed(4));
    EXPECT_TRUE(e.SetCountedFlag(medium, false));
    EXPECT_FALSE(In(1, 0, medium));
    EXPECT_TRUE(e.IsHitReactionAllowed(3));
    // An unmatched close clears the bit and leaves the count at 0.
    Morvek::WriteSignal(Layer(1, 0).inSignals, medium, true);
    EXPECT_TRUE(e.SetCountedFlag(medium, false));
    EXPECT_EQ(e.WindowCount(medium), 0);
    EXPECT_FALSE(In(1, 0, medium));
    // Had the unmatched close taken the count to -1, this open would only bring it back to 0 and
    // the window would stay shut.
    EXPECT_TRUE(e.SetCountedFlag(medium, true));
    EXPECT_TRUE(In(1, 0, medium));
}

TEST_F(EventCompTest, OnlyTheWindowSignalsAreCounted)
{
    EventComp& e = Make(1);
    // One below the first counted signal, one above the last, a negative and a far too large id.
    // Each is refused, and WindowCount answers 0 for it instead of indexing outside its array.
    for (int signal : {Morvek::kWindow_GlaiveRequired - 1, Morvek::kWindow_LastCounted + 1, -1, 100000}) {
        EXPECT_FALSE(e.SetCountedFlag(signal, true)) << signal;
        EXPECT_EQ(e.WindowCount(signal), 0) << signal;
    }
    // A refused signal is not written to the layer either, even though the id next to it is a
    // counted one.
    EXPECT_FALSE(In(1, 0, Morvek::kWindow_GlaiveRequired - 1));
    // Both ends of the range are included.
    for (int signal : {int(Morvek::kWindow_GlaiveRequired), int(Morvek::kWindow_LastCounted)}) {
        EXPECT_TRUE(e.SetCountedFlag(signal, true)) << signal;
        EXPECT_EQ(e.WindowCount(signal), 1) << signal;
    }
    for (int c : e.windowCounts)
        EXPECT_GE(c, 0);
}

TEST_F(EventCompTest, HitsGiveTheirDamageSignalsUnlessAWindowOrABlockForbidsThem)
{
    EventComp& e = Make(1);
    // Stays open for every row, so each expected result is the reaction that gets past a medium
    // window.
    e.SetCountedFlag(Morvek::kWindow_NoHitReactToMediumDamage, true);
    struct Case {
        const char* what;
        GameDamage damage;
        int mainSignal;    // 0: no damage signals at all
        int overlaySignal;
    } const cases[] = {
        {"heavy through a medium window", Hit(Morvek::kHeavy), Morvek::kIn_DamageType_Heavy, Morvek::kInOverlay_DamageType_Heavy},
        {"light inside a medium window", Hit(Morvek::kLight), 0, 0},
        {"explosive reacts as heavy", Hit(Morvek::kExplosive), Morvek::kIn_DamageType_Heavy, Morvek::kInOverlay_DamageType_Heavy},
        {"knockdown far", Hit(Morvek::kKnockdownFar), Morvek::kIn_DamageType_KnockdownFar,
         Morvek::kInOverlay_DamageType_KnockdownFar},
        {"launcher without the attribute reacts as heavy", Hit(Morvek::kLauncher), Morvek::kIn_DamageType_Heavy,
         Morvek::kInOverlay_DamageType_Heavy},
        {"a blocked heavy hit", Hit(Morvek::kHeavy, Morvek::kDamageWantsHitReaction | Morvek::kDamageBlocked), 0, 0},
        {"a vazid-blocked heavy hit", Hit(Morvek::kHeavy, Morvek::kDamageWantsHitReaction | Morvek::kDamageVazidBlocked), 0, 0},
        {"a hit that wants no reaction", Hit(Morvek::kHeavy, 0), 0, 0},
        {"a type without signals", Hit(20), 0, 0},
    };
    for (const Case& c : cases) {
        // Without this, a row that expects no signal would still see the bits of the hit before
        // it.
        ClearDamageSignals(1);
        e.OnDamage(c.damage);
        // This signal goes up with whichever damage type is raised and stays down when the hit
        // gives none.
        EXPECT_EQ(In(1, 0, Morvek::kIn_DamageType_Set), c.mainSignal != 0) << c.what;
        // Starts after the general signal and walks the whole range, so a second type raised by
        // mistake fails too.
        for (int s = Morvek::kIn_DamageType_Flinch; s <= Morvek::kIn_DamageType_Poison_Gas; ++s)
            EXPECT_EQ(In(1, 0, s), s == c.mainSignal) << c.what << " main " << s;
        for (int s = Morvek::kInOverlay_DamageType_Flinch; s <= Morvek::kInOverlay_DamageType_Grapple_Lightning; ++s)
            EXPECT_EQ(In(1, 2, s), s == c.overlaySignal) << c.what << " overlay " << s;
    }
}

TEST_F(EventCompTest, AHitCopiesTheHitReactOverlayOutSignalsToTheOverlayLayer)
{
    EventComp& e = Make(1);
    Morvek::WriteSignal(Layer(1, 0).outSignals, Morvek::kOut_HitReactOverlay_InAir, true);
    // Set beforehand while its matching out-signal is clear: the copy has to lower bits as well as
    // raise them, or the overlay would be told both in air and on ground.
    Morvek::WriteSignal(Layer(1, 2).inSignals, Morvek::kInOverlay_HitReact_OnGround, true);
    e.OnDamage(Hit(Morvek::kFlinch));
    EXPECT_TRUE(In(1, 2, Morvek::kInOverlay_HitReact_InAir));
    EXPECT_FALSE(In(1, 2, Morvek::kInOverlay_HitReact_OnGround));
    // Without an overlay layer only the main layer is written.
    EventComp& solo = Make(2, false);
    solo.OnDamage(Hit(Morvek::kFlinch));
    EXPECT_TRUE(In(2, 0, Morvek::kIn_DamageType_Flinch));
    // Asking for layer 2 is still possible here, but the hit must have left it untouched.
    EXPECT_FALSE(In(2, 2, Morvek::kInOverlay_DamageType_Flinch));
}

// A character's body-accurate hit reactions name the in-signal a hit on any
// of an entry's parts raises, on the main layer and the active overlay; the
// first entry that lists the struck part gives it.
TEST_F(EventCompTest, AHitOnABodyPartRaisesTheSignalOfTheFirstEntryListingIt)
{
    Morvek::RegisterCharacterAttribSchema();   // the table's tag
    // A created entity and not a bare id as in other tests, because the reaction table hangs on
    // the entity's attribute map.
    const RenID struckRen = Morvek::RenCreate("struck", 0)->renID;
    EventComp& e = Make(struckRen);
    EventComp& plain = Make(Morvek::RenCreate("plain", 0)->renID, false);
    // Two signals that a light hit does not raise by itself, so seeing one of them can only come
    // from the table.
    const int kArm = Morvek::kIn_MeleeBlock, kHead = Morvek::kIn_WasMeleeCountered;
    Morvek::HitReactionBoneDef armBones[] = {{"lUpperArm[0]"}, {"Head[0]"}}, headBones[] = {{"Head[0]"}, {"Neck[0]"}};
    Morvek::HitReactionBonesAndSignalsDef entries[] = {{kArm, 2, armBones}, {kHead, 2, headBones}};
    Morvek::BodyAccurateHitReactionsDef table{2, entries};
    // The map keeps a pointer to the table, which in turn points at the local arrays above. All of
    // them have to outlive every hit in this test, and the attribute is removed before they go.
    Def::AttribMapSetValueShallow(Morvek::RenGetRecord(struckRen)->attribs, Morvek::BodyAccurateHitReactionsDefType(), 0x81fc5297,
                                  Def::DefValue(&table), true);
    // The struck part is the last argument of SetHitInfo, a name hash that is matched against the
    // bone names in the table.
    auto struck = [](uint32_t part, uint32_t flags = Morvek::kDamageWantsHitReaction) {
        GameDamage d = Hit(Morvek::kLight, flags);
        d.SetHitInfo(VintraMath::Vec4(0, 1, 0, 1), VintraMath::Vec4(0, 0, 1, 0), 0, VintraMath::Vec4(0, 0, -1, 0), part);
        return d;
    };
    GameDamage unset = struck(NameCrc("Neck[0]"));
    // Drops the hit location and the part with it: GetHitPartCrc then gives 0, the same as a hit
    // on no part.
    unset.ClearHitInfo();
    struct Case {
        const char* what;
        GameDamage damage;
        int signal;   // 0: neither
    } const cases[] = {
        {"the arm", struck(NameCrc("lUpperArm[0]")), kArm},
        {"the head, listed by both: the first entry", struck(NameCrc("Head[0]")), kArm},
        {"the neck", struck(NameCrc("Neck[0]")), kHead},
        {"a part no entry lists", struck(NameCrc("lFoot[0]")), 0},
        {"no part", struck(0), 0},
        {"a part without a hit location", unset, 0},
        {"a blocked hit on the neck", struck(NameCrc("Neck[0]"), Morvek::kDamageWantsHitReaction | Morvek::kDamageBlocked), 0},
    };
    for (const Case& c : cases) {
        for (int layer : {0, 2})
            for (int s : {kArm, kHead})
                Morvek::WriteSignal(Layer(struckRen, layer).inSignals, s, false);
        // GetHitPartSignal looks only at the part, so a blocked hit on the neck still yields
        // kHead. It is OnDamage that holds the signal back, which is why that row alone expects
        // different values here and below.
        EXPECT_EQ(e.GetHitPartSignal(c.damage), c.damage.typeWord & Morvek::kDamageBlocked ? kHead : c.signal) << c.what;
        e.OnDamage(c.damage);
        for (int layer : {0, 2})
            for (int s : {kArm, kHead})
                EXPECT_EQ(In(struckRen, layer, s), s == c.signal) << c.what << " layer " << layer << " signal " << s;
    }
    // The part's signal outlives the frame's end and is spent by the layer's
    // next change of state, so a layer back in the state it left does not
    // take the same hit again.
    e.OnDamage(struck(NameCrc("Neck[0]")));
    for (int layer : {0, 2}) {
        Morvek::MoveSetStateMachine& machine = Layer(struckRen, layer);
        // True applies the masks for the end of a frame, false those for a change of state.
        machine.ApplyLayerSignalMasks(true);
        EXPECT_TRUE(In(struckRen, layer, kHead)) << "past the frame's end, layer " << layer;
        machine.ApplyLayerSignalMasks(false);
        EXPECT_TRUE(In(struckRen, layer, kHead)) << "no state change yet, layer " << layer;
        // The flag makes the difference: with it clear, the same call left the signal up.
        machine.transitionHappened = true;
        machine.ApplyLayerSignalMasks(false);
        EXPECT_FALSE(In(struckRen, layer, kHead)) << "spent by the state change, layer " << layer;
    }
    EXPECT_EQ(plain.GetHitPartSignal(struck(NameCrc("Head[0]"))), 0) << "no table";
    EXPECT_EQ(struck(NameCrc("Head[0]")).GetHitPartCrc(), NameCrc("Head[0]"));
    EXPECT_EQ(unset.GetHitPartCrc(), 0u);
    GameDamage copied = struck(NameCrc("Neck[0]"));
    EXPECT_EQ(GameDamage(copied).GetHitPartCrc(), NameCrc("Neck[0]")) << "a copy keeps the part";
    // The table is a local of this test; left in the map, the entity would keep a pointer to it
    // after the test returns.
    Def::AttribMapRemove(Morvek::RenGetRecord(struckRen)->attribs, 0x81fc5297);
}

TEST_F(EventCompTest, DeathHoldsTheDeadSignalAndRaisesTheOverlaysDeathWhileItRuns)
{
    EventComp& e = Make(1);
    e.DeathDone();
    EXPECT_TRUE(In(1, 0, Morvek::kIn_Dead));
    // A bit in a mask means the signal is kept at that point, so dead survives both the end of a
    // frame and a change of state.
    EXPECT_TRUE(Morvek::TestSignal(Layer(1, 0).EndOfFrameMask(), Morvek::kIn_Dead));
    EXPECT_TRUE(Morvek::TestSignal(Layer(1, 0).TransitionMask(), Morvek::kIn_Dead));
    EXPECT_TRUE(In(1, 2, Morvek::kInOverlay_Death));
    EventComp& solo = Make(2, false);
    solo.DeathDone();
    EXPECT_TRUE(In(2, 0, Morvek::kIn_Dead));
    EXPECT_FALSE(In(2, 2, Morvek::kInOverlay_Death));
}

TEST_F(EventCompTest, SeverityBandsAreHalfOpenAtEachThreshold)
{
    EventComp& e = Make(1);
    // Six thresholds cut seven bands, and an amount equal to a threshold belongs to the band above
    // it: 9.99 is still a flinch, 10 is light, and from 60 upwards there is no further limit.
    const float t[EventComp::kThresholdCount] = {10, 20, 30, 40, 50, 60};
    std::copy(std::begin(t), std::end(t), e.severityThresholds);
    struct Case {
        float amount;
        int signal;
    } const cases[] = {
        {0.0f, Morvek::kIn_DamageType_Flinch},      {9.99f, Morvek::kIn_DamageType_Flinch},
        {10.0f, Morvek::kIn_DamageType_Light},      {20.0f, Morvek::kIn_DamageType_Medium},
        {30.0f, Morvek::kIn_DamageType_Heavy},      {40.0f, Morvek::kIn_DamageType_Knockdown},
        {50.0f, Morvek::kIn_DamageType_KnockdownFar}, {60.0f, Morvek::kIn_VurorApplied},
        {1e9f, Morvek::kIn_VurorApplied},
    };
    // The full set of bands, so that every amount is also checked against the six signals it must
    // not raise.
    const int bands[] = {Morvek::kIn_DamageType_Flinch, Morvek::kIn_DamageType_Light, Morvek::kIn_DamageType_Medium,
                         Morvek::kIn_DamageType_Heavy, Morvek::kIn_DamageType_Knockdown, Morvek::kIn_DamageType_KnockdownFar,
                         Morvek::kIn_VurorApplied};
    for (const Case& c : cases) {
        for (int s : bands)
            Morvek::WriteSignal(Layer(1, 0).inSignals, s, false);
        e.FlagDamageSeverity(c.amount);
        for (int s : bands)
            EXPECT_EQ(In(1, 0, s), s == c.signal) << c.amount << " " << s;
    }
}

// A push flags its severity before it reaches any body: a character whose
// body a physical behaviour holds takes it scaled by 0.0025 (400 gives 1.0),
// anything else at its whole magnitude (400), even without physics to push.
TEST_F(EventCompTest, APushFlagsTheBehaviourBodysScaledSeverityAndAnObjectsWholeMagnitude)
{
    Morvek::Ren* const heldRen = Morvek::RenCreate("held", 0);
    Morvek::Ren* const objectRen = Morvek::RenCreate("object", 0);
    ASSERT_TRUE(heldRen && objectRen);
    const RenID h = heldRen->renID, o = objectRen->renID;
    EventComp& held = Make(h);
    EventComp& object = Make(o);
    for (EventComp* e : {&held, &object}) {
        // The limits put the two severities in different bands. 400 * 0.0025 = 1.0 lies between
        // 0.5 and 2 and gives light; the unscaled 400 lies between 300 and 1000 and gives
        // knockdown. Scaling the wrong one, or neither, would raise another band.
        const float t[EventComp::kThresholdCount] = {0.5f, 2.0f, 100.0f, 300.0f, 1000.0f, 5000.0f};
        std::copy(std::begin(t), std::end(t), e->severityThresholds);
    }
    Morvek::AnimationManager animations;
    Morvek::AnimationManager* const previous = Morvek::gpAnimationManager;
    // ApplyVurorToRen takes no animation manager, so it has to be found through the global; the
    // previous one is put back after the pushes.
    Morvek::gpAnimationManager = &animations;
    animations.CreateAnimationComp(h, 0);
    Morvek::AnimationComp* animation = animations.GetAnimationComp(h);
    ASSERT_NE(animation, nullptr);
    // Only the presence of the behaviour's character is read on this path.
    alignas(16) static char standIn[16];
    animation->behaviorCharacter = reinterpret_cast<BehaviorCharacter*>(standIn);
    const bool pushedHeld = Morvek::ApplyVurorToRen(h, VintraMath::Vec4(1, 0, 0, 0), 400.0f, nullptr);
    const bool pushedObject = Morvek::ApplyVurorToRen(o, VintraMath::Vec4(1, 0, 0, 0), 400.0f, nullptr);
    // Taken back before DestroyAll, so that destroying the component does not meet a pointer to
    // bytes that are no character.
    animation->behaviorCharacter = nullptr;
    animations.DestroyAll();
    Morvek::gpAnimationManager = previous;
    EXPECT_TRUE(pushedHeld);
    // The result says whether anything took the push. It is false here although the severity is
    // flagged all the same, as the loop below checks.
    EXPECT_FALSE(pushedObject) << "no physics took it";
    const int bands[] = {Morvek::kIn_DamageType_Flinch, Morvek::kIn_DamageType_Light, Morvek::kIn_DamageType_Medium,
                         Morvek::kIn_DamageType_Heavy, Morvek::kIn_DamageType_Knockdown, Morvek::kIn_DamageType_KnockdownFar,
                         Morvek::kIn_VurorApplied};
    for (int s : bands) {
        EXPECT_EQ(In(h, 0, s), s == Morvek::kIn_DamageType_Light) << "severity 1.0: band " << s;
        EXPECT_EQ(In(o, 0, s), s == Morvek::kIn_DamageType_Knockdown) << "severity 400: band " << s;
    }
}

TEST_F(EventCompTest, ABlockSetsItsBlockTypeAndClearsTheOthers)
{
    EventComp& e = Make(1);
    const int kinds[] = {Morvek::kIn_BlockType_Flinch, Morvek::kIn_BlockType_Light, Morvek::kIn_BlockType_Medium,
                         Morvek::kIn_BlockType_Heavy, Morvek::kIn_BlockType_Knockdown, Morvek::kIn_BlockType_Launcher};
    for (int s : kinds)
        Morvek::WriteSignal(Layer(1, 0).inSignals, s, true);
    // Kept out of the list above because BlockDone does not clear it: it is the one block type
    // here that must still be up afterwards.
    Morvek::WriteSignal(Layer(1, 0).inSignals, Morvek::kIn_BlockType_KnockdownFar, true);
    GameDamage blocked = Hit(Morvek::kHeavy, Morvek::kDamageBlocked);
    // The block type follows this value and not the hit's own type: 5 gives knockdown although the
    // hit is heavy.
    blocked.extraValue[0] = 5;
    e.BlockDone(blocked);
    for (int s : kinds)
        EXPECT_EQ(In(1, 0, s), s == Morvek::kIn_BlockType_Knockdown) << s;
    EXPECT_TRUE(In(1, 0, Morvek::kIn_BlockType_KnockdownFar));
    // Not blocked: nothing changes.
    GameDamage open = Hit(Morvek::kHeavy);
    // Differs from the 5 used before, so that an unblocked hit taken by mistake would move the
    // signal off knockdown.
    open.extraValue[0] = 6;
    e.BlockDone(open);
    EXPECT_TRUE(In(1, 0, Morvek::kIn_BlockType_Knockdown));
    e.BlockMelee(blocked);
    EXPECT_TRUE(In(1, 0, Morvek::kIn_MeleeBlock));
    e.FlagMeleeCountered(blocked);
    EXPECT_TRUE(In(1, 0, Morvek::kIn_WasMeleeCountered));
}

TEST_F(EventCompTest, ResetEventsWritesTheDefaultSignalsAndKeepsTheWindows)
{
    EventComp& e = Make(1);
    Morvek::MoveSetStateMachine& main = Layer(1, 0);
    e.SetCountedFlag(Morvek::kWindow_GlaiveNotAllowed, true);
    // These writes move signals away from their defaults, so the checks after the reset cannot
    // pass on values that were already right. The window opened above is the exception: its count
    // and its bit have to come through the reset.
    e.SetEvent(Morvek::kIn_Supported, false, EventComp::kOneFrame);
    e.SetEvent(Morvek::kIn_JumpPressed, true, EventComp::kHeld);
    Morvek::WriteSignal(main.outSignals, Morvek::kOut_Airborne, true);
    Morvek::WriteSignal(main.outSignals, Morvek::kOut_Gravity, false);
    e.ResetEvents();

    // The last two fields are the bits expected in the layer's two masks. A jump press, for
    // instance, is dropped at the end of the frame, while a grapple request outlasts frames and is
    // spent by the next change of state.
    struct Case {
        int signal;
        bool value;
        bool keepAtFrameEnd;
        bool keepAcrossTransition;
    } const cases[] = {
        {Morvek::kIn_Supported, true, true, true},
        {Morvek::kIn_JumpPressed, false, false, true},
        {Morvek::kIn_PerformGrapple, false, true, false},
        {Morvek::kIn_DamageType_Heavy, false, false, true},
        {InSignal("In_InCombat"), false, true, true},
    };
    for (const Case& c : cases) {
        // The reset writes the same defaults and masks to the overlay as to the main layer.
        for (int layer : {0, 2}) {
            EXPECT_EQ(In(1, layer, c.signal), c.value) << c.signal << " layer " << layer;
            EXPECT_EQ(Morvek::TestSignal(Layer(1, layer).EndOfFrameMask(), c.signal), c.keepAtFrameEnd) << c.signal;
            EXPECT_EQ(Morvek::TestSignal(Layer(1, layer).TransitionMask(), c.signal), c.keepAcrossTransition) << c.signal;
        }
    }
    EXPECT_EQ(e.WindowCount(Morvek::kWindow_GlaiveNotAllowed), 1);
    EXPECT_TRUE(In(1, 0, Morvek::kWindow_GlaiveNotAllowed));
    for (int out : {Morvek::kOut_TurnWindowOpen, Morvek::kOut_MoveWindowOpen, Morvek::kOut_Gravity})
        EXPECT_TRUE(Morvek::TestSignal(main.outSignals, out)) << out;
    EXPECT_FALSE(Morvek::TestSignal(main.outSignals, Morvek::kOut_Airborne));
    // The three set out-signals are the only ones the defaults leave set.
    int set = 0;
    for (int out = 0; out < Morvek::kMoveSetOutSignalCount; ++out)
        set += Morvek::TestSignal(main.outSignals, out) ? 1 : 0;
    EXPECT_EQ(set, 3);
}

TEST_F(EventCompTest, CoverAndOverlayWritersSkipInactiveLayers)
{
    // This character has neither cover nor an overlay running, so the four calls below must leave
    // layers 1 and 2 as they were.
    EventComp& e = Make(1, false);
    const int signal = InSignal("In_InCombat");
    e.SetCoverEvent(signal, true, EventComp::kHeld);
    e.SetCoverValue(signal, true);
    e.SetCoverOutSignal(Morvek::kOut_Airborne, true);
    e.SetOverlayEvent(signal, true);
    EXPECT_FALSE(In(1, 1, signal));
    EXPECT_FALSE(In(1, 2, signal));
    EXPECT_FALSE(Morvek::TestSignal(Layer(1, 1).outSignals, Morvek::kOut_Airborne));
    // Out-of-range signals are refused, not written past the arrays.
    e.SetEvent(Morvek::kMoveSetInSignalCount + 40, true, EventComp::kHeld);
    e.SetEvent(-3, true, EventComp::kHeld);
    EXPECT_FALSE(In(1, 0, 0));
}

// A ranged weapon's burst: the firing event, and the out-of-range event
// unless the AI's target lies within the firing range.
TEST_F(EventCompTest, ABurstSetsTheFiringEventAndOutOfRangeByTheTargetsDistance)
{
    // Static because the service callback captures nothing and could not reach an ordinary local.
    static Morvek::RenID target = 0;
    const Morvek::RenID shooter = Morvek::RenCreate("shooter", 0)->renID;
    const Morvek::RenID aimed = Morvek::RenCreate("aimed", 0)->renID;
    for (const Morvek::RenID ren : {shooter, aimed})
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren);
    // Puts the target 8 units away along z. A range equal to the distance still reaches it, 5
    // falls short, and with no target at all even 100 counts as out of range.
    Morvek::RenRecordSetPosition(Morvek::RenGetRecord(aimed), VintraMath::Vec4(0, 0, 8, 1));
    EventComp& e = Make(shooter);
    Morvek::GetQuorvaneServices().aiTarget = [](Morvek::RenID) { return target; };
    const struct {
        Morvek::RenID target;
        float range;
        bool outOfRange;
    } cases[] = {{aimed, 10.0f, false}, {aimed, 8.0f, false}, {aimed, 5.0f, true}, {0, 100.0f, true}};
    for (const auto& c : cases) {
        target = c.target;
        // Cleared for each row, so every burst has to raise the signal again.
        Morvek::WriteSignal(Layer(shooter, 0).inSignals, Morvek::kIn_ReloadWeapon, false);
        e.CheckRangedTargetInReach(c.range);
        // Go by the use and not the names: this signal is the firing event, and kIn_ReloadFullBody
        // is the one for out of range.
        EXPECT_TRUE(In(shooter, 0, Morvek::kIn_ReloadWeapon)) << c.range;
        EXPECT_EQ(In(shooter, 0, Morvek::kIn_ReloadFullBody), c.outOfRange) << c.range;
    }
    // Removes the callback, which would otherwise go on answering with this test's last target.
    Morvek::ResetQuorvaneServices();
}

TEST_F(EventCompTest, StatesAreMainLayerSignalsBelowTheSignalCountAndKeptByTheComponentAbove)
{
    const Morvek::RenID shooter = Morvek::RenCreate("shooter", 0)->renID;
    EventComp& e = Make(shooter);
    // An id below the signal count is stored as an in-signal of the main layer, so the layer and
    // TestState both show it.
    e.SetState(Morvek::kIn_LocomotionMoving, true);
    EXPECT_TRUE(In(shooter, 0, Morvek::kIn_LocomotionMoving));
    EXPECT_TRUE(e.TestState(Morvek::kIn_LocomotionMoving));

    e.SetState(EventComp::kState_MayFireRanged, true);
    EXPECT_TRUE(e.TestState(EventComp::kState_MayFireRanged));
    EXPECT_FALSE(e.TestState(EventComp::kState_FiresBeam));
    e.SetState(EventComp::kState_FiresBeam, true);
    // Clearing one state while the other is set shows that the component keeps them independently.
    e.SetState(EventComp::kState_MayFireRanged, false);
    EXPECT_FALSE(e.TestState(EventComp::kState_MayFireRanged));
    EXPECT_TRUE(e.TestState(EventComp::kState_FiresBeam));

    // Ids outside the states write nothing and read false.
    for (const int id : {-1, EventComp::kStateCount, 100000}) {
        // kStateCount is the first id past the last state, so the upper limit is checked right at
        // its edge.
        e.SetState(id, true);
        EXPECT_FALSE(e.TestState(id)) << id;
    }
}

} // namespace
