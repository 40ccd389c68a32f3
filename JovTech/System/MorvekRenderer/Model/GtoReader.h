#pragma once
// Gto::Reader: reads a Gto container (a string table, objects made of
// components made of typed properties, then the property data) from a file
// on disk (gzip-compressed or plain, through zlib), from a memory image or
// from an input stream, in either byte order and in record layout 2 or 3.
// It hands every object, component and property to virtual callbacks that
// decide what is read and where the data goes; it knows nothing of models.
//
// Every count, size and string index is checked against the bytes the
// input holds before anything is allocated or read; a bad file fails the
// open with an error text and a message on the standard error stream.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Gto {

enum DataType : uint8_t {
    Int = 0,      // 4 bytes
    Float = 1,    // 4 bytes
    Double = 2,   // 8 bytes
    Half = 3,     // 2 bytes
    String = 4,   // 4 bytes: a string-table index
    Boolean = 5,  // 1 byte
    Short = 6,    // 2 bytes
    Byte = 7,     // 1 byte
};

constexpr uint32_t kMagic = 0x29F;          // 0x39F means the same
constexpr uint32_t kMagicAlternate = 0x39F;
constexpr uint32_t kTransposedFlag = 0x1;   // component flags

size_t DataTypeSize(uint32_t type);  // 0 for a type the format does not define

class Reader {
public:
    struct Header {
        uint32_t magic = 0;
        uint32_t numStrings = 0;
        uint32_t numObjects = 0;
        uint32_t version = 0;
        uint32_t fifth = 0;  // not interpreted
    };

    struct Request {
        bool want = true;
        void* data = nullptr;
    };

    struct ObjectInfo {
        uint16_t name = 0;
        uint16_t protocol = 0;
        uint8_t protocolVersion = 0;
        uint16_t numComponents = 0;
        void* requestData = nullptr;
        size_t firstComponent = 0;
        bool requested = false;
    };

    struct ComponentInfo {
        uint16_t name = 0;
        uint8_t numProperties = 0;
        uint8_t flags = 0;
        void* requestData = nullptr;
        const ObjectInfo* object = nullptr;
        size_t firstProperty = 0;
        bool requested = false;
    };

    struct PropertyInfo {
        uint16_t name = 0;
        uint32_t size = 0;  // count: the number of elements
        uint8_t type = 0;
        uint8_t width = 0;  // values per element
        void* requestData = nullptr;
        uint64_t offset = 0;  // position of the data in the uncompressed input
        const ComponentInfo* component = nullptr;
        bool requested = false;
    };

    explicit Reader(unsigned readMode = 0);
    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    virtual bool OpenMemory(const void* data, int length, const char* name);  // false for no data or length <= 0; gzip or plain
    virtual bool OpenFile(const char* path);                                  // gzip or plain
    virtual bool OpenStream(std::istream* stream, const char* name);          // the caller keeps the stream

    virtual void OnHeader(const Header& header);
    virtual Request OnObject(const std::string& name, const std::string& protocol, unsigned protocolVersion,
                             const ObjectInfo& info);
    virtual Request OnComponentInterp(const std::string& name, const std::string& interp, const ComponentInfo& info);
    virtual Request OnPropertyInterp(const std::string& name, const std::string& interp, const PropertyInfo& info);
    virtual Request OnComponent(const std::string& name, const ComponentInfo& info);
    virtual Request OnProperty(const std::string& name, const PropertyInfo& info);
    virtual void* DataBuffer(const PropertyInfo& info, size_t bytes);  // null skips the data
    virtual void OnDataRead(const PropertyInfo& info, void* data);

    // The table entry; an index past the table warns, fails the read and
    // gives an empty string.
    const std::string& GetString(uint32_t index);
    void Close();

    const Header& GetHeader() const { return m_header; }
    const std::vector<ObjectInfo>& Objects() const { return m_objects; }
    const std::vector<ComponentInfo>& Components() const { return m_components; }
    const std::vector<PropertyInfo>& Properties() const { return m_properties; }
    const std::vector<std::string>& Strings() const { return m_strings; }
    const std::string& Name() const { return m_name; }
    bool Error() const { return m_error; }
    const std::string& ErrorText() const { return m_errorText; }
    bool Swapped() const { return m_swapped; }
    unsigned ReadMode() const { return m_readMode; }  // 0: every record is offered and all data read

protected:
    bool Read();

private:
    enum class Source { None, Memory, Stream, File };

    bool ReadBytes(void* out, size_t n);
    bool SkipBytes(uint64_t n);
    uint64_t BytesLeft() const { return m_size - m_pos; }
    bool Need(uint64_t bytes, const char* what);  // fails the read when fewer bytes are left
    void Fail(const std::string& text);
    void ReadFailure(const std::string& what);
    bool ReadHeader();
    bool ReadStringTable();
    bool ReadObjects();
    bool ReadComponents();
    bool ReadProperties();
    bool ReadData();
    bool ReadPropertyData(PropertyInfo& info);
    bool LoadWhole(std::istream* stream);
    bool LoadWholeGzip(const char* path);
    bool InflateImage();
    void SwapValues(void* data, const PropertyInfo& info, uint64_t values) const;

    unsigned m_readMode;
    Header m_header;
    std::vector<ObjectInfo> m_objects;
    std::vector<ComponentInfo> m_components;
    std::vector<PropertyInfo> m_properties;
    std::vector<std::string> m_strings;

    // The input: every source is read whole into memory (or used in
    // place, for a memory image) so that each count can be checked
    // against the bytes that remain.
    Source m_source = Source::None;
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    std::vector<uint8_t> m_owned;
    std::istream* m_stream = nullptr;
    std::string m_gzError;

    std::string m_name;
    bool m_ownsInput = false;
    bool m_swapped = false;
    bool m_error = false;
    std::string m_errorText;
};

}  // namespace Gto
