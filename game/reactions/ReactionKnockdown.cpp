// The knock-down reaction: the body is handed to a knock-down behaviour chosen
// from where and from which side the hit came, goes limp after 0.6 seconds and
// the reaction finishes at 1.25 seconds. With no body free the character asks
// its move set for the fallback reaction instead.
#include "game/reactions/ReactionGrip.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <initializer_list>

namespace Morvek {

namespace {

// Runs the fall on the reaction's elapsed time: Enter turns the hit's strength and direction into
// a push and starts a behaviour with it, and Update swaps that for the limp one and returns false
// when the time is up. One bool of the reaction's state tells later updates that the swap is done.
// The random, move set and weapon helpers serve the grip reactions as well.
// InstallReactionFunctions ties the reactions to their table entries and hooks weapon suppression
// to a reaction's start and end.
constexpr float kKnockdownLimpAfter = 0.6f;
constexpr float kKnockdownLength = 1.25f;
// The AI's float attributes for the stationary test of a knocked-down body.
constexpr uint32_t kKnockdownTimeMinAttr = 0x5927045Eu;
constexpr uint32_t kKnockdownTimeMaxAttr = 0xFE138427u;
constexpr uint32_t kKnockdownMinSpeedAttr = 0x4373F8ECu;

const ReactionTypeEntry& KnockdownEntry()
{
    // The index is looked up on the first call and kept, so the table must hold the type by then.
    static const int index = FindReactionType(NameCrc("Knockdown"));
    return GetReactionTypeTable()[index];
}

// The side is judged first, so the bone matters only when the push does not come from behind. From
// behind, index 0 of 3 picks A, which makes B about twice as likely. A zero push, or an owner
// without a location, gives 0 along the forward axis and falls to the front choices.
uint32_t ChooseKnockdownBehavior(RenID owner, uint32_t bone, const float push[3])
{
    if (ReactionAlongForward(owner, push) > 0.0f)  // pushed from behind
        return NameCrc(ReactionRandomIndex(3) == 0 ? "Knockdown_Back_A" : "Knockdown_Back_B");
    if (ReactionIsSpineBone(bone))
        return NameCrc("Death_Front_Stomach");
    if (ReactionIsUpperBodyBone(bone))
        return NameCrc("Knockdown_Front_Head");
    return NameCrc(ReactionRandomIndex(2) == 0 ? "Knockdown_Front_A" : "Knockdown_Front_B");
}

bool KnockdownEnter(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    const ReactionTypeEntry& entry = KnockdownEntry();
    ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(owner));

    anim.ResetStationaryTimers();
    // Without an AI the body keeps the limits it has.
    if (gpAIManager && gpAIManager->HasAIComp(owner)) {
        const float low = RenAttribGetFloat(owner, kKnockdownTimeMinAttr);
        const float high = RenAttribGetFloat(owner, kKnockdownTimeMaxAttr);
        const float minSpeed = RenAttribGetFloat(owner, kKnockdownMinSpeedAttr);
        // A low of 1, a high of 3 and a draw of 0.5 give a time of 2.
        anim.SetStationaryTimers(low + (high - low) * VintraMath::RandomFloat(), minSpeed, kKnockdownLength, false);
    }

    float strength = 0.0f;
    int32_t bone = 0;
    float direction[3] = {0, 0, 0};
    ReactionParamGetFloat(owner, NameCrc("Vazid"), entry.mParamDescs, definition, strength);
    ReactionParamGetInt(owner, NameCrc("BodyPart"), entry.mParamDescs, definition, bone);
    ReactionParamGetVec(owner, NameCrc("Vazid Direction"), entry.mParamDescs, definition, direction);
    // The same scaled push picks the behaviour and drives it. Strength 200 along (0, 0, -1) gives
    // (0, 0, -200); a negative strength would turn the push round, and with it the side that is
    // chosen.
    const float push[3] = {direction[0] * strength, direction[1] * strength, direction[2] * strength};

    BehaviorData::ParameterOverrideData block;
    block.Clear();
    block.SetVector(0, push[0], push[1], push[2]);
    block.SetParamB(0, static_cast<uint32_t>(bone));
    anim.StartBehavior(ChooseKnockdownBehavior(owner, static_cast<uint32_t>(bone), push), &block, true, true);
    state.mBools[0] = false;  // not limp yet
    return true;
}

// At 0.5 seconds nothing changes, at 0.62 the body goes limp and at 1.25 the result is false. Both
// bounds are strict, so one long frame that jumps from 0.6 or less to 1.25 or more ends the
// reaction without the limp step. The bool keeps the swap from being repeated on each update in
// between.
bool KnockdownUpdate(AnimationComp& anim, ReactionStateData& state)
{
    const float t = state.mElapsed;
    if (t > kKnockdownLimpAfter && t < kKnockdownLength && !state.mBools[0]) {
        // This has to come before the start below, or it would stop the limp behaviour too.
        anim.StopAllBehaviors();
        BehaviorData::ParameterOverrideData block;
        block.Clear();
        block.SetFlagParam(0, false);
        anim.StartBehavior(NameCrc("PlayDead_Plenk"), &block, true, true);
        state.mBools[0] = true;
        return true;
    }
    return t < kKnockdownLength;
}

bool BoneInGroup(uint32_t bone, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (NameCrc(name) == bone)
            return true;
    return false;
}

} // namespace

