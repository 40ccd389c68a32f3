// The "ai" orders through the installed handler on real AIs: targets given
// by script, the brain switches, the moves, holds and faces the script
// brain carries out and the events it answers with, the escort brain's
// distances and states, and the vazid-blocking settings.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBossBrain.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIScript.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/components/ComponentLookups.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/VurorBlockingSchema.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

struct HeardEvent {
    std::string name, description;
    RenID sender = 0, receiver = 0;
};
std::vector<HeardEvent>* gHeard = nullptr;

class AIScriptOrderTest : public GameScriptTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        savedHooks = GetGameCompHooks();
        RegisterAIAttribSchema();
        RegisterAbilityAttribSchema();
        StartHostWithFiles({{"Plenk/Abilities/boss.abilityGroup.xml",
                             "<?xml version=\"1.0\"?>\n<AbilityGroup><mAbilities><Ability ver=\"1\"><strName>Slam</strName>"
                             "</Ability></mAbilities></AbilityGroup>\n"}});
        BindAIServices();
        soldier = MakeAI("soldier");
        foe = MakeCharacter("foe", Vec4(0, 0, 6, 1));
        ai = gpAIManager->GetAIComp(soldier);
        ASSERT_NE(ai, nullptr);
        ASSERT_NE(ai->brain, nullptr);
        gHeard = &heard;
        previousListener = SetNamedEventListener([](const char* name, RenID sender, RenID receiver, const char* text) {
            gHeard->push_back({name, text ? text : "", sender, receiver});
        });
        SetInSignal(kIn_Supported, true);
    }
    void TearDown() override
    {
        SetNamedEventListener(previousListener);
        gHeard = nullptr;
        SetAIScriptHandler(nullptr);
        GetGameCompHooks() = savedHooks;
        Fixture::TearDown();
    }
    void SetInSignal(int signal, bool on)
    {
        WriteSignal(gpMoveSetManager->GetMoveSetStateMachine(soldier)->Layer(0).inSignals, signal, on);
    }
    void OwnBrainType(int type) { RenAttribSetValue(soldier, kAIBossTypeAttrib, Def::DT_INT, uint32_t(type)); }
    int Count(const char* name) const
    {
        int n = 0;
        for (const HeardEvent& e : heard)
            n += e.name == name ? 1 : 0;
        return n;
    }
    const HeardEvent* Last(const char* name) const
    {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    void Place(RenID ren, const Vec4& at) { RenRecordSetPosition(RenGetRecord(ren), at); }
    AIBrain& Brain() { return *ai->brain; }

    GameCompHooks savedHooks;
    NamedEventListener previousListener = nullptr;
    std::vector<HeardEvent> heard;
    RenID soldier = 0, foe = 0;
    AIComp* ai = nullptr;
};

// Naming the current target again still withdraws and raises the target
// change (the brain hears it once more) and locks it; the order's own
// brain event follows.
TEST_F(AIScriptOrderTest, AttackTargetOnTheCurrentTargetChangesItAgainAndLocksIt)
{
    ai->perception.SetTarget(*ai, foe);
    Brain().events.clear();
    EXPECT_EQ(Eval("ai.AttackTarget(soldier, foe)"), "true");
    EXPECT_EQ(ai->target, foe);
    EXPECT_TRUE(ai->perception.IsTargetLocked());
    ASSERT_EQ(Brain().events.size(), 2u);
    EXPECT_EQ(Brain().events[0], kAITargetChangedEvent);
    EXPECT_EQ(Brain().events[1], kBrainEventAttackOrder);

    // A target the perception cannot take is refused, and the lock is gone.
    EXPECT_EQ(Eval("ai.AttackTarget(soldier, nil)"), "false");
    EXPECT_FALSE(ai->perception.IsTargetLocked());
}

