/*
 * Plays chores for one entity and carries the resulting pose into physics and skinning each frame.
 * The play calls funnel into PlayChoreBlockOnHandle, which settles the block and its parameters
 * before asking the chore manager to start it. A frame runs through ThinkStep, then a move step
 * (PrepareMoveStep, optionally AdvancePose, then MoveStep) and a react step (BeginReactStep, then
 * ReactStep); the last two are state machines whose state fields carry the progress from call to
 * call. The move step advances animation, turns the entity and drives its keyframed bodies, while
 * the react step finishes the pose and publishes it. Physics and game code are reached through the
 * function pointers in AnimationCompServices, tested for null before use.
 */
#include "animation/gamelayer/AnimationComp.h"

#include "animation/gamelayer/RenBehaviorScriptListener.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/Params.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TrackSetData.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Morvek {

using Animation::PlaybackHandle;
using VintraMath::Mat44;
using VintraMath::TQPair;
using VintraMath::Vec4;

// One table serves every component. It is built on the first call, and the reference is not const,
// so a pointer installed through it is seen by all components at once.
AnimationCompServices& GetAnimationCompServices()
{
    static AnimationCompServices services;
    return services;
}

// Passed where a block name goes, this value asks for a random block of the chore instead of
// naming one. The hash is worked out once, on the first call.
uint32_t AnimationComp::RandomAnimationCrc()
{
    static const uint32_t crc = NameCrc("RANDOM_ANIMATION_CRC");
    return crc;
}

uint32_t AnimationComp::LocomotionChoreCrc()
{
    static const uint32_t crc = NameCrc("LOCOMOTION_CHORE_CRC");
    return crc;
}

uint32_t AnimationComp::ReactionChoreCrc()
{
    static const uint32_t crc = NameCrc("REACTION_CHORE_CRC");
    return crc;
}

// Keeps both the handle and the record pointer found for it. An actor item takes its resource name
// from a different attribute than other entities do. With no name, or an empty one, no chore
// manager is created, which is why the methods below test choreManager or depend on a state that
// implies it.
AnimationComp::AnimationComp(RenID ownerId) : owner(ownerId), renRecord(RenGetRecord(ownerId))
{
    const char* resource = nullptr;
    if (renRecord && renRecord->actorItem)
        resource = RenAttribGetString(owner, NameCrc("sebble_components_chore_resource"));
    else
        resource = RenAttribGetString(owner, NameCrc("animation_resource"));
    // The chore sets are loaded before the manager that is created from the same name.
    LoadChoreSetResource(resource);
    if (resource && resource[0] != '\0')
        choreManager = ChoreManager::Create(owner, resource);
    // Without a game clock both hands start at time 0; with one, they start at the present moment,
    // so no time seems to have passed since a refill.
    float const now = GetAnimationCompServices().gameTime ? *GetAnimationCompServices().gameTime : 0.0f;
    for (int hand = 0; hand < 2; ++hand)
        refillTime[hand] = refilledAt[hand] = now;
}

void AnimationComp::LoadChoreSetResource(const char* name)
{
    if (name && name[0] != '\0')
        Animation::LoadChoreSetsByName(name);
}

void AnimationComp::PreloadLevelChoreSets(AssetPackDescriptor const* levelPack)
{
    if (!levelPack)
        return;
    std::vector<LevelPackEntry> const& entries = levelPack->tables.entries;
    // The two arrays are parallel, and the loop stops at the shorter one: with 10 entries and 8
    // items, only the first 8 pairs are looked at.
    for (size_t i = 0; i < entries.size() && i < levelPack->entryItems.size(); ++i) {
        LevelPackEntry const& entry = entries[i];
        AssetCatalogItem const* item = levelPack->entryItems[i];
        if ((entry.typeId == ASSET_TYPE_CHORE_SET || entry.typeId == ASSET_TYPE_XML) &&
            (entry.flags & kLevelPackEntryPreload) != 0 && item && item->mName)
            LoadChoreSetResource(item->mName);
    }
}

AnimationComp::~AnimationComp()
{
    // The physical character is stopped first, while the behavior character and chore manager
    // still exist; ReleaseOwnedObjects then deletes both.
    StopPhysicalCharacter(true, false);
    ReleaseOwnedObjects();
    // The listener is not deleted here, so its back pointer is cleared to keep it from reaching a
    // component that is gone.
    if (scriptListener)
        scriptListener->comp = nullptr;
}

