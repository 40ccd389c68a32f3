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
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// Every allocation of the current read, so that a failed read frees them,
// and what is known of its first fault.
struct ReadContext {
    std::vector<void*> allocations;
    std::vector<const char*> fields;   // the fields being read, outermost first
    XMLInput* fileReader = nullptr;    // the reader on the outermost entry's file or text, while it lives
    bool attached = false;             // the outermost entry has named its file or text
    std::string source;                // "definition file "<name>"" or "definition text <Element>"
    std::string reason;                // the first fault, "" while there is none
    std::string where;                 // its line and field
    bool otherRoot = false;            // the fault is a root element of another name
    int valueLine = 0;                 // where the value being read begins, 0 outside a value
    std::string said;                  // the lines the read has to say, said when it ends
};
ReadContext* gContext = nullptr;

thread_local int gTryReads = 0;        // DefXMLTryRead guards alive on this thread

std::string& LastRefusal()
{
    static std::string text;
    return text;
}

std::string FieldPath(const ReadContext& c)
{
    std::string path;
    for (const char* f : c.fields)
        path += (path.empty() ? "" : ".") + std::string(f);
    return path;
}

// " at line <n>, field "<path>"" for the reader's position, or within a
// value for the line it begins on (reading it moves past its end). A
// reader that is not the file's own (a conversion routine reading captured
// text) counts lines in that text, so the file's reader gives the line.
std::string Where(const ReadContext& c, const XMLInput& in)
{
    const XMLInput& lines = c.fileReader ? *c.fileReader : in;
    const int line = c.valueLine && &lines == &in ? c.valueLine : lines.LineNumber();
    std::string where = " at line " + std::to_string(line);
    const std::string path = FieldPath(c);
    if (!path.empty())
        where += ", field \"" + path + "\"";
    return where;
}

// What a finished read has to say, on standard error. A read that says
// just what the read before it said is the same file read again (the
// catalog reads a refused asset once more after it rescans its packs) and
// says nothing.
void Say(const std::string& lines)
{
    static std::string lastSaid;
    if (!lines.empty() && lines != lastSaid)
        std::fputs(lines.c_str(), stderr);
    lastSaid = lines;
}

// One line for each refused read, kept for DefXMLLastError; a file that is
// not a definition at all says nothing while a DefXMLTryRead guard lives.
// Inside a read the line waits for its end.
void ReportRefusal(const std::string& source, const std::string& reason, const std::string& where, bool notADefinition)
{
    LastRefusal() = source + " refused" + where + ": " + reason + "\n";
    const std::string line = notADefinition && gTryReads > 0 ? std::string() : LastRefusal();
    if (gContext)
        gContext->said += line;
    else
        Say(line);
}

constexpr const char* kCutShort = "the text ends before the definition is complete";

// What the reader stands on where a request failed, for a fault no step
// described itself.
std::string DescribeStop(const XMLInput& in)
{
    std::string limit = in.ErrorText();
    if (!limit.empty())
        return limit.substr(0, limit.rfind(" at line "));
    switch (in.TokenType()) {
    case kXMLNone: return kCutShort;
    case kXMLText: return "unexpected text";
    case kXMLAttribute: return std::string("unknown attribute \"") + in.TokenName() + "\"";
    case kXMLStartTag: return std::string("unexpected element <") + in.TokenName() + ">";
    case kXMLEndTag: return in.TokenName()[0] ? std::string("unexpected end tag </") + in.TokenName() + ">" : "unexpected end of element";
    default: return "malformed XML";
    }
}

// Keeps the first fault of the read; the text describes it, or with none
// the reader's position does. A text that says why a text holds no
// definition at all stands as it is.
void NoteFault(XMLInput& in, const char* text, bool exact = false)
{
    ReadContext* c = gContext;
    if (!c || !c->reason.empty())
        return;
    // Whatever a step met last, a text that ends anywhere but after an end
    // tag, or inside a tag, was cut short.
    const bool cut = !exact && in.AtEndOfText() && (!in.IsToken(kXMLEndTag) || in.HasSyntaxError());
    c->reason = cut ? kCutShort : text ? text : DescribeStop(in);
    c->where = Where(*c, in);
}

__attribute__((format(printf, 2, 3))) bool FailBecause(XMLInput& in, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    NoteFault(in, text);
    in.SetFailed(true);
    return false;
}

