/*
 * Serialises a File into one byte buffer: five header words, the string table, then all object
 * records, all component records, all property records and last the values. Records hold no
 * offsets to their children, only counts, so each pass of Write must walk objects, components and
 * properties in the same nested order. Names are stored as indices into a StringTable filled
 * beforehand, and Out applies the chosen byte order to numbers as they are appended. The result
 * can be compressed by Gzip and put on disk by WriteBytes.
 */
#include "tests/support/GtoWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace GtoWrite {

namespace {

enum : uint8_t { kInt = 0, kFloat = 1, kDouble = 2, kHalf = 3, kString = 4, kBoolean = 5, kShort = 6, kByte = 7 };

// The size decides how many bytes Out::Values reverses together. A string counts as 4, the size of
// its table index; an unknown code given through Raw counts as 1, so its data is copied as it
// stands.
size_t TypeSize(uint8_t type)
{
    switch (type) {
    case kInt: case kFloat: case kString: return 4;
    case kDouble: return 8;
    case kHalf: case kShort: return 2;
    default: return 1;
    }
}

// The count is in elements and rounds down: 7 values of width 3 give a count of 2, while all 28
// bytes of 4-byte values stay in data. Width 0 gives count 0 instead of dividing by zero.
template <class T>
Property Make(const std::string& name, uint8_t type, const std::vector<T>& values, uint8_t width)
{
    Property p;
    p.name = name;
    p.type = type;
    p.width = width;
    p.count = width == 0 ? 0 : uint32_t(values.size() / width);
    p.data.resize(values.size() * sizeof(T));
    if (!values.empty())
        std::memcpy(p.data.data(), values.data(), p.data.size());
    return p;
}

class Out {
public:
    explicit Out(bool swap) : m_swap(swap) {}
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v)
    {
        if (m_swap)
            v = uint16_t(v >> 8 | v << 8);
        Put(&v, 2);
    }
    void U32(uint32_t v)
    {
        if (m_swap)
            v = __builtin_bswap32(v);
        Put(&v, 4);
    }
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // Never swaps: U16 and U32 reverse their value before coming here, and the string table's
    // characters need no reversing.
    void Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    // Values of one type, each reversed in the other byte order.
    void Values(const std::vector<uint8_t>& data, size_t size)
    {
        if (!m_swap || size == 1) {
            Put(data.data(), data.size());
            return;
        }
        // Reverses each value on its own: with size 4, the bytes 1 2 3 4 5 6 7 8 come out as 4 3 2
        // 1 8 7 6 5.
        for (size_t i = 0; i + size <= data.size(); i += size)
            for (size_t k = 0; k < size; ++k)
                m_bytes.push_back(data[i + size - 1 - k]);
        // Bytes that do not fill a whole value, such as the last 2 of 6 with size 4, are copied
        // unchanged, so the output is as long as the data in either byte order.
        for (size_t i = data.size() - data.size() % size; i < data.size(); ++i)
            m_bytes.push_back(data[i]);
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    bool m_swap;
    std::vector<uint8_t> m_bytes;
};

// Gives each distinct string the number of its first appearance. The map finds duplicates but
// sorts by text, so the vector is what keeps the index order for writing.
class StringTable {
public:
    uint32_t Index(const std::string& s)
    {
        const auto found = m_index.find(s);
        if (found != m_index.end())
            return found->second;
        const uint32_t index = uint32_t(m_strings.size());
        m_index.emplace(s, index);
        m_strings.push_back(s);
        return index;
    }
    const std::vector<std::string>& Strings() const { return m_strings; }

private:
    std::map<std::string, uint32_t> m_index;
    std::vector<std::string> m_strings;
};

}  // namespace

Property Ints(const std::string& name, const std::vector<int32_t>& values, uint8_t width)
{
    return Make(name, kInt, values, width);
}
Property Floats(const std::string& name, const std::vector<float>& values, uint8_t width)
{
    return Make(name, kFloat, values, width);
}
Property Doubles(const std::string& name, const std::vector<double>& values, uint8_t width)
{
    return Make(name, kDouble, values, width);
}
// The values are half floats already encoded as 16-bit patterns; no conversion from float takes
// place.
Property Halves(const std::string& name, const std::vector<uint16_t>& values, uint8_t width)
{
    return Make(name, kHalf, values, width);
}
Property Shorts(const std::string& name, const std::vector<int16_t>& values, uint8_t width)
{
    return Make(name, kShort, values, width);
}
Property Bytes(const std::string& name, const std::vector<uint8_t>& values, uint8_t width)
{
    return Make(name, kByte, values, width);
}
Property Booleans(const std::string& name, const std::vector<uint8_t>& values, uint8_t width)
{
    return Make(name, kBoolean, values, width);
}
// Leaves data empty: the table indices are not known until Write has interned the strings.
Property Strings(const std::string& name, const std::vector<std::string>& values, uint8_t width)
{
    Property p;
    p.name = name;
    p.type = kString;
    p.width = width;
    p.count = width == 0 ? 0 : uint32_t(values.size() / width);
    p.strings = values;
    return p;
}
// The count is taken as given and not derived from the data, so the two may differ, and any type
// code is accepted.
Property Raw(const std::string& name, uint8_t type, uint32_t count, uint8_t width, const std::vector<uint8_t>& data)
{
    Property p;
    p.name = name;
    p.type = type;
    p.count = count;
    p.width = width;
    p.data = data;
    return p;
}

