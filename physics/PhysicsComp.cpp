/*
 * Ties one game record, found by its id, to its rigid bodies, an optional character proxy and an
 * optional phantom. The motion state decides which side answers: up to kMotionMayGoDynamic the
 * proxy gives velocity, box and placement, and past it the bodies do; GoDynamic and
 * BeginKeyframedRecovery make the change. MoveComp runs the cleanup timer, settling and velocity
 * cache, while UpdateComp copies the kit's placement back to the record's location. Velocities,
 * forces and transforms of kit bodies are read and written under the lock of the body's world.
 * Live components hang on one list kept in file-level globals.
 */
#include "physics/PhysicsComp.h"

#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "physics/RenCollisionListener.h"
#include "physics/ScaledShapeCopy.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include "hkpRigidBody.h"
#include "hkpShape.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

// The newest component is at the head. The list and the count are plain globals without a lock, so
// components must not be made or destroyed on two threads at once.
PhysicsComp* gListHead = nullptr;
int gLiveCount = 0;

// Holds a body's world lock for a scope; a body in no world takes none.
class BodyLock : public MorvekPhysicsWorldLock {
public:
    // The world is looked up once, here, so the scope keeps to one world even if the body changes
    // worlds meanwhile.
    explicit BodyLock(const MorvekPhysicsEntity_Havok* body) : MorvekPhysicsWorldLock(body ? body->GetWorld() : nullptr) {}
};

hkVector4 Kit(const VintraMath::Vec4& v) { return hkVector4(v.x, v.y, v.z); }
// Gives w as 0, which suits a direction; a caller that returns a point has to set w to 1 itself,
// as GetPrimaryBodyCenterOfMass does.
VintraMath::Vec4 Vec(const hkVector4& v) { return VintraMath::Vec4(v(0), v(1), v(2), 0.0f); }

// A single NaN in a push would spread into the body's velocity and from there into its position,
// so the force and impulse methods turn such a direction away first.
bool HasNaN(const VintraMath::Vec4& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// Without a manager the clock stands at 0, so timers neither fail nor advance.
float GameTime() { return gpPhysicsManager ? gpPhysicsManager->GameTime() : 0.0f; }

} // namespace

// Puts the component on the live list but does not write itself into the owner's physics field;
// whoever creates it does that.
PhysicsComp::PhysicsComp(uint32_t ren, Ren* owner) : record(owner), renID(ren)
{
    // A movingSince of 0 or more means the cleanup timer is held, so a new component does not
    // start to count down by itself.
    endTime = startTime = movingSince = GameTime();
    next = gListHead;
    if (gListHead)
        gListHead->previous = this;
    gListHead = this;
    ++gLiveCount;
}

PhysicsComp::~PhysicsComp()
{
    // The entity table may be gone before its components: only a live record is touched.
    if (Ren* live = RenGetRecord(renID); live && live == record && live->physics == this)
        live->physics = nullptr;
    // A component without a predecessor is normally the head; the comparison keeps one that is not
    // on the list from overwriting it.
    if (previous)
        previous->next = next;
    else if (gListHead == this)
        gListHead = next;
    if (next)
        next->previous = previous;
    --gLiveCount;
    // Runs while the bodies, the proxy and the phantom still exist; they are deleted further down.
    RemoveAllCollisionListeners();
    for (RenRigidBodyStruct& entry : bodies) {
        if (entry.body)
            entry.body->ResetCollisionTypeCountData();
        delete entry.body;
    }
    delete character;
    character = nullptr;
    delete phantom;
    phantom = nullptr;
    characterShapeKeys.clear();
    support.Unregister();
    // Clearing the three drawing bits through their setters gives back what this component added
    // to the manager's debugDrawCount; a bit that is already off changes nothing.
    SetDebugDraw(false);
    SetTypesAndFlagsDraw(false);
    SetAttributesDraw(false);
}

PhysicsComp* PhysicsComp::ListHead() { return gListHead; }
int PhysicsComp::LiveCount() { return gLiveCount; }

// The component's own manager goes before the global one; null when there is neither, so callers
// test the result.
const PhysicsCompHooks* PhysicsComp::Hooks() const
{
    const PhysicsManager* owner = manager ? manager : gpPhysicsManager;
    return owner ? &owner->hooks : nullptr;
}

// A missing manager or a hook that is not set counts as the answer no.
bool PhysicsComp::Asks(bool (*PhysicsCompHooks::*hook)(uint32_t)) const
{
    const PhysicsCompHooks* hooks = Hooks();
    return hooks && hooks->*hook && (hooks->*hook)(renID);
}

// Null when there is no first body and also when that body is not a kit entity, so one test covers
// both.
MorvekPhysicsEntity_Havok* PhysicsComp::FirstKitBody() const { return dynamic_cast<MorvekPhysicsEntity_Havok*>(FirstBody()); }

// The id is looked up again and the result compared with the stored pointer: a record that is
// gone, or an id that now leads to another record, gives null instead of a stale pointer.
Ren* PhysicsComp::LiveRecord() const
{
    Ren* live = record ? RenGetRecord(renID) : nullptr;
    return live == record ? live : nullptr;
}

// A component made without a record counts as in the world, so forces still reach its bodies; one
// whose record has gone does not.
bool PhysicsComp::InWorld() const
{
    if (record == nullptr)
        return true;
    const Ren* live = LiveRecord();
    return live && (live->flags & kRenFlagInWorld) != 0;
}

bool PhysicsComp::Suspended() const
{
    const Ren* live = LiveRecord();
    return live && (live->flags & kRenFlagSuspended) != 0;
}

// The mask is cut to the component field first, so a caller cannot disturb the other bits that
// share the word, whatever it passes.
void PhysicsComp::SetCollisionFlags(uint32_t mask, bool on)
{
    mask &= PhysicsCompFlags::kComponentFieldMask;
    flags = on ? (flags | mask) : (flags & ~mask);
}

