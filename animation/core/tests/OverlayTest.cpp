// Overlays: bone tables built from overlay definitions, the bone subsets
// they need, the root entry, and local and world blends over a base pose.
#include "animation/core/BoneIndexSet.h"
#include "animation/core/Overlay.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/tests/DefXmlWriter.h"
#include "animation/core/tests/PoseTestSupport.h"

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek::Animation;
using namespace PoseTest;

using PoseTest::kHalfPi;

// Overlay bone elements as a definition holds them.
struct Elements {
    // Leaves mBoneName unset. The names vector may move its strings when it grows, and a short
    // string keeps its characters inside the object, so a pointer taken here could go stale.
    void Add(std::string name, float factor, int blendType = 0)
    {
        names.push_back(std::move(name));
        DefAnimOverlayBone b{};
        b.mOverlayFactor = factor;
        b.mBlendType = blendType;
        bones.push_back(b);
    }
    // Binds each element to its name only now, when no further Add can move the strings. The
    // returned params borrow bones, names, the rig, table and subset, so all of them must outlive
    // Run. After another Add, call Params again, as the subset test below does.
    Task::InitOverlay::Params Params(Rig const& rig, OverlayBones& table, BoneIndexSet& subset)
    {
        for (size_t i = 0; i < bones.size(); ++i)
            bones[i].mBoneName = names[i].data();
        Task::InitOverlay::Params p;
        p.elements = bones.data();
        p.elementCount = int(bones.size());
        p.boneMap = &rig.skeleton->GetBoneMap();
        p.parents = rig.parents.data();
        p.boneCount = int(rig.parents.size());
        p.table = &table;
        p.subset = &subset;
        return p;
    }
    // Runs parallel to bones: names[i] holds the text that bones[i].mBoneName points to once
    // Params has run.
    std::vector<std::string> names;
    std::vector<DefAnimOverlayBone> bones;
};

// Reads just the first count entries, since the array has a fixed size and the rest carry no
// result.
std::vector<int> TableBones(OverlayBones const& t) { return std::vector<int>(t.bones, t.bones + t.count); }
std::vector<int> SubsetBones(BoneIndexSet const& s) { return std::vector<int>(s.Indices(), s.Indices() + s.Count()); }

// Each case gives elements as bone, factor and blend type, then the bones and modes expected in
// table order. Case one lists 12, 4, 9 and expects 4, 9, 12, so the table is sorted by bone index
// and not by element order.
TEST(OverlayTest, TablesSortTheirBonesAndChooseEachBonesMode)
{
    Rig rig(Rig::Chain(16));
    struct Element { int bone; float factor; int blendType; };
    struct Case {
        std::vector<Element> elements;
        std::vector<int> bones;
        // The numbers follow from factor and blend type. A local element gives 1 at full factor
        // and 2 at a partial one, and a world element at 0.3 gives 4. Near the ends the factor
        // snaps: 0.00005 drops bone 3 altogether, while 0.99995 counts as full and gives bone 5
        // mode 1. A negative factor is kept, so -0.5 gives mode 2.
        std::vector<int> modes;
    } const cases[] = {
        {{{12, 1, 0}, {4, 1, 0}, {9, 1, 0}}, {4, 9, 12}, {1, 1, 1}},
        {{{3, 0.00005f, 0}, {5, 0.99995f, 0}, {6, 0.5f, 0}}, {5, 6}, {1, 2}},
        {{{7, -0.5f, 0}, {8, 0.3f, 1}}, {7, 8}, {2, 4}},
    };
    for (auto const& c : cases) {
        Elements e;
        // BoneName turns the index into the name the rig's bone map knows, so Run has to find the
        // bone by name.
        for (auto const& el : c.elements)
            e.Add(BoneName(el.bone), el.factor, el.blendType);
        OverlayBones table;
        BoneIndexSet subset;
        Task::InitOverlay::Run(e.Params(rig, table, subset));
        EXPECT_TRUE(table.ready);
        EXPECT_FALSE(table.overflow);
        EXPECT_EQ(TableBones(table), c.bones);
        EXPECT_EQ(std::vector<int>(table.modes, table.modes + table.count), c.modes);
    }
}

