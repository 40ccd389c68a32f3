/*
 * Runs Gto::Reader over files that GtoWrite builds from one sample, EveryType, and judges it by
 * its callbacks, its data and its error texts. RecordingReader logs the callbacks in order and
 * owns the buffers the reader fills, so two reads can be compared as a whole. BadFiles damages the
 * sample in chosen places, using the offsets that Write reports in a Layout, and the last test
 * does so with a mutator. Tests that expect a failure capture the standard error stream around the
 * read.
 */
#include "JovTech/System/MorvekRenderer/Model/GtoReader.h"

#include "tests/support/GtoWriter.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes every callback as a line and keeps a copy of every property's data.
class RecordingReader : public Gto::Reader {
public:
    std::vector<std::string> log;
    // Holds one block for each buffer handed out, zero-byte ones included, so with giveBuffers set
    // the index is the property's position in the file.
    std::vector<std::vector<uint8_t>> data;
    // False makes OnObject decline each object, which must suppress the component and property
    // callbacks below it.
    bool wantObjects = true;
    bool giveBuffers = true;

    void OnHeader(const Header& h) override
    {
        log.push_back("header " + std::to_string(h.numStrings) + " " + std::to_string(h.numObjects) + " " +
                      std::to_string(h.fifth));
    }
    Request OnObject(const std::string& name, const std::string& protocol, unsigned version,
                     const ObjectInfo& info) override
    {
        log.push_back("object " + name + " " + protocol + " " + std::to_string(version) + " " +
                      std::to_string(info.numComponents));
        return Request{wantObjects, nullptr};
    }
    Request OnComponent(const std::string& name, const ComponentInfo& info) override
    {
        log.push_back("component " + name + " " + std::to_string(info.numProperties));
        return Request{};
    }
    Request OnProperty(const std::string& name, const PropertyInfo& info) override
    {
        log.push_back("property " + name + " " + std::to_string(info.type) + " " + std::to_string(info.size) + "x" +
                      std::to_string(info.width));
        return Request{};
    }
    void* DataBuffer(const PropertyInfo& info, size_t bytes) override
    {
        // Logged before giveBuffers is looked at, so a refused buffer leaves a "buffer" line and
        // no "read" line.
        log.push_back("buffer " + GetString(info.name) + " " + std::to_string(bytes));
        if (!giveBuffers)
            return nullptr;
        // Later growth of the outer vector moves the inner vectors but not their heap blocks, so
        // the pointer returned here stays good.
        data.emplace_back(bytes);
        return data.back().data();
    }
    void OnDataRead(const PropertyInfo& info, void*) override { log.push_back("read " + GetString(info.name)); }
};

// The integers 0x01020304 and 0x0102 have bytes that all differ, so a swap that is missing or done
// twice changes the value.
GtoWrite::File EveryType()
{
    using namespace GtoWrite;
    File file;
    file.fifthWord = 77;
    // The component "empty" reaches zero bytes in two ways: "none" has no values, and "zeroWidth"
    // declares five elements of width 0.
    file.objects.push_back(Object{"thing", "Proto",
        {Component{"values",
             {Ints("ints", {1, -2, 0x01020304}), Floats("floats", {1.5f, -2.25f, 3, 4}, 2),
              Doubles("doubles", {3.141592653589793, -1e300}), Halves("halves", {0x3C00, 0xBC00}),
              Strings("names", {"alpha", "beta"}), Booleans("flags", {1, 0, 1}), Shorts("shorts", {-3, 0x0102}),
              Bytes("bytes", {9, 8, 7})}},
         Component{"empty", {Ints("none", {}), Raw("zeroWidth", Gto::Float, 5, 0, {})}}},
        2});
    file.objects.push_back(Object{"other", "Second", {Component{"c", {Ints("one", {42})}}}, 1});
    return file;
}

std::string NewTempFolder()
{
    // mkdtemp writes the unique suffix over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/gto_reader_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

// Callers often pass a temporary and then ask the reader for strings and properties, so those must
// not depend on the bytes after this call.
bool ReadMemory(RecordingReader& reader, const std::vector<uint8_t>& bytes)
{
    return reader.OpenMemory(bytes.data(), int(bytes.size()), "memory.gto");
}

}  // namespace

