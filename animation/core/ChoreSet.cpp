#include "animation/core/ChoreSet.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockConnection.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/Constraint.h"
#include "animation/core/Overlay.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace Morvek::Animation {

namespace {

template <class T>
T* ObjectOf(Def::DefBlockArrayItem const& item)
{
    return item.mBlock ? static_cast<T*>(Def::DefBlockObject(item.mBlock)) : nullptr;
}

template <class T>
T* SingleObject(Def::DefBlockArrayItem const* items, uint32_t count)
{
    return count == 1 && items ? ObjectOf<T>(items[0]) : nullptr;
}

void ClearBlockArray(Def::FieldHandle field)
{
    while (field.mCount > 0)
        field.remove(int(field.mCount) - 1, true);
}

template <class T>
void ReplaceList(Def::FieldHandle field, T* const* objects, int count)
{
    ClearBlockArray(field);
    for (int i = 0; objects && i < count; ++i)
        if (objects[i])
            field.addItem(objects[i]->mDefType, objects[i]->mDefBlock);
}

// An empty blend set plays animation 0 alone.
BlendSet OrFirstAnimation(BlendSet const& set)
{
    if (!set.indices.empty())
        return set;
    BlendSet first;
    first.Add(0, 1.0f);
    return first;
}

} // namespace

DefRAnimChore const* ChoreSet::FindChore(uint32_t nameCrc) const
{
    DefRAnimChoreSet const* d = Block();
    for (uint32_t i = 0; d && i < d->mChoresCount; ++i) {
        auto const* chore = static_cast<DefRAnimChore const*>(d->mChores[i].mBlock);
        if (chore && uint32_t(chore->mNameCrc) == nameCrc)
            return chore;
    }
    return nullptr;
}

DefRAnimBlockGroup const* Chore::FindBlockGroup(DefRAnimChore const& chore, uint32_t nameCrc)
{
    for (uint32_t i = 0; i < chore.mBlockGroupsCount; ++i) {
        auto const* group = static_cast<DefRAnimBlockGroup const*>(chore.mBlockGroups[i].mBlock);
        if (group && uint32_t(group->mNameCrc) == nameCrc)
            return group;
    }
    return nullptr;
}

Animation::Block const* Chore::FindBlock(DefRAnimChore const& chore, uint32_t nameCrc)
{
    for (uint32_t i = 0; i < chore.mBlocksCount; ++i) {
        auto const* block = static_cast<DefRAnimBlock const*>(chore.mBlocks[i].mBlock);
        if (block && uint32_t(block->mNameCrc) == nameCrc)
            return ObjectOf<Animation::Block>(chore.mBlocks[i]);
    }
    return nullptr;
}

Block::Block(const Def::DefAdopt& adopt) : DefinitionWrapper(adopt), mBlockClass(NameCrc("Regular")) {}

Block::Block(const char* typeName) : DefinitionWrapper(typeName), mBlockClass(NameCrc("Regular"))
{
    if (mDefBlock)
        SetName("");
}

Block::~Block()
{
    ReleaseLocks();
    if (mDefBlock && mDefType && mOwnsBlock) {
        // The connections go with the block, their memory with them.
        const bool owned = Def::DefGetOwnsMemory();
        Def::DefSetOwnsMemory(true);
        ClearBlockArray(Def::BlockHandle{mDefType, mDefBlock}.find("mConnections"));
        Def::DefSetOwnsMemory(owned);
    }
}

void Block::ReleaseLocks()
{
    for (AssetCatalogItem* item : mClipItems)
        if (item)
            AssetCatalog::UnlockAsset(item);
    mClipItems.clear();
    mClips.clear();
    if (mOverlayItem)
        AssetCatalog::UnlockAsset(mOverlayItem);
    mOverlayItem = nullptr;
    mOverlay = nullptr;
    mOverlayBoneCrcs.clear();
}

void Block::SetBlockClass(const char* name) { mBlockClass = NameCrc(name); }

uint32_t Block::SetName(const char* name)
{
    const char* text = name ? name : "";
    Def::FieldHandle field = Def::BlockHandle{mDefType, mDefBlock}.find("mName");
    if (!field.IsEmpty() && field.mField)
        Def::DefSetStringField(&Def()->mName, 0xFFFFFFFFu, field.mField, text);
    Def()->mNameCrc = int32_t(NameCrc(text));
    return uint32_t(Def()->mNameCrc);
}

void Block::SetChore(Chore const& chore) { Def::DefBlockParent(mDefBlock) = chore.mDefBlock; }

