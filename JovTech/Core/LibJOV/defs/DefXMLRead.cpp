#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefBytes.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Def {

namespace {

// Zeroed memory for one block or item while it is assembled, aligned to 16.
class Temp {
public:
    explicit Temp(size_t size) : mMem((size + 15) / 16 + 1) {}
    void* Get() { return mMem.data(); }

private:
    struct alignas(16) Chunk {
        unsigned char bytes[16];
    };
    std::vector<Chunk> mMem;
};

// Every allocation of the current read, so that a failed read frees them.
struct ReadContext {
    std::vector<void*> allocations;
};
ReadContext* gContext = nullptr;

// Owns the read context for the outermost reading entry; a nested entry
// shares it. A failed entry frees what was allocated since it began.
class ReadScope {
public:
    ReadScope() : mOuter(gContext == nullptr)
    {
        if (mOuter)
            gContext = &mOwn;
        mMark = gContext->allocations.size();
    }
    ~ReadScope()
    {
        if (mOuter)
            gContext = nullptr;
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    bool Finish(bool ok)
    {
        std::vector<void*>& a = gContext->allocations;
        if (!ok) {
            for (size_t i = a.size(); i-- > mMark;)
                DefFreeUnlessFolded(a[i]);
            a.resize(mMark);
        }
        return ok;
    }

private:
    bool mOuter;
    size_t mMark = 0;
    ReadContext mOwn;
};

void* ReadAlloc(size_t size, size_t alignment, const char* name)
{
    void* p = DefAlloc(size ? size : 1, alignment, name, nullptr);
    gContext->allocations.push_back(p);
    return p;
}

void* CopyOut(const void* source, size_t size, size_t alignment, const char* name)
{
    void* p = ReadAlloc(size, alignment, name);
    std::memcpy(p, source, size);
    return p;
}

bool Fail(XMLInput& in)
{
    in.SetFailed(true);
    return false;
}

bool ReadBlock(void* block, DefTypeHandle type, const char* elementName, XMLInput& in, DefAssetNames* names);
bool ReadFields(void* block, DefTypeHandle type, XMLInput& in, DefAssetNames* names);

// --- Values (one element's text, then the element is left) ---

bool ReadEnum(void* destination, const SymbolMap* symbols, XMLInput& in)
{
    if (in.IsAttribute("enum")) {
        char name[256];
        char number[256];
        if (!in.ReadAttribute("enum", name, int(sizeof name)) || !in.ReadText(number, int(sizeof number)))
            return Fail(in);
        int32_t value;
        DefStore<int32_t>(destination, SymbolMapValueOfName(symbols, name, &value) ? value : atoi32(number));
        return true;
    }
    if (!in.IsToken(kXMLText))
        return true;  // an empty element keeps the field
    char text[256];
    if (!in.ReadText(text, int(sizeof text)) || !text[0])
        return Fail(in);
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        DefStore<int32_t>(destination, int32_t(std::strtol(text, nullptr, 10)));
        return true;
    }
    int32_t value;
    if (SymbolMapValueOfName(symbols, text, &value))
        DefStore<int32_t>(destination, value);
    return true;
}

bool ReadFlags(void* destination, const SymbolMap* symbols, XMLInput& in)
{
    char text[512];
    if (!in.ReadText(text, int(sizeof text)))
        return Fail(in);
    int32_t bits;
    if (!ParseEnumText(symbols, text, &bits))
        return Fail(in);
    DefStore<int32_t>(destination, bits);
    return true;
}

bool ReadValueText(void* destination, DefTypeHandle kind, uint32_t flags, const SymbolMap* symbols, XMLInput& in,
                   DefAssetNames* names)
{
    switch (kind) {
    case DT_INT:
        if (flags & DEF_FIELD_ENUM)
            return ReadEnum(destination, symbols, in);
        if (flags & DEF_FIELD_FLAGS)
            return ReadFlags(destination, symbols, in);
        {
        int v;
        if (!in.ReadArray(&v, 1))
            return false;
        DefStore<int32_t>(destination, v);
        return true;
    }
    case DT_FLOAT: {
        float v;
        if (!in.ReadArray(&v, 1))
            return false;
        DefStore<float>(destination, v);
        return true;
    }
    case DT_BOOL: {
        int v;
        if (!in.ReadArray(&v, 1))
            return false;
        DefStore<uint8_t>(destination, v != 0 ? 1 : 0);
        return true;
    }
    case DT_SHORT: {
        short v;
        if (!in.ReadArray(&v, 1))
            return false;
        DefStore<short>(destination, v);
        return true;
    }
    case DT_BYTE: {
        char v;
        if (!in.ReadArray(&v, 1))
            return false;
        DefStore<char>(destination, v);
        return true;
    }
    case DT_VEC3:
    case DT_POSITION:
    case DT_RGB:
    case DT_RGBA: {
        float v[4] = {};
        const int n = kind == DT_RGBA ? 4 : 3;
        if (!in.ReadArray(v, n))
            return false;
        std::memcpy(destination, v, sizeof(float) * size_t(n));
        return true;
    }
    case DT_STRING: {
        std::vector<char> text(8192);
        if (!in.ReadText(text.data(), int(text.size())))
            return false;
        const size_t n = std::strlen(text.data());
        char* copy = n ? static_cast<char*>(CopyOut(text.data(), n + 1, 1, "DefXMLReadString")) : nullptr;
        DefStore<char*>(destination, copy);
        return true;
    }
    case DT_CRC: {
        char text[1024];
        if (!in.ReadText(text, int(sizeof text)))
            return false;
        DefStore<uint32_t>(destination, NameCrc(text));
        return true;
    }
    case DT_ASSET: {
        char text[1024];
        if (!in.ReadText(text, int(sizeof text)))
            return false;
        DefStore<uint32_t>(destination, text[0] ? AssetCatalog::AssetNameCrc(text, false) : 0);
        if (text[0] && names)
            names->Add(text);
        return true;
    }
    default: return Fail(in);
    }
}

bool ReadValue(void* destination, DefTypeHandle kind, uint32_t flags, const SymbolMap* symbols, const char* elementName,
               XMLInput& in, DefAssetNames* names)
{
    return ReadValueText(destination, kind, flags, symbols, in, names) && in.LeaveElement(elementName);
}

bool IsValueKind(DefTypeHandle kind) { return DefIsValueKind(kind); }

// A value of the tag's kind, for attribute maps and tag values: numbers
// straight into the value word, structures into new memory.
bool ReadTagValue(DefValue* value, const AttribTagSpec* tagSpec, const char* elementName, XMLInput& in, DefAssetNames* names,
                  const char* allocationName)
{
    const DefTypeHandle kind = tagSpec->mhDefinitionType;
    *value = 0;
    if (!DefIsStructure(kind)) {
        if (!IsValueKind(kind))
            return Fail(in);
        return ReadValue(value, kind, tagSpec->mFieldFlags, tagSpec->mSymbols, elementName, in, names);
    }
    Temp temp(DefTypeSize(kind));
    const bool ok = kind <= DT_RGB ? ReadValue(temp.Get(), kind, 0, nullptr, elementName, in, names)
                                   : ReadBlock(temp.Get(), kind, elementName, in, names);
    if (!ok)
        return false;
    *value = DefPtrValue(CopyOut(temp.Get(), DefTypeSize(kind), DefTypeAlignment(kind), allocationName));
    return true;
}

// --- Attribute maps in their compact form ---

bool ReadAttribMap(AttribMap* map, const char* elementName, XMLInput& in, DefAssetNames* names)
{
    std::vector<AttribTagValuePair> entries;
    while (in.IsToken(kXMLStartTag)) {
        char group[256];
        std::strcpy(group, in.TokenName());
        if (!in.EnterElement(group))
            return false;
        const AttribTagGroup* g = FindAttribTagGroup(NameCrc(group));
        const uint32_t own = g ? g->mKeyTag : 0;
        if (own != 0)
            entries.push_back(AttribTagValuePair{own, 0, 1});
        while (in.IsToken(kXMLStartTag)) {
            char tagElement[256];
            std::strcpy(tagElement, in.TokenName());
            const AttribTagSpec* tagSpec = FindAttribTagSpec(NameCrc(tagElement));
            if (!tagSpec || tagSpec->mTag == kNoAttribTag || tagSpec->mTag == own) {
                if (!in.SkipElement())
                    return false;
                continue;
            }
            // A tag known only by its CRC has no name to enter it under: its
            // element is whatever name the file gives it with that CRC.
            const char* tagName = tagSpec->mTagName ? tagSpec->mTagName : tagElement;
            AttribTagValuePair entry{tagSpec->mTag, kAttribValueOwned, 0};
            if (!in.EnterElement(tagName) || !ReadTagValue(&entry.mValue, tagSpec, tagName, in, names, "DefXMLReadAttribMap"))
                return false;
            entries.push_back(entry);
        }
        if (!in.LeaveElement(group))
            return false;
    }
    if (!in.LeaveElement(elementName))
        return false;
    if (!entries.empty()) {
        map->mTagValues = static_cast<AttribTagValuePair*>(CopyOut(entries.data(), entries.size() * sizeof(AttribTagValuePair),
                                                                   alignof(AttribTagValuePair), "DefXMLReadAttribMap"));
        map->mCount = int32_t(entries.size());
    }
    return true;
}

// --- Arrays ---

// The items of a fixed or variable array, assembled one after another.
bool ReadArrayItems(const DEF_MAP_FIELD* f, XMLInput& in, DefAssetNames* names, std::vector<unsigned char>& bytes, uint32_t* count)
{
    const DefTypeHandle sub = f->mhSubDefinitionType;
    const size_t size = DefTypeSize(sub);
    const bool value = IsValueKind(sub);
    if (!value && !DefIsStructure(sub))
        return Fail(in);  // arrays of arrays, block arrays or tag values
    const char* itemName = DefXMLElementName(sub);
    if (in.IsToken(kXMLStartTag) && !in.IsElement(itemName)) {
        if (!in.IsElement("E"))
            return Fail(in);
        itemName = "E";
    }
    *count = 0;
    while (in.IsToken(kXMLStartTag)) {
        if (!in.EnterElement(itemName))
            return false;
        Temp temp(size);
        if (DefIsStructure(sub) && !value)
            DefinitionInitFields(temp.Get(), sub, false);
        const bool ok = value ? ReadValue(temp.Get(), sub, f->mFieldFlags, reinterpret_cast<const SymbolMap*>(f->mItemInfo),
                                          itemName, in, names)
                              : ReadBlock(temp.Get(), sub, itemName, in, names);
        if (!ok)
            return false;
        const auto* p = static_cast<const unsigned char*>(temp.Get());
        bytes.insert(bytes.end(), p, p + size);
        ++*count;
    }
    return in.LeaveElement(f->mFieldName);
}

bool ReadVariableArray(void* block, const DEF_MAP_FIELD* f, XMLInput& in, DefAssetNames* names)
{
    if (in.IsAttribute("base64count"))
        return false;  // the base64 form
    if (in.IsAttribute("count")) {
        int ignored;
        if (!in.ReadNumberAttribute("count", ignored))
            return false;
    }
    std::vector<unsigned char> bytes;
    uint32_t count;
    if (!ReadArrayItems(f, in, names, bytes, &count))
        return false;
    const DefTypeHandle sub = f->mhSubDefinitionType;
    const size_t size = DefTypeSize(sub);
    if (sub == DT_ATTRIB_TAG_VALUE_PAIR) {
        // Pairs of unknown tags are dropped, the others keep their order.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (DefLoad<uint32_t>(bytes.data() + i * size) != kNoAttribTag)
                std::memmove(bytes.data() + size_t(kept++) * size, bytes.data() + i * size, size);
        count = kept;
    }
    DefArrayCount(block, f) = count;
    DefArrayData(block, f) = count ? CopyOut(bytes.data(), count * size, DefTypeAlignment(sub), "DefXMLReadVariableArray") : nullptr;
    return true;
}

bool ReadBase64VariableArray(void* block, const DEF_MAP_FIELD* f, XMLInput& in)
{
    if (!in.IsAttribute("base64count"))
        return false;
    int n;
    if (!in.ReadNumberAttribute("base64count", n))
        return false;
    const DefTypeHandle sub = f->mhSubDefinitionType;
    const size_t size = DefTypeSize(sub);
    // Bytes of elements that hold pointers never come from a file.
    if (n < 0 || DefHoldsPointers(sub) || (!IsValueKind(sub) && !DefIsStructure(sub)) || size * size_t(n) > kDefMaxBase64Bytes)
        return Fail(in);
    const size_t bytes = size * size_t(n);
    const size_t b = 4 * ((bytes + 2) / 3);
    std::vector<char> text(b + 2 * (b / 80) + 3);
    if (!in.ReadText(text.data(), int(text.size())))
        return false;
    void* array = nullptr;
    if (n > 0) {
        array = ReadAlloc(bytes, DefTypeAlignment(sub), "DefXMLReadBase64VariableArray");
        std::memset(array, 0, bytes);  // a short text leaves the rest zero
        DefBase64Decode(text.data(), std::strlen(text.data()), array, bytes);
    }
    DefArrayCount(block, f) = uint32_t(n);
    DefArrayData(block, f) = array;
    return in.LeaveElement(f->mFieldName);
}

bool ReadBlockArray(void* block, const DEF_MAP_FIELD* f, XMLInput& in, DefAssetNames* names)
{
    std::vector<DefBlockArrayItem> items;
    while (in.IsToken(kXMLStartTag)) {
        char tag[256];
        std::strcpy(tag, in.TokenName());
        const DefTypeHandle type = DefFindTypeForElement(f->mhSubDefinitionType, tag);
        if (!type) {
            if (!in.SkipElement())
                return false;
            continue;
        }
        if (!in.EnterElement(tag))
            return false;
        Temp temp(DefTypeSize(type));
        if (!ReadBlock(temp.Get(), type, tag, in, names))
            return false;
        items.push_back(DefBlockArrayItem{type, CopyOut(temp.Get(), DefTypeSize(type), DefTypeAlignment(type), "DefXMLReadBlockArray")});
    }
    if (!in.LeaveElement(f->mFieldName))
        return false;
    DefArrayCount(block, f) = uint32_t(items.size());
    DefArrayData(block, f) = items.empty() ? nullptr
                                           : CopyOut(items.data(), items.size() * sizeof(DefBlockArrayItem), alignof(DefBlockArrayItem),
                                                     "DefXMLReadBlockArray");
    return true;
}

bool ReadTagValueField(void* block, const DEF_MAP_FIELD* f, XMLInput& in, DefAssetNames* names)
{
    char name[256];
    if (!in.IsAttribute("name"))
        return Fail(in);
    if (!in.ReadAttribute("name", name, int(sizeof name)))
        return false;
    if (in.IsAttribute("num")) {
        char ignored[256];
        if (!in.ReadAttribute("num", ignored, int(sizeof ignored)))
            return false;
    }
    const AttribTagSpec* tagSpec = FindAttribTagSpec(NameCrc(name));
    void* aux = DefFieldAuxPtr(block, f);
    DefValue value = 0;
    if (!tagSpec || tagSpec->mTag == kNoAttribTag) {
        DefStore<uint32_t>(aux, kNoAttribTag);
        DefStore<uint32_t>(static_cast<char*>(aux) + 4, 0);
        DefStore<DefValue>(DefFieldPtr(block, f), 0);
        in.SkipRestOfElement();
        return !in.HasFailed();
    }
    if (!ReadTagValue(&value, tagSpec, f->mFieldName, in, names, "DefXMLReadTagValue"))
        return false;
    DefStore<uint32_t>(aux, tagSpec->mTag);
    DefStore<uint32_t>(static_cast<char*>(aux) + 4, kAttribValueOwned);
    DefStore<DefValue>(DefFieldPtr(block, f), value);
    return true;
}

// --- Fields and blocks ---

bool ReadFieldValue(void* block, const DEF_MAP_FIELD* f, XMLInput& in, DefAssetNames* names)
{
    void* at = DefFieldPtr(block, f);
    const DefTypeHandle kind = f->mhDefinitionType;
    switch (kind) {
    case DT_VARIABLE_ARRAY:
        if (f->mFieldFlags & DEF_FIELD_BASE64)
            return ReadBase64VariableArray(block, f, in) || (!in.HasFailed() && ReadVariableArray(block, f, in, names));
        return ReadVariableArray(block, f, in, names) || (!in.HasFailed() && ReadBase64VariableArray(block, f, in));
    case DT_FIXED_ARRAY: {
        std::vector<unsigned char> bytes;
        uint32_t count;
        if (!ReadArrayItems(f, in, names, bytes, &count))
            return false;
        if (count != f->mItemInfo)
            return Fail(in);
        std::memcpy(at, bytes.data(), bytes.size());
        return true;
    }
    case DT_TAG_VALUE: return ReadTagValueField(block, f, in, names);
    case DT_BLOCK_ARRAY: return ReadBlockArray(block, f, in, names);
    case DT_ATTRIB_MAP:
        if (!in.IsElement("mTagValues"))
            return ReadAttribMap(static_cast<AttribMap*>(at), f->mFieldName, in, names);
        return ReadBlock(at, kind, f->mFieldName, in, names);
    default: break;
    }
    if (IsValueKind(kind))
        return ReadValue(at, kind, f->mFieldFlags, reinterpret_cast<const SymbolMap*>(f->mItemInfo), f->mFieldName, in, names);
    if (DefIsStructure(kind))
        return ReadBlock(at, kind, f->mFieldName, in, names);
    return Fail(in);
}

// A field given twice in one block fails: the second value would orphan
// what the first one allocated.
bool ReadField(void* block, DefTypeHandle type, XMLInput& in, DefAssetNames* names, std::vector<const DEF_MAP_FIELD*>& seen)
{
    if (!in.IsToken(kXMLStartTag))
        return Fail(in);  // text, or an attribute the block does not know
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f) {
        if (std::strcmp(f->mFieldName, in.TokenName()) == 0) {
            if (std::find(seen.begin(), seen.end(), f) != seen.end())
                return Fail(in);
            seen.push_back(f);
            return in.EnterElement(f->mFieldName) && ReadFieldValue(block, f, in, names);
        }
    }
    return in.SkipElement();
}