TEST(OverlayTest, WorldBonesBringTheirAncestorsIntoTheSubsetOnce)
{
    // 20 → 15 → 3 → 0; 16 → 15; 1 and 2 are children of 0.
    std::vector<int> parents(21, 0);
    // Bone 0 is the root and has no parent. The other entries left at 0 make their bones its
    // direct children, at depth 1.
    parents[0] = -1;
    parents[3] = 0;
    parents[15] = 3;
    parents[16] = 15;
    parents[20] = 15;
    Rig rig(parents);
    Elements e;
    // Blend type 1 asks for a world blend, which needs the bone's whole parent chain: 20, 15, 3
    // and 0. A local blend needs the bone alone.
    e.Add(BoneName(20), 1.0f, 1);
    OverlayBones table;
    BoneIndexSet subset;
    Task::InitOverlay::Run(e.Params(rig, table, subset));
    EXPECT_EQ(SubsetBones(subset), (std::vector<int>{0, 3, 15, 20}));
    // Bone 16 shares the ancestors 15, 3 and 0 with bone 20, so the second run gains one index,
    // 16, and lists none twice.
    e.Add(BoneName(16), 1.0f, 1);
    Task::InitOverlay::Run(e.Params(rig, table, subset));
    EXPECT_EQ(SubsetBones(subset), (std::vector<int>{0, 3, 15, 16, 20}));
    EXPECT_EQ(table.rootEntry, -1);  // 16 and 20 lie equally deep

    // Equal depths give −1 unless a shallower entry follows.
    struct Case { std::vector<int> bones; int root; } const roots[] = {
        {{1, 2}, -1}, {{1, 2, 0}, 2}, {{20, 3}, 1}, {{15}, 0}, {{}, -1}};  // entry indices
    // Bone 20 has depth 3, bone 3 depth 1 and bone 0 depth 0. For {20, 3} the shallower bone is
    // entry 1. For {1, 2, 0} the tie at depth 1 is broken by bone 0 at entry 2. An empty table
    // gives -1.
    for (auto const& c : roots) {
        OverlayBones t;
        // Fills the table by hand in the order given, unsorted, so that the result can be told
        // apart as an entry index and not a bone index.
        for (int b : c.bones)
            t.bones[t.count++] = uint8_t(b);
        EXPECT_EQ(Task::FindOverlayRootEntry(t, rig.parents.data(), 21), c.root);
    }
}

// Written definitions that go past every limit: 200 bones, names the
// skeleton lacks, and a world bone under a chain deeper than a subset holds.
TEST(OverlayTest, DefinitionsPastEveryLimitBuildBoundedTables)
{
    Rig rig(Rig::Chain(200));
    Elements e;
    // Names run downwards from bone 199, so the first 75 elements are bones 199 to 125. Were the
    // table sorted before it was cut, it would hold bones 0 to 74 instead.
    for (int i = 0; i < 200; ++i)
        e.Add(BoneName(199 - i), 0.5f);
    e.Add("no such bone", 1.0f);
    OverlayBones table;
    BoneIndexSet subset;
    Task::InitOverlay::Run(e.Params(rig, table, subset));
    EXPECT_TRUE(table.overflow);
    // Asserted and not just expected, because the checks below index entries that exist only in a
    // full table.
    ASSERT_EQ(table.count, OverlayBones::kMaxBones);
    EXPECT_EQ(table.bones[0], 125);  // the first 75 in element order, then sorted
    EXPECT_EQ(table.bones[74], 199);
    EXPECT_TRUE(subset.IsValid());
    // All kept elements blend locally, so no ancestors join and the subset has exactly one index
    // per table entry.
    EXPECT_EQ(subset.Count(), 75);

    // Bone 199 at the end of the chain needs itself and 199 ancestors. The subset becomes invalid,
    // yet the table still holds the entry, so callers must check the two separately. The unknown
    // name adds no entry, which leaves the count at 1.
    Elements deep;
    deep.Add(BoneName(199), 1.0f, 1);
    deep.Add("unknown", 1.0f, 1);
    Task::InitOverlay::Run(deep.Params(rig, table, subset));
    EXPECT_EQ(table.count, 1);
    EXPECT_FALSE(subset.IsValid());  // 200 bones would be needed
    EXPECT_EQ(table.rootEntry, 0);

    // Bone 149 needs 150 bones, itself included, and these fit. Run reuses the table and subset of
    // the failed build, so it must reset both and not only add to them.
    Elements fits;
    fits.Add(BoneName(149), 1.0f, 1);
    Task::InitOverlay::Run(fits.Params(rig, table, subset));
    EXPECT_EQ(subset.Count(), 150);
}

