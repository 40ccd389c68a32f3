/*
 * Plays animation blocks for one entity and carries the result to the rest of the game. Requests
 * by name are resolved to a block and end in PlayBlock, which changes the playback tree. In the
 * frame, BeginUpdate places the pose, GetRootMotion sends the active block's movement out as a
 * velocity and gets the model-space pose made, and UpdateConstraints can then adjust that pose.
 * mActiveBlockFinished links the two sides: OnBlockFinished raises it, starting a primary block
 * lowers it, and the queries about the active block read it. The game is reached through service
 * slots shared by all managers.
 */
#include "animation/gamelayer/ChoreManager.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ConstraintSolver.h"
#include "animation/gamelayer/AnimPhysicsQueries.h"
#include "animation/gamelayer/GameAnimConstraintSolver.h"
#include "animation/core/IKSolver.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/TransitionNodes.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimServices.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

using Animation::Block;
using Animation::BlockController;
using Animation::BlockNode;
using Animation::Chore;
using Animation::Params;
using Animation::PlaybackHandle;
using Animation::PlaybackNode;
using Animation::PlaybackTreeIterator;
using Animation::TransitionNode;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// Limit on the draws in PlayRandomBlock, so its loop ends even if the draw keeps landing on the
// index to avoid.
constexpr int kRandomDraws = 15;
constexpr uint32_t kMinimalBoneListAttribute = 0xAFAE0BC3;   // the entity's minimal bone list asset

uint32_t BlockFlags(Block const& block) { return uint32_t(block.Def()->mFlags); }

// A block with auto transitions is left out of the finish checks in GetRootMotion and
// IsBlockPlaying.
bool HasAutoTransition(Block const& block) { return block.Def()->mAutoTransitionCount != 0; }

// Guards the static_cast to GameAnimBlock in ApplyPlaybackRate, so it must not answer true for
// blocks of another class.
bool IsGameBlock(Block const& block) { return block.BlockClass() == NameCrc("GameRegular"); }

uint32_t BlockName(Block const& block) { return uint32_t(block.Def()->mNameCrc); }

// Two separate objects also match when both their names agree, so PlayBlock recognises a repeat
// request that arrives through another Block object.
bool SameBlock(Block const& a, Block const& b)
{
    return &a == &b || (a.GetChoreName() == b.GetChoreName() && BlockName(a) == BlockName(b));
}

// The serial comes from the controllers' own counter although no controller is made. Both callers
// keep their handle in a static, so one serial is drawn for each.
PlaybackHandle NewPseudoHandle(const char* choreName)
{
    PlaybackHandle handle;
    handle.mSerial = BlockController::NextSerial();
    handle.mChoreCrc = NameCrc(choreName);
    return handle;
}

} // namespace

// One table for the whole process, made on first use. A slot may be unbound, so the code here
// tests it before calling.
ChoreManagerServices& GetChoreManagerServices()
{
    static ChoreManagerServices services;
    return services;
}

PlaybackHandle const& ChoreManager::LocomotionHandle()
{
    static const PlaybackHandle handle = NewPseudoHandle("LOCOMOTION_CHORE_CRC");
    return handle;
}

PlaybackHandle const& ChoreManager::ReactionHandle()
{
    static const PlaybackHandle handle = NewPseudoHandle("REACTION_CHORE_CRC");
    return handle;
}

ChoreManager* ChoreManager::Create(RenID owner, const char* choreSetName)
{
    auto* manager = new ChoreManager(owner, choreSetName);
    manager->RebuildTree();
    return manager;
}

ChoreManager::ChoreManager(RenID owner, const char* choreSetName)
    : PlaybackManager(nullptr), mOwner(owner), mEventCallback(owner), mLimbCollider(owner)
{
    mController.SetOwner(owner);
    // The qualified name fixes the call to this class's version; during construction an override
    // further down could not be reached in any case.
    ChoreManager::SetChoreSet(choreSetName ? choreSetName : "");
}

ChoreManager::~ChoreManager()
{
    // The tree's nodes hold the skeleton; they go before it does.
    PlaybackManager::ClearNodes(true);
    // The pointer is nulled as well as deleted because the base class's destructor still runs
    // after this body.
    delete mTree;
    mTree = nullptr;
    delete mBoundSkeleton;
}

// Retires the blocks of the old set, swaps the sets, then looks through the new one for
// constraints. The result tells only whether the base class found the name; the constraint flag is
// worked out afresh either way.
bool ChoreManager::SetChoreSet(const char* name)
{
    bool ended = false;
    if (mChoreSet && mTree)
        for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next())
            if (it.Current()->Is(Animation::AnimTypes::BlockNode)) {
                static_cast<BlockNode*>(it.Current())->MarkFadingOut();
                ended = true;
            }
    // The events queued so far (the end events just fired among them) still
    // point into the chore set that is about to go.
    if (ended)
        CommandQueue::Get().Flush();
    const bool found = PlaybackManager::SetChoreSet(name);
    // UpdateConstraints reads this flag to pass over the solver for sets without constraints. One
    // block is enough, so the chore loop stops after the first chore that has one.
    mChoreSetHasConstraints = false;
    if (mChoreSet)
        for (int c = 0; c < mChoreSet->GetChoreCount() && !mChoreSetHasConstraints; ++c)
            if (Chore* chore = mChoreSet->GetChore(c))
                for (int b = 0; b < chore->GetBlockCount(); ++b)
                    if (Block* block = chore->GetBlock(b); block && block->Def()->mConstraintsCount > 0)
                        mChoreSetHasConstraints = true;
    return found;
}

