// Screen overlays through a batch recorder: what each effect draws, its
// timing with and without the fade step limit, its end states and the
// visibility the HUD reads.
#include "fx/effects/FxDraw.h"
#include "fx/effects/ScreenEffectMgr.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Morvek::fx::FxBatch;
using VintraMath::Vec4;

namespace {

// One entry is stored per accepted begin call. The count declared at begin is kept in vertices and
// the vertex calls that followed in written, so the two can be compared: a quad declares 4 and
// writes 6.
struct RecordedBatch {
    std::string name;
    uint32_t primitive = 0, format = 0, vertices = 0, written = 0;
    std::vector<Vec4> positions;
    std::vector<uint32_t> colours;
};

// The recorder's lambdas capture nothing, so they reach the recording through this function's
// static. It outlives each fixture, which is why SetUp has to empty it.
std::vector<RecordedBatch>& Batches()
{
    static std::vector<RecordedBatch> batches;
    return batches;
}

bool& RefuseBatches()
{
    static bool refuse = false;
    return refuse;
}

class ScreenEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfx.backBufferWidth = 640;
        gfx.backBufferHeight = 480;
        Morvek::gpMorvekGfx = &gfx;
        Batches().clear();
        RefuseBatches() = false;
        Morvek::fx::FxDraw recorder;
        recorder.begin = [](const FxBatch& b) -> uint32_t {
            // A handle of 0 is the refusal: nothing is recorded, and a vertex call after it would
            // append to an older batch, or use back() on an empty vector.
            if (RefuseBatches())
                return 0;
            Batches().push_back({b.name, b.primitive, b.format, b.vertices, 0, {}, {}});
            // The handle is the count after the push, so the first batch gets 1 and no accepted
            // batch returns the refusal value 0.
            return uint32_t(Batches().size());
        };
        recorder.vertex = [](const Vec4& p, const float*, uint32_t colour) {
            Batches().back().positions.push_back(p);
            Batches().back().colours.push_back(colour);
            ++Batches().back().written;
        };
        recorder.end = [](uint32_t) {};
        Morvek::fx::GetFxDraw() = recorder;
    }
    void TearDown() override
    {
        // The recorder and the gfx pointer are globals. Resetting them here keeps later tests off
        // the recorder and off a gfx member that dies with the fixture.
        Morvek::fx::GetFxDraw() = Morvek::fx::RendererFxDraw();
        Morvek::gpMorvekGfx = nullptr;
    }
    std::vector<std::string> Frame(float dt)
    {
        // Clearing before the render limits the names to this frame, while the batches themselves
        // stay readable until the next call.
        Batches().clear();
        screen.Render(dt);
        std::vector<std::string> names;
        for (const RecordedBatch& b : Batches())
            names.push_back(b.name);
        return names;
    }
    static uint32_t Alpha(uint32_t colour) { return colour >> 24; }

    Morvek::MorvekGfx gfx;
    ScreenEffectMgr screen;
    const Vec4 red{1, 0, 0, 0.25f};
};

using Names = std::vector<std::string>;

