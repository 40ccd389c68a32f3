// The single-shot powers in the abilities' test world: the spherical burst
// of push bolts (with and without its lower ring), the direct explosion and
// its limits, the fireball's aim, the storm charge's marker and timer, and
// the grip combo's window over a gripped victim.

#include "game/powers/tests/GameTestWorld.h"

#include "game/player/tests/SkinnedRenRig.h"

#include "game/components/CharacterComp.h"
#include "game/components/EntityPhysics.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/CorruptionAbilities.h"
#include "game/powers/ExplosionAbilities.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/components/EventComp.h"
#include "game/powers/LightningPowers.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Names a second ability by its key: the bolt that the fireball throws, or the release whose
// marker the storm charge starts.
constexpr uint32_t kBurstLinkA = 0x8FEB0980;

struct BurstShot {
    int kind;
    Vec4 start, direction;
    float speed, lifetime;
    RenID owner, target;
    AbilityAssetKey ability;
};

// Records each launch in order, which lets the burst test identify its rings by index.
struct BurstRecorder : ProjectileManager {
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID owner,
                 RenID target, const AbilityAssetKey& ability, RenID) override
    {
        shots.push_back({kind, start, direction, speed, lifetime, owner, target, ability});
        return RenID(8000 + shots.size());
    }
    std::vector<BurstShot> shots;
};

struct BurstBlast {
    uint32_t type;
    Vec4 centre;
    float radius;
};
// The explosion response below captures nothing, so it finds the running fixture's list through
// this pointer, which is set only between SetUp and TearDown.
std::vector<BurstBlast>* gBurstBlasts = nullptr;

// Runs single powers for an owner at the origin facing +Z and collects what they cause in two
// lists, one of shots and one of explosions.
class ExplosionTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterLightningAttribSchema();
        RegisterRangedWeaponAttribSchema();
        RegisterProjectileAttribSchema();
        RegisterCharacterAttribSchema();
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterExplosionAbilities();
        RegisterVurorPowerStarts();
        gpProjectileManager = &recorder;
        // Set before the response is installed, since the response writes through it unchecked;
        // TearDown undoes the two in the opposite order.
        gBurstBlasts = &blasts;
        MorvekLua::SetExplosionResponse([](uint32_t type, const Vec4& centre, float radius) {
            gBurstBlasts->push_back({type, centre, radius});
        });
        owner = Make("owner", Vec4(0, 0, 0, 1), kCharacter);
        Face(owner, Vec4(0, 0, 1, 0));
    }
    void TearDown() override
    {
        MorvekLua::SetExplosionResponse(nullptr);
        gBurstBlasts = nullptr;
        AbilityManager::Get()->Clear();
        gpProjectileManager = nullptr;
        AbilityWorld::TearDown();
    }
    // The name only picks one of the test world's definitions; the function assigned here decides
    // which power it performs. That is why a fireball can run under "lightning".
    Ability* Use(const char* name, eAbilityFunc func)
    {
        Ability* def = Def(name);
        def->mExecution.funcAbility = func;
        return def;
    }
    // Callers pass their own data when they need to read back what the ability wrote into it, such
    // as the target or the direction.
    bool Run(const char* name, RenID user, AbilityData* data = nullptr)
    {
        AbilityData empty;
        return ExecuteAbility(user, AbilityKey(name), data ? data : &empty);
    }

    BurstRecorder recorder;
    std::vector<BurstBlast> blasts;
    RenID owner = 0;
};