void Block::NameFromAnimation()
{
    DefRAnimBlock* d = Def();
    if ((d->mName && d->mName[0]) || d->mAnimInfosCount != 1)
        return;
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[0].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return;
    const char* name = TrackSetData(data).GetName();
    SetName(name ? name : "");
    AssetCatalog::UnlockAsset(item);
}

bool Block::IsWellFormed(std::string* report) const
{
    DefRAnimBlock const* d = Def();
    const bool named = d->mName && d->mName[0];
    if (named && d->mAnimInfosCount > 0)
        return true;
    if (report) {
        std::string text = "Block is not well formed";
        if (!named) {
            text += ": no name can be resolved.  Block has " + std::to_string(d->mAnimInfosCount) + " animations:";
            for (uint32_t i = 0; i < d->mAnimInfosCount; ++i) {
                AssetCatalogItem* item = nullptr;
                void* data = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[i].mAnimID), ASSET_TYPE_ANIMATION, &item);
                if (data == nullptr)
                    continue;
                const char* name = TrackSetData(data).GetName();
                text += "\n\t" + std::string(name ? name : "");
                AssetCatalog::UnlockAsset(item);
            }
        } else {
            text += std::string(" ") + d->mName + ": it has no animations.";
        }
        *report = text + "\n";
    }
    return false;
}

namespace {
template <class T>
void SetSingleRecord(Def::FieldHandle field, T* object)
{
    if (object && field.mCount == 1 && static_cast<Def::DefBlockArrayItem*>(field.mData)[0].mBlock == object->mDefBlock)
        return;
    ClearBlockArray(field);
    if (object)
        field.addItem(object->mDefType, object->mDefBlock);
}
} // namespace

