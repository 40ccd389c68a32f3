// The get-up reaction: the body that lies or hangs under a physical
// behaviour gets up with the chore of the position it is in, blended into
// from the physical pose. On moving ground a temporary keyframed box moves
// with the ground under the body, and the character ignores the ground's
// collisions, while the body is still physical; then the box leaves the world
// and is deleted a frame later.
#include "game/reactions/ReactionChores.h"
#include "game/reactions/ReactionTable.h"

#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/AnimPhysicsQueries.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using Getup = AnimationComp::GetupPosition;

// The AI tuning that lets a body lying nowhere get up from the air.
constexpr uint32_t kDynamicRecoveryTimeAttr = 0x5CDD9C46u;
constexpr uint32_t kSupportTypeFlags = 0x180004u;
constexpr uint32_t kSupportCollisionFlags = 0x238u;
constexpr float kSupportBelowHit = 0.125f;
// The support measures 1.5 by 0.25 by 1.5; lowered by half its height, its top meets the ground's surface.
constexpr float kSupportHalfExtents[3] = {0.75f, 0.125f, 0.75f};

// The type's index is looked up by name on the first call and kept in a static, so later calls
// just index the table.
const ReactionTypeEntry& GetUpEntry()
{
    static const int index = FindReactionType(NameCrc("GetUp"));
    return GetReactionTypeTable()[index];
}

AnimationComp* GetUpAnim(RenID owner) { return gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr; }

// Null stands for three cases: a zero id, a Ren whose record is gone and a Ren without physics.
// Callers need a single test.
PhysicsComp* PhysicsOf(RenID ren)
{
    const Ren* record = ren ? RenGetRecord(ren) : nullptr;
    return record ? record->physics : nullptr;
}

void SetOutSignal(RenID owner, int id, bool value)
{
    // The zero pair closes the list, since the call passes no count.
    const ReactionOutSignal list[] = {{id, value}, {0, false}};
    ApplyReactionOutSignals(list, ReactionOwnerMoveSet(owner));
}

Vec4 Times(const Vec4& direction, float speed)
{
    return Vec4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
}

// The supporting Ren's velocities onto the support body.
void FollowSupport(MorvekPhysicsEntity_Base* support, RenID ground)
{
    // The cast also gives null for a null support or one that is not a Havok body. In those cases,
    // or when the ground has no physics, the velocities are left as they were.
    auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(support);
    const PhysicsComp* physics = PhysicsOf(ground);
    if (!body || !physics)
        return;
    Vec4 direction, axis;
    float speed = 0.0f, spin = 0.0f;
    physics->GetVelocityDirectionAndSpeed(direction, speed);
    physics->GetAngularVelocityAxisAndSpeed(axis, spin);
    const Vec4 v = Times(direction, speed), w = Times(axis, spin);
    // The call takes a batch of bodies, here a batch of one, with the angular array before the
    // linear one. Both arrays have the same type, so swapping them would still compile.
    const float linear[1][3] = {{v.x, v.y, v.z}}, angular[1][3] = {{w.x, w.y, w.z}};
    MorvekPhysicsEntity_Havok::SetVelocities(&body, angular, linear, 1);
}

// The pointer is nulled so that GetUpExit does not delete again what GetUpUpdate has already
// deleted. The flag goes with it, because it marks a box that waits for its deletion.
void DeleteSupport(ReactionStateData& state)
{
    delete state.mSupportBody;  // leaves its world first
    state.mSupportBody = nullptr;
    state.mBools[0] = false;
}

// The ids are zeroed even when the body is gone. A zero in mInts[0] tells GetUpUpdate and
// GetUpExit that there is no ground left to release.
void StopIgnoringGround(PhysicsComp* physics, ReactionStateData& state)
{
    if (physics) {
        physics->RemoveIgnoredRen(static_cast<uint32_t>(state.mInts[0]), false);
        physics->RemoveIgnoredRen(static_cast<uint32_t>(state.mInts[1]), false);
    }
    state.mInts[0] = state.mInts[1] = 0;
}

