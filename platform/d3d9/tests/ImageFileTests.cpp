#include "platform/d3d9/D3DXImageFiles.h"
#include "platform/d3d9/tests/ImageFileWriters.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

namespace {

using namespace image_files;

TEST(ImageFiles, ADXT1FileAndItsByteSwappedTwinGiveOneHeader)
{
    const std::vector<uint8_t> blocks(8 * 3, 0x5A);
    const auto native = WriteDDS(DDSFile{4, 4, 3, D3DFMT_DXT1}, blocks);
    DDSFile swappedFile{4, 4, 3, D3DFMT_DXT1};
    swappedFile.swapped = true;
    const auto swapped = WriteDDS(swappedFile, blocks);
    for (const auto* file : {&native, &swapped}) {
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file->data(), static_cast<UINT>(file->size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 4u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 3u);
        EXPECT_EQ(info.Format, D3DFMT_DXT1);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
        QEL::DDSHeader header;
        ASSERT_EQ(QEL::ReadDDSHeader(file->data(), file->size(), &header), D3D_OK);
        EXPECT_TRUE(header.compressed);
        EXPECT_EQ(QEL::CheckDDSData(header, file->size()), D3D_OK);
    }
}

TEST(ImageFiles, DDSPixelFormatsComeFromTheMasksOrTheCode)
{
    struct Row {
        DDSFile file;
        HRESULT result;
        D3DFORMAT format;
        D3DRESOURCETYPE type;
    };
    DDSFile cube{8, 8, 1, D3DFMT_A8R8G8B8};
    cube.caps2 = QEL::kDDSCaps2CubeMap;
    DDSFile volume{8, 8, 1, D3DFMT_X8R8G8B8};
    volume.caps2 = QEL::kDDSCaps2Volume;
    volume.depth = 4;
    DDSFile badMasks{8, 8, 1, D3DFMT_R8G8B8};
    badMasks.masks = {0xFF, 0xFF00, 0xFF0000, 0};
    DDSFile noFlags{8, 8, 1, D3DFMT_A8R8G8B8};
    noFlags.flags = 0x1002;
    const Row rows[] = {
        {DDSFile{8, 8, 1, D3DFMT_A4R4G4B4}, D3D_OK, D3DFMT_A4R4G4B4, D3DRTYPE_TEXTURE},
        {DDSFile{8, 8, 1, D3DFMT_A1R5G5B5}, D3D_OK, D3DFMT_A1R5G5B5, D3DRTYPE_TEXTURE},
        {DDSFile{8, 8, 1, D3DFMT_X1R5G5B5}, D3D_OK, D3DFMT_X1R5G5B5, D3DRTYPE_TEXTURE},
        {DDSFile{8, 8, 1, D3DFMT_L8}, D3D_OK, D3DFMT_L8, D3DRTYPE_TEXTURE},
        {DDSFile{8, 8, 1, D3DFMT_G16R16F}, D3D_OK, D3DFMT_G16R16F, D3DRTYPE_TEXTURE},
        {cube, D3D_OK, D3DFMT_A8R8G8B8, D3DRTYPE_CUBETEXTURE},
        {volume, D3D_OK, D3DFMT_X8R8G8B8, D3DRTYPE_VOLUMETEXTURE},
        {badMasks, D3DXERR_INVALIDDATA, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE},
        {DDSFile{8, 8, 1, D3DFMT_R5G6B5}, D3DXERR_INVALIDDATA, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE},
        {noFlags, D3DXERR_INVALIDDATA, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE},
    };
    for (const Row& row : rows) {
        const auto file = WriteDDS(row.file, std::vector<uint8_t>(8 * 8 * 4 * 6 * 4));
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), row.result) << row.file.format;
        if (row.result != D3D_OK)
            continue;
        EXPECT_EQ(info.Format, row.format);
        EXPECT_EQ(info.ResourceType, row.type);
    }
}

