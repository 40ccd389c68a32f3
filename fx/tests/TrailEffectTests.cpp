// Trails over a fake game clock: the sample ring, the ribbon's narrowing,
// what the draw hands the batches (strip, bands when folded, the buffer
// limit), switching off, stale owners, and the collision probe's reports
// through a fake ray cast.
#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"
#include "fx/effects/TrailEffect.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Keeps the whole FxBatch as it was submitted, with one entry per vertex in the parallel arrays.
// Normals are filled only by the vertexNormal path, so their count tells which of the two vertex
// calls the draw used.
struct TrailBatch {
    fx::FxBatch batch;
    std::vector<Vec4> positions;
    std::vector<float> u, v;
    std::vector<uint32_t> colours;
    std::vector<Vec4> normals;
};

std::vector<TrailBatch>& TrailBatches()
{
    static std::vector<TrailBatch> batches;
    return batches;
}

// What the fake ray cast answers, call by call, and what the hit callback heard.
struct ProbeScript {
    std::vector<bool> hits;          // per cast; past the end: no hit
    std::vector<Vec4> positions;     // per cast
    std::vector<Vec4> normals;       // per cast
    // Misses count as well, so this is the number of casts the probe made, and also the index of
    // the next scripted answer.
    size_t casts = 0;
    Vec4 contactPosition, contactNormal;   // where placeContact stood the contact
    std::vector<Vec4> reportedPositions, reportedNormals, movements;
};

ProbeScript& Probe()
{
    static ProbeScript script;
    return script;
}

class TrailEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenInitTable(false);
        gpLocationManager = new LocationManager;
        TrailBatches().clear();
        Probe() = ProbeScript{};
        fx::FxDraw recorder;
        recorder.begin = [](const fx::FxBatch& b) -> uint32_t {
            TrailBatches().push_back(TrailBatch{b, {}, {}, {}, {}, {}});
            // Every batch is accepted, and a constant handle will do because the vertex lambdas
            // append to the newest batch.
            return 1;
        };
        recorder.vertex = [](const Vec4& p, const float* uv, uint32_t colour) {
            TrailBatch& b = TrailBatches().back();
            b.positions.push_back(p);
            // A vertex sent without texture coordinates is recorded as −1, outside the 0 to 1
            // range the tests expect of real ones.
            b.u.push_back(uv ? uv[0] : -1.0f);
            b.v.push_back(uv ? uv[1] : -1.0f);
            b.colours.push_back(colour);
        };
        recorder.vertexNormal = [](const Vec4& p, const Vec4& n, const float* uv, uint32_t colour) {
            TrailBatch& b = TrailBatches().back();
            b.positions.push_back(p);
            b.normals.push_back(n);
            // Unlike the plain vertex call, this one reads uv without a null check, so a draw with
            // normals has to pass coordinates.
            b.u.push_back(uv[0]);
            b.v.push_back(uv[1]);
            b.colours.push_back(colour);
        };
        recorder.end = [](uint32_t) {};
        fx::GetFxDraw() = recorder;
        // The service holds a pointer, not a value: adding to now moves the game clock at once.
        // TearDown has to reset the services before the fixture, and now with it, goes away.
        GetTrailServices().gameTime = &now;
        GetTrailServices().rayCast = [](uint32_t, const Vec4&, const Vec4&, TrailProbeHit& hit) {
            ProbeScript& p = Probe();
            const size_t i = p.casts++;
            // A scripted miss, or a cast past the script's end, returns before touching hit, so
            // the positions and normals of a miss are not read.
            if (i >= p.hits.size() || !p.hits[i])
                return false;
            hit.position = p.positions[i];
            hit.normal = p.normals[i];
            // The script itself serves as the contact, which lets placeContact and the hit
            // callback get back to it from the opaque pointer.
            hit.contact = &p;
            return true;
        };
        GetTrailServices().placeContact = [](void* contact, const Vec4& position, const Vec4& normal) {
            static_cast<ProbeScript*>(contact)->contactPosition = position;
            static_cast<ProbeScript*>(contact)->contactNormal = normal;
        };
        // The callback is given only the contact and the movement, so the reported position and
        // normal are those placeContact stored. If the contact were placed after the callback
        // instead of before, the tests would see the previous report's values.
        TrailEffectManager::Instance().hitCallback = [](const void* contact, const Vec4& movement) {
            const auto* p = static_cast<const ProbeScript*>(contact);
            Probe().reportedPositions.push_back(p->contactPosition);
            Probe().reportedNormals.push_back(p->contactNormal);
            Probe().movements.push_back(movement);
        };
    }
    void TearDown() override
    {
        // Trails go first, while their owners and the location manager still exist; the rest is
        // taken down in the reverse order of SetUp.
        TrailEffectManager::DestroyAll();
        // The callback belongs to the manager's shared instance, so it is cleared by hand to keep
        // one test's callback out of the next.
        TrailEffectManager::Instance().hitCallback = nullptr;
        GetTrailServices() = TrailServices{};
        fx::GetFxDraw() = fx::RendererFxDraw();
        RenDestroyAll(false);
        delete gpLocationManager;
        gpLocationManager = nullptr;
        RenDisposeTable();
    }

    // An active trail on a new owner at the origin, its segment from the
    // owner's origin to one unit up.
    TrailEffect* Trail(int resolution = 1)
    {
        owner = RenCreate("blade", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(owner);
        TrailEffectManager& manager = TrailEffectManager::Instance();
        TrailEffect* trail = manager.AcquireTrail(owner);
        // AcquireTrail and AddHead are separate steps; the tests' UpdateAll and SubmitAll calls
        // follow both.
        manager.AddHead(trail);
        trail->resolution = resolution;
        // The ends are given in the owner's space with w = 1, so moving or turning the owner
        // carries the segment along. Being one unit long, it makes width fractions equal to
        // heights in the tests.
        trail->segmentBase = Vec4(0, 0, 0, 1);
        trail->segmentTip = Vec4(0, 1, 0, 1);
        trail->SetActive(true);
        return trail;
    }
    void MoveOwnerTo(float x) { RenGetMatrix(owner)->SetPosition(Vec4(x, 0, 0, 1)); }
    // One frame: the owner at x, the clock one step on, then the update.
    void Frame(float x)
    {
        MoveOwnerTo(x);
        // The clock has to advance before the update, because an update at an unchanged game time
        // takes no sample.
        now += 1.0f / 30.0f;
        TrailEffectManager::UpdateAll();
    }

    float now = 0.0f;
    RenID owner = 0;
};