// The box's placement: turned from up onto the ground's normal, its top at the hit point.
VintraMath::Mat44 SupportPlacement(const Vec4& point, const Vec4& normal)
{
    float axis[3] = {-normal.z, 0.0f, normal.x};  // (0, 1, 0) × N
    const float length = std::sqrt(axis[0] * axis[0] + axis[2] * axis[2]);
    // A level normal gives an axis of length zero, and dividing by that would produce NaNs. Any
    // axis will do there, because the angle is acos(1) = 0. For a normal of (0.6, 0.8, 0) the
    // length is 0.6 and the axis becomes (0, 0, 1).
    if (length < 1e-6f)
        axis[0] = 0.0f, axis[1] = 1.0f, axis[2] = 0.0f;
    else
        axis[0] /= length, axis[2] /= length;
    float q[4];
    // Rounding can push the normal's y slightly past 1, where acos returns NaN, hence the clamp. A
    // y of 0.8 gives a turn of about 37 degrees.
    VintraMath::AxisAngleToQuat(q, axis, std::acos(std::clamp(normal.y, -1.0f, 1.0f)));
    VintraMath::Mat44 m;
    VintraMath::QuatToMat44(&m.m[0][0], q);
    // The box is lowered along the world's y, not along the normal: a hit at height 2 puts the
    // centre at 1.875 on any slope.
    m.m[3][0] = point.x, m.m[3][1] = point.y - kSupportBelowHit, m.m[3][2] = point.z, m.m[3][3] = 1.0f;
    return m;
}

// Of the ground's two ignored Rens, the valid one nearest the point (the first on a tie).
RenID NearestIgnoredOf(const PhysicsComp& ground, const Vec4& point)
{
    RenID best = 0;
    float bestDistance = 0.0f;
    for (const PhysicsComp::IgnoredRen& slot : ground.ignored) {
        const LocationComp* location = slot.ren ? RenGetMatrix(slot.ren) : nullptr;
        if (!location)
            continue;
        const Vec4& p = location->Position();
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // The test for 0 lets the first valid slot in; bestDistance starts at 0, which no squared
        // distance could beat. With squared distances 4 and then 1, the second slot replaces the
        // first.
        if (best == 0 || d < bestDistance)
            best = slot.ren, bestDistance = d;
    }
    return best;
}

