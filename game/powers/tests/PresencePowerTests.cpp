// The presence powers in the abilities' test world: fading in after a
// spawn, fading out and in through its phases and when stopped half-way,
// the vazid ghost's single run, and the sound power's timer.

#include "game/powers/tests/GameTestWorld.h"

#include "game/components/AudioManager.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/PresencePowers.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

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
    ASSERT_TRUE(Run("untimed", owner));
    Step(0.5f, 3);
    ASSERT_FALSE(Visible(owner));
    AbilityManager::Get()->StopAbilitiesOfRen(owner);
    EXPECT_TRUE(Visible(owner));
    EXPECT_FALSE(InSignalOf(owner, kFadingEvent));
    EXPECT_EQ(TimerOf(owner, "untimed"), nullptr);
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

} // namespace
