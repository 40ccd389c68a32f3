// The maelstrom in the abilities' test world, with a projectile manager that
// keeps what it was asked to launch: the release's choice between the partial
// and the full charge, the area's volleys and the lifetime of their arcs; and
// the bombard charge on an object a bombarding boss holds, its impact and
// the listener it borrows going away with the boss.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorStorm.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/MaelstromAbilities.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"

#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Calls the ability start functions directly on a small made-up world and checks what comes out of
// two recorders: the launches the projectile manager was asked for, and the executions of
// abilities whose function is ABILITYFUNC_HEAL. MaelstromTest builds the shared definitions, tied
// together by the link slots below, and BombardTest adds a boss AI and a physical object on top of
// them. Both recorders are reached through globals that SetUp points into the fixture and TearDown
// resets. Tests that loop over cases clear the ability manager in each round, so no timer of one
// case is found by the next.
constexpr uint32_t kLinkedA = 0x8FEB0980, kLinkedE = 0x0D066D9D, kLinkedF = 0x9D06132E, kLinkedG = 0x90098CEB;

// One recorded launch. It keeps what the tests compare and drops the two RenIDs that Launch leaves
// unnamed.
struct MaelstromLaunch {
    int kind;
    Vec4 start, direction;
    float speed, lifetime;
    RenID target;
    AbilityAssetKey ability;
};

// Stands in for the real manager through gpProjectileManager, so a launch creates no projectile
// and has no effect beyond the entry in the list.
struct MaelstromProjectiles : ProjectileManager {
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID, RenID target,
                 const AbilityAssetKey& ability, RenID) override
    {
        launched.push_back({kind, start, direction, speed, lifetime, target, ability});
        // The size is read after the push, so the first launch returns 901 and the id is never
        // zero.
        return 900 + RenID(launched.size());   // a projectile, as far as the powers can tell
    }
    void AddIgnoredRen(RenID, RenID) override {}
    std::vector<MaelstromLaunch> launched;
};

struct Executed {
    RenID target;
    Vec4 position;
};
// RecordExecution is a free function with no access to the fixture, so it finds the current test's
// list here. It is set between SetUp and TearDown and null outside them.
std::vector<Executed>* gExecuted = nullptr;
// Read by the relation lambda, which captures nothing. Zero means that nobody is an ally.
RenID gMaelstromAlly = 0;

// Copies the target and position out of the data during the call, so the tests hold no pointer
// into it. Returning true reports a successful start to whoever executed the ability.
bool RecordExecution(RenID, AbilityAssetKey, AbilityData* data)
{
    gExecuted->push_back({data->target, data->position});
    return true;
}

class MaelstromTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterGripAbilityAttribSchema();
        RegisterLightningAttribSchema();
        RegisterRangedWeaponAttribSchema();   // the linked abilities A and B
        RegisterAIAttribSchema();
        RegisterAIBehaviorAttribSchema();
        AbilityWorld::SetUp();
        gpProjectileManager = &projectiles;
        RegisterMaelstromStarts();
        // The recorder takes the place of the heal function. An ability becomes visible in the
        // executed list by having its funcAbility set to ABILITYFUNC_HEAL, as is done for "timed"
        // and "untimed" below.
        RegisterAbilityStart(ABILITYFUNC_HEAL, RecordExecution);
        gExecuted = &executed;
        // Everyone is the owner's enemy but its ally.
        gMaelstromAlly = 0;
        // The answer depends on the second RenID alone: 1 for the ally, 4 for anyone else, whoever
        // asks.
        GetQuorvaneServices().relation = [](RenID, RenID b) { return b == gMaelstromAlly ? 1 : 4; };
        owner = Make("owner", Vec4(0, 0, 0, 1), kCharacter | kAI | kSocial);
        social->GetSocialComp(owner)->socialFlags = eSocialFlagsPlayer;
        target = Make("target", Vec4(0, 0, 10, 1), kCharacter | kSocial);
        social->GetSocialComp(target)->socialFlags = eSocialFlagsEnemy;
        // The release: partial "timed", full "untimed"; the charge's marker "other".
        Ability* release = Def("plain");
        // The threshold, in seconds, sits on the release "plain". The abilities it chooses between
        // carry only their speed and range.
        SetFloat(release, kMaelstromFullChargeAttrib, 2.0f);
        Link(release, kLinkedE, "timed");
        Link(release, kLinkedG, "untimed");
        // No test here starts "drain", so with this link a release finds no marker to measure and
        // depends on the timer under its own key.
        Link(release, kLinkedF, "drain");
        Link(release, kLinkedA, "other");
        // Ten seconds is well above the 3 s of the longest charge in these tests.
        SetFloat(Def("other"), kMaelstromChargeTimeAttrib, 10.0f);
        for (const char* chosen : {"timed", "untimed"}) {
            // A speed of 10 and a range of 30 give an arrival time of 30 / 10 = 3 s, the lifetime
            // the release test expects. Both choices have the same values, so the ability key is
            // what tells them apart.
            SetFloat(Def(chosen), kMaelstromSpeedAttrib, 10.0f);
            SetFloat(Def(chosen), kMaelstromRangeAttrib, 30.0f);
            Def(chosen)->mExecution.funcAbility = ABILITYFUNC_HEAL;
        }
    }
    // Timers are dropped first, while the manager and the recorder are still in place. Then the
    // globals that point at members of this fixture are reset, so they do not outlive them.
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        gpProjectileManager = nullptr;
        gExecuted = nullptr;
        AbilityWorld::TearDown();
    }
    // The slot holds the key of the ability's path as an int attribute. Link sets nothing on the
    // linked ability itself, which gets its attributes through its own Def call.
    void Link(Ability* def, uint32_t slot, const char* to) { SetInt(def, slot, int(Key(AbilityPath(to)))); }
    // Creates a character with the enemy flag on its social component. Without kAI it has no
    // behaviour of its own to disturb a test.
    RenID Enemy(const char* name, const Vec4& at)
    {
        const RenID id = Make(name, at, kCharacter | kSocial);
        social->GetSocialComp(id)->socialFlags = eSocialFlagsEnemy;
        return id;
    }

    MaelstromProjectiles projectiles;
    std::vector<Executed> executed;
    RenID owner = 0, target = 0;
};