// Each early return leaves the state as GetUpEnter reset it, with no support and no ignored
// ground, and the get-up then runs without them. A body the animation already has needs no box, so
// the behaviour must be driving it.
void CreateSupport(RenID owner, ReactionStateData& state)
{
    PhysicsComp* physics = PhysicsOf(owner);
    AnimationComp* anim = GetUpAnim(owner);
    auto* world = dynamic_cast<MorvekPhysicsWorld_Havok*>(CollisionSystem::GetWorld());
    if (!physics || !anim || !world || !anim->IsBehaviorActiveAndDriving())
        return;
    static const uint32_t kGetUpSpineBone = NameCrc("Spine[0]");
    const MorvekPhysicsEntity_Base* spine = anim->FindPhysicalPartByBone(kGetUpSpineBone);
    if (!spine)
        return;
    VintraMath::Mat44 m;
    spine->GetTransform(m);
    const Vec4 p(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
    AnimRayHit hit;
    if (!AnimRayCast(p, Vec4(p.x, p.y - physics->spineHeight, p.z, 1.0f), 0x11BF, 0x11BF, nullptr, owner,
                     "ReactionGetUpCreateSupport", hit))
        return;
    PhysicsComp* ground = PhysicsOf(hit.ren);
    // Ground without physics has no velocities to follow. mInts[0] stays 0, which makes
    // GetUpUpdate skip the hand-over.
    if (!ground || !ground->HasPhysics())
        return;

    MorvekPhysics::BoxShapeDesc shape;
    shape.halfExtents.x = kSupportHalfExtents[0], shape.halfExtents.y = kSupportHalfExtents[1];
    shape.halfExtents.z = kSupportHalfExtents[2];
    const VintraMath::Mat44 placement = SupportPlacement(hit.point, hit.normal);
    auto* box = dynamic_cast<MorvekPhysicsEntity_Havok*>(
        world->CreateBoxBody(false, shape, Vec4(placement.m[3][0], placement.m[3][1], placement.m[3][2], 1.0f)));
    if (!box)
        return;
    // A keyframed body moves by the velocities it is given and is not pushed by contacts or
    // gravity, so the character's weight cannot sink it.
    box->MakeKeyframed();
    box->PlaceAt(placement);
    // From here the state owns the box, and DeleteSupport is what frees it.
    state.mSupportBody = box;
    FollowSupport(box, hit.ren);
    box->SetTypeFlags(kSupportTypeFlags);
    box->SetCollisionFlags(kSupportCollisionFlags, true);

    state.mInts[0] = static_cast<int32_t>(hit.ren);
    physics->AddIgnoredRen(hit.ren, kMyEntities | kMyCharacters);
    if (const RenID second = NearestIgnoredOf(*ground, hit.point)) {
        state.mInts[1] = static_cast<int32_t>(second);
        physics->AddIgnoredRen(second, kMyEntities | kMyCharacters);
    }
}

bool HasDynamicRecovery(RenID owner)
{
    return gpAIManager && gpAIManager->HasAIComp(owner) && RenAttribGetFloat(owner, kDynamicRecoveryTimeAttr) > 0.0f;
}

void GetUpEnter(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    // The handle is cleared before anything can fail. GetUpUpdate ends the reaction on an invalid
    // handle, so a get-up without a position or a chore stops at its next update.
    ReactionStoreChoreHandle(state, Animation::PlaybackHandle{});
    int32_t position = anim.DetermineGetupPosition();
    if (position == Getup::kGetupNone && HasDynamicRecovery(owner))
        position = anim.DetermineAirbornePosition();
    if (position == Getup::kGetupNone) {
        SetOutSignal(owner, kOut_ReactionGetUp_Failed, true);
        return;
    }
    const ReactionGetUpChoice choice = ReactionGetUpChooseChore(owner, position, definition);
    // This reset has to come before CreateSupport, which can return early and counts on these
    // fields being empty.
    state.mInts[0] = state.mInts[1] = 0;
    state.mBools[0] = false;
    state.mSupportBody = nullptr;
    CreateSupport(owner, state);
    if (choice.chore == 0)
        return;
    float blendOut = 0.0f;
    ReactionParamGetFloat(owner, NameCrc("Blend Out Percent"), GetUpEntry().mParamDescs, definition, blendOut);
    ReactionStoreChoreHandle(state, anim.BeginGetup(position, choice.chore, choice.chooseRandom, choice.block, blendOut));
}

// The reaction passes through three steps: the support follows the ground while the body is
// physical, the first update without a driving behaviour releases the ground and takes the box out
// of the world, and the next one deletes the box.
bool GetUpUpdate(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    const Animation::PlaybackHandle handle = ReactionChoreHandle(state);
    if (!handle.IsValid())
        return false;
    // The id is read before StopIgnoringGround zeroes it. In the update after the hand-over it is
    // 0, which leads to the deletion below.
    const RenID ground = static_cast<RenID>(state.mInts[0]);
    if (state.mSupportBody && PhysicsOf(ground))
        FollowSupport(state.mSupportBody, ground);
    const bool driven = anim.IsBehaviorActiveAndDriving();
    if (ground == 0 || driven) {
        if (state.mBools[0] && state.mSupportBody)
            DeleteSupport(state);
    } else {
        // The animation has the body back: the ground counts again, and the support goes.
        StopIgnoringGround(PhysicsOf(owner), state);
        state.mBools[0] = true;
        if (auto* box = dynamic_cast<MorvekPhysicsEntity_Havok*>(state.mSupportBody); box && box->GetWorld())
            box->GetWorld()->RemoveEntity(box);
    }
    const bool playing = anim.choreManager && anim.choreManager->IsBlockPlaying(handle.mSerial);
    // A finished block is not enough while the behaviour still drives the body and blends to the
    // animation; the reaction then waits for the blend.
    if (!playing && (!driven || !anim.IsBlendingToAnimation())) {
        SetOutSignal(owner, kOut_ReactionGetUp_Finished, true);
        return false;
    }
    return true;
}

// This matters when the reaction is cut short before the hand-over. After a complete run both
// tests are false.
void GetUpExit(RenID owner, ReactionStateData& state)
{
    if (state.mInts[0] != 0)
        StopIgnoringGround(PhysicsOf(owner), state);
    if (state.mSupportBody)
        DeleteSupport(state);
}

} // namespace

