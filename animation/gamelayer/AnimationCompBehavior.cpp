// The animation component's side of physical behaviours: the behaviour
// character, starting and stopping behaviours, the kit's events, the
// stationary test, blending back to animation, and the get-up positions.
#include "animation/gamelayer/AnimationComp.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/AnimPhysicsQueries.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/RenBehaviorScriptListener.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Morvek {

using namespace Animation::VecOps;
using VintraMath::Mat44;
using Params = BehaviorParams;

namespace {

// The data-defined attributes are ours to name (the names are the game's schema's).
uint32_t const kBodyNameAttribute = NameCrc("behavior_bodyName");
uint32_t const kBodyFlagAttribute = NameCrc("behavior_bodyFlag");
constexpr uint32_t kStartRefusedEvent = 0x31927CBC;
uint32_t const kSkipGroundAttribute = NameCrc("getup_skipGroundCheck");
uint32_t const kLeanCountsUprightAttribute = NameCrc("getup_leanCountsUpright");
// Both feedback receivers share this limit: a contact below it neither raises the voice flag nor
// counts as a hit.
constexpr float kHardHitStrength = 0.25f;

// The names the script listener hears, by event index; null sends nothing.
const char* const kEventNames[BehaviorCharacter::kEventCount] = {
    nullptr, "Behavior:LeftArmReached", "Behavior:RightArmReached", "Behavior:Relaxed", "Behavior:Defend",
    "Behavior:Flail", "Behavior:Balanced_BalancingAct", nullptr, "Behavior:StaggerTrip", "Behavior:StaggerMaxSteps",
    nullptr, nullptr, nullptr, nullptr, nullptr, "Behavior:ConstrainLeftHand", "Behavior:ConstrainRightHand",
    "Behavior:UnConstrainLeftHand", "Behavior:UnConstrainRightHand", "Behavior:HangFall",
    "Behavior:MotionTransferIn", "Behavior:MotionTransferOut", "Behavior:BlendFrameDone"};

AnimationCompServices const& BehaviorServices() { return GetAnimationCompServices(); }

// An empty block of the glue's kind; null while the glue is not bound.
std::unique_ptr<Params> NewParams()
{
    auto const make = BehaviorServices().newBehaviorParams;
    return std::unique_ptr<Params>(make ? make() : nullptr);
}

Vec4 UnitOrZero(Vec4 v)
{
    // A zero vector comes back unchanged, which avoids a division by zero. Callers that drop the y
    // part of a vertical direction end up here.
    float const l = Length(v);
    return l > 0.0f ? Scale(v, 1.0f / l) : v;
}

} // namespace

// --- the behaviour character ------------------------------------------------------------------

bool AnimationComp::CreateBehaviorCharacter()
{
    if (!choreManager)
        return false;
    const char* body = RenAttribGetString(owner, kBodyNameAttribute);
    const char* joints = RenAttribGetString(owner, NameCrc("JointExpressions"));
    bool const flag = RenAttribGetBoolean(owner, kBodyFlagAttribute);
    // An existing character also gives false, so a second call changes nothing and the first
    // character stays.
    if (!body || body[0] == '\0' || behaviorCharacter || !BehaviorServices().createBehaviorCharacter)
        return false;
    behaviorCharacter = BehaviorServices().createBehaviorCharacter();
    if (!behaviorCharacter)
        return false;
    // Both receivers are members of this component and point back to it, so the character must not
    // report to them after the component is gone.
    behaviorCharacter->AddFeedback(&animFeedback);
    behaviorCharacter->AddFeedback(&collisionFeedback);
    Ren* ren = RenGetRecord(owner);
    // From here on a false return leaves behaviorCharacter set. HasPhysicalCharacter then answers
    // true although the character was never prepared for its body type.
    if (!ren || !ren->display || !ren->display->modelAsset || !BehaviorServices().initBehaviorCharacter)
        return false;
    return BehaviorServices().initBehaviorCharacter(*behaviorCharacter, NameCrc(body), joints,
                                                    &choreManager->GetController(), ren->display->modelAsset, flag);
}

bool AnimationComp::IsBehaviorBodyAvailable() const
{
    return behaviorCharacter && BehaviorServices().canActivateBehavior &&
           BehaviorServices().canActivateBehavior(*behaviorCharacter);
}

bool AnimationComp::BehaviorsDrivePosition() const { return behaviorCharacter && behaviorCharacter->IsDrivingPosition(); }

bool AnimationComp::BehaviorsDriveRotation() const { return behaviorCharacter && behaviorCharacter->IsDrivingRotation(); }

namespace {

bool StartGlueBehavior(BehaviorCharacter& character, uint32_t nameCrc, ChoreManager* chores, Params const* params,
                       uint32_t userValue, uint32_t typeFlags, uint32_t collisionWord)
{
    auto const start = BehaviorServices().startMacroBehavior;
    return start && start(character, nameCrc, chores, params, userValue, typeFlags, collisionWord);
}

} // namespace

// Each event has a flag that stays set until a call with clear takes it, so several events of one
// kind between two calls count as one. Without clear the flag is only looked at.
bool AnimationComp::ConsumeBehaviorEvent(int index, bool clear)
{
    if (!behaviorCharacter || index < 0 || index >= BehaviorCharacter::kEventCount)
        return false;
    bool const was = animFeedback.received[index];
    if (clear)
        animFeedback.received[index] = false;
    return was;
}

