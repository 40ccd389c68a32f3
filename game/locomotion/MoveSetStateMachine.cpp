/*
 * Builds move-set assets into lists of macro states sorted by id, and runs one layer of a
 * character through such a list. Bind picks the start state, Init enters it, and Think then
 * updates the running micro states, looks for an exit whose in-signals match and changes state.
 * Entering and leaving a state writes out-signals, starts and ends chores, reactions or an
 * ability, and may set locomotion going. Layers keep plain pointers into the built lists, so a
 * list must outlive the layers bound to it.
 */
#include "game/locomotion/MoveSetStateMachine.h"

#include "game/components/EventComp.h"
#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetComp.h"

#include "game/powers/AbilityRef.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Morvek {

namespace {

constexpr int kMaxVisitedDefinitions = 200;

// A null name becomes id 0 without reaching NameCrc. Callers that must also drop empty names test
// IsEmpty first.
uint32_t CrcOf(const char* text) { return text ? NameCrc(text) : 0; }
bool IsEmpty(const char* text) { return !text || !*text; }

// Appends in asset order, which WriteSignalSets later replays, so the last entry for a signal
// wins. strSignalName is used directly as the signal number and is not hashed.
void ReadSignalSets(const SignalSetDef* sets, uint32_t count,
                    std::vector<MoveSetStateMachine::MacroStateNode::OutSignalAutoSet>& out)
{
    for (uint32_t i = 0; i < count; ++i)
        out.push_back({sets[i].strSignalName, sets[i].bSet != 0});
}

// Flattens the six typed parameter lists into one, each entry tagged with its kind. Only the value
// fields of that kind are filled in, so a reader must go by the kind; FindParam does this by
// matching it together with the name.
ReactionDefData ReadReaction(const ReactionDef& def)
{
    using Param = ReactionDefData::Param;
    ReactionDefData data;
    data.reaction = CrcOf(def.strReactionName);
    for (uint32_t i = 0; i < def.tFloatParamsCount; ++i) {
        Param p{Param::kFloat, CrcOf(def.tFloatParams[i].strParamName)};
        p.f = def.tFloatParams[i].fValue;
        data.params.push_back(p);
    }
    for (uint32_t i = 0; i < def.tVecParamsCount; ++i) {
        Param p{Param::kVector, CrcOf(def.tVecParams[i].strParamName)};
        p.v[0] = def.tVecParams[i].x;
        p.v[1] = def.tVecParams[i].y;
        p.v[2] = def.tVecParams[i].z;
        data.params.push_back(p);
    }
    for (uint32_t i = 0; i < def.tIntParamsCount; ++i) {
        Param p{Param::kInt, CrcOf(def.tIntParams[i].strParamName)};
        p.i = def.tIntParams[i].iValue;
        data.params.push_back(p);
    }
    for (uint32_t i = 0; i < def.tBoolParamsCount; ++i) {
        Param p{Param::kBool, CrcOf(def.tBoolParams[i].strParamName)};
        p.b = def.tBoolParams[i].bValue != 0;
        data.params.push_back(p);
    }
    for (uint32_t i = 0; i < def.tPartParamsCount; ++i) {
        Param p{Param::kPart, CrcOf(def.tPartParams[i].strParamName)};
        p.part = CrcOf(def.tPartParams[i].strPartName);
        data.params.push_back(p);
    }
    for (uint32_t i = 0; i < def.tAnimParamsCount; ++i) {
        Param p{Param::kAnim, CrcOf(def.tAnimParams[i].strParamName)};
        p.anim = CrcOf(def.tAnimParams[i].strAnimName);
        p.block = CrcOf(def.tAnimParams[i].strBlockName);
        data.params.push_back(p);
    }
    return data;
}

// Turns the asset's state into the node used at run time. State, chore and reaction names become
// hashes, and list order is kept because the exit search treats it as priority.
MoveSetStateMachine::MacroStateNode ReadMacroState(const MacroStateDef& def)
{
    MoveSetStateMachine::MacroStateNode node(CrcOf(def.strStateName));
    // The flying state goes in first, so its exits are searched before those of the plain
    // hit-reaction state. Both come before the node's own exits.
    if (!IsEmpty(def.flyingHitReactionExitConditions))
        node.hitReactionExitStates.push_back(NameCrc(def.flyingHitReactionExitConditions));
    if (!IsEmpty(def.hitReactionExitConditions))
        node.hitReactionExitStates.push_back(NameCrc(def.hitReactionExitConditions));
    // Asset order decides between exits: the first that passes is taken, so an exit with no
    // conditions and no wait hides those listed after it.
    for (uint32_t i = 0; i < def.tNextMacroStatesCount; ++i) {
        const NextMacroStateDef& next = def.tNextMacroStates[i];
        ExitStateNode exit;
        exit.target = CrcOf(next.strStateName);
        exit.waitMicroStateFinished = next.bWaitMicroStateFinished != 0;
        for (uint32_t c = 0; c < next.tConditionsCount; ++c)
            exit.conditions.push_back({next.tConditions[c].bWhenTrue != 0, next.tConditions[c].strSignalName});
        node.exits.push_back(std::move(exit));
    }
    for (uint32_t i = 0; i < def.useExitConditionsOfStatesCount; ++i)
        if (!IsEmpty(def.useExitConditionsOfStates[i].useExitConditionsOfState))
            node.borrowedExitStates.push_back(NameCrc(def.useExitConditionsOfStates[i].useExitConditionsOfState));
    ReadSignalSets(def.tOnEnterSignalSets, def.tOnEnterSignalSetsCount, node.onEnterSignalSets);
    ReadSignalSets(def.tOnExitSignalSets, def.tOnExitSignalSetsCount, node.onExitSignalSets);
    // An enter set marked bClearOnExit gains a matching clear on exit: {55, true} adds {55,
    // false}. It is appended after the asset's own exit sets, so the clear wins if both write the
    // same signal.
    for (uint32_t i = 0; i < def.tOnEnterSignalSetsCount; ++i)
        if (def.tOnEnterSignalSets[i].bClearOnExit)
            node.onExitSignalSets.push_back({def.tOnEnterSignalSets[i].strSignalName, false});
    for (uint32_t i = 0; i < def.tReactionsCount; ++i)
        node.reactions.push_back(ReadReaction(def.tReactions[i]));
    for (uint32_t i = 0; i < def.tChoresCount; ++i)
        node.chores.push_back({CrcOf(def.tChores[i].strChoreName), CrcOf(def.tChores[i].strBlockName),
                               def.tChores[i].bOverlay != 0});
    for (uint32_t i = 0; i < def.tAbilitiesCount; ++i) {
        AbilitiesDefData ability;
        AbilityRef::SetInGroup(ability.ability, def.tAbilities[i].keyAbility, def.tAbilities[i].keygroupString);
        node.abilities.push_back(ability);
    }
    node.sameFrameChange = def.bSameFrameStateChange != 0;
    node.locomotionDisabled = def.bLocomotionDisabled != 0;
    return node;
}

// Appends the macro states of the asset and, depth first, of the move sets
// it includes. A definition already visited adds nothing again, so a move
// set that includes itself, or a ring of them, ends.
void AddMacroStates(uint32_t asset, std::vector<const ::MoveSet*>& visited, std::vector<MoveSetStateMachine::MacroStateNode>& out)
{
    const ::MoveSet* def = nullptr;
    AutoLockDefAsset lock(asset, int(ASSET_TYPE_MOVESET), &def, kAutoLockNone);
    // Pointers in visited are only compared, never read through, so they need no lock of their
    // own.
    if (!def || std::find(visited.begin(), visited.end(), def) != visited.end())
        return;
    // Past the visited list's room a definition is processed but not
    // recorded; only a chain that long could then come back to it.
    if (visited.size() < size_t(kMaxVisitedDefinitions))
        visited.push_back(def);
    // A move set's own states go in before those it includes. If both define the same id, the
    // including move set's state comes first, and after the stable sort it is the one a lookup
    // finds.
    for (uint32_t i = 0; i < def->tMacroStatesCount; ++i)
        out.push_back(ReadMacroState(def->tMacroStates[i]));
    for (uint32_t i = 0; i < def->includedMoveSetsCount; ++i)
        AddMacroStates(def->includedMoveSets[i], visited, out);
}

bool ById(const MoveSetStateMachine::MacroStateNode& a, const MoveSetStateMachine::MacroStateNode& b) { return a.id < b.id; }

} // namespace