// The reference is read from memory in this machine's byte order. Each twin stores the same
// content in another version, order, magic, packing or source, and none of that may show in the
// log or the data.
TEST(GtoReader, ByteOrderVersionAndSourceTwinsGiveIdenticalCallbacksAndData)
{
    RecordingReader reference;
    ASSERT_TRUE(ReadMemory(reference, GtoWrite::Write(EveryType())));
    ASSERT_FALSE(reference.Swapped());
    const std::string folder = NewTempFolder();

    struct Twin {
        const char* label;
        // The initializers below give the version, other byte order, gzip and the magic number, in
        // that order.
        GtoWrite::Options options;
        int source;  // 0 memory, 1 file, 2 stream
    };
    const Twin twins[] = {
        {"v3 other order", {3, true, false, 0x29F}, 0},
        {"v2 this order", {2, false, false, 0x29F}, 0},
        {"v2 other order", {2, true, false, 0x29F}, 0},
        {"magic 0x39F", {3, false, false, 0x39F}, 0},
        {"gzip file", {3, true, true, 0x29F}, 1},
        {"plain file", {2, false, false, 0x29F}, 1},
        {"stream", {3, true, false, 0x29F}, 2},
    };
    for (const Twin& twin : twins) {
        SCOPED_TRACE(twin.label);
        const std::vector<uint8_t> bytes = GtoWrite::Write(EveryType(), twin.options);
        // On a little-endian machine the other order stores 0x29F as 00 00 02 9F. A gzip file is
        // left out because it starts with the gzip header instead.
        if (twin.options.otherByteOrder && !twin.options.gzip) {
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[3], 0x9F);
        }
        RecordingReader reader;
        bool ok = false;
        if (twin.source == 0) {
            ok = ReadMemory(reader, bytes);
        } else if (twin.source == 1) {
            const std::string path = folder + "/twin.gto";
            ASSERT_TRUE(GtoWrite::WriteBytes(path, bytes));
            ok = reader.OpenFile(path.c_str());
        } else {
            std::istringstream in(std::string(bytes.begin(), bytes.end()));
            ok = reader.OpenStream(&in, "stream.gto");
        }
        ASSERT_TRUE(ok) << reader.ErrorText();
        EXPECT_EQ(reader.Swapped(), twin.options.otherByteOrder);
        EXPECT_EQ(reader.log, reference.log);
        // Equal bytes mean that 2-, 4- and 8-byte values were turned into this machine's order and
        // single bytes left alone. Strings are compared as table indices here.
        EXPECT_EQ(reader.data, reference.data);
    }
    fs::remove_all(folder);

    // The values themselves, Double included.
    ASSERT_EQ(reference.data.size(), 11u);
    // The eleven blocks are eight from "values", two empty ones and one from "other"; in that
    // order doubles is block 2 and names is block 4.
    double doubles[2];
    std::memcpy(doubles, reference.data[2].data(), sizeof doubles);
    EXPECT_EQ(doubles[0], 3.141592653589793);
    EXPECT_EQ(doubles[1], -1e300);
    int32_t ints[3];
    std::memcpy(ints, reference.data[0].data(), sizeof ints);
    EXPECT_EQ(ints[2], 0x01020304);
    // A string property's data holds indices into the string table, which GetString turns into
    // text.
    uint32_t names[2];
    std::memcpy(names, reference.data[4].data(), sizeof names);
    EXPECT_EQ(reference.GetString(names[0]), "alpha");
    EXPECT_EQ(reference.GetString(names[1]), "beta");
    // The three numbers are the string count, the object count and the extra header word that
    // EveryType set to 77.
    EXPECT_EQ(reference.log.front(), "header " + std::to_string(reference.Strings().size()) + " 2 77");
}

// The reader must still call DataBuffer for a property without bytes, so that a receiver learns
// that it exists.
TEST(GtoReader, EmptyPropertiesAreAskedForZeroBytes)
{
    RecordingReader reader;
    ASSERT_TRUE(ReadMemory(reader, GtoWrite::Write(EveryType())));
    const auto has = [&](const std::string& line) {
        return std::find(reader.log.begin(), reader.log.end(), line) != reader.log.end();
    };
    EXPECT_TRUE(has("buffer none 0"));
    EXPECT_TRUE(has("buffer zeroWidth 0"));
}