TEST_F(AIScriptOrderTest, TurningTheBrainOffStopsTheBehaviourAndTurningItOnDoesNot)
{
    struct Case {
        const char* call;
        int flags;
        bool stops;
    };
    const Case cases[] = {{"ai.EnableBrain(soldier)", 0, false},
                          {"ai.DisableBrain(soldier)", kAIBrainOff | kAIMoveSetOff, true},
                          {"ai.DisableBrainExceptMoveSet(soldier)", kAIBrainOff, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Brain().StartBehavior(eBehaviorChase, 0.0f, AbilityAssetKey(), kAIPriorityScript, nullptr);
        ASSERT_TRUE(Run(c.call));
        EXPECT_EQ(ai->brainDisabled, c.flags);
        EXPECT_EQ(ai->behaviors.currentType, c.stops ? eBehaviorNone : eBehaviorChase);
        EXPECT_EQ(Brain().priority, c.stops ? kAIPriorityNone : kAIPriorityScript);
    }
}

TEST_F(AIScriptOrderTest, AMoveOrderPicksItsBehaviourAndTheScriptBrainTakesItOnItsNextThink)
{
    struct Case {
        bool firing, untilAcquired;
        int type;
    };
    const Case cases[] = {{false, false, eBehaviorMovePosition},
                          {true, false, eBehaviorMovePositionFiring},
                          {false, true, eBehaviorMovePositionUntilTargetAcquired},
                          {true, true, eBehaviorMovePositionFiring}};
    for (const Case& c : cases) {
        ASSERT_TRUE(GetAIScriptHandler()->MakeMoveTo(soldier, Vec4(4, 0, 2, 1), c.firing, c.untilAcquired, true, "test"));
        EXPECT_EQ(Brain().scriptBehaviorType, c.type);
        EXPECT_EQ(Brain().GetBrainType(), eBrainScript);
        EXPECT_TRUE(Brain().script.flags & AIBrain::ScriptRequest::kWalking);
    }

    ASSERT_TRUE(Run("ok = ai.MakeMoveTo(soldier, Vector(-4.5, 0, -8.5), false)"));
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(Brain().scriptBehaviorType, eBehaviorMovePosition);
    EXPECT_FLOAT_EQ(Brain().script.destination.x, -4.5f);
    EXPECT_FLOAT_EQ(ai->script.scriptedMoveTarget.z, -8.5f);
    EXPECT_TRUE(Brain().thinkTimer.IsDone(Now())) << "it thinks at once";
    EXPECT_FALSE(Brain().script.flags & AIBrain::ScriptRequest::kWalking);
    EXPECT_EQ(Eval("ai.MakeMoveTo(foe, Vector(1, 0, 1), false)"), "false") << "not an AI";

    // Nowhere to walk (no navigation node within 30): the brain the AI's data name comes back at once.
    OwnBrainType(eBrainKestrine);
    Brain().ScriptThink();
    EXPECT_EQ(Brain().GetBrainType(), eBrainKestrine);
    EXPECT_EQ(Brain().scriptBehaviorType, 0);
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorNone);
}

// Path failures up to the allowed three only put the next think back by
// the retry delay; the fourth gives up and says so.
TEST_F(AIScriptOrderTest, ThreePathFailuresWaitAndTheFourthEndsTheScriptedMove)
{
    OwnBrainType(eBrainKestrine);
    ASSERT_TRUE(Run("ai.MakeMoveTo(soldier, Vector(3, 0, 3), false)"));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Brain().HandleEvent(kAIFailToFindPathEvent, nullptr));
        EXPECT_EQ(Brain().GetBrainType(), eBrainScript);
        EXPECT_FLOAT_EQ(Brain().thinkTimer.endTime, Now() + 1.0f);
    }
    EXPECT_EQ(Count("ScriptPathingFailure"), 0);
    EXPECT_TRUE(Brain().HandleEvent(kAIFailToFindPathEvent, nullptr));
    EXPECT_EQ(Brain().GetBrainType(), eBrainKestrine);
    const HeardEvent* failure = Last("ScriptPathingFailure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->description, "This character had too many pathing failures");
    EXPECT_EQ(failure->sender, soldier);
    EXPECT_EQ(failure->receiver, soldier);
}

