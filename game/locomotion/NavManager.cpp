/*
 * Gathers navigation nodes while a world loads, freezes them into a graph and then answers
 * spatial, name and handle queries on it. AddNavComp appends static nodes until InitPostWorldLoad
 * fixes the array, builds the tree over it, connects the nodes and starts the two disablers;
 * Unload takes everything back to the empty state. Links, the owner map and callers hold raw node
 * pointers, so the array must not grow or move between those two steps. Static nodes are found
 * through the tree, whereas the dynamic slots behind them are scanned one by one. Most position
 * queries try a hint node first and go to the wider search only if it does not serve.
 */
#include "game/locomotion/NavManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineTime.h"
#include "game/components/CharacterManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/CoverPointManager.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace Morvek {

using VintraMath::Vec4;

NavManager* gpNavManager = nullptr;

namespace {

constexpr float kTreeMinExtent = 10.0f;
constexpr uint32_t kTreeMinCount = 4;
// Game seconds for which GetNavCompOfRen reuses a stored handle before it searches again.
constexpr float kNavCacheSeconds = 0.2f;
constexpr float kMaxEntryCost = 20.0f;

// A hint is worth trying when the point lies within its reach.
bool HintReaches(const NavComp* hint, const Vec4& point)
{
    if (!hint)
        return false;
    // Radius plus half height is never less than the distance from the centre to the rim of the
    // node's top or bottom. With radius 3 and half height 4 the rim is 5 away and the reach is 7,
    // so a point somewhat outside the node passes too. This is only a cheap first test, and the
    // real distance checks follow in the callers.
    const float reach = hint->radius + hint->halfHeight;
    return DistanceSq3(point, hint->position) <= reach * reach;
}

} // namespace

NavManager::NavManager() = default;

NavManager::~NavManager()
{
    Unload();
}

void* NavManager::operator new(size_t size)
{
    // The file and line recorded with the allocation are those of this operator, not of the code
    // that creates the manager.
    return jov_alloc_heap(16, size, jov_current_heap(), "new NavManager", __FILE__, __LINE__);
}

void NavManager::operator delete(void* p)
{
    jov_free(p);
}

void NavManager::ThinkAll()
{
    blocked.Update();
    noSupport.Update(*this);
}

void NavManager::Start()
{
    Unload();
}

void NavManager::Unload()
{
    blocked.Clear();  // frees its temporary nodes while the pool is still there
    noSupport.Clear();
    nodesByRen.clear();
    // Swapping with an empty temporary destroys the nodes and gives their memory back, which
    // clear() would not do. Every NavComp pointer taken before this dangles afterwards.
    jov::vectorAligned<NavComp>().swap(nodes);
    jov::vectorAligned<NavTree::AABBNode>().swap(tree);
    tree.emplace_back();  // one empty leaf: tree queries on an empty world find nothing
    staticCount = 0;
    // From here AddNavComp accepts nodes again and AllocDynamicNavComp refuses until the next
    // InitPostWorldLoad.
    graphBuilt = false;
    refusedCount = 0;
}

// The returned pointer is good only for immediate use: a later append may move the array, and
// InitPostWorldLoad moves every node into a new one. Without a marker the node gets zero height,
// radius and entry cost.
NavComp* NavManager::AddNavComp(RenID owner, uint32_t nameCrc, uint32_t folderCrc, const Vec4& position,
                                const NavPointDef* marker, int32_t flags)
{
    // The limit leaves room for the pool. 65536 - 256 gives 65280 static nodes with indices 0 to
    // 65279, so the last pool slot is 65535 and still fits the 16 index bits of a handle.
    if (graphBuilt || nodes.size() >= kNavMaxStaticNodes) {
        ++refusedCount;
        return nullptr;
    }
    const float height = marker ? marker->mfHeight : 0.0f;
    const float radius = marker ? marker->mfRadius : 0.0f;
    const float cost = marker ? marker->mExtraCostInMetars : 0.0f;
    const float halfHeight = height * 0.5f;
    // The given position is the bottom of the node, while NavComp stores its centre. A marker at y
    // 2 with height 3 gets its centre at y 3.5.
    const Vec4 centre(position.x, position.y + halfHeight, position.z);
    // Not above 20, and a cost that is not above 0 (or is not a number) is none.
    const float entryCost = cost > 0.0f ? std::min(cost, kMaxEntryCost) : 0.0f;
    NavComp& node = nodes.emplace_back(owner, nameCrc, folderCrc, centre, radius, halfHeight, entryCost);
    node.flags = flags;
    // The marker is kept by pointer and BuildLinks reads its edges later, so it must stay alive at
    // least until the post-load step.
    node.navPoint = marker;
    return &node;
}