TEST_F(TrailEffectTest, ANewRingStartsWithOneSampleThenAddsFourInterpolatedOnesAFrame)
{
    TrailEffect* trail = Trail();
    const struct {
        float x;           // where the owner stands this frame
        int samples;       // in the ring after the frame
        float newestTipX;  // the newest sample's tip
        float fourthTipX;  // the sample four back, once there is one
    } frames[] = {
        {0.0f, 1, 0.0f, 0.0f},
        {4.0f, 5, 4.0f, 0.0f},   // 1, 2, 3, 4 between the two owner positions
        {8.0f, 9, 8.0f, 4.0f},
    };
    for (const auto& f : frames) {
        Frame(f.x);
        ASSERT_EQ(trail->SampleCount(), f.samples) << "owner at " << f.x;
        // The head is the slot after the newest sample. The mask wraps the 64 slots, so with head
        // at 0 the newest sample is in slot 63.
        const int newest = (trail->head - 1) & 63;
        EXPECT_FLOAT_EQ(trail->tipRing[newest].x, f.newestTipX);
        EXPECT_FLOAT_EQ(trail->tipRing[newest].y, 1.0f);
        EXPECT_FLOAT_EQ(trail->baseRing[newest].y, 0.0f);
        if (f.samples > 4) {
            EXPECT_FLOAT_EQ(trail->tipRing[(trail->head - 5) & 63].x, f.fourthTipX);
            // Four samples share the 4 units the owner moved, so neighbours lie 1 apart.
            EXPECT_FLOAT_EQ(trail->tipRing[(trail->head - 2) & 63].x, f.newestTipX - 1.0f);
        }
    }
    // The same game time again samples nothing; the ring then fills to 63 and drops its oldest.
    TrailEffectManager::UpdateAll();
    EXPECT_EQ(trail->SampleCount(), 9);
    // Twenty frames would add 80 samples to the 9 present, well past the 63 the ring can hold.
    for (int i = 0; i < 20; ++i)
        Frame(12.0f + 4.0f * float(i));
    EXPECT_EQ(trail->SampleCount(), 63);
    // The last frame puts the newest tip at 12 + 4 × 19 = 88. The oldest of 63 samples lies 62
    // steps of one unit behind it, at 26.
    EXPECT_FLOAT_EQ(trail->tipRing[trail->tail].x, 88.0f - 62.0f);
}

