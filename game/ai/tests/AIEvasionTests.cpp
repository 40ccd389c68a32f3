// The evasion behaviours of an AI in the abilities' test world with a mover
// of its own: the dodge out of a line or to a point (walks, signalled
// animations, dashes, resumption), the melee dodge, the jump closer's shared
// list of recent jump spots, the direction sector; and the location action
// of a script brain's destination.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBehaviorEvasion.h"
#include "game/ai/AIBehaviorOrders.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/powers/AbilityExecution.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

class EvasionTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIBehaviorAttribSchema();
        nav = new NavManager;
        nav->Start();
        gpNavManager = nav;
        gpMobilityManager = &mobility;
        gpPathFinder = &finder;
        GetAIBehaviorDataPool().Clear();
        AIBehaviorJumpCloser::SharedBlockers().clear();
        soldier = Make("soldier", Vec4(0, 0, 5, 1), kCharacter | kAI);
        aiManager->InitAIComp(soldier);
        mobility.CreateMobilityComp(soldier);
        mobility.InitMobilityComp(soldier);
        target = Make("target", Vec4(0, 0, 0, 1), kCharacter);
        for (const RenID ren : {soldier, target}) {
            GameComp* game = gpGameManager->FindGameComp(ren);
            game->SetMaxHealth(100.0f);
            game->SetHealth(100.0f);
        }
        ai = AI(soldier);
        ai->target = target;
        SetClearance(3.0f);
    }
    void TearDown() override
    {
        AIBehaviorJumpCloser::SharedBlockers().clear();
        mobility.DestroyAllComps();
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        gpNavManager = nullptr;
        delete nav;
        GetAIBehaviorDataPool().Clear();
        AbilityWorld::TearDown();
    }

    template <class T>
    T& Start(int type, const AIBehaviorData* data = nullptr)
    {
        const AIBehaviorData empty;
        ai->currentAbility = AbilityKey("plain");
        ai->brain->StartBehavior(type, 0.0f, ai->currentAbility, kAIBrainPickPriority, data ? data : &empty);
        return *static_cast<T*>(ai->behaviors.GetBehavior(type));
    }
    void StopBehaviour() { ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr); }
    void SetClearance(float c)
    {
        SetFloat(Def("plain"), kDodgeMinDistanceAttrib, c);
        SetFloat(Def("plain"), kDodgeMaxDistanceAttrib, c);
    }
    void SetSignals(int forward, int backward, int positiveSide, int negativeSide)
    {
        Ability* plain = Def("plain");
        SetInt(plain, kDodgeForwardSignalAttrib, forward);
        SetInt(plain, kDodgeBackwardSignalAttrib, backward);
        SetInt(plain, kDodgePositiveSideSignalAttrib, positiveSide);
        SetInt(plain, kDodgeNegativeSideSignalAttrib, negativeSide);
    }
    void Place(RenID ren, const Vec4& at) { RenRecordSetPosition(RenGetRecord(ren), at); }
    MobilityComp& Mover() { return *mobility.GetMobilityComp(soldier); }

    NavManager* nav = nullptr;
    MobilityManager mobility;
    PathFinder finder;
    RenID soldier = 0, target = 0;
    AIComp* ai = nullptr;
};

void ExpectNear(const Vec4& a, const Vec4& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The target stands at the origin looking along +z: its line of sight runs
// from (0, 0, 0) to (0, 0, 20); the clearance is 3.
TEST_F(EvasionTest, ADodgeLeavesTheTargetsLineOfSightByTheClearance)
{
    const float r = 3.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        Vec4 at;
        bool ends;
        bool randomSide;    // destination (±3, y, z) of the position
        Vec4 destination;   // otherwise
    } cases[] = {
        {"on the line", Vec4(0, 0, 5, 1), false, true, {}},
        // Standing a hair above or below the target's feet leaves the owner's
        // side of the line where it was: the step still takes it the whole
        // clearance out across the floor.
        {"on the line, a centimetre above it", Vec4(0, 0.01f, 5, 1), false, true, {}},
        {"beside the line, within", Vec4(0.5f, 0, 5, 1), false, false, Vec4(3, 0, 5, 1)},
        {"beside the line, a little below it", Vec4(0.5f, -0.2f, 5, 1), false, false, Vec4(3, -0.2f, 5, 1)},
        {"past the end, a little above it", Vec4(0.5f, 0.2f, 20.5f, 1), false, false, Vec4(r, 0.2f, 20 + r, 1)},
        {"beyond the clearance", Vec4(5, 0, 5, 1), true, false, {}},
        {"past the end, within its clearance", Vec4(0.5f, 0, 20.5f, 1), false, false, Vec4(r, 0, 20 + r, 1)},
        {"at the end point", Vec4(0, 0, 20, 1), false, true, {}},
        {"behind the start of a longer line", Vec4(0, 0, -1, 1), true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<float> sides;
        for (uint32_t s = 1; s <= 12; ++s) {
            seed = s * 7919u;
            Place(soldier, c.at);
            auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge);
            EXPECT_EQ(dodge.ended, c.ends);
            EXPECT_EQ(dodge.Validate(), !c.ends);
            if (!c.ends && c.randomSide) {
                EXPECT_NEAR(std::fabs(dodge.destination.x), 3.0f, 1e-4f);
                EXPECT_NEAR(dodge.destination.z, c.at.z, 1e-4f);
                sides.insert(dodge.destination.x);
            } else if (!c.ends) {
                ExpectNear(dodge.destination, c.destination);
            }
            StopBehaviour();
        }
        if (c.randomSide && !c.ends) {
            EXPECT_EQ(sides.size(), 2u) << "both sides occur";
        }
    }
}

