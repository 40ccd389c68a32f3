// A path request end to end over a built navigation graph: the script's
// request reaches the mover, the follow-path behaviour finds its way round
// a corner, the mover (carried along its steering cursor as the AI
// locomotion carries a character) arrives once, and the arrival message
// goes out.

#include "game/locomotion/tests/NavTestSupport.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace mobility_path_test {

using namespace Morvek;
using VintraMath::Vec4;

constexpr float kFrame = 1.0f / 30.0f;

class ArrivalCounter : public McGuffinSystem {
public:
    void RouteEvent(uint32_t eventCrc, RenID sender, RenID) override
    {
        if (eventCrc == NameCrc("MsgMobilityArrived"))
            arrivals.push_back(sender);
    }
    std::vector<RenID> arrivals;
};

class MobilityPathTest : public NavTest::NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        RegisterAIAttribSchema();
        MorvekResetEngineTime();
        gpAIManager = &ai;
        gpMobilityManager = &mobility;
        gpPathFinder = &finder;
        gpMcGuffinSystem = &counter;
    }
    void TearDown() override
    {
        MorvekLua::Shutdown();
        mobility.DestroyAllComps();
        gpMcGuffinSystem = nullptr;
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        ai.DestroyAll();
        gpAIManager = nullptr;
        MorvekResetEngineTime();
        NavFixture::TearDown();
    }

    // An AI with a mover at the origin.
    RenID Walker(const char* name)
    {
        Ren* record = RenCreate(name, 0);
        const RenID walker = record->renID;
        gpLocationManager->GetOrCreateLocationComp(walker);
        RenRecordSetPosition(record, Vec4(0, 0, 0, 1));
        ai.CreateAIComp(walker, 0);
        ai.InitAIComp(walker);
        mobility.CreateMobilityComp(walker);
        mobility.InitMobilityComp(walker);
        return walker;
    }

    AIManager ai;
    MobilityManager mobility;
    PathFinder finder;
    ArrivalCounter counter;
};

TEST_F(MobilityPathTest, AScriptedPathRequestWalksAMoverRoundACornerToItsGoal)
{
    // An L of three rooms: the straight line from start to goal leaves the graph.
    Add({"start", 0, 0, 0, {"corner"}, 1.0f});
    Add({"corner", 0, 0, 6, {"goal"}, 1.0f});
    Add({"goal", 6, 0, 6, {}, 1.0f});
    Build();

    const RenID walker = Walker("walker");
    Ren* record = RenGetRecord(walker);

    MorvekLua::Init();
    lua_State* L = MorvekLua::GetState();
    MorvekLua::lua_pushrenid(L, walker);
    lua_setglobal(L, "walker");
    ASSERT_EQ(luaL_dostring(L, "assert(mobility.RequestPathToPosition(walker, {6, 0, 6}, 3))"), 0) << lua_tostring(L, -1);

    MobilityComp& mover = *mobility.GetMobilityComp(walker);
    float nearestToCorner = 100.0f, seconds = 0.0f;
    while (seconds < 20.0f && mover.HasRequest()) {
        gEngineFrameTime = kFrame;
        gEngineGameTime += kFrame;
        mobility.ThinkAll();
        // The AI locomotion's part: the character goes along the cursor at its speed.
        const SteeringCursor& cursor = mover.GetSteeringCursor();
        Vec4 at = *RenGetPosition(walker);
        at.x += cursor.forward.x * cursor.speed * kFrame;
        at.z += cursor.forward.z * cursor.speed * kFrame;
        RenRecordSetPosition(record, at);
        nearestToCorner = std::min(nearestToCorner, std::hypot(at.x - 0.0f, at.z - 6.0f));
        seconds += kFrame;
    }
    ASSERT_FALSE(mover.HasRequest()) << "still walking after 20 s";
    EXPECT_EQ(mover.GetState(), kMobilityStopped);
    const Vec4 end = *RenGetPosition(walker);
    EXPECT_LT(std::hypot(end.x - 6.0f, end.z - 6.0f), 0.5f);
    EXPECT_LT(nearestToCorner, 1.0f) << "it cut the corner";
    EXPECT_LT(seconds, 7.0f);   // 12 units at 3 a second, with the turn
    ASSERT_EQ(counter.arrivals.size(), 1u);
    EXPECT_EQ(counter.arrivals[0], walker);
    EXPECT_TRUE(gpAIManager->GetAIComp(walker)->perception.IsPositionReachable(walker, Vec4(6, 0, 6, 1), gEngineGameTime));
}

// A behaviour that takes a path failure on itself.
class HandlesPathFailure : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    bool HandleEvent(uint32_t eventCrc) override
    {
        heard += eventCrc == kAIFailToFindPathEvent ? 1 : 0;
        return eventCrc == kAIFailToFindPathEvent;
    }
    static inline int heard = 0;
};

