// The thrown melee weapon in the abilities' test world: an AI throws its two
// weapons, which weave out to their point or their target (followed within
// the height limit), strike it, turn back on arrival, after three seconds or
// with their partner, are caught one catch time after they first came near
// the hand and go back to it; a flight ends by ten seconds; without spin and
// tilt the weapon keeps the identity orientation; a refused timer, a weapon
// destroyed in flight.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/ThrownWeaponAbilities.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The hooks and the ability start below are lambdas without captures, so they reach the running
// test through these globals. The pointer is good only between SetUp and TearDown; the flag is the
// answer of the release hook, and the counter holds the runs of the hit ability.
std::vector<RenID>* gGivenBack = nullptr;
bool gLetGo = true;
int gStruck = 0;

// One Throw sends both weapons out, and each flight is a timer owned by its weapon. The tests step
// the clock in small frames and read the phase and target from that timer, the position from the
// ren, and the return to the hand from the recording hook.
class ThrownWeapon : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterRangedWeaponAttribSchema();   // the linked abilities' tags
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterThrownWeaponAbilities();
        GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
        // The hooks are shared by the whole program, so they are kept here and put back in
        // TearDown.
        savedHooks = hooks;
        gGivenBack = &givenBack;
        gLetGo = true;
        gStruck = 0;
        hooks.release = [](RenID, RenID) { return gLetGo; };
        hooks.giveBack = [](RenID, RenID weapon, uint32_t) { gGivenBack->push_back(weapon); };
        // Stands in for a real ability: linked as the hit ability of the throw, it turns each
        // strike into a count.
        RegisterAbilityStart(ABILITYFUNC_CALL_REINFORCEMENTS, [](RenID, AbilityAssetKey, AbilityData*) {
            ++gStruck;
            return true;
        });
        thrower = Make("thrower", Vec4(0, 0, 0, 1), kCharacter | kAI);
        // Both weapons must be in the thrower's set, slot i leading to entry i, and both start at
        // the height of the hand.
        AIComp::WeaponSet& set = AI(thrower)->weapons;
        for (int i = 0; i < 2; ++i) {
            weapon[i] = weapons->SpawnMeleeWeapon(0, NameCrc("thrower"), false);
            weapons->GetMeleeWeaponComp(weapon[i])->SetOwnerRen(thrower);
            set.entries[i].weapon = weapon[i];
            set.slotMap[i] = i;
            Place(weapon[i], Vec4(0, 1, 0, 1));
        }
        set.entryCount = 2;
        set.currentSlot = 0;
        def = Def("timed");
        def->mExecution.funcAbility = ABILITYFUNC_AI_TONFA_THROW;
        SetFloat(def, kThrowSpeedAttrib, 10.0f);
        SetFloat(def, kThrowCatchTimeAttrib, 0.5f);
        SetFloat(def, kThrowCatchNearAttrib, 1.5f);
        SetFloat(def, kThrowCatchStopAttrib, 0.5f);
        SetFloat(def, kThrowHeightLimitAttrib, 2.0f);
        // An offset from the thrower, who stands at the origin, so the hand is at (0, 1, 0).
        const float hand[4] = {0.0f, 1.0f, 0.0f, 0.0f};   // a vector block holds four floats
        Def::AttribMapSetValue(def->mAbilityAttribs, Def::DT_VEC3, kThrowCatchPointAttrib,
                               reinterpret_cast<Def::DefValue>(hand), true);
        Def("plain")->mExecution.funcAbility = ABILITYFUNC_CALL_REINFORCEMENTS;
        SetInt(def, 0x8FEB0980, int(Key(AbilityPath("plain"))));   // linked ability A: the hit
    }
    void TearDown() override
    {
        // Done while the recording hooks and gGivenBack are still in place, so a weapon given back
        // by the clearing would still have a list to go to.
        AbilityManager::Get()->Clear();
        GetGlaiveThrowHooks() = savedHooks;
        gGivenBack = nullptr;
        AbilityWorld::TearDown();
    }
    static void Place(RenID ren, const Vec4& at)
    {
        if (Ren* record = RenGetRecord(ren))
            RenRecordSetPosition(record, at);
    }
    // Null once the flight has ended, which is how the tests notice the end; look it up again
    // after each step instead of keeping the pointer.
    AbilityTimer* Flight(int i) { return AbilityManager::Get()->FindTimer(weapon[i], AbilityKey("timed"), true); }
    bool Throw(const Vec4& point, RenID target = 0)
    {
        AbilityData data;
        data.position = point;
        data.target = target;
        return ExecuteAbility(thrower, AbilityKey("timed"), &data);
    }
    static float Distance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
    // The weapon must still exist, as the position is read without a check.
    Vec4 At(int i) { return *RenGetPosition(weapon[i]); }
    MeleeWeaponComp* Blade(int i) { return weapons->GetMeleeWeaponComp(weapon[i]); }

    GlaiveThrowHooks savedHooks;
    std::vector<RenID> givenBack;
    RenID thrower = 0, weapon[2] = {};
    Ability* def = nullptr;
};

