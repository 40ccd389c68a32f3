// Ranged weapons over abilities whose attributes the tests set: the shot's
// delay, bursts, spreads, instant hits, the fire cue and the beam's growth.

#include "game/components/AudioManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/RangedWeaponManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"

#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"

#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Drives one weapon component without a world or an asset catalog. Make builds abilities in
// memory, and random draws come from a list that each test can set, so delays, burst sizes and
// spreads can be worked out by hand. Fire takes two abilities: the first governs the shot, such as
// its burst, spread and projectile kind, and the second describes the projectile, such as its cue,
// deviation and muzzle effects. Launches and one-shot sounds are recorded for checking. Calling
// Init again gives a test a fresh component in the middle of its steps.
struct Shot {
    int kind;
    Vec4 start, direction;
    RenID target;
};

class RecordingProjectiles : public ProjectileManager {
public:
    // Records the request and reports success even for a Ren that doesn't exist, so a test sees
    // exactly which stops the component asked for.
    bool Deactivate(RenID projectile) override
    {
        deactivated.push_back(projectile);
        return true;
    }
    std::vector<RenID> deactivated;
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float, float, RenID, RenID target,
                 const AbilityAssetKey&, RenID) override
    {
        shots.push_back(Shot{kind, start, direction, target});
        return 0;
    }
    std::vector<Shot> shots;
};

// Draws are handed out in order and start over at the end. The list must not be empty, since its
// size is the divisor, but it may shrink without resetting the index.
std::vector<float> gDraws;
size_t gNextDraw = 0;
RenID gTarget = 0;

class RangedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorvekResetEngineTime();
        ResetQuorvaneServices();
        RegisterRangedWeaponAttribSchema();
        gDraws = {0.5f};
        gNextDraw = 0;
        gTarget = 0;
        GetQuorvaneServices().random = [] { return gDraws[gNextDraw++ % gDraws.size()]; };
        GetQuorvaneServices().aiTarget = [](RenID) { return gTarget; };
        gpProjectileManager = &projectiles;
        gpAudioManager = &audio;
        comp.Init(5);
    }
    void TearDown() override
    {
        // Make allocated these and set up their maps, so each map is cleared before its ability is
        // deleted, and the attribute registries go only after the maps.
        for (Ability* a : made) {
            Def::DefAttribMapClear(a->mAbilityAttribs);
            delete a;
        }
        gpProjectileManager = nullptr;
        gpAudioManager = nullptr;
        Def::ClearAttribTagRegistries();
        ResetQuorvaneServices();
        MorvekResetEngineTime();
    }
    Ability* Make(std::initializer_list<std::pair<const char*, float>> floats,
                  std::initializer_list<std::pair<const char*, int>> ints = {})
    {
        // The map must be initialised before anything is set in it. Attributes not listed stay
        // unset, which is how a test asks for the component's defaults. The fixture owns the
        // result until TearDown.
        Ability* a = new Ability{};
        Def::DefInitAttribMap(a->mAbilityAttribs);
        for (const auto& [name, value] : floats)
            Def::AttribMapSetFloat(a->mAbilityAttribs, NameCrc(name), value);
        for (const auto& [name, value] : ints)
            Def::AttribMapSetInt(a->mAbilityAttribs, NameCrc(name), value);
        made.push_back(a);
        return a;
    }
    static AbilityAssetKey Key(uint32_t k) { return AbilityAssetKey{k, -1}; }

    RangedWeaponComp comp;
    RecordingProjectiles projectiles;
    AudioManager audio;
    std::vector<Ability*> made;
};

TEST_F(RangedTest, TheDelayIsDrawnBetweenItsBoundsAndBadBoundsRefuseTheAbility)
{
    // Comparisons with NaN are false, so a plain test for min above max would let it through. It
    // has its own row for that reason.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The delay is min + draw * (max - min): 1 + 0.5 * 2 = 2 for the third row. Equal bounds
    // ignore the draw and zero is a valid delay, while a negative minimum or a maximum below the
    // minimum is refused.
    const struct {
        float min, max, draw;
        bool accepted;
        float delay;
    } cases[] = {
        {2, 2, 0.0f, true, 2}, {2, 2, 0.9f, true, 2}, {1, 3, 0.5f, true, 2}, {0, 0, 0.5f, true, 0},
        {3, 2, 0.5f, false, 0}, {-1, 2, 0.5f, false, 0}, {nan, 2, 0.5f, false, 0}, {0, -1, 0.5f, false, 0},
    };
    gEngineGameTime = 10.0f;
    for (const auto& c : cases) {
        // A fresh component for each row, so an ability accepted earlier can't make a refused one
        // look accepted.
        comp.Init(5);
        gDraws = {c.draw};
        gNextDraw = 0;
        const Ability* a = Make({{"FireDelayMin", c.min}, {"FireDelayMax", c.max}});
        EXPECT_EQ(comp.StartFiringWith(Key(1), a), c.accepted) << c.min << " " << c.max;
        EXPECT_EQ(comp.firingAbility.IsEmpty(), !c.accepted);
        if (c.accepted) {
            EXPECT_FLOAT_EQ(comp.fireTimer.expiry, 10.0f + c.delay);
        }
    }
}

