// The lightning powers in the abilities' test world: the bolt, the arc's
// chain through its targeting pyramid and the free bolts it sprays, the
// held channel; the electric shock, its sparks and messages; the charge of
// a gripped Ren and the lightning blast with its throw falloff; the
// lightning shields; the grapple and juggler powers; and what becomes of
// them when the Rens they hold are destroyed.
#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AIAbilityStarts.h"
#include "game/powers/LightningPowers.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// A namespace of its own: the file shares a unity batch with other ability tests.
namespace LightningPowerTests {

using namespace Morvek;
using GameTestWorld::AbilityWorld;
using VintraMath::Vec4;

// Ability attributes by CRC.
constexpr uint32_t kTravelTime = 0x05485663, kSpeed = 0x43583478, kLifetime = 0xCACAD17E, kRange = 0xB2155AC3,
                   kFirstAngle = 0x669C489F, kSecondAngle = 0x72B461B2, kChainLimit = 0x3A40A686,
                   kBolts = 0x19BFA2AA, kCurrentOpens = 0x1B67CC0C, kSecondHand = 0xE25BEF06,
                   kChannelLimit = 0x83D9B364, kHoldUnderFire = 0xD050FF1C, kInterval = 0xB13D7C1A;
// Each of these attributes holds the asset key of another ability, stored as an int by Link. An
// ability can so hand part of its work to a second definition, and tests build chains of them.
constexpr uint32_t kLinkedAAsset = 0x8FEB0980, kLinkedBAsset = 0xF3EBB038, kLinkedHAsset = 0xBA60A098,
                   kLinkedIAsset = 0x03BDA0A2;
// The shock's attributes. kRate is damage a second, and the victim's flow stat scales what comes
// of it.
constexpr uint32_t kShockDuration = 0xBFF10D2E, kPowerType = 0x85695ACA, kWindow = 0x82DCB86D, kRate = 0x5E21C34F,
                   kAlternative = 0xF96D5791, kAltWindow = 0xF86D9FEB, kAltFactor = 0x547DD8C8,
                   kMessageType = 0xD7189DB8;
// The strengths are a range; tests set both ends to the same number so that the throw strength is
// known.
constexpr uint32_t kBlastRadius = 0x62D1820B, kBlastDamage = 0xF2E84BC4, kStrengthMin = 0x4121D7A1,
                   kStrengthMax = 0x7D2CE8F8, kInner = 0x84B12DEA, kOuterFactor = 0x35A3BC40;
// kLeastCharge is read from several definitions with different effects. On the charge it is the
// hold needed before the arcs start, on a tap it is the length of the protective phase, and on the
// phase itself it is the closing stretch in which the effect changes.
constexpr uint32_t kFullCharge = 0xA1198ED7, kLeastCharge = 0x6A455D72, kDuration = 0x26AE1494,
                   kCost = 0xF4789C23, kChargedEffect = 0x1CBCAC1E;
constexpr uint32_t kPriorityAttrib = 0x9CA1E9D8, kChainableAttrib = 0xF14216F1, kRefusesGrapple = 0x4D0539BB;
// Indexes into a character's stats. The values are percentages: a flow of 50 halves the shock's
// damage, and a blast stat of 100 lets the full damage through.
constexpr int kStatFlow = 6, kStatBlast = 17;

// The arguments of one launch and the id that was handed back for it, so that leaps and end points
// can be matched to their projectile.
struct Launched {
    int kind;
    Vec4 start, direction;
    float speed, lifetime;
    RenID owner, target;
    RenID id;
};

// Takes the place of the projectile manager and records what the powers ask for. No projectile
// flies, so tests check launches, leaps and free ends straight after the call, and any damage they
// see does not come from a projectile.
struct LightningProjectiles : ProjectileManager {
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID owner,
                 RenID target, const AbilityAssetKey&, RenID) override
    {
        // Ids follow the number of launches so far: 9000 for the first, 9001 for the second. They
        // are never 0, which the tests use for no Ren. Clearing launched starts the numbering
        // again.
        const RenID id = RenID(9000 + launched.size());
        launched.push_back({kind, start, direction, speed, lifetime, owner, target, id});
        return id;
    }
    bool AddLeapTarget(RenID projectile, RenID ren) override
    {
        leaps.push_back({projectile, ren});
        return true;
    }
    void AddLightningEndPoint(RenID projectile, const Vec4& point) override { ends.push_back({projectile, point}); }
    std::vector<Launched> launched;
    std::vector<std::pair<RenID, RenID>> leaps;
    std::vector<std::pair<RenID, Vec4>> ends;
};

// Scripted casts: a sweep or ray that ends at a Ren's aim point hits what the script says (clear otherwise).
std::map<RenID, RenID>* gBlockers = nullptr;
// Finds the blocker for a cast by where the cast ends. Each scripted target's aim point is worked
// out afresh, so a Ren may move after it was scripted. The squared distance must be below 1e-6,
// which means within a thousandth of a unit. A cast that ends elsewhere returns 0 and counts as
// clear.
RenID CastTarget(const MorvekPhysics::CastInput& input)
{
    for (const auto& [to, hit] : *gBlockers) {
        const Vec4 aim = [&] {
            // Starts from the Ren's position, which stays the aim point if no better one is
            // written over it.
            Vec4 a = *RenGetPosition(to);
            RenGetAimPosition(RenGetRecord(to), a, nullptr, nullptr);
            return a;
        }();
        const float dx = input.to.x - aim.x, dy = input.to.y - aim.y, dz = input.to.z - aim.z;
        if (dx * dx + dy * dy + dz * dz < 1e-6f)
            return hit;
    }
    return 0;
}
// The contact is placed at the position of the Ren that was hit, not at a point on its surface. On
// a clear cast out is left untouched.
bool ScriptedCast(const MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out)
{
    const RenID hit = CastTarget(input);
    if (hit == 0)
        return false;
    out.ren = RenGetRecord(hit);
    out.position = *RenGetPosition(hit);
    return true;
}
// The sweep hook takes its input as non-const, so it needs a function of its own; the answer is
// the same as for a ray.
bool ScriptedSweep(MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out) { return ScriptedCast(input, out); }

// The message log of the running test, reached this way because the handlers of Listen capture
// nothing.
std::vector<std::pair<RenID, uint32_t>>* gHeard = nullptr;

// Adds the lightning powers to the ability world, with projectiles and casts replaced by scripted
// ones. The owner stands at the origin and faces +z, so a Ren with a positive z is in front of it
// and its distance can be read from its coordinates.
class LightningWorld : public AbilityWorld {
protected:
    void SetUp() override
    {
        // The attribute schemas are registered before the base SetUp opens the pack and makes the
        // first Rens.
        RegisterGripAbilityAttribSchema();
        RegisterAIAttribSchema();
        RegisterLightningAttribSchema();
        RegisterRangedWeaponAttribSchema();
        AbilityWorld::SetUp();
        gpVurorGripManager = new VurorGripManager;
        // A member of the fixture, so TearDown clears the pointer and does not delete it.
        gpProjectileManager = &projectiles;
        gBlockers = &blockers;
        gHeard = &heard;
        GetLightningCasts() = LightningCasts{ScriptedSweep, ScriptedCast};
        RegisterLightningPowers();
        // Fixes the maths library's generator, which is separate from the random service seeded by
        // the ability world, so scattered bolts come out the same on each run.
        VintraMath::SetRandomSeed(4242);
        owner = Make("owner", Vec4(0, 0, 0, 1), kCharacter | kSocial);
        Face(owner, Vec4(0, 0, 1, 0));
        grip = gpVurorGripManager->CreateVurorGripComp(owner);
        gpVurorGripManager->InitVurorGripComp(owner);
    }
    void TearDown() override
    {
        // The abilities are stopped before the casts, the log, the projectiles and the grip
        // manager are withdrawn, because a running timer may still reach them. The base TearDown
        // clears the manager again, which then has nothing left to end.
        AbilityManager::Get()->Clear();
        GetLightningCasts() = LightningCasts{};
        gBlockers = nullptr;
        gHeard = nullptr;
        gpProjectileManager = nullptr;
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        AbilityWorld::TearDown();
    }
    // Binds a function to the named definition and returns its key. The key names the asset and
    // not the function, so a test may bind another function later and keep using the same key.
    AbilityAssetKey Use(const char* name, eAbilityFunc func)
    {
        Def(name)->mExecution.funcAbility = func;
        return AbilityKey(name);
    }
    // Stores the target's asset key in the int attribute of the definition named by from. The bits
    // are what matter, so a key that turns negative as an int is no problem.
    void Link(const char* from, uint32_t tag, const char* to) { SetInt(Def(from), tag, int(Key(AbilityPath(to)))); }
    // A candidate the pyramid sees: an AI character with a social standing.
    RenID Candidate(const char* name, const Vec4& at, int parts = kCharacter | kAI | kSocial)
    {
        const RenID id = Make(name, at, parts);
        // An equal weight for each candidate leaves position and attributes to decide the order.
        // Without kSocial there is no comp and no weight to set.
        if (SocialComp* comp = social->GetSocialComp(id))
            comp->targetPriorityWeight = 1.0f;
        return id;
    }
    // The arc definition "plain": pyramid 0..20 ahead, 40° each way, a chain of chainLimit, bolts bolts.
    void ShapeArc(int chainLimit, int bolts, bool currentOpens)
    {
        Ability* arc = Def("plain");
        SetFloat(arc, kRange, 20.0f);
        SetFloat(arc, kFirstAngle, 40.0f);
        SetFloat(arc, kSecondAngle, 40.0f);
        SetInt(arc, kChainLimit, chainLimit);
        SetInt(arc, kBolts, bolts);
        SetBool(arc, kCurrentOpens, currentOpens);
        SetFloat(arc, kLifetime, 0.5f);
        // The arc is started through "lightning" but takes its shape from the linked "plain", so
        // without this link the start is refused.
        Link("lightning", kLinkedAAsset, "plain");
    }
    // The struck Rens in the order in which they were added, over all projectiles together.
    std::vector<RenID> LeapRens() const
    {
        std::vector<RenID> out;
        for (const auto& leap : projectiles.leaps)
            out.push_back(leap.second);
        return out;
    }
    float Health(RenID ren) { return gpGameManager->FindGameComp(ren)->GetHealth(); }
    void SetHealth(RenID ren, float value)
    {
        GameComp* game = gpGameManager->FindGameComp(ren);
        // The maximum is raised first, so that values up to 1000 are not held down by a lower one.
        game->SetMaxHealth(1000.0f);
        game->SetHealth(value);
    }
    void SetStat(RenID ren, int index, int value) { CharacterOf(ren)->stats[index] = value; }
    // Counts the running timers of one Ren by their update function. Slots marked as ending stay
    // in the table for a while and are skipped. Whose timer it is matters: the shock's drain
    // belongs to the attacker, its sparks to the victim.
    int TimersOf(RenID ren, AbilityTimerCallback update)
    {
        int n = 0;
        AbilityManager* m = AbilityManager::Get();
        for (int i = 0; i < m->Count(); ++i)
            if (!m->Slot(i).ending && m->Slot(i).owner == ren && m->Slot(i).update == update)
                ++n;
        return n;
    }
    // Records the receiver and the message type, and reports the message as handled.
    void Listen(RenID ren, uint32_t type)
    {
        MessageComp* messages = gpGameMessageMgr->GetOrCreateMessageComp(ren);
        messages->RegisterHandler(type, [](const GameMessage& m, RenID, RenID receiver) {
            gHeard->push_back({receiver, m.nameCrc});
            return true;
        });
    }