int AnimationComp::GetPhysicalPartCount() const { return behaviorCharacter ? behaviorCharacter->GetPartCount() : 0; }
MorvekPhysicsEntity_Base* AnimationComp::GetPhysicalPart(int index) const
{
    return behaviorCharacter ? behaviorCharacter->GetPartEntity(index) : nullptr;
}
MorvekPhysicsEntity_Base* AnimationComp::FindPhysicalPartByBone(uint32_t boneCrc) const
{
    return behaviorCharacter ? behaviorCharacter->GetEntityForPart(boneCrc) : nullptr;
}
uint32_t AnimationComp::GetPhysicalPartForEntity(MorvekPhysicsEntity_Base const* body) const
{
    return behaviorCharacter ? behaviorCharacter->GetBoneCrcForEntity(body) : 0;
}
bool AnimationComp::IsPhysicalPartEnabled(int index) const
{
    return behaviorCharacter && index >= 0 && index < behaviorCharacter->GetPartCount() &&
           behaviorCharacter->IsPartIntact(index);
}
// Sets or clears bit 0x80 on the kit's bodies and leaves the other bits alone. For a dead entity
// 0x813FF becomes 0x8137F; for a living one it stays as it is. Without the isDead service the
// entity counts as alive.
void AnimationComp::UpdatePartDeadCollision()
{
    constexpr uint32_t kLivingCollision = 0x80;
    bool const alive = !(BehaviorServices().isDead && BehaviorServices().isDead(owner));
    for (int i = 0; i < GetPhysicalPartCount(); ++i) {
        // Only the kit's bodies carry collision words.
        auto* part = dynamic_cast<MorvekPhysicsEntity_Havok*>(GetPhysicalPart(i));
        if (!part)
            continue;
        uint32_t const flags = part->GetCollisionFlags();
        uint32_t const wanted = alive ? flags | kLivingCollision : flags & ~kLivingCollision;
        // Bodies that already have the wanted word are not written again, so calling this
        // repeatedly costs only the reads.
        if (wanted != flags)
            part->SetCollisionFlags(wanted, alive);
    }
}

void AnimationComp::AddBehaviorFeedback(BehaviorFeedback* receiver)
{
    if (behaviorCharacter)
        behaviorCharacter->AddFeedback(receiver);
}
void AnimationComp::RemoveBehaviorFeedback(BehaviorFeedback* receiver)
{
    if (behaviorCharacter)
        behaviorCharacter->RemoveFeedback(receiver);
}

void AnimationComp::SetScriptListener(RenBehaviorScriptListener* listener)
{
    // The old listener is unlinked before the new one is linked. In this order, setting the same
    // listener again still leaves it linked, and null just detaches the current one.
    if (scriptListener)
        scriptListener->comp = nullptr;
    scriptListener = listener;
    if (listener)
        listener->comp = this;
}

// --- starting and stopping ------------------------------------------------------------------

bool AnimationComp::StartBehavior(uint32_t nameCrc, Params const* params, bool driving, bool exclusiveCollision)
{
    Ren* ren = RenGetRecord(owner);
    if (!ren || !(ren->flags & kRenFlagInWorld))
        return false;
    return StartBehaviorWith(nameCrc, nullptr, params, driving, exclusiveCollision);
}

bool AnimationComp::StartTestBehavior(BehaviorMacroRecord const& record, Params const* params, bool driving,
                                      bool exclusiveCollision)
{
    return StartBehaviorWith(0, &record, params, driving, exclusiveCollision);
}

