/*
 * Gives the sectors loading groups by finding a route from a start to an end sector through the
 * portals, and can write the group names and a Graphviz graph. DumpSectorGraph drives it: it
 * measures hops from the end, follows them to form the route, numbers the route's sectors, places
 * the others relative to them and merges surplus groups. The searches share each sector's
 * hopDistance as scratch space: SectorHopDistances expects kUnreached beforehand, while
 * SectorReaches treats 0 as not yet visited. SetAllDistances must therefore reset it with the
 * right value before each new search.
 */
#include "JovTech/System/MorvekRenderer/Visibility/SectorLoadGroups.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include "platform/win32/CRuntimeFiles.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Morvek {

namespace {

// Stops a route that circles: the table holds at most 50 sectors, so only a walk that repeats
// sectors can get this far.
constexpr int kMaxRouteSteps = 501;

void SetAllDistances(SectorSystem& system, int32_t distance)
{
    for (Sector& sector : system.sectors)
        sector.hopDistance = distance;
}

void Write(JOVOutFile& file, const std::string& text) { file.Write(text.data(), text.size()); }

std::string Format(const char* format, const char* a, const char* b = "")
{
    StringSprintf line(format, a, b);
    return line.c_str();
}

std::string FormatInt(const char* format, int value)
{
    StringSprintf line(format, value);
    return line.c_str();
}

// Merges adjacent groups, the pair with the fewest sectors first, until kMaxLoadGroups remain.
void MergeGroups(SectorSystem& system, std::vector<std::string>& names)
{
    // Counts the sectors of each group; those without a valid group are left out.
    std::vector<int> counts(names.size(), 0);
    for (const Sector& sector : system.sectors)
        if (sector.loadGroup >= 0 && size_t(sector.loadGroup) < counts.size())
            ++counts[size_t(sector.loadGroup)];
    while (names.size() > size_t(kMaxLoadGroups)) {
        // Only neighbouring groups are joined, which keeps the order along the route. Counts 3, 1,
        // 2, 4 have pair sums 4, 3 and 6, so groups 1 and 2 merge and leave 3, 3, 4. On a tie the
        // earlier pair wins.
        size_t best = 0;
        for (size_t g = 1; g + 1 < counts.size(); ++g)
            if (counts[g] + counts[g + 1] < counts[best] + counts[best + 1])
                best = g;
        // Moving each higher group down by one both joins best + 1 to best and closes the gap in
        // the numbering.
        for (Sector& sector : system.sectors)
            if (sector.loadGroup > int32_t(best))
                --sector.loadGroup;
        counts[best] += counts[best + 1];
        counts.erase(counts.begin() + long(best) + 1);
        // The merged group keeps the name of the earlier of the two.
        names.erase(names.begin() + long(best) + 1);
    }
}

// The group of a sector off the route, from the route sectors it reaches (nearest first).
int32_t GroupBetween(const std::vector<const Sector*>& reached)
{
    if (reached.empty())
        return -1;
    if (reached.size() == 1)
        return reached[0]->loadGroup;
    const Sector* nearest = reached[0];
    const Sector* second = reached[1];
    // A sector right next to one route sector, with the second at least two hops off, simply joins
    // the near one.
    if (nearest->hopDistance < 2 && second->hopDistance >= 2)
        return nearest->loadGroup;
    const Sector* low = nearest->loadGroup <= second->loadGroup ? nearest : second;
    const Sector* high = low == nearest ? second : nearest;
    int32_t gA = low->loadGroup, gB = high->loadGroup;
    const float dA = float(low->hopDistance), dB = float(high->hopDistance);
    // With a gap of two or more, the ends move inwards so that the result lies strictly between
    // the two groups.
    if (gB - gA >= 2) {
        ++gA;
        --gB;
    }
    // Interpolates by distance and rounds. Groups 2 and 6 at 2 and 4 hops become 3 and 5, then 3 +
    // 2 * 2 / 6 + 0.5 = 4.17, so group 4. The caller passes sectors off the route, whose hops to
    // it are at least 1, so the divisor is not zero.
    return int32_t(float(gA) + float(gB - gA) * dA / (dA + dB) + 0.5f);
}

void WriteGroupNames(const std::vector<std::string>& names)
{
    JOVOutFile file;
    if (!file.Open(kLoadGroupNamesFile, 0))
        return;
    for (const std::string& name : names)
        Write(file, Format("[%s]\r\n", name.c_str()));
}

// With groupCount 0 there are no clusters and the links are drawn plainly, without hop distances.
// Otherwise hopDistance is overwritten, so this has to come after the groups are settled.
void WriteGraph(SectorSystem& system, const std::vector<Sector*>& route, int groupCount)
{
    JOVOutFile file;
    if (!file.Open(kSectorGraphFile, 0))
        return;
    Write(file, "digraph Sectors {\n");
    Write(file, "\tnode [\n\t\tfontname = \"Arial\"\n\t\tfontsize = \"10\"\n\t\tfontcolor = \"black\"\n"
                "\t\tlabel = \"\\N\"\n\t\tshape = \"ellipse\"\n\t\tcolor = \"#88fff0\"\n\t\tstyle = \"filled\"\n"
                "\t]\n\tedge [\n\t\tcolor = \"black\"\n\t]\n");
    for (int group = 0; group < groupCount; ++group) {
        Write(file, FormatInt("\tsubgraph cluster%d {\n", group));
        Write(file, FormatInt("\t\tstyle=filled;\n\t\tcolor=lightgrey;\n\t\tlabel=\"Loading Group %d\";\n", group));
        for (const Sector& sector : system.sectors) {
            if (sector.loadGroup != group)
                continue;
            const char* style = "";
            if (sector.flags & kSectorStart)
                style = " [peripheries=2,color=\"#7FFF7F\"]";
            else if (sector.flags & kSectorEnd)
                style = " [peripheries=2,color=\"#FF7F7F\"]";
            else if (sector.flags & kSectorOnRoute)
                style = " [peripheries=2,color=\"#487FF0\"]";
            Write(file, Format("\t\t%s%s;\n", sector.name.c_str(), style));
        }
        Write(file, "\t}\n");
    }

    bool first = true;
    int32_t previousGroup = 0;
    for (Sector& s : system.sectors) {
        // Distances are recomputed whenever the group differs from that of the previous sector in
        // the table, which is not sorted by group.
        if (groupCount > 0 && (first || s.loadGroup != previousGroup)) {
            // Distances towards the next group along the route, so edges inside a group point forward.
            first = false;
            previousGroup = s.loadGroup;
            auto next = std::find_if(route.begin(), route.end(),
                                     [&](const Sector* r) { return r->loadGroup > s.loadGroup; });
            // The last group has no later one to aim for, so the route's final sector serves as
            // the origin.
            Sector* from = next != route.end() ? *next : route.empty() ? nullptr : route.back();
            const Sector* stop = nullptr;
            // Finds the last route sector of a lower group before next; the search is not allowed
            // to enter it and so does not run back through it.
            for (auto it = route.begin(); it != next; ++it)
                if ((*it)->loadGroup < s.loadGroup)
                    stop = *it;
            SetAllDistances(system, kUnreached);
            if (from != nullptr)
                SectorHopDistances(from, 0, stop, false);
        }
        for (const Portal* portal : s.portals) {
            const Sector* t = portal->toSector;
            if (t == nullptr)
                continue;
            if (groupCount == 0) {
                // A link is met from both of its sectors, and the index comparison keeps one:
                // between sectors 3 and 5 only 3 -> 5 is written. A portal pair joining a sector
                // to itself is told apart by the first-of-pair flag.
                if (s.index < t->index || (&s == t && (portal->flags & kPortalFirstOfPair)))
                    Write(file, Format("\t %s -> %s [arrowhead=none];\n", s.name.c_str(), t->name.c_str()));
            } else if (s.loadGroup < t->loadGroup) {
                // Links to a higher group are written in bold; the portal leading back down
                // matches neither branch and is dropped.
                Write(file, Format("\t %s -> %s [style=bold];\n", s.name.c_str(), t->name.c_str()));
            } else if (s.loadGroup == t->loadGroup && s.hopDistance >= t->hopDistance) {
                Write(file, Format("\t %s -> %s [arrowhead=none];\n", s.name.c_str(), t->name.c_str()));
            }
        }
    }
    Write(file, "}\n\n");
}

} // namespace