// A path request to a point off the graph: the mover fails to find a path
// and the AI remembers the point as unreachable, its brain resetting, unless
// its behaviour handles "FailToFindPath" itself.
TEST_F(MobilityPathTest, APathToAnUnreachablePointIsRememberedUnlessTheBrainHandlesTheFailure)
{
    Add({"start", 0, 0, 0, {"next"}, 1.0f});
    Add({"next", 0, 0, 6, {}, 1.0f});
    Add({"island", 40, 0, 40, {}, 1.0f});
    Build();
    const Vec4 island(40, 0, 40, 1);
    ASSERT_TRUE(RegisterAIBehaviorClass(eBehaviorIdle, [](AIComp& owner, const char* name) {
        return std::unique_ptr<AIBehaviorBase>(new HandlesPathFailure(owner, name));
    }));
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "the behaviour handles it" : "the brain hears it");
        const RenID walker = Walker(handled ? "handled" : "heard");
        AIComp& comp = *ai.GetAIComp(walker);
        comp.brain->StartBehavior(handled ? eBehaviorIdle : eBehaviorNone, 0.0f, AbilityAssetKey(), kAIBrainPickPriority,
                                  nullptr);
        HandlesPathFailure::heard = 0;
        MobilityComp& mover = *mobility.GetMobilityComp(walker);
        MobilityRequestParams params;
        params.speed = 3.0f;
        mover.RequestPathToPosition(island, 0.0f, params);
        ASSERT_TRUE(mover.HasRequest());
        for (int frame = 0; frame < 60 && mover.HasRequest(); ++frame) {
            gEngineFrameTime = kFrame;
            gEngineGameTime += kFrame;
            mobility.ThinkAll();
        }
        EXPECT_FALSE(mover.HasRequest());
        EXPECT_EQ(comp.perception.IsPositionReachable(walker, island, gEngineGameTime), handled);
        EXPECT_EQ(HandlesPathFailure::heard > 0, handled);
        // Hearing that its mover is stuck resets the brain; the behaviour that handled it keeps it.
        EXPECT_EQ(comp.brain->priority, handled ? kAIBrainPickPriority : kAIBrainResetPriority);
    }
    RegisterAIBehaviorClass(eBehaviorIdle, nullptr);
}

TEST_F(MobilityPathTest, EveryScriptRequestReachesTheMoverOfTheRen)
{
    Add({"a", 0, 0, 0, {}, 1.0f});
    Build();
    auto make = [&](const char* name, const Vec4& at) {
        Ren* record = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(record->renID);
        RenRecordSetPosition(record, at);
        return record->renID;
    };
    const RenID walker = make("walker", Vec4(0, 0, 0, 1));
    const RenID target = make("target", Vec4(5, 0, 0, 1));
    const RenID rock = make("rock", Vec4(1, 0, 0, 1));
    ai.CreateAIComp(walker, 0);
    ai.InitAIComp(walker);
    mobility.CreateMobilityComp(walker);
    mobility.InitMobilityComp(walker);
    MobilityComp& mover = *mobility.GetMobilityComp(walker);

    MorvekLua::Init();
    lua_State* L = MorvekLua::GetState();
    for (const auto& [name, id] : {std::pair{"walker", walker}, std::pair{"target", target}, std::pair{"rock", rock}}) {
        MorvekLua::lua_pushrenid(L, id);
        lua_setglobal(L, name);
    }
    auto run = [&](const char* text) {
        const int status = luaL_dostring(L, text);
        EXPECT_EQ(status, 0) << text << ": " << (status ? lua_tostring(L, -1) : "");
        lua_settop(L, 0);
    };
    run("assert(mobility.RequestMoveToTarget(walker, target, 2.5, 2))");
    EXPECT_EQ(mover.GetRequest().kind, MobilityRequestKind::kMoveToTarget);
    EXPECT_EQ(mover.GetRequest().params.arriveRadius, 4.0f);
    EXPECT_EQ(mover.GetRequest().params.speed, 2.5f);
    EXPECT_EQ(mover.GetRequest().params.flags, 2u);
    run("mobility.CancelRequest(walker)");
    EXPECT_FALSE(mover.HasRequest());
    run("assert(mobility.RequestOrbitTarget(walker, target, true, 3))");
    EXPECT_EQ(mover.GetRequest().kind, MobilityRequestKind::kOrbitTarget);
    EXPECT_EQ(mover.GetRequest().params.arriveRadius, 0.316f);
    run("mobility.CancelRequest(walker); mobility.RequestFaceTarget(walker, target)");
    EXPECT_EQ(mover.GetRequest().kind, MobilityRequestKind::kFaceTarget);
    run("assert(mobility.IsStuck(walker) == false); mobility.EnableGravity(walker, false)");
    EXPECT_FALSE(mover.applyGravity);
    // A Ren without a mover answers false and nothing happens, until scripts give it one.
    run("assert(mobility.RequestMoveToTarget(rock, target, 1) == false)");
    run("assert(mobility.CreateComponent(rock)); assert(mobility.RequestMoveToTarget(rock, target, 1))");
    ASSERT_NE(mobility.GetMobilityComp(rock), nullptr);
    EXPECT_EQ(mobility.GetMobilityComp(rock)->GetRequest().kind, MobilityRequestKind::kMoveToTarget);
    run("assert(mobility.CreateComponent(nil) == false)");
}

