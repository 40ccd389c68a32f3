// What an AI hears in the abilities' test world: perception events with their
// mind states and voice lines, its contact listener's record and the gates a
// recorded contact passes before it hurts, the physical behaviour's body-part
// hits, hit notices, the glaive-lock chore's turn, and the zero-gravity hold
// with its messages.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIListener.h"
#include "game/ai/AIManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/schemas/GameSchemas.h"
#include "simulation/destruction/DMMManager.h"

#include "animation/gamelayer/AnimationManager.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include "hkpRigidBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Each test builds an AI in a small world, feeds its AIComp one kind of input by hand (perception
// events, contacts, hits, chore blocks, zero-G calls) and reads the state it leaves behind. Voice
// lines are caught by swapping the global voice manager for a recorder, and messages by handlers
// that append to a list reached through a global pointer. The fixture restores both at the end,
// before the base world goes away. Tables whose rows would disturb each other tear the whole world
// down and set it up again after each row, while a few tables share one AI and build on the rows
// before.
struct RecordingVoices : VoiceManager {
    bool PlayVoiceEvent(RenID ren, int event) override
    {
        played.push_back({ren, event});
        return true;
    }
    struct Line {
        RenID ren;
        int event;
        // The defaulted comparison lets a test compare whole vectors of lines, so the order, the
        // speaker and the number of lines all count.
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> played;
};

// One delivery of a message. The same message reaches the holder and the object, so the receiver
// is kept beside the object that the message names.
struct HeardMessage {
    RenID receiver;
    uint32_t type;
    RenID object;
};
// The handlers are plain functions that capture nothing, so they find the test's list through this
// pointer. It points at a local vector of the running test and is null otherwise; TearDown clears
// it.
std::vector<HeardMessage>* gHeard = nullptr;

// Serves two message types and treats whatever is not the acquired one as the released one.
// Registering it for a third type would cast that message to the wrong class.
bool HearZeroG(const GameMessage& message, RenID, RenID receiver)
{
    RenID object = 0;
    if (message.nameCrc == MsgNotifyZeroGOnAcquired::Type())
        object = static_cast<const MsgNotifyZeroGOnAcquired&>(message).Get().zeroGRenID;
    else
        object = static_cast<const MsgNotifyZeroGOnRelased&>(message).Get().zeroGRenID;
    if (gHeard)
        gHeard->push_back({receiver, message.nameCrc, object});
    return true;
}

class AIEventTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        // The base world comes first because the schema and the services are set up on top of it.
        // The voice manager is saved after that, so TearDown puts back what was in place once the
        // base world was ready.
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        BindAIServices();
        previousVoices = gpVoiceManager;
        gpVoiceManager = &voices;
    }
    void TearDown() override
    {
        // Undone before the base TearDown: the recorder is a member of this fixture, and the
        // global pointer must not outlast it.
        gpVoiceManager = previousVoices;
        gHeard = nullptr;
        AbilityWorld::TearDown();
    }
    RenID MakeAI(const char* name, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        // The AI component is initialised once here, before a test has set any attributes. Tests
        // that need an attribute read at initialisation set it and then call InitAIComp again.
        const RenID id = Make(name, at, kCharacter | kAI | kSocial);
        aiManager->InitAIComp(id);
        return id;
    }
    // A thrown prop: a sphere of the world moving along x, last hit by the thrower.
    RenID Prop(const char* name, float speed, RenID thrower)
    {
        // The social component is needed below, where the last attacker is written through
        // GetSocialComp without a null check.
        const RenID id = Make(name, Vec4(1, 0, 0, 1), kSocial);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        MorvekPhysics::SphereShapeDesc sphere;
        sphere.radius = 0.25f;
        MorvekPhysicsEntity_Base* body = rig.world->CreateSphereBody(false, sphere, Vec4(1, 1, 0, 1));
        // The owner ties the body back to its Ren, and the entry in the component's list is what
        // FirstBody later finds.
        body->owner = id;
        comp->bodies.push_back({body, 1u, -1, 1});
        body->SetCollisionTypeCountData(comp->typeCounts);
        static_cast<MorvekPhysicsEntity_Havok*>(body)->GetRigidBody()->setLinearVelocity(hkVector4(speed, 0, 0));
        // A thrower of 0 leaves the prop without a last attacker. The throw happens at the present
        // game time, so a later Advance makes it older.
        if (thrower)
            social->GetSocialComp(id)->SetLastAttacker(thrower, 1);
        return id;
    }
    // A record with just the other Ren and an approach speed of 2 filled in; the remaining fields
    // keep their defaults. This speed is separate from the velocity of the prop's body.
    static AIComp::RecordedCollision ContactWith(RenID other)
    {
        AIComp::RecordedCollision record;
        record.otherRen = other;
        record.approachSpeed = 2.0f;
        return record;
    }
    RecordingVoices voices;
    VoiceManager* previousVoices = nullptr;
};

