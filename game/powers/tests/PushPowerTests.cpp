// The push powers in the abilities' test world under real physics: the push
// routine's force by falloff, shield, status, charge and tilt (a crate of
// mass 1 flies at 400 times the force), the forward push attack's pitch,
// the dash, the picked-up and thrown objects, the area push damage and its
// follow-up, the dash push's sweep, and the charges and releases of repulse
// and the vazid wave.
#include "game/powers/tests/GameTestWorld.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/ai/AIBehaviorEvasion.h"
#include "game/ai/AIComp.h"
#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/PushPowers.h"
#include "game/powers/ThrownObjectPool.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;
using VintraMath::Vec4;

// Attribute tags, not ability keys: Link stores the key of another ability in a definition under
// one of these. The release powers read the E tag as level 1, G as level 2 and the third as level
// 3, while the A tag names the single follow-up of a charge, a slam or a damaging push.
constexpr uint32_t kLinkedAAsset = 0x8FEB0980, kLinkedEAsset = 0x0D066D9D, kLinkedGAsset = 0x90098CEB,
                   kLinkedLevel3Asset = 0xEC68A930;
// Index k belongs to charge level k + 1. The times sit on the release ability and the effects on
// the charge ability, so a test of the levels has to fill in two definitions.
constexpr uint32_t kPushTestLevelTimes[3] = {0x6A455D72, 0xA1198ED7, 0x278DFC79};
constexpr uint32_t kPushTestLevelEffects[3] = {0x1CBCAC1E, 0x21DC85AE, 0x667CFF7E};
constexpr uint32_t kPushTestBaseDamage = 0x0DEBCA98, kPushTestAreaRadius = 0x0D8944C2;

// The arguments of one projectile start. RecordingProjectiles fills it by position, so the order
// of the members has to match the braces there.
struct Launch {
    int kind;
    Vec4 start, direction;
    float speed, lifetime;
    RenID owner, target;
};

// Takes the place of the projectile manager, so a start is written down and nothing flies. Inside
// this struct the name Launch means the method, which is why the record type is spelled ::Launch
// here and in the tests.
struct RecordingProjectiles : ProjectileManager {
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID attacker,
                 RenID target, const AbilityAssetKey&, RenID) override
    {
        launched.push_back({kind, start, direction, speed, lifetime, attacker, target});
        // The entry is already in the list, so ids run from 1001 upward and are not zero. Clearing
        // the list makes them begin at 1001 again, so an id is unique only between two clears.
        return RenID(1000 + launched.size());
    }
    std::vector<::Launch> launched;
};

// A global because the registered start is a free function and has no fixture to write to. It
// points at the fixture's list from SetUp to TearDown and is null otherwise, so the recording
// start must not run outside a test.
std::vector<AbilityAssetKey>* gPushTestStarts = nullptr;   // the abilities the recording start ran

// Returning true reports the ability as started, so the power that triggered it carries on as
// after a real start. Just the key is kept, in the order of the starts.
bool RecordPushTestStart(RenID, AbilityAssetKey ability, AbilityData*)
{
    gPushTestStarts->push_back(ability);
    return true;
}

// Leaves w out, so positions with w = 1 and directions with w = 0 measure alike.
float PushTestLength(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Shared base of the tests below: an AI owner at the origin facing +z, and a push of fixed force
// 10. Anything placed at x = 0 with a positive z therefore lies straight ahead of the owner, and a
// full push on it runs along +z.
class PushPowerWorld : public AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterPushPowerAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        AbilityWorld::SetUp();
        // The manager and the list are members of the fixture, so both globals stay valid until
        // TearDown resets them.
        gpProjectileManager = &projectiles;
        gPushTestStarts = &starts;
        RegisterPushPowers();
        RegisterVurorPowerStarts();
        // An ability whose function is ABILITYFUNC_HEAL now does nothing but add its key to
        // starts. Tests give linked abilities this function to see which of them a power picked.
        RegisterAbilityStart(ABILITYFUNC_HEAL, RecordPushTestStart);
        Def("plain")->mExecution.funcAbility = ABILITYFUNC_HEAL;
        // A fixed seed makes the random draws of the powers the same on each run.
        VintraMath::SetRandomSeed(99);
        owner = Make("owner", Vec4(0, 0.5f, 0, 1), kCharacter | kAI);
        Face(owner, Vec4(0, 0, 1, 0));
        push = AbilityKey("push");
        Ability* def = Def("push");
        // Equal minimum and maximum take the chance out of the force. A full push is then 10,
        // which a crate shows as a speed of 400 * 10 = 4000.
        SetFloat(def, PushAttrib::kForceMin, 10.0f);
        SetFloat(def, PushAttrib::kForceMax, 10.0f);
    }
    void TearDown() override
    {
        // Both globals are dropped before the base world goes down, so nothing that runs during or
        // after its teardown can reach this fixture through them.
        gPushTestStarts = nullptr;
        gpProjectileManager = nullptr;
        AbilityWorld::TearDown();
    }
    // A crate of mass 1 that a push of force F sets flying at 400 F.
    RenID Crate(const char* name, const Vec4& at, int parts = kPlain)
    {
        // The Ren comes first because the body is tied to its id and its physics component. With
        // kCharacter in parts the result is a character that also has a body whose velocity can be
        // measured.
        const RenID id = Make(name, at, parts);
        CharacterRoom::DynamicBodyOf(*rig.world, *gpPhysicsManager->GetOrCreatePhysicsComp(id), id, at.x, at.y, at.z,
                                     0.25f, 1.0f);
        return id;
    }
    // Dereferences the component without a check, so the Ren must have one, as those made by Crate
    // do.
    Vec4 Velocity(RenID ren) { return gpPhysicsManager->FindPhysicsComp(ren)->GetVelocity(); }
    // Undoes the factor of 400: a speed of 2400 reads as force 6. It is a length, so it says
    // nothing about direction, and it includes whatever speed the body had before the push. Tests
    // therefore use a fresh crate or compare with an earlier reading.
    float Force(RenID ren) { return PushTestLength(Velocity(ren)) / 400.0f; }
    // Calls the push routine directly, without starting an ability. The first input, a, goes to
    // the distance curve and q to the angle curve; the defaults 1 and 0 give the full force. The
    // result tells whether a push took place.
    bool Push(RenID victim, float a = 1.0f, float q = 0.0f)
    {
        AbilityData data;
        data.target = victim;
        data.values[1] = a;
        data.values[2] = q;
        return PushAbilityTarget(owner, push, &data);
    }
    // Makes one ability name another by storing the second one's key as an integer attribute of
    // the first. Writing 0 under the same tag empties the slot again, which the wave test uses.
    void Link(const char* from, uint32_t assetTag, const char* to)
    {
        SetInt(Def(from), assetTag, int(Key(AbilityPath(to))));
    }
    GameComp* GameOf(RenID ren) { return gpGameManager->FindGameComp(ren); }

    RecordingProjectiles projectiles;
    std::vector<AbilityAssetKey> starts;
    RenID owner = 0;
    AbilityAssetKey push;
};

// --- the push routine ------------------------------------------------------------

