// An AI getting out of the way of something flying at it: how soon and where
// the threat arrives and how much momentum it carries choose a dodge to the
// side (or forward), a duck or a jump; the answer's chore plays (the duck
// just before the expected impact) and the reaction ends once it has played.
#include "game/reactions/ReactionTable.h"

#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/ProjectileComp.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Morvek {

namespace {

// Kept in mInts[0]. The answer's own step is in mInts[1], where 0 means not begun and 1 means
// under way, and the dodge side is in mInts[2].
enum ChallengeAnswer : int32_t { kAnswerDodge = 0, kAnswerDuck = 1, kAnswerJump = 2, kAnswerFinished = 3 };
enum DodgeSide : int32_t { kDodgeRight = 0, kDodgeLeft = 1, kDodgeForward = 2 };
constexpr uint32_t kMomentumLimitAttr = 0xBFF59997u;
// Speeds and masses up to this count as none when the momentum is worked out.
constexpr float kChallengeTiny = 1.1920929e-07f;
constexpr float kLongestTimeToImpact = 2.0f;
constexpr float kDuckLead = 0.4f;
// An impact height of exactly this value means that no impact is predicted; Enter compares for
// equality, so whoever fills in the impact must use the same number.
constexpr float kNoPrediction = std::numeric_limits<float>::max();

EventComp* ChallengeEvents(RenID owner) { return gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr; }

void ChallengeSignal(RenID owner, int signal, bool on)
{
    if (EventComp* events = ChallengeEvents(owner))
        events->SetEvent(signal, on, EventComp::kHeld);
}

VintraMath::Vec4 PositionOfRen(RenID ren)
{
    // A Ren without a location is treated as standing at the origin.
    const LocationComp* location = RenGetMatrix(ren);
    return location ? VintraMath::Vec4(location->matrix.m[3][0], location->matrix.m[3][1], location->matrix.m[3][2], 1.0f)
                    : VintraMath::Vec4(0, 0, 0, 1);
}

// The threat's own body: the first of its physics component's.
MorvekPhysicsEntity_Havok* ThreatEntity(RenID threat)
{
    // The cast gives null both for a missing body and for one of another type, so callers have a
    // single case to check.
    const Ren* ren = RenGetRecord(threat);
    return ren && ren->physics ? dynamic_cast<MorvekPhysicsEntity_Havok*>(ren->physics->FirstBody()) : nullptr;
}

float Length3(const VintraMath::Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The length of the first animation of the block the handle plays; 0 without one.
float PlayedLength(AnimationComp& anim, const Animation::PlaybackHandle& handle)
{
    const Animation::Block* block =
        anim.choreManager ? anim.choreManager->FindBlock(handle.mChoreCrc, handle.mBlockCrc) : nullptr;
    return block && block->GetAnimCount() > 0 ? block->GetAnimLength(0) : 0.0f;
}

uint32_t AnswerChore(RenID owner, int32_t answer, int32_t side)
{
    const EventComp* events = ChallengeEvents(owner);
    // Running wins over walking. Without an event component both are false, which leads to the
    // idle duck and the upward jump.
    const bool running = events && events->TestState(kIn_Running);
    const bool walking = !running && events && events->TestState(kIn_Walking);
    switch (answer) {
    // The dodge depends on the side alone, not on the gait; a side that is neither left nor
    // forward plays the right dodge.
    case kAnswerDodge:
        return NameCrc(side == kDodgeLeft      ? "CHORE_A2B_DODGE_LEFT"
                       : side == kDodgeForward ? "CHORE_A2B_DODGE_FORWARD"
                                               : "CHORE_A2B_DODGE_RIGHT");
    case kAnswerDuck:
        return NameCrc(running ? "CHORE_A2B_RUN_DUCK" : walking ? "CHORE_A2B_WALK_DUCK" : "CHORE_A2B_IDLE_DUCK");
    default:
        return NameCrc(running || walking ? "CHORE_A2B_DODGE_JUMP_FWD" : "CHORE_A2B_DODGE_JUMP_UP");
    }
}

// The answer's step of one update; false when its chore is missing.
bool RunAnswer(int32_t answer, RenID owner, ReactionStateData& state)
{
    // The first call prepares the timers and then carries on below, so its frame time already
    // counts toward the answer.
    if (state.mInts[1] == 0) {
        state.mFloats[0] = state.mFloats[1] = 0.0f;
        state.mBools[0] = false;
        state.mInts[1] = 1;
        if (answer == kAnswerJump)
            ChallengeSignal(owner, kIn_IsJumping, true);
    } else if (state.mInts[1] != 1) {
        return true;
    }
    state.mFloats[0] += gEngineFrameTime;
    // With an impact expected in 1.0 the duck waits until more than 0.6 has passed. With 0.3 the
    // threshold is negative, so it starts at once.
    if (answer == kAnswerDuck && state.mFloats[0] <= state.mFloats[2] - kDuckLead)
        return true;  // the duck starts just before the impact
    if (!state.mBools[0]) {
        // Set before the chore is looked up, so a missing chore is not searched for again on the
        // next update.
        state.mBools[0] = true;
        AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
        const uint32_t chore = AnswerChore(owner, answer, state.mInts[2]);
        if (!anim || !anim->choreManager || !anim->choreManager->FindChore(chore))
            return false;  // its remaining time stays 0: the next update finishes
        // The remaining time starts at the length of the played animation, and this frame is taken
        // off it straight away. A length of 0 therefore finishes the answer in this same update,
        // given a positive frame time.
        state.mFloats[1] = PlayedLength(*anim, anim->PlayChore(chore, true));
    }
    state.mFloats[1] -= gEngineFrameTime;
    if (state.mFloats[1] < 0.0f) {
        // The reaction itself ends one update later, when ReactionChallenge finds the finished
        // answer.
        state.mInts[0] = kAnswerFinished;
        state.mInts[1] = 0;
        if (answer == kAnswerJump)
            ChallengeSignal(owner, kIn_IsJumping, false);
    }
    return true;
}

} // namespace

// Needs the threat's id in mInts[3] beforehand. It leaves the time to impact in mFloats[2], which
// the duck waits on, and the dodge side in mInts[2]; when it finishes early both keep their old
// values.
void ReactionChallengeMeasureThreat(RenID owner, ReactionStateData& state, const VintraMath::Vec4& impact)
{
    if (!gpAIManager || !gpAIManager->HasAIComp(owner) || state.mInts[3] == 0) {
        state.mInts[0] = kAnswerFinished;
        return;
    }
    const RenID threat = RenID(state.mInts[3]);
    VintraMath::Vec4 velocity, position;
    const Ren* record = RenGetRecord(threat);
    if (record && record->physics) {
        VintraMath::Vec4 direction;
        float speed = 0.0f;
        record->physics->GetVelocityDirectionAndSpeed(direction, speed);
        velocity = VintraMath::Vec4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
        position = PositionOfRen(threat);
    } else if (const MorvekPhysicsEntity_Havok* entity = ThreatEntity(threat)) {
        velocity = entity->GetLinearVelocity();
        position = entity->GetCenterOfMassWorld();
    }
    const VintraMath::Vec4 self = PositionOfRen(owner);
    const VintraMath::Vec4 apart(self.x - position.x, self.y - position.y, self.z - position.z, 0.0f);
    // A threat 6 away at a speed of 12 gives 0.5. Dividing by at least 1 avoids a division by
    // zero: a resting threat 6 away gives 6, which is cut to 2. The direction of flight plays no
    // part here.
    state.mFloats[2] = std::min(Length3(apart) / std::max(Length3(velocity), 1.0f), kLongestTimeToImpact);
    const LocationComp* location = RenGetMatrix(owner);
    const float* right = location ? location->matrix.m[0] : nullptr;
    // The way from the character to the impact, measured along the first row of its matrix. Only
    // the sign is used; 0, which a missing location also gives, counts as left.
    const float across = right ? (impact.x - self.x) * right[0] + (impact.y - self.y) * right[1] +
                                     (impact.z - self.z) * right[2]
                               : 0.0f;
    state.mInts[2] = across <= 0.0f ? kDodgeLeft : kDodgeRight;
}

// The result can be negative, and it is 0 when a body is missing or nothing moves. Without an AI
// component it also marks the answer as finished, so a caller that goes on to choose an answer
// overwrites that mark.
float ReactionChallengeThreatMomentum(RenID owner, ReactionStateData& state)
{
    if (!gpAIManager || !gpAIManager->HasAIComp(owner)) {
        state.mInts[0] = kAnswerFinished;
        return 0.0f;
    }
    const Ren* self = RenGetRecord(owner);
    const RenID threat = RenID(state.mInts[3]);
    MorvekPhysicsEntity_Havok* entity = ThreatEntity(threat);
    if (!self || !self->physics || !entity)
        return 0.0f;
    float mass = 0.0f, s = 0.0f;
    VintraMath::Vec4 v;
    const AnimationComp* thrown = gpAnimationManager ? gpAnimationManager->GetAnimationComp(threat) : nullptr;
    // A threat whose body is driven by a behaviour is measured over all its physical parts;
    // anything else counts as one body.
    if (!thrown || !thrown->IsBehaviorActiveAndDriving()) {
        const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity);
        mass = body ? body->GetMass() : 0.0f;
        if (mass <= 0.0f && !RenGetRecord(threat)->physics)
            mass = 20.0f;
        v = entity->GetLinearVelocity();
        s = Length3(v);
    } else {
        // A thrown character: its parts' mass and their mean speed along their summed direction.
        const int count = thrown->GetPhysicalPartCount();
        for (int i = 0; i < count; ++i) {
            auto* part = dynamic_cast<MorvekPhysicsEntity_Havok*>(thrown->GetPhysicalPart(i));
            if (!part)
                continue;
            mass += part->GetMass();
            const VintraMath::Vec4 pv = part->GetLinearVelocity();
            // The velocities are added as vectors, so parts moving against each other cancel out
            // and a tumbling body counts for less than its parts' speeds suggest.
            v.x += pv.x, v.y += pv.y, v.z += pv.z;
        }
        const float length = Length3(v);
        // Two parts moving the same way at 3 and 5 sum to 8, which gives a speed of 4. The count
        // includes parts that the cast above skipped.
        s = count > 0 ? length / float(count) : 0.0f;
        // Scaled to length one so that the product below compares directions only; a zero sum is
        // left alone to avoid dividing by it.
        if (length > 0.0f)
            v = VintraMath::Vec4(v.x / length, v.y / length, v.z / length, 0.0f);
    }
    VintraMath::Vec4 d;
    float u = 0.0f;
    self->physics->GetVelocityDirectionAndSpeed(d, u);
    // The character's own speed adds to the threat's when they meet and is taken off when it runs
    // away. For a thrown character of mass 10 at speed 4 and an owner at speed 3, head on gives (3
    // + 4) * 10 = 70, and fleeing straight ahead of it gives (-3 + 4) * 10 = 10.
    if ((u > kChallengeTiny || s > kChallengeTiny) && mass > kChallengeTiny)
        return (-(d.x * v.x + d.y * v.y + d.z * v.z) * u + s) * mass;
    return 0.0f;
}