// Runs in a fixed order: end a blend back to animation, note the old state, change collisions on a
// first start, then call the glue. The chore manager is switched to behaviour control only after
// the glue has accepted, and a refusal puts the collision flags back.
bool AnimationComp::StartBehaviorWith(uint32_t nameCrc, BehaviorMacroRecord const* record,
                                      Params const* params, bool driving, bool exclusiveCollision)
{
    Ren* ren = RenGetRecord(owner);
    if (!ren || !behaviorCharacter)
        return false;
    CancelBlendToAnimation();
    // Read before behaviorDriving is overwritten on the next line; the choice of collision words
    // and the pushed speed below depend on the old state.
    bool const wasDriving = behaviorDriving && choreManager && choreManager->IsBehaviorDriving();
    behaviorDriving = driving;
    PhysicsComp* physics = ren->physics;
    // Taken before bit 0x8 comes into play, since both the saved flags and the restore after a
    // refusal need the unaltered value.
    uint32_t const flags = physics ? physics->GetCombinedCollisionFlags() : 0;
    // Skipped while the chore manager is already under behaviour control. The flags saved by the
    // first start then survive a second one, and StopPhysicalCharacter can still restore them.
    if (!choreManager || !choreManager->IsBehaviorDriving()) {
        if (!IsBehaviorBodyAvailable())
            return false;
        savedCollisionFlags = flags;
        RemoveKeyframedBodies();
        if (physics) {
            if (exclusiveCollision)
                physics->SetAllCollisionFlags(0x8);
            else
                physics->ModifyCollisionFlags(true, 0x8);
        }
    }
    // These values stand when behaviours were already driving; only a fresh start looks at whether
    // the entity is a player or dead.
    uint32_t group = 0x10010, filter = 0x813FF;
    if (!wasDriving) {
        bool const player = GetGameAnimServices().isPlayer && GetGameAnimServices().isPlayer(owner);
        bool const dead = BehaviorServices().isDead && BehaviorServices().isDead(owner);
        group = player ? 0x10020 : 0x10010;
        // A dead entity loses bit 0x80, the same bit UpdatePartDeadCollision handles: a dead
        // player gets 0xC137F instead of 0xC13FF.
        filter = player ? 0xC13FF : 0x813FF;
        if (dead)
            filter &= ~0x80u;
    }
    auto const startRecord = BehaviorServices().startMacroBehaviorRecord;
    // A given record wins and the name is ignored; StartTestBehavior passes 0 for it.
    bool const started =
        record ? startRecord && startRecord(*behaviorCharacter, *record, choreManager, params, owner, group, filter)
               : StartGlueBehavior(*behaviorCharacter, nameCrc, choreManager, params, owner, group, filter);
    if (started) {
        // A behaviour started without driving leaves the chore manager's state alone, so the
        // animation keeps control of the pose.
        if (choreManager && driving)
            choreManager->SetBehaviorDriving(true);
        // StopPhysicalCharacter later sets the speed from the entity's attribute again, if it has
        // one.
        if (!wasDriving && exclusiveCollision && physics)
            physics->SetPushedMaxSpeed(0.0f);
        return true;
    }
    // The glue refused: the flags read at the top are applied again, then the entity's own body
    // collision settings. An entity with an AI component is also told, through the refusal event.
    if (physics) {
        physics->ModifyCollisionFlags(true, flags);
        physics->ApplyBodyCollisionAttributes();
    }
    if (GetGameAnimServices().hasAIComp && GetGameAnimServices().hasAIComp(owner) && GetGameAnimServices().sendAIEvent)
        GetGameAnimServices().sendAIEvent(owner, kStartRefusedEvent, 0);
    return false;
}

bool AnimationComp::StopBehavior(uint32_t nameCrc)
{
    return behaviorCharacter && BehaviorServices().stopMacroBehavior &&
           BehaviorServices().stopMacroBehavior(*behaviorCharacter, nameCrc);
}

bool AnimationComp::StopBehaviorRecord(BehaviorMacroRecord const& record)
{
    return behaviorCharacter && BehaviorServices().stopMacroBehaviorRecord &&
           BehaviorServices().stopMacroBehaviorRecord(*behaviorCharacter, record);
}

void AnimationComp::StopAllBehaviors()
{
    if (behaviorCharacter && BehaviorServices().stopAllBehaviours)
        BehaviorServices().stopAllBehaviours(*behaviorCharacter);
}

// Ends physical control altogether: grabs, the kit's body, the overlay slots and any blend in
// progress. UpdateBlendToAnimation ends here too, so the blend state must be reset even when no
// body was active.
bool AnimationComp::StopPhysicalCharacter(bool restoreCollision, bool freezeAnimation)
{
    if (!choreManager)
        return true;
    // Grab joints hold on to the hand parts of the kit's body, so they have to go before that body
    // is given back below.
    ReleaseAllGrabs();
    bool wasActive = false;
    if (behaviorCharacter) {
        wasActive = BehaviorServices().deactivateBehavior &&
                    BehaviorServices().deactivateBehavior(*behaviorCharacter, choreManager);
        // Cleared only after the deactivation, which receives the chore manager and so still finds
        // it in its old state. The collision restore below relies on it being cleared.
        choreManager->SetBehaviorDriving(false);
        behaviorCharacter->SetDeformationEnabled(true);
        if (wasActive) {
            Ren* ren = RenGetRecord(owner);
            PhysicsComp* physics = ren ? ren->physics : nullptr;
            // Freezing takes precedence: with freezeAnimation set, the saved collision flags are
            // not restored even if restoreCollision asks for it.
            if (freezeAnimation)
                choreManager->SetFreezeAnimation(true);
            else if (restoreCollision && !choreManager->IsBehaviorDriving() && physics)
                physics->ModifyCollisionFlags(true, savedCollisionFlags);
            // The attribute is looked up first so that an entity without it keeps its present
            // speed limit instead of getting a default.
            if (physics && ren && Def::AttribMapFind(ren->attribs, NameCrc("characterNavigation_pushedMaxSpeed")))
                physics->SetPushedMaxSpeed(RenAttribGetFloat(owner, NameCrc("characterNavigation_pushedMaxSpeed")));
        }
    }
    for (int slot = 0; slot < 3; ++slot)
        StopSlotChore(slot);
    blendState = 0;
    blendDuration = 0.0f;
    blendTimer = 0.0f;
    blendParamsGiven = false;
    collisionFeedbackEnabled = true;
    return wasActive;
}

// --- blending back ------------------------------------------------------------------------------