TEST_F(TrailEffectTest, TheTaperNarrowsOlderSamplesAroundTheMiddleOfTheirSpan)
{
    const struct {
        float taper, widthStart, widthStop;
    } cases[] = {
        {1.0f, 0.0f, 1.0f},
        {0.9f, 0.0f, 1.0f},
        {0.9f, 0.2f, 0.6f},
        {0.5f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        TrailEffect* trail = Trail();
        trail->taper = c.taper;
        trail->widthStart = c.widthStart;
        trail->widthStop = c.widthStop;
        for (float x : {0.0f, 4.0f, 8.0f})
            Frame(x);
        Vec4 inner[TrailEffect::kDrawPoints], outer[TrailEffect::kDrawPoints];
        ASSERT_EQ(trail->BuildRibbon(inner, outer, TrailEffect::kDrawPoints), 9);   // resolution 1: the samples
        const float middle = (c.widthStart + c.widthStop) * 0.5f;
        for (int k = 0; k < 9; ++k) {
            // Sample k keeps the span times taper to the power k. With widths 0.2 to 0.6 and taper
            // 0.9, sample 2 has 0.4 × 0.81 = 0.324, centred on 0.4, so it runs from 0.238 to
            // 0.562.
            const float span = (c.widthStop - c.widthStart) * std::pow(c.taper, float(k));
            EXPECT_NEAR(outer[k].y - inner[k].y, span, 1e-5f) << "taper " << c.taper << " sample " << k;
            EXPECT_NEAR((outer[k].y + inner[k].y) * 0.5f, middle, 1e-5f);
            EXPECT_NEAR(outer[k].x, 8.0f - float(k), 1e-5f);
        }
        // Each case makes its own trail and owner, so the old trail is removed to keep the next
        // case's updates from sampling it too.
        TrailEffectManager::DestroyAll();
    }
}

TEST_F(TrailEffectTest, TheRibbonIsASmoothCurveThroughTheSamplesAtTheResolutionsPoints)
{
    TrailEffect* trail = Trail(4);
    // The owner moves along a diagonal: inner segments stay on the line.
    Frame(0.0f);
    RenGetMatrix(owner)->SetPosition(Vec4(4, 0, 4, 1));
    now += 1.0f;
    TrailEffectManager::UpdateAll();
    ASSERT_EQ(trail->SampleCount(), 5);
    Vec4 inner[TrailEffect::kDrawPoints], outer[TrailEffect::kDrawPoints];
    // Five samples have four gaps of 4 points each, plus the closing point: 17.
    ASSERT_EQ(trail->BuildRibbon(inner, outer, TrailEffect::kDrawPoints), 4 * 4 + 1);
    for (int j = 0; j < 5; ++j) {   // every resolution-th point is a sample
        const int sample = (trail->head - 1 - j) & 63;
        EXPECT_NEAR(outer[j * 4].x, trail->tipRing[sample].x, 1e-5f);
        EXPECT_NEAR(outer[j * 4].z, trail->tipRing[sample].z, 1e-5f);
    }
    // Between two samples on a straight run the curve stays on the line, in order.
    for (int i = 0; i + 1 < 17; ++i)
        EXPECT_GT(outer[i].x, outer[i + 1].x - 1e-5f) << i;
    // Points 4 and 8 are the samples at x = 3 and x = 2, so point 6, midway between them, must be
    // at 2.5.
    EXPECT_NEAR(outer[6].x, 2.5f, 1e-5f);
}

TEST_F(TrailEffectTest, TheDrawIsOneStripOfOuterThenInnerVerticesColouredAlongTheAge)
{
    TrailEffect* trail = Trail();
    for (float x : {0.0f, 4.0f})
        Frame(x);
    TrailEffectManager::SubmitAll();
    ASSERT_EQ(TrailBatches().size(), 1u);
    const TrailBatch& b = TrailBatches()[0];
    EXPECT_STREQ(b.batch.name, "trail");
    EXPECT_EQ(b.batch.primitive, 5u);
    EXPECT_EQ(b.batch.format, 0xEu);
    // Five samples give an outer and an inner vertex each, 10 in all, and a strip of 10 vertices
    // has 10 − 2 = 8 triangles.
    EXPECT_EQ(b.batch.vertices, 10u);
    EXPECT_EQ(b.batch.primitives, 8u);
    EXPECT_FLOAT_EQ(b.batch.bias, 0.8f);
    ASSERT_EQ(b.positions.size(), 10u);
    EXPECT_FLOAT_EQ(b.positions[0].y, 1.0f);   // outer first
    EXPECT_FLOAT_EQ(b.u[0], 1.0f);
    EXPECT_FLOAT_EQ(b.positions[1].y, 0.0f);
    EXPECT_FLOAT_EQ(b.u[1], 0.0f);
    // Age i / 5 on the default curves: white at the new end, V from 1 down.
    EXPECT_EQ(b.colours[0], 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(b.v[0], 1.0f);
    // Vertices 0 and 1 are the newest pair, so vertex 2 is the outer one of the second sample: age
    // 1/5, V = 1 − 0.2.
    EXPECT_FLOAT_EQ(b.v[2], 0.8f);
    // Age 0.2 lies between white (0) and (1, 0, 0, 0.25) at 0.25.
    const float s = 0.2f / 0.25f;
    const auto byte = [](float c) { return uint32_t(c * 255.0f + 0.5f); };
    // With s = 0.8 the alpha is 1 − 0.75 × 0.8 = 0.4, byte 102, and green and blue are 0.2, byte
    // 51, while red stays 255. The bytes are packed as alpha, red, green, blue from the top.
    EXPECT_EQ(b.colours[2], byte(1.0f + (0.25f - 1.0f) * s) << 24 | 0xFFu << 16 | byte(1.0f - s) << 8 | byte(1.0f - s));
    // An invisible trail draws nothing.
    TrailBatches().clear();
    trail->flags &= ~uint32_t(TrailEffect::kVisible);
    TrailEffectManager::SubmitAll();
    EXPECT_TRUE(TrailBatches().empty());
}

TEST_F(TrailEffectTest, AFoldedRibbonOrOneNeedingNormalsIsDrawnInBandsWithNormals)
{
    const struct {
        bool fold, needsNormal;
        size_t bands;
    } cases[] = {
        {false, true, 1},
        {true, false, 4},
    };
    for (const auto& c : cases) {
        TrailEffect* trail = Trail();
        trail->needsNormal = c.needsNormal;
        Frame(0.0f);
        if (c.fold) {
            // The owner spins half a turn about the segment's middle: its
            // ends sweep opposite ways, and the rails' steps oppose.
            trail->segmentBase = Vec4(0, -1, 0, 1);
            // The matrix negates x and y and keeps z, a half turn about Z. With the base at −1 and
            // the tip at +1, the two ends swap places.
            float halfTurn[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
            RenGetMatrix(owner)->SetRotation(halfTurn);
        }
        // The folded case stays at x = 0, so the rotation alone moves the rails; the other case
        // only needs some length for its normals.
        Frame(c.fold ? 0.0f : 4.0f);
        TrailBatches().clear();
        TrailEffectManager::SubmitAll();
        ASSERT_EQ(TrailBatches().size(), c.bands) << "fold " << c.fold;
        for (size_t band = 0; band < c.bands; ++band) {
            const TrailBatch& b = TrailBatches()[band];
            EXPECT_EQ(b.batch.format, 0xFu);
            // A band runs the trail's full length: 5 samples with two vertices each, the same
            // count whether there is one band or four.
            ASSERT_EQ(b.normals.size(), 10u);
            // The bands share U evenly from the inner rail outwards. Of four, band 1 runs from
            // 0.25 on its inner edge to 0.5 on its outer.
            EXPECT_FLOAT_EQ(b.u[0], float(band + 1) / float(c.bands));
            EXPECT_FLOAT_EQ(b.u[1], float(band) / float(c.bands));
        }
        if (!c.fold) {
            // Across is +Y, along the trail (newer to older) −X: the normal is ±Z.
            const Vec4& n = TrailBatches()[0].normals[2];
            EXPECT_NEAR(n.x, 0.0f, 1e-5f);
            EXPECT_NEAR(n.y, 0.0f, 1e-5f);
            // Only the axis is checked; the test accepts a normal facing either way along Z.
            EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5f);
        }
        TrailEffectManager::DestroyAll();
    }
}

TEST_F(TrailEffectTest, ALongFineRibbonIsHeldToTheBuffersNewestPoints)
{
    TrailEffect* trail = Trail(8);
    trail->segmentCount = TrailEffect::kMaxSegments;   // 4 × 247 allowed: only the buffers limit
    // One sample from the first frame and four from each of the other 16 make 65, so the ring is
    // full and has dropped its oldest.
    for (int i = 0; i < 17; ++i)
        Frame(float(i));
    ASSERT_EQ(trail->SampleCount(), 63);   // (63 − 1) × 8 + 1 = 497 points wanted
    TrailEffectManager::SubmitAll();
    ASSERT_EQ(TrailBatches().size(), 1u);
    const TrailBatch& b = TrailBatches()[0];
    // Each ribbon point becomes two vertices, so the limit of kDrawPoints points shows up as twice
    // that many.
    EXPECT_EQ(b.batch.vertices, 2u * TrailEffect::kDrawPoints);
    EXPECT_EQ(b.positions.size(), 2u * TrailEffect::kDrawPoints);
    EXPECT_FLOAT_EQ(b.positions[0].x, 16.0f);   // the newest end is kept
    // The point count limits a shorter trail: 4 × 5 points.
    trail->segmentCount = 5;
    TrailBatches().clear();
    TrailEffectManager::SubmitAll();
    // Twenty points give 40 vertices. The ring still holds 63 samples, so the segment count alone
    // shortens the draw.
    EXPECT_EQ(TrailBatches()[0].batch.vertices, 40u);
}

TEST_F(TrailEffectTest, SwitchingOffEmptiesTheRingUnlessTheTrailKeepsItsSamples)
{
    const struct {
        bool keeps;
        int samplesAfterOff;
        bool activeAfterOff;
    } cases[] = {
        {false, 0, false},
        {true, 5, true},
    };
    for (const auto& c : cases) {
        TrailEffect* trail = Trail();
        if (c.keeps)
            trail->flags |= TrailEffect::kKeepsSamples;
        trail->segmentCount = 30;
        // The two counts differ on purpose, so the check after switching off can tell whether
        // segmentCount was taken back from workingSegmentCount (12) or left alone (30).
        trail->workingSegmentCount = 12;
        for (float x : {0.0f, 4.0f})
            Frame(x);
        trail->SetActive(false);
        EXPECT_EQ(trail->SampleCount(), c.samplesAfterOff) << "keeps " << c.keeps;
        // For a trail that keeps its samples, SetActive(false) leaves even the active flag set, so
        // code that switches it off cannot rely on that flag going down.
        EXPECT_EQ((trail->flags & TrailEffect::kActive) != 0, c.activeAfterOff);
        EXPECT_EQ(trail->segmentCount, c.keeps ? 30 : 12);
        TrailEffectManager::DestroyAll();
    }
}

TEST_F(TrailEffectTest, AStaleOrHiddenOwnerEmptiesTheRingAndDrawsNothing)
{
    const struct {
        const char* what;
        bool keeps;
        int samples;
    } cases[] = {
        {"hidden", false, 0},
        {"destroyed", false, 0},
        {"hidden, keeps samples", true, 5},
    };
    for (const auto& c : cases) {
        TrailEffect* trail = Trail();
        if (c.keeps)
            trail->flags |= TrailEffect::kKeepsSamples;
        for (float x : {0.0f, 4.0f})
            Frame(x);
        // Destroying the owner leaves the trail with an ID that no longer names a live Ren, while
        // the other cases keep the Ren and clear only its visible flag.
        if (std::string(c.what) == "destroyed")
            RenDestroy(owner);
        else
            RenGetRecord(owner)->flags &= ~kRenFlagVisible;
        now += 1.0f;
        TrailEffectManager::UpdateAll();
        // The keeping trail stays at 5 rather than growing to 9: while its owner is hidden it
        // holds its old samples but takes no new ones.
        EXPECT_EQ(trail->SampleCount(), c.samples) << c.what;
        TrailBatches().clear();
        TrailEffectManager::SubmitAll();
        // The samples that were kept are still drawn although the owner is hidden, so the one
        // batch comes from the ring alone.
        EXPECT_EQ(TrailBatches().size(), c.keeps ? 1u : 0u) << c.what;
        TrailEffectManager::DestroyAll();
    }
}

TEST_F(TrailEffectTest, TheProbeReportsMovingHitsAtTheirMidpointAndIgnoresStillOnes)
{
    const Vec4 up(0, 1, 0, 0), down(0, -1, 0, 0);
    const struct {
        const char* what;
        std::vector<bool> hits;
        // Both arrays are indexed by cast, so a miss in the middle needs a filler entry to keep
        // the later hits aligned.
        std::vector<Vec4> positions, normals;
        // The cast count is listed apart from the reports because a probe can end early, or make
        // all its casts and report nothing.
        size_t casts, reports;
    } cases[] = {
        {"no hits", {}, {}, {}, 5, 0},
        {"a still hit", {true, true, true, true, true}, {Vec4(1, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(1, 0, 0, 1),
                                                         Vec4(1, 0, 0, 1), Vec4(1.005f, 0, 0, 1)},
         {up, up, up, up, up}, 5, 0},
        {"a moving hit", {true, true, false, true, true}, {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(), Vec4(3, 0, 0, 1),
                                                           Vec4(5, 0, 0, 1)},
         {up, up, up, up, up}, 5, 2},   // the miss between breaks the run: 0 → 1 and 3 → 5 are reported
        {"normals facing apart", {true, true, true}, {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(2, 0, 0, 1)},
         {up, down, up}, 2, 0},   // the probe ends at the second cast
    };
    for (const auto& c : cases) {
        TrailEffect* trail = Trail();
        trail->flags |= TrailEffect::kCollides;
        Frame(0.0f);
        // The first frame is run before the script is reset, so the casts and reports counted
        // belong to the second frame only.
        Probe() = ProbeScript{};
        Probe().hits = c.hits;
        Probe().positions = c.positions;
        Probe().normals = c.normals;
        Frame(4.0f);   // 5 samples: the newest 5 points are probed
        EXPECT_EQ(Probe().casts, c.casts) << c.what;
        ASSERT_EQ(Probe().movements.size(), c.reports) << c.what;
        if (std::string(c.what) == "a moving hit") {
            // The hits at 0 and 1 are reported at their midpoint, 0.5, with a movement of 1, the
            // later hit minus the earlier. The pair at 3 and 5 gives 4 and 2 in the same way. In
            // the still case a step of 0.005 is too small to be reported.
            EXPECT_FLOAT_EQ(Probe().reportedPositions[0].x, 0.5f);
            EXPECT_FLOAT_EQ(Probe().movements[0].x, 1.0f);
            EXPECT_FLOAT_EQ(Probe().reportedPositions[1].x, 4.0f);
            EXPECT_FLOAT_EQ(Probe().movements[1].x, 2.0f);
            EXPECT_FLOAT_EQ(Probe().reportedNormals[1].y, 1.0f);
        }
        // The flag must match the answer of the last cast made, not whether anything was reported.
        // With normals facing apart it is set after two casts and no report. The size checks come
        // first so that the index stays inside the script.
        EXPECT_EQ((trail->flags & TrailEffect::kHitting) != 0, c.hits.size() >= c.casts && c.hits.size() > 0 &&
                                                                   c.hits[c.casts - 1])
            << c.what;
        TrailEffectManager::DestroyAll();
    }
}

TEST_F(TrailEffectTest, TheProbeWaitsForAFrameOfSamplesAndForACallback)
{
    TrailEffect* trail = Trail();
    trail->flags |= TrailEffect::kCollides;
    // Every scripted answer is a miss, but misses are counted, so a count of 0 proves that no ray
    // was cast.
    Probe().hits.assign(20, false);
    Frame(0.0f);   // one sample: fewer than a frame's four
    EXPECT_EQ(Probe().casts, 0u);
    TrailEffectManager::Instance().hitCallback = nullptr;
    // The ring now holds 5 samples, enough for a probe, so only the absent callback can be holding
    // it back.
    Frame(4.0f);
    EXPECT_EQ(Probe().casts, 0u);
    // The last case turns the conditions round: samples and a callback are present, and the
    // cleared collide flag alone has to prevent the casts.
    trail->flags &= ~uint32_t(TrailEffect::kCollides);
    TrailEffectManager::Instance().hitCallback = [](const void*, const Vec4&) {};
    Frame(8.0f);
    EXPECT_EQ(Probe().casts, 0u);
}

} // namespace
