// Animation components: the pre-think, think, move and react steps of every animated entity.
#pragma once

#include <cstdint>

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
    virtual void Update(float dt); // the animation system's frame update

    // Switches the engine copies in at creation.
    bool layerSwitchA = false;
    bool layerSwitchB = false;
    bool layerSwitchC = false;
    void* physicsWorld = nullptr;
};

extern AnimationManager* gpAnimationManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
