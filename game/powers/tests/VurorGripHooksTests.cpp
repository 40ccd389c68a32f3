// What the grip tells the rest of the game: a choke's damage records, the
// grip hooks and brain events of gripped AIs, and the gripped Ren's cues.

#include "game/powers/tests/GripTestSupport.h"

#include "game/components/AudioManager.h"

#include "engine/base/GameDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Morvek::RenID;

using GripTestSupport::GripTargetTest;
using Morvek::GameDamage;
using Morvek::VurorGripParams;

struct Applied {
    RenID victim;
    AbilityAssetKey ability;
    GameDamage damage;
};
std::vector<Applied>* gApplied = nullptr;

class GripHooksTest : public GripTargetTest {
protected:
    void SetUp() override
    {
        GripTargetTest::SetUp();
        gApplied = &applied;
    }
    void TearDown() override
    {
        gApplied = nullptr;
        GripTargetTest::TearDown();
    }
    // A character with health, choked in a held slot for a long while.
    int Choke(RenID victim, float minimum, float maximum)
    {
        Morvek::gpGameManager->GetOrCreateGameComp(victim)->health.SetMax(10.0f);
        Morvek::gpGameManager->FindGameComp(victim)->SetHealth(10.0f);
        const int slot = Grab(victim);
        grip->HoldSlot(slot);
        grip->slots[slot].chokeDamageMin = minimum;
        grip->slots[slot].chokeDamageMax = maximum;
        grip->slots[slot].chokeDamageAbility = 0x1234;
        grip->chokeMode = true;
        grip->chokeTimerEnd = gEngineGameTime + 100.0f;
        return slot;
    }
    float Health(RenID ren) const { return Morvek::gpGameManager->FindGameComp(ren)->GetHealth(); }
    std::vector<Applied> applied;
};

TEST_F(GripHooksTest, AChokeHurtsItsVictimAsAHeavyHitFromTheGripper)
{
    Morvek::GetQuorvaneServices().random = [] { return 0.5f; };
    Morvek::GetQuorvaneServices().setupAbilityDamage = [](RenID victim, const AbilityAssetKey& ability, GameDamage& d) {
        gApplied->push_back({victim, ability, d});
    };
    const RenID victim = MakeCharacter("victim", true);
    Choke(victim, 10.0f, 30.0f);
    Think(1);   // held: to choking
    ASSERT_TRUE(applied.empty());
    Think(1);
    ASSERT_EQ(applied.size(), 1u);
    const Applied& a = applied.front();
    EXPECT_EQ(a.victim, victim);
    EXPECT_EQ(a.ability.assetKey, 0x1234u);
    EXPECT_NEAR(a.damage.amount, 20.0f * 0.1f, 1e-5f);   // halfway between the two, for the frame
    EXPECT_EQ(a.damage.DamageType(), 4);
    EXPECT_EQ(a.damage.attacker, owner);
    EXPECT_EQ(a.damage.GetHitRen(), victim);
    EXPECT_FLOAT_EQ(a.damage.GetHitDirection().y, 1.0f);
    EXPECT_EQ(Health(victim), 10.0f);   // the abilities apply it, not the grip

    // Without the abilities the record is applied as it stands.
    Morvek::GetQuorvaneServices().setupAbilityDamage = nullptr;
    Think(1);
    EXPECT_NEAR(Health(victim), 8.0f, 1e-4f);
}

// Every frame a gripped AI's brain hears it is held, and every gripped Ren's
// social record names the gripper as its latest attacker.
TEST_F(GripHooksTest, AGrippedAIHearsItsGripEveryFrameAndItsRelease)
{
    const RenID enemy = MakeCharacter("enemy", true);
    ai.ais.push_back(enemy);
    const RenID plain = MakeCharacter("plain", true);
    const int slot = Grab(enemy);
    Grab(plain);
    ASSERT_EQ(ai.gripped.size(), 1u);
    EXPECT_EQ(ai.gripped.front(), std::make_pair(enemy, true));
    static std::vector<std::pair<RenID, RenID>> attacked;
    attacked.clear();
    Morvek::GetQuorvaneServices().setLastAttacker = [](RenID victim, RenID attacker, int kind) {
        EXPECT_EQ(kind, 5);
        attacked.emplace_back(victim, attacker);
    };
    Think(3);
    EXPECT_EQ(ai.EventCount(enemy, 0xf7ecd6dd), 3);
    EXPECT_EQ(std::count(attacked.begin(), attacked.end(), std::make_pair(enemy, owner)), 3);
    EXPECT_EQ(std::count(attacked.begin(), attacked.end(), std::make_pair(plain, owner)), 3);
    grip->ReleaseSlot(slot);
    Think(1);   // dropped: ended
    EXPECT_EQ(ai.EventCount(enemy, NameCrc("AIGetReleasedFromGrip")), 1);
    for (const auto& [ren, event] : ai.events)
        EXPECT_EQ(ren, enemy);
}

// Records the cues started on entities.
class CueRecorder : public Morvek::AudioManager {
public:
    void SetCue(RenID ren, uint32_t cue, bool play) override { started.push_back({ren, cue, play}); }
    struct Started {
        RenID ren;
        uint32_t cue;
        bool play;
    };
    std::vector<Started> started;
};

TEST_F(GripHooksTest, AGrippedRenPlaysItsOwnCuesWhenTakenAndLetGo)
{
    CueRecorder audio;
    Morvek::gpAudioManager = &audio;
    const RenID crate = Make("crate");
    Morvek::RenAttribSetInt(crate, NameCrc("audio_event_vurorgrip_on_Grip"), 0x6172);
    Morvek::RenAttribSetInt(crate, NameCrc("audio_event_vurorgrip_on_Release"), 0x6173);
    const RenID silent = Make("silent");
    Grab(crate);
    Grab(silent);
    ASSERT_EQ(audio.started.size(), 1u);
    EXPECT_EQ(audio.started[0].ren, crate);
    EXPECT_EQ(audio.started[0].cue, 0x6172u);
    EXPECT_TRUE(audio.started[0].play);
    grip->ReleaseAll();
    ASSERT_EQ(audio.started.size(), 2u);
    EXPECT_EQ(audio.started[1].ren, crate);
    EXPECT_EQ(audio.started[1].cue, 0x6173u);
    Morvek::gpAudioManager = nullptr;
}

} // namespace