// Name and kind must both match, so a float and an int of the same name do not hide each other.
// Among duplicates the first wins. The result points into params and lasts only until that list
// changes.
const ReactionDefData::Param* ReactionDefData::FindParam(uint32_t name, Param::Kind kind) const
{
    for (const Param& p : params)
        if (p.name == name && p.kind == kind)
            return &p;
    return nullptr;
}

// --- the list of built move sets ---------------------------------------------

MoveSetStateMachine::MoveSetManager& MoveSetStateMachine::MoveSetManager::Instance()
{
    static MoveSetManager instance;
    return instance;
}

// Matches by the address of the catalog item, not by name.
MoveSetStateMachine::MoveSet* MoveSetStateMachine::MoveSetManager::FindMoveSet(AssetCatalogItem* item)
{
    for (const std::unique_ptr<MoveSet>& m : mMoveSets)
        if (m->item == item)
            return m.get();
    return nullptr;
}

void MoveSetStateMachine::MoveSetManager::AddMoveSet(AssetCatalogItem* item)
{
    // Queued assets are built first, so they keep their load order ahead of this item. If this
    // item was among them, Build finds it and adds nothing.
    AddNoted();
    Build(item);
}

// Only remembers the key, once; the building waits for AddNoted.
void MoveSetStateMachine::MoveSetManager::NoteLoaded(uint32_t assetKey)
{
    if (std::find(mNoted.begin(), mNoted.end(), assetKey) == mNoted.end())
        mNoted.push_back(assetKey);
}

