#pragma once
// Morvek::AnimationComp: the animation of one entity. It owns the entity's
// chore manager, plays chores on it by name, and runs the entity's share of
// the think, move and react passes: playback, the turn from root motion,
// the rigid bodies that follow bones, constraints, jiggle bones and the final
// bone transforms.

#include "animation/gamelayer/ChoreManager.h"

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek {

class MoveSetComp;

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
    // The entity's player or AI controller fills a block's parameters.
    void (*fillBlockParams)(RenID owner, uint32_t chore, uint32_t block, Animation::Params& params) = nullptr;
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

    explicit AnimationComp(RenID owner);   // with a chore manager when the entity names a chore set
    virtual ~AnimationComp();
    AnimationComp(AnimationComp const&) = delete;
    AnimationComp& operator=(AnimationComp const&) = delete;

    void BindSiblingComps();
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
    int32_t directlyMovedBodies = 0;   // bodies past the velocity batch moved straight to their bones this frame

    void RemoveKeyframedBodies();

private:
    void ApplyRootRotation();
    void DriveKeyframedBodies(float dt);
    void GetBoneWorldMatrix(int bone, VintraMath::TQPair const& root, VintraMath::Mat44& out) const;
    VintraMath::TQPair BoneModelSpace(int bone) const;
    bool OwnerFlag(uint32_t flag) const;
};

template <>
struct SortedCompOwner<AnimationComp> {
    static RenID Get(const AnimationComp* comp) { return comp->owner; }
};

} // namespace Morvek
