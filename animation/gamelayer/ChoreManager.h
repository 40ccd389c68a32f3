#pragma once
// Morvek::ChoreManager: one animated entity's playback. It binds the entity's
// model skeleton, plays chore blocks by name (first, random, named, with the
// restart rule and the constant-time rate), tells the entity's character the
// root motion as a velocity, and reports a finished block once to the AI
// and the visual scripts.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "animation/core/BoneIndexSet.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/PlaybackManager.h"
#include "animation/gamelayer/ChoreLimbCollider.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Sphere.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <string>

namespace Morvek {

class ModelInstance;


// What playback asks of the rest of the game about its entity. Each slot may
// be empty; the engine fills them when it starts, tests with recorders.
struct ChoreManagerServices {
    // The entity's world transform; false leaves out untouched. Unset: the location component's matrix.
    bool (*worldTransform)(RenID owner, VintraMath::TQPair& out) = nullptr;
    // The character's velocity from animation, with whether it is kept level.
    void (*setAnimationVelocity)(RenID owner, VintraMath::Vec4 const& velocity, bool horizontal) = nullptr;
    // The character's physical translation accumulated this frame, in units
    // per second; false for an entity that is no character.
    bool (*physicalTranslation)(RenID owner, VintraMath::Vec4& out) = nullptr;
    // The visual scripts' event router: the event with the entity as data and sender.
    void (*routeEvent)(uint32_t eventCrc, RenID owner) = nullptr;
    // The AI brain's message entry.
    void (*sendBrainMessage)(RenID owner, uint32_t message, int32_t argument) = nullptr;
    // The physics component's collision flags 0x13FF on or off.
    void (*setCollisionFlags)(RenID owner, bool on) = nullptr;
    // The active game camera's eye; false when there is none.
    bool (*cameraEye)(VintraMath::Vec4& out) = nullptr;
    // Whether a world-space sphere touches the active game camera's frustum.
    bool (*sphereInView)(VintraMath::Sphere const& sphere) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
ChoreManagerServices& GetChoreManagerServices();

class ChoreManager : public Animation::PlaybackManager {
public:
    static constexpr uint32_t kBlockFinishedMessage = 0x69F2E0A2;
    static constexpr int kMaxMinimalBones = 150;

    static ChoreManager* Create(RenID owner, const char* choreSetName);   // tree rebuilt
    ChoreManager(RenID owner, const char* choreSetName);
    ~ChoreManager() override;

    bool SetChoreSet(const char* name) override;
    Animation::PlaybackHandle TransitionToChoreBlock(uint32_t choreCrc, uint32_t blockCrc,
                                                     Animation::Params const* params, bool instant) override;
    void ClearNodes(bool fast) override;
    void RebuildTree() override;
    void BeginUpdate(Animation::PlaybackTaskList* tasks) override;
    void GetRootMotion(Animation::PlaybackTaskList* tasks) override;
    virtual bool FadeOutHandle(Animation::PlaybackHandle const& handle, bool immediate);

    // Builds the skeleton from the instance's first level's model through the
    // shared registry and binds it. A skeleton with a bone whose parent does
    // not come before it is refused: the message says which, nothing is bound.
    bool BindModelSkeleton(ModelInstance* instance);
    Animation::Skeleton* GetSkeleton() const { return mBoundSkeleton; }
    // The entity's IK attributes to the bound skeleton's hinge axes, the
    // constraint solver and the IK solver; nothing for an owner without a record.
    void ApplyIkAttributes();
    std::string const& GetLastBindMessage() const { return mBindMessage; }
    // The bones an entity out of view still evaluates: from the entity's
    // minimal bone list asset, or from the list given. Names the skeleton lacks
    // are skipped and the first 150 bones found are kept.
    void LoadMinimalBoneList();
    void LoadMinimalBoneList(MinimalBoneListDef const* list);
    Animation::BoneIndexSet const& GetMinimalBones() const { return mMinimalBones; }
    // Whether the entity may be seen: without a record, a camera or a display
    // it counts as seen; near the camera (within its model's last level of
    // detail) it is; otherwise when its model's bounding sphere, grown by the
    // distance it moved this frame, touches the camera's frustum. An entity
    // out of view evaluates only its minimal bones.
    bool IsInView() const;

    // Requests.
    Animation::PlaybackHandle PlayChore(uint32_t choreCrc, Animation::Params const* params, bool instant);
    Animation::PlaybackHandle PlayRandomBlock(int* outIndex, uint32_t choreCrc, Animation::Params const* params,
                                              bool instant, int avoid);
    Animation::PlaybackHandle PlayRandomBlock(uint32_t choreCrc, Animation::Params const* params, bool instant);
    Animation::PlaybackHandle PlayBlock(Animation::Block const* block, Animation::Params const* params, bool instant);