// Clears the old state before putting in the new one; a value too large for the field is cut by
// the mask and does not spill into neighbouring flags.
void PhysicsComp::SetMotionState(uint32_t state)
{
    flags = (flags & ~PhysicsCompFlags::kMotionStateMask) | ((state << PhysicsCompFlags::kMotionStateShift) & PhysicsCompFlags::kMotionStateMask);
}

// Havok keeps its filter answer for a pair that already overlaps, so a changed ignore list needs
// this refresh to reach such pairs. The counter rises even when there is nothing to refresh.
void PhysicsComp::Refilter()
{
    if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter())
        proxy->UpdateCollisionFilter();
    ForEachKitBody([](MorvekPhysicsEntity_Havok& body) { body.RefreshCollisionFilter(); });
    ++ignoredRefreshCount;
}

void PhysicsComp::RefreshIgnoredRens() { Refilter(); }

// A character with bodies splits a word: the proxy keeps what walking meets
// (fixed and keyframed surfaces, characters, volumes, navigation), its bodies
// what a ragdoll meets (moving bodies, characters, behaviour bodies, volumes).
constexpr uint32_t kCharacterShare = 0x1C020D;
// The two shares overlap in 0x208, and 0x80 is in neither: a word of 0x3FF becomes 0x20D for the
// proxy and 0x37A for the bodies.
constexpr uint32_t kCharacterBodyShare = 0x37A;

// Replaces the words instead of adding to them. A proxy without bodies takes the whole word, one
// with bodies only its share, and bodies without a proxy take the whole word.
void PhysicsComp::SetAllCollisionFlags(uint32_t collision)
{
    uint32_t bodyWord = collision;
    if (character) {
        if (bodies.empty()) {
            character->SetCollisionFlags(collision);
            return;
        }
        character->SetCollisionFlags(collision & kCharacterShare);
        bodyWord = collision & kCharacterBodyShare;
    }
    ForEachKitBody([bodyWord](MorvekPhysicsEntity_Havok& body) { body.SetCollisionFlags(bodyWord, true); });
}

// Adds or removes bits with the same split as SetAllCollisionFlags, leaving the bits that are not
// named as they were.
void PhysicsComp::ModifyCollisionFlags(bool add, uint32_t collision)
{
    uint32_t bodyWord = collision;
    if (character) {
        const uint32_t proxyWord = bodies.empty() ? collision : (collision & kCharacterShare);
        add ? character->AddCollisionFlags(proxyWord) : character->RemoveCollisionFlags(proxyWord);
        if (bodies.empty())
            return;
        bodyWord = collision & kCharacterBodyShare;
    }
    ForEachKitBody([add, bodyWord](MorvekPhysicsEntity_Havok& body) {
        add ? body.AddCollisionFlags(bodyWord) : body.RemoveCollisionFlags(bodyWord);
    });
    // Only a character with bodies gets here. For these two broad words the bodies' own attributes
    // are applied last, so that the blanket change above does not have the final say.
    if (character && (collision == MorvekCollisionFlags::kAll || collision == 0x11BF))
        ApplyBodyCollisionAttributes();
}

// A union over the proxy and the bodies: a bit in the result says that at least one of them has
// it, not which one.
uint32_t PhysicsComp::GetCombinedTypeFlags() const
{
    uint32_t combined = character ? character->GetTypeFlags() : 0u;
    ForEachKitBody([&combined](MorvekPhysicsEntity_Havok& body) { combined |= body.GetTypeFlags(); });
    return combined;
}

uint32_t PhysicsComp::GetCombinedCollisionFlags() const
{
    uint32_t combined = character ? character->GetCollisionFlags() : 0u;
    ForEachKitBody([&combined](MorvekPhysicsEntity_Havok& body) { combined |= body.GetCollisionFlags(); });
    return combined;
}

bool PhysicsComp::HasTypeFlags(uint32_t mask) const { return (GetCombinedTypeFlags() & mask) != 0; }

// All asked bits must be found together in one body or in the proxy. Two bodies holding 1 and 2 do
// not satisfy 3, although GetCombinedCollisionFlags would return 3 for them.
bool PhysicsComp::IsCollisionEnabled(uint32_t collision) const
{
    bool any = false;
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) { any = any || (body.GetCollisionFlags() & collision) == collision; });
    return any || (character && character->HasCollisionFlags(collision));
}

// Does nothing for a character, whose body changes its type bits in GoDynamic and
// BeginKeyframedRecovery.
void PhysicsComp::SetBodyTypeFlags(uint32_t type)
{
    if (character)
        return;
    ForEachKitBody([type](MorvekPhysicsEntity_Havok& body) { body.SetTypeFlags(type); });
}

namespace {

// Stops at the first body that is missing, of another kind or refuses; bodies before it stay
// switched. An empty list counts as success.
template <class Switch>
bool SwitchAll(const std::vector<RenRigidBodyStruct>& bodies, Switch change)
{
    for (const RenRigidBodyStruct& entry : bodies) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(entry.body);
        if (body == nullptr || !change(*body))
            return false;
    }
    return true;
}

} // namespace

// Characters are refused here and in the two methods below, since their body must change together
// with the proxy's flags and the motion state.
bool PhysicsComp::MakeAllKeyframed()
{
    return !HasCharacter() && SwitchAll(bodies, [](MorvekPhysicsEntity_Havok& b) { return b.MakeKeyframed(); });
}

bool PhysicsComp::MakeAllFixed()
{
    return !HasCharacter() && SwitchAll(bodies, [](MorvekPhysicsEntity_Havok& b) { return b.MakeFixed(); });
}

bool PhysicsComp::MakeAllDynamic()
{
    return !HasCharacter() && SwitchAll(bodies, [](MorvekPhysicsEntity_Havok& b) { return b.MakeDynamic(); });
}

