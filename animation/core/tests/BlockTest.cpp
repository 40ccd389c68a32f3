/*
 * Tests block events and the blocks that hold them. The event half covers where an event falls
 * under a blend set, how begin and end windows are paired, and the order in which factories are
 * asked to create one. The block half covers naming, binding, connections and the timings read
 * through the curve. Binding is the step to watch: it looks up and locks clips and the overlay,
 * pairs window events and trims the event list, so several tests compare the state before and
 * after Bind, and check that the locks go when the block is destroyed.
 */
#include "animation/core/BlockConnection.h"
#include "animation/core/tests/BlockTestSupport.h"

#include <cstring>

namespace {

using namespace BlockTest;

// Builds a blend set from (animation index, weight) pairs, in the order given and without
// normalising the weights.
BlendSet Set(std::vector<std::pair<int, float>> const& pairs)
{
    BlendSet s;
    for (auto const& [index, weight] : pairs)
        s.Add(index, weight);
    return s;
}

// --- events -----------------------------------------------------------------------------

class BlockEventTest : public BlockFixture {};

TEST_F(BlockEventTest, EventUUnderABlendSet)
{
    struct Case {
        const char* what;
        int animIdx;                 // SetAnimU when not −1
        std::vector<float> animUs;   // else SetAnimEventUs
        std::vector<std::pair<int, float>> set;
        float expected;
    };
    // A U of -1 means the animation has none and is left out of the mean. In the fourth case only
    // animation 0 has both a U and a weight, so the result is 0.2; with all weights 0 the plain
    // mean of the valid entries is (0.2 + 0.6) / 2 = 0.4. Indices past the array are treated as
    // having no U. An event tied to one animation yields its U if that animation has weight in the
    // set, and -1 otherwise.
    const Case cases[] = {
        {"own animation weighted", 2, {}, {{0, 0.7f}, {2, 0.3f}}, 0.4f},
        {"own animation at weight 0", 2, {}, {{0, 1.0f}, {2, 0.0f}}, -1.0f},
        {"own animation not in the set", 2, {}, {{0, 1.0f}}, -1.0f},
        {"weighted mean skips −1", -1, {0.2f, -1.0f, 0.6f}, {{0, 0.5f}, {1, 0.5f}, {2, 0.0f}}, 0.2f},
        {"no weight: plain mean", -1, {0.2f, -1.0f, 0.6f}, {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}}, 0.4f},
        {"no animation has a U", -1, {0.2f, -1.0f, 0.6f}, {{1, 1.0f}}, -1.0f},
        {"array shorter than the set", -1, {0.3f}, {{0, 0.5f}, {1, 0.5f}}, 0.3f},
        {"only past the array", -1, {0.3f}, {{4, 1.0f}}, -1.0f},
    };
    for (Case const& c : cases) {
        BlockEvent event("DT_RANIM_BLOCK_EVENT");
        if (c.animIdx != -1)
            event.SetAnimU(c.animIdx, 0.4f);
        else
            event.SetAnimEventUs(c.animUs.data(), int(c.animUs.size()));
        EXPECT_NEAR(event.GetEventU(Set(c.set)), c.expected, 1e-6f) << c.what;
    }
}

TEST_F(BlockEventTest, SettingOneKindOfTimingClearsTheOthers)
{
    BlockEvent event("DT_RANIM_BLOCK_EVENT");
    EXPECT_EQ(event.TriggerType(), kTriggerEachLoop);
    EXPECT_EQ(event.Block()->mAnimIdx, -1);
    // An event holds one kind of timing at a time: a U per animation, a U on one animation, or a
    // single U for all. Each setter below must wipe what the previous one stored, or the stale
    // value could still be picked up.
    const float us[] = {0.1f, 0.2f};
    event.SetAnimEventUs(us, 2);
    event.SetAnimU(1, 0.7f);
    EXPECT_EQ(event.Block()->mAnimEventUsCount, 0u);
    event.SetEventU(0.5f);
    EXPECT_EQ(event.Block()->mAnimIdx, -1);
    // With a single U the animation index plays no part, so even animation 3 gets 0.5.
    EXPECT_FLOAT_EQ(event.GetEventUForAnim(3), 0.5f);
}

