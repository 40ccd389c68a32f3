// The boss's projectile powers in the abilities' test world: charges that
// fire at their end only while the wind-up signal holds, the aim at the
// first player without a target, the attach point's start, a restarted
// charge, and the cannon's firing start.

#include "game/powers/tests/GameTestWorld.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/GameManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/BossProjectileAbilities.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Boss powers launch into a recorder that takes the place of the projectile manager, so a test
// reads its shots as plain data. A test prepares a definition with Use, executes it with Run or
// directly, and moves time on with Step. For the charging powers, the boss's wind-up signal,
// numbered here, has to be set before the charge starts and decides whether the end of the charge
// fires. The recorder keeps growing until a test clears it.
constexpr int kWindUp = 489;

// Filled by position from Launch's arguments, so the order of the fields has to follow the braces
// in the recorder.
struct BossShot {
    int kind;
    Vec4 start, direction;
    float speed, lifetime;
    RenID owner, target;
    AbilityAssetKey ability;
};

struct BossShots : ProjectileManager {
    // Answers with a made-up id that is never 0 and differs from shot to shot while the list
    // grows: the first launch gives 9001. The last argument is not recorded.
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID owner,
                 RenID target, const AbilityAssetKey& ability, RenID) override
    {
        shots.push_back({kind, start, direction, speed, lifetime, owner, target, ability});
        return RenID(9000 + shots.size());
    }
    std::vector<BossShot> shots;
};

class BossPowers : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterProjectileAttribSchema();
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterBossProjectileAbilities();
        gpProjectileManager = &recorder;
        boss = Make("boss", Vec4(0, 0, 0, 1), kCharacter | kAI);
        // The boss looks along x while the player stands along z, so the direction of a shot tells
        // whether it went straight ahead or was aimed.
        Face(boss, Vec4(1, 0, 0, 0));
        player = Make("player", Vec4(0, 0, 10, 1), kCharacter | kPlayer);
    }
    // The final call of a charge can launch a shot, so the timers are cleared while the recorder
    // is still the projectile manager.
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        gpProjectileManager = nullptr;
        AbilityWorld::TearDown();
    }
    // Changes the shared definition of that name and hands it back for further edits. The charge
    // time of 1 second is what the step counts in the tests are measured against.
    Ability* Use(const char* name, eAbilityFunc func)
    {
        Ability* def = Def(name);
        def->mExecution.funcAbility = func;
        def->mStartEvent.strMoveSetSignal = kWindUp;
        SetFloat(def, kBossChargeTimeAttrib, 1.0f);
        SetFloat(def, kBossShotSpeedAttrib, 30.0f);
        SetFloat(def, kBossShotLifetimeAttrib, 2.0f);
        return def;
    }
    // The data is a local that is gone when this returns, so a shot fired at the end of a charge
    // works from what the start kept of it.
    bool Run(const char* name, RenID user, RenID target = 0)
    {
        AbilityData data;
        data.target = target;
        return ExecuteAbility(user, AbilityKey(name), &data);
    }
    static float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

    BossShots recorder;
    RenID boss = 0, player = 0;
};

