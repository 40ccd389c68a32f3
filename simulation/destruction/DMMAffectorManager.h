// Destruction affectors: entities that reach into breakable objects and act
// on their nodes. The affected nodes are the target object's nodes within
// the affector's radius (or inside its volume); the driven nodes are the
// nodes of every destructible object inside its volume, pinned and carried
// along rigidly while the affector entity moves. The manager keeps one
// component per affector entity.
#pragma once

#include "simulation/destruction/DMMQueries.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek {

class DMMComp;
struct LocationComp;

class DMMAffectorComp {
public:
    explicit DMMAffectorComp(RenID owner);
    virtual ~DMMAffectorComp() = default;

    // The destructible entity the affector works on (0 for none). A new
    // target ends the driving and releases the driven nodes; the current
    // target changes nothing.
    void SetTarget(RenID target);

    void CollectNodes(bool force);    // the affected nodes, unless locked and not forced
    void CollectVolumeNodes();        // the driven nodes inside the affector's volume
    void Unlock() { nodesLocked = false; }

    // Pushes and placements of the affected nodes.
    void ApplyRadialVuror(float force);                        // only without a valid target: a sphere impact here
    void ApplyRadialRepulsor(float force, float intensity);
    void ApplyVuror(const VintraMath::Vec4& direction, float force);
    void ApplyRepulsor(const VintraMath::Vec4& direction, float force, float intensity);
    void SetTransformAndVelocity(const VintraMath::Mat44& m, const VintraMath::Vec4& velocity);
    void SetDriven(bool driven);      // pins (or releases) the affected and driven nodes
    void RestrictToIsland(int island);  // keeps the affected nodes of one island of the target, locked
    // The affector entity's world matrix changed from previous to the location's.
    void OnMoved(const VintraMath::Mat44& previous, const LocationComp& location);
    // A destructible object goes: its nodes leave both lists.
    void ForgetObject(RenID object);

    // What a grip does to the nodes the affector covers.
    virtual void ApplyVurorAtOwner(float force) { ApplyRadialVuror(force); }
    virtual void SetLinearVelocity(const VintraMath::Vec4& velocity);   // every affected node
    virtual void ApplyImpulseToNodes(const VintraMath::Mat44& frame, const VintraMath::Vec4& impulse)
    {
        SetTransformAndVelocity(frame, impulse);
    }

    RenID owner;
    float radius = 1.0f;          // reach of the affector around its position
    bool nodesLocked = false;     // the collected node list is kept for later operations
    bool lockOnCollect = false;   // every collection locks the list
    RenID target = kNoRen;
    std::vector<DMMNodeInfo> nodes;         // the affected nodes, grouped by object
    std::vector<DMMNodeInfo> drivenNodes;   // the driven nodes, grouped by object
    bool driving = false;         // the nodes inside the affector's volume follow it
    VintraMath::Mat44 driveMatrix;   // the world matrix when driving began, its fourth column (0, 0, 0, 1)
    VintraMath::Mat44 driveInverse;

private:
    // Each affected node in turn with its kit node; false when an object of
    // the list has no node array (the lock is then dropped).
    template <class Op>
    bool ForEachNode(const std::vector<DMMNodeInfo>& list, Op&& op);
};

class DMMAffectorManager {
public:
    DMMAffectorManager();
    virtual ~DMMAffectorManager();

    virtual void ThinkAll();
    DMMAffectorComp* GetDMMAffectorComp(RenID ren) const;
    // The entity's component, made on first use (the entity then carries the affector flag).
    virtual DMMAffectorComp* GetOrCreateComp(RenID ren);
    // Puts a component made elsewhere in place of the entity's; null for a
    // stale handle.
    DMMAffectorComp* AdoptComp(std::unique_ptr<DMMAffectorComp> comp);
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();   // world unload
    void ForgetObject(RenID object);  // a destructible object goes: every affector drops its nodes

private:
    std::map<RenID, std::unique_ptr<DMMAffectorComp>> mComps;
};

extern DMMAffectorManager* gpDMMAffectorManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