// Arrival ends a scripted move with "arrived" and is merely acknowledged
// during a facing order; the other events the script brain answers and
// what each sends, in a table.
TEST_F(AIScriptOrderTest, TheScriptBrainAnswersItsEventsAndSendsTheNamedOnes)
{
    OwnBrainType(eBrainSimple);
    const uint32_t arrive = NameCrc("ArriveAtDestination");
    struct Case {
        const char* order;
        uint32_t event;
        bool ends;
        const char* sent;
        const char* description;
    };
    const Case cases[] = {
        {"ai.FaceTarget(soldier, foe)", arrive, false, nullptr, nullptr},
        {"ai.MakeMoveTo(soldier, Vector(3, 0, 3), false)", arrive, true, "arrived",
         "This character arrived at it's destination"},
        {"ai.MakeMoveToUntilTargetAcquired(soldier, Vector(3, 0, 3))", arrive, true, "arrived",
         "This character arrived at it's destination"},
        {"ai.FaceDirection(soldier, Vector(1, 0, 0))", NameCrc("FacingAttained"), true, nullptr, nullptr},
        {"ai.FaceTarget(soldier, foe)", NameCrc("FacingAttained"), false, nullptr, nullptr},
        {"ai.HoldPosition(soldier)", kBrainEventScriptSucceeded, true, "ScriptBehaviorSucceed",
         "This character finished its scripted behavior"},
        {"ai.HoldPosition(soldier)", kBrainEventStopCategory, false, nullptr, nullptr},
        {"ai.HoldPosition(soldier)", kBrainEventMakeWay, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        heard.clear();
        ASSERT_TRUE(Run(c.order));
        ASSERT_EQ(Brain().GetBrainType(), eBrainScript);
        EXPECT_TRUE(Brain().HandleEvent(c.event, nullptr));
        EXPECT_EQ(Brain().GetBrainType(), c.ends ? eBrainSimple : eBrainScript);
        if (c.sent) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].name, c.sent);
            EXPECT_EQ(heard[0].description, c.description);
        } else {
            EXPECT_TRUE(heard.empty());
        }
        Brain().RestoreOriginalBrain();
    }

    // The end of a scripted attack: "MsgScriptedAttackFinished" only while the attack runs.
    Brain().SetScriptBehavior(eBehaviorAttack, 0.0f, AbilityAssetKey(), kAIPriorityScript, nullptr);
    heard.clear();
    Brain().script.flags |= AIBrain::ScriptRequest::kStarted;
    ai->behaviors.StopBehavior(eBehaviorAttack);
    EXPECT_TRUE(Brain().HandleEvent(kBrainEventBrainInterrupt, nullptr));
    EXPECT_EQ(Brain().GetBrainType(), eBrainScript);
    EXPECT_FALSE(Brain().script.flags & AIBrain::ScriptRequest::kStarted) << "it starts the attack again";
    ai->behaviors.SetBehavior(eBehaviorAttack, 0.0f, nullptr);
    EXPECT_TRUE(Brain().HandleEvent(kBrainEventBrainInterrupt, nullptr));
    EXPECT_EQ(Brain().GetBrainType(), eBrainSimple);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "MsgScriptedAttackFinished");
    EXPECT_EQ(heard[0].description, "Finished scripted attack");
}

// The brain is back to its own before the script hears "arrived": a new
// order given in the answer stands.
TEST_F(AIScriptOrderTest, AnOrderGivenInAnswerToArrivedStands)
{
    OwnBrainType(eBrainSimple);
    static RenID gOrdered = 0;
    gOrdered = soldier;
    const NamedEventListener recorder = SetNamedEventListener([](const char* name, RenID, RenID, const char*) {
        if (std::string(name) == "arrived")
            GetAIScriptHandler()->MakeMoveTo(gOrdered, Vec4(2, 0, 2, 1), false, false, false, "answer");
    });
    ASSERT_TRUE(Run("ai.MakeMoveTo(soldier, Vector(3, 0, 3), false)"));
    EXPECT_TRUE(Brain().HandleEvent(NameCrc("ArriveAtDestination"), nullptr));
    SetNamedEventListener(recorder);
    EXPECT_EQ(Brain().GetBrainType(), eBrainScript);
    EXPECT_EQ(Brain().scriptBehaviorType, eBehaviorMovePosition);
    EXPECT_FLOAT_EQ(Brain().script.destination.x, 2.0f);
}

