#pragma once
// Morvek::AnimationComp: the animation of one entity. It owns the entity's
// chore manager, plays chores on it by name, and runs the entity's share of
// the think, move and react passes: playback, the turn from root motion,
// the rigid bodies that follow bones, constraints, jiggle bones and the final
// bone transforms.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "animation/gamelayer/BehaviorGlue.h"
#include "animation/gamelayer/ChoreManager.h"

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <memory>
#include <vector>

class BehaviorData;  // the game's, handed through to the glue
class MorvekPhysicsConstraint_Base;
class MorvekPhysicsEntity_Base;

struct AssetPackDescriptor;

namespace Morvek {

class MoveSetComp;
struct RenBehaviorScriptListener;

// One entry of the physics component's body list: a body that follows the
// bone when boneCrc is set, boneIndex is 0 or more and word is 0.
struct KeyframedBodyEntry {
    void* body;
    uint32_t boneCrc;
    int32_t boneIndex;
    uint32_t word;
};

// What the component asks of physics and the jiggle bones; empty slots are skipped.
struct AnimationCompServices {
    int (*bodyList)(RenID owner, KeyframedBodyEntry const** entries) = nullptr;   // the entry count
    bool (*bodyInPhysicsWorld)(void* body) = nullptr;
    void (*getBodyTransform)(void* body, VintraMath::TQPair& out) = nullptr;
    void (*setBodyVelocities)(void* body, VintraMath::Vec4 const& linear, VintraMath::Vec4 const& angular) = nullptr;
    void (*moveBodyToKeyframe)(void* body, VintraMath::Mat44 const& world, float dt) = nullptr;
    void (*placeBody)(void* body, VintraMath::Mat44 const& world) = nullptr;   // still, at the transform
    void (*addBodies)(void* const* bodies, int count) = nullptr;
    void (*removeBodies)(void* const* bodies, int count) = nullptr;
    bool (*hasJiggle)(RenID owner) = nullptr;
    void (*runJiggle)(RenID owner) = nullptr;
    // Carries the owner's jiggle bones along with a jump of the animation.
    void (*primeJiggle)(RenID owner) = nullptr;
    // The entity's player or AI controller fills a block's parameters.
    void (*fillBlockParams)(RenID owner, uint32_t chore, uint32_t block, Animation::Params& params) = nullptr;

