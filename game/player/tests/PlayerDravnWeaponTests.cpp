// The player's weapon taken off the hand and put back, and projectiles the
// player's blocker sends back or away.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "game/components/QuorvaneServices.h"

namespace {

using namespace PlayerDravnTesting;

// Checks how the player's weapon leaves the hand and returns, and what the blocker does with a
// projectile. The fixture builds one player per test and routes the triggerEffect service into
// this vector, so a test tells from the newest entry which effect a deflection fired. Bolt()
// supplies a projectile that the blocker accepts, and a test then changes a field of the bolt or
// of mAutoBlocker to choose the outcome. The vector outlives a single test, so SetUp must clear it
// before the hook can write to it.
std::vector<uint32_t> gDeflectionEffects;

class PlayerWeaponHandTest : public PlayerDravnTest {
protected:
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        gDeflectionEffects.clear();
        GetQuorvaneServices().triggerEffect = [](uint32_t effect, const Vec4&) { gDeflectionEffects.push_back(effect); };
        dravn = MakePlayer();
        // Six distinct values let an entry be traced to its slot: slot 0 reports 1 and slot 3
        // reports 4. The tests read 1 or 2 as a return effect and 3 or 4 as a random one.
        for (uint32_t i = 0; i < 6; ++i)
            dravn->mAutoBlocker.effects[i] = i + 1;   // as the player's attributes name them
        // Saved after the base SetUp, so this is the manager that fixture left in place and
        // expects to find again at teardown.
        mWorldAttachments = gpAttachmentManager;
    }
    void TearDown() override
    {
        GetQuorvaneServices().triggerEffect = nullptr;
        gpAttachmentManager = mWorldAttachments;   // a test's own manager was on the stack; the world frees its own
        PlayerDravnTest::TearDown();
    }
    // A bolt from a shooter ahead, flying at the player's reach through the
    // blocker's outer sphere this frame.
    AutoBlockerBolt Bolt()
    {
        AutoBlockerBolt bolt;
        bolt.ren = kNoRen;
        bolt.position = Vec4(0.0f, 0.0f, 0.5f, 1.0f);
        bolt.direction = Vec4(0.0f, 0.0f, -1.0f, 0.0f);
        bolt.speed = 3.0f;
        // The shooter stands at z = 10 and the bolt flies along -z, so "back to the shooter" means
        // a deflection with positive z.
        bolt.shooter = MakeCharacter("shooter", Vec4(0, 0, 10, 1));
        bolt.kind = kProjectileTypePulse;
        bolt.blockable = true;
        bolt.active = true;
        // Bolt() also changes the player: without this out signal and the frame time, the bolt
        // alone would not set up the block.
        SetOut(dravn->Owner(), kOut_CanBlockProjectile, true);
        dravn->mAutoBlocker.frameTime = 1.0f / 30.0f;
        return bolt;
    }

    PlayerDravn* dravn = nullptr;
    AttachmentManager* mWorldAttachments = nullptr;
};

TEST_F(PlayerWeaponHandTest, TheWeaponComesOffAndBackOnlyWithAnAttachmentComponent)
{
    dravn->SetIn(kIn_EmberbrandAvailable, true);
    EXPECT_FALSE(dravn->DetachWeapon());
    EXPECT_TRUE(dravn->SignalIn(kIn_EmberbrandAvailable)) << "nothing changes";
    EXPECT_FALSE(dravn->AttachWeapon(NameCrc("rHand"), true));

    AttachmentManager attachments;
    gpAttachmentManager = &attachments;
    ASSERT_NE(attachments.GetOrCreateComp(dravn->Owner()), nullptr);
    // Values that differ from the expected -1 and 0 are planted first, so the checks after
    // DetachWeapon prove a reset and not an untouched default.
    dravn->mWeaponReattach.handOverDuration = 0.5f;
    dravn->mWeaponReattach.secondPoint = 7;
    EXPECT_TRUE(dravn->DetachWeapon());
    EXPECT_FALSE(dravn->SignalIn(kIn_EmberbrandAvailable));
    EXPECT_EQ(dravn->mWeaponReattach.handOverDuration, -1.0f);
    EXPECT_EQ(dravn->mWeaponReattach.secondPoint, 0u);
    const Vec4 offset(0.1f, 0.2f, 0.3f, 0.0f);
    EXPECT_TRUE(dravn->AttachWeapon(NameCrc("rHand"), true, &offset));
    EXPECT_TRUE(dravn->SignalIn(kIn_EmberbrandAvailable));
    EXPECT_EQ(dravn->mWeaponReattach.point, NameCrc("rHand"));
    EXPECT_EQ(dravn->mWeaponReattach.offset[2], 0.3f);
    // The manager is a local, so its components go while it still exists and is still the global
    // one.
    attachments.DestroyAllComps();
}