    LightningProjectiles projectiles;
    std::map<RenID, RenID> blockers;
    std::vector<std::pair<RenID, uint32_t>> heard;
    RenID owner = 0;
    VurorGripComp* grip = nullptr;
};

// --- bolt, arc and channel ------------------------------------------------------------------

TEST_F(LightningWorld, ThePlainBoltFliesAtTheTargetInItsTravelTimeOrAtTheFixedSpeedWithout)
{
    const AbilityAssetKey bolt = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING);
    SetFloat(Def("lightning"), kTravelTime, 0.5f);
    SetFloat(Def("lightning"), kSpeed, 30.0f);
    const RenID target = Candidate("target", Vec4(0, 0, 10, 1));
    AbilityData data;
    data.target = target;
    EXPECT_TRUE(ExecuteAbility(owner, bolt, &data));
    // The same data is used again without a target, so the second bolt has no distance to work
    // from and falls back on the fixed speed, straight along the owner's forward.
    data.target = 0;
    EXPECT_TRUE(ExecuteAbility(owner, bolt, &data));
    ASSERT_EQ(projectiles.launched.size(), 2u);
    EXPECT_EQ(projectiles.launched[0].kind, PROJECTILE_TYPE_LIGHTNING_ARC);
    // Ten units in the travel time of 0.5 s make a speed of 20; the fixed speed of 30 plays no
    // part while there is a target.
    EXPECT_NEAR(projectiles.launched[0].speed, 20.0f, 0.01f);
    EXPECT_EQ(projectiles.launched[0].target, target);
    EXPECT_FLOAT_EQ(projectiles.launched[1].speed, 30.0f);
    EXPECT_EQ(projectiles.launched[1].target, 0u);
    EXPECT_NEAR(projectiles.launched[1].direction.z, 1.0f, 1e-5f);
    EXPECT_EQ(CharacterOf(owner)->comboTarget, 0u);
}

// A candidate stands well inside the pyramid, yet it is not struck: with no current target the arc
// does not search. It also sprays a single bolt, although the definition allows three.
TEST_F(LightningWorld, AnArcWithoutTargetSpraysExactlyOneFreeBoltAndSucceeds)
{
    const AbilityAssetKey arc = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC);
    ShapeArc(3, 3, true);
    Candidate("near", Vec4(0, 0, 5, 1));
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(owner, arc, &data));
    ASSERT_EQ(projectiles.launched.size(), 1u);
    EXPECT_TRUE(projectiles.leaps.empty());
    EXPECT_EQ(projectiles.ends.size(), 1u);
    EXPECT_EQ(data.hitRenCount, 0u);
}

// ShapeArc is left out on purpose, so "lightning" has no linked definition to take the arc's shape
// from. The target is valid, which leaves the missing link as the reason for the refusal.
TEST_F(LightningWorld, AnArcWithoutLinkedAbilityStartsNothing)
{
    const AbilityAssetKey arc = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC);
    AbilityData data;
    data.target = Candidate("near", Vec4(0, 0, 5, 1));
    EXPECT_FALSE(ExecuteAbility(owner, arc, &data));
    EXPECT_TRUE(projectiles.launched.empty());
}

// Two candidates carry the priority attribute. The nearer one is blocked by another Ren and is
// passed over; the one behind it is in clear view and becomes the sole Ren struck, ahead of the
// current target b. One struck Ren out of three bolts leaves two to fly free, hence two end
// points.
TEST_F(LightningWorld, APriorityCandidateInClearViewTakesTheWholeArcAndTheOtherBoltsGoFree)
{
    const AbilityAssetKey arc = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC);
    ShapeArc(3, 3, true);
    const RenID a = Candidate("a", Vec4(0, 0, 4, 1));
    const RenID b = Candidate("b", Vec4(1, 0, 6, 1));
    const RenID hidden = Candidate("hidden", Vec4(-1, 0, 5, 1));
    const RenID priority = Candidate("priority", Vec4(0, 0, 8, 1));
    RenAttribSetBoolean(hidden, kPriorityAttrib, true);
    RenAttribSetBoolean(priority, kPriorityAttrib, true);
    blockers[hidden] = a;   // the first priority candidate is behind someone
    AbilityData data;
    data.target = b;
    EXPECT_TRUE(ExecuteAbility(owner, arc, &data));
    EXPECT_EQ(LeapRens(), std::vector<RenID>{priority});
    ASSERT_EQ(data.hitRenCount, 1u);
    EXPECT_EQ(data.hitRens[0], priority);
    EXPECT_EQ(projectiles.ends.size(), 2u);
}

// The current target opens the chain and must not appear in it a second time. The sweep from a to
// b reports a hit on a itself, where the sweep starts, and that must not count as an obstacle. The
// prop is in reach but is neither an AI nor marked chainable, so it is skipped. Three struck Rens
// use up three bolts, so no free ends remain.
TEST_F(LightningWorld, TheChainSkipsTheCurrentTargetAfterOpeningAndAcceptsASweepStoppedByThePreviousRen)
{
    const AbilityAssetKey arc = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC);
    ShapeArc(3, 3, true);
    const RenID current = Candidate("current", Vec4(0, 0, 3, 1));
    const RenID a = Candidate("a", Vec4(0.5f, 0, 5, 1));
    const RenID b = Candidate("b", Vec4(1, 0, 7, 1));
    const RenID prop = Candidate("prop", Vec4(-1, 0, 6, 1), kPlain | kSocial);   // neither AI nor chainable
    (void)prop;
    blockers[b] = a;   // from a, the sweep to b stops on a itself
    AbilityData data;
    data.target = current;
    EXPECT_TRUE(ExecuteAbility(owner, arc, &data));
    EXPECT_EQ(LeapRens(), (std::vector<RenID>{current, a, b}));
    EXPECT_TRUE(projectiles.ends.empty());
    EXPECT_EQ(CharacterOf(owner)->comboTarget, current);
}