bool AnimationComp::ReturnFromBehaviorControl(Params const* blend, float duration, Params const* behavior,
                                              bool throughBehavior)
{
    // Returns true whether or not a blend begins, so the result does not tell the caller which
    // happened. blendState is 0 for no blend, 1 while waiting for the delay and 2 while the final
    // blend runs; a second request during a blend is ignored.
    if (!choreManager || !behaviorCharacter || !behaviorDriving || !choreManager->IsBehaviorDriving() || blendState != 0)
        return true;
    behaviorCharacter->SetDeformationEnabled(false);
    StopAllBehaviors();
    blendDuration = duration;
    blendThroughBehavior = throughBehavior;
    Ren* ren = RenGetRecord(owner);
    MorvekPhysicsEntity_Base* support = nullptr;
    uint32_t supportRen = 0;
    bool moving = false;
    if (throughBehavior && ren && ren->physics && ren->physics->IsSupported(nullptr, &supportRen, &support, nullptr) &&
        support) {
        Vec4 const v = BodyLinearVelocity(support);
        // Both limits are on squared lengths: 0.001 stands for a linear or angular speed of about
        // 0.032.
        moving = LengthSq(v) > 0.001f || LengthSq(BodyAngularVelocity(support)) > 0.001f;
    }
    // On a moving support the intermediate behaviour and its delay are dropped, so the next update
    // goes straight to the final blend.
    if (moving) {
        blendThroughBehavior = false;
        blendDelay = 0.0f;
    } else {
        // The delay is part of the whole duration and not added to it: for 1.5 seconds the
        // intermediate behaviour gets 0.495, and the final blend has the rest.
        blendDelay = blendThroughBehavior ? 0.33f * duration : 0.0f;
    }
    blendTimer = 0.0f;
    blendState = 1;
    if (blend) {
        if (!blendParams)
            blendParams = NewParams();
        if (blendParams) {
            // The caller's block is copied because it is used only when the delay has passed, and
            // BeginGetup's block is destroyed by then.
            blendParams->CopyFrom(*blend);
            blendParamsGiven = true;
        }
    }
    if (blendThroughBehavior)
        StartGlueBehavior(*behaviorCharacter, NameCrc("SuperBlendToAnimation_Shared"), choreManager, behavior, owner, 0,
                          0);
    // Hard hits raise no voice flag during the blend. CancelBlendToAnimation and
    // StopPhysicalCharacter switch this back on.
    collisionFeedbackEnabled = false;
    return true;
}

// Stops a blend but keeps the body and leaves the chore manager's driving state alone, so a new
// behaviour can take over at once. Without a blend it returns before StopAllBehaviors, so
// behaviours that are running normally go on when another is started.
void AnimationComp::CancelBlendToAnimation()
{
    if (blendState == 0)
        return;
    StopAllBehaviors();
    blendState = 0;
    blendTimer = 0.0f;
    blendDuration = 0.0f;
    blendParamsGiven = false;
    collisionFeedbackEnabled = true;
    if (behaviorCharacter)
        behaviorCharacter->SetDeformationEnabled(true);
}

// Called with each frame's time while a blend runs. It carries the entity along with what it
// stands on, waits out the delay, starts the final blend once, and gives the body back when the
// duration is over.
void AnimationComp::UpdateBlendToAnimation(float dt)
{
    if (blendState == 0)
        return;
    Vec4 velocity;
    Mat44 turn;
    GetSupportMotion(velocity, turn);
    if (Ren* ren = RenGetRecord(owner); ren && ren->location) {
        Mat44 m = ren->location->matrix;
        Mat44 turned;
        VintraMath::Mat44Mul(turned, m, turn);
        // The product's translation is replaced by the old position plus the support's travel,
        // because the velocity already contains the turn's share at the entity. With a velocity of
        // 2 along x and a dt of 0.05, x grows by 0.1.
        turned.m[3][0] = m.m[3][0] + velocity.x * dt;
        turned.m[3][1] = m.m[3][1] + velocity.y * dt;
        turned.m[3][2] = m.m[3][2] + velocity.z * dt;
        RenRecordSetMatrix(ren, turned);
    }
    blendTimer += dt;
    // The timer is not reset between the two states, so blendDuration is measured from the request
    // and includes the delay.
    if (blendState == 2) {
        if (blendTimer >= blendDuration)
            StopPhysicalCharacter(true, false);
        return;
    }
    if (blendTimer < blendDelay)
        return;
    // The intermediate behaviour must end before the final one starts.
    StopAllBehaviors();
    if (!blendParams)
        blendParams = NewParams();
    if (blendParams && !blendParamsGiven) {
        blendParams->Clear();
        // Without the caller's values, the counts follow from the duration and are cut to whole
        // numbers. One second gives s = 0.5 and 15, 10, 15, 5; through the intermediate behaviour
        // s = 0.33 and the counts are 9, 6, 9, 3.
        float const s = blendThroughBehavior ? 0.66f * blendDuration * 0.5f : 0.5f * blendDuration;
        blendParams->SetParamC(0, int32_t(s * 30.0f));
        blendParams->SetParamC(1, int32_t(s * 20.0f));
        blendParams->SetParamC(2, int32_t(s * 30.0f));
        blendParams->SetParamC(3, int32_t(s * 10.0f));
        blendParams->SetName(0, "all");
    }
    // The support's travel over this frame is filled in for the caller's block too, since it is
    // known only now.
    if (blendParams)
        blendParams->SetVector(0, velocity.x * dt, velocity.y * dt, velocity.z * dt);
    if (behaviorCharacter)
        StartGlueBehavior(*behaviorCharacter, NameCrc("BlendToAnimation_Shared"), choreManager, blendParams.get(),
                          owner, 0, 0);
    blendState = 2;
}