// Resetting the last controller ID makes GetRootMotion treat the next active block as new and look
// at its collision flag again.
void ChoreManager::ClearNodes(bool fast)
{
    PlaybackManager::ClearNodes(fast);
    CommandQueue::Get().Flush();
    mLastActiveControllerId = 0;
}

// The two handle calls are made for their side effect: both shared handles have drawn their
// serials by the time the first tree is built.
void ChoreManager::RebuildTree()
{
    PlaybackManager::RebuildTree();
    LocomotionHandle();
    ReactionHandle();
}

// --- skeleton binding ----------------------------------------------------------------------

bool ChoreManager::BindModelSkeleton(ModelInstance* instance)
{
    // A false result leaves the previously bound skeleton in use, since the old binding is taken
    // down only after the last check has passed.
    mBindMessage.clear();
    Model* model = instance ? instance->lodModels[0] : nullptr;
    const Skeleton* data = model ? model->skeleton : nullptr;
    if (!data || data->boneCount <= 0 || !data->boneParents || !data->boneCrcs || !data->basePose)
        return false;

    // Poses are built parents first: a bone whose parent does not come before
    // it (or lies outside the skeleton) would be posed from garbage.
    for (int i = 0; i < data->boneCount; ++i) {
        // A parent of -1 marks a root. Bone 3 may have parent 0, 1 or 2; a parent of 3, 5 or -2 is
        // reported. The loop carries on after a bad bone so that the message covers them all.
        const int parent = data->boneParents[i];
        if (parent == -1 || (parent >= 0 && parent < i))
            continue;
        char line[1024];
        std::snprintf(line, sizeof line,
                      "Bone %d (%s) in skeleton for %s has an invalid parent (%d; %s); this will crash the game.\n", i,
                      "<disabled>", model->name ? model->name : "", parent, "<disabled>");
        mBindMessage += line;
    }
    if (!mBindMessage.empty()) {
        std::fputs(mBindMessage.c_str(), stderr);
        return false;
    }

    GameAnimModelDataRegistry& registry = GameAnimModelDataRegistry::GetInstance();
    // Derived data is looked up by the model's CRC first and added only when the registry has
    // none.
    GameAnimModelDataRegistry::Entry entry = registry.Find(model->crc);
    if (!entry)
        entry = registry.AddModel(*model);
    if (!entry)
        return false;

    // The order matters: nodes that hold the skeleton go first, then the manager's own references
    // to it, then the skeleton itself.
    PlaybackManager::ClearNodes(true);
    SetSkeleton(nullptr, nullptr);
    delete mBoundSkeleton;
    mBoundSkeleton = new Animation::Skeleton(data->boneParents, data->boneCrcs, entry->GetBindPose(), data->boneCount,
                                             entry->GetBoneMap(), entry->GetLocatorBones(), entry->GetLocatorCrcs(),
                                             entry->GetLocatorTransforms(), entry->mLocatorCount,
                                             entry->GetLocatorMap());
    // Replaced only after the old skeleton is deleted, so the previous entry is held for as long
    // as a skeleton made from it exists.
    mModelData = entry;
    SetSkeleton(mBoundSkeleton, entry->GetInverseBindPose());
    // Level 0 is the skeleton just bound. Counting stops at the first gap: with levels 1 and 3
    // present but 2 missing, only level 1 is added.
    for (int level = 1; level < int(kMaxLods); ++level) {
        const Model* lower = instance->lodModels[level];
        if (!lower || !lower->skeleton)
            break;
        mBoundSkeleton->AddLevelOfDetail(lower->skeleton->boneCount);
    }
    ApplyIkAttributes();
    LoadMinimalBoneList();
    return true;
}

void ChoreManager::ApplyIkAttributes()
{
    // Every value is written at each binding: the entity's own, its actor's or the attribute's default.
    if (!mBoundSkeleton || !RenGetRecord(mOwner))
        return;
    // If the type name is unknown the list stays null and the loop does nothing, while the values
    // further down are still applied.
    const Def::DefTypeHandle listType = Def::DefTypeFromName("DT_ACTOR_IK_HINGE_AXIS_LIST");
    const auto* list = listType ? reinterpret_cast<ActorIKHingeAxisListDef const*>(
                                      RenAttribGet(mOwner, NameCrc("ik_hinge_axis_list"), listType))
                                : nullptr;
    for (uint32_t i = 0; list && list->mList && i < list->mListCount; ++i) {
        ActorIKHingeAxisDef const& entry = list->mList[i];
        const int bone = entry.mEndEffectorName ? mBoundSkeleton->FindBoneIndexByName(entry.mEndEffectorName) : -1;
        // Entries naming a bone this skeleton lacks are passed over without disturbing the others.
        if (bone >= 0)
            mBoundSkeleton->SetHingeAxis(bone, Vec4(entry.mHingeAxis.x, entry.mHingeAxis.y, entry.mHingeAxis.z));
    }
    const auto value = [this](const char* name) { return RenAttribGetFloat(mOwner, NameCrc(name)); };
    if (Animation::ConstraintSolver* solver = GetConstraintSolver()) {
        solver->SetEffectorOrientFadeInTime(value("ik_ee_orient_fade_in_time"));
        solver->SetEffectorOrientFadeOutTime(value("ik_ee_orient_fade_out_time"));
        solver->SetPoseAdjustFadeInTime(value("ik_pose_adjust_fade_in_time"));
        solver->SetPoseAdjustFadeOutTime(value("ik_pose_adjust_fade_out_time"));
        solver->SetCenterOfGravityBone(NameCrc(RenAttribGetString(mOwner, NameCrc("ik_center_of_gravity_name"))));
    }
    if (Animation::IKSolver* ik = GetIKSolver()) {
        ik->SetLimbRootTwistFactor(value("ik_limb_root_twist_factor"));
        ik->SetHingeDampingThresholdDegrees(value("ik_hinge_damping_threshold"));
        ik->SetMaxLimbStretch(value("ik_max_limb_stretch"));
        ik->SetMaxRootMovement(value("ik_max_root_movement"));
    }
}