bool ReadFields(void* block, DefTypeHandle type, XMLInput& in, DefAssetNames* names)
{
    std::vector<const DEF_MAP_FIELD*> seen;
    while (!in.IsToken(kXMLEndTag)) {
        if (in.IsToken(kXMLNone) || in.HasFailed() || !ReadField(block, type, in, names, seen))
            return Fail(in);
    }
    return true;
}

// The current element (entered) as a block of the type, left at its end.
bool ReadBlock(void* block, DefTypeHandle type, const char* elementName, XMLInput& in, DefAssetNames* names)
{
    const DEF_MAP* m = DefGetType(type);
    if (!m)
        return Fail(in);
    int version = 0;
    if (in.IsAttribute("ver") && !in.ReadNumberAttribute("ver", version))
        return false;
    if (m->mXMLVersion < version)
        return Fail(in);
    if (m->mXMLVersion > version) {
        if (!m->mXMLConvert || !in.CaptureElementText(elementName))
            return Fail(in);
        const std::string raw = in.ConsumedText();
        Temp temp(DefTypeSize(type));
        DefinitionInitFields(temp.Get(), type, false);
        if (!m->mXMLConvert(temp.Get(), type, version, raw.c_str(), names))
            return Fail(in);
        std::memcpy(block, temp.Get(), DefTypeSize(type));
        return in.LeaveElement(elementName);
    }
    if (type == DT_ATTRIB_MAP && !in.IsElement("mTagValues")) {
        DefInitAttribMap(*static_cast<AttribMap*>(block));
        return ReadAttribMap(static_cast<AttribMap*>(block), elementName, in, names);
    }
    DefinitionInitFields(block, type, false);
    return ReadFields(block, type, in, names) && in.LeaveElement(elementName);
}