// A value kept although the file's word for it is no number: said once,
// and the read goes on.
void WarnNonNumber(XMLInput& in, DefTypeHandle kind, const char* elementName)
{
    const char* item = in.NonNumberItem();
    ReadContext* c = gContext;
    if (!item[0] || !c)
        return;
    std::string where = Where(*c, in);
    if (c->fields.empty() || std::strcmp(c->fields.back(), elementName) != 0)
        where += std::string(" (") + elementName + ")";
    std::string said;
    switch (kind) {
    case DT_BOOL: said = std::string("\"") + item + "\" is not a number; read as " + (atoi32(item) != 0 ? "true" : "false"); break;
    case DT_INT:
    case DT_SHORT:
    case DT_BYTE: said = std::string("\"") + item + "\" is not an integer; read as " + std::to_string(atoi32(item)); break;
    default: {
        char value[64];
        std::snprintf(value, sizeof value, "%g", std::strtod(item, nullptr));
        said = std::string("\"") + item + "\" is not a number; read as " + value;
        break;
    }
    }
    c->said += c->source + where + ": " + said + "\n";
}

// The value being read (an element's text, or a line of the file), for
// the messages about it.
class ValueScope {
public:
    explicit ValueScope(const XMLInput& in) : ValueScope(in.LineNumber()) {}
    explicit ValueScope(int line)
    {
        if (gContext) {
            mOuter = gContext->valueLine;
            gContext->valueLine = line;
        }
    }
    ~ValueScope()
    {
        if (gContext)
            gContext->valueLine = mOuter;
    }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

private:
    int mOuter = 0;
};

// The field being read, for the messages of what goes wrong inside it.
class FieldScope {
public:
    explicit FieldScope(const char* name)
    {
        if (gContext)
            gContext->fields.push_back(name);
    }
    ~FieldScope()
    {
        if (gContext)
            gContext->fields.pop_back();
    }
    FieldScope(const FieldScope&) = delete;
    FieldScope& operator=(const FieldScope&) = delete;
};

// Owns the read context for the outermost reading entry; a nested entry
// shares it. A failed entry frees what was allocated since it began; the
// outermost one also reports the refusal.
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
            if (mOuter && mOwn.attached) {
                if (mOwn.fileReader)
                    NoteFault(*mOwn.fileReader, nullptr);
                ReportRefusal(mOwn.source, mOwn.reason.empty() ? "the read failed" : mOwn.reason, mOwn.where, mOwn.otherRoot);
            }
        }
        if (mOuter)
            Say(mOwn.said);
        return ok;
    }

private:
    bool mOuter;
    size_t mMark = 0;
    ReadContext mOwn;
};

// The reader of the outermost entry's file or text and the name its
// messages give: the file's name, or with none its root element. Later
// (nested) entries share the first one.
void AttachReader(XMLInput& in, const char* fileName, const char* elementName)
{
    ReadContext* c = gContext;
    if (!c || c->attached)
        return;
    c->attached = true;
    c->fileReader = &in;
    c->source = fileName ? std::string("definition file \"") + fileName + "\""
                         : std::string("definition text <") + (elementName ? elementName : "") + ">";
}

// Ends the use of a reader that is about to go: a failed read notes its
// fault while the reader can still say where it stands.
bool ReleaseReader(XMLInput& in, bool ok)
{
    if (!ok)
        NoteFault(in, nullptr);
    if (gContext && gContext->fileReader == &in)
        gContext->fileReader = nullptr;
    return ok;
}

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

bool FailRequest(XMLInput& in)
{
    in.SetFailed(true);
    return false;
}

bool Fail(XMLInput& in)
{
    NoteFault(in, nullptr);
    in.SetFailed(true);
    return false;
}

// An element's text; one too long for the buffer (at most size - 2
// characters) is a fault of its own.
bool ReadTextInto(XMLInput& in, char* buffer, int size)
{
    if (in.ReadText(buffer, size))
        return true;
    if (!in.IsToken(kXMLNone) && std::strlen(buffer) >= size_t(size - 2))
        return FailBecause(in, "text longer than %d characters", size - 2);
    if (!in.IsToken(kXMLNone))
        return FailBecause(in, "a zero byte in the text");
    return Fail(in);
}

bool ReadBlock(void* block, DefTypeHandle type, const char* elementName, XMLInput& in, DefAssetNames* names);
bool ReadFields(void* block, DefTypeHandle type, XMLInput& in, DefAssetNames* names);

// --- Values (one element's text, then the element is left) ---

