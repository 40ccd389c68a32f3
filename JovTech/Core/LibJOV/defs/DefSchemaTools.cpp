/*
 * Reads manipulator lists, parts and relationships from schema XML, keeps parts and relationships
 * findable by id, and computes the schema hash. The element readers share one shape: they enter an
 * element, take its attributes, loop over child start tags and leave it, returning false through
 * Fail at the first problem. ReadManips hands its list to the caller, whereas ReadParts and
 * ReadRelationships put each record into shared tables that last until
 * ClearDefPartsAndRelationships. DefSchemaHash walks the registries, so it reflects what is
 * registered at the moment of the call.
 */
#include "JovTech/Core/LibJOV/defs/DefSchemaTools.h"

#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaInternal.h"

#include <algorithm>

namespace Def {

using namespace schema;

namespace {

struct ToolRegistries {
    Hashtable<DEF_Part*, 128> parts;
    Hashtable<DEF_Relationship*, 128> relationships;
};

// The tables are built on the first call, so there is no dependence on the order in which static
// objects of different files are initialised.
ToolRegistries& Tools()
{
    static ToolRegistries registries;
    return registries;
}

// Reads the listed attributes of a manipulator element; the first attribute
// that is not listed ends the reading, and it and the rest are passed over.
bool ReadListedAttributes(XMLInput& in, const char* element, std::initializer_list<const char*> names, int limit,
                          std::vector<std::pair<std::string, std::string>>& out)
{
    while (in.IsToken(kXMLAttribute)) {
        const std::string name = in.TokenName();
        if (std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; }) == names.end()) {
            in.SkipAttributes();
            break;
        }
        // The buffer is one byte larger than limit, and the length reported on failure is two
        // below the buffer size: a limit of 79 gives 80 bytes and a message naming 78 characters.
        std::vector<char> buffer(size_t(limit) + 1);
        if (!in.ReadAttribute(name.c_str(), buffer.data(), limit + 1))
            return Fail(in, "attribute \"%s\" of <%s> is longer than %d characters", name.c_str(), element, limit - 1);
        out.emplace_back(name, buffer.data());
    }
    // The loop also stops when the current token is no attribute because the reader has failed, so
    // that case has to be told apart from a normal end here.
    return !in.HasFailed() || Fail(in, "malformed <%s>", element);
}

// Returns the first match as a pointer into the vector's own string. It dies with the vector,
// which is why ReadManip copies each result with CopyText.
const char* Find(const std::vector<std::pair<std::string, std::string>>& values, const char* name)
{
    for (const auto& [k, v] : values)
        if (k == name)
            return v.c_str();
    return nullptr;
}