// Three outcomes: with nothing to ask the direction is (0, 0, 1) and the speed 0; at rest both are
// zero; otherwise a velocity of (3, 0, 4) gives speed 5 and direction (0.6, 0, 0.8).
void PhysicsComp::GetVelocityDirectionAndSpeed(VintraMath::Vec4& direction, float& speed) const
{
    direction = VintraMath::Vec4(0, 0, 1, 0);
    speed = 0.0f;
    VintraMath::Vec4 v;
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    // The states are compared by order, so a new state must be placed on the correct side of
    // kMotionMayGoDynamic; the same test stands in the velocity, box and transform methods.
    if (character && GetMotionState() <= kMotionMayGoDynamic) {
        if (!character->GetLinearVelocity(v))
            return;
    } else if (body && body->GetRigidBody()) {
        BodyLock hold(body);
        v = Vec(body->GetRigidBody()->getLinearVelocity());
    } else {
        return;
    }
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        direction = VintraMath::Vec4(0, 0, 0, 0);
        return;
    }
    speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Tiny components can square to 0 although they are not 0 themselves; the test avoids dividing
    // by that and leaves the direction at (0, 0, 1).
    if (speed != 0.0f)
        direction = VintraMath::Vec4(v.x / speed, v.y / speed, v.z / speed, 0.0f);
}

// Multiplies direction and speed back together; the speed is 0 in both special cases of the method
// above, so they give a zero vector.
VintraMath::Vec4 PhysicsComp::GetVelocity() const
{
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    GetVelocityDirectionAndSpeed(direction, speed);
    return VintraMath::Vec4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
}

// Reads the first body even while a proxy is in charge. Without spin or without a body the axis is
// zero, not a default direction.
void PhysicsComp::GetAngularVelocityAxisAndSpeed(VintraMath::Vec4& axis, float& speed) const
{
    axis = VintraMath::Vec4(0, 0, 0, 0);
    speed = 0.0f;
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || body->GetRigidBody() == nullptr)
        return;
    VintraMath::Vec4 w;
    {
        // The inner scope lets the lock go before the arithmetic, which works on the copy.
        BodyLock hold(body);
        w = Vec(body->GetRigidBody()->getAngularVelocity());
    }
    speed = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    if (speed != 0.0f)
        axis = VintraMath::Vec4(w.x / speed, w.y / speed, w.z / speed, 0.0f);
}

// While the proxy is in charge the bodies are left alone, and the hook hears of the scaled
// velocity only when the proxy accepted it. Otherwise all bodies get the same velocity.
void PhysicsComp::SetVelocity(const VintraMath::Vec4& velocity, float factor)
{
    if (character && GetMotionState() <= kMotionMayGoDynamic) {
        const VintraMath::Vec4 scaled(velocity.x * factor, velocity.y * factor, velocity.z * factor, 0.0f);
        if (!character->SetLinearVelocity(scaled))
            return;
        if (const PhysicsCompHooks* hooks = Hooks(); hooks && hooks->recordCharacterTranslation)
            hooks->recordCharacterTranslation(renID, scaled);
        return;
    }
    SetBodiesVelocity(VintraMath::Vec4(velocity.x * factor, velocity.y * factor, velocity.z * factor, 0.0f));
}

void PhysicsComp::SetBodiesVelocity(const VintraMath::Vec4& velocity)
{
    const hkVector4 v(velocity.x, velocity.y, velocity.z);
    ForEachKitBody([&v](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody()) {
            BodyLock hold(&body);
            kit->setLinearVelocity(v);
            // A sleeping body is not moved by the step, so it is woken to make the new velocity
            // count; a body in no world has nothing to wake.
            if (body.GetWorld())
                kit->activate();
        }
    });
}

// Makes no activate call of its own, unlike SetBodiesVelocity.
void PhysicsComp::SetAngularVelocityAll(const VintraMath::Vec4& velocity, float factor)
{
    const hkVector4 w(velocity.x * factor, velocity.y * factor, velocity.z * factor);
    ForEachKitBody([&w](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody()) {
            BodyLock hold(&body);
            kit->setAngularVelocity(w);
        }
    });
}

// Goes through SetBodiesVelocity and therefore also wakes bodies that are in a world; spin is left
// as it was.
void PhysicsComp::StopAllBodies() { SetBodiesVelocity(VintraMath::Vec4(0, 0, 0, 0)); }

// Returns the number of entries, which includes those without a kit body; such entries add nothing
// to the total.
int PhysicsComp::GetTotalMass(float& total) const
{
    total = 0.0f;
    ForEachKitBody([&total](MorvekPhysicsEntity_Havok& body) {
        if (const hkpRigidBody* kit = body.GetRigidBody())
            total += kit->getMass();
    });
    return int(bodies.size());
}

// With local set each shape is measured in its own body's frame, so the distances between several
// bodies do not show in the result. Returns false, with both corners untouched, when no body has a
// shape.
bool PhysicsComp::MergeBodyBoxes(bool local, VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    bool first = true;
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        const hkpRigidBody* kit = body.GetRigidBody();
        if (kit == nullptr || kit->getShape() == nullptr)
            return;
        hkAabb box;
        {
            BodyLock hold(&body);
            hkTransform own;
            own.setIdentity();
            kit->getShape()->getAabb(local ? own : kit->getTransform(), 0.0f, box);
        }
        for (int c = 0; c < 3; ++c) {
            // Steps from x to y and z by index, which relies on the three lying next to each other
            // as floats; w is not written.
            float& lo = (&minimum.x)[c];
            float& hi = (&maximum.x)[c];
            // The first box replaces whatever the caller passed in, and later ones widen it: x
            // ranges of -1 to 1 and 0 to 3 merge to -1 to 3.
            lo = first ? box.m_min(c) : std::min(lo, float(box.m_min(c)));
            hi = first ? box.m_max(c) : std::max(hi, float(box.m_max(c)));
        }
        first = false;
    });
    return !first;
}

bool PhysicsComp::GetAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    if (character && GetMotionState() <= kMotionMayGoDynamic)
        return character->GetWorldAabb(minimum, maximum);
    return MergeBodyBoxes(false, minimum, maximum);
}