TEST_F(BossPowers, AChargeFiresAtItsEndOnlyWhileTheWindUpHolds)
{
    struct Case {
        eAbilityFunc func;
        bool dropHalfWay;
        size_t shots;
    } cases[] = {{ABILITYFUNC_OVVRANURRIM_TENDRILSPIKE, false, 1},
                 {ABILITYFUNC_OVVRANURRIM_TENDRILSPIKE, true, 0},
                 {ABILITYFUNC_OVVRANURRIM_COLLECT_DEBRISCANNON, false, 1},
                 {ABILITYFUNC_OVVRANURRIM_COLLECT_DEBRISCANNON, true, 0},
                 {ABILITYFUNC_OVVRANURRIM_TENDRILSPIKECROSS, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.func));
        SCOPED_TRACE(c.dropHalfWay);
        recorder.shots.clear();
        Use("timed", c.func);
        SetIn(boss, kWindUp, true);
        ASSERT_TRUE(Run("timed", boss, player));
        // Five steps of 0.1 make 0.5 seconds, half of the charge.
        Step(0.1f, 5);
        EXPECT_TRUE(recorder.shots.empty());   // nothing leaves while it charges
        ASSERT_NE(AbilityManager::Get()->FindTimer(boss, AbilityKey("timed"), true), nullptr);
        if (c.dropHalfWay) {
            // A single step after the drop has to end the timer; the charge does not run on to its
            // end and then hold its fire.
            SetIn(boss, kWindUp, false);
            Step(0.1f);
            EXPECT_EQ(AbilityManager::Get()->FindTimer(boss, AbilityKey("timed"), true), nullptr);
        }
        // Brings the held charge to 1.2 seconds, past its end with some room for rounding in the
        // summed steps.
        Step(0.1f, 7);
        EXPECT_EQ(AbilityManager::Get()->FindTimer(boss, AbilityKey("timed"), true), nullptr);
        ASSERT_EQ(recorder.shots.size(), c.shots);
        for (const BossShot& s : recorder.shots) {
            EXPECT_EQ(s.kind, PROJECTILE_TYPE_VURORPUSH);
            EXPECT_EQ(s.owner, boss);
            EXPECT_EQ(s.ability, AbilityKey("timed"));
            EXPECT_FLOAT_EQ(s.speed, 30.0f);
            EXPECT_FLOAT_EQ(s.lifetime, 2.0f);
        }
        if (c.shots == 0)
            continue;
        const BossShot& s = recorder.shots[0];
        if (c.func == ABILITYFUNC_OVVRANURRIM_TENDRILSPIKE) {
            // Straight ahead from the boss (no attach point), at nothing.
            EXPECT_EQ(s.target, 0u);
            EXPECT_NEAR(s.direction.x, 1.0f, 1e-5f);
            EXPECT_NEAR(s.start.x, 0.0f, 1e-5f);
            EXPECT_NEAR(s.start.z, 0.0f, 1e-5f);
        } else {
            // At the target, from 1.25 behind the boss on the line to it.
            EXPECT_EQ(s.target, player);
            EXPECT_GT(s.direction.z, 0.9f);
            EXPECT_NEAR(Length(s.direction), 1.0f, 1e-5f);
            // With the player straight along z the direction is about (0, 0, 1), which puts the
            // start near z = -1.25.
            EXPECT_NEAR(s.start.x, -kBossPullBack * s.direction.x, 1e-4f);
            EXPECT_NEAR(s.start.z, -kBossPullBack * s.direction.z, 1e-4f);
        }
    }
}

TEST_F(BossPowers, ABossWithoutEventsAlwaysCompletesItsCharge)
{
    // This Ren gets a game component but no character or AI, and the charge is started directly
    // and not through ExecuteAbility. No signal is ever set for it, yet the shot comes.
    const RenID plain = MakeAt("plainBoss", Vec4(5, 0, 0, 1));
    gpGameManager->GetOrCreateGameComp(plain);
    Use("timed", ABILITYFUNC_OVVRANURRIM_COLLECT_DEBRISCANNON);
    AbilityData data;
    data.target = player;
    ASSERT_TRUE(AbilityBossChargeStart(plain, AbilityKey("timed"), &data));
    Step(0.1f, 12);
    ASSERT_EQ(recorder.shots.size(), 1u);
    EXPECT_EQ(recorder.shots[0].owner, plain);
}