TEST_F(BlockEventTest, WindowEndsAreValidOnlyPaired)
{
    BlockEvent begin("DT_RANIM_BLOCK_EVENT"), end("DT_RANIM_BLOCK_EVENT"), bare("DT_RANIM_BLOCK_EVENT");
    begin.SetEventU(0.2f);
    end.SetEventU(0.6f);
    // The type is written straight into the definition to get an end without a partner. It is
    // invalid although it has a U, since a window end needs its pair.
    end.Block()->mWindowType = kWindowEnd;
    EXPECT_FALSE(end.IsValid());
    BlockEvent::PairWindow(begin, end);
    EXPECT_TRUE(end.IsValid());
    EXPECT_EQ(begin.WindowType(), kWindowBegin);
    EXPECT_EQ(end.GetPair(), &begin);
    EXPECT_TRUE(begin.IsWindowOrdered(0.0f));
    // Unpairing does more than clear the link: the end drops back to kWindowPreEnd, the state from
    // which Bind can pair it again.
    end.Unpair();
    EXPECT_EQ(end.WindowType(), kWindowPreEnd);
    EXPECT_EQ(end.GetPair(), nullptr);
    EXPECT_FALSE(bare.IsValid());  // no U at all
}

TEST_F(BlockEventTest, WindowOrderUnderExtrapolation)
{
    // Per-animation widths 0.4 and 0.1: extrapolating past the 0.1 end
    // makes the window negative.
    BlockEvent begin("DT_RANIM_BLOCK_EVENT"), end("DT_RANIM_BLOCK_EVENT");
    const float b[] = {0.1f, 0.1f}, e[] = {0.5f, 0.2f};
    begin.SetAnimEventUs(b, 2);
    end.SetAnimEventUs(e, 2);
    BlockEvent::PairWindow(begin, end);
    // Without extrapolation the narrower window still has a positive width, 0.2 - 0.1 = 0.1, so
    // the order holds.
    EXPECT_TRUE(begin.IsWindowOrdered(0.0f));
    EXPECT_FALSE(begin.IsWindowOrdered(1.0f));  // 2 × 0.1 − 0.4 < 0
}

// A factory with a letter to show its place in the registry. By default it makes nothing, which
// lets a test see whether the registry moves on to the next one.
struct NamedFactory : BlockEventFactory {
    explicit NamedFactory(char n, bool makes = false) : name(n), makes(makes) {}
    BlockEvent* Create(const char**, const char*, int) override
    {
        return makes ? new BlockEvent("DT_RANIM_BLOCK_EVENT") : nullptr;
    }
    char name;
    bool makes;
};

TEST_F(BlockEventTest, FactoriesRunInFallingPriorityLatestFirstAmongEquals)
{
    BlockEventFactoryRegistry registry;
    // A and C share priority 5, and C, registered later, goes ahead of A; B comes first with 10.
    // The registry takes ownership of the factories.
    registry.Register(new NamedFactory('A'), 5);
    registry.Register(new NamedFactory('B'), 10);
    registry.Register(new NamedFactory('C', true), 5);
    std::string order;
    for (auto const& info : registry.Factories())
        order += static_cast<NamedFactory*>(info.factory.get())->name;
    EXPECT_EQ(order, "BCA");
    // A factory returning null is no failure: the registry asks the next in order and stops at the
    // first event made. If none makes one, or none is registered, the result is null.
    std::unique_ptr<BlockEvent> made(registry.Create(nullptr, nullptr, 1));
    EXPECT_NE(made, nullptr);  // B makes none, C does
    BlockEventFactoryRegistry empty;
    EXPECT_EQ(empty.Create(nullptr, nullptr, 1), nullptr);
}

// --- blocks -----------------------------------------------------------------------------

class BlockObjectTest : public BlockFixture {};

TEST_F(BlockObjectTest, AnUnnamedBlockOfOneAnimationTakesTheClipName)
{
    AddClip("walk_fwd", 1.0);
    std::string report;
    EXPECT_FALSE(mBlock->IsWellFormed(&report));
    // Sets the name and its CRC together; lookups go by the CRC, so the two must not drift apart.
    mBlock->NameFromAnimation();
    EXPECT_STREQ(mBlock->Def()->mName, "walk_fwd");
    EXPECT_EQ(uint32_t(mBlock->Def()->mNameCrc), NameCrc("walk_fwd"));
    EXPECT_TRUE(mBlock->IsWellFormed());
}