TEST_F(MaelstromTest, TheReleaseTakesTheFullChargeExactlyWhenTheChargeRanItsWholeTime)
{
    struct Case {
        const char* name;
        // Steps of half a second are exact in binary, so four of them add up to exactly 2 s and
        // the boundary case is not blurred by rounding. It expects the full charge, so the
        // comparison with the threshold includes equality.
        int halfSeconds;   // of charging; −1 for no charge at all
        const char* chosen;
    } cases[] = {
        {"no charge", -1, "timed"},
        {"1.5 s", 3, "timed"},
        {"exactly 2 s", 4, "untimed"},
        {"3 s", 6, "untimed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectiles.launched.clear();
        executed.clear();
        AbilityData data;
        data.target = target;
        // With −1 the charge is skipped altogether, and the release must still succeed and fall
        // back to the partial ability.
        if (c.halfSeconds >= 0) {
            ASSERT_TRUE(AbilityMaelstromChargeStart(owner, AbilityKey("plain"), &data));
            EXPECT_NE(AbilityManager::Get()->FindTimer(owner, AbilityKey("other"), true), nullptr) << "the charge's marker";
            Step(0.5f, c.halfSeconds);
        }
        // Releases under the same key as the charge, so here the timer of "plain" itself tells how
        // long the charge ran.
        ASSERT_TRUE(AbilityMaelstromReleaseStart(owner, AbilityKey("plain"), &data));
        ASSERT_EQ(projectiles.launched.size(), 1u);
        const MaelstromLaunch& l = projectiles.launched[0];
        EXPECT_EQ(l.kind, PROJECTILE_TYPE_MAELSTROM);
        EXPECT_TRUE(l.ability == AbilityKey(c.chosen));
        EXPECT_FLOAT_EQ(l.lifetime, 3.0f) << "range over speed";
        EXPECT_EQ(executed.size(), 1u) << "the chosen ability runs once it is launched";
        EXPECT_EQ(AbilityManager::Get()->FindTimer(owner, AbilityKey("plain"), true), nullptr) << "the charge ended";
        AbilityManager::Get()->Clear();
    }
}

// A charge and a release of two abilities, the release ending the charge's
// marker (its linked F): the release has no timer of its own, and the
// marker, started with the charge, measures it. Before, the release read
// only its own key's timer and always threw the partial charge.
TEST_F(MaelstromTest, AReleaseOfItsOwnMeasuresTheChargeByTheMarkerItEnds)
{
    // The charge "chained", its marker "other"; the release "plain".
    Link(Def("chained"), kLinkedA, "other");
    // Replaces the link to "drain" from SetUp. The charge runs under "chained", so the timer of
    // "other" is the one thing the release can reach through its own links to learn the elapsed
    // time.
    Link(Def("plain"), kLinkedF, "other");
    const struct {
        int halfSeconds;
        const char* chosen;
    } cases[] = {{3, "timed"}, {4, "untimed"}, {6, "untimed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.halfSeconds);
        projectiles.launched.clear();
        AbilityData data;
        data.target = target;
        ASSERT_TRUE(AbilityMaelstromChargeStart(owner, AbilityKey("chained"), &data));
        // The 2 s threshold still comes from "plain": three steps make 1.5 s and stay partial,
        // four make 2 s and are full.
        Step(0.5f, c.halfSeconds);
        ASSERT_TRUE(AbilityMaelstromReleaseStart(owner, AbilityKey("plain"), &data));
        ASSERT_EQ(projectiles.launched.size(), 1u);
        EXPECT_TRUE(projectiles.launched[0].ability == AbilityKey(c.chosen));
        EXPECT_EQ(AbilityManager::Get()->FindTimer(owner, AbilityKey("other"), true), nullptr) << "the marker ended";
        AbilityManager::Get()->Clear();
    }
}

// A charge needs two timers, its marker and its own: when the table cannot
// take both it reports failure and leaves no marker behind.
TEST_F(MaelstromTest, AChargeWithoutRoomForItsTimersFailsAndLeavesNoMarker)
{
    // A different ren takes up the table, so the lookups on the owner can find only what the
    // charge itself started.
    const RenID holder = Make("holder", Vec4(5, 0, 0, 1), kPlain);
    const struct {
        // Timers left free. With one free there is room for the first of the two timers but not
        // the second, which is the case where a half-started charge has to be undone.
        int free;
        bool started;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    AbilityManager* abilities = AbilityManager::Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        abilities->Clear();
        // Must follow Clear, which would otherwise empty the table again and give the charge all
        // the room it wants.
        FillTimers(holder, c.free);
        AbilityData data;
        EXPECT_EQ(AbilityMaelstromChargeStart(owner, AbilityKey("plain"), &data), c.started);
        EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("other"), true) != nullptr, c.started) << "the marker";
        EXPECT_EQ(abilities->FindTimer(owner, AbilityKey("plain"), true) != nullptr, c.started) << "the charge";
    }
}

