/*
 * Turns packed schema text into registered symbols, asset types, attribute groups and definition
 * types. ReadDefSchemaFile passes a name to ReadDefSchemaCompressed, which loads the container;
 * ReadDefSchemaBytes unpacks it and ReadDefSchema walks the root's children through ReadChild,
 * where an include enters the same chain again. One static ReaderState carries type names, include
 * stack and nesting depth across these nested reads, so two reads must not run at once.
 * Definitions collect in typeNames and are registered when a document ends, while symbols, assets
 * and attribute groups are registered as soon as they are read.
 */
#include "JovTech/Core/LibJOV/defs/DefSchema.h"

#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/JovLz.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaInternal.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaTools.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace Def {

using namespace schema;

namespace {

constexpr int kMaxElements = 1023;  // tags per group, fields per definition, symbols per map
constexpr int kMaxVariants = 127;
constexpr jov::AllocCategory kSchemaCategory = 14;

struct ReaderState {
    // Holds types that have been defined as well as forward records made by LookupType. A forward
    // record has no mDefinitionName and a size of 0 until its Definition element is read.
    std::map<std::string, DEF_MAP*> typeNames;
    std::map<std::string, const SymbolMap*> symbolsByName;
    std::map<const SymbolMap*, std::string> namesBySymbols;
    // Path CRCs of included schemas. An entry is made before the schema is read and stays if that
    // read fails; ClearDefSchemas empties the table.
    Hashtable<uint32_t, 128> schemasRead;
    // Filled only by elements of the top document, and not by its DynamicInclude elements.
    std::vector<std::string> includeNames, includePaths, headerNames, sourceNames;
    std::vector<uint32_t> includeStack;  // name CRCs of the schemas being read
    int depth = 0;
    // True while the schema named by a DynamicInclude is read; its definitions and attribute
    // groups then get DEF_TYPE_DYNAMIC.
    bool dynamic = false;
    int symbolCounter = 0;
    std::map<uint32_t, std::string> logId;
    std::string timestamp;
};

ReaderState& State()
{
    static ReaderState state;
    return state;
}

// One document being read.
struct Doc {
    XMLInput& in;
    // Maps declared directly under this document's root. They are searched first, so they win over
    // maps of the same name from elsewhere.
    std::map<std::string, const SymbolMap*> ownSymbols;
};

std::string Slashes(const char* text)
{
    std::string s = text;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool ExpectStartTagEnd(XMLInput& in, const char* element)
{
    if (in.HasFailed())
        return Fail(in, "malformed <%s>", element);
    return true;
}

const SymbolMap* FindSymbolsByName(Doc& doc, const char* name)
{
    if (auto it = doc.ownSymbols.find(name); it != doc.ownSymbols.end())
        return it->second;
    if (auto it = State().symbolsByName.find(name); it != State().symbolsByName.end())
        return it->second;
    return FindSymbolMap(name);
}

// A "Symbols" element (the reader stands on its start tag).
bool ReadSchemaSymbols(Doc& doc, const SymbolMap** out, std::string* mapName)
{
    XMLInput& in = doc.in;
    ReaderState& st = State();
    in.EnterElement("Symbols");
    ElementAttrs attrs;
    if (!attrs.Read(in, "Symbols", {{"name", 79, AttrKind::Text}}))
        return false;
    std::string name = attrs.Text("name");
    if (name.empty()) {
        char generated[32];
        // The counter runs on across documents, and names that are already registered are passed
        // over, so unnamed maps become Symbol1, Symbol2 and so on without meeting an existing map.
        do
            std::snprintf(generated, sizeof generated, "Symbol%d", ++st.symbolCounter);
        while (FindSymbolMap(generated));
        name = generated;
    }
    struct Entry {
        int32_t value;
        std::string name, id;
    };
    std::vector<Entry> entries;
    // Starting at -1 makes the first symbol 0 when it gives no value. Three symbols of which only
    // the second has value 5 become 0, 5 and 6.
    int32_t previous = -1;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.IsElement("Symbol"))
            return Fail(in, "unexpected <%s> in <Symbols>", in.TokenName());
        if (int(entries.size()) == kMaxElements)
            return Fail(in, "more than %d symbols in %s", kMaxElements, name.c_str());
        in.EnterElement("Symbol");
        ElementAttrs sym;
        if (!sym.Read(in, "Symbol", {{"name", 127, AttrKind::Text}, {"id", 127, AttrKind::Text}, {"value", 0, AttrKind::Int},
                                     {"valueCRC", 127, AttrKind::Text}}) ||
            !sym.Require(in, "Symbol", {"name"}) || !LeaveLeaf(in, "Symbol"))
            return false;
        Entry e;
        e.name = sym.Text("name");
        // An explicit value wins over valueCRC, and either one also sets the point from which the
        // next symbol counts on.
        e.value = sym.Has("value") ? sym.Int("value") : sym.Has("valueCRC") ? int32_t(NameCrc(sym.Text("valueCRC"))) : previous + 1;
        if (sym.Has("id") && sym.Text("id")[0]) {
            e.id = sym.Text("id");
        } else {
            // Without an id one is built from map and symbol name: "light-blue" in map "Color"
            // becomes COLOR_LIGHT_BLUE. Each character that is not a letter or digit turns into an
            // underscore.
            std::string id = name + "_" + e.name;
            for (char& c : id)
                c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(static_cast<unsigned char>(c))) : '_';
            e.id = id.substr(0, 127);
        }
        previous = e.value;
        entries.push_back(std::move(e));
    }
    if (!in.LeaveElement("Symbols"))
        return Fail(in, "expected </Symbols>");
    // The extra record stays zeroed. Its null mName ends the list, and loops such as the one in
    // ImplicitDefault stop there.
    auto* map = NewRecords<SymbolMap>(entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i)
        map[i] = SymbolMap{entries[i].value, CopyText(entries[i].name.c_str()), CopyText(entries[i].id.c_str())};
    const SymbolMap* result = map;
    // If registration is refused, the map found under that name is handed out instead. The new
    // records are then unused but stay in the store until the schemas are cleared.
    if (RegisterSymbolMap(name.c_str(), map)) {
        st.symbolsByName[name] = map;
        st.namesBySymbols[map] = name;
    } else {
        result = FindSymbolMap(name.c_str());
    }
    *out = result;
    if (mapName)
        *mapName = name;
    return true;
}

// Replaces each "$(NAME)" by the environment variable NAME. With ROOT set to "data",
// "$(ROOT)/base" becomes "data/base"; a variable that is not set leaves nothing. Replaced text is
// not searched again.
std::string SubstituteVariables(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find("$(", i);
        if (open == std::string::npos) {
            out += text.substr(i);
            break;
        }
        const size_t close = text.find(')', open + 2);
        // An opening without a closing bracket is no variable, so the remaining text is kept as it
        // stands.
        if (close == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        const std::string var = text.substr(open + 2, close - open - 2);
        // ProjectName is not looked up in the environment and is replaced by nothing.
        if (var != "ProjectName")
            if (const char* value = std::getenv(var.c_str()))
                out += value;
        i = close + 1;
    }
    return out;
}