// Fetches the entity's list asset and hands its data to the overload below. An entity without the
// attribute ends up with an empty list, and BeginUpdate then masks no bones.
void ChoreManager::LoadMinimalBoneList()
{
    mMinimalBones.Clear();
    const uint32_t key = RenAttribGetAssetKey(mOwner, kMinimalBoneListAttribute);
    if (key == 0)
        return;
    AssetCatalogItem* item = AssetCatalog::GetAsset(key, ASSET_TYPE_MINIMAL_BONE_LIST, false);
    // Declared before the data is read, the guard lasts to the end of the function, past the point
    // where the list has been taken over into mMinimalBones.
    AutoLockAsset pin(item, kAutoLockNone);
    LoadMinimalBoneList(item ? static_cast<MinimalBoneListDef const*>(item->mData) : nullptr);
}

void ChoreManager::LoadMinimalBoneList(MinimalBoneListDef const* list)
{
    mMinimalBones.Clear();
    if (!list || !list->mBones || !mBoundSkeleton)
        return;
    uint8_t indices[Animation::kMaxSkeletonBones];
    int count = 0;
    for (uint32_t i = 0; i < list->mBonesCount && count < Animation::kMaxSkeletonBones; ++i) {
        const char* name = list->mBones[i];
        const int bone = name ? mBoundSkeleton->FindBoneIndex(NameCrc(name), true) : -1;
        // Indices are kept in bytes, so a bone above 255 is left out; a plain cast would turn 256
        // into 0.
        if (bone >= 0 && bone <= 255)
            indices[count++] = uint8_t(bone);
    }
    if (count == 0)
        return;
    // Names resolving to bones 7, 3 and 7 give 3 and 7 with a count of 2. std::unique only drops
    // equal neighbours, so the sort has to come first.
    std::sort(indices, indices + count);
    count = int(std::unique(indices, indices + count) - indices);
    mMinimalBones.Assign(indices, count);
}

// --- requests ------------------------------------------------------------------------------

Chore* ChoreManager::FindChore(uint32_t choreCrc) const
{
    return mChoreSet ? mChoreSet->FindChore(choreCrc) : nullptr;
}

Block* ChoreManager::FindBlock(uint32_t choreCrc, uint32_t blockCrc) const
{
    Chore* chore = FindChore(choreCrc);
    return chore ? chore->FindBlock(blockCrc) : nullptr;
}

// Replaces the placeholder CBLK_UNSPECIFIED with the name of the chore's first block, then leaves
// the final choice to SelectBlock, which is also given the active controller and the parameters.
// An unknown chore gives null.
Block const* ChoreManager::ResolveChoreBlock(uint32_t choreCrc, uint32_t blockCrc, Params const* params)
{
    Chore* chore = FindChore(choreCrc);
    if (!chore)
        return nullptr;
    static const uint32_t unspecified = NameCrc("CBLK_UNSPECIFIED");
    if (blockCrc == unspecified && chore->GetBlockCount() > 0)
        blockCrc = BlockName(*chore->GetBlock(0));
    return SelectBlock(choreCrc, blockCrc, GetActiveBlockController(), params);
}

PlaybackHandle ChoreManager::TransitionToChoreBlock(uint32_t choreCrc, uint32_t blockCrc, Params const* params,
                                                    bool instant)
{
    Block const* block = ResolveChoreBlock(choreCrc, blockCrc, params);
    return block ? PlayBlock(block, params, instant) : PlaybackHandle{};
}

// Takes block 0 directly, without the SelectBlock step that TransitionToChoreBlock goes through.
PlaybackHandle ChoreManager::PlayChore(uint32_t choreCrc, Params const* params, bool instant)
{
    Chore* chore = FindChore(choreCrc);
    Block* first = chore ? chore->GetBlock(0) : nullptr;
    return first ? PlayBlock(first, params, instant) : PlaybackHandle{};
}

