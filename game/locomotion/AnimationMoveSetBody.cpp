/*
 * Carries the move-set system's requests over to the animation component and chore manager, and
 * its ability and reaction requests to functions that other systems plug into a shared service
 * table. Playback handles are translated between the two systems' forms on the way in and out. The
 * component, manager and service slots are looked up afresh on each call, so the body itself holds
 * no state. A request whose receiver is absent does nothing, or returns an empty handle, false or
 * 0.
 */
#include "game/locomotion/AnimationMoveSetBody.h"

#include "animation/core/SourceNodes.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"

namespace Morvek {

namespace {

// The move-set side carries a playback as four plain words: serial, overlay, chore and block. The
// order must match ToAnimation, and word 0 must stay the serial because several methods below read
// it directly. An invalid handle comes back as a default one, not as packed fields.
ChorePlaybackHandle ToMoveSet(const Animation::PlaybackHandle& handle)
{
    ChorePlaybackHandle out;
    if (!handle.IsValid())
        return out;
    out.words[0] = uint32_t(handle.mSerial);
    out.words[1] = handle.mOverlay;
    out.words[2] = handle.mChoreCrc;
    out.words[3] = handle.mBlockCrc;
    return out;
}

Animation::PlaybackHandle ToAnimation(const ChorePlaybackHandle& handle)
{
    Animation::PlaybackHandle out;
    // The serial survives the trip through the unsigned word: -2 is stored as 0xFFFFFFFE and
    // converts back to -2. Validity is not tested here, so a caller that needs a valid handle
    // checks IsValid first.
    out.mSerial = int32_t(handle.words[0]);
    out.mOverlay = uint8_t(handle.words[1]);
    out.mChoreCrc = handle.words[2];
    out.mBlockCrc = handle.words[3];
    return out;
}

} // namespace

MoveSetBodyServices& GetMoveSetBodyServices()
{
    // Built on the first call, which lets other systems fill their slots during start-up in any
    // order. Slots are read at the time of use, so one filled after the body is installed still
    // takes effect.
    static MoveSetBodyServices services;
    return services;
}

AnimationMoveSetBody& AnimationMoveSetBody::Instance()
{
    static AnimationMoveSetBody body;
    return body;
}

MoveSetBody* AnimationMoveSetBody::InstallIfNone()
{
    if (!GetMoveSetBody())
        SetMoveSetBody(&Instance());
    // Returns whichever body is in place, which may be a different one installed earlier, so a
    // caller should not assume it got this class.
    return GetMoveSetBody();
}

AnimationComp* AnimationMoveSetBody::Animation(RenID owner)
{
    // Covers both a missing manager and a character without the component, so the callers need
    // only one null test.
    return gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
}

ChorePlaybackHandle AnimationMoveSetBody::PlayChoreBlock(RenID owner, uint32_t chore, uint32_t block)
{
    AnimationComp* const comp = Animation(owner);
    return comp ? ToMoveSet(comp->PlayChoreBlock(chore, block, false)) : ChorePlaybackHandle{};
}

ChorePlaybackHandle AnimationMoveSetBody::PlayChoreBlockFrom(RenID owner, uint32_t chore, uint32_t block,
                                                             const ChorePlaybackHandle& from)
{
    AnimationComp* const comp = Animation(owner);
    return comp ? ToMoveSet(comp->PlayChoreFromPlayback(ToAnimation(from), chore, block)) : ChorePlaybackHandle{};
}

bool AnimationMoveSetBody::IsOverlayChore(RenID owner, uint32_t chore, uint32_t block)
{
    AnimationComp* const comp = Animation(owner);
    // Compared with one specific result rather than tested as a truth value: any other answer from
    // IsOverlayBlock counts as not an overlay.
    return comp && comp->IsOverlayBlock(chore, block) == AnimationComp::kOverlayBlock;
}

uint32_t AnimationMoveSetBody::ChoreId(RenID owner, uint32_t chore, uint32_t block)
{
    AnimationComp* const comp = Animation(owner);
    return comp ? comp->GetChoreId(chore, block) : 0;
}

bool AnimationMoveSetBody::IsPlaying(RenID owner, const ChorePlaybackHandle& handle)
{
    ChoreManager* const chores = AnimationManager::GetChoreManager(owner);
    // The handle is tested before its serial is used, so a default handle is never looked up and
    // simply counts as not playing.
    return chores && handle.IsValid() && chores->IsBlockPlaying(int32_t(handle.words[0]));
}

bool AnimationMoveSetBody::HasActiveBlock(RenID owner)
{
    ChoreManager* const chores = AnimationManager::GetChoreManager(owner);
    return chores && chores->HasActiveBlock();
}

void AnimationMoveSetBody::RefreshPlayback(RenID owner, const ChorePlaybackHandle& handle)
{
    AnimationComp* const comp = Animation(owner);
    if (comp && handle.IsValid())
        comp->RefreshActiveBlockParams(int32_t(handle.words[0]));
}

void AnimationMoveSetBody::StopPlayback(RenID owner, const ChorePlaybackHandle& handle)
{
    // Fading out takes the whole handle, unlike the serial-only calls around it, so it is
    // converted back in full.
    if (ChoreManager* const chores = AnimationManager::GetChoreManager(owner); chores && handle.IsValid())
        chores->FadeOutHandle(ToAnimation(handle), false);
}

bool AnimationMoveSetBody::IsIncomingOfTransition(RenID owner, const ChorePlaybackHandle& handle)
{
    ChoreManager* const chores = AnimationManager::GetChoreManager(owner);
    if (!chores || !handle.IsValid())
        return false;
    // The node may be gone although the handle still looks valid, for example after the block has
    // ended, so a failed lookup answers false.
    Animation::BlockNode* const node = chores->FindBlockNode(int32_t(handle.words[0]));
    return node && node->IsUnderIncomingTransition(nullptr);
}

void AnimationMoveSetBody::PlayLocomotion(RenID owner)
{
    if (AnimationComp* const comp = Animation(owner))
        comp->PlayChore(AnimationComp::LocomotionChoreCrc(), false);
}

AbilityTargetRecord AnimationMoveSetBody::TargetRecord(RenID owner, bool rangedTargetOnRight)
{
    AbilityTargetRecord record;
    // Set before the early return, so the side flag reaches the ability even when the character
    // has no controller to name a target.
    record.rangedTargetOnRight = rangedTargetOnRight;
    RenID target = 0;
    VintraMath::Vec4 aim;
    const MoveSetBodyServices& services = GetMoveSetBodyServices();
    if (!services.currentTarget || !services.currentTarget(owner, target, aim))
        return record;
    // A live target is recorded by id alone and the positions keep their defaults. With no target,
    // or an id that is no longer valid, target stays 0 and both positions take the aim point: an
    // aim of (4, 0, 2) is stored twice.
    if (target != 0 && RenIsValid(target)) {
        record.target = target;
    } else {
        record.positions[0] = aim;
        record.positions[1] = aim;
    }
    return record;
}

bool AnimationMoveSetBody::ExecuteAbility(RenID owner, const AbilityAssetKey& ability, bool rangedTargetOnRight)
{
    const MoveSetBodyServices& services = GetMoveSetBodyServices();
    // The slot is tested first, so no target is looked up when nothing could start. The result is
    // true only when the service reports that the ability started.
    return services.executeAbility && services.executeAbility(owner, ability, TargetRecord(owner, rangedTargetOnRight));
}

void AnimationMoveSetBody::RunMoveSetAbility(RenID owner)
{
    if (auto run = GetMoveSetBodyServices().runMoveSetAbility)
        run(owner);
}

void AnimationMoveSetBody::StartReaction(RenID owner, const ReactionDefData& reaction)
{
    // With an empty slot the reaction is dropped silently, as in the update and end calls below.
    // The caller gets no sign of it.
    if (auto start = GetMoveSetBodyServices().startReaction)
        start(owner, reaction);
}

void AnimationMoveSetBody::UpdateReaction(RenID owner, const ReactionDefData& reaction)
{
    if (auto update = GetMoveSetBodyServices().updateReaction)
        update(owner, reaction);
}

void AnimationMoveSetBody::EndReaction(RenID owner, const ReactionDefData& reaction)
{
    if (auto end = GetMoveSetBodyServices().endReaction)
        end(owner, reaction);
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::MoveSetBodyServices::Slots()
{
    // The array is static because the returned span only points at it and must outlive the call. A
    // slot added to the struct has to be listed here as well, or a check that walks this list will
    // not see it.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::MoveSetBodyServices, currentTarget),
        JOV_SERVICE_SLOT(Morvek::MoveSetBodyServices, executeAbility),
        JOV_SERVICE_SLOT(Morvek::MoveSetBodyServices, runMoveSetAbility),
        JOV_SERVICE_SLOT(Morvek::MoveSetBodyServices, startReaction),
        JOV_SERVICE_SLOT(Morvek::MoveSetBodyServices, updateReaction),
        JOV_SERVICE_SLOT(Morvek::MoveSetBodyServices, endReaction),
    };
    return kSlots;
}