bool ReadEnum(void* destination, const SymbolMap* symbols, XMLInput& in)
{
    if (in.IsAttribute("enum")) {
        char name[256];
        char number[256];
        if (!in.ReadAttribute("enum", name, int(sizeof name)))
            return FailBecause(in, "an \"enum\" name longer than %d characters", int(sizeof name) - 2);
        if (!ReadTextInto(in, number, int(sizeof number)))
            return false;
        int32_t value;
        DefStore<int32_t>(destination, SymbolMapValueOfName(symbols, name, &value) ? value : atoi32(number));
        return true;
    }
    if (!in.IsToken(kXMLText))
        return true;  // an empty element keeps the field
    char text[256];
    if (!ReadTextInto(in, text, int(sizeof text)))
        return false;
    if (!text[0])
        return FailBecause(in, "an empty enumeration name");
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
    if (!ReadTextInto(in, text, int(sizeof text)))
        return false;
    int32_t bits;
    if (!ParseEnumText(symbols, text, &bits))
        return FailBecause(in, "\"%s\" names a flag the field does not have", text);
    DefStore<int32_t>(destination, bits);
    return true;
}

bool ReadValueText(void* destination, DefTypeHandle kind, uint32_t flags, const SymbolMap* symbols, XMLInput& in,
                   DefAssetNames* names, const char* elementName)
{
    const ValueScope value(in);
    // Numbers keep the value the number rules give them, which a word that
    // is no number would silently make 0: such a word is reported.
    const auto numbers = [&](auto* values, int count) {
        if (!in.ReadArray(values, count))
            return Fail(in);
        WarnNonNumber(in, kind, elementName);
        return true;
    };
    switch (kind) {
    case DT_INT:
        if (flags & DEF_FIELD_ENUM)
            return ReadEnum(destination, symbols, in);
        if (flags & DEF_FIELD_FLAGS)
            return ReadFlags(destination, symbols, in);
        {
        int v;
        if (!numbers(&v, 1))
            return false;
        DefStore<int32_t>(destination, v);
        return true;
    }
    case DT_FLOAT: {
        float v;
        if (!numbers(&v, 1))
            return false;
        DefStore<float>(destination, v);
        return true;
    }
    case DT_BOOL: {
        int v;
        if (!numbers(&v, 1))
            return false;
        DefStore<uint8_t>(destination, v != 0 ? 1 : 0);
        return true;
    }
    case DT_SHORT: {
        short v;
        if (!numbers(&v, 1))
            return false;
        DefStore<short>(destination, v);
        return true;
    }
    case DT_BYTE: {
        char v;
        if (!numbers(&v, 1))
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
        if (!numbers(v, n))
            return false;
        std::memcpy(destination, v, sizeof(float) * size_t(n));
        return true;
    }
    case DT_STRING: {
        std::vector<char> text(8192);
        if (!ReadTextInto(in, text.data(), int(text.size())))
            return false;
        const size_t n = std::strlen(text.data());
        char* copy = n ? static_cast<char*>(CopyOut(text.data(), n + 1, 1, "DefXMLReadString")) : nullptr;
        DefStore<char*>(destination, copy);
        return true;
    }
    case DT_CRC: {
        char text[1024];
        if (!ReadTextInto(in, text, int(sizeof text)))
            return false;
        DefStore<uint32_t>(destination, NameCrc(text));
        return true;
    }
    case DT_ASSET: {
        char text[1024];
        if (!ReadTextInto(in, text, int(sizeof text)))
            return false;
        DefStore<uint32_t>(destination, text[0] ? AssetCatalog::AssetNameCrc(text, false) : 0);
        if (text[0] && names)
            names->Add(text);
        return true;
    }
    default: return FailBecause(in, "a value of a kind definition files cannot hold");
    }
}

