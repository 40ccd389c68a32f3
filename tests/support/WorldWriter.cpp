/*
 * Builds the XML text of worlds, regions, marker sets, prefabs and edit lists from plain structs
 * and returns it as strings. The public functions put the documents together from small helpers:
 * OpenBlock names the root or marker element from the engine's definition table, Element escapes
 * and wraps one value, and Fields, AttribMap and Placements write the repeated groups. Edit lists
 * use attributes instead of child elements and have their own two helpers.
 */
#include "tests/support/WorldWriter.h"
#include "tests/support/XmlEscape.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdio>
#include <map>

namespace WorldWriter {

namespace {

// Only the text is escaped; the name goes in as it is and must be a valid XML name.
std::string Element(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + TestXml::Escape(text) + "</" + name + ">";
}

// The block element of a definition type, with its version when it has one.
std::string OpenBlock(const std::string& typeName, std::string* element)
{
    // A type without an entry or a definition name is written under the name the caller gave. The
    // chosen name also goes back through `element`, because the caller needs it for the closing
    // tag.
    const Def::DEF_MAP* type = Def::DefGetType(Def::DefTypeFromName(typeName.c_str()));
    *element = type && type->mDefinitionName ? type->mDefinitionName : typeName;
    if (type && type->mXMLVersion > 0)
        return "<" + *element + " ver=\"" + std::to_string(type->mXMLVersion) + "\">";
    return "<" + *element + ">";
}

std::string Fields(const std::vector<Field>& fields)
{
    std::string out;
    // A raw value is inserted as markup, for nested elements, and must already be well formed;
    // other values are escaped.
    for (const Field& f : fields)
        out += f.raw ? "<" + f.name + ">" + f.value + "</" + f.name + ">" : Element(f.name, f.value);
    return out;
}

// Gathers the attributes of each group under one element, even if they are scattered in the list.
// Group A with x=1, group B with y=2 and group A with z=3 give A holding x and z, followed by B
// holding y.
std::string AttribMap(const std::string& name, const std::vector<Attrib>& attribs)
{
    if (attribs.empty())
        return "";
    std::map<std::string, std::string> groups;  // written group by group
    // Keeps the groups in the order of their first appearance, since the map would sort them by
    // name.
    std::vector<std::string> order;
    for (const Attrib& a : attribs) {
        // Must come before the access by [] below, which inserts the group and would make it look
        // already seen.
        if (!groups.count(a.group))
            order.push_back(a.group);
        // An attribute with an empty tag adds nothing to its group, which is a way to write an
        // empty group element.
        std::string& tags = groups[a.group];
        if (!a.tag.empty())
            tags += Element(a.tag, a.value);
    }
    std::string out = "<" + name + ">";
    for (const std::string& g : order)
        out += "<" + g + ">" + groups[g] + "</" + g + ">";
    return out + "</" + name + ">";
}

// The caller supplies the names of the list, name and key elements, so marker sets in a region and
// regions in a world share this code.
std::string Placements(const std::string& field, const std::string& nameField, const std::string& keyField,
                       const std::vector<Placement>& list)
{
    std::string out = "<" + field + ">";
    for (const Placement& p : list)
        out += "<E>" + Element("mPosition", Text(p.position)) + Element("mOrientation", Text(p.orientation)) +
               Element(nameField, p.name) + Element(keyField, p.asset) + "</E>";
    return out + "</" + field + ">";
}

} // namespace

std::string Text(Vec3 v)
{
    char text[96];
    // Nine significant digits are enough to read back the same float. Three such numbers need at
    // most 45 characters, plus two spaces and the terminator.
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g", v.x, v.y, v.z);
    return text;
}

std::string Text(float r, float g, float b, float a)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", r, g, b, a);
    return text;
}

// Calls itself for nested markers, so a whole tree comes out as one string. The marker's extra
// fields come last, just before the closing tag.
std::string MarkerXml(const Marker& m)
{
    std::string element;
    std::string out = OpenBlock(m.type, &element);
    out += Element("mPosition", Text(m.position)) + Element("mOrientation", Text(m.orientation)) +
           Element("mScale", Text(m.scale)) + Element("mMarkerName", m.name);
    // The type is left out when empty, whereas the name above is written even then.
    if (!m.markerType.empty())
        out += Element("mMarkerType", m.markerType);
    out += AttribMap("mMarkerAttribs", m.attribs);
    if (!m.nested.empty()) {
        out += "<mpMarkers>";
        for (const Marker& n : m.nested)
            out += MarkerXml(n);
        out += "</mpMarkers>";
    }
    return out + Fields(m.fields) + "</" + element + ">";
}