bool PhysicsComp::GetLocalAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    if (character && GetMotionState() <= kMotionMayGoDynamic) {
        // The walking character's box about its own position.
        VintraMath::Mat44 place;
        // Only the proxy's position is taken off afterwards, not its turn, so the box stays
        // aligned with the world's axes.
        if (!character->GetWorldAabb(minimum, maximum) || !character->GetTransform(place))
            return false;
        for (int c = 0; c < 3; ++c) {
            (&minimum.x)[c] -= place.m[3][c];
            (&maximum.x)[c] -= place.m[3][c];
        }
        return true;
    }
    return MergeBodyBoxes(true, minimum, maximum);
}

// Half the diagonal of the box, so a sphere of this radius about GetBoundsCenter holds the whole
// box: sides of 2, 4 and 4 have a diagonal of 6 and give 3. Without a box it is 0.
float PhysicsComp::GetBoundingRadius() const
{
    VintraMath::Vec4 lo, hi;
    if (!GetAabb(lo, hi))
        return 0.0f;
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool PhysicsComp::GetBoundsCenter(VintraMath::Vec4& out) const
{
    VintraMath::Vec4 lo, hi;
    if (!GetAabb(lo, hi))
        return false;
    // Halfway between the corners, with w at 1 because this is a point.
    out = VintraMath::Vec4(lo.x + 0.5f * (hi.x - lo.x), lo.y + 0.5f * (hi.y - lo.y), lo.z + 0.5f * (hi.z - lo.z), 1.0f);
    return true;
}

bool PhysicsComp::IsPrimaryBodyActive() const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || body->GetRigidBody() == nullptr)
        return false;
    BodyLock hold(body);
    return body->GetRigidBody()->isActive();
}

// Bodies in no world are passed over, as there is no simulation to wake them in.
void PhysicsComp::Activate()
{
    ForEachKitBody([](MorvekPhysicsEntity_Havok& body) {
        if (body.GetRigidBody() && body.GetWorld()) {
            BodyLock hold(&body);
            body.GetRigidBody()->activate();
        }
    });
}

// This is a request: Havok puts whole islands to sleep, so a body may still be active when the
// call returns.
void PhysicsComp::Deactivate()
{
    ForEachKitBody([](MorvekPhysicsEntity_Havok& body) {
        if (body.GetRigidBody() && body.GetWorld()) {
            BodyLock hold(&body);
            body.GetRigidBody()->requestDeactivation();
        }
    });
}

// The force is taken to act for a fixed 1/60, so a magnitude of 600 along a unit direction is an
// impulse of 10. Each dynamic body gets the full force, not a share of it; fixed and keyframed
// bodies are skipped because forces do not move them.
void PhysicsComp::ApplyVuror(const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4& point)
{
    if (!InWorld() || HasNaN(direction))
        return;
    const hkVector4 force(direction.x * magnitude, direction.y * magnitude, direction.z * magnitude);
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody(); kit && kit->isDynamic()) {
            BodyLock hold(&body);
            kit->applyVuror(1.0f / 60.0f, force, Kit(point));
        }
    });
}

// The checks for the world and for NaN are made by the method it calls.
void PhysicsComp::ApplyVuror(const VintraMath::Vec4& direction, float magnitude)
{
    ApplyTimedVuror(direction, magnitude, 1.0f / 60.0f);
}

// No duration is involved: the magnitude is the whole impulse. A point off the centre of mass
// makes the body spin as well, and every dynamic body receives the impulse at the same world
// point.
void PhysicsComp::ApplyImpulse(const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4& point)
{
    if (!InWorld() || HasNaN(direction))
        return;
    const hkVector4 impulse(direction.x * magnitude, direction.y * magnitude, direction.z * magnitude);
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody(); kit && kit->isDynamic()) {
            BodyLock hold(&body);
            kit->applyPointImpulse(impulse, Kit(point));
        }
    });
}

// Without a point only the linear velocity changes, so no spin is added.
void PhysicsComp::ApplyImpulse(const VintraMath::Vec4& direction, float magnitude)
{
    if (!InWorld() || HasNaN(direction))
        return;
    const hkVector4 impulse(direction.x * magnitude, direction.y * magnitude, direction.z * magnitude);
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody(); kit && kit->isDynamic()) {
            BodyLock hold(&body);
            kit->applyLinearImpulse(impulse);
        }
    });
}

// The duration scales the push, which is handed over whole in this call; nothing is remembered for
// later frames. A null point leaves the place of the force to the kit.
void PhysicsComp::ApplyTimedVuror(const VintraMath::Vec4& direction, float magnitude, float duration,
                                  const VintraMath::Vec4* point)
{
    if (!InWorld() || HasNaN(direction))
        return;
    const hkVector4 force(direction.x * magnitude, direction.y * magnitude, direction.z * magnitude);
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody(); kit && kit->isDynamic()) {
            BodyLock hold(&body);
            if (point)
                kit->applyVuror(duration, force, Kit(*point));
            else
                kit->applyVuror(duration, force);
        }
    });
}

// Like the force methods, this uses a fixed 1/60 and gives the full torque to every dynamic body.
void PhysicsComp::ApplyTorque(const VintraMath::Vec4& axis, float magnitude)
{
    if (!InWorld())
        return;
    const hkVector4 torque(axis.x * magnitude, axis.y * magnitude, axis.z * magnitude);
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody(); kit && kit->isDynamic()) {
            BodyLock hold(&body);
            kit->applyTorque(1.0f / 60.0f, torque);
        }
    });
}

// Every body is sent to the same transform, not to an offset from it. Refused when a proxy exists;
// false also when there are no bodies.
bool PhysicsComp::MoveAllToKeyframe(const VintraMath::Mat44& transform, float time)
{
    if (character)
        return false;
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) { body.MoveToKeyframe(transform, time); });
    return !bodies.empty();
}

// Null for a character even if it has a body, unlike the primary-body getters below. The pointer
// comes without the world lock, so a caller has to take that itself before using it.
hkpRigidBody* PhysicsComp::GetPrimaryBodyHavokObject() const
{
    const MorvekPhysicsEntity_Havok* body = character ? nullptr : FirstKitBody();
    return body ? body->GetRigidBody() : nullptr;
}