// A hold breaks out by distance only with a positive breakout distance and a
// target nearer than it.
TEST_F(AIScriptOrderTest, AHoldBreaksOutOnlyForATargetInsideAPositiveBreakoutDistance)
{
    OwnBrainType(eBrainSimple);
    struct Case {
        const char* order;
        float targetDistance;
        bool breaksOut;
    };
    const Case cases[] = {{"ai.HoldAndAttack(soldier, foe, -1)", 0.5f, false},
                          {"ai.HoldAndAttack(soldier, foe)", 2.5f, true},   // the script's default of 3
                          {"ai.HoldPosition(soldier, -1)", 0.5f, false},
                          {"ai.HoldAndAttack(soldier, foe, 5)", 3.0f, true},
                          {"ai.HoldAndAttack(soldier, foe, 5)", 6.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Place(foe, Vec4(0, 0, c.targetDistance, 1));
        ai->perception.SetTarget(*ai, foe);
        ASSERT_TRUE(Run("ok = " + std::string(c.order)));
        EXPECT_EQ(Eval("ok"), "true");
        EXPECT_EQ(ai->target, foe);
        EXPECT_EQ(ai->behaviors.currentType, eBehaviorHoldAndAttack);
        EXPECT_EQ(Brain().priority, kAIPriorityScript);
        Brain().ScriptThink();
        EXPECT_EQ(Brain().GetBrainType(), c.breaksOut ? eBrainSimple : eBrainScript);
        Brain().RestoreOriginalBrain();
    }
}

// Every order, brain and queue entry reaches the real AI: a valid AI gets
// the order's answer, something that is not an AI is refused.
TEST_F(AIScriptOrderTest, EveryOrderReachesTheRealAI)
{
    OwnBrainType(eBrainSimple);
    struct Case {
        const char* call;
        int brainType;        // after the call
        int behaviorType;     // the scripted behaviour, -1 not asked
    };
    const Case cases[] = {
        {"ai.HoldPosition(soldier, 4)", eBrainScript, eBehaviorHoldAndAttack},
        {"ai.HoldAndAttack(soldier, foe, 4)", eBrainScript, eBehaviorHoldAndAttack},
        {"ai.FaceTarget(soldier, foe)", eBrainScript, eBehaviorFaceTarget},
        {"ai.FaceDirection(soldier, Vector(0, 0, 1)) ok = true", eBrainScript, eBehaviorFaceDirection},
        {"ai.Idle(soldier)", eBrainScript, eBehaviorIdle},
        {"ai.MakeMoveTo(soldier, Vector(1, 0, 1), true)", eBrainScript, eBehaviorMovePositionFiring},
        {"ai.RestoreAI(soldier)", eBrainSimple, -1},
        {"ai.AttackTarget(soldier, foe)", eBrainSimple, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string text = std::string(c.call).find("ok =") != std::string::npos ? c.call
                                                                                        : "ok = " + std::string(c.call);
        ASSERT_TRUE(Run(text));
        EXPECT_EQ(Eval("ok"), "true");
        EXPECT_EQ(Brain().GetBrainType(), c.brainType);
        if (c.behaviorType >= 0) {
            EXPECT_EQ(Brain().scriptBehaviorType, c.behaviorType);
        }
        Brain().RestoreOriginalBrain();
    }
    EXPECT_EQ(ai->behaviors.currentData.kind, kBehaviorDataFaceDirection) << "the last face order's data stay";

    // RestoreAI: its own brain, the target unlocked, the brain on, the restore event heard.
    ai->SetBrainDisabled(kAIBrainOff);
    ASSERT_TRUE(Run("ai.LockTarget(soldier, foe) ai.SetScriptControlBrain(soldier)"));
    Brain().events.clear();
    EXPECT_EQ(Eval("ai.RestoreAI(soldier)"), "true");
    EXPECT_EQ(Brain().GetBrainType(), eBrainSimple);
    EXPECT_FALSE(ai->perception.IsTargetLocked());
    EXPECT_EQ(ai->brainDisabled, 0);
    ASSERT_FALSE(Brain().events.empty());
    EXPECT_EQ(Brain().events.back(), kBrainEventRestoreAI);

    for (const char* call : {"ai.HoldPosition(foe)", "ai.FaceTarget(foe, soldier)", "ai.Idle(foe)",
                             "ai.HoldAndAttack(foe, soldier)", "ai.AttackTarget(foe, soldier)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Eval(call), "false");
    }
}

// With the defaults the escort moves once the escortee is more than 5 away,
// goes back from a fight beyond 30 and secures a still escortee; leaving the
// escort brain gives back the tether it had.
TEST_F(AIScriptOrderTest, TheEscortKeepsNearItsEscorteeByTheDefaultDistances)
{
    OwnBrainType(eBrainSimple);
    ai->tether = AITether{foe, 2.0f, 7.0f, true};
    const RenID ward = MakeCharacter("ward", Vec4(0, 0, 4, 1));
    ASSERT_TRUE(Run("ai.EscortTarget(soldier, ward)"));
    AIBrain& brain = Brain();
    ASSERT_EQ(brain.GetBrainType(), eBrainEscort);
    EXPECT_EQ(ai->tether.ren, ward);
    EXPECT_FLOAT_EQ(ai->tether.innerRadius, 5.0f);
    EXPECT_FLOAT_EQ(ai->tether.outerRadius, 50.0f);
    EXPECT_FALSE(ai->tether.innerIsLeash);
    EXPECT_EQ(brain.escortState, AIBrain::kEscortFollow);

    struct Distance {
        float z;
        int distanceClass;
    };
    for (const Distance& d : {Distance{4.0f, 0}, Distance{5.0f, 0}, Distance{5.5f, 1}, Distance{30.0f, 1},
                              Distance{31.0f, 2}, Distance{50.5f, 3}}) {
        Place(ward, Vec4(0, 0, d.z, 1));
        EXPECT_EQ(brain.GetEscortDistanceClass(), d.distanceClass) << d.z;
    }

    Place(ward, Vec4(0, 0, 4, 1));
    brain.thinkTimer.Start(10.0f, Now());
    EXPECT_FALSE(brain.IsReadyToThinkEscort()) << "near and following: the ordinary wait";
    EXPECT_EQ(brain.DecideEscortState(), AIBrain::kEscortFollow);
    EXPECT_NE(ai->behaviors.currentType, eBehaviorMoveToEscortee);
    Place(ward, Vec4(0, 0, 6, 1));
    EXPECT_TRUE(brain.IsReadyToThinkEscort());
    EXPECT_EQ(brain.DecideEscortState(), AIBrain::kEscortFollow);
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorMoveToEscortee);

    // A fight it leaves for an escortee beyond the cover distance, back to following within 5.
    brain.SetMindState(eAIMindStateCombat);
    brain.EscortThink();
    EXPECT_EQ(brain.escortState, AIBrain::kEscortCombat);
    Place(ward, Vec4(0, 0, 29, 1));
    EXPECT_EQ(brain.DecideEscortState(), AIBrain::kEscortCombat);
    Place(ward, Vec4(0, 0, 31, 1));
    brain.EscortThink();
    EXPECT_EQ(brain.escortState, AIBrain::kEscortReturn);
    brain.EscortThink();
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorMoveToEscortee) << "returning, it walks back";
    Place(ward, Vec4(0, 0, 3, 1));
    brain.EscortThink();
    EXPECT_EQ(brain.escortState, AIBrain::kEscortFollow);

    // Calm and the escortee still for the secure delay: secure.
    brain.SetMindState(eAIMindStateNormal);
    EXPECT_EQ(brain.DecideEscortState(), AIBrain::kEscortFollow) << "the first look only stores where it stands";
    gEngineGameTime += 5.5f;
    EXPECT_EQ(brain.DecideEscortState(), AIBrain::kEscortSecure);

    brain.RestoreOriginalBrain();
    EXPECT_EQ(ai->tether.ren, foe);
    EXPECT_FLOAT_EQ(ai->tether.innerRadius, 2.0f);
    EXPECT_TRUE(ai->tether.innerIsLeash);
}

// The boss functions on a real boss brain: a request's duration becomes its
// step timer, a request lets go of an auto-release handle after the call, a
// queued step keeps a copy of it, and handles that name no record (-1, 12)
// give no data.
TEST_F(AIScriptOrderTest, TheBossFunctionsReachTheBossBrainWithTheirBehaviourData)
{
    const RenID bossRen = MakeCharacter("boss", Vec4(3, 0, 0, 1));
    RenAttribSetValue(bossRen, kAIBossTypeAttrib, Def::DT_INT, uint32_t(kAIBossTypeValue));
    AIComp* bossAI = gpAIManager->GetOrCreateAIComp(bossRen);
    auto* boss = dynamic_cast<AIBossBrain*>(bossAI->brain);
    ASSERT_NE(boss, nullptr);
    WriteSignal(gpMoveSetManager->GetMoveSetStateMachine(bossRen)->Layer(0).inSignals, kIn_Supported, true);
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    ASSERT_TRUE(Run("G = 'Plenk/Abilities/boss.abilityGroup.xml'"));

    ASSERT_TRUE(Run("h = ai.CreateBehaviorMovePositionData(true, Vector(1, 2, 3)) "
                    "ok = ai.RequestAbilityChangeEx(boss, 21, -1, G, 'Slam', 2.5, h)"));
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(boss->currentRequestId, 21);
    EXPECT_FLOAT_EQ(boss->stepTimer.endTime, Now() + 2.5f);
    EXPECT_FALSE(boss->stepTimer.IsDone(Now()));
    EXPECT_EQ(pool.Get(std::stoi(Eval("h"))), nullptr) << "released after the call";

    ASSERT_TRUE(Run("h = ai.CreateBehaviorMovePositionData(true, Vector(4, 5, 6)) "
                    "ok = ai.AppendAbilitySequence(boss, G, 'Slam', 1, h)"));
    EXPECT_EQ(Eval("ok"), "true");
    ASSERT_EQ(boss->sequenceCount, 1);
    const AIBehaviorData* queued = pool.Get(boss->sequence[0].dataHandle);
    ASSERT_NE(queued, nullptr);
    EXPECT_FLOAT_EQ(queued->points[0].y, 5.0f);

    struct Refused {
        const char* handle;
        const char* priority;   // each below the one before: the request may interrupt
    };
    for (const Refused& r : {Refused{"-1", "10"}, Refused{"12", "5"}}) {
        const std::string handle = r.handle;
        SCOPED_TRACE(handle);
        EXPECT_EQ(Eval("ai.RequestAbilityChange(boss, G, 'Slam', 0, " + handle + ", " + r.priority + ")"), "true");
        EXPECT_EQ(Eval("ai.AppendAbilitySequence(boss, G, 'Slam', 0, " + handle + ")"), "true");
        EXPECT_EQ(boss->sequence[boss->sequenceCount - 1].dataHandle, AIBehaviorDataPool::kNone);
    }
    EXPECT_EQ(Eval("ai.EvaluateProbabilityAbilityQueue(boss)"), "-2") << "nothing queued to draw from";
    EXPECT_EQ(Eval("ai.AppendAbilitySequence(soldier, G, 'Slam', 0)"), "false") << "not a boss";
    pool.Clear();
}

// What the AI's scripts read of the two messages.
TEST_F(AIScriptOrderTest, TheNotificationMessagesGiveTheirFieldsToScripts)
{
    lua_newtable(L());
    MsgNotifyAIMsg(NameCrc("BehaviorBegin"), 12).PushToLua(L(), lua_gettop(L()));
    lua_setglobal(L(), "m");
    EXPECT_EQ(Eval("m.abilityRequestID"), "12");
    EXPECT_EQ(Eval("type(m.msgType)"), "userdata");
    lua_newtable(L());
    MsgNotifyAIProjectileHitMsg(foe, 4).PushToLua(L(), lua_gettop(L()));
    lua_setglobal(L(), "p");
    EXPECT_EQ(Eval("p.hitObject == foe"), "true");
    EXPECT_EQ(Eval("p.projectileType"), "4");
}

} // namespace