bool ReadInclude(Doc& doc, const char* element, bool isDynamic)
{
    XMLInput& in = doc.in;
    ReaderState& st = State();
    in.EnterElement(element);
    ElementAttrs attrs;
    if (!attrs.Read(in, element, {{"fileName", 255, AttrKind::Text}, {"overrideIncludeName", 255, AttrKind::Text}}) ||
        !attrs.Require(in, element, {"fileName"}) || !LeaveLeaf(in, element))
        return false;
    const std::string fileName = Slashes(attrs.Text("fileName"));
    std::string path, includeName;
    // A name with a variable is taken as it comes out and is not joined to the directory of the
    // including schema.
    if (fileName.find("$(") != std::string::npos) {
        path = includeName = SubstituteVariables(fileName);
    } else {
        std::string base = Slashes(in.SourceName());
        const size_t cut = base.rfind('/');
        base = cut == std::string::npos ? std::string() : base.substr(0, cut);
        std::string rest = fileName;
        // Each leading "../" takes one directory off the including schema's path. From
        // "defs/game/main", the name "../common/base" cuts "defs/game" to "defs" and gives
        // "defs/common/base". Once the base is empty, further "../" parts are simply dropped.
        while (rest.compare(0, 3, "../") == 0) {
            rest = rest.substr(3);
            const size_t up = base.rfind('/');
            base = up == std::string::npos ? std::string() : base.substr(0, up);
        }
        path = base.empty() ? rest : base + "/" + rest;
        includeName = fileName;
    }
    if (attrs.Has("overrideIncludeName"))
        includeName = Slashes(attrs.Text("overrideIncludeName"));
    const uint32_t crc = NameCrc(path.c_str());
    // This test has to come before the one for schemas already read. A schema still being read
    // through an include is in schemasRead too, so in the other order a cycle would pass silently
    // as done.
    if (std::find(st.includeStack.begin(), st.includeStack.end(), crc) != st.includeStack.end())
        return Fail(in, "include cycle through \"%s\"", path.c_str());
    // The stack includes the top document, so at most 32 schemas are open at once, counting that
    // one.
    if (int(st.includeStack.size()) >= kMaxSchemaIncludeDepth)
        return Fail(in, "includes nested deeper than %d at \"%s\"", kMaxSchemaIncludeDepth, path.c_str());
    uint32_t seen = 0;
    // A repeated include succeeds without reading anything, and the include lists do not get a
    // second entry for it.
    if (st.schemasRead.findKey(crc, seen) || std::find(st.includePaths.begin(), st.includePaths.end(), path) != st.includePaths.end())
        return true;
    if (st.depth == 0 && !isDynamic) {
        st.includeNames.push_back(includeName);
        st.includePaths.push_back(path);
    }
    const int savedDepth = st.depth;
    const bool savedDynamic = st.dynamic;
    st.depth = savedDepth + 1;
    // The flag is replaced rather than combined with the outer one, so a plain include inside a
    // dynamic schema is read with it off.
    st.dynamic = isDynamic;
    st.schemasRead.insertKey(crc, 1);
    const bool ok = ReadDefSchemaCompressed(path.c_str(), nullptr, false, nullptr);
    // Restored before the result is looked at, so a failed include leaves depth and flag as they
    // were for the including document.
    st.depth = savedDepth;
    st.dynamic = savedDynamic;
    // The nested read has already recorded its own reason. Fail keeps the first error of a read,
    // so that more exact message is the one that remains.
    return ok || Fail(in, "included schema \"%s\" failed", path.c_str());
}

bool ReadCodeInclude(Doc& doc, const char* element, std::vector<std::string>& list)
{
    XMLInput& in = doc.in;
    in.EnterElement(element);
    ElementAttrs attrs;
    if (!attrs.Read(in, element, {{"fileName", 255, AttrKind::Text}}) || !attrs.Require(in, element, {"fileName"}) ||
        !LeaveLeaf(in, element))
        return false;
    // Code includes matter only for the top document; those of included schemas are checked for
    // form and then dropped.
    if (State().depth == 0)
        list.push_back(Slashes(attrs.Text("fileName")));
    return true;
}

constexpr struct {
    const char* word;
    uint32_t value;
} kAssetFlagWords[] = {{"BROWSER", 0x1}, {"AUTOLOCK", 0x2}, {"DEFREMOTE", 0x4}, {"KEEP_AFTER_LOAD", 0x8}};

uint32_t ParseAssetFlags(const char* text)
{
    uint32_t flags = 0;
    // Bars at both ends let each word be matched whole, wherever it stands. "BROWSER|AUTOLOCK"
    // gives 0x3. Unknown words are ignored, and a space beside a bar prevents a match.
    std::string items = std::string("|") + text + "|";
    for (const auto& f : kAssetFlagWords)
        if (items.find(std::string("|") + f.word + "|") != std::string::npos)
            flags |= f.value;
    return flags;
}

bool ReadAssets(Doc& doc)
{
    XMLInput& in = doc.in;
    in.EnterElement("Assets");
    ElementAttrs none;
    if (!none.Read(in, "Assets", {}))
        return false;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.IsElement("Asset"))
            return Fail(in, "unexpected <%s> in <Assets>", in.TokenName());
        in.EnterElement("Asset");
        ElementAttrs a;
        if (!a.Read(in, "Asset",
                    {{"id", 255, AttrKind::Text}, {"name", 255, AttrKind::Text}, {"flags", 255, AttrKind::Text}, {"ext", 79, AttrKind::Text},
                     {"ext2", 79, AttrKind::Text}, {"def", 79, AttrKind::Text}, {"fail", 127, AttrKind::Text},
                     {"extra", 1023, AttrKind::Text}, {"hash", 0, AttrKind::Unsigned}}) ||
            !a.Require(in, "Asset", {"id", "name", "ext"}) || !LeaveLeaf(in, "Asset"))
            return false;
        // The record belongs to the store, not to this function, so the registry can keep the
        // pointer until ClearDefSchemas.
        auto* record = NewRecords<DEF_ASSET>(1);
        record->mAssetType = NameCrc(a.Text("id"));
        record->mAssetTypeName = CopyText(a.Text("id"));
        record->mAssetName = CopyText(a.Text("name"));
        record->mAssetFlags = ParseAssetFlags(a.Text("flags"));
        record->mAssetExtension = CopyText(a.Text("ext"));
        record->mAssetExtension2 = CopyTextOrNull(a.Text("ext2"));
        // The definition may come later in the document or in another one: LookupType then returns
        // a forward record, and this handle becomes usable once that record is filled in.
        record->mDefType = a.Text("def")[0] ? LookupType(a.Text("def")) : 0;
        record->mSchemaText = a.Extra() ? CopyText(a.Extra()) : nullptr;
        record->mFailurePath = CopyTextOrNull(a.Text("fail"));
        record->mSchemaValue = a.Unsigned("hash");
        // The reader has already left the element here, so the line saved with the attributes is
        // reported instead of the current one.
        if (!RegisterDefAsset(record))
            return FailAt(in, a.Line(), "asset type %s does not fit: the registry holds %d types", a.Text("id"), kMaxAssetTypes);
        LogId(record->mAssetType, record->mAssetTypeName);
    }
    return in.LeaveElement("Assets") || Fail(in, "expected </Assets>");
}

