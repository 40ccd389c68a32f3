/*
 * Drives the light manager by hand, one frame step at a time, and reads the results back from the
 * light components and from the renderer hooks. ThinkAll advances the colour effects, while
 * UpdateAll frees the lights queued for destruction, brings each light's twin up to date and
 * submits lights through a hook. Several tests depend on that split, checking the state between
 * the two calls. The fixture replaces the global manager for each test and resets the hooks, which
 * are shared by all tests.
 */
#include "engine/entity/LightManager.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

class LightManagerTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        ResetLightRendererHooks();
        gpLightManager = new LightManager();
        // A fixed seed makes the random draws repeat from run to run, so a test that counts
        // outcomes gives the same count each time.
        LightCompSharedCode::SeedRandom(1);
    }
    void TearDown() override
    {
        // The manager is deleted while the entity table still exists, and the hooks are reset so
        // that a function bound by one test is not called in the next.
        delete gpLightManager;
        gpLightManager = nullptr;
        ResetLightRendererHooks();
        LocationFixture::TearDown();
    }
    LightComp* MakeLight(const char* name)
    {
        Ren* ren = Place(name, 0, 0, 0);
        return gpLightManager->GetOrCreateComp(ren->renID, kLightPoint);
    }
    // Black base colour, white effect colour: the output's red is the blend value. The light owns the record.
    LightEffectsData* Effects(LightComp* comp, uint32_t flags)
    {
        auto* fx = new LightEffectsData();
        fx->internal_.flags = flags;
        fx->internal_.effectColour = Vec4(1, 1, 1, 1);
        fx->internal_.effectIntensity = 1.0f;
        comp->light->data.colour = Vec4(0, 0, 0, 0);
        comp->light->effects = fx;
        return fx;
    }
    // The example timings: rate 0.5, a first phase of 1 s and a second of 2 s.
    LightComp* MakeBlinkLight(uint32_t effect)
    {
        LightComp* comp = MakeLight("blink");
        LightEffectsData* fx = Effects(comp, effect);
        fx->internal_.rate = 0.5f;
        fx->internal_.phaseA[0] = 1.0f;
        fx->internal_.phaseB[0] = 2.0f;
        return comp;
    }
    static float Blend(const LightComp* comp) { return comp->light->data.colourOut.x; }
};

// The blend of a blinking light over frames of an eighth of a second.
std::vector<float> RunBlink(LightComp* comp, int frames)
{
    std::vector<float> blend;
    for (int i = 0; i < frames; ++i) {
        gpLightManager->ThinkAll(0.125f);
        blend.push_back(comp->light->data.colourOut.x);
    }
    return blend;
}

} // namespace

// At 0.125 s a frame, 12 frames make 1.5 s on and 20 make 2.5 s off, each half a second longer
// than the phase set in MakeBlinkLight. The cycle is 32 frames or 4 s, so 64 frames also show that
// it starts over cleanly.
TEST_F(LightManagerTest, BlinkAlternatesOneAndAHalfSecondsOnAndTwoAndAHalfOff)
{
    LightComp* comp = MakeBlinkLight(kLightEffectBlink);
    const std::vector<float> blend = RunBlink(comp, 64);
    for (int i = 0; i < 64; ++i) {
        const float expected = (i % 32) < 12 ? 1.0f : 0.0f;  // 12 frames on, 20 off
        EXPECT_EQ(blend[size_t(i)], expected) << "frame " << i;
    }
}

// The fade is a smooth curve, 3x² - 2x³, where x is the time left divided by 0.5 s. With 0.375 s
// left x is 0.75, giving 1.6875 - 0.84375 = 0.84375; with 0.125 s left x is 0.25, giving 0.15625.
// The second phase uses one minus that x, so frame 29, with 0.375 s left, gives 0.15625 again.
// These values are exact in binary, which allows EXPECT_EQ.
TEST_F(LightManagerTest, FadingBlinkFadesOverTheLastHalfSecondOfAPhase)
{
    LightComp* comp = MakeBlinkLight(kLightEffectFadingBlink);
    const std::vector<float> blend = RunBlink(comp, 32);
    EXPECT_EQ(blend[8], 1.0f);        // 0.5 s left: not fading yet
    EXPECT_EQ(blend[9], 0.84375f);    // 0.375 s left
    EXPECT_EQ(blend[10], 0.5f);
    EXPECT_EQ(blend[11], 0.15625f);
    EXPECT_EQ(blend[12], 0.0f);       // the second phase starts off
    EXPECT_EQ(blend[29], 0.15625f);   // and fades back in over its last half second
    EXPECT_EQ(blend[31], 0.84375f);
}