// --- the stationary test --------------------------------------------------------------------

void AnimationComp::SetStationaryTimers(float time, float minSpeed, float delay, bool onlyIfDisabled)
{
    // A negative value means the test is disabled. With onlyIfDisabled just the negative ones are
    // replaced, so a stationaryTime of 1.0 stays; the delay is replaced in either case.
    if (!onlyIfDisabled || stationaryTime < 0.0f)
        stationaryTime = time;
    if (!onlyIfDisabled || minAverageSpeed < 0.0f)
        minAverageSpeed = minSpeed;
    checkDelay = delay;
}

// Adds the elapsed time on each call until the delay is exceeded, so it should be called once per
// frame. Reaching the delay is not enough: with a delay of 1.0 and steps of 0.5, the first two
// calls give false and the third true.
bool AnimationComp::StationaryTimersExpired(float elapsed)
{
    if (checkDelay <= 0.0f || checkDelayTimer > checkDelay)
        return true;
    checkDelayTimer += elapsed;
    return checkDelayTimer > checkDelay;
}

void AnimationComp::ResetStationaryTimers()
{
    stationaryTimer = 0.0f;
    checkDelayTimer = 0.0f;
}

// Averages the velocities of up to three parts, relative to the support, so a body lying still on
// a moving platform counts as stationary. Each call adds the frame time to the timer, so two calls
// in a frame make it run twice as fast.
bool AnimationComp::IsBodyStationary()
{
    Vec4 sum;
    int count = 0;
    for (const char* name : {"Spine[0]", "rHand[0]", "lFoot[0]"})
        if (MorvekPhysicsEntity_Base* part = FindPhysicalPartByBone(NameCrc(name))) {
            sum = Add(sum, BodyLinearVelocity(part));
            ++count;
        }
    // With none of the parts there is nothing to measure, and the answer is false whatever the
    // timer says.
    if (count == 0)
        return false;
    Vec4 support;
    Mat44 turn;
    GetSupportMotion(support, turn);
    float const speed = Length(Sub(Scale(sum, 1.0f / float(count)), support));
    // One frame at or above the limit starts the wait afresh. A negative limit turns the speed
    // test off, and the timer then always runs.
    if (minAverageSpeed >= 0.0f && speed >= minAverageSpeed)
        stationaryTimer = 0.0f;
    else
        stationaryTimer += frameTime;
    // A negative stationaryTime asks for no wait: the body counts as stationary even while it
    // moves.
    return stationaryTime < 0.0f || stationaryTimer >= stationaryTime;
}

void AnimationComp::GetSupportMotion(Vec4& velocity, Mat44& rotation) const
{
    // Both results are set before the early returns, so callers can use them without asking
    // whether there is a support.
    velocity = Vec4();
    rotation = Mat44();
    Ren* ren = RenGetRecord(owner);
    MorvekPhysicsEntity_Base* support = nullptr;
    uint32_t supportRen = 0;
    if (!ren || !ren->physics || !ren->physics->IsSupported(nullptr, &supportRen, &support, nullptr) || !support)
        return;
    velocity = BodyLinearVelocity(support);
    Vec4 const w = BodyAngularVelocity(support);
    float const spin = Length(w);
    // Without spin the linear velocity is the whole answer; without a frame time the division
    // further down would fail.
    if (spin == 0.0f || frameTime <= 0.0f)
        return;
    Vec4 reference = ren->location ? Vec4(ren->location->Position().x, ren->location->Position().y,
                                          ren->location->Position().z)
                                   : Vec4();
    // While behaviours drive, the hips part is the reference point; the entity's own position
    // serves otherwise or when that part is missing.
    if (behaviorDriving)
        if (MorvekPhysicsEntity_Base* hips = FindPhysicalPartByBone(NameCrc("Hips[0]")))
            reference = BodyPosition(hips);
    // The turn is taken about the centre of mass where the kit's body can give it, else about the
    // body's position.
    auto const* kit = dynamic_cast<MorvekPhysicsEntity_Havok const*>(support);
    Vec4 const centre = kit ? kit->GetCenterOfMassWorld() : BodyPosition(support);
    Vec4 const r = Sub(reference, Vec4(centre.x, centre.y, centre.z));
    Vec4 const turned = Rotate(AxisAngle(Scale(w, 1.0f / spin), -spin * frameTime), r);
    // The turn's share is the point's displacement over the frame divided by the frame time: a
    // shift of 0.1 in 0.05 seconds adds a speed of 2.
    velocity = Add(velocity, Scale(Sub(turned, r), 1.0f / frameTime));
    Vec4 const a = UnitOrZero(Vec4(turned.x, 0.0f, turned.z)), b = UnitOrZero(Vec4(r.x, 0.0f, r.z));
    // Half pi minus the arc sine is the arc cosine. The clamp keeps a dot product rounded to just
    // over 1 from giving NaN. The angle has no sign, so the next line takes it from the y part of
    // the cross product.
    float const theta = 1.5707964f - std::asin(std::fmax(-1.0f, std::fmin(1.0f, Dot(a, b))));
    float const angle = Cross(a, b).y >= 0.0f ? theta : -theta;
    Quat const yaw = AxisAngle(Vec4(0, 1, 0), angle);
    VintraMath::QuatToMat44(rotation, yaw);
}