bool ReadAttribClasses(Doc& doc)
{
    XMLInput& in = doc.in;
    in.EnterElement("AttribClasses");
    ElementAttrs none;
    if (!none.Read(in, "AttribClasses", {}))
        return false;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.IsElement("AttribClass"))
            return Fail(in, "unexpected <%s> in <AttribClasses>", in.TokenName());
        in.EnterElement("AttribClass");
        ElementAttrs a;
        if (!a.Read(in, "AttribClass", {{"id", 255, AttrKind::Text}, {"name", 255, AttrKind::Text}}) ||
            !a.Require(in, "AttribClass", {"id", "name"}) || !LeaveLeaf(in, "AttribClass"))
            return false;
        auto* record = NewRecords<AttribTagClass>(1);
        record->mTagClass = NameCrc(a.Text("id"));
        record->mTagClassId = CopyText(a.Text("id"));
        record->mClassName = CopyText(a.Text("name"));
        RegisterAttribTagClass(record);
        // Id and class name are both logged, so DefSchemaLogName can turn the CRC of either back
        // into text.
        LogId(record->mTagClass, record->mTagClassId);
        LogId(NameCrc(record->mClassName), record->mClassName);
    }
    return in.LeaveElement("AttribClasses") || Fail(in, "expected </AttribClasses>");
}

// The default of a tag or field without a "value": an ENUM takes its first
// symbol unless a symbol is 0; a string the shared empty string.
DefValue ImplicitDefault(DefTypeHandle kind, uint32_t flags, const SymbolMap* symbols)
{
    if (kind == DT_STRING)
        return DefPtrValue(kDefEmptyString);
    // Symbols with values 3 and 5 give 3; symbols with 3 and 0 give 0, whatever their order. A
    // FLAGS field falls through to 0, since it need not equal one of its symbols.
    if (kind == DT_INT && (flags & DEF_FIELD_ENUM) && symbols && symbols[0].mName) {
        for (const SymbolMap* s = symbols; s->mName; ++s)
            if (s->mValue == 0)
                return 0;
        return DefIntValue(symbols[0].mValue);
    }
    return 0;
}

// The nested "Symbols" of a tag or field, and the "symbols" attribute.
bool ReadValueSymbols(Doc& doc, const ElementAttrs& attrs, const char* element, DefTypeHandle kind, uint32_t flags, const SymbolMap** symbols)
{
    XMLInput& in = doc.in;
    *symbols = nullptr;
    if (attrs.Has("symbols")) {
        *symbols = FindSymbolsByName(doc, attrs.Text("symbols"));
        if (!*symbols)
            return FailAt(in, attrs.Line(), "unknown symbols \"%s\" in <%s>", attrs.Text("symbols"), element);
    }
    // One nested map at most gets through: once it is read, *symbols is set and a second one is
    // refused. It also needs an int kind with FLAGS or ENUM, and no "symbols" attribute.
    while (in.IsToken(kXMLStartTag)) {
        const bool allowed = in.IsElement("Symbols") && !attrs.Has("symbols") && !*symbols && kind == DT_INT &&
                             (flags & (DEF_FIELD_FLAGS | DEF_FIELD_ENUM));
        if (!allowed)
            return Fail(in, "unexpected <%s> in <%s>", in.TokenName(), element);
        if (!ReadSchemaSymbols(doc, symbols, nullptr))
            return false;
    }
    // The element is left here, so on success the callers stand behind its end tag and work from
    // the attributes they saved.
    return LeaveLeaf(in, element);
}

constexpr const char* kTagTools[] = {"ormandelAttr", "uiSubfolder", "min", "max", "step", "remoteOut", "uiname", "icon", "tooltip", "linkTarget"};

bool ReadTag(Doc& doc, std::vector<AttribTagSpec>& tags)
{
    XMLInput& in = doc.in;
    const std::string word = in.TokenName();
    DefTypeHandle kind = 0;
    uint32_t wordFlags = 0;
    // "Tag" is passed as the fallback word, so a plain <Tag> is accepted here, and its kind is
    // taken from "type" further down.
    if (!ParseFieldTypeName(word.c_str(), "Tag", &kind, &wordFlags))
        return Fail(in, "unknown tag type <%s>", word.c_str());
    if (word == "Array" || word == "FixedArray" || word == "BlockArray" || word == "AttribMap" || word == "CField")
        return Fail(in, "<%s> is not allowed in an attribute group", word.c_str());
    if (int(tags.size()) == kMaxElements)
        return Fail(in, "more than %d tags in one attribute group", kMaxElements);
    in.EnterElement(word.c_str());
    ElementAttrs a;
    if (!a.Read(in, word.c_str(),
                {{"name", 255, AttrKind::Text}, {"type", 79, AttrKind::Text}, {"value", 1023, AttrKind::Text}, {"asset", 79, AttrKind::Text},
                 {"symbols", 79, AttrKind::Text}, {"flags", 255, AttrKind::Text}, {"doc", 255, AttrKind::Text}, {"extra", 1023, AttrKind::Text}},
                {kTagTools[0], kTagTools[1], kTagTools[2], kTagTools[3], kTagTools[4], kTagTools[5], kTagTools[6], kTagTools[7],
                 kTagTools[8], kTagTools[9]}) ||
        !a.Require(in, word.c_str(), {"name"}))
        return false;
    if (word == "Tag") {
        if (!a.Require(in, "Tag", {"type"}))
            return false;
        kind = LookupType(a.Text("type"));
    } else if (a.Has("type")) {
        return FailAt(in, a.Line(), "\"type\" is only allowed on <Tag>");
    }
    // Flags implied by the element's word are added to the written ones. This must happen before
    // the symbols are read, because ENUM or FLAGS decides whether a nested map is allowed.
    const uint32_t flags = ParseFieldFlagNames(a.Text("flags")) | wordFlags;
    const SymbolMap* symbols = nullptr;
    if (!ReadValueSymbols(doc, a, word.c_str(), kind, flags, &symbols))
        return false;
    AttribTagSpec tagSpec{};
    tagSpec.mTag = NameCrc(a.Text("name"));
    tagSpec.mTagName = CopyText(a.Text("name"));
    tagSpec.mhDefinitionType = kind;
    // The symbols have to be known by now, since a default may be written as a symbol's name. An
    // empty "value" still counts as given and does not lead to the implicit default.
    if (a.Has("value"))
        ParseDefaultValue(kind, 0, symbols, &tagSpec.mDefaultValue, a.Text("value"));
    else
        tagSpec.mDefaultValue = ImplicitDefault(kind, flags, symbols);
    tagSpec.mAssetType = AssetTypeIdFromName(a.Text("asset"));
    tagSpec.mFieldFlags = flags;
    tagSpec.mSymbols = symbols;
    tagSpec.mDoc = CopyTextOrNull(a.Text("doc"));
    tagSpec.mExtra = a.Extra() ? CopyText(a.Extra()) : nullptr;
    LogId(tagSpec.mTag, tagSpec.mTagName);
    tags.push_back(tagSpec);
    return true;
}