TEST_F(ScreenEffectTest, NothingDrawsNothingACoverHidesTheSceneAndEachOverlayIsOneBatch)
{
    EXPECT_EQ(Frame(0.1f), Names{});
    EXPECT_FLOAT_EQ(screen.GetVisibility(), 1.0f);
    screen.Cover(red, nullptr);
    EXPECT_EQ(Frame(0.1f), Names{"cs ScrnFxMg"});
    EXPECT_FLOAT_EQ(screen.GetVisibility(), 0.0f);
    ASSERT_EQ(Batches()[0].written, 6u);   // one quad: corners 0, 1, 2, 3, 0, 2
    // Vertex 2 is the corner opposite vertex 0, so these two positions give the whole extent: from
    // just outside the left edge to the full 640 × 480 back buffer.
    EXPECT_EQ(Batches()[0].positions[2].x, 640.0f);
    EXPECT_EQ(Batches()[0].positions[2].y, 480.0f);
    EXPECT_EQ(Batches()[0].positions[0].x, -1.0f);
    EXPECT_EQ(Alpha(Batches()[0].colours[0]), 64u);   // 0.25 × 255 + 0.5

    const struct {
        void (ScreenEffectMgr::*start)(float, const Vec4&, AssetCatalogItem*);
        const char* batch;
        uint32_t vertices, written;
    } starts[] = {
        {&ScreenEffectMgr::FadeOut, "fs scrn fx mgr", 4, 6},
        {&ScreenEffectMgr::IrisIn, "is ScrnFxMgr", 576, 576},
        {&ScreenEffectMgr::WipeRight, "ws ScrnFxMgr", 8, 12},
    };
    // The same manager runs all three effects, none of them finished after 0.5 s of 2 s. A single
    // batch name per frame therefore also shows that a new start replaces the effect still under
    // way.
    for (const auto& s : starts) {
        (screen.*s.start)(2.0f, red, nullptr);
        EXPECT_EQ(screen.cover, 0) << s.batch;   // every start takes the cover away
        EXPECT_EQ(Frame(0.5f), Names{s.batch});
        EXPECT_EQ(Batches()[0].vertices, s.vertices) << s.batch;
        // The fade writes one quad as 6 vertices from 4, the wipe two quads as 12 from 8. The iris
        // declares exactly as many as it writes.
        EXPECT_EQ(Batches()[0].written, s.written) << s.batch;
    }
}

TEST_F(ScreenEffectTest, FadesIgnoreTheColoursAlphaTakeTheStepLimitAndEndCoveredOrClear)
{
    screen.Cover(red, nullptr);
    screen.FadeIn(1.0f, red, nullptr);
    EXPECT_EQ(screen.cover, 0);
    Frame(0.25f);
    // At a quarter of the fade 0.75 × 255 + 0.5 = 191.75, which truncates to 191.
    EXPECT_EQ(Alpha(Batches()[0].colours[0]), 191u);   // 1 − 0.25, not the colour's own 0.25
    EXPECT_FLOAT_EQ(screen.GetVisibility(), 0.25f);

    // A 1 s fade at a 1/30 s limit takes at least 30 frames whatever the step.
    screen.fadeStepLimit = 1.0f / 30.0f;
    screen.FadeIn(1.0f, red, nullptr);
    int frames = 0;
    // The cap of 100 frames stops the loop if the fade fails to end; the range check below then
    // reports it.
    while (screen.IsFading() && frames < 100) {
        Frame(0.5f);
        ++frames;
    }
    EXPECT_GE(frames, 30);
    // Thirty rounded additions of 1/30 can land just short of 1, so one further frame is allowed.
    EXPECT_LE(frames, 31);
    EXPECT_EQ(Frame(0.5f), Names{});   // faded in: nothing left

    screen.FadeOut(0.2f, red, nullptr);
    while (screen.IsFading())
        Frame(0.5f);
    EXPECT_EQ(screen.cover, 1);
    EXPECT_FLOAT_EQ(screen.coverColour.w, 1.0f);   // a fade-out covers fully
    EXPECT_EQ(Frame(0.1f), Names{"cs ScrnFxMg"});
}

