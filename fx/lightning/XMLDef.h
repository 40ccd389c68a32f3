// The schema-driven reader of lightning parameter files: a tree of typed
// parameter nodes built in code, each bound to one field of a definition
// record, filled from a text file whose lines read
//   <parameter name="full.name" type="TYPE" value="…"/>
// (attributes in that order; anything else on a line, and every other line,
// is ignored). Everything runs on the main thread while a world loads.
#pragma once

#include "fx/particles/EffectAlloc.h"

#include "JovTech/Core/LibJOV/GetLine.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek::fx::Lightning {

// A minimum and a maximum.
template <class T>
struct range {
    T minimum{};
    T maximum{};
};

// The field a TEXTURE node fills: the path with forward slashes, and a flag
// set whenever a path is stored (read or reset to the default).
struct TextureParam {
    std::string path;
    uint8_t changed = 0;

    void Store(const char* text);  // backslashes become slashes; changed = 1
};

// The warnings of the lightning reader: the first three of the process are
// formatted (bounded, into a buffer of their own) and handed to the sink;
// from the fourth on nothing is produced. No sink by default: the trace
// output is empty in this build.
struct LightningWarnings {
    int count = 0;
    bool skip = false;
    void (*sink)(const char* text) = nullptr;
};
LightningWarnings& GetLightningWarnings();
void LightningWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style formatting into a string of its own for each call.
std::string LightningFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads one parameter file out of the asset catalog: the text asset of type
// ASSET_TYPE_XML named by the path.
class FileReader {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr size_t kLineSize = 2048;

    explicit FileReader(const char* path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool ReadLine() { return reader && jov::GetLine(line, kLineSize, *reader); }

    char line[kLineSize] = {};
    AssetCatalogItem* item = nullptr;
    const void* data = nullptr;
    jov::ByteBufferReader* reader = nullptr;   // owned; null when the item holds no data
};

class XMLDef {
public:
    MORVEK_FX_ALIGNED_NEW

    enum NodeType : int32_t {
        kNone = 0,
        kBool = 1,
        kInt = 2,
        kFloat = 3,
        kFloat2 = 4,
        kFloat2Range = 5,
        kFloat3 = 6,
        kFloat3Rgb = 7,
        kFloat4 = 8,
        kFloat4Rgba = 9,
        kTexture = 10,
        kSeparator = 12,
        kRootGroup = 14,      // the root group and a noise block's inner group
        kRenderGroup = 15,    // a render-parameter block
        kGroup = 16,          // every other group
    };
    static const char* TypeString(int32_t type);     // "???" for the types without a value
    static int32_t TypeFromString(const char* text); // exact match, else 0

    class Node {
    public:
        MORVEK_FX_ALIGNED_NEW

        Node(XMLDef* owner, const char* name, int32_t type, void* target, int32_t tag, const char* description,
             std::string fullName, int32_t layer, bool material);
        ~Node();
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        Node* AddNode(const char* name, int32_t type, void* target, int32_t tag = 0, const char* description = nullptr);
        Node* AddMaterialNode(const char* name, int32_t layerIndex, int32_t type, void* target, int32_t tag = 0,
                              const char* description = nullptr);
        Node* FindNode(const char* fullName);
        void Read(const char* valueText);
        void ResetToDefault();

        XMLDef* owner;
        int32_t type;
        std::string name;
        std::string fullName;
        int32_t layerIndex;
        void* target;
        std::vector<Node*> children;   // owned, in the order added
        int32_t tag;
        std::string description;
        range<int32_t> intRange;
        int32_t intDefault = 0;
        range<float> floatRange;
        float floatDefault[4] = {};
        std::string defaultTexture;
        bool material;
    };

    // The file path is folder + "/" + definition name + ".xml", or the name
    // and ".xml" without a folder.
    XMLDef(const char* typeName, const char* definitionName, const char* folder);
    ~XMLDef();
    XMLDef(const XMLDef&) = delete;
    XMLDef& operator=(const XMLDef&) = delete;

    Node* AddNode(const char* name, int32_t type, void* target, int32_t tag = 0, const char* description = nullptr);
    Node* FindNode(const char* fullName);
    void ResetToDefaults();
    // Every line of the file over the current fields; false when the file
    // is missing or holds no data. The name serves the warnings only.
    bool ReadXMLFile(const char* fileName);
    // Defaults, then the file; destroys this schema and gives null, which
    // the caller stores in place of its schema pointer.
    XMLDef* Done();
    bool HasFile() const { return reader && reader->item && reader->reader; }

    // The parent's full name when the name begins with "/", the name alone
    // under an empty parent, else parent + "." + name.
    static std::string appendName(const std::string& parentFullName, const char* name);
    // The text after the first occurrence of the pattern at or after the
    // cursor up to the next terminator, which is overwritten with a zero;
    // the cursor moves past it. Null (cursor unchanged) when either is missing.
    static char* strseek(char*& cursor, const char* pattern, char terminator);

    std::string typeName;
    std::string definitionName;
    std::string filePath;
    std::vector<Node*> nodes;     // owned, in the order added
    FileReader* reader = nullptr; // owned
};

} // namespace Morvek::fx::Lightning
