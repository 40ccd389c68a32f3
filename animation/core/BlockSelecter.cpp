/*
 * Answers a requested block name with the CRC of the block to play, or 0 when no choice can be
 * made. Constructors fill the wrapped definition block, and Select reads it together with a
 * BlockSelectionContext. Init clears the descriptor lists, so a caller sets them after it. The
 * grid, descriptor and random kinds first look up the chore of their own selection name and give 0
 * without it; the default name answers when the search itself finds nothing.
 */
#include "animation/core/BlockSelecter.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Morvek::Animation {

namespace {

// Used twice: SameInterval treats bounds this close as equal, and Select widens a cell by it on
// both sides, so a point on a cell's edge still falls inside despite rounding.
constexpr float kGridTolerance = 1e-5f;

// Two intervals that each have start above end match whatever their numbers, so {1, 0} equals {5,
// 2}; otherwise both ends must agree within the tolerance.
bool SameInterval(DefRAnimInterval const& a, DefRAnimInterval const& b)
{
    if (a.start > a.end && b.start > b.end)
        return true;
    return std::fabs(a.start - b.start) < kGridTolerance && std::fabs(a.end - b.end) < kGridTolerance;
}

} // namespace

void BlockSelectionContext::Init(ChoreSet const* choreSet, BlockController const* activeController,
                                 Params const* params)
{
    mChoreSet = choreSet;
    mActiveController = activeController;
    mParams = params;
    mRequiredDescriptorCount = mExcludedDescriptorCount = 0;
    mRequiredDescriptors = mExcludedDescriptors = nullptr;
}

BlockSelecter::BlockSelecter(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName,
                             const char* typeName)
    : DefinitionWrapper(typeName)
{
    SetNames(selectionName, defaultName);
}

void BlockSelecter::SetNames(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName)
{
    Block()->mSelectionNameCrc.mChoreCrc = selectionName.mChoreCrc;
    Block()->mSelectionNameCrc.mBlockCrc = selectionName.mBlockCrc;
    Block()->mDefaultBlockName = int32_t(defaultName);
}

uint32_t BlockSelecter::Select(BlockSelectionContext const& context) const
{
    return context.mChoreSet ? uint32_t(Block()->mDefaultBlockName) : 0u;
}

Chore const* BlockSelecter::FindChore(BlockSelectionContext const& context) const
{
    return context.mChoreSet ? context.mChoreSet->FindChore(uint32_t(Block()->mSelectionNameCrc.mChoreCrc)) : nullptr;
}

BlockGroup const* BlockSelecter::FindGroup(Chore const& chore) const
{
    return chore.FindBlockGroup(uint32_t(Block()->mSelectionNameCrc.mBlockCrc));
}

// --- grid ----------------------------------------------------------------------------

BlockSelecterGrid::BlockSelecterGrid(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName,
                                     DefRAnimBlockSelecterGridDimension const* dimensions, int dimensionCount,
                                     Cell const* cells, int cellCount)
    : BlockSelecter(selectionName, defaultName, "DT_RANIM_BLOCK_SELECTER_GRID")
{
    Def::BlockHandle h{mDefType, mDefBlock};
    const int dims = dimensions && dimensionCount > 0 ? dimensionCount : 0;
    h.find("mDimensions").setArray(dimensions, dims);
    Def::FieldHandle cellField = h.find("mCellData");
    for (int i = 0; cells && i < cellCount; ++i) {
        Def::FieldHandle cell = cellField.add();
        if (cell.IsEmpty())
            break;
        // Each cell needs one interval per dimension, since dims entries are read from its bounds.
        // A cell given null bounds stores none, and Select then finds every point inside it.
        cell.find("mBounds").setArray(cells[i].bounds, cells[i].bounds ? dims : 0);
        GridBlock()->mCellData[i].mBlockName = int32_t(cells[i].blockName);
    }
}

bool BlockSelecterGrid::IsInSearchOrder() const
{
    DefRAnimBlockSelecterGrid const* d = GridBlock();
    for (uint32_t i = 0; i + 1 < d->mCellDataCount; ++i) {
        DefRAnimBlockSelecterGridCellData const& a = d->mCellData[i];
        DefRAnimBlockSelecterGridCellData const& b = d->mCellData[i + 1];
        const uint32_t dims = std::min(a.mBoundsCount, b.mBoundsCount);
        for (uint32_t k = 0; k < dims; ++k) {
            if (SameInterval(a.mBounds[k], b.mBounds[k]))
                continue;
            // The first dimension whose starts differ settles the pair. In two dimensions {0..1,
            // 5..6} may stand before {1..2, 0..1}, because 0 < 1 decides before 5 and 0 are
            // compared.
            if (a.mBounds[k].start > b.mBounds[k].start)
                return false;
            if (a.mBounds[k].start < b.mBounds[k].start)
                break;
        }
    }
    return true;
}

