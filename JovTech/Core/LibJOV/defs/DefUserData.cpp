/*
 * Reads schemas of named, typed tags from XML, converts tag values between text and raw bytes, and
 * writes a schema out as tagging script text. Parsing builds DynamicDefUserData objects chained
 * through their next pointers and hands that chain to the caller. A separate global list holds
 * what Link has put on it. The find functions walk whichever list they are given, and the value
 * query and the script writer are built on them. Names and string values are private copies that
 * the schema frees when it is destroyed.
 */
#include "JovTech/Core/LibJOV/defs/DefUserData.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/XMLInput.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace Def {

namespace {

DefUserDataSchema* gUserDataList = nullptr;

// One shared buffer for WriteTaggingScript, which returns a pointer into it.
std::string& TaggingText()
{
    static std::string text;
    return text;
}

// A copy made with jov_alloc, owned by the user-data record that keeps it.
char* CopyUserText(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(jov_alloc(16, n, 0, "DefUserData", __FILE__, __LINE__));
    std::memcpy(copy, text, n);
    return copy;
}

// Anything except "0" and "false" in any letter case counts as true, including "no" and an empty
// text.
bool ParseBool(const char* text) { return !(std::strcmp(text, "0") == 0 || strcasecmp(text, "false") == 0); }

bool ReadRequired(XMLInput& in, const char* name, char* buffer, int size)
{
    return in.IsAttribute(name) && in.ReadAttribute(name, buffer, size);
}

// One "DefUserDataSchema" element (entered); null on any error.
DynamicDefUserData* ParseSchema(XMLInput& in)
{
    char name[256];
    if (!ReadRequired(in, "name", name, int(sizeof name)) || !name[0])
        return nullptr;
    auto* schema = new DynamicDefUserData(name);
    while (in.IsElement("Data")) {
        char tagName[256];
        char typeName[256];
        char value[256];
        DefTypeHandle type = 0;
        // The order of the chain matters: attributes are read while the element is entered, and
        // LeaveElement comes last. Nothing is allocated for the tag until the whole chain has
        // succeeded, so the failure path only has to delete the schema. A type name that
        // DefTypeFromName does not know fails the whole schema.
        const bool ok = in.EnterElement("Data") && ReadRequired(in, "name", tagName, int(sizeof tagName)) &&
                        ReadRequired(in, "type", typeName, int(sizeof typeName)) && ReadRequired(in, "value", value, int(sizeof value)) &&
                        tagName[0] && (type = DefTypeFromName(typeName)) != 0 && in.LeaveElement("Data");
        if (!ok) {
            delete schema;
            return nullptr;
        }
        UserTag tag{};
        tag.type = type;
        tag.name = CopyUserText(tagName);
        UserTagParseValue(&tag, value);
        // The schema now owns the name copy and any string copy inside the value, and its
        // destructor frees both.
        schema->AddTag(tag);
    }
    if (!in.LeaveElement("DefUserDataSchema")) {
        delete schema;
        return nullptr;
    }
    return schema;
}

} // namespace

DynamicDefUserData::DynamicDefUserData(const char* name) : mName(CopyUserText(name)) {}

DynamicDefUserData::~DynamicDefUserData()
{
    for (UserTag& tag : mTags) {
        if (tag.type == DT_STRING) {
            // The value is a raw byte array, so the pointer is copied out with memcpy, just as
            // UserTagParseValue copied it in.
            char* text;
            std::memcpy(&text, tag.value, sizeof text);
            jov_free(text);
        }
        jov_free(tag.name);
    }
    jov_free(mName);
}

// Puts the schema at the front of the global list and overwrites its next pointer. A schema can
// therefore be in one list only: when linking a chain from ParseUserDataSchemas, read next before
// the call. Linking the current head again would make it point to itself.
void DynamicDefUserData::Link(DefUserDataSchema* schema)
{
    schema->next = gUserDataList;
    gUserDataList = schema;
}

DefUserDataSchema* GetDynamicDefUserDataList() { return gUserDataList; }

// A non-null text is parsed directly and path is then only passed on to the XML reader; otherwise
// the file at path is loaded. An element that fails ends the loop, but the schemas read before it
// are still returned. Null means that the file could not be read or that no schema was parsed.
DefUserDataSchema* ParseUserDataSchemas(const char* path, const char* text)
{
    // Declared outside the block below because text points into it until parsing ends.
    std::vector<char> fileText;
    if (!text) {
        JovInFile file;
        if (!path || !file.Open(path))
            return nullptr;
        // The extra byte holds the terminator that strlen needs further down.
        fileText.resize(size_t(file.BytesLeft()) + 1);
        const size_t size = fileText.size() - 1;
        if (file.Read(fileText.data(), size) != size)
            return nullptr;
        fileText[size] = 0;
        text = fileText.data();
    }
    XMLInput in;
    in.Open(text, std::strlen(text), path);
    DefUserDataSchema* head = nullptr;
    while (in.IsElement("DefUserDataSchema")) {
        DynamicDefUserData* schema = in.EnterElement("DefUserDataSchema") ? ParseSchema(in) : nullptr;
        if (!schema)
            break;
        // Each schema goes in front, so the list runs in reverse document order and
        // FindUserDataSchema returns the last of several schemas with the same name.
        schema->next = head;
        head = schema;
    }
    return head;
}

const DefUserDataSchema* FindUserDataSchema(const DefUserDataSchema* list, const char* name)
{
    for (const DefUserDataSchema* s = list; s && name; s = s->next)
        if (std::strcmp(s->GetName(), name) == 0)
            return s;
    return nullptr;
}