// --- the kit's events -----------------------------------------------------------------------

void AnimationComp::ForwardBehaviorEventToScript(int index, Params const& params)
{
    RenBehaviorScriptListener const* listener = scriptListener;
    if (!listener || !BehaviorServices().sendNamedEvent || index < 0 || index >= BehaviorCharacter::kEventCount)
        return;
    char text[256];
    if (index == kEventUnknown) {
        const char* name = nullptr;
        float value = 0.0f;
        params.GetName(0, name);
        params.GetParamA(0, value);
        std::snprintf(text, sizeof text, "Behavior:Unknown, '%s', %f", name ? name : "(null)", double(value));
    } else if (index == kEventCollision) {
        float strength = 0.0f;
        params.GetParamA(0, strength);
        // A negative threshold silences collisions. Otherwise the strength must reach it: with
        // 0.3, a contact of 0.25 sends nothing and one of exactly 0.3 is sent.
        if (listener->collisionThreshold < 0.0f || listener->collisionThreshold > strength)
            return;
        float v[3] = {0.0f, 0.0f, 0.0f};
        uint32_t bone = 0;
        params.GetVector(0, v);
        params.GetParamB(0, bone);
        // The bone's CRC is printed as a signed number, so scripts see values above 0x7FFFFFFF as
        // negative.
        std::snprintf(text, sizeof text, "Behavior:Collision, %f, %i, (%f,%f,%f)", double(strength),
                      int(bone), double(v[0]), double(v[1]), double(v[2]));
    } else if (kEventNames[index]) {
        std::snprintf(text, sizeof text, "%s", kEventNames[index]);
    } else {
        // Events without a name in the table are not sent to the script, though
        // AnimBehaviorFeedback has already recorded them for ConsumeBehaviorEvent.
        return;
    }
    BehaviorServices().sendNamedEvent(text, listener->listener, "Behavior event");
}

namespace {

// The entity a contact's body belongs to, when it is another than the owner.
RenID OtherEntity(BehaviorContact const* contact, RenID owner)
{
    if (!contact || !contact->entity)
        return 0;
    // A body without an owner gives 0, just like a missing contact, so callers treat hits on it as
    // no hit by another entity.
    RenID const other = contact->entity->owner;
    return other != owner ? other : 0;
}

} // namespace

void AnimationComp::AnimBehaviorFeedback::OnBehaviorEvent(int index, Params const& params, BehaviorContact const* contact)
{
    if (index >= 0 && index < BehaviorCharacter::kEventCount)
        received[index] = true;
    mComp->ForwardBehaviorEventToScript(index, params);
    // Contacts during the component's first collisionGraceTime seconds are ignored. OtherEntity
    // must be tested before the strength is read, because it is what rules out a null contact.
    if (index == kEventCollision && mComp->collisionFeedbackEnabled && mComp->componentAge >= mComp->collisionGraceTime &&
        OtherEntity(contact, mComp->owner) && contact->strength >= kHardHitStrength)
        mComp->hardHitVoicePending = true;
}

void AnimationComp::CollisionBehaviorFeedback::OnBehaviorEvent(int index, Params const&, BehaviorContact const* contact)
{
    if (index != kEventCollision || contact == nullptr)
        return;
    RenID const other = OtherEntity(contact, mComp->owner);
    AnimationCompServices const& s = BehaviorServices();
    if (!other || contact->strength < kHardHitStrength || !s.eventBit || !s.setEventBit)
        return;
    // Contacts with the character this entity is linked to do not count as hits.
    if (s.linkedCharacter && s.linkedCharacter(mComp->owner) == other)
        return;
    bool value = false;
    // The call serves only to find out whether there is an event component; the bit's old value is
    // not used. A further hit therefore overwrites the position and impulse of the one before.
    if (!s.eventBit(mComp->owner, 296, value))
        return;  // no event component
    s.setEventBit(mComp->owner, 296);
    mComp->lastHitPosition = Vec4(contact->position[0], contact->position[1], contact->position[2]);
    mComp->lastHitImpulse = contact->value * contact->strength;
    bool b796 = false, b297 = false, b359 = false, b287 = false, b280 = false;
    s.eventBit(mComp->owner, 796, b796);
    s.eventBit(mComp->owner, 297, b297);
    s.eventBit(mComp->owner, 359, b359);
    s.eventBit(mComp->owner, 287, b287);
    s.eventBit(mComp->owner, 280, b280);
    if (!b796 && b297 && !b359 && (b287 || b280))
        s.setEventBit(mComp->owner, 359);
}

// --- get-ups ----------------------------------------------------------------------------------