std::string MarkerSetXml(const MarkerSet& set)
{
    std::string element;
    std::string out = "<?xml version=\"1.0\"?>\n" + OpenBlock("DT_MARKER_SET", &element) + "<mpMarkers>";
    for (const Marker& m : set.markers)
        out += MarkerXml(m);
    out += "</mpMarkers>";
    // The relationship list appears only when it has entries; the marker list above is written
    // even when empty.
    if (!set.relationships.empty()) {
        out += "<mpRelationships>";
        for (const Relationship& r : set.relationships)
            out += "<E>" + Element("mSubject", r.subject) + Element("mPredicate", r.predicate) + Element("mObject", r.object) +
                   "</E>";
        out += "</mpRelationships>";
    }
    return out + "</" + element + ">\n";
}

// The root element and its version are fixed here and not looked up in the definition table.
std::string PrefabXml(const std::vector<Marker>& markers)
{
    std::string out = "<?xml version=\"1.0\"?>\n<Prefab ver=\"1\"><mpMarkers>";
    for (const Marker& m : markers)
        out += MarkerXml(m);
    return out + "</mpMarkers></Prefab>\n";
}

std::string RegionXml(const Region& region)
{
    std::string element;
    std::string out = "<?xml version=\"1.0\"?>\n" + OpenBlock("DT_REGION", &element);
    out += Element("mbEnabled", region.enabled ? "1" : "0");
    out += Placements("mpMarkerSetSpecs", "mMarkerSetName", "mkeyMarkerSet", region.markerSets);
    return out + "</" + element + ">\n";
}

std::string WorldXml(const World& world)
{
    std::string element;
    std::string out = "<?xml version=\"1.0\"?>\n" + OpenBlock("DT_WORLD", &element);
    out += Placements("mpRegionSpecs", "mRegionName", "mkeyRegion", world.regions);
    out += Fields(world.fields);
    // Sectors and attributes are left out when there are none, unlike the region list.
    if (!world.sectors.empty()) {
        out += "<mpSectorsDefs>";
        for (const Sector& s : world.sectors)
            out += "<E>" + Element("mName", s.name) + Fields(s.fields) + "</E>";
        out += "</mpSectorsDefs>";
    }
    out += AttribMap("mAttribs", world.attribs);
    return out + "</" + element + ">\n";
}

std::string EdlXml(const Edl& edl)
{
    // The leading space lets calls be chained straight after a tag name.
    auto attribute = [](const std::string& name, const std::string& value) {
        return " " + name + "=\"" + TestXml::Escape(value) + "\"";
    };
    auto number = [](float value) {
        char text[32];
        // Six significant digits, fewer than Text keeps: 12.345678 is written as 12.3457.
        std::snprintf(text, sizeof text, "%g", double(value));
        return std::string(text);
    };
    std::string out = "<?xml version=\"1.0\"?>\n<edl" + attribute("filename", edl.fileName) + ">\n";
    for (const EdlTrack& track : edl.tracks) {
        out += "  <track" + attribute("name", track.name) + ">\n";
        for (const EdlBlock& block : track.blocks) {
            out += "    <tag" + attribute("name", block.name) + attribute("start", number(block.start)) +
                   attribute("in", number(block.in)) + attribute("out", number(block.out)) + ">\n      <block>\n";
            for (const EdlClip& clip : block.clips) {
                // The type is written first, so a clip's own attributes must not include another
                // "type"; XML forbids repeating an attribute in one tag.
                out += "        <tag" + attribute("type", clip.type);
                for (const auto& [name, value] : clip.attributes)
                    out += attribute(name, value);
                out += "/>\n";
            }
            out += "      </block>\n    </tag>\n";
        }
        out += "  </track>\n";
    }
    return out + "</edl>\n";
}

} // namespace WorldWriter