bool ReadValue(void* destination, DefTypeHandle kind, uint32_t flags, const SymbolMap* symbols, const char* elementName,
               XMLInput& in, DefAssetNames* names)
{
    return ReadValueText(destination, kind, flags, symbols, in, names, elementName) && in.LeaveElement(elementName);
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
            return FailBecause(in, "item <%s> where <%s> or <E> belongs", in.TokenName(), itemName);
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
    if (n < 0 || size * size_t(n) > kDefMaxBase64Bytes)
        return FailBecause(in, "base64count %d is out of range", n);
    if (DefHoldsPointers(sub) || (!IsValueKind(sub) && !DefIsStructure(sub)))
        return FailBecause(in, "the array's items cannot be written in base64");
    const size_t bytes = size * size_t(n);
    const size_t b = 4 * ((bytes + 2) / 3);
    std::vector<char> text(b + 2 * (b / 80) + 3);
    const ValueScope value(in);
    if (!ReadTextInto(in, text.data(), int(text.size())))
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
        return FailBecause(in, "a tag value without its \"name\"");
    if (!in.ReadAttribute("name", name, int(sizeof name)))
        return FailBecause(in, "a tag name longer than %d characters", int(sizeof name) - 2);
    if (in.IsAttribute("num")) {
        char ignored[256];
        if (!in.ReadAttribute("num", ignored, int(sizeof ignored)))
            return FailBecause(in, "a \"num\" longer than %d characters", int(sizeof ignored) - 2);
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
        const int line = in.LineNumber();
        if (!ReadArrayItems(f, in, names, bytes, &count))
            return false;
        const ValueScope whole(line);
        if (count != f->mItemInfo)
            return FailBecause(in, "%u items in a fixed array of %u", unsigned(count), unsigned(f->mItemInfo));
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
            FieldScope field(f->mFieldName);
            if (std::find(seen.begin(), seen.end(), f) != seen.end())
                return FailBecause(in, "the field is given twice");
            seen.push_back(f);
            if (in.EnterElement(f->mFieldName) && ReadFieldValue(block, f, in, names))
                return true;
            NoteFault(in, nullptr);  // a request that failed says where, while the field is known
            return false;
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
        return FailBecause(in, "<%s> is of version %d, newer than version %d of its type", elementName, version, m->mXMLVersion);
    if (m->mXMLVersion > version) {
        if (!m->mXMLConvert)
            return FailBecause(in, "<%s> is of version %d, and version %d of its type reads no older ones", elementName, version,
                               m->mXMLVersion);
        if (!in.CaptureElementText(elementName))
            return Fail(in);
        const std::string raw = in.ConsumedText();
        Temp temp(DefTypeSize(type));
        DefinitionInitFields(temp.Get(), type, false);
        if (!m->mXMLConvert(temp.Get(), type, version, raw.c_str(), names))
            return FailBecause(in, "<%s> of version %d cannot be converted to version %d", elementName, version, m->mXMLVersion);
        // What the routine tried and gave up on is no fault of this read.
        if (gContext)
            gContext->reason.clear();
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
    for (const char* name : {"project", "timestamp"})
        if (in.IsAttribute(name) && !in.ReadAttribute(name, ignored, int(sizeof ignored)))
            return FailBecause(in, "the root's \"%s\" is longer than %d characters", name, int(sizeof ignored) - 2);
    return true;
}

// Enters the root element of a text of the given length; a text without
// one, or with another, is refused.
bool EnterRoot(XMLInput& in, const char* name, size_t length)
{
    if (in.EnterElement(name))
        return true;
    if (length == 0 || in.IsToken(kXMLNone)) {
        const std::string none = std::string("the text holds no element <") + name + ">";
        NoteFault(in, length == 0 ? "the text is empty" : none.c_str(), true);
        return FailRequest(in);
    }
    if (in.IsToken(kXMLStartTag)) {
        FailBecause(in, "the root element is <%s>, not <%s>", in.TokenName(), name);
        if (gContext && gContext->reason.rfind("the root element is", 0) == 0)
            gContext->otherRoot = true;
        return false;
    }
    return Fail(in);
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

bool ReadTextBodyWith(XMLInput& in, void* destination, DefTypeHandle type, const char* elementName, size_t length, DefAssetNames* names,
                      bool skipAllAttributes)
{
    Temp temp(DefTypeSize(type));
    DefinitionInitFields(temp.Get(), type, false);
    if (!EnterRoot(in, elementName, length))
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

bool ReadTextBody(void* destination, DefTypeHandle type, const char* elementName, const char* text, DefAssetNames* names,
                  bool skipAllAttributes)
{
    if (!text || !elementName || !DefIsStructure(type))
        return false;
    XMLInput in;
    const size_t length = std::strlen(text);
    in.Open(text, length, nullptr);
    AttachReader(in, nullptr, elementName);
    return ReleaseReader(in, ReadTextBodyWith(in, destination, type, elementName, length, names, skipAllAttributes));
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
    const bool named = std::strcmp(reader.SourceName(), "String input") != 0;  // the reader's default name
    AttachReader(reader, named ? reader.SourceName() : nullptr, elementName);
    if (!DefIsStructure(type) || !elementName)
        return scope.Finish(ReleaseReader(reader, FailBecause(reader, "no block type to read")));
    Temp temp(DefTypeSize(type));
    if (!ReadBlock(temp.Get(), type, elementName, reader, names))
        return scope.Finish(ReleaseReader(reader, false));
    return scope.Finish(ReleaseReader(reader, FinishInto(destination, temp.Get(), type)));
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
    const std::string source = path ? std::string("definition file \"") + path + "\"" : std::string("definition text");
    const DEF_MAP* m = DefGetType(type);
    if (!m || !m->mDefinitionName || type <= kDefLastBuiltinKind) {
        ReportRefusal(source, "its type is no registered definition type", "", true);
        return false;
    }
    char* fileText = nullptr;
    if (!text) {
        if (!path)
            return false;
        char fileName[kDefFileNameBytes] = {};
        if (rawPath) {
            if (std::strlen(path) >= sizeof fileName) {
                ReportRefusal(source, "the name is longer than 259 bytes", "", false);
                return false;  // longer names are refused, not cut
            }
            std::strcpy(fileName, path);
        } else if (AssetCatalog::NormalizePath(fileName, path, sizeof fileName) != 0 ||
                   !AssetCatalog::ResolveAssetPath(path, fileName, sizeof fileName, true) || !fileName[0]) {
            ReportRefusal(source, "the name does not make a file name of at most 259 bytes", "", false);
            return false;  // a name that does not fit is refused, not cut
        }
        JovInFile file;
        if (!file.Open(fileName)) {
            ReportRefusal(source, "the file cannot be opened", "", false);
            return false;
        }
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
        AttachReader(in, path, m->mDefinitionName);
        ok = EnterRoot(in, m->mDefinitionName, length) && ReadRootAttributes(in) &&
             DefXMLReadDefinition(record->mData, type, m->mDefinitionName, in, names);
        if (scope.Finish(ReleaseReader(in, ok)))
            *out = record;
    }
    if (fileText)
        jov_free(fileText);
    return ok;
}

Definition* ConvertXmlTextToDefinition(const char* text, DefTypeHandle type)
{
    const DEF_MAP* given = DefGetType(type);
    if (!text || !given || type <= kDefLastBuiltinKind)
        return nullptr;
    const std::string source = std::string("definition text <") + (given->mDefinitionName ? given->mDefinitionName : "") + ">";
    if (!*text) {
        ReportRefusal(source, "the text is empty", "", false);
        return nullptr;
    }
    XMLInput in;
    const size_t length = std::strlen(text);
    in.Open(text, length, nullptr);
    DefTypeHandle root = in.IsToken(kXMLStartTag) ? DefFindTypeForElement(type, in.TokenName()) : 0;
    if (!root)
        root = type;
    const char* element = DefGetType(root)->mDefinitionName;
    if (!element) {
        ReportRefusal(source, "its type is only named so far, not defined", "", true);
        return nullptr;
    }
    DefAssetNames discarded;
    ReadScope scope;
    Definition* record = NewRecord(root, "ConvertXmlTextToDefinition");
    AttachReader(in, nullptr, element);
    const bool ok = EnterRoot(in, element, length) && ReadRootAttributes(in) &&
                    DefXMLReadDefinition(record->mData, root, element, in, &discarded);
    return scope.Finish(ReleaseReader(in, ok)) ? record : nullptr;
}

Definition* DefLoadAsset(const char* path, uint32_t assetType, void* data, size_t size, bool rawPath)
{
    const DefTypeHandle type = GetAssetTypeDefinitionType(assetType);
    const std::string source = std::string("definition file \"") + (path ? path : "") + "\"";
    if (!type) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "asset type 0x%08X has no definition type", unsigned(assetType));
        ReportRefusal(source, reason, "", true);
        return nullptr;
    }
    if (data && size >= sizeof(Definition) && DefinitionIsFolded(static_cast<Definition*>(data))) {
        if (DefinitionUnfold(static_cast<Definition*>(data), size, assetType))
            return static_cast<Definition*>(data);
        ReportRefusal(source, "its folded image is damaged", "", false);
        return nullptr;
    }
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

const char* DefXMLLastError() { return LastRefusal().c_str(); }

DefXMLTryRead::DefXMLTryRead() { ++gTryReads; }
DefXMLTryRead::~DefXMLTryRead() { --gTryReads; }

void DefFailureAssetHook() {}

void DefInitBuiltinTypes() { DefInstallBuiltinTypeLookup(); }

} // namespace Def
