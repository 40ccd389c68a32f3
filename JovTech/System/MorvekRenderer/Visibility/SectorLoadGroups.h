#pragma once
// Sector load groups: the route from a start sector to an end sector through
// the portal graph is cut into at most 32 loading groups; every other sector
// joins the group of the route sectors it hangs off or lies between. The
// group names go to the asset catalog; in the level-pack build the names and
// a graphviz picture of the sector graph are written beside the packs.

#include <cstdint>

namespace Morvek {

class Sector;
struct SectorSystem;

constexpr int kMaxLoadGroups = 32;
constexpr int32_t kUnreached = 999999;

// Sector flags of the computation.
constexpr uint32_t kSectorRequired = 0x1;
constexpr uint32_t kSectorStart = 0x2;
constexpr uint32_t kSectorEnd = 0x4;
constexpr uint32_t kSectorOnRoute = 0x8;
constexpr uint32_t kSectorGroupMark = 0x10;

constexpr const char* kLoadGroupNamesFile = "LevelPacks\\LoadGroupNames.txt";
constexpr const char* kSectorGraphFile = "LevelPacks\\SectorGraph.dot";

// True when both sectors exist and a route joins them; the sectors then carry their load groups.
bool DumpSectorGraph(SectorSystem& system, const char* startName, const char* endName, bool writeFiles);

// Depth-first relaxation of hop distances from s (stopping at stop, and at route sectors when asked).
void SectorHopDistances(Sector* s, int32_t distance, const Sector* stop, bool stopAtRoute);
// Whether target (or, when asked, any route sector) is reachable from a without passing avoid.
// The caller sets every distance to 0 first; the search marks visited sectors with 1.
bool SectorReaches(Sector* a, const Sector* target, const Sector* avoid, bool stopAtRoute);
// Gives group g to the side branches that hang off s alone.
void MarkSectorGroup(Sector* s, int32_t group);

} // namespace Morvek