    // Physical behaviours. The engine's game clock (none: 0).
    float const* gameTime = nullptr;
    // A named event to a script listener's entity, with no data.
    void (*sendNamedEvent)(const char* name, RenID target, const char* sender) = nullptr;
    // A bit of the entity's event-state word; false (value untouched) without an event component.
    bool (*eventBit)(RenID entity, int bit, bool& value) = nullptr;
    void (*setEventBit)(RenID entity, int bit) = nullptr;
    bool (*isDead)(RenID entity) = nullptr;
    RenID (*linkedCharacter)(RenID entity) = nullptr;  // whom the character component links the entity to
    // The climbable edges nearest the point within the radius, at most max; their count.
    struct Edge {
        VintraMath::Vec4 start, end;
        RenID owner = 0;
        void const* destructibleInfo = nullptr;  // the edge's destructible-object info, null for none
    };
    int (*findEdges)(VintraMath::Vec4 const& centre, float radius, Edge* out, int max) = nullptr;
    // The body of a destructible object for an edge's info; null when there is none.
    MorvekPhysicsEntity_Base* (*destructibleBody)(RenID owner, void const* info) = nullptr;
    // The AI characters within the radius of the point, at most max; their count.
    int (*aisInRadius)(VintraMath::Vec4 const& centre, float radius, RenID* out, int max) = nullptr;
    // The AI component's depth of the ground check under a lying body; false without an AI component.
    bool (*groundCheckDepth)(RenID entity, float& depth) = nullptr;
    void (*requestStop)(RenID entity) = nullptr;  // the mobility component stops
    // A grab notice to the entity from the owner.
    void (*sendOnGrab)(RenID to, RenID from, bool isLeftHand, bool isConstraining) = nullptr;
    // The behaviour glue: starts the behaviour kit over the physics world (the
    // animation manager's, as it holds it); a second call does nothing.
    bool (*startBehaviorKit)(void* physicsWorld) = nullptr;
    // Rebuilds the behaviour body pools the data's pool sizes ask for.
    void (*applyBehaviorPools)(BehaviorData const& data) = nullptr;
    // The glue's side of one character, owned by the component; unbound (or
    // null), the entity never goes physical and answers as without a body.
    BehaviorCharacter* (*createBehaviorCharacter)() = nullptr;
    // An empty override block of the glue's kind, owned by the caller; null unbound.
    BehaviorParams* (*newBehaviorParams)() = nullptr;
    // Prepares the manager for the body type (false: it stays inert).
    bool (*initBehaviorCharacter)(BehaviorCharacter& character, uint32_t bodyTypeCrc, const char* jointExpressions,
                                  Animation::Controller* controller, const void* modelAsset, bool highQuality) = nullptr;
    bool (*canActivateBehavior)(BehaviorCharacter const& character) = nullptr;  // a body is held or free to take
    // Starts the macro behaviour by name, taking a body when none is held.
    bool (*startMacroBehavior)(BehaviorCharacter& character, uint32_t nameCrc, ChoreManager* chores,
                               BehaviorParams const* params, uint32_t userValue, uint32_t typeFlags,
                               uint32_t collisionWord) = nullptr;
    bool (*stopMacroBehavior)(BehaviorCharacter& character, uint32_t nameCrc) = nullptr;
    // The same for a macro behaviour record the caller holds (a test behaviour).
    bool (*startMacroBehaviorRecord)(BehaviorCharacter& character, BehaviorMacroRecord const& record,
                                     ChoreManager* chores, BehaviorParams const* params, uint32_t userValue,
                                     uint32_t typeFlags, uint32_t collisionWord) = nullptr;
    bool (*stopMacroBehaviorRecord)(BehaviorCharacter& character, BehaviorMacroRecord const& record) = nullptr;
    // Reads a macro-behaviour file into records the caller owns, appended to
    // the list (the file read afresh with reload); the parse result.
    bool (*readMacroBehaviorFile)(const char* fileName, std::vector<BehaviorMacroRecord*>& out, bool reload) = nullptr;
    bool (*stopAllBehaviours)(BehaviorCharacter& character) = nullptr;
    bool (*deactivateBehavior)(BehaviorCharacter& character, ChoreManager* chores) = nullptr;  // gives the body back
    // The pose exchange after the physics step: the animated parts to the
    // kit, the kit's parts into the skeleton while a behaviour drives, and
    // the deformation watch.
    void (*exchangeBehaviorPose)(BehaviorCharacter& character, ChoreManager* chores, VintraMath::Mat44 const& world,
                                 float dt) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
AnimationCompServices& GetAnimationCompServices();

class AnimationComp {
public:
    static constexpr int kMaxVelocityBodies = 25;
    static constexpr int kMaxBodyList = 128;
    enum MoveState : int32_t { kMoveBegin = 0, kMoveAdvance = 1, kMoveRoot = 2, kMoveVelocities = 3, kMoveIdle = 4 };
    enum ReactState : int32_t {
        kReactBegin = 0, kReactConstraints = 1, kReactBehaviorPose = 2, kReactJiggleSetUp = 3,
        kReactJiggle = 4, kReactFinalPose = 5, kReactDone = 6, kReactIdle = 7
    };

    static uint32_t RandomAnimationCrc();
    static uint32_t LocomotionChoreCrc();
    static uint32_t ReactionChoreCrc();

    // Loads the chore set (or, for a ".choresetgroup.xml" name, every set of the
    // group) the name stands for; a set already loaded adds nothing.
    static void LoadChoreSetResource(const char* name);
    // World load: every chore-set or XML entry of the level's pack marked to
    // be preloaded is loaded as a chore-set resource.
    static void PreloadLevelChoreSets(AssetPackDescriptor const* levelPack);

    explicit AnimationComp(RenID owner);   // with a chore manager when the entity names a chore set
    virtual ~AnimationComp();
    AnimationComp(AnimationComp const&) = delete;
    AnimationComp& operator=(AnimationComp const&) = delete;