void AnimationComp::BindRagdollBodies()
{
    Animation::Skeleton* skeleton = choreManager ? choreManager->GetSkeleton() : nullptr;
    Ren* ren = RenGetRecord(owner);
    if (!skeleton || !ren || !ren->physics)
        return;
    PhysicsComp& physics = *ren->physics;
    // The lambda turns a bone's name hash into its index in this skeleton, so bodies are bound by
    // name and not by their order in the asset. The binding comes before the collision attributes
    // below because those go onto the bodies it supplies.
    if (ragdollPhysicsAsset != 0)
        physics.BindBoneBodiesFromPackfile(ragdollPhysicsAsset,
                                           [skeleton](uint32_t bone) { return int32_t(skeleton->FindBoneIndex(bone)); });
    if (physics.bodies.empty())
        return;
    physics.ApplyBodyCollisionAttributes();
    physics.SetAllCollisionFlags(physics.GetCombinedCollisionFlags());
}

void AnimationComp::BindSiblingComps()
{
    BindRagdollBodies();
    KeyframedBodyEntry const* entries = nullptr;
    const int count = GetAnimationCompServices().bodyList ? GetAnimationCompServices().bodyList(owner, &entries) : 0;
    hasKeyframedBodies = false;
    // One entry is enough to set the flag. An entry counts when it names a bone, its word is 0 and
    // its bone index is resolved; DriveKeyframedBodies picks bodies by the same three conditions,
    // so the two tests must stay in step. While the flag is false, that method does nothing.
    for (int i = 0; i < count && entries; ++i)
        if (entries[i].boneCrc != 0 && entries[i].word == 0 && entries[i].boneIndex >= 0)
            hasKeyframedBodies = true;
    CreateBehaviorCharacter();
    if (renRecord && renRecord->location)
        renRecord->location->SetSectorMobile(true);
}

void AnimationComp::ReleaseOwnedObjects()
{
    // The loop variable is a reference to the array's pointer, so the null is stored in the array
    // itself. All pointers deleted in this method are cleared, and a second call therefore finds
    // nothing to delete.
    for (MorvekPhysicsConstraint_Base*& constraint : grabConstraints) {
        delete constraint;
        constraint = nullptr;
    }
    delete behaviorCharacter;
    behaviorCharacter = nullptr;
    if (choreManager) {
        choreManager->ClearNodes(true);
        delete choreManager;
        choreManager = nullptr;
    }
}

// --- playing chores --------------------------------------------------------------------------

PlaybackHandle AnimationComp::PlayChoreBlockOnHandle(PlaybackHandle const& under, uint32_t chore, uint32_t block,
                                                     Animation::Params const* params, bool flag)
{
    // This empty handle is what the caller gets for chore 0, for an entity without a chore manager
    // and for a block that cannot be found.
    PlaybackHandle result{};
    if (chore == 0 || !choreManager)
        return result;
    // The locomotion and reaction names stand for fixed handles. Nothing is started for them, the
    // block and parameters are ignored, and the playback passed in as under is not faded out.
    if (chore == LocomotionChoreCrc())
        return ChoreManager::LocomotionHandle();
    if (chore == ReactionChoreCrc())
        return ChoreManager::ReactionHandle();
    // Here the manager picks the block, so no parameters are worked out: null goes through as
    // null, unlike for a named block below. The new playback is started first and the one under it
    // is faded out after.
    if (block == 0 || block == RandomAnimationCrc()) {
        result = block == 0 ? choreManager->PlayChore(chore, params, flag)
                            : choreManager->PlayRandomBlock(chore, params, flag);
        if (under.IsValid())
            choreManager->FadeOutHandle(under, false);
        return result;
    }
    Animation::Block* found = choreManager->FindBlock(chore, block);
    if (!found)
        return result;
    // With a valid handle the block is played on that node, otherwise it becomes an ordinary
    // transition. playFlag counts only for the transition, since the call on a node takes no such
    // flag.
    const auto play = [&](Animation::Params const* with, bool playFlag) {
        if (!under.IsValid())
            return choreManager->TransitionToChoreBlock(chore, block, with, playFlag);
        return choreManager->PlayChoreBlockOnNode(under, chore, block, -1.0f, with);
    };
    if (params)
        return play(params, flag);
    // Without parameters the block's setter says what they are, or the
    // entity fills a block of the block's kind.
    if (Animation::ParamSetter* setter = found->GetParamSetter()) {
        // The computed parameters belong to this scope and are freed when it returns. On this path
        // the caller's flag is dropped and false is passed in its place.
        GameAnimStaticUpdateContext context(owner);
        const std::unique_ptr<Animation::Params> computed(setter->ComputeStaticParams(*found, context));
        return play(computed.get(), false);
    }
    // A block whose kind is 0 or not known to NewParamsOfKind gives null here; the fill is then
    // skipped and the block is played without parameters.
    const std::unique_ptr<Animation::Params> filled(NewParamsOfKind(uint32_t(found->Def()->mParamType)));
    if (filled)
        FillBlockParams(chore, block, *filled);
    return play(filled.get(), flag);
}

