// The effect object's start, stop, kill, pre-roll and alive test, and the
// manager's update, retiring, load window, trigger and submission over
// hand-built effects (buckets with a capacity, a live count and an emitter
// that emits nothing by itself).
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/StringCache.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Morvek::fx::Effect;
using Morvek::fx::EffectSharedData;
using Morvek::fx::Manager;
using Morvek::fx::RenderPass;
using VintraMath::Mat44;
using VintraMath::Vec4;

// A bucket with live particles and one point emitter that emits nothing by
// itself (rate 0) and has emitted "emitted" of its limit (total -1: endless),
// with an age eraser or without one.
Morvek::fx::Bucket* MakeBucket(int live, int emitted, int limit, bool ageEraser = true, int total = 0)
{
    // The emitter and the eraser go in before Init(64), and the live count is written after it, so
    // a test gets exactly the count it asked for.
    auto* bucket = new Morvek::fx::Bucket;
    auto* emitter = new Morvek::fx::PointEmitter;
    bucket->AddEmitter(emitter);
    if (ageEraser)
        bucket->AddEraser(new Morvek::fx::Eraser(Morvek::fx::Eraser::kAge));
    bucket->Init(64);
    bucket->liveCount = live;
    // Only the value -1 of total counts; every other value, the default 0 included, makes
    // totalToEmit equal to limit. MakeBucket(3, 0, 10) gives 10, MakeBucket(3, 0, 10, true, -1)
    // gives -1, an endless emitter.
    emitter->emitted = emitted, emitter->limit = limit, emitter->totalToEmit = total == -1 ? -1 : limit;
    return bucket;
}

// Gives each bucket a render pass of its own and finishes the setup once all of them are in. A
// test that adds sequencer keys afterwards calls FinishSetup again, since this first call ran
// without them.
Effect* MakeEffect(std::vector<Morvek::fx::Bucket*> buckets)
{
    auto* effect = new Effect;
    for (Morvek::fx::Bucket* bucket : buckets) {
        auto* pass = new RenderPass;
        pass->bucket = bucket;
        pass->alignment = 2;
        effect->AddBucket(bucket);
        effect->AddRenderPass(pass);
    }
    effect->FinishSetup();
    return effect;
}

// Records what the components are told to forget.
struct RecordingVfxManager : Morvek::VfxManager {
    void ForgetEffect(Morvek::fx::Effect* effect) override { forgotten.push_back(effect); }
    std::vector<Morvek::fx::Effect*> forgotten;
};

// What the test factory builds next for any asset: null means no definition.
std::vector<Effect*>& NextEffects()
{
    // A static inside the function, because TestFactory is a free function and cannot reach the
    // fixture. It outlives each test, so TearDown has to empty it.
    static std::vector<Effect*> next;
    return next;
}

// Ignores the asset and takes effects in the order they were queued, handing on a null entry as it
// is. With an empty queue it builds a default effect with one empty bucket, which lets tests
// trigger without preparing anything.
Effect* TestFactory(uint32_t)
{
    if (NextEffects().empty())
        return MakeEffect({MakeBucket(0, 0, 10)});
    Effect* effect = NextEffects().front();
    NextEffects().erase(NextEffects().begin());
    return effect;
}

// Collects the texts that the delegate installed by SetUp receives. It is static because that
// delegate captures nothing, and SetUp clears it so that texts of an earlier test do not count.
std::vector<std::string>& Commands()
{
    static std::vector<std::string> texts;
    return texts;
}