    void BindSiblingComps();
    // The bodies of the body-collision file (ragdollPhysicsAsset) named after
    // the skeleton's bones join the physics component as keyframed hit
    // bodies that follow those bones; the entity's body collision settings
    // then apply to every body.
    void BindRagdollBodies();
    void ReleaseOwnedObjects();

    Animation::PlaybackHandle PlayChoreBlockOnHandle(Animation::PlaybackHandle const& under, uint32_t chore,
                                                     uint32_t block, Animation::Params const* params, bool flag);
    Animation::PlaybackHandle PlayChoreBlockWithParams(uint32_t chore, uint32_t block, Animation::Params const* params,
                                                       bool flag);
    Animation::PlaybackHandle PlayChoreBlock(uint32_t chore, uint32_t block, bool flag);
    Animation::PlaybackHandle PlayChore(uint32_t chore, bool flag);
    Animation::PlaybackHandle PlayChoreRandomBlock(uint32_t chore, bool flag);
    // Plays the chore block continuing from a running playback (which fades
    // out under it); the invalid handle when the chore or block is unknown.
    Animation::PlaybackHandle PlayChoreFromPlayback(Animation::PlaybackHandle const& previous, uint32_t chore,
                                                    uint32_t block);
    float GetCurrentAnimTotalTime() const;   // −1 without a chore manager or an active block
    // A zeroed parameter block of a block's parameter kind (aim, angle, angle
    // hit reaction, lunge, lunge hit reaction, smooth locomote or speed);
    // null for any other kind.
    static Animation::Params* NewParamsOfKind(uint32_t kind);

    // How the chore block plays: kFullBody, kOverlayBlock, or kUnknownBlock
    // for an unknown chore or block (and for a random block of a chore whose
    // blocks disagree). A block with an overlay that names both halves of an
    // auto layer plays as that layer, so it counts as full-body.
    enum BlockKind : int { kFullBody = 0, kOverlayBlock = 1, kUnknownBlock = 2 };
    BlockKind IsOverlayBlock(uint32_t chore, uint32_t block) const;
    // A non-zero id of the chore block the pair names, the same for every
    // pair that names that block; 0 when the chore or the block is unknown.
    uint32_t GetChoreId(uint32_t chore, uint32_t block) const;
    // The block's overlay class; for the random block the class every block
    // of the chore shares. 0 for an unknown chore or block, an empty chore
    // or blocks that disagree.
    int32_t GetOverlayClass(uint32_t chore, uint32_t block) const;
    // How far the block's first clip carries "root[0]" from its start to its
    // end; zero when the chore, block, clip or track is missing.
    void GetBlockRootDisplacement(uint32_t chore, uint32_t block, VintraMath::Vec4& out) const;
    // The same for the block playing now; false (out zero) when it has no clip.
    bool GetActiveBlockRootDisplacement(VintraMath::Vec4& out) const;
    bool IsBehaviorActiveAndDriving() const { return behaviorDriving && choreManager && choreManager->IsBehaviorDriving(); }
    // The controller fills the parameters of a block without a runtime parameter setter.
    void FillBlockParams(uint32_t chore, uint32_t block, Animation::Params& params);
    // Gives the playback of the node id fresh parameters from the controller:
    // every frame for a block that asks for it, else only an overlay block in
    // the frame it reaches its end; never for a block that only takes its
    // parameter setter's.
    void RefreshActiveBlockParams(int32_t serial);

    // The frame.
    void ThinkStep(float dt);
    bool PrepareMoveStep();
    // The move step up to the new pose, its model space left to the frame's
    // pass; MoveStep then goes on from there once the pass has run.
    void AdvancePose(float dt, Animation::ModelSpacePass& modelSpace);
    void MoveStep(int argument, float dt);
    bool BeginReactStep();
    void ReactStep(int argument);

