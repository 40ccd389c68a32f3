/*
 * Turns a document of elements, or a list of buffer items, into bytes and saves such bytes to
 * disk. Write makes one Out that holds the byte order and reference size, and the header,
 * elements, logic events and tree are appended to it in that order. Attributes carry their values
 * as raw 64-bit numbers, which Out narrows by type code as it writes. WriteRgf does not use Out
 * and is little-endian throughout.
 */
#include "tests/support/BgfWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace BgfWrite {

namespace {

uint64_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The default covers the 32-bit integers and floats, a vector's four components among them.
// References, colours and texts are handled by Attributes before they get here.
uint32_t ElementSize(uint32_t code)
{
    switch (code) {
    case 2: case 3: case 6: case 129: case 130: case 133: return 1;
    case 4: case 7: case 131: case 134: return 2;
    default: return 4;
    }
}

class Out {
public:
    Out(bool bigEndian, uint8_t referenceSize) : mBig(bigEndian), mRef(referenceSize) {}
    // Big-endian 0x1234 in 4 bytes is 00 00 12 34. A reference size above 8 asks for shifts of 64
    // or more, which C++ leaves undefined, so those bytes are written as zero.
    void Number(uint64_t v, uint32_t size)
    {
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t shift = mBig ? (size - 1 - i) * 8 : i * 8;
            bytes.push_back(shift < 64 ? uint8_t(v >> shift) : 0);
        }
    }
    void U32(uint32_t v) { Number(v, 4); }
    void Ref(uint64_t id) { Number(id, mRef); }
    void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
    void Zero(size_t n) { bytes.insert(bytes.end(), n, 0); }

    void Attributes(const std::vector<Attribute>& attributes)
    {
        U32(uint32_t(attributes.size()));
        for (const Attribute& a : attributes) {
            U32(a.id);
            U32(a.code);
            // A count set by the caller wins over the real one, but the values written stay those
            // held: count 5 with three values states 5 and writes three.
            const uint32_t count = a.count ? a.count : uint32_t(a.values.size());
            // Codes from 129 up are arrays and need a count; the lower ones imply theirs.
            if (a.code >= 129 || a.explicitCount)
                U32(count);
            switch (a.code) {
            case 10: case 137:
                for (uint64_t v : a.values)
                    Ref(v);
                break;
            case 12:
                for (uint64_t v : a.values)
                    bytes.push_back(uint8_t(v));
                break;
            case 14:
                U32(a.count ? a.count : uint32_t(a.text.size()));
                Raw(a.text.data(), a.text.size());
                break;
            default:
                for (uint64_t v : a.values)
                    Number(v, ElementSize(a.code));
            }
        }
    }
    // Writes a node before its children, each with its child count first, so the nesting can be
    // rebuilt without end marks.
    void Tree(const Node& node)
    {
        Ref(node.fileId);
        U32(uint32_t(node.children.size()));
        for (const Node& child : node.children)
            Tree(child);
    }

    std::vector<uint8_t> bytes;

private:
    bool mBig;
    uint8_t mRef;
};

} // namespace

Attribute Attribute::Float(uint32_t id, float v) { return Attribute::Of(id, 9, {FloatBits(v)}); }
Attribute Attribute::Vector(uint32_t id, float x, float y, float z, float w)
{
    return Attribute::Of(id, 11, {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)});
}
Attribute Attribute::Int32s(uint32_t id, const std::vector<int32_t>& v)
{
    Attribute a = Attribute::Of(id, 132);
    // The cast stops a negative number from being sign-extended to 64 bits; -1 is held as
    // 0xFFFFFFFF.
    for (int32_t x : v)
        a.values.push_back(uint32_t(x));
    return a;
}
Attribute Attribute::Floats(uint32_t id, const std::vector<float>& v)
{
    Attribute a = Attribute::Of(id, 136);
    for (float x : v)
        a.values.push_back(FloatBits(x));
    return a;
}
Attribute Attribute::UInt8s(uint32_t id, const std::vector<uint8_t>& v)
{
    Attribute a = Attribute::Of(id, 133);
    a.values.assign(v.begin(), v.end());
    return a;
}
Attribute Attribute::UInt16s(uint32_t id, const std::vector<uint16_t>& v)
{
    Attribute a = Attribute::Of(id, 134);
    a.values.assign(v.begin(), v.end());
    return a;
}

std::vector<uint8_t> Write(const Document& d)
{
    Out out(d.bigEndian, d.referenceSize);
    // A single byte, so it reads the same before the byte order is known.
    out.bytes.push_back(d.bigEndian ? 1 : 0);
    out.Zero(3);
    out.U32(d.headerSize);
    // A short tag is filled up with zeros; one of eight characters or more has no terminator.
    char tag[8] = {};
    std::memcpy(tag, d.tag.data(), d.tag.size() < 8 ? d.tag.size() : 8);
    out.Raw(tag, 8);
    out.U32(d.version);
    out.U32(0);
    out.bytes.push_back(d.referenceSize);
    // Ends a header of 32 bytes: the default headerSize of 28 and the four bytes before it.
    // headerSize is written as given, not worked out.
    out.Zero(7);

    out.U32(0);
    out.U32(uint32_t(d.elements.size()));
    for (const Element& e : d.elements) {
        out.U32(0);
        out.Ref(e.fileId);
        out.Number(0, 8);
        out.U32(e.typeId);
        out.Attributes(e.attributes);
    }
    out.U32(0);
    out.U32(uint32_t(d.logicEvents.size()));
    // Unlike elements, logic events have neither the eight zero bytes nor a type id.
    for (const Element& e : d.logicEvents) {
        out.U32(0);
        out.Ref(e.fileId);
        out.Attributes(e.attributes);
    }
    out.U32(0);
    out.Tree(d.root);
    // A member of a local is not moved by itself on return; without std::move the whole buffer
    // would be copied.
    return std::move(out.bytes);
}

std::vector<uint8_t> WriteRgf(const std::vector<RgfItem>& items, uint32_t version, uint32_t magic)
{
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    u32(magic);
    u32(version);
    u32(0);
    u32(32);
    u32(uint32_t(items.size()));
    u32(0), u32(0), u32(0);
    // Each item is a 32-byte descriptor with its data right behind, unpadded: items of 10 and 4
    // bytes make 32 + 42 + 36 = 110 bytes.
    for (const RgfItem& item : items) {
        u32(magic);
        u32(0);
        u32(item.value);
        u32(0);
        u32(uint32_t(item.data.size()));
        u32(0);
        u32(item.id);
        u32(0);
        bytes.insert(bytes.end(), item.data.begin(), item.data.end());
    }
    return bytes;
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ignored;
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ignored);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even when the write fell short.
    return std::fclose(f) == 0 && ok;
}

} // namespace BgfWrite