void NavManager::InitPostWorldLoad()
{
    if (graphBuilt) {
        // A second post-load step without an unload: the pool goes and the graph is made again.
        blocked.Clear();
        // Cuts off the pool slots so that the count below covers static nodes only. The blocked
        // disabler had to let go of its slots first.
        nodes.resize(staticCount);
        graphBuilt = false;
    }
    staticCount = uint32_t(nodes.size());
    // Exactly sized, so that nothing can move the nodes until the unload.
    jov::vectorAligned<NavComp> sized;
    // Reserving for both parts up front means neither the moves nor the resize reallocates. The
    // resize adds 256 default-built nodes, and the pool relies on such a node carrying kFreeSlot.
    sized.reserve(staticCount + kNavDynamicPoolSize);
    for (NavComp& node : nodes)
        sized.push_back(std::move(node));
    sized.resize(staticCount + kNavDynamicPoolSize);
    nodes.swap(sized);
    graphBuilt = true;

    nodesByRen.clear();
    // One box for every four nodes, rounded up: 9 nodes give (9 + 3) / 4 = 3. No nodes would give
    // no boxes at all, so the branch below puts the single empty leaf back.
    tree.assign((staticCount + 3) / 4, NavTree::AABBNode());
    if (staticCount == 0) {
        tree.assign(1, NavTree::AABBNode());
        blocked.Init(*this);
        noSupport.Clear();
        return;
    }
    // The builder is handed the node array itself, so it runs before anything stores node
    // pointers. The owner map and the links then match whatever order the array has afterwards.
    NavTree::buildAABBTree(nodes.data(), staticCount, tree.data(), uint32_t(tree.size()), kTreeMinExtent,
                           kTreeMinCount);
    // If several nodes name the same owner, the last one in array order stays in the map. Dynamic
    // nodes are allocated with kNoRen and never enter it.
    for (NavComp& node : nodes) {
        if (node.ownerRen != kNoRen)
            nodesByRen[node.ownerRen] = &node;
    }
    // When this is skipped no links are made here. FindNavCompNearPosition still works without
    // them, because it turns to the closest node if no link is found.
    if (!skipLinkBuild) {
        BuildLinks();
        BuildIslands();
    }
    blocked.Init(*this);
    noSupport.Init(*this);
}