void MoveSetStateMachine::MoveSetManager::AddNoted()
{
    // The queue is emptied before the loop, so a key noted during the builds joins the next batch
    // and does not disturb this iteration. A key whose item is no longer in the catalog is dropped
    // and not queued again.
    const std::vector<uint32_t> noted = std::move(mNoted);
    mNoted.clear();
    for (const uint32_t key : noted) {
        AssetCatalogItem* const item = AssetCatalog::FindItem(key, uint32_t(ASSET_TYPE_MOVESET));
        if (!item)
            continue;
        const ::MoveSet* def = nullptr;
        AutoLockDefAsset lock(key, int(ASSET_TYPE_MOVESET), &def, kAutoLockNone);
        // A definition without a start state gets no list of its own here. Its states still reach
        // the move sets that include it, through AddMacroStates.
        if (def && def->strStartStateName && def->strStartStateName[0] != '\0')
            Build(item);
    }
}

void MoveSetStateMachine::MoveSetManager::Build(AssetCatalogItem* item)
{
    if (FindMoveSet(item))
        return;
    auto moveSet = std::make_unique<MoveSet>();
    if (item) {
        const ::MoveSet* def = nullptr;
        AutoLockDefAsset lock(item->mNameCrc, int(ASSET_TYPE_MOVESET), &def, kAutoLockNone);
        if (def) {
            moveSet->startStateId = CrcOf(def->strStartStateName);
            moveSet->item = item;
            std::vector<const ::MoveSet*> visited;
            AddMacroStates(item->mNameCrc, visited, moveSet->nodes);
            // FindMacroStateNode searches by halves and needs this order. The sort must be stable
            // so that, of several states with one id, the first appended stays in front. The nodes
            // must not move afterwards, because layers point at them.
            std::stable_sort(moveSet->nodes.begin(), moveSet->nodes.end(), ById);
        }
    }
    // Each move set is a separate heap object, so growth of this list leaves pointers from
    // FindMoveSet valid.
    mMoveSets.push_back(std::move(moveSet));
}