// The create callbacks of every block of a finished read, parents first;
// each block-array item is then added to its array (AddItem), as a block
// put into an array in code would be, so its object hands the block over.
void CreateWalk(void* block, DefTypeHandle type, int depth = 0)
{
    if (!block || !DefIsStructure(type) || depth > 256)
        return;
    DefCallCreate(type, block);
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f) {
        const DefTypeHandle kind = f->mhDefinitionType;
        const DefTypeHandle sub = f->mhSubDefinitionType;
        switch (kind) {
        case DT_VARIABLE_ARRAY:
        case DT_FIXED_ARRAY: {
            if (!DefIsStructure(sub))
                break;
            char* elements = static_cast<char*>(kind == DT_FIXED_ARRAY ? DefFieldPtr(block, f) : DefArrayData(block, f));
            const uint32_t count = kind == DT_FIXED_ARRAY ? uint32_t(f->mItemInfo) : DefArrayCount(block, f);
            for (uint32_t i = 0; elements && i < count; ++i)
                CreateWalk(elements + size_t(i) * DefTypeSize(sub), sub, depth + 1);
            break;
        }
        case DT_BLOCK_ARRAY: {
            const DefBlockArrayItem* items = DefBlockArrayItems(block, f);
            for (uint32_t i = 0; items && i < DefArrayCount(block, f); ++i) {
                CreateWalk(items[i].mBlock, items[i].mType, depth + 1);
                DefCallAddItem(items[i].mType, items[i].mBlock, block, f, int(i));
            }
            break;
        }
        case DT_TAG_VALUE: {
            const uint32_t tag = DefLoad<uint32_t>(DefFieldAuxPtr(block, f));
            const DefTypeHandle tagKind = tag != kNoAttribTag ? GetAttribTagDefType(tag) : 0;
            if (DefIsStructure(tagKind))
                CreateWalk(DefLoad<void*>(DefFieldPtr(block, f)), tagKind, depth + 1);
            break;
        }
        default:
            if (DefIsStructure(kind))
                CreateWalk(DefFieldPtr(block, f), kind, depth + 1);
            break;
        }
    }
}