TEST_F(MaelstromTest, AReleaseWithoutSpeedLaunchesNothingAndFails)
{
    // Without a charge the release chooses "timed", so this is the speed it reads. Zero leaves no
    // lifetime to compute from range over speed, and the failure has to come before both the
    // launch and the execution.
    SetFloat(Def("timed"), kMaelstromSpeedAttrib, 0.0f);
    AbilityData data;
    data.target = target;
    EXPECT_FALSE(AbilityMaelstromReleaseStart(owner, AbilityKey("plain"), &data));
    EXPECT_TRUE(projectiles.launched.empty());
    EXPECT_TRUE(executed.empty());
}

// The area lasts 2.5 s with a volley every second: an arc lives until the
// next volley, and near the end only until the area ends; once no time is
// left none is launched.
TEST_F(MaelstromTest, AVolleysArcsLiveUntilTheNextVolleyOrTheEndOfTheArea)
{
    Ability* area = Def("area");
    SetFloat(area, kMaelstromDurationAttrib, 2.5f);
    SetFloat(area, kMaelstromIntervalAttrib, 1.0f);
    SetFloat(area, kMaelstromRadiusAttrib, 5.0f);
    SetFloat(area, kMaelstromSpeedAttrib, 20.0f);
    SetInt(area, kMaelstromMaxTargetsAttrib, 4);
    // The target stands on the centre (0, 0, 10) and this enemy about 1.41 away from it, both
    // inside the radius of 5. The limit of 4 targets therefore does not cut the count of two.
    Enemy("enemy", Vec4(1, 0, 11, 1));   // with the target, two in the area
    struct Case {
        const char* name;
        float elapsed;
        int launched;
        // The smaller of the interval and the time left: at 0.5 s there are 2.0 s left, so 1.0; at
        // 2.2 s there are 0.3 s left, so 0.3; at 2.6 s nothing is left and the volley stays empty.
        float lifetime;
    } cases[] = {
        {"early", 0.5f, 2, 1.0f},
        {"0.3 s before the end", 2.2f, 2, 0.3f},
        {"past the end, before its last update", 2.6f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectiles.launched.clear();
        AbilityData data;
        data.position = Vec4(0, 0, 10, 1);
        ASSERT_TRUE(AbilityMaelstromAreaEffectStart(owner, AbilityKey("area"), &data));
        AbilityTimer* timer = AbilityManager::Get()->FindTimer(owner, AbilityKey("area"), true);
        ASSERT_NE(timer, nullptr);
        // Moves the clock without running the abilities' update. With Step the area would already
        // have ended at 2.6 s, and the timer pointer taken above could no longer be used.
        Advance(c.elapsed);
        // Called directly with the running timer's data, so the volley does not have to wait for
        // the interval to come round.
        MaelstromVolley(owner, 0, AbilityKey("area"), &timer->data);
        ASSERT_EQ(int(projectiles.launched.size()), c.launched);
        for (const MaelstromLaunch& l : projectiles.launched) {
            EXPECT_EQ(l.kind, PROJECTILE_TYPE_LIGHTNING_ARC);
            EXPECT_NEAR(l.lifetime, c.lifetime, 1e-5f);
            EXPECT_NEAR(l.start.z, 10.0f, 1e-5f) << "from the centre of the area";
        }
        AbilityManager::Get()->Clear();
    }
}

TEST_F(MaelstromTest, AVolleyHitsAtMostItsCountAndOnlyEnemiesWithAnEventComponent)
{
    Ability* area = Def("area");
    SetFloat(area, kMaelstromDurationAttrib, 5.0f);
    SetFloat(area, kMaelstromIntervalAttrib, 1.0f);
    SetFloat(area, kMaelstromRadiusAttrib, 5.0f);
    SetFloat(area, kMaelstromSpeedAttrib, 20.0f);
    // Stands 1 away from the centre and counts as an enemy by relation, so the missing event
    // component is the one reason to pass it over.
    const RenID silent = Enemy("silent", Vec4(0, 0, 9, 1));
    gpEventManager->DestroyEventComp(silent);
    Enemy("a", Vec4(1, 0, 10, 1));
    Enemy("b", Vec4(-1, 0, 10, 1));
    // Also within the radius; the relation of 1 is what must keep it out of the volley.
    gMaelstromAlly = Make("ally", Vec4(0, 0, 11, 1));
    struct Case {
        int most;
        int launched;
    } cases[] = {{0, 0}, {1, 1}, {4, 3}};   // the target and two more: three hearing enemies
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        projectiles.launched.clear();
        SetInt(area, kMaelstromMaxTargetsAttrib, c.most);
        AbilityData data;
        data.position = Vec4(0, 0, 10, 1);
        AbilityMaelstromAreaEffectStart(owner, AbilityKey("area"), &data);
        AbilityTimer* timer = AbilityManager::Get()->FindTimer(owner, AbilityKey("area"), true);
        MaelstromVolley(owner, 0, AbilityKey("area"), &timer->data);
        // The limit is checked as an upper bound. The exact number is asked for when the limit of
        // 4 exceeds the three candidates, the target, "a" and "b", so that all of them have to be
        // hit.
        EXPECT_LE(int(projectiles.launched.size()), c.launched);
        if (c.most >= 4) {
            EXPECT_EQ(int(projectiles.launched.size()), c.launched);
        }
        for (const MaelstromLaunch& l : projectiles.launched) {
            EXPECT_NE(l.target, silent);
            EXPECT_NE(l.target, gMaelstromAlly);
        }
        AbilityManager::Get()->Clear();
    }
}