// A mover whose body faces straight away from its goal (a character that
// walked down a line and is sent back up it) sets off at once: the default
// facing limit of half a turn never asks for a turn in place, not even for
// exactly half a turn. Nothing in the test turns the body, as nothing turns
// it in the game while the mover holds its speed at 0.
TEST_F(MobilityPathTest, AMoverFacingStraightAwayFromItsGoalSetsOffWithoutTurningInPlace)
{
    Add({"back", 0, 0, -4, {"front"}, 1.2f});
    Add({"front", 0, 0, 0, {}, 1.2f});
    Build();
    const RenID walker = Walker("walker");
    Ren* record = RenGetRecord(walker);
    MobilityComp& mover = *mobility.GetMobilityComp(walker);
    MobilityRequestParams params;
    params.speed = 3.0f;
    mover.RequestPathToPosition(Vec4(0, 0, -4, 1), 0.0f, params);   // its body faces +z
    float seconds = 0.0f;
    while (seconds < 5.0f && mover.HasRequest()) {
        gEngineFrameTime = kFrame;
        gEngineGameTime += kFrame;
        mobility.ThinkAll();
        const SteeringCursor& cursor = mover.GetSteeringCursor();
        Vec4 at = *RenGetPosition(walker);
        at.x += cursor.forward.x * cursor.speed * kFrame;
        at.z += cursor.forward.z * cursor.speed * kFrame;
        RenRecordSetPosition(record, at);
        seconds += kFrame;
    }
    EXPECT_FALSE(mover.HasRequest()) << "still standing after 5 s";
    EXPECT_LT(RenGetPosition(walker)->z, -2.0f);
    EXPECT_EQ(counter.arrivals.size(), 1u);
}

// A request to come within some distance of a goal the mover already stands
// within has nothing to walk: it arrives where it stands, once, and the AI
// neither hears of a path failure (which resets its brain) nor remembers
// the goal as out of reach. A search from there would end beside the mover,
// which counts as no path; an AI closing on its target to strike it from
// its reach stood and asked again every frame.
TEST_F(MobilityPathTest, ANearGoalRequestFromWithinItsToleranceArrivesWhereTheMoverStands)
{
    Add({"here", 0, 0, 0, {"there"}, 1.0f});
    Add({"there", 0, 0, 6, {}, 1.0f});
    Build();
    struct Case {
        const char* what;
        Vec4 goal;
        float tolerance;
    };
    const Case cases[] = {
        {"1.5 away, within 2", Vec4(0, 0, 1.5f, 1), 2.0f},
        {"on the tolerance's edge", Vec4(0, 0, 2.0f, 1), 2.0f},
        {"3.9 away, within 4", Vec4(0, 0, 3.9f, 1), 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counter.arrivals.clear();
        const RenID walker = Walker(c.what);
        AIComp& comp = *ai.GetAIComp(walker);
        comp.brain->StartBehavior(eBehaviorNone, 0.0f, AbilityAssetKey(), kAIBrainPickPriority, nullptr);
        MobilityComp& mover = *mobility.GetMobilityComp(walker);
        MobilityRequestParams params;
        params.speed = 3.0f;
        mover.RequestPathToPosition(c.goal, c.tolerance, params);
        for (int frame = 0; frame < 30; ++frame) {
            gEngineFrameTime = kFrame;
            gEngineGameTime += kFrame;
            mobility.ThinkAll();
        }
        EXPECT_FALSE(mover.HasRequest());
        EXPECT_EQ(mover.GetState(), kMobilityStopped);
        EXPECT_EQ(mover.GetSteeringCursor().speed, 0.0f) << "nothing to walk";
        ASSERT_EQ(counter.arrivals.size(), 1u) << "arrived once";
        EXPECT_EQ(counter.arrivals[0], walker);
        EXPECT_EQ(comp.brain->priority, kAIBrainPickPriority) << "no stuck mover reset the brain";
        EXPECT_TRUE(comp.perception.IsPositionReachable(walker, c.goal, gEngineGameTime));
        mobility.DestroyComp(walker);
        ai.DestroyAIComp(walker);
        RenDestroy(walker);
    }
}

} // namespace mobility_path_test
