// One layer of a character's move set: a graph of macro states read from a
// move-set asset, walked by in-signals. Entering a macro state starts its
// ability, its chores or its reaction through micro states and writes its
// out-signals; each Think follows the first exit whose conditions hold.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityKeyLock.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class EventComp;
class MicroState;
class MicroStateOverlays;

// One exit condition: the in-signal must have the wanted value.
struct NextStateCondition {
    bool whenTrue = false;
    int32_t signal = 0;
};

struct ExitStateNode {
    uint32_t target = 0;              // name CRC of the target macro state
    bool waitMicroStateFinished = false;
    std::vector<NextStateCondition> conditions;
};

struct ChoreDefData {
    uint32_t chore = 0;
    uint32_t block = 0;
    bool overlay = false;             // kept; the body decides what is an overlay
};

struct AbilitiesDefData {
    AbilityAssetKey ability;
};

struct ReactionDefData {
    struct Param {
        enum Kind : int32_t { kFloat = 0, kInt = 1, kVector = 2, kBool = 3, kPart = 4, kAnim = 5 };
        Kind kind = kFloat;
        uint32_t name = 0;            // name CRC
        float f = 0.0f;
        int32_t i = 0;
        float v[3] = {0, 0, 0};
        bool b = false;
        uint32_t part = 0;            // part name CRC
        uint32_t anim = 0;            // anim and block name CRCs
        uint32_t block = 0;
    };
    uint32_t reaction = 0;            // name CRC of the reaction type
    std::vector<Param> params;        // floats, then vectors, ints, bools, parts, anims

    const Param* FindParam(uint32_t name, Param::Kind kind) const;
};

class MoveSetStateMachine {
public:
    struct MacroStateNode {
        struct OutSignalAutoSet {
            int32_t signal = 0;
            bool set = false;
        };

        uint32_t id = 0;
        std::vector<uint32_t> hitReactionExitStates;   // flying, then ground
        std::vector<ExitStateNode> exits;              // file order is priority order
        std::vector<uint32_t> borrowedExitStates;
        std::vector<OutSignalAutoSet> onEnterSignalSets;
        std::vector<OutSignalAutoSet> onExitSignalSets; // then a clear of every clear-on-exit on-enter set
        std::vector<ReactionDefData> reactions;
        std::vector<ChoreDefData> chores;
        std::vector<AbilitiesDefData> abilities;
        bool sameFrameChange = false;
        bool locomotionDisabled = false;

        MacroStateNode() = default;
        explicit MacroStateNode(uint32_t stateId) : id(stateId) {}   // a search key
    };

    // The runtime graph of one move-set asset, shared by every layer bound to it.
    struct MoveSet {
        uint32_t startStateId = 0;
        AssetCatalogItem* item = nullptr;
        std::vector<MacroStateNode> nodes;   // sorted by id
    };

    // The process-wide list of built move sets; records are never removed one by one.
    class MoveSetManager {
    public:
        static MoveSetManager& Instance();
        void AddMoveSet(AssetCatalogItem* item);      // builds it once, after the loaded ones noted
        MoveSet* FindMoveSet(AssetCatalogItem* item); // null when absent
        // A move-set file finished loading: it is built with the next
        // AddMoveSet (while its load is still under way its definition
        // cannot be pinned), when it has a start state by then.
        void NoteLoaded(uint32_t assetKey);
        void Clear();                                 // only together with the comps that point in
        size_t Count() const { return mMoveSets.size(); }

    private:
        void AddNoted();
        void Build(AssetCatalogItem* item);

        std::vector<std::unique_ptr<MoveSet>> mMoveSets;   // stable addresses
        std::vector<uint32_t> mNoted;                      // asset keys
    };

    static constexpr int kMaxHandedOver = 3;
    // Overlay micro states left within one switch, kept until it finishes.
    struct TransitionRecord {
        struct Pair {
            MicroStateOverlays* overlay = nullptr;
            const MacroStateNode* left = nullptr;
        };
        Pair pairs[kMaxHandedOver];
        int count = 0;
    };

    MoveSetStateMachine();
    ~MoveSetStateMachine();   // deletes the micro states without exiting them
    MoveSetStateMachine(const MoveSetStateMachine&) = delete;
    MoveSetStateMachine& operator=(const MoveSetStateMachine&) = delete;

    void Bind(MoveSet* moveSet, RenID owner, int layerIndex);   // signals 0, masks all ones
    void Init(EventComp* events);           // enters the start state from none
    bool IsActive() const { return mStartNode != nullptr; }

    void Think(float dt);
    bool JumpToMacroState(uint32_t stateId);   // false (nothing changes) for an unknown id
    void Reset(bool clearSignals);
    void ApplyLayerSignalMasks(bool endOfFrame);

