#pragma once
// The schema data files that the definition-registration generator reads:
// the records of the generated schema units (asset types, symbol maps,
// attribute tag classes and groups, parts, relationships, definition types)
// written once, in a form that reads like the tables they come from.
//
// Syntax: a statement starts in column 0 and runs on over the indented lines
// below it; texts are in double quotes (no escapes); '#' starts a comment
// outside a text. Statements:
//
//   unit NAME [stamp N] [maps N] [classes N] [groups N] [parts N] [types N]
//       assets: "A", ...  classes: ...  groups: ...  relationships: ...
//       parts: ...  types: ...
//   maps of UNIT                       the unit of the map statements below
//   map "NAME" (COUNT): "SYMBOL" VALUE, ...
//   map "NAME" (COUNT) sequential: "SYMBOL", ...      values 0 to COUNT-1
//   map "NAME" (COUNT) namecrc: "SYMBOL", ...         values are name CRCs
//   foreign map "NAME" namecrc         registered by another module
//   asset "TYPE" "DISPLAY" FLAGS "EXT" ("FAILURE" | none) "ROOT_TYPE"
//   class "ID" "DISPLAY"
//   group "ID" "DISPLAY" classes "C1", ...:
//       "TAG" "TYPE" DEFAULT [(asset "A", enum "M", flags N, hint "H")]; ...
//   part "ID" "DISPLAY" "TYPE" "FIELD" "GROUP"
//   relationship "ID" "TYPE" "VERB" "DOC"
//
// DEFAULT is a number, a quoted text (a text, or a symbol of the tag's
// enum), true, false, null or "empty string". The counts a unit declares
// are checked against its lists, and every name a record refers to must be
// defined somewhere in the files read together.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace defgen {

struct Where {
    std::string file;
    int line = 0;
};

struct SymbolDef {
    std::string name;
    int32_t value = 0;
};

enum class Numbering { Explicit, Sequential, NameCrc };

struct SymbolMapDef {
    std::string name;
    std::string unit;                  // empty for a foreign map
    int declaredCount = 0;
    Numbering numbering = Numbering::Explicit;
    bool foreign = false;
    std::vector<SymbolDef> symbols;
    Where where;
};

struct AssetDef {
    std::string name, display, extension, failure, rootType;
    uint32_t flags = 0;
    bool hasFailure = false;
    std::string unit;                  // the unit that lists it
    Where where;
};

struct ClassDef {
    std::string id, display;
    Where where;
};

enum class DefaultKind { Number, True, False, Null, EmptyString, Text };

struct TagDef {
    std::string name, type;
    DefaultKind kind = DefaultKind::Number;
    std::string text;                  // the number as written, or the text
    std::string asset, enumName, hint; // empty when not given
    uint32_t flags = 0;
    Where where;
};

struct GroupDef {
    std::string id, display;
    std::vector<std::string> classes;
    std::vector<TagDef> tags;          // without the leading tag that names the group
    Where where;
};

struct PartDef {
    std::string id, display, type, field, group;
    Where where;
};

struct RelationshipDef {
    std::string id, type, verb, doc;
    Where where;
};

struct UnitDef {
    std::string name;
    bool hasStamp = false;
    uint32_t stamp = 0;
    std::map<std::string, int> declared;   // "maps", "classes", "groups", "parts", "types"
    std::vector<std::string> assets, classes, groups, relationships, parts, types;
    std::vector<std::string> maps;         // filled from the map statements
    Where where;
};

struct SchemaData {
    std::vector<UnitDef> units;
    std::vector<SymbolMapDef> maps;
    std::vector<AssetDef> assets;
    std::vector<ClassDef> classes;
    std::vector<GroupDef> groups;
    std::vector<PartDef> parts;
    std::vector<RelationshipDef> relationships;

    const SymbolMapDef* FindMap(const std::string& name) const;
    const AssetDef* FindAsset(const std::string& name) const;
    const ClassDef* FindClass(const std::string& id) const;
    const GroupDef* FindGroup(const std::string& id) const;
    const PartDef* FindPart(const std::string& id) const;
    const RelationshipDef* FindRelationship(const std::string& id) const;
    std::vector<std::string> TypeNames() const;    // every definition type a unit names, first mention first
};

// Reads and checks the files; false with "file:line: what" in error.
bool ReadSchemaData(const std::vector<std::string>& files, SchemaData& data, std::string& error);

bool IsBuiltinKindName(const std::string& name);       // "DT_INT", "DT_FLOAT", ...
// The value of a tag's default as the definition system stores it: ints,
// assets and bools as their 32-bit pattern, floats as their bits, symbols by
// their map. Texts, null and non-number defaults of structure types give 0.
bool TagDefaultWord(const SchemaData& data, const TagDef& tag, uint32_t* word, std::string& error);

} // namespace defgen