// Fifteen shots are 8 level ones, 6 raised by 50 degrees and 1 straight up. A player adds 6
// lowered by 50 degrees and 1 straight down before that last one, 22 in all, unless the mirrored
// flag's event is set.
TEST_F(ExplosionTest, ASphericalBurstSendsItsRingsAndThePlayerOneMoreBelow)
{
    Ability* burst = Use("area", ABILITYFUNC_SPHERICAL_EXPLOSION);
    SetFloat(burst, kAbilitySpeedAttrib, 20.0f);
    // The lifetime comes from range over speed: 60 / 20 = 3 s.
    burst->mInitiateCheck.fMaxRange = 60.0f;
    SetInt(burst, kBurstAbilityAttrib, int(Key(AbilityPath("push"))));
    const RenID player = Make("player", Vec4(10, 0, 0, 1), kCharacter | kPlayer);
    struct Case {
        RenID user;
        bool event9;
        size_t shots;
    } cases[] = {{owner, false, 15}, {player, false, 22}, {player, true, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shots);
        SCOPED_TRACE(c.event9);
        recorder.shots.clear();
        SetIn(c.user, kPlayerMirroredFlagEvent, c.event9);
        ASSERT_TRUE(Run("area", c.user));
        ASSERT_EQ(recorder.shots.size(), c.shots);
        for (size_t i = 0; i < c.shots; ++i) {
            const BurstShot& s = recorder.shots[i];
            EXPECT_EQ(s.kind, PROJECTILE_TYPE_VURORPUSH);
            EXPECT_FLOAT_EQ(s.lifetime, 3.0f);
            EXPECT_EQ(s.ability, AbilityKey("push"));
            EXPECT_EQ(s.target, 0u);
            EXPECT_NEAR(std::hypot(s.direction.x, s.direction.y, s.direction.z), 1.0f, 1e-5f);
        }
        const auto& s = recorder.shots;
        EXPECT_NEAR(s[0].direction.z, 1.0f, 1e-6f) << "the level ring begins along +Z";
        EXPECT_NEAR(s[2].direction.x, 1.0f, 1e-5f) << "a quarter turn two shots on";
        // The indices rely on the launch order: 0 to 7 level, 8 to 13 raised, then for the longer
        // burst 14 to 19 lowered and 20 down.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_NEAR(s[i].direction.y, 0.0f, 1e-6f);
        for (size_t i = 8; i < 14; ++i)
            EXPECT_NEAR(s[i].direction.y, std::sin(50.0f * 3.14159265f / 180.0f), 1e-5f);
        // The raised ring has a shot every 60 degrees, so its fourth, index 11, is turned by 180
        // degrees and points backwards.
        EXPECT_NEAR(s[11].direction.z, -std::cos(50.0f * 3.14159265f / 180.0f), 1e-5f) << "half way round";
        if (c.shots == 22) {
            for (size_t i = 14; i < 20; ++i)
                EXPECT_NEAR(s[i].direction.y, -std::sin(50.0f * 3.14159265f / 180.0f), 1e-5f);
            EXPECT_EQ(s[20].direction.y, -1.0f);
        }
        EXPECT_EQ(s.back().direction.y, 1.0f) << "the last goes straight up";
    }
}