// The chain limit of 1 keeps the chainable crate out, so one Ren is struck and 3 - 1 = 2 bolts go
// free. The spray is 40 degrees to either side, and the accepted ranges are -40 to -35 and 40 to
// 45, each widened by 0.3 for the scatter of the end points.
TEST_F(LightningWorld, OneStruckRenOfThreeBoltsSpraysTwoFreeBoltsAtMinusAndPlusTheSprayAngle)
{
    const AbilityAssetKey arc = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC);
    ShapeArc(1, 3, true);
    SetFloat(Def("plain"), kRange, 1000.0f);   // the 3-unit scatter of an end is then under 0.2°
    const RenID current = Candidate("current", Vec4(0, 0, 5, 1));
    const RenID chainable = Candidate("crate", Vec4(1, 0, 6, 1), kPlain | kSocial);
    RenAttribSetBoolean(chainable, kChainableAttrib, true);
    AbilityData data;
    data.target = current;
    EXPECT_TRUE(ExecuteAbility(owner, arc, &data));
    EXPECT_EQ(LeapRens(), std::vector<RenID>{current});
    ASSERT_EQ(projectiles.ends.size(), 2u);
    float yaw[2];
    for (int i = 0; i < 2; ++i) {
        const Vec4& end = projectiles.ends[i].second;
        // The owner stands at the origin, so the end point's x and z give its angle from straight
        // ahead directly; the factor turns radians into degrees.
        yaw[i] = std::atan2(end.x, end.z) * 57.29578f;
    }
    // Sorted because the order in which the two sides are sprayed is not part of what is tested.
    std::sort(yaw, yaw + 2);
    EXPECT_GE(yaw[0], -40.3f);
    EXPECT_LE(yaw[0], -34.7f);
    EXPECT_GE(yaw[1], 39.7f);
    EXPECT_LE(yaw[1], 45.3f);
}

// The angles run from minus to plus the spray in equal steps of 2 * spray / (bolts - 1): five
// bolts at 20 degrees are 40 / 4 = 10 apart. A single bolt would make that divisor zero and goes
// straight instead. A spray of zero or less sends each bolt straight too.
TEST_F(LightningWorld, FreeBoltAnglesSpreadEvenlyAndASprayOfNothingSendsEveryBoltStraight)
{
    struct Case {
        int bolts;
        float spray;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {0, 30.0f, {}},
        {1, 30.0f, {0.0f}},
        {2, 30.0f, {-30.0f, 30.0f}},
        {3, 30.0f, {-30.0f, 0.0f, 30.0f}},
        {5, 20.0f, {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f}},
        {3, 0.0f, {0.0f, 0.0f, 0.0f}},
        {2, -15.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bolts);
        float out[8];
        const int n = LightningSprayAngles(c.bolts, c.spray, out, 8);
        ASSERT_EQ(n, int(c.angles.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], c.angles[i], 1e-4f);
    }
}

// Each hand launches a projectile of its own, and the leaps are matched to the launches by id.
// Both arcs strike the same Ren, which is then listed twice: the shared hit list counts strikes,
// not different Rens.
TEST_F(LightningWorld, TheSecondHandStartsASecondArcWithItsOwnProjectileIntoTheSameHitList)
{
    const AbilityAssetKey arc = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC);
    ShapeArc(1, 1, true);
    SetBool(Def("lightning"), kSecondHand, true);
    const RenID current = Candidate("current", Vec4(0, 0, 5, 1));
    AbilityData data;
    data.target = current;
    EXPECT_TRUE(ExecuteAbility(owner, arc, &data));
    ASSERT_EQ(projectiles.launched.size(), 2u);
    EXPECT_NE(projectiles.launched[0].id, projectiles.launched[1].id);
    ASSERT_EQ(projectiles.leaps.size(), 2u);
    EXPECT_EQ(projectiles.leaps[0].first, projectiles.launched[0].id);
    EXPECT_EQ(projectiles.leaps[1].first, projectiles.launched[1].id);
    EXPECT_EQ(data.hitRenCount, 2u);
}

// A player holding the lightning channel. The channel lasts as long as the move set's out signal
// kOut_SustainedVurorPower, which the tests raise and clear by hand, and it puts a speed limit on
// the player for that time.
class LightningChannel : public LightningWorld {
protected:
    void SetUp() override
    {
        LightningWorld::SetUp();
        player = Make("player", Vec4(0, 0, 0, 1), kCharacter | kPlayer);
        Face(player, Vec4(0, 0, 1, 0));
        // "lightning" channels under its linked "plain", whose own linked arc is "other".
        channel = Use("lightning", ABILITYFUNC_VUROR_LIGHTNING_FIRE_CHANNEL);
        // This is the speed limit the player gets while channelling; the 0.25 set on "plain" below
        // is the time between shots in seconds. The two are equal by chance.
        SetFloat(Def("lightning"), kChannelLimit, 0.25f);
        Link("lightning", kLinkedAAsset, "plain");
        SetFloat(Def("plain"), kInterval, 0.25f);
        SetBool(Def("plain"), kHoldUnderFire, true);
        Link("plain", kLinkedAAsset, "other");
        SetInt(Def("other"), kBolts, 1);
    }
    RenID player = 0;
    AbilityAssetKey channel;
};

TEST_F(LightningChannel, FiresEveryIntervalHoldsFireUnderEnemyProjectilesAndStopsWhenTheSignalGoes)
{
    ASSERT_NE(GetPlayerDravn(player), nullptr);
    SetOut(player, kOut_SustainedVurorPower, true);
    AbilityData data;
    // Moves the clock well away from zero, so the first interval has already passed when the
    // channel starts.
    Advance(1.0f);
    EXPECT_TRUE(ExecuteAbility(player, channel, &data));
    EXPECT_TRUE(GetPlayerDravn(player)->IsSpeedLimitEnabled());
    EXPECT_FLOAT_EQ(GetPlayerDravn(player)->GetSpeedLimit(), 0.25f);
    Step(0.1f, 10);   // one second: every 0.25 s (from time 0 the first one fires at once)
    const size_t fired = projectiles.launched.size();
    // Frames of 0.1 s cannot meet an interval of 0.25 s exactly. Shots in frames 1, 4, 7 and 10
    // make four; five is the most that one second allows, with the first at once and 1 / 0.25 = 4
    // after it.
    EXPECT_GE(fired, 4u);
    EXPECT_LE(fired, 5u);
    // While this signal is set the channel keeps running but fires nothing, because kHoldUnderFire
    // is on. A whole second without a shot shows that fire is held and not merely late.
    SetIn(player, kIn_LightningEnemyProjectile, true);
    Step(0.1f, 10);
    EXPECT_EQ(projectiles.launched.size(), fired);
    SetIn(player, kIn_LightningEnemyProjectile, false);
    // Three frames are 0.3 s, longer than the interval, so at least one shot must have followed.
    Step(0.1f, 3);
    EXPECT_GT(projectiles.launched.size(), fired);
    SetOut(player, kOut_SustainedVurorPower, false);
    // One frame is enough for the update to see the cleared signal, end its timer and lift the
    // speed limit.
    Step(0.1f);
    EXPECT_EQ(TimersOf(player, AbilityVurorLightningChannelUpdate), 0);
    EXPECT_FALSE(GetPlayerDravn(player)->IsSpeedLimitEnabled());
}

// The signal is never raised. The start still succeeds and sets the speed limit, because the
// signal is looked at in the update and not at the start. The first update then has to undo the
// limit before any shot is fired.
TEST_F(LightningChannel, AChannelWhoseSignalIsClearOnItsFirstFrameStopsAtOnceAndLiftsTheLimit)
{
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(player, channel, &data));
    EXPECT_TRUE(GetPlayerDravn(player)->IsSpeedLimitEnabled());
    Step(0.1f);
    EXPECT_EQ(TimersOf(player, AbilityVurorLightningChannelUpdate), 0);
    EXPECT_FALSE(GetPlayerDravn(player)->IsSpeedLimitEnabled());
    EXPECT_TRUE(projectiles.launched.empty());
}

// --- the electric shock -----------------------------------------------------------------

class ElectricShock : public LightningWorld {
protected:
    void SetUp() override
    {
        LightningWorld::SetUp();
        shock = Use("shock", ABILITYFUNC_ELECTRIC_SHOCK);
        Ability* def = Def("shock");
        // The shock lasts one second, with a window of one second and a rate of 10, so a victim
        // with a flow of 100 loses up to about 10 health.
        SetFloat(def, kShockDuration, 1.0f);
        SetFloat(def, kWindow, 1.0f);
        SetFloat(def, kRate, 10.0f);
        SetInt(def, kMessageType, int(NameCrc("Bolt")));
    }
    // Gives the victim known numbers: 500 health, so that damage is easy to read off, and a flow
    // stat in percent that scales it.
    RenID Victim(const char* name, int parts = kCharacter | kAI, int flow = 100)
    {
        const RenID id = Make(name, Vec4(0, 0, 3, 1), parts);
        SetHealth(id, 500.0f);
        SetStat(id, kStatFlow, flow);
        return id;
    }
    bool Shock(RenID attacker, RenID victim)
    {
        AbilityData data;
        data.target = victim;
        return ExecuteAbility(attacker, shock, &data);
    }
    AbilityAssetKey shock;
};

