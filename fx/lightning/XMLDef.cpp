/*
 * Fills the fields of a definition record from a text asset, through a tree of typed nodes that
 * each point at one field. Constructing an XMLDef opens the file; the caller then adds nodes and
 * their defaults and calls Done, which writes the defaults, lays the file's values over them and
 * destroys the schema. Lines are cut up in place in the reader's buffer and matched to nodes by
 * full dotted name. A line that cannot be used is skipped and reading goes on, with type and
 * syntax problems reported through one process-wide warning state.
 */
#include "fx/lightning/XMLDef.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstdio>
#include <cstring>

namespace Morvek::fx::Lightning {

namespace {

constexpr size_t kWarningSize = 512;

const char* const kTypeStrings[] = {"???",    "BOOL",   "INT",       "FLOAT",       "FLOAT2",  "FLOAT2_RANGE",
                                    "FLOAT3", "FLOAT3_RGB", "FLOAT4", "FLOAT4_RGBA", "TEXTURE"};
// Must stay the last index of kTypeStrings, because TypeString indexes the table up to it. Types
// above it, such as kGroup (16), have no text of their own.
constexpr int32_t kValueTypes = 10;   // types 1 … 10 carry a value

// How many floats a value type reads and writes; 0 for the integer types.
int FloatCountOf(int32_t type)
{
    switch (type) {
    case XMLDef::kFloat: return 1;
    case XMLDef::kFloat2:
    case XMLDef::kFloat2Range: return 2;
    case XMLDef::kFloat3:
    case XMLDef::kFloat3Rgb: return 3;
    case XMLDef::kFloat4:
    case XMLDef::kFloat4Rgba: return 4;
    default: return 0;
    }
}

} // namespace

void TextureParam::Store(const char* text)
{
    path = text ? text : "";
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    changed = 1;
}

LightningWarnings& GetLightningWarnings()
{
    static LightningWarnings warnings;
    return warnings;
}

void LightningWarning(const char* format, ...)
{
    LightningWarnings& w = GetLightningWarnings();
    // Counts 0, 1 and 2 are formatted. The fourth call finds count at 3 and sets skip, which from
    // then on keeps the output off by itself, whatever count does later.
    if (w.count > 2 || w.skip) {
        w.skip = true;
    } else {
        char text[kWarningSize];
        va_list args;
        va_start(args, format);
        // Text beyond 511 characters is cut and still ends in a zero, so long file or parameter
        // names cannot run past the buffer.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (w.sink)
            w.sink(text);
    }
    ++w.count;
}

std::string LightningFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy taken before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A length of zero or a negative error result leaves the string empty.
    if (n > 0) {
        text.resize(size_t(n));
        // The extra byte is the terminating zero, which lands on the string's own terminator.
        std::vsnprintf(text.data(), size_t(n) + 1, format, again);
    }
    va_end(again);
    return text;
}

FileReader::FileReader(const char* path)
{
    AssetCatalog::SetLoadContext(path);
    item = AssetCatalog::FindAsset(NameCrc(path), ASSET_TYPE_XML, true);
    if (!item)
        return;
    AssetCatalog::PreloadAsset(item->mNameCrc, item->mAssetType);
    data = AssetCatalog::LockAsset(item);
    // The low 24 bits of mSize are the length in bytes. Without an item or data the reader stays
    // null, and ReadLine and HasFile then answer false.
    if (data)
        reader = new jov::ByteBufferReader(data, item->mSize & 0xFFFFFF);
    AssetCatalog::UnlockAsset(item);
}

FileReader::~FileReader() { delete reader; }

const char* XMLDef::TypeString(int32_t type)
{
    return type >= 0 && type <= kValueTypes ? kTypeStrings[type] : kTypeStrings[0];
}

int32_t XMLDef::TypeFromString(const char* text)
{
    for (int32_t t = 1; t <= kValueTypes; ++t) {
        if (std::strcmp(text, kTypeStrings[t]) == 0)
            return t;
    }
    return 0;
}

XMLDef::Node::Node(XMLDef* owner_, const char* name_, int32_t type_, void* target_, int32_t tag_,
                   const char* description_, std::string fullName_, int32_t layer, bool material_)
    : owner(owner_), type(type_), name(name_ ? name_ : ""), fullName(std::move(fullName_)), layerIndex(layer),
      target(target_), tag(tag_), description(description_ ? description_ : ""), material(material_)
{
}

XMLDef::Node::~Node()
{
    // Takes the whole subtree along. The targets are not owned by the nodes and are left alone.
    for (Node* child : children)
        delete child;
}

XMLDef::Node* XMLDef::Node::AddNode(const char* name_, int32_t type_, void* target_, int32_t tag_,
                                    const char* description_)
{
    // The full name is built once from the parent's, so a later change to the parent's fullName
    // does not reach its children.
    children.push_back(new Node(owner, name_, type_, target_, tag_, description_, appendName(fullName, name_), -1, false));
    return children.back();
}

XMLDef::Node* XMLDef::Node::AddMaterialNode(const char* name_, int32_t layer, int32_t type_, void* target_, int32_t tag_,
                                            const char* description_)
{
    children.push_back(new Node(owner, name_, type_, target_, tag_, description_, appendName(fullName, name_), layer, true));
    return children.back();
}

// Searches depth first, the node before its children. Full names can repeat, since a child whose
// name starts with a slash takes its parent's full name; the first node in this order wins.
XMLDef::Node* XMLDef::Node::FindNode(const char* full)
{
    if (fullName == full)
        return this;
    for (Node* child : children) {
        if (Node* found = child->FindNode(full))
            return found;
    }
    return nullptr;
}