bool ReadAttribGroup(Doc& doc)
{
    XMLInput& in = doc.in;
    in.EnterElement("AttribGroup");
    ElementAttrs a;
    if (!a.Read(in, "AttribGroup",
                {{"id", 255, AttrKind::Text}, {"name", 255, AttrKind::Text}, {"keyTag", 79, AttrKind::Text}, {"class1", 79, AttrKind::Text},
                 {"class2", 79, AttrKind::Text}, {"class3", 79, AttrKind::Text}, {"class4", 79, AttrKind::Text},
                 {"flags", 255, AttrKind::Text}, {"gameClass", 127, AttrKind::Text}, {"accessor", 127, AttrKind::Text}}) ||
        !a.Require(in, "AttribGroup", {"id", "name", "class1"}))
        return false;
    auto* group = NewRecords<AttribTagGroup>(1);
    group->mTagGroup = NameCrc(a.Text("id"));
    group->mTagGroupId = CopyText(a.Text("id"));
    group->mGroupName = CopyText(a.Text("name"));
    group->mKeyTag = NameCrc(a.Text("keyTag"));
    const char* classes[4] = {"class1", "class2", "class3", "class4"};
    for (int i = 0; i < 4; ++i)
        group->mTagClasses[i] = NameCrc(a.Text(classes[i]));
    group->mFlags = ParseTypeFlagNames(a.Text("flags")) | (State().dynamic ? uint32_t(DEF_TYPE_DYNAMIC) : 0u);
    group->mGameClass = CopyTextOrNull(a.Text("gameClass"));
    group->mAccessor = CopyTextOrNull(a.Text("accessor"));
    LogId(group->mTagGroup, group->mTagGroupId);
    LogId(group->mKeyTag, a.Text("keyTag"));
    // The number of tags is unknown until the end tag, so they are gathered here and copied into
    // the store in one piece afterwards.
    std::vector<AttribTagSpec> tags;
    while (in.IsToken(kXMLStartTag)) {
        if (in.IsElement("Manips")) {
            if (!ReadManips(in, &group->mManips))
                return false;
        } else if (!ReadTag(doc, tags)) {
            return false;
        }
    }
    if (!in.LeaveElement("AttribGroup"))
        return Fail(in, "expected </AttribGroup>");
    // One more record than there are tags; it stays zeroed and closes the list.
    group->mTagSpecs = NewRecords<AttribTagSpec>(tags.size() + 1);
    std::copy(tags.begin(), tags.end(), group->mTagSpecs);
    // Registered only when the whole group has been read, so a group with a bad tag does not reach
    // the registry, though its records stay in the store.
    RegisterAttribTagGroup(group);
    return true;
}

// What ReadDefinition gathers before it touches the type's field list. Fields with an offset of -1
// have no place in the block and go to unstored, which is written behind stored. offset is the
// running end of the automatic layout.
struct DefinitionBuild {
    DEF_MAP* type;
    std::vector<DEF_MAP_FIELD> stored, unstored;
    // Inherited names are entered as well, so a field that repeats the name of a copied base field
    // is refused as declared twice.
    std::set<std::string> names;
    int32_t offset = 0;
};

constexpr const char* kFieldTools[] = {"map", "attr", "predicate", "cType", "min", "max", "step", "remoteOut", "uiname", "icon",
                                       "tooltip", "bar", "barAlign", "barControl", "barControlLen", "barControlGroup", "barSeparator",
                                       "barLabel", "linkTarget"};

// Decides whether a BASE64 array may have this element type. Simple kinds are judged directly and
// structures by their fields; a nested structure is judged by its own kind, without a further
// descent.
bool IsPlainElementKind(DefTypeHandle sub)
{
    if (sub < DT_VEC3)
        return !DefIsDeep(sub);
    for (const DEF_MAP_FIELD* f = DefGetFieldList(sub); !DefFieldIterAtEnd(f); ++f)
        if (DefIsDeep(f->mhDefinitionType))
            return false;
    return true;
}

// The bytes a stored field occupies in its block: its value and, for arrays
// and tag values, its count or tag word. Guarded spans hold pointers or
// the counts that go with them.
struct FieldSpan {
    int64_t at;
    int64_t bytes;
    bool guarded;
};

int FieldSpans(const DEF_MAP_FIELD& f, FieldSpan spans[2])
{
    switch (f.mhDefinitionType) {
    case DT_FIXED_ARRAY:
        // The elements lie in the block one after another, so the span covers all of them and is
        // guarded when the element type holds pointers.
        spans[0] = {f.mOffset, int64_t(f.mItemInfo) * int64_t(DefTypeSize(f.mhSubDefinitionType)), DefHoldsPointers(f.mhSubDefinitionType)};
        return 1;
    case DT_VARIABLE_ARRAY:
    case DT_BLOCK_ARRAY:
        spans[0] = {f.mOffset, int64_t(sizeof(void*)), true};
        // The count is guarded like the pointer it belongs to. An array with its pointer at 16 and
        // its count at 8 yields the spans 16 to 24 and 8 to 12, with pointers of eight bytes.
        spans[1] = {f.mAuxOffset, int64_t(sizeof(uint32_t)), true};
        return 2;
    case DT_TAG_VALUE:
        spans[0] = {f.mOffset, int64_t(sizeof(DefValue)), true};
        spans[1] = {f.mAuxOffset, int64_t(2 * sizeof(uint32_t)), true};
        return 2;
    default: spans[0] = {f.mOffset, int64_t(DefTypeSize(f.mhDefinitionType)), DefHoldsPointers(f.mhDefinitionType)}; return 1;
    }
}

// Blocks are allocated at the definition's size and every stored field is
// read and written in place: a field (and its count or tag word) must lie
// inside the block, whatever offsets and size the schema gives.
bool FieldFitsInBlock(const DEF_MAP_FIELD& f, int64_t size)
{
    FieldSpan spans[2];
    const int n = FieldSpans(f, spans);
    for (int i = 0; i < n; ++i)
        if (spans[i].at < 0 || spans[i].bytes < 0 || spans[i].at + spans[i].bytes > size)
            return false;
    return true;
}

// Fields may overlap (a schema can lay two numbers over each other), but
// bytes that hold a pointer or its count belong to one field alone.
bool FieldsShareGuardedBytes(const DEF_MAP_FIELD& a, const DEF_MAP_FIELD& b)
{
    FieldSpan x[2];
    FieldSpan y[2];
    const int nx = FieldSpans(a, x);
    const int ny = FieldSpans(b, y);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if ((x[i].guarded || y[j].guarded) && x[i].at < y[j].at + y[j].bytes && y[j].at < x[i].at + x[i].bytes)
                return true;
    return false;
}

// The structure a field holds by value (itself or as fixed-array
// elements), or null.
const DEF_MAP* HeldByValue(const DEF_MAP_FIELD& f)
{
    // Variable arrays and block arrays keep their elements outside the block, so they give null
    // here and may refer back to the type that contains them.
    const DefTypeHandle kind = f.mhDefinitionType == DT_FIXED_ARRAY ? f.mhSubDefinitionType : f.mhDefinitionType;
    return kind > kDefLastBuiltinKind ? DefGetType(kind) : nullptr;
}

// Whether a block of `outer` holds a block of `inner` by value, at any depth.
bool HoldsByValue(const DEF_MAP* outer, const DEF_MAP* inner, int depth = 0)
{
    // The depth limit bounds the recursion; structures nested more than 64 levels below the first
    // are not looked into.
    if (!outer || depth > 64)
        return false;
    for (const DEF_MAP_FIELD* f = outer->mFields; !DefFieldIterAtEnd(f); ++f) {
        const DEF_MAP* held = HeldByValue(*f);
        if (held && (held == inner || HoldsByValue(held, inner, depth + 1)))
            return true;
    }
    return false;
}

