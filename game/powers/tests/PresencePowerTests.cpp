// The presence powers in the abilities' test world: fading in after a
// spawn, fading out and in through its phases, when called back and when
// stopped half-way, the shadow teleport's hops round its target and its
// return, the vazid ghost's single run, and the sound power's timer.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/AudioManager.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/PresencePowers.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenHooks.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

class StoppedCues : public AudioManager {
public:
    bool StopCueOnRen(uint32_t cue, RenID ren) override
    {
        stopped.push_back({cue, ren});
        return true;
    }
    std::vector<std::pair<uint32_t, RenID>> stopped;
};

class PresenceTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterLightningAttribSchema();
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterPresencePowers();
        savedAudio = gpAudioManager;
        gpAudioManager = &audio;
        owner = Make("owner", Vec4(0, 0, 0, 1), kCharacter | kAI | kSocial);
    }
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        gpAudioManager = savedAudio;
        AbilityWorld::TearDown();
    }
    Ability* Use(const char* name, eAbilityFunc func)
    {
        Ability* def = Def(name);
        def->mExecution.funcAbility = func;
        return def;
    }
    bool Run(const char* name, RenID user)
    {
        AbilityData data;
        return ExecuteAbility(user, AbilityKey(name), &data);
    }
    AbilityTimer* TimerOf(RenID ren, const char* name) { return AbilityManager::Get()->FindTimer(ren, AbilityKey(name), true); }
    static bool Visible(RenID ren) { return (RenGetRecord(ren)->flags & kRenFlagVisible) != 0; }

    StoppedCues audio;
    AudioManager* savedAudio = nullptr;
    RenID owner = 0;
};

TEST_F(PresenceTest, AFadeInFromSpawnRisesToOpaqueOverItsTimeAndEnds)
{
    Ability* fade = Use("timed", ABILITYFUNC_FADE_IN_FROM_SPAWN);
    SetFloat(fade, kFadeInTimeAttrib, 1.0f);
    ASSERT_TRUE(Run("timed", owner));
    Step(0.25f);
    ASSERT_NE(TimerOf(owner, "timed"), nullptr);
    EXPECT_NEAR(TimerOf(owner, "timed")->data.values[0], 0.0f, 1e-5f) << "its first call starts the phase";
    Step(0.25f, 2);
    EXPECT_NEAR(TimerOf(owner, "timed")->data.values[0], 0.5f, 1e-5f);
    Step(0.25f, 2);
    EXPECT_EQ(TimerOf(owner, "timed"), nullptr);
}

TEST_F(PresenceTest, AFadeOutAndInHidesTheOwnerAndAStopLeavesItAsItWas)
{
    Ability* fade = Use("untimed", ABILITYFUNC_FADEOUTANDIN);
    SetFloat(fade, kFadeOutTimeAttrib, 1.0f);
    SetFloat(fade, kFadeHiddenTimeAttrib, 1.0f);
    SetFloat(fade, kFadeInTimeAttrib, 2.0f);
    ASSERT_TRUE(Run("untimed", owner));
    Step(0.5f);
    AbilityTimer* timer = TimerOf(owner, "untimed");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->data.phase, kFadeOutPhase);
    EXPECT_TRUE(InSignalOf(owner, kFadingEvent));
    Step(0.5f, 2);
    EXPECT_EQ(timer->data.phase, kFadeHiddenPhase);
    EXPECT_FALSE(Visible(owner));
    EXPECT_EQ(timer->data.values[0], 0.0f);
    Step(0.5f, 2);
    EXPECT_EQ(timer->data.phase, kFadeInPhase);
    EXPECT_TRUE(Visible(owner));
    Step(0.5f, 2);
    EXPECT_NEAR(timer->data.values[0], 0.5f, 1e-4f) << "half of a two-second fade-in";
    Step(0.5f, 2);
    EXPECT_EQ(TimerOf(owner, "untimed"), nullptr);
    EXPECT_FALSE(InSignalOf(owner, kFadingEvent));

    // Stopped while hidden.
    // Stopped while hidden: seen again and ready to block vazid again.
    AI(owner)->vurorBlocking = std::make_unique<AIVurorBlocking>(owner);
    ASSERT_TRUE(Run("untimed", owner));
    Step(0.5f, 3);
    ASSERT_FALSE(Visible(owner));
    EXPECT_FALSE(AI(owner)->vurorBlocking->enabled) << "no vazid blocking while faded";
    AbilityManager::Get()->StopAbilitiesOfRen(owner);
    EXPECT_TRUE(Visible(owner));
    EXPECT_FALSE(InSignalOf(owner, kFadingEvent));
    EXPECT_EQ(TimerOf(owner, "untimed"), nullptr);
    EXPECT_TRUE(AI(owner)->vurorBlocking->enabled);
}

