/*
 * Parses a GTO file into object, component and property records and hands the wanted property data
 * to callbacks. Each way of opening first makes the whole input one range of memory, unpacking
 * gzip data from files and memory images, and then calls Read. Read moves a single cursor, m_pos,
 * through header, strings, objects, components, properties and data, and each stage takes its
 * counts from the ones before. The callbacks answer with a Request that decides whether the next
 * level is asked about and whether data is fetched. Errors are kept in m_error, which stops the
 * remaining stages.
 */
#include "JovTech/System/MorvekRenderer/Model/GtoReader.h"

#include "platform/win32/CRuntimeFiles.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <istream>

namespace Gto {

namespace {

// Five fields of 4 bytes each.
constexpr size_t kHeaderSize = 20;
constexpr uint32_t kMaxWholeFile = 0x7FFFFFFF;  // what a memory image can hold (its length is an int)

// ReadHeader lets only versions 2 and 3 through, so the second value of these three functions is
// the one for version 3. The fields in use sit at the same offsets in both versions, and the
// longer version 2 records are read whole so that the cursor lands on the next record.
size_t ObjectRecordSize(uint32_t version) { return version == 2 ? 16 : 8; }
size_t ComponentRecordSize(uint32_t version) { return version == 2 ? 12 : 4; }
size_t PropertyRecordSize(uint32_t version) { return version == 2 ? 16 : 12; }

// The shift works on an int, and the cast drops what went above 16 bits: 0x1234 becomes 0x3412.
uint16_t Swap16(uint16_t v) { return uint16_t(v >> 8 | v << 8); }
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// Copies the bytes because p may point to an odd address in the file data, where a direct 16-bit
// load is not allowed on every machine.
uint16_t Get16(const uint8_t* p, bool swap)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? Swap16(v) : v;
}

uint32_t Get32(const uint8_t* p, bool swap)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? Swap32(v) : v;
}

// GetString returns a reference, so it needs an object that outlives the call when the index is
// bad.
const std::string kEmptyString;

}  // namespace

// Bytes one value takes in the file. A String takes 4, being an index into the string table. The
// result 0 marks an unknown type, which ReadPropertyData turns into an error.
size_t DataTypeSize(uint32_t type)
{
    switch (type) {
    case Int: return 4;
    case Float: return 4;
    case Double: return 8;
    case Half: return 2;
    case String: return 4;
    case Boolean: return 1;
    case Short: return 2;
    case Byte: return 1;
    default: return 0;
    }
}

Reader::Reader(unsigned readMode) : m_readMode(readMode) {}

Reader::~Reader() { Close(); }

// Drops the input only. The error state, the strings and the records stay, so they can still be
// looked at afterwards.
void Reader::Close()
{
    m_data = nullptr;
    m_size = 0;
    m_pos = 0;
    m_owned.clear();
    // Clearing keeps the capacity; this asks for the memory of a whole file to be given back.
    m_owned.shrink_to_fit();
    // LoadWholeGzip sets m_ownsInput without a stream, and deleting a null pointer does nothing. A
    // stream handed to OpenStream is left to its caller.
    if (m_ownsInput)
        delete m_stream;
    m_stream = nullptr;
    m_ownsInput = false;
    m_source = Source::None;
}

// Refuses while a stream is attached, until Close is called. The file is loaded completely before
// any parsing starts.
bool Reader::OpenFile(const char* path)
{
    if (m_stream != nullptr)
        return false;
    m_name = path != nullptr ? path : "";
    if (path == nullptr || !LoadWholeGzip(path)) {
        // A failure while reading has already stored its own text. This general one serves a path
        // that could not be opened.
        if (!m_error) {
            m_error = true;
            m_errorText = "file open failed";
        }
        return false;
    }
    // The stages in Read give up when m_error is set, so an error from an earlier open must be
    // cleared first.
    m_error = false;
    m_errorText.clear();
    return Read();
}