PlaybackHandle ChoreManager::PlayRandomBlock(int* outIndex, uint32_t choreCrc, Params const* params, bool instant,
                                             int avoid)
{
    Chore* chore = FindChore(choreCrc);
    const int n = chore ? chore->GetBlockCount() : 0;
    if (n <= 0)
        return PlaybackHandle{};   // nothing to draw from
    int index = 0;
    for (int draw = 0; draw < kRandomDraws; ++draw) {
        // The small subtraction keeps a draw of exactly 1 in range: with n = 4 it gives about
        // 3.999999, which is cut to 3. A draw of 0 gives a tiny negative number, which is cut to
        // 0. The clamp below covers large n, where the subtraction is lost in rounding.
        index = int(VintraMath::RandomFloat() * float(n) - 0.000001f);
        index = index < 0 ? 0 : (index >= n ? n - 1 : index);
        if (n <= 1 || index != avoid)
            break;
    }
    // Reached with the avoided index only when every draw hit it; a neighbour is taken instead.
    // With n = 4, avoiding 1 gives 2, and avoiding 3, which has no successor, also gives 2. A
    // chore with a single block plays it even if it was to be avoided.
    if (n > 1 && index == avoid)
        index = index + 1 < n ? index + 1 : index - 1;
    // Written before the block is started, so the caller gets an index even when PlayBlock returns
    // an empty handle.
    if (outIndex)
        *outIndex = index;
    return PlayBlock(chore->GetBlock(index), params, instant);
}

PlaybackHandle ChoreManager::PlayRandomBlock(uint32_t choreCrc, Params const* params, bool instant)
{
    int index = 0;
    // An avoid value of -1 matches no index, so the first draw stands.
    return PlayRandomBlock(&index, choreCrc, params, instant, -1);
}

// Starts a block in one of three ways: as the primary block when it has no overlay key, over its
// own auto layer when it names one, or otherwise as an overlay on what already plays. An empty
// handle stands for a failure and also for a repeat request that was ignored.
PlaybackHandle ChoreManager::PlayBlock(Block const* block, Params const* params, bool instant)
{
    if (!block)
        return PlaybackHandle{};
    const float duration = instant ? 0.0f : -1.0f;
    const DefRAnimBlock* def = block->Def();
    if (def->mOverlayKey == 0) {
        // A repeat request for the running block is dropped, so a caller may ask for the same
        // block frame after frame without restarting it. The restartable flag, or the block having
        // finished, lifts this.
        BlockController* active = GetActiveBlockController();
        if (active && SameBlock(active->GetBlock(), *block) && !(BlockFlags(*block) & kBlockRestartable) &&
            !mActiveBlockFinished)
            return PlaybackHandle{};
        PlaybackHandle handle = TransitionToBlock(block, params, duration);
        // Lowering the flag lets GetRootMotion report the end of the block that now plays.
        mActiveBlockFinished = false;
        if (handle.mSerial != 0)
            if (BlockController* controller = GetNodeController(handle.mSerial))
                ApplyPlaybackRate(*controller);
        return handle;
    }
    if (def->mAutoLayerName.mChoreCrc != 0 && def->mAutoLayerName.mBlockCrc != 0) {
        // The auto layer plays as the primary block and the requested one over it.
        Block* layer = mChoreSet ? mChoreSet->FindBlock(uint32_t(def->mAutoLayerName.mChoreCrc),
                                                        uint32_t(def->mAutoLayerName.mBlockCrc))
                                 : nullptr;
        // Tested before anything is started, so a missing layer leaves the tree as it was.
        if (!layer)
            return PlaybackHandle{};
        PlaybackHandle base = TransitionToBlock(layer, params, duration);
        mActiveBlockFinished = false;
        if (base.mSerial == 0)
            return PlaybackHandle{};
        if (BlockController* controller = GetNodeController(base.mSerial))
            ApplyPlaybackRate(*controller);
        // The requested block lies over the auto layer inside a node of its
        // own, so whatever replaces the layer later takes both away at once.
        BlockNode* baseNode = FindBlockNode(base.mSerial);
        PlaybackNode* layerNode = baseNode;
        if (const int32_t id = InsertDummyAbove(base.mSerial)) {
            layerNode = FindDummyNode(id);
            // The duration the caller asked for went to the layer below; the upper block enters
            // with duration 0 and so has no fade of its own.
            PlaybackHandle over = TransitionToBlockWithParams(block, 1, layerNode, 0.0f, params);
            if (over.mSerial != 0) {
                if (BlockController* controller = GetNodeController(over.mSerial))
                    ApplyPlaybackRate(*controller);
                // The caller receives the layer's handle, not one for the block it named, so later
                // calls with the handle address the layer.
                return base;
            }
        }
        // Reached when the dummy or the upper block could not be made. layerNode is the dummy if
        // one was inserted, otherwise the layer itself.
        if (layerNode)
            RemoveLayerNode(layerNode->GetParent(), layerNode);
        return PlaybackHandle{};
    }
    // The finish flag is not touched on this path, because the overlay does not replace the
    // primary block.
    PlaybackHandle handle = TransitionToBlockWithParams(block, 1, mTree ? mTree->GetRoot() : nullptr, duration, params);
    if (handle.mSerial != 0)
        if (BlockController* controller = GetNodeController(handle.mSerial))
            ApplyPlaybackRate(*controller);
    return handle;
}