// A radius of exactly 100 still explodes and 100.001 does not. A radius or force of 0, or mode 2,
// is refused as well, and each refusal has to return false without calling the response.
TEST_F(ExplosionTest, TheDirectExplosionWorksOnlyWithinItsLimits)
{
    Ability* blast = Use("falloff", ABILITYFUNC_DO_EXPLOSION);
    SetFloat(blast, kExplosionForceAttrib, 50.0f);
    SetInt(blast, kExplosionModeAttrib, 1);
    Def::AttribMapSetString(blast->mAbilityAttribs, kExplosionEffectAttrib, "Boom");
    struct Case {
        float force, radius;
        int mode;
        bool explodes;
    } cases[] = {
        {50.0f, 100.0f, 1, true},  {50.0f, 100.001f, 1, false}, {50.0f, 0.0f, 1, false},
        {0.0f, 10.0f, 1, false},   {50.0f, 10.0f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        SCOPED_TRACE(c.force);
        SCOPED_TRACE(c.mode);
        blasts.clear();
        SetFloat(blast, kExplosionForceAttrib, c.force);
        SetFloat(blast, kExplosionRadiusAttrib, c.radius);
        SetInt(blast, kExplosionModeAttrib, c.mode);
        AbilityData data;
        const bool result = Run("falloff", owner, &data);
        ASSERT_EQ(blasts.size(), c.explodes ? 1u : 0u);
        if (!c.explodes) {
            EXPECT_FALSE(result);
            continue;
        }
        EXPECT_EQ(blasts[0].type, NameCrc("Boom"));
        EXPECT_EQ(blasts[0].radius, c.radius);
        // On success the ability writes its user into the data as the target.
        EXPECT_EQ(data.target, owner);
    }
    EXPECT_FALSE(Run("falloff", 0));
}

TEST_F(ExplosionTest, TheFireballFliesAtItsTargetOrAheadRaisedByItsHeight)
{
    Ability* fireball = Use("lightning", ABILITYFUNC_VUROR_FIREBALL_CB);
    SetFloat(fireball, kAbilitySpeedAttrib, 10.0f);
    SetFloat(fireball, kAbilityDurationAttrib, 2.0f);
    // The height lifts the point aimed at, which without a target lies 20 units ahead, so the same
    // number here gives equal parts forward and up.
    SetFloat(fireball, kFireballHeightAttrib, 20.0f);
    SetInt(fireball, kBurstLinkA, int(Key(AbilityPath("shock"))));
    ASSERT_TRUE(Run("lightning", owner));
    ASSERT_EQ(recorder.shots.size(), 1u);
    // Refers into the recorder's vector, so it must be read before the next launch, which may move
    // the elements.
    const BurstShot& ahead = recorder.shots[0];
    EXPECT_EQ(ahead.kind, PROJECTILE_TYPE_PROJECTILE_DROP);
    EXPECT_EQ(ahead.target, 0u);
    EXPECT_EQ(ahead.ability, AbilityKey("shock"));
    EXPECT_FLOAT_EQ(ahead.lifetime, 2.0f);
    // 20 ahead and 20 up: 45 degrees.
    EXPECT_NEAR(ahead.direction.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(ahead.direction.y, std::sqrt(0.5f), 1e-5f);

    // To the side of an owner that faces +Z, so a direction along +X can come only from aiming at
    // the target.
    const RenID target = Make("target", Vec4(30, 0, 0, 1), kCharacter);
    // The target is taken from the character's combo target; the data passed in names none.
    CharacterOf(owner)->comboTarget = target;
    // Back to no height, as otherwise the second shot would also be tilted upwards.
    SetFloat(fireball, kFireballHeightAttrib, 0.0f);
    AbilityData right;
    right.linkedRen = 1;
    ASSERT_TRUE(Run("lightning", owner, &right));
    ASSERT_EQ(recorder.shots.size(), 2u);
    EXPECT_EQ(recorder.shots[1].target, target);
    EXPECT_NEAR(recorder.shots[1].direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(right.direction.x, 1.0f, 1e-5f) << "the data keeps the direction";
}

// The data's linkedRen serves as a selector here and not as a Ren: 1 takes the right weapon bone
// and 0 the left. The expected 0.8 is the hand's 0.6 from the middle plus the weapon bone's 0.2.
TEST_F(ExplosionTest, TheFireballLeavesFromTheRightOrTheLeftWeaponBoneByTheSelector)
{
    Ability* fireball = Use("lightning", ABILITYFUNC_VUROR_FIREBALL_CB);
    SetFloat(fireball, kAbilitySpeedAttrib, 10.0f);
    SetFloat(fireball, kAbilityDurationAttrib, 2.0f);
    // The rig's hands with a weapon bone each, a fifth of a unit further out.
    PlayerTest::SkinnedRenRig rig;
    const struct {
        const char* name;
        int parent;
        float x;
    } weapons[] = {{"rweapon[0]", 4, -0.2f}, {"lweapon[0]", 5, 0.2f}};
    // Each bone goes into three parallel arrays, so matrix, name and parent have to be added
    // together to keep the same index.
    for (const auto& w : weapons) {
        VintraMath::Mat44 m;
        m.m[3][0] = w.x;
        rig.matrices.push_back(m);
        rig.crcs.push_back(NameCrc(w.name));
        rig.parents.push_back(w.parent);
    }
    // Adding the bones may have moved the vectors' storage, so the skeleton's pointers and its
    // count are set again before a Ren is made from it.
    rig.skeleton->basePose = rig.matrices.data();
    rig.skeleton->boneCrcs = rig.crcs.data();
    rig.skeleton->boneParents = rig.parents.data();
    rig.skeleton->boneCount = int(rig.parents.size());
    const RenID caster = rig.Make("caster", Vec4(20, 0, 0, 1));
    ASSERT_NE(caster, 0u);
    const struct {
        RenID selector;
        float x;
    } cases[] = {{1, 20.0f - 0.8f}, {0, 20.0f + 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        recorder.shots.clear();
        AbilityData data;
        data.linkedRen = c.selector;
        ASSERT_TRUE(Run("lightning", caster, &data));
        ASSERT_EQ(recorder.shots.size(), 1u);
        EXPECT_NEAR(recorder.shots[0].start.x, c.x, 1e-4f);
        EXPECT_NEAR(recorder.shots[0].start.y, 1.4f, 1e-4f);
        EXPECT_NEAR(recorder.shots[0].start.z, 0.0f, 1e-4f);
    }
    // The Ren has to go before the rig, a local whose arrays hold its skeleton's bones.
    RenDestroy(caster);
}

// The charge's own timer lasts the third level's time × the talent multiplier, plus one second: 2
// × 1.5 + 1 = 4 s. The added second is not scaled, or the result would be 4.5 s.
TEST_F(ExplosionTest, TheStormChargeLeavesAMarkerAndATimerOfTheThirdLevelAndOneSecond)
{
    Ability* charge = Use("untimed", ABILITYFUNC_VUROR_STORM_CHARGE);
    SetInt(charge, kBurstLinkA, int(Key(AbilityPath("other"))));
    SetFloat(Def("other"), kChargeLevel3Attrib, 2.0f);
    CharacterOf(owner)->SetTalentMultiplier(kTalentReducedChargeTime, 1.5f);
    ASSERT_TRUE(Run("untimed", owner));
    AbilityManager* abilities = AbilityManager::Get();
    const AbilityTimer* marker = abilities->FindTimer(owner, AbilityKey("other"), true);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->untimed);
    const AbilityTimer* own = abilities->FindTimer(owner, AbilityKey("untimed"), true);
    ASSERT_NE(own, nullptr);
    EXPECT_NEAR(own->endTime - own->startTime, 4.0f, 1e-5f);
    // Eight steps of 0.5 s reach exactly those 4 s, which is enough to end the timer.
    Step(0.5f, 8);
    EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("untimed"), true), nullptr);
    EXPECT_NE(abilities->FindTimer(owner, AbilityKey("other"), true), nullptr) << "the marker waits for the release";
}

// A charge needs two free timer slots, one for the marker and one for itself. The case with one
// free slot matters most: one of the two timers would still fit, yet the failed start must leave
// neither behind.
TEST_F(ExplosionTest, AStormChargeWithoutRoomForItsTimersFailsAndLeavesNoMarker)
{
    Ability* charge = Use("untimed", ABILITYFUNC_VUROR_STORM_CHARGE);
    SetInt(charge, kBurstLinkA, int(Key(AbilityPath("other"))));
    SetFloat(Def("other"), kChargeLevel3Attrib, 2.0f);
    const RenID holder = Make("holder", Vec4(5, 0, 0, 1), kPlain);
    const struct {
        int free;
        bool started;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    AbilityManager* abilities = AbilityManager::Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        abilities->Clear();
        // Another Ren takes up the slots and leaves only the given number free, so the searches
        // for the owner's timers below are not confused by the fillers.
        FillTimers(holder, c.free);
        EXPECT_EQ(Run("untimed", owner), c.started);
        EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("other"), true) != nullptr, c.started) << "the marker";
        EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("untimed"), true) != nullptr, c.started) << "the charge";
    }
    abilities->Clear();
}