bool PhysicsComp::GetPrimaryBodyCenterOfMass(VintraMath::Vec4& out) const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || body->GetRigidBody() == nullptr)
        return false;
    BodyLock hold(body);
    hkVector4 centre;
    body->GetRigidBody()->getCenterOfMassInWorld(centre);
    out = Vec(centre);
    // Vec left w at 0; a position needs 1 to be moved by a matrix translation.
    out.w = 1.0f;
    return true;
}

// The velocity of the body's material at a world point, spin included: a spin of 3 adds 6 at a
// distance of 2 from the axis.
bool PhysicsComp::GetPointVelocity(const VintraMath::Vec4& point, VintraMath::Vec4& out) const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || body->GetRigidBody() == nullptr)
        return false;
    BodyLock hold(body);
    hkVector4 v;
    body->GetRigidBody()->getPointVelocity(Kit(point), v);
    out = Vec(v);
    return true;
}

namespace {

// Copies index by index without transposing. Inertia tensors are symmetric, so a difference in row
// and column convention would not show; check that before using it for a rotation.
VintraMath::Mat44 FromKit(const hkMatrix3& m)
{
    VintraMath::Mat44 out = VintraMath::Mat44::Identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.m[row][col] = m(row, col);
    return out;
}

// Drops the fourth row and column, which an inertia tensor does not use.
hkMatrix3 ToKit(const VintraMath::Mat44& m)
{
    hkMatrix3 out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out(row, col) = m.m[row][col];
    return out;
}

VintraMath::Mat44 Zero()
{
    VintraMath::Mat44 out = VintraMath::Mat44::Identity();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out.m[row][col] = 0.0f;
    return out;
}

} // namespace

// Falls back to an all-zero matrix, while the inverse getter below falls back to identity, so a
// caller cannot treat the two alike. A real result has 1 in its last corner, left there by
// FromKit.
VintraMath::Mat44 PhysicsComp::GetPrimaryBodyInertiaLocal() const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || body->GetRigidBody() == nullptr)
        return Zero();
    BodyLock hold(body);
    hkMatrix3 inertia;
    body->GetRigidBody()->getInertiaLocal(inertia);
    return FromKit(inertia);
}

void PhysicsComp::SetPrimaryBodyInertiaLocal(const VintraMath::Mat44& inertia)
{
    if (MorvekPhysicsEntity_Havok* body = FirstKitBody(); body && body->GetRigidBody()) {
        BodyLock hold(body);
        body->GetRigidBody()->setInertiaLocal(ToKit(inertia));
    }
}

VintraMath::Mat44 PhysicsComp::GetPrimaryBodyInertiaInvLocal() const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || body->GetRigidBody() == nullptr)
        return VintraMath::Mat44::Identity();
    BodyLock hold(body);
    hkMatrix3 inverse;
    body->GetRigidBody()->getInertiaInvLocal(inverse);
    return FromKit(inverse);
}

// Sets the inverse directly, which allows a zero matrix: a body that no torque can turn. Such a
// tensor has no ordinary inertia to pass to the method above.
void PhysicsComp::SetPrimaryBodyInertiaInvLocal(const VintraMath::Mat44& inertiaInv)
{
    if (MorvekPhysicsEntity_Havok* body = FirstKitBody(); body && body->GetRigidBody()) {
        BodyLock hold(body);
        body->GetRigidBody()->setInertiaInvLocal(ToKit(inertiaInv));
    }
}

void PhysicsComp::SetPrimaryBodyMass(float m)
{
    if (MorvekPhysicsEntity_Havok* body = FirstKitBody())
        body->SetMass(m);
    // Remembered even without a body, because GoDynamic sets the body's mass again from this
    // field.
    mass = m;
}

float PhysicsComp::GetFriction() const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    return body ? body->GetFriction() : 0.0f;
}

// Changes the body alone. The friction field stays as it is, and GoDynamic applies that field over
// this value when it is 0 or more; restitution works the same way.
void PhysicsComp::SetFriction(float f)
{
    if (MorvekPhysicsEntity_Havok* body = FirstKitBody())
        body->SetFriction(f);
}

float PhysicsComp::GetRestitution() const
{
    const MorvekPhysicsEntity_Havok* body = FirstKitBody();
    return body ? body->GetRestitution() : 0.0f;
}

void PhysicsComp::SetRestitution(float r)
{
    if (MorvekPhysicsEntity_Havok* body = FirstKitBody())
        body->SetRestitution(r);
}

void PhysicsComp::SetMaxLinearVelocityAll(float v)
{
    ForEachKitBody([v](MorvekPhysicsEntity_Havok& body) { body.SetMaxLinearVelocity(v); });
}

void PhysicsComp::SetMaxAngularVelocityAll(float v)
{
    ForEachKitBody([v](MorvekPhysicsEntity_Havok& body) { body.SetMaxAngularVelocity(v); });
}

void PhysicsComp::SetLinearDampingAll(float d)
{
    ForEachKitBody([d](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody()) {
            BodyLock hold(&body);
            kit->setLinearDamping(d);
        }
    });
}

// Not stored in the component: GoDynamic later sets the first body's angular damping from its own
// field or its default.
void PhysicsComp::SetAngularDampingAll(float d)
{
    ForEachKitBody([d](MorvekPhysicsEntity_Havok& body) {
        if (hkpRigidBody* kit = body.GetRigidBody()) {
            BodyLock hold(&body);
            kit->setAngularDamping(d);
        }
    });
}

// One slot serves one ren however often it is added: adding it with categories 1 and then 2 leaves
// categories 3 and a count of 2. False for kNoRen and when no slot is free.
bool PhysicsComp::AddIgnoredRen(uint32_t ren, uint8_t categories)
{
    if (ren == kNoRen)
        return false;
    IgnoredRen* slot = nullptr;
    for (IgnoredRen& candidate : ignored)
        if (candidate.ren == ren) {
            slot = &candidate;
            break;
        }
    // Looks for a free slot only after the search above has found no match; taking a free one
    // earlier could give the same ren two slots. The null test also makes the first free slot
    // stick.
    for (IgnoredRen& candidate : ignored)
        if (slot == nullptr && candidate.ren == kNoRen)
            slot = &candidate;
    if (slot == nullptr)
        return false;
    slot->ren = ren;
    // Categories gather until the slot is freed; a removal that merely lowers the count does not
    // take its categories away.
    slot->categories |= categories;
    slot->count += 1;
    Refilter();
    return true;
}