TEST_F(MaelstromTest, TheAreaFiresAVolleyOnceItsIntervalHasPassed)
{
    Ability* area = Def("area");
    SetFloat(area, kMaelstromDurationAttrib, 10.0f);
    SetFloat(area, kMaelstromIntervalAttrib, 1.0f);
    SetFloat(area, kMaelstromRadiusAttrib, 5.0f);
    SetFloat(area, kMaelstromSpeedAttrib, 20.0f);
    SetInt(area, kMaelstromMaxTargetsAttrib, 4);
    AbilityData data;
    data.position = Vec4(0, 0, 10, 1);
    AbilityMaelstromAreaEffectStart(owner, AbilityKey("area"), &data);
    // Four quarters add up to exactly 1 s, and the volley needs more than the interval. The fifth
    // step reaches 1.25 s and fires once, at the target, the one enemy within 5 of the centre.
    Step(0.25f, 4);
    EXPECT_TRUE(projectiles.launched.empty()) << "1 s is not past the interval";
    Step(0.25f);
    EXPECT_EQ(projectiles.launched.size(), 1u);
}

// ---- The bombard charge ----

class BombardTest : public MaelstromTest {
protected:
    void SetUp() override
    {
        MaelstromTest::SetUp();
        ai = AI(owner);
        aiManager->InitAIComp(owner);
        ai->target = target;
        object = Make("object", Vec4(2, 1, 2, 1), kSocial);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(object);
        CharacterRoom::DynamicBodyOf(*rig.world, *comp, object, 2.0f, 1.0f, 2.0f, 0.25f);
        Ability* charge = Def("push");
        // The charge's running time, which the last test steps past to see it end without an
        // impact.
        SetFloat(charge, kBombardDurationAttrib, 5.0f);
        Link(charge, kLinkedA, "timed");
        SetFloat(charge, 0x43583478, 20.0f);
    }
    void TearDown() override
    {
        // The behaviour goes first, while the object's physics component still exists, because
        // destroying it takes its listener off that component. The component and then the base
        // world follow.
        ai->behaviors.DestroyAll();
        gpPhysicsManager->DestroyComp(object);
        MaelstromTest::TearDown();
    }
    // The boss bombards, holding the object.
    AIBehaviorOverlordBombardment& Bombarding()
    {
        ai->currentAbility = AbilityKey("plain");
        ai->brain->StartBehavior(eBehaviorOverlordBombardment, 0.0f, ai->currentAbility, kAIBrainPickPriority, nullptr);
        // The cast relies on StartBehavior having just made the bombardment the current behaviour.
        auto& storm = *static_cast<AIBehaviorOverlordBombardment*>(ai->behaviors.Current());
        storm.state = AIBehaviorOverlordBombardment::kAiming;
        storm.held[0] = object;
        return storm;
    }
    bool Charge()
    {
        AbilityData data;
        data.target = object;
        return AbilityOverlordBombardChargeStart(owner, AbilityKey("push"), &data);
    }
    // Looks the component up on each call and dereferences it unchecked, so it may be used only
    // while the object still has one.
    PhysicsComp& Physics() { return *gpPhysicsManager->FindPhysicsComp(object); }

