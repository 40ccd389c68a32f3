/*
 * Turns the plain records gathered from chore-set elements into runtime animation objects. The
 * block's timewarp curve has to exist first: event times given in seconds become U positions by
 * searching that curve, so event timing and plant constraints fail on a block without one.
 * Animations are matched by CRC or by the clip the catalog returns, which lets two names of one
 * clip stand for each other. Failures come back as null or false. BuildConstraint is the one build
 * function that takes objects out of its builder, namely the two window events.
 */
#include "animation/core/ChoreSetBuilders.h"

#include "animation/core/BlockConnection.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetText.h"
#include "animation/core/Constraint.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek::Animation {

namespace {

constexpr float kAlignEpsilon = 0.0001f;
constexpr float kMissingClipSeconds = 1.0f;   // what a clip the catalog cannot give lasts

// The clip data the catalog gives for an animation; null when none. The
// lock is only for the look-up: the clip stays loaded.
const void* ClipOf(uint32_t animCrc)
{
    AssetCatalogItem* item = nullptr;
    const void* data = AssetCatalog::GetAssetData(animCrc, ASSET_TYPE_ANIMATION, &item);
    AssetCatalog::UnlockAsset(item);
    return data;
}

bool SameClip(uint32_t a, uint32_t b)
{
    // Equal CRCs match even when the catalog has no clip for them. Different CRCs need a clip that
    // is not null, otherwise two missing animations would count as the same one.
    if (a == b)
        return true;
    const void* clipA = ClipOf(a);
    return clipA != nullptr && clipA == ClipOf(b);
}

std::vector<DefRAnimAnimInfo> AnimsOf(Block const& block)
{
    DefRAnimBlock const* d = block.Def();
    return std::vector<DefRAnimAnimInfo>(d->mAnimInfos, d->mAnimInfos + d->mAnimInfosCount);
}

using ChoreSetText::CrcOrZero;

} // namespace

ConstraintBuilder& ConstraintBuilder::operator=(ConstraintBuilder&& other) noexcept
{
    if (this == &other)
        return *this;
    // The events already held here are destroyed before the other builder's pointers are copied
    // over them, or they would leak. The self-assignment test above keeps this from wiping the
    // source.
    Clear();
    kind = other.kind;
    bone = other.bone;
    std::copy(other.boneOffset, other.boneOffset + 3, boneOffset);
    endEffector = other.endEffector;
    target = other.target;
    positionVotes = std::move(other.positionVotes);
    begin = std::move(other.begin);
    end = std::move(other.end);
    // Moving an EventInfo copies its raw event pointer, so both builders hold the same events at
    // this point. Unless the source forgets them first, its Clear would delete the events just
    // taken over.
    other.begin.event = other.end.event = nullptr;
    other.Clear();
    return *this;
}

void ConstraintBuilder::Clear()
{
    // EventInfo::Clear only forgets its pointer, so the deletes must come before the two Clear
    // calls below.
    delete begin.event;
    delete end.event;
    kind = kNone;
    bone = endEffector = target = 0;
    boneOffset[0] = boneOffset[1] = boneOffset[2] = 0.0f;
    positionVotes.clear();
    begin.Clear();
    end.Clear();
}

void BlockConnectionBuilder::Clear() { *this = BlockConnectionBuilder(); }

void BlockConnectionBuilder::Destroy()
{
    // Clear drops both pointers without deleting them, so the order matters. Code that has handed
    // the two objects on must call Clear instead of Destroy.
    delete registration;
    delete initializer;
    Clear();
}

int FindAnimEntry(std::vector<DefRAnimAnimInfo> const& anims, uint32_t animCrc)
{
    // Exact CRCs are tried over the whole list before any clip is compared. An entry with the very
    // name asked for therefore wins over an earlier entry that merely shares its clip.
    for (size_t i = 0; i < anims.size(); ++i)
        if (uint32_t(anims[i].mAnimID) == animCrc)
            return int(i);
    const void* clip = ClipOf(animCrc);
    for (size_t i = 0; clip && i < anims.size(); ++i)
        if (ClipOf(uint32_t(anims[i].mAnimID)) == clip)
            return int(i);
    return -1;
}