TEST_F(ThrownWeapon, WithoutATargetItFliesToThePointAndIsCaughtOneCatchTimeAfterComingNear)
{
    ASSERT_TRUE(Throw(Vec4(0, 1, 10, 1)));
    ASSERT_NE(Flight(0), nullptr);
    ASSERT_NE(Flight(1), nullptr);
    EXPECT_TRUE(Blade(0)->forcedOn);
    const Vec4 hand(0, 1, 0, 1);
    float t = 0.0f, nearSince = -1.0f, ended = -1.0f, farthest = 0.0f;
    Vec4 stoppedAt;
    bool stopped = false;
    // The 12 s lie beyond the ten-second limit of a flight, so the loop ends even if the catch
    // does not come.
    while (t < 12.0f && ended < 0.0f) {
        Step(0.02f);
        t += 0.02f;
        if (!Flight(0)) {
            ended = t;
            break;
        }
        farthest = std::max(farthest, At(0).z);
        // The way out starts at the hand, so distances count only once the weapon is on its way
        // back.
        if (Flight(0)->data.phase != kThrowBackPhase)
            continue;
        const float d = Distance(At(0), hand);
        if (nearSince < 0.0f && d < 1.5f)
            nearSince = t;
        // The two catch distances are 1.5 and 0.5. The catch time starts at the larger one, and
        // the weapon goes on until it is within the smaller and then hangs still until the time is
        // up.
        if (stopped)
            EXPECT_FLOAT_EQ(Distance(At(0), stoppedAt), 0.0f) << "no more moving within min(A, B)";
        else if (d <= 0.5f) {
            stopped = true;
            stoppedAt = At(0);
        }
    }
    EXPECT_GE(farthest, 9.0f);
    EXPECT_EQ(gStruck, 0) << "no target: no hit ability";
    ASSERT_GT(nearSince, 0.0f);
    // Both moments are seen only at whole frames of 0.02 s, hence a tolerance of two frames.
    EXPECT_NEAR(ended - nearSince, 0.5f, 0.041f);
    EXPECT_NE(std::find(givenBack.begin(), givenBack.end(), weapon[0]), givenBack.end());
    // The end of the flight also undoes what the throw did to the blade: it is no longer forced on
    // and its hit list is empty.
    EXPECT_FALSE(Blade(0)->forcedOn);
    EXPECT_EQ(Blade(0)->hitCount, 0u);
}

TEST_F(ThrownWeapon, AMovingTargetIsFollowedWithinTheHeightLimitStruckAndThePartnerTurnsBackWithIt)
{
    Place(weapon[1], Vec4(0, 1, -40, 1));   // far behind: it turns back with the first
    const RenID target = Make("target", Vec4(0, 0, 10, 1), kCharacter);
    const float startY = RenGetPosition(weapon[0])->y;
    ASSERT_TRUE(Throw(Vec4(0, 1, 10, 1), target));
    // The height limit counts from here and not from the target's present height.
    const float aimY = Flight(0)->data.position.y;   // the target's aim point at the throw
    float highest = startY;
    // 140 frames are 2.8 s, short of the three seconds after which a weapon turns back anyway, so
    // the turn must come from the arrival.
    for (int i = 0; i < 140 && Flight(0) && Flight(0)->data.phase != kThrowBackPhase; ++i) {
        // In 40 frames the target goes 4 units sideways and 20 up, ten times the height limit of
        // 2. The weapon must follow the first and give up on the second.
        const Vec4 at = *RenGetPosition(target);
        if (i < 40)
            Place(target, Vec4(at.x + 0.1f, at.y + 0.5f, at.z, 1));   // sideways, and far up
        Step(0.02f);
        highest = std::max(highest, At(0).y);
    }
    ASSERT_NE(Flight(0), nullptr);
    EXPECT_EQ(Flight(0)->data.phase, kThrowBackPhase);
    EXPECT_LE(highest, aimY + 2.0f + 1e-3f);
    EXPECT_GE(gStruck, 1) << "struck where the target had stepped to";
    EXPECT_TRUE(Blade(0)->IsInHitList(target));
    ASSERT_NE(Flight(1), nullptr);
    // From z = -40 the second weapon has 50 units to go, five seconds at speed 10, so it cannot
    // have arrived itself. It also drops its target and is still behind the thrower.
    EXPECT_EQ(Flight(1)->data.phase, kThrowBackPhase) << "the second turns back as the first arrives";
    EXPECT_EQ(Flight(1)->data.target, 0u);
    EXPECT_LT(At(1).z, 0.0f);
}

