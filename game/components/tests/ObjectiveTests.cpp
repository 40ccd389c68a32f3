// Objective markers: the highlight's ramp, settle and fade on the
// renderer's highlight list, attributes read at initialisation, the radius
// query, and objectives made from a written world's markers.

#include "game/components/ObjectiveManager.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Each attribute defaults to 0, so an entity starts with no objective flags and a test switches on
// just what it needs. The names must match those hashed with NameCrc in the tests.
const char kObjectiveSchema[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_OBJECTIVE" name="Objective" class1="ATTRIB_CLASS_MARKER">
    <Bool name="objective_trackable" value="0" flags="REN"/>
    <Bool name="objective_hidden_from_map" value="0" flags="REN"/>
    <Bool name="objective_highlight" value="0" flags="REN"/>
    <Int name="objective_marker_kind" value="0" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

struct TestGfx : GfxState {};
// The lookup lambda in SetUp captures nothing, so it reaches the fixture's gfx through this
// global.
TestGfx* gGfx = nullptr;

constexpr float kFrame = 1.0f / 60.0f;

class ObjectiveTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        WorldTest::ReadSchemaTextOnce(kObjectiveSchema, "objective schema");
        RegisterCampaignSchema();
        // The tests edit this copy, so their values end with the fixture and the preferences it
        // came from keep theirs.
        prefs = *GetGamePrefs();
        SetLoadedGamePrefs(&prefs);
        MorvekResetEngineTime();
        gGfx = &gfx;
        SetGfxStateLookup([]() -> GfxState* { return gGfx; });
        gpObjectiveManager = &objectives;
        gpDisplayManager = &display;
    }
    void TearDown() override
    {
        for (DisplayComp* d : shown)
            d->modelInstance = nullptr;   // the stand-in instances are not the pool's
        display.DestroyAllComps();        // while their entities still exist
        // Entities go before the global manager pointers are cleared, so whatever their
        // destruction looks up through those pointers is still there.
        RenDestroyAll(false);
        gpObjectiveManager = nullptr;
        gpDisplayManager = nullptr;
        SetGfxStateLookup(nullptr);
        gGfx = nullptr;
        // prefs is a member of the fixture, so the pointer to it must be dropped before the
        // fixture dies.
        SetLoadedGamePrefs(nullptr);
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }
    // An entity with a location and a display whose model instance is a stand-in.
    RenID Make(const char* name, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        const RenID ren = MakeAt(name, at);
        if (DisplayComp* d = display.CreateComp(ren, 0)) {
            // The index is taken before the push, so the first display gets slot 0, the second
            // slot 1. The address serves just as a distinct identity to compare; there is no real
            // model instance behind it.
            d->modelInstance = reinterpret_cast<ModelInstance*>(&instances[shown.size()]);
            shown.push_back(d);
        }
        return ren;
    }
    // The attribute has to be set before the component is made, because initialisation turns it
    // into the request flag.
    ObjectiveComp* Highlighted(RenID ren)
    {
        RenAttribSetBoolean(ren, NameCrc("objective_highlight"), true);
        return objectives.CreateAndInitObjectiveComp(ren);
    }
    // ThinkAll takes no time step; it works from the global frame time, which therefore has to be
    // set first.
    void Frame(float dt = kFrame)
    {
        gEngineFrameTime = dt;
        objectives.ThinkAll();
    }

    PlenkPrefsDef prefs;   // the game's preferences as the tests set them
    TestGfx gfx;
    ObjectiveManager objectives;
    DisplayManager display;
    std::vector<DisplayComp*> shown;
    // One slot per display made, so a single test can call Make at most eight times.
    alignas(16) char instances[8][16] = {};
};