bool ReadManip(XMLInput& in, Manip* manip)
{
    in.EnterElement("Manip");
    std::vector<std::pair<std::string, std::string>> attrs;
    if (!ReadListedAttributes(in, "Manip", {"type", "name", "classes"}, 79, attrs))
        return false;
    // CopyText turns the null of a missing attribute into the shared empty string. mType is
    // therefore non-null in every real record, and a null mType can mark the end of the list for
    // HashType.
    manip->mType = CopyText(Find(attrs, "type"));
    manip->mName = CopyText(Find(attrs, "name"));
    manip->mClasses = CopyText(Find(attrs, "classes"));
    std::vector<ManipValue> values;
    std::vector<ManipBinding> bindings;
    while (in.IsToken(kXMLStartTag)) {
        std::vector<std::pair<std::string, std::string>> a;
        if (in.IsElement("ManipValue")) {
            // The test comes before the push, so the 60th value is accepted and the 61st start tag
            // fails.
            if (int(values.size()) == kMaxManips)
                return Fail(in, "more than %d values in manipulator %s", kMaxManips, manip->mName);
            in.EnterElement("ManipValue");
            // The name starts as the empty string, not null, because HashType takes a null name as
            // the end of the values.
            ManipValue v{kDefEmptyString, 0, 0};
            // "value" is parsed with the kind read so far, so attribute order matters.
            while (in.IsToken(kXMLAttribute)) {
                const std::string name = in.TokenName();
                if (name != "name" && name != "type" && name != "value") {
                    in.SkipAttributes();
                    break;
                }
                char text[64];
                if (!in.ReadAttribute(name.c_str(), text, sizeof text))
                    return Fail(in, "attribute \"%s\" of <ManipValue> is longer than 62 characters", name.c_str());
                if (name == "name") {
                    v.mName = CopyText(text);
                } else if (name == "type") {
                    uint32_t flags = 0;
                    // The result and the flags are not used: an unknown word simply leaves the
                    // kind at 0.
                    ParseFieldTypeName(text, "Int", &v.mhDefType, &flags);
                } else {
                    // A text that does not parse is not an error here; the value keeps whatever
                    // ParseDefaultValue stored. With kind Int, "12" gives 12 and "abc" gives 0.
                    ParseDefaultValue(v.mhDefType, 0, nullptr, &v.mValue, text);
                }
            }
            if (!LeaveLeaf(in, "ManipValue"))
                return false;
            values.push_back(v);
        } else if (in.IsElement("ManipBinding")) {
            if (int(bindings.size()) == kMaxManips)
                return Fail(in, "more than %d bindings in manipulator %s", kMaxManips, manip->mName);
            in.EnterElement("ManipBinding");
            if (!ReadListedAttributes(in, "ManipBinding", {"name", "targetMarkerName", "binding", "value"}, 63, a) ||
                !LeaveLeaf(in, "ManipBinding"))
                return false;
            // Both "binding" and "value" end up in mPropertyName through the last branch below, so
            // if an element carries both, the later one in the source wins.
            ManipBinding b{nullptr, kDefEmptyString, nullptr};
            for (const auto& [k, v] : a) {
                if (k == "name")
                    b.mName = CopyText(v.c_str());
                else if (k == "targetMarkerName")
                    b.mTargetMarkerName = CopyText(v.c_str());
                else
                    b.mPropertyName = CopyText(v.c_str());
            }
            bindings.push_back(b);
        } else {
            return Fail(in, "unexpected <%s> in <Manip>", in.TokenName());
        }
    }
    if (!in.LeaveElement("Manip"))
        return Fail(in, "expected </Manip>");
    // One record more than needed is allocated and left untouched. Its zero bytes are the
    // terminator that HashType looks for, so an empty list still yields a valid pointer to a zero
    // record.
    manip->mValues = NewRecords<ManipValue>(values.size() + 1);
    std::copy(values.begin(), values.end(), manip->mValues);
    manip->mBindings = NewRecords<ManipBinding>(bindings.size() + 1);
    std::copy(bindings.begin(), bindings.end(), manip->mBindings);
    return true;
}

// A running CRC: each call feeds its bytes in with the previous result as the seed, so the order
// of the calls is part of the hash. Reordering, adding or dropping a call in the functions below
// changes every hash built from it.
struct Chain {
    uint32_t h = 0;
    void Number(uint32_t v)
    {
        // The bytes are taken lowest first by shifting, so the result does not depend on the byte
        // order of the machine: 0x01020304 goes in as 04 03 02 01.
        const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        h = Crc32(b, 4, h);
    }
    // A null text leaves the hash as it is. Only the characters are fed in, with neither a length
    // nor a terminator.
    void Text(const char* s)
    {
        if (s)
            h = Crc32(s, std::strlen(s), h);
    }
    // From DT_VEC3 upwards a kind with a registered type counts by its type name, so its handle
    // number has no effect on the hash. Lower kinds, and those for which no type is found, count
    // by number.
    void Type(DefTypeHandle t)
    {
        if (const DEF_MAP* m = t >= DT_VEC3 ? DefGetType(t) : nullptr)
            Text(m->mTypeName);
        else
            Number(uint32_t(t));
    }
    // The list ends at the first null name; a null map adds nothing.
    void Symbols(const SymbolMap* map)
    {
        for (const SymbolMap* s = map; s && s->mName; ++s) {
            Number(uint32_t(s->mValue));
            Text(s->mName);
        }
    }
};