TEST(ImageFiles, KindsAreRecognisedAndOnlyThreeAreRead)
{
    std::vector<uint8_t> bmp(60, 0), png(20, 0), ppm(20, 0), unknown(20, 0x77);
    bmp[0] = 'B', bmp[1] = 'M';
    const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::memcpy(png.data(), signature, 8);
    ppm[0] = 'P', ppm[1] = '6';
    struct Row {
        const std::vector<uint8_t>* file;
        D3DXIMAGE_FILEFORMAT kind;
    };
    for (const Row& row : {Row{&bmp, D3DXIFF_BMP}, Row{&png, D3DXIFF_PNG}, Row{&ppm, D3DXIFF_PPM}, Row{&unknown, D3DXIFF_FORCE_DWORD}}) {
        EXPECT_EQ(QEL::RecogniseImageFile(row.file->data(), row.file->size()), row.kind);
        D3DXIMAGE_INFO info{};
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(row.file->data(), static_cast<UINT>(row.file->size()), &info), D3DERR_INVALIDCALL);
        EXPECT_EQ(info.ImageFileFormat, row.kind);
    }
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 10, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(bmp.data(), 60, nullptr), D3DERR_INVALIDCALL);
}

TEST(ImageFiles, TGAFilesLoadRawRunLengthAndEitherOrigin)
{
    // 2 x 2 pixels, file order: row 0 then row 1.
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        D3DFORMAT format;
        std::vector<uint8_t> pixels; // rows top to bottom
    };
    const Row rows[] = {
        {"24-bit top-left", WriteTGA(2, 2, 24, 2, true, rgb), D3DFMT_R8G8B8, rgb},
        {"24-bit bottom-left", WriteTGA(2, 2, 24, 2, false, rgb), D3DFMT_R8G8B8, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {"32-bit", WriteTGA(1, 2, 32, 2, true, {1, 2, 3, 4, 5, 6, 7, 8}), D3DFMT_A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"8-bit grey", WriteTGA(2, 1, 8, 3, true, {9, 8}), D3DFMT_L8, {9, 8}},
        // A run of three, then one literal pixel: the last packet ends at the image's end.
        {"run-length", WriteTGA(2, 2, 24, 10, true, {0x82, 1, 2, 3, 0x00, 4, 5, 6}), D3DFMT_R8G8B8, {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6}},
        {"run-length grey", WriteTGA(3, 1, 8, 11, true, {0x01, 5, 6, 0x80, 7}), D3DFMT_L8, {5, 6, 7}},
        // A run longer than what is left of the image fills it and ends decoding.
        {"overlong run", WriteTGA(2, 1, 8, 11, true, {0xFF, 3}), D3DFMT_L8, {3, 3}},
        // Eight runs of 128: as many pixels as 16 bytes of run-length data can give.
        {"fullest runs", WriteTGA(1024, 1, 8, 11, true, std::vector<uint8_t>{0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7}),
         D3DFMT_L8, std::vector<uint8_t>(1024, 7)},
    };
    for (const Row& row : rows) {
        QEL::DecodedImage image;
        ASSERT_EQ(QEL::ReadTGA(row.file.data(), row.file.size(), &image), D3D_OK) << row.name;
        EXPECT_EQ(image.format, row.format) << row.name;
        EXPECT_EQ(image.pixels, row.pixels) << row.name;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(row.file.data(), static_cast<UINT>(row.file.size()), &info), D3D_OK) << row.name;
        EXPECT_EQ(info.Format, row.format);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    }
}

TEST(ImageFiles, ABaselineJPEGDecodesToItsPixels)
{
    // Left half red, right half blue; 16 x 8 so each colour fills whole 8 x 8 blocks.
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &rgb[(y * 16 + x) * 3];
            p[0] = x < 8 ? 220 : 20, p[1] = 30, p[2] = x < 8 ? 40 : 200;
        }
    const auto file = WriteJPEG(16, 8, 3, rgb);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.Height, 8u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    QEL::DecodedImage image;
    ASSERT_EQ(QEL::ReadJPEG(file.data(), file.size(), &image), D3D_OK);
    ASSERT_EQ(image.pixels.size(), 16u * 8 * 4);
    for (int x : {0, 3, 12, 15}) {
        const uint8_t* p = &image.pixels[(4 * 16 + x) * 4];
        const uint8_t* want = &rgb[(4 * 16 + x) * 3];
        EXPECT_NEAR(p[2], want[0], 8) << x; // B, G, R, A in memory
        EXPECT_NEAR(p[1], want[1], 8) << x;
        EXPECT_NEAR(p[0], want[2], 8) << x;
        EXPECT_EQ(p[3], 255);
    }
    // A grey JPEG is refused.
    const auto grey = WriteJPEG(8, 8, 1, std::vector<uint8_t>(64, 128));
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(grey.data(), static_cast<UINT>(grey.size()), &info), D3DXERR_INVALIDDATA);
    EXPECT_EQ(QEL::ReadJPEG(grey.data(), grey.size(), &image), D3DXERR_INVALIDDATA);
}

