// The game's questions to the player, as the game's start-up binds them:
// a held block stops a melee hit, a death starts the respawn wait, the
// move-window switch reaches the move set and the aim target is the
// controller's own.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "animation/core/Params.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/GameAnimServices.h"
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
        savedQuorvane = GetQuorvaneServices();
        savedAnim = GetGameAnimServices();
        savedAnimationComp = GetAnimationCompServices();
        BindPlayerServices();
    }
    void TearDown() override
    {
        GetQuorvaneServices() = savedQuorvane;
        GetGameAnimServices() = savedAnim;
        GetAnimationCompServices() = savedAnimationComp;
        PlayerDravnTest::TearDown();
    }
    QuorvaneServices savedQuorvane;
    GameAnimServices savedAnim;
    AnimationCompServices savedAnimationComp;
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

// The grapple's partner, once chosen, is the aim target ahead of the
// targeting's own while it lives; struck down, its body lying on the floor
// is none, and the aim (the next strike's target, its announcement among
// them) goes back to the targeting's.
TEST_F(PlayerServicesTest, TheGrapplePartnerIsTheAimTargetOnlyWhileItLives)
{
    PlayerDravn* dravn = MakePlayer();
    const RenID partner = MakeCharacter("partner", Vec4(0, 0, 2, 1));
    const RenID next = MakeCharacter("next", Vec4(1, 0, 2, 1));
    const QuorvaneServices& services = GetQuorvaneServices();
    dravn->SetAimTargetRen(next);
    services.playerSetExplicitTarget(dravn->Owner(), partner);
    EXPECT_EQ(services.playerAimTarget(dravn->Owner()), partner);
    GameComp* game = gpGameManager->FindGameComp(partner);
    ASSERT_NE(game, nullptr);
    game->Kill(dravn->Owner());
    ASSERT_LE(game->GetHealth(), 0.0f);
    ASSERT_TRUE(RenIsValid(partner)) << "the body stays";
    EXPECT_EQ(services.playerAimTarget(dravn->Owner()), next);

    // The targeting's own target struck down is none either: no aim at all
    // until the targeting picks a living one.
    gpGameManager->FindGameComp(next)->Kill(dravn->Owner());
    ASSERT_TRUE(RenIsValid(next)) << "the body stays";
    EXPECT_EQ(services.playerAimTarget(dravn->Owner()), RenID(0));
}

// A chore block that starts without parameters of its own takes the angle
// the player's controller gives it through the animation component: the
// stopping dash first, then the melee target, then the stick. Other kinds,
// and entities that are not the player, are left alone.
TEST_F(PlayerServicesTest, AnAngleBlockWithoutItsOwnParametersTakesThePlayersTurn)
{
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 0, 0, 1));
    const RenID enemy = MakeCharacter("enemy", Vec4(-3, 0, 0, 1));
    const GameAnimServices& anim = GetGameAnimServices();
    ASSERT_NE(anim.isPlayer, nullptr);
    EXPECT_TRUE(anim.isPlayer(dravn->Owner()));
    EXPECT_FALSE(anim.isPlayer(enemy));
    EXPECT_FALSE(anim.isPlayer(0));

    gpAnimationManager->CreateAnimationComp(dravn->Owner(), 0);
    gpAnimationManager->CreateAnimationComp(enemy, 0);
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(dravn->Owner());
    ASSERT_NE(animation, nullptr);
    const Vec4 left(-1, 0, 0, 0), right(1, 0, 0, 0), back(0, 0, -1, 0);
    struct Case {
        const char* what;
        float stick;          // the stick's magnitude, pointing right
        bool meleeTarget;     // the enemy, on the left
        bool stoppingDash;    // dashing back
        const Vec4* turn;     // the direction the angle turns to from the facing; null: 0
    };
    const Case cases[] = {
        {"a centred stick", 0.05f, false, false, nullptr},
        {"the stick", 0.8f, false, false, &right},
        {"the melee target before the stick", 0.8f, true, false, &left},
        {"the stopping dash before both", 0.8f, true, true, &back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dravn->mMoveMagnitude = c.stick;
        dravn->mMoveInputFlat[0] = 1.0f, dravn->mMoveInputFlat[2] = 0.0f;
        dravn->mTargeting.mMeleeTarget = c.meleeTarget ? enemy : 0;
        dravn->mDashDirection = back;
        SetIn(dravn->Owner(), kIn_StopMoveDash, c.stoppingDash);
        Animation::AngleParams angle;
        angle.SetValue(0, 99.0f);
        animation->FillBlockParams(NameCrc("CHORE_LOCOMOTE"), NameCrc("Start"), angle);
        Animation::AngleParams expected;
        if (c.turn)
            expected.SetAngleFromDirections(dravn->GetFaceDir2D(), *c.turn);
        EXPECT_FLOAT_EQ(angle.GetValue(0), expected.GetValue(0));
        EXPECT_NE(angle.GetValue(0), 99.0f);
    }
    Animation::SpeedParams speed;
    speed.SetValue(0, 7.0f);
    animation->FillBlockParams(NameCrc("CHORE_LOCOMOTE"), NameCrc("Start"), speed);
    EXPECT_EQ(speed.GetValue(0), 7.0f) << "a speed block is not the controller's to fill";
    Animation::AngleParams untouched;
    untouched.SetValue(0, 5.0f);
    gpAnimationManager->GetAnimationComp(enemy)->FillBlockParams(NameCrc("CHORE_LOCOMOTE"), NameCrc("Start"), untouched);
    EXPECT_EQ(untouched.GetValue(0), 5.0f) << "an entity without a player component";
    gpAnimationManager->DestroyAll();
}

} // namespace