bool ReadField(Doc& doc, DefinitionBuild& b)
{
    XMLInput& in = doc.in;
    const std::string word = in.TokenName();
    DefTypeHandle kind = 0;
    uint32_t wordFlags = 0;
    // The result can be ignored because ReadDefinition has already tested the same word before
    // calling.
    ParseFieldTypeName(word.c_str(), "Field", &kind, &wordFlags);
    // Skipped whole before the field limit and the name check, so a CField neither counts nor
    // reserves its name.
    if (word == "CField") {
        in.SkipElement();
        return !in.HasFailed() || Fail(in, "malformed <CField>");
    }
    // Fields copied from a base type are in these lists too and count towards the limit.
    if (int(b.stored.size() + b.unstored.size()) == kMaxElements)
        return Fail(in, "more than %d fields in %s", kMaxElements, b.type->mTypeName);
    in.EnterElement(word.c_str());
    ElementAttrs a;
    std::initializer_list<const char*> tools = {kFieldTools[0],  kFieldTools[1],  kFieldTools[2],  kFieldTools[3],  kFieldTools[4],
                                                kFieldTools[5],  kFieldTools[6],  kFieldTools[7],  kFieldTools[8],  kFieldTools[9],
                                                kFieldTools[10], kFieldTools[11], kFieldTools[12], kFieldTools[13], kFieldTools[14],
                                                kFieldTools[15], kFieldTools[16], kFieldTools[17], kFieldTools[18]};
    if (!a.Read(in, word.c_str(),
                {{"name", 255, AttrKind::Text}, {"type", 79, AttrKind::Text}, {"subType", 79, AttrKind::Text}, {"offset", 0, AttrKind::Int},
                 {"auxOffset", 0, AttrKind::Int}, {"attribClass", 79, AttrKind::Text}, {"asset", 79, AttrKind::Text},
                 {"value", 1023, AttrKind::Text}, {"ver", 0, AttrKind::Int}, {"symbols", 79, AttrKind::Text}, {"flags", 255, AttrKind::Text},
                 {"doc", 255, AttrKind::Text}, {"extra", 1023, AttrKind::Text}},
                tools) ||
        !a.Require(in, word.c_str(), {"name"}))
        return false;
    const std::string name = a.Text("name");
    if (!b.names.insert(name).second)
        return FailAt(in, a.Line(), "field \"%s\" is declared twice in %s", name.c_str(), b.type->mTypeName);
    if (word == "Field") {
        if (!a.Require(in, "Field", {"type"}))
            return false;
        kind = LookupType(a.Text("type"));
    } else if (a.Has("type")) {
        return FailAt(in, a.Line(), "\"type\" is only allowed on <Field>");
    }
    const uint32_t flags = ParseFieldFlagNames(a.Text("flags")) | wordFlags;
    const SymbolMap* symbols = nullptr;
    if (!ReadValueSymbols(doc, a, word.c_str(), kind, flags, &symbols))
        return false;
    DEF_MAP_FIELD f{};
    f.mFieldName = CopyText(name.c_str());
    f.mhDefinitionType = kind;
    f.mhSubDefinitionType = a.Text("subType")[0] ? LookupType(a.Text("subType")) : 0;
    f.mFieldFlags = flags;
    f.mDefVersion = a.Int("ver");
    f.mAssetType = AssetTypeIdFromName(a.Text("asset"));
    f.mDoc = CopyTextOrNull(a.Text("doc"));
    f.mExtra = a.Extra() ? CopyText(a.Extra()) : nullptr;
    // The meaning of mItemInfo depends on the kind: a class CRC for attribute maps, the address of
    // the symbol map for int fields. Code that reads it must look at the kind first.
    if (kind == DT_ATTRIB_MAP)
        f.mItemInfo = NameCrc(a.Text("attribClass"));
    else if (kind == DT_INT && symbols)
        f.mItemInfo = reinterpret_cast<uintptr_t>(symbols);
    if ((flags & DEF_FIELD_BASE64) && (kind != DT_VARIABLE_ARRAY || !IsPlainElementKind(f.mhSubDefinitionType)))
        return FailAt(in, a.Line(), "BASE64 field \"%s\" is not an array of plain data", name.c_str());
    // A structure held by value needs a known size, and a forward record still has size 0. A type
    // that names itself as a field in its first definition is stopped here as well.
    if (DefIsStructure(kind) && kind > kDefLastBuiltinKind && DefGetType(kind)->mDefinitionSize == 0)
        return FailAt(in, a.Line(), "type %s of field \"%s\" is not defined yet", DefTypeName(kind), name.c_str());
    // These fields take no room in the block. The offset of -1 sends them to the unstored list
    // below, as does an explicit offset of -1.
    if (flags & (DEF_FIELD_RUNTIME | DEF_FIELD_AUTHOR)) {
        f.mOffset = -1;
        f.mAuxOffset = 0;
    } else if (a.Has("offset")) {
        // Explicit offsets do not move b.offset, so automatic fields that follow do not make room
        // for them. ReadDefinition checks the finished layout for fit and for overlap.
        f.mOffset = a.Int("offset");
        f.mAuxOffset = a.Int("auxOffset");
    } else {
        int32_t aux = 0, at = 0;
        // The first call places the count word and the second the value, each going on from where
        // the last one ended. The order decides where the fields lie, so changing it changes the
        // layout of each automatically placed array.
        b.offset = LayoutField(kind, f.mhSubDefinitionType, b.offset, uint32_t(f.mItemInfo), 0, &aux);
        b.offset = LayoutField(kind, f.mhSubDefinitionType, b.offset, uint32_t(f.mItemInfo), 1, &at);
        if (b.offset < 0)
            return FailAt(in, a.Line(), "field \"%s\" of type %s cannot be laid out", name.c_str(), DefTypeName(kind));
        f.mAuxOffset = aux;
        f.mOffset = at;
    }
    if (a.Has("value"))
        ParseDefaultValue(kind, f.mhSubDefinitionType, symbols, &f.mDefaultValue, a.Text("value"));
    else
        f.mDefaultValue = ImplicitDefault(kind, flags, symbols);
    (f.mOffset == -1 ? b.unstored : b.stored).push_back(f);
    return true;
}

bool ReadVariants(Doc& doc, DEF_MAP* type)
{
    XMLInput& in = doc.in;
    in.EnterElement("Variants");
    ElementAttrs a;
    if (!a.Read(in, "Variants", {{"enumField", 255, AttrKind::Text}, {"attribField", 255, AttrKind::Text}}) ||
        !a.Require(in, "Variants", {"enumField", "attribField"}))
        return false;
    std::vector<DEF_VARIANT> variants;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.IsElement("Variant"))
            return Fail(in, "unexpected <%s> in <Variants>", in.TokenName());
        if (int(variants.size()) == kMaxVariants)
            return Fail(in, "more than %d variants", kMaxVariants);
        in.EnterElement("Variant");
        ElementAttrs v;
        if (!v.Read(in, "Variant", {{"name", 255, AttrKind::Text}, {"attrib", 255, AttrKind::Text}}) ||
            !v.Require(in, "Variant", {"name", "attrib"}) || !LeaveLeaf(in, "Variant"))
            return false;
        variants.push_back(DEF_VARIANT{CopyText(v.Text("name")), CopyText(v.Text("attrib")), NameCrc(v.Text("attrib"))});
    }
    if (!in.LeaveElement("Variants"))
        return Fail(in, "expected </Variants>");
    // The type is changed only after the end tag, so a faulty list of variants leaves its earlier
    // variant data alone.
    type->mFlags |= DEF_TYPE_VARIANT;
    type->mVariantEnumField = CopyText(a.Text("enumField"));
    type->mVariantAttribField = CopyText(a.Text("attribField"));
    type->mVariantCount = int32_t(variants.size());
    type->mVariants = NewRecords<DEF_VARIANT>(variants.size() + 1);
    std::copy(variants.begin(), variants.end(), type->mVariants);
    return true;
}