// Works in two passes: the first turns the edge names of each marker into links, the second gives
// each link its counterpart. The names are looked up only after all static nodes are in the map,
// so an edge may name a node that comes later in the array.
void NavManager::BuildLinks()
{
    // On a repeated post-load step the nodes have just moved to a new array, and their old links
    // still point into the former one.
    for (NavComp& node : nodes)
        node.links.clear();
    const PathTable& paths = GetPathTable();
    // Names to the first node in array order that carries them.
    std::unordered_map<uint64_t, NavComp*> byName;
    byName.reserve(staticCount);
    // The folder fills the high 32 bits and the name the low 32, so equal names in different
    // folders stay apart. Folder 2 with name 5 becomes 0x0000000200000005.
    auto key = [](uint32_t name, uint32_t folder) { return (uint64_t(folder) << 32) | name; };
    for (uint32_t i = 0; i < staticCount; ++i)
        byName.emplace(key(nodes[i].nameCrc, nodes[i].folderCrc), &nodes[i]);
    for (uint32_t i = 0; i < staticCount; ++i) {
        NavComp& node = nodes[i];
        const NavPointDef* marker = node.navPoint;
        if (!marker || !marker->mpEdges)
            continue;
        for (uint32_t e = 0; e < marker->mpEdgesCount; ++e) {
            const char* text = marker->mpEdges[e];
            if (!text || !*text)
                continue;
            const char* leaf = nullptr;
            uint32_t folder = 0;
            if (!paths.SplitPath(text, node.folderCrc, &leaf, &folder) || !leaf)
                continue;
            const auto found = byName.find(key(NameCrc(leaf), folder));
            // An edge that is empty, cannot be split or names no static node is dropped silently,
            // and the node keeps its other links.
            if (found == byName.end())
                continue;
            NavComp* target = found->second;
            // The length runs from centre to centre and does not take the radii off.
            node.links.push_back(NavLink{Distance3(node.position, target->position), &node, target, 0});
        }
    }
    // Links come in pairs. The links appended here are back links that already have their pair.
    for (uint32_t i = 0; i < staticCount; ++i) {
        NavComp& node = nodes[i];
        const size_t made = node.links.size();
        for (size_t l = 0; l < made; ++l) {
            // Taken by value because the call may append to the target's links. If a node links to
            // itself, that is the very vector being read, and a reference into it could dangle.
            const NavLink link = node.links[l];
            CreateBackLinkIfNotExists(link.to, &node, link.length);
        }
    }
}

// Flood fill over the links. Flying and jumping nodes keep island -1 and do not pass the fill on:
// if A and B are joined only through a jump node, A gets 0 and B gets 1. Other flags are not
// looked at, so a disabled node still belongs to an island. Since links come in pairs, the
// grouping does not depend on which node is the seed.
void NavManager::BuildIslands()
{
    constexpr int32_t kNoIsland = kFly | kJump;
    std::vector<NavComp*> stack;  // grows with the island: every node enters it at most once
    int32_t next = 0;
    for (NavComp& node : nodes)
        node.island = -1;
    for (NavComp& seed : nodes) {
        if (seed.island != -1 || (seed.flags & kNoIsland) || (seed.flags & kFreeSlot))
            continue;
        const int32_t island = next++;
        seed.island = island;
        stack.push_back(&seed);
        while (!stack.empty()) {
            NavComp* node = stack.back();
            stack.pop_back();
            for (const NavLink& link : node->links) {
                NavComp* to = link.to;
                if (to->island != -1 || (to->flags & kNoIsland))
                    continue;
                // Numbered before it is pushed, so a second link to the same node finds it taken.
                // This is what bounds the stack and ends the loop on cycles.
                to->island = island;
                stack.push_back(to);
            }
        }
    }
}

// Hands out the first free slot. Unlike in AddNavComp, the position is already the centre and is
// stored without being raised by the half height.
NavComp* NavManager::AllocDynamicNavComp(const Vec4& position, float radius, float halfHeight)
{
    if (!graphBuilt)
        return nullptr;
    for (size_t i = staticCount; i < nodes.size(); ++i) {
        NavComp& node = nodes[i];
        if (!(node.flags & kFreeSlot))
            continue;
        // The assignment below overwrites the whole node, serial included. The slot's serial is
        // carried over and raised so that handles to an earlier user of the slot no longer match.
        const uint16_t serial = node.serial;
        node = NavComp(kNoRen, 0, 0, position, radius, halfHeight, 0.0f);
        node.serial = serial;
        node.RaiseSerial();
        return &node;
    }
    return nullptr;
}

void NavManager::FreeDynamicNavComp(NavComp* node)
{
    const int index = GetNavCompIndex(node);
    // A null or foreign pointer has index -1, which is below any static count, so the test returns
    // before the node is read. Static nodes and slots that are already free are left alone as
    // well.
    if (index < int(staticCount) || (node->flags & kFreeSlot))
        return;
    // Only the neighbours this node links to are visited. Whoever links a dynamic node must
    // therefore link both ways, or a pointer to the freed slot stays behind.
    for (const NavLink& link : node->links) {
        auto& back = link.to->links;
        back.erase(std::remove_if(back.begin(), back.end(), [node](const NavLink& l) { return l.to == node; }),
                   back.end());
    }
    const uint16_t serial = node->serial;
    *node = NavComp();
    node->serial = serial;
    node->RaiseSerial();
}