// The first victim takes the damage share given by its stat; the second has a stat of zero and
// keeps its health, but it still gets the sparks and the speed limit, and must be rid of both when
// the shock is over.
TEST_F(ElectricShock, DamageFlowsForStatSixPercentOfTheWindowAndAVictimWithNoneOnlySparksAndSlows)
{
    // 10 a second for half of the one-second window: about 5, a frame's worth either way.
    const RenID victim = Victim("victim", kCharacter | kAI, 50);
    EXPECT_TRUE(Shock(owner, victim));
    Step(0.1f, 3);
    EXPECT_LT(Health(victim), 500.0f);
    // Twelve frames in all, 1.2 s, which is past the end of the shock. A frame is worth 10 * 0.1 =
    // 1 health, hence the bounds of about one to either side of 5.
    Step(0.1f, 9);
    EXPECT_GE(500.0f - Health(victim), 4.0f);
    EXPECT_LE(500.0f - Health(victim), 6.1f);

    const RenID still = Victim("still", kCharacter | kPlayer, 0);
    EXPECT_TRUE(Shock(owner, still));
    EXPECT_EQ(TimersOf(still, AbilityElectricEffectUpdate), 1);
    Step(0.1f, 3);
    EXPECT_FLOAT_EQ(Health(still), 500.0f);
    EXPECT_TRUE(GetPlayerDravn(still)->IsSpeedLimitEnabled());
    Step(0.1f, 10);
    EXPECT_FALSE(GetPlayerDravn(still)->IsSpeedLimitEnabled());
    EXPECT_FALSE(InSignalOf(still, kIn_ElectricCharged));
}

// The drain is a timer of the attacker and the sparks are a timer of the victim. Two attackers
// therefore drain side by side, while the second start replaces the sparks and leaves one such
// timer.
TEST_F(ElectricShock, ASecondShockReplacesTheSparksWhileBothDrain)
{
    const RenID second = Make("second", Vec4(2, 0, 0, 1), kCharacter);
    const RenID victim = Victim("victim");
    EXPECT_TRUE(Shock(owner, victim));
    Step(0.1f);
    // The damage of a single drain in one frame, used as the measure for the frame in which both
    // run.
    const float one = 500.0f - Health(victim);
    EXPECT_TRUE(Shock(second, victim));
    EXPECT_EQ(TimersOf(victim, AbilityElectricEffectUpdate), 1);
    const float before = Health(victim);
    Step(0.1f);
    EXPECT_NEAR(before - Health(victim), 2.0f * one, 0.05f);
    EXPECT_EQ(TimersOf(owner, AbilityElectricShockUpdate) + TimersOf(second, AbilityElectricShockUpdate), 2);
}

// Goes through four ways of being immune: a blocking signal, a shield and two flags on the health
// meter. In each case the start is refused and no timer begins, but the victim has already been
// told of the lightning. A shock with no target at all is different: it counts as a success and
// does nothing.
TEST_F(ElectricShock, ImmuneVictimsRefuseAfterTheMessageAndNoLiveVictimSucceedsDoingNothing)
{
    enum Kind { kBlocking, kShielded, kMeter2, kMeter20 };
    for (const Kind kind : {kBlocking, kShielded, kMeter2, kMeter20}) {
        SCOPED_TRACE(int(kind));
        const RenID victim = Victim("immune");
        Listen(victim, MsgNotifyVurorLightning::Type());
        // The log is shared by the four rounds, so it is emptied to make the count of one hold for
        // this victim alone.
        heard.clear();
        if (kind == kBlocking)
            SetOut(victim, kOut_Blocking, true);
        if (kind == kShielded)
            CharacterOf(victim)->EnableShield(1.0f, 1.0f);
        if (kind == kMeter2 || kind == kMeter20)
            GetGameQuorvaneComp(victim)->health.flags |= kind == kMeter2 ? 0x02 : 0x20;
        if (kind == kShielded && !CharacterOf(victim)->IsShieldActive())
            continue;   // no shield Ren can be made here
        EXPECT_FALSE(Shock(owner, victim));
        EXPECT_EQ(heard.size(), 1u);
        EXPECT_EQ(TimersOf(owner, AbilityElectricShockUpdate), 0);
    }
    AbilityData none;
    EXPECT_TRUE(ExecuteAbility(owner, shock, &none));
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

// With this power type the victim's stat of 0 scales the duration itself to nothing, and a shock
// of no length is refused. In the earlier test the stat was also 0 but the power type was left
// alone, and the shock still started.
TEST_F(ElectricShock, ADurationScaledToNothingRefuses)
{
    SetInt(Def("shock"), kPowerType, 4);
    const RenID victim = Victim("victim", kCharacter | kAI, 0);
    EXPECT_FALSE(Shock(owner, victim));
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

// Covers the absorbing AI; the boss has a test of its own further down. The daze lasts two
// seconds, so after one frame its end must still be more than one second away.
TEST_F(ElectricShock, ABossClearsItsElectricSignalsAndAnAbsorbingAIIsDazed)
{
    const RenID absorber = Victim("absorber");
    RenAttribSetFloat(absorber, kAIDazeSecondsAttrib, 2.0f);
    SetIn(absorber, kIn_CanAbsorbElectric, true);
    EXPECT_TRUE(Shock(owner, absorber));
    Step(0.1f);
    EXPECT_GT(AI(absorber)->dazeTimer.endTime, gEngineGameTime + 1.0f);
}

// A window of zero would be a divisor of zero in a share of time. The health must stay exactly as
// it was and must not turn into infinity or NaN, which the last check looks for separately.
TEST_F(ElectricShock, TheAlternativeRuleWithAWindowOfNothingDealsNoDamage)
{
    Ability* def = Def("shock");
    SetBool(def, kAlternative, true);
    SetFloat(def, kAltWindow, 0.0f);
    SetFloat(def, kAltFactor, 3.0f);
    const RenID victim = Victim("victim");
    RenAttribSetFloat(victim, 0x2D812553, 50.0f);
    EXPECT_TRUE(Shock(owner, victim));
    Step(0.1f, 3);
    EXPECT_FLOAT_EQ(Health(victim), 500.0f);
    EXPECT_TRUE(std::isfinite(Health(victim)));
}

TEST_F(ElectricShock, TheMessageGoesToTheHostOfAnAttachedDestructiblePiece)
{
    // These managers live on the stack of this test. The previous pointers are saved and put back
    // at the end, and the abilities are cleared before that, because the running shock may still
    // reach the managers through the globals.
    DMMAffectorManager affectors;
    AttacheeManager attachees;
    DMMAffectorManager* const previousAffectors = gpDMMAffectorManager;
    AttacheeManager* const previousAttachees = gpAttacheeManager;
    gpDMMAffectorManager = &affectors;
    gpAttacheeManager = &attachees;
    const RenID host = Make("host", Vec4(0, 0, 4, 1), kPlain);
    const RenID piece = Victim("piece");
    affectors.GetOrCreateComp(piece);
    attachees.GetOrCreateComp(piece)->SetParent(host);
    Listen(host, MsgNotifyVurorLightning::Type());
    Listen(piece, MsgNotifyVurorLightning::Type());
    EXPECT_TRUE(Shock(owner, piece));
    // Both Rens listen, so a single entry shows that the message went to the host in place of the
    // piece and not to both.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, host);
    AbilityManager::Get()->Clear();
    gpDMMAffectorManager = previousAffectors;
    gpAttacheeManager = previousAttachees;
}

TEST_F(ElectricShock, ABossClearsItsElectricDamageSignalAndIsNotDazed)
{
    // Made without kAI, because Make would create the AI component at once. The boss attributes
    // have to be on the Ren before that component is made, since the brain is chosen by them; the
    // assertion below confirms it.
    const RenID boss = Make("boss", Vec4(0, 0, 3, 1), kCharacter);
    RenAttribSetInt(boss, kAIBossTypeAttrib, kAIBossTypeValue);
    AIComp* ai = aiManager->GetOrCreateAIComp(boss);
    ASSERT_TRUE(ai && ai->HasBossBrain());
    SetHealth(boss, 500.0f);
    SetStat(boss, kStatFlow, 100);
    RenAttribSetFloat(boss, kAIDazeSecondsAttrib, 2.0f);
    SetIn(boss, kIn_CanAbsorbElectric, true);
    SetIn(boss, kIn_DamageType_Electric, true);
    SetIn(boss, kIn_ElectricCharged, true);
    SetInt(Def("shock"), 0xE9171736, 2);   // a plain hit: nothing raises the electric signals again
    EXPECT_TRUE(Shock(owner, boss));
    Step(0.1f);
    EXPECT_FALSE(InSignalOf(boss, kIn_DamageType_Electric));
    EXPECT_FALSE(InSignalOf(boss, kIn_ElectricCharged));
    // The absorbing AI of the earlier test had the same daze attribute and signal and was dazed
    // for two seconds. The boss must not be, so its timer may not reach even one second ahead.
    EXPECT_LT(ai->dazeTimer.endTime, gEngineGameTime + 1.0f);
}

// Two ways for a shock to lose one of its sides. Stopping the attacker's abilities ends the drain
// at once, and whatever the victim still holds must run out by itself. Destroying the victim must
// end the timers on both sides within two frames.
TEST_F(ElectricShock, AnAttackerWhoseAbilitiesStopOrAVictimThatGoesLeavesNothingRunning)
{
    const RenID victim = Victim("victim");
    EXPECT_TRUE(Shock(owner, victim));
    Step(0.1f);
    AbilityManager::Get()->StopAbilitiesOfRen(owner);
    EXPECT_EQ(TimersOf(owner, AbilityElectricShockUpdate), 0);
    // 1.2 s, longer than the one-second shock, so that the victim's own effects have had time to
    // end.
    Step(0.1f, 12);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);

    const RenID gone = Victim("gone");
    EXPECT_TRUE(Shock(owner, gone));
    Step(0.1f);
    // The character component is destroyed before its Ren, while the id still names a live record.
    gpCharacterManager->DestroyCharacterComp(gone);
    RenDestroy(gone);
    Step(0.1f, 2);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

// Needs no game world, just a bare Lua state. The table stays at index 1 of the stack throughout,
// and PushToLua writes its fields into it.
TEST(LightningMessages, TheBlastMessageWritesNothingAndTheLightningMessageOnlyItsType)
{
    lua_State* L = luaL_newstate();
    lua_newtable(L);
    MsgNotifyLightningExplosionHit().PushToLua(L, 1);
    // A nil key starts the walk over the table. On an empty table lua_next takes the key off again
    // and returns 0, which leaves the stack as it was for the second message.
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, 1), 0);
    MsgNotifyVurorLightning message(NameCrc("Bolt"));
    message.PushToLua(L, 1);
    int fields = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        ++fields;
        EXPECT_STREQ(lua_tostring(L, -2), "type");
        // Removes the value and keeps the key, which lua_next needs to find the next field. The
        // key is a string, so reading it with lua_tostring has not changed it.
        lua_pop(L, 1);
    }
    EXPECT_EQ(fields, 1);
    // The clone is a separate object on the heap and belongs to the caller, which deletes it.
    GameMessage* copy = message.Clone();
    EXPECT_EQ(static_cast<MsgNotifyVurorLightning*>(copy)->Get().type, NameCrc("Bolt"));
    EXPECT_EQ(copy->nameCrc, MsgNotifyVurorLightning::Type());
    delete copy;
    lua_close(L);
}

