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
class BlockConnection;
class BlockGroup;
class BlockSelecter;
class BlockSelectionContext;
class Chore;
class ChoreSet;

// The registry of loaded chore sets, in order of creation.
using ChoreSetList = std::vector<ChoreSet*>;

// The working object of one chore-set load: the parsed file it is copying
// from, null outside a load.
class ChoreSetDefParser {
public:
    virtual ~ChoreSetDefParser() = default;
    DefRAnimChoreFile* mDefinition = nullptr;
};

// A character's repertoire: named chores, merged from one or more chore-set
// files, each of which the set keeps locked in the catalog. A set made while
// its definition type is not registered has no block: it is empty, takes
// nothing (what it is handed is destroyed) and can be destroyed.
class ChoreSet : public Def::DefinitionWrapper<DefRAnimChoreSet, ChoreSet> {
public:
    static constexpr int kMaxUnloadedFiles = 64;          // files one unload collects; later ones stay loaded
    static constexpr int kMaxUnloadedAnimations = 1000;   // animations one unload collects

    explicit ChoreSet(const Def::DefAdopt& adopt);   // over an existing block
    explicit ChoreSet(const char* name);             // a new, empty set
    ~ChoreSet() override;                            // releases the lock of every file merged in

    uint32_t SetName(const char* name);   // the name's CRC; 0, nothing stored, without a block
    uint32_t GetNameCrc() const { return Block() ? uint32_t(Block()->mNameCrc) : 0u; }
    int GetChoreCount() const { return Block() ? int(Block()->mChoresCount) : 0; }
    Chore* GetChore(int index) const;                            // null outside the chores
    Chore* FindChore(uint32_t nameCrc) const;                    // the first of that name, or null
    Animation::Block* FindBlock(uint32_t choreCrc, uint32_t blockCrc) const;   // groups resolve; null when missing
    void AddChore(Chore* chore);            // takes it; a chore of a name already here, or without a block, is destroyed instead
    Chore* RemoveChore(uint32_t nameCrc);   // detached and handed back, or null
    // Takes the connection and hangs it on its start block (a group name
    // resolves); destroyed when the start chore or block is missing.
    void AddBlockConnection(BlockConnection* connection);
    bool HasFile(uint32_t assetCrc) const;
    bool AddFile(uint32_t assetCrc);        // records the file and takes one catalog lock on it; false without a block

    static ChoreSetList& GetLoadedChoreSets();   // sets still in it at process exit are destroyed then
    static ChoreSet* FindLoaded(ChoreSetList const& registry, uint32_t nameCrc);
    // Copies the chores and connections of a chore-set file into the set of
    // that name (the file name when none), making the set when needed. True
    // also when the file is in the set already; false, nothing changed, when
    // the file cannot be locked or holds no definition, or when the set
    // cannot be made (its definition type is not registered).
    static bool Load(ChoreSetDefParser& parser, const char* fileName, const char* setName);
    // Destroys the first set of that name and unloads its files (and, when
    // asked, the animations nothing else holds).
    static void Unload(ChoreSetList& registry, uint32_t nameCrc, bool unloadAnimations);
    static void DestroyAll(ChoreSetList& registry);   // every set, then their files

private:
    void ReleaseFiles();
};

// A named collection of blocks, the selecters that choose among them and
// the groups that alias lists of their names.
class Chore : public Def::DefinitionWrapper<DefRAnimChore, Chore> {
public:
    // Groups and selecter results are followed at most this deep; a chain
    // longer than that (or one that comes back to a name) finds no block.
    static constexpr int kMaxNameDepth = 8;

    explicit Chore(const Def::DefAdopt& adopt);
    explicit Chore(ChoreSet const* set = nullptr);   // a new chore, held by the set's block when given
    // A deep copy of a chore of a parsed file: its blocks and groups get
    // objects of their own and know the copy as their chore.
    explicit Chore(DefRAnimChore const& source);

    uint32_t SetName(const char* name);   // the name's CRC
    uint32_t GetNameCrc() const { return uint32_t(Block()->mNameCrc); }
    int GetBlockCount() const { return int(Block()->mBlocksCount); }
    Animation::Block* GetBlock(int index) const;                   // null outside the blocks
    int FindBlockIndex(uint32_t nameCrc) const;                    // a group stands for its first element; −1 for none
    Animation::Block* FindBlock(uint32_t nameCrc) const;           // at FindBlockIndex, or null
    BlockGroup* FindBlockGroup(uint32_t nameCrc) const;            // the first of that name, or null
    BlockSelecter* FindBlockSelecter(uint32_t nameCrc) const;      // chore-level, by the name part of its selection name
    // The block the name stands for, through the selecters of the playing
    // block (when the context has one) or of the chore, then groups.
    Animation::Block* SelectBlock(uint32_t nameCrc, BlockSelectionContext const& context) const;

    void AddBlock(Animation::Block* block);          // takes it; no check for a duplicate name
    Animation::Block* RemoveBlock(uint32_t nameCrc);  // detached and handed back, or null
    void AddBlockGroup(BlockGroup* group);            // takes it; replaces a group of the same name
    // Takes it; replaces a selecter of the same selection name, and destroys
    // one whose selection name is of another chore.
    void AddBlockSelecter(BlockSelecter* selecter);
    void AddBlockSelecters(BlockSelecter* const* selecters, int count);
    void BindBlocks();
};

// A named alias for a list of block (or group) names.
class BlockGroup : public Def::DefinitionWrapper<DefRAnimBlockGroup, BlockGroup> {
public:
    explicit BlockGroup(const Def::DefAdopt& adopt);
    explicit BlockGroup(Chore const* chore = nullptr);   // a new group, held by the chore's block when given

    uint32_t SetName(const char* name);   // the name's CRC
    void AddElementName(uint32_t nameCrc);   // kept once, in order of first mention
    int GetElementCount() const { return int(Block()->mElementNamesCount); }
    uint32_t GetElementName(int index) const;   // 0 outside the elements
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
    float GetWarpedLength(BlockAnimWeights const& blendSet) const;    // seconds through the curve; 0 without one
    float GetFirstEventTime(BlockAnimWeights const& blendSet) const;  // seconds to its first event; 0 without one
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
    // Pairs each unpaired PreBegin event with the nearest PreEnd of its
    // window id; the first PreBegin without one ends the pairing.
    void PairWindowEvents();

protected:
    void SetBlockClass(const char* name);   // the class word is the name's CRC

private:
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