TEST(GtoReader, UnwantedObjectsAndMissingBuffersSkipTheirData)
{
    RecordingReader unwanted;
    unwanted.wantObjects = false;
    ASSERT_TRUE(ReadMemory(unwanted, GtoWrite::Write(EveryType())));
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    for (const std::string& line : unwanted.log)
        EXPECT_TRUE(line.rfind("header", 0) == 0 || line.rfind("object", 0) == 0) << line;
    // The property records are still read for a declined object; they are only marked as not
    // requested.
    EXPECT_FALSE(unwanted.Properties()[0].requested);

    RecordingReader noBuffers;
    noBuffers.giveBuffers = false;
    ASSERT_TRUE(ReadMemory(noBuffers, GtoWrite::Write(EveryType())));
    for (const std::string& line : noBuffers.log)
        EXPECT_NE(line.rfind("read", 0), 0u) << line;
    // The data offsets still follow the file.
    EXPECT_GT(noBuffers.Properties()[1].offset, noBuffers.Properties()[0].offset);
}

// A null pointer or a zero length returns false without setting an error, so a caller has to look
// at the result and not only at Error().
TEST(GtoReader, OpenMemoryWithoutDataChangesNothing)
{
    RecordingReader reader;
    const uint8_t byte = 0;
    EXPECT_FALSE(reader.OpenMemory(nullptr, 10, "x"));
    EXPECT_FALSE(reader.OpenMemory(&byte, 0, "x"));
    EXPECT_FALSE(reader.Error());
    EXPECT_TRUE(reader.Name().empty());
    EXPECT_TRUE(reader.log.empty());
}

namespace {

// Patches in this machine's order, which suits only files written without the byte swap. The
// offset must leave room for the whole value.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

struct BadFile {
    const char* label;
    std::vector<uint8_t> bytes;
    // Has to equal ErrorText() exactly, whereas the message below is only searched for.
    const char* errorText;
    const char* message;  // part of what goes to the standard error stream
};

std::vector<BadFile> BadFiles()
{
    using namespace GtoWrite;
    std::vector<BadFile> files;
    GtoWrite::Layout layout;
    const std::vector<uint8_t> good = Write(EveryType(), {}, &layout);
    // Valid string indices run from 0 to one below this count, so the count itself is the smallest
    // bad index.
    const uint32_t stringCount = uint32_t(layout.strings.size());

    files.push_back({"version 1", Write(EveryType(), {1, false, false, 0x29F}), "version mismatch",
                     "gto file version == 1, which is not readable by this version (v3)"});
    // Written in the other byte order, so the message shows 4 only if the version was swapped
    // before it was compared and printed.
    files.push_back({"version 4", Write(EveryType(), {4, true, false, 0x29F}), "version mismatch",
                     "gto file version == 4, which is not readable by this version (v3)"});
    files.push_back({"bad magic", Write(EveryType(), {3, false, false, 0x12345}), "bad magic number", "bad magic"});

    std::vector<uint8_t> name = good;
    PutU16(name, layout.objects, uint16_t(stringCount));
    files.push_back({"object name index equal to the count", name, "malformed file, invalid string index",
                     "WARNING: Gto::Reader: Malformed gto file: invalid string index"});
    std::vector<uint8_t> property = good;
    PutU16(property, layout.properties, uint16_t(stringCount + 5));
    files.push_back({"property name index past the table", property, "malformed file, invalid string index",
                     "invalid string index"});

    // Twelve bytes keep the magic number, the string count and the object count, and lose the rest
    // of the header.
    files.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 12),
                     "unexpected end of data", "unexpected end of data"});
    files.push_back({"cut in the data", std::vector<uint8_t>(good.begin(), good.end() - 3), "unexpected end of data",
                     "property data"});
    files.push_back({"cut in the string table",
                     std::vector<uint8_t>(good.begin(), good.begin() + long(layout.stringTable) + 3),
                     "unexpected end of data", "string"});

    std::vector<uint8_t> strings = good;
    PutU32(strings, 4, 0xFFFFFFF0u);
    files.push_back({"string count past the file", strings, "unexpected end of data", "the string table"});
    std::vector<uint8_t> objects = good;
    // Multiplied by a record size divisible by four, this count is 0 in 32-bit arithmetic, so a
    // wrapped product would seem to fit the file.
    PutU32(objects, 8, 0x40000000u);
    files.push_back({"object count past the file", objects, "unexpected end of data", "the object records"});
    std::vector<uint8_t> components = good;
    PutU16(components, layout.objects + 6, 0xFFFF);
    files.push_back({"component count past the file", components, "unexpected end of data", "component records"});

    // A count whose count x width x size overflows 32 bits.
    File huge = EveryType();
    // The property has width 2 and 4-byte floats: 0x80000001 x 8 is 0x400000008, whose low 32 bits
    // are just 8. Only a wider product reveals that the data cannot be there.
    huge.objects[0].components[0].properties[1].declaredCount = 0x80000001u;
    files.push_back({"count x width x size past the file", Write(huge), "unexpected end of data", "property data"});

    File transposed = EveryType();
    // Flag value 1 marks the component as transposed; the message must name it together with its
    // object.
    transposed.objects[0].components[1].flags = 1;
    files.push_back({"transposed component", Write(transposed), "transposed data unsupported",
                     "ERROR: Transposed data for 'thing.empty' is currently unsupported."});
    File unknownType = EveryType();
    unknownType.objects[1].components[0].properties[0].type = 9;
    files.push_back({"unknown data type", Write(unknownType), "malformed file, unknown data type", "data type 9"});
    return files;
}

}  // namespace