int FindAnimEntry(Block const& block, uint32_t animCrc) { return FindAnimEntry(AnimsOf(block), animCrc); }

TimewarpCurve* BuildTimewarpCurve(TimewarpBuilder const& builder, std::vector<DefRAnimAnimInfo> const& anims)
{
    const size_t n = anims.size();
    auto const& lists = builder.correspondences;
    // Correspondences are optional, but once given there must be one list per animation, all
    // equally long, because each time index becomes a full row of the table.
    if (n == 0 || (!lists.empty() && lists.size() != n))
        return nullptr;
    const size_t times = lists.empty() ? 0 : lists[0].size();
    for (auto const& list : lists)
        if (list.size() != times)
            return nullptr;

    std::vector<float> durations(n, -1.0f);   // below 0: the catalog has no clip
    for (size_t i = 0; i < n; ++i)
        if (const void* clip = ClipOf(uint32_t(anims[i].mAnimID)))
            durations[i] = TrackSetData(clip).GetDuration();

    std::vector<float> values;   // row by row, one value per animation
    // A row of zeros goes in front unless every list already starts within kAlignEpsilon of 0. One
    // list that starts later is enough to add the row for all. With no times, aligned starts
    // false, which also keeps front() from being called on an empty list.
    if (builder.alignBeginnings) {
        bool aligned = times > 0;
        for (size_t i = 0; aligned && i < n; ++i)
            aligned = std::fabs(lists[i].front()) <= kAlignEpsilon;
        if (!aligned)
            values.insert(values.end(), n, 0.0f);
    }
    // Transposes the lists into rows. With lists {0.4} and {0.9}, durations 1.0 and 2.0 and both
    // alignments on, the values become 0, 0, 0.4, 0.9, 1.0, 2.0, which is three rows of two.
    for (size_t k = 0; k < times; ++k)
        for (size_t i = 0; i < n; ++i)
            values.push_back(lists[i][k]);
    if (builder.alignEnds) {
        bool aligned = times > 0;
        // An animation without a clip has no known end to compare with, so its presence always
        // leads to an end row.
        for (size_t i = 0; aligned && i < n; ++i)
            aligned = durations[i] >= 0.0f && std::fabs(lists[i].back() - durations[i]) <= kAlignEpsilon;
        if (!aligned) {
            // The size is taken before the loop because values grows inside it; previous - n + i
            // then stays on column i of the last row before the end row. A missing clip whose last
            // time is 0.9 ends at 1.9, and with no earlier row it ends at 1.0.
            const size_t previous = values.size();
            for (size_t i = 0; i < n; ++i) {
                if (durations[i] >= 0.0f)
                    values.push_back(durations[i]);
                else
                    values.push_back(previous >= n ? values[previous - n + i] + kMissingClipSeconds : kMissingClipSeconds);
            }
        }
    }
    // Each step above appends whole rows, so what this catches in practice is a table with no
    // rows: both alignments off and no correspondences.
    if (values.empty() || values.size() % n != 0)
        return nullptr;
    return new TimewarpCurve(int(n), values.data(), int(values.size() / n), "DT_RANIM_TIMEWARP_CURVE");
}

bool EventU(Block const& block, int anim, float seconds, bool fadeOut, float& u)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    const TimewarpTable table = curve ? curve->GetTable() : TimewarpTable();
    if (!table.IsValid() || anim < 0 || anim >= table.dimension)
        return false;
    // U counts rows of the curve, from 0 at the first to count - 1 at the last. The values there
    // are the animation's first and last time in seconds.
    const float start = table.Evaluate(anim, 0.0f);
    const float end = table.Evaluate(anim, float(table.count - 1));
    float t = seconds >= 0.0f ? seconds : end;
    // A fade-out's time is measured back from the end: with an end of 2.0, a time of 0.5 becomes
    // 1.5.
    if (fadeOut)
        t = end - t;
    // Times outside the column are pulled to its nearer end instead of being refused. The bounds
    // are sorted because std::clamp requires the lower one first, and a column may run downwards.
    t = std::clamp(t, std::min(start, end), std::max(start, end));
    u = table.PositionOfValue(anim, t);
    return true;
}

