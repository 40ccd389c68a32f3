// The animation component's hands under behaviour control: ball-and-socket
// grabs of ledges, points, bodies and other characters' limbs, the links
// between two characters that hold each other, the strength that runs out,
// and the overlay slots that pose the hands.
#include "animation/gamelayer/AnimationComp.h"

#include "animation/core/Skeleton.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/AnimPhysicsQueries.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Base.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <memory>

namespace Morvek {

using namespace Animation::VecOps;
using VintraMath::Mat44;

namespace {

// Data-defined attributes, named here: the hands may grab (and be grabbed),
// and the entity can be grabbed by others.
uint32_t const kMayGrabLeft = NameCrc("grab_leftHand");
uint32_t const kMayGrabRight = NameCrc("grab_rightHand");
uint32_t const kGrabbable = NameCrc("grab_canBeGrabbed");
// Caps the on-stack list in FindNearestGrabLimb, so nearby characters beyond the tenth returned
// are not considered in that call.
constexpr int kMaxGrabCandidates = 10;

const char* const kHandParts[2] = {"lHand[0]", "rHand[0]"};
const char* const kPointParts[2] = {"lMiddle[0]", "rMiddle[0]"};
const char* const kAttachPoints[2] = {"lHand", "rHand"};
// Indexed by limb number. Hands come first, so a hand index (0 left, 1 right) is also a valid limb
// index, and limbPartners can be read with either.
const char* const kLimbParts[4] = {"lHand[0]", "rHand[0]", "lFoot[0]", "rFoot[0]"};

AnimationCompServices const& GrabServices() { return GetAnimationCompServices(); }
uint32_t HandAttribute(int hand) { return hand == 0 ? kMayGrabLeft : kMayGrabRight; }
// Reads 0 when no clock is set, so times stored by UpdateGrabStrengths mean something only while
// the service supplies one.
float GameNow() { return GrabServices().gameTime ? *GrabServices().gameTime : 0.0f; }

MorvekPhysics::Vec3 Vec3Of(Vec4 const& v) { return {v.x, v.y, v.z}; }

// Accepts id 0 and a missing manager, returning null for both, so callers can pass an empty
// limbPartners entry unchecked.
AnimationComp* CompOf(RenID ren) { return gpAnimationManager && ren ? gpAnimationManager->GetAnimationComp(ren) : nullptr; }
MorvekPhysicsWorld_Base* GrabWorld()
{
    return gpAnimationManager ? static_cast<MorvekPhysicsWorld_Base*>(gpAnimationManager->physicsWorld) : nullptr;
}

// The weapon the entity holds at the hand's attach point, if any.
RenID HeldWeapon(RenID owner, int hand)
{
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    return attachments ? attachments->FindAttachedWeapon(NameCrc(kAttachPoints[hand])) : 0;
}

bool BehaviorDriven(AnimationComp const* comp) { return comp && comp->IsBehaviorActiveAndDriving(); }

} // namespace

// --- overlay slots ----------------------------------------------------------------------------

bool AnimationComp::PlaySlotChore(int slot, uint32_t chore, uint32_t block)
{
    // Slots 0 and 1 are the hands, which is why UpdateHandGrab passes its hand index straight in
    // as the slot.
    if (slot < 0 || slot > kSlotFace || !choreManager)
        return false;
    // Lets callers ask for the same pose repeatedly without restarting it. The test is on the
    // chore, not on this slot, so the slot's stored handle is left as it was.
    if (choreManager->IsChorePlaying(chore))
        return true;
    // The old overlay must be faded before its handle is overwritten, because the handle is the
    // only thing here that can still reach it.
    StopSlotChore(slot);
    overlaySlots[slot] = PlayChoreBlock(chore, block, false);
    return overlaySlots[slot] != Animation::PlaybackHandle();
}

void AnimationComp::StopSlotChore(int slot)
{
    if (slot < 0 || slot > kSlotFace || !overlaySlots[slot].IsValid())
        return;
    if (choreManager)
        choreManager->FadeOutHandle(overlaySlots[slot], false);
    // The handle is cleared even without a chore manager, so a later call treats the slot as
    // empty.
    overlaySlots[slot] = Animation::PlaybackHandle();
}

// --- grabs ------------------------------------------------------------------------------------

bool AnimationComp::ReleaseGrabIfBroken(int hand)
{
    // A broken joint still occupies grabConstraints until it is released here, and
    // MakeGrabConstraint refuses an occupied hand. Code that wants to reuse a hand therefore calls
    // this first.
    if (hand < 0 || hand > 1 || !grabConstraints[hand] || !grabConstraints[hand]->IsBroken())
        return false;
    ReleaseHandGrab(hand);
    return true;
}

// Creates the joint for both kinds of grab. handPivot is in the frame of the hand's part.
// heldPivot is in the frame of held or, when held is null, a point in the world. Partner links are
// left to GrabWithHand.
bool AnimationComp::MakeGrabConstraint(int hand, const char* partName, MorvekPhysicsEntity_Base* held,
                                       Vec4 const& heldPivot, Vec4 const& handPivot, float strength)
{
    if (hand < 0 || hand > 1)
        return false;
    ReleaseGrabIfBroken(hand);
    // A hand that still has an unbroken joint is refused rather than moved to the new target. The
    // caller has to release it first.
    if (grabConstraints[hand] || !RenAttribGetBoolean(owner, HandAttribute(hand)))
        return false;
    MorvekPhysicsEntity_Base* part = FindPhysicalPartByBone(NameCrc(partName));
    MorvekPhysicsWorld_Base* world = GrabWorld();
    if (!part || !world)
        return false;
    MorvekPhysics::BallAndSocketConstraintInfo info;
    info.entityA = part;
    info.entityB = held;
    info.pivotA = Vec3Of(handPivot);
    info.pivotB = Vec3Of(heldPivot);
    info.breakThreshold = strength;  // −1: the joint never breaks
    info.strength = 1.0f;
    // The component owns this joint from here on. ReleaseHandGrab deletes it and empties the
    // entry.
    grabConstraints[hand] = world->CreateBallAndSocketConstraint(info);
    // Failing before the weapon is touched keeps it in the world when no joint was made.
    if (!grabConstraints[hand])
        return false;
    // The hand lets go of its weapon while it holds on.
    if (RenID const weapon = HeldWeapon(owner, hand))
        RenRemoveFromWorld(RenGetRecord(weapon));
    return true;
}

// Joins the hand to a body, then records the link on both sides. If hand 0 takes a partner's right
// hand, partnerLimb[0] is 1, the partner's limbPartners[1] is this owner and its partnerLimb[1] is
// 0. ReleaseHandGrab undoes the joint and the limbPartners entries.
bool AnimationComp::GrabWithHand(int hand, MorvekPhysicsEntity_Base* held, Vec4 const& heldPivot, Vec4 const& handPivot,
                                 float strength)
{
    // The part name is looked up before MakeGrabConstraint can reject a bad hand, so the index
    // falls back to 0 to stay inside the array.
    if (!MakeGrabConstraint(hand, kHandParts[hand < 0 || hand > 1 ? 0 : hand], held, heldPivot, handPivot, strength))
        return false;
    if (!held)
        return true;
    RenID const other = held->owner;
    // Set for any held body, even when its owner is no character, because GetHandHeldEntity starts
    // from this id.
    limbPartners[hand] = other;
    AnimationComp* partner = CompOf(other);
    // Limbs are matched by comparing body pointers with the partner's physical parts. Without a
    // match the joint still stands, but the partner gets no back link.
    if (BehaviorDriven(partner))
        for (int limb = 0; limb < 4; ++limb)
            if (partner->FindPhysicalPartByBone(NameCrc(kLimbParts[limb])) == held) {
                partnerLimb[hand] = limb;
                partner->limbPartners[limb] = owner;
                // A held foot gets no partnerLimb entry, since only hands have one.
                if (limb <= kRightHand)
                    partner->partnerLimb[limb] = hand;
                break;
            }
    // The last argument is true for a grab. ReleaseHandGrab sends the same notice with false.
    if (GrabServices().sendOnGrab && other)
        GrabServices().sendOnGrab(other, owner, hand == 0, true);
    return true;
}

bool AnimationComp::GrabPointWithHand(int hand, Vec4 const& point, Vec4 const& handPivot, float strength)
{
    // A null body makes heldPivot a world point. No partner is recorded, so GetHandHeldEntity
    // returns null for such a grab.
    return MakeGrabConstraint(hand, kPointParts[hand < 0 || hand > 1 ? 0 : hand], nullptr, point, handPivot, strength);
}

// Handles two situations: this hand owns a joint, which is taken down along with its links, or
// another character's hand owns the joint on this hand and is asked to release it. With neither,
// nothing happens.
void AnimationComp::ReleaseHandGrab(int hand)
{
    if (hand < 0 || hand > 1)
        return;
    RenID const partnerId = limbPartners[hand];
    if (grabConstraints[hand]) {
        // Reverses what MakeGrabConstraint did: the weapon taken out of the world returns at its
        // current position.
        if (RenID const weapon = HeldWeapon(owner, hand)) {
            Ren* record = RenGetRecord(weapon);
            if (record && record->location)
                RenAddToWorld(record, record->location->Position());
        }
        if (partnerId && GrabServices().sendOnGrab)
            GrabServices().sendOnGrab(partnerId, owner, false, false);
        int const limb = partnerLimb[hand];
        // The partner has one entry per limb, shared by both of our hands. With both hands on its
        // left foot (limb 2), releasing the first keeps the partner's limbPartners[2], and
        // releasing the second clears it.
        bool const bothHandsOnIt = limbPartners[1 - hand] == partnerId && partnerLimb[1 - hand] == limb &&
                                   grabConstraints[1 - hand] != nullptr;
        if (AnimationComp* partner = CompOf(partnerId); partner && !bothHandsOnIt && limb >= 0 && limb < 4)
            partner->limbPartners[limb] = 0;
        limbPartners[hand] = 0;
        delete grabConstraints[hand];
        grabConstraints[hand] = nullptr;
        partnerLimb[hand] = kNoLimb;
        return;
    }
    if (partnerId) {
        // The other character holds this hand: it lets go.
        limbPartners[hand] = 0;
        // Our own entry is already zero at this point. If the partner's release leads back to this
        // hand, it finds neither joint nor partner and the recursion stops.
        if (AnimationComp* partner = CompOf(partnerId)) {
            if (partnerLimb[hand] == kLeftHand)
                partner->ReleaseHandGrab(kLeftHand);
            else if (partnerLimb[hand] == kRightHand)
                partner->ReleaseHandGrab(kRightHand);
        }
    }
}

void AnimationComp::ReleaseAllGrabs()
{
    // Partners go first, because a foot held by someone can only be freed from the holder's side.
    // Each partner opens both hands, including one that holds something else.
    for (RenID const partnerId : limbPartners)
        if (AnimationComp* partner = CompOf(partnerId)) {
            partner->ReleaseHandGrab(kLeftHand);
            partner->ReleaseHandGrab(kRightHand);
        }
    ReleaseHandGrab(kLeftHand);
    ReleaseHandGrab(kRightHand);
}

// The conditional form of ReleaseHandGrab: keepHold can veto it, and a hand that is merely held by
// someone else does not count as holding.
bool AnimationComp::ReleaseHandIfHolding(int hand)
{
    // A world point or a ledge is no object the hand could drop.
    if (hand < 0 || hand > 1 || !grabConstraints[hand] || keepHold[hand] || !grabConstraints[hand]->GetEntityB())
        return false;
    ReleaseHandGrab(hand);
    return true;
}

// Returns what is at the other end of the hand's link, whichever side owns the joint. A broken
// joint is released first, so it is never reported as held.
MorvekPhysicsEntity_Base* AnimationComp::GetHandHeldEntity(int hand)
{
    if (hand < 0 || hand > 1)
        return nullptr;
    ReleaseGrabIfBroken(hand);
    RenID const partnerId = limbPartners[hand];
    Ren* partner = partnerId ? RenGetRecord(partnerId) : nullptr;
    if (!partner || !partner->physics)
        return nullptr;
    // An object without a character is represented by its first body, even if the joint sits on
    // another one.
    if (!partner->physics->HasCharacter())
        return partner->physics->FirstBody();
    if (MorvekPhysicsConstraint_Base* constraint = grabConstraints[hand]) {
        MorvekPhysicsEntity_Base* own = FindPhysicalPartByBone(NameCrc(kHandParts[hand]));
        // MakeGrabConstraint puts the own hand in as entity A, so the answer is normally B.
        // Comparing with the own part covers either order.
        return constraint->GetEntityA() != own ? constraint->GetEntityA() : constraint->GetEntityB();
    }
    // Without a joint of our own, the partner is the one holding this hand, so the answer is the
    // partner's hand recorded in partnerLimb.
    AnimationComp* comp = CompOf(partnerId);
    if (comp && partnerLimb[hand] <= kRightHand)
        return comp->FindPhysicalPartByBone(NameCrc(kHandParts[partnerLimb[hand]]));
    return nullptr;
}

void AnimationComp::SetGrabStrength(float strength)
{
    // The ceiling only rises here. With a ceiling of 5 and both hands at 5, a call with 3 leaves
    // the ceiling at 5 and sets the hands to 3.
    maxGrabStrength = std::fmax(maxGrabStrength, strength);
    for (float& s : grabStrength)
        s = s > maxGrabStrength ? maxGrabStrength : strength;
}

// Changes the strength of each holding hand by its rate and opens the hand when it reaches zero.
// The refill is a separate pass, because an exhausted hand no longer has a joint and the first
// loop skips it.
void AnimationComp::UpdateGrabStrengths(float dt)
{
    for (int hand : {kRightHand, kLeftHand}) {
        if (!grabConstraints[hand] || grabConstraints[hand]->IsBroken() || !grabStrengthChanges)
            continue;
        grabStrength[hand] += grabStrengthRate[hand] * dt;
        if (grabStrength[hand] > 0.0f) {
            grabStrength[hand] = std::fmin(grabStrength[hand], maxGrabStrength);
            continue;
        }
        grabStrength[hand] = 0.0f;
        ReleaseHandGrab(hand);
        // Schedules the refill. A hand exhausted at time 10 gets refillTime 11, and the -1 marks
        // the refill as pending. The first update at 11 or later restores the maximum and stores
        // the time, which stops further refills until the hand is exhausted again.
        refillTime[hand] = GameNow() + 1.0f;
        refilledAt[hand] = -1.0f;
    }
    for (int hand : {kLeftHand, kRightHand})
        if (GameNow() >= refillTime[hand] && refilledAt[hand] < 0.0f) {
            grabStrength[hand] = maxGrabStrength;
            refilledAt[hand] = GameNow();
        }
}

// --- target search ----------------------------------------------------------------------------

float AnimationComp::ClosestPointOnSegment(Vec4 const& a, Vec4 const& b, Vec4 const& p, Vec4& out)
{
    Vec4 const ab = Sub(b, a);
    float const lengthSq = LengthSq(ab);
    // A segment of no length has no direction to project on. The result is kNothingFound and out
    // is left unwritten.
    if (lengthSq == 0.0f)
        return kNothingFound;
    // Clamping keeps the point between the ends. For a (0,0,0), b (2,0,0) and p (3,1,0), the ratio
    // is 6/4 = 1.5, so t becomes 1, out is b and the distance is about 1.41.
    float const t = std::fmax(0.0f, std::fmin(1.0f, Dot(Sub(p, a), ab) / lengthSq));
    out = Add(a, Scale(ab, t));
    return Length(Sub(p, out));
}

// Measures from the best position available: the physical part, then a rigid body with the same
// name key, then the entity's position, and finally the origin.
float AnimationComp::DistanceFromBoneToSegment(Vec4 const& a, Vec4 const& b, Vec4& out, uint32_t boneCrc) const
{
    MorvekPhysicsEntity_Base* body = FindPhysicalPartByBone(boneCrc);
    Ren* const ren = RenGetRecord(owner);
    if (!body && ren && ren->physics)
        for (RenRigidBodyStruct const& entry : ren->physics->bodies)
            if (entry.body && entry.nameKey == boneCrc) {
                body = entry.body;
                break;
            }
    Vec4 from(0, 0, 0, 1);
    if (body)
        from = BodyPosition(body);
    else if (Vec4 const* position = RenGetPosition(owner))
        from = *position;
    return ClosestPointOnSegment(a, b, from, out);
}

float AnimationComp::FindNearestLedge(MorvekPhysicsEntity_Base* hand, float radius, GrabTarget& out) const
{
    if (!hand || !GrabServices().findEdges)
        return kNothingFound;
    Vec4 const at = BodyPosition(hand);
    AnimationCompServices::Edge edge;
    if (GrabServices().findEdges(at, radius, &edge, 1) < 1)
        return kNothingFound;
    out = GrabTarget();
    out.owner = edge.owner;
    out.start = edge.start;
    out.end = edge.end;
    // Must use the edge in world space, before the ends are converted below. out.point stays in
    // world space, and UpdateHandGrab converts it when it makes the joint.
    float const distance = ClosestPointOnSegment(edge.start, edge.end, at, out.point);
    Ren* ren = RenGetRecord(edge.owner);
    if (ren && ren->physics && ren->physics->FirstBody()) {
        MorvekPhysicsEntity_Base* body = ren->physics->FirstBody();
        TQPair const frame = BodyTransform(body);
        // Ends stored in the body's frame stay correct when the body moves. Edges whose owner has
        // no body keep world coordinates.
        frame.MultiplyVecByInverse(edge.start, out.start);
        frame.MultiplyVecByInverse(edge.end, out.end);
        out.start.w = out.end.w = 0.0f;
        out.body = body;
    } else if (ren && ren->destructible) {
        // Only identifies the piece. UpdateHandGrab turns it into a body once a grab is really
        // made.
        out.destructibleInfo = edge.destructibleInfo;
    }
    return distance;
}

// Finds the closest free limb of the characters nearby. Besides filling out, it writes
// partnerLimb[hand], which FindNearestGrabTarget has to reset when a ledge wins.
float AnimationComp::FindNearestGrabLimb(int hand, MorvekPhysicsEntity_Base* handPart, float radius, GrabTarget& out)
{
    if (!handPart || !GrabServices().aisInRadius)
        return kNothingFound;
    Vec4 const at = BodyPosition(handPart);
    RenID found[kMaxGrabCandidates];
    int const count = GrabServices().aisInRadius(at, radius, found, kMaxGrabCandidates);
    float best = kNothingFound;
    for (int i = 0; i < count && i < kMaxGrabCandidates; ++i) {
        RenID const other = found[i];
        if (other == owner || !RenAttribGetBoolean(other, kGrabbable))
            continue;
        bool bit = false;
        // Either of the two event bits rules the character out, but only if the query succeeds and
        // the bit is set.
        if (GrabServices().eventBit && ((GrabServices().eventBit(other, 2235, bit) && bit) || (GrabServices().eventBit(other, 2237, bit) && bit)))
            continue;
        AnimationComp* comp = CompOf(other);
        if (!comp)
            continue;
        MorvekPhysicsEntity_Base* limbs[4] = {};
        Ren* ren = RenGetRecord(other);
        for (int limb = 0; limb < 4; ++limb) {
            uint32_t const crc = NameCrc(kLimbParts[limb]);
            // A driven character supplies its behaviour parts. Otherwise the limb bodies are found
            // in the physics component by the skeleton's bone index.
            if (BehaviorDriven(comp)) {
                limbs[limb] = comp->FindPhysicalPartByBone(crc);
            } else if (ren && ren->physics && comp->choreManager && comp->choreManager->GetController().GetSkeleton()) {
                int const bone = comp->choreManager->GetController().GetSkeleton()->FindBoneIndex(crc);
                for (RenRigidBodyStruct const& entry : ren->physics->bodies)
                    if (bone >= 0 && entry.boneIndex == bone)
                        limbs[limb] = entry.body;
            }
        }
        // A character with even one limb body missing is skipped altogether.
        if (!limbs[0] || !limbs[1] || !limbs[2] || !limbs[3])
            continue;
        // The comparison below is strict, so the earlier entry wins a tie: a foot beats a hand at
        // the same distance.
        for (int limb : {kRightFoot, kLeftFoot, kRightHand, kLeftHand}) {
            if (limb == kRightHand && !RenAttribGetBoolean(other, kMayGrabRight))
                continue;
            if (limb == kLeftHand && !RenAttribGetBoolean(other, kMayGrabLeft))
                continue;
            // A limb linked to a third character is taken. One already linked to this owner stays
            // available, so the second hand can join the first.
            if (comp->limbPartners[limb] != 0 && comp->limbPartners[limb] != owner)
                continue;
            Vec4 const p = BodyPosition(limbs[limb]);
            float const d = LengthSq(Sub(p, at));
            if (d < radius && d < best) {
                best = d;
                out = GrabTarget();
                out.owner = other;
                out.point = p;
                out.body = limbs[limb];
                partnerLimb[hand] = limb;
            }
        }
    }
    return best;
}

float AnimationComp::FindNearestGrabTarget(int hand, MorvekPhysicsEntity_Base* handPart, float radius, GrabTarget& out)
{
    GrabTarget ledge;
    float const ledgeDistance = FindNearestLedge(handPart, radius, ledge);
    GrabTarget limb;
    float limbDistance = kNothingFound;
    bool noLimbs = false;
    // Limbs are left out when the bit is set and also when the query fails. Without the service
    // they are allowed.
    if (GrabServices().eventBit && (!GrabServices().eventBit(owner, 284, noLimbs) || noLimbs))
        noLimbs = true;
    if (!noLimbs)
        limbDistance = FindNearestGrabLimb(hand, handPart, radius, limb);
    // The limb's squared distance stands against the ledge's plain distance.
    if (limbDistance > ledgeDistance) {
        // Drops the limb that FindNearestGrabLimb may have stored, since UpdateHandGrab reads
        // partnerLimb to tell a limb grab from a ledge grab.
        partnerLimb[hand] = kNoLimb;
        out = ledge;
        return ledgeDistance;
    }
    out = limb;
    // A limb has no edge, so a short fixed segment takes its place for the behaviour parameters.
    out.start = Vec4(0, 0, 0);
    out.end = Vec4(0, 0.1f, 0);
    out.word = 0;
    return limbDistance;
}

// Runs one step of reaching and grabbing. found is reset on every call, but grabbed is written
// only once a grab is attempted, so the caller must initialise it. A true result does not mean the
// hand holds something; grabbed says that.
bool AnimationComp::UpdateHandGrab(int hand, float radius, float reach, bool& grabbed, float strength, bool& found,
                                   Vec4& grabPoint, bool grabNow, bool reportFound)
{
    found = false;
    if (hand < 0 || hand > 1)
        return false;
    // A live joint ends the step. A broken one is released and the search goes on in the same
    // call.
    if (grabConstraints[hand] && !ReleaseGrabIfBroken(hand))
        return true;
    if (limbPartners[hand])
        return true;
    if (!behaviorCharacter || !behaviorDriving)
        return false;
    if (!choreManager || !choreManager->IsBehaviorDriving())
        return true;
    MorvekPhysicsEntity_Base* handPart = FindPhysicalPartByBone(NameCrc(kHandParts[hand]));
    GrabTarget target;
    float const distance = FindNearestGrabTarget(hand, handPart, radius, target);
    grabTargetStart = target.start;
    grabTargetEnd = target.end;
    grabTargetWord = target.word;
    // Written as a negation so that a distance that is not a number also ends the step.
    if (!(distance < radius))
        return true;
    if (!grabNow) {
        auto const make = GrabServices().newBehaviorParams;
        // The parameters are freed at the end of this block. If none can be made, the behaviour
        // still starts, with a null pointer.
        std::unique_ptr<BehaviorParams> const params(make ? make() : nullptr);
        if (params) {
            params->SetVector(0, grabTargetStart.x, grabTargetStart.y, grabTargetStart.z);
            params->SetVector(1, grabTargetEnd.x, grabTargetEnd.y, grabTargetEnd.z);
        }
        StartBehavior(NameCrc("GrabLedge_GrabNGo"), params.get(), true, true);
        found = true;
        grabPoint = target.point;
    } else if (reportFound) {
        found = true;
        grabPoint = target.point;
    }
    // Without grabNow, the joint waits for this event from the behaviour. The event is requested
    // before the test, so it is also polled when grabNow alone would be enough.
    bool const constrain = ConsumeBehaviorEvent(hand == 0 ? kEventConstrainLeftHand : kEventConstrainRightHand, false);
    if (!((grabNow && distance < reach) || constrain))
        return true;
    float const side = hand == 0 ? -1.0f : 1.0f;
    // Mirrored by hand: the left gets hang (0, -0.1, -0.05) and the right gets (0, 0.1, 0.05).
    Vec4 const hang(0.0f, 0.1f * side, 0.05f * side), open(0.0f, 0.0f, 0.05f * side);
    uint32_t const hangChore = NameCrc(hand == 0 ? "LEFT_HAND_HANG" : "RIGHT_HAND_HANG");
    uint32_t const openChore = NameCrc(hand == 0 ? "LEFT_HAND_OPEN" : "RIGHT_HAND_OPEN");
    Ren* targetRen = target.owner ? RenGetRecord(target.owner) : nullptr;
    MorvekPhysicsEntity_Base* held = target.body;
    Vec4 heldPoint = target.point;
    Vec4 pivot = hang;
    if (target.destructibleInfo) {
        if (!targetRen || !targetRen->destructible || !GrabServices().destructibleBody)
            return true;
        held = GrabServices().destructibleBody(target.owner, target.destructibleInfo);
        heldPoint = Vec4();
        PlaySlotChore(hand, hangChore, 0);
    } else if (!targetRen || !targetRen->physics) {
        PlaySlotChore(hand, hangChore, 0);
        // With no physics on the target there is no body to attach to, so the hand is pinned to
        // the world point.
        grabbed = GrabPointWithHand(hand, target.point, hang, strength);
        return true;
    } else {
        if (held)
            BodyTransform(held).MultiplyVecByInverse(target.point, heldPoint);
        heldPoint.w = 0.0f;
        if (partnerLimb[hand] == kNoLimb) {
            PlaySlotChore(hand, hangChore, 0);
        } else {
            AnimationComp* partner = CompOf(target.owner);
            // GrabWithHand writes the same back link, but only for a partner that is already
            // driven.
            if (partner && partnerLimb[hand] <= kRightHand)
                partner->partnerLimb[partnerLimb[hand]] = hand;
            pivot = open;
            PlaySlotChore(hand, openChore, 0);
            if (partner) {
                partner->grabTargetStart = grabTargetStart;
                partner->grabTargetEnd = grabTargetEnd;
                partner->grabTargetWord = grabTargetWord;
            }
            if (partner && !BehaviorDriven(partner)) {
                if (!partner->behaviorCharacter || !partner->IsBehaviorBodyAvailable()) {
                    grabbed = false;
                    return false;
                }
                // The id is read while held is still a body of the physics component. After the
                // behaviour starts, the limb is looked up again as a physical part, and that part
                // is what the joint attaches to.
                uint32_t const id = targetRen->physics->GetBodyIdForEntity(held);
                partner->StartBehavior(NameCrc("StaggerBalance6_BalancingAct"), nullptr, true, true);
                held = partner->FindPhysicalPartByBone(id);
                if (!held) {
                    grabbed = false;
                    return false;
                }
                if (GrabServices().setEventBit)
                    GrabServices().setEventBit(target.owner, 293);
            }
        }
    }
    grabbed = GrabWithHand(hand, held, heldPoint, pivot, strength);
    return true;
}

} // namespace Morvek
