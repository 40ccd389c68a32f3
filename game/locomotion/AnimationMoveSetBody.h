// The move-set body of the running game: chores play on the character's
// animation component and chore manager; abilities, reactions and the AI
// are reached through services that their systems fill in. A character
// without an animation component or chore manager plays nothing.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "game/locomotion/MoveSetBody.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class AnimationComp;

// What an ability started by a move set aims at.
struct AbilityTargetRecord {
    RenID target = 0;                    // 0: none
    VintraMath::Vec4 positions[2];       // the aim point when there is no live target
    bool rangedTargetOnRight = false;    // the main layer's "In_RangedTargetOnRight"
};

// Each slot may be empty; an empty ability slot starts no ability.
struct MoveSetBodyServices {
    // The character's controller (player or AI) names its current target and
    // aim point; false when the character has neither controller.
    bool (*currentTarget)(RenID owner, RenID& target, VintraMath::Vec4& aimPoint) = nullptr;
    // Starts the ability with its start effect; true when it started.
    bool (*executeAbility)(RenID owner, const AbilityAssetKey& ability, const AbilityTargetRecord& target) = nullptr;
    // The character's AI runs its pending ability or the move set's current one.
    void (*runMoveSetAbility)(RenID owner) = nullptr;
    void (*startReaction)(RenID owner, const ReactionDefData& reaction) = nullptr;
    void (*updateReaction)(RenID owner, const ReactionDefData& reaction) = nullptr;
    void (*endReaction)(RenID owner, const ReactionDefData& reaction) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
MoveSetBodyServices& GetMoveSetBodyServices();

class AnimationMoveSetBody final : public MoveSetBody {
public:
    static AnimationMoveSetBody& Instance();
    // Installs the instance unless a body is installed already; the body in place.
    static MoveSetBody* InstallIfNone();

    ChorePlaybackHandle PlayChoreBlock(RenID owner, uint32_t chore, uint32_t block) override;
    ChorePlaybackHandle PlayChoreBlockFrom(RenID owner, uint32_t chore, uint32_t block,
                                           const ChorePlaybackHandle& from) override;
    bool IsOverlayChore(RenID owner, uint32_t chore, uint32_t block) override;
    uint32_t ChoreId(RenID owner, uint32_t chore, uint32_t block) override;
    bool IsPlaying(RenID owner, const ChorePlaybackHandle& handle) override;
    bool HasActiveBlock(RenID owner) override;
    void RefreshPlayback(RenID owner, const ChorePlaybackHandle& handle) override;
    void StopPlayback(RenID owner, const ChorePlaybackHandle& handle) override;
    bool IsIncomingOfTransition(RenID owner, const ChorePlaybackHandle& handle) override;
    void PlayLocomotion(RenID owner) override;

    bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability, bool rangedTargetOnRight) override;
    void RunMoveSetAbility(RenID owner) override;

    void StartReaction(RenID owner, const ReactionDefData& reaction) override;
    void UpdateReaction(RenID owner, const ReactionDefData& reaction) override;
    void EndReaction(RenID owner, const ReactionDefData& reaction) override;

    // The record an ability of the owner would aim with.
    static AbilityTargetRecord TargetRecord(RenID owner, bool rangedTargetOnRight);

private:
    static AnimationComp* Animation(RenID owner);   // null without one
};

} // namespace Morvek