// Frees the nodes that bound layers point to, so those layers must be gone first; the game's
// MoveSetManager::ClearMoveSets destroys the comps before it calls this. Keys still waiting to be
// built are forgotten too.
void MoveSetStateMachine::MoveSetManager::Clear()
{
    mMoveSets.clear();
    mNoted.clear();
}

// --- one layer -----------------------------------------------------------------

MoveSetStateMachine::MoveSetStateMachine() { ResetSignalBlock(); }

void MoveSetStateMachine::ResetSignalBlock()
{
    std::memset(inSignals, 0, sizeof inSignals);
    // A one in a mask keeps the signal, so all ones clear nothing. The two clears values agree
    // with that: bit i marks a mask word i that holds a zero, and whoever changes a mask must keep
    // its marks in step.
    std::memset(mEndOfFrameMask, 0xFF, sizeof mEndOfFrameMask);
    std::memset(mTransitionMask, 0xFF, sizeof mTransitionMask);
    std::memset(outSignals, 0, sizeof outSignals);
    mEndOfFrameClears = 0;
    mTransitionClears = 0;
}

MoveSetStateMachine::~MoveSetStateMachine()
{
    delete mFullBody;
    delete mOverlay;
}

// Stores the new move set but enters no state: the current state and its micro states stay until
// Init, Reset or a jump. In-signals written before this call are lost. A null move set leaves no
// start state.
void MoveSetStateMachine::Bind(MoveSet* moveSet, RenID owner, int layerIndex)
{
    mOwner = owner;
    mMoveSet = moveSet;
    ResetSignalBlock();
    mLayerIndex = layerIndex;
    mStartNode = moveSet ? FindMacroStateNode(moveSet->startStateId) : nullptr;
    // Comes last, so whatever the comp reads from this layer is already the new binding.
    if (mComp)
        mComp->RefreshActiveLayers();
}

const MoveSetStateMachine::MacroStateNode* MoveSetStateMachine::FindMacroStateNode(uint32_t stateId) const
{
    if (!mMoveSet)
        return nullptr;
    const std::vector<MacroStateNode>& nodes = mMoveSet->nodes;
    // Finds the first node whose id is not below the one sought, which may be a different state:
    // with ids 10, 20 and 30, a search for 25 stops at 30. Hence the comparison that follows.
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), MacroStateNode(stateId), ById);
    return it != nodes.end() && it->id == stateId ? &*it : nullptr;
}

// The full-body micro state takes precedence, so an exit that waits for the end ignores the
// overlay while both run.
MicroState* MoveSetStateMachine::GetPrimaryMicroState() const
{
    return mFullBody ? mFullBody : static_cast<MicroState*>(mOverlay);
}

const char* MoveSetStateMachine::GetCurrentAbilityDebugName() const { return AbilityRef::GetDebugName(mCurrentAbility); }

bool MoveSetStateMachine::ExitPasses(const ExitStateNode& exit) const
{
    // With no micro state at all there is nothing to finish, so a waiting exit stays closed.
    if (exit.waitMicroStateFinished) {
        const MicroState* const primary = GetPrimaryMicroState();
        if (!primary || !primary->finished)
            return false;
    }
    // All conditions must hold, and an empty list holds at once. A signal number outside the 672
    // bits closes the exit even when the condition asks for a clear signal.
    for (const NextStateCondition& c : exit.conditions) {
        if (c.signal < 0 || c.signal >= kMoveSetInSignalWords * 32)
            return false;
        if (TestSignal(inSignals, c.signal) != c.whenTrue)
            return false;
    }
    return true;
}