TEST_F(RangedTest, BurstsOfThreeWithVarianceOneAreTwoToFourAndZeroTurnsThemOff)
{
    std::set<int> sizes;
    // A size takes two draws, so pairs are tried until all three sizes have been seen. The pair
    // 0.99 and 0 gives 3 + 1 = 4, which the next part relies on.
    for (float r1 : {0.0f, 0.4f, 0.6f, 0.99f})
        for (float r2 : {0.0f, 0.6f}) {
            comp.Init(5);
            gDraws = {r1, r2};
            gNextDraw = 0;
            comp.RefreshBurst(Make({}, {{"BurstCount", 3}, {"BurstVariance", 1}}));
            EXPECT_GE(comp.burstSize, 2);
            EXPECT_LE(comp.burstSize, 4);
            sizes.insert(comp.burstSize);
        }
    EXPECT_EQ(sizes, (std::set<int>{2, 3, 4}));

    // Firing the same ability again keeps its drawn size.
    comp.Init(5);
    gDraws = {0.99f, 0.0f};
    gNextDraw = 0;
    const Ability* burst = Make({}, {{"BurstCount", 3}, {"BurstVariance", 1}});
    comp.RefreshBurst(burst);
    // A second draw would now get 0 instead of 0.99, so the size of 4 shows that the first result
    // was kept.
    gDraws = {0.0f};
    comp.RefreshBurst(burst);
    EXPECT_EQ(comp.burstSize, 4);
    EXPECT_EQ(comp.shotsLeft, 4);
    const Ability* shot = Make({});
    // Each shot takes one from shotsLeft. The first four launch, and the last two find it at 0 and
    // launch nothing.
    for (int i = 0; i < 6; ++i)
        comp.Fire(1, 0, Vec4(0, 0, 10, 1), shot, Key(2), shot);
    EXPECT_EQ(projectiles.shots.size(), 4u);  // out of shots
    EXPECT_EQ(comp.shotsLeft, 0);
    EXPECT_TRUE(comp.StartFiring(burst));      // a new burst
    // Starting refills the count from the kept size, again without a new draw.
    EXPECT_EQ(comp.shotsLeft, 4);

    comp.Init(5);
    comp.RefreshBurst(Make({}, {{"BurstCount", 0}}));
    // kBurstsOff is a marker and not a number of shots, so Fire must leave it alone. StartFiring
    // returns false here because there is no burst to begin.
    EXPECT_EQ(comp.shotsLeft, kBurstsOff);
    EXPECT_FALSE(comp.StartFiring(Make({}, {{"BurstCount", 0}})));
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), shot, Key(2), shot);
    EXPECT_EQ(comp.shotsLeft, kBurstsOff);
}

TEST_F(RangedTest, TheBeamGrowsByThreeTimesTheFrameTimeAtMostAllTheWay)
{
    comp.beamLength = 10.0f;
    comp.GrowBeam(0.1f);
    EXPECT_FLOAT_EQ(comp.currentBeamLength, 3.0f);
    comp.GrowBeam(0.1f);
    EXPECT_FLOAT_EQ(comp.currentBeamLength, 3.0f + 0.3f * 7.0f);
    // Three times 0.5 is 1.5, which is held at 1 so the beam lands exactly on its length.
    // Unlimited, it would go from 5.1 to 12.45.
    comp.GrowBeam(0.5f);
    EXPECT_FLOAT_EQ(comp.currentBeamLength, 10.0f);
}

