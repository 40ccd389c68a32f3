// The game's questions to the player, as the game's start-up binds them:
// a held block stops a melee hit, a death starts the respawn wait, the
// move-window switch reaches the move set and the aim target is the
// controller's own.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "engine/base/EngineTime.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"

namespace {

using namespace PlayerDravnTesting;

class PlayerServicesTest : public PlayerDravnTest {
protected:
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        BindPlayerServices();
    }
    bool In(const PlayerDravn* p, int signal) { return p->SignalIn(signal); }
    static GameDamage MeleeHit(RenID attacker, float amount)
    {
        GameDamage damage;
        damage.attacker = attacker;
        damage.amount = amount;
        damage.typeWord |= kDamageMelee | kDamageBlockable;
        return damage;
    }
};

TEST_F(PlayerServicesTest, AHeldBlockStopsAMeleeHitAndNothingElseDoes)
{
    struct Case {
        bool supported, blocking, held;
        bool blocks;
    };
    const Case cases[] = {
        {true, true, true, true},
        {false, true, true, false},   // off the ground
        {true, false, true, false},   // the move set is not in its block
        {true, true, false, false},   // the button is up
    };
    PlayerDravn* dravn = MakePlayer();
    const RenID enemy = MakeCharacter("enemy", Vec4(0, 0, 2, 1));
    CharacterComp* character = gpCharacterManager->GetCharacterComp(dravn->Owner());
    ASSERT_NE(character, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.supported << c.blocking << c.held);
        SetIn(dravn->Owner(), kIn_Supported, c.supported);
        SetOut(dravn->Owner(), kOut_Blocking, c.blocking);
        SetIn(dravn->Owner(), kIn_BlockHolding, c.held);
        GameDamage damage = MeleeHit(enemy, 10.0f);
        EXPECT_EQ(character->TryBlock(damage), c.blocks);
        EXPECT_EQ(damage.amount, c.blocks ? 0.0f : 10.0f);
        EXPECT_EQ((damage.typeWord & kDamageBlocked) != 0, c.blocks);
    }
}

TEST_F(PlayerServicesTest, TheGameComponentsDeathStartsThePlayersRespawnWait)
{
    PlayerDravn* dravn = MakePlayer();
    const RenID enemy = MakeCharacter("enemy", Vec4(0, 0, 2, 1));
    dravn->mRespawnTimer = GameTimer();
    gpGameManager->FindGameComp(dravn->Owner())->Kill(enemy);
    EXPECT_FLOAT_EQ(dravn->mRespawnTimer.startTime, gEngineGameTime);
    EXPECT_FLOAT_EQ(dravn->mRespawnTimer.Duration(), dravn->mDeathTimeBeforeFadeOut + dravn->mDeathFadeOutTime);
    EXPECT_FALSE(dravn->mRespawnTimer.IsDone(gEngineGameTime));
}

TEST_F(PlayerServicesTest, TheMoveWindowSwitchReachesTheMoveSetAndTheAimTargetIsTheControllers)
{
    PlayerDravn* dravn = MakePlayer();
    const RenID enemy = MakeCharacter("enemy", Vec4(0, 0, 2, 1));
    const QuorvaneServices& services = GetQuorvaneServices();
    services.playerSwitch(dravn->Owner(), PlayerSwitch::kMoveWindowOpen, true);
    EXPECT_TRUE(In(dravn, kIn_MoveWindowOpen));
    services.playerSwitch(dravn->Owner(), PlayerSwitch::kMoveWindowOpen, false);
    EXPECT_FALSE(In(dravn, kIn_MoveWindowOpen));

    EXPECT_EQ(services.playerAimTarget(dravn->Owner()), 0u);
    dravn->SetAimTargetRen(enemy);
    EXPECT_EQ(services.playerAimTarget(dravn->Owner()), enemy);
    // An entity that is not the player answers the neutral values.
    EXPECT_EQ(services.playerAimTarget(enemy), 0u);
    EXPECT_FLOAT_EQ(services.playerThrowSpeedScale(enemy, dravn->Owner(), 40.0f), 1.0f);
}

} // namespace