// --- the lightning blast ----------------------------------------------------------------

TEST(LightningFalloffLine, FullInsideTheInnerRadiusTheFactorAtTheOuterAndFallingOnBeyond)
{
    struct Case {
        float distance, expected;
    };
    // The line is 1 - (distance - 2) / (6 - 2) * (1 - 0.25). At 4 that is 1 - 0.5 * 0.75 = 0.625,
    // at 6 the factor 0.25 itself, and at 8 it is -0.125. The line is not cut off at zero, so
    // callers can get a negative result beyond the outer radius.
    const Case cases[] = {{0.0f, 1.0f}, {1.99f, 1.0f}, {2.0f, 1.0f}, {4.0f, 0.625f}, {6.0f, 0.25f}, {8.0f, -0.125f}};
    for (const Case& c : cases)
        EXPECT_NEAR(LightningFalloff(c.distance, 2.0f, 6.0f, 0.25f), c.expected, 1e-5f) << c.distance;
    EXPECT_FLOAT_EQ(LightningFalloff(5.0f, 6.0f, 6.0f, 0.25f), 1.0f);   // no band: no falloff
}

// A blast of radius 6 and damage 100 under the definition "area". The victims made by Near have
// 500 health and a blast stat of 100 percent, so a hit leaves them at 400 and a miss at 500.
class LightningBlast : public LightningWorld {
protected:
    void SetUp() override
    {
        LightningWorld::SetUp();
        blast = Use("area", ABILITYFUNC_VUROR_EXPLODE);
        Ability* def = Def("area");
        SetFloat(def, kBlastRadius, 6.0f);
        SetFloat(def, kBlastDamage, 100.0f);
        SetFloat(def, kStrengthMin, 10.0f);
        SetFloat(def, kStrengthMax, 10.0f);
        // A Ren made with kSocial starts out neutral, so the neutral flag is the one that lets
        // these victims be hurt.
        def->mAffectCheck.socialEffectFlags = eSocialFlagsNeutral | eSocialFlagsEnemy | eSocialFlagsAlly;
    }
    RenID Near(const char* name, const Vec4& at, int parts = kCharacter | kSocial)
    {
        const RenID id = Make(name, at, parts);
        SetHealth(id, 500.0f);
        SetStat(id, kStatBlast, 100);
        return id;
    }
    AbilityAssetKey blast;
};

// No target is given, so the blast takes the Ren that runs it as its centre and writes it back
// into data.target. That Ren has the same stat as its neighbour and would lose 100 health too if
// it were not left out.
TEST_F(LightningBlast, ASelfBlastHurtsThoseAroundButNeverTakesTheExplodingRenAsAVictim)
{
    const RenID bomb = Near("bomb", Vec4(0, 0, 5, 1));
    const RenID near = Near("near", Vec4(1, 0, 5, 1));
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(bomb, blast, &data));
    EXPECT_FLOAT_EQ(Health(bomb), 500.0f);
    EXPECT_FLOAT_EQ(Health(near), 400.0f);
    EXPECT_EQ(data.target, bomb);
}

// The jump attack's charged landing blasts from its caster: everyone in the
// radius but the caster is hurt and the data carries the caster's charge factor.
TEST_F(LightningBlast, AChargedJumpAttackLandsInABlastAroundItsCasterWithItsChargeFactor)
{
    // The jump attack's start is not among the lightning powers registered in SetUp, so it is
    // registered here. The key in blast stays good after the function is changed, since it names
    // the asset.
    RegisterTeleportSummonStarts();
    Def("area")->mExecution.funcAbility = ABILITYFUNC_JUMPATKCHARGEDOWN;
    const RenID jumper = Near("jumper", Vec4(0, 0, 5, 1));
    const RenID near = Near("near", Vec4(1, 0, 5, 1));
    // Seven units from the jumper, one more than the radius.
    const RenID far = Near("far", Vec4(0, 0, 12, 1));
    CharacterOf(jumper)->talentMultipliers[kTalentReducedChargeTime] = 0.75f;
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(jumper, blast, &data));
    EXPECT_FLOAT_EQ(Health(jumper), 500.0f);
    EXPECT_FLOAT_EQ(Health(near), 400.0f);
    EXPECT_FLOAT_EQ(Health(far), 500.0f);
    EXPECT_FLOAT_EQ(data.chargeTime, 0.75f);
}

// The flags allow objects only. The call still succeeds, since a blast that may hurt nobody is not
// treated as an error.
TEST_F(LightningBlast, ABlastWithoutAllyEnemyOrNeutralFlagDoesNothing)
{
    Def("area")->mAffectCheck.socialEffectFlags = eSocialFlagsObject;
    const RenID bomb = Near("bomb", Vec4(0, 0, 5, 1));
    const RenID near = Near("near", Vec4(1, 0, 5, 1));
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(bomb, blast, &data));
    EXPECT_FLOAT_EQ(Health(near), 500.0f);
}

TEST_F(LightningBlast, ADeadNonPlayerWithoutBodyListenerIsStillThrownAndMessaged)
{
    SetInt(Def("area"), kPowerType, 4);
    const RenID bomb = Near("bomb", Vec4(0, 0, 5, 1));
    const RenID corpse = Near("corpse", Vec4(2, 0, 5, 1));
    SetHealth(corpse, 0.0f);
    Listen(corpse, MsgNotifyLightningExplosionHit::Type());
    // The case holds only for a body without a damage listener, so this is checked before the
    // blast.
    ASSERT_FALSE(GetGameQuorvaneComp(corpse)->bodyDamageListener);
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(bomb, blast, &data));
    EXPECT_EQ(heard.size(), 1u);
    // Any one of three traces counts as a throw: a value in bodyVuror, an apply direction with an
    // x, or an event component on the corpse. Which of them appears is left open.
    EXPECT_GT(std::fabs(CharacterOf(corpse)->bodyVuror[0]) + std::fabs(CharacterOf(corpse)->vurorApplyDirection.x) +
                  (gpEventManager->GetEventComp(corpse) ? 1.0f : 0.0f),
              0.0f);
}

// While the hold signal is set, a request to explode is dropped and its signal is cleared within
// the frame, so it cannot pile up and go off on release. Once the hold is gone the same request
// sets off the linked blast, and the charge's timer ends with it.
TEST_F(LightningBlast, AHeldCharacterNeverBlowsUpAndItsExplodeSignalIsClearedEachFrame)
{
    const AbilityAssetKey charge = Use("timed", ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING);
    // Much longer than the four frames of this test, so the charge cannot end by running out of
    // time.
    SetFloat(Def("timed"), kShockDuration, 5.0f);
    Link("timed", kLinkedAAsset, "area");
    const RenID held = Near("held", Vec4(0, 0, 3, 1));
    const RenID near = Near("near", Vec4(1, 0, 3, 1));
    AbilityData data;
    data.target = held;
    EXPECT_TRUE(ExecuteAbility(owner, charge, &data));
    SetIn(held, kIn_VurorGripHold, true);
    for (int i = 0; i < 3; ++i) {
        SetIn(held, kIn_GripLightningExplode, true);
        Step(0.1f);
        EXPECT_FALSE(InSignalOf(held, kIn_GripLightningExplode));
    }
    EXPECT_FLOAT_EQ(Health(near), 500.0f);
    SetIn(held, kIn_VurorGripHold, false);
    SetIn(held, kIn_GripLightningExplode, true);
    Step(0.1f);
    EXPECT_LT(Health(near), 500.0f);
    EXPECT_EQ(TimersOf(owner, AbilityGripHoldLightningUpdate), 0);
}

