// Destruction affectors: entities that reach into breakable objects and act
// on their nodes. The manager keeps one component per affector entity.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek {

class DMMAffectorComp {
public:
    explicit DMMAffectorComp(RenID owner) : owner(owner) {}
    virtual ~DMMAffectorComp() = default;

    // The destructible entity the affector works on (0 for none); a new
    // target ends the driving of the old one.
    void SetTarget(RenID target);

    // What a grip does to the destructible nodes the affector covers; the
    // destruction simulation acts on them.
    virtual void ApplyVurorAtOwner(float force) { (void)force; }
    virtual void SetLinearVelocity(const VintraMath::Vec4& velocity) { (void)velocity; }   // every covered node
    virtual void ApplyImpulseToNodes(const VintraMath::Mat44& frame, const VintraMath::Vec4& impulse)
    {
        (void)frame, (void)impulse;
    }

    RenID owner;
    float radius = 1.0f;          // reach of the affector around its position
    bool nodesLocked = false;     // the collected node list is kept for later operations
    bool lockOnCollect = false;   // every collection locks the list
    RenID target = kNoRen;
    bool driving = false;         // the nodes inside the affector's volume follow it
};

class DMMAffectorManager {
public:
    DMMAffectorManager();
    virtual ~DMMAffectorManager();

    virtual void ThinkAll();
    DMMAffectorComp* GetDMMAffectorComp(RenID ren) const;
    // The entity's component, made on first use (the entity then carries the affector flag).
    virtual DMMAffectorComp* GetOrCreateComp(RenID ren);
    // Puts a component made elsewhere (the simulation's own kind) in place
    // of the entity's; null for a stale handle or a component of another entity.
    DMMAffectorComp* AdoptComp(std::unique_ptr<DMMAffectorComp> comp);
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();   // world unload

private:
    std::map<RenID, std::unique_ptr<DMMAffectorComp>> mComps;
};

extern DMMAffectorManager* gpDMMAffectorManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