TEST(OverlayTest, LocalBlendsMoveTowardsTheOverlayByTheirWeight)
{
    // Bone 1 hangs from bone 0. Only bone 1 gets a table entry, so the overlay's (9, 9, 9) for
    // bone 0 must never reach the output.
    const int parents[2] = {-1, 0};
    const TQPair base[2] = {Move(0, 0, 0), Move(0, 0, 0)};
    const TQPair overlay[2] = {Move(9, 9, 9), Move(2, 0, 0)};
    OverlayBones table;
    table.count = 1;
    table.bones[0] = 1;
    table.weights[0] = 0.5f;
    table.modes[0] = OverlayBones::kLocal;
    TQPair out[2];
    const TQPair root = Identity();
    Task::ApplyOverlayParams p;
    p.base = base;
    p.baseRoot = &root;
    p.overlay = overlay;
    p.parents = parents;
    p.boneCount = 2;
    p.table = &table;
    // The overall weight multiplies the entry's own weight: 0.5 × 0.5 = 0.25, and a quarter of the
    // way from x = 0 to x = 2 is 0.5.
    p.weight = 0.5f;
    p.out = out;
    Task::ApplyOverlay(p);
    EXPECT_TRUE(SameTransform(out[0], base[0]));
    EXPECT_TRUE(SameTransform(out[1], Move(0.5f, 0, 0)));  // 0.5 × 0.5 of the way
    // Entries at or beyond the bone count, and unknown modes, keep the base.
    p.boneCount = 1;
    Task::ApplyOverlay(p);
    table.modes[0] = 3;
    p.boneCount = 2;
    Task::ApplyOverlay(p);
    EXPECT_TRUE(SameTransform(out[1], base[1]));
}

TEST(OverlayTest, AWorldBoneKeepsItsOverlayOrientationUnderTheBasesBone0)
{
    const int parents[3] = {-1, 0, 1};
    // The Turn rotations share one axis, so composing them adds their angles and the expected
    // result can be written as a plain sum. Base and overlay differ at every bone, so a rotation
    // taken from the wrong pose shows up.
    const TQPair base[3] = {Turn(0.3f), Turn(0.4f), TQPair(Vec4(1, 0, 0, 0), Turn(0.2f).q)};
    const TQPair overlay[3] = {Turn(1.0f), Turn(-0.7f), TQPair(Vec4(3, 0, 0, 0), Turn(kHalfPi).q)};
    const TQPair root = TQPair(Vec4(5, 0, 0, 0), Turn(0.1f).q);
    OverlayBones table;
    table.count = 1;
    table.bones[0] = 2;
    table.weights[0] = 1.0f;
    // A world entry fixes the bone's orientation through its chain, not its parent-relative
    // rotation. Bone 1 has no entry and keeps the base's 0.4, so bone 2 has to take up the
    // difference.
    table.modes[0] = OverlayBones::kWorld;
    TQPair out[3];
    Task::ApplyOverlayParams p;
    p.base = base;
    p.baseRoot = &root;
    p.overlay = overlay;
    p.parents = parents;
    p.boneCount = 3;
    p.table = &table;
    p.weight = 1.0f;
    p.out = out;
    Task::ApplyOverlay(p);
    // Bone 2 in world terms: root ∘ base bone 0 ∘ (its overlay chain below bone 0).
    TQPair world;
    Task::GetBoneWorldTransform(out, root, parents, 2, world);
    // The sum is about 1.271. The root gives 0.1, the base's bone 0 gives 0.3 and the overlay's
    // bones 1 and 2 give the rest. The overlay's 1.0 at bone 0 plays no part. With the base's 0.4
    // left on bone 1, out[2] must hold a local turn of about 0.471.
    const float expected = 0.1f + 0.3f + (-0.7f + kHalfPi);
    // Drops the translation so that this check compares orientation alone.
    EXPECT_TRUE(SameTransform(TQPair(Vec4(), world.q), Turn(expected), 1e-5f));
    EXPECT_NEAR(out[2].t.x, 3.0f, 1e-5f);  // the overlay's own parent-relative translation
}