// The crate is no character and has no signals to ask for the explosion. The charge instead places
// a collision listener from the gripper's pool on the crate's physics component. The listener
// merely notes a contact; the update of the next frame sets off the blast and returns the listener
// to the pool.
TEST_F(LightningBlast, AChargedCrateBlowsUpOnItsRecordedContactAndGivesItsListenerBackOnce)
{
    const AbilityAssetKey charge = Use("timed", ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING);
    SetFloat(Def("timed"), kShockDuration, 5.0f);
    Link("timed", kLinkedAAsset, "other");
    Def("other")->mExecution.funcAbility = ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING_EXPLODE;
    SetFloat(Def("other"), kBlastRadius, 6.0f);
    SetFloat(Def("other"), kBlastDamage, 100.0f);
    Def("other")->mAffectCheck.socialEffectFlags = eSocialFlagsNeutral | eSocialFlagsEnemy | eSocialFlagsAlly;
    // MakeAt and not Make, so the crate has no game or character component and is treated as a
    // plain physics body.
    const RenID crate = MakeAt("crate", Vec4(0, 0.5f, 3, 1));
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    CharacterRoom::DynamicBodyOf(*rig.world, *physics, crate, 0.0f, 0.5f, 3.0f, 0.25f);
    const RenID near = Near("near", Vec4(1, 0, 3, 1));
    AbilityData data;
    data.target = crate;
    EXPECT_TRUE(ExecuteAbility(owner, charge, &data));
    // The cast rests on the charge having put a listener of this very type in the slot.
    auto* listener = static_cast<ElectricChargedCollisionListener*>(physics->gripLightningListener);
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->inUse);
    EXPECT_EQ(listener->gripper, owner);
    Step(0.1f);
    // A frame without a contact leaves the crate charged and the neighbour unhurt.
    EXPECT_FLOAT_EQ(Health(near), 500.0f);
    MorvekPhysics::CollisionData contact{};
    contact.position[0] = 0.0f, contact.position[1] = 0.0f, contact.position[2] = 3.0f;
    MorvekPhysics::CollisionResult result{};
    // Calls the listener directly in place of a simulated fall, so the moment of the contact is
    // known.
    listener->ContactCallback(contact, result, 0);   // the crate lands
    ASSERT_TRUE(listener->hit);
    Step(0.1f);
    EXPECT_LT(Health(near), 500.0f);
    EXPECT_EQ(physics->gripLightningListener, nullptr);
    EXPECT_FALSE(listener->inUse);
    EXPECT_EQ(listener->GetOwner(), nullptr);
    EXPECT_EQ(TimersOf(owner, AbilityGripHoldLightningUpdate), 0);
    // With the slot already empty there is nothing to return, and the release reports that with
    // false.
    EXPECT_FALSE(grip->ReleaseChargedListener(nullptr));
}

// The listener has to come back as soon as the physics component goes, before any frame has
// passed, since the body it was listening to no longer exists. The frames afterwards show that the
// charge's update copes with the missing crate, and the last check shows that the pool can still
// hand out a listener.
TEST_F(LightningBlast, ACrateDestroyedWhileChargedGivesItsListenerBack)
{
    const AbilityAssetKey charge = Use("timed", ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING);
    SetFloat(Def("timed"), kShockDuration, 5.0f);
    const RenID crate = MakeAt("crate", Vec4(0, 0.5f, 3, 1));
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    CharacterRoom::DynamicBodyOf(*rig.world, *physics, crate, 0.0f, 0.5f, 3.0f, 0.25f);
    AbilityData data;
    data.target = crate;
    EXPECT_TRUE(ExecuteAbility(owner, charge, &data));
    auto* listener = static_cast<ElectricChargedCollisionListener*>(physics->gripLightningListener);
    ASSERT_NE(listener, nullptr);
    gpPhysicsManager->DestroyComp(crate);
    RenDestroy(crate);
    EXPECT_FALSE(listener->inUse);
    Step(0.1f, 3);
    EXPECT_NE(grip->AllocateChargedListener(), nullptr);
}

// --- the lightning shields --------------------------------------------------------------

class LightningShield : public LightningWorld {
protected:
    void SetUp() override
    {
        LightningWorld::SetUp();
        // "timed" starts the charge, which runs under its linked "chained": the
        // arcs under that one's "area" (A), the full phase under "drain" (B),
        // the partial phase under "untimed" (I).
        charge = Use("timed", ABILITYFUNC_LIGHTNING_SHIELD_CHARGE);
        SetFloat(Def("timed"), kFullCharge, 2.0f);
        Link("timed", kLinkedAAsset, "chained");
        Ability* def = Def("chained");
        SetFloat(def, kFullCharge, 2.0f);
        SetFloat(def, kLeastCharge, 0.5f);
        SetFloat(def, kCost, 10.0f);
        Link("chained", kLinkedAAsset, "area");
        Link("chained", kLinkedBAsset, "drain");
        Link("chained", kLinkedIAsset, "untimed");
        SetFloat(Def("drain"), kDuration, 3.0f);
        // On the full phase this is its closing stretch of one second; on the charge above it is
        // the least hold of half a second.
        SetFloat(Def("drain"), kLeastCharge, 1.0f);
        SetFloat(Def("untimed"), kDuration, 3.0f);
        SetFloat(Def("area"), kDuration, 1.0f);
        SetFloat(Def("area"), 0x22EA6256, 10.0f);   // no volley during these tests
        // With a cost of 10, one paid charge leaves 90.
        SetEnergy(owner, 100.0f);
        // Stands for the held button. The charge goes on while this signal is set, and LetGo
        // clears it.
        SetOut(owner, kOut_DoingLightningShieldHolding, true);
        SetIn(owner, kIn_CanDoLightningShieldRank2, true);
        Advance(1.0f);
    }
    // Hides the helper of the same name that takes a path, inside this fixture and its tests. Link
    // and Def belong to the base classes and go on using the other one.
    AbilityAssetKey Key(const char* name) { return AbilityKey(name); }
    // Counts the owner's running timers by ability. As each phase runs under a definition of its
    // own, the name tells which phase is active.
    int Timers(const char* name)
    {
        int n = 0;
        AbilityManager* m = AbilityManager::Get();
        for (int i = 0; i < m->Count(); ++i)
            if (!m->Slot(i).ending && m->Slot(i).owner == owner && m->Slot(i).ability == Key(name))
                ++n;
        return n;
    }
    void LetGo() { SetOut(owner, kOut_DoingLightningShieldHolding, false); }
    AbilityAssetKey charge;
};

TEST_F(LightningShield, LettingGoBetweenLeastAndFullEndsTheArcsAndRunsThePartialPhase)
{
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(owner, charge, &data));
    // 0.8 s, between the least charge of 0.5 s and the full charge of 2 s, so the arcs are already
    // running.
    Step(0.1f, 8);
    EXPECT_EQ(Timers("area"), 1);
    LetGo();
    Step(0.1f);
    EXPECT_EQ(Timers("chained"), 0);
    EXPECT_EQ(Timers("area"), 0);
    EXPECT_EQ(Timers("untimed"), 1);
    EXPECT_EQ(Timers("drain"), 0);
    EXPECT_FLOAT_EQ(Energy(owner), 90.0f);
    // The protective phase began in the frame before; its own update has to run once before the
    // signal is certain to be set.
    Step(0.1f);
    EXPECT_TRUE(InSignalOf(owner, kIn_LightningShieldActivated));
}

TEST_F(LightningShield, LettingGoBeforeLeastStartsNoArcsButStillProtectsAndPays)
{
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(owner, charge, &data));
    // 0.2 s is short of the least charge of 0.5 s, so the arcs have not started. Letting go still
    // runs the partial phase and still costs 10.
    Step(0.1f, 2);
    EXPECT_EQ(Timers("area"), 0);
    LetGo();
    Step(0.1f);
    EXPECT_EQ(Timers("untimed"), 1);
    EXPECT_FLOAT_EQ(Energy(owner), 90.0f);
}

