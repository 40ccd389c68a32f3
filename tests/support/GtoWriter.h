#pragma once
// Writes Gto container files for tests and data tools: any object,
// component and property, record layout 2 or 3, this machine's byte order
// or the other one, plain or gzip-compressed. Faults are made on purpose by
// declaring a count the data does not have, by writing any version or magic
// word, and by patching the bytes at the offsets the layout reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GtoWrite {

struct Property {
    std::string name;
    uint8_t type = 0;                      // Gto data type code
    uint32_t count = 0;                    // elements
    uint8_t width = 1;                     // values per element
    std::vector<uint8_t> data;             // the values in this machine's byte order
    std::vector<std::string> strings;      // type String: the values, put into the string table
    std::optional<uint32_t> declaredCount; // the count the record states, when it is to differ
};

struct Component {
    std::string name;
    std::vector<Property> properties;
    uint8_t flags = 0;  // bit 0: transposed
};

struct Object {
    std::string name;
    std::string protocol;
    std::vector<Component> components;
    uint8_t protocolVersion = 1;
};

struct File {
    std::vector<Object> objects;
    uint32_t fifthWord = 0;
};

struct Options {
    uint32_t version = 3;
    bool otherByteOrder = false;  // big-endian on this machine
    bool gzip = false;
    uint32_t magic = 0x29F;
};

// Where the parts of a written (uncompressed) file begin.
struct Layout {
    size_t stringTable = 0;
    size_t objects = 0;
    size_t components = 0;
    size_t properties = 0;
    size_t data = 0;
    size_t end = 0;
    std::vector<std::string> strings;  // the table, in index order
};

// Property makers: count = values / width.
Property Ints(const std::string& name, const std::vector<int32_t>& values, uint8_t width = 1);
Property Floats(const std::string& name, const std::vector<float>& values, uint8_t width = 1);
Property Doubles(const std::string& name, const std::vector<double>& values, uint8_t width = 1);
Property Halves(const std::string& name, const std::vector<uint16_t>& values, uint8_t width = 1);
Property Shorts(const std::string& name, const std::vector<int16_t>& values, uint8_t width = 1);
Property Bytes(const std::string& name, const std::vector<uint8_t>& values, uint8_t width = 1);
Property Booleans(const std::string& name, const std::vector<uint8_t>& values, uint8_t width = 1);
Property Strings(const std::string& name, const std::vector<std::string>& values, uint8_t width = 1);
Property Raw(const std::string& name, uint8_t type, uint32_t count, uint8_t width, const std::vector<uint8_t>& data);

// The file's bytes (compressed when asked), and where its parts begin.
std::vector<uint8_t> Write(const File& file, const Options& options = {}, Layout* layout = nullptr);
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const File& file, const Options& options = {});
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace GtoWrite