TEST_F(BossPowers, WithoutATargetTheAimIsTheFirstPlayerAndTheShotHasNoTarget)
{
    Use("timed", ABILITYFUNC_OVVRANURRIM_SPOREDUST);
    Use("untimed", ABILITYFUNC_OVVRANURRIM_FIRE_DEBRISCANNON);
    // A target id that is set but leads to no Ren, which is a different case from a target of 0.
    const RenID gone = 4242;   // never a live Ren
    for (const char* name : {"timed", "untimed"}) {
        SCOPED_TRACE(name);
        recorder.shots.clear();
        AbilityData data;
        data.target = gone;
        data.phase = 2;   // the cannon's firing start fires at once
        // No step follows: the shot has to be recorded by the time the call returns. The boss
        // faces x, so a direction along z can only come from aiming at the player.
        ASSERT_TRUE(ExecuteAbility(boss, AbilityKey(name), &data));
        ASSERT_EQ(recorder.shots.size(), 1u);
        const BossShot& s = recorder.shots[0];
        EXPECT_EQ(s.target, gone);   // the data's target goes on unchanged
        EXPECT_GT(s.direction.z, 0.9f);   // towards the player at z = 10
        EXPECT_NEAR(Length(s.direction), 1.0f, 1e-5f);
    }
    // The cannon's start with any other phase only tests the charge.
    recorder.shots.clear();
    SetIn(boss, kWindUp, true);
    AbilityData holding;
    // The return value follows the signal: true while it holds, false once it drops. After the
    // drop the second flag is set in the caller's data, and neither call launches anything.
    EXPECT_TRUE(DebrisCannonUpdate(boss, AbilityKey("untimed"), &holding));
    SetIn(boss, kWindUp, false);
    EXPECT_FALSE(DebrisCannonUpdate(boss, AbilityKey("untimed"), &holding));
    EXPECT_TRUE(holding.flags[1]);
    EXPECT_TRUE(recorder.shots.empty());
}

TEST_F(BossPowers, TheShotLeavesFromTheAttachedRenOrElseFromTheBoss)
{
    Ability* def = Use("timed", ABILITYFUNC_OVVRANURRIM_TENDRILSPIKE);
    Def::AttribMapSetString(def->mAbilityAttribs, kBossAttachPointAttrib, "spikeTip");
    SetIn(boss, kWindUp, true);
    ASSERT_TRUE(Run("timed", boss));
    Step(0.1f, 12);
    ASSERT_EQ(recorder.shots.size(), 1u);
    // The attribute names an attach point, but nothing is attached yet, so the charge still fires
    // and starts at the boss.
    EXPECT_NEAR(recorder.shots[0].start.x, 0.0f, 1e-5f);   // no such attachment: the boss

    // The Ren's name has to equal the string in the attribute, because the attachment is looked up
    // by the name's hash.
    const RenID tip = MakeAt("spikeTip", Vec4(2, 3, 0, 1));
    gpAttachmentManager->GetOrCreateComp(boss)->AttachRen(tip);
    ASSERT_EQ(gpAttachmentManager->FindComp(boss)->FindAttachedRenByName(NameCrc("spikeTip")), tip);
    recorder.shots.clear();
    ASSERT_TRUE(Run("timed", boss));
    Step(0.1f, 12);
    ASSERT_EQ(recorder.shots.size(), 1u);
    // The tip's position is read after the charge, so the check follows the tip even if being
    // attached moved it from where it was made.
    const Vec4* at = RenGetPosition(tip);
    EXPECT_NEAR(recorder.shots[0].start.x, at->x, 1e-5f);
    EXPECT_NEAR(recorder.shots[0].start.y, at->y, 1e-5f);
}

TEST_F(BossPowers, RestartingAChargeFiresThePreviousOneAtOnce)
{
    Use("timed", ABILITYFUNC_OVVRANURRIM_COLLECT_DEBRISCANNON);
    SetIn(boss, kWindUp, true);
    ASSERT_TRUE(Run("timed", boss, player));
    Step(0.1f, 3);
    // The same boss and ability again after 0.3 seconds. The old timer is replaced, and its final
    // call fires early because the signal still holds.
    ASSERT_TRUE(Run("timed", boss, player));
    EXPECT_EQ(recorder.shots.size(), 1u);   // the first charge's final call
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 1);
    // The new charge is at 0.8 seconds. Had it taken over the first one's 0.3 it would be at 1.1
    // and would have fired by now.
    Step(0.1f, 8);
    EXPECT_EQ(recorder.shots.size(), 1u);   // the new one runs its whole charge time
    // Now at 1.2 seconds, so the second charge has fired at its own end.
    Step(0.1f, 4);
    EXPECT_EQ(recorder.shots.size(), 2u);
}

} // namespace