uint32_t HashAsset(const DEF_ASSET* a)
{
    Chain c;
    c.Number(a->mAssetType);
    c.Text(a->mAssetTypeName);
    c.Text(a->mAssetName);
    c.Number(a->mAssetFlags);
    c.Text(a->mAssetExtension);
    c.Text(a->mAssetExtension2);
    c.Text(a->mFailurePath);
    // The definition type enters by name alone. Its layout reaches the total through HashType, as
    // a registered type of its own.
    if (const DEF_MAP* m = a->mDefType ? DefGetType(a->mDefType) : nullptr)
        c.Text(m->mTypeName);
    return c.h;
}

uint32_t HashClass(const AttribTagClass* k)
{
    Chain c;
    c.Number(k->mTagClass);
    c.Text(k->mTagClassId);
    c.Text(k->mClassName);
    return c.h;
}

uint32_t HashGroup(const AttribTagGroup* g)
{
    Chain c;
    c.Number(g->mTagGroup);
    c.Text(g->mTagGroupId);
    c.Text(g->mGroupName);
    for (uint32_t k : g->mTagClasses)
        c.Number(k);
    c.Number(g->mKeyTag);
    // The specs end at a tag of 0. Runtime and author specs are passed over, so adding or removing
    // one leaves the schema hash unchanged.
    for (const AttribTagSpec* s = g->mTagSpecs; s && s->mTag != 0; ++s) {
        if (s->mFieldFlags & (DEF_FIELD_RUNTIME | DEF_FIELD_AUTHOR))
            continue;
        c.Number(s->mTag);
        c.Text(s->mTagName ? s->mTagName : "");
        c.Type(s->mhDefinitionType);
        c.Number(s->mAssetType);
        c.Number(s->mFieldFlags);
        c.Symbols(s->mSymbols);
    }
    return c.h;
}

// Covers the layout (size, offsets, versions) as well as the names, in field order, so moving a
// field changes the hash even if nothing is renamed.
uint32_t HashType(const DEF_MAP* m)
{
    Chain c;
    c.Text(m->mTypeName);
    c.Text(m->mDefinitionName);
    c.Number(m->mDefinitionSize);
    c.Number(uint32_t(m->mAssetVersion));
    c.Number(uint32_t(m->mXMLVersion));
    c.Number(m->mAssetType);
    for (const DEF_MAP_FIELD* f = m->mFields; !DefFieldIterAtEnd(f); ++f) {
        if (f->mFieldFlags & (DEF_FIELD_BREAK | DEF_FIELD_RUNTIME | DEF_FIELD_AUTHOR))
            continue;
        c.Number(uint32_t(f->mOffset));
        c.Text(f->mFieldName);
        c.Type(f->mhDefinitionType);
        c.Type(f->mhSubDefinitionType);
        c.Number(uint32_t(f->mAuxOffset));
        c.Number(f->mAssetType);
        c.Number(f->mFieldFlags);
        c.Number(uint32_t(f->mDefVersion));
        // For an int field mItemInfo is the address of a symbol map, which can differ from run to
        // run, so the symbols themselves are hashed. For other fields the low 32 bits of the
        // number go in.
        if (f->mhDefinitionType == DT_INT && f->mItemInfo)
            c.Symbols(reinterpret_cast<const SymbolMap*>(f->mItemInfo));
        else
            c.Number(uint32_t(f->mItemInfo));
    }
    for (const Manip* manip = m->mManips; manip && manip->mType; ++manip) {
        c.Text(manip->mType);
        c.Text(manip->mName);
        c.Text(manip->mClasses);
        for (const ManipBinding* b = manip->mBindings; b && (b->mName || b->mPropertyName); ++b) {
            c.Text(b->mName);
            c.Text(b->mPropertyName);
            c.Text(b->mTargetMarkerName);
        }
        for (const ManipValue* v = manip->mValues; v && v->mName; ++v) {
            c.Number(uint32_t(v->mhDefType));
            c.Text(v->mName);
            // Texts hash by their characters, never by their address.
            if (v->mhDefType == DT_STRING)
                c.Text(reinterpret_cast<const char*>(v->mValue));
            else if (!DefIsDeep(v->mhDefType))
                c.Number(uint32_t(v->mValue));
        }
    }
    return c.h;
}

} // namespace

