// Hooks over a fake game clock with real effects: start in view, delays,
// loops, leaving view, stop and kill reaching attached Rens, resets,
// tracked effects; and the trigger's cap, cull distance and placement.
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace Morvek;
using Morvek::fx::Effect;
using Morvek::fx::EffectSharedData;
using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// Drives hooks and directly triggered effects with a clock and a sector visibility bit that the
// tests set by hand. A start only marks a hook as wanted; the manager's update then checks view,
// delay and loop timers and asks the shared effect manager for an effect, which the factory here
// builds. Later tests pass over the hooks and trigger effects directly, to check the cap, the cull
// distance and the placement. The effect manager, camera record and sector mask are shared by the
// whole process, so the fixture resets them around each test.
constexpr uint32_t kSpark = 0x5A, kTorch = 0x70, kSmoke = 0x53;

// Continuous assets run until stopped; the rest are one-shots. Either
// stays alive while nothing advances it.
std::map<uint32_t, float>& CullDistances()
{
    // Lives as long as the process and is read by the factory, so SetUp empties it to keep one
    // test's distances out of the next.
    static std::map<uint32_t, float> distances;
    return distances;
}

Effect* HookTestEffect(uint32_t asset)
{
    auto* effect = new Effect;
    auto* bucket = new fx::Bucket;
    const bool endless = asset == kTorch;
    auto* emitter = new fx::PointEmitter;
    bucket->AddEmitter(emitter);
    bucket->AddEraser(new fx::Eraser(fx::Eraser::kAge));
    bucket->Init(8);
    // A total of -1 makes the emitter endless, which is what the hooks treat as a continuous
    // effect; a total of 1 makes a one-shot.
    emitter->emitted = 0, emitter->limit = 1, emitter->totalToEmit = endless ? -1 : 1;
    effect->AddBucket(bucket);
    effect->FinishSetup();
    // An asset without an entry gets distance 0, which means no limit, so most tests need not care
    // where the camera is.
    const auto it = CullDistances().find(asset);
    effect->cullDistance = it != CullDistances().end() ? it->second : 0.0f;
    return effect;
}

// Null counts as not alive. A pointer that is not null is read, so the effect object must still
// exist even when it has been killed.
bool Alive(const Effect* effect) { return effect && effect->Has(EffectSharedData::kActive); }

class VfxHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        gpVfxManager = &manager;
        // The manager reads the time through this pointer, so changing the member moves the clock
        // without another call.
        manager.gameTime = &now;
        effects = GetVisualEffectMgr();
        effects->DestroyAllEffects();
        effects->effectFactory = HookTestEffect;
        GetCurrentCameraRecord() = CameraRecord{};
        GetSectorSystem().visibleMask[0] = 1;
        CullDistances().clear();
        // The attachments run the manager's operations on what they hold, as
        // the engine's start-up binds them.
        gpAttachmentManager = new AttachmentManager;
        gpAttacheeManager = new AttacheeManager;
        AttachmentServices& attachments = GetAttachmentServices();
        // The callbacks look up gpVfxManager when they run, so it has to be set for as long as
        // they are bound.
        attachments.resetEffectHooksOnRen = [](RenID ren) { gpVfxManager->ResetHooksOnRen(ren); };
        attachments.softStopEffectsOnRen = [](RenID ren) { gpVfxManager->StopEffectsOnRen(ren); };
        attachments.killEffectsOnRen = [](RenID ren) { gpVfxManager->KillEffectsOnRen(ren); };
    }
    void TearDown() override
    {
        // Unbinding comes first: the callbacks use gpVfxManager without a null check, and it is
        // cleared a few lines below.
        ResetAttachmentServices();
        manager.DestroyAllComps();
        effects->DestroyAllEffects();
        effects->effectFactory = nullptr;
        GetSectorSystem().visibleMask[0] = 0;
        gpVfxManager = nullptr;
        RenDestroyAll(false);
        delete gpAttachmentManager;
        gpAttachmentManager = nullptr;
        delete gpAttacheeManager;
        gpAttacheeManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
    }
    // A Ren with a location in sector 0, which is in view unless told.
    RenID Placed(const char* name)
    {
        const RenID ren = RenCreate(name, 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(ren)->sectors.sectors = 1;
        return ren;
    }
    // Time and visibility are set before the update, which reads both. Tests that need the effects
    // themselves advanced call the effect manager's Update as well.
    void Frame(float time, bool inView = true)
    {
        now = time;
        GetSectorSystem().visibleMask[0] = inView ? 1 : 0;
        manager.UpdateAll();
    }
    // Looking up a hook this way adds an idle one if it is missing, so it can change the size of
    // the hook list. Null means that the hook holds no effect at the moment.
    Effect* Running(VfxComp* comp, uint32_t asset) { return comp->FindOrAddHook(asset).effect; }

    float now = 0.0f;
    VfxManager manager;
    fx::Manager* effects = nullptr;
};