// Makes an empty parameter object of the given kind, which the caller owns. Kind 0 and kinds
// without a branch give null, so a new parameter type needs a branch here before FillBlockParams
// can be used on its blocks.
Animation::Params* AnimationComp::NewParamsOfKind(uint32_t kind)
{
    if (kind == 0)
        return nullptr;
    if (kind == Animation::AnimTypes::AimParams.Id())
        return new Animation::AimParams();
    if (kind == Animation::AnimTypes::AngleParams.Id())
        return new Animation::AngleParams();
    if (kind == Animation::AnimTypes::AngleHitReactionParams.Id())
        return new Animation::AngleHitReactionParams();
    if (kind == Animation::AnimTypes::LungeParams.Id())
        return new Animation::LungeParams();
    if (kind == Animation::AnimTypes::LungeHitReactionParams.Id())
        return new Animation::LungeHitReactionParams();
    if (kind == Animation::AnimTypes::SmoothLocomoteParams.Id())
        return new Animation::SmoothLocomoteParams();
    if (kind == Animation::AnimTypes::SpeedParams.Id())
        return new Animation::SpeedParams();
    return nullptr;
}

PlaybackHandle AnimationComp::PlayChoreBlockWithParams(uint32_t chore, uint32_t block, Animation::Params const* params,
                                                       bool flag)
{
    // The empty handle means there is no playback to build on, which selects the transition path
    // for a named block.
    return PlayChoreBlockOnHandle(PlaybackHandle{}, chore, block, params, flag);
}

PlaybackHandle AnimationComp::PlayChoreBlock(uint32_t chore, uint32_t block, bool flag)
{
    return PlayChoreBlockWithParams(chore, block, nullptr, flag);
}

// Block 0 leaves the choice of block to the chore manager's own PlayChore.
PlaybackHandle AnimationComp::PlayChore(uint32_t chore, bool flag) { return PlayChoreBlock(chore, 0, flag); }

PlaybackHandle AnimationComp::PlayChoreRandomBlock(uint32_t chore, bool flag)
{
    return PlayChoreBlock(chore, RandomAnimationCrc(), flag);
}

PlaybackHandle AnimationComp::PlayChoreFromPlayback(PlaybackHandle const& previous, uint32_t chore, uint32_t block)
{
    return PlayChoreBlockOnHandle(previous, chore, block, nullptr, false);
}

AnimationComp::BlockKind AnimationComp::IsOverlayBlock(uint32_t chore, uint32_t block) const
{
    Animation::Chore* const found = choreManager ? choreManager->FindChore(chore) : nullptr;
    if (!found)
        return kUnknownBlock;
    // A random pick has a definite answer only when all blocks agree. With three blocks, 3
    // overlays give kOverlayBlock, 0 give kFullBody, and 1 or 2 give kUnknownBlock. A null block
    // counts as not being an overlay.
    if (block == RandomAnimationCrc()) {
        const int count = found->GetBlockCount();
        int overlays = 0;
        for (int i = 0; i < count; ++i) {
            Animation::Block const* b = found->GetBlock(i);
            overlays += b && b->Def()->mOverlayKey != 0 ? 1 : 0;
        }
        // An empty chore must be caught here, because with count 0 the comparison below would read
        // 0 == 0 and call it an overlay.
        if (count == 0 || (overlays != 0 && overlays != count))
            return kUnknownBlock;
        return overlays == count ? kOverlayBlock : kFullBody;
    }
    Animation::Block const* const b = block == 0 ? found->GetBlock(0) : found->FindBlock(block);
    if (!b)
        return kUnknownBlock;
    DefRAnimBlock const* const def = b->Def();
    if (def->mOverlayKey == 0)
        return kFullBody;
    // An overlay key alone does not settle it: a block that also names both a chore and a block
    // for its automatic layer is reported as full body.
    return def->mAutoLayerName.mChoreCrc != 0 && def->mAutoLayerName.mBlockCrc != 0 ? kFullBody : kOverlayBlock;
}