// Runs every reader over a file; the sanitizers watch for reads past its end.
void ReadEverything(const std::vector<uint8_t>& file)
{
    // The copy has exactly the file's size, so a read past it is caught.
    auto* exact = static_cast<uint8_t*>(std::malloc(file.size() ? file.size() : 1));
    if (!file.empty())
        std::memcpy(exact, file.data(), file.size());
    D3DXIMAGE_INFO info{};
    (void)D3DXGetImageInfoFromFileInMemory(exact, static_cast<UINT>(file.size()), &info);
    QEL::DDSHeader header;
    if (QEL::ReadDDSHeader(exact, file.size(), &header) == D3D_OK)
        (void)QEL::CheckDDSData(header, file.size());
    QEL::DecodedImage image;
    (void)QEL::ReadTGA(exact, file.size(), &image);
    uint32_t w, h, c;
    (void)QEL::ReadJPEGHeader(exact, file.size(), &w, &h, &c);
    (void)QEL::ReadJPEG(exact, file.size(), &image);
    std::free(exact);
}

TEST(ImageFiles, DamagedFilesAreRefusedWithoutReadingPastTheirEnd)
{
    const auto dds = WriteDDS(DDSFile{8, 8, 4, D3DFMT_DXT5}, std::vector<uint8_t>(16 * 4 + 16 * 3, 0x33));
    DDSFile linear(8, 8, 4, D3DFMT_DXT5);
    linear.linearSize = 0x10000;
    const auto tga = WriteTGA(4, 4, 32, 10, false, {0x8F, 1, 2, 3, 4});
    std::vector<uint8_t> rgb(8 * 8 * 3, 100);
    const auto jpeg = WriteJPEG(8, 8, 3, rgb);

    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        HRESULT (*read)(const std::vector<uint8_t>&);
    };
    auto readDDS = [](const std::vector<uint8_t>& f) {
        QEL::DDSHeader header;
        const HRESULT result = QEL::ReadDDSHeader(f.data(), f.size(), &header);
        return result != D3D_OK ? result : QEL::CheckDDSData(header, f.size());
    };
    auto readTGA = [](const std::vector<uint8_t>& f) {
        QEL::DecodedImage image;
        return QEL::ReadTGA(f.data(), f.size(), &image);
    };
    auto readJPEG = [](const std::vector<uint8_t>& f) {
        QEL::DecodedImage image;
        return QEL::ReadJPEG(f.data(), f.size(), &image);
    };
    auto truncated = [](std::vector<uint8_t> f, size_t keep) {
        f.resize(keep);
        return f;
    };
    auto patched = [](std::vector<uint8_t> f, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
        return f;
    };
    const Row rows[] = {
        {"DDS without its last level", truncated(dds, dds.size() - 1), readDDS},
        {"DDS header cut short", truncated(dds, 100), readDDS},
        {"DDS with a huge width", patched(dds, 16, {0, 0, 0, 0x40}), readDDS},
        {"DDS with a zero height", patched(dds, 12, {0, 0, 0, 0}), readDDS},
        {"DDS with 1000 mip levels", patched(dds, 28, {0xE8, 0x03, 0, 0}), readDDS},
        {"DDS with an unknown code", patched(dds, 84, {'A', 'T', 'I', '2'}), readDDS},
        {"DDS with a linear size larger than the file", WriteDDS(linear, std::vector<uint8_t>(16 * 4 + 16 * 3)), readDDS},
        {"TGA run without its pixel", truncated(tga, 19), readTGA},
        {"TGA cut inside its run", truncated(tga, tga.size() - 1), readTGA},
        {"TGA whose packets end before the image is full", WriteTGA(4, 4, 32, 10, false, {0x80, 1, 2, 3, 4}), readTGA},
        {"TGA raw image cut short", truncated(WriteTGA(4, 4, 24, 2, true, std::vector<uint8_t>(48)), 40), readTGA},
        {"TGA with a negative width", patched(tga, 12, {0xFF, 0xFF}), readTGA},
        {"TGA with an ID past the end", patched(tga, 0, {200}), readTGA},
        {"TGA with a colour map", patched(tga, 1, {1}), readTGA},
        {"TGA of 16-bit pixels", patched(tga, 16, {16}), readTGA},
        {"JPEG cut in its header", truncated(jpeg, 30), readJPEG},
        {"JPEG with a segment running past the end", patched(jpeg, 4, {0xFF, 0xFF}), readJPEG},
        {"JPEG of 0 x 0 pixels", patched(jpeg, FrameOffset(jpeg) + 5, {0, 0, 0, 0}), readJPEG},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.read(row.file), D3DXERR_INVALIDDATA) << row.name;
        ReadEverything(row.file);
    }
    // Every truncation and a flipped byte at every place of each file.
    for (const auto* file : {&dds, &tga, &jpeg}) {
        for (size_t keep = 0; keep < file->size(); ++keep)
            ReadEverything(truncated(*file, keep));
        for (size_t at = 0; at < file->size(); ++at)
            ReadEverything(patched(*file, at, {static_cast<uint8_t>((*file)[at] ^ 0xA5)}));
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false; // the sanitizer reserves terabytes of shadow up front
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

enum class ChildOutcome { Refused, Accepted, OutOfMemory, GrewTooMuch, Crashed };

// Reads the file in a child process whose address space may grow by at most
// 256 MiB, and whose resident size must grow by less than 64 MiB; a reader
// that allocates what a forged header claims fails here on the allocation.
ChildOutcome ReadInAChildWithLittleMemory(HRESULT (*read)(const std::vector<uint8_t>&), const std::vector<uint8_t>& file)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (kAddressSpaceCanBeLimited) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
            const rlimit limit{now + (rlim_t{256} << 20), now + (rlim_t{256} << 20)};
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(9);
        }
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        HRESULT result = E_FAIL;
        try {
            result = read(file);
        } catch (const std::bad_alloc&) {
            _exit(static_cast<int>(ChildOutcome::OutOfMemory));
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        if (after.ru_maxrss - before.ru_maxrss >= 64 * 1024) // kilobytes
            _exit(static_cast<int>(ChildOutcome::GrewTooMuch));
        _exit(static_cast<int>(result == D3DXERR_INVALIDDATA ? ChildOutcome::Refused : ChildOutcome::Accepted));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 4)
        return ChildOutcome::Crashed;
    return static_cast<ChildOutcome>(WEXITSTATUS(status));
}