TEST_F(VfxHookTest, AStartOutOfViewWaitsForViewAndTheDelayCountsFromThere)
{
    VfxComp* comp = manager.GetOrCreateComp(Placed("fx"));
    comp->SetHookDelay(2.0f, 0.0f, kSpark);
    comp->StartHook(kSpark);
    // The last of these frames is already past the 2 second delay as counted from the start call.
    // If time out of view counted, the effect would start at the first frame in view; instead it
    // is due at 5 + 2 = 7.
    for (float t : {0.0f, 1.0f, 5.0f})
        Frame(t, false);
    EXPECT_EQ(Running(comp, kSpark), nullptr);
    Frame(5.0f);   // first seen: the delay starts counting now
    EXPECT_EQ(Running(comp, kSpark), nullptr);
    Frame(6.9f);
    EXPECT_EQ(Running(comp, kSpark), nullptr);
    Frame(7.0f);
    ASSERT_NE(Running(comp, kSpark), nullptr);

    // The delay held back only that first start.
    comp->KillHook(kSpark);
    comp->StartHook(kSpark);
    Frame(7.1f);
    EXPECT_NE(Running(comp, kSpark), nullptr);
}

TEST_F(VfxHookTest, ALoopWantsTheHookAtOnceThenEachIntervalAndRestartsItInPlace)
{
    VfxComp* comp = manager.GetOrCreateComp(Placed("fx"));
    comp->SetHookLoop(1.0f, 0.25f, kSpark);   // never started by anyone
    Frame(0.0f);
    Effect* first = Running(comp, kSpark);
    ASSERT_NE(first, nullptr);
    // The next start is 1 second away, give or take up to 0.25, and varies, so the test reads the
    // real due time and steps to just before it and then onto it.
    const float due = comp->FindHook(kSpark)->loopTimer.due;
    EXPECT_GE(due, 0.75f);
    EXPECT_LT(due, 1.25f);
    Frame(due - 0.01f);
    EXPECT_FALSE(comp->FindHook(kSpark)->wanted);
    // Marks the effect with a time that a restart must set back to 0. Without it, an effect merely
    // left running would pass the check on the pointer as well.
    first->time = 3.0f;
    Frame(due);
    EXPECT_EQ(Running(comp, kSpark), first);   // the same effect, started again
    EXPECT_EQ(first->time, 0.0f);
    EXPECT_EQ(effects->running.size(), 1u);
}

TEST_F(VfxHookTest, LeavingViewEndsAOneShotForGoodAndBringsAContinuousOneBack)
{
    const struct {
        uint32_t asset;
        bool back;
    } cases[] = {{kSpark, false}, {kTorch, true}};
    // Leaving view ends both kinds and empties the hook. The difference shows on the next frame in
    // view, when the continuous effect is started again without a new StartHook call.
    for (const auto& c : cases) {
        VfxComp* comp = manager.GetOrCreateComp(Placed("fx"));
        comp->StartHook(c.asset);
        Frame(1.0f);
        Effect* effect = Running(comp, c.asset);
        ASSERT_NE(effect, nullptr);
        Frame(2.0f, false);
        EXPECT_FALSE(Alive(effect)) << c.asset;
        EXPECT_EQ(Running(comp, c.asset), nullptr);
        Frame(3.0f);
        EXPECT_EQ(Running(comp, c.asset) != nullptr, c.back) << c.asset;
    }
}