TEST_F(PresenceTest, TheGhostRunsOnceForEachReadyFlagAndLeavesTheOwnerTouchable)
{
    const RenID player = Make("player", Vec4(5, 0, 0, 1), kCharacter | kPlayer);
    Use("plain", ABILITYFUNC_VURORGHOST);
    Ability* ghost = Use("other", ABILITYFUNC_VURORGHOST_ACTIVATE);
    SetFloat(ghost, kGhostDurationAttrib, 1.0f);
    EXPECT_TRUE(Run("other", player)) << "not ready: true, nothing done";
    EXPECT_EQ(TimerOf(player, "other"), nullptr);
    ASSERT_TRUE(Run("plain", player));
    EXPECT_TRUE(GetPlayerDravn(player)->vurorGhostReady);
    ASSERT_TRUE(Run("other", player));
    ASSERT_TRUE(Run("other", player));
    int running = 0;
    for (int i = 0; i < AbilityManager::Get()->Count(); ++i)
        running += AbilityManager::Get()->Slot(i).owner == player && !AbilityManager::Get()->Slot(i).ending;
    EXPECT_EQ(running, 1);
    Step(0.5f);
    EXPECT_TRUE(GetGameQuorvaneComp(player)->statusBits & kUntouchableStatus);
    Step(0.5f);
    EXPECT_EQ(TimerOf(player, "other"), nullptr);
    EXPECT_FALSE(GetGameQuorvaneComp(player)->statusBits & kUntouchableStatus);
    EXPECT_FALSE(GetPlayerDravn(player)->vurorGhostReady);
    ASSERT_TRUE(Run("other", player));
    EXPECT_EQ(TimerOf(player, "other"), nullptr) << "no new ready flag";
}

TEST_F(PresenceTest, ASoundIsStoppedAfterItsTimeOrPlaysOnWithoutOne)
{
    Ability* sound = Use("drain", ABILITYFUNC_PLAY_SFX);
    EXPECT_FALSE(Run("drain", owner)) << "no cue";
    SetInt(sound, kSoundCueAttrib, 0x99);
    ASSERT_TRUE(Run("drain", owner));
    EXPECT_EQ(TimerOf(owner, "drain"), nullptr) << "stop time 0: no timer";
    SetFloat(sound, kSoundStopTimeAttrib, 1.0f);
    ASSERT_TRUE(Run("drain", owner));
    ASSERT_NE(TimerOf(owner, "drain"), nullptr);
    Step(0.5f);
    EXPECT_TRUE(audio.stopped.empty());
    Step(0.5f);
    ASSERT_EQ(audio.stopped.size(), 1u);
    EXPECT_EQ(audio.stopped[0], std::make_pair(0x99u, owner));
}

float gShownAlpha = -1.0f;

TEST_F(PresenceTest, AFadeCalledBackAtAQuarterAlphaFadesInOverThreeQuartersOfItsTime)
{
    // The owner is drawn: its display takes the alpha (only its presence is read here).
    RenSubsystemHooks& hooks = GetRenHooks();
    const RenSubsystemHooks saved = hooks;
    hooks.setDisplayAlpha = [](Ren*, float alpha) { gShownAlpha = alpha; };
    alignas(16) static char fakeDisplay[16];
    RenGetRecord(owner)->display = reinterpret_cast<DisplayComp*>(fakeDisplay);
    Ability* fade = Use("untimed", ABILITYFUNC_FADEOUTANDIN);
    SetFloat(fade, kFadeOutTimeAttrib, 1.0f);
    SetFloat(fade, kFadeHiddenTimeAttrib, 1.0f);
    SetFloat(fade, kFadeInTimeAttrib, 2.0f);
    for (const int flag : {31, 56, 69, 72, 109}) {
        SCOPED_TRACE(flag);
        ASSERT_TRUE(Run("untimed", owner));
        Step(0.25f, 4);   // the first call starts the fade-out: 0.75 s of it gone
        AbilityTimer* timer = TimerOf(owner, "untimed");
        ASSERT_NE(timer, nullptr);
        ASSERT_NEAR(timer->data.values[0], 0.25f, 1e-4f);
        gpEventManager->GetEventComp(owner)->SetStatusFlag(flag, true);
        Step(0.25f);
        EXPECT_EQ(timer->data.phase, kFadeInPhase);
        EXPECT_NEAR(timer->data.timerB.endTime - timer->data.timerB.startTime, 1.5f, 1e-4f);
        EXPECT_NEAR(gShownAlpha, 0.25f, 1e-4f) << "no jump back to transparent";
        Step(0.25f, 3);
        EXPECT_NEAR(gShownAlpha, 0.625f, 1e-4f);
        Step(0.25f, 3);
        EXPECT_EQ(TimerOf(owner, "untimed"), nullptr);
        EXPECT_TRUE(Visible(owner));
        EXPECT_FLOAT_EQ(gShownAlpha, 1.0f);
        gpEventManager->GetEventComp(owner)->SetStatusFlag(flag, false);
    }
    RenGetRecord(owner)->display = nullptr;
    hooks = saved;
}