void Block::SetFadeInEvent(BlockEventFadeIn* e) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mFadeInEvent"), e); }
void Block::SetFadeOutEvent(BlockEventFadeOut* e) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mFadeOutEvent"), e); }
void Block::SetParamSetter(ParamSetter* s) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mParamSetter"), s); }
void Block::SetParamMap(ParamMap* m) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mParamMap"), m); }
void Block::SetTimewarpCurve(TimewarpCurve* c) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mTimewarpCurve"), c); }
void Block::SetAutoTransition(AutoTransition* t) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mAutoTransition"), t); }
void Block::SetEvents(BlockEvent* const* e, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mEvents"), e, n); }
void Block::SetConstraints(Constraint* const* c, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mConstraints"), c, n); }
void Block::SetModifiers(BlockModifier* const* m, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mModifiers"), m, n); }
void Block::SetBlockSelecters(BlockSelecter* const* s, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mBlockSelecters"), s, n); }
void Block::SetParamComputers(ParamComputer* const* c, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mParamComputers"), c, n); }

void Block::AddConnection(BlockConnection* connection)
{
    if (connection)
        Def::BlockHandle{mDefType, mDefBlock}.find("mConnections").addItem(connection->mDefType, connection->mDefBlock);
}

void Block::SetAnimInfos(DefRAnimAnimInfo const* infos, int count)
{
    Def::BlockHandle{mDefType, mDefBlock}.find("mAnimInfos").setArray(infos, count < 0 ? 0 : count);
}

void Block::SetDescriptors(const int32_t* crcs, int count)
{
    Def::BlockHandle{mDefType, mDefBlock}.find("mDescriptors").setArray(crcs, count < 0 ? 0 : count);
}

BlockEvent* Block::GetEvent(int index) const
{
    DefRAnimBlock const* d = Def();
    if (index < 0 || uint32_t(index) >= d->mEventsCount || d->mEvents == nullptr)
        return nullptr;
    return ObjectOf<BlockEvent>(d->mEvents[index]);
}

uint32_t Block::GetChoreName() const
{
    void* parent = ParentBlock();
    return parent ? uint32_t(static_cast<DefRAnimChore*>(parent)->mNameCrc) : 0u;
}

bool Block::HasDescriptor(uint32_t crc) const
{
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mDescriptorsCount; ++i)
        if (uint32_t(d->mDescriptors[i]) == crc)
            return true;
    return false;
}

int Block::GetAnimIndex(uint32_t animNameCrc) const
{
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(animNameCrc, ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return -1;
    AssetCatalog::UnlockAsset(item);
    for (size_t i = 0; i < mClips.size(); ++i)
        if (mClips[i] == data)
            return int(i);
    return -1;
}

const void* Block::GetAnimClip(int index) const
{
    return index >= 0 && size_t(index) < mClips.size() ? mClips[size_t(index)] : nullptr;
}

float Block::GetAnimLength(int index) const
{
    if (const TimewarpCurve* curve = GetBlockCurve(*this)) {
        const TimewarpTable table = curve->GetTable();
        if (table.IsValid() && index >= 0 && index < table.dimension)
            return table.Evaluate(index, float(table.count - 1)) - table.Evaluate(index, 0.0f);
        return 0.0f;
    }
    DefRAnimBlock const* d = Def();
    if (index < 0 || uint32_t(index) >= d->mAnimInfosCount)
        return 0.0f;
    if (const void* clip = GetAnimClip(index))
        return TrackSetData(const_cast<void*>(clip)).GetDuration();
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[index].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return 0.0f;
    const float duration = TrackSetData(data).GetDuration();
    AssetCatalog::UnlockAsset(item);
    return duration;
}

ParamMap* Block::GetParamMap() const { return SingleObject<ParamMap>(Def()->mParamMap, Def()->mParamMapCount); }

void Block::ComputeAnimParams(int anim, const int* indices, int count, float u, float* out) const
{
    if (const TimewarpCurve* curve = GetBlockCurve(*this)) {
        const float last = float(curve->GetTable().count - 1);
        u = u < 0.0f ? 0.0f : (u > last ? last : u);
    }
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mParamComputersCount; ++i) {
        ParamComputer* computer = ObjectOf<ParamComputer>(d->mParamComputers[i]);
        if (computer != nullptr && computer->Block()->mParamType == d->mParamType)
            computer->Compute(*this, anim, indices, count, u, out);
    }
}

ParamSetter* Block::GetParamSetter() const
{
    // The game's setter records may carry objects of other classes: ask, do not assume.
    DefRAnimBlock const* d = Def();
    if (d->mParamSetterCount != 1 || d->mParamSetter == nullptr || d->mParamSetter[0].mBlock == nullptr)
        return nullptr;
    return dynamic_cast<ParamSetter*>(Def::DefBlockObject(d->mParamSetter[0].mBlock));
}

int32_t Block::GetParamSetterMode() const
{
    DefRAnimBlock const* d = Def();
    if (d->mParamSetterCount != 1 || d->mParamSetter == nullptr || d->mParamSetter[0].mBlock == nullptr)
        return 0;
    return static_cast<DefRAnimParamSetter*>(d->mParamSetter[0].mBlock)->mDefaultWhenActive;
}

BlockEventFadeIn* Block::GetFadeInEvent() const
{
    return SingleObject<BlockEventFadeIn>(Def()->mFadeInEvent, Def()->mFadeInEventCount);
}

BlockEventFadeOut* Block::GetFadeOutEvent() const
{
    return SingleObject<BlockEventFadeOut>(Def()->mFadeOutEvent, Def()->mFadeOutEventCount);
}

float Block::GetFadeInDuration(BlendSet const& blendSet) const
{
    BlockEventFadeIn* fade = GetFadeInEvent();
    if (fade == nullptr)
        return GetAnimSystemOptions().mDefaultTransitionDuration;
    if (fade->FadeInBlock()->mIsFixedDuration)
        return fade->FadeInBlock()->mFixedDuration;
    const TimewarpCurve* curve = GetBlockCurve(*this);
    if (curve == nullptr)
        return 0.0f;
    const BlendSet set = OrFirstAnimation(blendSet);
    return curve->TimeFromStart(set.View(), fade->GetEventU(set));
}

float Block::ComputeDuration(BlendSet const& blendSet) const
{
    BlockEventFadeOut* fade = GetFadeOutEvent();
    if (fade == nullptr)
        return GetAnimSystemOptions().mDefaultFadeOutOffset;
    const TimewarpCurve* curve = GetBlockCurve(*this);
    if (curve == nullptr)
        return 0.0f;
    const BlendSet set = OrFirstAnimation(blendSet);
    return curve->TimeToEnd(set.View(), fade->GetEventU(set));
}

DefRAnimBlockConnection* Block::FindConnectionByName(DefRAnimFullBlockNameCrc const& fullName) const
{
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mConnectionsCount; ++i) {
        auto* c = static_cast<DefRAnimBlockConnection*>(d->mConnections[i].mBlock);
        if (c && SameBlockName(c->mEndBlock, fullName))
            return c;
    }
    return nullptr;
}

DefRAnimBlockConnection* Block::GetConnectionTo(Block const& target) const
{
    DefRAnimFullBlockNameCrc name{};
    name.mChoreCrc = int32_t(target.GetChoreName());
    name.mBlockCrc = target.Def()->mNameCrc;
    return FindConnectionByName(name);
}

int32_t Block::GetTransitionType(Block const& target) const
{
    if (DefRAnimBlockConnection const* c = GetConnectionTo(target))
        return c->mTransitionType;
    return target.Def()->mDefaultTransitionType;
}

DefRAnimBlockSelecter* Block::FindBlockSelecter(DefRAnimFullBlockNameCrc const& fullName) const
{
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mBlockSelectersCount; ++i) {
        auto* s = static_cast<DefRAnimBlockSelecter*>(d->mBlockSelecters[i].mBlock);
        if (s && SameBlockName(s->mSelectionNameCrc, fullName))
            return s;
    }
    return nullptr;
}

uint8_t Block::GetEventIndex(BlockEvent const* event) const
{
    DefRAnimBlock const* d = Def();
    if (event == nullptr)
        return kNoEvent;
    for (uint32_t i = 0; i < d->mEventsCount && i < uint32_t(kMaxEvents); ++i)
        if (d->mEvents[i].mBlock == event->mDefBlock)
            return uint8_t(i);
    return kNoEvent;
}

void Block::PairWindowEvents()
{
    const int count = GetEventCount();
    for (int i = 0; i < count; ++i)
        if (BlockEvent* e = GetEvent(i))
            e->Unpair();
    std::vector<bool> paired(size_t(count), false);
    const int anims = GetAnimCount();
    for (int b = 0; b < count; ++b) {
        BlockEvent* begin = GetEvent(b);
        if (begin == nullptr || paired[size_t(b)] || begin->WindowType() != kWindowPreBegin)
            continue;
        int best = -1;
        float bestDistance = 0.0f;
        for (int c = 0; c < count; ++c) {
            BlockEvent* candidate = GetEvent(c);
            if (c == b || candidate == nullptr || paired[size_t(c)] || candidate->WindowType() != kWindowPreEnd ||
                candidate->Block()->mWindowID != begin->Block()->mWindowID)
                continue;
            float distance = 0.0f;
            for (int j = 0; j < anims; ++j)
                distance = std::max(distance, candidate->GetEventUForAnim(j) - begin->GetEventUForAnim(j));
            if (best < 0 || distance < bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        if (best < 0)
            return;  // pairing stops at the first PreBegin without a PreEnd
        BlockEvent::PairWindow(*begin, *GetEvent(best));
        paired[size_t(b)] = paired[size_t(best)] = true;
    }
}

void Block::Bind()
{
    if (mBound)
        return;
    DefRAnimBlock* d = Def();
    if (d->mEventsCount > uint32_t(kMaxEvents)) {
        // Event indices are bytes with 255 for none: later events could not be told apart.
        std::fprintf(stderr, "block \"%s\": %u events, only the first %d are kept\n", d->mName ? d->mName : "",
                     d->mEventsCount, kMaxEvents);
        Def::FieldHandle events = Def::BlockHandle{mDefType, mDefBlock}.find("mEvents");
        while (events.mCount > uint32_t(kMaxEvents))
            events.remove(int(events.mCount) - 1, true);
    }
    PairWindowEvents();
    for (uint32_t i = 0; i < d->mConstraintsCount; ++i) {
        auto* c = static_cast<DefRAnimConstraint*>(d->mConstraints[i].mBlock);
        if (c == nullptr)
            continue;
        BlockEvent* begin = SingleObject<BlockEvent>(c->mBeginEvent, c->mBeginEventCount);
        BlockEvent* end = SingleObject<BlockEvent>(c->mEndEvent, c->mEndEventCount);
        if (begin && end) {
            begin->Unpair();
            end->Unpair();
            BlockEvent::PairWindow(*begin, *end);
        }
    }
    mClips.assign(d->mAnimInfosCount, nullptr);
    mClipItems.assign(d->mAnimInfosCount, nullptr);
    for (uint32_t i = 0; i < d->mAnimInfosCount; ++i)
        mClips[i] = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[i].mAnimID), ASSET_TYPE_ANIMATION, &mClipItems[i]);
    for (uint32_t i = 0; i < d->mConstraintsCount; ++i)
        if (auto* plant = dynamic_cast<PlantConstraint*>(ObjectOf<Constraint>(d->mConstraints[i])))
            plant->SetAnimations(mClips);
    if (d->mOverlayKey != 0 && mOverlay == nullptr) {
        mOverlay = AssetCatalog::GetAssetData(uint32_t(d->mOverlayKey), ASSET_TYPE_ANIM_OVERLAY, &mOverlayItem);
        if (mOverlay)
            mOverlayBoneCrcs = PrepareOverlayBoneCrcs(*static_cast<const DefAnimOverlay*>(mOverlay));
    }
    mBound = true;
}

} // namespace Morvek::Animation