// Hit-reaction and borrowed exit states are each followed once per search,
// so references that come back to a state already searched end there.
const MoveSetStateMachine::MacroStateNode*
MoveSetStateMachine::FindNextMacroState(const MacroStateNode* from, std::vector<const MacroStateNode*>& followed,
                                        const ExitStateNode** taken) const
{
    if (std::find(followed.begin(), followed.end(), from) != followed.end())
        return nullptr;
    followed.push_back(from);
    // The order is the priority: hit-reaction states, then own exits, then borrowed ones. Each
    // referenced state is searched in full, with its own references. An id the move set lacks is
    // skipped.
    for (const uint32_t id : from->hitReactionExitStates)
        if (const MacroStateNode* const node = FindMacroStateNode(id))
            if (const MacroStateNode* const next = FindNextMacroState(node, followed, taken))
                return next;
    // The first passing exit decides for this state, and its borrowed exits are then not tried.
    // taken is meaningful only when a state is returned, since an exit with a missing target sets
    // it too.
    for (const ExitStateNode& exit : from->exits)
        if (ExitPasses(exit)) {
            *taken = &exit;
            return FindMacroStateNode(exit.target);   // a target the move set lacks: no change
        }
    for (const uint32_t id : from->borrowedExitStates)
        if (const MacroStateNode* const node = FindMacroStateNode(id))
            if (const MacroStateNode* const next = FindNextMacroState(node, followed, taken))
                return next;
    return nullptr;
}

// Tells whether a state change in the latest Think depended on this signal being set. Conditions
// that wanted it clear do not count. A Think that returns early leaves the earlier list in place.
bool MoveSetStateMachine::LastThinkExitRead(int32_t signal) const
{
    for (const ExitStateNode* exit : mTakenExits)
        for (const NextStateCondition& c : exit->conditions)
            if (c.signal == signal && c.whenTrue)
                return true;
    return false;
}

void MoveSetStateMachine::WriteSignalSets(const std::vector<MacroStateNode::OutSignalAutoSet>& sets)
{
    // Entries apply in order, so the last write to a signal stands. Numbers outside the 192 bits
    // are ignored.
    for (const MacroStateNode::OutSignalAutoSet& s : sets)
        if (s.signal >= 0 && s.signal < kMoveSetOutSignalWords * 32)
            WriteSignal(outSignals, s.signal, s.set);
}

// Expects both micro-state pointers to be null, as ChangeMacroState leaves them. mBodyMode 0
// leaves the body to locomotion, 1 means a full-body chore or disabled locomotion, and 2 a
// reaction.
void MoveSetStateMachine::CreateMicroStates(const MacroStateNode& node)
{
    // A state with several abilities names no single one: it starts none
    // and leaves no ability of the state before it behind.
    if (node.abilities.size() > 1) {
        mCurrentAbility = {};
        return;
    }
    mCurrentAbility = node.abilities.empty() ? AbilityAssetKey{} : node.abilities.front().ability;
    // Exactly one reaction and no chores plays the reaction. One reaction with chores creates no
    // micro state, while two or more reactions fall through to the chores below.
    if (node.reactions.size() == 1) {
        if (!node.chores.empty())
            return;
        mFullBody = new MicroStateReaction(mOwner, node.reactions.front());
        mBodyMode = 2;
        return;
    }
    MoveSetBody* const body = GetMoveSetBody();
    // Without a body no chore counts as an overlay, so they are treated as full-body chores.
    const auto isOverlay = [&](const ChoreDefData& c) { return body && body->IsOverlayChore(mOwner, c.chore, c.block); };
    if (node.chores.empty()) {
        // A state without chores still gets a micro state, with ids of 0, so GetPrimaryMicroState
        // has something to return.
        mFullBody = new MicroStateChore(mOwner, 0, 0, false);
        mBodyMode = 0;
    } else if (node.chores.size() == 1) {
        const ChoreDefData& c = node.chores.front();
        if (isOverlay(c)) {
            mOverlay = new MicroStateOverlays(mOwner, c.chore, c.block);
            mBodyMode = 0;
        } else {
            mFullBody = new MicroStateChore(mOwner, c.chore, c.block, false);
            mBodyMode = 1;
        }
    } else {
        bool secondFullBody = false;
        // The loop ends at the second full-body chore, and overlays listed after it are not
        // reached. With full A, overlay B, full C, overlay D, only A and B are created and
        // mBodyMode keeps its earlier value.
        for (const ChoreDefData& c : node.chores) {
            if (isOverlay(c)) {
                if (!mOverlay)
                    mOverlay = new MicroStateOverlays(mOwner, c.chore, c.block);
                else
                    mOverlay->AddChore(c.chore, c.block);   // a third overlay chore is not played
            } else if (!mFullBody) {
                mFullBody = new MicroStateChore(mOwner, c.chore, c.block, false);
            } else {
                secondFullBody = true;
                break;
            }
        }
        if (!secondFullBody)
            mBodyMode = mFullBody ? 1 : 0;
    }
    // Disabled locomotion claims the body even if the state has only an overlay or no chore, which
    // stops PlayLocomotionIfFree.
    if (mBodyMode == 0 && node.locomotionDisabled)
        mBodyMode = 1;
}