TEST_F(BlockObjectTest, TwoAnimationsLeaveTheBlockUnnamedAndReportedByClip)
{
    AddClip("left", 1.0);
    AddClip("right", 1.0);
    // Two animations give no single clip name to take, so the block stays unnamed and the report
    // lists the clips to help identify it.
    mBlock->NameFromAnimation();
    EXPECT_STREQ(mBlock->Def()->mName, "");
    std::string report;
    EXPECT_FALSE(mBlock->IsWellFormed(&report));
    EXPECT_EQ(report, "Block is not well formed: no name can be resolved.  Block has 2 animations:\n\tleft\n\tright\n");

    Block empty("DT_RANIM_BLOCK");
    empty.SetName("idle");
    // The report string still holds the earlier message here and is expected to contain just the
    // new one, so IsWellFormed replaces the text rather than appending.
    EXPECT_FALSE(empty.IsWellFormed(&report));
    EXPECT_EQ(report, "Block is not well formed idle: it has no animations.\n");
}

TEST_F(BlockObjectTest, WindowPairingPrefersTheNearestFirstPreEnd)
{
    AddClip("a", 1.0);
    // Two PreBegins of one window id and one PreEnd: the first takes it.
    BlockEvent* first = NewEvent();
    BlockEvent* second = NewEvent();
    BlockEvent* close = NewEvent();
    // Another window, listed first: a PreEnd before its PreBegin (distance 0)
    // beats a later one.
    BlockEvent* begin = NewEvent();
    BlockEvent* later = NewEvent();
    BlockEvent* before = NewEvent();
    const struct {
        BlockEvent* e;
        int window, id;
        float u;
    } setup[] = {{first, kWindowPreBegin, 1, 0.2f}, {second, kWindowPreBegin, 1, 0.3f}, {close, kWindowPreEnd, 1, 0.5f},
                 {begin, kWindowPreBegin, 2, 0.5f}, {later, kWindowPreEnd, 2, 0.9f},    {before, kWindowPreEnd, 2, 0.1f}};
    for (auto const& s : setup) {
        s.e->SetEventU(s.u);
        s.e->Block()->mWindowType = s.window;
        s.e->Block()->mWindowID = s.id;
    }
    // List order decides between the begins of window 1: first takes the end at 0.5 although
    // second, at 0.3, lies closer. For window 2 distance decides between the ends: later is 0.9 -
    // 0.5 = 0.4 away, while before, at 0.1, counts as 0 and wins even though it is listed after.
    SetEvents({begin, later, before, first, second, close});
    mBlock->Bind();
    EXPECT_EQ(first->GetPair(), close);
    EXPECT_EQ(close->WindowType(), kWindowEnd);
    EXPECT_EQ(second->GetPair(), nullptr);
    // Events left without a partner keep their Pre type, which marks them as still unpaired.
    EXPECT_EQ(second->WindowType(), kWindowPreBegin);
    EXPECT_EQ(begin->GetPair(), before);
    EXPECT_EQ(later->WindowType(), kWindowPreEnd);
}

TEST_F(BlockObjectTest, BindingTwiceLocksEachClipOnceUntilTheBlockGoes)
{
    AddClip("a", 1.0);
    AddClip("b", 2.0);
    const uint32_t missing = NameCrc("missing");
    // Adds an animation whose clip is not in the catalog, to show that binding carries on past it
    // and leaves the slot empty.
    AddAnimation(missing);
    const int32_t before = LockCount(mClipCrcs[0]);
    mBlock->Bind();
    // A second Bind must not lock again: the block releases its clips once, so an extra lock would
    // keep the count from returning to its earlier value.
    mBlock->Bind();
    EXPECT_TRUE(mBlock->IsBound());
    EXPECT_EQ(LockCount(mClipCrcs[0]), before + 1);
    EXPECT_EQ(LockCount(mClipCrcs[1]), before + 1);
    EXPECT_NE(mBlock->GetAnimClip(0), nullptr);
    EXPECT_EQ(mBlock->GetAnimClip(2), nullptr);   // a missing clip stays null
    EXPECT_EQ(mBlock->GetAnimIndex(mClipCrcs[1]), 1);
    // The missing animation occupies slot 2 but cannot be found by its CRC, because it has no
    // clip.
    EXPECT_EQ(mBlock->GetAnimIndex(missing), -1);
    EXPECT_FLOAT_EQ(mBlock->GetAnimLength(1), 2.0f);   // no curve: the clip's duration
    EXPECT_FLOAT_EQ(mBlock->GetAnimLength(2), 0.0f);
    mBlock.reset();
    EXPECT_EQ(LockCount(mClipCrcs[0]), before);
}