// Returns false without setting an error text when a stream is attached, the pointer is null or
// the length is not positive. An uncompressed image is not copied, so the caller has to keep it
// alive while the reader uses it.
bool Reader::OpenMemory(const void* data, int length, const char* name)
{
    if (m_stream != nullptr || data == nullptr || length <= 0)
        return false;
    // Releases the buffer of an earlier open, which m_data may still point into.
    Close();
    m_source = Source::Memory;
    m_data = static_cast<const uint8_t*>(data);
    m_size = uint64_t(length);
    m_pos = 0;
    m_ownsInput = false;
    m_name = name != nullptr ? name : "";
    m_error = false;
    m_errorText.clear();
    // A gzip-compressed image (as a level pack may carry it) is read through zlib like a file.
    if (length >= 2 && m_data[0] == 0x1F && m_data[1] == 0x8B && !InflateImage())
        return false;
    return Read();
}

// Unlike the other two, it closes whatever was open instead of refusing. It reads from the
// stream's present position to its end.
bool Reader::OpenStream(std::istream* stream, const char* name)
{
    Close();
    m_name = name != nullptr ? name : "";
    m_error = false;
    m_errorText.clear();
    if (stream == nullptr) {
        m_error = true;
        m_errorText = "stream fail";
        return false;
    }
    // Stays set after the data is loaded, so OpenFile and OpenMemory refuse until Close. The
    // caller keeps ownership.
    m_stream = stream;
    m_ownsInput = false;
    if (!LoadWhole(stream))
        return false;
    return Read();
}

// Gathers the stream in chunks. With 70000 bytes the first read gets 65536 and the second 4464;
// that second read sets the end and fail bits, yet gcount still reports its bytes, so they are
// kept.
bool Reader::LoadWhole(std::istream* stream)
{
    m_source = Source::Stream;
    char chunk[65536];
    while (stream->good()) {
        stream->read(chunk, sizeof chunk);
        const std::streamsize got = stream->gcount();
        if (got > 0)
            m_owned.insert(m_owned.end(), chunk, chunk + got);
        // Checked after each chunk, so an endless stream is stopped at most one chunk beyond the
        // limit.
        if (m_owned.size() > kMaxWholeFile) {
            Fail("stream fail");
            std::fprintf(stderr, "ERROR: Gto::Reader: Failed to read gto file: '%s': too large\n", m_name.c_str());
            return false;
        }
    }
    // The fail bit is how a normal last read ends, so only a bad stream counts as an error here.
    if (stream->bad()) {
        std::fprintf(stderr, "ERROR: Gto::Reader: Failed to read gto file: '%s': \n", m_name.c_str());
        Fail("stream fail");
        return false;
    }
    // Taken after the last insert, because a growing vector moves its storage. An empty stream
    // arrives here with size 0 and then fails in ReadHeader.
    m_data = m_owned.data();
    m_size = m_owned.size();
    m_pos = 0;
    return true;
}