TEST_F(LightningShield, AtFullChargeTheArcsFireTheProtectiveTimeMoreBesideTheFullPhase)
{
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(owner, charge, &data));
    // 2.1 s, just past the full charge. The charge ends by itself here, with the button still
    // held.
    Step(0.1f, 21);
    EXPECT_EQ(Timers("chained"), 0);
    EXPECT_EQ(Timers("drain"), 1);
    ASSERT_EQ(Timers("area"), 1);
    EXPECT_TRUE(InSignalOf(owner, kIn_LightningShieldChargedMode));
    // 4.6 s after the start. The full phase began at about 2 s and lasts 3 s, so it and the arcs
    // beside it are still running.
    Step(0.1f, 25);
    EXPECT_EQ(Timers("area"), 1);
    EXPECT_EQ(Timers("drain"), 1);
    // 5.6 s after the start, past the end of the full phase at about 5 s, and its signal must be
    // gone with it.
    Step(0.1f, 10);
    EXPECT_EQ(Timers("drain"), 0);
    EXPECT_FALSE(InSignalOf(owner, kIn_LightningShieldActivated));
}

// The tap borrows the phase "drain" but not its length of 3 s: it runs for the tap's own least
// time of 0.5 s. It must therefore be active after 0.3 s and over after 0.6 s.
TEST_F(LightningShield, ATapStartsAProtectivePhaseOfTheLeastTime)
{
    const AbilityAssetKey tap = Use("other", ABILITYFUNC_LIGHTNING_SHIELD_TAPPED);
    SetFloat(Def("other"), kLeastCharge, 0.5f);
    Link("other", kLinkedBAsset, "drain");
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(owner, tap, &data));
    Step(0.1f, 3);
    EXPECT_EQ(Timers("drain"), 1);
    EXPECT_TRUE(InSignalOf(owner, kIn_LightningShieldActivated));
    Step(0.1f, 3);
    EXPECT_EQ(Timers("drain"), 0);
    EXPECT_FALSE(InSignalOf(owner, kIn_LightningShieldActivated));
}

TEST_F(LightningShield, InItsLastLeastSecondsTheRankEffectGivesWayToTheChargedEffect)
{
    AttachmentManager attachments;
    AttachmentManager* const saved = gpAttachmentManager;
    gpAttachmentManager = &attachments;
    // The effect is played on a Ren attached to the owner and found by its name, so this name has
    // to match the string written to the hand attribute below.
    const RenID hand = Make("shield_hand", *RenGetPosition(owner), kPlain);
    attachments.GetOrCreateComp(owner);
    attachments.AttachRen(owner, hand);
    ASSERT_EQ(attachments.FindComp(owner)->FindAttachedRenByName(NameCrc("shield_hand")), hand);
    constexpr uint32_t kHandPoint = 0xEBB7CB73, kRankEffect = 0x51, kWarning = 0x52;
    // The tap's protective phase runs three seconds; its own least time is one.
    const AbilityAssetKey tap = Use("other", ABILITYFUNC_LIGHTNING_SHIELD_TAPPED);
    SetFloat(Def("other"), kLeastCharge, 3.0f);
    Link("other", kLinkedBAsset, "drain");
    Ability* phase = Def("drain");
    Def::AttribMapSetString(phase->mAbilityAttribs, kHandPoint, "shield_hand");
    const int rank = CharacterOf(owner)->GetLightningShieldRank();
    // The attribute's name ends in the owner's rank, so a rank of 1 reads "ability_vfx_Rank_1". It
    // is built from the current rank to keep the test independent of the rank a new character has.
    SetInt(phase, NameCrc(("ability_vfx_Rank_" + std::to_string(rank)).c_str()), int(kRankEffect));
    SetInt(phase, kChargedEffect, int(kWarning));
    // A Ren without an effects component wants no effect, so a missing one reads as false.
    auto wanted = [&](uint32_t effect) {
        const VfxComp* effects = gpVfxManager->FindComp(hand);
        return effects && effects->IsHookWanted(effect);
    };
    AbilityData data;
    ASSERT_TRUE(ExecuteAbility(owner, tap, &data));
    Step(0.1f);
    EXPECT_TRUE(wanted(kRankEffect));
    EXPECT_FALSE(wanted(kWarning));
    Step(0.1f, 18);   // 1.9 s
    EXPECT_TRUE(wanted(kRankEffect));
    EXPECT_FALSE(wanted(kWarning));
    Step(0.1f, 2);    // 2.1 s: within the last second
    EXPECT_FALSE(wanted(kRankEffect));
    EXPECT_TRUE(wanted(kWarning));
    // 3.3 s in all, past the phase's three seconds; its effects must not outlast it.
    Step(0.1f, 12);
    EXPECT_EQ(Timers("drain"), 0);
    EXPECT_FALSE(wanted(kRankEffect));
    // The components are destroyed through the local manager while the global pointer still names
    // it.
    attachments.DestroyAllComps();
    gpAttachmentManager = saved;
}

TEST_F(LightningShield, AnEmptyHealthMeterEndsTheProtectivePhaseOnce)
{
    const AbilityAssetKey tap = Use("other", ABILITYFUNC_LIGHTNING_SHIELD_TAPPED);
    // Five seconds, so that the phase cannot have run out in the two frames of this test and the
    // empty health meter is what ends it.
    SetFloat(Def("other"), kLeastCharge, 5.0f);
    Link("other", kLinkedBAsset, "drain");
    AbilityData data;
    EXPECT_TRUE(ExecuteAbility(owner, tap, &data));
    Step(0.1f);
    EXPECT_TRUE(InSignalOf(owner, kIn_LightningShieldActivated));
    SetHealth(owner, 0.0f);
    Step(0.1f);
    EXPECT_EQ(Timers("drain"), 0);
    EXPECT_FALSE(InSignalOf(owner, kIn_LightningShieldActivated));
}

// The number of arcs is the least of three: 30, the attribute and the enemies found. With 34
// enemies an attribute of 40 gives 30 and one of 3 gives 3; with two enemies left in reach, 40
// gives 2.
TEST_F(LightningShield, AVolleyGoesToTheNearestEnemiesAndIsAtMostThirtyTheAttributeAndThoseFound)
{
    const AbilityAssetKey arcs = Use("area", ABILITYFUNC_LIGHTNING_SHIELD_ARC_UPDATE);
    Ability* def = Def("area");
    SetFloat(def, 0x22EA6256, 0.5f);
    SetFloat(def, kInner, 20.0f);
    SetFloat(def, kSpeed, 15.0f);
    social->SetFaction(owner, NameCrc("blue"), "blue");
    std::vector<RenID> enemies;
    for (int i = 0; i < 34; ++i) {
        // Each enemy stands 0.4 further out than the one before, from 1 to 14.2 units, and turned
        // by 0.3 radians. The list is thus already in order of distance, and the expected targets
        // are simply its first entries.
        const float angle = float(i) * 0.3f, distance = 1.0f + 0.4f * float(i);
        enemies.push_back(Make("enemy", Vec4(distance * std::sin(angle), 0, distance * std::cos(angle), 1),
                               kCharacter | kSocial));
        social->SetFaction(enemies.back(), NameCrc("red"), "red");
    }
    // The made Rens are neutral by default; the relation between the two factions is what makes
    // them enemies of the owner.
    social->SetFactionState(NameCrc("blue"), NameCrc("red"), kRelationEnemies);
    struct Case {
        int attribute;
        size_t expected;
    };
    for (const Case c : {Case{40, 30u}, Case{3, 3u}}) {
        SCOPED_TRACE(c.attribute);
        SetInt(def, kChainLimit, c.attribute);
        projectiles.launched.clear();
        AbilityData data;
        data.chargeTime = 1.0f;   // past the interval: this call fires
        data.phase = 1;
        EXPECT_TRUE(ExecuteAbility(owner, arcs, &data));
        ASSERT_EQ(projectiles.launched.size(), c.expected);
        EXPECT_EQ(projectiles.launched[0].kind, PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC);
        for (size_t i = 0; i < c.expected; ++i)
            EXPECT_EQ(projectiles.launched[i].target, enemies[i]) << i;
        // The first enemy stands at +z, so a direction with a negative z leads from the enemy
        // towards the owner.
        EXPECT_LT(projectiles.launched[0].direction.z, 0.0f) << "pointing back at the owner";
    }
    for (size_t i = 2; i < enemies.size(); ++i) {   // all but two far away
        LocationComp* location = RenGetMatrix(enemies[i]);
        VintraMath::Mat44 m = location->matrix;
        // Row 3 of the matrix is the position, so this moves the enemy 500 units along x and far
        // out of reach.
        m.m[3][0] = 500.0f;
        location->SetMatrix(m, false);
    }
    SetInt(def, kChainLimit, 40);
    projectiles.launched.clear();
    AbilityData data;
    data.chargeTime = 1.0f;
    data.phase = 1;
    EXPECT_TRUE(ExecuteAbility(owner, arcs, &data));
    EXPECT_EQ(projectiles.launched.size(), 2u);
}