bool ReadToolText(Doc& doc, DEF_MAP* type)
{
    XMLInput& in = doc.in;
    in.EnterElement("Ormandel");
    in.SkipAttributes();
    // An end tag without a name means there is no content to capture, and the text is set to the
    // empty string rather than left null.
    if (in.IsToken(kXMLEndTag) && in.TokenName()[0] == 0) {
        type->mToolText = CopyText("");
    } else {
        if (!in.CaptureElementText("Ormandel"))
            return Fail(in, "<Ormandel> is not closed");
        // The reader and the document text are gone when the read ends, so the type needs its own
        // copy.
        type->mToolText = CopyText(in.ConsumedText());
    }
    return in.LeaveElement("Ormandel") || Fail(in, "expected </Ormandel>");
}

constexpr const char* kDefinitionTools[] = {"baseOidType", "oidName", "parentPred", "icon"};

bool ReadDefinition(Doc& doc)
{
    XMLInput& in = doc.in;
    ReaderState& st = State();
    in.EnterElement("Definition");
    ElementAttrs a;
    if (!a.Read(in, "Definition",
                {{"id", 255, AttrKind::Text}, {"name", 255, AttrKind::Text}, {"size", 0, AttrKind::Int}, {"xmlVer", 0, AttrKind::Int},
                 {"assetVer", 0, AttrKind::Int}, {"asset", 79, AttrKind::Text}, {"hash", 0, AttrKind::Unsigned},
                 {"gameClass", 127, AttrKind::Text}, {"oidType", 127, AttrKind::Text}, {"flags", 255, AttrKind::Text},
                 {"base", 79, AttrKind::Text}, {"extra", 1023, AttrKind::Text}},
                {kDefinitionTools[0], kDefinitionTools[1], kDefinitionTools[2], kDefinitionTools[3]}) ||
        !a.Require(in, "Definition", {"id", "name"}))
        return false;
    // If other records already refer to this id, LookupType returns the record they point to.
    // Filling it in place, rather than making a new one, is what completes those earlier
    // references.
    const DefTypeHandle handle = LookupType(a.Text("id"));
    if (handle <= kDefLastBuiltinKind)
        return FailAt(in, a.Line(), "definition id %s names a built-in kind", a.Text("id"));
    DefinitionBuild b;
    b.type = DefGetType(handle);
    DEF_MAP* m = b.type;
    if (!m->mTypeName)
        m->mTypeName = CopyText(a.Text("id"));
    m->mXMLVersion = a.Int("xmlVer");
    m->mAssetVersion = a.Int("assetVer");
    m->mAssetType = AssetTypeIdFromName(a.Text("asset"));
    m->mFlags = ParseTypeFlagNames(a.Text("flags")) | (st.dynamic ? uint32_t(DEF_TYPE_DYNAMIC) : 0u);
    m->mGameClass = CopyTextOrNull(a.Text("gameClass"));
    m->mOidType = CopyTextOrNull(a.Text("oidType"));
    m->mExtra = a.Extra() ? CopyText(a.Extra()) : nullptr;
    m->mFirstDerived = m->mNextDerived = nullptr;
    m->mBase = nullptr;
    if (a.Text("base")[0]) {
        DEF_MAP* base = DefGetType(LookupType(a.Text("base")));
        // A base must be complete, because its fields and size are used at once; a mere forward
        // record has no mDefinitionName and is refused.
        if (!base || !base->mDefinitionName || base == m)
            return FailAt(in, a.Line(), "base %s of %s is not defined", a.Text("base"), a.Text("id"));
        // A type defined again may not take a base that derives from it: the
        // derived-type lists would form a loop.
        for (const DEF_MAP* up = base->mBase; up; up = up->mBase)
            if (up == m)
                return FailAt(in, a.Line(), "base %s of %s derives from %s", a.Text("base"), a.Text("id"), a.Text("id"));
        m->mBase = base;
        // A definition with a "hash" gets no copied fields: its list then consists of the fields
        // its own element gives.
        if (!a.Has("hash")) {
            // The end record has both an offset of -1 and kind 0. The offset alone would not do as
            // a test, since unstored fields have -1 too and must also be copied.
            for (const DEF_MAP_FIELD* f = base->mFields; f && !(f->mOffset == -1 && f->mhDefinitionType == 0); ++f) {
                DEF_MAP_FIELD copy = *f;
                copy.mFieldFlags |= DEF_FIELD_BASE;
                copy.mFieldName = CopyText(f->mFieldName);
                copy.mDoc = f->mDoc ? CopyText(f->mDoc) : nullptr;
                copy.mExtra = f->mExtra ? CopyText(f->mExtra) : nullptr;
                b.names.insert(f->mFieldName ? f->mFieldName : "");
                (copy.mOffset == -1 ? b.unstored : b.stored).push_back(copy);
            }
            // Own fields start behind the whole base, padding included. A base whose fields end at
            // 20 has a size of 32, so the first derived field is placed from 32 on.
            b.offset = int32_t(base->mDefinitionSize);
        }
    }
    while (in.IsToken(kXMLStartTag)) {
        DefTypeHandle kind = 0;
        uint32_t flags = 0;
        bool ok;
        if (in.IsElement("Variants"))
            ok = ReadVariants(doc, m);
        else if (in.IsElement("Ormandel"))
            ok = ReadToolText(doc, m);
        else if (in.IsElement("Manips"))
            ok = ReadManips(in, &m->mManips);
        else if (ParseFieldTypeName(in.TokenName(), "Field", &kind, &flags))
            ok = ReadField(doc, b);
        else
            ok = Fail(in, "unknown element <%s> in definition %s", in.TokenName(), a.Text("id"));
        if (!ok)
            return false;
    }
    if (!in.LeaveElement("Definition"))
        return Fail(in, "expected </Definition> of %s", a.Text("id"));
    if (a.Has("size") && a.Int("size") < 0)
        return FailAt(in, a.Line(), "definition %s has a negative size", a.Text("id"));
    // A given size is used unchanged; a computed one is rounded up to a multiple of 16, so 33
    // becomes 48 and 32 stays 32. Working in 64 bits keeps the added 15 from overflowing.
    const int64_t size = a.Has("size") ? a.Int("size") : (int64_t(b.offset) + 15) / 16 * 16;
    for (const DEF_MAP_FIELD& f : b.stored)
        if (!FieldFitsInBlock(f, size))
            return FailAt(in, a.Line(), "field \"%s\" lies outside the %lld bytes of %s", f.mFieldName, (long long)size, a.Text("id"));
    // Compares each pair once. Inherited fields take part, so an explicit offset that lands on a
    // pointer of the base is found too.
    for (size_t i = 0; i < b.stored.size(); ++i)
        for (size_t j = i + 1; j < b.stored.size(); ++j)
            if (FieldsShareGuardedBytes(b.stored[i], b.stored[j]))
                return FailAt(in, a.Line(), "fields \"%s\" and \"%s\" of %s overlap where a pointer is kept", b.stored[i].mFieldName,
                              b.stored[j].mFieldName, a.Text("id"));
    // A type defined again must not come to hold itself by value, nor grow
    // while other types hold it by value at its old size.
    for (const DEF_MAP_FIELD& f : b.stored) {
        const DEF_MAP* held = HeldByValue(f);
        if (held && (held == m || HoldsByValue(held, m)))
            return FailAt(in, a.Line(), "field \"%s\" of %s holds %s by value", f.mFieldName, a.Text("id"), a.Text("id"));
    }
    // A size of 0 means a first definition, which no field can hold by value yet because ReadField
    // refuses such types. Keeping the size or shrinking it needs no search.
    if (m->mDefinitionSize != 0 && size > int64_t(m->mDefinitionSize)) {
        const DEF_MAP* holder = nullptr;
        // Two places have to be searched: types of the current read are not registered until their
        // document ends, and registered types need not be in typeNames.
        for (const auto& [name, type] : st.typeNames)
            if (!holder && type != m && HoldsByValue(type, m))
                holder = type;
        ForEachRegisteredDefType([&](const DEF_MAP* type) {
            if (!holder && type != m && HoldsByValue(type, m))
                holder = type;
        });
        if (holder)
            return FailAt(in, a.Line(), "%s grows to %lld bytes but %s holds it by value", a.Text("id"), (long long)size,
                          holder->mTypeName ? holder->mTypeName : "another type");
    }
    // Stored fields come first, then unstored ones, then the end record. The new record is zeroed,
    // so setting its offset to -1 gives the pair of offset -1 and kind 0 that marks the end.
    auto* fields = NewRecords<DEF_MAP_FIELD>(b.stored.size() + b.unstored.size() + 1);
    std::copy(b.stored.begin(), b.stored.end(), fields);
    std::copy(b.unstored.begin(), b.unstored.end(), fields + b.stored.size());
    DEF_MAP_FIELD& end = fields[b.stored.size() + b.unstored.size()];
    end.mOffset = -1;
    end.mAssetType = kDefNoAssetType;
    // The field list and size are replaced only after the checks above, so a refused redefinition
    // keeps its old ones. Version, flags and base have been changed by then.
    m->mFields = fields;
    m->mDefinitionSize = a.Has("size") ? uint32_t(a.Int("size")) : uint32_t((b.offset + 15) / 16 * 16);
    m->mDefinitionName = CopyText(a.Text("name"));
    // A type that LookupType found among the registered ones may not be in typeNames. Entering it
    // here makes the end of the document register it again with its new contents.
    st.typeNames[m->mTypeName] = m;
    LogId(NameCrc(m->mTypeName), m->mTypeName);
    LogId(m->mAssetType, a.Text("asset"));
    return true;
}