// Loads plain files too, since gzread passes data without a gzip header through unchanged. If the
// file cannot be opened it returns false without an error text, and OpenFile supplies one.
bool Reader::LoadWholeGzip(const char* path)
{
    // Game paths (backslashes, folder prefixes) go through the platform layer.
    const int fd = QEL::_open(path, O_RDONLY);
    if (fd < 0)
        return false;
    // From here on the descriptor belongs to the gzFile and gzclose closes it. Only when this
    // fails must it be closed by hand.
    gzFile file = gzdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    m_source = Source::File;
    m_ownsInput = true;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const int got = gzread(file, chunk, sizeof chunk);
        // The sign is tested first, so the cast to size_t never turns a negative result into a
        // huge count.
        if (got < 0 || bytes.size() + size_t(got) > kMaxWholeFile) {
            int code = 0;
            const char* text = got < 0 ? gzerror(file, &code) : "file too large";
            std::fprintf(stderr, "ERROR: Gto::Reader: Failed to read gto file: %s\n", text);
            // Comes after the message, because the text from gzerror belongs to the file handle
            // and is gone once it is closed.
            gzclose(file);
            Fail("gzread fail");
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A gzip stream cut short reads as its end; zlib reports it afterwards.
    int code = 0;
    const char* text = gzerror(file, &code);
    if (code != Z_OK && code != Z_STREAM_END) {
        std::fprintf(stderr, "ERROR: Gto::Reader: Failed to read gto file: %s\n", text);
        gzclose(file);
        Fail("gzread fail");
        return false;
    }
    gzclose(file);
    m_owned = std::move(bytes);
    m_data = m_owned.data();
    m_size = m_owned.size();
    m_pos = 0;
    return true;
}

// Unpacks the image m_data points at and then makes m_owned the input. m_source stays Memory, so
// running out of data later is reported as for any memory image.
bool Reader::InflateImage()
{
    z_stream z{};
    // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) {
        Fail("gzread fail");
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    // zlib declares its input pointer without const but does not write through it. The size came
    // from a positive int, so it fits into uInt.
    z.next_in = const_cast<Bytef*>(m_data);
    z.avail_in = uInt(m_size);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        // What zlib left free at the end of the chunk is not output: with avail_out at 65000, 536
        // bytes are appended.
        bytes.insert(bytes.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Tested before the other cases so that the limit wins. The status only has to be one that
        // ends the loop and counts as a failure below.
        if (bytes.size() > kMaxWholeFile)
            status = Z_MEM_ERROR;
        else if (status == Z_STREAM_END && z.avail_in > 0 && inflateReset(&z) == Z_OK)
            status = Z_OK;  // concatenated members follow one another
        else if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;          // the image ends inside the stream
    }
    // Runs before the status is judged, so the zlib state is released on success and failure
    // alike.
    inflateEnd(&z);
    // An image cut short leaves the loop with Z_BUF_ERROR and is refused here, so partly unpacked
    // data is never parsed.
    if (status != Z_STREAM_END) {
        std::fprintf(stderr, "ERROR: Gto::Reader: Failed to read gto file: '%s': the compressed data is damaged\n",
                     m_name.c_str());
        Fail("gzread fail");
        return false;
    }
    m_owned = std::move(bytes);
    m_data = m_owned.data();
    m_size = m_owned.size();
    m_pos = 0;
    return true;
}

// A later failure replaces the text of an earlier one.
void Reader::Fail(const std::string& text)
{
    m_error = true;
    m_errorText = text;
}

// Running out of input: each source reports it its own way.
void Reader::ReadFailure(const std::string& what)
{
    std::fprintf(stderr, "ERROR: Gto::Reader: Failed to read gto file: '%s': %s\n", m_name.c_str(), what.c_str());
    switch (m_source) {
    case Source::Stream: Fail("stream fail"); break;
    case Source::File: Fail("gzread fail"); break;
    default: Fail("unexpected end of data"); break;
    }
}

// Checks without moving the cursor. The stages call it before they reserve memory, so a huge count
// in a short file fails here instead of causing a huge allocation.
bool Reader::Need(uint64_t bytes, const char* what)
{
    if (bytes <= BytesLeft())
        return true;
    ReadFailure(std::string(what) + " (" + std::to_string(bytes) + " bytes) runs past the end of the data (" +
                std::to_string(BytesLeft()) + " bytes left)");
    return false;
}

// On short input the target is filled with zeros and the cursor stays where it is.
bool Reader::ReadBytes(void* out, size_t n)
{
    if (n > BytesLeft()) {
        std::memset(out, 0, n);
        ReadFailure("unexpected end of data");
        return false;
    }
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
}

bool Reader::SkipBytes(uint64_t n)
{
    if (n > BytesLeft()) {
        // Unlike ReadBytes, a failed skip uses up the rest of the input.
        m_pos = m_size;
        ReadFailure("unexpected end of data");
        return false;
    }
    m_pos += n;
    return true;
}

// A bad index fails the whole read, also when a callback asks for it, and yields an empty string.
// Callers therefore test m_error before using the name. The reference holds until the next Read
// clears the table.
const std::string& Reader::GetString(uint32_t index)
{
    if (index >= m_strings.size()) {
        std::fprintf(stderr, "WARNING: Gto::Reader: Malformed gto file: invalid string index\n");
        Fail("malformed file, invalid string index");
        return kEmptyString;
    }
    return m_strings[index];
}

void Reader::OnHeader(const Header&) {}

Reader::Request Reader::OnObject(const std::string&, const std::string&, unsigned, const ObjectInfo&)
{
    return Request{};
}

// Drops the second string and passes the rest on to OnComponent; the property variant below does
// the same with OnProperty.
Reader::Request Reader::OnComponentInterp(const std::string& name, const std::string&, const ComponentInfo& info)
{
    return OnComponent(name, info);
}

Reader::Request Reader::OnPropertyInterp(const std::string& name, const std::string&, const PropertyInfo& info)
{
    return OnProperty(name, info);
}

Reader::Request Reader::OnComponent(const std::string&, const ComponentInfo&) { return Request{}; }

Reader::Request Reader::OnProperty(const std::string&, const PropertyInfo&) { return Request{}; }

// A null buffer means the property's data is skipped, and OnDataRead is then not called for it.
void* Reader::DataBuffer(const PropertyInfo&, size_t) { return nullptr; }

void Reader::OnDataRead(const PropertyInfo&, void*) {}

// The order is that of the file. m_error is tested beside each result because a callback can set
// it through GetString while its stage still returns true.
bool Reader::Read()
{
    // Component and property records point to their parents in these vectors, so records from an
    // earlier read must not be kept beyond this point.
    m_objects.clear();
    m_components.clear();
    m_properties.clear();
    m_strings.clear();
    m_swapped = false;
    if (!ReadHeader() || m_error)
        return false;
    if (!ReadStringTable() || m_error)
        return false;
    if (!ReadObjects() || m_error)
        return false;
    if (!ReadComponents() || m_error)
        return false;
    if (!ReadProperties() || m_error)
        return false;
    return ReadData();
}

bool Reader::ReadHeader()
{
    uint8_t raw[kHeaderSize];
    if (!ReadBytes(raw, sizeof raw))
        return false;
    const uint32_t magic = Get32(raw, false);
    // The first word is read unswapped and compared with both magic numbers in reversed byte
    // order. A match means that every wider number in the file needs swapping.
    m_swapped = magic == Swap32(kMagic) || magic == Swap32(kMagicAlternate);
    m_header.magic = Get32(raw, m_swapped);
    m_header.numStrings = Get32(raw + 4, m_swapped);
    m_header.numObjects = Get32(raw + 8, m_swapped);
    m_header.version = Get32(raw + 12, m_swapped);
    m_header.fifth = Get32(raw + 16, m_swapped);
    // A swapped file has already matched one of the two, so only the unswapped case is left to
    // test.
    if (!m_swapped && m_header.magic != kMagic && m_header.magic != kMagicAlternate) {
        std::fprintf(stderr, "ERROR: Gto::Reader: '%s' is not a gto file: bad magic number\n", m_name.c_str());
        Fail("bad magic number");
        return false;
    }
    if (m_header.version != 2 && m_header.version != 3) {
        std::fprintf(stderr,
                     "ERROR: Gto::Reader: gto file version == %u, which is not readable by this version (v3)\n",
                     m_header.version);
        Fail("version mismatch");
        return false;
    }
    // Called once magic and version are accepted, and before any string is available.
    OnHeader(m_header);
    return true;
}

bool Reader::ReadStringTable()
{
    // Every string takes at least its terminating byte.
    if (!Need(m_header.numStrings, "the string table"))
        return false;
    m_strings.reserve(m_header.numStrings);
    for (uint32_t i = 0; i < m_header.numStrings; ++i) {
        const uint8_t* start = m_data + m_pos;
        // The search stops at the end of the data, so a last string without a terminator is
        // noticed and not read past.
        const void* end = std::memchr(start, 0, size_t(BytesLeft()));
        if (end == nullptr) {
            ReadFailure("string " + std::to_string(i) + " of the string table has no end");
            return false;
        }
        const size_t length = size_t(static_cast<const uint8_t*>(end) - start);
        m_strings.emplace_back(reinterpret_cast<const char*>(start), length);
        // The extra 1 steps over the terminator: "abc" starting at offset 20 puts the next string
        // at 24.
        m_pos += length + 1;
    }
    return true;
}

bool Reader::ReadObjects()
{
    const size_t recordSize = ObjectRecordSize(m_header.version);
    // Multiplied in 64 bits. 0x10000000 objects of 16 bytes would come out as 0 in 32 bits and
    // pass the check.
    if (!Need(uint64_t(m_header.numObjects) * recordSize, "the object records"))
        return false;
    m_objects.reserve(m_header.numObjects);
    size_t componentTotal = 0;
    for (uint32_t i = 0; i < m_header.numObjects; ++i) {
        // Large enough for the longer version 2 record.
        uint8_t raw[16];
        if (!ReadBytes(raw, recordSize))
            return false;
        ObjectInfo info;
        info.name = Get16(raw, m_swapped);
        info.protocol = Get16(raw + 2, m_swapped);
        info.protocolVersion = raw[4];
        info.numComponents = Get16(raw + 6, m_swapped);
        const std::string& name = GetString(info.name);
        const std::string& protocol = GetString(info.protocol);
        // Both names are checked before OnObject is asked, so it is not called with the empty
        // string of a failed lookup.
        if (m_error)
            return false;
        // Index of the object's first component in m_components. Objects with 2, 0 and 3
        // components get 0, 2 and 2.
        info.firstComponent = componentTotal;
        componentTotal += info.numComponents;
        const Request request = OnObject(name, protocol, info.protocolVersion, info);
        info.requested = request.want;
        info.requestData = request.data;
        m_objects.push_back(info);
    }
    return true;
}

bool Reader::ReadComponents()
{
    const size_t recordSize = ComponentRecordSize(m_header.version);
    uint64_t total = 0;
    for (const ObjectInfo& object : m_objects)
        total += object.numComponents;
    if (!Need(total * recordSize, "the component records"))
        return false;
    m_components.reserve(size_t(total));
    size_t propertyTotal = 0;
    for (const ObjectInfo& object : m_objects) {
        for (uint16_t c = 0; c < object.numComponents; ++c) {
            uint8_t raw[12];
            if (!ReadBytes(raw, recordSize))
                return false;
            ComponentInfo info;
            info.name = Get16(raw, m_swapped);
            info.numProperties = raw[2];
            info.flags = raw[3];
            // Points into m_objects, which is complete by now and does not change until the next
            // Read, so the address stays valid.
            info.object = &object;
            info.firstProperty = propertyTotal;
            propertyTotal += info.numProperties;
            // For objects nobody asked for, the component names are not looked up, so a bad name
            // index there does not fail the read. The record is stored all the same, because the
            // indices and the data walk count every component.
            if (object.requested) {
                const std::string& name = GetString(info.name);
                if (m_error)
                    return false;
                // info is still a local here and is copied into m_components afterwards, with the
                // answer in it. A callback must not keep its address.
                const Request request = OnComponent(name, info);
                info.requested = request.want;
                info.requestData = request.data;
            }
            m_components.push_back(info);
        }
    }
    return true;
}

bool Reader::ReadProperties()
{
    const size_t recordSize = PropertyRecordSize(m_header.version);
    uint64_t total = 0;
    for (const ComponentInfo& component : m_components)
        total += component.numProperties;
    if (!Need(total * recordSize, "the property records"))
        return false;
    m_properties.reserve(size_t(total));
    for (const ComponentInfo& component : m_components) {
        // The count comes from a single byte, so p reaches 255 at most and ends the loop before it
        // could wrap.
        for (uint8_t p = 0; p < component.numProperties; ++p) {
            uint8_t raw[16];
            if (!ReadBytes(raw, recordSize))
                return false;
            PropertyInfo info;
            info.name = Get16(raw, m_swapped);
            info.size = Get32(raw + 4, m_swapped);
            info.type = raw[8];
            info.width = raw[9];
            // m_components is full and no longer grows at this stage, so the pointer stays good.
            info.component = &component;
            if (component.requested) {
                const std::string& name = GetString(info.name);
                if (m_error)
                    return false;
                const Request request = OnProperty(name, info);
                info.requested = request.want;
                info.requestData = request.data;
            }
            m_properties.push_back(info);
        }
    }
    return true;
}

// Walks every property in file order, wanted or not, because a block's position follows only from
// the lengths of the blocks before it.
bool Reader::ReadData()
{
    for (const ComponentInfo& component : m_components) {
        // Refused even when nobody asked for the component. Data of earlier components may already
        // have been delivered by then.
        if (component.flags & kTransposedFlag) {
            const std::string object = component.object->name < m_strings.size() ? m_strings[component.object->name] : "";
            // The name index of a component in an unrequested object was not checked before, so it
            // is tested here.
            const std::string name = component.name < m_strings.size() ? m_strings[component.name] : "";
            std::fprintf(stderr, "ERROR: Transposed data for '%s.%s' is currently unsupported.\n", object.c_str(),
                         name.c_str());
            Fail("transposed data unsupported");
            return false;
        }
        for (size_t p = 0; p < component.numProperties; ++p)
            if (!ReadPropertyData(m_properties[component.firstProperty + p]))
                return false;
    }
    return true;
}

// Either delivers the block of one property or steps over it; on success the cursor stands at the
// next block.
bool Reader::ReadPropertyData(PropertyInfo& info)
{
    const size_t typeSize = DataTypeSize(info.type);
    if (typeSize == 0) {
        std::fprintf(stderr, "ERROR: Gto::Reader: Malformed gto file '%s': unknown data type %u\n", m_name.c_str(),
                     unsigned(info.type));
        Fail("malformed file, unknown data type");
        return false;
    }
    // 100 floats of width 3 make 300 values and 1200 bytes. The products are formed in 64 bits,
    // where the largest size, width and type still fit.
    const uint64_t values = uint64_t(info.size) * info.width;
    const uint64_t bytes = values * typeSize;
    // Position in the unpacked data, recorded for skipped properties as well.
    info.offset = m_pos;
    // Done before DataBuffer, so a callback is not asked for room for data that is not there.
    if (!Need(bytes, "property data"))
        return false;
    // A buffer returned here must hold at least the given number of bytes, since all of them are
    // copied into it.
    void* buffer = info.requested ? DataBuffer(info, size_t(bytes)) : nullptr;
    if (buffer != nullptr)
        ReadBytes(buffer, size_t(bytes));
    else
        SkipBytes(bytes);
    if (m_error)
        return false;
    if (buffer == nullptr)
        return true;
    // Swapped before the callback, which thus sees values in the machine's own byte order.
    if (m_swapped)
        SwapValues(buffer, info, values);
    OnDataRead(info, buffer);
    return !m_error;  // a callback that looked up a bad string index fails the read
}

// Reverses each value in place, by its size and not its meaning. The copies through a local let
// the buffer have any alignment.
void Reader::SwapValues(void* data, const PropertyInfo& info, uint64_t values) const
{
    auto* bytes = static_cast<uint8_t*>(data);
    switch (info.type) {
    case Int:
    case Float:
    case String:
        for (uint64_t i = 0; i < values; ++i) {
            uint32_t v;
            std::memcpy(&v, bytes + 4 * i, 4);
            v = Swap32(v);
            std::memcpy(bytes + 4 * i, &v, 4);
        }
        break;
    case Double:
        for (uint64_t i = 0; i < values; ++i) {
            uint64_t v;
            std::memcpy(&v, bytes + 8 * i, 8);
            v = __builtin_bswap64(v);
            std::memcpy(bytes + 8 * i, &v, 8);
        }
        break;
    case Half:
    case Short:
        for (uint64_t i = 0; i < values; ++i) {
            uint16_t v;
            std::memcpy(&v, bytes + 2 * i, 2);
            v = Swap16(v);
            std::memcpy(bytes + 2 * i, &v, 2);
        }
        break;
    default:  // single bytes keep their order
        break;
    }
}

}  // namespace Gto