// Depth-first search that leaves the smallest hop count found in each sector reached. The stop
// sector is neither numbered nor passed through.
void SectorHopDistances(Sector* s, int32_t distance, const Sector* stop, bool stopAtRoute)
{
    if (s == stop)
        return;
    s->hopDistance = distance;
    // A route sector gets its distance but is not searched beyond, so only the route sectors first
    // met on the way out are reached.
    if (stopAtRoute && (s->flags & kSectorOnRoute))
        return;
    for (Portal* portal : s->portals) {
        Sector* t = portal->toSector;
        // Going on only for a strictly shorter way ends the search on cycles, yet still corrects
        // earlier results: a sector noted at 5 hops and met again at 3 is rewritten, and its
        // neighbours after it.
        if (t != nullptr && t->hopDistance > distance + 1)
            SectorHopDistances(t, distance + 1, stop, stopAtRoute);
    }
}

// Tells whether target can be reached from a without entering avoid. With stopAtRoute, meeting a
// route sector is also a success, so target may then be null.
bool SectorReaches(Sector* a, const Sector* target, const Sector* avoid, bool stopAtRoute)
{
    // Here hopDistance is just a visited mark, which keeps the recursion from looping.
    a->hopDistance = 1;
    for (Portal* portal : a->portals) {
        Sector* t = portal->toSector;
        if (t == nullptr || t == avoid || t->hopDistance != 0)
            continue;
        if (stopAtRoute && (t->flags & kSectorOnRoute))
            return true;
        if (t == target || SectorReaches(t, target, avoid, stopAtRoute))
            return true;
    }
    return false;
}