    RenID owner;
    Ren* renRecord;
    ChoreManager* choreManager = nullptr;
    MoveSetComp* moveSetComp = nullptr;   // the character's move set, kept by the move-set manager
    int32_t moveStepState = kMoveIdle;
    int32_t reactStepState = kReactIdle;
    int32_t jiggleStepCount = 0;
    int32_t jiggleStepsDone = 0;
    // Set by an animation jump: the next react pass primes the jiggle bones
    // and runs six jiggle updates.
    uint8_t jigglePrime = 0;
    void RequestJigglePrime() { jigglePrime = 1; }
    struct KeyframedBody {
        void* body;
        VintraMath::TQPair current;
        VintraMath::TQPair target;
        VintraMath::Vec4 linear;
        VintraMath::Vec4 angular;
    };
    KeyframedBody keyframedBodies[kMaxVelocityBodies] = {};
    VintraMath::TQPair keyframeRootTransform;
    int32_t keyframedBodyCount = 0;
    float componentAge = 0.0f;
    float frameTime = 0.0f;   // the last think step's
    bool hasKeyframedBodies = false;
    bool keyframedBodiesInWorld = false;
    bool readdKeyframedBodies = false;
    // The entity was placed: bodies in the world that collide are put back
    // at the new place by the next drive rather than swept there.
    void OnLocationChanged();
    int32_t directlyMovedBodies = 0;   // bodies past the velocity batch moved straight to their bones this frame

    void RemoveKeyframedBodies();

    // --- physical behaviours ---------------------------------------------------------------
    // Events the behaviour kit reports to the component.
    enum BehaviorEvent : int {
        kEventUnknown = 0, kEventCollision = 13, kEventConstrainLeftHand = 15, kEventConstrainRightHand = 16
    };
    class AnimBehaviorFeedback : public BehaviorFeedback {
    public:
        explicit AnimBehaviorFeedback(AnimationComp* comp) : mComp(comp) {}
        void OnBehaviorEvent(int index, BehaviorParams const& params, BehaviorContact const* contact) override;
        bool received[BehaviorCharacter::kEventCount] = {};

    private:
        AnimationComp* mComp;
    };
    class CollisionBehaviorFeedback : public BehaviorFeedback {
    public:
        explicit CollisionBehaviorFeedback(AnimationComp* comp) : mComp(comp) {}
        void OnBehaviorEvent(int index, BehaviorParams const& params, BehaviorContact const* contact) override;

    private:
        AnimationComp* mComp;
    };

    bool CreateBehaviorCharacter();
    bool HasPhysicalCharacter() const { return behaviorCharacter != nullptr; }
    bool IsBlendingToAnimation() const { return behaviorCharacter && blendState != 0; }
    // The physical character refuses new behaviour requests while it blends
    // back to animation (a return from behaviour control changes nothing).
    bool IsPhysicalCharacterLocked() const { return IsBlendingToAnimation(); }
    bool IsBehaviorBodyAvailable() const;
    bool BehaviorsDrivePosition() const;
    bool BehaviorsDriveRotation() const;
    bool ConsumeBehaviorEvent(int index, bool clear);
    int GetPhysicalPartCount() const;
    MorvekPhysicsEntity_Base* GetPhysicalPart(int index) const;
    MorvekPhysicsEntity_Base* FindPhysicalPartByBone(uint32_t boneCrc) const;
    uint32_t GetPhysicalPartForEntity(MorvekPhysicsEntity_Base const* body) const;  // the part's descriptor
    bool IsPhysicalPartEnabled(int index) const;
    void UpdatePartDeadCollision();   // the parts meet what 0x80 names only while the entity lives
    void AddBehaviorFeedback(BehaviorFeedback* receiver);
    void RemoveBehaviorFeedback(BehaviorFeedback* receiver);
    void SetScriptListener(RenBehaviorScriptListener* listener);

    bool StartBehavior(uint32_t nameCrc, BehaviorParams const* params, bool driving, bool exclusiveCollision);
    // A behaviour record's start, as StartBehavior's, also for an entity
    // outside the world (a test behaviour from a file).
    bool StartTestBehavior(BehaviorMacroRecord const& record, BehaviorParams const* params, bool driving,
                           bool exclusiveCollision);
    bool StopBehavior(uint32_t nameCrc);
    bool StopBehaviorRecord(BehaviorMacroRecord const& record);   // false when it is not running
    void StopAllBehaviors();
    bool StopPhysicalCharacter(bool restoreCollision, bool freezeAnimation);  // whether a body was active
    bool ReturnFromBehaviorControl(BehaviorParams const* blend, float duration, BehaviorParams const* behavior,
                                   bool throughBehavior);
    void CancelBlendToAnimation();
    void UpdateBlendToAnimation(float dt);
    void SetStationaryTimers(float time, float minSpeed, float delay, bool onlyIfDisabled);
    bool StationaryTimersExpired(float elapsed);
    void ResetStationaryTimers();
    bool IsBodyStationary();
    // What the entity stands on does over a frame: its velocity (with the
    // turn's share at the reference point) and its turn about y.
    void GetSupportMotion(VintraMath::Vec4& velocity, VintraMath::Mat44& rotation) const;
    void ForwardBehaviorEventToScript(int index, BehaviorParams const& params);