TEST_F(BlockObjectTest, BindingLocksTheOverlayOnceWithItsBoneNameCrcs)
{
    AddClip("a", 1.0);
    char arm[] = "arm", hand[] = "hand";
    DefAnimOverlayBone bones[3] = {};
    bones[0].mBoneName = arm;
    // A bone without a name is allowed and gets CRC 0, keeping the CRC array in step with the bone
    // array.
    bones[1].mBoneName = nullptr;
    bones[2].mBoneName = hand;
    DefAnimOverlay overlay{};
    overlay.mpOverlayBonesCount = 3;
    overlay.mpOverlayBones = bones;
    const uint32_t key = NameCrc("arms_overlay");
    // The catalog item points at the overlay on this test's stack, which is why GetOverlay can be
    // compared with its address.
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(key, ASSET_TYPE_ANIM_OVERLAY, 0, &overlay, sizeof overlay);
    ASSERT_NE(item, nullptr);
    const int32_t before = item->mLockCount.load();

    mBlock->SetOverlayKey(int32_t(key));
    mBlock->Bind();
    mBlock->Bind();
    EXPECT_EQ(mBlock->GetOverlay(), &overlay);
    EXPECT_EQ(item->mLockCount.load(), before + 1);
    const uint32_t* crcs = mBlock->GetOverlayBoneCrcs();
    ASSERT_NE(crcs, nullptr);
    EXPECT_EQ(crcs[0], NameCrc("arm"));
    EXPECT_EQ(crcs[1], 0u);
    EXPECT_EQ(crcs[2], NameCrc("hand"));

    mBlock.reset();
    EXPECT_EQ(item->mLockCount.load(), before);
    // Cleared before removal so that the catalog is left with no pointer to stack memory.
    item->mData = nullptr;
    AssetCatalog::RemoveItem(key, ASSET_TYPE_ANIM_OVERLAY);
}

TEST_F(BlockObjectTest, EventIndicesAreBytesAndForeignEventsHaveNone)
{
    AddClip("a", 1.0);
    std::vector<BlockEvent*> events;
    // One event more than a byte can number. As 255 stands for "not in this block", the usable
    // indices are 0 to 254 and a block can keep at most 255 events.
    for (int i = 0; i < 257; ++i) {
        events.push_back(NewEvent());
        events.back()->SetEventU(0.5f);
    }
    SetEvents(events);
    EXPECT_EQ(mBlock->GetEventIndex(events[3]), 3);
    BlockEvent foreign("DT_RANIM_BLOCK_EVENT");
    EXPECT_EQ(mBlock->GetEventIndex(&foreign), 255);
    EXPECT_EQ(mBlock->GetEventIndex(events[255]), 255);  // no byte index of its own
    mBlock->Bind();
    // Bind drops the two events past the limit, so the test now goes through the block's own list
    // instead of the events vector.
    EXPECT_EQ(mBlock->GetEventCount(), 255);   // the rest are dropped
    EXPECT_EQ(mBlock->GetEventIndex(mBlock->GetEvent(254)), 254);
}

TEST_F(BlockObjectTest, TransitionTypeComesFromTheConnectionElseTheTarget)
{
    Block target("DT_RANIM_BLOCK");
    target.SetName("run");
    target.SetDefaultTransitionType(1);
    // With no connection, the target's default type is used.
    EXPECT_EQ(mBlock->GetTransitionType(target), 1);
    EXPECT_EQ(mBlock->GetConnectionTo(target), nullptr);

    auto* connection = new BlockConnection("DT_RANIM_BLOCK_CONNECTION");
    // The target belongs to no chore, so the chore half of its full name is 0 and the connection
    // must say the same to match.
    connection->Block()->mEndBlock.mChoreCrc = 0;
    connection->Block()->mEndBlock.mBlockCrc = int32_t(NameCrc("run"));
    connection->Block()->mTransitionType = 0;
    mBlock->AddConnection(connection);
    EXPECT_EQ(mBlock->GetConnectionTo(target), connection->Block());
    // Type 0 from the connection beats the target's default of 1, so 0 is a proper value here and
    // not a sign of "unset".
    EXPECT_EQ(mBlock->GetTransitionType(target), 0);
    DefRAnimFullBlockNameCrc other{};
    other.mChoreCrc = 7;
    other.mBlockCrc = int32_t(NameCrc("run"));
    EXPECT_EQ(mBlock->FindConnectionByName(other), nullptr);  // both CRCs must match
}