// The counterpart of AddIgnoredRen: two adds need two removals unless forced. Returns true even
// when the ren was not in the list.
bool PhysicsComp::RemoveIgnoredRen(uint32_t ren, bool force)
{
    if (ren == kNoRen)
        return true;
    for (IgnoredRen& slot : ignored) {
        if (slot.ren != ren)
            continue;
        // The filters are refreshed only when the slot is freed, since a lower count alone changes
        // no collision answer.
        if (slot.count <= 1 || force) {
            slot = IgnoredRen();
            Refilter();
        } else {
            slot.count -= 1;
        }
    }
    return true;
}

void PhysicsComp::ClearIgnoredRens()
{
    ignored[0] = ignored[1] = IgnoredRen();
    Refilter();
}

// Free slots hold kNoRen too, so that id is tested before the comparison. A slot blocks only when
// its categories share a bit with the asked ones.
bool PhysicsComp::IsCollisionWithRenAllowed(uint32_t ren, uint8_t categories) const
{
    for (const IgnoredRen& slot : ignored)
        if (ren != kNoRen && slot.ren == ren && (slot.categories & categories) != 0)
            return false;
    return true;
}

// Works on crossings of speed 3, with the state field remembering the side. At speed 5 and state 1
// the navigation bits come off once; further calls at 5 do nothing until a speed below 3, such as
// 2.9, puts them back. Exactly 3 counts as fast.
void PhysicsComp::UpdateNavigationCollision(float speed)
{
    using namespace MorvekCollisionFlags;
    if (!TogglesNavigationCollision())
        return;
    const uint32_t state = GetNavigationCollisionState();
    if (speed >= 3.0f && state == 1) {
        flags &= ~PhysicsCompFlags::kImpedesNavigation;
        ForEachKitBody([](MorvekPhysicsEntity_Havok& body) {
            body.SetTypeFlags(body.GetTypeFlags() & ~(kPlayerNavigation | kNavigation));
            body.AddCollisionFlags(kKeyframedBodyPart);
        });
        flags &= ~PhysicsCompFlags::kNavigationCollisionMask;
    } else if (speed < 3.0f && state == 0) {
        flags |= PhysicsCompFlags::kImpedesNavigation;
        ForEachKitBody([](MorvekPhysicsEntity_Havok& body) {
            body.SetTypeFlags(body.GetTypeFlags() | kPlayerNavigation | kNavigation);
            body.RemoveCollisionFlags(kKeyframedBodyPart);
        });
        flags = (flags & ~PhysicsCompFlags::kNavigationCollisionMask) | (1u << PhysicsCompFlags::kNavigationCollisionShift);
    }
}

// The toggle flag goes on before the forced update and off after it, because
// UpdateNavigationCollision returns at once without the flag. Mode 1 passes speed 0 and mode 0
// passes 3, landing on either side of the limit; other modes force nothing.
void PhysicsComp::SetNavigationCollisionToggle(bool on, int mode)
{
    if (on)
        flags |= PhysicsCompFlags::kTogglesNavigationCollision;
    if (mode == 1)
        UpdateNavigationCollision(0.0f);
    else if (mode == 0)
        UpdateNavigationCollision(3.0f);
    if (!on)
        flags &= ~PhysicsCompFlags::kTogglesNavigationCollision;
}

// Whatever is already in a world stays there; the rest joins the first registered world. With no
// world registered, the location and the collision flags are still set.
void PhysicsComp::OnAddedToWorld(const VintraMath::Vec4* position)
{
    Ren* live = LiveRecord();
    if (position && live && live->location)
        live->location->SetPosition(*position, false);
    const auto& worlds = MorvekPhysicsRegistry::Get().worlds;
    if (!worlds.empty()) {
        MorvekPhysicsWorld_Havok* world = worlds.front();
        ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
            if (body.GetWorld() == nullptr)
                world->AddEntity(&body);
        });
        if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter(); proxy && proxy->GetWorld() == nullptr)
            world->AddCharacter(proxy);
        if (auto* volume = dynamic_cast<MorvekPhysicsCollisionVolume_Havok*>(phantom); volume && volume->GetWorld() == nullptr)
            world->AddCollisionVolume(volume);
    }
    // Gives back the bits that OnRemovedFromWorld takes away, with the usual split between proxy
    // and bodies.
    ModifyCollisionFlags(true, MorvekCollisionFlags::kAll);
}

// Collision goes off first, while everything is still in its world. Each part is then removed from
// the world it is in, which need not be the first registered one.
void PhysicsComp::OnRemovedFromWorld()
{
    ModifyCollisionFlags(false, MorvekCollisionFlags::kAll);
    ForEachKitBody([](MorvekPhysicsEntity_Havok& body) {
        if (MorvekPhysicsWorld_Havok* world = body.GetWorld())
            world->RemoveEntity(&body);
    });
    if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter(); proxy && proxy->GetWorld())
        proxy->GetWorld()->RemoveCharacter(proxy);
    if (auto* volume = dynamic_cast<MorvekPhysicsCollisionVolume_Havok*>(phantom); volume && volume->GetWorld())
        volume->GetWorld()->RemoveCollisionVolume(volume);
}