// The key is the CRC in mId, so it must be set before the call. The table stores the pointer, and
// the record has to outlive its entry.
void RegisterDefPart(DEF_Part* part) { Tools().parts.insertKey(part->mId, part); }

DEF_Part* FindDefPart(uint32_t idCrc)
{
    DEF_Part* part = nullptr;
    return Tools().parts.findKey(idCrc, part) ? part : nullptr;
}

void RegisterDefRelationship(DEF_Relationship* relationship) { Tools().relationships.insertKey(relationship->mId, relationship); }

DEF_Relationship* FindDefRelationship(uint32_t idCrc)
{
    DEF_Relationship* relationship = nullptr;
    return Tools().relationships.findKey(idCrc, relationship) ? relationship : nullptr;
}

// Nothing here frees the records; only the table entries go. Pointers obtained earlier from the
// Find functions are not affected by this call itself.
void ClearDefPartsAndRelationships()
{
    Tools().parts.clear();
    Tools().relationships.clear();
}

// The list is assigned only after the closing tag has been read, so on any failure the caller's
// pointer is left as it was.
bool ReadManips(XMLInput& in, Manip** list)
{
    in.EnterElement("Manips");
    in.SkipAttributes();
    std::vector<Manip> manips;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.IsElement("Manip"))
            return Fail(in, "unexpected <%s> in <Manips>", in.TokenName());
        if (int(manips.size()) == kMaxManips)
            return Fail(in, "more than %d manipulators in one list", kMaxManips);
        Manip manip{};
        if (!ReadManip(in, &manip))
            return false;
        manips.push_back(manip);
    }
    if (!in.LeaveElement("Manips"))
        return Fail(in, "expected </Manips>");
    *list = NewRecords<Manip>(manips.size() + 1);
    std::copy(manips.begin(), manips.end(), *list);
    return true;
}