class ShadowTeleport : public PresenceTest {
protected:
    void SetUp() override
    {
        PresenceTest::SetUp();
        target = Make("target", Vec4(0, 0, 10, 1), kCharacter);
        AI(owner)->target = target;
        gpEventManager->GetEventComp(owner)->SetStatusFlag(kShadowTeleportStatus, true);
        def = Use("timed", ABILITYFUNC_SHADOW_TELEPORT);
        SetFloat(def, kFadeOutTimeAttrib, 1.0f);
        SetFloat(def, kFadeHiddenTimeAttrib, 2.0f);
        SetFloat(def, kFadeInTimeAttrib, 0.5f);
        SetFloat(def, kShadowHopSpeedAttrib, 4.0f);
    }
    bool Untouchable(RenID ren) { return (GetGameQuorvaneComp(ren)->statusBits & kUntouchableStatus) != 0; }
    Vec4 Destination() { return AI(owner)->shadowTeleportDestination; }
    static float Angle(const Vec4& a, const Vec4& b)   // degrees, on the ground plane
    {
        const float dot = a.x * b.x + a.z * b.z, la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
        return std::acos(std::clamp(dot / (la * lb), -1.0f, 1.0f)) * 57.29578f;
    }

    RenID target = 0;
    Ability* def = nullptr;
};

TEST_F(ShadowTeleport, ItHopsRoundItsTargetWhileHiddenAndComesBackBesideItOrBehind)
{
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        SetBool(def, kShadowBehindAttrib, behind);
        if (Ren* record = RenGetRecord(owner))
            RenRecordSetPosition(record, Vec4(0, 0, 0, 1));
        ASSERT_TRUE(Run("timed", owner));
        std::vector<float> hopTimes;
        Vec4 last = Destination();
        float t = 0.0f;
        bool hiddenSeen = false;
        auto teleporting = [&] { return AbilityManager::Get()->FindTimerByCallback(owner, ShadowTeleportUpdate, true); };
        while (teleporting() && t < 4.0f) {
            const Vec4 before = Destination();
            Step(0.05f);
            t += 0.05f;
            const Vec4 now = Destination();
            if (now.x != before.x || now.z != before.z) {
                hopTimes.push_back(t);
                // Each hop: two units (0.5 s at 4 per second) round the target.
                const Vec4 hop(now.x - before.x, 0, now.z - before.z, 0);
                const Vec4 toTarget(-before.x, 0, 10.0f - before.z, 0);
                if (t > 0.06f && t < 2.9f) {
                    EXPECT_NEAR(std::hypot(hop.x, hop.z), 2.0f, 0.21f) << t;   // give or take a frame
                    const float angle = Angle(hop, toTarget);
                    if (behind)
                        EXPECT_GE(angle, 150.0f - 0.01f) << t;
                    else
                        EXPECT_TRUE(angle >= 60.0f - 0.01f && angle <= 120.0f + 0.01f) << t << " " << angle;
                }
                last = now;
            }
            if (t > 1.1f && t < 2.9f && teleporting()) {
                hiddenSeen = true;
                EXPECT_FALSE(Visible(owner));
                EXPECT_TRUE(Untouchable(owner));
                EXPECT_TRUE(InSignalOf(owner, kShadowHidingEvent));
                EXPECT_TRUE(AI(owner)->IsFlying());
                EXPECT_FLOAT_EQ(RenGetPosition(owner)->y, kShadowHideY);
            }
        }
        EXPECT_TRUE(hiddenSeen);
        EXPECT_NEAR(t, 3.0f, 0.06f) << "back after fade-out and hidden time";
        // The first hop is planned at the start, then one about every half second while hidden.
        ASSERT_GE(hopTimes.size(), 5u);
        for (size_t i = 2; i + 1 < hopTimes.size(); ++i)   // the last one comes with the return
            EXPECT_NEAR(hopTimes[i] - hopTimes[i - 1], 0.5f, 0.06f) << i;
        EXPECT_TRUE(Visible(owner));
        EXPECT_FALSE(Untouchable(owner));
        EXPECT_FALSE(InSignalOf(owner, kShadowHidingEvent));
        EXPECT_FALSE(AI(owner)->IsFlying());
        const Vec4* at = RenGetPosition(owner);
        EXPECT_NEAR(at->x, last.x, 1e-4f);
        EXPECT_NEAR(at->z, last.z, 1e-4f);
        const Vec4 facing = RenGetMatrix(owner)->matrix.m[2][0] == 0.0f && RenGetMatrix(owner)->matrix.m[2][2] == 0.0f
                                ? Vec4(0, 0, 0, 0)
                                : Vec4(RenGetMatrix(owner)->matrix.m[2][0], 0, RenGetMatrix(owner)->matrix.m[2][2], 0);
        EXPECT_LT(Angle(facing, Vec4(-at->x, 0, 10.0f - at->z, 0)), 1.0f) << "it faces its target";
        // Then it fades in from transparent.
        AbilityTimer* fadeIn = TimerOf(owner, "timed");
        ASSERT_NE(fadeIn, nullptr);
        EXPECT_EQ(fadeIn->update, FadeInUpdate);
        Step(0.05f, 12);
        EXPECT_EQ(TimerOf(owner, "timed"), nullptr);
    }
}

