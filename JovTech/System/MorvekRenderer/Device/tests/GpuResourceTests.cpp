// GPU resource records: vertex formats from flags and elements with the
// device's format cache, vertex and index buffers, and texture records.
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Morvek;
using renderer_test::Calls;
using renderer_test::DeviceTest;

namespace {

// The expected part of one vertex element. The stream is left out because the loop that reads
// these rows expects stream 0 for all of them.
struct ElementRow {
    uint16_t usageBits;
    uint8_t usageIndex, type;
    uint16_t offset;
};

VertexElement Element(uint16_t stream, uint16_t offset, uint8_t type, uint16_t usageBits, uint8_t usageIndex)
{
    // The size is taken from the type's table entry, so a layout written in a test cannot carry a
    // size that disagrees with its type.
    return VertexElement{stream, offset, type, 0, usageBits, usageIndex, ElementSize(type)};
}

// A 2 x 1 uncompressed 32-bit TGA, written here.
std::vector<uint8_t> SmallTga()
{
    // A TGA header is 18 bytes with little-endian 16-bit sizes. Width 2 and height 1 fit in the
    // low bytes at 12 and 14, and the high bytes stay zero. With two pixels the file has 26 bytes.
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;          // uncompressed true colour
    file[12] = 2;         // width
    file[14] = 1;         // height
    file[16] = 32;        // bits per pixel
    file[17] = 0x28;      // top-left origin, 8 alpha bits
    const uint8_t pixels[] = {0, 0, 255, 255, 255, 0, 0, 255}; // BGRA: red, blue
    file.insert(file.end(), std::begin(pixels), std::end(pixels));
    return file;
}

// An uncompressed 32-bit DDS of `faces` faces (6: a cube map) or `depth`
// slices (above 1: a volume), every texel one colour, written here.
std::vector<uint8_t> SolidDds(uint32_t size, uint32_t faces, uint32_t depth, uint32_t colour)
{
    // 32 words make 128 bytes: 4 for the magic and 124 for the header, whose own size field does
    // not count the magic.
    std::vector<uint32_t> words(32, 0);
    words[0] = MakeFourCC('D', 'D', 'S', ' ');
    words[1] = 124;
    words[2] = 0x1007 | (depth > 1 ? 0x800000u : 0u); // caps, height, width, pixel format (, depth)
    words[3] = size;
    words[4] = size;
    words[6] = depth > 1 ? depth : 0;
    words[19] = 32;          // pixel format size
    words[20] = 0x41;        // RGB with alpha
    words[22] = 32;
    words[23] = 0x00FF0000;
    words[24] = 0x0000FF00;
    words[25] = 0x000000FF;
    words[26] = 0xFF000000;
    words[27] = 0x1000 | (faces == 6 || depth > 1 ? 0x8u : 0u);
    // 0xFE00 is the cube map bit 0x200 together with the six face bits 0xFC00; 0x200000 marks a
    // volume. A flat image has neither, and the loading tests depend on this difference.
    words[28] = faces == 6 ? 0xFE00u : depth > 1 ? 0x200000u : 0u;
    std::vector<uint8_t> file(words.size() * 4);
    // The words are copied in the host's byte order, which on Windows is the little-endian order
    // that DDS needs.
    std::memcpy(file.data(), words.data(), file.size());
    // The first factor is widened so that the product is not formed in 32 bits. A cube of size 8
    // has 8 * 8 * 6 = 384 texels, or 1536 bytes after the header; a 4 x 4 x 2 volume has 32
    // texels, or 128 bytes.
    const size_t texels = size_t(size) * size * faces * depth;
    // Bytes go out lowest first, which matches the masks above: 0xFF336699 is written as 99 66 33
    // FF, that is blue, green, red, alpha.
    for (size_t i = 0; i < texels; ++i)
        for (int b = 0; b < 4; ++b)
            file.push_back(static_cast<uint8_t>(colour >> (8 * b)));
    return file;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    // Binary mode matters on Windows, where text mode would write two bytes for each 0x0A in the
    // image. If the file cannot be opened the path is returned all the same, and the load that
    // follows fails.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

} // namespace

TEST_F(DeviceTest, TextureFilesLoadAsTheKindTheirHeaderSaysWhateverTheirName)
{
    struct Case {
        std::string name;
        std::vector<uint8_t> file;
        D3DRESOURCETYPE type;
        uint32_t width, depth;
    };
    // In the first three rows the name fits the contents. The last four have a cube or volume
    // under a plain name, or a flat image under a cube or volume name, so a loader that went by
    // the name would fail there.
    const Case cases[] = {
        {"sky_cube.dds", SolidDds(8, 6, 1, 0xFF336699), D3DRTYPE_CUBETEXTURE, 8, 1},
        {"fog_3D.dds", SolidDds(4, 1, 2, 0xFF102030), D3DRTYPE_VOLUMETEXTURE, 4, 2},
        {"wall.dds", SolidDds(8, 1, 1, 0xFF000000), D3DRTYPE_TEXTURE, 8, 1},
        {"sky.dds", SolidDds(8, 6, 1, 0xFF336699), D3DRTYPE_CUBETEXTURE, 8, 1},
        {"fog.dds", SolidDds(4, 1, 2, 0xFF102030), D3DRTYPE_VOLUMETEXTURE, 4, 2},
        {"flat_cube.dds", SolidDds(8, 1, 1, 0xFF000000), D3DRTYPE_TEXTURE, 8, 1},
        {"flat_3D.dds", SolidDds(4, 1, 1, 0xFF000000), D3DRTYPE_TEXTURE, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, c.file);
        // The 1 x 1 size and unknown format are placeholders; a load has to replace them with what
        // the header says.
        TextureResource* record = TextureResource::New(1, 1, D3DFMT_UNKNOWN);
        ASSERT_TRUE(record->LoadFromFile(path.c_str()));
        ASSERT_NE(record->texture, nullptr);
        EXPECT_EQ(record->texture->GetType(), c.type);
        EXPECT_EQ(record->width, c.width);
        // SolidDds makes square images, so the expected height is the width.
        EXPECT_EQ(record->height, c.width);
        EXPECT_EQ(record->depth, c.depth);
        EXPECT_TRUE(record->flags & kTextureFromFile);
        // Only 2D levels are locked as rectangles.
        void* bits = reinterpret_cast<void*>(1);
        // The pointer and the pitch start with values that a failed lock must overwrite. Had they
        // started as null and 0, the checks in the else branch would pass even if LockLevel left
        // them alone.
        int pitch = -1;
        const HRESULT locked = record->LockLevel(&bits, &pitch, D3DLOCK_READONLY, 0);
        if (c.type == D3DRTYPE_TEXTURE) {
            EXPECT_EQ(locked, D3D_OK);
            EXPECT_NE(bits, nullptr);
            EXPECT_EQ(record->UnlockLevel(0), D3D_OK);
        } else {
            EXPECT_EQ(locked, D3DERR_INVALIDCALL);
            EXPECT_EQ(bits, nullptr);
            EXPECT_EQ(pitch, 0);
            // A refused lock leaves nothing to undo, so unlocking is refused in the same way.
            EXPECT_EQ(record->UnlockLevel(0), D3DERR_INVALIDCALL);
        }
        TextureResource::Destroy(record);
        std::remove(path.c_str());
    }
    TextureResource* missing = TextureResource::New(1, 1, D3DFMT_UNKNOWN);
    // No file of this name is written here. The load has to report false, and the record can still
    // be destroyed.
    EXPECT_FALSE(missing->LoadFromFile((::testing::TempDir() + "nothing_cube.dds").c_str()));
    TextureResource::Destroy(missing);
}

TEST_F(DeviceTest, CubeAndVolumeImagesInMemoryLoadAsTheirKind)
{
    const std::vector<uint8_t> cube = SolidDds(8, 6, 1, 0xFF336699);
    const std::vector<uint8_t> volume = SolidDds(4, 1, 2, 0xFF102030);
    TextureResource* record = TextureResource::New(1, 1, D3DFMT_UNKNOWN);
    ASSERT_TRUE(record->LoadFromMemory(cube.data(), static_cast<uint32_t>(cube.size())));
    EXPECT_EQ(record->texture->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(record->depth, 1u);
    // The same record is loaded again with another kind, so nothing of the cube may remain: the
    // width goes from 8 to 4 and the depth from 1 to 2.
    ASSERT_TRUE(record->LoadFromMemory(volume.data(), static_cast<uint32_t>(volume.size())));
    EXPECT_EQ(record->texture->GetType(), D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(record->width, 4u);
    EXPECT_EQ(record->depth, 2u);
    TextureResource::Destroy(record);
}

TEST_F(DeviceTest, FormatsFromFlagsLayTheirElementsOutInOrder)
{
    // Combined flags carry no order, so the element order is fixed by CreateFromFlags. In the
    // first row a 12-byte position and a 4-byte colour put the texture coordinate at 16, and its 8
    // bytes make a stride of 24. Rows two and three show that 0x2 beside 0x2000 gives a two-float
    // coordinate, and 0x2000 without it a four-float one. The last row has five three-float
    // elements, 60 bytes, and one float: 64.
    struct Case {
        uint32_t flags;
        std::vector<ElementRow> elements;
        uint32_t stride;
    } const cases[] = {
        {0x8 | 0x4 | 0x2, {{kUsagePosition, 0, kElementFloat3, 0}, {kUsageColour, 0, kElementColour, 12}, {kUsageTexCoord, 0, kElementFloat2, 16}}, 24},
        {0x20 | 0x2000 | 0x2, {{kUsagePosition, 0, kElementFloat4, 0}, {kUsageTexCoord, 0, kElementFloat2, 16}}, 24},
        {0x20 | 0x2000, {{kUsagePosition, 0, kElementFloat4, 0}, {kUsageTexCoord, 0, kElementFloat4, 16}}, 32},
        {0x8 | 0x1 | 0x400 | 0x200 | 0x800 | 0x1000,
         {{kUsagePosition, 0, kElementFloat3, 0},
          {kUsageNormal, 0, kElementFloat3, 12},
          {kUsageTangent, 0, kElementFloat3, 24},
          {kUsageBinormal, 0, kElementFloat3, 36},
          {kUsageTexCoord, 1, kElementFloat3, 48},
          {kUsageTexCoord, 2, kElementFloat1, 60}},
         64},
    };
    for (const Case& c : cases) {
        // A fresh format for each row, so no elements carry over from the row before.
        VertexFormat format;
        uint32_t stride = 0;
        format.CreateFromFlags(c.flags, &stride);
        EXPECT_EQ(format.identifier, c.flags);
        EXPECT_EQ(stride, c.stride) << std::hex << c.flags;
        EXPECT_EQ(format.stride, c.stride);
        ASSERT_EQ(format.count, c.elements.size()) << std::hex << c.flags;
        for (size_t i = 0; i < c.elements.size(); ++i) {
            const VertexElement& e = *format.elements[i];
            EXPECT_EQ(e.usageBits, c.elements[i].usageBits) << std::hex << c.flags << " element " << i;
            EXPECT_EQ(e.usageIndex, c.elements[i].usageIndex);
            EXPECT_EQ(e.type, c.elements[i].type);
            EXPECT_EQ(e.offset, c.elements[i].offset);
            EXPECT_EQ(e.stream, 0);
        }
        EXPECT_NE(format.declaration, nullptr);
    }
}

TEST_F(DeviceTest, FlagsWithoutAPositionGiveNoElementsAndNoDeclaration)
{
    VertexFormat format;
    // Starts at a value no layout here would give, so the check below shows that the caller's
    // stride is left untouched when there is no position.
    uint32_t stride = 99;
    format.CreateFromFlags(0x4 | 0x2, &stride);
    EXPECT_EQ(format.count, 0u);
    EXPECT_EQ(format.declaration, nullptr);
    EXPECT_EQ(stride, 99u);
    // The declaration is null because the device was not asked for one, not because it refused.
    EXPECT_EQ(recorded->CountOf("CreateVertexDeclaration"), 0u);
}

TEST_F(DeviceTest, DeclarationsMapTypesAndUsageBits)
{
    VertexFormat format;
    // AddElement places each element after the one before it: SHORT2 and DEC3N take 4 bytes each,
    // so the three offsets are 0, 4 and 8.
    format.AddElement(kUsageColourAlt, 0, kElementShort2); // 0x4000: colour
    format.AddElement(3, 1, kElementDec3N);                // not a single bit: position
    format.AddElement(kUsageBlendIndices, 0, kElementUByte4);
    EXPECT_EQ(format.elements[1]->offset, 4); // SHORT2 takes 4 bytes
    ASSERT_TRUE(format.BuildDeclaration());
    ASSERT_NE(format.declaration, nullptr);
    D3DVERTEXELEMENT9 read[8] = {};
    UINT count = 8;
    ASSERT_EQ(format.declaration->GetDeclaration(read, &count), D3D_OK);
    ASSERT_EQ(count, 4u); // with the end entry
    EXPECT_EQ(read[0].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(read[0].Type, D3DDECLTYPE_SHORT2);
    EXPECT_EQ(read[1].Usage, D3DDECLUSAGE_POSITION);
    EXPECT_EQ(read[1].Type, D3DDECLTYPE_DEC3N);
    EXPECT_EQ(read[1].UsageIndex, 1);
    EXPECT_EQ(read[2].Offset, 8);
    EXPECT_EQ(read[2].Usage, D3DDECLUSAGE_BLENDINDICES);
    // Stream 0xFF is Direct3D's end marker. Without it as the last entry the device could not tell
    // where the declaration stops.
    EXPECT_EQ(read[3].Stream, 0xFF);
}

TEST(VertexElementTables, TypesAboveTheTableHaveNoSize)
{
    EXPECT_EQ(ElementDeclType(kElementDec3N), D3DDECLTYPE_DEC3N);
    EXPECT_EQ(ElementDeclType(kElementFloat16x4), D3DDECLTYPE_FLOAT16_4);
    EXPECT_EQ(ElementDeclType(kElementUnused), D3DDECLTYPE_UNUSED);
    // 40 lies past the end of the table, so the lookup has to check its range and answer as it
    // does for the unused type.
    EXPECT_EQ(ElementDeclType(40), D3DDECLTYPE_UNUSED);
    EXPECT_EQ(ElementSize(kElementFloat16x4), 8);
    EXPECT_EQ(ElementSize(kElementUnused), 0);
    EXPECT_EQ(ElementSize(kElementShort2), 4);
    EXPECT_EQ(ElementDeclUsage(kUsageSample), D3DDECLUSAGE_SAMPLE);
    // With no usage bit set the answer falls back to position, the same result as for the two-bit
    // value 3 in the declaration test.
    EXPECT_EQ(ElementDeclUsage(0), D3DDECLUSAGE_POSITION);
}

TEST_F(DeviceTest, EqualLayoutsShareOneCachedFormatWhateverTheirIdentifier)
{
    const VertexElement layout[] = {Element(0, 0, kElementFloat3, kUsagePosition, 0), Element(0, 12, kElementFloat2, kUsageTexCoord, 0)};
    VertexFormat* first = device->FindOrCreateVertexFormat(7, layout, 2);
    // The identifier is not part of the key: asking with 9 returns the format made for 7, which
    // keeps its first identifier. The stride is 12 + 8 = 20.
    VertexFormat* second = device->FindOrCreateVertexFormat(9, layout, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->identifier, 7u);
    EXPECT_EQ(first->stride, 20u);
    const VertexElement other[] = {Element(0, 0, kElementFloat3, kUsagePosition, 0), Element(1, 0, kElementFloat2, kUsageTexCoord, 0)};
    // Identifier 7 is used again for two different layouts, and each gets its own format. Moving
    // an element to another stream is enough, and so is a shorter layout that begins the same way;
    // with the first that makes three.
    EXPECT_NE(device->FindOrCreateVertexFormat(7, other, 2), first);
    EXPECT_NE(device->FindOrCreateVertexFormat(7, layout, 1), first);
    EXPECT_EQ(device->GetVertexFormatCount(), 3u);
}

TEST_F(DeviceTest, TheFormatCacheGrowsPastItsFirst128Formats)
{
    std::vector<VertexFormat*> made;
    for (uint16_t i = 0; i < 200; ++i) {
        // The offset i of the second element is what makes the 200 layouts different from each
        // other.
        const VertexElement layout[] = {Element(0, 0, kElementFloat3, kUsagePosition, 0), Element(0, i, kElementFloat1, kUsageFog, 0)};
        made.push_back(device->FindOrCreateVertexFormat(i, layout, 2));
    }
    EXPECT_EQ(device->GetVertexFormatCount(), 200u);
    for (uint16_t i = 0; i < 200; ++i) {
        const VertexElement layout[] = {Element(0, 0, kElementFloat3, kUsagePosition, 0), Element(0, i, kElementFloat1, kUsageFog, 0)};
        // Identifier 1000 was not used above, so the match comes from the layout alone. Getting
        // the same pointers back shows that formats stay at their address while the cache grows,
        // which callers holding them depend on.
        ASSERT_EQ(device->FindOrCreateVertexFormat(1000, layout, 2), made[i]) << i;
    }
}

TEST_F(DeviceTest, VertexBuffersAreWriteOnlyManagedOrDynamicDefault)
{
    VertexBuffer* plain = VertexBuffer::Create(4, 24, 0, false);
    VertexBuffer* dynamic = VertexBuffer::Create(4, 24, 0, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dynamic, nullptr);
    // Four vertices of 24 bytes make 96. Usage 8 is write-only, and 520 is 512 for dynamic plus
    // that 8. Pool 1 is managed and pool 0 default: Direct3D 9 does not allow dynamic buffers in
    // the managed pool.
    EXPECT_EQ(recorded->CallsOf({"CreateVertexBuffer"}),
              (Calls{"CreateVertexBuffer(96, 8, 0, 1, ptr, null)", "CreateVertexBuffer(96, 520, 0, 0, ptr, null)"}));
    EXPECT_EQ(dynamic->dynamic, 1u);

    // The CPU copy goes up again when the device buffer is made again.
    plain->cpuData = new uint8_t[96];
    // Each byte has its own value, so a shifted or partial upload would show in the comparison.
    for (int i = 0; i < 96; ++i)
        plain->cpuData[i] = static_cast<uint8_t>(i);
    // Drops the device's buffer but keeps cpuData, which the next creation uploads again.
    plain->ReleaseDeviceBuffer();
    EXPECT_EQ(plain->buffer, nullptr);
    ASSERT_TRUE(plain->CreateDeviceBuffer(false, nullptr));
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer, so all 96 bytes can be compared.
    ASSERT_TRUE(plain->Lock(0, 0, &data, D3DLOCK_READONLY));
    EXPECT_EQ(std::memcmp(data, plain->cpuData, 96), 0);
    EXPECT_TRUE(plain->Unlock());
    VertexBuffer::Delete(plain);
    VertexBuffer::Delete(dynamic);
}

TEST_F(DeviceTest, AVertexBufferTheDeviceRefusesIsNotMade)
{
    // Create has to return null here; a record without a device buffer would look usable to a
    // caller that tests just the pointer.
    recorded->ForceResult("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(VertexBuffer::Create(4, 24, 0, false), nullptr);
}

TEST_F(DeviceTest, IndexBuffersHoldExactlyTheIndicesGiven)
{
    // Without index data there is nothing to fill the buffer with, so no record is made, and the
    // creation calls listed below do not include this attempt.
    EXPECT_EQ(IndexBuffer::Create(3, 0, 3, 0, nullptr, nullptr, 0, false), nullptr);
    const uint16_t small[] = {0, 1, 2};
    // 70000 does not fit in 16 bits and would be cut to 4464, so the comparison at the end fails
    // if the 32-bit request is lost on the way.
    const uint32_t large[] = {70000, 1, 2, 3};
    IndexBuffer* a = IndexBuffer::Create(3, 0, 3, 0, small, nullptr, 0, false);
    IndexBuffer* b = IndexBuffer::Create(4, 1, 4, 2, large, nullptr, 0, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The last argument of Create picks the index size: three 16-bit indices take 6 bytes in
    // format 101 (INDEX16), four 32-bit ones take 16 bytes in format 102 (INDEX32).
    EXPECT_EQ(recorded->CallsOf({"CreateIndexBuffer"}),
              (Calls{"CreateIndexBuffer(6, 8, 101, 1, ptr, null)", "CreateIndexBuffer(16, 8, 102, 1, ptr, null)"}));
    // The 1 and the 2 passed to Create differ, so swapped arguments would show here.
    EXPECT_EQ(b->MinVertexIndex, 1u);
    EXPECT_EQ(b->StartIndex, 2u);
    void* data = nullptr;
    ASSERT_TRUE(a->Lock(0, 0, &data, D3DLOCK_READONLY));
    EXPECT_EQ(std::memcmp(data, small, sizeof small), 0);
    a->Unlock();
    ASSERT_TRUE(b->Lock(0, 0, &data, D3DLOCK_READONLY));
    EXPECT_EQ(std::memcmp(data, large, sizeof large), 0);
    b->Unlock();
    IndexBuffer::Delete(a);
    IndexBuffer::Delete(b);
}

TEST_F(DeviceTest, NewTextureRecordsAreManaged2DTexturesWithOneLevel)
{
    const uint32_t savedDefault = gDefaultPackedSamplerState;
    EXPECT_EQ(savedDefault, 0x20C63011u);   // point filtering, no mip filter, clamp
    // New copies this global into the record, so it has to be changed before the call. The EXPECT
    // checks let the test run on after a failure, so the old value is put back for the other
    // tests.
    gDefaultPackedSamplerState = 0x1234;
    TextureResource* record = TextureResource::New(8, 4, D3DFMT_A8R8G8B8);
    EXPECT_EQ(record->flags, 0x1100u);
    EXPECT_EQ(record->depth, 1u);
    EXPECT_EQ(record->levels, 1u);
    EXPECT_EQ(record->samplerState, 0x1234u);
    EXPECT_EQ(record->texture, nullptr);
    // New fills in the record without touching the device; the texture comes into being here. In
    // the recorded call 21 is A8R8G8B8 and the 1 after it the managed pool.
    record->CreateDeviceTexture();
    EXPECT_NE(record->texture, nullptr);
    EXPECT_EQ(recorded->CallsOf({"CreateTexture"}), (Calls{"CreateTexture(8, 4, 1, 0, 21, 1, ptr, null)"}));
    TextureResource::Destroy(record);
    gDefaultPackedSamplerState = savedDefault;

    // A zero width gives null instead of a record with no texture.
    EXPECT_EQ(TextureResource::Create(0, 5, D3DFMT_A8R8G8B8), nullptr);
    TextureResource* wide = TextureResource::Create(4, 2, D3DFMT_A32B32G32R32F);
    ASSERT_NE(wide, nullptr);
    // Each texel has four 32-bit floats, 16 bytes, so a row of 4 takes 64. The sized creation
    // below returns the whole level: 64 * 2 rows = 128.
    EXPECT_EQ(wide->pitch, 64u);
    TextureResource::Destroy(wide);

    TextureResource* sized = TextureResource::New(4, 2, D3DFMT_A32B32G32R32F);
    EXPECT_EQ(sized->CreateDeviceTextureSized(), 128u);
    TextureResource::Destroy(sized);
}

TEST_F(DeviceTest, TexturesOfOtherKindsAreNotMade)
{
    TextureResource* record = TextureResource::New(8, 8, D3DFMT_A8R8G8B8);
    // The kind bits are cleared before the new one is set; adding 0x8 alone would leave the 2D
    // kind from New in place as well.
    record->flags = (record->flags & ~kTextureKindMask) | 0x8;
    record->CreateDeviceTexture();
    EXPECT_EQ(record->texture, nullptr);
    EXPECT_EQ(recorded->CountOf("CreateTexture") + recorded->CountOf("CreateVolumeTexture"), 0u);
    TextureResource::Destroy(record);
}

TEST_F(DeviceTest, ATextureTheRecordDoesNotOwnOutlivesTheRecord)
{
    TextureResource* owner = TextureResource::Create(4, 4, D3DFMT_A8R8G8B8);
    ASSERT_NE(owner, nullptr);
    IDirect3DBaseTexture9* texture = owner->texture;
    TextureResource* borrower = TextureResource::New(4, 4, D3DFMT_A8R8G8B8);
    // The pointer is copied without AddRef, so the owner still holds the one reference. The flag
    // set next tells Destroy to leave the texture alone; without it the owner would be left with a
    // dangling pointer.
    borrower->texture = texture;
    borrower->flags |= kTextureNotOwned;
    TextureResource::Destroy(borrower);
    // Direct3D has no call to read a reference count, so a matching AddRef and Release does it: 1
    // to 2 and back to 1.
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 1u); // the owner's reference is still there
    TextureResource::Destroy(owner);
}

TEST_F(DeviceTest, TexturesLoadFromImagesInMemoryAndBadDataIsReported)
{
    const std::vector<uint8_t> tga = SmallTga();
    TextureResource* record = TextureResource::New(1, 1, D3DFMT_UNKNOWN);
    ASSERT_TRUE(record->LoadFromMemory(tga.data(), static_cast<uint32_t>(tga.size())));
    ASSERT_NE(record->texture, nullptr);
    // The size comes from the image's header and replaces the 1 x 1 given to New.
    EXPECT_EQ(record->width, 2u);
    EXPECT_EQ(record->height, 1u);
    EXPECT_EQ(record->depth, 1u);
    TextureResource::Destroy(record);

    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    TextureResource* bad = TextureResource::New(1, 1, D3DFMT_UNKNOWN);
    // Eight bytes are less than a TGA header. The failure comes back as false and leaves texture
    // null, and Destroy has to cope with a record in that state.
    EXPECT_FALSE(bad->LoadFromMemory(junk, sizeof junk));
    EXPECT_EQ(bad->texture, nullptr);
    TextureResource::Destroy(bad);
}