// The warped length and the time of the earliest event, in seconds through
// the curve for the blend set (animation 0 alone for an empty one); without
// a curve, or without events, 0.
TEST_F(BlockObjectTest, TheWarpedLengthAndTheFirstEventTimeComeThroughTheCurve)
{
    BlendSet none;
    EXPECT_EQ(mBlock->GetWarpedLength(none), 0.0f) << "no curve";
    AddClip("a", 1.0);
    AddClip("b", 2.0);
    // Values are grouped by curve point, one per animation: both start at 0 s, then animation 0
    // ends at 1 s and animation 1 at 2 s. This gives the lengths expected below, and turns U 0.3
    // into 0.3 s or 0.6 s.
    SetCurve({0, 0, 1, 2}, 2);
    EXPECT_NEAR(mBlock->GetWarpedLength(none), 1.0f, 1e-5f);
    EXPECT_NEAR(mBlock->GetWarpedLength(Set({{1, 1.0f}})), 2.0f, 1e-5f);
    EXPECT_EQ(mBlock->GetFirstEventTime(none), 0.0f) << "no events";
    BlockEvent* late = NewEvent();
    BlockEvent* early = NewEvent();
    late->SetEventU(0.8f);
    early->SetEventU(0.3f);
    SetEvents({late, early});
    EXPECT_NEAR(mBlock->GetFirstEventTime(none), 0.3f, 1e-5f) << "the earliest, not the first listed";
    EXPECT_NEAR(mBlock->GetFirstEventTime(Set({{1, 1.0f}})), 0.6f, 1e-5f);
}

TEST_F(BlockObjectTest, FadeDurationsFromDefaultsFixedTimesAndTheCurve)
{
    AddClip("a", 1.0);
    AddClip("b", 2.0);
    SetCurve({0, 0, 1, 2}, 2);
    BlendSet none;
    // Without fade events both durations come from the global options.
    EXPECT_FLOAT_EQ(mBlock->GetFadeInDuration(none), GetAnimSystemOptions().mDefaultTransitionDuration);
    EXPECT_FLOAT_EQ(mBlock->ComputeDuration(none), GetAnimSystemOptions().mDefaultFadeOutOffset);

    auto* in = new BlockEventFadeIn("DT_RANIM_BLOCK_EVENT_FADE_IN");
    in->SetEventU(0.5f);
    mBlock->SetFadeInEvent(in);
    auto* out = new BlockEventFadeOut("DT_RANIM_BLOCK_EVENT_FADE_OUT");
    out->SetEventU(0.75f);
    mBlock->SetFadeOutEvent(out);
    EXPECT_NEAR(mBlock->GetFadeInDuration(none), 0.5f, 1e-5f);        // animation 0 alone: 1 s clip
    // Measured from the fade-out event to the end: U 0.75 on a 1 s animation leaves 0.25 s.
    EXPECT_NEAR(mBlock->ComputeDuration(none), 0.25f, 1e-5f);
    EXPECT_NEAR(mBlock->GetFadeInDuration(Set({{1, 1.0f}})), 1.0f, 1e-5f);  // the 2 s clip
    // A fixed duration overrides the event's position: the U of 0.5 would still give 0.5 s, but
    // 0.3 s is returned.
    in->FadeInBlock()->mIsFixedDuration = 1;
    in->FadeInBlock()->mFixedDuration = 0.3f;
    EXPECT_FLOAT_EQ(mBlock->GetFadeInDuration(none), 0.3f);
    EXPECT_FLOAT_EQ(mBlock->GetAnimLength(1), 2.0f);
}

} // namespace