bool FinishInto(void* destination, const void* block, DefTypeHandle type)
{
    std::memcpy(destination, block, DefTypeSize(type));
    CreateWalk(destination, type);
    return true;
}

// The root element's optional "project" and "timestamp", read and ignored.
bool ReadRootAttributes(XMLInput& in)
{
    char ignored[80];
    if (in.IsAttribute("project") && !in.ReadAttribute("project", ignored, int(sizeof ignored)))
        return false;
    if (in.IsAttribute("timestamp") && !in.ReadAttribute("timestamp", ignored, int(sizeof ignored)))
        return false;
    return true;
}

Definition* NewRecord(DefTypeHandle type, const char* allocationName)
{
    auto* record = static_cast<Definition*>(ReadAlloc(sizeof(Definition), alignof(Definition), allocationName));
    DefinitionInit(record);
    record->mType = type;
    record->mData = ReadAlloc(DefTypeSize(type), DefTypeAlignment(type), allocationName);
    std::memset(record->mData, 0, DefTypeSize(type));
    return record;
}

bool ReadTextBody(void* destination, DefTypeHandle type, const char* elementName, const char* text, DefAssetNames* names,
                  bool skipAllAttributes)
{
    if (!text || !elementName || !DefIsStructure(type))
        return false;
    XMLInput in;
    in.Open(text, std::strlen(text), nullptr);
    Temp temp(DefTypeSize(type));
    DefinitionInitFields(temp.Get(), type, false);
    if (!in.EnterElement(elementName))
        return false;
    if (skipAllAttributes) {
        in.SkipAttributes();
    } else if (in.IsAttribute("ver")) {
        int ignored;
        if (!in.ReadNumberAttribute("ver", ignored))
            return false;
    }
    if (!ReadFields(temp.Get(), type, in, names) || !in.LeaveElement(elementName))
        return false;
    return FinishInto(destination, temp.Get(), type);
}

} // namespace