// The "ai" vazid-blocking functions act on the AI's vazid blocking: the
// switches (off when no value is given), the percentages (only given ones
// of at least 0) and the abilities by group and name, each passing over a
// type outside 1 to 8; an AI without vazid blocking is left alone.
TEST_F(AIScriptOrderTest, TheVazidBlockingFunctionsSetTheAIsVazidBlocking)
{
    RegisterVurorBlockingSchema();
    RegisterAIAttribSchema();
    const Def::DefTypeHandle type = VurorBlockingParamsDefType();
    void* block = Def::DefinitionNewBlock(type, false);
    ASSERT_TRUE(Def::DefXMLReadDefinitionText(block, type, "VurorBlockingParamsDef", "<VurorBlockingParamsDef/>", nullptr));
    const RenID vazid = MakeAI("vazid", Vec4(4, 0, 0, 1));
    Def::AttribMapSetValueShallow(RenGetRecord(vazid)->attribs, type, kAIVurorBlockingAttrib, Def::DefValue(block), true);
    gpAIManager->InitAIComp(vazid);
    AIVurorBlocking* b = gpAIManager->GetAIComp(vazid)->vurorBlocking.get();
    ASSERT_NE(b, nullptr);

    ASSERT_TRUE(Run("ai.SetVurorBlockPercentage(vazid, 3, 55) ai.SetVurorCounterPercentage(vazid, 8, 20)"
                    "ai.SetVurorBlockPercentage(vazid, 3, -1) ai.SetVurorBlockPercentage(vazid, 3)"
                    "ai.SetVurorBlockPercentage(vazid, 9, 70) ai.SetVurorBlockPercentage(vazid, 0, 70)"
                    "ai.SetVurorBlockAbility(vazid, 4, 'Plenk/Abilities/boss.abilityGroup.xml', 'Slam')"
                    "ai.SetVurorCounterAbility(vazid, 9, 'Plenk/Abilities/boss.abilityGroup.xml', 'Slam')"));
    EXPECT_EQ(b->entries[3].blockPercentage, 55.0f);
    EXPECT_EQ(b->entries[8].counterPercentage, 20.0f);
    EXPECT_EQ(b->entries[0].blockPercentage, 0.0f);
    EXPECT_FALSE(b->entries[4].blockAbility.IsEmpty());
    EXPECT_EQ(b->entries[4].blockAbility.groupIndex, 0);
    EXPECT_FALSE(b->entries[4].counterMode) << "the counter mode stays";
    for (const AIVurorBlocking::Entry& e : b->entries)
        EXPECT_TRUE(e.counterAbility.IsEmpty());

    ASSERT_TRUE(Run("ai.SetVurorSpamCounterEnabled(vazid) ai.SetVurorBlockingEnabled(vazid)"));
    EXPECT_FALSE(b->spamCounterEnabled);
    EXPECT_FALSE(b->enabled);
    ASSERT_TRUE(Run("ai.SetVurorSpamCounterEnabled(vazid, true) ai.SetVurorBlockingEnabled(vazid, true)"));
    EXPECT_TRUE(b->spamCounterEnabled && b->enabled);
    // Nothing is seen coming without player 0.
    EXPECT_EQ(Eval("ai.IsBlockableAttackDetected(vazid)"), "false");
    // The soldier has none: the calls change nothing and fail nothing.
    EXPECT_TRUE(Run("ai.SetVurorBlockPercentage(soldier, 3, 55) ai.SetVurorBlockingEnabled(soldier, true)"));
    EXPECT_EQ(ai->vurorBlocking, nullptr);
    gpAIManager->DestroyAIComp(vazid);
    Def::DefinitionFreeBlock(block, type, false);
}