// The manager is a shared object that outlives each test, so the fixture clears it on both sides
// of a test and takes back every pointer it lent to it.
class EffectLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = GetVisualEffectMgr();
        manager->DestroyAllEffects();
        manager->effectFactory = TestFactory;
        Morvek::gpVfxManager = &components;
        Morvek::GetCurrentCameraRecord() = Morvek::CameraRecord{};   // identity: the clip box is the view
        Commands().clear();
        manager->SetCommandDelegate([](Effect*, const char* text) { Commands().emplace_back(text); });
    }
    void TearDown() override
    {
        // Runs while gpVfxManager still points at the recorder, so a ForgetEffect call made during
        // the destruction has a receiver.
        manager->DestroyAllEffects();
        // What is still queued was never taken by the factory, so nobody else deletes it.
        // TestFactory erases an entry before handing it on, which rules out a double delete, and
        // deleting a null entry does nothing.
        for (Effect* effect : NextEffects())
            delete effect;
        NextEffects().clear();
        manager->effectFactory = nullptr;
        manager->SetCommandDelegate(nullptr);
        // The recorder is a member of the fixture and dies with it, so the global pointer must not
        // outlast this point.
        Morvek::gpVfxManager = nullptr;
    }
    // Queues the effect and triggers at once, so the factory picks up this very effect as long as
    // the queue was empty before. If the trigger were refused, the effect would stay queued and
    // TearDown would delete it.
    Effect* Start(Effect* effect, const Mat44* parent = nullptr)
    {
        NextEffects().push_back(effect);
        return static_cast<Effect*>(manager->Trigger(7, Mat44::Identity(), parent, -1.0f));
    }
    // Comparing the count with 1 also catches an effect that was entered twice, which a plain
    // search would miss. The pointer is only compared, never followed, so asking about a destroyed
    // effect is allowed.
    bool Running(const Effect* e) const { return std::count(manager->running.begin(), manager->running.end(), e) == 1; }
    bool Retired(const Effect* e) const { return std::count(manager->retired.begin(), manager->retired.end(), e) == 1; }
    bool Submitted(const Effect* e) const
    {
        return std::count(manager->submitted.begin(), manager->submitted.end(), e) == 1;
    }
    Manager* manager = nullptr;
    RecordingVfxManager components;
};

TEST_F(EffectLifecycleTest, AFinishedEffectIsRetiredAtOnceAndDestroyedThreeUpdatesLaterUnseen)
{
    // This effect is left alone as a control: at the end it must still be running and submitted,
    // so retiring its neighbour has not disturbed the lists.
    Effect* lasting = Start(MakeEffect({MakeBucket(5, 0, 10)}));
    Effect* ending = Start(MakeEffect({MakeBucket(5, 0, 10)}));
    ASSERT_TRUE(Running(ending));
    manager->Update(0.1f);
    manager->Submit();
    ASSERT_TRUE(Submitted(ending));

    // Frame F: its particles are gone and it emits no more.
    ending->BucketAt(0)->liveCount = 0;
    ending->BucketAt(0)->StopEmitters();
    // Frame 0 retires the effect, frames 1 and 2 keep it in the retired list, and the update of
    // frame 3 destroys it. Submitting in every frame shows that it drops out of the submitted list
    // in the same frame in which it is retired.
    for (int frame = 0; frame <= 3; ++frame) {
        manager->Update(0.1f);
        manager->Submit();
        EXPECT_FALSE(Submitted(ending)) << "F + " << frame;
        EXPECT_FALSE(Running(ending)) << "F + " << frame;
        if (frame < 3) {
            EXPECT_TRUE(Retired(ending)) << "F + " << frame;
            EXPECT_TRUE(components.forgotten.empty()) << "F + " << frame;
        }
    }
    EXPECT_TRUE(manager->retired.empty());
    // The effect is destroyed by now, so only its address is compared. The exact list also shows
    // that it was forgotten once and that the lasting effect was not reported.
    EXPECT_EQ(components.forgotten, std::vector<Effect*>{ending});
    EXPECT_TRUE(Running(lasting));
    EXPECT_TRUE(Submitted(lasting));
}

TEST_F(EffectLifecycleTest, ATinyStepAdvancesNothingButStillRetiresAndMovesTheLoadWindow)
{
    for (const float dt : {0.0f, 0.00001f}) {
        manager->DestroyAllEffects();
        // Opens the load window at 1. The first update moves it to 3 and the second closes it to
        // 0, even when the step is too small to advance an effect.
        manager->Init();
        Effect* running = Start(MakeEffect({MakeBucket(3, 0, 10)}));
        Effect* done = Start(MakeEffect({MakeBucket(3, 0, 10)}));
        done->Kill();
        const float time = running->time;
        EXPECT_EQ(Manager::LoadWindow(), 1);
        manager->Update(dt);
        EXPECT_EQ(running->time, time) << dt;
        EXPECT_TRUE(Retired(done)) << dt;
        EXPECT_EQ(Manager::LoadWindow(), 3) << dt;
        manager->Update(dt);
        EXPECT_EQ(Manager::LoadWindow(), 0) << dt;
    }
}