TEST_F(VfxHookTest, ScalesQueriesAndAStopThatLetsEffectsDieOut)
{
    VfxComp* comp = manager.GetOrCreateComp(Placed("fx"));
    // The query answers false but also leaves an idle hook behind, so asking is not free of side
    // effects.
    EXPECT_FALSE(comp->IsHookRunning(kSmoke));
    ASSERT_NE(comp->FindHook(kSmoke), nullptr);   // an idle hook was added
    EXPECT_FALSE(comp->FindHook(kSmoke)->wanted);

    comp->StartHook(kTorch);
    comp->StartHook(kSpark);
    Frame(1.0f);
    Effect* torch = Running(comp, kTorch);
    Effect* spark = Running(comp, kSpark);
    ASSERT_TRUE(torch && spark);
    // A scale set while the effect runs reaches its base matrix at once, with no frame between.
    // The y of 0 arrives there as the minimum, not as 0.
    comp->SetHookScale(Vec4(2, 0, 3, 1), kTorch);
    EXPECT_FLOAT_EQ(comp->GetHookScale(kTorch).y, VfxComp::kMinHookScale);
    EXPECT_FLOAT_EQ(torch->base.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(torch->base.m[1][1], VfxComp::kMinHookScale);
    EXPECT_FLOAT_EQ(torch->base.m[2][2], 3.0f);

    comp->StopAll();
    for (const Effect* effect : {torch, spark}) {
        EXPECT_TRUE(Alive(effect));   // dying out on their own
        EXPECT_TRUE(effect->Has(EffectSharedData::kStopped));
    }
    // Only one hook remains after the stop. The effects are no longer reachable through the
    // component, which is why their pointers were taken beforehand.
    EXPECT_EQ(comp->hooks.size(), 1u);
    EXPECT_FALSE(comp->FindActiveHook());
}

// The holder plays nothing itself; its attachments take the operation to
// the Ren it carries, and that one's own attachments take it a level further,
// to a Ren still recorded on a point it was detached from.
TEST_F(VfxHookTest, StopKillAndResetReachAttachedRensThroughTheirAttachments)
{
    const RenID holder = Placed("holder"), carried = Placed("carried"), dropped = Placed("dropped");
    ASSERT_TRUE(gpAttachmentManager->GetOrCreateComp(holder)->AttachRen(carried));
    AttachmentComp* carrier = gpAttachmentManager->GetOrCreateComp(carried);
    ASSERT_TRUE(carrier->AttachRen(dropped));
    // Detaching succeeds but leaves the Ren recorded on its point, and it is that record the
    // operations follow to the second level.
    ASSERT_TRUE(carrier->DetachRen(dropped));
    ASSERT_NE(carrier->FindAttachPointOfRen(dropped), nullptr);
    VfxComp* comps[2] = {manager.GetOrCreateComp(carried), manager.GetOrCreateComp(dropped)};
    for (VfxComp* comp : comps)
        comp->SetMainEffect(kTorch, Vec4(1, 1, 1, 1), true);
    using Operation = bool (VfxManager::*)(RenID);
    const struct {
        Operation operation;
        bool killed, wantedAfter;
    } cases[] = {
        {&VfxManager::StopEffectsOnRen, false, false},
        {&VfxManager::KillEffectsOnRen, true, false},
        {&VfxManager::ResetHooksOnRen, true, true},
    };
    for (const auto& c : cases) {
        Effect* torches[2];
        // Each case leaves the hooks in a different state, so both are started again. The asset is
        // also the main effect, so this start lands on the main hook, the one read below as hook
        // 0.
        for (int i = 0; i < 2; ++i)
            comps[i]->StartHook(kTorch);
        Frame(now + 1.0f);
        for (int i = 0; i < 2; ++i) {
            torches[i] = Running(comps[i], kTorch);
            ASSERT_NE(torches[i], nullptr);
        }
        // The result speaks only for the Ren that was named: it is false here even though the
        // operation reaches both Rens below it.
        EXPECT_FALSE((manager.*c.operation)(holder));   // the holder has no component
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Alive(torches[i]), !c.killed) << i;
            EXPECT_EQ(comps[i]->FindHook(0)->wanted, c.wantedAfter) << i;
            // After the soft stop the torches are still alive, so they are killed by hand to keep
            // them from carrying over into the next case.
            torches[i]->Kill();
        }
    }
}

