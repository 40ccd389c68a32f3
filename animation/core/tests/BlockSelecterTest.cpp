/*
 * Checks how the selecters choose a block name out of a group: by random draw, by a grid of value
 * intervals, and by descriptors. The fixture builds a small chore set in memory and points a
 * selection context at it; each test then adjusts the context or the blocks and compares the CRC
 * that Select returns. Two kinds of failure are kept apart throughout: a selecter that finds its
 * group but no match returns its default name, while one lacking its group or the input it needs
 * returns 0.
 */
#include "animation/core/BlockController.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/Params.h"
#include "animation/core/tests/BlockTestSupport.h"

#include "JovTech/Core/LibJOV/math/Random.h"

namespace {

using namespace BlockTest;

// A chore set with chore "moves": blocks A and B and group "pick" of both.
class BlockSelecterTest : public BlockFixture {
protected:
    // The order matters: the base fixture is set up first, the chore must exist before blocks and
    // groups can be added to it, and the context is initialised last, once the set is filled.
    void SetUp() override
    {
        BlockFixture::SetUp();
        mSet = std::make_unique<ChoreSet>("DT_RANIM_CHORE_SET");
        Def::BlockHandle set{mSet->mDefType, mSet->mDefBlock};
        ASSERT_FALSE(set.find("mChores").add().IsEmpty());
        mChore = static_cast<DefRAnimChore*>(mSet->Block()->mChores[0].mBlock);
        mChore->mNameCrc = int32_t(NameCrc("moves"));
        Def::BlockHandle chore{mSet->Block()->mChores[0].mType, mChore};
        for (const char* name : {"A", "B"}) {
            Def::FieldHandle blocks = chore.find("mBlocks");
            ASSERT_FALSE(blocks.add().IsEmpty());
            // The new block is reached through the chore's array after the add, at count - 1, so
            // no element pointer is held across a later add.
            auto* block = static_cast<DefRAnimBlock*>(mChore->mBlocks[mChore->mBlocksCount - 1].mBlock);
            block->mNameCrc = int32_t(NameCrc(name));
        }
        ASSERT_FALSE(chore.find("mBlockGroups").add().IsEmpty());
        auto* group = static_cast<DefRAnimBlockGroup*>(mChore->mBlockGroups[0].mBlock);
        group->mNameCrc = int32_t(NameCrc("pick"));
        Def::BlockHandle groupHandle{mChore->mBlockGroups[0].mType, group};
        const int32_t names[] = {int32_t(NameCrc("A")), int32_t(NameCrc("B"))};
        // The group refers to its members by name CRC, so these must equal the CRCs given to the
        // blocks above.
        groupHandle.find("mElementNames").setArray(names, 2);
        mContext.Init(mSet.get(), nullptr, nullptr);
        // The random seed is shared state that the random test overwrites; it is kept here and put
        // back in TearDown.
        mSeed = VintraMath::GetRandomSeed();
    }
    void TearDown() override
    {
        VintraMath::SetRandomSeed(mSeed);
        // The set is released before the base fixture tears down, and mChore, which points into
        // it, is not valid afterwards.
        mSet.reset();
        BlockFixture::TearDown();
    }
    // Takes a position, not a name: 0 is block A and 1 is block B. The index is not checked.
    Morvek::Animation::Block* BlockNamed(int i) const
    {
        return static_cast<Morvek::Animation::Block*>(Def::DefBlockObject(mChore->mBlocks[i].mBlock));
    }
    // Builds the two-part name a selecter uses to find its group; the group's CRC goes in the
    // field otherwise used for a block.
    static DefRAnimFullBlockNameCrc Name(const char* chore, const char* group)
    {
        DefRAnimFullBlockNameCrc n{};
        n.mChoreCrc = int32_t(NameCrc(chore));
        n.mBlockCrc = int32_t(NameCrc(group));
        return n;
    }