TEST_F(PlayerWeaponHandTest, AProjectileTheBlockerLetsThroughTriggersTheSidesEffectAndGoesOn)
{
    EXPECT_FALSE(dravn->DeflectProjectile(nullptr));
    AutoBlockerBolt bolt = Bolt();
    bolt.blockable = false;
    EXPECT_FALSE(dravn->DeflectProjectile(&bolt));
    EXPECT_TRUE(gDeflectionEffects.empty()) << "a bolt it cannot block is not looked at";
    bolt.blockable = true;
    dravn->mAutoBlocker.thresholdBase = 0.0f;   // the meter is full: nothing is blocked
    // A false result does not mean that nothing happened: this refused bolt still fires one
    // effect, while the unblockable one above fires none.
    EXPECT_FALSE(dravn->DeflectProjectile(&bolt));
    ASSERT_EQ(gDeflectionEffects.size(), 1u);
    EXPECT_TRUE(gDeflectionEffects[0] == 1u || gDeflectionEffects[0] == 2u) << "a return effect of one side";
}

TEST_F(PlayerWeaponHandTest, ARandomDeflectionNeverGoesOnAlongTheProjectilesPath)
{
    AutoBlockerBolt bolt = Bolt();
    // The direction is drawn at random, so one pass would prove little. The threshold, meter and
    // chance are set again each time so that no deflection influences the next.
    for (int i = 0; i < 40; ++i) {
        dravn->mAutoBlocker.thresholdBase = 1e6f;   // always below the threshold
        dravn->mAutoBlocker.meter = 0.0f;
        dravn->mAutoBlocker.sendBackChance = 0.0f;
        ASSERT_TRUE(dravn->DeflectProjectile(&bolt)) << i;
        const Vec4& d = dravn->mLastDeflection;
        // The bolt's direction is (0, 0, -1), so the dot product is -d.z. A deflection of (0.6, 0,
        // 0.8) gives -0.8 and passes; (0, 0, -1) gives 1 and fails.
        EXPECT_LE(d.x * bolt.direction.x + d.y * bolt.direction.y + d.z * bolt.direction.z, 0.0f) << i;
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-4f);
    }
    EXPECT_TRUE(gDeflectionEffects.back() == 3u || gDeflectionEffects.back() == 4u) << "a random effect of one side";
    // Sent back: towards the shooter, with the return effect.
    dravn->mAutoBlocker.sendBackChance = 2.0f;
    ASSERT_TRUE(dravn->DeflectProjectile(&bolt));
    // For a unit vector, z above 0.9 means within about 26 degrees of the straight line back to
    // the shooter.
    EXPECT_GT(dravn->mLastDeflection.z, 0.9f);
    EXPECT_TRUE(gDeflectionEffects.back() == 1u || gDeflectionEffects.back() == 2u);
}

TEST_F(PlayerWeaponHandTest, TheBlendTestAsksForTheRangedBlockWithoutAProjectile)
{
    dravn->TestBlend(Vec4(0, 0, 1, 0));
    // Without a bolt the call reports no deflection, yet both ranged block signals are up after
    // the two calls.
    EXPECT_FALSE(dravn->DeflectProjectile(nullptr));
    EXPECT_TRUE(dravn->SignalIn(kIn_RangedBlock));
    EXPECT_TRUE(dravn->SignalIn(kIn_RangedBlockDirection));
}

} // namespace