// A floor of navigation points round the soldier on the target's line at
// (x, 0, 5): one under it and, where open, one on each side at the
// clearance; a side without its point is off the floor (a wall there). The
// soldier's mover searches its path over that floor frame by frame: the
// side it drew is walked when the floor reaches it, and a side it cannot
// reach ends the dodge, no longer out of harm's way.
TEST_F(EvasionTest, ADodgeWalksTheSideItDrewAndGivesUpWhenThatSideCannotBeWalked)
{
    struct Case {
        const char* name;
        float x;          // the soldier's offset from the line
        bool east, west;  // the floor reaches that side
    } cases[] = {
        {"on the line, both sides open", 0.0f, true, true},
        {"on the line, the west walled off", 0.0f, true, false},
        {"on the line, the east walled off", 0.0f, false, true},
        {"on the line, both walled off", 0.0f, false, false},
        // Beside the line its side is not drawn: it steps away from the line.
        {"beside it to the west, the west walled off", -0.5f, true, false},
        {"beside it to the west, the west open", -0.5f, true, true},
    };
    static std::deque<NavPointDef> points;
    static std::deque<std::vector<std::string>> names;
    static std::deque<std::vector<char*>> links;
    const auto point = [&](const char* name, float x, std::vector<std::string> to) {
        NavPointDef& def = points.emplace_back();
        def.mfRadius = 1.0f;
        def.mfHeight = 2.0f;
        std::vector<std::string>& texts = names.emplace_back(std::move(to));
        std::vector<char*>& pointers = links.emplace_back();
        for (std::string& text : texts)
            pointers.push_back(text.data());
        def.mpEdgesCount = uint32_t(pointers.size());
        def.mpEdges = pointers.data();
        ASSERT_NE(nav->AddNavComp(kNoRen, NameCrc(name), 0, Vec4(x, 0, 5, 1), &def, 0), nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpNavManager = nullptr;
        delete nav;
        nav = new NavManager;
        nav->Start();
        nav->SetSkipLinkBuild(false);
        gpNavManager = nav;
        std::vector<std::string> beside;
        if (c.east)
            beside.push_back("east");
        if (c.west)
            beside.push_back("west");
        point("under", 0.0f, beside);
        if (c.east)
            point("east", 3.0f, {});
        if (c.west)
            point("west", -3.0f, {});
        nav->InitPostWorldLoad();

        std::set<float> drawn;
        int walked = 0, gaveUp = 0;
        for (uint32_t s = 1; s <= 12; ++s) {
            SCOPED_TRACE(s);
            seed = s * 7919u;
            Place(soldier, Vec4(c.x, 0, 5, 1));
            auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge);
            ASSERT_FALSE(dodge.ended);
            const float first = dodge.destination.x;
            drawn.insert(first);
            const bool open = first > 0.0f ? c.east : c.west;
            for (int frame = 0; frame < 10; ++frame) {
                Advance(1.0f / 30.0f);
                mobility.ThinkAll();
                ai->behaviors.UpdateBehavior();
            }
            const bool dodging = ai->behaviors.currentType == eBehaviorDodge;
            EXPECT_EQ(dodging, open);
            EXPECT_EQ(ai->IsInvulnerable(), open) << "out of harm's way only while it dodges";
            if (open) {
                EXPECT_TRUE(dodge.Validate());
                EXPECT_NEAR(dodge.destination.x, first, 1e-4f) << "the side it drew";
                EXPECT_NEAR(dodge.destination.z, 5.0f, 1e-4f);
                EXPECT_TRUE(Mover().IsMoving()) << "walking there";
                ++walked;
            } else {
                ++gaveUp;
            }
            StopBehaviour();
        }
        if (c.x == 0.0f) {
            EXPECT_EQ(drawn.size(), 2u) << "both sides are drawn";
        } else {
            EXPECT_EQ(drawn.size(), 1u) << "away from the line";
            EXPECT_LT(*drawn.begin(), c.x);
        }
        if (c.east && c.west) {
            EXPECT_EQ(gaveUp, 0);
        }
        if (!c.east && !c.west) {
            EXPECT_EQ(walked, 0);
        }
    }
}

