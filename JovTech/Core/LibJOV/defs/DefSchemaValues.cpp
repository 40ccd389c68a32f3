// Value parsing, flag words, auto layout, and the reader's shared pieces
// (record store, errors, attribute reading).
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaInternal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Def {

namespace schema {

namespace {

// Every block is its own allocation. When the vector grows, only the owning pointers move, so
// addresses already handed out stay valid.
std::vector<std::unique_ptr<unsigned char[]>>& Store()
{
    static std::vector<std::unique_ptr<unsigned char[]>> store;
    return store;
}

std::string& LastError()
{
    static std::string error;
    return error;
}

// Keeps and prints only the first error. Callers further out often fail again with a vaguer
// message, and that must not replace the cause.
void Record(const char* text)
{
    if (!LastError().empty())
        return;
    LastError() = text;
    std::fputs(text, stderr);
}

} // namespace

void* StoreAlloc(size_t bytes)
{
    // The trailing parentheses zero the bytes. Record lists rely on this, since their terminator
    // is a record that is never written.
    Store().emplace_back(new unsigned char[bytes]());
    return Store().back().get();
}

// Invalidates every pointer StoreAlloc has returned. The blocks are released as plain bytes, so no
// destructors run for what was built in them.
void FreeStore() { Store().clear(); }

char* CopyText(const char* text)
{
    // Null and empty text share one constant that is not in the store. The cast only fits the
    // return type; the result must not be written through.
    if (!text || !*text)
        return const_cast<char*>(kDefEmptyString);
    const size_t n = std::strlen(text) + 1;
    char* copy = NewRecords<char>(n);
    std::memcpy(copy, text, n);
    return copy;
}

// For fields where null stands for "not given"; unlike CopyText, the result has to be tested
// before use.
char* CopyTextOrNull(const char* text) { return text && *text ? CopyText(text) : nullptr; }

namespace {

bool FailLine(XMLInput& in, int lineNumber, const char* format, va_list args)
{
    // The reader is marked as failed before anything else, so the enclosing loops and HasFailed
    // checks see the error even if the text is dropped by Record.
    in.SetFailed(true);
    if (in.ErrorText()[0]) {  // the XML input's own limit error says more
        Record(in.ErrorText());
        return false;
    }
    char what[512];
    std::vsnprintf(what, sizeof what, format, args);
    char line[1700];
    std::snprintf(line, sizeof line, "%s at line %d of %s\n", what, lineNumber, in.SourceName());
    Record(line);
    return false;
}

} // namespace

// Always returns false, so a caller can write "return Fail(...)" or "ok || Fail(...)". The line
// reported is the one the reader has reached by now.
bool Fail(XMLInput& in, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FailLine(in, in.LineNumber(), format, args);
    va_end(args);
    return false;
}

// For errors noticed after the reader has moved on: the caller passes the line it remembered, as
// Require does with mLine.
bool FailAt(XMLInput& in, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FailLine(in, line, format, args);
    va_end(args);
    return false;
}

// For errors without an XML input at hand: no position is added and no reader is marked as failed.
bool FailPlain(const char* format, ...)
{
    char what[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    std::string line = std::string(what) + "\n";
    Record(line.c_str());
    return false;
}

// Until this is called, the first error stays in place and later ones are neither stored nor
// printed.
void ResetError() { LastError().clear(); }
const char* LastErrorText() { return LastError().c_str(); }

// If an attribute was given twice, the first one is returned.
const std::string* ElementAttrs::Find(const char* name) const
{
    for (const auto& [key, value] : mValues)
        if (key == name)
            return &value;
    return nullptr;
}

// Never null: an absent attribute reads as "", the same as an empty one. The pointer belongs to
// this object, so callers copy what they keep.
const char* ElementAttrs::Text(const char* name) const
{
    const std::string* v = Find(name);
    return v ? v->c_str() : "";
}

int ElementAttrs::Int(const char* name) const { return atoi32(Text(name)); }

// Sorts the attributes three ways: names in tools are joined as name='value' text, "extra" is held
// back, and the rest go to mValues. A name in neither list is an error, and a name in both counts
// as a tool.
bool ElementAttrs::Read(XMLInput& in, const char* element, std::initializer_list<AttrDef> defs, std::initializer_list<const char*> tools)
{
    std::string toolText;
    std::string extraText;
    bool extraGiven = false;
    // Remembered now because Require runs when the reader is already past the attributes.
    mLine = in.LineNumber();
    while (in.IsToken(kXMLAttribute)) {
        const std::string name = in.TokenName();
        const AttrDef* def = nullptr;
        for (const AttrDef& d : defs)
            if (name == d.name)
                def = &d;
        bool tool = false;
        for (const char* t : tools)
            tool = tool || name == t;
        if (!def && !tool)
            return Fail(in, "unknown attribute \"%s\" in <%s>", name.c_str(), element);
        const bool bounded = def && def->kind == AttrKind::Text;
        // Only Text attributes have a limit of their own; others get a buffer for the longest
        // value the reader allows and pass -1 in place of a size.
        std::vector<char> buffer(bounded ? size_t(def->limit) + 1 : size_t(XMLInput::kMaxValueLength) + 2);
        if (!in.ReadAttribute(name.c_str(), buffer.data(), bounded ? def->limit + 1 : -1))
            return Fail(in, "attribute \"%s\" of <%s> is longer than %d characters", name.c_str(), element,
                        def ? def->limit - 1 : XMLInput::kMaxValueLength);
        if (tool) {
            if (!toolText.empty())
                toolText += ',';
            toolText += name + "='" + buffer.data() + "'";
        } else if (name == "extra") {
            extraGiven = true;
            extraText = buffer.data();
        } else {
            mValues.emplace_back(name, buffer.data());
        }
    }
    // Appended after the loop so that it comes last wherever it stood: tools a="1" and b="2" with
    // extra="x" between them give a='1',b='2',x.
    if (extraGiven) {
        if (!toolText.empty())
            toolText += ',';
        toolText += extraText;
    }
    if (toolText.size() > 1023)
        return Fail(in, "tool attributes of <%s> exceed 1023 characters", element);
    mExtraSet = !toolText.empty();
    mExtra = toolText;
    return !in.HasFailed() || Fail(in, "malformed <%s>", element);
}

bool ElementAttrs::Require(XMLInput& in, const char* element, std::initializer_list<const char*> names) const
{
    for (const char* n : names)
        if (!Has(n))
            return FailAt(in, mLine, "<%s> lacks its \"%s\" attribute", element, n);
    return true;
}

} // namespace schema

namespace {

struct FlagWord {
    const char* word;
    uint32_t value;
};

constexpr FlagWord kTypeFlagWords[] = {{"VARIANT", DEF_TYPE_VARIANT}, {"LOADER", DEF_TYPE_LOADER},   {"REFLECT", DEF_TYPE_REFLECT},
                                       {"SCRIPT", DEF_TYPE_SCRIPT},   {"DYNAMIC", DEF_TYPE_DYNAMIC}, {"DONT_NEED_ALIGN16", DEF_TYPE_DONT_NEED_ALIGN16}};

constexpr FlagWord kFieldFlagWords[] = {
    {"REN", DEF_FIELD_REN},         {"FLAGS", DEF_FIELD_FLAGS},       {"ENUM", DEF_FIELD_ENUM},       {"KEY", DEF_FIELD_KEY},
    {"BREAK", DEF_FIELD_BREAK},     {"USER", DEF_FIELD_USER},         {"NOLOAD", DEF_FIELD_NOLOAD},   {"RUNTIME", DEF_FIELD_RUNTIME},
    {"HIDDEN", DEF_FIELD_HIDDEN},   {"GF", DEF_FIELD_GF},             {"SF", DEF_FIELD_SF},           {"PROP", DEF_FIELD_PROP},
    {"READONLY", DEF_FIELD_READONLY}, {"REL", DEF_FIELD_REL},         {"AUTHOR", DEF_FIELD_AUTHOR},   {"CFIELD", DEF_FIELD_CFIELD},
    {"CONTENT", DEF_FIELD_CONTENT}, {"BASE", DEF_FIELD_BASE},         {"LINK", DEF_FIELD_LINK},       {"BASE64", DEF_FIELD_BASE64},
};

template <size_t N>
uint32_t ParseFlagNames(const char* text, const FlagWord (&table)[N])
{
    uint32_t flags = 0;
    if (!text)
        return 0;
    const char* item = text;
    for (;;) {
        const char* end = std::strchr(item, '|');
        const size_t n = end ? size_t(end - item) : std::strlen(item);
        // An item is not terminated at its bar, so the lengths are compared first; otherwise "REN"
        // would also match the start of a longer word.
        for (const FlagWord& f : table)
            if (std::strlen(f.word) == n && std::strncmp(item, f.word, n) == 0)
                flags |= f.value;
        if (!end)
            return flags;
        item = end + 1;
    }
}

struct TypeWord {
    const char* word;
    DefTypeHandle kind;
    uint32_t flags;
};

// Several words share a kind and differ only in the flag: "Link" and "String" are both DT_STRING,
// and "Flags", "Enum", "CField" and "Int" are all DT_INT.
constexpr TypeWord kTypeWords[] = {
    {"Flags", DT_INT, DEF_FIELD_FLAGS},    {"Enum", DT_INT, DEF_FIELD_ENUM},    {"CField", DT_INT, DEF_FIELD_CFIELD},
    {"Short", DT_SHORT, 0},                {"Byte", DT_BYTE, 0},                {"Int", DT_INT, 0},
    {"Float", DT_FLOAT, 0},                {"Bool", DT_BOOL, 0},                {"Link", DT_STRING, DEF_FIELD_LINK},
    {"String", DT_STRING, 0},              {"Asset", DT_ASSET, 0},              {"CRCLink", DT_CRC, DEF_FIELD_LINK},
    {"CRC", DT_CRC, 0},                    {"AttribMap", DT_ATTRIB_MAP, 0},     {"Array", DT_VARIABLE_ARRAY, 0},
    {"FixedArray", DT_FIXED_ARRAY, 0},     {"BlockArray", DT_BLOCK_ARRAY, 0},   {"Vec3", DT_VEC3, 0},
    {"ColorRGB", DT_RGB, 0},               {"ColorRGBA", DT_RGBA, 0},
};

// "%d": optional blanks and sign, at least one digit.
bool ParseInt(const char* text, int32_t* out)
{
    char* end = nullptr;
    errno = 0;
    // Read as 64 bits and then cut to the low 32, so large unsigned numbers keep their bit
    // pattern: "4294967295" gives -1. Text after the digits is ignored.
    const long long v = std::strtoll(text, &end, 10);
    *out = end != text ? int32_t(uint32_t(uint64_t(v))) : 0;
    return end != text;
}

// Needs a comma directly after each number but the last; blanks before a number are fine, so "1,
// 2,3" passes and "1 ,2,3" fails. On failure the earlier elements have already been written.
bool ParseFloats(const char* text, float* out, int count)
{
    const char* s = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const double v = std::strtod(s, &end);
        if (end == s)
            return false;
        out[i] = float(v);
        s = end;
        if (i + 1 < count) {
            if (*s != ',')
                return false;
            ++s;
        }
    }
    return true;
}

} // namespace

uint32_t ParseTypeFlagNames(const char* text) { return ParseFlagNames(text, kTypeFlagWords); }
uint32_t ParseFieldFlagNames(const char* text) { return ParseFlagNames(text, kFieldFlagWords); }

// The fallback affects only the result: a word equal to it but not in the table is accepted with
// kind 0 and no flags.
bool ParseFieldTypeName(const char* word, const char* fallback, DefTypeHandle* kind, uint32_t* flags)
{
    for (const TypeWord& t : kTypeWords) {
        if (std::strcmp(word, t.word) == 0) {
            *kind = t.kind;
            *flags = t.flags;
            return true;
        }
    }
    *kind = 0;
    *flags = 0;
    return fallback && std::strcmp(word, fallback) == 0;
}

uint32_t AssetTypeIdFromName(const char* text)
{
    if (!text || !*text)
        return kDefNoAssetType;
    if (std::strcmp(text, "ASSET_TYPE_ANY") == 0)
        return 0;
    return NameCrc(text);
}

bool ParseDefaultValue(DefTypeHandle kind, DefTypeHandle subType, const SymbolMap* symbols, DefValue* value, const char* text)
{
    const bool empty = !text || !*text;
    const bool vector3 = kind == DT_VEC3 || kind == DT_POSITION || kind == DT_RGB;
    if (vector3 || kind == DT_RGBA) {
        // A block is made even for empty text, so a vector's value is a valid pointer to four
        // zeros rather than null.
        auto* block = schema::NewRecords<float>(4);
        *value = DefPtrValue(block);
        if (empty)
            return true;
        if (!ParseFloats(text, block, vector3 ? 3 : 4)) {
            // ParseFloats may have filled part of the block before failing.
            std::memset(block, 0, 4 * sizeof(float));
            return false;
        }
        // The fourth float repeats the third: "1,2,3" is stored as 1, 2, 3, 3.
        if (vector3)
            block[3] = block[2];
        return true;
    }
    // Handled before the empty test below so that an empty string gets a pointer to "" and not the
    // value 0.
    if (kind == DT_STRING) {
        *value = DefPtrValue(schema::CopyText(text));
        return true;
    }
    *value = 0;
    if (empty)
        return true;
    // A number is no default block: other structures take their fields' defaults.
    if (DefIsStructure(kind))
        return false;
    int32_t i = 0;
    switch (kind) {
    // An array's text is read as one value of its element kind. No symbols are passed on, so an
    // int array accepts numbers but not symbol names.
    case DT_VARIABLE_ARRAY:
    case DT_FIXED_ARRAY:
    case DT_BLOCK_ARRAY: return subType == kind ? false : ParseDefaultValue(subType, 0, nullptr, value, text);
    case DT_INT:
        // Names are tried first; text that is no symbol falls through to the number parsing at the
        // end.
        if (symbols && SymbolMapValueOfName(symbols, text, &i)) {
            *value = DefIntValue(i);
            return true;
        }
        break;
    case DT_FLOAT: {
        float f = 0;
        if (!ParseFloats(text, &f, 1))
            return false;
        *value = DefFloatValue(f);
        return true;
    }
    case DT_ASSET: *value = AssetCatalog::AssetNameCrc(text, false); return true;
    case DT_CRC: *value = NameCrc(text); return true;
    // Anything but the two words is read as a number and kept as it is: "5" stores 5, and "yes"
    // stores 0 and returns false.
    case DT_BOOL:
        if (std::strcmp(text, "false") == 0)
            return true;
        if (std::strcmp(text, "true") == 0) {
            *value = 1;
            return true;
        }
        break;
    default: break;
    }
    const bool ok = ParseInt(text, &i);
    *value = DefIntValue(i);
    return ok;
}

// Returns the offset after the placed item, or -1, and puts the aligned start in placed. Pass 0
// places a 4-byte slot for variable and block arrays alone; the other pass places the value. With
// 8-byte pointers, a variable array at offset 5 gets its slot at 8 and returns 12; the next pass
// from 12 places the pointer at 16 and returns 24.
int32_t LayoutField(DefTypeHandle kind, DefTypeHandle subType, int32_t offset, uint32_t count, int pass, int32_t* placed)
{
    *placed = 0;
    // A -1 from an earlier call can be passed straight back in and stays -1.
    if (offset < 0)
        return -1;
    auto place = [&](int64_t size, int64_t align, int64_t n) -> int32_t {
        // Rounds up to the alignment in 64 bits, so a huge count of basic elements is caught by
        // the limit below instead of wrapping.
        const int64_t at = (int64_t(offset) + align - 1) / align * align;
        const int64_t end = at + size * n;
        if (end > (int64_t(1) << 30))
            return -1;
        *placed = int32_t(at);
        return int32_t(end);
    };
    if (pass == 0)
        return kind == DT_VARIABLE_ARRAY || kind == DT_BLOCK_ARRAY ? place(4, 4, 1) : offset;
    DefTypeHandle element = kind;
    int64_t n = 1;
    // The elements lie inline with the alignment of one element: three shorts from offset 5 start
    // at 6 and end at 12.
    if (kind == DT_FIXED_ARRAY) {
        element = subType;
        n = count;
    }
    switch (element) {
    case DT_VEC3:
    case DT_RGBA:
    case DT_POSITION:
    // Three-component kinds also take 16 bytes, like the four-float block ParseDefaultValue makes
    // for them.
    case DT_RGB: return place(16, 16, n);
    case DT_BOOL:
    case DT_BYTE: return place(1, 1, n);
    case DT_SHORT: return place(2, 2, n);
    case DT_INT:
    case DT_FLOAT:
    case DT_ASSET:
    case DT_CRC: return place(4, 4, n);
    case DT_STRING:
    case DT_VARIABLE_ARRAY:
    case DT_BLOCK_ARRAY: return place(sizeof(void*), alignof(void*), n);
    case DT_ATTRIB_MAP: return place(sizeof(void*) * 2, alignof(void*), n);
    default: break;
    }
    // A nested record must already be registered with its size; an unknown type makes the layout
    // fail.
    const DEF_MAP* record = element == DT_ATTRIB_TAG_VALUE_PAIR || element > kDefLastBuiltinKind ? DefGetType(element) : nullptr;
    if (!record)
        return -1;
    return place(record->mDefinitionSize, 16, n);
}

} // namespace Def
