// The physics world over the physics kit: its memory, collision filter and
// listeners, and the per-frame set-up and step.
#pragma once

#include "physics/MorvekPhysicsWorld_Base.h"

#include <cstddef>
#include <vector>

class RenCollisionFilter;
class MorvekCollisionListener;

class MorvekPhysicsWorld_Havok : public MorvekPhysicsWorld_Base {
public:
    using StepCallback = void (*)(float dt);

    MorvekPhysicsWorld_Havok();
    virtual ~MorvekPhysicsWorld_Havok();

    virtual bool Initialize();
    void GiveMemory(void* block, size_t size);
    void SetStepCallback(StepCallback callback) { m_stepCallback = callback; }
    void SetCollisionFilter(RenCollisionFilter* filter) { m_filter = filter; }
    void AddCollisionListener(MorvekCollisionListener* listener);
    virtual void FrameSetup(float dt);
    virtual void Step(float dt, bool firstSubStep);  // calls the step callback after each step
    virtual void FinishLoad();                        // the first frame after a world load
    // A physics asset made from its packed bytes (the kit keeps its own copy);
    // null for no bytes. Released through ReleaseAsset.
    virtual void* LoadAsset(const void* data, size_t size);
    virtual void ReleaseAsset(void* asset);
    size_t GetLoadedAssetCount() const { return m_loadedAssets; }

    RenCollisionFilter* GetCollisionFilter() const { return m_filter; }
    size_t GetListenerCount() const { return m_listeners.size(); }
    size_t GetMemorySize() const { return m_memorySize; }

private:
    void* m_memory = nullptr;
    size_t m_memorySize = 0;
    StepCallback m_stepCallback = nullptr;
    RenCollisionFilter* m_filter = nullptr;
    std::vector<MorvekCollisionListener*> m_listeners;
    size_t m_loadedAssets = 0;
};
