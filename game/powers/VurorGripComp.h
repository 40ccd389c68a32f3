// A gripping character's hold on up to twenty objects and characters: the
// slots with their states and parameters, and the slot operations that the
// abilities, the player's steering, AI and scripts call. Each change tells
// the gripped Ren through its move-set signals and a grip message.
#pragma once

#include "game/powers/ElectricChargedCollisionListener.h"

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameMessage.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace Morvek {

class DMMAffectorComp;
class EventComp;
class PhysicsComp;

// One grip slot. A plain record: reactions receive a copy (CopyGripParams).
struct VurorGripParams {
    enum State : int32_t {
        kReserved = 0,
        kEnded = 1,
        kLiftStart = 2,
        kLifting = 3,
        kHolding = 4,
        kMoving = 5,
        kChoking = 6,
        kDropped = 7,
        kThrown = 8,
        kThrownAtTargetFirstFrame = 9,
        kThrownAtTarget = 10,
        kImpaled = 12,
        kFrozen = 15,
    };

    VurorGripParams() { Invalidate(); }
    void Invalidate();   // a free slot; the hold drive, choke values and choke ability are kept

    int32_t state = 0;
    RenID ren = 0;                 // 0: a free slot
    int32_t leader = -1;           // the slot this one follows; -1 none
    float timeInState = 0.0f;
    // Seconds the slot has gripped its Ren, and the limit a combo holding it
    // sets; the combo ends once the time reaches the limit.
    float holdTime = 0.0f;
    float holdLimit = 0.0f;
    // Lift: liftHeight, liftMaxTime, liftVuror, (unused), liftCounterVurorScaler,
    // liftLinearDamping, liftAngularDamping, liftMaxLinearVelocity, liftMaxAngularVelocity.
    float lift[9] = {};
    VintraMath::Vec4 moveScale;
    float moveDirection[3] = {};
    float moveDamping[3] = {};
    float gravitateOffset = 1.0f;
    float translateVuror = 0.0f, translateCounterVurorScaler = 0.0f, translateLinearDamping = 0.0f,
          translateAngularDamping = 0.0f, translateMaxAngularVelocity = 0.0f, translateMaxLinearVelocity = 0.0f;
    float holdLinearDamping = 0.0f, holdAngularDamping = 0.0f, holdMaxLinearVelocity = 0.0f,
          holdMaxAngularVelocity = 0.0f;
    bool aimAtTarget = false;
    float maxFlightTime = 0.0f;
    float throwValues[2] = {};     // carried for the abilities and reactions
    bool useGivenDirection = false;
    float throwRequestDirection[3] = {};
    float throwSpeed = 0.0f;
    float guidanceTime = 0.0f;
    RenID throwTarget = 0;
    float impale[3] = {};          // impaleDuration first
    uint32_t chokeDamageAbility = 0;   // asset key of the ability shaping the choke damage; 0 none
    float chokeDamageMin = 0.0f, chokeDamageMax = 0.0f;
    float crushVuror = 0.0f, crushVurorGrowth = 0.0f;
    float victimEnergyDrain = 0.0f, ownerEnergyGain = 0.0f;
    float liftTarget[3] = {};
    float linkOffset[3] = {};
    bool quickGrip = false;
    float quickGripTime = 0.0f;
    float verticalBand = -1.0f;    // -1: no band
    float minDistance = -1.0f;     // -1: no ring
    float maxDistance = -1.0f;
    bool emptyGrip = false;        // the slot grips nothing
    bool noReleaseReaction = false;   // a quiet release
    bool opened = false;              // the grip ability opened the slot
    uint32_t throwAbility = 0;     // asset key of the throw-at-target search's ability; 0 none
    RenID autoTarget = 0;
    float retargetTimer = 0.0f;
    bool restoreNavigationToggle = false;
    // What the lift start keeps: its ability, whether the hold may reach a
    // secondary object, its four extra values, and the let-go mark of a
    // target the lift's hit killed (its hold point is the lift target).
    AbilityAssetKey liftAbility;
    bool secondaryObject = false;
    float liftExtras[4] = {};
    bool letGo = false;
    bool aiHeld = false;           // an AI's carry steers the held object
};

// What a throw asks of a slot.
struct VurorGripThrowRequest {
    bool aimAtTarget = false;
    float maxFlightTime = 0.0f;
    float values[2] = {};
    bool useGivenDirection = false;
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    float guidanceTime = 0.0f;
    RenID target = 0;
};

// One frame's push on a gripped body, filled by the state handlers.
struct VurorGripDriveRequest {
    float target[3] = {};          // the world point the body is pulled toward
    float pullVuror = 0.0f;        // 0: no pull, the body only floats
    float linearDamping = 0.0f;    // carried from the slot; the drive does not read it
    float angularDecay = 0.0f;     // angular speed removed per second
    float maxAngularSpeed = 0.0f;
    float maxLinearSpeed = 0.0f;
    float counterVurorScaler = 0.0f;   // weight of the approach-angle term of the pull
    float axisDecay[3] = {};       // linear speed removed per second, per world axis
    float distanceDivisor = 1.0f;  // never 0
};

// The throw-at-target search of a slot's throw ability.
struct VurorGripThrowSearch {
    float range = 0.0f;
    float horizontalAngle = 0.0f;   // the targeting pyramid's half-angles, radians
    float verticalAngle = 0.0f;
};

// Tells a gripped Ren (or the parent it hangs on) what the grip did to it.
class MsgNotifyVurorGrip : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyVurorGrip)
    struct Fields {
        uint32_t type;     // name CRC of "Lift", "QuickGrip", "Drop", "Throw", "Invalidate" or "Replace"
        RenID locator;     // the gripped Ren when the message went to its parent; else 0
    };
    MsgNotifyVurorGrip(uint32_t type, RenID locator);
    GameMessage* Clone() const override { return new MsgNotifyVurorGrip(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// Tells a Ren a push struck it, and which kind of push.
class MsgNotifyVurorPush : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyVurorPush)
    struct Fields {
        uint32_t type;     // name CRC naming the kind of push
    };
    MsgNotifyVurorPush(uint32_t type);
    GameMessage* Clone() const override { return new MsgNotifyVurorPush(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// Tells a Ren a blade struck it: where and along which direction (the
// default hit location when the damage record has none), how hard and with
// which damage type.
class MsgNotifyGlaiveHit : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyGlaiveHit)
    struct Fields {
        VintraMath::Vec4 hitPos;
        VintraMath::Vec4 hitDirection;
        float damageAmount;
        uint32_t damageType;   // the record's 16-bit damage type, widened
    };
    explicit MsgNotifyGlaiveHit(const GameDamage& damage);
    GameMessage* Clone() const override { return new MsgNotifyGlaiveHit(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// Tells a Ren lightning struck it, and which kind of lightning.
class MsgNotifyVurorLightning : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyVurorLightning)
    struct Fields {
        uint32_t type;     // name CRC naming the kind of lightning
    };
    explicit MsgNotifyVurorLightning(uint32_t type);
    GameMessage* Clone() const override { return new MsgNotifyVurorLightning(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// Tells a Ren a lightning blast caught it; it carries nothing more.
class MsgNotifyLightningExplosionHit
    : public SimpleGameMessage<MsgNotifyLightningExplosionHit, MessageGroup::Vurizize> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyLightningExplosionHit)
    void PushToLua(lua_State*, int) const override {}   // no fields of its own
};

class VurorGripComp {
public:
    static constexpr int kSlotCount = 20;

    explicit VurorGripComp(RenID owner);
    ~VurorGripComp();
    VurorGripComp(const VurorGripComp&) = delete;
    VurorGripComp& operator=(const VurorGripComp&) = delete;

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    // Binds the owner's event component, clears the choke state, and makes
    // the effect Rens of the owner's ground and enemy markers.
    void Init();

    static bool IsSlotIndex(int slot) { return slot >= 0 && slot < kSlotCount; }
    VurorGripParams* Slot(int slot) { return IsSlotIndex(slot) ? &slots[slot] : nullptr; }   // null out of range

    int FindGrippedSlot(RenID ren) const;                  // -1 none; Ren 0 finds the first free slot
    int FindOrAllocateSlot(RenID ren, bool makeFocus);     // -1 when every slot holds another Ren
    bool LinkSlots(int leader, int follower, const float offset[3]);   // false for a bad or equal pair
    void ChangeSlotState(int slot, int state);             // a quick grip refuses state 5
    void StartGrip(int slot, const float liftParams[9]);
    void HoldSlot(int slot);
    void ReleaseSlot(int slot);
    void ThrowSlot(int slot, const VurorGripThrowRequest& request);   // a release without a usable direction
    void ImpaleSlot(int slot, const float values[3]);      // the followers are dropped
    // A combo's hold: the slot's Ren is held at the vector from where it is,
    // in state 12, until it is let go.
    void HoldSlotWithVector(int slot, const float vector[3]);
    void InvalidateSlot(int slot);
    void ReleaseAll();                                     // every active slot and every empty grip
    bool ReplaceSlotRen(RenID ren, int slot);              // false for a bad index
    bool CopyGripParams(RenID ren, VurorGripParams& out) const;   // false (nothing copied) when not held
    const float* GetThrowDirection() const { return throwDirection; }
    bool HasGrippedObjectInWorld() const;
    void ComputeThrowDirection(const float direction[3], RenID target);
    void QueueLastInputDirForThrow() { queuedThrowDirection = lastInputDirection; }
    // A recorded direction starts the stick's rest anew, so it outlives the rest by 0.15 s.
    void RecordInputDirection(const VintraMath::Vec4& direction)
    {
        lastInputDirection = direction;
        stickIdleTime = 0.0f;
    }
    const VintraMath::Vec4& GetLastInputDirection() const { return lastInputDirection; }
    void ClearOwnerAimFlags();
    // A target that blocked the lift's hit: kept as the blocker, and the grip
    // lets go of its focus.
    void RecordBlockedGrip(RenID blocker);

    // The frame: the stick-idle timer, then every occupied slot one step through its state.
    void Think();
    void MoveGrippedObject(int slot, const VintraMath::Vec4& scale, const VintraMath::Vec4& direction);
    void AimThrow(const float input[3]);   // zero clears; sets the owner's throw-direction signal
    // One frame of a choke's damage to the slot's Ren, drawn between the slot's
    // least and greatest damage per second, as a heavy hit from the owner.
    void ApplyChokeDamage(int slot, const float position[3], const float direction[3]);
    ElectricChargedCollisionListener* AllocateChargedListener();   // null when all five are in use
    // Gives a charged listener back: unbound from its object, free again. False for one not of this component.
    bool ReleaseChargedListener(ElectricChargedCollisionListener* listener);

    // The drive of gripped bodies: damping and speed caps until the body
    // settles, gravity cancelled, and a pull toward the request's target.
    void DriveGrippedObject(PhysicsComp& physics, const VurorGripDriveRequest& request);
    static float GetGrippedMass(const PhysicsComp& physics);   // a ragdoll's parts, else the bodies
    void ComputeLiftTarget(int slot, const float origin[3], float out[3]) const;   // where a move heads
    // A body thrown without a target leaves the slot and flies on, pushed
    // along the throw for its guidance time while it keeps its course.
    void LaunchThrownObject(int slot, PhysicsComp& physics);
    void ForgetGuidedRen(RenID ren);   // the Ren's guided flights end

    // The slot's automatic throw target follows the stick: a candidate in the
    // stick's way with a clear line from the object, kept or replaced by the
    // angle between it and the current one.
    void UpdateThrowAtTargetSystem(int slot);
    bool ReadThrowSearch(int slot, VurorGripThrowSearch& out) const;   // false without both ability definitions
    void ChooseThrowTarget(int slot, const VurorGripThrowSearch& search);   // one frame's choice

    // The flight guidance of thrown bodies, one entry per slot index.
    struct Guidance {
        RenID ren[kSlotCount] = {};     // 0: a free entry
        VintraMath::Vec4 direction[kSlotCount];
        float impulse[kSlotCount] = {};
        float timeLeft[kSlotCount] = {};
        float delayLeft[kSlotCount] = {};   // the push runs unchecked until it is spent
        float speedAdded[kSlotCount] = {};
    };

    RenID owner;
    VintraMath::Vec4 lastInputDirection;    // zero once the stick has rested 0.15 s
    VintraMath::Vec4 queuedThrowDirection;
    float throwDirection[3] = {};
    float stickIdleTime = 0.0f;
    EventComp* ownerEvents = nullptr;
    int32_t currentSlot = -1;
    bool primaryControl = true;             // the grip was started by the primary grip control
    bool chokeMode = false;
    bool singleObjectMode = false;          // a lift takes no group of nearby objects
    RenID blockedBy = 0;                    // the last target that blocked a lift
    bool victimDefeated = false;
    RenID focus = 0;
    float chokeTimerEnd = 0.0f, chokeTimerStart = 0.0f;
    int32_t chokeTimerMarker = -1;
    bool settled = false;
    RenID anchorRen = 0;   // the focus of a grip without an object
    // What the held characters' reactions share with the grip: the slam's
    // countdown (set to 0.6 by a slam, counted down by the held reactions),
    // a grip that holds on tight, and the request to drop a held character
    // with its timer (start, last, length; −1: not running).
    float slamTimer = 0.0f;
    bool tightGrip = false;
    bool dropRequested = false;
    float dropTimer[3] = {0.0f, 0.0f, -1.0f};
    // The grip's markers: the hand effect on the owner's hand locator, an
    // effect on the ground under a lifted object and one on the held object.
    uint32_t handEffect = 0;
    RenID handLocator = 0;
    RenID groundEffect = 0;
    RenID enemyEffect = 0;
    float groundHeight = 0.0f;
    // The bubble around the current object: a destructible actor spawned by
    // Init when the owner names one, and the affector on it that carries
    // its nodes, found on first use. Kept by handle; a bubble without an
    // affector is dropped for good.
    RenID bubbleRen = 0;          // destroyed with the component
    RenID bubbleAffectorRen = 0;
    bool bubbleActive = false;
    VurorGripParams slots[kSlotCount];
    Guidance guidance;
    static constexpr int kChargedListenerCount = 5;
    ElectricChargedCollisionListener chargedListeners[kChargedListenerCount];

private:
    enum class Op { kStart, kHold, kRelease, kThrow, kImpale, kInvalidate };
    // The operation on the slot, then on each follower in index order and on
    // theirs; `seen` keeps a linked loop from running a slot twice.
    void Run(int slot, Op op, const void* arg, uint32_t& seen);
    void RunOne(int slot, Op op, const void* arg);
    void ThinkSlot(int slot, float dt);
    void UpdateGroundMarker(int current);   // the ground under the current slot's object (-1 none)
    bool UpdateBubble(int current);          // false when the bubble was dropped this frame
    void UpdateMarkers(int current);         // the enemy and target markers
    void SpawnBubble();
    void CleanUpSlot(int slot);
    bool StillHolds() const;   // a slot lifts, holds, moves, chokes, impales or freezes a Ren in the world
    void LiftCharacter(int slot);
    bool LeftGrippedPose(int slot);   // dropped: the character left its gripped pose
    bool FollowLeader(int slot);      // false without a leader
    void HoldCharacter(int slot);
    void MoveCharacter(int slot);
    void MovePiece(int slot, DMMAffectorComp& piece);   // a destructible piece along the stick
    bool ChokeExpired(int slot);   // the choke timer ran out: the slot drops
    static VintraMath::Vec4 AimOf(RenID ren);   // the point to aim at on the Ren; zero without one
    void LiftBody(int slot, PhysicsComp& physics);
    void HeldTarget(int slot, float out[3]) const;
    void HoldBody(int slot, PhysicsComp& physics);
    void MoveBody(int slot, PhysicsComp& physics);
    void FlyAtTarget(int slot, PhysicsComp& physics);
    // A throw toward the camera drops the focus; one away from it may start the
    // player's payoff camera on a thrown character.
    void FaceThrow(int slot, bool payoff = false);
    void GuideThrownBodies(float dt);
    void SendGripMessage(int slot, const char* type);
    void PlayGripCue(int slot, uint32_t attribute);   // the gripped Ren's cue under the attribute
    void RestoreNavigation(int slot);
};

} // namespace Morvek