TEST_F(RangedTest, ASpreadOfAngleZeroSendsEveryProjectileAlongTheAim)
{
    // The kind comes from the ability's attribute, so the launches show 3. The draws below differ
    // from each other, so any scatter left at angle 0 would show.
    const Ability* p = Make({{"SpreadAngle", 0}}, {{"SpreadCount", 5}, {"ProjectileKind", 3}, {"BurstCount", 0}});
    // The cast is legal because Make returns an object that isn't const; only this pointer to it
    // is.
    Def::AttribMapSetBool(const_cast<Ability*>(p)->mAbilityAttribs, NameCrc("SpreadShot"), 1);
    gDraws = {0.1f, 0.7f, 0.4f, 0.9f, 0.3f};
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(2), p);
    ASSERT_EQ(projectiles.shots.size(), 5u);
    for (const Shot& s : projectiles.shots) {
        EXPECT_EQ(s.kind, 3);
        EXPECT_FLOAT_EQ(s.direction.x, 0.0f);
        EXPECT_FLOAT_EQ(s.direction.y, 0.0f);
        EXPECT_FLOAT_EQ(s.direction.z, 1.0f);
        EXPECT_EQ(s.target, 0u);
    }
    // A wider spread stays inside its cone.
    projectiles.shots.clear();
    Ability* wide = Make({{"SpreadAngle", 45}}, {{"SpreadCount", 20}, {"ProjectileKind", 3}});
    Def::AttribMapSetBool(wide->mAbilityAttribs, NameCrc("SpreadShot"), 1);
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), wide, Key(2), wide);
    // Directions in a spread aren't normalised: z stays 1 and the sideways offset is at most the
    // tangent of the angle. For 45 degrees that is 1, hence the bound on x and y.
    ASSERT_EQ(projectiles.shots.size(), 20u);
    for (const Shot& s : projectiles.shots) {
        EXPECT_FLOAT_EQ(s.direction.z, 1.0f);
        EXPECT_LE(s.direction.x * s.direction.x + s.direction.y * s.direction.y, 1.0f + 1e-5f);
    }
}

TEST_F(RangedTest, EachProjectileAbilityPlaysItsOwnFireCue)
{
    // The shot's ability carries no cue here, so whatever plays comes from the projectile ability
    // passed last.
    const Ability* p = Make({}, {{"BurstCount", 0}});
    Ability* first = Make({});
    Def::AttribMapSetAsset(first->mAbilityAttribs, NameCrc("FireCue"), NameCrc("pew"));
    Ability* second = Make({});
    Def::AttribMapSetAsset(second->mAbilityAttribs, NameCrc("FireCue"), NameCrc("boom"));
    const Ability* silent = Make({});
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(2), first);
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(3), second);
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(4), silent);   // no cue of its own: none plays
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(2), first);
    // Four shots give three sounds. The silent one doesn't repeat the cue before it, and going
    // back to the first ability brings its cue back.
    ASSERT_EQ(audio.oneShots.size(), 3u);
    EXPECT_EQ(audio.oneShots[0].cue, NameCrc("pew"));
    EXPECT_EQ(audio.oneShots[1].cue, NameCrc("boom"));
    EXPECT_EQ(audio.oneShots[2].cue, NameCrc("pew"));
}

TEST_F(RangedTest, AShotAimedAlongTheMuzzleStaysWithinItsDeviation)
{
    const Ability* p = Make({}, {{"BurstCount", 0}, {"ProjectileKind", 2}});
    // The shots are aimed at +x, at right angles to both muzzle axes, so a direction near z or y
    // can only come from the flag. An offset of 0.1 beside a length of 1 normalises to about
    // 0.995, above the 0.99 checked.
    Ability* alongZ = Make({{"AimDeviationMax", 0.1f}});
    Def::AttribMapSetBool(alongZ->mAbilityAttribs, NameCrc("AimAlongMuzzleZ"), 1);
    Ability* alongY = Make({{"AimDeviationMax", 0.1f}});
    Def::AttribMapSetBool(alongY->mAbilityAttribs, NameCrc("AimAlongMuzzleY"), 1);
    const Ability* free = Make({});
    // Without a muzzle Ren the weapon stands at the origin facing +z.
    for (const Ability* q : {static_cast<const Ability*>(alongZ), static_cast<const Ability*>(alongY), free})
        comp.Fire(1, 0, Vec4(10, 0, 0, 1), p, Key(2), q);
    ASSERT_EQ(projectiles.shots.size(), 3u);
    EXPECT_GT(projectiles.shots[0].direction.z, 0.99f);
    EXPECT_GT(projectiles.shots[1].direction.y, 0.99f);
    EXPECT_FLOAT_EQ(projectiles.shots[2].direction.x, 1.0f);
    for (const Shot& s : projectiles.shots)
        EXPECT_NEAR(s.direction.x * s.direction.x + s.direction.y * s.direction.y + s.direction.z * s.direction.z,
                    1.0f, 1e-5f);
}