const char* DefXMLElementName(DefTypeHandle type)
{
    switch (type) {
    case DT_INT: return "Int";
    case DT_FLOAT: return "Float";
    case DT_VARIABLE_ARRAY: return "Array";
    case DT_FIXED_ARRAY: return "FixedArray";
    case DT_ASSET: return "Asset";
    case DT_STRING: return "String";
    case DT_BOOL: return "Bool";
    case DT_BLOCK_ARRAY: return "BlockArray";
    case DT_SHORT: return "Short";
    case DT_BYTE: return "Byte";
    case DT_CRC: return "CRC";
    case DT_VEC3: return "Vec3";
    case DT_RGBA: return "RGBA";
    case DT_POSITION: return "Vec3";
    case DT_RGB: return "RGB";
    case DT_ATTRIB_MAP: return "AttribMap";
    default: break;
    }
    const DEF_MAP* m = DefGetType(type);
    return m && m->mDefinitionName ? m->mDefinitionName : "";
}

DefTypeHandle DefFindTypeForElement(DefTypeHandle type, const char* element)
{
    const DEF_MAP* m = DefGetType(type);
    if (!m || !element)
        return 0;
    if (m->mDefinitionName && std::strcmp(m->mDefinitionName, element) == 0)
        return type;
    int guard = 0;
    for (const DEF_MAP* d = m->mFirstDerived; d && guard < 4096; d = d->mNextDerived, ++guard)
        if (d != m)
            if (const DefTypeHandle found = DefFindTypeForElement(DefHandle(d), element))
                return found;
    return 0;
}