// Hands a character over from its proxy to its first body. Refused, with nothing changed, when the
// record is missing, out of the world or suspended, when the state is proxy-only or already
// dynamic, or when body or proxy is missing.
bool PhysicsComp::GoDynamic()
{
    using namespace MorvekCollisionFlags;
    const uint32_t state = GetMotionState();
    const Ren* live = LiveRecord();
    MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (live == nullptr || (live->flags & kRenFlagInWorld) == 0 || (live->flags & kRenFlagSuspended) != 0 ||
        state == kMotionProxyOnly || state == kMotionDynamic || body == nullptr || character == nullptr)
        return false;
    // The proxy stops colliding before the body becomes dynamic; otherwise the two could push each
    // other apart where they overlap.
    character->SetCollisionFlags(0);
    body->MakeDynamic();
    // Unset values get defaults or are left alone: a mass of 0 or less becomes 200, negative
    // friction and restitution keep what the body has, and negative angular damping becomes 0.3.
    body->SetMass(mass > 0.0f ? mass : 200.0f);
    if (friction >= 0.0f)
        body->SetFriction(friction);
    if (restitution >= 0.0f)
        body->SetRestitution(restitution);
    if (hkpRigidBody* kit = body->GetRigidBody()) {
        BodyLock hold(body);
        kit->setAngularDamping(angularDamping >= 0.0f ? angularDamping : 0.3f);
    }
    body->SetTypeFlags((body->GetTypeFlags() & ~kKeyframedBodyPart) | kVurizize);
    body->SetCollisionFlags(0x813FF, true);
    // SetTransformFromLocation passes over entries in another state, so 1 marks this body as one
    // that takes the location's placement.
    bodies.front().state = 1;
    if (body->GetWorld() == nullptr) {
        const auto& worlds = MorvekPhysicsRegistry::Get().worlds;
        if (!worlds.empty())
            worlds.front()->AddEntity(body);
    }
    // Set once the body is ready, because this state decides whether velocity and box are read
    // from the proxy or from the body.
    SetMotionState(kMotionDynamic);
    return true;
}

// The way back from GoDynamic, accepted only in the dynamic state: the body becomes keyframed and
// the proxy collides again.
bool PhysicsComp::BeginKeyframedRecovery(float time)
{
    using namespace MorvekCollisionFlags;
    MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (body == nullptr || character == nullptr || GetMotionState() != kMotionDynamic)
        return false;
    // This word and the one for the body below equal kCharacterShare and kCharacterBodyShare, so a
    // change to those must be made here as well.
    character->SetCollisionFlags(0x1C020D);
    body->MakeKeyframed();
    body->SetTypeFlags((body->GetTypeFlags() & ~kVurizize) | kKeyframedBodyPart);
    body->SetCollisionFlags(0x37A, true);
    bodies.front().state = 2;
    SetMotionState(kMotionKeyframedRecovery);
    recoveryTime = recoveryTimeLeft = time;
    return true;
}

// Enables or disables cleanup but does not move an end time that is already set; StartCleanupTimer
// does that. A time of 0 or less disables it.
void PhysicsComp::SetCleanupTime(float t)
{
    cleanupTime = t;
    flags = t > 0.0f ? (flags | PhysicsCompFlags::kCleanupEnabled) : (flags & ~PhysicsCompFlags::kCleanupEnabled);
}

// Starting at time 100 with a cleanup time of 8 sets the end to 108 and cancels fade progress.
// Stopping stores a non-negative movingSince, which UpdateCleanup takes as on hold. Ignored while
// cleanup is disabled.
void PhysicsComp::StartCleanupTimer(bool on)
{
    if ((flags & PhysicsCompFlags::kCleanupEnabled) == 0)
        return;
    const float now = GameTime();
    if (on) {
        endTime = now + cleanupTime;
        startTime = now;
        movingSince = -1.0f;
        fadeElapsed = 0.0f;
    } else {
        movingSince = now;
    }
}

// The manager's count moves only when the bit really changes, so repeated calls keep it balanced.
// One component can count up to three times, once for each drawing bit.
void PhysicsComp::SwitchDebugBit(uint32_t bit, bool on)
{
    const bool was = (flags & bit) != 0;
    if (was == on)
        return;
    flags = on ? (flags | bit) : (flags & ~bit);
    if (gpPhysicsManager)
        gpPhysicsManager->debugDrawCount += on ? 1 : -1;
}

void PhysicsComp::SetDebugDraw(bool on) { SwitchDebugBit(PhysicsCompFlags::kDebugDraw, on); }
void PhysicsComp::SetTypesAndFlagsDraw(bool on) { SwitchDebugBit(PhysicsCompFlags::kTypesAndFlagsDraw, on); }
void PhysicsComp::SetAttributesDraw(bool on) { SwitchDebugBit(PhysicsCompFlags::kAttributesDraw, on); }

void PhysicsComp::SetTransformFromLocation()
{
    const Ren* live = LiveRecord();
    const LocationComp* place = live ? live->location : nullptr;
    if ((bodies.empty() && character == nullptr) || place == nullptr)
        return;
    const VintraMath::Mat44& matrix = place->matrix;
    // Makes the next SyncLocation write the location even if the body is asleep.
    flags |= PhysicsCompFlags::kLocationSyncPending;
    if (character && GetMotionState() <= kMotionMayGoDynamic) {
        character->SetTransform(matrix);
        return;
    }
    // The first body in state 1 takes the placement and the search ends there; the others are not
    // moved.
    for (RenRigidBodyStruct& entry : bodies) {
        if (entry.body == nullptr || entry.state != 1)
            continue;
        entry.body->SetTransform(matrix);
        break;
    }
}

void PhysicsComp::MoveComp(float dt, bool settling)
{
    if (Suspended())
        return;
    if (flags & PhysicsCompFlags::kCleanupEnabled)
        UpdateCleanup(dt);
    if (settling)
        SettleBodies();
    if (character)
        UpdateCharacter(dt);
    // Stays 0 when the block below is skipped, so UpdateNavigationCollision then sees a component
    // at rest.
    float speed = 0.0f;
    if (!HasCharacter() && typeCounts[2] == 0) {
        VintraMath::Vec4 direction;
        GetVelocityDirectionAndSpeed(direction, speed);
        cachedVelocity = VintraMath::Vec4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
    }
    if (TogglesNavigationCollision())
        UpdateNavigationCollision(speed);
}