// Mutated files of each kind, each in a block of exactly its length: refused
// with the invalid-data code, or read with every pixel (every level of a DDS
// file) inside the bytes and touched.
TEST(ImageFiles, MutatedFilesAreRefusedOrReadWhole)
{
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 5);
    const std::vector<uint8_t> seeds[] = {
        WriteDDS(DDSFile{8, 8, 4, D3DFMT_DXT5}, std::vector<uint8_t>(16 * 4 + 16 * 3, 0x33)),
        WriteTGA(4, 4, 32, 10, false, {0x8F, 1, 2, 3, 4}),
        WriteTGA(4, 4, 24, 2, true, std::vector<uint8_t>(48, 9)),
        WriteJPEG(8, 8, 3, rgb),
    };
    for (size_t kind = 0; kind < std::size(seeds); ++kind) {
        int read = 0, refused = 0;
        Mutate::Mutator(seeds[kind], kind).ForEach(1200, [&](const Mutate::Copy& copy) {
            HRESULT result = D3D_OK;
            uint64_t touched = 0;
            if (kind == 0) {
                QEL::DDSHeader header;
                result = QEL::ReadDDSHeader(copy.data(), copy.size(), &header);
                if (result == D3D_OK)
                    result = QEL::CheckDDSData(header, copy.size());
                if (result == D3D_OK) {
                    uint64_t at = QEL::kDDSHeaderBytes;
                    for (uint32_t level = 0; level < header.mipCount; ++level) {
                        const uint64_t bytes = QEL::DDSLevelBytes(header, level);
                        ASSERT_LE(at + bytes, copy.size()) << copy.what();
                        for (uint64_t b = 0; b < bytes; ++b)
                            touched += copy.data()[at + b];
                        at += bytes;
                    }
                }
            } else {
                QEL::DecodedImage image;
                result = kind == 3 ? QEL::ReadJPEG(copy.data(), copy.size(), &image) : QEL::ReadTGA(copy.data(), copy.size(), &image);
                if (result == D3D_OK) {
                    ASSERT_GT(image.width * image.height, 0u) << copy.what();
                    EXPECT_GE(image.pixels.size(), size_t(image.width) * image.height) << copy.what();
                    for (const uint8_t p : image.pixels)
                        touched += p;
                }
            }
            D3DXIMAGE_INFO info {};
            (void)D3DXGetImageInfoFromFileInMemory(copy.data(), UINT(copy.size()), &info);
            if (result == D3D_OK) {
                ++read;
            } else {
                ++refused;
                EXPECT_TRUE(result == D3DXERR_INVALIDDATA || result == D3DERR_INVALIDCALL) << copy.what() << ": " << std::hex << result;
            }
            (void)touched;
        });
        EXPECT_GT(read, 0) << kind;
        EXPECT_GT(refused, 0) << kind;
    }
}