TEST_F(LightManagerTest, FlickerNeverGoesNegative)
{
    LightCompData data;
    data.flags = kLightCompEnabled;
    LightData lightData{};
    LightEffectsData::Internal fx{};
    fx.flags = kLightEffectFlicker;
    fx.effectColour = Vec4(1, 1, 1, 1);
    fx.effectIntensity = 1.0f;
    fx.rate = 1.0f;
    for (float t = 0.0f; t < 20.0f; t += 0.037f) {
        LightCompSharedCode::UpdateColorEffects(data, lightData, fx, 0.037f, t);
        // The expected blend is the mean of three sines. A negative mean is flipped and cut to a
        // third instead of being clamped to zero: 0.6 stays 0.6, while -0.6 becomes 0.2.
        const float p = (std::sin(35.7f * t) + std::sin(15.1f * t) + std::sin(7.3f * t)) / 3.0f;
        ASSERT_GE(lightData.colourOut.x, 0.0f) << t;
        ASSERT_NEAR(lightData.colourOut.x, p >= 0 ? p : -p / 3.0f, 1e-5f) << t;
    }
}

TEST_F(LightManagerTest, ProbabilityMakesAboutThatShareOfLightsActive)
{
    int active = 0;
    for (int i = 0; i < 2000; ++i) {
        // Fresh data in each pass makes it count as a separate light with its own draw.
        LightCompData data;
        data.flags = kLightCompEnabled;
        LightData lightData{};
        LightEffectsData::Internal fx{};
        fx.flags = kLightEffectFlicker;
        fx.probability = 0.25f;
        LightCompSharedCode::UpdateColorEffects(data, lightData, fx, 0.1f, 1.0f);
        active += (data.flags & kLightCompEffectActive) != 0;
    }
    // 2000 × 0.25 gives 500. The standard deviation is about 19, so a margin of 80 is roughly four
    // of them.
    EXPECT_NEAR(active, 500, 80);
}

TEST_F(LightManagerTest, DisabledLightKeepsItsStateAndIsNotSubmitted)
{
    // Static because a lambda without captures can still reach it. It starts at -1 so that the 0
    // expected below proves the hook was called with an empty list, not skipped.
    static int submitted = -1;
    GetLightRendererHooks().submitLights = [](Light* const*, int count) { submitted = count; };
    LightComp* comp = MakeLight("off");
    LightEffectsData* fx = Effects(comp, kLightEffectBlink);
    fx->internal_.rate = 0.5f;
    gpLightManager->ThinkAll(0.125f);
    const float timer = comp->data.timer;
    RenSetVisible(comp->renID, false, false);
    EXPECT_EQ(comp->data.flags & kLightCompEnabled, 0u);
    gpLightManager->ThinkAll(0.125f);
    // The timer stands still while the light is disabled, so the effect resumes where it stopped.
    EXPECT_EQ(comp->data.timer, timer);
    gpLightManager->UpdateAll();
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(comp->light->flags & kLightEnabled, 0u);

    RenSetVisible(comp->renID, true, false);
    // The mark is cleared by hand so that a second, redundant enable would show up by setting it
    // again.
    comp->light->flags &= ~kLightChanged;
    RenSetVisible(comp->renID, true, false);  // already enabled: left unmarked
    EXPECT_EQ(comp->light->flags & kLightChanged, 0u);
    gpLightManager->UpdateAll();
    EXPECT_EQ(submitted, 1);
    EXPECT_NE(comp->light->twin->flags & kLightEnabled, 0u);
}

// Destruction is deferred: DestroyComp cuts the component from its entity but leaves it in the
// list until UpdateAll. In between, the owner has two entries, and lookup must return the new one.
TEST_F(LightManagerTest, ALightDestroyedAndMadeAgainStaysUntilTheNextUpdate)
{
    LightComp* old = MakeLight("lamp");
    const RenID owner = old->renID;
    gpLightManager->DestroyComp(owner);
    EXPECT_EQ(old->ren, nullptr);
    LightComp* fresh = gpLightManager->GetOrCreateComp(owner, kLightSpot);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(gpLightManager->Comps().size(), 2u);
    EXPECT_EQ(gpLightManager->FindComp(owner), fresh);
    gpLightManager->UpdateAll();
    EXPECT_EQ(gpLightManager->Comps().size(), 1u);
    EXPECT_EQ(gpLightManager->Comps()[0], fresh);
}

