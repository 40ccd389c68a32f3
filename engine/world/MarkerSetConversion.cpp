/*
 * Rewrites the XML of a marker set so that its generic marker entries become elements named after
 * their definition types. ConvertMarkerSetText parses the text and makes two passes over the
 * root's mpMarkers: FirstPassMarker turns "E" elements into "MarkerSpec" elements of one shape,
 * then ConvertMarkerList and ConvertMarkerSpec give those whose type has a table row their final
 * name, version and fields, going down into nested lists. The second pass depends on the element
 * names that the first one writes. A failure in either pass fails the whole conversion, and the
 * caller's text then stays as it was.
 */
#include "engine/world/DefinitionUpgrades.h"

#include <tinyxml.h>

#include <cstring>
#include <string_view>

namespace Morvek {

namespace {

// Built on the first call and constant afterwards, so the row pointers handed out by
// FindConvertibleMarker stay valid while the program runs. The columns are the label matched
// against mMarkerType, the new element name, the element within the attribute group that holds the
// fields, the number written to "ver", and the field renames. ConvertMarkerSpec does not read the
// Actor row's third column.
const std::vector<ConvertibleMarker>& Table()
{
    static const std::vector<ConvertibleMarker> rows = {
        {"Actor", "ActorMarkerDef", "This doesn't matter", 0, {}},
        {"Volume", "VolumeDef", "volume", 1, {}},
        {"Spline", "SplineDef", "spline", 0, {{"mpEventPoints", "mSplineEventPoints"}}},
        {"Ball and Socket Constraint", "BallAndSocketConstraintDef", "ballAndSocketConstraint", 0, {}},
        {"Nav Point", "NavPointDef", "navpoint", 0, {}},
        {"Spawn", "SpawnDef", "spawn", 0, {}},
        {"Havok Primitive", "HavokPrimitiveDef", "havokPrimitive", 0, {}},
        {"Stiff Spring Constraint", "StiffSpringConstraintDef", "stiffSpringConstraint", 0, {}},
        {"Hinge Constraint", "HingeConstraintDef", "hingeConstraint", 0, {}},
        {"Slider Constraint", "SliderConstraintDef", "sliderConstraint", 0, {}},
        {"Ambient Light", "AmbientLightDef", "ambientlight", 1, {}},
        {"Directional Light", "DirectionalLightDef", "directionallight", 1, {}},
        {"Point Light", "PointLightDef", "pointlight", 1, {}},
        {"Spot Light", "SpotLightDef", "spotlight", 1, {}},
        {"Light", "LightDef", "light", 1, {}},
        {"Visual Effect", "VisualFXDef", "visualfx", 0, {}},
        {"Motion Trail", "MotionTrailMarkerDef", "motiontrail", 0, {}},
        {"Portal", "PortalDef", "portal", 1, {{"mScale", "mPortalScale"}}},
        {"Edge Tag", "EdgeListDef", "edge_list", 0, {}},
        {"Audio Source", "AudioSourceDef", "audiosource", 0, {}},
        {"McGuffin Script", "McGuffinMarkerDef", "mcguffin", 0, {}},
        {"Geometry Instance", "GeoInstanceDef", "geoinstance", 0, {}},
        {"Prefab", "PrefabMarkerDef", "prefab", 0, {}},
        {"Transform", "XformDef", "xform", 0, {}},
        {"MarkerSet", "MarkerSet", "markerset", 0, {}},
        {"Region", "Region", "region", 0, {}},
        {"Cinematic", "CinematicDef", "cinematic", 0, {}},
        {"Camera", "CameraParameters", "cameraData", 0, {}},
        {"Override", "OverrideDef", "override", 0, {}},
        {"Wayfarrow Bot Spawner", "WayfarrowBotSpawnerDef", "wayfarrowbotspawner", 0, {}},
        {"Wayfarrow Bot Enticer", "WayfarrowBotEnticerDef", "wayfarrowbotenticer", 0, {}},
        {"Wayfarrow Game Encounter Area", "WayfarrowGameEncounterAreaDef", "wayfarrowgameencounterarea", 0, {}},
        {"Wayfarrow Local Nav Mesh", "WayfarrowLocalNavMeshDef", "wayfarrowlocalnavmesh", 0, {}},
        {"Venlow Variable", "VenlowVariableDef", "venlow_variable", 0, {}},
        {"Venlow Relay", "VenlowRelayDef", "venlow_relay", 0, {}},
    };
    return rows;
}

// Declared ahead because it and ConvertMarkerSpec call each other for nested lists.
bool ConvertMarkerList(TiXmlElement* markers);

// One marker of the first pass, now "MarkerSpec": typed by its text and its
// attribute group renamed. False fails the conversion; stop ends the pass.
bool FirstPassMarker(TiXmlElement* e, bool& stop)
{
    e->SetValue("MarkerSpec");
    e->RemoveAttribute("ver");
    TiXmlElement* type = e->FirstChildElement("mMarkerType");
    if (!type)
        return false;
    // The type's name comes from the "enum" attribute and replaces the element's text, which the
    // second pass looks up. Without the attribute the text is kept as it stands.
    if (const char* value = type->Attribute("enum")) {
        TiXmlText* text = type->FirstChild() ? type->FirstChild()->ToText() : nullptr;
        if (!text)
            return false;
        const std::string label = value;
        text->SetValue(label.c_str());
        type->RemoveAttribute("enum");
    }
    TiXmlElement* attribs = e->FirstChildElement("mMarkerAttribs");
    TiXmlElement* values = attribs ? attribs->FirstChildElement("mTagValues") : nullptr;
    if (!values)
        return false;
    values->SetValue("ATTRIB_GROUP_MARKER");
    values->RemoveAttribute("count");
    TiXmlElement* item = values->FirstChildElement("E");
    // A marker without tag values ends the first pass. It is already a "MarkerSpec" and still goes
    // through the second pass, while the entries behind it keep the name "E", which that pass does
    // not look for.
    if (!item) {
        stop = true;
        return true;
    }
    // One tag value per marker is the only shape accepted, because its name decides what the group
    // will contain.
    if (item->NextSiblingElement("E"))
        return false;
    TiXmlElement* tag = item->FirstChildElement("tag");
    const char* name = tag ? tag->Attribute("name") : nullptr;
    if (!name)
        return false;
    // The name is copied because the attribute it points into is freed with the item below.
    const std::string newName = name;
    // InsertEndChild adds a clone, so the tag has to be copied out before its enclosing item is
    // removed. For example, an E holding a tag with name="volume" leaves a "volume" element
    // directly in the group.
    TiXmlNode* copy = values->InsertEndChild(*tag);
    values->RemoveChild(item);
    if (!copy || !copy->ToElement())
        return false;
    copy->SetValue(newName.c_str());
    copy->ToElement()->RemoveAttribute("name");
    return true;
}

// A marker of the second pass becomes its kind's definition element.
bool ConvertMarkerSpec(TiXmlElement* e)
{
    TiXmlElement* type = e->FirstChildElement("mMarkerType");
    if (!type)
        return false;
    const ConvertibleMarker* row = FindConvertibleMarker(type->GetText());
    // A missing or unknown type is no error: the element stays a "MarkerSpec", and its nested
    // markers are not visited.
    if (!row)
        return true;
    e->SetValue(row->definitionType.c_str());
    e->SetAttribute("ver", row->version);
    TiXmlElement* attribs = e->FirstChildElement("mMarkerAttribs");
    TiXmlElement* group = attribs ? attribs->FirstChildElement("ATTRIB_GROUP_MARKER") : nullptr;
    if (!group)
        return false;
    // An actor's fields lie directly in the group; other kinds keep theirs one level deeper, in an
    // element named by the row.
    TiXmlElement* container = row->label == "Actor" ? group : group->FirstChildElement(row->elementName.c_str());
    if (!container)
        return false;
    // The match is by prefix, but the whole name is replaced: in a portal both "mScale" and a name
    // such as "mScaleOld" would become "mPortalScale".
    for (TiXmlElement* child = container->FirstChildElement(); child; child = child->NextSiblingElement())
        for (const FieldRemapping& r : row->remappings)
            if (std::strncmp(child->Value(), r.oldPrefix.c_str(), r.oldPrefix.size()) == 0)
                child->SetValue(r.newName.c_str());
    for (const TiXmlNode* child = container->FirstChild(); child; child = child->NextSibling())
        e->InsertEndChild(*child);
    // The group owns the fields that were just cloned into the marker, so it may go only after the
    // copy loop.
    attribs->RemoveChild(group);
    // Looked up after the copy, so a nested list that came out of the group is found as well.
    TiXmlElement* nested = e->FirstChildElement("mpMarkers");
    return !nested || ConvertMarkerList(nested);
}

// Works in place: a converted element is renamed but keeps its position among its siblings, so the
// walk can go on from it. The first failing marker stops the walk.
bool ConvertMarkerList(TiXmlElement* markers)
{
    for (TiXmlElement* e = markers->FirstChildElement("MarkerSpec"); e; e = e->NextSiblingElement("MarkerSpec"))
        if (!ConvertMarkerSpec(e))
            return false;
    return true;
}

} // namespace

// The label must match exactly, including case and spaces; null or an unlisted label gives null.
const ConvertibleMarker* FindConvertibleMarker(const char* label)
{
    if (!label)
        return nullptr;
    for (const ConvertibleMarker& row : Table())
        if (row.label == label)
            return &row;
    return nullptr;
}

// Converts into a separate string and moves it over only on success, so a failed conversion leaves
// the argument unchanged.
bool ConvertMarkerSetText(std::string& text, const char* root)
{
    std::string converted;
    if (!ConvertMarkerSetText(std::string_view(text), root, converted))
        return false;
    text = std::move(converted);
    return true;
}

bool ConvertMarkerSetText(std::string_view text, const char* root, std::string& converted)
{
    // Once a declaration or a byte-order mark has it reading UTF-8, TinyXML
    // steps over a character by the length its first byte claims, and reads
    // past the terminating zero when the text ends inside one. It parses a
    // copy with zeros enough behind the text for any such step to land on one.
    constexpr size_t kLongestCharacter = 4;
    // The text counts up to its first zero, or in full when it has none.
    std::string padded(text.substr(0, text.find('\0')));
    padded.append(kLongestCharacter, '\0');
    TiXmlDocument doc;
    doc.Parse(padded.c_str());
    if (doc.Error())
        return false;
    TiXmlElement* top = doc.FirstChildElement(root);
    if (!top)
        return false;
    // A root without a marker list is still a success; its text is merely printed anew.
    if (TiXmlElement* markers = top->FirstChildElement("mpMarkers")) {
        markers->RemoveAttribute("count");
        bool stop = false;
        for (TiXmlElement* e = markers->FirstChildElement("E"); e && !stop;) {
            TiXmlElement* next = e->NextSiblingElement("E");
            if (!FirstPassMarker(e, stop))
                return false;
            e = next;
        }
        if (!ConvertMarkerList(markers))
            return false;
    }
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    if (!doc.Accept(&printer))
        return false;
    // The output is written only here, after both passes and the printing have succeeded.
    converted = printer.CStr();
    return true;
}

} // namespace Morvek