// Takes back an auto layer whose upper block failed to start; what is removed depends on the kind
// of node above it. The cached leaf is dropped first because it may lie in the part about to be
// deleted.
void ChoreManager::RemoveLayerNode(PlaybackNode* node, PlaybackNode* layer)
{
    mActiveLeafCache = nullptr;
    if (node == nullptr)
        return;
    if (node->Is(Animation::AnimTypes::TransitionNode)) {
        auto* transition = static_cast<TransitionNode*>(node);
        PlaybackNode* parent = transition->GetParent();
        // The source survives: the target is deleted, both slots are emptied so the transition no
        // longer refers to either, and the source moves into the slot the transition held. SlotOf
        // has to be asked while the transition is still in its parent.
        PlaybackNode* before = transition->GetSource();
        PlaybackNode::DeleteSubtree(transition->GetTarget());
        transition->SetChild(1, nullptr);
        transition->SetChild(0, nullptr);
        if (parent)
            parent->SetChild(parent->SlotOf(transition), before);
        delete transition;
        return;
    }
    if (node->Is(Animation::AnimTypes::OverlayNode)) {
        // The overlay node itself stays in the tree with an empty first slot.
        PlaybackNode::DeleteSubtree(node->GetChild(0));
        node->SetChild(0, nullptr);
        return;
    }
    // Nothing played before the layer: it leaves its slot and the tree is
    // as it was, rather than keep a base whose layer never came.
    if (const int slot = node->SlotOf(layer); slot >= 0) {
        PlaybackNode::DeleteSubtree(layer);
        node->SetChild(slot, nullptr);
    }
}

int32_t ChoreManager::GetConstraintDebugDraw() const
{
    // A null solver and one of another class both give null from the cast, and the answer is then
    // 0.
    auto const* solver = dynamic_cast<GameAnimConstraintSolver const*>(mConstraintSolver);
    return solver ? solver->GetDebugDrawMode() : 0;
}

void ChoreManager::SetConstraintDebugDraw(int32_t mode)
{
    if (auto* solver = dynamic_cast<GameAnimConstraintSolver*>(mConstraintSolver))
        solver->SetDebugDrawMode(mode);
}

bool ChoreManager::FadeOutHandle(PlaybackHandle const& handle, bool immediate)
{
    return FadeOutNode(handle, immediate ? 0.0f : -1.0f);
}

// Called after each successful start, once the controller exists. The class test comes first
// because the cast below is valid for game blocks only.
void ChoreManager::ApplyPlaybackRate(BlockController& controller)
{
    Block const& block = controller.GetBlock();
    if (!IsGameBlock(block))
        return;
    const float constantTime = static_cast<GameAnimBlock const&>(block).GameBlock()->mConstantTime;
    // A warped duration of 3 with a constant time of 2 gives a rate of 1.5, and an ability rate of
    // 2 then raises it to 3. The second step multiplies the current rate, so it has to follow this
    // one. Values of zero or less are ignored in both steps.
    if (constantTime > 0.0f)
        controller.SetRate(controller.GetWarpedDuration() / constantTime);
    if ((BlockFlags(block) & kBlockRateFromActiveAbility) && GetGameAnimServices().activeAbilityRate) {
        const float abilityRate = GetGameAnimServices().activeAbilityRate(mOwner);
        if (abilityRate > 0.0f)
            controller.SetRate(controller.GetRate() * abilityRate);
    }
}

// --- queries -------------------------------------------------------------------------------

bool ChoreManager::HasActiveBlock() { return !mActiveBlockFinished && GetActiveBlockController() != nullptr; }

bool ChoreManager::IsActiveBlockFinite()
{
    BlockController* controller = GetActiveBlockController();
    return controller && !mActiveBlockFinished && !controller->GetBlock().LoopsForever();
}

// Unlike IsActiveBlockFinite, this also answers true for a block that loops forever if it carries
// kBlockDontInterrupt.
bool ChoreManager::CanActiveBlockEnd()
{
    BlockController* controller = GetActiveBlockController();
    return controller && !mActiveBlockFinished &&
           ((BlockFlags(controller->GetBlock()) & kBlockDontInterrupt) || !controller->GetBlock().LoopsForever());
}

// A block that has finished no longer counts, even while its node is still in the tree.
bool ChoreManager::IsActiveBlock(uint32_t choreCrc, uint32_t blockCrc)
{
    BlockController* controller = GetActiveBlockController();
    return controller && !mActiveBlockFinished && controller->GetBlock().GetChoreName() == choreCrc &&
           BlockName(controller->GetBlock()) == blockCrc;
}

// Climbs to the root, because a node may sit deep inside the branch being replaced. It counts as
// fading when its branch is the source of a transition that is still active, at whatever height; a
// null node gives false.
bool ChoreManager::NodeIsFadingOut(PlaybackNode const* node) const
{
    for (PlaybackNode const* child = node; child && child->GetParent(); child = child->GetParent()) {
        PlaybackNode const* parent = child->GetParent();
        if (parent->Is(Animation::AnimTypes::TransitionNode) &&
            static_cast<Animation::TransitionNode const*>(parent)->GetSource() == child &&
            static_cast<Animation::TransitionNode const*>(parent)->IsActive())
            return true;
    }
    return false;
}

bool ChoreManager::IsChoreBlockPlaying(uint32_t choreCrc, uint32_t blockCrc)
{
    if (!mTree)
        return false;
    BlockNode* active = GetActiveBlockNode();
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next()) {
        if (!it.Current()->Is(Animation::AnimTypes::BlockNode))
            continue;
        auto* node = static_cast<BlockNode*>(it.Current());
        if (node->GetBlock().GetChoreName() != choreCrc || BlockName(node->GetBlock()) != blockCrc)
            continue;
        // The active block is judged by the finish flag, since it can play out while its node
        // remains; another node is judged by whether its branch is fading.
        return node == active ? !mActiveBlockFinished : !NodeIsFadingOut(node);
    }
    return false;
}

