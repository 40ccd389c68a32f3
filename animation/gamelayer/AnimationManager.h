// Animation components: the pre-think, think, move and react steps of every animated entity.
#pragma once

#include "animation/gamelayer/AnimationComp.h"

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstdint>

class BehaviorData;

namespace Morvek {

class ChoreManager;

class AnimationManager {
public:
    AnimationManager();
    virtual ~AnimationManager();
    AnimationManager(AnimationManager const&) = delete;
    AnimationManager& operator=(AnimationManager const&) = delete;

    virtual void PreThink();
    // The passes: a frame time of exactly 0 touches no component.
    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void ReactAll(float dt);
    // Keeps each model's skeleton level and its request in step with the skeleton.
    virtual void SyncSkeletonLods();
    virtual void InitPostWorldLoad();
    // Loads the physical-behaviour assets of the body types whose pool sizes are set.
    virtual void PreloadBehaviorAssets(const BehaviorData& data);
    virtual void Update(float dt); // the animation system's frame update

    // Switches the engine copies in at creation.
    bool layerSwitchA = false;
    bool layerSwitchB = false;
    bool layerSwitchC = false;
    void* physicsWorld = nullptr;
    virtual void DestroyComp(RenID ren);  // entity destruction: DestroyAnimationComp
    virtual void DestroyAllComps();       // world unload: DestroyAll

    // The entity's animation component (one per entity) with its body collision file (actor load).
    virtual void CreateAnimationComp(RenID ren, uint32_t bodyCollisionFile);
    virtual void InitAnimationComp(RenID ren);
    virtual bool HasAnimationComp(RenID ren) const;
    AnimationComp* GetAnimationComp(RenID ren) const;
    void DestroyAnimationComp(RenID ren);
    void DestroyAll();   // from the highest RenID down
    size_t Count() const { return mComps.size(); }

    // The entity's chore manager through the process-wide manager; null without one.
    static ChoreManager* GetChoreManager(RenID ren);

private:
    void StartBehaviorKit();  // once, at the first initialisation that finds the game's glue

    SortedCompPtrList<AnimationComp> mComps;
    Animation::ModelSpacePass mModelSpace;   // the move pass's, between the poses and what reads them
    bool mBehaviorKitStarted = false;
};

extern AnimationManager* gpAnimationManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