size_t DefBase64Decode(const char* text, size_t length, void* output, size_t outputSize)
{
    auto* out = static_cast<unsigned char*>(output);
    size_t written = 0;
    uint32_t group = 0;
    int inGroup = 0;
    for (size_t i = 0; i < length && text[i] && written < outputSize; ++i) {
        const char c = text[i];
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        group = (group << 6) | uint32_t(v);
        ++inGroup;
        // The second, third and fourth character of a group each complete a byte.
        if (inGroup >= 2) {
            const int shift = 2 * (4 - inGroup);
            out[written++] = static_cast<unsigned char>(group >> shift);
            group &= (1u << shift) - 1;
        }
        if (inGroup == 4)
            inGroup = 0;
    }
    return written;
}

bool DefXMLReadDefinition(void* destination, DefTypeHandle type, const char* elementName, XMLInput& reader, DefAssetNames* names)
{
    ReadScope scope;
    if (!DefIsStructure(type) || !elementName)
        return scope.Finish(Fail(reader));
    Temp temp(DefTypeSize(type));
    if (!ReadBlock(temp.Get(), type, elementName, reader, names))
        return scope.Finish(false);
    return scope.Finish(FinishInto(destination, temp.Get(), type));
}

bool DefXMLReadDefinitionText(void* destination, DefTypeHandle type, const char* elementName, const char* text, DefAssetNames* names)
{
    ReadScope scope;
    return scope.Finish(ReadTextBody(destination, type, elementName, text, names, false));
}