void MoveSetStateMachine::PlayLocomotionIfFree()
{
    // Only layers 0 and 1 may start locomotion, and only while no chore or reaction holds the
    // body. A layer without a comp skips the comp's own check.
    if (mLayerIndex > 1 || mBodyMode != 0)
        return;
    if (mComp && !mComp->LocomotionFree())
        return;
    if (MoveSetBody* const body = GetMoveSetBody())
        body->PlayLocomotion(mOwner);
}

void MoveSetStateMachine::EnterNode(const MacroStateNode& node)
{
    mAbilityFailedOnEnter = false;
    // The ability runs only if the state has neither chores nor reactions.
    if (node.chores.empty() && node.reactions.empty() && HasCurrentAbility()) {
        const bool onRight = mComp && TestSignal(mComp->Layer(0).inSignals, kIn_RangedTargetOnRight);
        MoveSetBody* const body = GetMoveSetBody();
        const bool started = body && body->ExecuteAbility(mOwner, mCurrentAbility, onRight);
        // A missing body counts as a failed start. The flag lets Think raise the signal again
        // after the masks have run.
        mAbilityFailedOnEnter = !started;
        if (!started && mEvents)
            mEvents->SetEvent(kIn_AbilityFailed, true, -1);
    }
    WriteSignalSets(node.onEnterSignalSets);
}

void MoveSetStateMachine::ChangeMacroState(const MacroStateNode* from, const MacroStateNode* to, TransitionRecord& record)
{
    // The old state's exit writes come before the new state's enter writes in EnterNode, so a
    // signal cleared by one and set by the other ends up set.
    if (from)
        WriteSignalSets(from->onExitSignalSets);
    // The full-body micro state ends here, before its successor exists. The overlay goes into the
    // record instead, so that the new state's overlay can be started with it in hand. Both callers
    // pass the record to FinishTransitions afterwards.
    if (mFullBody) {
        mFullBody->OnExitState();
        delete mFullBody;
        mFullBody = nullptr;
    }
    if (mOverlay) {
        if (record.count < kMaxHandedOver) {
            record.pairs[record.count++] = {mOverlay, from};
        } else {
            // The record is full: nothing can take this overlay's chores
            // over any more, so it ends here.
            mOverlay->OnExitState();
            delete mOverlay;
        }
        mOverlay = nullptr;
    }
    mPreviousNode = from;
    mCurrentNode = to;
    // A null target leaves the layer without a state, and Think then returns early.
    if (!to)
        return;
    // CreateMicroStates sets the body mode and the ability that the next two calls read. The micro
    // states are entered last, after the enter signals are written.
    CreateMicroStates(*to);
    PlayLocomotionIfFree();
    EnterNode(*to);
    if (mFullBody)
        mFullBody->OnEnterState();
    if (mOverlay)
        mOverlay->Start(record);
}

void MoveSetStateMachine::UpdateMicroStates()
{
    if (mFullBody)
        mFullBody->OnUpdateState();
    if (mOverlay)
        mOverlay->OnUpdateState();
}