NavComp* NavManager::GetNavComp(RenID ren) const
{
    const auto it = nodesByRen.find(ren);
    return it != nodesByRen.end() ? it->second : nullptr;
}

NavComp* NavManager::GetNavCompFromHandle(NavCompHandle handle) const
{
    if (handle == kNoNavCompHandle)
        return nullptr;
    const uint32_t bits = uint32_t(handle);
    // The index sits in the high 16 bits and the serial in the low 16: node 3 with serial 7 has
    // the handle 0x00030007. Once the slot's serial has been raised, that handle gives null.
    const uint32_t index = bits >> 16;
    if (index >= nodes.size())
        return nullptr;
    const NavComp& node = nodes[index];
    return node.serial == (bits & 0xFFFF) ? const_cast<NavComp*>(&node) : nullptr;
}

int NavManager::GetNavCompIndex(const NavComp* node) const
{
    if (!node || nodes.empty() || node < nodes.data() || node >= nodes.data() + nodes.size())
        return -1;
    return int(node - nodes.data());
}

NavCompHandle NavManager::GetHandleFromNavComp(const NavComp* node) const
{
    const int index = GetNavCompIndex(node);
    if (index < 0)
        return kNoNavCompHandle;
    return NavCompHandle((uint32_t(index) << 16) | node->serial);
}

// Demanding a radius of at least the clearance also keeps "radius - clearance" from going negative
// in the distance calls that follow this check.
bool NavManager::Usable(const NavComp& node, int32_t excludeMask, float clearance) const
{
    return !(node.flags & excludeMask) && node.radius >= clearance;
}

int NavManager::FindNavCompsInRadius(NavComp** results, int maximum, const Vec4& centre, float radius,
                                     int32_t excludeMask, float clearance, bool includeDynamic) const
{
    if (!results || maximum <= 0 || tree.empty())
        return 0;
    // The traversal writes its candidates straight into the caller's array, so the maximum caps
    // the candidates and not the nodes that survive the filter. Filtering in place works because
    // kept never runs ahead of i.
    const uint32_t found =
        NavTree::AABBTraverseTree(centre, radius, results, uint32_t(maximum), tree.data(), uint32_t(tree.size()));
    int kept = 0;
    for (uint32_t i = 0; i < found; ++i) {
        NavComp* node = results[i];
        if (!Usable(*node, excludeMask, clearance))
            continue;
        // The node is narrowed by the clearance before measuring, and a node at exactly the radius
        // is left out.
        if (NavCompDistanceSq(centre, node->position, node->radius - clearance, node->halfHeight, nullptr) <
            radius * radius)
            results[kept++] = node;
    }
    if (includeDynamic && dynamicObjectsCreateNavNodes)
        kept += FindDynamicNavCompsInRadius(results + kept, maximum - kept, centre, radius, excludeMask, clearance);
    return kept;
}

int NavManager::FindDynamicNavCompsInRadius(NavComp** results, int maximum, const Vec4& centre, float radius,
                                            int32_t excludeMask, float clearance) const
{
    int kept = 0;
    // The tree does not cover the pool, so its slots are walked in order. The walk stops when the
    // space left in the array is used up.
    for (size_t i = staticCount; i < nodes.size() && kept < maximum; ++i) {
        const NavComp& node = nodes[i];
        if ((node.flags & kFreeSlot) || !Usable(node, excludeMask, clearance))
            continue;
        if (NavCompDistanceSq(centre, node.position, node.radius - clearance, node.halfHeight, nullptr) < radius * radius)
            results[kept++] = const_cast<NavComp*>(&node);
    }
    return kept;
}