std::vector<uint8_t> Write(const File& file, const Options& options, Layout* layout)
{
    // Intern every name first so that the table is complete before the records.
    StringTable table;
    // From here on Index only looks strings up. A name or value missed by this loop would get a
    // new index after the table had been written, and its record would point past the table's end.
    for (const Object& object : file.objects) {
        table.Index(object.name);
        table.Index(object.protocol);
        for (const Component& component : object.components) {
            table.Index(component.name);
            for (const Property& property : component.properties) {
                table.Index(property.name);
                for (const std::string& s : property.strings)
                    table.Index(s);
            }
        }
    }
    // Only version 2 gets the longer records: 16 bytes per object, 12 per component and 16 per
    // property, against 8, 4 and 12 for any other version.
    const bool v2 = options.version == 2;
    Out out(options.otherByteOrder);
    // The magic word goes through the same swap as the rest, so 0x29F starts the file as 9F 02 in
    // little-endian order and as 00 00 02 9F in big-endian order.
    out.U32(options.magic);
    out.U32(uint32_t(table.Strings().size()));
    out.U32(uint32_t(file.objects.size()));
    out.U32(options.version);
    out.U32(file.fifthWord);
    Layout where;
    where.stringTable = out.Size();
    for (const std::string& s : table.Strings())
        out.Put(s.c_str(), s.size() + 1);
    where.objects = out.Size();
    for (const Object& object : file.objects) {
        out.U16(uint16_t(table.Index(object.name)));
        out.U16(uint16_t(table.Index(object.protocol)));
        out.U8(object.protocolVersion);
        out.U8(0);
        out.U16(uint16_t(object.components.size()));
        if (v2)
            out.Zeros(8);
    }
    where.components = out.Size();
    for (const Object& object : file.objects)
        for (const Component& component : object.components) {
            out.U16(uint16_t(table.Index(component.name)));
            // One byte holds the property count, so a component can state at most 255.
            out.U8(uint8_t(component.properties.size()));
            out.U8(component.flags);
            if (v2)
                out.Zeros(8);
        }
    where.properties = out.Size();
    for (const Object& object : file.objects)
        for (const Component& component : object.components)
            for (const Property& property : component.properties) {
                out.U16(uint16_t(table.Index(property.name)));
                out.Zeros(2);
                // A declared count changes this record only; the values written below still follow
                // the real data.
                out.U32(property.declaredCount.value_or(property.count));
                out.U8(property.type);
                out.U8(property.width);
                out.Zeros(2);
                if (v2)
                    out.Zeros(4);
            }
    where.data = out.Size();
    for (const Object& object : file.objects)
        for (const Component& component : object.components)
            for (const Property& property : component.properties) {
                // A string property without strings, as Raw can make, falls through to its data,
                // which is then written as 32-bit words.
                if (property.type == kString && !property.strings.empty()) {
                    for (const std::string& s : property.strings)
                        out.U32(table.Index(s));
                } else {
                    out.Values(property.data, TypeSize(property.type));
                }
            }
    where.end = out.Size();
    where.strings = table.Strings();
    if (layout != nullptr)
        *layout = where;
    // Bytes returns a reference, so without the move the whole buffer would be copied.
    return options.gzip ? Gzip(out.Bytes()) : std::move(out.Bytes());
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // With room for the worst case, a single deflate call with Z_FINISH can complete; any result
    // but Z_STREAM_END counts as failure. Even empty input gives a header and trailer, so an empty
    // vector always means failure.
    std::vector<uint8_t> out(deflateBound(&z, uLong(bytes.size())) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Written under another name and renamed at the end, so a write that breaks off leaves no
    // partial file at the path itself.
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first in the test so that the file is closed even after a short write; it also
    // flushes buffered bytes and can fail by itself.
    if (std::fclose(f) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WriteFile(const std::string& path, const File& file, const Options& options)
{
    return WriteBytes(path, Write(file, options));
}

}  // namespace GtoWrite