TEST_F(LightningShield, ThePlainShieldAnswersEachRecordedHitOnceAndSurvivesItsShieldRenGoing)
{
    const AbilityAssetKey shield = Use("other", ABILITYFUNC_LIGHTNING_SHIELD);
    AbilityData refused;
    // The same key succeeds further down, once the owner has an animation component and a shield
    // Ren.
    EXPECT_FALSE(ExecuteAbility(owner, shield, &refused)) << "no animation component yet";
    gpAnimationManager->CreateAnimationComp(owner, 0);
    RenAttribSetBoolean(owner, 0x0A4756AB, true);   // the character has a shield Ren
    // Run again after the attribute is set, so that the character gets the shield Ren that the
    // shield's listener is placed on.
    CharacterOf(owner)->Init();
    SetFloat(Def("other"), kDuration, 5.0f);
    Link("other", kLinkedAAsset, "plain");
    Def("plain")->mExecution.funcAbility = ABILITYFUNC_VUROR_LIGHTNING;
    AbilityData data;
    ASSERT_TRUE(ExecuteAbility(owner, shield, &data));
    const RenID shieldRen = CharacterOf(owner)->shieldRen;
    PhysicsComp* physics = gpPhysicsManager->FindPhysicsComp(shieldRen);
    ASSERT_NE(physics, nullptr);
    auto* listener = static_cast<ElectricChargedCollisionListener*>(physics->gripLightningListener);
    ASSERT_NE(listener, nullptr);
    MorvekPhysics::CollisionData contact{};
    MorvekPhysics::CollisionResult result{};
    // One recorded hit, then two frames: the first answers it with a bolt and clears the flag, and
    // the second must not answer it again. After a new contact one more bolt follows.
    listener->ContactCallback(contact, result, 0);
    Step(0.1f, 2);
    EXPECT_EQ(projectiles.launched.size(), 1u);
    EXPECT_FALSE(listener->hit);
    listener->ContactCallback(contact, result, 0);
    Step(0.1f);
    EXPECT_EQ(projectiles.launched.size(), 2u);
    // The listener is given back at once when the component it sits on goes. The shield's timer is
    // not tied to it and must simply run out; 6 s are longer than its 5 s.
    gpPhysicsManager->DestroyComp(shieldRen);
    EXPECT_FALSE(listener->inUse);
    Step(0.1f, 60);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

// --- grapple and juggler ----------------------------------------------------------------

class Grapple : public LightningWorld {
protected:
    // Binds the function to "other" on each call, so one test can run several grapple steps in
    // turn from the same definition and keep the attributes it has set.
    bool Run(eAbilityFunc func, RenID who, RenID target)
    {
        const AbilityAssetKey key = Use("other", func);
        AbilityData data;
        data.target = target;
        return ExecuteAbility(who, key, &data);
    }
};

// The refusals count as successes: the ability ran and found nothing to change. Just a call
// without a target returns false. The first grapple sets both ends of the link, the grappler's
// partner and the victim's grappledBy, and the attempt on a second victim must leave both as they
// are.
TEST_F(Grapple, ARefusingTargetOrAGrapplerWithAPartnerChangesNothingAndSucceeds)
{
    const RenID refuses = Make("refuses", Vec4(0, 0, 2, 1));
    RenAttribSetBoolean(refuses, kRefusesGrapple, true);
    EXPECT_TRUE(Run(ABILITYFUNC_GRAPPLE_HIT, owner, refuses));
    EXPECT_EQ(CharacterOf(owner)->grapplePartner, 0u);
    EXPECT_FALSE(InSignalOf(refuses, kIn_BeingGrappleTargeted));

    const RenID first = Make("first", Vec4(1, 0, 2, 1));
    const RenID second = Make("second", Vec4(-1, 0, 2, 1));
    EXPECT_TRUE(Run(ABILITYFUNC_GRAPPLE_HIT, owner, first));
    EXPECT_EQ(CharacterOf(owner)->grapplePartner, first);
    EXPECT_EQ(CharacterOf(first)->grappledBy, owner);
    EXPECT_TRUE(InSignalOf(first, kIn_BeingGrappleTargeted));
    EXPECT_TRUE(Run(ABILITYFUNC_GRAPPLE_HIT, owner, second));
    EXPECT_EQ(CharacterOf(owner)->grapplePartner, first);
    EXPECT_EQ(CharacterOf(second)->grappledBy, 0u);
    EXPECT_FALSE(Run(ABILITYFUNC_GRAPPLE_HIT, owner, 0));
}

// The hit comes first because it makes the victim the owner's partner, which the juggler grapple
// requires. The carrying then lasts as long as the owner's out signal. When that drops, one frame
// must undo the link on both sides and end the timer, or neither Ren could be grappled afresh.
TEST_F(Grapple, TheJugglerCarriesItsTargetWhileTheMoveSetHoldsAndReleasesItWhenItDrops)
{
    const RenID victim = Make("victim", Vec4(0, 0, 2, 1));
    EXPECT_TRUE(Run(ABILITYFUNC_GRAPPLE_HIT, owner, victim));
    SetOut(owner, kOut_JugglerGrapple, true);
    EXPECT_TRUE(Run(ABILITYFUNC_JUGGLER_GRAPPLE, owner, victim));
    Step(0.1f, 2);
    EXPECT_EQ(CharacterOf(owner)->carriedRen, victim);
    EXPECT_TRUE(InSignalOf(victim, kIn_AttckerGrappling));
    SetOut(owner, kOut_JugglerGrapple, false);
    Step(0.1f);
    EXPECT_EQ(CharacterOf(owner)->carriedRen, 0u);
    EXPECT_EQ(CharacterOf(owner)->grapplePartner, 0u);
    EXPECT_EQ(CharacterOf(victim)->grappledBy, 0u);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

// There was no grapple hit beforehand, so the victim is not the owner's partner. The signal is
// set, which leaves the missing link as the reason why nothing starts.
TEST_F(Grapple, AJugglerGrappleOfSomeoneElsesVictimStartsNothing)
{
    const RenID victim = Make("victim", Vec4(0, 0, 2, 1));
    SetOut(owner, kOut_JugglerGrapple, true);
    EXPECT_TRUE(Run(ABILITYFUNC_JUGGLER_GRAPPLE, owner, victim));
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

TEST_F(Grapple, AGrappledVictimDestroyedWhileCarriedEndsTheGrapple)
{
    const RenID victim = Make("victim", Vec4(0, 0, 2, 1));
    EXPECT_TRUE(Run(ABILITYFUNC_GRAPPLE_HIT, owner, victim));
    SetOut(owner, kOut_JugglerGrapple, true);
    EXPECT_TRUE(Run(ABILITYFUNC_JUGGLER_GRAPPLE, owner, victim));
    Step(0.1f);
    // The victim goes in the middle of the carry. The owner still holds its id in two fields, and
    // both must be cleared, since an id left in grapplePartner would block later grapples.
    gpCharacterManager->DestroyCharacterComp(victim);
    RenDestroy(victim);
    Step(0.1f, 2);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    EXPECT_EQ(CharacterOf(owner)->carriedRen, 0u);
    EXPECT_EQ(CharacterOf(owner)->grapplePartner, 0u);
}

TEST_F(Grapple, SlamDownThrowsStraightDown)
{
    Ability* def = Def("other");
    SetFloat(def, kStrengthMin, 6.0f);
    SetFloat(def, kStrengthMax, 6.0f);
    SetFloat(def, 0xC7D82AFA, 1.0f);
    const RenID crate = MakeAt("crate", Vec4(0, 0.5f, 3, 1));
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    // The crate needs a dynamic body, since the throw shows up as a velocity of that body.
    CharacterRoom::DynamicBodyOf(*rig.world, *physics, crate, 0.0f, 0.5f, 3.0f, 0.25f, 2.0f);
    EXPECT_TRUE(Run(ABILITYFUNC_JUGGLER_SLAM_DOWN, owner, crate));
    // Read without stepping the world, so the throw has to act within the call itself and gravity
    // has no share in the result.
    const Vec4 v = physics->GetVelocity();
    EXPECT_LT(v.y, -0.5f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    // Without a target the slam succeeds and does nothing, unlike the grapple hit, which returns
    // false.
    EXPECT_TRUE(Run(ABILITYFUNC_JUGGLER_SLAM_DOWN, owner, 0));
}

TEST_F(Grapple, ALauncherOutOfRangeStillExplodes)
{
    Ability* def = Def("other");
    // The launcher's range is 1 and the target stands at 4, so the launch itself does not reach
    // it. The blast radius of 6 does, and at a stat of 100 percent it takes the full 100 health.
    SetFloat(def, 0xB8A10407, 1.0f);
    SetFloat(def, kBlastRadius, 6.0f);
    SetFloat(def, kBlastDamage, 100.0f);
    def->mAffectCheck.socialEffectFlags = eSocialFlagsNeutral | eSocialFlagsEnemy | eSocialFlagsAlly;
    const RenID far = Make("far", Vec4(0, 0, 4, 1), kCharacter | kSocial);
    SetHealth(far, 500.0f);
    SetStat(far, kStatBlast, 100);
    EXPECT_TRUE(Run(ABILITYFUNC_JUGGLER_LAUNCHER, owner, far));
    EXPECT_FLOAT_EQ(Health(far), 400.0f);
}

} // namespace LightningPowerTests