    const MacroStateNode* FindMacroStateNode(uint32_t stateId) const;
    const MacroStateNode* CurrentNode() const { return mCurrentNode; }
    const MacroStateNode* PreviousNode() const { return mPreviousNode; }
    uint32_t CurrentStateId() const { return mCurrentNode ? mCurrentNode->id : 0; }
    MicroState* GetPrimaryMicroState() const;   // full-body, else overlay
    MicroState* GetFullBodyMicroState() const { return mFullBody; }
    MicroStateOverlays* GetOverlayMicroState() const { return mOverlay; }

    // Whether an exit the last Think followed asked for the in-signal to be
    // set: a press the change answered.
    bool LastThinkExitRead(int32_t signal) const;

    const AbilityAssetKey& GetCurrentAbility() const { return mCurrentAbility; }
    bool HasCurrentAbility() const { return mCurrentAbility.assetKey != 0; }
    const char* GetCurrentAbilityDebugName() const;

    int BodyMode() const { return mBodyMode; }   // 0 locomotion free, 1 disabled, 2 a reaction owns the body
    int LayerIndex() const { return mLayerIndex; }
    RenID Owner() const { return mOwner; }
    const MoveSet* BoundMoveSet() const { return mMoveSet; }

    // The keep masks of the in-signals: a zero bit is cleared at frame end
    // (or by the layer's next transition). Written only through these, which
    // keep the words to clear in step.
    const uint32_t* EndOfFrameMask() const { return mEndOfFrameMask; }
    const uint32_t* TransitionMask() const { return mTransitionMask; }
    void SetKeepAtFrameEnd(int signal, bool keep) { WriteKeep(mEndOfFrameMask, mEndOfFrameClears, signal, keep); }
    void SetKeepAcrossTransition(int signal, bool keep) { WriteKeep(mTransitionMask, mTransitionClears, signal, keep); }

private:
    friend class MoveSetComp;

    // What a think reads of the layer comes first, in the order it reads it,
    // so that it sits on few lines (the comp puts the main layer at its
    // start): the node, the micro states, the exits it took, the move set,
    // the words the masks clear, the signals, then the end-of-frame mask.
    const MacroStateNode* mCurrentNode = nullptr;
    MicroState* mFullBody = nullptr;
    MicroStateOverlays* mOverlay = nullptr;
    std::vector<const ExitStateNode*> mTakenExits;   // the exits the last Think followed
    MoveSet* mMoveSet = nullptr;
    uint32_t mEndOfFrameClears = 0;   // bit i: word i of the end-of-frame mask holds a zero
    uint32_t mTransitionClears = 0;   // the same for the transition mask

public:
    bool transitionHappened = false;
    // The signal block; clients write through EventComp.
    uint32_t outSignals[kMoveSetOutSignalWords];
    uint32_t inSignals[kMoveSetInSignalWords];

private:
    uint32_t mEndOfFrameMask[kMoveSetInSignalWords];
    uint32_t mTransitionMask[kMoveSetInSignalWords];

    static_assert(kMoveSetInSignalWords <= 32, "a bit per mask word");
    static void WriteKeep(uint32_t* mask, uint32_t& clears, int signal, bool keep)
    {
        if (signal < 0 || signal >= kMoveSetInSignalWords * 32)
            return;
        WriteSignal(mask, signal, keep);
        const uint32_t word = SignalWord(signal);
        if (mask[word] == ~0u)
            clears &= ~(1u << word);
        else
            clears |= 1u << word;
    }
    void ResetSignalBlock();   // signals 0, masks all ones
    void ClearMaskedSignals(const uint32_t* mask, uint32_t clears);

    const MacroStateNode* FindNextMacroState(const MacroStateNode* from, std::vector<const MacroStateNode*>& followed,
                                             const ExitStateNode** taken) const;
    bool ExitPasses(const ExitStateNode& exit) const;
    void ChangeMacroState(const MacroStateNode* from, const MacroStateNode* to, TransitionRecord& record);
    void CreateMicroStates(const MacroStateNode& node);
    void PlayLocomotionIfFree();
    void EnterNode(const MacroStateNode& node);
    void UpdateMicroStates();
    void WriteSignalSets(const std::vector<MacroStateNode::OutSignalAutoSet>& sets);
    void Switch(const MacroStateNode* to);

    const MacroStateNode* mPreviousNode = nullptr;
    const MacroStateNode* mStartNode = nullptr;
    AbilityAssetKey mCurrentAbility;
    RenID mOwner = 0;
    int mBodyMode = 1;
    bool mAbilityFailedOnEnter = false;   // the last state entered could not start its ability
    int mLayerIndex = 0;
    EventComp* mEvents = nullptr;
    class MoveSetComp* mComp = nullptr;   // the comp holding this layer
};

} // namespace Morvek
