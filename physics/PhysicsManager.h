// Physics components of entities: their pool, their creation, set-up from
// the entity's rigid-body attributes, their frame passes and the work of the
// first frame after a world load.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "physics/PhysicsComp.h"

#include "engine/entity/CompsInRadius.h"

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

// What the physics debug view draws with: world-space points, lines and
// triangles in a colour (red, green, blue, alpha); each returns the
// renderer's result of the draw, 0 when it did not begin.
struct PhysicsDebugDraw {
    uint32_t (*point)(const VintraMath::Vec4& p, const VintraMath::Vec4& colour) = nullptr;
    uint32_t (*line)(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& colour) = nullptr;
    uint32_t (*triangle)(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& c,
                         const VintraMath::Vec4& colour) = nullptr;
};

// The camera the debug view is seen from.
struct PhysicsDebugView {
    VintraMath::Vec4 eye, target, up;
    float nearPlane = 0.0f, farPlane = 0.0f, fieldOfView = 0.0f;
};

// What the components ask of the animation, behaviour and character layers
// about their entity. The engine binds them; an empty slot answers no (and
// leaves its output alone).
struct PhysicsCompHooks {
    bool (*hasAnimation)(uint32_t ren) = nullptr;
    // The entity's playback hands its place to physics (its character walks
    // by the proxy); switching on also gives the bodies every collision back.
    bool (*underPhysicsControl)(uint32_t ren) = nullptr;
    void (*setPhysicsControl)(uint32_t ren, bool on) = nullptr;
    bool (*behaviorDriving)(uint32_t ren) = nullptr;     // a physical behaviour poses the entity's ragdoll
    bool (*followBehaviorBody)(uint32_t ren) = nullptr;  // and asks the entity to follow its body
    // This frame's root-motion velocity from the character component, whose
    // motion-delta accumulator starts again; false without one.
    bool (*takeRootMotionVelocity)(uint32_t ren, VintraMath::Vec4& out) = nullptr;
    // A velocity given to the character becomes the character component's
    // translation, so the next move pass keeps it.
    void (*recordCharacterTranslation)(uint32_t ren, const VintraMath::Vec4& velocity) = nullptr;
    bool (*boneModelMatrix)(uint32_t ren, int bone, VintraMath::Mat44& out) = nullptr;  // the bone in model space
    bool (*spineBindHeight)(uint32_t ren, float& out) = nullptr;  // of "Spine[0]" in the bind pose
    // The ragdoll's spine part in the world and the lowest height of its valid parts.
    bool (*ragdollSpine)(uint32_t ren, VintraMath::Mat44& spine, float& lowestPart) = nullptr;
    bool (*isPlayer)(uint32_t ren) = nullptr;
    // The navigation manager decides from the entity's bounds, mass and
    // attributes whether it becomes an obstacle.
    void (*offerToNavigation)(uint32_t ren) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};

class PhysicsManager {
public:
    static constexpr uint32_t kPoolSize = 7500;
    static constexpr int kSettleFrames = 30;

    PhysicsManager();
    virtual ~PhysicsManager();  // frees every component still live
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // The frame passes; a frame time of 0 runs neither.
    virtual void MoveAll(float dt);
    virtual void UpdateAll(float dt);
    virtual void FirstFrame();
    void ResetSettleCounter() { settleCounter = kSettleFrames; }

    // The entity's component, made on first use from the pool; null for 0
    // and for a handle whose entity is gone. A component lives in the
    // entity's record, so a new entity in a reused slot gets a new one.
    virtual PhysicsComp* GetOrCreatePhysicsComp(uint32_t ren);
    PhysicsComp* FindPhysicsComp(uint32_t ren) const;             // null when the entity has none
    PhysicsComp* GetPhysicsCompOfEntity(const MorvekPhysicsEntity_Base* entity) const;  // by the body's owner
    // The components of entities in the world within the radius, at most
    // maxResults, into out (reset first). With a sector, or with useSectors
    // from the sector at the centre, only entities of at most 50 sectors
    // reached through portals are offered, each once; without any, every
    // live component in list order. 0 for a radius or maximum not above 0.
    int GatherCompsInRadius(const VintraMath::Vec4& centre, float radius, void* sector, CompsInRadius<PhysicsComp>& out,
                            int maxResults, bool useSectors) const;
    virtual void InitPhysicsComp(uint32_t ren);                   // binds the component to its siblings
    // Re-reads the entity's rigid-body attributes; the component, or null when it has none.
    virtual PhysicsComp* RefreshPhysicsComp(uint32_t ren);
    virtual void DestroyComp(uint32_t ren);
    // Every live component; the settle counter starts again, and with
    // alsoScaledCache the scaled-body cache is emptied too (a world unload
    // that keeps no physics data).
    virtual void DestroyAllComps(bool alsoScaledCache = false);
    // Draws the outline of every shape of the physics worlds through the line
    // callback, grey for bodies that do not move under forces, white for
    // awake bodies and green for sleeping ones; nothing without a world.
    virtual void DrawDebug(const PhysicsDebugDraw& draw, const PhysicsDebugView& view);

    // The game clock the cleanup timers read; null reads 0.
    void SetGameClock(const float* clock) { mGameClock = clock; }
    float GameTime() const { return mGameClock ? *mGameClock : 0.0f; }

    PhysicsCompHooks hooks;

    int settleCounter = kSettleFrames;
    int debugDrawCount = 0;  // components with a debug switch on

private:
    void FreeComp(PhysicsComp* comp);

    JOVPoolAllocator mPool;
    const float* mGameClock = nullptr;
};

template <>
struct SortedCompOwner<PhysicsComp> {
    static RenID Get(const PhysicsComp* comp) { return comp->renID; }
};

extern PhysicsManager* gpPhysicsManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