TEST(ImageFiles, ForgedImageSizesAreRefusedBeforeTheImageIsAllocated)
{
    auto readTGA = [](const std::vector<uint8_t>& f) {
        QEL::DecodedImage image;
        return QEL::ReadTGA(f.data(), f.size(), &image);
    };
    auto readJPEG = [](const std::vector<uint8_t>& f) {
        QEL::DecodedImage image;
        return QEL::ReadJPEG(f.data(), f.size(), &image);
    };
    auto withFrameSize = [](std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
        const size_t frame = FrameOffset(jpeg);
        jpeg[frame + 5] = static_cast<uint8_t>(height >> 8);
        jpeg[frame + 6] = static_cast<uint8_t>(height);
        jpeg[frame + 7] = static_cast<uint8_t>(width >> 8);
        jpeg[frame + 8] = static_cast<uint8_t>(width);
        return jpeg;
    };
    const auto jpeg = WriteJPEG(16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 90));
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        HRESULT (*read)(const std::vector<uint8_t>&);
    };
    const Row rows[] = {
        {"raw 32-bit TGA of 16384 x 16384 in 22 bytes", WriteTGA(16384, 16384, 32, 2, true, {1, 2, 3, 4}), readTGA},
        {"raw 32-bit TGA of 32767 x 32767", WriteTGA(32767, 32767, 32, 2, true, {1, 2, 3, 4}), readTGA},
        {"raw grey TGA of 16000 x 16000 with one row", WriteTGA(16000, 16000, 8, 3, true, std::vector<uint8_t>(16000, 5)), readTGA},
        {"run-length 32-bit TGA of 16384 x 16384 in one run", WriteTGA(16384, 16384, 32, 10, true, {0xFF, 1, 2, 3, 4}), readTGA},
        {"run-length grey TGA of 32767 x 32767", WriteTGA(32767, 32767, 8, 11, true, {0xFF, 9}), readTGA},
        {"run-length grey TGA of 16384 x 16384 with a thousand runs",
         WriteTGA(16384, 16384, 8, 11, true, std::vector<uint8_t>(2000, 0xFF)), readTGA},
        {"JPEG frame of 65535 x 65535", withFrameSize(jpeg, 65535, 65535), readJPEG},
        {"JPEG frame of 16384 x 16384 in a few hundred bytes", withFrameSize(jpeg, 16384, 16384), readJPEG},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadInAChildWithLittleMemory(row.read, row.file), ChildOutcome::Refused);
    }
    // The limit leaves room for images the files can hold.
    const auto held = WriteTGA(1024, 1024, 32, 2, true, std::vector<uint8_t>(size_t{1024} * 1024 * 4, 3));
    EXPECT_EQ(ReadInAChildWithLittleMemory(readTGA, held), ChildOutcome::Accepted);
    EXPECT_EQ(ReadInAChildWithLittleMemory(readJPEG, jpeg), ChildOutcome::Accepted);
}

} // namespace
