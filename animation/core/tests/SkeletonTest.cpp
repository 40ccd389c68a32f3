// Skeletons: bone look-ups by name CRC within levels of detail, ancestry,
// hinge axes, levels of detail and bind-pose composition; the CRC maps they
// search.
#include "animation/core/Skeleton.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek::Animation;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

// A chain of bones: bone i hangs from bone i − 1, one unit along x, turned
// 90 degrees about z.
struct Chain {
    // Secondary bones are named "extra<i>" and sit 2 up along y from the parent given for them,
    // without a turn of their own.
    explicit Chain(int count, std::vector<int> secondaryParentsIn = {})
        : parents(count), crcs(count), bind(count), secondaryParents(std::move(secondaryParentsIn))
    {
        // sin and cos of 45 degrees, the half angle of the 90 degree turn.
        const float h = std::sqrt(0.5f);
        for (int i = 0; i < count; ++i) {
            parents[i] = i - 1;
            crcs[i] = NameCrc(("bone" + std::to_string(i) + "[0]").c_str());
            // The root stays at the origin; the other bones are offset by one unit in their
            // parent's frame.
            bind[i] = TQPair(Vec4(i == 0 ? 0.0f : 1.0f, 0, 0), Quat(0, 0, h, h));
        }
        for (size_t i = 0; i < secondaryParents.size(); ++i) {
            secondaryCrcs.push_back(NameCrc(("extra" + std::to_string(i)).c_str()));
            secondaryTransforms.emplace_back(Vec4(0, 2, 0), Quat(0, 0, 0, 1));
        }
    }
    // Reads the arrays at the time of the call, so a test can change them after construction and
    // before Make.
    std::unique_ptr<Skeleton> Make() const
    {
        return std::unique_ptr<Skeleton>(new Skeleton(parents.data(), crcs.data(), bind.data(), int(parents.size()),
                                                      nullptr, secondaryParents.data(), secondaryCrcs.data(),
                                                      secondaryTransforms.data(), int(secondaryParents.size()), nullptr));
    }
    std::vector<int> parents;
    std::vector<uint32_t> crcs;
    std::vector<TQPair> bind;
    std::vector<int> secondaryParents;
    std::vector<uint32_t> secondaryCrcs;
    std::vector<TQPair> secondaryTransforms;
};

TEST(SkeletonTest, BonesBeyondTheCurrentLevelAreFoundOnlyWhenAskedForAnyLevel)
{
    // The secondary parents lie on both sides of the level added below: 3 and 8 are under 10, 12
    // and 20 are not.
    Chain chain(40, {3, 8, 12, 20});
    auto skeleton = chain.Make();
    ASSERT_TRUE(skeleton->IsValid());
    // Before a level is added, all 40 bones are within the current one.
    EXPECT_EQ(skeleton->FindBoneIndexByName("bone25[0]"), 25);
    EXPECT_TRUE(skeleton->AddLevelOfDetail(10));
    EXPECT_EQ(skeleton->GetCurrentMainCount(), 10);  // the table is sorted; level 0 is the smallest
    EXPECT_EQ(skeleton->GetCurrentSecondaryCount(), 2);
    EXPECT_EQ(skeleton->FindBoneIndexByName("bone25[0]"), -1);
    EXPECT_EQ(skeleton->FindBoneIndexByName("bone25[0]", true), 25);
    // A level of 10 covers bones 0 to 9, so bone 10 is the first one outside and bone 9 the last
    // one inside.
    EXPECT_FALSE(skeleton->HasBone(chain.crcs[10]));
    EXPECT_TRUE(skeleton->HasBone(chain.crcs[9]));
    EXPECT_EQ(skeleton->FindBoneIndex(NameCrc("nobody")), -1);
    EXPECT_EQ(skeleton->FindSecondaryBoneIndexByName("extra1"), 1);
    EXPECT_EQ(skeleton->FindSecondaryBoneIndexByName("extra2"), -1);  // parent 12 is beyond the level
    // Asking for any level finds the same bone that the line above could not, under its unchanged
    // index.
    EXPECT_EQ(skeleton->FindSecondaryBoneIndex(chain.secondaryCrcs[2], true), 2);
}

TEST(SkeletonTest, LevelsOfDetailStaySortedAndStopAtSixteen)
{
    Chain chain(40, {3, 8, 12, 20});
    auto skeleton = chain.Make();
    // Added in falling order, so that only sorting can put 10 before 30.
    skeleton->AddLevelOfDetail(30);
    skeleton->AddLevelOfDetail(10);
    ASSERT_EQ(skeleton->GetLevelCount(), 3);
    EXPECT_EQ(skeleton->GetLevel(0).mainCount, 10);
    EXPECT_EQ(skeleton->GetLevel(1).mainCount, 30);
    EXPECT_EQ(skeleton->GetLevel(2).mainCount, 40);
    EXPECT_EQ(skeleton->GetLevel(0).secondaryCount, 2);
    // All four secondary parents, up to 20, are below 30.
    EXPECT_EQ(skeleton->GetLevel(1).secondaryCount, 4);
    // The count goes from 3 to 16, so 13 equal levels are accepted: a repeated bone count takes an
    // entry of its own.
    while (skeleton->GetLevelCount() < 16)
        EXPECT_TRUE(skeleton->AddLevelOfDetail(5));
    EXPECT_FALSE(skeleton->AddLevelOfDetail(5));  // a 17th has no room
    EXPECT_EQ(skeleton->GetLevelCount(), 16);
}