uint32_t BlockSelecterGrid::Select(BlockSelectionContext const& context) const
{
    if (FindChore(context) == nullptr)
        return 0;
    DefRAnimBlockSelecterGrid const* d = GridBlock();
    std::vector<float> point(d->mDimensionsCount, 0.0f);
    for (uint32_t k = 0; k < d->mDimensionsCount; ++k) {
        DefRAnimBlockSelecterGridDimension const& dim = d->mDimensions[k];
        Params const* params = nullptr;
        switch (dim.mType) {
        case kGridUValue:
            if (context.mActiveController == nullptr)
                return 0;
            point[k] = context.mActiveController->GetU();
            continue;
        case kGridParamsIn: params = context.mActiveController ? context.mActiveController->GetParams() : nullptr; break;
        case kGridParamsOut: params = context.mParams; break;
        default: continue;
        }
        // A parameter that cannot be read gives 0, not the default name, so the caller gets no
        // block from this selecter.
        if (params == nullptr || dim.mIndex < 0 || dim.mIndex >= params->GetCount())
            return 0;
        point[k] = params->GetValue(dim.mIndex);
    }
    // Binary search, which needs the order IsInSearchOrder tests. The first dimension the point
    // falls outside of picks the half to keep. With cells 0..1, 1..2 and 2..3 and point 2.5, mid
    // is 1, 2.5 > 2 sets low to 2, and cell 2 holds it. Without cells high starts at -1 and the
    // default is answered.
    int low = 0, high = int(d->mCellDataCount) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        DefRAnimBlockSelecterGridCellData const& cell = d->mCellData[mid];
        bool inside = true;
        for (uint32_t k = 0; k < d->mDimensionsCount && k < cell.mBoundsCount; ++k) {
            if (point[k] < cell.mBounds[k].start - kGridTolerance) {
                high = mid - 1;
                inside = false;
                break;
            }
            if (point[k] > cell.mBounds[k].end + kGridTolerance) {
                low = mid + 1;
                inside = false;
                break;
            }
        }
        if (inside)
            return uint32_t(cell.mBlockName);
    }
    return uint32_t(d->mDefaultBlockName);
}

// --- descriptors ---------------------------------------------------------------------

BlockSelecterFromDescriptors::BlockSelecterFromDescriptors(DefRAnimFullBlockNameCrc const& selectionName,
                                                           uint32_t defaultName)
    : BlockSelecter(selectionName, defaultName, "DT_RANIM_BLOCK_SELECTER_FROM_DESCRIPTORS")
{
}

uint32_t BlockSelecterFromDescriptors::Select(BlockSelectionContext const& context) const
{
    Chore const* chore = FindChore(context);
    BlockGroup const* group = chore ? FindGroup(*chore) : nullptr;
    if (group == nullptr)
        return 0;
    Animation::Block const* best = nullptr;
    // These starts let the first block found be accepted, as required >= 0 beats -1 and excluded
    // cannot exceed the list's length. So the default name is answered just when the group yields
    // no block.
    int bestRequired = -1, bestExcluded = context.mExcludedDescriptorCount;
    for (int i = 0; i < group->GetElementCount(); ++i) {
        const uint32_t name = group->GetElementName(i);
        // Group names are skipped: FindBlock would follow one to its first element and judge that
        // block in the group's place.
        if (chore->FindBlockGroup(name) != nullptr)
            continue;
        Animation::Block const* block = chore->FindBlock(name);
        if (block == nullptr)
            continue;
        int required = 0, excluded = 0;
        for (int k = 0; k < context.mRequiredDescriptorCount; ++k)
            required += block->HasDescriptor(context.mRequiredDescriptors[k]) ? 1 : 0;
        for (int k = 0; k < context.mExcludedDescriptorCount; ++k)
            excluded += block->HasDescriptor(context.mExcludedDescriptors[k]) ? 1 : 0;
        // A full match ends the search, so among several the earliest in the group wins; with both
        // lists empty that is the group's first block.
        if (required == context.mRequiredDescriptorCount && excluded == 0)
            return uint32_t(block->Def()->mNameCrc);
        // A later block must have strictly more required descriptors and no more excluded ones.
        // After a block with 1 required and 0 excluded, one with 2 and 1 is passed over, while one
        // with 2 and 0 takes its place.
        if (required > bestRequired && excluded <= bestExcluded) {
            best = block;
            bestRequired = required;
            bestExcluded = excluded;
        }
    }
    return best ? uint32_t(best->Def()->mNameCrc) : uint32_t(Block()->mDefaultBlockName);
}

// --- random --------------------------------------------------------------------------

BlockSelecterRandom::BlockSelecterRandom(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName,
                                         const float* probabilities, const uint32_t* names, int count)
    : BlockSelecter(selectionName, defaultName, "DT_RANIM_BLOCK_SELECTER_RANDOM")
{
    const int n = probabilities && names && count > 0 ? count : 0;
    Def::BlockHandle h{mDefType, mDefBlock};
    h.find("mProbabilities").setArray(probabilities, n);
    h.find("mBlockNames").setArray(names, n);
}

uint32_t BlockSelecterRandom::Select(BlockSelectionContext const& context) const
{
    Chore const* chore = FindChore(context);
    if (chore == nullptr || FindGroup(*chore) == nullptr)
        return 0;
    // Drawn after the lookups, so a request that fails uses up no random number.
    const float r = VintraMath::RandomFloat();
    DefRAnimBlockSelecterRandom const* d = RandomBlock();
    const uint32_t n = std::min(d->mProbabilitiesCount, d->mBlockNamesCount);
    // The first threshold above the draw wins: with 0.2, 0.7, 1.0 and a draw of 0.5, that is the
    // second name. Thresholds ending at 0.7 leave a draw of 0.9 to the default.
    for (uint32_t i = 0; i < n; ++i)
        if (d->mProbabilities[i] > r)
            return uint32_t(d->mBlockNames[i]);
    return uint32_t(d->mDefaultBlockName);
}

} // namespace Morvek::Animation
