// Writes world definitions as definition XML: a world with its sectors and
// region placements, regions with their marker-set placements, marker sets
// with their markers (nested markers too) and relationships. Element names
// and versions come from the registered definition types, so the engine's
// schemas are registered before writing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace WorldWriter {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A field of a block: its XML text ("2 3 4", "Box", "1") or, raw, markup.
struct Field {
    std::string name;
    std::string value;
    bool raw = false;
};

// One attribute of a marker or world attribute map.
struct Attrib {
    std::string group;  // "ATTRIB_GROUP_SECTOR_VOLUME"
    std::string tag;    // "sectorVol_active"; empty: only the group
    std::string value;
};

struct Marker {
    std::string type;        // definition type name: "DT_VOLUME"
    std::string name;
    std::string markerType;  // the marker type's symbol ("Volume"); empty leaves the default
    Vec3 position, orientation, scale{1.0f, 1.0f, 1.0f};
    std::vector<Field> fields;
    std::vector<Attrib> attribs;
    std::vector<Marker> nested;
};

struct Relationship {
    std::string subject, predicate, object;
};

struct MarkerSet {
    std::vector<Marker> markers;
    std::vector<Relationship> relationships;
};

struct Placement {
    std::string name;   // region or marker-set name
    std::string asset;  // the asset's path: "Plenk/Levels/room/main.region.xml"
    Vec3 position, orientation;  // orientation: radians
};

struct Region {
    bool enabled = true;
    std::vector<Placement> markerSets;
};

struct Sector {
    std::string name;
    std::vector<Field> fields;
};

struct World {
    std::vector<Placement> regions;
    std::vector<Sector> sectors;
    std::vector<Field> fields;
    std::vector<Attrib> attribs;
};

// A cinematic's edit-decision list (".edl.xml"): tracks of blocks, each
// block's clips with their attributes as the list's XML names them.
struct EdlClip {
    std::string type;                                          // "camera", "anim", "audio", ...
    std::vector<std::pair<std::string, std::string>> attributes;  // name, value
};
struct EdlBlock {
    std::string name;
    float start = 0, in = 0, out = 0;
    std::vector<EdlClip> clips;
};
struct EdlTrack {
    std::string name;
    std::vector<EdlBlock> blocks;
};
struct Edl {
    std::string fileName;   // the "filename" the list gives itself
    std::vector<EdlTrack> tracks;
};

std::string WorldXml(const World& world);
std::string RegionXml(const Region& region);
std::string MarkerSetXml(const MarkerSet& set);
std::string MarkerXml(const Marker& marker);
std::string PrefabXml(const std::vector<Marker>& markers);   // a prefab holding the markers
std::string EdlXml(const Edl& edl);

std::string Text(Vec3 v);                         // "x y z"
std::string Text(float r, float g, float b, float a);

} // namespace WorldWriter