// Spreads the group to neighbours whose way to the route leads only through s, and on from them.
// Sectors on the route or already marked are left as they are.
void MarkSectorGroup(Sector* s, int32_t group)
{
    SectorSystem& system = GetSectorSystem();
    s->flags |= kSectorGroupMark;
    for (Portal* portal : s->portals) {
        Sector* t = portal->toSector;
        if (t == nullptr || (t->flags & (kSectorOnRoute | kSectorGroupMark)) != 0)
            continue;
        // The search leaves its marks behind, so they are cleared before each neighbour is tested.
        SetAllDistances(system, 0);
        if (!SectorReaches(t, nullptr, s, true)) {
            t->loadGroup = group;
            MarkSectorGroup(t, group);
        }
    }
}

bool DumpSectorGraph(SectorSystem& system, const char* startName, const char* endName, bool writeFiles)
{
    if (startName == nullptr || startName[0] == '\0' || endName == nullptr || endName[0] == '\0')
        return false;
    Sector* start = Sector::Get(startName);
    Sector* end = Sector::Get(endName);
    // Old files go first, because the failure returns further down write nothing and would
    // otherwise leave an earlier result in place.
    if (writeFiles) {
        QEL::_unlink(kLoadGroupNamesFile);
        QEL::_unlink(kSectorGraphFile);
    }
    std::vector<Sector*> route;
    std::vector<std::string> names;
    auto finish = [&](bool result) {
        if (writeFiles) {
            WriteGroupNames(names);
            WriteGraph(system, route, int(names.size()));
        }
        return result;
    };
    // If a name is unknown, the files are still written: an empty name list and the plain graph
    // without groups.
    if (start == nullptr || end == nullptr)
        return finish(false);

    // The working marks of an earlier attempt do not carry over.
    for (Sector& sector : system.sectors)
        sector.flags &= ~(kSectorRequired | kSectorStart | kSectorEnd | kSectorOnRoute | kSectorGroupMark);
    start->flags |= kSectorStart;
    end->flags |= kSectorEnd;
    for (Sector& sector : system.sectors) {
        sector.hopDistance = kUnreached;
        sector.loadGroup = -1;
    }
    // Measured from the end, so each hopDistance is the number of steps still to go; a start left
    // at kUnreached has no connection.
    SectorHopDistances(end, 0, nullptr, false);
    if (start->hopDistance == kUnreached)
        return false;

    // The route: always on to the neighbour nearest the end.
    for (Sector* current = start; current != end;) {
        if (route.size() >= size_t(kMaxRouteSteps))
            return false;
        route.push_back(current);
        // Among neighbours equally near the end, the first in the portal list is taken.
        Sector* best = nullptr;
        for (Portal* portal : current->portals)
            if (portal->toSector != nullptr && (best == nullptr || portal->toSector->hopDistance < best->hopDistance))
                best = portal->toSector;
        if (best == nullptr)
            return false;
        current = best;
    }
    route.push_back(end);

    // Required sectors: those the route cannot go around.
    start->flags |= kSectorRequired;
    end->flags |= kSectorRequired;
    // Each inner route sector is shut out in turn. If the end cannot then be reached from the last
    // required sector, there is no way around it and it becomes required itself.
    Sector* lastRequired = start;
    for (size_t i = 1; i + 1 < route.size(); ++i) {
        SetAllDistances(system, 0);
        if (!SectorReaches(lastRequired, end, route[i], false)) {
            route[i]->flags |= kSectorRequired;
            lastRequired = route[i];
        }
    }

    for (size_t i = 0; i < route.size(); ++i) {
        route[i]->flags |= kSectorOnRoute;
        // Each route sector begins as a group of its own, numbered from the start: a route of five
        // gives groups 0 to 4, with names in the same order.
        route[i]->loadGroup = int32_t(i);
        names.emplace_back(route[i]->name.c_str());
    }

    // Sectors off the route join the route sectors they reach.
    for (Sector& sector : system.sectors) {
        if (sector.loadGroup != -1)
            continue;
        SetAllDistances(system, kUnreached);
        // Stops at the route, so a route sector hidden behind another one stays at kUnreached and
        // is not considered.
        SectorHopDistances(&sector, 0, nullptr, true);
        std::vector<const Sector*> reached;
        for (const Sector* r : route)
            if (r->hopDistance != kUnreached)
                reached.push_back(r);
        // The stable sort keeps route order among equal distances, so of two equally near sectors
        // the one closer to the start comes first.
        std::stable_sort(reached.begin(), reached.end(),
                         [](const Sector* a, const Sector* b) { return a->hopDistance < b->hopDistance; });
        sector.loadGroup = GroupBetween(reached);
    }

    // Side branches hanging off one sector alone take that sector's group.
    for (Sector& sector : system.sectors) {
        // Marks are cleared for each starting sector, as those from the previous one would block
        // the spread.
        for (Sector& other : system.sectors)
            other.flags &= ~kSectorGroupMark;
        MarkSectorGroup(&sector, sector.loadGroup);
    }

    if (names.size() > size_t(kMaxLoadGroups))
        MergeGroups(system, names);

    // Explicit group choices come after merging, so they copy final numbers. A name matching no
    // sector leaves the computed group.
    for (Sector& sector : system.sectors)
        if (const Sector* named = sector.loadGroupNameCrc != 0 ? Sector::Get(sector.loadGroupNameCrc) : nullptr)
            sector.loadGroup = named->loadGroup;

    // The pointers refer into names, which must stay unchanged until the catalog call has
    // returned.
    std::vector<const char*> namePointers;
    for (const std::string& name : names)
        namePointers.push_back(name.c_str());
    AssetCatalog::SetLoadGroupNames(AssetCatalog::State(), namePointers.data(), int(namePointers.size()));
    return finish(true);
}

} // namespace Morvek