// bestSq goes in as the distance to beat and comes out lowered. Null means that no dynamic node
// was nearer, so the caller keeps its own result.
NavComp* NavManager::FindClosestDynamicNavComp(float* bestSq, const Vec4& point, int32_t excludeMask,
                                               float clearance) const
{
    NavComp* best = nullptr;
    for (size_t i = staticCount; i < nodes.size(); ++i) {
        const NavComp& node = nodes[i];
        if ((node.flags & kFreeSlot) || !Usable(node, excludeMask, clearance))
            continue;
        const float d = NavCompDistanceSq(point, node.position, node.radius - clearance, node.halfHeight, nullptr);
        if (d < *bestSq) {
            *bestSq = d;
            best = const_cast<NavComp*>(&node);
        }
    }
    return best;
}

NavComp* NavManager::FindClosestNavComp(Vec4* outPoint, const Vec4& point, float maxDistance, int32_t excludeMask,
                                        float clearance, const NavComp* hint, bool includeDynamic) const
{
    // The comparison is strict: a node at exactly maxDistance does not count, and a maxDistance of
    // 0 finds nothing.
    float bestSq = maxDistance * maxDistance;
    NavComp* best = nullptr;
    auto consider = [&](NavComp* node) {
        if (!Usable(*node, excludeMask, clearance))
            return;
        const float d = NavCompDistanceSq(point, node->position, node->radius - clearance, node->halfHeight, nullptr);
        if (d < bestSq) {
            bestSq = d;
            best = node;
        }
    };
    bool fromHint = false;
    if (HintReaches(hint, point)) {
        // The hint and its neighbours answer most queries without the tree.
        consider(const_cast<NavComp*>(hint));
        for (const NavLink& link : hint->links)
            consider(link.to);
        // One usable node in range among the hint and its neighbours settles the query, even if a
        // node not linked to the hint lies nearer. Otherwise the tree search starts with bestSq
        // still at its first value.
        fromHint = best != nullptr;
    }
    if (!fromHint) {
        NavComp* results[kNavQueryResults];
        const uint32_t found = tree.empty() ? 0
                                            : NavTree::AABBTraverseTree(point, maxDistance, results, kNavQueryResults,
                                                                        tree.data(), uint32_t(tree.size()));
        for (uint32_t i = 0; i < found; ++i)
            consider(results[i]);
        if (includeDynamic && dynamicObjectsCreateNavNodes) {
            if (NavComp* dynamic = FindClosestDynamicNavComp(&bestSq, point, excludeMask, clearance))
                best = dynamic;
        }
    }
    // The point is worked out once, for the winner only. On a miss outPoint keeps what the caller
    // had in it.
    if (best && outPoint)
        NavCompDistanceSq(point, best->position, best->radius - clearance, best->halfHeight, outPoint);
    return best;
}

NavLink* NavManager::FindClosestNavLink(const Vec4& point, float maxDistance, int32_t excludeMask, float clearance,
                                        const NavComp* hint, Vec4* outPoint, bool* insideEndNode, bool* onLink) const
{
    float bestSq = maxDistance * maxDistance;
    NavLink* best = nullptr;
    Vec4 bestPoint(0.0f, 0.0f, 0.0f);
    auto considerLinksOf = [&](const NavComp* node) {
        for (const NavLink& link : node->links) {
            if (!Usable(*link.from, excludeMask, clearance) || !Usable(*link.to, excludeMask, clearance))
                continue;
            Vec4 near;
            const float d = NavLinkDistanceSq(point, *link.from, *link.to, clearance, &near);
            if (d < bestSq) {
                bestSq = d;
                best = const_cast<NavLink*>(&link);
                bestPoint = near;
            }
        }
    };
    if (HintReaches(hint, point)) {
        // When the point is within the hint's reach, only the hint's own links are tried, with no
        // wider search if none of them is near enough.
        considerLinksOf(hint);
    } else {
        // The extra 5 lets in links that pass close by while their end nodes lie further off. With
        // maxDistance 10, nodes up to 15 away offer their links, but a link itself must still be
        // nearer than 10.
        NavComp* results[kNavQueryResults];
        const int found =
            FindNavCompsInRadius(results, kNavQueryResults, point, maxDistance + 5.0f, excludeMask, clearance, true);
        for (int i = 0; i < found; ++i)
            considerLinksOf(results[i]);
    }
    bool inside = false, on = false;
    if (best) {
        const NavComp& from = *best->from;
        const NavComp& to = *best->to;
        // Squared distance less squared radius favours the larger node and is negative inside it.
        // At distance 3 from a radius of 1 the score is 8, at distance 4 from a radius of 3 it is
        // 7, so the second end wins. A tie goes to the link's far end.
        const float fromScore = DistanceSq3(point, from.position) - from.radius * from.radius;
        const float toScore = DistanceSq3(point, to.position) - to.radius * to.radius;
        const NavComp& end = toScore <= fromScore ? to : from;
        inside = Distance3(point, end.position) < end.radius;
        if (inside) {
            on = true;
        } else {
            const float r = NavLinkRadiusAt(from, to, bestPoint);
            on = DistanceSq3(point, bestPoint) <= r * r;
        }
    }
    if (outPoint)
        *outPoint = bestPoint;
    if (insideEndNode)
        *insideEndNode = inside;
    if (onLink)
        *onLink = on;
    return best;
}