// A line that does not run along an axis, with the owner on it as the
// player's aim puts it (the player turned to face it): the foot of the
// owner's perpendicular comes out a few millionths off the owner, in any
// direction. The dodge still steps the clearance straight across the line.
TEST_F(EvasionTest, AnOwnerOnASlantingLineStepsStraightAcrossIt)
{
    const Vec4 from(-1.7727f, 0.0131f, 5.2880f, 1.0f);
    const Vec4 along = Normalised(Vec4(-0.8915f, 0.0f, 1.2310f, 0.0f));
    AIBehaviorData order;
    order.kind = kBehaviorDataDodge;
    order.isLine = true;
    order.points[0] = from;
    order.points[1] = AddScaled3(from, along, 20.0f);
    order.values[0] = 4.2f;
    for (const float s : {0.37f, 1.52f, 2.9f, 4.63f, 7.1f, 11.8f}) {
        SCOPED_TRACE(s);
        Vec4 at = AddScaled3(from, along, s);
        at.y = 0.0099f;   // a hair below the player's feet
        at.w = 1.0f;
        Place(soldier, at);
        auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge, &order);
        ASSERT_FALSE(dodge.ended);
        const Vec4 step = Sub3(dodge.destination, at);
        EXPECT_NEAR(std::fabs(step.x * along.z - step.z * along.x), 4.2f, 1e-3f) << "the clearance off the line";
        EXPECT_NEAR(Dot3(step, along), 0.0f, 1e-3f) << "straight across it";
        StopBehaviour();
    }
}

TEST_F(EvasionTest, AScriptedLineThatIsVerticalOrTooShortEndsAtOnce)
{
    struct Case {
        const char* name;
        Vec4 from, to;
    } cases[] = {
        {"vertical", Vec4(0, 0, 0, 1), Vec4(0, 5, 0, 1)},
        {"too short", Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIBehaviorData order;
        order.kind = kBehaviorDataDodge;
        order.isLine = true;
        order.points[0] = c.from;
        order.points[1] = c.to;
        order.values[0] = 3.0f;
        auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge, &order);
        EXPECT_TRUE(dodge.ended);
        EXPECT_FALSE(dodge.Validate());
        StopBehaviour();
    }
}

TEST_F(EvasionTest, ADodgeWhoseSectorHasNoSignalWalksAndEndsWithinTwoOfItsDestination)
{
    SetSignals(kIn_DashForward, 0, 0, 0);   // only forward; the dodge goes sideways
    Place(soldier, Vec4(0.5f, 0, 5, 1));
    auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge);
    EXPECT_FALSE(dodge.animationStarted);
    EXPECT_EQ(Mover().GetRequest().kind, MobilityRequestKind::kPathToPosition);
    EXPECT_TRUE(dodge.Validate());
    Place(soldier, Vec4(1.5f, 0, 5, 1));   // 1.5 from (3, 0, 5)
    EXPECT_FALSE(dodge.Validate());
}