TEST_F(VfxHookTest, AResetBringsBackOnlyAMainEffectSwitchedOn)
{
    VfxComp* on = manager.GetOrCreateComp(Placed("on"));
    VfxComp* off = manager.GetOrCreateComp(Placed("off"));
    on->SetMainEffect(kTorch, Vec4(1, 1, 1, 1), true);
    off->SetMainEffect(kTorch, Vec4(1, 1, 1, 1), false);
    // Runs the main effect through a plain start while its switch stays off. Both are running
    // before the reset, so what differs afterwards comes from the switch alone.
    off->StartHook(kTorch);
    Frame(1.0f);
    ASSERT_TRUE(Running(on, 0) && Running(off, 0));
    EXPECT_TRUE(manager.ResetHooksOnRen(on->renID));
    EXPECT_TRUE(manager.ResetHooksOnRen(off->renID));
    Frame(2.0f);
    EXPECT_NE(Running(on, 0), nullptr);
    EXPECT_EQ(Running(off, 0), nullptr);
}

TEST_F(VfxHookTest, TrackedEffectsHoldFourFollowTheirRenAndTimeOut)
{
    const RenID follow = Placed("target");
    RenGetMatrix(follow)->matrix.m[3][0] = 4.0f;
    Effect* held[5];
    // A new key gets false while a slot is free and true once the four slots are taken. The fifth
    // effect is offered anyway and must not displace one of the first four.
    for (int i = 0; i < 5; ++i) {
        const RenID key = Placed("key");
        EXPECT_EQ(manager.RefreshTrackedEffect(key), i == 4) << i;   // true: all four busy
        held[i] = effects->Trigger(kSpark, Mat44::Identity(), nullptr, -1.0f);
        manager.AddTrackedEffect(key, follow, held[i]);
    }
    EXPECT_EQ(manager.tracked[3].effect, held[3]);
    for (const auto& slot : manager.tracked)
        EXPECT_NE(slot.effect, held[4]);
    // True here has the other meaning, that the key is already tracked. The call also starts the
    // count of frames without a refresh from zero.
    EXPECT_TRUE(manager.RefreshTrackedEffect(manager.tracked[0].key));
    Frame(1.0f);
    EXPECT_FLOAT_EQ(held[0]->world.m[3][0], 4.0f);
    // These seven frames and the one above make eight without a refresh, which ends the effect.
    // The clock stands still over the seven, so it is frames that count and not seconds.
    for (int frame = 0; frame < 7; ++frame)
        Frame(2.0f);
    EXPECT_FALSE(Alive(held[0]));   // eight frames without a refresh
}

TEST_F(VfxHookTest, APlacedOneShotOfAContinuousEffectLeavesNothingRunning)
{
    // A continuous effect placed this way has no owner to stop it later, so it is no longer active
    // when the call returns, although it still has its entry in the running list.
    EXPECT_TRUE(manager.TriggerAtPosition(kTorch, Vec4(1, 2, 3, 1)));
    ASSERT_EQ(effects->running.size(), 1u);
    EXPECT_FALSE(Alive(effects->running[0]));
    EXPECT_TRUE(manager.TriggerAtPosition(kSpark, Vec4(1, 2, 3, 1)));
    EXPECT_TRUE(Alive(effects->running[1]));
    EXPECT_FLOAT_EQ(effects->running[1]->world.m[3][2], 3.0f);
}