int32_t AnimationComp::GetOverlayClass(uint32_t chore, uint32_t block) const
{
    Animation::Chore* const found = choreManager ? choreManager->FindChore(chore) : nullptr;
    if (!found)
        return 0;
    // For a random block the class is given only when it is the same throughout: classes 2, 2, 2
    // give 2, while 2, 2, 3 give 0. The first block just sets the value to compare with. A result
    // of 0 can therefore also mean a mixed chore or one that was not found.
    if (block == RandomAnimationCrc()) {
        const int count = found->GetBlockCount();
        int32_t shared = 0;
        for (int i = 0; i < count; ++i) {
            Animation::Block const* b = found->GetBlock(i);
            const int32_t overlayClass = b ? b->Def()->mOverlayClass : 0;
            if (i > 0 && overlayClass != shared)
                return 0;
            shared = overlayClass;
        }
        return shared;
    }
    Animation::Block const* const b = found->FindBlock(block);
    return b ? b->Def()->mOverlayClass : 0;
}

namespace {

// How far the block's first clip (the one the block bound, else the
// catalog's copy held for the samples) carries the "root[0]" track from its
// start to its end; zero when either sample fails. False without a clip.
bool BlockClipRootDisplacement(Animation::Block const* b, VintraMath::Vec4& out)
{
    out = VintraMath::Vec4(0, 0, 0, 0);
    if (!b || b->Def()->mAnimInfosCount == 0)
        return false;
    // item is set only when the clip comes from the catalog. It stays null for a clip the block
    // has bound, so the unlock below is done only for data obtained here.
    AssetCatalogItem* item = nullptr;
    const void* clip = b->GetAnimClip(0);
    if (!clip)
        clip = AssetCatalog::GetAssetData(uint32_t(b->Def()->mAnimInfos[0].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (!clip)
        return false;
    const Animation::TrackSetData data(clip);
    VintraMath::TQPair start, end;
    // The displacement is end minus start: a root going from (1, 0, 2) to (1, 0, 5) gives (0, 0,
    // 3). Both samples read the clip's memory, so they have to be taken before the asset is
    // unlocked.
    if (data.SampleTrackByName("root[0]", 0.0f, nullptr, start) &&
        data.SampleTrackByName("root[0]", data.GetDuration(), nullptr, end))
        out = VintraMath::Vec4(end.t.x - start.t.x, end.t.y - start.t.y, end.t.z - start.t.z, 0.0f);
    if (item)
        AssetCatalog::UnlockAsset(item);
    return true;
}

} // namespace

void AnimationComp::GetBlockRootDisplacement(uint32_t chore, uint32_t block, VintraMath::Vec4& out) const
{
    // The success flag is dropped, so a missing block and a clip that does not travel both come
    // out as zero. GetActiveBlockRootDisplacement returns the flag for callers that must tell them
    // apart.
    BlockClipRootDisplacement(choreManager ? choreManager->FindBlock(chore, block) : nullptr, out);
}

bool AnimationComp::GetActiveBlockRootDisplacement(VintraMath::Vec4& out) const
{
    return BlockClipRootDisplacement(choreManager ? choreManager->GetActiveBlock() : nullptr, out);
}

uint32_t AnimationComp::GetChoreId(uint32_t chore, uint32_t block) const
{
    Animation::Chore* const found = choreManager && chore != 0 ? choreManager->FindChore(chore) : nullptr;
    if (!found)
        return 0;
    // A random block stands for the whole chore; any other names one block.
    if (block == RandomAnimationCrc())
        return chore;
    // Block 0 means the first block, so it gets the same id as asking for that block by name.
    Animation::Block const* const b = block == 0 ? found->GetBlock(0) : found->FindBlock(block);
    if (!b)
        return 0;
    // Multiplying by an odd constant keeps different block names different in 32 bits and stops
    // equal chore and block hashes from cancelling out in the XOR. For chore 0x10 and block hash 1
    // the id is 0x10 ^ 0x9E3779B1 = 0x9E3779A1. Since 0 means not found, a result of 0 is turned
    // into 1.
    const uint32_t id = chore ^ (uint32_t(b->Def()->mNameCrc) * 0x9E3779B1u);
    return id != 0 ? id : 1;
}

void AnimationComp::FillBlockParams(uint32_t chore, uint32_t block, Animation::Params& params)
{
    Animation::Block const* const found = choreManager ? choreManager->FindBlock(chore, block) : nullptr;
    // A block with its own parameter setter is left alone, so the game's fill does not overwrite
    // what the setter decides. A block that is not found still goes on to the service.
    if (found && found->Def()->mParamSetterCount > 0 && found->GetParamSetter())
        return;
    if (auto fill = GetAnimationCompServices().fillBlockParams)
        fill(owner, chore, block, params);
}

void AnimationComp::RefreshActiveBlockParams(int32_t serial)
{
    Animation::BlockController* const controller = choreManager ? choreManager->GetNodeController(serial) : nullptr;
    if (!controller || !controller->GetParams())
        return;
    Animation::Block const& block = controller->GetBlock();
    const uint32_t flags = uint32_t(block.Def()->mFlags);
    if (flags & kBlockOnlyUseParamSetter)
        return;
    // Without the per-frame flag, only an overlay shorter than the current frame is refreshed. At
    // a frame time of 0.033 s, an overlay with a warped duration of 0.01 s passes and one of 1.2 s
    // does not; a full-body block is turned away at any length.
    if (!(flags & kBlockUpdateParamsPerFrame) &&
        (!(controller->GetWarpedDuration() < frameTime) || block.Def()->mOverlayKey == 0))
        return;
    // The fill works on a copy of the current parameters, so fields it does not touch keep their
    // values, and the controller is handed the new set only once it is complete.
    std::unique_ptr<Animation::Params> params(controller->GetParams()->Copy());
    if (!params)
        return;
    FillBlockParams(block.GetChoreName(), uint32_t(block.Def()->mNameCrc), *params);
    controller->SetParams(*params);
}

float AnimationComp::GetCurrentAnimTotalTime() const
{
    if (!renRecord || !choreManager)
        return -1.0f;
    Animation::Block const* block = choreManager->GetActiveBlock();
    return block ? block->GetAnimLength(0) : -1.0f;
}

// --- the frame ---------------------------------------------------------------------------------

bool AnimationComp::OwnerFlag(uint32_t flag) const
{
    // The record is looked up again on each call. An owner without a record reads as having no
    // flags, so it counts as neither in the world nor suspended.
    Ren* ren = RenGetRecord(owner);
    return ren && (ren->flags & flag) != 0;
}

void AnimationComp::ThinkStep(float dt)
{
    componentAge += dt;
    // Kept for RefreshActiveBlockParams and the behavior pose exchange in ReactStep, neither of
    // which is given a frame time. ThinkStep therefore has to run before them in a frame.
    frameTime = dt;
    if (behaviorCharacter && choreManager) {
        UpdateGrabStrengths(dt);
        // A body that stays deformed for a second is given back to animation.
        if (behaviorCharacter->GetOverstretchTime() >= 1.0f)
            StopPhysicalCharacter(true, false);
    }
    UpdateBlendToAnimation(dt);
    // Entities carried on bones follow this frame's animation in the react pass.
    if (gpAttachmentManager)
        gpAttachmentManager->MarkDirty(RenGetRecord(owner));
}

// Decides whether the entity moves this frame. The state is set to idle first, so a refusal leaves
// AdvancePose and MoveStep with nothing to do. Those two use choreManager without testing it and
// rely on the check made here before kMoveBegin is set.
bool AnimationComp::PrepareMoveStep()
{
    moveStepState = kMoveIdle;
    if (!OwnerFlag(kRenFlagInWorld))
        return false;
    if (OwnerFlag(kRenFlagSuspended)) {
        if (keyframedBodiesInWorld)
            RemoveKeyframedBodies();
        return false;
    }
    if (!choreManager)
        return false;
    moveStepState = kMoveBegin;
    return true;
}

// Does the first two stages of MoveStep ahead of time, collecting the pose work into a task list
// tied to the caller's model-space pass. It leaves the state at kMoveRoot, so a later MoveStep
// goes on from there and does not advance the animation a second time.
void AnimationComp::AdvancePose(float dt, Animation::ModelSpacePass& modelSpace)
{
    if (moveStepState != kMoveBegin)
        return;
    choreManager->StartUpdate(dt);
    Animation::PlaybackTaskList tasks;
    tasks.modelSpace = &modelSpace;
    choreManager->Step(&tasks);
    moveStepState = kMoveRoot;
}

void AnimationComp::MoveStep(int, float dt)
{
    AnimationCompServices const& services = GetAnimationCompServices();
    // One call runs all remaining stages: four from kMoveBegin, or two when AdvancePose has
    // already done its part.
    while (moveStepState != kMoveIdle) {
        switch (moveStepState) {
        case kMoveBegin:
            choreManager->StartUpdate(dt);
            moveStepState = kMoveAdvance;
            break;
        case kMoveAdvance:
            choreManager->Step(nullptr);
            moveStepState = kMoveRoot;
            break;
        case kMoveRoot:
            // The turn comes first because DriveKeyframedBodies reads the entity's matrix to place
            // bones in the world; in the other order the bodies would follow last frame's heading.
            ApplyRootRotation();
            DriveKeyframedBodies(dt);
            moveStepState = kMoveVelocities;
            break;
        // kMoveVelocities ends up here. It sends the velocities stored by DriveKeyframedBodies,
        // whose count is 0 when no body is to be driven that way.
        default:
            if (services.setBodyVelocities)
                for (int i = 0; i < keyframedBodyCount; ++i)
                    services.setBodyVelocities(keyframedBodies[i].body, keyframedBodies[i].linear,
                                               keyframedBodies[i].angular);
            moveStepState = kMoveIdle;
            break;
        }
    }
}

void AnimationComp::ApplyRootRotation()
{
    Ren* ren = RenGetRecord(owner);
    if (!ren || !ren->location || !choreManager)
        return;
    TQPair current;
    current.FromMatrix(ren->location->matrix);
    TQPair turned;
    // Only the rotation of the root delta is used; the entity's position is not changed by this
    // method.
    VintraMath::ComposeRigidTransforms(turned, current, TQPair(Vec4(), choreManager->GetRootDelta().q));
    VintraMath::Quat q = turned.q;
    // The result is written back and read again next frame, so without scaling to unit length
    // rounding errors would build up. A quaternion (0, 0, 0, 2) becomes (0, 0, 0, 1), and one of
    // length 0 is dropped before it can cause a division by zero.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length <= 0.0f)
        return;
    q = VintraMath::Quat(q.x / length, q.y / length, q.z / length, q.w / length);
    ren->location->SetRotationFromQuat(q);
}

TQPair AnimationComp::BoneModelSpace(int bone) const
{
    Animation::Controller& controller = choreManager->GetController();
    TQPair* model = controller.GetModel();
    if (!model)
        return TQPair();
    Animation::Skeleton* skeleton = controller.GetSkeleton();
    const int count = skeleton ? skeleton->GetCurrentMainCount() : controller.GetBoneCount();
    // An index outside the skeleton falls back to bone 0: with 60 bones, both -1 and 75 give the
    // root entry and not memory outside the array.
    return model[bone >= 0 && bone < count ? bone : 0];
}

void AnimationComp::GetBoneWorldMatrix(int bone, TQPair const& root, Mat44& out) const
{
    TQPair world;
    VintraMath::ComposeRigidTransforms(world, root, BoneModelSpace(bone));
    VintraMath::QuatToMat44(&out.m[0][0], &world.q.x);
    // The position goes in the last row: a bone at (2, 0, 5) gives 2, 0, 5, 1.
    out.m[3][0] = world.t.x;
    out.m[3][1] = world.t.y;
    out.m[3][2] = world.t.z;
    out.m[3][3] = 1.0f;
}

// Only raises a flag; the work is left to the next DriveKeyframedBodies, which then goes through
// the body list even while the behavior drives the character.
void AnimationComp::OnLocationChanged()
{
    Ren* const ren = RenGetRecord(owner);
    if (keyframedBodiesInWorld && choreManager && choreManager->IsCollisionEnabled() && ren && ren->physics &&
        (ren->physics->GetCombinedCollisionFlags() & 0x13FF) != 0)
        readdKeyframedBodies = true;
}

void AnimationComp::DriveKeyframedBodies(float dt)
{
    // Cleared before any early return, so that MoveStep does not send last frame's velocities
    // again on a frame that is skipped.
    keyframedBodyCount = 0;
    directlyMovedBodies = 0;
    if (!hasKeyframedBodies)
        return;
    if (!OwnerFlag(kRenFlagInWorld)) {
        if (keyframedBodiesInWorld)
            RemoveKeyframedBodies();
        return;
    }
    if (OwnerFlag(kRenFlagSuspended))
        return;
    AnimationCompServices const& services = GetAnimationCompServices();
    KeyframedBodyEntry const* entries = nullptr;
    const int count = services.bodyList ? services.bodyList(owner, &entries) : 0;
    if (readdKeyframedBodies || (count > 0 && !choreManager->IsBehaviorDriving())) {
        Ren* ren = RenGetRecord(owner);
        // The root is stored once and used both for the world matrices below and for the
        // velocities at the end, so both rest on the same entity position.
        keyframeRootTransform = TQPair();
        if (ren && ren->location)
            keyframeRootTransform.FromMatrix(ren->location->matrix);
        // Returning here keeps readdKeyframedBodies as it was, so a pending request is tried again
        // next frame. The limit also keeps the added array below from overflowing.
        if (count > kMaxBodyList)
            return;   // a list this long is left alone for the frame
        void* added[kMaxBodyList];
        int addedCount = 0;
        for (int i = 0; i < count; ++i) {
            KeyframedBodyEntry const& entry = entries[i];
            if (entry.boneCrc == 0 || entry.word != 0 || entry.boneIndex < 0)
                continue;
            const bool inWorld = services.bodyInPhysicsWorld && services.bodyInPhysicsWorld(entry.body);
            // A body already in the world is moved toward its bone. Otherwise it is put straight
            // onto the bone and queued for adding, so it does not have to travel there from an old
            // position.
            if (keyframedBodiesInWorld && inWorld) {
                // The first kMaxVelocityBodies bodies are driven by velocity, with the target kept
                // in model space. Those beyond the limit are moved at once, using a world matrix.
                if (keyframedBodyCount < kMaxVelocityBodies) {
                    KeyframedBody& stored = keyframedBodies[keyframedBodyCount++];
                    stored.body = entry.body;
                    stored.target = BoneModelSpace(entry.boneIndex);
                } else {
                    Mat44 world;
                    GetBoneWorldMatrix(entry.boneIndex, keyframeRootTransform, world);
                    if (services.moveBodyToKeyframe)
                        services.moveBodyToKeyframe(entry.body, world, dt);
                    ++directlyMovedBodies;
                }
            } else {
                Mat44 world;
                GetBoneWorldMatrix(entry.boneIndex, keyframeRootTransform, world);
                if (services.placeBody)
                    services.placeBody(entry.body, world);
                added[addedCount++] = entry.body;
            }
        }
        if (addedCount > 0) {
            if (services.addBodies)
                services.addBodies(added, addedCount);
            keyframedBodiesInWorld = true;
        }
    }
    readdKeyframedBodies = false;
    if (keyframedBodyCount == 0)
        return;
    TQPair current[kMaxVelocityBodies];
    TQPair target[kMaxVelocityBodies];
    Vec4 offsets[kMaxVelocityBodies] = {};
    Vec4 linear[kMaxVelocityBodies];
    Vec4 angular[kMaxVelocityBodies];
    for (int i = 0; i < keyframedBodyCount; ++i) {
        current[i] = TQPair();
        if (services.getBodyTransform)
            services.getBodyTransform(keyframedBodies[i].body, current[i]);
        keyframedBodies[i].current = current[i];
        target[i] = keyframedBodies[i].target;
    }
    // The targets are still in model space, which is why the root transform goes along with them.
    // The results are only stored here; MoveStep sends them in its last stage.
    Animation::Task::ComputeBoneVelocities(current, target, keyframeRootTransform, offsets, keyframedBodyCount, dt,
                                           linear, angular);
    for (int i = 0; i < keyframedBodyCount; ++i) {
        keyframedBodies[i].linear = linear[i];
        keyframedBodies[i].angular = angular[i];
    }
}

void AnimationComp::RemoveKeyframedBodies()
{
    AnimationCompServices const& services = GetAnimationCompServices();
    KeyframedBodyEntry const* entries = nullptr;
    const int count = services.bodyList ? services.bodyList(owner, &entries) : 0;
    if (hasKeyframedBodies && count <= kMaxBodyList) {
        void* bodies[kMaxBodyList];
        for (int i = 0; i < count; ++i) {
            bodies[i] = entries[i].body;
            // Speeds are zeroed before removal, so a body does not come back later with the motion
            // it had when it left.
            if (services.setBodyVelocities)
                services.setBodyVelocities(entries[i].body, Vec4(), Vec4());
        }
        if (count > 0 && services.removeBodies)
            services.removeBodies(bodies, count);
    }
    // With this flag down, the next drive that goes through the list places the bodies on their
    // bones and adds them again.
    keyframedBodiesInWorld = false;
    readdKeyframedBodies = false;
}

bool AnimationComp::BeginReactStep()
{
    reactStepState = kReactBegin;
    return true;
}

void AnimationComp::ReactStep(int)
{
    if (!choreManager) {
        reactStepState = kReactIdle;
        return;
    }
    AnimationCompServices const& services = GetAnimationCompServices();
    while (reactStepState != kReactIdle) {
        switch (reactStepState) {
        case kReactBegin:
            choreManager->ResetConstraintUpdate();
            // An entity that is out of the world or suspended skips the constraint stage and has
            // its solver reset, but still goes through the later stages, so its skinning is
            // published all the same.
            if (!OwnerFlag(kRenFlagInWorld) || OwnerFlag(kRenFlagSuspended)) {
                choreManager->ResetConstraintSolver();
                reactStepState = kReactBehaviorPose;
            } else {
                reactStepState = kReactConstraints;
            }
            break;
        case kReactConstraints:
            choreManager->UpdateConstraints();
            reactStepState = kReactBehaviorPose;
            break;
        case kReactBehaviorPose:
            // Comes after the constraints, so the behavior character is handed a pose that already
            // includes them.
            if (behaviorCharacter && services.exchangeBehaviorPose)
                if (Ren* ren = RenGetRecord(owner); ren && ren->location)
                    services.exchangeBehaviorPose(*behaviorCharacter, choreManager, ren->location->matrix, frameTime);
            reactStepState = kReactJiggleSetUp;
            break;
        case kReactJiggleSetUp:
            jiggleStepsDone = 0;
            // The count is 0 without jiggle, 1 on a normal frame and 1 + 5 = 6 after a prime
            // request.
            jiggleStepCount = services.hasJiggle && services.hasJiggle(owner) ? 1 : 0;
            if (jiggleStepCount > 0 && jigglePrime) {
                if (services.primeJiggle)
                    services.primeJiggle(owner);
                jiggleStepCount = 1 + 5;  // the jump settles in the same frame
            }
            // Cleared even when the entity has no jiggle, so a request lasts for one react step
            // only.
            jigglePrime = 0;
            reactStepState = jiggleStepCount > 0 ? kReactJiggle : kReactFinalPose;
            break;
        case kReactJiggle:
            for (; jiggleStepsDone < jiggleStepCount; ++jiggleStepsDone)
                if (services.runJiggle)
                    services.runJiggle(owner);
            reactStepState = kReactFinalPose;
            break;
        case kReactFinalPose:
            // Published last, since the constraint, behavior and jiggle stages before it can still
            // change the pose.
            choreManager->GetController().PublishSkinning();
            reactStepState = kReactDone;
            break;
        default:
            reactStepState = kReactIdle;
            break;
        }
    }
}

float AnimationComp::GetCurrentAnimDuration()
{
    Animation::Block const* block = choreManager ? choreManager->GetActiveBlock() : nullptr;
    // -1 means there is no active block or it has no clips. The count is tested first so that clip
    // 0 is not asked for when there is none.
    if (!block || block->GetAnimCount() == 0)
        return -1.0f;
    return block->GetAnimLength(0);
}

} // namespace Morvek

// Lists the service fields by name for code that fills or checks the table. The array is static
// because the returned span only points at it. A field added to the struct needs a line here too,
// or it will be absent from the list.
std::span<const jov::ServiceSlot> Morvek::AnimationCompServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, bodyList),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, bodyInPhysicsWorld),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, getBodyTransform),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, setBodyVelocities),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, moveBodyToKeyframe),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, placeBody),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, addBodies),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, removeBodies),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, hasJiggle),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, runJiggle),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, primeJiggle),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, fillBlockParams),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, gameTime),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, sendNamedEvent),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, eventBit),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, setEventBit),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, isDead),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, linkedCharacter),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, findEdges),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, destructibleBody),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, aisInRadius),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, groundCheckDepth),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, requestStop),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, sendOnGrab),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, startBehaviorKit),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, applyBehaviorPools),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, createBehaviorCharacter),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, newBehaviorParams),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, initBehaviorCharacter),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, canActivateBehavior),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, startMacroBehavior),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, stopMacroBehavior),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, startMacroBehaviorRecord),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, stopMacroBehaviorRecord),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, readMacroBehaviorFile),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, stopAllBehaviours),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, deactivateBehavior),
        JOV_SERVICE_SLOT(Morvek::AnimationCompServices, exchangeBehaviorPose),
    };
    return kSlots;
}