int32_t AnimationComp::DetermineGetupPosition()
{
    // Limits for the y part of a unit axis, computed once: about 0.707, -0.574, 0 and 0.574.
    static float const cos45 = std::cos(0.7853982f), cos125 = std::cos(2.1816616f), cos90 = std::cos(1.5707964f),
                       cos55 = std::cos(0.9599311f);
    static uint32_t const kSpine = NameCrc("Spine[0]"), kNeck = NameCrc("Neck[2]");
    static uint32_t const kFeet[2] = {NameCrc("rFoot[0]"), NameCrc("lFoot[0]")};
    MorvekPhysicsEntity_Base* spine = FindPhysicalPartByBone(kSpine);
    if (!behaviorCharacter || !spine)
        return kGetupNone;
    bool const skipGround = RenAttribGetBoolean(owner, kSkipGroundAttribute);
    bool const leanCountsUpright = RenAttribGetBoolean(owner, kLeanCountsUprightAttribute);
    TQPair const m = BodyTransform(spine);
    Vec4 const p = m.t;
    Vec4 const up = Rotate(m.q, Vec4(0, 1, 0)), fwd = Rotate(m.q, Vec4(0, 0, 1));
    bool const player = GetGameAnimServices().isPlayer && GetGameAnimServices().isPlayer(owner);
    uint32_t const word = player ? 0x1C0005 : 0x180005;
    Ren* ren = RenGetRecord(owner);
    PhysicsComp* physics = ren ? ren->physics : nullptr;
    auto castDown = [&](float depth) {
        AnimRayHit hit;
        return AnimRayCast(p, Vec4(p.x, p.y - depth, p.z), 0x11BF, word, nullptr, owner, "DetermineGetupPosition", hit);
    };
    // The spine's y axis is within 45 degrees of vertical, so the body is judged as sitting or
    // standing rather than lying.
    if (up.y >= cos45) {
        if (skipGround)
            return kGetupUpright;
        float const spineHeight = physics ? physics->spineHeight : -1.0f;
        if (!castDown(spineHeight))
            return kGetupNone;
        // Each foot that has a part must be at least 0.5 below the spine. With the spine at 1.0
        // and a foot at 0.6, the body is too low to count as upright.
        for (uint32_t const foot : kFeet)
            if (MorvekPhysicsEntity_Base* part = FindPhysicalPartByBone(foot); part && p.y - BodyPosition(part).y < 0.5f)
                return kGetupNone;
        MorvekPhysicsEntity_Base* neck = FindPhysicalPartByBone(kNeck);
        Vec4 const n = neck ? BodyPosition(neck) : p;
        float const lengthSq = LengthSq(Sub(n, p));
        Vec4 const d(n.x - p.x, 0.0f, n.z - p.z);
        Vec4 const fwdLevel = UnitOrZero(Vec4(fwd.x, 0.0f, fwd.z));
        // Compares the squared level offset of the neck with a share of its squared distance,
        // which limits the lean without a square root. Leaning forward may reach about 42 degrees,
        // any other way about 25. With the neck 0.5 away, that is a level offset of about 0.33 or
        // 0.21. Without a neck part both sides are 0 and the body passes.
        float const threshold = Dot(UnitOrZero(d), fwdLevel) > cos45 ? lengthSq * 0.445f : lengthSq * 0.174f;
        if (LengthSq(d) <= threshold)
            return kGetupUpright;
        // A leaning spine counts as upright for such entities when the body is straight.
        return leanCountsUpright && IsBodyStraight() ? kGetupUpright : kGetupNone;
    }
    if (!skipGround) {
        float depth = 0.5f;
        // The AI component may set its own depth; 0.5 holds for entities without one.
        if (BehaviorServices().groundCheckDepth && !BehaviorServices().groundCheckDepth(owner, depth))
            depth = 0.5f;
        if (!castDown(depth))
            return kGetupNone;
    }
    float const f = fwd.y;
    // The y part of the spine's z axis tells which side is down: -0.8 is the front, 0.7 the back,
    // and values in between mean lying on a side.
    if (f <= cos125)
        return kGetupFront;
    if (f > cos55)
        return kGetupBack;
    // The cross product of the y and z axes is the spine's x axis; if it points downwards, the
    // result is left.
    return Cross(up, fwd).y < cos90 ? kGetupLeft : kGetupRight;
}

int32_t AnimationComp::DetermineAirbornePosition() const
{
    MorvekPhysicsEntity_Base* spine = FindPhysicalPartByBone(NameCrc("Spine[0]"));
    if (!behaviorCharacter || !spine)
        return kGetupNone;
    // A spine exactly level counts as upright.
    return Rotate(BodyTransform(spine).q, Vec4(0, 1, 0)).y >= 0.0f ? kGetupAirborneUpright : kGetupAirborneUpsideDown;
}

bool AnimationComp::IsLyingDown() const
{
    bool lying = false;
    // The bit can only rule lying out: when it reads false the answer is no. When it is set, or
    // there is no event component, the heights of neck and hips decide.
    if (BehaviorServices().eventBit && BehaviorServices().eventBit(owner, 169, lying) && !lying)
        return false;
    MorvekPhysicsEntity_Base* neck = FindPhysicalPartByBone(NameCrc("Neck[0]"));
    MorvekPhysicsEntity_Base* hips = FindPhysicalPartByBone(NameCrc("Hips[0]"));
    if (!neck || !hips)
        return false;
    return std::fabs(BodyPosition(neck).y - BodyPosition(hips).y) < 0.2f;
}