// A character's disintegration fires the effect once at each body bone its
// skeleton has, placed at the bone's pose in the world; a bone outside the
// body set, an effect of 0, a Ren that is gone or one without a pose fire none.
TEST_F(VfxHookTest, ADisintegrationFiresTheEffectAtEachBodyBoneOfThePose)
{
    AnimationManager animation;
    gpAnimationManager = &animation;
    // Bone 0 is the root and the other two are its children. The spine and hand names belong to
    // the body set; the tail is in the skeleton but outside the set.
    int parents[3] = {-1, 0, 0};
    uint32_t crcs[3] = {NameCrc("spine[1]"), NameCrc("tail[0]"), NameCrc("rHand[0]")};
    VintraMath::TQPair bind[3];
    Animation::Skeleton skeleton(parents, crcs, bind, 3, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    const RenID victim = Placed("victim");
    // The Ren adds x = 10 and the bones differ only in y, so a fired effect shows both parts: the
    // hand at height 2 must land at (10, 2).
    RenGetMatrix(victim)->matrix.m[3][0] = 10.0f;
    animation.CreateAnimationComp(victim, 0);
    AnimationComp* comp = animation.GetAnimationComp(victim);
    ASSERT_NE(comp, nullptr);
    auto* chores = new ChoreManager(victim, nullptr);
    comp->choreManager = chores;

    manager.TriggerDisintegrate(victim, kSpark);   // no pose yet
    EXPECT_EQ(effects->running.size(), 0u);

    Animation::Controller& pose = chores->GetController();
    ASSERT_TRUE(pose.Init(&skeleton, nullptr));
    const float heights[3] = {1.0f, 0.5f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        Mat44 m = Mat44::Identity();
        m.m[3][1] = heights[i];
        pose.SetBoneFromMatrix(i, m);
    }
    const RenID gone = Placed("gone");
    RenDestroy(gone);
    manager.TriggerDisintegrate(victim, 0);
    manager.TriggerDisintegrate(gone, kSpark);
    EXPECT_EQ(effects->running.size(), 0u);

    manager.TriggerDisintegrate(victim, kSpark);
    ASSERT_EQ(effects->running.size(), 2u) << "the spine and the hand, not the tail";
    std::vector<float> at;
    for (const Effect* effect : effects->running) {
        EXPECT_FLOAT_EQ(effect->world.m[3][0], 10.0f);
        at.push_back(effect->world.m[3][1]);
    }
    // Sorted because the order in which the bones fire is not part of what is checked.
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f}));

    // The chore manager was put in by hand and is deleted here, so the component must let go of it
    // before DestroyAll runs.
    comp->choreManager = nullptr;
    delete chores;
    animation.DestroyAll();
    gpAnimationManager = nullptr;
}

// ---------------------------------------------------------------------------
// Triggering

TEST_F(VfxHookTest, TriggerRefusesOnlyFromTheSixHundredthRunningEffect)
{
    // Fills the list to one below the limit, 599 effects. The next trigger is the 600th and still
    // starts; the one after it finds the list full and gets null.
    for (size_t i = 0; i + 1 < fx::Manager::kMaxRunning; ++i)
        effects->Trigger(kSpark, Mat44::Identity(), nullptr, -1.0f);
    ASSERT_EQ(effects->running.size(), 599u);
    EXPECT_NE(effects->Trigger(kSpark, Mat44::Identity(), nullptr, -1.0f), nullptr);
    EXPECT_EQ(effects->Trigger(kSpark, Mat44::Identity(), nullptr, -1.0f), nullptr);
}