TEST_F(ObjectiveTest, TheRampClimbsDtPlusThreeTenThousandthsAFrameSoThePeakComesAfterAboutOneSecond)
{
    prefs.mfRampInTime = 0.5f, prefs.mfPeakIntensity = 1.0f, prefs.mfRampDownTime = 10.0f, prefs.mfTargetIntensity = 0.2f;
    ObjectiveComp* comp = Highlighted(Make("door"));
    ASSERT_NE(comp, nullptr);
    float previous = 0.0f;
    int rampFrames = 0;
    while (comp->elapsed < 0.5f) {   // the half second of ramp-in
        Frame();
        // With a peak of 1 and a ramp-in of 0.5 s the extra step is 0.0001 / 0.5 + 0.0001 =
        // 0.0003, on top of the frame's own time.
        EXPECT_NEAR(comp->intensity - previous, kFrame + 0.0003f, 1e-5f) << rampFrames;
        previous = comp->intensity;
        ++rampFrames;
    }
    // Summing 1/60 in floats may land just under or just over 0.5, hence the tolerance of one
    // frame.
    EXPECT_NEAR(rampFrames, 30, 1);
    EXPECT_NEAR(comp->intensity, rampFrames * (kFrame + 0.0003f), 1e-4f);   // about half the peak when the ramp-in ends
    Frame();
    // previous still holds the last ramp value, so any drop shows that the curve has turned
    // although the peak of 1 was not reached.
    EXPECT_LT(comp->intensity, previous);                            // the settle begins

    // A ramp-in long enough to reach the peak shows where it would lie.
    prefs.mfRampInTime = 2.0f;
    // The curve is copied at initialisation, so the longer ramp-in applies to this objective and
    // the door keeps its own.
    ObjectiveComp* slow = Highlighted(Make("gate"));
    int frames = 0;
    // The cap of 600 frames makes a ramp that never reaches the peak fail the test instead of
    // hanging it.
    while (slow->intensity < 1.0f && frames < 600) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames * kFrame, 1.0f, 0.05f);
    // Frame 60 would bring the sum to about 1.009, so exact equality shows that the intensity is
    // clamped to the peak.
    EXPECT_EQ(slow->intensity, 1.0f);
}

TEST_F(ObjectiveTest, SwitchedOffDuringTheRampItFadesAtSixPerSecondAndLeavesTheRendererBelowZero)
{
    prefs.mfRampInTime = 0.5f, prefs.mfPeakIntensity = 1.0f, prefs.mfRampDownTime = 10.0f;
    prefs.mTargetingLightColor = DefSchemaVector{1, 0.5f, 0.25f, 1};
    const RenID door = Make("door");
    ObjectiveComp* comp = Highlighted(door);
    Frame();
    ASSERT_EQ(gfx.GetHighlightCount(), 1);
    EXPECT_EQ(gfx.GetHighlight(0), display.FindComp(door)->GetModelInstance());
    // Twelve frames in all come to 0.2 s, well inside the ramp-in, so the intensity is still
    // climbing, at about 0.204.
    for (int i = 0; i < 11; ++i)
        Frame();
    const float at = comp->intensity;
    // The colour's second component is 0.5, scaled by the current intensity.
    EXPECT_NEAR(gfx.highlightColour.y, at * 0.5f, 1e-6f);

    comp->flags &= ~ObjectiveComp::kHighlightRequested;   // what "HighlightObjectiveOff" does
    int frames = 0;
    float previous = at;
    while (comp->flags & ObjectiveComp::kHighlightShowing) {
        Frame();
        ++frames;
        EXPECT_NEAR(previous - comp->intensity, 6.0f * kFrame, 1e-5f);
        previous = comp->intensity;
        // The frame that takes the intensity below zero also clears the showing flag, so these
        // checks hold just for the frames before it.
        if (comp->flags & ObjectiveComp::kHighlightShowing) {
            EXPECT_GE(comp->intensity, 0.0f);
            EXPECT_EQ(gfx.GetHighlightCount(), 1);
        }
    }
    EXPECT_LT(comp->intensity, 0.0f);
    // Each frame takes off 0.1: from about 0.204 the values run 0.104, 0.004, -0.096, so it takes
    // floor(2.04) + 1 = 3 frames.
    EXPECT_EQ(frames, int(std::floor(at / (6.0f * kFrame))) + 1);
    EXPECT_EQ(gfx.GetHighlightCount(), 0);

    // Asked again it starts the curve afresh; nothing is drawn in a still frame.
    comp->flags |= ObjectiveComp::kHighlightRequested;
    Frame(0.0f);
    // With no frame time just the 0.0003 step remains. The sum starts from 0, not from the
    // negative value the fade left behind.
    EXPECT_EQ(comp->intensity, 0.0f + 0.0001f / 0.5f + 0.0001f);
    EXPECT_EQ(gfx.GetHighlightCount(), 1);
}

TEST_F(ObjectiveTest, AnObjectiveDestroyedWhileShowingLeavesTheRenderersList)
{
    const RenID door = Make("door");
    Highlighted(door);
    Frame();
    ASSERT_EQ(gfx.GetHighlightCount(), 1);
    // No frame runs between this and the check, so destruction itself must take the model instance
    // off the list.
    objectives.DestroyComp(door);
    EXPECT_EQ(gfx.GetHighlightCount(), 0);
    EXPECT_EQ(objectives.FindComp(door), nullptr);
}

