// Laser arms over recorded services and a recorded ray: the pulse and the
// "CurrentState" switch, the beam's ray between its attach points, hits on
// AI characters, the player and other entities, grips, and the animated
// arm that falls silent.

#include "game/codescripts/tests/CodeScriptTestSupport.h"

#include "game/codescripts/LaserArmObject.h"
#include "game/powers/VurorGripComp.h"

#include "engine/entity/RenAttribs.h"
#include "engine/base/GameMessages.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

using namespace Morvek;
using namespace CodeScriptTest;

namespace {

// Three different numbers, so a recorded text such as "spawn effect 62" tells which of the arm's
// effects it was.
constexpr uint32_t kBeamVfx = 61, kContactVfx = 62, kExplosionVfx = 63;

// Puts a player at (0 0 5) and builds arms whose beam runs ten units along x, from (0 2 0) to (10
// 2 0). The expected directions and distances in the tests follow from these positions.
class LaserArmTest : public CodeScriptFixture {
protected:
    void SetUp() override
    {
        CodeScriptFixture::SetUp();
        // Each spawn makes a real entity with a location, because the tests read the position of a
        // contact effect after a hit.
        services.spawnEffect = [](uint32_t) {
            const RenID ren = Morvek::RenCreate("effect", 0)->renID;
            gpLocationManager->GetOrCreateLocationComp(ren);
            return ren;
        };
        player = MakeRen("player", Vec4(0, 0, 5, 1));
        gpPlayerManager->GetOrCreateComp(player, 0);
    }

    // Returns an arm that has been through its first frame, with the effects spawned and the
    // attach points found. The handles of its two points stay in start and end, which a second arm
    // would overwrite.
    RenID MakeArm(float pulse, bool animated = false)
    {
        const RenID arm = MakeRen("arm", Vec4(0, 2, 0, 1));
        SetGroup(arm, CodeScriptClass::LaserArmObject);
        SetAsset(arm, "cs_larm_BeamVFX", kBeamVfx);
        SetAsset(arm, "cs_larm_ContactVFX", kContactVfx);
        SetAsset(arm, "cs_larm_ExplosionVFX", kExplosionVfx);
        SetFloat(arm, "cs_larm_BeamPulseDuration", pulse);
        SetFloat(arm, "cs_larm_BeamDamage", 15.0f);
        SetFloat(arm, "cs_larm_BeamVuror", 300.0f);
        SetBool(arm, "cs_larm_AnimatedActor", animated);
        // With the value 1 the pulse is allowed to run. Another value holds the beam off.
        SetInt(arm, "CurrentState", 1);
        start = MakeRen("laser_start", Vec4(0, 2, 0, 1));
        end = MakeRen("laser_end", Vec4(10, 2, 0, 1));
        // Has to be in place before the first frame, in which the script looks up its start and
        // end points.
        services.attachments[arm] = {{"laser_start", start}, {"laser_end", end}};
        AttachLaserArmObject(arm);
        Frame(0.1f);   // initialisation
        // The effect entities don't exist until that frame has run, so they can be listed as
        // having effect components only now.
        for (const RenID effect : {Arm(arm)->beamEffect, Arm(arm)->contactEffects[0], Arm(arm)->contactEffects[1]})
            services.effectComps.insert(effect);
        return arm;
    }
    // The cast holds because the lookup is by this class's own type name. A missing script gives
    // null.
    static LaserArmObject* Arm(RenID ren)
    {
        return static_cast<LaserArmObject*>(gpScriptManager->GetCodeScript(ren, LaserArmObject::kTypeName));
    }
    // A grip that puts a non-animated arm into firing without pause.
    void Lift(RenID arm, RenID by) { Send(MsgNotifyVurorGrip(NameCrc("Lift"), 0), arm, by); }