bool ReadTopLevelSymbols(Doc& doc)
{
    const SymbolMap* map = nullptr;
    std::string name;
    if (!ReadSchemaSymbols(doc, &map, &name))
        return false;
    doc.ownSymbols[name] = map;
    return true;
}

// Each branch starts with the reader on the child's start tag and must leave it behind the end
// tag, because the loop in ReadDefSchema only looks at the next token.
bool ReadChild(Doc& doc)
{
    XMLInput& in = doc.in;
    ReaderState& st = State();
    const std::string name = in.TokenName();
    if (name == "Include" || name == "Import")
        return ReadInclude(doc, name.c_str(), false);
    if (name == "DynamicInclude")
        return ReadInclude(doc, name.c_str(), true);
    if (name == "HInclude")
        return ReadCodeInclude(doc, "HInclude", st.headerNames);
    if (name == "CppInclude")
        return ReadCodeInclude(doc, "CppInclude", st.sourceNames);
    if (name == "Assets")
        return ReadAssets(doc);
    if (name == "Symbols")
        return ReadTopLevelSymbols(doc);
    if (name == "AttribClasses")
        return ReadAttribClasses(doc);
    if (name == "AttribGroup")
        return ReadAttribGroup(doc);
    if (name == "Definition")
        return ReadDefinition(doc);
    if (name == "Parts")
        return ReadParts(in);
    if (name == "Relationships")
        return ReadRelationships(in);
    // Elements of later schema versions are passed over whole.
    in.SkipElement();
    return !in.HasFailed() || Fail(in, "malformed <%s>", name.c_str());
}

const char* TypeNameOfHandle(uintptr_t handle) { return handle ? DefTypeName(handle) : nullptr; }

} // namespace

namespace schema {

bool LeaveLeaf(XMLInput& in, const char* element)
{
    if (!ExpectStartTagEnd(in, element))
        return false;
    if (in.IsToken(kXMLStartTag))
        return Fail(in, "unexpected <%s> in <%s>", in.TokenName(), element);
    return in.LeaveElement(element) || Fail(in, "expected </%s>", element);
}

void LogId(uint32_t crc, const char* text)
{
    // Zero and kDefNoAssetType stand for "nothing" in the records and are not logged as names. If
    // two texts share a CRC, the later one replaces the earlier.
    if (crc != 0 && crc != kDefNoAssetType && text && *text)
        State().logId[crc] = text;
}

DefTypeHandle LookupType(const char* name)
{
    if (!name || !*name)
        return 0;
    // A registered type or built-in name comes first, so a definition read again updates the
    // existing type instead of starting a second one.
    if (const DefTypeHandle h = DefTypeFromName(name))
        return h;
    ReaderState& st = State();
    if (auto it = st.typeNames.find(name); it != st.typeNames.end())
        return DefHandle(it->second);
    // The new record is zeroed, which is what marks it as undefined. It may stay so: ReadDefSchema
    // passes it over when registering and raises no error.
    auto* m = NewRecords<DEF_MAP>(1);
    m->mTypeName = CopyText(name);
    m->mAssetType = kDefNoAssetType;
    st.typeNames[name] = m;
    return DefHandle(m);
}

} // namespace schema

bool ReadDefSchema(XMLInput& in, uint32_t* hash, bool clearFirst)
{
    ReaderState& st = State();
    // With an empty stack this call came from outside, not through ReadDefSchemaBytes. It pushes
    // its own name and calls itself once; the inner call finds the stack filled and does the
    // reading. The name also lets an include back to this document be seen as a cycle.
    if (st.includeStack.empty()) {
        // Called on a reader of its own: the document is the top of the include chain.
        ResetError();
        st.includeStack.push_back(NameCrc(in.SourceName()));
        const bool ok = ReadDefSchema(in, hash, clearFirst);
        st.includeStack.clear();
        return ok;
    }
    // This has to happen before the first child is read, since it frees all earlier records.
    // Includes pass false and so do not wipe what the outer document has built.
    if (clearFirst) {
        ClearDefSchemas();
        st.typeNames.clear();
    }
    if (!in.EnterElement("MorvekDefs"))
        return Fail(in, "no <MorvekDefs> root");
    ElementAttrs root;
    if (!root.Read(in, "MorvekDefs", {{"project", 79, AttrKind::Text}, {"timestamp", 31, AttrKind::Text}, {"hash", 0, AttrKind::Unsigned}}))
        return false;
    if (root.Has("timestamp"))
        st.timestamp = root.Text("timestamp");
    Doc doc{in, {}};
    while (in.IsToken(kXMLStartTag) && !in.HasFailed())
        if (!ReadChild(doc))
            return false;
    if (in.HasFailed())
        return Fail(in, "malformed schema");
    if (!in.IsToken(kXMLEndTag))
        return Fail(in, in.IsToken(kXMLNone) ? "schema ends before </MorvekDefs>" : "unexpected text in <MorvekDefs>");
    if (!in.LeaveElement("MorvekDefs"))
        return Fail(in, "expected </MorvekDefs>");
    if (in.HasSyntaxError())
        return Fail(in, "malformed XML");
    // typeNames is shared, so this covers the types of earlier documents as well. Forward records
    // are left out until some document defines them. An included schema comes through here first,
    // before its including document goes on.
    for (auto& [name, type] : st.typeNames)
        if (type->mDefinitionName)
            RegisterDefinitionType(DefHandle(type));
    // The attribute only asks for the computation; the number handed back comes from
    // DefSchemaHash. Without the attribute *hash is left untouched, so the caller should set it
    // beforehand.
    if (root.Has("hash")) {
        const uint32_t h = DefSchemaHash();
        if (hash)
            *hash = h;
    }
    return true;
}