bool AnimationComp::IsBodyStraight() const
{
    MorvekPhysicsEntity_Base* s3 = FindPhysicalPartByBone(NameCrc("spine[3]"));
    MorvekPhysicsEntity_Base* s0 = FindPhysicalPartByBone(NameCrc("spine[0]"));
    MorvekPhysicsEntity_Base* leg = FindPhysicalPartByBone(NameCrc("rUpperLeg[0]"));
    MorvekPhysicsEntity_Base* hips = FindPhysicalPartByBone(NameCrc("Hips[0]"));
    if (!s3 || !s0 || !leg || !hips)
        return false;
    Vec4 const a = UnitOrZero(Sub(BodyPosition(s0), BodyPosition(s3)));
    Vec4 const b = UnitOrZero(Sub(BodyPosition(hips), BodyPosition(leg)));
    // A dot product over 0.8 means the two directions differ by less than about 37 degrees.
    return Dot(a, b) > 0.8f;
}

// Turns the entity to match the body, starts the get-up chore, and then blends from the body's
// pose into it. The grabs go first, and the chore must be playing before the blend because its
// length sets the blend's duration.
Animation::PlaybackHandle AnimationComp::BeginGetup(int32_t position, uint32_t chore, bool chooseRandom, uint32_t block,
                                                    float blendFraction)
{
    ReleaseAllGrabs();
    if (MorvekPhysicsEntity_Base* spine = FindPhysicalPartByBone(NameCrc("Spine[0]"))) {
        TQPair const m = BodyTransform(spine);
        // An upright body faces along the spine's z axis. A lying one uses the y axis, which runs
        // along the spine, and the direction is reversed for a body on its back.
        Vec4 dir = Rotate(m.q, position == kGetupUpright ? Vec4(0, 0, 1) : Vec4(0, 1, 0));
        dir = UnitOrZero(Vec4(dir.x, 0.0f, dir.z));
        if (position == kGetupBack || position == kGetupSlidingBack)
            dir = Scale(dir, -1.0f);
        // The arc cosine of z gives an angle without a sign, and x supplies it: for (-1, 0, 0) the
        // yaw is 1.571, then -1.571.
        float yaw = 1.5707964f - std::asin(std::fmax(-1.0f, std::fmin(1.0f, dir.z)));
        if (dir.x < 0.0f)
            yaw = -yaw;
        if (Ren* ren = RenGetRecord(owner); ren && ren->location) {
            Quat const turned = AxisAngle(Vec4(0, 1, 0), yaw);
            Mat44 m44;
            VintraMath::QuatToMat44(m44, turned);
            Vec4 const& at = ren->location->Position();
            m44.m[3][0] = at.x, m44.m[3][1] = at.y, m44.m[3][2] = at.z;
            // The new matrix holds just the yaw and the old position, so any tilt of the entity is
            // dropped.
            RenRecordSetMatrix(ren, m44);
        }
    }
    if (!choreManager)
        return {};
    choreManager->ClearNodes(false);
    Animation::PlaybackHandle const handle =
        chooseRandom ? PlayChoreRandomBlock(chore, true) : PlayChoreBlock(chore, block, true);
    if (BehaviorServices().requestStop)
        BehaviorServices().requestStop(owner);
    Animation::Block const* played = choreManager->GetNodeBlock(handle.mSerial);
    // An unknown chore or block has no length, which makes the blend time 0.
    float const t = (played ? played->GetAnimLength(0) : 0.0f) * blendFraction;
    float const s = t * 0.66f * 0.5f;
    std::unique_ptr<Params> const blend = NewParams();
    // An animation of 2 seconds with a fraction of 0.5 gives t = 1 and s = 0.33, so the counts are
    // 3, 6, 9, 3. On the back they become 9, 6, 9, 3 and on a side 9, 9, 9, 3.
    int32_t values[4] = {int32_t(s * 10.0f), int32_t(s * 20.0f), int32_t(s * 30.0f), int32_t(s * 10.0f)};
    bool allParts = false;
    if (position == kGetupBack) {
        values[0] = int32_t(s * 30.0f), values[1] = int32_t(s * 20.0f), values[2] = int32_t(s * 30.0f);
        allParts = true;
    } else if (position == kGetupLeft || position == kGetupRight) {
        values[0] = int32_t(s * 30.0f), values[1] = int32_t(s * 30.0f), values[2] = int32_t(s * 30.0f);
        allParts = true;
    }
    std::unique_ptr<Params> upright;
    bool const isUpright = position == kGetupUpright;
    if (isUpright) {
        // Upright counts are fixed and do not depend on the animation's length.
        values[0] = 10, values[1] = 0, values[2] = 0, values[3] = 10;
        upright = NewParams();
        if (upright) {
            upright->Clear();
            upright->SetParamA(0, 2.0f);
            upright->SetName(0, "all");
            upright->SetFlagParam(2, true);
        }
    }
    if (blend) {
        blend->Clear();
        if (allParts)
            blend->SetName(0, "all");
        for (int i = 0; i < 4; ++i)
            blend->SetParamC(i, values[i]);
    }
    // If no behaviour is driving, this changes nothing and the get-up simply plays. The upright
    // block goes to the intermediate behaviour and is null for the other positions.
    ReturnFromBehaviorControl(blend.get(), t, upright.get(), true);
    return handle;
}

} // namespace Morvek