TEST_F(VfxHookTest, TheCullDistanceIsTheArgumentOrTheDefinitionsAndTheLimitItselfStarts)
{
    // A negative argument falls back to the definition's distance, while zero or more replaces it:
    // with definition 10 and argument 20, an effect at 15 starts. Zero as the argument is a real
    // limit if the definition has a distance, but means no limit if the definition has none.
    const struct {
        float definition, argument, x;
        bool starts;
    } cases[] = {
        {10, -1, 10, true},      // exactly at the distance
        {10, -1, 10.5f, false},
        {10, -7, 10.5f, false},  // any negative takes the definition's
        {10, 20, 15, true},
        {10, 0, 0, true},        // 0: only the camera's own point
        {10, 0, 0.01f, false},
        {0, 0, 1000, true},      // no distance anywhere
        {0, -1, 1000, true},
        {0, 5, 6, false},
    };
    // With the camera at the origin, x is the distance itself.
    GetCurrentCameraRecord().eye = VintraMath::V4{0, 0, 0, 1};
    for (const auto& c : cases) {
        CullDistances()[kSpark] = c.definition;
        Mat44 at = Mat44::Identity();
        at.m[3][0] = c.x;
        EXPECT_EQ(effects->Trigger(kSpark, at, nullptr, c.argument) != nullptr, c.starts)
            << c.definition << " " << c.argument << " " << c.x;
    }
}

TEST_F(VfxHookTest, AParentedEffectFollowsItsParentAndPlacementSettersRecompute)
{
    Mat44 parent = Mat44::Identity();
    parent.m[3][0] = 5.0f;
    Mat44 offset = Mat44::Identity();
    offset.m[3][1] = 1.0f;
    Effect* effect = effects->Trigger(kTorch, offset, &parent, -1.0f);
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->world.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(effect->world.m[3][1], 1.0f);
    // The effect keeps a pointer to the parent matrix and not a copy, so this change reaches it at
    // the next update. The matrix must therefore outlive the link.
    parent.m[3][0] = 8.0f;
    effects->Update(0.1f);
    EXPECT_FLOAT_EQ(effect->world.m[3][0], 8.0f);
    EXPECT_FLOAT_EQ(effect->inverseWorld.m[3][0], -8.0f);

    // The w goes into the base matrix and weights the parent's translation: x becomes 0 + 0.5 * 8
    // = 4, while y is 2 because the parent has none. The world matrix is right at once, without an
    // update.
    effect->SetOffsetPos(Vec4(0, 2, 0, 0.5f));   // w kept: the parent's translation counts half
    EXPECT_FLOAT_EQ(effect->base.m[3][3], 0.5f);
    EXPECT_FLOAT_EQ(effect->world.m[3][0], 4.0f);
    EXPECT_FLOAT_EQ(effect->world.m[3][1], 2.0f);
    effect->SetOffsetAndClearParent(Mat44::Identity());
    EXPECT_EQ(effect->parent, nullptr);
    EXPECT_FLOAT_EQ(effect->world.m[3][0], 0.0f);
}

TEST_F(VfxHookTest, DestroyingAComponentLetsGoOfEveryEffectParentedToItsLocation)
{
    const RenID ren = Placed("fx");
    VfxComp* comp = manager.GetOrCreateComp(ren);
    comp->StartHook(kTorch);
    Frame(1.0f);
    Effect* hooked = Running(comp, kTorch);
    // These two are triggered directly and belong to no hook, so the component can find them only
    // by their parent pointer into the Ren's matrix.
    Effect* child = effects->Trigger(kTorch, Mat44::Identity(), &RenGetMatrix(ren)->matrix, -1.0f);
    Effect* oneShot = effects->Trigger(kSpark, Mat44::Identity(), &RenGetMatrix(ren)->matrix, -1.0f);
    ASSERT_TRUE(hooked && child && oneShot);
    // The component goes before the Ren, while the matrix that the effects point at still exists
    // and can be matched.
    manager.DestroyComp(ren);
    RenDestroy(ren);
    for (const Effect* effect : {hooked, child, oneShot})
        EXPECT_EQ(effect->parent, nullptr);
    EXPECT_TRUE(child->Has(EffectSharedData::kStopped) && Alive(child));   // continuous: stopped
    EXPECT_FALSE(Alive(oneShot));                                           // one-shot: killed
    // Updates after the Ren is gone, when an effect that still had its parent would read the
    // matrix of a destroyed Ren.
    for (int frame = 0; frame < 5; ++frame)
        effects->Update(0.1f);
}

} // namespace
