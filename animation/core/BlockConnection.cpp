/*
 * Fills and reads the definition blocks behind the objects that lead from one block to the next.
 * Settings go straight into the definition block, while a connection's registration and
 * initialiser are held in pointer arrays that are read back as runtime objects only when they hold
 * exactly one item. An automatic transition weighs the controller's remaining time and names the
 * block to go to, or (0, 0) for none. A block initialiser passes parameters to the target
 * controller through SetParam, so the target's blend weights follow when it next recomputes them.
 */
#include "animation/core/BlockConnection.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

namespace Morvek::Animation {

namespace {

// Gives null unless the array holds exactly one item with a block, so an empty or ambiguous array
// reads as "none set".
template <class T>
T* SingleItem(Def::DefBlockArrayItem const* items, uint32_t count)
{
    if (count != 1 || items == nullptr || items[0].mBlock == nullptr)
        return nullptr;
    return static_cast<T*>(Def::DefBlockObject(items[0].mBlock));
}

} // namespace

BlockRegistration::BlockRegistration(int dimension, const float* points, int count, const char* typeName)
    : DefinitionWrapper(typeName)
{
    SetTimewarpBase(dimension, points, count);
}

void BlockRegistration::SetTimewarpBase(int dimension, const float* points, int count)
{
    // The old bases go from the back, so the indices of those still waiting stay valid. The array
    // is empty before add(), which is why the new record is found at index 0 below.
    Def::FieldHandle bases = Def::BlockHandle{mDefType, mDefBlock}.find("mTimewarpBase");
    while (bases.mCount > 0)
        bases.remove(int(bases.mCount) - 1, true);
    Def::FieldHandle base = bases.add();
    if (base.IsEmpty())
        return;
    auto* record = static_cast<DefRAnimTimewarpBase*>(Block()->mTimewarpBase[0].mBlock);
    // Three points of dimension 2 store 6 floats, with mNumCtrlPts 3 and mDimension 2. Null points
    // or a count or dimension of zero or less leave one base with no points and both numbers 0.
    const int n = (points && count > 0 && dimension > 0) ? count * dimension : 0;
    base.find("mCtrlPts").setArray(points, n);
    record->mNumCtrlPts = n > 0 ? count : 0;
    record->mDimension = n > 0 ? dimension : 0;
}

DefRAnimTimewarpBase* BlockRegistration::GetTimewarpBase() const
{
    DefRAnimBlockRegistration const* d = Block();
    if (d->mTimewarpBaseCount != 1 || d->mTimewarpBase == nullptr)
        return nullptr;
    return static_cast<DefRAnimTimewarpBase*>(d->mTimewarpBase[0].mBlock);
}

BlockConnection::BlockConnection(DefRAnimFullBlockNameCrc const& start, DefRAnimFullBlockNameCrc const& end,
                                 BlockRegistration* registration, const char* typeName)
    : DefinitionWrapper(typeName)
{
    Block()->mStartBlock.mChoreCrc = start.mChoreCrc;
    Block()->mStartBlock.mBlockCrc = start.mBlockCrc;
    Block()->mEndBlock.mChoreCrc = end.mChoreCrc;
    Block()->mEndBlock.mBlockCrc = end.mBlockCrc;
    SetSinglePtr("mRegistration", registration);
}

// Without both a block and a type in the other connection there is nothing to copy, and the new
// one adopts a null block.
BlockConnection::BlockConnection(BlockConnection const& other)
    : DefinitionWrapper(Def::DefAdopt{other.mDefType, other.mDefBlock && other.mDefType
                                                          ? Def::DefinitionNewDeepCopyBlock(other.mDefBlock, other.mDefType, false)
                                                          : nullptr})
{
}

void BlockConnection::SetBlockInitializer(BlockInitializer* initializer)
{
    // Setting the initialiser already held stops here, so it is not handed in as its own
    // replacement. Null passes through even when none is held.
    if (initializer != nullptr && initializer == GetBlockInitializer())
        return;
    SetSinglePtr("mBlockInitializer", initializer);
}

BlockInitializer* BlockConnection::GetBlockInitializer() const
{
    return SingleItem<BlockInitializer>(Block()->mBlockInitializer, Block()->mBlockInitializerCount);
}

BlockRegistration* BlockConnection::GetRegistration() const
{
    return SingleItem<BlockRegistration>(Block()->mRegistration, Block()->mRegistrationCount);
}

DefRAnimFullBlockNameCrc AutoTransition::GetBlockName(BlockController const&) const { return {}; }

AutoTransition* AutoTransition::Clone() const { return new AutoTransition("DT_RANIM_AUTO_TRANSITION"); }

AutoTransitionFromU::AutoTransitionFromU(DefRAnimFullBlockNameCrc const& outName, const char* typeName)
    : AutoTransition(typeName)
{
    FromUBlock()->mOutName.mChoreCrc = outName.mChoreCrc;
    FromUBlock()->mOutName.mBlockCrc = outName.mBlockCrc;
}

DefRAnimFullBlockNameCrc AutoTransitionFromU::GetBlockName(BlockController const& controller) const
{
    // With 0.2 s as the block's duration for this blend set, 0.5 s remaining gives (0, 0) and 0.2
    // s or less gives mOutName. A block without a curve reports 0 s remaining.
    if (controller.GetBlock().ComputeDuration(controller.GetBlendSet()) >= controller.GetWarpedDuration())
        return FromUBlock()->mOutName;
    return {};
}

AutoTransition* AutoTransitionFromU::Clone() const
{
    return new AutoTransitionFromU(FromUBlock()->mOutName, "DT_RANIM_AUTO_TRANSITION_FROM_U");
}

void BlockInitializer::SetWeights(BlockController&, const BlockController&, BlockController**, int) const {}

BlockInitCopyParams::BlockInitCopyParams(DefRAnimParamInitInfo const* infos, int count, const char* typeName)
    : BlockInitializer(typeName)
{
    Def::BlockHandle{mDefType, mDefBlock}.find("mParamInitInfos").setArray(infos, infos && count > 0 ? count : 0);
}

void BlockInitCopyParams::SetWeights(BlockController& target, const BlockController& source, BlockController**,
                                     int) const
{
    DefRAnimBlockInitCopyParams const* d = CopyParamsBlock();
    Params const* out = target.GetParams();
    // The infos must match the target's parameter count exactly; otherwise nothing is copied, not
    // even the constants.
    if (d->mParamInitInfosCount == 0 || out == nullptr || int(d->mParamInitInfosCount) != out->GetCount())
        return;
    Params const* in = source.GetParams();
    for (uint32_t i = 0; i < d->mParamInitInfosCount; ++i) {
        DefRAnimParamInitInfo const& info = d->mParamInitInfos[i];
        // Index -1 selects the constant mVal. With two source parameters, indices 0 and 1 copy a
        // value, while 2 or a null source skips the entry.
        if (info.mInParamIdx == -1) {
            target.SetParam(info.mOutParamIdx, info.mVal);
        } else if (in != nullptr && info.mInParamIdx >= 0 && info.mInParamIdx < in->GetCount()) {
            target.SetParam(info.mOutParamIdx, in->GetValue(info.mInParamIdx));
        }
        // A source value that does not exist leaves the target's value as it is.
    }
}

} // namespace Morvek::Animation