TEST(SkeletonTest, AncestryWalksUpTheParents)
{
    Chain chain(6);
    auto skeleton = chain.Make();
    // The question is whether a is b or lies above it. With six bones the valid indices are 0 to
    // 5, so -1 and 6 test both sides of the range, and both answer false.
    struct Case {
        int a, b;
        bool expected;
    } const cases[] = {{2, 2, true}, {3, 2, false}, {2, 3, true}, {0, 5, true}, {-1, 2, false}, {2, 6, false}};
    for (const Case& c : cases)
        EXPECT_EQ(skeleton->IsAncestorOrSelf(c.a, c.b), c.expected) << c.a << " of " << c.b;
}

TEST(SkeletonTest, AParentNotBelowItsChildIsReportedInvalid)
{
    // A parent must be -1 or less than the bone's own index. {-1, 0, 2} and {0} have a bone that
    // is its own parent, {-1, 2, 0} has a parent after its child, and {-1, -2} goes below -1. Two
    // roots, as in {-1, -1}, are allowed.
    struct Case {
        std::vector<int> parents;
        bool valid;
    } const cases[] = {
        {{-1, 0, 1, 1}, true}, {{-1, 0, 2}, false}, {{-1, 2, 0}, false}, {{0}, false}, {{-1, -2}, false}, {{-1, -1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Skeleton::IsParentTableValid(c.parents.data(), int(c.parents.size())), c.valid);
        // The chain supplies CRCs and bind transforms for the right number of bones; only its
        // parents are replaced before Make.
        Chain chain(int(c.parents.size()));
        chain.parents = c.parents;
        auto skeleton = chain.Make();
        EXPECT_EQ(skeleton->IsValid(), c.valid);
        // Walks over a bad table still end.
        TQPair out;
        // The results are not checked, only that the calls return. In {-1, 0, 2} the last bone is
        // its own parent, so following parents until -1 would never finish.
        skeleton->GetBindBoneModelSpace(int(c.parents.size()) - 1, out);
        skeleton->IsAncestorOrSelf(0, int(c.parents.size()) - 1);
    }
}

TEST(SkeletonTest, HingeAxesReplaceAndStopAtFour)
{
    Chain chain(8);
    auto skeleton = chain.Make();
    // Bones 1 to 4 fill the table and bone 5 finds no room, which leaves the first four as they
    // were.
    for (int bone = 1; bone <= 5; ++bone)
        skeleton->SetHingeAxis(bone, Vec4(float(bone), 0, 0));
    EXPECT_EQ(skeleton->GetHingeAxisCount(), 4);
    EXPECT_EQ(skeleton->FindHingeAxis(5), nullptr);
    // Replacing works although the table is full, since bone 2 already has an entry. Its old axis
    // was (2, 0, 0), so x must drop to 0 as well as y become 1.
    skeleton->SetHingeAxis(2, Vec4(0, 1, 0));
    ASSERT_NE(skeleton->FindHingeAxis(2), nullptr);
    EXPECT_EQ(skeleton->FindHingeAxis(2)->y, 1.0f);
    EXPECT_EQ(skeleton->FindHingeAxis(2)->x, 0.0f);
}

TEST(SkeletonTest, BindTransformsComposeUpTheChain)
{
    // The one secondary bone hangs from bone 2, where the accumulated turn is 270 degrees.
    Chain chain(4, {2});
    auto skeleton = chain.Make();
    // Each bone turns a further 90 degrees: bone 1 at (0, 1), bone 2 at (−1, 1), bone 3 at (−1, 0).
    const struct {
        int bone;
        float x, y;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, -1, 1}, {3, -1, 0}};
    for (const auto& c : cases) {
        TQPair out;
        skeleton->GetBindBoneModelSpace(c.bone, out);
        EXPECT_NEAR(out.t.x, c.x, 1e-5f) << c.bone;
        EXPECT_NEAR(out.t.y, c.y, 1e-5f) << c.bone;
    }
    TQPair relative;
    // Bone 1's own turn is left out: bone 2 is at (1, 0) and turned 90 degrees, so bone 3's offset
    // (1, 0) becomes (0, 1) and the sum is (1, 1).
    skeleton->GetBindBoneRelative(3, 1, relative);  // bone 3 seen from bone 1: bones 2 and 3
    EXPECT_NEAR(relative.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(relative.t.y, 1.0f, 1e-5f);
    // A bone relative to itself is the identity, exactly. The variable still holds (1, 1) from the
    // call before, so the output must be written even when there is nothing to compose.
    skeleton->GetBindBoneRelative(2, 2, relative);
    EXPECT_EQ(relative.t.x, 0.0f);
    EXPECT_EQ(relative.q.w, 1.0f);
    // The secondary bone hangs 2 up from bone 2, in bone 2's frame (turned 270 degrees): (−1 + 2, 1).
    TQPair secondary;
    // With -1 as the reference bone the result is in model space. A turn of 270 degrees takes the
    // offset (0, 2) to (2, 0).
    skeleton->GetBindSecondaryBoneRelative(0, -1, secondary);
    EXPECT_NEAR(secondary.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(secondary.t.y, 1.0f, 1e-5f);
    // The length matches the bind offset from the parent: one unit for bone 2, none for the root
    // at the origin.
    EXPECT_FLOAT_EQ(skeleton->GetBindBoneLength(2), 1.0f);
    EXPECT_EQ(skeleton->GetBindBoneLength(0), 0.0f);
}

TEST(SkeletonTest, ACopyFindsTheSameBonesAtTheSameLevels)
{
    Chain chain(12, {1, 5});
    auto skeleton = chain.Make();
    // The level and the hinge axis are set before copying, so the checks below show that they are
    // carried over too.
    skeleton->AddLevelOfDetail(4);
    skeleton->SetHingeAxis(3, Vec4(0, 0, 1));
    Skeleton copy(*skeleton);
    skeleton.reset();  // the copy owns its maps
    EXPECT_EQ(copy.GetLevelCount(), 2);
    EXPECT_EQ(copy.FindBoneIndexByName("bone3[0]"), 3);
    // Level 4 is the current one in the copy as well: bone 7 is outside it, while extra0 hangs
    // from bone 1 and is inside.
    EXPECT_EQ(copy.FindBoneIndexByName("bone7[0]"), -1);
    EXPECT_EQ(copy.FindBoneIndexByName("bone7[0]", true), 7);
    EXPECT_EQ(copy.FindSecondaryBoneIndexByName("extra0"), 0);
    ASSERT_NE(copy.FindHingeAxis(3), nullptr);
}

// The seed is part of each name, so lists made with different seeds come from different names and
// can serve as present and absent keys.
std::vector<uint32_t> Crcs(int count, uint32_t seed)
{
    std::vector<uint32_t> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(NameCrc(("key" + std::to_string(seed) + "_" + std::to_string(i)).c_str()));
    return keys;
}

TEST(CrcIndexMapTest, HashedAndSortedMapsFindEveryKeyAndNothingElse)
{
    struct Case {
        const char* what;
        int count, tries, probes, tableSize;
        bool sorted;
    } const cases[] = {
        {"hashed, room to spare", 100, 8, 8, 300, false},
        {"40 keys, no prime fits without probing", 40, 1, 0, 40, true},
        {"no keys", 0, 4, 4, 0, true},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> keys = Crcs(c.count, 7);
        CrcIndexMap map;
        // Build succeeds in every case; when the hashed form cannot be made within the given
        // tries, probes and table size, it falls back to the sorted one.
        ASSERT_TRUE(map.Build(keys.data(), c.count, c.tries, c.probes, c.tableSize)) << c.what;
        EXPECT_EQ(map.IsSorted(), c.sorted) << c.what;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(map.Find(keys[i]), i) << c.what;
        for (uint32_t absent : Crcs(50, 9))
            EXPECT_EQ(map.Find(absent), -1) << c.what;
        EXPECT_EQ(map.Find(0), -1) << c.what;

        // Declared after map and so destroyed before it, which matters if the copy made with false
        // refers to map's storage.
        CrcIndexMap borrowed, owned;
        ASSERT_TRUE(borrowed.Assign(map, false));
        ASSERT_TRUE(owned.Assign(map, true));
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(borrowed.Find(keys[i]), i);
            EXPECT_EQ(owned.Find(keys[i]), i);
        }
    }
}

TEST(CrcIndexMapTest, AZeroCrcIsKeptInTheSortedForm)
{
    // Three keys in a table of 8 leave room to spare, yet the map ends up sorted because one key
    // is 0.
    const uint32_t keys[] = {5, 0, 9};
    CrcIndexMap map;
    ASSERT_TRUE(map.Build(keys, 3, 4, 4, 8));
    EXPECT_TRUE(map.IsSorted());
    // Find gives the position in the input, not in sorted order: 0 sorts first but was passed at
    // index 1.
    EXPECT_EQ(map.Find(0), 1);
    EXPECT_EQ(map.Find(9), 2);
}

} // namespace