void MoveSetStateMachine::Think(float dt)
{
    // dt only tells a paused frame from a running one; its size is not used.
    if (dt == 0.0f || !mCurrentNode)
        return;
    TransitionRecord record;
    mTakenExits.clear();
    // Updating before the search lets a micro state that finishes in this frame open its waiting
    // exit at once.
    UpdateMicroStates();
    // Same-frame changes stop at a state already entered in this Think, so
    // a ring of same-frame states cannot hold the frame.
    std::vector<const MacroStateNode*> entered{mCurrentNode};
    std::vector<const MacroStateNode*> followed;
    for (;;) {
        // The list guards a single search, so a new search may follow the same states again.
        followed.clear();
        const ExitStateNode* taken = nullptr;
        const MacroStateNode* const next = FindNextMacroState(mCurrentNode, followed, &taken);
        if (!next)
            break;
        mTakenExits.push_back(taken);
        ChangeMacroState(mCurrentNode, next, record);
        if (mLayerIndex == 0 && mEvents)
            mEvents->SetOverlayEvent(kInOverlay_HitReact_MainMovesetChangedState, true);
        // ApplyLayerSignalMasks uses the transition mask only while this is set, then resets it. A
        // signal that the mask clears is gone before the next same-frame search, so it cannot
        // drive a second change.
        transitionHappened = true;
        ApplyLayerSignalMasks(false);
        // The failure of the new state's ability belongs to that state: the
        // mask of the change it came with does not take it away.
        if (mAbilityFailedOnEnter && mEvents)
            mEvents->SetEvent(kIn_AbilityFailed, true, -1);
        // If A and B both change in the same frame and lead to each other, a Think that starts in
        // A enters B, then A, finds A already entered and stops there.
        if (!next->sameFrameChange || std::find(entered.begin(), entered.end(), next) != entered.end())
            break;
        entered.push_back(next);
        UpdateMicroStates();
    }
    FinishTransitions(record);
}

// Changes state without testing exits or applying signal masks, so in-signals survive it. Given
// the current state, it leaves and enters that state again.
void MoveSetStateMachine::Switch(const MacroStateNode* to)
{
    TransitionRecord record;
    ChangeMacroState(mCurrentNode, to, record);
    FinishTransitions(record);
}

void MoveSetStateMachine::Init(EventComp* events)
{
    // Stored before the switch because the start state's ability may fail at once and report it
    // through mEvents.
    mEvents = events;
    Switch(mStartNode);
}

bool MoveSetStateMachine::JumpToMacroState(uint32_t stateId)
{
    // An unknown id leaves the current state running.
    const MacroStateNode* const node = FindMacroStateNode(stateId);
    if (!node)
        return false;
    Switch(node);
    return true;
}

void MoveSetStateMachine::Reset(bool clearSignals)
{
    Switch(mStartNode);
    // The clear follows the switch, so it also removes out-signals that the start state wrote on
    // entry. The masks stay as they are.
    if (clearSignals) {
        std::memset(inSignals, 0, sizeof inSignals);
        std::memset(outSignals, 0, sizeof outSignals);
    }
}

// Only the words whose mask holds a zero can change, and of those only the
// ones with a signal set: the mask is read for those alone, and a word is
// written only when it changes.
void MoveSetStateMachine::ClearMaskedSignals(const uint32_t* mask, uint32_t clears)
{
    // Each step drops the lowest set bit, so only marked words are visited: clears of 0x12 handles
    // word 1, then word 4.
    for (; clears != 0; clears &= clears - 1) {
        const int i = std::countr_zero(clears);
        if (inSignals[i] == 0)
            continue;
        const uint32_t kept = inSignals[i] & mask[i];
        if (kept != inSignals[i])
            inSignals[i] = kept;
    }
}

// At the end of a frame only the end-of-frame mask applies, even if a transition is still flagged.
// Otherwise the transition mask applies, and without a transition nothing is cleared.
void MoveSetStateMachine::ApplyLayerSignalMasks(bool endOfFrame)
{
    if (endOfFrame)
        ClearMaskedSignals(mEndOfFrameMask, mEndOfFrameClears);
    else if (transitionHappened)
        ClearMaskedSignals(mTransitionMask, mTransitionClears);
    if (transitionHappened)   // a store only when it changes: the line stays clean
        transitionHappened = false;
}

} // namespace Morvek
