// Morvek::NavManager: owns the navigation graph of the loaded world (its
// nodes, their links and islands, and the box tree over the static nodes)
// and answers the graph queries of AI, mobility, powers, camera, player
// control and scripts.
#pragma once

#include "game/locomotion/AABBTree.h"
#include "game/locomotion/NavCompDisablerFromBlocked.h"
#include "game/locomotion/NavCompDisablerFromNoSupport.h"
#include "game/locomotion/NavComp.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>
#include <map>

struct NavPointDef;

namespace Morvek {

constexpr uint32_t kNavDynamicPoolSize = 256;                       // dynamic slots after the static nodes
constexpr uint32_t kNavMaxStaticNodes = 65536 - kNavDynamicPoolSize; // node indices are 16 bits in a handle
constexpr int kNavQueryResults = 128;                               // fixed result arrays of the closest-node and -link queries

using NavTree = AABBTree<NavComp>;

// What a character keeps of the node it last stood on, so that asking again
// soon after costs nothing.
struct NavCompCache {
    NavCompHandle handle = kNoNavCompHandle;
    float time = 0.0f;  // game time it was stored
};

class NavManager {
public:
    NavManager();
    virtual ~NavManager();

    static void* operator new(size_t size);  // 16-byte aligned, from the core allocator
    static void operator delete(void* p);

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();  // links, islands and tree over the nodes the world added
    virtual void Start();              // after creation: leaves the graph as after an unload
    virtual void Unload();             // the world's graph goes with the world

    void SetSkipLinkBuild(bool skip) { skipLinkBuild = skip; }
    bool GetSkipLinkBuild() const { return skipLinkBuild; }

    // Appends a static node while the world loads; null once the graph is built or full.
    NavComp* AddNavComp(RenID owner, uint32_t nameCrc, uint32_t folderCrc, const VintraMath::Vec4& position,
                        const NavPointDef* marker, int32_t flags);
    uint32_t GetRefusedNavCompCount() const { return refusedCount; }  // Nav Points left out since the last unload

    // A node of the dynamic pool, or null when all are taken; freeing makes its old handles stale.
    NavComp* AllocDynamicNavComp(const VintraMath::Vec4& position, float radius, float halfHeight);
    void FreeDynamicNavComp(NavComp* node);

    NavComp* GetNavComp(RenID ren) const;  // the node whose ownerRen it is
    NavComp* GetNavCompFromHandle(NavCompHandle handle) const;  // null for -1, out of range or stale
    NavCompHandle GetHandleFromNavComp(const NavComp* node) const;  // -1 for null
    int GetNavCompIndex(const NavComp* node) const;  // position in the node array; -1 for null

    int FindNavCompsInRadius(NavComp** results, int maximum, const VintraMath::Vec4& centre, float radius,
                             int32_t excludeMask, float clearance, bool includeDynamic) const;
    NavComp* FindClosestNavComp(VintraMath::Vec4* outPoint, const VintraMath::Vec4& point, float maxDistance,
                                int32_t excludeMask, float clearance, const NavComp* hint, bool includeDynamic) const;
    NavLink* FindClosestNavLink(const VintraMath::Vec4& point, float maxDistance, int32_t excludeMask, float clearance,
                                const NavComp* hint, VintraMath::Vec4* outPoint, bool* insideEndNode,
                                bool* onLink) const;
    NavComp* FindNavCompNearPosition(VintraMath::Vec4* outPoint, const VintraMath::Vec4& point, float maxDistance,
                                     int32_t excludeMask, float clearance, const NavComp* hint) const;
    NavComp* GetNavCompOfRen(VintraMath::Vec4* outPoint, RenID ren, float maxDistance, int32_t excludeMask,
                             float clearance, const NavComp* hint) const;
    NavComp* FindNavCompByName(const char* name, uint32_t folderCrc) const;  // folder 0: only a name used once
    RenID CreateRenAtNavComp(const char* name, uint32_t folderCrc) const;   // a Ren at the node's floor, or 0

    // The graph as it stands: static nodes first, then the pool.
    const jov::vectorAligned<NavComp>& GetNodes() const { return nodes; }
    jov::vectorAligned<NavComp>& GetNodes() { return nodes; }
    uint32_t GetStaticNavCompCount() const { return staticCount; }
    const jov::vectorAligned<NavTree::AABBNode>& GetTree() const { return tree; }

    // Dynamic nodes take part in queries that ask for them only while this is on.
    bool dynamicObjectsCreateNavNodes = true;

    NavCompDisablerFromNoSupport& GetSupportTracker() { return noSupport; }
    NavCompDisablerFromBlocked& GetBlockedDisabler() { return blocked; }
    // A physics object that may come to rest on the graph (the physics component asks once it knows its bodies).
    void ConsiderRenForBlocking(RenID ren) { blocked.ConsiderRen(ren); }

private:
    void BuildLinks();
    void BuildIslands();
    bool Usable(const NavComp& node, int32_t excludeMask, float clearance) const;
    int FindDynamicNavCompsInRadius(NavComp** results, int maximum, const VintraMath::Vec4& centre, float radius,
                                    int32_t excludeMask, float clearance) const;
    NavComp* FindClosestDynamicNavComp(float* bestSq, const VintraMath::Vec4& point, int32_t excludeMask,
                                       float clearance) const;

    jov::vectorAligned<NavComp> nodes;
    uint32_t staticCount = 0;
    jov::vectorAligned<NavTree::AABBNode> tree;
    std::map<RenID, NavComp*> nodesByRen;
    bool skipLinkBuild = true;  // until the engine copies its start-up option in
    bool graphBuilt = false;    // from the post-load step to the unload: the node array may not move
    uint32_t refusedCount = 0;
    NavCompDisablerFromBlocked blocked;
    NavCompDisablerFromNoSupport noSupport;
};

// Makes the node of one Nav Point marker while the world loads: name is the
// marker's name, path its folder, position its world placement. The world
// name is for the message when the graph is full. Returns the cover Ren the
// marker asks for, or null.
Ren* LoadNavPointMarker(const NavPointDef* marker, const char* name, const char* path,
                        const VintraMath::Vec4& position, const VintraMath::Quat& rotation, const char* worldName);

extern NavManager* gpNavManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
