/*
 * Repairs sector masks once the entities exist, in passes over the entity table, and can describe
 * their state as text. The report passes run first and change nothing, so they show the
 * assignments as they were before the repair. The next pass lets entities without a useful sector
 * take those of an owner, and the last hands the sectors of attachment roots down their trees.
 * Without an output only the repairs run.
 */
#include "engine/world/SectorAssignment.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenFind.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/WorldSectors.h"

#include "animation/gamelayer/AttachmentManager.h"

#include <vector>

namespace Morvek {

namespace {

// Turns the sector mask into a list of indices, leaving out bits at or past the current sector
// count: mask 5 gives 0 and 2 with three sectors, but only 0 with two. A null location gives an
// empty list.
std::vector<int> SectorsOf(const LocationComp* location)
{
    std::vector<int> sectors;
    const int count = WorldSectors::SectorCount();
    for (int bit = 0; bit < 64 && location; ++bit)
        if (bit < count && (location->sectors.sectors >> bit) & 1)
            sectors.push_back(bit);
    if (sectors.size() > 50)
        sectors.resize(50);
    return sectors;
}

bool Has(const std::vector<int>& sectors, int sector)
{
    for (const int s : sectors)
        if (s == sector)
            return true;
    return false;
}

const char* SectorText(int index)
{
    const char* name = WorldSectors::SectorName(index);
    return name ? name : "";
}

// Flushes after each write, so the lines so far reach the file even if the run stops early.
void Write(std::FILE* out, const char* format, auto... args)
{
    std::fprintf(out, format, args...);
    std::fflush(out);
}

} // namespace

void ReportSectorAssignments(std::FILE* out)
{
    RenTable& table = GetRenTable();
    bool written = false;
    char path[PathTable::kPathTextSize];
    char ownerPath[PathTable::kPathTextSize];
    if (out) {
        Write(out, "<PRE>");
        written = true;
        for (uint32_t slot = 0; slot < table.count; ++slot) {
            Ren& ren = table.records[slot];
            if (!RenSlotIsLive(table, slot) || !ren.location || ren.location->sectors.sectors != 0)
                continue;
            RenGetFullPath(&ren, path);
            Write(out, "* %s \"%s/%s\" has no sector assignments!!\n", GetRenMarkerKindName(&ren, nullptr), path, "");
        }
        for (uint32_t slot = 0; slot < table.count; ++slot) {
            Ren& ren = table.records[slot];
            Ren* owner = RenGetRecord(ren.owner);
            if (!RenSlotIsLive(table, slot) || !ren.location || !owner || !owner->location)
                continue;
            const std::vector<int> mine = SectorsOf(ren.location), theirs = SectorsOf(owner->location);
            RenGetFullPath(&ren, path);
            const char* kind = GetRenMarkerKindName(&ren, nullptr);
            // The comparison runs in both directions: an entity in sectors 0 and 2 under an owner
            // in 2 and 3 gets one line for 0 here and one for 3 from the next loop.
            for (const int s : mine)
                if (!Has(theirs, s))
                    Write(out, "* %s \"%s/%s\" is assigned to sector \"%s\" but parent is not!!\n", kind, path, "", SectorText(s));
            for (const int s : theirs)
                if (!Has(mine, s))
                    Write(out, "* %s \"%s/%s\" is not assigned to sector \"%s\" but parent is!!\n", kind, path, "", SectorText(s));
        }
        Write(out, "\n");
    }
    const int reference = WorldSectors::ReferenceSectorIndex();
    for (uint32_t slot = 0; slot < table.count; ++slot) {
        Ren& ren = table.records[slot];
        if (!RenSlotIsLive(table, slot) || (ren.flags & 0x80) || !ren.location)
            continue;
        const uint64_t mask = ren.location->sectors.sectors;
        // Entities in no sector, or in the reference sector whatever else they are in, go on to
        // inherit. With reference 2, mask 6 passes and mask 3 is skipped; a negative reference
        // leaves only mask 0.
        if (mask != 0 && !(reference >= 0 && ((mask >> reference) & 1)))
            continue;
        int guard = 0;
        // Climbs to the nearest owner that has a sector, passing over owners without a location.
        // An owner repaired earlier in this pass already hands on what it inherited. The guard
        // bounds the climb if the links form a loop.
        for (Ren* owner = RenGetRecord(ren.owner); owner && guard < int(table.count); owner = RenGetRecord(owner->owner), ++guard) {
            const std::vector<int> sectors = SectorsOf(owner->location);
            if (!owner->location || sectors.empty())
                continue;
            WorldSectors::CopySectors(ren.location, owner->location);
            if (out) {
                RenGetFullPath(&ren, path);
                RenGetFullPath(owner, ownerPath);
                Write(out, "%s* %s \"%s/%s\" inheriting sector assignments from prefab \"%s/%s\" ...\n", written ? "" : "<PRE>",
                      GetRenMarkerKindName(&ren, nullptr), path, "", ownerPath, "");
                written = true;
                for (const int s : sectors)
                    Write(out, "    \"%s\"\n", SectorText(s));
            }
            break;
        }
    }
    // Runs last, so that a root which has just inherited its sectors passes on the new ones.
    if (gpAttachmentManager)
        for (const RenID root : gpAttachmentManager->AttachmentRoots())
            gpAttachmentManager->PropagateSectorToAttached(root);
    if (out && written)
        Write(out, "</PRE>\n");
}

} // namespace Morvek