// Adds a grip manager and a combo with a 3 s window whose renewals each allow a hold of 1.5 s. The
// test drives the grip's state by hand, and the combo's timer reads and changes it.
class GripCombo : public ExplosionTest {
protected:
    static constexpr uint32_t kBlastEffect = 0x4D1162EB;   // the grip-held explosion's own effect
    static constexpr uint32_t kEndEffect = 0x6C6F7365;
    void SetUp() override
    {
        ExplosionTest::SetUp();
        RegisterLightningPowers();
        // Owned by this fixture through the global. TearDown deletes it only after clearing the
        // timers, because a running combo works on the grip component.
        gpVurorGripManager = new VurorGripManager;
        grip = gpVurorGripManager->CreateVurorGripComp(owner);
        gpVurorGripManager->InitVurorGripComp(owner);
        victim = Make("victim", Vec4(0, 0, 3, 1), kCharacter);
        combo = Use("timed", ABILITYFUNC_VUROR_GRIP_CD);
        SetFloat(combo, kGripComboWindowAttrib, 3.0f);
        SetFloat(combo, kAbilityDurationAttrib, 1.5f);   // each renewal's hold limit
        SetInt(combo, kGripComboEndEffectAttrib, int(kEndEffect));
        // The same number is both the attribute's key and the effect stored under it, so the
        // Triggered count for it finds this explosion.
        SetInt(combo, kBlastEffect, int(kBlastEffect));
        CharacterOf(owner)->comboTarget = victim;
    }
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        ExplosionTest::TearDown();
    }
    // Puts the slot straight into the holding state, skipping whatever leads up to it, and returns
    // its index so that the test can advance the hold time.
    int Grip(RenID ren)
    {
        const int slot = grip->FindOrAllocateSlot(ren, false);
        grip->Slot(slot)->state = VurorGripParams::kHolding;
        return slot;
    }
    EventComp* Events(RenID ren) { return gpEventManager->GetEventComp(ren); }
    // Counts all triggers since the list was last cleared, so a test with several rounds has to
    // clear it between them.
    int Triggered(uint32_t effect) const
    {
        int n = 0;
        for (const auto& t : vfx->triggered)
            n += t.effect == effect ? 1 : 0;
        return n;
    }
    bool Running() { return AbilityManager::Get()->FindTimer(owner, AbilityKey("timed"), true) != nullptr; }

    VurorGripComp* grip = nullptr;
    RenID victim = 0;
    Ability* combo = nullptr;
};

