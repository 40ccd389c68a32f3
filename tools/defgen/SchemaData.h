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
//   map "NAME" (COUNT): "SYMBOL" VALUE [IDENTIFIER], ...
//   map "NAME" (COUNT) sequential: "SYMBOL", ...      values 0 to COUNT-1
//   map "NAME" (COUNT) namecrc: "SYMBOL", ...         values are name CRCs
//   asset "TYPE" "DISPLAY" FLAGS "EXT" ("FAILURE" | none) "ROOT_TYPE"
//   class "ID" "DISPLAY"
//   group "ID" "DISPLAY" classes "C1", ...:
//       "TAG" "TYPE" DEFAULT [(asset "A", enum "M", flags N, hint "H")]; ...
//   part "ID" "DISPLAY" "TYPE" "FIELD" "GROUP"
//   relationship "ID" "TYPE" "VERB" "DOC"
//   type "NAME" (SIZE bytes[, struct "S"][, asset type "A"][, base "T"]
//           [, flags N][, XML version N with an upgrade routine]
//           [, tool class "C"][, accessor "CXX"]): FIELD; ...   | : no fields
//       FIELD: OFFSET "NAME" "TYPE" [of "T"] [(count at N)] [class "C"]
//              [enum "M"] [asset "A"] [= DEFAULT] [flags N]
//            | OFFSET runtime "MEMBER"   a pointer-width word without a field
//                                        record (a runtime object, a parent)
//   selector "TYPE" "ENUM_FIELD" "ATTRIB_FIELD": "SYMBOL" selects "TAG", ...
//   foreign map "NAME" [namecrc]       registered by another module
//
// A field DEFAULT may also be a vector (x, y, z, w), or element (x, y, z, w)
// for the new elements of an array of vectors. SIZE and OFFSET give the
// 32-bit layout the tables were written for: they are checked for order,
// and blocks are laid out for this machine instead.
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
    std::string identifier;            // the enumerator's identifier; empty when none is given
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

enum class DefaultKind { None, Number, True, False, Null, EmptyString, Text, Vector, ElementVector };

struct TagDef {
    std::string name, type;
    DefaultKind kind = DefaultKind::None;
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

struct FieldDef {
    int offset32 = 0;                  // in the 32-bit layout of the tables; checked for order only
    std::string name, type;
    std::string of;                    // element type of an array
    int countAt = -1;                  // 32-bit offset of an array's count
    std::string attribClass, enumName, asset;
    DefaultKind kind = DefaultKind::None;
    std::string text;                  // a number or text default as written
    std::vector<std::string> vector;   // the four numbers of a vector default
    uint32_t flags = 0;
    Where where;
};

// A pointer-width word of the block that no field describes: the runtime
// object of a wrapped type, its parent block, or state the runtime keeps.
struct RuntimeWordDef {
    int offset32 = 0;                  // in the 32-bit layout of the tables; checked for order only
    std::string name;                  // the C++ member
    size_t before = 0;                 // index of the field it comes before
    Where where;
};

struct SelectDef {
    std::string symbol, tag;
};

struct TypeDef {
    std::string name;
    int size32 = 0;
    std::string structName;            // the definition name; the type name when none is given
    std::string accessor;              // the C++ struct; defaults to the struct name, or "Def" + the type name
    std::string asset, base, toolClass;
    uint32_t flags = 0;
    int xmlVersion = 0;
    std::vector<FieldDef> fields;
    std::vector<RuntimeWordDef> runtimeWords;   // members without field records, in order
    std::string selectorField, selectorAttrib;  // the selector table, when the type has one
    std::vector<SelectDef> selects;
    Where where;

    std::string DefinitionName() const { return structName.empty() ? name : structName; }
    std::string Accessor() const { return !accessor.empty() ? accessor : !structName.empty() ? structName : "Def" + name; }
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
    std::vector<TypeDef> types;        // the types whose fields are given

    const SymbolMapDef* FindMap(const std::string& name) const;
    const AssetDef* FindAsset(const std::string& name) const;
    const ClassDef* FindClass(const std::string& id) const;
    const GroupDef* FindGroup(const std::string& id) const;
    const PartDef* FindPart(const std::string& id) const;
    const RelationshipDef* FindRelationship(const std::string& id) const;
    const TypeDef* FindType(const std::string& name) const;
    std::vector<std::string> TypeNames() const;    // every definition type a unit names, first mention first
};

// Reads and checks the files; false with "file:line: what" in error.
bool ReadSchemaData(const std::vector<std::string>& files, SchemaData& data, std::string& error);

bool IsBuiltinKindName(const std::string& name);       // "DT_INT", "DT_FLOAT", ...
// The value of a default as the definition system stores it: ints, assets
// and bools as their 32-bit pattern, floats as their bits, symbols by their
// map. Texts, vectors and missing defaults give 0 (their records point at
// the value instead).
bool DefaultWord(const SchemaData& data, const std::string& type, const std::string& enumName, DefaultKind kind, const std::string& text,
                 const std::vector<std::string>& vector, uint32_t* word, std::string& error);
inline bool TagDefaultWord(const SchemaData& data, const TagDef& tag, uint32_t* word, std::string& error)
{
    return DefaultWord(data, tag.type, tag.enumName, tag.kind, tag.text, {}, word, error);
}

} // namespace defgen