    // Get-ups.
    enum GetupPosition : int32_t {
        kGetupNone = 0, kGetupFront = 1, kGetupBack = 2, kGetupLeft = 3, kGetupRight = 4, kGetupUpright = 5,
        kGetupSlidingFront = 6, kGetupSlidingBack = 7, kGetupAirborneUpright = 8, kGetupAirborneUpsideDown = 9
    };
    int32_t DetermineGetupPosition();
    int32_t DetermineAirbornePosition() const;
    bool IsLyingDown() const;
    bool IsBodyStraight() const;
    Animation::PlaybackHandle BeginGetup(int32_t position, uint32_t chore, bool chooseRandom, uint32_t block,
                                         float blendFraction);

    // Hands: grabs and the overlay slots.
    enum Limb : int32_t { kLeftHand = 0, kRightHand = 1, kLeftFoot = 2, kRightFoot = 3, kNoLimb = 5 };
    enum OverlaySlot : int { kSlotLeftHand = 0, kSlotRightHand = 1, kSlotFace = 2 };
    static constexpr float kNothingFound = 3.4028235e38f;
    bool PlaySlotChore(int slot, uint32_t chore, uint32_t block);
    void StopSlotChore(int slot);
    bool GrabWithHand(int hand, MorvekPhysicsEntity_Base* held, VintraMath::Vec4 const& heldPivot,
                      VintraMath::Vec4 const& handPivot, float strength);
    bool GrabPointWithHand(int hand, VintraMath::Vec4 const& point, VintraMath::Vec4 const& handPivot, float strength);
    bool GrabWithLeftHand(MorvekPhysicsEntity_Base* held, VintraMath::Vec4 const& heldPivot,
                          VintraMath::Vec4 const& handPivot, float strength)
    {
        return GrabWithHand(kLeftHand, held, heldPivot, handPivot, strength);
    }
    bool GrabWithRightHand(MorvekPhysicsEntity_Base* held, VintraMath::Vec4 const& heldPivot,
                           VintraMath::Vec4 const& handPivot, float strength)
    {
        return GrabWithHand(kRightHand, held, heldPivot, handPivot, strength);
    }
    void ReleaseLeftHandGrab() { ReleaseHandGrab(kLeftHand); }
    void ReleaseRightHandGrab() { ReleaseHandGrab(kRightHand); }
    void ReleaseHandGrab(int hand);
    bool ReleaseGrabIfBroken(int hand);
    void ReleaseAllGrabs();
    // Lets go of the object the hand grabs unless the hand keeps it; false
    // when the hand grabs nothing, a point or ledge, or keeps its hold.
    bool ReleaseHandIfHolding(int hand);
    bool ReleaseLeftHandIfHolding() { return ReleaseHandIfHolding(kLeftHand); }
    bool ReleaseRightHandIfHolding() { return ReleaseHandIfHolding(kRightHand); }
    MorvekPhysicsEntity_Base* GetHandHeldEntity(int hand);
    void SetGrabStrength(float strength);
    void UpdateGrabStrengths(float dt);
    static float ClosestPointOnSegment(VintraMath::Vec4 const& a, VintraMath::Vec4 const& b, VintraMath::Vec4 const& p,
                                       VintraMath::Vec4& out);
    struct GrabTarget {
        RenID owner = 0;
        VintraMath::Vec4 start, end, point;
        MorvekPhysicsEntity_Base* body = nullptr;
        uint32_t word = 0;
        void const* destructibleInfo = nullptr;
    };
    // From the bone's behaviour part, else the physics body of that bone,
    // else the entity's position, to the nearest point of the segment.
    float DistanceFromBoneToSegment(VintraMath::Vec4 const& a, VintraMath::Vec4 const& b, VintraMath::Vec4& out,
                                    uint32_t boneCrc) const;
    float FindNearestLedge(MorvekPhysicsEntity_Base* hand, float radius, GrabTarget& out) const;
    float FindNearestGrabLimb(int hand, MorvekPhysicsEntity_Base* handPart, float radius, GrabTarget& out);
    float FindNearestGrabTarget(int hand, MorvekPhysicsEntity_Base* handPart, float radius, GrabTarget& out);
    // With grabNow and reportFound, a target within the radius is also
    // reported (found and its point) without starting the grab behaviour.
    bool UpdateHandGrab(int hand, float radius, float reach, bool& grabbed, float strength, bool& found,
                        VintraMath::Vec4& grabPoint, bool grabNow, bool reportFound = false);