TEST_F(RangedTest, AnInstantHitLandsAtTheAimPointOnWhatTheAimLineHits)
{
    Ability* p = Make({}, {{"BurstCount", 0}});
    Def::AttribMapSetBool(p->mAbilityAttribs, NameCrc("InstantHitShot"), 1);
    // Aim point and hit differ from the position and target given to Fire, so the launch shows
    // which pair is used: it starts at the aim point and targets 11.
    comp.aimPoint = Vec4(4, 5, 6, 1);
    comp.aimHit = 11;
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(2), p);
    ASSERT_EQ(projectiles.shots.size(), 1u);
    EXPECT_EQ(projectiles.shots[0].kind, 17);
    EXPECT_EQ(projectiles.shots[0].start.y, 5.0f);
    EXPECT_EQ(projectiles.shots[0].target, 11u);
}

TEST_F(RangedTest, ADirectionIsClampedToItsAxisThenNormalised)
{
    // The input is at right angles to the axis, the furthest case short of pointing backwards. An
    // offset of 0.07 beside a length of 1 along the axis gives z of about 0.998.
    const Vec4 d = ClampDirection(Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), 0.07f);
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
    EXPECT_GT(d.z, 0.99f);
    // With a limit this wide the direction passes unclamped and is only normalised.
    const Vec4 near = ClampDirection(Vec4(0.01f, 0, 2, 0), Vec4(0, 0, 1, 0), 5.0f);
    EXPECT_NEAR(near.z, 1.0f, 1e-3f);
}

// A frame of no time is covered with a running beam in RangedWeaponEffectTests.
TEST_F(RangedTest, TheManagerKeepsOneComponentPerWeapon)
{
    RangedWeaponManager manager;
    RangedWeaponComp* c = manager.CreateRangedWeaponComp(8);
    EXPECT_EQ(manager.CreateRangedWeaponComp(8), c);
    EXPECT_EQ(manager.GetRangedWeaponComp(8), c);
    // Destroying the component leaves c dangling, so from here on only the lookup is used.
    manager.DestroyRangedWeaponComp(8);
    EXPECT_EQ(manager.GetRangedWeaponComp(8), nullptr);
}

TEST_F(RangedTest, StoppingTheProjectileEndsItsFlightOnceAndHolsteringStopsOnlyALiveOne)
{
    // The first stop asks for the end of the flight and sets the projectile to 0, which is why the
    // second does nothing. It doesn't check that 21 exists, whereas Holster makes that check for
    // 22.
    comp.SetProjectile(21);
    comp.StopProjectile();
    comp.StopProjectile();
    EXPECT_EQ(projectiles.deactivated, std::vector<RenID>{21});
    EXPECT_EQ(comp.projectile, 0u);
    comp.SetProjectile(22);   // no such entity: holstering just forgets it
    comp.Holster();
    EXPECT_EQ(projectiles.deactivated.size(), 1u);
    EXPECT_EQ(comp.projectile, 0u);
}

// The last shot's projectile ability switches the muzzle's effects.
TEST_F(RangedTest, TheProjectileAbilitySwitchesAndRestartsTheMuzzleEffects)
{
    // The fixture has no world, so the test sets up the Ren table itself before creating the
    // muzzle.
    RenInitTable(false);
    VfxManager effects;
    gpVfxManager = &effects;
    const RenID muzzle = RenCreate("muzzle", 0)->renID;
    comp.muzzleRen = muzzle;
    VfxComp* vfx = effects.GetOrCreateComp(muzzle);
    ASSERT_NE(vfx, nullptr);

    const Ability* p = Make({}, {{"BurstCount", 0}});
    Ability* q = Make({});
    Def::AttribMapSetAsset(q->mAbilityAttribs, NameCrc("MuzzleEffectStop"), NameCrc("smoke"));
    Def::AttribMapSetAsset(q->mAbilityAttribs, NameCrc("MuzzleEffectStart"), NameCrc("glow"));
    comp.RestartMuzzleEffect();   // no shot yet: nothing to switch
    EXPECT_TRUE(vfx->WantedHooks().empty());
    // Firing makes q the current projectile ability, and the muzzle calls below read their effects
    // from it.
    comp.Fire(1, 0, Vec4(0, 0, 10, 1), p, Key(2), q);
    // Started by hand so that StartMuzzleEffects has something to stop. It stops "smoke" and
    // starts "glow", and RestartMuzzleEffect then starts "smoke" again.
    vfx->StartHook(NameCrc("smoke"));
    comp.StartMuzzleEffects();
    EXPECT_FALSE(vfx->IsHookWanted(NameCrc("smoke")));
    EXPECT_TRUE(vfx->IsHookWanted(NameCrc("glow")));
    comp.RestartMuzzleEffect();
    EXPECT_TRUE(vfx->IsHookWanted(NameCrc("smoke")));

    // The manager is local to this test, so the global is cleared before it goes out of scope. The
    // Rens are destroyed before their table.
    gpVfxManager = nullptr;
    RenDestroyAll(false);
    RenDisposeTable();
}

} // namespace