bool ReactionChallenge(ReactionExecutionState phase, RenID owner, ReactionStateData* state, const ReactionDefData*)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!anim || !anim->HasPhysicalCharacter() || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter: {
        // Looked up once, on the first entry, and kept for all characters. The index is used
        // unchecked, so the table has to contain this reaction.
        static const int index = FindReactionType(NameCrc("Challenge"));
        ApplyReactionOutSignals(GetReactionTypeTable()[index].mOutSignals, ReactionOwnerMoveSet(owner));
        anim->StopAllBehaviors();
        if (MobilityComp* mobility = gpMobilityManager ? gpMobilityManager->GetMobilityComp(owner) : nullptr)
            mobility->RequestStop();
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
        // The id may be 0 or belong to a Ren that no longer has a record; in both cases there is
        // nothing to dodge and the reaction ends on entering.
        if (!ai || ai->incomingObject == 0 || !RenGetRecord(ai->incomingObject)) {
            state->mInts[0] = kAnswerFinished;
            state->mInts[1] = 0;
            return false;
        }
        const RenID threat = ai->incomingObject;
        const VintraMath::Vec4 impact = ai->incomingImpact;
        // Has to be stored before the two calls below, which both read the threat from the state.
        state->mInts[3] = int32_t(threat);
        state->mInts[4] = 0;  // the threat's body is found through its Ren when needed
        ReactionChallengeMeasureThreat(owner, *state, impact);
        if (impact.y == kNoPrediction) {
            state->mInts[0] = kAnswerFinished;
            ChallengeSignal(owner, kIn_Challenge, false);
        } else {
            const VintraMath::Vec4 p = PositionOfRen(owner);
            const float m = ReactionChallengeThreatMomentum(owner, *state);
            // For a character at height 10, an impact at 11 or exactly 12 is low and one at 13 is
            // high.
            const bool low = impact.y <= p.y + 2.0f;
            // A threat with an area radius, an attached projectile or more momentum than the
            // owner's limit is dodged at either height; ducking and jumping are left for the
            // lighter ones.
            if (RenAttribGetFloat(threat, NameCrc("prop_AOE_radius")) > 0.0f || GetAttachedProjectile(threat) ||
                RenAttribGetFloat(owner, kMomentumLimitAttr) < m) {
                state->mInts[0] = kAnswerDodge;
                // A low impact keeps the side measured above, while a high one is dodged forward.
                if (!low)
                    state->mInts[2] = kDodgeForward;
            } else if (low) {
                // At height 10 an impact at 10.2 is jumped over, and one at 11 is dodged to the
                // measured side.
                state->mInts[0] = impact.y < p.y + 0.3f ? kAnswerJump : kAnswerDodge;
            } else {
                state->mInts[0] = kAnswerDuck;
            }
        }
        // Makes the first update's RunAnswer reset its timers and the played flag; entering only
        // chooses the answer and plays no chore.
        state->mInts[1] = 0;
        return true;
    }
    case ReactionExecutionState::Update:
        switch (state->mInts[0]) {
        case kAnswerDodge:
        case kAnswerDuck:
        case kAnswerJump:
            RunAnswer(state->mInts[0], owner, *state);  // its answer is not read
            return true;
        case kAnswerFinished:
            // The signal is cleared as soon as the answer has finished, and once more on leaving,
            // which also covers an answer that was cut short.
            ChallengeSignal(owner, kIn_Challenge, false);
            return false;
        default:
            return true;
        }
    case ReactionExecutionState::Exit:
        anim->StopBehavior(NameCrc("DeflectProjectile_A2BChallenge"));
        anim->StopBehavior(NameCrc("A2BLegs"));
        anim->StopBehavior(NameCrc("RecoverUpper_A2BChallenge"));
        ChallengeSignal(owner, kIn_Challenge, false);
        // RunAnswer clears this only when a jump plays to its end, so a jump interrupted halfway
        // would otherwise leave the character marked as jumping.
        ChallengeSignal(owner, kIn_IsJumping, false);
        return false;
    }
    return false;
}

} // namespace Morvek