    std::unique_ptr<ChoreSet> mSet;
    DefRAnimChore* mChore = nullptr;
    BlockSelectionContext mContext;
    uint32_t mSeed = 0;
};

TEST_F(BlockSelecterTest, RandomPicksTheFirstThresholdAboveTheDraw)
{
    const uint32_t names[] = {NameCrc("A"), NameCrc("B"), NameCrc("C")};
    // Learns which number this seed yields, so thresholds can be placed just around it. Seeding
    // again before each Select makes the selecter draw the same r.
    VintraMath::SetRandomSeed(12345);
    const float r = VintraMath::RandomFloat();
    struct Case {
        std::vector<float> thresholds;
        uint32_t expected;
    };
    // The comparison is strict. In the first case r - 0.05 is not above r but r + 0.01 is, giving
    // B; in the last the final threshold equals r, so nothing matches and the default is returned.
    const Case cases[] = {{{r - 0.05f, r + 0.01f, 1.0f}, names[1]},
                          {{r + 0.01f, r + 0.02f, 1.0f}, names[0]},
                          {{r - 0.2f, r - 0.1f, r}, NameCrc("default")}};
    for (Case const& c : cases) {
        BlockSelecterRandom random(Name("moves", "pick"), NameCrc("default"), c.thresholds.data(), names, 3);
        VintraMath::SetRandomSeed(12345);
        EXPECT_EQ(random.Select(mContext), c.expected);
    }
    BlockSelecterRandom noGroup(Name("moves", "absent"), NameCrc("default"), cases[0].thresholds.data(), names, 3);
    EXPECT_EQ(noGroup.Select(mContext), 0u);
    BlockSelectionContext empty;
    EXPECT_EQ(noGroup.Select(empty), 0u);
}

TEST_F(BlockSelecterTest, GridFindsCellsWithinTheirTolerance)
{
    const DefRAnimBlockSelecterGridDimension dims[] = {{kGridParamsOut, 0}};
    const DefRAnimInterval low[] = {{0.0f, 1.0f}}, high[] = {{1.5f, 2.0f}};
    const BlockSelecterGrid::Cell cells[] = {{NameCrc("A"), low}, {NameCrc("B"), high}};
    BlockSelecterGrid grid(Name("moves", "pick"), NameCrc("default"), dims, 1, cells, 2);
    EXPECT_TRUE(grid.IsInSearchOrder());
    SpeedParams params;
    // The context refers to params rather than to a snapshot, so values set later in the loop are
    // seen by Select without another Init.
    mContext.Init(mSet.get(), nullptr, &params);
    struct Case {
        float value;
        uint32_t expected;
    };
    // A value 1e-5 outside an interval still counts as inside, so 1.00001 finds A and 1.49999
    // finds B. The gap between the cells is real, though: 1.25 falls to the default.
    for (Case c : {Case{1.0f + 1e-5f, NameCrc("A")}, Case{1.5f - 1e-5f, NameCrc("B")}, Case{1.25f, NameCrc("default")},
                   Case{0.0f, NameCrc("A")}}) {
        params.SetValue(0, c.value);
        EXPECT_EQ(grid.Select(mContext), c.expected) << c.value;
    }
    // Cells are in search order when the lower interval comes first; listing the same two the
    // other way round is reported as unordered.
    const BlockSelecterGrid::Cell reversed[] = {{NameCrc("B"), high}, {NameCrc("A"), low}};
    EXPECT_FALSE(BlockSelecterGrid(Name("moves", "pick"), 0, dims, 1, reversed, 2).IsInSearchOrder());
}

TEST_F(BlockSelecterTest, GridOnTheClockNeedsAPlayingBlock)
{
    const DefRAnimBlockSelecterGridDimension dims[] = {{kGridUValue, 0}};
    const DefRAnimInterval all[] = {{0.0f, 10.0f}};
    const BlockSelecterGrid::Cell cells[] = {{NameCrc("A"), all}};
    BlockSelecterGrid grid(Name("moves", "pick"), NameCrc("default"), dims, 1, cells, 1);
    // Without a playing controller there is no clock to read, so the result is 0 and not the
    // default, even though the cell covers 0 to 10.
    EXPECT_EQ(grid.Select(mContext), 0u);
    BlockController playing(*BlockNamed(0), nullptr, 1);
    playing.SetStartTime(0.5f);
    mContext.Init(mSet.get(), &playing, nullptr);
    EXPECT_EQ(grid.Select(mContext), NameCrc("A"));
}

TEST_F(BlockSelecterTest, DescriptorsPreferFewerExcludedOverMoreRequired)
{
    const int32_t a[] = {int32_t(NameCrc("armed"))};
    const int32_t b[] = {int32_t(NameCrc("armed")), int32_t(NameCrc("crouched")), int32_t(NameCrc("hurt"))};
    BlockNamed(0)->SetDescriptors(a, 1);
    BlockNamed(1)->SetDescriptors(b, 3);
    BlockSelecterFromDescriptors selecter(Name("moves", "pick"), NameCrc("default"));
    EXPECT_EQ(selecter.Select(mContext), NameCrc("A"));   // nothing asked: the first block
    const uint32_t required[] = {NameCrc("armed"), NameCrc("crouched")};
    const uint32_t excluded[] = {NameCrc("hurt")};
    mContext.mRequiredDescriptors = required;
    mContext.mRequiredDescriptorCount = 2;
    mContext.mExcludedDescriptors = excluded;
    mContext.mExcludedDescriptorCount = 1;
    // A meets one required descriptor and carries no excluded one; B meets both but is also
    // "hurt". Avoiding exclusions outranks meeting requirements, so A wins.
    EXPECT_EQ(selecter.Select(mContext), NameCrc("A"));
    // Setting the count to 0 is enough to switch exclusion off; the array pointer may stay set.
    mContext.mExcludedDescriptorCount = 0;
    EXPECT_EQ(selecter.Select(mContext), NameCrc("B"));   // both required, nothing excluded
}

} // namespace
