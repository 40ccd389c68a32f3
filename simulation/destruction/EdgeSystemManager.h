// Climbable edges: each entity's edge-system component holds the edges
// (segments with a flag word, in the entity's local space) that its markers
// gave it, kept in a list sorted by entity handle.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek {

struct Edge {
    VintraMath::Vec4 a, b;
    uint32_t flags = 0;
};

class EdgeSystemComp {
public:
    explicit EdgeSystemComp(uint32_t ren) : renID(ren) {}
    virtual ~EdgeSystemComp() = default;

    int GetEdgeCount() const { return int(edges.size()); }
    // Stores an edge; false when the edge tree refuses it. The running number is not used.
    virtual bool AddEdge(int number, const VintraMath::Vec4& a, const VintraMath::Vec4& b, uint32_t flags);

    uint32_t renID;
    std::vector<Edge> edges;
};

class EdgeSystemManager {
public:
    EdgeSystemManager();
    virtual ~EdgeSystemManager();

    virtual void ThinkAll();
    virtual EdgeSystemComp* GetOrCreateComp(uint32_t ren);  // created on first use
    EdgeSystemComp* GetEdgeSystemComp(uint32_t ren) const;   // null when the entity has none
    virtual void InitComp(uint32_t ren);                     // binds the component to its siblings
    virtual void DestroyComp(uint32_t ren);
    virtual void DestroyAllComps();

private:
    std::map<uint32_t, std::unique_ptr<EdgeSystemComp>> mComps;
};

// The flag word of a text of edge flags ("Climbable=1,Hangable=1"), each
// name looked up in the "EdgeFlags" user-data schema.
uint32_t ParseEdgeFlags(const char* text);

extern EdgeSystemManager* gpEdgeSystemManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