// A dash of 2 units at 5 units a second lasts 0.4 s after the wind-up chore,
// moves the owner at that speed every update and raises the stop once.
TEST_F(EvasionTest, ADashLastsDistanceOverSpeedAfterTheWindUpAndRaisesTheStopOnce)
{
    SetSignals(kIn_DashForward, kIn_DashBackward, kIn_DashLeft, kIn_DashRight);
    SetBool(Def("plain"), kDodgeDashModeAttrib, true);
    SetFloat(Def("plain"), kDodgeDashSpeedAttrib, 5.0f);
    Place(soldier, Vec4(1, 0, 5, 1));   // dodges towards +x, its positive side
    auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge);
    ASSERT_TRUE(dodge.animationStarted);
    EXPECT_TRUE(InSignalOf(soldier, kIn_DashLeft));
    CharacterComp* character = CharacterOf(soldier);
    dodge.Think();
    EXPECT_EQ(character->motion.translation.x, 0.0f) << "no dash before the wind-up ends";
    Advance(0.5f);   // a long wind-up
    EXPECT_TRUE(dodge.HandleEvent(kAIChoreFinishedEvent));
    EXPECT_EQ(dodge.dashState, 1);
    const float start = gEngineGameTime;
    int stops = 0;
    float stoppedAt = -1.0f;
    for (int i = 0; i < 10 && dodge.Validate(); ++i) {
        character->motion.Reset();
        dodge.Think();
        if (dodge.dashState == 2) {
            stops += InSignalOf(soldier, kIn_StopMoveDash) ? 1 : 0;
            stoppedAt = gEngineGameTime - start;
        } else {
            EXPECT_NEAR(character->motion.translation.x, 5.0f, 1e-4f);
        }
        Advance(0.1f);
    }
    EXPECT_EQ(stops, 1);
    EXPECT_NEAR(stoppedAt, 0.4f, 0.01f);
    EXPECT_FALSE(dodge.Validate());
}

// A dash speed of 0 or less walks instead of dashing for ever; a
// destination where the AI already stands ends the dodge.
TEST_F(EvasionTest, ADodgeWithoutDashSpeedWalksAndOneAlreadyThereEnds)
{
    SetSignals(kIn_DashForward, kIn_DashBackward, kIn_DashLeft, kIn_DashRight);
    SetBool(Def("plain"), kDodgeDashModeAttrib, true);
    for (const float speed : {0.0f, -2.0f}) {
        SCOPED_TRACE(speed);
        SetFloat(Def("plain"), kDodgeDashSpeedAttrib, speed);
        Place(soldier, Vec4(1, 0, 5, 1));
        auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge);
        EXPECT_FALSE(dodge.animationStarted);
        EXPECT_EQ(Mover().GetRequest().kind, MobilityRequestKind::kPathToPosition);
        EXPECT_TRUE(std::isfinite(dodge.dashEndTime));
        StopBehaviour();
    }
    SetFloat(Def("plain"), kDodgeDashSpeedAttrib, 5.0f);
    Place(soldier, Vec4(4, 0, 4, 1));
    AIBehaviorData order;
    order.kind = kBehaviorDataDodge;
    order.points[0] = Vec4(4, 0, 4, 1);
    order.values[0] = 2.0f;
    auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge, &order);
    EXPECT_TRUE(dodge.ended);
    EXPECT_FALSE(dodge.Validate());
    EXPECT_FALSE(std::isnan(dodge.dashVelocity.x));
}

TEST_F(EvasionTest, AnInterruptedDodgeAnimationResumesWithTheSameOffset)
{
    SetSignals(kIn_DashForward, kIn_DashBackward, kIn_DashLeft, kIn_DashRight);
    Place(soldier, Vec4(1, 0, 5, 1));
    auto& dodge = Start<AIBehaviorDodge>(eBehaviorDodge);
    ASSERT_TRUE(dodge.animationStarted);
    ExpectNear(dodge.destinationOffset, Vec4(2, 0, 0, 0));
    EXPECT_TRUE(ai->IsInvulnerable());
    StopBehaviour();
    EXPECT_TRUE(dodge.resumePending);
    EXPECT_FALSE(ai->IsInvulnerable());
    Place(soldier, Vec4(10, 0, 10, 1));
    Start<AIBehaviorDodge>(eBehaviorDodge);
    ExpectNear(dodge.destination, Vec4(12, 0, 10, 1));
    EXPECT_FALSE(dodge.resumePending);
}

TEST_F(EvasionTest, AMeleeDodgeFromATargetAtItsOwnPositionGoesAlongNegativeX)
{
    SetSignals(kIn_DashForward, kIn_DashBackward, kIn_DashLeft, kIn_DashRight);
    Place(soldier, Vec4(0, 0, 0, 1));
    auto& dodge = Start<AIBehaviorMeleeDodge>(eBehaviorMeleeDodge);
    ExpectNear(dodge.dodgeDirection, Vec4(-1, 0, 0, 0));
    EXPECT_TRUE(InSignalOf(soldier, kIn_DashRight)) << "sector 3, the negative side";
    EXPECT_TRUE(dodge.IsBlockingBrain());
    for (const int expected : {1, 2}) {
        dodge.HandleEvent(kAIChoreFinishedEvent);
        EXPECT_EQ(dodge.state, expected);
    }
    EXPECT_FALSE(dodge.Validate());
}

