#pragma once
// The runtime objects of a chore set's structure: the chore set, its chores,
// their blocks and block groups. Each wraps its definition block (word 0 of
// the block points back at it); chores, block groups and blocks also know,
// through the block's second word, the block whose array holds them.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek::Animation {

class Block;

class ChoreSet : public Def::DefinitionWrapper<DefRAnimChoreSet, ChoreSet> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    DefRAnimChore const* FindChore(uint32_t nameCrc) const;   // null when absent
};

class Chore : public Def::DefinitionWrapper<DefRAnimChore, Chore> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    // Lookups by name CRC in a chore's definition; null when absent.
    static DefRAnimBlockGroup const* FindBlockGroup(DefRAnimChore const& chore, uint32_t nameCrc);
    static Animation::Block const* FindBlock(DefRAnimChore const& chore, uint32_t nameCrc);
};

class BlockGroup : public Def::DefinitionWrapper<DefRAnimBlockGroup, BlockGroup> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class AutoTransition;
class BlockConnection;
class BlockEvent;
class BlockEventFadeIn;
class BlockEventFadeOut;
class BlockModifier;
class BlockSelecter;
class Constraint;
class ParamComputer;
class ParamMap;
class ParamSetter;
class TimewarpCurve;
struct BlockAnimWeights;

// What a block is played by: its animations, blended by parameters and kept
// in step by its timewarp curve, with its events, fades, constraints and
// modifiers and what may follow it. Filled, then bound once, then only read.
class Block : public Def::DefinitionWrapper<DefRAnimBlock, Block> {
public:
    static constexpr int kMaxEvents = 255;   // event indices are bytes; 255 means none
    static constexpr uint8_t kNoEvent = 255;

    explicit Block(const Def::DefAdopt& adopt);   // over an existing definition block
    explicit Block(const char* typeName);         // over a new block of the type, with its defaults, unnamed
    ~Block() override;   // releases what Bind locked

    uint32_t BlockClass() const { return mBlockClass; }
    DefRAnimBlock* Def() const { return static_cast<DefRAnimBlock*>(mDefBlock); }  // Block() names the class here
    void* ParentBlock() const { return mDefBlock ? Def::DefBlockParent(mDefBlock) : nullptr; }  // the block whose array holds it

    // Naming.
    uint32_t SetName(const char* name);   // the name's CRC
    void SetChore(Chore const& chore);
    void NameFromAnimation();             // an unnamed block of one animation takes the clip's name
    // A name and at least one animation; otherwise the report (when given)
    // says what is missing.
    bool IsWellFormed(std::string* report = nullptr) const;

    // Filling. Single records replace the field only when they differ; lists
    // replace the whole list. The block's arrays take ownership.
    void SetFadeInEvent(BlockEventFadeIn* event);
    void SetFadeOutEvent(BlockEventFadeOut* event);
    void SetParamMap(ParamMap* map);
    void SetParamSetter(ParamSetter* setter);
    void SetTimewarpCurve(TimewarpCurve* curve);
    void SetAutoTransition(AutoTransition* transition);
    void SetEvents(BlockEvent* const* events, int count);
    void SetConstraints(Constraint* const* constraints, int count);
    void SetModifiers(BlockModifier* const* modifiers, int count);
    void SetBlockSelecters(BlockSelecter* const* selecters, int count);
    void SetParamComputers(ParamComputer* const* computers, int count);
    void AddConnection(BlockConnection* connection);
    void SetAnimInfos(DefRAnimAnimInfo const* infos, int count);
    void SetDescriptors(const int32_t* crcs, int count);
    void SetDefaultTransitionType(int32_t type) { Def()->mDefaultTransitionType = type; }
    void SetOverlayKey(int32_t key) { Def()->mOverlayKey = key; }

    // Queries.
    int GetAnimCount() const { return int(Def()->mAnimInfosCount); }
    int GetEventCount() const { return int(Def()->mEventsCount); }
    BlockEvent* GetEvent(int index) const;   // null outside the events
    uint32_t GetChoreName() const;           // 0 without a chore
    bool HasDescriptor(uint32_t crc) const;
    int GetAnimIndex(uint32_t animNameCrc) const;   // −1 when no entry plays that clip
    const void* GetAnimClip(int index) const;       // the clip Bind locked; null before Bind or when missing
    float GetAnimLength(int index) const;
    float GetFadeInDuration(BlockAnimWeights const& blendSet) const;  // seconds
    float ComputeDuration(BlockAnimWeights const& blendSet) const;    // the fade-out's seconds
    int32_t GetTransitionType(Block const& target) const;
    DefRAnimBlockConnection* FindConnectionByName(DefRAnimFullBlockNameCrc const& fullName) const;
    DefRAnimBlockConnection* GetConnectionTo(Block const& target) const;
    DefRAnimBlockSelecter* FindBlockSelecter(DefRAnimFullBlockNameCrc const& fullName) const;
    uint8_t GetEventIndex(BlockEvent const* event) const;   // 255 when the event is not this block's
    ParamMap* GetParamMap() const;
    // out[k] = parameter indices[k] of the animation at block time u (clamped
    // to the curve), from the computers of the block's parameter kind.
    void ComputeAnimParams(int anim, const int* indices, int count, float u, float* out) const;
    ParamSetter* GetParamSetter() const;  // null without one
    int32_t GetParamSetterMode() const;   // the setter's activation mode, 0 without one
    BlockEventFadeIn* GetFadeInEvent() const;
    BlockEventFadeOut* GetFadeOutEvent() const;
    const void* GetOverlay() const { return mOverlay; }
    // The name CRCs of the overlay's bones in definition order, made at Bind.
    const uint32_t* GetOverlayBoneCrcs() const { return mOverlayBoneCrcs.empty() ? nullptr : mOverlayBoneCrcs.data(); }
    bool IsBound() const { return mBound; }
    bool LoopsForever() const { return Def()->mLoopCount == -1; }

    void Bind();   // once; later calls return at once

protected:
    void SetBlockClass(const char* name);   // the class word is the name's CRC

private:
    void PairWindowEvents();
    void ReleaseLocks();

    uint32_t mBlockClass;   // NameCrc("Regular") for core blocks
    bool mBound = false;
    const void* mOverlay = nullptr;
    AssetCatalogItem* mOverlayItem = nullptr;
    std::vector<uint32_t> mOverlayBoneCrcs;
    std::vector<const void*> mClips;              // per animation entry, after Bind
    std::vector<AssetCatalogItem*> mClipItems;
};

// Two full block names are equal when both CRCs are.
inline bool SameBlockName(DefRAnimFullBlockNameCrc const& a, DefRAnimFullBlockNameCrc const& b)
{
    return a.mChoreCrc == b.mChoreCrc && a.mBlockCrc == b.mBlockCrc;
}

} // namespace Morvek::Animation