bool DefXMLReadTypedValue(void* destination, DefTypeHandle type, const char* text, DefAssetNames* names)
{
    ReadScope scope;
    const DEF_MAP* m = DefGetType(type);
    return scope.Finish(m && ReadTextBody(destination, type, m->mDefinitionName, text, names, true));
}

bool DefXMLReadFile(Definition** out, DefTypeHandle type, const char* path, DefAssetNames* names, const char* text, size_t length,
                    bool rawPath)
{
    *out = nullptr;
    const DEF_MAP* m = DefGetType(type);
    if (!m || !m->mDefinitionName || type <= kDefLastBuiltinKind)
        return false;
    char* fileText = nullptr;
    if (!text) {
        if (!path)
            return false;
        char fileName[kDefFileNameBytes] = {};
        if (rawPath) {
            if (std::strlen(path) >= sizeof fileName)
                return false;  // longer names are refused, not cut
            std::strcpy(fileName, path);
        } else if (AssetCatalog::NormalizePath(fileName, path, sizeof fileName) != 0 ||
                   !AssetCatalog::ResolveAssetPath(path, fileName, sizeof fileName, true) || !fileName[0]) {
            return false;  // a name that does not fit is refused, not cut
        }
        JovInFile file;
        if (!file.Open(fileName))
            return false;
        const size_t size = size_t(file.BytesLeft());
        fileText = static_cast<char*>(jov_alloc(16, size + 1, 15, "DefXMLReadFile", __FILE__, __LINE__));
        const size_t got = file.Read(fileText, size);
        fileText[got] = 0;
        text = fileText;
        length = std::strlen(fileText);
    }
    bool ok;
    {
        ReadScope scope;
        Definition* record = NewRecord(type, "DefXMLReadFile");
        XMLInput in;
        in.Open(text, length, path);
        ok = in.EnterElement(m->mDefinitionName) && ReadRootAttributes(in) &&
             DefXMLReadDefinition(record->mData, type, m->mDefinitionName, in, names);
        if (scope.Finish(ok))
            *out = record;
    }
    if (fileText)
        jov_free(fileText);
    return ok;
}