    MorvekPhysicsConstraint_Base* grabConstraints[2] = {};  // left, right
    bool keepHold[2] = {};   // the hand does not let go of its grab when asked to let go if it may
    float grabStrength[2] = {10.0f, 10.0f};
    float grabStrengthRate[2] = {-0.5f, -0.5f};
    float maxGrabStrength = 10.0f;
    bool grabStrengthChanges = true;
    float refillTime[2] = {};
    float refilledAt[2] = {};
    int32_t partnerLimb[2] = {kNoLimb, kNoLimb};
    RenID limbPartners[4] = {};
    VintraMath::Vec4 grabTargetStart, grabTargetEnd;
    uint32_t grabTargetWord = 0;
    float collisionGraceTime = 0.2f;
    float lastHitImpulse = 0.0f;
    VintraMath::Vec4 lastHitPosition;
    bool behaviorDriving = false;
    BehaviorCharacter* behaviorCharacter = nullptr;  // the glue's, owned
    int32_t blendState = 0;
    float blendTimer = 0.0f, blendDelay = 0.0f, blendDuration = 0.0f;
    std::unique_ptr<BehaviorParams> blendParams;  // the glue's block, made at the first blend
    bool blendParamsGiven = false;
    bool blendThroughBehavior = false;
    float stationaryTimer = 0.0f, stationaryTime = 1.0f, minAverageSpeed = 0.5f, checkDelay = 0.0f,
          checkDelayTimer = 0.0f;
    AnimBehaviorFeedback animFeedback{this};
    CollisionBehaviorFeedback collisionFeedback{this};
    bool collisionFeedbackEnabled = true;
    bool hardHitVoicePending = false;
    RenBehaviorScriptListener* scriptListener = nullptr;
    Animation::PlaybackHandle overlaySlots[3] = {};
    uint32_t ragdollPhysicsAsset = 0;
    uint32_t savedCollisionFlags = 0;
    bool dropFromHanging = false;   // set by scripts: a hanging hold lets go
    bool handReleasesAllowed = true; // behaviour feedback may let a hand's grab go
    bool drawSkeleton = false;      // set by scripts: the skeleton is drawn for debugging

    // The length in seconds of the first animation of the block playing now;
    // −1 without a chore manager, a playing block or an animation.
    float GetCurrentAnimDuration();

private:
    // The ball-and-socket joint of the hand's part (by bone name) to the held
    // body or, without one, to the world point; false when the hand may not grab.
    bool MakeGrabConstraint(int hand, const char* partName, MorvekPhysicsEntity_Base* held,
                            VintraMath::Vec4 const& heldPivot, VintraMath::Vec4 const& handPivot, float strength);
    void ApplyRootRotation();
    void DriveKeyframedBodies(float dt);
    void GetBoneWorldMatrix(int bone, VintraMath::TQPair const& root, VintraMath::Mat44& out) const;
    VintraMath::TQPair BoneModelSpace(int bone) const;
    bool OwnerFlag(uint32_t flag) const;
    // The start shared by names and records: the body, collisions and
    // driving around the glue's start of the one or the other.
    bool StartBehaviorWith(uint32_t nameCrc, BehaviorMacroRecord const* record, BehaviorParams const* params,
                           bool driving, bool exclusiveCollision);
};

template <>
struct SortedCompOwner<AnimationComp> {
    static RenID Get(const AnimationComp* comp) { return comp->owner; }
};

} // namespace Morvek