namespace schema {

// Each part is registered as soon as it is complete, so an error in the third part leaves the
// first two in the table.
bool ReadParts(XMLInput& in)
{
    in.EnterElement("Parts");
    ElementAttrs none;
    if (!none.Read(in, "Parts", {}))
        return false;
    struct KindWord {
        const char* word;
        uint32_t kind;
    };
    constexpr KindWord kinds[] = {
        {"ComponentPart", kComponentPart}, {"SubComponentPart", kSubComponentPart}, {"AssetPart", kAssetPart}, {"AttribGroupPart", kAttribGroupPart}};
    while (in.IsToken(kXMLStartTag)) {
        const std::string word = in.TokenName();
        // The element's own name selects the kind. Null after the search means the word is none of
        // the four.
        const KindWord* kind = nullptr;
        for (const KindWord& k : kinds)
            if (word == k.word)
                kind = &k;
        if (!kind)
            return Fail(in, "unexpected <%s> in <Parts>", word.c_str());
        in.EnterElement(word.c_str());
        ElementAttrs a;
        if (!a.Read(in, word.c_str(),
                    {{"id", 255, AttrKind::Text}, {"name", 255, AttrKind::Text}, {"def", 79, AttrKind::Text}, {"field", 79, AttrKind::Text},
                     {"tagGroup", 79, AttrKind::Text}, {"componentTag", 79, AttrKind::Text}, {"subField", 79, AttrKind::Text},
                     {"subTag", 79, AttrKind::Text}, {"flags", 255, AttrKind::Text}, {"doc", 255, AttrKind::Text}}) ||
            !a.Require(in, word.c_str(), {"id", "name"}) || !LeaveLeaf(in, word.c_str()))
            return false;
        auto* part = NewRecords<DEF_Part>(1);
        part->mId = NameCrc(a.Text("id"));
        part->mIdText = CopyText(a.Text("id"));
        part->mName = CopyText(a.Text("name"));
        // An absent and an empty "def" both read as "", and both give type 0 without a lookup.
        part->mDef = a.Text("def")[0] ? LookupType(a.Text("def")) : 0;
        part->mKind = kind->kind;
        part->mField = CopyText(a.Text("field"));
        part->mTagGroup = NameCrc(a.Text("tagGroup"));
        part->mComponentTag = NameCrc(a.Text("componentTag"));
        part->mSubField = CopyTextOrNull(a.Text("subField"));
        part->mSubTag = NameCrc(a.Text("subTag"));
        // Bars are put around the whole text so that only a complete word matches: "A|OIDPART"
        // becomes "|A|OIDPART|" and is found, while "NOIDPART" becomes "|NOIDPART|" and is not.
        part->mFlags = std::string("|" + std::string(a.Text("flags")) + "|").find("|OIDPART|") != std::string::npos ? kDefPartOidPart : 0;
        part->mDoc = CopyTextOrNull(a.Text("doc"));
        RegisterDefPart(part);
        LogId(part->mId, part->mIdText);
    }
    return in.LeaveElement("Parts") || Fail(in, "expected </Parts>");
}

// Works like ReadParts, registering record by record, but accepts a single element name and does
// not demand an "id".
bool ReadRelationships(XMLInput& in)
{
    in.EnterElement("Relationships");
    ElementAttrs none;
    if (!none.Read(in, "Relationships", {}))
        return false;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.IsElement("Relationship"))
            return Fail(in, "unexpected <%s> in <Relationships>", in.TokenName());
        in.EnterElement("Relationship");
        ElementAttrs a;
        if (!a.Read(in, "Relationship",
                    {{"id", 255, AttrKind::Text}, {"type", 79, AttrKind::Text}, {"button", 79, AttrKind::Text}, {"subject", 79, AttrKind::Text},
                     {"verb", 79, AttrKind::Text}, {"object", 79, AttrKind::Text}, {"doc", 255, AttrKind::Text}}) ||
            !a.Require(in, "Relationship", {"type", "subject", "verb", "object"}) || !LeaveLeaf(in, "Relationship"))
            return false;
        auto* r = NewRecords<DEF_Relationship>(1);
        r->mId = NameCrc(a.Text("id"));
        r->mIdText = CopyText(a.Text("id"));
        r->mType = CopyText(a.Text("type"));
        r->mButton = CopyText(a.Text("button"));
        r->mSubject = CopyTextOrNull(a.Text("subject"));
        r->mVerb = CopyText(a.Text("verb"));
        r->mObject = CopyText(a.Text("object"));
        r->mDoc = CopyTextOrNull(a.Text("doc"));
        RegisterDefRelationship(r);
    }
    return in.LeaveElement("Relationships") || Fail(in, "expected </Relationships>");
}

} // namespace schema

// Adds up separate hashes instead of chaining them, because unsigned addition gives the same total
// in any order. It wraps at 32 bits: 0xFFFFFFFF and 2 make 1 either way round.
uint32_t DefSchemaHash()
{
    uint32_t sum = 0;
    for (int i = 0; i < DefAssetRegistryCount(); ++i) {
        DEF_ASSET* a = DefAssetRegistryAt(i);
        // HashAsset does not read mSchemaValue, so storing it here does not alter the result of a
        // later call.
        a->mSchemaValue = HashAsset(a);
        sum += a->mSchemaValue;
    }
    ForEachAttribTagClass([&](AttribTagClass* k) { sum += HashClass(k); });
    ForEachAttribTagGroup([&](AttribTagGroup* g) { sum += HashGroup(g); });
    ForEachRegisteredDefType([&](DEF_MAP* m) { sum += HashType(m); });
    return sum;
}

} // namespace Def