NavComp* NavManager::FindNavCompNearPosition(Vec4* outPoint, const Vec4& point, float maxDistance, int32_t excludeMask,
                                             float clearance, const NavComp* hint) const
{
    Vec4 onLink;
    const NavLink* link = FindClosestNavLink(point, maxDistance, excludeMask, clearance, hint, &onLink, nullptr, nullptr);
    // Written before the link is checked, so when neither a link nor a node is found the caller
    // gets the zero point that the link search started with.
    if (outPoint)
        *outPoint = onLink;
    if (!link)
        return FindClosestNavComp(outPoint, point, maxDistance, excludeMask, clearance, hint, true);
    NavComp* from = link->from;
    NavComp* to = link->to;
    // Measures the gap to the surface, not the squared score of FindClosestNavLink, and the two
    // can disagree. For distance 10 with radius 9 against distance 4 with radius 1, the gaps 1 and
    // 3 pick the first, while the scores 19 and 15 pick the second.
    NavComp* end = Distance3(to->position, point) - to->radius <= Distance3(from->position, point) - from->radius ? to
                                                                                                                  : from;
    const float linkSq = DistanceSq3(onLink, point);
    // The link search judged its own link distance; this tests the plain distance to the point it
    // returned. If that is too far, a node replaces the link's end only when its gap is smaller.
    if (linkSq <= maxDistance * maxDistance)
        return end;
    Vec4 nodePoint;
    NavComp* node = FindClosestNavComp(&nodePoint, point, maxDistance, excludeMask, clearance, hint, true);
    if (node) {
        // Clamped because the gap is squared next: inside a node a gap of -3 would otherwise count
        // as 9 and look far away.
        const float gap = std::max(Distance3(node->position, point) - node->radius, 0.0f);
        if (gap * gap < linkSq) {
            if (outPoint)
                *outPoint = nodePoint;
            return node;
        }
    }
    return end;
}

NavComp* NavManager::GetNavCompOfRen(Vec4* outPoint, RenID ren, float maxDistance, int32_t excludeMask,
                                     float clearance, const NavComp* hint) const
{
    const Vec4* position = RenGetPosition(ren);
    if (!position)
        return nullptr;
    NavCompCache* cache = gpCharacterManager ? gpCharacterManager->GetNavCompCache(ren) : nullptr;
    if (!cache)
        return FindNavCompNearPosition(outPoint, *position, maxDistance, excludeMask, clearance, hint);
    // A handle stored at game time 10.0 is used again at 10.1, but at 10.3 the search runs anew.
    // If the node was freed in between, its handle gives null and the search runs as well.
    if (gEngineGameTime - cache->time <= kNavCacheSeconds) {
        if (NavComp* node = GetNavCompFromHandle(cache->handle))
            return node;
    }
    NavComp* node = FindNavCompNearPosition(outPoint, *position, maxDistance, excludeMask, clearance, hint);
    // A miss is stored as kNoNavCompHandle, which resolves to null, so the next call searches
    // again however soon it comes.
    cache->handle = GetHandleFromNavComp(node);
    cache->time = gEngineGameTime;
    return node;
}

