// Image files held in memory: recognising their kind, the header of a DDS
// file, and the decoding of TGA and JPEG files into pixels. Every reader
// checks each size, count and offset against the bytes it was given and
// refuses a bad file with D3DXERR_INVALIDDATA and a message on stderr.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_FORCE_DWORD = 0x7FFFFFFF,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Fills info from the file's header: D3DERR_INVALIDCALL for null arguments
// and for kinds that are recognised but not read (BMP, PNG, PPM, unknown).
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);
// Not supported for files on disk: always D3DERR_INVALIDCALL, and info is
// left as it was (the in-memory form above reads the same headers).
HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info);

namespace QEL {

D3DXIMAGE_FILEFORMAT RecogniseImageFile(const uint8_t* data, size_t size);

constexpr uint32_t kDDSCaps2CubeMap = 0x200;
constexpr uint32_t kDDSCaps2Volume = 0x200000;
constexpr size_t kDDSHeaderBytes = 128; // the magic and the 124-byte header

struct DDSHeader {
    uint32_t width = 0, height = 0, depth = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t bytesPerPixel = 0;
    uint32_t mipCount = 1;
    bool compressed = false;
    uint32_t linearSize = 0;
    uint32_t caps[4] = {};
    bool IsCubeMap() const { return (caps[1] & kDDSCaps2CubeMap) != 0; }
    bool IsVolume() const { return (caps[1] & kDDSCaps2Volume) != 0; }
};

// Reads the magic and header (either byte order); the pixels begin at kDDSHeaderBytes.
HRESULT ReadDDSHeader(const uint8_t* data, size_t size, DDSHeader* header);
// Bytes of one file level (one face, every slice) as the loaders step over them.
uint64_t DDSLevelBytes(const DDSHeader& header, uint32_t level);
// D3D_OK when the file holds every level of every face (six for a cube map) it declares.
HRESULT CheckDDSData(const DDSHeader& header, size_t size);

struct DecodedImage {
    uint32_t width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<uint8_t> pixels; // rows top to bottom, tightly packed
};

HRESULT ReadTGA(const uint8_t* data, size_t size, DecodedImage* image);
// The first baseline frame's size and component count; false when the walk fails.
bool ReadJPEGHeader(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint32_t* components);
HRESULT ReadJPEG(const uint8_t* data, size_t size, DecodedImage* image); // A8R8G8B8

} // namespace QEL