TEST_F(AIEventTest, PerceptionEventsMoveTheMindStateAndSpeak)
{
    // One row: the mind state to start in, the events sent in order, the state expected afterwards
    // and the voice lines expected in the same order. Two deaths in a row show the steps adding
    // up: Normal to Agitated on the first, Agitated to Combat on the second, with a line for each.
    struct Case {
        const char* what;
        int from;
        std::vector<uint32_t> events;
        int to;
        std::vector<int> voices;
    };
    const Case cases[] = {
        {"spotting in combat", eAIMindStateCombat, {kPerceptionSelfSpotsEnemy}, eAIMindStateCombat, {}},
        {"spotting as a sniper", eAIMindStateSniper, {kPerceptionSelfSpotsEnemy}, eAIMindStateSniper, {}},
        {"spotting while calm", eAIMindStateNormal, {kPerceptionSelfSpotsEnemy}, eAIMindStateCombat, {}},
        {"spotting while agitated", eAIMindStateAgitated, {kPerceptionSelfSpotsEnemy}, eAIMindStateCombat, {}},
        {"an ally dies", eAIMindStateNormal, {kPerceptionSelfDies}, eAIMindStateAgitated, {kAIVoiceAllyDies}},
        {"two allies die", eAIMindStateNormal, {kPerceptionSelfDies, kPerceptionSelfDies}, eAIMindStateCombat,
         {kAIVoiceAllyDies, kAIVoiceAllyDies}},
        {"a power is used", eAIMindStateNormal, {kPerceptionWitnessVurorPowerUsage}, eAIMindStateAgitated, {kAIVoiceMajor}},
        {"losing health in combat", eAIMindStateCombat, {kPerceptionSelfLosesHealth}, eAIMindStateCombat, {kAIVoiceMinor}},
        {"an unknown event", eAIMindStateNormal, {0x12345678}, eAIMindStateNormal, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ren = MakeAI("listener");
        AIComp& ai = *AI(ren);
        ASSERT_NE(ai.brain, nullptr);
        ai.brain->SetMindState(c.from);
        // The recorder is a fixture member that survives the TearDown and SetUp at the end of each
        // round, so lines from earlier rows have to be dropped here.
        voices.played.clear();
        const Vec4 at(4, 0, 2, 1);
        for (const uint32_t e : c.events)
            ai.HandlePerceptionEvent(ren, at, e);
        EXPECT_EQ(ai.brain->mindState, c.to);
        std::vector<RecordingVoices::Line> expected;
        for (const int v : c.voices)
            expected.push_back({ren, v});
        EXPECT_EQ(voices.played, expected);
        // The remembered target place is checked just for a first sighting, from a state ordered
        // below Combat. The x of 4 comes from the event position passed in above.
        if (c.events[0] == kPerceptionSelfSpotsEnemy && c.from < eAIMindStateCombat) {
            EXPECT_FLOAT_EQ(ai.perception.lastKnownTargetPos.x, 4.0f);
            EXPECT_FLOAT_EQ(ai.perception.lastKnownTargetTime, gEngineGameTime);
        }
        // A fresh world for the next row. The pair keeps the framework's own SetUp and TearDown
        // calls balanced, but it ends the life of the Ren and of the AIComp reference taken in
        // this round.
        TearDown();
        SetUp();
    }
}

TEST_F(AIEventTest, TheListenerKeepsTheStrongestContactOfAFrameAndOfEqualOnesTheLater)
{
    const RenID ren = MakeAI("struck");
    RenAttribSetBoolean(ren, kAIContactListenerAttrib, true);
    gpPhysicsManager->GetOrCreatePhysicsComp(ren);
    AIComp& ai = *AI(ren);
    // The second initialisation is the one that creates the listener: by now the attribute is set
    // and a physics component exists to hold it.
    aiManager->InitAIComp(ren);
    ASSERT_NE(ai.collisionListener, nullptr);
    const RenID a = Prop("a", 0.0f, 0), b = Prop("b", 0.0f, 0);
    // Plays one contact into the listener as the physics would. The extra type flag is put on the
    // body just for the call and taken off again, so later contacts with the same prop start from
    // its usual flags.
    auto contact = [&](RenID other, float speed, uint32_t extraType = 0) {
        MorvekPhysics::CollisionData data;
        MorvekPhysicsEntity_Base* body = PhysicsOf(other)->FirstBody();
        auto* kit = static_cast<MorvekPhysicsEntity_Havok*>(body);
        kit->SetTypeFlags(kit->GetTypeFlags() | extraType);
        data.otherEntity = body;
        // The formula comes down to 20 × speed: 0.15 gives 3 and 0.25 gives 5.
        data.otherMass = 40.0f;   // the strength is 40 × 40 × speed ÷ 80
        data.speed = speed;
        MorvekPhysics::CollisionResult result;
        ai.collisionListener->ContactCallback(data, result, 7);
        kit->SetTypeFlags(kit->GetTypeFlags() & ~extraType);
    };
    struct Case {
        const char* what;
        float first, second;
        RenID kept;
        float strength;
    };
    // The same pair is played in both orders, so neither the first nor the last contact can win by
    // its place alone. On a tie the later one, b, replaces the earlier.
    const Case cases[] = {
        {"3 then 5", 0.15f, 0.25f, b, 5.0f},
        {"5 then 3", 0.25f, 0.15f, a, 5.0f},
        {"equal ones", 0.25f, 0.25f, b, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lowering the flag begins a new frame for the listener; the assertion after the two
        // contacts shows that a contact raises it again.
        ai.collisionRecorded = false;
        contact(a, c.first);
        contact(b, c.second);
        ASSERT_TRUE(ai.collisionRecorded);
        EXPECT_EQ(ai.recordedCollision.otherRen, c.kept);
        EXPECT_NEAR(ai.recordedCollision.impactStrength, c.strength, 1e-4f);
        EXPECT_EQ(ai.recordedCollision.bodyTag, 7u);
        EXPECT_EQ(ai.recordedCollision.ownMass, kAIAssumedMass);
    }
    ai.collisionRecorded = false;
    // At speed 1 this contact would have a strength of 20, far above the others, so weakness
    // cannot be the reason it is left out.
    contact(a, 1.0f, 0x100);
    EXPECT_FALSE(ai.collisionRecorded) << "a body of type flag 0x100 is passed over";
}

TEST_F(AIEventTest, ARecordedContactHurtsOnlyFromSomethingAnotherThrewLatelyAndFastEnough)
{
    struct Case {
        const char* what;
        float speed;
        int thrower;          // 0 none, 1 the AI itself, 2 another
        float thrownAgo;      // seconds before the contact
        bool droppedByIt;     // the AI let it go from its zero-G hold just now
        float droppedAgo;
        bool hurts;
    };
    // Each row that does no harm changes one condition of a row that does. The speed limit
    // includes 0.5 and shuts out 0.49; a throw 4.1 seconds old no longer counts; and a prop the AI
    // let go of is ignored at 0.4 seconds but counts again at 0.6.
    const Case cases[] = {
        {"thrown by another just now", 2.0f, 2, 0.0f, false, 0.0f, true},
        {"thrown by itself", 2.0f, 1, 0.0f, false, 0.0f, false},
        {"thrown by another 4 s ago", 2.0f, 2, 4.1f, false, 0.0f, false},
        {"thrown by nobody", 2.0f, 0, 0.0f, false, 0.0f, false},
        {"speed 0.5", 0.5f, 2, 0.0f, false, 0.0f, true},
        {"speed 0.49", 0.49f, 2, 0.0f, false, 0.0f, false},
        {"dropped from its hold 0.4 s ago", 2.0f, 2, 0.0f, true, 0.4f, false},
        {"dropped from its hold 0.6 s ago", 2.0f, 2, 0.0f, true, 0.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ren = MakeAI("struck");
        const RenID other = MakeAI("thrower", Vec4(5, 0, 0, 1));
        gpAnimationManager->CreateAnimationComp(ren, 0);   // animated, not driven by a behaviour
        AIComp& ai = *AI(ren);
        ai.takesCollisionDamage = true;
        const RenID prop = Prop("prop", c.speed, c.thrower == 1 ? ren : c.thrower == 2 ? other : 0);
        // Picking the prop up and letting it go makes it the AI's last released object. The
        // release time is then moved back by hand, because advancing the clock would make the
        // throw older as well.
        if (c.droppedByIt) {
            ai.AcquireZeroGObject(prop, AbilityAssetKey());
            ai.ReleaseZeroGObject();
            ai.lastReleaseTime = gEngineGameTime - c.droppedAgo;
        }
        Advance(c.thrownAgo);
        // The record's approach speed is 2 in each row, so the row at 0.49 is turned away by the
        // velocity of the prop's body and not by the record.
        ai.recordedCollision = ContactWith(prop);
        EXPECT_EQ(ai.ProcessRecordedCollision(), c.hurts);
        TearDown();
        SetUp();
    }
}

// A destructible object has no thrower to ask for: its contact counts (the
// push along the contact normal at the approach speed), where a plain
// entity without a social component's is passed over.
TEST_F(AIEventTest, ADestructibleObjectsContactCountsWithoutAThrower)
{
    // Answers yes for a single chosen Ren, so the wall and the rock differ in nothing but this
    // answer.
    struct Destructibles : DMMManager {
        Destructibles() : DMMManager(false, 0u, false) {}
        bool HasDestructible(RenID ren) const override { return ren == object; }
        RenID object = 0;
    } destructibles;
    DMMManager* const saved = gpDMMManager;
    // The global points at a local object until it is put back at the end. The checks in between
    // are EXPECTs, which do not leave the test early; an ASSERT here could skip the restore.
    gpDMMManager = &destructibles;
    const RenID ren = MakeAI("struck");
    gpAnimationManager->CreateAnimationComp(ren, 0);
    AIComp& ai = *AI(ren);
    ai.takesCollisionDamage = true;
    const RenID wall = Make("breaking wall", Vec4(1, 0, 0, 1), kPlain);
    const RenID rock = Make("rock", Vec4(1, 0, 0, 1), kPlain);
    destructibles.object = wall;
    const struct {
        const char* what;
        RenID other;
        float approachSpeed;
        bool counts;
    } cases[] = {
        {"neither thrown nor destructible", rock, 2.0f, false},
        {"a destructible object", wall, 2.0f, true},
        {"a destructible object approaching slowly", wall, 0.4f, false},
    };
    for (const auto& c : cases) {
        ai.recordedCollision = ContactWith(c.other);
        // With no thrower involved, the recorded approach speed decides: 2 counts and 0.4 does
        // not, for the same wall.
        ai.recordedCollision.approachSpeed = c.approachSpeed;
        EXPECT_EQ(ai.ProcessRecordedCollision(), c.counts) << c.what;
    }
    gpDMMManager = saved;
}

TEST_F(AIEventTest, OnlyTheFourteenUpperBodyPartsKeepTheStrongestBodyHit)
{
    const RenID ren = MakeAI("ragdoll");
    AIComp& ai = *AI(ren);
    const RenID other = Prop("club", 0.0f, 0);
    BehaviorContact contact;
    contact.entity = PhysicsOf(other)->FirstBody();
    struct Case {
        const char* what;
        int kind;
        uint32_t part;
        float strength;
        bool kept;
    };
    // The rows share one AI and build on each other. The first three leave the hit empty, the
    // spine is kept at 9, the neck at 8 is too weak to replace it, and the forearm at 10 does.
    const Case cases[] = {
        {"a foot", kAIBodyFeedbackKind, NameCrc("lFoot[0]"), 9.0f, false},
        {"no part", kAIBodyFeedbackKind, 0, 9.0f, false},
        {"another kind of feedback", 12, NameCrc("Spine[0]"), 9.0f, false},
        {"the spine", kAIBodyFeedbackKind, NameCrc("Spine[0]"), 9.0f, true},
        {"a weaker hit on the neck", kAIBodyFeedbackKind, NameCrc("Neck[1]"), 8.0f, false},
        {"a stronger hit on the right forearm", kAIBodyFeedbackKind, NameCrc("rLowerArm[0]"), 10.0f, true},
    };
    // The part expected so far. A refused hit leaves it alone, so each refusal is checked against
    // the last hit that was kept.
    uint32_t part = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviorData::ParameterOverrideData params;
        // A part of 0 is sent as no parameter at all, which covers feedback that names no body
        // part.
        if (c.part)
            params.SetParamB(0, c.part);
        contact.strength = c.strength;
        ai.bodyFeedback.OnBehaviorEvent(c.kind, params, &contact);
        if (c.kept)
            part = c.part;
        EXPECT_EQ(ai.bodyHit.part, part);
    }
    EXPECT_FLOAT_EQ(ai.bodyHit.strength, 10.0f);
    // No time passes in this test, so the hold still has its full length after the last kept hit.
    EXPECT_FLOAT_EQ(ai.bodyHit.hold, kAIBodyHitHoldSeconds);
}

TEST_F(AIEventTest, AFallOrCrashDeathStartsTheCorpseClockEarlier)
{
    struct Case {
        uint16_t type;
        bool earlier;
    };
    // The three death types start the clock early. The default type and type 19 are controls that
    // must leave the time as it was.
    for (const Case c : {Case{kDamageFallingDeath, true}, Case{kDamageCollisionDynamic, true},
                         Case{kDamageCollisionDestructible, true}, Case{kDefaultDamageType, false}, Case{19, false}}) {
        SCOPED_TRACE(c.type);
        const RenID ren = MakeAI("faller");
        RenAttribSetFloat(ren, kAIDeathDelayAttrib, 3.0f);
        AIComp& ai = *AI(ren);
        // Moves the game time well past the delay of 3. From a clock at 0 the early start would be
        // 7, which cannot be mistaken for the mark of -1 set next.
        Advance(10.0f);
        ai.brain->deathTime = -1.0f;
        // The health is emptied before OnHit, so the hit is handled as the one that killed the AI.
        gpGameManager->FindGameComp(ren)->health.value = 0.0f;
        GameDamage hit;
        hit.SetDamageType(c.type);
        ai.OnHit(hit);
        EXPECT_FLOAT_EQ(ai.brain->deathTime, c.earlier ? gEngineGameTime - 3.0f : -1.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(AIEventTest, TheGlaiveLockChoreTurnsTheAIToItsTarget)
{
    const RenID ren = MakeAI("locker");
    const RenID foe = Make("foe", Vec4(5, 0, 0, 1));
    AIComp& ai = *AI(ren);
    ai.target = foe;
    // A known starting direction along +z. Row 2 of the matrix is the forward axis, so m[2][2]
    // near 1 means facing +z and m[2][0] near 1 means facing +x.
    Face(ren, Vec4(0, 0, 1, 0));
    ai.OnChoreBlockStart(NameCrc("CHORE_GLAIVE_LOCK"), NameCrc("SomeOtherBlock"));
    EXPECT_NEAR(RenGetMatrix(ren)->matrix.m[2][2], 1.0f, 1e-4f) << "another block of the chore leaves it";
    ai.OnChoreBlockStart(NameCrc("CHORE_GLAIVE_LOCK"), NameCrc("GlaiveLock_Orient"));
    EXPECT_NEAR(RenGetMatrix(ren)->matrix.m[2][0], 1.0f, 1e-3f) << "it faces +x, where its target stands";
}

TEST_F(AIEventTest, ASecondZeroGObjectDropsTheFirstWithItsMessage)
{
    const RenID ren = MakeAI("floater");
    AIComp& ai = *AI(ren);
    const RenID first = Prop("first", 0.0f, 0), second = Prop("second", 0.0f, 0);
    std::vector<HeardMessage> heard;
    gHeard = &heard;
    // The handlers go on the holder and on both objects, because each notice is delivered to the
    // holder first and then to the object concerned.
    for (const RenID r : {ren, first, second}) {
        MessageComp* messages = gpGameMessageMgr->GetOrCreateMessageComp(r);
        messages->RegisterHandler(MsgNotifyZeroGOnAcquired::Type(), &HearZeroG);
        messages->RegisterHandler(MsgNotifyZeroGOnRelased::Type(), &HearZeroG);
    }
    const uint32_t acquired = MsgNotifyZeroGOnAcquired::Type(), released = MsgNotifyZeroGOnRelased::Type();
    ai.AcquireZeroGObject(first, AbilityAssetKey());
    // Separates the two pick-ups in time, so the release time checked below can only be that of
    // the second one.
    Advance(1.0f);
    ai.AcquireZeroGObject(second, AbilityAssetKey());
    // Three notices with two receivers each make six. It is an ASSERT because the loop below
    // indexes the list up to 5.
    ASSERT_EQ(heard.size(), 6u);
    // The first object is fully released, on both receivers, before the second is announced as
    // acquired.
    const HeardMessage expected[] = {{ren, acquired, first},  {first, acquired, first},   {ren, released, first},
                                     {first, released, first}, {ren, acquired, second}, {second, acquired, second}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(heard[i].receiver, expected[i].receiver) << i;
        EXPECT_EQ(heard[i].type, expected[i].type) << i;
        EXPECT_EQ(heard[i].object, expected[i].object) << i;
    }
    EXPECT_EQ(ai.heldObject, second);
    EXPECT_EQ(ai.lastReleased, first);
    EXPECT_FLOAT_EQ(ai.lastReleaseTime, gEngineGameTime);
    // The held object is also offered to other code through a function pointer in the services; it
    // must give the same answer as the field.
    ASSERT_NE(GetQuorvaneServices().aiHeldRen, nullptr);
    EXPECT_EQ(GetQuorvaneServices().aiHeldRen(ren), second);
    // A held object that is gone is forgotten without a message.
    RenDestroy(second);
    heard.clear();
    ai.ReleaseZeroGObject();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(ai.heldObject, 0u);
}

TEST_F(AIEventTest, TheContactListenerIsReplacedByASecondInitAndLetGoWithItsPhysics)
{
    const RenID ren = MakeAI("listened");
    RenAttribSetBoolean(ren, kAIContactListenerAttrib, true);
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(ren);
    AIComp& ai = *AI(ren);
    aiManager->InitAIComp(ren);
    AIQV07Listener* first = ai.collisionListener;
    ASSERT_NE(first, nullptr);
    aiManager->InitAIComp(ren);
    ASSERT_NE(ai.collisionListener, nullptr);
    // Still one listener after another initialisation: the new one takes the old one's place in
    // the physics component and does not pile up beside it.
    EXPECT_EQ(physics->collisionListeners.size(), 1u);
    EXPECT_EQ(physics->collisionListeners[0], ai.collisionListener);
    gpPhysicsManager->DestroyComp(ren);   // deletes its listeners
    // The physics component owns the listener, so the AI's pointer has to be cleared along with it
    // or it would dangle.
    EXPECT_EQ(ai.collisionListener, nullptr);
}

} // namespace