// Waits, fades, then removes. With a cleanup time of 8 and a fade of 2, a body that slows down at
// 100 starts to fade at 108, has alpha 0.75 half a second later and is gone after the full 2.
void PhysicsComp::UpdateCleanup(float dt)
{
    const float now = GameTime();
    // A negative limit turns the speed check off, and the timer then depends on StartCleanupTimer
    // alone.
    if (cleanupMaxVelocity >= 0.0f) {
        VintraMath::Vec4 direction;
        float speed = 0.0f;
        GetVelocityDirectionAndSpeed(direction, speed);
        if (speed > cleanupMaxVelocity) {
            if (movingSince < 0.0f)
                movingSince = now;
            return;
        }
        // The first slow update after movement starts the whole wait again, so time spent moving
        // does not count.
        if (movingSince >= 0.0f) {
            endTime = now + cleanupTime;
            startTime = now;
            movingSince = -1.0f;
        }
    }
    if (movingSince >= 0.0f || now < endTime)
        return;
    // A fade time of 0 skips this block, which also keeps the division below from dividing by 0.
    if (fadeElapsed < fadeOutTime) {
        fadeElapsed += dt;
        const float alpha = std::clamp(1.0f - fadeElapsed / fadeOutTime, 0.0f, 1.0f);
        RenSetAlphaFade(renID, alpha, true);
        return;
    }
    // Hidden before alpha goes back to 1, so the faded record does not show again for a moment.
    RenSetVisible(renID, false, true);
    RenSetAlphaFade(renID, 1.0f, true);
    RenRemoveFromWorld(LiveRecord());
    // Holds the timer, so another update before the deferred destruction does not remove the
    // record a second time.
    movingSince = now;
    fadeElapsed = 0.0f;
    RenDestroyDeferred(renID);
}

void PhysicsComp::SettleBodies()
{
    // Compared with squared lengths, so it stands for a speed of about 0.001, for movement and
    // spin alike.
    constexpr float kRestingSquared = 1.0000001e-6f;
    bool resting = true;
    // One moving body keeps all of them awake. The test runs body by body under the lock, and
    // Deactivate is called after the locks are released, as it takes them itself.
    ForEachKitBody([&resting](MorvekPhysicsEntity_Havok& body) {
        const hkpRigidBody* kit = body.GetRigidBody();
        if (kit == nullptr || !resting)
            return;
        BodyLock hold(&body);
        const hkVector4& v = kit->getLinearVelocity();
        const hkVector4& w = kit->getAngularVelocity();
        resting = v.lengthSquared3() < kRestingSquared && w.lengthSquared3() < kRestingSquared;
    });
    if (resting)
        Deactivate();
}

// For a character, a transform computed from the body goes first. The proxy's is used only when no
// animation is running or physics is in control; otherwise the location keeps its value.
void PhysicsComp::SyncLocation()
{
    Ren* live = LiveRecord();
    LocationComp* place = live ? live->location : nullptr;
    MorvekPhysicsEntity_Havok* body = FirstKitBody();
    if (character && place) {
        VintraMath::Mat44 transform;
        const bool animated = Asks(&PhysicsCompHooks::hasAnimation);
        const bool physicsControl = Asks(&PhysicsCompHooks::underPhysicsControl);
        if (ComputeTransformFromBody(transform))
            place->SetMatrix(transform, false);
        else if ((!animated || physicsControl) && character->GetTransform(transform))
            place->SetMatrix(transform, false);
    } else if (!HasCharacter() && body) {
        // Awake here also means moved or changed since the last sync, which
        // this sync then takes in: the body reads unchanged until the next.
        const bool awake = body->IsActive();
        body->SetChanged(false);
        // A sleeping body has not moved, so its location is left alone unless a sync is pending.
        if (body->GetRigidBody() && place && bodies.front().state == 1 &&
            ((flags & PhysicsCompFlags::kLocationSyncPending) || awake)) {
            hkTransform transform;
            {
                BodyLock hold(body);
                transform = body->GetRigidBody()->getTransform();
            }
            place->SetMatrix(MorvekPhysics::HavokTransformToMat44(transform), false);
        }
    }
    // Cleared even when nothing was written, so a request lasts for one sync.
    flags &= ~PhysicsCompFlags::kLocationSyncPending;
}

// Slows dynamic bodies that animation has touched to at most speed 1 and spin 0.2, keeping the
// direction: (3, 0, 4) becomes (0.6, 0, 0.8). The limits are tested squared, hence 0.04 for the
// spin.
void PhysicsComp::ClampTouchedBodies()
{
    ForEachKitBody([](MorvekPhysicsEntity_Havok& body) {
        hkpRigidBody* kit = body.GetRigidBody();
        if (body.IsTouchedByAnimation() && kit && kit->isDynamic()) {
            BodyLock hold(&body);
            hkVector4 v = kit->getLinearVelocity();
            if (v.lengthSquared3() > 1.0f) {
                v.normalize3();
                kit->setLinearVelocity(v);
            }
            hkVector4 w = kit->getAngularVelocity();
            if (w.lengthSquared3() > 0.04f) {
                w.normalize3();
                w.mul4(0.2f);
                kit->setAngularVelocity(w);
            }
        }
        // Cleared for every kit body, dynamic or not, so the limit applies to one update per
        // touch.
        body.SetTouchedByAnimation(false);
    });
}

void PhysicsComp::UpdateComp(float)
{
    if (Suspended())
        return;
    // Comes before the phantom's box, which is built from the location that this call updates.
    SyncLocation();
    if (phantom) {
        const Ren* live = LiveRecord();
        const VintraMath::Vec4 at = live && live->location ? live->location->Position() : VintraMath::Vec4(0, 0, 0, 1);
        const float h = phantomHalfSize;
        // A cube about the position: a half size of 2 at x = 10 reaches from 8 to 12. Without a
        // location it sits about the origin.
        phantom->SetAabb(VintraMath::Vec4(at.x - h, at.y - h, at.z - h, 0.0f), VintraMath::Vec4(at.x + h, at.y + h, at.z + h, 0.0f));
    }
    ClampTouchedBodies();
}

} // namespace Morvek