TEST_F(EffectLifecycleTest, AnEffectStartedDuringTheWalkIsFirstAdvancedNextFrame)
{
    Effect* starter = MakeEffect({MakeBucket(3, 0, 10)});
    starter->sequencer.miscTrack.push_back("start another", 0.05f);
    // The key was added after MakeEffect had finished the setup, so the setup is run again with
    // the key in place.
    starter->FinishSetup();
    Start(starter);
    Effect* late = nullptr;
    // Replaces the recording delegate. The step of 0.1 passes the key at 0.05, so this runs in the
    // middle of the walk; the queue is empty then, and the factory supplies its default effect.
    manager->SetCommandDelegate([](Effect*, const char*) {
        GetVisualEffectMgr()->Trigger(8, Mat44::Identity(), nullptr, -1.0f);
    });
    manager->Update(0.1f);
    ASSERT_EQ(manager->running.size(), 2u);
    late = manager->running[1];
    EXPECT_EQ(late->time, 0.0f);
    manager->Update(0.1f);
    EXPECT_FLOAT_EQ(late->time, 0.1f);
}

TEST_F(EffectLifecycleTest, AnEndlessEffectOutOfViewIsKilledWhenStoppedElseOnlyGetsItsBounds)
{
    Effect* endless = Start(MakeEffect({MakeBucket(3, 0, 10, true, -1)}));
    ASSERT_TRUE(endless->Has(Effect::kEndless));
    endless->boundsCentre = Vec4(100.0f, 0.0f, 0.5f, 1.0f);   // past the right plane
    endless->boundsExtents = Vec4(1.0f, 1.0f, 0.1f, 1.0f);
    // Update recomputes the bounds from the position, so the position has to lie outside the view
    // as well; otherwise the new box would bring the effect back into view.
    endless->SetOffsetPos(Vec4(100.0f, 0.0f, 0.5f, 1.0f));   // its particles (none) stand there too
    manager->Update(0.1f);
    EXPECT_EQ(endless->time, 0.0f);
    // The bounds step ran: no particle, so the box shrinks to the bucket extent at the position.
    EXPECT_EQ(endless->boundsExtents.x, 0.5f);
    EXPECT_EQ(endless->boundsCentre.x, 100.0f);
    EXPECT_TRUE(Running(endless));

    endless->Stop();
    // Stop by itself leaves the effect active, so it is the next Update that ends and retires it.
    ASSERT_TRUE(endless->Has(Effect::kActive));
    manager->Update(0.1f);
    EXPECT_TRUE(Retired(endless));
}

// The effect's own transform is identity, so its world translation is the parent's 5 while
// attached and falls back to 0 once detached. A retired effect then no longer refers to the parent
// matrix, which is a local of this test.
TEST_F(EffectLifecycleTest, ARetiredEffectWithAParentIsDetachedFirst)
{
    Mat44 parent;
    parent.m[3][0] = 5.0f;
    Effect* child = Start(MakeEffect({MakeBucket(3, 0, 10)}), &parent);
    EXPECT_EQ(child->world.m[3][0], 5.0f);
    child->Kill();
    manager->Update(0.1f);
    ASSERT_TRUE(Retired(child));
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->world.m[3][0], 0.0f);
}