const UserTag* FindUserTag(const DefUserDataSchema* schema, const char* tagName)
{
    if (!schema || !tagName)
        return nullptr;
    const UserTag* tags = schema->GetTags();
    for (int i = 0; tags && i < schema->GetTagCount(); ++i)
        if (std::strcmp(tags[i].name, tagName) == 0)
            return &tags[i];
    return nullptr;
}

// Fills a fresh tag whose type is already set. The value is zeroed first without freeing anything,
// so a string tag must not own a copy yet. Types without a case keep the zeroed value.
void UserTagParseValue(UserTag* tag, const char* text)
{
    std::memset(tag->value, 0, sizeof tag->value);
    float f[4] = {};
    switch (tag->type) {
    // The flag sits in byte 4 of the value, and UserTagValueToText reads that same byte, so the
    // two must change together.
    case DT_BOOL: tag->value[4] = ParseBool(text) ? 1 : 0; break;
    case DT_INT: {
        const int32_t v = std::atoi(text);
        std::memcpy(tag->value, &v, sizeof v);
        break;
    }
    case DT_FLOAT:
        std::sscanf(text, "%f", &f[0]);
        std::memcpy(tag->value, f, sizeof(float));
        break;
    case DT_VEC3:
    case DT_RGB:
        // Components that are missing from the text stay 0, so "1,2" gives 1, 2, 0.
        std::sscanf(text, "%f,%f,%f", &f[0], &f[1], &f[2]);
        std::memcpy(tag->value, f, 3 * sizeof(float));
        break;
    case DT_RGBA:
        std::sscanf(text, "%f,%f,%f,%f", &f[0], &f[1], &f[2], &f[3]);
        std::memcpy(tag->value, f, 4 * sizeof(float));
        break;
    case DT_STRING: {
        char* copy = CopyUserText(text);
        std::memcpy(tag->value, &copy, sizeof copy);
        break;
    }
    default: break;
    }
}

// The output is cut to size and terminated, and stays empty for types without a case. Floats are
// written with six decimals, so 0.5 becomes "0.500000". Vectors use the comma form that
// UserTagParseValue reads.
void UserTagValueToText(const UserTag* tag, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    float f[4];
    std::memcpy(f, tag->value, sizeof f);
    switch (tag->type) {
    case DT_BOOL: std::snprintf(buffer, size, "%d", int(tag->value[4])); break;
    case DT_INT: {
        int32_t v;
        std::memcpy(&v, tag->value, sizeof v);
        std::snprintf(buffer, size, "%d", v);
        break;
    }
    case DT_FLOAT: std::snprintf(buffer, size, "%f", double(f[0])); break;
    case DT_STRING: {
        const char* text;
        std::memcpy(&text, tag->value, sizeof text);
        std::snprintf(buffer, size, "%s", text ? text : "");
        break;
    }
    case DT_VEC3:
    case DT_RGB: std::snprintf(buffer, size, "%f,%f,%f", double(f[0]), double(f[1]), double(f[2])); break;
    case DT_RGBA: std::snprintf(buffer, size, "%f,%f,%f,%f", double(f[0]), double(f[1]), double(f[2]), double(f[3])); break;
    default: break;
    }
}

template <>
bool DefinitionSchemaGetValue<bool>(const DefUserDataSchema* list, const char* schemaName, const char* tagName, const char* text)
{
    const UserTag* tag = FindUserTag(FindUserDataSchema(list, schemaName), tagName);
    if (!tag || tag->type != DT_BOOL || !text || !*text)
        return false;
    // strtok writes into the text it splits, hence the local copy. It takes at most 256
    // characters.
    char copy[257];
    std::snprintf(copy, sizeof copy, "%s", text);
    const size_t n = std::strlen(tag->name);
    bool value = false;
    for (char* token = std::strtok(copy, " ,"); token; token = std::strtok(nullptr, " ,"))
        if (std::strncmp(token, tag->name, n) == 0 && token[n] == '=')
            value = ParseBool(token + n + 1);
    return value;
}

// The returned text lives in the shared buffer and is valid until the next call. Only the first
// letter of the schema name is lowered, while the lookup uses the name as given. An unknown schema
// returns null, although the buffer has already been rewritten by then.
const char* DynamicDefUserData::WriteTaggingScript(const DefUserDataSchema* list, const char* schemaName)
{
    std::string n = schemaName ? schemaName : "";
    if (!n.empty())
        n[0] = char(std::tolower(static_cast<unsigned char>(n[0])));
    std::string& text = TaggingText();
    text = "tagging." + n + "={}\ntagging." + n + ".kAny=0\n";
    const DefUserDataSchema* schema = FindUserDataSchema(list, schemaName);
    if (!schema)
        return nullptr;
    const UserTag* tags = schema->GetTags();
    uint32_t bit = 1;
    for (int i = 0; tags && i < schema->GetTagCount(); ++i) {
        char value[256];
        // Bool tags are written as bit masks instead of their stored values, and other types do
        // not use up a bit. Bool A, int C with value 5 and bool B come out as A=1, C=5 and B=2.
        if (tags[i].type == DT_BOOL) {
            std::snprintf(value, sizeof value, "%u", bit);
            bit <<= 1;
        } else {
            UserTagValueToText(&tags[i], value, sizeof value);
        }
        text += "tagging." + n + "." + tags[i].name + "=" + value + "\n";
    }
    return text.c_str();
}

} // namespace Def