// Overlay files as written: 200 bones, names the skeleton lacks and world
// bones under chains deeper than a subset holds, read by the definition
// system and turned into tables.
class OverlayDefinitionTest : public ::testing::Test {
protected:
    // Starts from an empty schema set and registers the overlay schema alone, so the result does
    // not depend on what other tests registered.
    void SetUp() override
    {
        Def::ClearDefSchemas();
        RegisterAnimOverlaySchema();
    }
    // Deletes the records first, while their schema is still registered, and then clears the
    // schemas and the asset registry for the next test.
    void TearDown() override
    {
        for (Def::Definition* record : mRecords)
            Def::DefinitionDelete(record);
        Def::ClearDefSchemas();
        ResetDefAssetRegistry();
    }
    struct Bone { std::string name; std::string factor; std::string blend; };
    // Writes the bones as XML text, parses it and returns the parsed data. The pointer belongs to
    // a record kept in mRecords and stays valid until TearDown. A failed parse is reported and
    // gives null, which the caller must check.
    const DefAnimOverlay* Read(std::vector<Bone> const& bones)
    {
        animtest::DefXmlWriter w;
        w.Open("AnimOverlay").Open("mpOverlayBones");
        for (Bone const& b : bones)
            w.Open("AnimOverlayBone").Value("mBoneName", b.name).Value("mOverlayFactor", b.factor)
                .Value("mBlendType", b.blend).Close();
        w.Close().Close();
        Def::Definition* record = nullptr;
        Def::DefAssetNames names;
        const std::string& text = w.Text();
        Def::DefXMLReadFile(&record, Def::DefTypeFromName("DT_ANIM_OVERLAY"), "arms.animoverlay.xml", &names,
                            text.c_str(), text.size(), true);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // one, hence the expectation followed by an explicit null return.
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return nullptr;
        mRecords.push_back(record);
        return static_cast<const DefAnimOverlay*>(record->mData);
    }
    std::vector<Def::Definition*> mRecords;
};

TEST_F(OverlayDefinitionTest, WrittenOverlaysBuildBoundedTables)
{
    Rig rig(Rig::Chain(200));
    struct Case {
        std::vector<Bone> bones;
        int count;
        bool overflow;
        bool subsetValid;
        int subsetCount;
    };
    std::vector<Bone> all, world, unknown;
    for (int i = 0; i < 200; ++i)
        all.push_back({BoneName(i), "0.5", "Blend Local Transform"});
    // Bone 60 is itself an ancestor of bone 199, so the two world elements together still need
    // just the 200 bones of the chain.
    world.push_back({BoneName(199), "1", "Blend World Transform"});
    world.push_back({BoneName(60), "1", "Blend World Transform"});
    // Ten unknown names and a factor close to 0 are dropped. Only bone 4 is left, which explains
    // the count of 1 from twelve elements.
    for (int i = 0; i < 10; ++i)
        unknown.push_back({"hand" + std::to_string(i), "1", "Blend Local Transform"});
    unknown.push_back({BoneName(3), "0.00005", "Blend Local Transform"});
    unknown.push_back({BoneName(4), "0.99995", "Blend Local Transform"});
    const Case cases[] = {
        {all, 75, true, true, 75},
        {world, 2, false, false, 0},  // 200 bones would be needed
        {unknown, 1, false, true, 1},
    };
    for (auto const& c : cases) {
        const DefAnimOverlay* overlay = Read(c.bones);
        ASSERT_NE(overlay, nullptr);
        // The definition keeps every written bone, usable or not. Limits and filters apply later,
        // in InitOverlay.
        ASSERT_EQ(overlay->mpOverlayBonesCount, c.bones.size());
        OverlayBones table;
        BoneIndexSet subset;
        Task::InitOverlay::Params p;
        p.elements = overlay->mpOverlayBones;
        p.elementCount = int(overlay->mpOverlayBonesCount);
        p.boneMap = &rig.skeleton->GetBoneMap();
        p.parents = rig.parents.data();
        p.boneCount = 200;
        p.table = &table;
        p.subset = &subset;
        Task::InitOverlay::Run(p);
        EXPECT_EQ(table.count, c.count);
        EXPECT_EQ(table.overflow, c.overflow);
        EXPECT_EQ(subset.IsValid(), c.subsetValid);
        // An invalid subset reports a count of 0, as the world case expects.
        EXPECT_EQ(subset.Count(), c.subsetCount);
        // Strictly less means that the bones are sorted and that none appears twice.
        for (int i = 1; i < table.count; ++i)
            EXPECT_LT(table.bones[i - 1], table.bones[i]);
    }
}

} // namespace