TEST_F(EvasionTest, TheDirectionSectorTestsTheSidesFirst)
{
    const float d = std::sqrt(0.5f);
    struct Case {
        Vec4 direction;
        int sector;
    } cases[] = {
        {Vec4(0, 0, 1, 0), 1}, {Vec4(0, 0, -1, 0), 2}, {Vec4(1, 0, 0, 0), 4},
        {Vec4(-1, 0, 0, 0), 3}, {Vec4(d, 0, d, 0), 4}, {Vec4(-d, 0, -d, 0), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIDirectionSector(c.direction, soldier), c.sector) << c.direction.x << " " << c.direction.z;
}

TEST_F(EvasionTest, JumpCloserIsLimitedByTheSharedListOfRecentJumpSpots)
{
    Ability* plain = Def("plain");
    SetFloat(plain, kJumpCloserBlockerRadiusAttrib, 2.0f);
    SetFloat(plain, kJumpCloserBlockerSecondsAttrib, 10.0f);
    SetInt(plain, kJumpCloserBlockerLimitAttrib, 0);
    auto& blockers = AIBehaviorJumpCloser::SharedBlockers();
    auto& jump = Start<AIBehaviorJumpCloser>(eBehaviorJumpCloser);
    EXPECT_TRUE(jump.Validate()) << "admitted: nothing around";
    ASSERT_EQ(blockers.size(), 1u);
    jump.Activate();
    EXPECT_FALSE(jump.Validate()) << "limit 0: its own live spot refuses the next jump";
    EXPECT_EQ(jump.state, 0);

    // Far from the soldier: eleven live spots, the earliest-expiring evicted.
    blockers.clear();
    for (int i = 0; i < 11; ++i) {
        AIBehaviorJumpCloser::JumpBlocker b;
        b.position = Vec4(100.0f + 10.0f * i, 0, 0, 1);
        b.radius = 1.0f;
        b.expiry = gEngineGameTime + 5.0f + float(i == 4 ? -1 : i);
        blockers.push_back(b);
    }
    jump.Activate();
    EXPECT_TRUE(jump.Validate());
    ASSERT_EQ(blockers.size(), 11u);
    for (const auto& b : blockers)
        EXPECT_NE(b.position.x, 140.0f) << "the earliest-expiring spot went";

    // Expired spots, even around the soldier, are purged at the admission.
    blockers.clear();
    AIBehaviorJumpCloser::JumpBlocker stale;
    stale.position = Vec4(0, 0, 5, 1);
    stale.radius = 5.0f;
    stale.expiry = gEngineGameTime - 0.5f;
    blockers.push_back(stale);
    jump.Activate();
    EXPECT_TRUE(jump.Validate());
    ASSERT_EQ(blockers.size(), 1u);
    EXPECT_GT(blockers[0].expiry, gEngineGameTime);
}

TEST_F(EvasionTest, ALocationActionWalksOnceAndExecutesOnEveryThinkAtTheDestination)
{
    int executed = 0;
    static int* counter = nullptr;
    counter = &executed;
    Def("plain")->mExecution.funcAbility = ABILITYFUNC_CALL_REINFORCEMENTS;
    RegisterAbilityStart(ABILITYFUNC_CALL_REINFORCEMENTS, [](RenID, AbilityAssetKey, AbilityData*) {
        ++*counter;
        return true;
    });
    ai->brain->script.secondPosition = Vec4(0, 0, 12, 1);
    auto& action = Start<AIBehaviorActionAtLocation>(eBehaviorPerformActionAtLocation);
    EXPECT_TRUE(action.Validate());
    action.Think();
    ASSERT_EQ(Mover().GetRequest().kind, MobilityRequestKind::kPathToPosition);
    Mover().GetRequest().params.speed = 1.25f;   // a new request would bring the default speed back
    action.Think();
    EXPECT_EQ(Mover().GetRequest().params.speed, 1.25f) << "no new request while it moves";
    EXPECT_EQ(executed, 0);
    Place(soldier, Vec4(0.3f, 0, 12.3f, 1));
    for (int i = 1; i <= 3; ++i) {
        action.Think();
        EXPECT_EQ(executed, i);
    }
    ai->currentAbility = AbilityAssetKey();
    EXPECT_FALSE(action.Validate());
}

} // namespace
