// Readers of definitions stored in older versions: each rewrites the
// element's XML text into the current form and reads that. Lights rename
// their colour, abilities regroup their fields, volumes reset their extents,
// portals drop their old corners, actors drop their old file fields, and
// marker lists of marker sets, prefabs, `MarkerSpec` definitions and actors
// are converted from the old marker-set form.
#pragma once

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace Morvek {

// Sets the upgrade reader of every type that has one; types not registered are skipped.
void InstallDefinitionUpgradeReaders();

// A row of the conversion table of old marker lists.
struct FieldRemapping {
    std::string oldPrefix;   // an element whose name starts with it
    std::string newName;
};
struct ConvertibleMarker {
    std::string label;           // the marker type label ("Spline")
    std::string definitionType;  // the element name it becomes ("SplineDef")
    std::string elementName;     // its container in the old attribute group ("spline")
    int version = 0;
    std::vector<FieldRemapping> remappings;
};
const ConvertibleMarker* FindConvertibleMarker(const char* label);  // null for a label not in the table

// The old marker-set form of the marker list under the first element named
// root, converted in place; false (text unchanged) when it cannot be.
bool ConvertMarkerSetText(std::string& text, const char* root);
// The same from text the caller keeps: the result goes to converted. Reads
// no byte past the view (nor past a zero within it).
bool ConvertMarkerSetText(std::string_view text, const char* root, std::string& converted);

// The text edits the readers make (plain substring edits; first occurrences).
void RemoveElement(std::string& text, const char* name);
void EnsureElementAfter(std::string& text, const char* anchor, const char* startTag, const char* endTag);
void CopyElementAfter(std::string& text, const char* anchor, const char* startTag, const char* endTag);

} // namespace Morvek