std::vector<unsigned char> DefSchemaPackContainer(const char* text, size_t length, uint32_t word, bool compress)
{
    std::vector<unsigned char> payload(length);
    size_t stored = length;
    if (compress && length > 0) {
        stored = JovLzCompress(payload.data(), text, length);
        // Equal sizes tell the reader that the bytes are not compressed. A result as long as the
        // text, or longer, is therefore dropped and the text stored as it is.
        if (stored >= length) {
            stored = length;
            std::memcpy(payload.data(), text, length);
        }
    } else if (length > 0) {
        std::memcpy(payload.data(), text, length);
    }
    std::vector<unsigned char> out(12 + stored);
    // An uncompressed text of 3 bytes gives the words 3, 3 and the caller's word, and a container
    // of 15 bytes.
    const uint32_t words[3] = {uint32_t(length), uint32_t(stored), word};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i)
            out[size_t(w * 4 + i)] = static_cast<unsigned char>(words[w] >> (8 * i));
    // Only the payload is inverted; the three header words stay readable.
    for (size_t i = 0; i < stored; ++i)
        out[12 + i] = static_cast<unsigned char>(~payload[i]);
    return out;
}

bool ReadDefSchemaBytes(const void* container, size_t size, const char* name, uint32_t* hash, bool clearFirst, uint32_t* containerWord)
{
    ReaderState& st = State();
    // Reset only for an outermost read. Within an include it would erase an error that the outer
    // read still has to report.
    if (st.includeStack.empty())
        ResetError();
    const auto* bytes = static_cast<const unsigned char*>(container);
    // Built byte by byte, so the container needs no alignment and the result does not depend on
    // the machine's byte order.
    auto word = [&](int i) {
        return uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 | uint32_t(bytes[i * 4 + 2]) << 16 | uint32_t(bytes[i * 4 + 3]) << 24;
    };
    if (!bytes || size < 12)
        return FailPlain("schema container %s.z is shorter than its header", name);
    const uint32_t plain = word(0), stored = word(1);
    // The length was checked first, so the subtraction cannot wrap. Bytes beyond the stored size
    // are tolerated and ignored.
    if (stored > size - 12)
        return FailPlain("schema container %s.z holds %zu bytes, its header says %u", name, size - 12, stored);
    // The limit is applied before memory is requested. Packed data must be shorter than the text
    // and not empty, while sizes of 0 and 0 pass and give an empty document.
    if (plain > kMaxSchemaPlainSize || (stored != plain && (stored > plain || stored == 0)))
        return FailPlain("schema container %s.z has a bad text size %u", name, plain);
    // Written before the text is unpacked and parsed, so the caller can have the word even when
    // the read then fails.
    if (containerWord)
        *containerWord = word(2);
    char* text = static_cast<char*>(jov_alloc(16, size_t(plain) + 1, kSchemaCategory, "DefSchemaText", __FILE__, __LINE__));
    if (stored == plain) {
        for (uint32_t i = 0; i < plain; ++i)
            text[i] = char(~bytes[12 + i]);
    } else {
        std::vector<unsigned char> packed(bytes + 12, bytes + 12 + stored);
        for (unsigned char& c : packed)
            c = static_cast<unsigned char>(~c);
        // The unpacked length must match the header exactly; a shorter result would leave part of
        // the buffer unset.
        if (JovLzDecompress(text, plain, packed.data(), packed.size()) != int64_t(plain)) {
            jov_free(text);
            return FailPlain("schema container %s.z is corrupt", name);
        }
    }
    text[plain] = 0;
    bool ok;
    {
        XMLInput in;
        in.Open(text, plain, name);
        // Pushed and popped around the read whatever its result, so ReadDefSchema sees a filled
        // stack and the next outer read starts with an empty one.
        st.includeStack.push_back(NameCrc(name));
        ok = ReadDefSchema(in, hash, clearFirst);
        st.includeStack.pop_back();
    }
    jov_free(text);
    return ok;
}

bool ReadDefSchemaCompressed(const char* name, uint32_t* hash, bool clearFirst, uint32_t* containerWord)
{
    if (State().includeStack.empty())
        ResetError();
    const std::string file = std::string(name) + ".z";
    JovInFile in;
    if (!in.Open(file.c_str()))
        return FailPlain("cannot open schema %s", file.c_str());
    const int32_t size = in.BytesLeft();
    // A negative length becomes an empty buffer, which ReadDefSchemaBytes then refuses as shorter
    // than a header.
    std::vector<unsigned char> bytes(size_t(size > 0 ? size : 0));
    if (in.Read(bytes.data(), bytes.size()) != bytes.size())
        return FailPlain("cannot read schema %s", file.c_str());
    in.Close();
    return ReadDefSchemaBytes(bytes.data(), bytes.size(), name, hash, clearFirst, containerWord);
}

bool ReadDefSchemaFile(const char* name)
{
    ReaderState& st = State();
    st.depth = 0;
    // The lists describe one file, so they start empty here. schemasRead is kept: a schema
    // included by an earlier file is not read again until ClearDefSchemas.
    st.includeNames.clear();
    st.includePaths.clear();
    st.headerNames.clear();
    st.sourceNames.clear();
    return ReadDefSchemaCompressed(name, nullptr, false, nullptr);
}

void ClearDefSchemas()
{
    // includeStack, depth and dynamic are left alone, because ReadDefSchema calls this in the
    // middle of a read when clearFirst is set.
    ReaderState& st = State();
    UnregisterAllDefTypes();
    ResetDefAssetRegistry();
    ClearAttribTagRegistries();
    ClearDefPartsAndRelationships();
    ClearSymbolMaps();
    st.schemasRead.clear();
    st.symbolsByName.clear();
    st.namesBySymbols.clear();
    st.symbolCounter = 0;
    st.includeNames.clear();
    st.includePaths.clear();
    st.headerNames.clear();
    st.sourceNames.clear();
    // Every record the reader made goes with the registries.
    st.typeNames.clear();
    st.logId.clear();
    // Comes last: the registries and maps emptied above point into the store, so freeing it
    // earlier would leave them with dangling pointers.
    FreeStore();
}

const char* DefSchemaLastError() { return LastErrorText(); }

// The pointer leads into the reader's state and holds until a later document sets another
// timestamp.
const char* DefSchemaTimestamp() { return State().timestamp.c_str(); }
const std::vector<std::string>& DefSchemaIncludeNames() { return State().includeNames; }
const std::vector<std::string>& DefSchemaIncludePaths() { return State().includePaths; }
const std::vector<std::string>& DefSchemaHeaderNames() { return State().headerNames; }
const std::vector<std::string>& DefSchemaSourceNames() { return State().sourceNames; }

// The returned text belongs to the log. It must be copied if it is to outlive ClearDefSchemas or a
// later entry for the same CRC.
const char* DefSchemaLogName(uint32_t crc)
{
    const auto& ids = State().logId;
    auto it = ids.find(crc);
    return it == ids.end() ? nullptr : it->second.c_str();
}

uint32_t DefSystemStartup()
{
    // The name lookups are installed before any types are registered. The hash is taken next,
    // ahead of the two registration calls, so what they add comes after the value that is
    // returned.
    DefInstallBuiltinTypeLookup();
    SetDefTypeNameResolver(TypeNameOfHandle);
    const uint32_t hash = DefSchemaHash();
    RegisterAssetDefinitionTypes();
    RegisterAttribTagTypes();
    return hash;
}

} // namespace Def
