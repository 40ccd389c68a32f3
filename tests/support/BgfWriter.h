#pragma once
// Presentation files and their buffer files for tests and data tools
// (tools/bgfwrite): a document of elements with typed attributes, logic
// events and a hierarchy, written in either byte order with any reference
// size; buffer files of numbered items. Ids (attribute and kind name ids)
// are given as numbers, so nothing here depends on the runtime.

#include <cstdint>
#include <string>
#include <vector>

namespace BgfWrite {

// One attribute record: its id, its type code and its values. Numbers are
// written at the code's element size in the file's byte order (floats as
// their bit patterns); references at the file's reference size; colours as
// four single bytes; a text as its length and bytes.
struct Attribute {
    uint32_t id = 0;
    uint32_t code = 0;
    std::vector<uint64_t> values;
    std::string text;
    bool explicitCount = false;   // codes below 129 written with a count anyway (damage only)
    uint32_t count = 0;           // with explicitCount, or to state a count other than values' size

    static Attribute Of(uint32_t id, uint32_t code, std::vector<uint64_t> values = {})
    {
        Attribute a;
        a.id = id;
        a.code = code;
        a.values = std::move(values);
        return a;
    }
    static Attribute Bool(uint32_t id, bool v) { return Of(id, 2, {uint64_t(v)}); }
    static Attribute Int32(uint32_t id, int32_t v) { return Of(id, 5, {uint64_t(uint32_t(v))}); }
    static Attribute UInt32(uint32_t id, uint32_t v) { return Of(id, 8, {v}); }
    static Attribute Int16(uint32_t id, int16_t v) { return Of(id, 4, {uint64_t(uint16_t(v))}); }
    static Attribute Float(uint32_t id, float v);
    static Attribute Vector(uint32_t id, float x, float y, float z, float w = 0);
    static Attribute Color(uint32_t id, uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Of(id, 12, {r, g, b, a}); }
    static Attribute Text(uint32_t id, std::string text) { Attribute a = Of(id, 14); a.text = std::move(text); return a; }
    static Attribute Ref(uint32_t id, uint64_t fileId) { return Of(id, 10, {fileId}); }
    static Attribute Refs(uint32_t id, std::vector<uint64_t> fileIds) { return Of(id, 137, std::move(fileIds)); }
    static Attribute Int32s(uint32_t id, const std::vector<int32_t>& v);
    static Attribute Floats(uint32_t id, const std::vector<float>& v);
    static Attribute UInt8s(uint32_t id, const std::vector<uint8_t>& v);
    static Attribute UInt16s(uint32_t id, const std::vector<uint16_t>& v);
};

struct Element {
    uint64_t fileId = 0;
    uint32_t typeId = 0;   // the kind's name id (unused for logic events)
    std::vector<Attribute> attributes;
};

struct Node {
    uint64_t fileId = 0;
    std::vector<Node> children;
};

struct Document {
    bool bigEndian = false;
    uint8_t referenceSize = 4;
    uint32_t version = 1;
    uint32_t headerSize = 28;       // the header's bytes after its first four
    std::string tag = "KivraBGF";   // the first eight characters are written
    std::vector<Element> elements;
    std::vector<Element> logicEvents;
    Node root;
};

std::vector<uint8_t> Write(const Document& document);

struct RgfItem {
    uint32_t id = 0;
    uint32_t value = 0;
    std::vector<uint8_t> data;
};

// magic: the header's (and every descriptor's) magic, so a test can write a wrong one.
std::vector<uint8_t> WriteRgf(const std::vector<RgfItem>& items, uint32_t version = 1, uint32_t magic = 0x414E524B);

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);   // makes missing folders

} // namespace BgfWrite