    // Lookups and queries.
    Animation::Chore* FindChore(uint32_t choreCrc) const;
    Animation::Block* FindBlock(uint32_t choreCrc, uint32_t blockCrc) const;
    Animation::Block const* ResolveChoreBlock(uint32_t choreCrc, uint32_t blockCrc, Animation::Params const* params);
    bool HasActiveBlock();
    bool IsActiveBlockFinite();
    bool CanActiveBlockEnd();
    bool IsActiveBlock(uint32_t choreCrc, uint32_t blockCrc);
    bool IsChoreBlockPlaying(uint32_t choreCrc, uint32_t blockCrc);
    bool IsChoreActive(uint32_t choreCrc);
    bool IsBlockPlaying(int32_t id);
    bool IsActiveBlockFinished() const { return mActiveBlockFinished; }

    // The frame, driven by the animation component.
    void StartUpdate(float dt);
    void Step(Animation::PlaybackTaskList* tasks) { Update(tasks); }
    void ResetConstraintUpdate() { mConstraintUpdateState = 0; }
    // The constraint pass on the evaluated pose, when the engine allows it,
    // the chore set has constraints and the constraint mode is not 0.
    void UpdateConstraints();
    void ResetConstraintSolver();   // the entity was teleported or left the world
    static bool& ConstraintSolvingEnabled();   // the engine's option; on by default
    int32_t GetConstraintUpdateState() const { return mConstraintUpdateState; }
    void Think() {}

    RenID GetOwner() const { return mOwner; }
    // Given to every block controller of this manager's tree (through the node factory).
    GameBlockEventCallback* GetEventCallback() { return &mEventCallback; }
    VintraMath::TQPair const& GetRootDelta() const { return mRootDelta; }
    bool IsBehaviorDriving() const { return mBehaviorDriving; }
    void SetBehaviorDriving(bool on) { mBehaviorDriving = on; }
    bool GetFreezeAnimation() const { return mFreezeAnimation; }
    void SetFreezeAnimation(bool on) { mFreezeAnimation = on; }
    bool ChoreSetHasConstraints() const { return mChoreSetHasConstraints; }
    int32_t GetConstraintDebugDraw() const;   // the solver's debug-draw mode; 0 without the game's solver
    void SetConstraintDebugDraw(int32_t mode);
    void SetCollisionEnabled(bool on);
    bool IsCollisionEnabled() const { return mCollisionEnabled; }

    // The collider of the feet and hands, set up on first use with the limbs
    // of "lFoot[0]", "rFoot[0]", "lHand[0]" and "rHand[0]" the skeleton has and
    // the bodies of the entity's physics component; without "Hips[0]" (or
    // without physics) it stays not set up and corrects nothing.
    ChoreLimbCollider* GetLimbCollider();

    static Animation::PlaybackHandle const& LocomotionHandle();
    static Animation::PlaybackHandle const& ReactionHandle();

private:
    void ApplyRootMotion(float dt);
    void ApplyPlaybackRate(Animation::BlockController& controller);
    // Takes back a layer that could not be completed: a transition gives
    // its place back to what it was leaving, an overlay loses its base.
    void RemoveLayerNode(Animation::PlaybackNode* node, Animation::PlaybackNode* layer);
    void OnBlockFinished(Animation::BlockController& controller);
    bool OwnerWorldTransform(VintraMath::TQPair& out) const;
    bool AnyBlockDrivesRoot() const;
    bool NodeIsFadingOut(Animation::PlaybackNode const* node) const;

    RenID mOwner;
    GameBlockEventCallback mEventCallback;
    bool mCollisionEnabled = false;
    Animation::Skeleton* mBoundSkeleton = nullptr;
    GameAnimModelDataRegistry::Entry mModelData;   // the shared arrays the skeleton borrows
    std::string mBindMessage;
    Animation::BoneIndexSet mMinimalBones;
    bool mActiveBlockFinished = true;
    int32_t mLastActiveControllerId = 0;
    bool mBehaviorDriving = false;
    bool mFreezeAnimation = false;
    VintraMath::TQPair mRootDelta;
    int32_t mFinishPending = 0;
    int32_t mConstraintUpdateState = 0;
    bool mChoreSetHasConstraints = false;
    ChoreLimbCollider mLimbCollider;
    bool mLimbColliderBound = false;
};

} // namespace Morvek