// The position is used as an index into the parameter names. Positions 0, 6 and 7 have no name,
// and like values outside 1 to 9 they return the default choice.
ReactionGetUpChoice ReactionGetUpChooseChore(RenID owner, int32_t position, const ReactionDefData* definition)
{
    static const char* const kParams[10] = {nullptr, "Front", "Back", "Left", "Right", "Upright",
                                            nullptr, nullptr, "AirborneUpright", "AirborneUpsideDown"};
    ReactionGetUpChoice choice;
    if (position < 1 || position > 9 || !kParams[position])
        return choice;
    ReactionParamGetAnimChore(owner, NameCrc(kParams[position]), GetUpEntry().mParamDescs, definition, choice.chore);
    if (position != Getup::kGetupUpright) {
        choice.chooseRandom = true;
        return choice;
    }
    const AnimationComp* anim = GetUpAnim(owner);
    const Animation::Chore* chore = anim && anim->choreManager ? anim->choreManager->FindChore(choice.chore) : nullptr;
    if (!chore) {
        // GetUpEnter takes a zero chore as nothing to play, so an upright get-up whose chore
        // cannot be found starts none.
        choice.chore = 0;
        return choice;
    }
    // With two or more blocks the upright get-up takes the second, with one block that one, and
    // with none the choice keeps its default block.
    const int count = chore->GetBlockCount();
    if (const Animation::Block* block = count >= 2 ? chore->GetBlock(1) : count == 1 ? chore->GetBlock(0) : nullptr)
        choice.block = static_cast<uint32_t>(block->Def()->mNameCrc);
    return choice;
}

bool ReactionGetUp(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                   const ReactionDefData* definition)
{
    // What the get-up made goes at its exit whatever became of the owner's
    // animation or body meanwhile.
    if (phase == ReactionExecutionState::Exit && state)
        GetUpExit(owner, *state);
    AnimationComp* anim = GetUpAnim(owner);
    if (!anim || !anim->HasPhysicalCharacter() || !state)
        return false;
    // The early return depends on the event component. An owner without one goes on to the phase
    // below even though its body is not available.
    if (!anim->IsBehaviorBodyAvailable()) {
        if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr) {
            events->SetEvent(kIn_NoAgentsLeft, true, EventComp::kHeld);
            return false;
        }
    }
    switch (phase) {
    case ReactionExecutionState::Enter:
        // The type's own signals are applied first, because GetUpEnter may raise the failed signal
        // and a later application could overwrite it.
        ApplyReactionOutSignals(GetUpEntry().mOutSignals, ReactionOwnerMoveSet(owner));
        GetUpEnter(owner, *anim, *state, definition);
        return true;
    case ReactionExecutionState::Update:
        return GetUpUpdate(owner, *anim, *state);
    case ReactionExecutionState::Exit:
        return false;
    }
    return false;
}

} // namespace Morvek