// Converts the record's seconds to U through EventU and stores the result in the event. Every test
// that can fail comes before the setter call, so a false return leaves the event's U values as
// they were.
bool SetEventTiming(Block const& block, EventInfo const& info)
{
    BlockEvent* event = info.event;
    const TimewarpCurve* curve = GetBlockCurve(block);
    if (event == nullptr || curve == nullptr || !curve->GetTable().IsValid())
        return false;
    const bool fadeOut = dynamic_cast<BlockEventFadeOut*>(event) != nullptr;
    const int n = block.GetAnimCount();
    float u = 0.0f;
    switch (info.timing) {
    case EventInfo::kFixed:
    case EventInfo::kTiedToAnim: {
        const int anim = FindAnimEntry(block, info.anim);
        if (anim < 0 || !EventU(block, anim, info.time, fadeOut, u))
            return false;
        // Both timings read the time on one animation's column. kFixed then gives the event a
        // single U, while kTiedToAnim passes the U together with that animation's index.
        if (info.timing == EventInfo::kFixed)
            event->SetEventU(u);
        else
            event->SetAnimU(anim, u);
        return true;
    }
    case EventInfo::kAlwaysAtFrame:
    case EventInfo::kVariable: {
        if (info.timing == EventInfo::kVariable && info.animTimes.size() != size_t(n))
            return false;
        DefRAnimBlock const* d = block.Def();
        // The U values are collected here first, so a mismatch at a later animation does not leave
        // the event half set.
        std::vector<float> us(size_t(n), 0.0f);
        for (int i = 0; i < n; ++i) {
            float seconds = info.time;
            if (info.timing == EventInfo::kVariable) {
                // The times must be listed in the order of the block's entries; position i is
                // compared with entry i and is not searched for elsewhere.
                if (!SameClip(info.animTimes[size_t(i)].first, uint32_t(d->mAnimInfos[i].mAnimID)))
                    return false;
                seconds = info.animTimes[size_t(i)].second;
            }
            if (!EventU(block, i, seconds, fadeOut, us[size_t(i)]))
                return false;
        }
        event->SetAnimEventUs(us.data(), n);
        return true;
    }
    case EventInfo::kAtBeginOrEnd:
        if (event->IsOnBegin())
            event->SetEventU(0.0f);
        else if (event->IsOnEnd())
            event->SetEventU(float(curve->GetTable().count - 1));
        else
            return false;
        return true;
    default: return false;
    }
}

ParamComputer* BuildFixedParamComputer(ParamComputerBuilder const& builder, int animCount, int32_t paramType)
{
    const size_t d = builder.fixedIndices.size();
    // Two indices and three animations need exactly 2 * 3 = 6 values.
    if (d == 0 || builder.fixedValues.empty() || animCount <= 0 || builder.fixedValues.size() != d * size_t(animCount))
        return nullptr;
    if (FindParamRegistryEntry(GetParamRegistry(), uint32_t(paramType)) == nullptr)
        return nullptr;
    return new ParamCompFixed(paramType, builder.fixedIndices.data(), int(d), builder.fixedValues.data(), animCount);
}