TEST_F(ScreenEffectTest, IrisesAndWipesTakeTheFullStepAndEndInTheirColoursAlpha)
{
    screen.fadeStepLimit = 1.0f / 30.0f;
    screen.IrisIn(1.0f, red, nullptr);
    Frame(0.5f);
    // With the step limit still set, a limited step would have left 1/30 here instead of 0.5.
    EXPECT_FLOAT_EQ(screen.irisElapsed, 0.5f);
    // The hole's rim is half the half-diagonal: the first vertex is clear at r.
    const float R = std::sqrt(320.0f * 320.0f + 240.0f * 240.0f);
    // Half of 640 × 480 gives R = 400, so halfway through the hole's radius is 200 and the first
    // vertex stands at y = 440.
    EXPECT_NEAR(Batches()[0].positions[0].y - 240.0f, 0.5f * R, 1e-3f);
    EXPECT_EQ(Alpha(Batches()[0].colours[0]), 0u);
    EXPECT_EQ(Frame(0.5f), (Names{"is ScrnFxMgr", "cs ScrnFxMg"}));   // closed: drawn once more, then covered
    EXPECT_FLOAT_EQ(screen.coverColour.w, 0.25f);

    const struct {
        void (ScreenEffectMgr::*start)(float, const Vec4&, AssetCatalogItem*);
        int coverAfter;
    } wipes[] = {
        {&ScreenEffectMgr::WipeRight, 1},
        {&ScreenEffectMgr::WipeLeft, 1},
        {&ScreenEffectMgr::UnwipeRight, 0},
        {&ScreenEffectMgr::UnwipeLeft, 0},
    };
    // Two steps of 0.6 s pass the 1 s length, so the first shows the wipe running and the second
    // ends it. A wipe leaves the cover on and an unwipe leaves it off, and the next frame's batch
    // count, 1 or 0, must agree.
    for (const auto& w : wipes) {
        (screen.*w.start)(1.0f, red, nullptr);
        Frame(0.6f);
        EXPECT_FLOAT_EQ(screen.wipeElapsed, 0.6f);
        Frame(0.6f);
        EXPECT_EQ(screen.wipeKind, 0);
        EXPECT_EQ(screen.cover, w.coverAfter);
        EXPECT_EQ(Frame(0.1f).size(), size_t(w.coverAfter));
    }
    screen.IrisOut(1.0f, red, nullptr);
    Frame(2.0f);
    EXPECT_EQ(Frame(0.1f), Names{});   // open: nothing
}

TEST_F(ScreenEffectTest, UnCoverKeepsAnEffectGoingAStepOfZeroFreezesAndNoLengthNeverDividesByZero)
{
    auto* texture = reinterpret_cast<AssetCatalogItem*>(&gfx);   // any non-null texture: only its presence counts
    screen.WipeLeft(1.0f, red, texture);
    EXPECT_EQ(Frame(0.25f), Names{"ws ScrnFxMg+tex"});
    EXPECT_EQ(Batches()[0].format, 14u);
    // UnCover drops the texture but not the wipe: the next frame has the untextured batch name and
    // format, and the wipe still draws.
    screen.UnCover();
    EXPECT_EQ(Frame(0.25f), Names{"ws ScrnFxMgr"});
    EXPECT_EQ(Batches()[0].format, 12u);

    screen.FadeOut(1.0f, red, nullptr);
    Frame(0.4f);
    for (int i = 0; i < 3; ++i)
        Frame(0.0f);
    EXPECT_FLOAT_EQ(screen.fadeElapsed, 0.4f);

    // Visibility is read before the first Render, when elapsed and length are both 0 and a plain
    // quotient would be NaN. It must already hold the end value: 0 for a fade-out, 1 for a
    // fade-in.
    for (const bool out : {false, true}) {
        ScreenEffectMgr instant;
        if (out)
            instant.FadeOut(0.0f, red, nullptr);
        else
            instant.FadeIn(0.0f, red, nullptr);
        const float visibility = instant.GetVisibility();
        EXPECT_FALSE(std::isnan(visibility));
        EXPECT_EQ(visibility, out ? 0.0f : 1.0f);
        // One render is enough to finish a fade of no length, and only the fade-out leaves a cover
        // behind.
        instant.Render(0.1f);
        EXPECT_FALSE(instant.IsFading());
        EXPECT_EQ(instant.cover, out ? 1 : 0);
    }
}

TEST_F(ScreenEffectTest, ARefusedBatchSkipsOnlyTheDrawingNotTheTiming)
{
    RefuseBatches() = true;
    screen.IrisIn(0.5f, red, nullptr);
    // The step of 1 s runs past the 0.5 s iris while begin refuses. The iris must still end and
    // set its cover, or a refusing renderer would leave the effect stuck on screen.
    Frame(1.0f);
    EXPECT_EQ(screen.irisMode, 0);
    EXPECT_EQ(screen.cover, 1);
    RefuseBatches() = false;
    EXPECT_EQ(Frame(0.1f), Names{"cs ScrnFxMg"});
}

} // namespace