// The small subtraction keeps the result below count when the draw is exactly 1: for a count of 2,
// 1.999999 is cut to 1. A draw of 0 gives -0.000001, which the cast cuts toward zero, so the index
// is still 0. It is meant for small counts, as a large float would swallow the subtraction.
int ReactionRandomIndex(int count)
{
    return static_cast<int>(VintraMath::RandomFloat() * static_cast<float>(count) - 0.000001f);
}

bool ReactionIsSpineBone(uint32_t bone) { return BoneInGroup(bone, {"Spine[0]", "Spine[1]", "Spine[2]", "Spine[3]"}); }

bool ReactionIsUpperBodyBone(uint32_t bone)
{
    return BoneInGroup(bone, {"Neck[0]", "Neck[2]", "rShoulder[0]", "lShoulder[0]"});
}

// A dot product: positive means the push goes the way the owner faces, so the hit came from
// behind. Facing (0, 0, 1), a push of (3, 0, 5) gives 5. The push is not normalised, so the result
// grows with its strength and the sign is what tells the side.
float ReactionAlongForward(RenID owner, const float push[3])
{
    // The forward axis is the third row of the world matrix.
    const LocationComp* location = RenGetMatrix(owner);
    return location ? location->matrix.m[2][0] * push[0] + location->matrix.m[2][1] * push[1] +
                          location->matrix.m[2][2] * push[2]
                    : 0.0f;
}

MoveSetStateMachine* ReactionOwnerMoveSet(RenID owner)
{
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    return events ? events->Layer(MoveSetComp::kMainLayer) : nullptr;
}

bool ReactionKnockdown(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                       const ReactionDefData* definition)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    // The test stands before the phase switch, so a body lost in mid-fall ends the reaction on the
    // next update as well, not just on Enter.
    if (!anim || !anim->IsBehaviorBodyAvailable()) {
        // No body to fall with: the move set's fallback takes over.
        if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr)
            events->SetEvent(kIn_NoAgentsLeft, true, EventComp::kHeld);
        return false;
    }
    if (!state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter:
        return KnockdownEnter(owner, *anim, *state, definition);
    case ReactionExecutionState::Update:
        return KnockdownUpdate(*anim, *state);
    case ReactionExecutionState::Exit:
        anim->StopBehavior(NameCrc("PlayDead_Plenk"));
        return false;
    }
    return false;
}

void ReactionMarkMeleeWeapons(RenID owner, bool inReaction)
{
    if (gpMeleeWeaponManager)
        gpMeleeWeaponManager->SetWeaponsSuppressed(owner, inReaction);
}

void InstallReactionFunctions()
{
    // A reacting character's blades stay off from the reaction's start to its end.
    MoveSetBodyServices& body = GetMoveSetBodyServices();
    // The start step of the translate reaction also marks the weapons with true; the end hook is
    // the one that passes false and takes the mark back.
    body.startReaction = [](RenID owner, const ReactionDefData&) { ReactionMarkMeleeWeapons(owner, true); };
    body.endReaction = [](RenID owner, const ReactionDefData&) { ReactionMarkMeleeWeapons(owner, false); };
    SetReactionFunction(FindReactionType(NameCrc("Death")), ReactionDeath);
    SetReactionFunction(FindReactionType(NameCrc("Knockdown")), ReactionKnockdown);
    SetReactionFunction(FindReactionType(NameCrc("GetUp")), ReactionGetUp);
    SetReactionFunction(FindReactionType(NameCrc("ApplyVuror")), ReactionApplyVuror);
    SetReactionFunction(FindReactionType(NameCrc("GorvathAirborne")), ReactionGorvathAirborne);
    SetReactionFunction(FindReactionType(NameCrc("VurorLock")), ReactionVurorLock);
    SetReactionFunction(FindReactionType(NameCrc("NoAgentsLeft")), ReactionNoAgentsLeft);
    SetReactionFunction(FindReactionType(NameCrc("ReactionElectric")), ReactionElectric);
    SetReactionFunction(FindReactionType(NameCrc("ReactionElectricCollapse")), ReactionElectricCollapse);
    SetReactionFunction(FindReactionType(NameCrc("BalancingAct")), ReactionBalancingAct);
    SetReactionFunction(FindReactionType(NameCrc("DynamicSimulation")), ReactionDynamicSimulation);
    SetReactionFunction(FindReactionType(NameCrc("Challenge")), ReactionChallenge);
    SetReactionFunction(FindReactionType(NameCrc("Airborne")), ReactionAirborne);
    SetReactionFunction(FindReactionType(NameCrc("FinishingMove")), ReactionFinishingMove);
    SetReactionFunction(FindReactionType(NameCrc("Synchronized")), ReactionSynchronized);
    InstallGripReactionFunctions();
}

} // namespace Morvek