NavComp* NavManager::FindNavCompByName(const char* name, uint32_t folderCrc) const
{
    if (!name)
        return nullptr;
    const uint32_t nameCrc = NameCrc(name);
    NavComp* match = nullptr;
    for (const NavComp& node : nodes) {
        if (node.nameCrc != nameCrc || (node.flags & kFreeSlot))
            continue;
        // With a folder the first match is enough. Without one the scan must run to the end,
        // because a second node of that name anywhere makes the answer null.
        if (folderCrc != 0) {
            if (node.folderCrc == folderCrc)
                return const_cast<NavComp*>(&node);
        } else {
            if (match)
                return nullptr;  // the name alone does not say which
            match = const_cast<NavComp*>(&node);
        }
    }
    return match;
}

RenID NavManager::CreateRenAtNavComp(const char* name, uint32_t folderCrc) const
{
    const NavComp* node = FindNavCompByName(name, folderCrc);
    if (!node)
        return kNoRen;
    Ren* ren = RenCreate(name, folderCrc);
    if (!ren)
        return kNoRen;
    if (gpLocationManager) {
        if (LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID))
            location->SetMatrix(VintraMath::Mat44());
    }
    // The position is set after the default matrix, so the matrix cannot replace it. It uses the
    // floor height because the node's own position is its centre.
    RenRecordSetPosition(ren, Vec4(node->position.x, node->Floor(), node->position.z));
    return ren->renID;
}

Ren* LoadNavPointMarker(const NavPointDef* marker, const char* name, const char* path, const Vec4& position,
                        const VintraMath::Quat& rotation, const char* worldName)
{
    if (!marker || !gpNavManager)
        return nullptr;
    const char* leaf = name ? name : "";
    // Only the last part of the name counts: "room/door" becomes "door". The folder comes from
    // path alone.
    if (const char* slash = std::strrchr(leaf, '/'))
        leaf = slash + 1;
    const uint32_t folder = path && *path ? GetPathTable().RegisterFolders(path, true) : 0;

    // The marker's value is taken over as flag bits, and the separate switches below add theirs to
    // it.
    int32_t flags = marker->mDisabled;
    if (marker->mDynamic)
        flags |= kDisabled_By_Dynamic_Object;
    if (marker->mFly)
        flags |= kFly;
    if (marker->mHazard)
        flags |= kNoEntry;
    if (marker->mJump)
        flags |= kJump;

    Ren* ren = nullptr;
    if (marker->mCover != 0) {
        // The cover point itself comes with the cover points; the Ren is already where it will be.
        ren = RenCreate(leaf, folder);
        // The Ren becomes the owner of the node made below, which is how GetNavComp later finds
        // the node from it. Markers without cover get a node with no owner.
        if (ren) {
            if (gpLocationManager)
                gpLocationManager->GetOrCreateLocationComp(ren->renID);
            RenRecordSetPosition(ren, position);
            RenRecordSetRotation(ren, rotation);
            // Validated with every other cover once the world is populated.
            if (CoverPointComp* cover = gpCoverPointManager ? gpCoverPointManager->GetOrCreateCoverPointComp(ren->renID, false)
                                                            : nullptr)
                cover->Init(uint32_t(marker->mCover), marker->mCoverDMMObject, marker->mCoverPointSpecificDescription,
                            false);
        }
    }
    // Read before the call, because AddNavComp raises the count when it refuses. Only the first
    // refusal since the last unload is reported, not one line for each marker left out.
    const bool wasFull = gpNavManager->GetRefusedNavCompCount() != 0;
    if (!gpNavManager->AddNavComp(ren ? ren->renID : kNoRen, NameCrc(leaf), folder, position, marker, flags) &&
        !wasFull) {
        std::fprintf(stderr,
                     "World \"%s\": Nav Point \"%s\" is left out: the navigation graph holds at most %u nodes, or "
                     "the world's graph is already built\n",
                     worldName ? worldName : "", name ? name : "", kNavMaxStaticNodes);
    }
    // The cover Ren is returned even if its node was refused.
    return ren;
}

} // namespace Morvek