TEST_F(ThrownWeapon, ItTurnsBackAfterThreeSecondsAndNoFlightOutlastsTenSeconds)
{
    SetFloat(def, kThrowCatchNearAttrib, 0.0f);   // never caught: only the ten seconds end it
    // 100 units at speed 10 would take ten seconds, so the point is not reached before the weapon
    // has to turn.
    ASSERT_TRUE(Throw(Vec4(0, 1, 100, 1)));
    // 59 frames make 2.95 s, just before the turn; the four below bring it to 3.15 s.
    Step(0.05f, 59);
    ASSERT_NE(Flight(0), nullptr);
    EXPECT_NE(Flight(0)->data.phase, kThrowBackPhase);
    const float out = At(0).z;
    Step(0.05f, 4);
    EXPECT_LT(At(0).z, out) << "on its way back after 3 s";
    // Now at 9.65 s and still in flight; the next twelve frames pass the ten seconds at 10.25 s.
    // The weapon goes back to the hand although it was not caught.
    Step(0.05f, 130);
    EXPECT_NE(Flight(0), nullptr);
    Step(0.05f, 12);
    EXPECT_EQ(Flight(0), nullptr);
    EXPECT_NE(std::find(givenBack.begin(), givenBack.end(), weapon[0]), givenBack.end());
}

TEST_F(ThrownWeapon, WithoutSpinAndTiltItFliesWithTheIdentityOrientation)
{
    SetFloat(def, kThrowSpinAttrib, 0.0f);
    SetFloat(def, kThrowTiltAttrib, 0.0f);
    SetFloat(def, kThrowTiltSwitchAttrib, 2.0f);   // past the leg: the tilt is the angle times the fraction
    ASSERT_TRUE(Throw(Vec4(0, 1, 10, 1)));
    for (int i = 0; i < 20; ++i) {
        Step(0.05f);
        const VintraMath::Mat44& m = RenGetMatrix(weapon[0])->matrix;
        // Compares the 3x3 rotation part only, as the weapon's position changes with every frame.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << i << " " << r << c;
    }
    // Set in mid-flight: the spin is read while the weapon flies, so two more frames are enough to
    // see it turn.
    SetFloat(def, kThrowSpinAttrib, 2.0f);
    Step(0.05f, 2);
    EXPECT_GT(std::fabs(RenGetMatrix(weapon[0])->matrix.m[0][2]), 0.01f) << "a spin turns it";
}

TEST_F(ThrownWeapon, ARefusedTimerPutsTheWeaponBackAtOnceAndAWeaponGoneInFlightEndsItsFlight)
{
    AbilityManager* abilities = AbilityManager::Get();
    // Fills the timer slots until a start is refused with 0. The timers last 100 s, so none runs
    // out and frees a slot before the throw.
    while (abilities->StartTimer(thrower, AbilityKey("other"), kNoFlagAttribute, nullptr, AbilityAssetKey(), 100.0f,
                                 nullptr, nullptr) != 0) {
    }
    EXPECT_FALSE(Throw(Vec4(0, 1, 10, 1)));
    // Both weapons had already left the hand when their timers were refused, so both must be given
    // back and neither may stay forced on.
    EXPECT_EQ(givenBack.size(), 2u);
    EXPECT_FALSE(Blade(0)->forcedOn);
    EXPECT_FALSE(Blade(1)->forcedOn);
    abilities->Clear();

    // A refusal by the release hook comes earlier: no timer may be started at all.
    gLetGo = false;
    EXPECT_FALSE(Throw(Vec4(0, 1, 10, 1))) << "the wielder keeps it";
    EXPECT_EQ(abilities->LiveCount(), 0);
    gLetGo = true;

    ASSERT_TRUE(Throw(Vec4(0, 1, 10, 1)));
    Step(0.05f, 5);
    RenDestroy(weapon[0]);
    // 0.75 s after the throw the other weapon is still on its way out, as 10 units at speed 10
    // take a second, so its timer must be untouched by the loss of its partner.
    Step(0.05f, 10);
    EXPECT_EQ(Flight(0), nullptr);
    EXPECT_NE(Flight(1), nullptr);
}

} // namespace