Definition* ConvertXmlTextToDefinition(const char* text, DefTypeHandle type)
{
    if (!text || !*text || !DefGetType(type) || type <= kDefLastBuiltinKind)
        return nullptr;
    XMLInput in;
    in.Open(text, std::strlen(text), nullptr);
    DefTypeHandle root = in.IsToken(kXMLStartTag) ? DefFindTypeForElement(type, in.TokenName()) : 0;
    if (!root)
        root = type;
    const char* element = DefGetType(root)->mDefinitionName;
    if (!element)
        return nullptr;
    DefAssetNames discarded;
    ReadScope scope;
    Definition* record = NewRecord(root, "ConvertXmlTextToDefinition");
    const bool ok = in.EnterElement(element) && ReadRootAttributes(in) && DefXMLReadDefinition(record->mData, root, element, in, &discarded);
    return scope.Finish(ok) ? record : nullptr;
}

Definition* DefLoadAsset(const char* path, uint32_t assetType, void* data, size_t size, bool rawPath)
{
    const DefTypeHandle type = GetAssetTypeDefinitionType(assetType);
    if (!type)
        return nullptr;
    if (data && size >= sizeof(Definition) && DefinitionIsFolded(static_cast<Definition*>(data)))
        return DefinitionUnfold(static_cast<Definition*>(data), size, assetType) ? static_cast<Definition*>(data) : nullptr;
    DefAssetNames names;
    Definition* record = nullptr;
    if (!DefXMLReadFile(&record, type, path, &names, static_cast<const char*>(data), data ? size : 0, rawPath))
        return nullptr;
    for (const std::string& name : names.Names()) {
        uint32_t nameCrc = 0;
        uint32_t itemType = 0;
        const int status = AssetCatalog::ParseAssetName(name.c_str(), &nameCrc, &itemType, false);
        if (status == 5)
            itemType = 0;  // no file extension: any type
        else if (status != 0)
            continue;
        const AssetCatalogItem* known = AssetCatalog::FindItem(nameCrc, itemType);
        if (known && known->mData)
            continue;
        AssetCatalog::SetLoadContext(name.c_str());
        AssetCatalogItem* item = AssetCatalog::FindAsset(nameCrc, itemType, true);
        AssetCatalog::SetLoadContext(nullptr);
        if (item && !(item->mFlags & kAssetItemLoading))
            AssetCatalog::EnsureLoaded(item, true);
    }
    return record;
}

void DefFailureAssetHook() {}

void DefInitBuiltinTypes() { DefInstallBuiltinTypeLookup(); }

} // namespace Def