TEST_F(ObjectiveTest, InitReadsTheAttributesAndCopiesTheCurveOnce)
{
    const RenID door = Make("door");
    RenAttribSetBoolean(door, NameCrc("objective_trackable"), true);
    RenAttribSetBoolean(door, NameCrc("objective_hidden_from_map"), true);
    RenAttribSetInt(door, NameCrc("objective_marker_kind"), 3);
    ObjectiveComp* comp = objectives.CreateObjectiveComp(door);
    ASSERT_NE(comp, nullptr);
    // Creation alone does not read the attributes, although they are already set.
    EXPECT_EQ(comp->flags, 0u);
    // Stale bits are planted here so that the exact comparison after initialisation shows they are
    // dropped.
    comp->flags = ObjectiveComp::kClearedAtInit | ObjectiveComp::kHighlightShowing;
    // Changed between creation and initialisation: finding 0.75 later proves that the curve is
    // copied at initialisation.
    prefs.mfPeakIntensity = 0.75f;
    EXPECT_EQ(objectives.InitObjectiveComp(door), comp);
    EXPECT_EQ(comp->flags, ObjectiveComp::kTrackable | ObjectiveComp::kHiddenFromMap);
    EXPECT_EQ(comp->markerKind, 3);
    prefs.mfPeakIntensity = 0.25f;
    EXPECT_EQ(comp->peakIntensity, 0.75f);
    // Creating a second time hands back the existing component.
    EXPECT_EQ(objectives.CreateObjectiveComp(door), comp);
    // This entity has no objective component, and initialisation does not make one.
    EXPECT_EQ(objectives.InitObjectiveComp(Make("other")), nullptr);
}

TEST_F(ObjectiveTest, TheRadiusQueryFindsOnlyObjectivesInTheWorld)
{
    const RenID near = Make("near", Vec4(1, 0, 0, 1));
    const RenID gone = Make("gone", Vec4(0, 0, 1, 1));
    const RenID far = Make("far", Vec4(50, 0, 0, 1));
    for (RenID r : {near, gone, far})
        objectives.CreateAndInitObjectiveComp(r);
    // The entity leaves the world but is not destroyed here. At distance 1 it would otherwise
    // match wherever the near one does.
    RenRemoveFromWorld(RenGetRecord(gone));
    static CompsInRadius<ObjectiveComp> result;
    struct Case {
        float radius;
        int maximum;
        // The near one lies at distance 1 and the far one at 50, so radius 10 finds one and 100
        // finds two, unless the maximum cuts that to one. A radius of -5 must find nothing;
        // squared without a sign check it would act like 5 and find the near one.
        int expected;
    } cases[] = {{10.0f, 256, 1}, {100.0f, 256, 2}, {100.0f, 1, 1}, {0.0f, 256, 0}, {-5.0f, 256, 0}, {100.0f, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(objectives.GetObjectivesInRadius(Vec4(0, 0, 0, 1), c.radius, result, c.maximum), c.expected)
            << c.radius << " " << c.maximum;
        for (int i = 0; i < result.count; ++i)
            EXPECT_NE(result.comps[i]->renID, gone);
    }
}

TEST_F(ObjectiveTest, AMarkerWithTheObjectiveGroupBecomesAnInitialisedObjective)
{
    WorldWriter::Marker door;
    door.type = "DT_XFORM", door.name = "door", door.markerType = "Transform";
    // Attribute values are written as text, and carrying this group is what gets the marker its
    // component: the test itself never creates one.
    door.attribs = {{"ATTRIB_GROUP_OBJECTIVE", "objective_trackable", "1"},
                    {"ATTRIB_GROUP_OBJECTIVE", "objective_marker_kind", "2"}};
    WorldWriter::MarkerSet set;
    set.markers = {door};
    LoadMainSet(set);
    const Ren* ren = Find("r/main/door");
    ASSERT_NE(ren, nullptr);
    const ObjectiveComp* comp = objectives.FindComp(ren->renID);
    ASSERT_NE(comp, nullptr);
    // Exact equality also shows that the attributes the marker leaves out keep their default of 0.
    EXPECT_EQ(comp->flags, ObjectiveComp::kTrackable);
    EXPECT_EQ(comp->markerKind, 2);
}

} // namespace