bool ChoreManager::IsChoreActive(uint32_t choreCrc)
{
    if (!mTree)
        return false;
    BlockNode* active = GetActiveBlockNode();
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next()) {
        if (!it.Current()->Is(Animation::AnimTypes::BlockNode))
            continue;
        auto* node = static_cast<BlockNode*>(it.Current());
        if (node->GetBlock().GetChoreName() != choreCrc)
            continue;
        // A finished or fading block does not settle the answer, as another block of the same
        // chore may be running elsewhere in the tree.
        if (node == active ? !mActiveBlockFinished : !NodeIsFadingOut(node))
            return true;
    }
    return false;
}

bool ChoreManager::IsBlockPlaying(int32_t id)
{
    BlockController* activeController = GetActiveBlockController();
    if (activeController && activeController->GetPlayingId() == id)
        return !mActiveBlockFinished;
    BlockNode* node = FindBlockNode(id);
    if (!node)
        return false;
    bool playing = true;
    Block const& block = node->GetBlock();
    // Only a block with a loop count and no auto transition can have played out here. The
    // comparison is the reverse of the one in GetRootMotion, so equal values mean finished in both
    // places.
    if (block.Def()->mLoopCount > 0 && !HasAutoTransition(block))
        playing = block.ComputeDuration(node->GetController().GetBlendSet()) <
                  node->GetController().GetWarpedDuration();
    return !NodeIsFadingOut(node) && playing;
}

// --- the frame -----------------------------------------------------------------------------

bool ChoreManager::OwnerWorldTransform(TQPair& out) const
{
    // A bound hook takes the place of the location component entirely. Without one, an owner
    // lacking a record or a location leaves the output untouched; the callers here ignore the
    // result and pass in default-built transforms.
    if (auto hook = GetChoreManagerServices().worldTransform)
        return hook(mOwner, out);
    Ren* ren = RenGetRecord(mOwner);
    if (!ren || !ren->location)
        return false;
    out.FromMatrix(ren->location->matrix);
    return true;
}

void ChoreManager::StartUpdate(float dt)
{
    // A frozen manager is marked done at once and BeginFrame is not run, so its playback does not
    // advance.
    if (mFreezeAnimation) {
        mUpdateState = kDone;
        return;
    }
    BeginFrame(dt);
}

void ChoreManager::BeginUpdate(Animation::PlaybackTaskList*)
{
    TQPair root;
    OwnerWorldTransform(root);
    // The pose is placed where the character's own movement of this frame
    // takes it; the root motion sampled below comes on top of that.
    Vec4 moved;
    if (auto translation = GetChoreManagerServices().physicalTranslation; translation && translation(mOwner, moved)) {
        // The service's value is scaled by the frame time like a velocity: 3 along x over a frame
        // of 1/30 moves the root by 0.1.
        const float dt = GameAnimFrameTime();
        root.t = Vec4(root.t.x + moved.x * dt, root.t.y + moved.y * dt, root.t.z + moved.z * dt, root.t.w);
    }
    if (mTree) {
        mTree->GetPosePool().SetRootTransform(root);
        // The reduced bone set applies only when the list has entries and the entity is out of
        // view. The mask is cleared in the other case, so the full body is posed again as soon as
        // the entity counts as seen.
        if (mMinimalBones.IsValid() && mMinimalBones.Count() > 0 && !IsInView())
            mTree->SetBoneMask(mMinimalBones);
        else
            mTree->ClearBoneMask();
    }
    mPrepared = true;
}

// Answers true whenever something the test needs is missing, because a false answer lets
// BeginUpdate leave bones out of the pose.
bool ChoreManager::IsInView() const
{
    Ren* ren = RenGetRecord(mOwner);
    ChoreManagerServices const& services = GetChoreManagerServices();
    Vec4 eye;
    if (!ren || !services.cameraEye || !services.cameraEye(eye) || !ren->display)
        return true;
    ModelInstance const* instance = ren->display->GetModelInstance();
    ModelInstanceHeader const* header = instance ? instance->header : nullptr;
    Vec4 const* position = RenGetPosition(mOwner);
    if (!header || !position)
        return true;
    // Within the distance at which the last level of detail takes over the
    // entity counts as seen whatever the frustum says.
    const float lastLevel = header->lodCount >= 2 ? header->lodDistances[std::min<int>(header->lodCount, 5) - 2] : 0.0f;
    const float dx = position->x - eye.x, dy = position->y - eye.y, dz = position->z - eye.z;
    // The distance stays squared, so the table's value is taken as a squared one too. With a
    // lodCount of 3 the entry at index 1 is used; with fewer than two levels the limit is 0 and
    // this test lets nothing through.
    if (dx * dx + dy * dy + dz * dz < lastLevel)
        return true;
    if (!services.sphereInView)
        return true;
    Vec4 centre = header->boundsCentre;
    // The centre is carried into the world by the header's matrix, whose fourth row holds the
    // translation; with the static-position flag set it is used as stored.
    if ((header->lodFlags & kLodStaticPosition) == 0) {
        const VintraMath::Mat44& m = header->world;
        const Vec4 c = centre;
        centre = Vec4(c.x * m.m[0][0] + c.y * m.m[1][0] + c.z * m.m[2][0] + m.m[3][0],
                      c.x * m.m[0][1] + c.y * m.m[1][1] + c.z * m.m[2][1] + m.m[3][1],
                      c.x * m.m[0][2] + c.y * m.m[1][2] + c.z * m.m[2][2] + m.m[3][2]);
    }
    const Vec4& extent = header->boundsHalfExtent;
    const Vec4& scale = header->scale;
    // Absolute values are needed because a mirrored axis has a negative scale. Half extents of (1,
    // 2, 2) have a length of 3, and a scale of (1, -2, 1) makes the radius 6.
    const float largestScale = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    float radius = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z) * largestScale;
    if (Vec4 const* previous = RenRecordGetPreviousPosition(ren)) {
        // The sphere is widened by the distance moved since the previous position, so it also
        // reaches back to where the entity was: a move of 0.5 turns a radius of 6 into 6.5.
        const float mx = position->x - previous->x, my = position->y - previous->y, mz = position->z - previous->z;
        radius += std::sqrt(mx * mx + my * my + mz * mz);
    }
    return services.sphereInView(VintraMath::Sphere(centre.x, centre.y, centre.z, radius));
}

