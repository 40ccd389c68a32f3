/*
 * Checks plant constraints on three points: which may stand for one another, when their window
 * opens and closes, and where their target lies. The fixture's helpers build constraints either
 * with a window, for the timing and target tests, or with bone, offset and target names, for the
 * comparison tests. Timing runs from a block position U through a timewarp curve to seconds, and
 * targets are then blended by the weights of a BlendSet. Stored positions must be set before a
 * target is computed.
 */
#include "animation/core/Constraint.h"

#include "animation/core/tests/BlockTestSupport.h"

namespace BlockTest {
namespace {

class ConstraintTest : public BlockFixture {
protected:
    // A plant over [begin, end] of a block whose curve runs one clip over `seconds`.
    std::unique_ptr<PlantConstraint> Plant(float begin, float end)
    {
        auto plant = std::make_unique<PlantConstraint>("DT_RANIM_PLANT_CONSTRAINT");
        auto* b = new BlockEvent("DT_RANIM_BLOCK_EVENT");
        auto* e = new BlockEvent("DT_RANIM_BLOCK_EVENT");
        b->SetEventU(begin);
        e->SetEventU(end);
        // Pairing comes first because SetWindowEvents refuses events that are not a pair. Once it
        // returns true the plant holds both events, so nothing here deletes them.
        BlockEvent::PairWindow(*b, *e);
        EXPECT_TRUE(plant->SetWindowEvents(b, e));
        return plant;
    }
    // Gives the plant no window events, so it suits the equivalence and slot tests but is never
    // inside a window.
    static std::unique_ptr<PlantConstraint> Made(bool ground, const char* bone, float offsetX, const char* target)
    {
        std::unique_ptr<PlantConstraint> c(ground ? new GroundPlantConstraint()
                                                  : new PlantConstraint("DT_RANIM_PLANT_CONSTRAINT"));
        // The name hash is unsigned and the definition field signed; the cast keeps the bits, so
        // equal names still compare equal.
        c->PlantBlock()->mBone = int32_t(NameCrc(bone));
        c->PlantBlock()->mEndEffector = int32_t(NameCrc(bone));
        c->PlantBlock()->mTarget = int32_t(NameCrc(target));
        c->SetBoneOffset(offsetX, 0.0f, 0.0f);
        return c;
    }
    // Clip 0 at full weight, so results for it are not blended with another clip's.
    static BlendSet First()
    {
        BlendSet set;
        set.Add(0, 1.0f);
        return set;
    }
};

// Each pair is compared in both directions, because equivalence has to be symmetric even between a
// plain and a ground plant. The offset tolerance lies between 0.03 and 0.04.
TEST_F(ConstraintTest, PlantsOfOneBoneAndNearbyOffsetsAreEquivalent)
{
    struct Case {
        const char* what;
        bool groundA, groundB;
        const char* boneB;
        float offsetB;
        bool equivalent;
    } const cases[] = {
        {"a plant and a ground plant", false, true, "foot", 0.0f, true},
        {"offsets 0.03 apart", false, false, "foot", 0.03f, true},
        {"offsets 0.04 apart", false, false, "foot", 0.04f, false},
        {"another bone", true, true, "hand", 0.0f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Made(c.groundA, "foot", 0.0f, "");
        auto b = Made(c.groundB, c.boneB, c.offsetB, "");
        EXPECT_EQ(a->IsEquivalent(b.get()), c.equivalent);
        EXPECT_EQ(b->IsEquivalent(a.get()), c.equivalent);
    }
    auto plant = Made(false, "foot", 0.0f, "");
    Constraint base("DT_RANIM_CONSTRAINT");
    EXPECT_FALSE(plant->IsEquivalent(nullptr));
    EXPECT_FALSE(plant->IsEquivalent(&base));
    // The base class must refuse the plant too, or the answer would depend on which side is asked.
    EXPECT_FALSE(base.IsEquivalent(plant.get()));
}

TEST_F(ConstraintTest, GroundPlantsShareOnlyWithGroundPlantsAndPlantsWithTheirTarget)
{
    auto plain = Made(false, "foot", 0.0f, "floor");
    auto otherTarget = Made(false, "foot", 0.0f, "wall");
    auto ground = Made(true, "foot", 0.0f, "floor");
    auto ground2 = Made(true, "hand", 0.0f, "ceiling");
    EXPECT_FALSE(ground->CanShareSlot(plain.get()));     // a ground plant never joins a plain plant's slot
    EXPECT_TRUE(plain->CanShareSlot(ground.get()));      // a plain plant joins a ground plant's of its target
    EXPECT_FALSE(plain->CanShareSlot(ground2.get()));
    EXPECT_FALSE(plain->CanShareSlot(otherTarget.get()));
    // Neither bone nor target matches here: two ground plants share on their kind alone.
    EXPECT_TRUE(ground->CanShareSlot(ground2.get()));
    EXPECT_FALSE(plain->CanShareSlot(nullptr));
}

TEST_F(ConstraintTest, WindowsCountRealTimeAndWrapOnlyOnLoopingBlocks)
{
    const float table[] = {0.0f, 2.0f};   // one clip of 2 s over U 0 to 1
    TimewarpCurve curve(1, table, 2, "DT_RANIM_TIMEWARP_CURVE");
    auto plant = Plant(0.25f, 0.5f);
    const BlendSet set = First();
    EXPECT_TRUE(plant->IsTimeInWindow(0.3f, set));
    EXPECT_FALSE(plant->IsTimeInWindow(0.6f, set));
    // The window U 0.25 to 0.5 is 0.5 s to 1.0 s on this curve. At U 0.1, which is 0.2 s, it
    // starts in 0.3 s and ends in 0.8 s; inside it the start is 0. At U 0.75 the window has
    // passed: -1 for both without looping, else the 0.5 s left in the block plus 0.5 s or 1.0 s of
    // the next loop.
    struct Case {
        float u;
        bool looping;
        float start, end;
    } const cases[] = {
        {0.1f, false, 0.3f, 0.8f}, {0.3f, false, 0.0f, 0.4f}, {0.75f, false, -1.0f, -1.0f},
        {0.75f, true, 0.5f + 0.5f, 0.5f + 1.0f}, {0.1f, true, 0.3f, 0.8f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << (c.looping ? " looping" : ""));
        EXPECT_NEAR(plant->TimeUntilWindowStart(c.u, set, curve, c.looping), c.start, 1e-4f);
        EXPECT_NEAR(plant->TimeUntilWindowEnd(c.u, set, curve, c.looping), c.end, 1e-4f);
    }
    PlantConstraint open("DT_RANIM_PLANT_CONSTRAINT");
    EXPECT_FALSE(open.IsTimeInWindow(0.3f, set));
    auto* lonely = new BlockEvent("DT_RANIM_BLOCK_EVENT");
    EXPECT_FALSE(open.SetWindowEvents(lonely, nullptr));   // not a pair: the caller keeps it
    delete lonely;
}

TEST_F(ConstraintTest, TheTargetFollowsTheReferenceTracksMotionSinceTheClipsStart)
{
    // Clip "still" holds its root; clip "moving" carries it 1 unit along x over 1 s.
    AnimWrite::Clip still;
    still.name = "still";
    still.tracks = {PoseTest::RawTrack(NameCrc("root[0]"), {0.0, 1.0}, {PoseTest::Identity(), PoseTest::Identity()})};
    AddLoadedClip("still", std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(still)), false);
    AnimWrite::Clip moving;
    moving.name = "moving";
    moving.tracks = {PoseTest::RawTrack(NameCrc("root[0]"), {0.0, 1.0}, {PoseTest::Identity(), PoseTest::Move(1, 0, 0)})};
    AddLoadedClip("moving", std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(moving)), false);