Constraint* BuildConstraint(ConstraintBuilder& builder, Block const& block)
{
    BlockEvent* begin = builder.begin.event;
    BlockEvent* end = builder.end.event;
    if (begin == nullptr || end == nullptr || !SetEventTiming(block, builder.begin) || !SetEventTiming(block, builder.end))
        return nullptr;
    begin->Unpair();
    end->Unpair();
    BlockEvent::PairWindow(*begin, *end);
    const int n = block.GetAnimCount();
    if ((builder.kind != ConstraintBuilder::kPlant && builder.kind != ConstraintBuilder::kGroundPlant) ||
        builder.positionVotes.size() != size_t(3 * n))
        return nullptr;
    PlantConstraint* plant = builder.kind == ConstraintBuilder::kGroundPlant
                                 ? new GroundPlantConstraint()
                                 : new PlantConstraint("DT_RANIM_PLANT_CONSTRAINT");
    // On refusal only the new constraint is deleted. The events stay in the builder, which
    // destroys them when it is cleared.
    if (!plant->SetWindowEvents(begin, end)) {
        delete plant;
        return nullptr;
    }
    // The constraint has accepted the events, so the builder must forget them, or its destructor
    // would delete them a second time.
    builder.begin.event = builder.end.event = nullptr;
    DefRAnimPlantConstraint* d = plant->PlantBlock();
    d->mBone = int32_t(builder.bone);
    d->mEndEffector = int32_t(builder.endEffector != 0 ? builder.endEffector : builder.bone);
    d->mTarget = int32_t(builder.target);
    plant->SetBoneOffset(builder.boneOffset[0], builder.boneOffset[1], builder.boneOffset[2]);
    std::vector<const void*> clips;
    DefRAnimBlock const* b = block.Def();
    // A missing clip is kept as null so that clip i still lines up with animation i and its three
    // position votes.
    for (int i = 0; i < n; ++i)
        clips.push_back(ClipOf(uint32_t(b->mAnimInfos[i].mAnimID)));
    plant->SetPositions(builder.positionVotes.data(), nullptr, clips.data(), n);
    return plant;
}

BlockSelecter* BuildBlockSelecter(BlockSelecterBuilder const& builder)
{
    if (builder.outBlock.empty() || builder.outChore.empty())
        return nullptr;
    DefRAnimFullBlockNameCrc name{};
    name.mChoreCrc = int32_t(NameCrc(builder.outChore.c_str()));
    name.mBlockCrc = int32_t(NameCrc(builder.outBlock.c_str()));
    const uint32_t defaultBlock = CrcOrZero(builder.defaultBlock);
    switch (builder.kind) {
    case BlockSelecterBuilder::kDefault:
        // This kind has nothing but the default block to choose, so it is refused without one. The
        // other kinds pass a 0 on.
        return defaultBlock ? new BlockSelecter(name, defaultBlock, "DT_RANIM_BLOCK_SELECTER") : nullptr;
    case BlockSelecterBuilder::kGrid: {
        if (builder.dimensions.empty())
            return nullptr;
        // A cell read before the later dimensions were declared has too few
        // intervals to be searched: it is left out.
        std::vector<BlockSelecterGrid::Cell> cells;
        for (auto const& cell : builder.cells) {
            // A cell without bounds is kept with a null pointer. The other pointers refer to the
            // builder's own vectors, which must stay unchanged until the selecter is constructed.
            if (cell.bounds.empty())
                cells.push_back({cell.blockName, nullptr});
            else if (cell.bounds.size() == builder.dimensions.size())
                cells.push_back({cell.blockName, cell.bounds.data()});
        }
        return new BlockSelecterGrid(name, defaultBlock, builder.dimensions.data(), int(builder.dimensions.size()),
                                     cells.data(), int(cells.size()));
    }
    case BlockSelecterBuilder::kFromDescriptors: return new BlockSelecterFromDescriptors(name, defaultBlock);
    case BlockSelecterBuilder::kRandom: {
        if (builder.weights.size() != builder.names.size())
            return nullptr;
        const size_t n = builder.weights.size();
        std::vector<float> probabilities(n);
        float total = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            // The probabilities are running sums scaled to 1: weights 1, 1, 2 give 1, 2, 4 and
            // then 0.25, 0.5, 1.
            total += builder.weights[i];
            probabilities[i] = total;
        }
        // When the total is not a positive finite number, the weights are ignored and the names
        // share evenly: four names get 0.25, 0.5, 0.75, 1.
        for (size_t i = 0; i < n; ++i)
            probabilities[i] = total > 0.0f && std::isfinite(total) ? probabilities[i] / total : float(i + 1) / float(n);
        // Rounding in the division could leave the last sum just off 1, so it is set exactly.
        if (n > 0)
            probabilities[n - 1] = 1.0f;
        return new BlockSelecterRandom(name, defaultBlock, probabilities.data(), builder.names.data(), int(n));
    }
    default: return nullptr;
    }
}

} // namespace Morvek::Animation