// The first kLightDestroyQueueSize destructions fill the queue. The next one empties it, freeing
// those lights, and is then queued itself, so five lights remain both queued and listed until
// UpdateAll.
TEST_F(LightManagerTest, AFullDestructionQueueIsEmptiedRatherThanLeakingALight)
{
    std::vector<RenID> owners;
    for (int i = 0; i < kLightDestroyQueueSize + 5; ++i)
        owners.push_back(MakeLight("many")->renID);
    for (RenID h : owners)
        RenDestroy(h);
    EXPECT_EQ(gpLightManager->QueuedForDestruction(), 5);
    EXPECT_EQ(gpLightManager->Comps().size(), 5u);
    gpLightManager->UpdateAll();
    EXPECT_TRUE(gpLightManager->Comps().empty());
}

TEST_F(LightManagerTest, LightsFollowTheirOwnersAndTheVisibleSectors)
{
    static uint64_t visible;  // read by the hook, which cannot capture
    visible = 0x2;
    GetLightRendererHooks().visibleSectors = [] { return visible; };
    LightComp* comp = MakeLight("lamp");
    Ren* ren = RenGetRecord(comp->renID);
    // The sector sets are bit masks: 0x2 shares a bit with the visible set 0x2 and is marked
    // visible, but shares none with 0x4 later, so the next UpdateAll must clear the mark.
    ren->location->sectors.sectors = 0x2;
    ren->location->SetPosition(Vec4(3, 4, 5));
    EXPECT_EQ(comp->light->header.position.x, 3.0f);
    EXPECT_NE(comp->data.flags & kLightCompTransformSet, 0u);
    gpLightManager->UpdateAll();
    EXPECT_NE(comp->light->flags & kLightInVisibleSector, 0u);
    EXPECT_EQ(comp->light->SectorSet(), 0x2u);
    // The twin is checked after UpdateAll, whereas the light's own position is already right
    // straight after SetPosition.
    EXPECT_EQ(comp->light->twin->header.position.x, 3.0f);
    visible = 0x4;
    gpLightManager->UpdateAll();
    EXPECT_EQ(comp->light->flags & kLightInVisibleSector, 0u);
}

TEST_F(LightManagerTest, ThinkAnimatesEveryBlockAndSubmissionStopsAtItsLimit)
{
    static int submitted = 0;
    GetLightRendererHooks().submitLights = [](Light* const*, int count) { submitted = count; };
    std::vector<LightComp*> comps;
    for (int i = 0; i < kLightSubmitMax + 100; ++i) {
        LightComp* comp = MakeLight("l");
        LightEffectsData* fx = Effects(comp, kLightEffectBlink);
        fx->internal_.rate = 0.5f;
        fx->internal_.phaseA[0] = 1.0f;
        comps.push_back(comp);
    }
    gpLightManager->ThinkAll(0.125f);
    // The base colour is black, so a red of 1 proves that the think step reached this light,
    // including the 100 beyond the submission limit.
    for (LightComp* comp : comps)
        ASSERT_EQ(Blend(comp), 1.0f);
    gpLightManager->UpdateAll();
    EXPECT_EQ(submitted, kLightSubmitMax);
    // The last light made falls past the limit, and its enabled flag shows that it was left out of
    // the submission.
    EXPECT_EQ(comps.back()->light->flags & kLightEnabled, 0u);
}

TEST_F(LightManagerTest, PostLoadMirrorsTheLightsSecondFlag)
{
    LightComp* comp = MakeLight("lamp");
    gpLightManager->InitPostWorldLoad();
    EXPECT_NE(comp->data.flags & kLightCompPostLoad, 0u);
    EXPECT_TRUE(gpLightManager->PostLoadDone());
    // Emptying the manager also takes back the post-load state, so a later world load starts from
    // the beginning.
    gpLightManager->DestroyAllComps();
    EXPECT_FALSE(gpLightManager->PostLoadDone());
    EXPECT_TRUE(gpLightManager->Comps().empty());
}

TEST_F(LightManagerTest, ADescriptionPlacesTheOwnerAndSwitchesItsVisibility)
{
    LightComp* comp = MakeLight("lamp");
    LightDesc desc;
    desc.InitAt(Vec4(2, 3, 4));
    desc.identifier = 5;
    // The switch acts through the owner: the entity loses its visible flag, and the light
    // component is disabled along with it.
    desc.options[0] = 0;  // off
    comp->ApplyDesc(desc);
    const Ren* ren = RenGetRecord(comp->renID);
    EXPECT_EQ(RenGetPosition(comp->renID)->y, 3.0f);
    EXPECT_EQ(comp->light->header.position.y, 3.0f);  // the light followed its owner
    EXPECT_EQ(comp->group, 5);
    EXPECT_EQ(ren->flags & kRenFlagVisible, 0u);
    EXPECT_EQ(comp->data.flags & kLightCompEnabled, 0u);
    EXPECT_NE(comp->light->flags & kLightHasRange, 0u);
}