TEST_F(ShadowTeleport, StoppedOrCalledOffWhileHiddenItIsSeenTouchableAndBackWhereItWasHeading)
{
    enum How { kStopped, kFlagDropped, kOutOfWorld };
    for (const How how : {kStopped, kFlagDropped, kOutOfWorld}) {
        SCOPED_TRACE(int(how));
        if (Ren* record = RenGetRecord(owner)) {
            record->flags |= kRenFlagInWorld;
            RenRecordSetPosition(record, Vec4(0, 0, 0, 1));
        }
        gpEventManager->GetEventComp(owner)->SetStatusFlag(kShadowTeleportStatus, true);
        ASSERT_TRUE(Run("timed", owner));
        Step(0.1f, 15);
        ASSERT_FALSE(Visible(owner));
        const Vec4 heading = Destination();
        if (how == kStopped) {
            AbilityManager::Get()->StopAbilitiesOfRen(owner);
        } else if (how == kFlagDropped) {
            gpEventManager->GetEventComp(owner)->SetStatusFlag(kShadowTeleportStatus, false);
            Step(0.1f);
        } else {
            RenGetRecord(owner)->flags &= ~kRenFlagInWorld;
            Step(0.1f, 20);
        }
        EXPECT_EQ(AbilityManager::Get()->FindTimerByCallback(owner, ShadowTeleportUpdate, true), nullptr);
        EXPECT_EQ(AbilityManager::Get()->FindTimerByCallback(owner, FadeInUpdate, true), nullptr) << "only restored";
        EXPECT_TRUE(Visible(owner));
        EXPECT_FALSE(Untouchable(owner));
        EXPECT_FALSE(InSignalOf(owner, kShadowHidingEvent));
        EXPECT_FALSE(AI(owner)->IsFlying());
        const Vec4* at = RenGetPosition(owner);
        if (how == kOutOfWorld) {
            EXPECT_FLOAT_EQ(at->y, kShadowHideY) << "not placed";
        } else {
            EXPECT_NEAR(at->x, heading.x, 1e-4f);
            EXPECT_NEAR(at->y, heading.y, 1e-4f);
            EXPECT_NEAR(at->z, heading.z, 1e-4f);
        }
    }
}

TEST_F(ShadowTeleport, AnAIDestroyedWhileHiddenEndsItsTeleport)
{
    const RenID doomed = Make("doomed", Vec4(4, 0, 0, 1), kCharacter | kAI | kSocial);
    AI(doomed)->target = target;
    gpEventManager->GetEventComp(doomed)->SetStatusFlag(kShadowTeleportStatus, true);
    ASSERT_TRUE(Run("timed", doomed));
    Step(0.1f, 15);
    ASSERT_FALSE(Visible(doomed));
    RenDestroy(doomed);
    Step(0.1f, 30);
    EXPECT_EQ(AbilityManager::Get()->FindTimerByCallback(doomed, ShadowTeleportUpdate, true), nullptr);
    EXPECT_EQ(AbilityManager::Get()->FindTimerByCallback(doomed, FadeInUpdate, true), nullptr);
}

} // namespace