TEST(GtoReader, DamagedFilesFailWithTheirErrorAndMessage)
{
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.label);
        RecordingReader reader;
        // The capture ends before the expectations run, and each pass needs its own, since
        // googletest allows one capture of a stream at a time.
        testing::internal::CaptureStderr();
        const bool ok = ReadMemory(reader, bad.bytes);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(reader.Error());
        EXPECT_EQ(reader.ErrorText(), bad.errorText);
        EXPECT_NE(err.find(bad.message), std::string::npos) << err;
    }
}

TEST(GtoReader, FileFailuresNameTheirCause)
{
    const std::string folder = NewTempFolder();
    // Cutting 20 bytes removes the 8-byte gzip trailer and some of what precedes it. The plain
    // file loses one byte and reports the same text, as zlib's gzread also passes uncompressed
    // files through.
    const std::vector<uint8_t> zipped = GtoWrite::Write(EveryType(), {3, false, true, 0x29F});
    ASSERT_TRUE(GtoWrite::WriteBytes(folder + "/cut.gto", std::vector<uint8_t>(zipped.begin(), zipped.end() - 20)));
    const std::vector<uint8_t> plain = GtoWrite::Write(EveryType());
    ASSERT_TRUE(GtoWrite::WriteBytes(folder + "/short.gto", std::vector<uint8_t>(plain.begin(), plain.end() - 1)));

    struct Case {
        std::string path;
        const char* errorText;
    };
    const Case cases[] = {
        {folder + "/missing.gto", "file open failed"},
        {folder + "/cut.gto", "gzread fail"},
        {folder + "/short.gto", "gzread fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingReader reader;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(reader.OpenFile(c.path.c_str()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(reader.ErrorText(), c.errorText);
    }
    fs::remove_all(folder);
}

// Mutated files in either byte order, each in a block of exactly its length:
// read to the end with every buffer filled, or refused with an error text.
TEST(GtoReader, MutatedFilesAreReadToTheEndOrRefusedWithTheirError)
{
    for (const bool swapped : {false, true}) {
        const std::vector<uint8_t> good = GtoWrite::Write(EveryType(), {3, swapped, false, 0x29F});
        // Both counters must end above zero; otherwise the mutations would have exercised only one
        // of the two outcomes.
        int read = 0, refused = 0;
        Mutate::Mutator(good, swapped).ForEach(2000, [&](const Mutate::Copy& copy) {
            RecordingReader reader;
            testing::internal::CaptureStderr();
            const bool ok = reader.OpenMemory(copy.data(), int(copy.size()), "memory.gto");
            testing::internal::GetCapturedStderr();
            if (!ok) {
                ++refused;
                if (copy.size() != 0) {  // no data at all is no file, and no error
                    EXPECT_TRUE(reader.Error()) << copy.what();
                    EXPECT_FALSE(reader.ErrorText().empty()) << copy.what();
                }
                // Leaves the lambda only, and ForEach goes on with its next copy.
                return;
            }
            ++read;
            // The sum has no expected value. It makes the test read each buffer to its end and
            // appears only in a failure message.
            size_t sum = 0;
            for (const std::vector<uint8_t>& d : reader.data)
                for (const uint8_t b : d)
                    sum += b;
            EXPECT_FALSE(reader.log.empty()) << copy.what() << sum;
        });
        EXPECT_GT(read, 0) << swapped;
        EXPECT_GT(refused, 0) << swapped;
    }
}