    AIComp* ai = nullptr;
    RenID object = 0;
};

TEST_F(BombardTest, ABombardChargeOutsideTheBombardmentFails)
{
    // Bombarding() was not called, so no behaviour holds the object. The refusal must leave
    // neither a listener on the object nor a timer on the owner.
    EXPECT_FALSE(Charge());
    EXPECT_EQ(Physics().gripLightningListener, nullptr);
    EXPECT_EQ(AbilityManager::Get()->FindTimer(owner, AbilityKey("push"), true), nullptr);
}

TEST_F(BombardTest, AnImpactFiresTheLinkedAbilityAtItsPointAndEndsTheCharge)
{
    auto& storm = Bombarding();
    ASSERT_TRUE(Charge());
    auto* listener = dynamic_cast<OverlordBombardmentCollisionListener*>(Physics().gripLightningListener);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->GetOwner(), &Physics());
    Step(0.1f);
    EXPECT_TRUE(executed.empty()) << "no impact yet";
    // The slot is emptied by hand, as the behaviour would no longer hold a thrown object when it
    // hits something.
    storm.held[0] = 0;   // thrown
    // Zeroed first, so the contact point is (3, 0, 7). It differs from the object's own position,
    // which shows that the ability is fired at the contact.
    MorvekPhysics::CollisionData contact{};
    contact.position[0] = 3.0f;
    contact.position[2] = 7.0f;
    contact.ownEntity = Physics().FirstBody();
    MorvekPhysics::CollisionResult result{};
    // Plays the part of the physics engine reporting a contact. The results are read after one
    // more step, which gives the charge's update the chance to act on it.
    listener->ContactCallback(contact, result, 0);
    Step(0.1f);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].target, object);
    EXPECT_FLOAT_EQ(executed[0].position.x, 3.0f);
    EXPECT_FLOAT_EQ(executed[0].position.z, 7.0f);
    EXPECT_EQ(AbilityManager::Get()->FindTimer(owner, AbilityKey("push"), true), nullptr);
    EXPECT_EQ(Physics().gripLightningListener, nullptr) << "the listener left with the charge";
    // The object keeps the listener in two places, the named pointer and the general list, and
    // both have to be emptied.
    EXPECT_TRUE(Physics().collisionListeners.empty());
}

// The boss goes while the charge runs: the listener leaves the object with
// it, and the charge runs out hearing nothing.
TEST_F(BombardTest, ABossDestroyedDuringTheChargeLeavesNoListenerOnTheObject)
{
    Bombarding();
    ASSERT_TRUE(Charge());
    // Destroys the behaviour while the charge's timer is still running, so later updates of the
    // charge must cope without the listener.
    ai->behaviors.DestroyAll();
    EXPECT_EQ(Physics().gripLightningListener, nullptr);
    EXPECT_TRUE(Physics().collisionListeners.empty());
    // Six steps of 1 s go past the 5 s duration, so the charge ends by time and has executed
    // nothing.
    Step(1.0f, 6);
    EXPECT_TRUE(executed.empty());
    EXPECT_EQ(AbilityManager::Get()->FindTimer(owner, AbilityKey("push"), true), nullptr);
}

} // namespace