TEST_F(PushPowerWorld, ThePushForceFollowsTheFalloffCurvesOfObjectsAndCharacters)
{
    Ability* def = Def("push");
    // Objects: the first curve ends at 0.2 through (0.5, 0.6), the second at 0.3 through (0.5, 0.5).
    SetFloat(def, PushAttrib::kObjectFalloff.end1, 0.2f);
    // The middle key places a point inside the curve: at input 0.5 the factor is 0.6, so a force
    // of 10 becomes 6.
    SetFloat(def, PushAttrib::kObjectFalloff.midX1, 0.5f);
    SetFloat(def, PushAttrib::kObjectFalloff.midY1, 0.6f);
    SetFloat(def, PushAttrib::kObjectFalloff.end2, 0.3f);
    SetFloat(def, PushAttrib::kObjectFalloff.midX2, 0.5f);
    SetFloat(def, PushAttrib::kObjectFalloff.midY2, 0.5f);
    // The second curve multiplies the first. With a = 1 and q = 1 the factors are 1 and 0.3, so 10
    // becomes 3.
    SetBool(def, PushAttrib::kSecondCurve, true);
    // Characters fall off to nothing on the first curve.
    SetFloat(def, PushAttrib::kCharacterFalloff.end1, 0.0f);
    // Same input, other curve: at 0.5 a character gets 10 * 0.5 = 5 where an object gets 6, so the
    // result shows which set of keys was read.
    SetFloat(def, PushAttrib::kCharacterFalloff.midX1, 0.5f);
    SetFloat(def, PushAttrib::kCharacterFalloff.midY1, 0.5f);
    struct Case {
        const char* what;
        float a, q;
        bool character;
        float force;   // 0: no push
    };
    // The force is 10 times the factors of the curves: 10 * 0.2 = 2 at no distance input, 10 * 0.6
    // = 6 at the middle key. The two zeros arise differently: the negative input is below the
    // curve's range, while the character's curve itself ends at 0.
    const Case cases[] = {
        {"full inputs give the full curves", 1.0f, 0.0f, false, 10.0f},
        {"no distance input: the first curve's end", 0.0f, 0.0f, false, 2.0f},
        {"half: its middle key", 0.5f, 0.0f, false, 6.0f},
        {"the widest angle: the second curve's end", 1.0f, 1.0f, false, 3.0f},
        {"a negative input pushes nothing", -0.5f, 0.0f, false, 0.0f},
        {"a character takes the characters' curve", 0.5f, 0.0f, true, 5.0f},
        {"and at no distance nothing", 0.0f, 0.0f, true, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name uses n before the next line raises it, so name and position share one number.
        // The crates stand 2 apart and each case gets one at rest.
        const std::string name = "crate" + std::to_string(n);
        const RenID crate = Crate(name.c_str(), Vec4(float(n++) * 2.0f, 0.5f, 4, 1), c.character ? kCharacter : kPlain);
        // A force of 0 must also be reported as no push, so the return value and the body's speed
        // are checked against the same number.
        EXPECT_EQ(Push(crate, c.a, c.q), c.force > 0.0f);
        EXPECT_NEAR(Force(crate), c.force, 1e-3f);
    }
}

// Three things that alter a push before it reaches the body: a shield stops the force but not the
// damage, a status bit refuses the push outright, and a charge scales it.
TEST_F(PushPowerWorld, AShieldAnUntouchableVictimAndTheChargeChangeTheForce)
{
    // A shielded character is not pushed, but the grip push hit's damage still lands.
    const RenID shielded = Crate("shielded", Vec4(0, 0.5f, 4, 1), kCharacter);
    // The shield needs a Ren of its own to count as active. The assertion below makes sure it
    // does, since otherwise the missing push would prove nothing about shields.
    CharacterOf(shielded)->shieldRen = Make("shield", Vec4(0, 0.5f, 4, 1), kPlain);
    CharacterOf(shielded)->shieldAbsorb = 0.5f;   // half of the damage gets through
    ASSERT_TRUE(CharacterOf(shielded)->IsShieldActive());
    SetFloat(Def("push"), kPushTestBaseDamage, 5.0f);
    GameOf(shielded)->SetMaxHealth(100.0f);
    GameOf(shielded)->SetHealth(100.0f);
    // Switches the definition from a direct push to an ability that damages as well, which is why
    // this part runs through ExecuteAbility and not through Push.
    Def("push")->mExecution.funcAbility = ABILITYFUNC_VURORGRIP_PUSH_HIT;
    // PushDamageWorld does this in its SetUp; this test uses the plain push fixture and has to
    // bind the services itself before damage is dealt.
    BindAbilityServices();
    AbilityData hit;
    hit.target = shielded;
    EXPECT_TRUE(ExecuteAbility(owner, push, &hit));
    EXPECT_NEAR(Force(shielded), 0.0f, 1e-4f);
    // Asks just for a loss of health, so the test does not depend on how the damage is worked out
    // from base damage and shield.
    EXPECT_LT(GameOf(shielded)->GetHealth(), 100.0f) << "damaged all the same";

    const RenID ghost = Crate("ghost", Vec4(2, 0.5f, 4, 1));
    for (const uint32_t bit : {kGameStatusUntouchable, kGameStatusPushBlocked}) {
        // Assigns the whole word, so the second round tests its bit without the first one still
        // set.
        GetGameQuorvaneComp(ghost)->statusWord = bit;
        EXPECT_FALSE(Push(ghost)) << bit;
    }
    EXPECT_NEAR(Force(ghost), 0.0f, 1e-4f);

    // A charge bonus of 0.5: full charge gives 1.5 times the force; with no timer running the
    // elapsed time is -1 and the bonus takes half away, as the routine reads it.
    SetFloat(Def("push"), PushAttrib::kFullChargeTime, 1.0f);
    // The bonus lives on the pusher and not on the ability. The factor is 1 + 0.5 * charge, with
    // charge as elapsed time over the full charge time of 1.
    RenAttribSetFloat(owner, kRenChargeBonusAttrib, 0.5f);
    const RenID idle = Crate("idle", Vec4(4, 0.5f, 4, 1));
    EXPECT_TRUE(Push(idle));
    // With no timer the elapsed time reads -1: 10 * (1 - 0.5) = 5.
    EXPECT_NEAR(Force(idle), 5.0f, 1e-3f);
    // A length of -1 gives a timer without an end, so it is still running after the wait below.
    AbilityManager::Get()->StartTimer(owner, push, kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr);
    // Waits twice the full charge time to show the cap: the charge counts as 1 and gives 10 * 1.5
    // = 15, where an uncapped 2 would give 20.
    Advance(2.0f);
    const RenID charged = Crate("charged", Vec4(6, 0.5f, 4, 1));
    EXPECT_TRUE(Push(charged));
    EXPECT_NEAR(Force(charged), 15.0f, 1e-3f);
}

// Covers a victim that disappears between aiming and pushing, and the tilt that lifts a push off
// its line.
TEST_F(PushPowerWorld, AVanishedVictimEndsThePushersTimersAndATiltTurnsThePushUpward)
{
    // Something has to be running for the failed push to end; without this timer the check on the
    // elapsed time would hold from the start.
    AbilityManager::Get()->StartTimer(owner, push, kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr);
    const RenID gone = Make("gone", Vec4(0, 0.5f, 4, 1), kPlain);
    // The id is kept after its Ren is destroyed, so the push receives a target that no longer
    // resolves.
    RenDestroy(gone);
    EXPECT_FALSE(Push(gone));
    // A negative elapsed time means that no timer is running for this owner and ability. The tests
    // below use the same reading.
    EXPECT_LT(AbilityManager::Get()->GetTimerElapsed(owner, push), 0.0f) << "the pusher's timer ended";

    // Equal limits fix the random tilt at 30 degrees.
    SetFloat(Def("push"), PushAttrib::kTiltMin, 30.0f);
    SetFloat(Def("push"), PushAttrib::kTiltMax, 30.0f);
    const RenID crate = Crate("crate", Vec4(0, 0.5f, 4, 1));
    ASSERT_TRUE(Push(crate));
    const Vec4 v = Velocity(crate);
    // The push runs along +z, so the angle between v.y and v.z is the tilt. The factor 0.017453292
    // is one degree in radians, and the absolute value accepts a tilt of either sign.
    EXPECT_NEAR(std::fabs(std::atan2(v.y, v.z)) / 0.017453292f, 30.0f, 0.5f) << "30 degrees off the line of the push";
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
}

// With the search on, a Ren inside the cone ahead of the victim turns the push toward
// itself and the random tilt is left out; one outside the cone, or the search off,
// leaves the push on its line with the tilt.
TEST_F(PushPowerWorld, ASearchTurnsThePushTowardARenInsideItsConeAndLeavesOutTheTilt)
{
    Ability* def = Def("push");
    // The cone starts at the victim and opens along the push, 10 long and 30 degrees to either
    // side.
    SetFloat(def, PushAttrib::kRedirectLength, 10.0f);
    SetFloat(def, PushAttrib::kRedirectHalfAngle, 30.0f);
    SetFloat(def, PushAttrib::kTiltMin, 20.0f);
    SetFloat(def, PushAttrib::kTiltMax, 20.0f);
    struct Case {
        const char* what;
        bool search;
        Vec4 other;        // where the other Ren stands; the victim stands 4 ahead of the owner
        bool redirected;
    };
    // Seen from the victim at z = 4, the first Ren is 2 across and 4 ahead, about 4.5 away. The
    // last is 5 across and 12 ahead: 22.6 degrees, so inside the angle, but 13 away and past the
    // length of 10. It separates the length test from the angle test.
    const Case cases[] = {
        {"26.6 degrees off, inside the cone", true, Vec4(2, 0.5f, 8, 1), true},
        {"71.6 degrees off, outside it", true, Vec4(6, 0.5f, 6, 1), false},
        {"inside, but no search", false, Vec4(2, 0.5f, 8, 1), false},
        {"inside the cone beyond the search's length", true, Vec4(5, 0.5f, 16, 1), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBool(def, PushAttrib::kRedirect, c.search);
        const std::string name = std::to_string(n++);
        const RenID victim = Crate(("victim" + name).c_str(), Vec4(0, 0.5f, 4, 1));
        const RenID other = Make(("other" + name).c_str(), c.other, kCharacter | kAI | kSocial);
        // Gives the other Ren a weight as a target, so that the search has a reason to choose it.
        social->GetSocialComp(other)->targetPriorityWeight = 1.0f;
        ASSERT_TRUE(Push(victim));
        const Vec4 v = Velocity(victim);
        const float speed = PushTestLength(v);
        // Guards the divisions by speed below, and stops the case if the body did not move.
        ASSERT_GT(speed, 1.0f);
        if (c.redirected) {
            // Distance in the ground plane from the victim; both stand at height 0.5, so y adds
            // nothing. For the first case it is 4.47, which gives a direction of 0.447 in x and
            // 0.894 in z.
            const float len = std::sqrt(c.other.x * c.other.x + (c.other.z - 4) * (c.other.z - 4));
            EXPECT_NEAR(v.x / speed, c.other.x / len, 1e-3f) << "toward the other Ren";
            EXPECT_NEAR(v.z / speed, (c.other.z - 4) / len, 1e-3f);
            EXPECT_NEAR(v.y / speed, 0.0f, 1e-3f) << "no tilt";
        } else {
            EXPECT_NEAR(v.x / speed, 0.0f, 1e-3f) << "on the line of the push";
            EXPECT_NEAR(std::fabs(std::atan2(v.y, v.z)) / 0.017453292f, 20.0f, 0.5f) << "tilted";
        }
        // The cases share one spot for the victim, so both Rens must go before the next round. A
        // leftover one could be found by the next search or block the new crate.
        RenDestroy(other);
        RenDestroy(victim);
    }
}

// A character is pushed at its hips; an AI of normal locomotion (mobility type 0) at the
// bone its Ren names; an AI of another mobility type at the hips again.
TEST_F(PushPowerWorld, APushTakesTheHipsOrTheBoneThatAnAIOfNormalLocomotionNames)
{
    // This test needs mobility components, so it puts a manager of its own behind the global and
    // keeps the old pointer to restore at the end.
    MobilityManager mobility;
    MobilityManager* const savedMobility = gpMobilityManager;
    gpMobilityManager = &mobility;
    int physicalCharacter = 0;   // stands for the physical character: only its presence is asked
    struct Case {
        const char* what;
        int parts;
        int mobilityType;   // -1: no mobility selector
        uint32_t part;
    };
    // The victims differ in two facts, being an AI and having mobility type 0, and just the case
    // with both gets the named bone. The last case has the type without the AI and shows that the
    // type alone is not enough.
    const Case cases[] = {
        {"a character", kCharacter, -1, 0x81E9F174},
        {"an AI of mobility type 0", kCharacter | kAI, 0, NameCrc("spine[2]")},
        {"an AI of mobility type 1", kCharacter | kAI, 1, 0x81E9F174},
        {"an AI without a selector (type 5)", kCharacter | kAI, -1, 0x81E9F174},
        {"a character of type 0 but no AI", kCharacter, 0, 0x81E9F174},
    };
    // Ties the number in the table to the bone name it is the hash of.
    ASSERT_EQ(NameCrc("hips[0]"), 0x81E9F174u);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "victim" + std::to_string(n);
        const RenID victim = Make(name.c_str(), Vec4(float(n++) * 3.0f, 0.5f, 4, 1), c.parts);
        gpAnimationManager->CreateAnimationComp(victim, 0);
        // Points at a plain int, so it may be compared with null but must not be used as a
        // character. It is set back to null at the end of the round, before the int goes out of
        // scope.
        gpAnimationManager->GetAnimationComp(victim)->behaviorCharacter =
            reinterpret_cast<BehaviorCharacter*>(&physicalCharacter);
        mobility.GetOrCreateMobilityComp(victim);
        // Set on each victim, including those that must ignore it, so the attribute itself cannot
        // explain a difference between the cases.
        RenAttribSetString(victim, kRenPushBoneAttrib, "spine[2]");
        if (c.mobilityType >= 0) {
            auto* selector = new ActionMobilityControl(victim);
            selector->SetMobilityType(c.mobilityType);
            CharacterActionSet* actions = GetCharacterActions(victim);
            // A new action set has no slots, and the selector needs its slot to exist before it
            // can be placed.
            if (actions->GetSize() == 0)
                actions->Resize(kActionSlotCount);
            actions->SetAction(kActionSlotMobilityControl, selector);
            // Confirms that the component reads its type from the selector just installed;
            // otherwise the case would test a different type than it claims.
            ASSERT_EQ(FindMobilityComp(victim)->GetMobilityType(), c.mobilityType);
        }
        ASSERT_TRUE(Push(victim));
        // These victims come from Make and have no dynamic body, so the push is read from the
        // character's own record. It holds the plain force of 10, not multiplied by 400.
        EXPECT_NEAR(CharacterOf(victim)->bodyVuror[0], 10.0f, 1e-4f);
        EXPECT_EQ(CharacterOf(victim)->bodyVurorBone, c.part);
        gpAnimationManager->GetAnimationComp(victim)->behaviorCharacter = nullptr;
    }
    // The components are destroyed while the global still points to their manager; after that the
    // old manager is put back.
    mobility.DestroyAllComps();
    gpMobilityManager = savedMobility;
}

// Runs one attack at three pitches and then without speed. Besides the direction it checks the
// flight time and the combo target that the attack leaves on its owner.
TEST_F(PushPowerWorld, ThePushAttackFliesAlongTheForwardAxisAtNinetyOrZeroPitchAndPitchesUpOtherwise)
{
    const AbilityAssetKey aab = AbilityKey("other");
    Ability* def = Def("other");
    def->mExecution.funcAbility = ABILITYFUNC_PUSH_ATK_AAB;
    // Range over speed is the flight time: 30 / 15 gives the lifetime of 2 checked below.
    def->mInitiateCheck.fMaxRange = 30.0f;
    SetFloat(def, PushAttrib::kProjectileSpeed, 15.0f);
    const RenID target = Make("target", Vec4(0, 0.5f, 6, 1), kPlain);
    for (const float pitch : {90.0f, 0.0f, 45.0f}) {
        SCOPED_TRACE(pitch);
        SetFloat(def, PushAttrib::kAttackPitch, pitch);
        // Cleared for each pitch, so that the size of 1 and entry 0 refer to this round's start.
        projectiles.launched.clear();
        AbilityData data;
        data.target = target;
        ASSERT_TRUE(ExecuteAbility(owner, aab, &data));
        ASSERT_EQ(projectiles.launched.size(), 1u);
        const ::Launch& l = projectiles.launched[0];
        EXPECT_EQ(l.kind, kProjectileVurorPush);
        EXPECT_FLOAT_EQ(l.lifetime, 2.0f);
        EXPECT_EQ(l.target, target);
        // At 45 degrees the direction is (0, sin 45, cos 45), both parts 0.7071. Pitches of 90 and
        // 0 both leave it at (0, 0, 1).
        const float up = pitch == 45.0f ? 0.70710678f : 0.0f;
        EXPECT_NEAR(l.direction.y, up, 1e-4f);
        EXPECT_NEAR(l.direction.z, pitch == 45.0f ? 0.70710678f : 1.0f, 1e-4f);
    }
    EXPECT_EQ(CharacterOf(owner)->comboTarget, target);
    // With speed 0 there is no flight time to compute from the range, so the start has to fail
    // before it reaches the projectile manager.
    SetFloat(def, PushAttrib::kProjectileSpeed, 0.0f);
    projectiles.launched.clear();
    AbilityData data;
    EXPECT_FALSE(ExecuteAbility(owner, aab, &data)) << "no speed, no flight";
    EXPECT_TRUE(projectiles.launched.empty());
}

// --- the dash and the held objects -------------------------------------------------

// The push that ends three strikes remembers its target as the combo
// target the hold step grips, as the push attack after two does; one at
// nobody forgets it.
TEST_F(PushPowerWorld, TheTriplePushMakesItsTargetTheComboTarget)
{
    const AbilityAssetKey aaab = AbilityKey("other");
    Def("other")->mExecution.funcAbility = ABILITYFUNC_PUSH_ATK_AAAB;
    const RenID target = Make("target", Vec4(0, 0.5f, 6, 1), kPlain);
    AbilityData data;
    data.target = target;
    // The result is not checked because this test asks just for the combo target.
    ExecuteAbility(owner, aaab, &data);
    EXPECT_EQ(CharacterOf(owner)->comboTarget, target);
    // A fresh AbilityData has no target, so the second run must overwrite the remembered one with
    // 0 and not leave it standing.
    AbilityData nobody;
    ExecuteAbility(owner, aaab, &nobody);
    EXPECT_EQ(CharacterOf(owner)->comboTarget, 0u);
}

// The dash is a timer that carries a velocity. The test follows it from having no destination,
// through two real dashes, to the two ways in which the start fails.
TEST_F(PushPowerWorld, TheDashMovesAtItsSpeedForItsLengthAndAlongXWithNoDistance)
{
    const AbilityAssetKey dash = AbilityKey("timed");
    Ability* def = Def("timed");
    def->mExecution.funcAbility = ABILITYFUNC_VUROR_DASH;
    SetFloat(def, PushAttrib::kDashSpeed, 4.0f);
    AIComp* ai = AI(owner);
    AbilityData data;
    // Success without a timer: the AI is not in its dodge behaviour yet, so there is no
    // destination to read.
    EXPECT_TRUE(ExecuteAbility(owner, dash, &data)) << "no dash destination: nothing to do";
    EXPECT_LT(AbilityManager::Get()->GetTimerElapsed(owner, dash), 0.0f);
    // Selects the behaviour by hand. The cast below depends on it, because Current returns the
    // object that belongs to this type.
    ai->behaviors.currentType = eBehaviorMeleeDodge;
    auto* dodge = static_cast<AIBehaviorMeleeDodge*>(ai->behaviors.Current());
    ASSERT_NE(dodge, nullptr);
    struct Case {
        Vec4 destination;
        Vec4 velocity;
        float duration;
    };
    // Duration is distance over speed: 8 / 4 = 2 seconds along +z. When the destination is the
    // owner's own place there is no direction to take, so the dash goes along +x and lasts as if
    // the distance were 1: 1 / 4 = 0.25.
    const Case cases[] = {{Vec4(0, 0.5f, 8, 1), Vec4(0, 0, 4, 0), 2.0f}, {Vec4(0, 0.5f, 0, 1), Vec4(4, 0, 0, 0), 0.25f}};
    for (const Case& c : cases) {
        dodge->dashDestination = c.destination;
        ASSERT_TRUE(ExecuteAbility(owner, dash, &data));
        AbilityTimer* timer = AbilityManager::Get()->FindTimer(owner, dash, true);
        ASSERT_NE(timer, nullptr);
        EXPECT_NEAR(timer->endTime - timer->startTime, c.duration, 1e-4f);
        // The timer's direction is the velocity with the speed already in it, so its length is 4
        // and not 1.
        EXPECT_NEAR(timer->data.direction.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(timer->data.direction.z, c.velocity.z, 1e-4f);
        // Ends this dash so that the next round, which uses the same key, finds its own timer.
        AbilityManager::Get()->EndTimers(owner, dash);
    }
    // Without speed the AI would dash for ever; it does not dash.
    SetFloat(def, PushAttrib::kDashSpeed, 0.0f);
    EXPECT_FALSE(ExecuteAbility(owner, dash, &data));
    EXPECT_LT(AbilityManager::Get()->GetTimerElapsed(owner, dash), 0.0f);
    // A full ability manager refuses the dash's timer: the start says so.
    SetFloat(def, PushAttrib::kDashSpeed, 4.0f);
    // Fills the free slots with timers that have no end, so none is released meanwhile. The loop
    // finishes because each start takes a new slot, even for the same owner and ability.
    while (AbilityManager::Get()->Count() < AbilityManager::kMaxSlots)
        AbilityManager::Get()->StartTimer(owner, AbilityKey("plain"), kNoFlagAttribute, nullptr, AbilityAssetKey(),
                                          -1.0f, nullptr, nullptr);
    EXPECT_FALSE(ExecuteAbility(owner, dash, &data));
}

// Follows one rock through pool, hand and flight: picking up spawns it, attaches it and gives it
// the owner's side; throwing detaches it and sets its velocity.
TEST_F(PushPowerWorld, APickedUpRockTakesTheOwnersSideInItsHandAndAThrowArcsAtTheTarget)
{
    // The pools are shared by the whole program and keyed by asset, so they are emptied here and
    // again at the end to keep rocks of one test out of another.
    ThrownObjectPools().clear();
    // Reports any place as visible, which takes the camera out of the test. It is reset to null at
    // the end.
    SetThrownObjectVisibility([](const Vec4&, float) { return true; });
    const AbilityAssetKey pick = AbilityKey("timed"), toss = AbilityKey("untimed");
    Def("timed")->mExecution.funcAbility = ABILITYFUNC_PICK_UP_OBJECT;
    Def("untimed")->mExecution.funcAbility = ABILITYFUNC_THROW_OBJECT;
    SetInt(Def("timed"), PushAttrib::kObjectAsset, 77);
    // Asks for more than the limit on purpose; the capacity check below expects 15 and not 40.
    SetInt(Def("timed"), PushAttrib::kObjectPoolSize, 40);
    SetFloat(Def("untimed"), PushAttrib::kThrowSpeed, 20.0f);
    // The rock is held through this component, so it has to exist before the pick-up.
    gpAttachmentManager->GetOrCreateComp(owner);
    social->GetOrCreateSocialComp(owner)->faction = 3;
    int spawned = 0;
    // Replaces the spawning of actors. The checks show that the asset number 77 from the
    // definition arrives as the key; the Ren itself gets a numbered name, so repeated spawns would
    // not share one.
    engine.spawnActor = [&](const char* name, uint32_t key, const Vec4& at) -> Ren* {
        EXPECT_STREQ(name, "rock");
        EXPECT_EQ(key, 77u);
        const std::string own = "rock" + std::to_string(spawned++);
        const RenID rock = Crate(own.c_str(), Vec4(at.x + 10.0f, at.y, at.z, 1));   // 10 short of the target
        // The rock needs a social component to receive the owner's faction and the attacker.
        social->GetOrCreateSocialComp(rock);
        return RenGetRecord(rock);
    };
    AbilityData data;
    ASSERT_TRUE(ExecuteAbility(owner, pick, &data));
    ThrownObjectPool& pool = ThrownObjectPools()[77];
    // Picking up once spawns one object even though the pool may hold 15. The assertion also
    // protects the read of entry 0.
    ASSERT_EQ(pool.count, 1);
    const RenID rock = pool.entries[0].object;
    EXPECT_EQ(gpAttachmentManager->FindComp(owner)->FindAttachedRen(NameCrc("rWeapon[0]")), rock);
    EXPECT_EQ(social->GetSocialComp(rock)->faction, 3);
    // The owner is noted on the rock as its last attacker, next to the side it fights on.
    EXPECT_EQ(social->GetSocialComp(rock)->lastAttacker, owner);
    EXPECT_EQ(pool.capacity, ThrownObjectPool::kMaxObjects) << "a pool never grows above 15";

    // The target stands 10 further along x at the rock's height: at 20 the flight takes half a second.
    AI(owner)->target = Make("target", Vec4(20, 0.5f, 0, 1), kPlain);
    const RenID held = gpAttachmentManager->FindComp(owner)->FindAttachedRen(NameCrc("rWeapon[0]"));
    ASSERT_EQ(held, rock);
    ASSERT_TRUE(ExecuteAbility(owner, toss, &data));
    EXPECT_EQ(gpAttachmentManager->FindComp(owner)->FindAttachedRen(NameCrc("rWeapon[0]")), 0u);
    const Vec4 v = Velocity(rock);
    // The arc changes the direction of the throw but not its speed, which stays at 20 in total.
    EXPECT_NEAR(PushTestLength(v), 20.0f, 1e-2f);
    // No frame is stepped after the throw, so this is still the place where the rock left the
    // hand.
    const Vec4 at = *RenGetPosition(rock);
    const float dx = 20.0f - at.x;
    // The flight time uses the level distance and the full throw speed. For 10 units it is 0.5,
    // which adds 5.39 * 0.25 = 1.35 to the height aimed at; from equal height the slope v.y / v.x
    // is then about 0.135.
    const float t = std::fabs(dx) / 20.0f;
    EXPECT_NEAR(v.y / v.x, (0.5f - at.y + 5.39f * t * t) / dx, 1e-3f) << "5.39 t² added to the height";
    SetThrownObjectVisibility(nullptr);
    ThrownObjectPools().clear();
}

// --- push damage -------------------------------------------------------------------

class PushDamageWorld : public PushPowerWorld {
protected:
    // Sets up "area" as the damaging push. The base fixture fixes the force of "push" alone, so
    // the same limits are set here again, and the follow-up link goes to "plain", whose start is
    // recorded.
    void SetUp() override
    {
        PushPowerWorld::SetUp();
        BindAbilityServices();
        damage = AbilityKey("area");
        Ability* def = Def("area");
        def->mExecution.funcAbility = ABILITYFUNC_VUROR_PUSH_DAMAGE;
        SetFloat(def, kPushTestBaseDamage, 10.0f);
        SetFloat(def, kPushTestAreaRadius, 6.0f);
        SetFloat(def, PushAttrib::kForceMin, 10.0f);
        SetFloat(def, PushAttrib::kForceMax, 10.0f);
        Link("area", kLinkedAAsset, "plain");
    }
    // Starts the damaging push at full distance input, from the owner unless another attacker is
    // given. The result tells whether somebody took damage, not whether somebody was pushed.
    bool Run(RenID target, RenID who = 0)
    {
        AbilityData data;
        data.target = target;
        data.values[1] = 1.0f;
        return ExecuteAbility(who ? who : owner, damage, &data);
    }
    AbilityAssetKey damage;
};

// Separates the three results of a hit: damage and the victim's signal come each time, while the
// push needs strength and the follow-up needs strength and, for one power type, rank.
TEST_F(PushDamageWorld, APushFollowsUpOnlyFromPushRankFiveAndStrengthZeroStillDamages)
{
    const RenID victim = Crate("victim", Vec4(0, 0.5f, 3, 1), kCharacter);
    GameOf(victim)->SetMaxHealth(100.0f);
    GameOf(victim)->SetHealth(100.0f);
    // Power type 3 asks for the attacker's push rank before it follows up. Type 6, set further
    // down, starts the follow-up for the same owner of rank 1.
    SetInt(Def("area"), PushAttrib::kKind, 3);
    ASSERT_TRUE(Run(victim));
    EXPECT_LT(GameOf(victim)->GetHealth(), 100.0f);
    EXPECT_TRUE(starts.empty()) << "an AI owner has push rank 1: no follow-up";
    EXPECT_TRUE(InSignalOf(victim, kPushVictimEvent));

    SetInt(Def("area"), PushAttrib::kKind, 6);
    starts.clear();
    ASSERT_TRUE(Run(victim));
    EXPECT_EQ(starts.size(), 1u) << "any other power type follows up";

    // Just the maximum goes to 0 while the minimum stays at 10, and that is enough for the push to
    // count as strength 0.
    SetFloat(Def("area"), PushAttrib::kForceMax, 0.0f);
    starts.clear();
    // The earlier hits have set this signal, so it is cleared to make the check below prove that
    // this hit sets it anew.
    SetIn(victim, kPushVictimEvent, false);
    const float before = GameOf(victim)->GetHealth();
    // The victim is already moving from the earlier pushes, so the test compares its speed before
    // and after and does not expect 0.
    const Vec4 v = Velocity(victim);
    ASSERT_TRUE(Run(victim));
    EXPECT_LT(GameOf(victim)->GetHealth(), before) << "strength 0 still damages";
    EXPECT_TRUE(InSignalOf(victim, kPushVictimEvent));
    EXPECT_TRUE(starts.empty()) << "but neither pushes nor follows up";
    EXPECT_NEAR(PushTestLength(Velocity(victim)), PushTestLength(v), 1e-3f);
}

// Looks at the result of the push and at the damage apart from each other, first on an object that
// cannot be hurt and then on bodies killed by the blow at two repulse ranks.
TEST_F(PushDamageWorld, AnObjectWithoutAnimationIsPushedUndamagedAndAKillPushesTheBodyWhenAsked)
{
    const RenID crate = Crate("crate", Vec4(0, 0.5f, 3, 1));   // no health to take damage
    GameOf(crate)->SetMaxHealth(0.0f);
    EXPECT_FALSE(Run(crate)) << "nobody took damage";
    EXPECT_GT(Force(crate), 1.0f) << "pushed all the same";

    const RenID victim = Crate("victim", Vec4(2, 0.5f, 3, 1), kCharacter);
    GameOf(victim)->SetMaxHealth(3.0f);
    // A health of 3 against a base damage of 10 makes the blow deadly once the attribute below
    // permits dying.
    GameOf(victim)->SetHealth(3.0f);
    RenAttribSetBoolean(victim, NameCrc("Orsek_CanDie"), true);
    SetInt(Def("area"), PushAttrib::kKind, 6);
    SetBool(Def("area"), PushAttrib::kPushBodies, true);
    // A recognisable number, so the effect can be found among others in the lists of the recorder.
    SetInt(Def("area"), PushAttrib::kKillEffect, 0x1234);
    // The crate above may have left entries, so both lists are emptied before the blow that is
    // examined.
    vfx->triggered.clear();
    vfx->disintegrated.clear();
    ASSERT_TRUE(Run(victim));
    EXPECT_LE(GameOf(victim)->GetHealth(), 0.0f);
    EXPECT_GT(Force(victim), 1.0f) << "a repulse below rank 3 pushes the body";
    for (const auto& t : vfx->triggered)
        EXPECT_NE(t.effect, 0x1234u) << "and plays no kill effect";
    EXPECT_TRUE(vfx->disintegrated.empty()) << "and plays no kill effect";

    // At repulse rank 3 the body is left where it lies and the kill effect
    // plays; the body stays for its corpse's own stay and fade, not sent back
    // to its pool by the blow.
    const RenID player = Make("player", Vec4(4, 0.5f, 0, 1), kCharacter | kPlayer);
    // Answers 3 for repulse and 1 for other powers, so a rank read for the wrong power would show.
    // The services are shared, so the function is taken out again at the end.
    GetQuorvaneServices().playerRank = [](RenID, int power) { return power == kRankRepulse ? 3 : 1; };
    // Checks that the rank reaches the character through the service before the result is blamed
    // on it.
    ASSERT_EQ(CharacterOf(player)->GetVurorRepulseRank(), 3);
    // Stands straight ahead of the player at x = 4, clear of the first victim at x = 2.
    const RenID last = Crate("last", Vec4(4, 0.5f, 3, 1), kCharacter | kAI);
    GameOf(last)->SetMaxHealth(3.0f);
    GameOf(last)->SetHealth(3.0f);
    RenAttribSetBoolean(last, NameCrc("Orsek_CanDie"), true);
    vfx->triggered.clear();
    vfx->disintegrated.clear();
    ASSERT_TRUE(Run(last, player));
    EXPECT_NEAR(Force(last), 0.0f, 1e-4f);
    // over the body, at its bones
    ASSERT_EQ(vfx->disintegrated.size(), 1u);
    EXPECT_EQ(vfx->disintegrated[0].first, last);
    EXPECT_EQ(vfx->disintegrated[0].second, 0x1234u);
    EXPECT_EQ(AI(last)->recycles, 0) << "the body stays";
    GetQuorvaneServices().playerRank = nullptr;
}

// The dash push sweeps the dasher's path of each frame: a crate that stays inside the
// sweep for several frames is hit once, the next dash hits it again, and after twenty
// different Rens the list starts over, so the first of them can be hit again and the
// second, still listed, cannot.
TEST_F(PushDamageWorld, TheDashPushHitsEachRenOncePerDashAndItsListStartsOverAfterTwenty)
{
    // The sweep looks for bodies in this world, so the one that holds the crates is installed here
    // and removed at the end.
    WorldTest::UseCollisionWorld(rig.world);
    const AbilityAssetKey dash = AbilityKey("timed");
    Ability* def = Def("timed");
    def->mExecution.funcAbility = ABILITYFUNC_DASH_PUSH;
    // Far longer than the frames below, so a dash ends where the test calls EndTimers and not by
    // running out.
    SetFloat(def, PushAttrib::kDuration, 100.0f);
    SetFloat(def, PushAttrib::kDashRadius, 0.3f);
    SetFloat(def, kPushTestBaseDamage, 5.0f);
    SetFloat(def, PushAttrib::kForceMin, 10.0f);
    SetFloat(def, PushAttrib::kForceMax, 10.0f);
    // The marker by which hitsOn tells this ability's effects from others.
    SetInt(def, PushAttrib::kHitEffect, 0x77);
    SetFloat(def, PushAttrib::kObjectFalloff.start1, 1.0f);   // full force whatever the distance
    const RenID dasher = Make("dasher", Vec4(0, 0.5f, -10, 1), kCharacter | kAI);
    // Changes just the translation row of the matrix, so the dasher keeps its facing. The sweep
    // gets its path from the difference between frames.
    auto moveTo = [&](const Vec4& at) {
        LocationComp* location = RenGetMatrix(dasher);
        VintraMath::Mat44 m = location->matrix;
        m.m[3][0] = at.x;
        m.m[3][1] = at.y;
        m.m[3][2] = at.z;
        location->SetMatrix(m, false);
    };
    // Each hit triggers the hit effect where the sweep met the crate's surface (the push
    // that follows triggers it once more at the crate's centre, its aim point).
    auto hitsOn = [&](RenID ren) {
        const Vec4 at = *RenGetPosition(ren);
        int n = 0;
        for (const auto& t : vfx->triggered) {
            const float d = PushTestLength(Vec4(t.position.x - at.x, t.position.y - at.y, t.position.z - at.z, 0));
            n += t.effect == 0x77u && d > 0.1f && d < 0.5f;
        }
        return n;
    };

    // One crate beside the path, inside the sweep for four frames.
    const RenID crate = Crate("crate", Vec4(0, 0.5f, 2, 1));
    GameOf(crate)->SetMaxHealth(100.0f);
    GameOf(crate)->SetHealth(100.0f);
    // Places the dasher before the start, so the first sweep does not cover the way from where it
    // stood.
    moveTo(Vec4(0, 0.5f, 0, 1));
    AbilityData data;
    ASSERT_TRUE(ExecuteAbility(dasher, dash, &data));
    // Eight frames of 0.5 carry the dasher from z = 0 to 4, past the crate at z = 2.
    for (int i = 1; i <= 8; ++i) {
        moveTo(Vec4(0, 0.5f, 0.5f * float(i), 1));
        Step(0.1f);
    }
    EXPECT_EQ(hitsOn(crate), 1) << "once, though it stayed in the sweep";
    EXPECT_LT(GameOf(crate)->GetHealth(), 100.0f) << "damaged";
    EXPECT_GT(Force(crate), 1.0f) << "and pushed";
    AbilityManager::Get()->EndTimers(dasher, dash);   // the final call clears the list
    moveTo(Vec4(0, 0.5f, 4, 1));
    ASSERT_TRUE(ExecuteAbility(dasher, dash, &data));
    // The same stretch backwards, from z = 4 to 0, with a list emptied by the end of the first
    // dash.
    for (int i = 1; i <= 8; ++i) {
        moveTo(Vec4(0, 0.5f, 4.0f - 0.5f * float(i), 1));
        Step(0.1f);
    }
    EXPECT_EQ(hitsOn(crate), 2) << "a new dash hits it again";
    AbilityManager::Get()->EndTimers(dasher, dash);
    RenDestroy(crate);

    // Twenty-one crates in a row along x, then back along the same path.
    std::vector<RenID> row;
    // One more than the list of twenty can hold. The crates stand at x = 2 to 22, and their health
    // of 100 outlasts the repeated hits of base damage 5.
    for (int i = 0; i < 21; ++i) {
        const std::string name = "row" + std::to_string(i);
        row.push_back(Crate(name.c_str(), Vec4(2.0f + float(i), 0.5f, 10, 1)));
        GameOf(row.back())->SetMaxHealth(100.0f);
        GameOf(row.back())->SetHealth(100.0f);
    }
    moveTo(Vec4(0, 0.5f, 10, 1));
    ASSERT_TRUE(ExecuteAbility(dasher, dash, &data));
    // Goes on to x = 24, past the last crate. The twenty-first hit then overwrites place 0 of the
    // list, while places 1 to 19 still hold crates 1 to 19.
    for (int x = 1; x <= 24; ++x) {
        moveTo(Vec4(float(x), 0.5f, 10, 1));
        Step(0.02f);
    }
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(hitsOn(row[i]), 1) << "crate " << i << " on the way out";
    // Turns back without ending the dash, since ending it would empty the list and let each crate
    // be hit again.
    for (int x = 23; x >= 0; --x) {
        moveTo(Vec4(float(x), 0.5f, 10, 1));
        Step(0.02f);
    }
    EXPECT_EQ(hitsOn(row[0]), 2) << "the first, overwritten by the twenty-first, is hit again";
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(hitsOn(row[i]), 1) << "crate " << i << " is still listed";
    EXPECT_EQ(hitsOn(row[20]), 1) << "the twenty-first heads the new list";
    AbilityManager::Get()->EndTimers(dasher, dash);
    WorldTest::UseCollisionWorld(nullptr);
}

// --- repulse and the vazid wave ------------------------------------------------------

class ChargeWorld : public PushPowerWorld {
protected:
    // Builds a chain: the charge names its release, and the release names one ability per level
    // with hold times of 1, 2 and 3 seconds. The wave test reuses the chain and swaps just the
    // functions.
    void SetUp() override
    {
        PushPowerWorld::SetUp();
        charge = AbilityKey("chained");
        release = AbilityKey("followUp");
        Def("chained")->mExecution.funcAbility = ABILITYFUNC_VUROR_REPULSE_CHARGE;
        Def("followUp")->mExecution.funcAbility = ABILITYFUNC_VUROR_REPULSE_RELEASE;
        Link("chained", kLinkedAAsset, "followUp");
        for (int k = 0; k < 3; ++k)
            SetFloat(Def("followUp"), kPushTestLevelTimes[k], float(k + 1));
        // Levels 1, 2 and 3 release "plain", "timed" and "untimed"; each records its start.
        Link("followUp", kLinkedEAsset, "plain");
        Link("followUp", kLinkedGAsset, "timed");
        Link("followUp", kLinkedLevel3Asset, "untimed");
        // "plain" has the recording function from the base fixture, so just the other two need it
        // here.
        for (const char* level : {"timed", "untimed"})
            Def(level)->mExecution.funcAbility = ABILITYFUNC_HEAL;
        // The launches take their speed from the ability of the level, so each of the three needs
        // one.
        SetFloat(Def("plain"), PushAttrib::kProjectileSpeed, 10.0f);
        SetFloat(Def("timed"), PushAttrib::kProjectileSpeed, 10.0f);
        SetFloat(Def("untimed"), PushAttrib::kProjectileSpeed, 10.0f);
    }
    // Starts one of the two abilities without a target; the level comes from the charge's running
    // timer and not from the data passed in.
    bool Run(AbilityAssetKey key)
    {
        AbilityData data;
        return ExecuteAbility(owner, key, &data);
    }
    // Sets the signal that says the button is held. The levels timer ends once it is off, so it
    // must be on before a repulse charge that is meant to rise.
    void Hold(bool on) { SetOut(owner, 81, on); }
    AbilityAssetKey charge, release;
};

// Checks the borders of the levels. A level counts from its time on, so exactly 1.0 gives level 1
// and exactly 2.0 gives level 2, while 2.5 still gives level 2.
TEST_F(ChargeWorld, AReleaseAtExactlyTheSecondLevelPicksGAndLaunchesTheSphere)
{
    struct Case {
        float held;
        const char* level;   // null: nothing released
    };
    const Case cases[] = {{0.5f, nullptr}, {1.0f, "plain"}, {2.0f, "timed"}, {2.5f, "timed"}, {3.0f, "untimed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        starts.clear();
        projectiles.launched.clear();
        Hold(true);
        ASSERT_TRUE(Run(charge));
        Advance(c.held);
        // Below the first level the release reports failure, and nothing may have been launched.
        EXPECT_EQ(Run(release), c.level != nullptr);
        if (!c.level) {
            EXPECT_TRUE(projectiles.launched.empty());
            // Removes what the refused release may have left running, so the next round does not
            // begin with it.
            AbilityManager::Get()->EndTimers(owner, release);
        } else {
            ASSERT_EQ(projectiles.launched.size(), 1u);
            EXPECT_EQ(projectiles.launched[0].kind, 4) << "an expanding sphere";
            // The owner stands at height 0.5 and the sphere starts 1.3 above that.
            EXPECT_NEAR(projectiles.launched[0].start.y, 0.5f + 1.3f, 1e-4f);
            EXPECT_EQ(starts, std::vector<AbilityAssetKey>{AbilityKey(c.level)});
            EXPECT_LT(AbilityManager::Get()->GetTimerElapsed(owner, release), 0.0f) << "the marker ended";
        }
        // Each round needs a charge that begins at 0; a timer left over would add its time to the
        // next one.
        AbilityManager::Get()->EndTimers(owner, charge);
    }
}

// Holds one charge to its end and lets a second go early, and compares the level shown and the
// event of the full charge.
TEST_F(ChargeWorld, HeldThroughEveryLevelTheShownLevelMovesOnAndTheFullChargeSetsItsEventOnlyAtFullLength)
{
    // A different effect number per level: 0x100, 0x101 and 0x102.
    for (int k = 0; k < 3; ++k)
        SetInt(Def("chained"), kPushTestLevelEffects[k], 0x100 + k);
    Hold(true);
    ASSERT_TRUE(Run(charge));
    // Found by its update function, because the key of the ability alone would not say which timer
    // of the charge is meant.
    AbilityTimer* levels = AbilityManager::Get()->FindTimerByCallback(owner, RepulseChargeLevelsUpdate, true);
    ASSERT_NE(levels, nullptr);
    std::vector<float> shown;
    // Runs for 3.5 seconds, past the third level at 3, and notes the value just when it changes. A
    // level shown twice or skipped would alter the count of 4.
    for (int i = 0; i < 35; ++i) {
        Step(0.1f);
        if (shown.empty() || levels->data.chargeTime != shown.back())
            shown.push_back(levels->data.chargeTime);
    }
    ASSERT_EQ(shown.size(), 4u) << "0, then each level once";
    // The level is noticed at the end of a frame of 0.1, so it may come up to one frame late; the
    // extra 0.01 is for rounding.
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(shown[k], float(k), 0.11f) << "within the frame that reaches level " << k;
    EXPECT_TRUE(InSignalOf(owner, 634)) << "the charge ran its full length";

    // A charge let go early: the levels timer ends with the hold flag and the full charge never comes.
    AbilityManager::Get()->Clear();
    // The first half of the test has set this event, so it is cleared before the charge that must
    // not set it.
    SetIn(owner, 634, false);
    ASSERT_TRUE(Run(charge));
    Step(0.1f, 5);
    Hold(false);
    Step(0.1f);
    EXPECT_EQ(AbilityManager::Get()->FindTimerByCallback(owner, RepulseChargeLevelsUpdate, true), nullptr);
    // Ends the charge itself as well, to show that a charge ended early does not set the event in
    // its last call either.
    AbilityManager::Get()->EndTimers(owner, charge);
    EXPECT_FALSE(InSignalOf(owner, 634));
}

// The wave differs from repulse in two ways: it releases even without a charge, and an empty slot
// falls back to the next lower level.
TEST_F(ChargeWorld, AWaveReleaseFallsBackALevelForAnEmptySlotAndReleasesEEvenWithoutACharge)
{
    Def("chained")->mExecution.funcAbility = ABILITYFUNC_VURORWAVE_CHARGE;
    Def("followUp")->mExecution.funcAbility = ABILITYFUNC_VURORWAVE_RELEASE;
    SetInt(Def("followUp"), kLinkedLevel3Asset, 0);
    Def("plain")->mExecution.funcAbility = ABILITYFUNC_HEAL;
    struct Case {
        float held;   // < 0: no charge at all
        const char* level;
    };
    // At 3.0 the charge reaches level 3, whose slot is empty, so level 2 with "timed" is released.
    // Without a charge the release takes level 1, where repulse would refuse.
    const Case cases[] = {{-1.0f, "plain"}, {1.5f, "plain"}, {3.0f, "timed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        // Removes the charge of the previous round, so a round without a charge has no timer to
        // read.
        AbilityManager::Get()->Clear();
        starts.clear();
        if (c.held >= 0.0f) {
            ASSERT_TRUE(Run(charge));
            Advance(c.held);
        }
        EXPECT_TRUE(Run(release));
        EXPECT_EQ(starts, std::vector<AbilityAssetKey>{AbilityKey(c.level)});
        EXPECT_TRUE(RenAttribGetBoolean(owner, 0xF5214D9E));
    }
    // With levels 2 and 3 both empty, a charge of 3 seconds falls back two steps to the first.
    SetInt(Def("followUp"), kLinkedGAsset, 0);
    AbilityManager::Get()->Clear();
    starts.clear();
    ASSERT_TRUE(Run(charge));
    Advance(3.0f);
    EXPECT_TRUE(Run(release));
    EXPECT_EQ(starts, std::vector<AbilityAssetKey>{AbilityKey("plain")}) << "no second or third level: E";
}

// A slam of eight with a free group sends its ring's pushes level from
// above the AI every 45 degrees, the first along +z, the next turned toward
// +x, each for the ring's range at its speed.
TEST_F(ChargeWorld, ASlamOfEightSendsItsPushesEveryFortyFiveDegreesFromPlusZ)
{
    projectiles.PostLoadWorld();   // the world's groups
    const AbilityAssetKey slam = AbilityKey("drain");
    Def("drain")->mExecution.funcAbility = ABILITYFUNC_AI_REPULSE_SLAM;
    Link("drain", kLinkedAAsset, "plain");
    // The number of pushes in the ring; eight of them share the circle at 45 degrees each.
    SetInt(Def("drain"), 0x46DA5824, 8);
    // Range over speed gives the lifetime again: 6 / 10 = 0.6 seconds.
    Def("plain")->mInitiateCheck.fMaxRange = 6.0f;
    ASSERT_TRUE(Run(slam));
    ASSERT_EQ(projectiles.launched.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const ::Launch& l = projectiles.launched[size_t(i)];
        // 0.78539816 is 45 degrees in radians. Push 0 goes along (0, 0, 1), push 1 along (0.707,
        // 0, 0.707) and push 2 along (1, 0, 0).
        const float angle = 0.78539816f * float(i);
        EXPECT_NEAR(l.direction.x, std::sin(angle), 1e-5f);
        EXPECT_NEAR(l.direction.y, 0.0f, 1e-6f);
        EXPECT_NEAR(l.direction.z, std::cos(angle), 1e-5f);
        EXPECT_FLOAT_EQ(l.speed, 10.0f);
        EXPECT_FLOAT_EQ(l.lifetime, 0.6f);
        EXPECT_NEAR(l.start.y, 0.5f + 1.3f, 1e-5f) << "from above the AI";
        EXPECT_EQ(l.owner, owner);
    }
    // Releases the groups that PostLoadWorld made while the manager is still the one in use.
    projectiles.DestroyAllComps();
}

// Unlike the test before, this one does not call PostLoadWorld, so there is no group to take. The
// slam still counts as done, and its cost to the AI, the lost shield and the vulnerable time, must
// not depend on the launch.
TEST_F(ChargeWorld, ASlamWithoutAFreeGroupLaunchesNothingButDropsTheShieldAndLeavesTheAIVulnerable)
{
    const AbilityAssetKey slam = AbilityKey("drain");
    Def("drain")->mExecution.funcAbility = ABILITYFUNC_AI_REPULSE_SLAM;
    Link("drain", kLinkedAAsset, "plain");
    SetInt(Def("drain"), 0x46DA5824, 8);
    SetFloat(Def("drain"), NameCrc("ability_vulnerable_time"), 2.0f);
    // Gives the AI a shield to lose; without it the check that no shield is active would hold from
    // the start.
    CharacterOf(owner)->shieldRen = Make("shield", Vec4(0, 0.5f, 0, 1), kPlain);
    ASSERT_TRUE(Run(slam));
    EXPECT_TRUE(projectiles.launched.empty());
    EXPECT_FALSE(CharacterOf(owner)->IsShieldActive());
    EXPECT_TRUE(InSignalOf(owner, kIn_IsVulnerable));
}

} // namespace