    const float table[] = {0.0f, 1.0f};
    TimewarpCurve curve(1, table, 2, "DT_RANIM_TIMEWARP_CURVE");
    // The point as stored, at x 2 and z 1. Only x may change in the cases, since the moving clip
    // travels along x alone.
    const float position[] = {2.0f, 0.0f, 1.0f};
    struct Case {
        const char* clip;
        float u;
        float x;
    } const cases[] = {
        {"still", 0.5f, 2.0f},
        {"moving", 0.0f, 2.0f},
        {"moving", 0.5f, 1.5f},    // moved forward by 0.5: the point is 0.5 behind
        {"moving", 0.25f, 1.75f},  // inside the window
        {"moving", 0.75f, 2.25f},  // past the window: it comes next loop, from the clip's end
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip << " at " << c.u);
        auto plant = Plant(0.2f, 0.6f);
        // The clips are indexed in the order they were added above: "still" is 0 and "moving" is
        // 1.
        const void* clip = mClips[std::string(c.clip) == "still" ? 0 : 1]->BlockBytes();
        plant->SetPositions(position, nullptr, &clip, 1);
        const VintraMath::TQPair target = plant->ComputeTarget(c.u, curve, First());
        EXPECT_NEAR(target.t.x, c.x, 1e-4f);
        EXPECT_NEAR(target.t.y, 0.0f, 1e-4f);
        EXPECT_NEAR(target.t.z, 1.0f, 1e-4f);
    }
}

TEST_F(ConstraintTest, BlendingTargetsKeepsTheWeightedMeanDistance)
{
    const float table[] = {0.0f, 0.0f, 1.0f, 1.0f};
    TimewarpCurve curve(2, table, 2, "DT_RANIM_TIMEWARP_CURVE");
    auto plant = Plant(0.0f, 1.0f);
    // Two points one unit from the origin, on x and on y. Their plain average (0.5, 0.5) would be
    // only 0.707 away; the blend keeps the direction but restores the length to 1, giving about
    // (0.707, 0.707).
    const float positions[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    const void* clips[] = {nullptr, nullptr};   // no reference track: the stored positions stand
    plant->SetPositions(positions, nullptr, clips, 2);
    BlendSet set;
    set.Add(0, 0.5f);
    set.Add(1, 0.5f);
    const VintraMath::TQPair target = plant->ComputeTarget(0.5f, curve, set);
    EXPECT_NEAR(std::sqrt(target.t.x * target.t.x + target.t.y * target.t.y), 1.0f, 1e-5f);
    EXPECT_NEAR(target.t.x, target.t.y, 1e-5f);
}

} // namespace
} // namespace BlockTest
