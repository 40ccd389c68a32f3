// The physics kit's manager: the kit's memory and error reporting, each
// thread's kit state, the listener registries, the frame clock that tidies
// the kit's memory, and the shut-down that destroys what is left.
#pragma once

#include "physics/MorvekPhysicsManager_Base.h"
#include "physics/MorvekPhysicsObjects.h"

#include "hkError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class hkThreadMemory;
class hkpPhysicsContext;
class hkVisualDebugger;

// Kit messages: switched-off ids are ignored; asserts and errors capture a
// stack trace and answer true. The text is formatted, never past its buffer.
class hkMorvekErrorReporter : public hkDefaultError {
public:
    static constexpr size_t kMessageBytes = 512;

    int message(Message kind, int id, const char* description, const char* file, int line) override;

    // "file(line): [0xid] Kind : 'text'", cut to fit out (always terminated).
    static void Format(char* out, size_t outSize, int kind, int id, const char* description, const char* file, int line);
    static const char* KindName(int kind);  // empty for an unknown kind
};

// The kit state of an engine thread other than the main one: its own thread
// memory and a stack area. Destroying it quits.
class MorvekPhysicsExternalThread_Havok {
public:
    MorvekPhysicsExternalThread_Havok() = default;
    virtual ~MorvekPhysicsExternalThread_Havok();
    MorvekPhysicsExternalThread_Havok(const MorvekPhysicsExternalThread_Havok&) = delete;
    MorvekPhysicsExternalThread_Havok& operator=(const MorvekPhysicsExternalThread_Havok&) = delete;

    virtual bool Init(int stackSize);  // on the thread it serves; false before the manager's Init
    virtual bool Quit();

    hkThreadMemory* GetThreadMemory() const { return m_threadMemory; }

private:
    hkThreadMemory* m_threadMemory = nullptr;
    void* m_stackArea = nullptr;
    int m_stackSize = 0;
};

class MorvekPhysicsManager_Havok : public MorvekPhysicsManager_Base {
public:
    static constexpr float kGarbageInterval = 10.0f;  // seconds of frame time between memory tidies
    static constexpr int kStatCount = 9;
    static constexpr int kExternalThreadStack = 16000;
    static constexpr int kVisualDebuggerPort = 25001;

    MorvekPhysicsManager_Havok();
    ~MorvekPhysicsManager_Havok() override;
    MorvekPhysicsManager_Havok(const MorvekPhysicsManager_Havok&) = delete;
    MorvekPhysicsManager_Havok& operator=(const MorvekPhysicsManager_Havok&) = delete;

    static MorvekPhysicsManager_Havok* Get();  // the one live manager, or null

    bool Init(void* stackBuffer, size_t stackSize, bool visualDebugger, AllocFunc alloc, FreeFunc release) override;
    bool RegisterThreadMemory(void* buffer, size_t size) override;
    bool SetFrameTime(float seconds) override;
    bool ReservedQuery1() override { return true; }
    bool ReservedQuery2() override { return false; }
    bool ReservedQuery3() override { return false; }
    bool UpdateVisualDebugger(MorvekPhysicsWorld_Base* world, const float* cameraFrom, const float* cameraTo,
                              const float* cameraUp, float nearPlane, float farPlane, float fov) override;
    bool CollectGarbage() override;
    bool Shutdown() override;
    bool IsEntityRegistered(const MorvekPhysicsEntity_Base* entity) override;
    bool IsConstraintRegistered(const MorvekPhysicsConstraint_Base* constraint) override;
    bool AddEntityListener(MorvekPhysicsEntityListener* listener) override;         // each listener once
    bool RemoveEntityListener(MorvekPhysicsEntityListener* listener) override;      // false when absent
    bool AddConstraintListener(MorvekPhysicsConstraintListener* listener) override;
    bool RemoveConstraintListener(MorvekPhysicsConstraintListener* listener) override;
    bool AddCollisionListenerListener(MorvekPhysicsCollisionListenerListener* listener) override;
    bool RemoveCollisionListenerListener(MorvekPhysicsCollisionListenerListener* listener) override;
    void SetSortCollisionEvents(bool sort) { m_sortCollisionEvents = sort; }
    void GetObjectCounts(int32_t out[kStatCount]);

    void NotifyEntityCreated(MorvekPhysicsEntity_Base* entity);            // every entity listener, in order
    void NotifyEntityDestroyed(MorvekPhysicsEntity_Base* entity);
    void NotifyCollisionListenerCreated(MorvekCollisionListener* listener);  // every listener-listener, in order
    void NotifyCollisionListenerDestroyed(MorvekCollisionListener* listener);
    void NotifyConstraintCreated(MorvekPhysicsConstraint_Base* constraint);
    void NotifyConstraintDestroyed(MorvekPhysicsConstraint_Base* constraint);
    // The frame's physics step and the frame's end: the step is remembered,
    // the frame's time runs the memory clock.
    virtual void SetStep(float dt);
    virtual void FrameUpdate(float dt);

    bool GetSortCollisionEvents() const { return m_sortCollisionEvents; }
    float GetAccumulatedTime() const { return m_accumulatedTime; }
    int GetGarbageCollections() const { return m_garbageCollections; }
    float GetStep() const { return m_step; }
    size_t GetMemorySize() const;  // the calling thread's kit stack area
    bool IsInitialized() const { return m_initialized; }
    bool WantsVisualDebugger() const { return m_visualDebugger; }
    // The worlds the kit's viewers look at (every world with a kit world is
    // in it), and the visual debugger serving them when one was asked for.
    hkpPhysicsContext* GetPhysicsContext() const { return m_physicsContext; }
    hkVisualDebugger* GetVisualDebugger() const { return m_debugger; }
    size_t GetEntityListenerCount() const { return m_entityListeners.size(); }
    size_t GetConstraintListenerCount() const { return m_constraintListeners.size(); }
    const std::vector<MorvekPhysicsCollisionListenerListener*>& GetCollisionListenerListeners() const
    {
        return m_collisionListenerListeners;
    }

    // The per-step counters a world step clears and the contact events count up.
    static int32_t* StepCounters();  // four counters

private:
    bool m_initialized = false;
    bool m_visualDebugger = false;
    hkpPhysicsContext* m_physicsContext = nullptr;
    hkVisualDebugger* m_debugger = nullptr;
    bool m_sortCollisionEvents = true;
    float m_accumulatedTime = 0.0f;
    int m_garbageCollections = 0;
    float m_step = 0.0f;
    std::vector<MorvekPhysicsEntityListener*> m_entityListeners;
    std::vector<MorvekPhysicsConstraintListener*> m_constraintListeners;
    std::vector<MorvekPhysicsCollisionListenerListener*> m_collisionListenerListeners;
};

// The worker pool's thread hooks: each worker gets its kit state when it
// starts (kept in the worker's slot) and gives it up when it ends.
void MorvekPhysicsWorkerThreadStart(void** threadSlot);
void MorvekPhysicsWorkerThreadEnd(void** threadSlot);