    RenID player = 0, start = 0, end = 0;
};

TEST_F(LaserArmTest, InitSpawnsItsEffectsAndAttachesTheBeamAtTheStart)
{
    const RenID arm = MakeArm(1.0f);
    LaserArmObject* script = Arm(arm);
    EXPECT_EQ(script->state, LaserArmObject::kPulsing);
    EXPECT_EQ(script->startPoint, start);
    EXPECT_EQ(script->endPoint, end);
    ASSERT_NE(script->beamEffect, 0u);
    // The two contact effects share key 62, and both are stopped again at once so no sparks show
    // before the first hit.
    EXPECT_EQ(services.Count("spawn effect 62"), 2);
    EXPECT_EQ(services.Count("stop effect "), 2);
    EXPECT_EQ(services.Count("attach at point " + services.Ren(script->beamEffect)), 1);
    EXPECT_NE(gpGameMessageMgr->FindMessageComp(arm), nullptr);
}

TEST_F(LaserArmTest, CurrentStateOtherThanOneKeepsTheBeamOffAndThePulseTimerStill)
{
    const RenID arm = MakeArm(0.5f);
    RenAttribSetInt(arm, NameCrc("CurrentState"), 2);
    services.calls.clear();
    // Five frames of 0.2 add up to 1.0 s, twice the pulse, so a timer that ran would have switched
    // the beam on by now.
    for (int i = 0; i < 5; ++i)
        Frame(0.2f);
    EXPECT_FLOAT_EQ(Arm(arm)->pulseTimer, 0.0f);
    EXPECT_FALSE(Arm(arm)->beamOn);
    EXPECT_EQ(services.Count("ray "), 0);
    // The beam is scaled to nothing in each of the five frames, not just when the state changes.
    EXPECT_EQ(services.Count("scale " + services.Ren(Arm(arm)->beamEffect) + " (0 0 0)"), 5);

    RenAttribSetInt(arm, NameCrc("CurrentState"), 1);
    // 0.3 s is short of the 0.5 s pulse; the next frame takes the timer to 0.6 and past it.
    Frame(0.3f);
    EXPECT_FLOAT_EQ(Arm(arm)->pulseTimer, 0.3f);
    Frame(0.3f);   // the pulse is over: the beam comes on and casts
    EXPECT_TRUE(Arm(arm)->beamOn);
    EXPECT_EQ(services.Count("ray (0 2 0)->(10 2 0) FireLaser"), 1);
    EXPECT_EQ(services.lastCast.typeWord, MorvekCollisionFlags::kAllPhysical);
    // Of the two bits masked here, 0x4 must be set and 0x1 clear.
    EXPECT_EQ(services.lastCast.flags & 0x5u, 0x4u);
}

TEST_F(LaserArmTest, PulseOfZeroTogglesEveryFrame)
{
    // With no duration to wait for, each frame ends a pulse. The initialisation frame in MakeArm
    // doesn't toggle, so the first frame here turns the beam on.
    const RenID arm = MakeArm(0.0f);
    std::vector<bool> on;
    for (int i = 0; i < 4; ++i) {
        Frame(0.05f);
        on.push_back(Arm(arm)->beamOn);
    }
    EXPECT_EQ(on, (std::vector<bool>{true, false, true, false}));
}

TEST_F(LaserArmTest, AnAIHitIsDisintegratedKilledAndRecycledNotPushed)
{
    const RenID arm = MakeArm(1.0f);
    const RenID ai = MakeRen("ai", Vec4(6, 2, 0, 1));
    const RenID gripper = MakeRen("gripper");
    services.ais.insert(ai);
    // The AI also has a game component, so the missing damage below shows that the AI case is
    // taken instead of the ordinary one, not that there was nothing to damage.
    services.gameComps.insert(ai);
    Lift(arm, gripper);
    Frame(0.1f);   // firing: the ray goes out
    services.AnswerHit(ai, Vec4(6, 2, 0, 1), 6.0f);
    services.calls.clear();
    Frame(0.1f);   // the answer is handled and the next ray queued
    EXPECT_EQ(services.fetchedKind, 3);
    EXPECT_EQ(services.Count("disintegrate " + services.Ren(ai)), 1);
    // The kill is credited to whoever lifted the arm.
    EXPECT_EQ(services.Count("kill " + services.Ren(ai) + " by " + services.Ren(gripper)), 1);
    EXPECT_EQ(services.Count("recycle " + services.Ren(ai)), 1);
    EXPECT_EQ(services.Count("push "), 0);
    EXPECT_EQ(services.Count("damage "), 0);
    // The list was cleared before this frame, so the one ray is the follow-up queued after the
    // answer was handled.
    EXPECT_EQ(services.Count("ray "), 1);
    EXPECT_FALSE(Arm(arm)->beamResult.hit);   // each hit is handled once
}

TEST_F(LaserArmTest, ThePlayerIsDamagedStraightUpAndOthersAwayFromThePlayer)
{
    const RenID arm = MakeArm(1.0f);
    const RenID crate = MakeRen("crate", Vec4(3, 0, 5, 1));
    services.gameComps = {player, crate};
    services.mostRecentAttacker = 0;
    Lift(arm, 0);
    Frame(0.1f);
    services.AnswerHit(player, Vec4(4, 2, 0, 1), 4.0f);
    Frame(0.1f);
    // The push is the hit point less the beam's start, (4 2 0) - (0 2 0), and keeps its length
    // instead of being normalised. The 300 is the arm's cs_larm_BeamVuror.
    EXPECT_EQ(services.Count("push " + services.Ren(player) + " (4 0 0) 300 0"), 1);
    ASSERT_EQ(services.Count("damage " + services.Ren(player) + " 1"), 1);
    EXPECT_EQ(Text(services.lastDamage.hit.direction), "(0 1 0)");
    EXPECT_EQ(services.lastDamage.DamageType(), 5);
    EXPECT_FLOAT_EQ(services.lastDamage.amount, 15.0f);
    // With no recent attacker and no gripper to credit, the player is named as the attacker, even
    // of a hit on the player.
    EXPECT_EQ(services.lastDamage.attacker, player);
    EXPECT_EQ(services.lastDamage.hit.entity, player);

    services.AnswerHit(crate, Vec4(3, 0, 5, 1), 3.0f);
    Frame(0.1f);
    // The crate at (3 0 5) less the player at (0 0 5) is (3 0 0), which normalises to (1 0 0).
    EXPECT_EQ(Text(services.lastDamage.hit.direction), "(1 0 0)");   // from the player towards the crate
}

TEST_F(LaserArmTest, ContactSparksMoveOnEverySecondHitAndTheExplosionPlaysOncePerPeriod)
{
    const RenID arm = MakeArm(1.0f);
    Lift(arm, 0);
    Frame(0.1f);
    const RenID contact = Arm(arm)->contactEffects[0];
    services.AnswerHit(0, Vec4(5, 2, 0, 1), 5.0f);
    Frame(0.1f);
    EXPECT_EQ(Text(*RenGetPosition(contact)), "(5 2 0)");
    EXPECT_EQ(services.Count("trigger 63 (5 2 0)"), 1);
    // The beam is stretched along y to the hit distance, so a hit 5 units away scales it to (1 5
    // 1).
    EXPECT_EQ(services.Count("scale " + services.Ren(Arm(arm)->beamEffect) + " (1 5 1)"), 1);
    services.AnswerHit(0, Vec4(7, 2, 0, 1), 7.0f);
    Frame(0.1f);
    EXPECT_EQ(Text(*RenGetPosition(contact)), "(5 2 0)");   // left where it was
    // The second hit comes 0.1 s after the first, within the same period, so no second explosion
    // is added.
    EXPECT_EQ(services.Count("trigger 63"), 1);
    EXPECT_EQ(services.Count("push "), 0);   // a hit without an entity only moves the effects
}

TEST_F(LaserArmTest, AnAnimatedArmOnceGrippedStaysSilentUntilReset)
{
    // A pulse of 0 would toggle the beam each frame, so the lack of rays in the frames below must
    // come from the silence.
    const RenID arm = MakeArm(0.0f, true);
    Send(MsgNotifyVurorGrip(NameCrc("Lift"), 0), arm);
    EXPECT_EQ(Arm(arm)->state, LaserArmObject::kSilenced);
    // The arm sends the message with itself as both owner and target, and without delay.
    EXPECT_EQ(services.Count("script message ArmGripped " + services.Ren(arm) + " " + services.Ren(arm) + " 0"), 1);
    services.calls.clear();
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    // A collision still sends "ArmHit" but doesn't wake the arm.
    Send(MsgNotifyCollision(Vec4(0, 0, 0, 1), 3.0f, 0, nullptr), arm);
    Frame(0.1f);
    EXPECT_EQ(Arm(arm)->state, LaserArmObject::kSilenced);
    EXPECT_EQ(services.Count("ray "), 0);
    EXPECT_EQ(services.Count("script message ArmHit"), 1);
    Arm(arm)->Reset();
    EXPECT_EQ(Arm(arm)->state, LaserArmObject::kNew);
}

TEST_F(LaserArmTest, GripsOfANonAnimatedArm)
{
    // credited tells whether the grip should leave its sender recorded as the arm's gripper.
    struct Row {
        const char* grip;
        int state;
        bool credited;
    };
    // The rows run on one arm and in this order: "Throw" comes last to show it bringing a firing
    // arm back to pulsing.
    const std::vector<Row> rows = {{"Lift", LaserArmObject::kFiring, true},
                                   {"Replace", LaserArmObject::kFiring, true},
                                   {"Throw", LaserArmObject::kPulsing, false}};
    const RenID arm = MakeArm(1.0f);
    const RenID gripper = MakeRen("gripper");
    for (const Row& row : rows) {
        // Cleared for each row, so a credit seen afterwards comes from this row's grip and not an
        // earlier one.
        Arm(arm)->gripper = 0;
        Send(MsgNotifyVurorGrip(NameCrc(row.grip), 0), arm, gripper);
        EXPECT_EQ(Arm(arm)->state, row.state) << row.grip;
        EXPECT_EQ(Arm(arm)->gripper, row.credited ? gripper : 0u) << row.grip;
    }
    Send(MsgNotifyCollision(Vec4(0, 0, 0, 1), 3.0f, 0, nullptr), arm);   // a plain arm ignores hits
    EXPECT_EQ(Arm(arm)->state, LaserArmObject::kPulsing);
}

TEST_F(LaserArmTest, AnExpiredQueryIsDroppedAndTheNextFireQueuesAnother)
{
    const RenID arm = MakeArm(1.0f);
    Lift(arm, 0);
    Frame(0.1f);
    ASSERT_TRUE(Arm(arm)->IsQueryPending());
    // The pending handle now looks expired. The script has to let go of it without fetching a
    // result, or the arm would wait for an answer that can't come.
    services.queryValid = false;
    Frame(0.1f);   // dropped, then a new one
    services.queryValid = true;
    // One ray from the first firing frame and one from the frame that dropped it, so no frame is
    // lost.
    EXPECT_EQ(services.Count("ray "), 2);
    EXPECT_TRUE(Arm(arm)->IsQueryPending());
}

} // namespace
