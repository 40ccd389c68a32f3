// Bone index sets: assignment, sorted merges, lower bounds and validity.
#include "animation/core/BoneIndexSet.h"
#include "animation/core/AnimSystemOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Morvek::Animation;

// Copies the indices into ints, so that a failed comparison prints plain numbers and not
// characters.
std::vector<int> Contents(BoneIndexSet const& set)
{
    return std::vector<int>(set.Indices(), set.Indices() + set.Count());
}

TEST(BoneIndexSetTest, MergeMakesTheSortedUnion)
{
    struct Case {
        std::vector<uint8_t> first;  // assigned when not empty
        std::vector<uint8_t> merged;
        std::vector<int> expected;
    } const cases[] = {
        {{3, 7, 9}, {1, 7, 12}, {1, 3, 7, 9, 12}},
        {{}, {2, 4}, {2, 4}},  // into a cleared set: as Assign
        {{1, 2}, {1, 2}, {1, 2}},
        {{5}, {}, {5}},
        {{0, 149}, {1, 148}, {0, 1, 148, 149}},
    };
    for (const Case& c : cases) {
        BoneIndexSet set;
        // An empty first list skips Assign altogether, because even an Assign of no bones makes a
        // set valid. Merge then starts from a set that was never assigned.
        if (!c.first.empty())
            set.Assign(c.first.data(), int(c.first.size()));
        set.Merge(c.merged.data(), int(c.merged.size()));
        EXPECT_EQ(Contents(set), c.expected);
        EXPECT_TRUE(set.IsValid());
    }
}

TEST(BoneIndexSetTest, LowerBoundsAndValidity)
{
    BoneIndexSet set;
    // -1 is kept apart from 0, which is a real position in a valid set.
    EXPECT_EQ(set.LowerBound(0), -1);  // not valid
    const uint8_t bones[] = {3, 7, 9};
    set.Assign(bones, 3);
    // In {3, 7, 9} the value 8 falls before 9, at position 2. The value 10 is past the end and
    // gives 3, the count.
    EXPECT_EQ(set.LowerBound(8), 2);
    EXPECT_EQ(set.LowerBound(10), 3);
    EXPECT_EQ(set.LowerBound(0), 0);
    EXPECT_EQ(set.LowerBound(7), 1);
    EXPECT_EQ(BoneSetLowerBound(bones, 3, 9), 2);

    BoneIndexSet empty;
    empty.Assign(bones, 0);
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.GetIfNonEmpty(), nullptr);
    EXPECT_EQ(set.GetIfNonEmpty(), &set);

    set.CopyFrom(empty);  // a valid but empty source clears
    EXPECT_FALSE(set.IsValid());
    set.Assign(bones, 3);
    BoneIndexSet copy;
    copy.CopyFrom(set);
    EXPECT_EQ(Contents(copy), (std::vector<int>{3, 7, 9}));

    // Too many bones leave the set as it was, while a null pointer with a count, further down,
    // makes it invalid.
    const std::vector<uint8_t> tooMany(151, 1);
    copy.Assign(tooMany.data(), 151);  // above 150: unchanged
    copy.Merge(tooMany.data(), 151);
    EXPECT_EQ(Contents(copy), (std::vector<int>{3, 7, 9}));
    copy.Assign(nullptr, 2);
    EXPECT_FALSE(copy.IsValid());
}

TEST(AnimSystemOptionsTest, DefaultsUntilADefinitionIsApplied)
{
    AnimSystemOptions options;
    EXPECT_TRUE(options.mUseIKPrediction);
    EXPECT_EQ(options.mDefaultTransitionDuration, 0.25f);
    EXPECT_EQ(options.mFrameRate, 30.0f);
    // The zeroed definition carries no IK flag, so applying it turns IK prediction off: a zero
    // field overwrites the default and does not mean "not given".
    DefAnimSystemOptionsDef def{};
    def.mDefaultTransitionDuration = 0.4f;
    def.mDefaultFadeOutOffset = 0.1f;
    def.mFrameRate = 60.0f;
    def.mSnapEventsToFrameBoundaries = 1;
    options.SetFromDefinition(def);
    EXPECT_FALSE(options.mUseIKPrediction);
    EXPECT_FALSE(options.mMergeOverlappingConstraintsByDefault);
    EXPECT_TRUE(options.mSnapEventsToFrameBoundaries);
    EXPECT_EQ(options.mDefaultTransitionDuration, 0.4f);
    EXPECT_EQ(options.mDefaultFadeOutOffset, 0.1f);
    EXPECT_EQ(options.mFrameRate, 60.0f);
    EXPECT_EQ(&GetAnimSystemOptions(), &GetAnimSystemOptions());
}

} // namespace
