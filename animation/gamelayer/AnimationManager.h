// Animation components: the pre-think, think, move and react steps of every animated entity.
#pragma once

#include <set>

#include "engine/entity/Ren.h"

#include <cstdint>

class BehaviorData;

namespace Morvek {

class AnimationManager {
public:
    AnimationManager();
    virtual ~AnimationManager();

    virtual void PreThink();
    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void ReactAll(float dt);
    virtual void InitPostWorldLoad();
    // Loads the physical-behaviour assets of the body types whose pool sizes are set.
    virtual void PreloadBehaviorAssets(const BehaviorData& data);
    virtual void Update(float dt); // the animation system's frame update

    // Switches the engine copies in at creation.
    bool layerSwitchA = false;
    bool layerSwitchB = false;
    bool layerSwitchC = false;
    void* physicsWorld = nullptr;
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // The entity's animation component with its body collision file (actor load).
    virtual void CreateAnimationComp(RenID ren, uint32_t bodyCollisionFile);
    virtual void InitAnimationComp(RenID) {}
    virtual bool HasAnimationComp(RenID ren) const;

private:
    std::set<RenID> mComps;  // entities given a component
};

extern AnimationManager* gpAnimationManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