// Searches the whole tree, so a block that is fading out or lies in an overlay still counts.
bool ChoreManager::AnyBlockDrivesRoot() const
{
    if (!mTree)
        return false;
    for (PlaybackTreeIterator it(mTree->GetRoot()); !it.AtEnd(); it.Next())
        if (it.Current()->Is(Animation::AnimTypes::BlockNode) &&
            (BlockFlags(static_cast<BlockNode*>(it.Current())->GetBlock()) & kBlockDriveRoot))
            return true;
    return false;
}

void ChoreManager::GetRootMotion(Animation::PlaybackTaskList* tasks)
{
    // This is the second call, after the first handed out the pose work. Root motion and finish
    // checks were dealt with then, so only the finished mark is left to set.
    if (mFinishPending != 0) {
        mFinishPending = 0;
        mUpdateFinished = true;
        return;
    }
    mActiveLeafCache = nullptr;
    if (BlockNode* node = GetActiveBlockNode()) {
        BlockController& controller = node->GetController();
        const int32_t id = controller.GetPlayingId();
        // Collision is looked at only when another controller has become active, so a setting made
        // from elsewhere holds until the next block takes over.
        if (id != 0 && id != mLastActiveControllerId) {
            const bool wanted = !(BlockFlags(node->GetBlock()) & kBlockNoCollision);
            if (wanted != mCollisionEnabled)
                SetCollisionEnabled(wanted);
        }
        mLastActiveControllerId = id;
        Block const& block = node->GetBlock();
        if (!mActiveBlockFinished && !(BlockFlags(block) & kBlockIgnoreFadeOut) && !block.LoopsForever() &&
            !HasAutoTransition(block)) {
            // The weights are brought up to date first because the blend set goes into the
            // duration computed on the next line.
            controller.UpdateBlendWeights();
            if (block.ComputeDuration(controller.GetBlendSet()) >= controller.GetWarpedDuration())
                OnBlockFinished(controller);
        }
    } else {
        mLastActiveControllerId = 0;
    }

    // Has to run before bone 0 is reset further down, since it reads the frame's movement from
    // that bone.
    ApplyRootMotion(mTimeStep);
    for (Animation::PlaybackManagerListener* listener : mListeners)
        if (listener)
            listener->OnUpdateFinished(*this, mTimeStep);

    // Bone 0 is folded into the root and then reset, so its movement is not counted twice. An
    // unrotated root at x = 10 with bone 0 at x = 0.2 becomes a root at 10.2 and a bone at rest.
    Animation::Pose* pose = GetPose();
    if (pose && pose->GetBones() && pose->GetBoneCount() > 0) {
        TQPair composed;
        VintraMath::ComposeRigidTransforms(composed, pose->GetRootTransform(), *pose->GetBoneTQ(0));
        *pose->GetBoneTQ(0) = TQPair();
        pose->SetRootTransform(composed);
    }
    // Model space is made in one of three ways: queued for the frame's pass, handed out through
    // builder and list, or computed here on the spot. Only the handed-out way needs a further call
    // to this method before the update counts as finished.
    if (tasks && tasks->modelSpace) {
        tasks->modelSpace->Add(mController);   // made by the frame's pass before anything reads it
        mUpdateFinished = true;
        return;
    }
    const bool handOut = tasks && tasks->builder && tasks->list;
    mController.ComputeModelSpace(handOut ? tasks->builder : nullptr, handOut ? tasks->list : nullptr);
    if (handOut) {
        mFinishPending = 1;
        return;
    }
    mUpdateFinished = true;
}