void XMLDef::Node::Read(const char* value)
{
    if (!target || type <= 0 || type > kValueTypes)
        return;
    // Both types write a whole int32_t, so a BOOL target has to be a 32-bit field, not a C++ bool.
    if (type == kBool || type == kInt) {
        std::sscanf(value, "%d", static_cast<int32_t*>(target));
    } else if (type == kTexture) {
        static_cast<TextureParam*>(target)->Store(value);
    } else {
        float* f = static_cast<float*>(target);
        // sscanf leaves the components it cannot parse untouched: "1.5" for a FLOAT2 sets f[0],
        // while f[1] keeps its earlier value, which under Done is the default.
        switch (FloatCountOf(type)) {
        case 1: std::sscanf(value, "%f", &f[0]); break;
        case 2: std::sscanf(value, "%f %f", &f[0], &f[1]); break;
        case 3: std::sscanf(value, "%f %f %f", &f[0], &f[1], &f[2]); break;
        default: std::sscanf(value, "%f %f %f %f", &f[0], &f[1], &f[2], &f[3]); break;
        }
    }
}

void XMLDef::Node::ResetToDefault()
{
    if (target && type >= 1 && type <= kValueTypes) {
        if (type == kBool || type == kInt)
            *static_cast<int32_t*>(target) = intDefault;
        else if (type == kTexture)
            static_cast<TextureParam*>(target)->Store(defaultTexture.c_str());
        else
            std::memcpy(target, floatDefault, sizeof(float) * size_t(FloatCountOf(type)));
    }
    // Runs for nodes without a target too, since a group's children have fields of their own to
    // reset.
    for (Node* child : children)
        child->ResetToDefault();
}

XMLDef::XMLDef(const char* type, const char* definition, const char* folder)
    : typeName(type ? type : ""), definitionName(definition ? definition : "")
{
    filePath = folder && *folder ? std::string(folder) + "/" + definitionName + ".xml" : definitionName + ".xml";
    reader = new FileReader(filePath.c_str());
}

XMLDef::~XMLDef()
{
    for (Node* node : nodes)
        delete node;
    delete reader;
}

XMLDef::Node* XMLDef::AddNode(const char* name, int32_t type, void* target, int32_t tag, const char* description)
{
    nodes.push_back(new Node(this, name, type, target, tag, description, appendName(std::string(), name), -1, false));
    return nodes.back();
}

XMLDef::Node* XMLDef::FindNode(const char* fullName)
{
    for (Node* node : nodes) {
        if (Node* found = node->FindNode(fullName))
            return found;
    }
    return nullptr;
}

void XMLDef::ResetToDefaults()
{
    for (Node* node : nodes)
        node->ResetToDefault();
}

bool XMLDef::ReadXMLFile(const char* fileName)
{
    if (!HasFile())
        return false;
    const char* file = fileName ? fileName : "";
    for (int lineNumber = 1; reader->ReadLine(); ++lineNumber) {
        char* cursor = reader->line;
        // For name="glow.width" type="FLOAT" value="2" the three searches give glow.width, FLOAT
        // and 2, each going on where the last one ended. The results point into reader->line, so
        // they hold until the next ReadLine.
        const char* name = strseek(cursor, "parameter name=\"", '"');
        if (!name)
            continue;
        const char* type = strseek(cursor, "type=\"", '"');
        if (!type) {
            LightningWarning("ReadXMLFile(): at line #%d of \"%s\", parameter \"%s\" could not parse type", lineNumber,
                             file, name);
            continue;
        }
        const char* value = strseek(cursor, "value=\"", '"');
        if (!value) {
            LightningWarning("ReadXMLFile(): at line #%d of \"%s\", parameter \"%s\" could not parse value", lineNumber,
                             file, name);
            continue;
        }
        // A parameter the schema does not know is skipped without a warning.
        Node* node = FindNode(name);
        if (!node)
            continue;
        // An unknown type word gives 0, which matches no value node, so it ends in the warning
        // below.
        if (TypeFromString(type) == node->type)
            node->Read(value);
        else
            LightningWarning("ReadXMLFile(): at line #%d of \"%s\", parameter \"%s\" is type \"%s\" but should be \"%s\"",
                             lineNumber, file, name, type, TypeString(node->type));
    }
    return true;
}

XMLDef* XMLDef::Done()
{
    // Defaults go first because the file may set just some of the fields. The result of
    // ReadXMLFile is ignored: a missing file leaves the record at its defaults. The schema must
    // have been created with new, and its Node pointers are dead after this call.
    ResetToDefaults();
    ReadXMLFile(filePath.c_str());
    delete this;
    return nullptr;
}

std::string XMLDef::appendName(const std::string& parent, const char* name)
{
    const char* n = name ? name : "";
    // Tested before the empty parent, so "/root" at the top has an empty full name, its child
    // "glow" is plain "glow", and a child "width" below that is "glow.width".
    if (n[0] == '/')
        return parent;
    if (parent.empty())
        return n;
    return parent + "." + n;
}

char* XMLDef::strseek(char*& cursor, const char* pattern, char terminator)
{
    char* at = std::strstr(cursor, pattern);
    if (!at)
        return nullptr;
    char* text = at + std::strlen(pattern);
    char* end = std::strchr(text, terminator);
    if (!end)
        return nullptr;
    *end = '\0';
    // Steps over the zero just written; a search from the old cursor would stop at it and miss the
    // attributes behind.
    cursor = end + 1;
    return text;
}

} // namespace Morvek::fx::Lightning