// With a renewal each second the combo lasts its whole window of 3 s, although a single hold is
// limited to 1.5 s. With only the renewal at the opening it ends when that hold runs out, at about
// 1.5 s. Both ways finish with one end effect and one explosion.
TEST_F(GripCombo, TheVictimsRenewalsHoldTheGripForTheWholeWindowWhichEndsInTheExplosion)
{
    struct Case {
        bool renewEverySecond;
        float lastsAtLeast, endsBy;
    } cases[] = {{true, 2.85f, 3.15f}, {false, 1.35f, 1.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renewEverySecond);
        vfx->triggered.clear();
        const int slot = Grip(victim);
        ASSERT_GE(slot, 0);
        Events(victim)->SetStatusFlag(kGripComboRenewStatus, true);   // raised as the combo opens
        AbilityData data;
        data.target = victim;
        ASSERT_TRUE(ExecuteAbility(owner, AbilityKey("timed"), &data));
        EXPECT_TRUE(InSignalOf(victim, kGripComboVictimEvent));
        float t = 0.0f, ended = -1.0f;
        // The limit of 4 s stops the loop if the combo never ends; ended then stays at −1 and the
        // first check after the loop fails.
        while (t < 4.0f && ended < 0.0f) {
            // Nothing else in this loop counts the hold, so without this line it would never reach
            // its limit.
            grip->Slot(slot)->holdTime += 0.05f;   // as the grip's think counts it
            Step(0.05f);
            t += 0.05f;
            // True for the one step in which t reaches a whole second. The small addition makes up
            // for rounding: a sum of 0.99999 would otherwise leave almost 1 as its remainder and
            // the renewal would be skipped.
            if (c.renewEverySecond && std::fmod(t + 1e-4f, 1.0f) < 0.05f)
                Events(victim)->SetStatusFlag(kGripComboRenewStatus, true);
            if (!Running())
                ended = t;
        }
        EXPECT_GE(ended, c.lastsAtLeast);
        EXPECT_LE(ended, c.endsBy);
        // The limit itself stays at 1.5 even after 3 s of holding, so a renewal works by starting
        // the count again and not by raising the limit.
        EXPECT_FLOAT_EQ(grip->Slot(slot)->holdLimit, 1.5f);
        EXPECT_EQ(Triggered(kEndEffect), 1);
        EXPECT_EQ(Triggered(kBlastEffect), 1);
        EXPECT_FALSE(InSignalOf(victim, kGripComboVictimEvent));
        // Frees the slot, so the next case begins with a new hold instead of this one's used-up
        // time.
        grip->InvalidateSlot(slot);
    }
}

// The combo does not check the grip when it starts, only when it updates: with no slot holding the
// victim it starts, then ends in the first step with its explosion and with the victim's event
// lowered. A target that is no live Ren is refused at the start.
TEST_F(GripCombo, ALetGoVictimEndsTheComboAtOnceAndADeadTargetStartsNothing)
{
    AbilityData data;
    data.target = victim;
    ASSERT_TRUE(ExecuteAbility(owner, AbilityKey("timed"), &data));   // held by no slot
    Step(0.05f);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Triggered(kBlastEffect), 1);
    EXPECT_FALSE(InSignalOf(victim, kGripComboVictimEvent));

    AbilityData none;
    none.target = 4242;   // never a live Ren
    EXPECT_FALSE(ExecuteAbility(owner, AbilityKey("timed"), &none));
    EXPECT_FALSE(Running());
}

} // namespace