void ChoreManager::ApplyRootMotion(float dt)
{
    // The velocity is a division by dt, so a step near zero clears the delta and returns without
    // calling the service.
    if (std::fabs(dt) < 1e-8f) {
        mRootDelta = TQPair();
        return;
    }
    Animation::Pose* pose = GetPose();
    if (!pose || !pose->GetBones() || pose->GetBoneCount() <= 0) {
        mRootDelta = TQPair();
        return;
    }
    mRootDelta = *pose->GetBoneTQ(0);
    const bool horizontal = !AnyBlockDrivesRoot();
    // Unless some block drives the root, movement stays level: the vertical part is dropped and
    // the rotation is reduced to its turn about the up axis.
    if (horizontal) {
        mRootDelta.t.y = 0.0f;
        const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        float turn[4];
        VintraMath::QuatFromAxisAndVectors(turn, &mRootDelta.q.x, up);
        mRootDelta.q = VintraMath::Quat(turn[0], turn[1], turn[2], turn[3]);
    }
    TQPair world;
    OwnerWorldTransform(world);
    // Only the entity's rotation is applied, because the delta is a displacement and must not pick
    // up the entity's position.
    TQPair rotation(Vec4(), world.q);
    float moved[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    rotation.MultiplyVec(&mRootDelta.t.x, moved);
    // A movement of 0.05 in a step of 1/30 becomes a velocity of 1.5.
    const Vec4 velocity(moved[0] / dt, moved[1] / dt, moved[2] / dt, 0.0f);
    if (auto hook = GetChoreManagerServices().setAnimationVelocity)
        hook(mOwner, velocity, horizontal);
}

// GetRootMotion does not call this while the flag is up, and PlayBlock lowers the flag, so a
// finished primary block is reported once.
void ChoreManager::OnBlockFinished(BlockController& controller)
{
    mActiveBlockFinished = true;
    ChoreManagerServices const& services = GetChoreManagerServices();
    // Only the AI's own chore blocks, which it marked when it started them, are reported to it.
    GameAnimBlockController const* game = AsGameController(&controller);
    auto hasAI = GetGameAnimServices().hasAIComp;
    // The message needs both services bound, a game controller that was marked, and an owner with
    // an AI component. The event routed below depends on none of these except its own slot.
    if (services.sendBrainMessage && game && game->GetNotifyAIWhenFinished() && hasAI && hasAI(mOwner))
        services.sendBrainMessage(mOwner, kBlockFinishedMessage, controller.GetPlayingId());
    static const uint32_t finished = NameCrc("_Animation Finished");
    if (services.routeEvent)
        services.routeEvent(finished, mOwner);
}

// Returned by reference, so callers can flip the one switch that all managers share.
bool& ChoreManager::ConstraintSolvingEnabled()
{
    static bool enabled = true;
    return enabled;
}

void ChoreManager::UpdateConstraints()
{
    // Work goes past this point only in state 0, and the state is 3 afterwards on each path, early
    // returns included. Constraints are therefore solved at most once until the state is set back
    // to 0.
    if (mConstraintUpdateState != 0) {
        mConstraintUpdateState = 3;
        return;
    }
    mConstraintUpdateState = 3;
    Animation::Pose* pose = GetPose();
    if (mFreezeAnimation || !mController.GetSkeleton() || !mChoreSet || !pose || !mTree)
        return;
    if (!ConstraintSolvingEnabled() || !mChoreSetHasConstraints || !mConstraintSolver || mConstraintMode == 0)
        return;
    // The solver works in the world: the pose's root is where the entity stands.
    TQPair world;
    OwnerWorldTransform(world);
    pose->SetRootTransform(world);
    if (auto* game = dynamic_cast<GameAnimConstraintSolver*>(mConstraintSolver)) {
        TQPair root;
        pose->GetBoneModelSpace(0, root);
        game->SetFrameTransforms(world, root, mTimeStep);
    }
    mConstraintSolver->Solve(mConstraintMode, mTimeStep, *pose, mTree->GetRoot());
    // The solver works on the pose after its model space was made, so model space has to be
    // computed again for the result to show.
    mController.ComputeModelSpace();
}

void ChoreManager::ResetConstraintSolver()
{
    if (mConstraintSolver)
        mConstraintSolver->ResetAll();
}

// Setup is tried once, on the first call, whatever its outcome. The result is never null but may
// be a collider that is not set up, whose corrections then answer false.
ChoreLimbCollider* ChoreManager::GetLimbCollider()
{
    if (mLimbColliderBound)
        return &mLimbCollider;
    mLimbColliderBound = true;
    Animation::Skeleton const* skeleton = mController.GetSkeleton();
    int const hips = skeleton ? skeleton->FindBoneIndex(NameCrc("Hips[0]")) : -1;
    if (hips < 0)
        return &mLimbCollider;
    int limbs[4];
    // Bones the skeleton lacks are left out, so a body without a right hand gives a count of 3. A
    // bone that is found still needs a usable physics body, or Setup gives up all the limbs.
    int count = 0;
    for (const char* name : {"lFoot[0]", "rFoot[0]", "lHand[0]", "rHand[0]"})
        if (int const bone = skeleton->FindBoneIndex(NameCrc(name)); bone >= 0)
            limbs[count++] = bone;
    // Both pointers may stay null; the collider then casts its rays with the default type word.
    MorvekPhysicsCharacter_Base* proxy = nullptr;
    MorvekPhysicsEntity_Base* skipped = nullptr;
    FindOwnerPhysics(mOwner, proxy, skipped);
    mLimbCollider.Setup(mOwner, skeleton, hips, limbs, count, proxy, skipped);
    return &mLimbCollider;
}

void ChoreManager::SetCollisionEnabled(bool on)
{
    if (on == mCollisionEnabled)
        return;
    // While a behaviour drives the character the service is not called, but the wanted state is
    // still recorded below.
    if (!mBehaviorDriving)
        if (auto hook = GetChoreManagerServices().setCollisionFlags)
            hook(mOwner, on);
    mCollisionEnabled = on;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::ChoreManagerServices::Slots()
{
    // The array is static because the returned span only points at it. A service member has to be
    // listed here to be among the slots handed out.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, worldTransform),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, setAnimationVelocity),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, physicalTranslation),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, routeEvent),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, sendBrainMessage),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, setCollisionFlags),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, cameraEye),
        JOV_SERVICE_SLOT(Morvek::ChoreManagerServices, sphereInView),
    };
    return kSlots;
}