TEST_F(EffectLifecycleTest, PrerollRunsItsRoundsOnlyWhileTheLoadWindowIsOpenWhenAskedTo)
{
    struct Case {
        float preroll, step;
        bool onLoadOnly;
        int window;   // 0: after DestroyAllEffects, 1: after Init, 3: after one Update, 4: after two
        float time;   // the effect's clock after its start
    };
    // Rounds are run until the clock reaches the preroll: 0.1, 0.2, 0.3 for 0.25. A step of 0.05
    // left as it is would stop at exactly 0.25, so 0.3 shows that it was raised.
    const Case cases[] = {
        {0.25f, 0.1f, false, 0, 0.3f},  // three rounds
        {0.25f, 0.05f, false, 0, 0.3f}, // the step is raised to 0.1
        {0.0f, 0.1f, false, 0, 0.0f},
        {0.25f, 0.1f, true, 1, 0.3f},
        {0.25f, 0.1f, true, 3, 0.3f},
        {0.25f, 0.1f, true, 4, 0.0f},
        {0.25f, 0.1f, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        manager->DestroyAllEffects();
        if (c.window != 0)
            manager->Init();
        // The window values 3 and 4 stand for one and two updates after Init. The label 4 is only
        // this table's name for a window that has closed again; the manager itself reports 0 then.
        for (int i = 0; i < (c.window == 3 ? 1 : c.window == 4 ? 2 : 0); ++i)
            manager->Update(0.0f);
        Effect* effect = MakeEffect({MakeBucket(3, 0, 100)});
        // The preroll and its flag must be set before Start, because the rounds are run as part of
        // the trigger.
        effect->SetPreroll(c.preroll, c.step);
        if (c.onLoadOnly)
            effect->flags |= Effect::kPrerollOnLoadOnly;
        Start(effect);
        // A tolerance is needed since adding 0.1 three times in floats need not give exactly 0.3.
        EXPECT_NEAR(effect->time, c.time, 1e-5f) << c.preroll << " " << c.step << " window " << c.window;
    }
}

TEST_F(EffectLifecycleTest, StopAndKillFollowWhatTheBucketsHold)
{
    // Stop twice: the second does nothing.
    Effect* soft = Start(MakeEffect({MakeBucket(0, 0, 10)}));
    soft->BucketAt(0)->liveCount = 4;   // a start empties the buckets
    soft->Stop();
    EXPECT_TRUE(soft->Has(Effect::kStopped));
    EXPECT_TRUE(soft->Has(Effect::kActive));
    EXPECT_EQ(soft->BucketAt(0)->EmitterAt(0)->emitted, 10);
    // A probe: a second Stop that did its work again would push the count back to 10, so finding 3
    // afterwards proves that it returned early.
    soft->BucketAt(0)->EmitterAt(0)->emitted = 3;
    soft->Stop();
    EXPECT_EQ(soft->BucketAt(0)->EmitterAt(0)->emitted, 3);
    // Still active while particles live, finished when they are gone.
    soft->BucketAt(0)->EmitterAt(0)->emitted = 10;
    soft->Advance(0.1f);
    soft->UpdateAlive();
    EXPECT_TRUE(soft->Has(Effect::kActive));
    soft->BucketAt(0)->liveCount = 0;
    soft->UpdateAlive();
    EXPECT_FALSE(soft->Has(Effect::kActive));

    // A bucket without an age eraser: Stop kills.
    Effect* hard = Start(MakeEffect({MakeBucket(4, 2, 10), MakeBucket(4, 2, 10, false)}));
    ASSERT_TRUE(hard->Has(Effect::kStopKills));
    hard->Stop();
    EXPECT_FALSE(hard->Has(Effect::kActive));
    EXPECT_EQ(hard->BucketAt(0)->liveCount, 0);
    EXPECT_EQ(hard->BucketAt(1)->liveCount, 0);
}

// With no particles and no emission left, only the key at 0.35 holds the effect. Three updates
// bring the clock to about 0.3 and it stays active; the fourth passes the key, plays it and
// retires the effect in the same update.
TEST_F(EffectLifecycleTest, ASequencerKeyLeftKeepsAnEmptyEffectActiveUntilItPlays)
{
    Effect* effect = MakeEffect({MakeBucket(0, 10, 10)});
    effect->sequencer.miscTrack.push_back("late key", 0.35f);
    effect->FinishSetup();
    Start(effect);
    effect->BucketAt(0)->StopEmitters();   // emitters done, buckets empty
    for (int frame = 0; frame < 3; ++frame) {
        manager->Update(0.1f);
        EXPECT_TRUE(effect->Has(Effect::kActive)) << frame;
    }
    manager->Update(0.1f);
    EXPECT_EQ(Commands(), std::vector<std::string>{"late key"});
    EXPECT_TRUE(Retired(effect));
}

TEST_F(EffectLifecycleTest, RestartingResetsTheClockColourAndRandomValueAndEmptiesTheBuckets)
{
    Effect* effect = Start(MakeEffect({MakeBucket(0, 0, 10)}));
    // This line and the next three dirty the clock, the live count, the colour and the stopped
    // flag, so that each check below can only pass if the restart resets them.
    effect->Advance(0.5f);
    effect->BucketAt(0)->liveCount = 9;
    effect->colorMultiplier = Vec4(0.5f, 0.0f, 0.0f, 0.5f);
    effect->Stop();
    bool randomChanged = false;
    // A new random value may happen to equal the old one, so up to eight restarts are tried before
    // the value counts as unchanged.
    for (int i = 0; i < 8 && !randomChanged; ++i) {
        const float before = effect->randomValue;
        effect->Trigger();
        randomChanged = effect->randomValue != before;
    }
    EXPECT_TRUE(randomChanged);
    EXPECT_EQ(effect->time, 0.0f);
    EXPECT_EQ(effect->colorMultiplier.x, 1.0f);
    EXPECT_EQ(effect->colorMultiplier.w, 1.0f);
    EXPECT_EQ(effect->BucketAt(0)->liveCount, 0);
    EXPECT_FALSE(effect->Has(Effect::kStopped));
    EXPECT_TRUE(effect->Has(Effect::kActive));
    EXPECT_GE(effect->randomValue, -1.0f);
    EXPECT_LT(effect->randomValue, 1.0f);
}

// Unlike the manager's tiny step, which leaves the clock alone, a direct Advance by 0.000005 moves
// it but does not play the key at time 0. The key is not lost: the next step of 0.1 plays it.
TEST_F(EffectLifecycleTest, AVeryShortStepAdvancesTheClockOnly)
{
    Effect* effect = MakeEffect({MakeBucket(2, 0, 10)});
    effect->sequencer.miscTrack.push_back("at once", 0.0f);
    effect->FinishSetup();
    Start(effect);
    effect->Advance(0.000005f);
    EXPECT_FLOAT_EQ(effect->time, 0.000005f);
    EXPECT_TRUE(Commands().empty());
    effect->Advance(0.1f);
    EXPECT_EQ(Commands(), std::vector<std::string>{"at once"});
}

TEST_F(EffectLifecycleTest, TriggerRefusesNoAssetTheSixHundredAndFirstAndAnEffectWithoutDefinition)
{
    EXPECT_EQ(manager->Trigger(0u, Mat44::Identity(), nullptr, -1.0f), nullptr);
    // The queue is empty, so the factory builds a default effect for each trigger until the list
    // holds kMaxRunning. The next trigger must return null and leave the list at that size.
    for (size_t i = 0; i < Manager::kMaxRunning; ++i)
        ASSERT_NE(manager->Trigger(9u, Mat44::Identity(), nullptr, -1.0f), nullptr) << i;
    EXPECT_EQ(manager->Trigger(9u, Mat44::Identity(), nullptr, -1.0f), nullptr);
    EXPECT_EQ(manager->running.size(), Manager::kMaxRunning);
    // Makes room again, so that the refusals below come from the missing definition and not from
    // the full list.
    manager->DestroyAllEffects();

    manager->effectFactory = [](uint32_t) -> Effect* { return nullptr; };
    EXPECT_EQ(manager->Trigger("spark", Mat44::Identity()), nullptr);
    EXPECT_EQ(manager->Trigger("spark", Mat44::Identity()), nullptr);
    // Each failed trigger by name adds to the count under that name, so two attempts give 2.
    EXPECT_EQ(manager->failedTriggers[Morvek::fx::StringToVfxName("spark")], 2ul);
    EXPECT_TRUE(manager->running.empty());
}

TEST_F(EffectLifecycleTest, StopWithKillKillsWithoutStopsAndStopAllReachesEveryEffect)
{
    Effect* a = Start(MakeEffect({MakeBucket(3, 0, 10)}));
    Effect* b = Start(MakeEffect({MakeBucket(3, 0, 10)}));
    manager->Stop(a, true);
    EXPECT_FALSE(a->Has(Effect::kActive));
    manager->Stop(b, false);
    EXPECT_TRUE(b->Has(Effect::kStopped));
    EXPECT_TRUE(b->Has(Effect::kActive));
    Effect* c = Start(MakeEffect({MakeBucket(3, 0, 10)}));
    Effect* d = Start(MakeEffect({MakeBucket(3, 0, 10)}));
    // Effect b has already been stopped softly and is still active, so this also shows that a stop
    // with kill works on an effect that carries kStopped.
    manager->StopAll("", true);
    for (Effect* e : {a, b, c, d})
        EXPECT_FALSE(e->Has(Effect::kActive));
}

TEST_F(EffectLifecycleTest, TheViewTestKeepsActiveEffectsWhoseBoxReachesIntoTheFrustum)
{
    // Identity frustum: the clip box -1..1 in x and y, 0..1 in z.
    struct Case {
        Vec4 centre, extents;
        bool active;
        float lod;
        bool visible;
    };
    // The box is judged by its near edge: 1.05 - 0.1 = 0.95 lies inside the right plane at 1,
    // while 1.5 - 0.1 = 1.4 does not; in z, -0.5 + 0.1 = -0.4 stays below 0. The last two boxes
    // are in view and fail only through the cleared flag and the zero lodValue.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, true, 1.0f, true},
        {{1.05f, 0.0f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, true, 1.0f, true},    // straddles the right plane
        {{1.5f, 0.0f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, true, 1.0f, false},    // wholly beyond it
        {{0.0f, 0.0f, -0.5f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, true, 1.0f, false},   // behind the near plane
        {{0.0f, 0.0f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, false, 1.0f, false},
        {{0.0f, 0.0f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, true, 0.0f, false},
    };
    std::vector<Effect*> effects;
    for (const Case& c : cases) {
        Effect* e = Start(MakeEffect({MakeBucket(3, 0, 10)}));
        e->boundsCentre = c.centre, e->boundsExtents = c.extents, e->lodValue = c.lod;
        if (!c.active)
            e->flags &= ~Effect::kActive;
        effects.push_back(e);
    }
    // Submit is called without an Update before it, because Update would recompute the bounds that
    // were just set by hand.
    manager->Submit();
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_EQ(Submitted(effects[i]), cases[i].visible) << i;

    manager->DestroyAllEffects();
    // The null entry is a marker: if Submit cleared or rebuilt the list with nothing running, the
    // size would no longer be 1. It is removed afterwards because the manager is shared with later
    // tests.
    manager->submitted.assign(1, nullptr);
    manager->Submit();   // nothing running: nothing touched
    EXPECT_EQ(manager->submitted.size(), 1u);
    manager->submitted.clear();
}

TEST_F(EffectLifecycleTest, OneHundredRoundsOfTriggerRetireAndDestroyLeaveNothing)
{
    for (int round = 0; round < 100; ++round) {
        manager->Init();
        Effect* a = Start(MakeEffect({MakeBucket(3, 0, 10), MakeBucket(1, 0, 10)}));
        Start(MakeEffect({MakeBucket(3, 0, 10)}));
        a->Kill();
        // The number of updates runs from 0 to 5, so DestroyAllEffects meets the killed effect in
        // each stage: still running after 0, retired after 1 to 3, and already destroyed after 4
        // or 5.
        for (int frame = 0; frame < round % 6; ++frame)
            manager->Update(0.1f);
        manager->DestroyAllEffects();
        ASSERT_TRUE(manager->running.empty());
        ASSERT_TRUE(manager->retired.empty());
    }
}

TEST(EffectStringCache, EqualTextsShareOneCopyUntilReleased)
{
    Morvek::fx::StringCache::Release();
    // Two strings with equal text but separate buffers, so getting the same pointer for both can
    // only come from comparing the text.
    const std::string first = "play_cue boom", second = "play_cue boom";
    char* shared = Morvek::fx::StringCache::Filter(first.c_str());
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, first.c_str());
    EXPECT_EQ(Morvek::fx::StringCache::Filter(second.c_str()), shared);
    EXPECT_NE(Morvek::fx::StringCache::Filter("PLAY_CUE boom"), shared);
    EXPECT_EQ(Morvek::fx::StringCache::Count(), 2);
    Morvek::fx::StringCache::Release();
    // The old shared pointer is invalid after Release and is not read again. Find must not add the
    // text it misses, which the count of 1 after the next Filter confirms.
    EXPECT_EQ(Morvek::fx::StringCache::Find("play_cue boom"), nullptr);
    char* fresh = Morvek::fx::StringCache::Filter("play_cue boom");
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh, "play_cue boom");
    EXPECT_EQ(Morvek::fx::StringCache::Count(), 1);
    Morvek::fx::StringCache::Release();
}

TEST(EffectObjectStorage, EveryEffectTypeComesSixteenAligned)
{
    // Several rounds, since a single allocation could land on a 16-byte boundary by chance. The
    // three objects are never linked to each other, so each one is deleted on its own.
    for (int i = 0; i < 8; ++i) {
        auto* effect = new Effect;
        auto* bucket = new Morvek::fx::Bucket;
        auto* pass = new RenderPass;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(effect) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bucket) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pass) % 16, 0u);
        delete pass;
        delete bucket;
        delete effect;
    }
}

} // namespace
