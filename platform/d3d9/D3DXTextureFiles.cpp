// Textures made from image files: 2D textures from DDS, TGA and JPEG files,
// cube textures from DDS cube maps, volume textures from DDS volumes and TGA
// images, in memory or on disk. The levels go in through the surface and
// volume loaders; missing 2D and cube levels are filtered from the last one loaded.
#include "platform/d3d9/D3DXTextureLoading.h"

#include "platform/d3d9/IDirect3DTexture_Mac.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/win32/CRuntimeFiles.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Clears the lowest set bit: 12 & 11 leaves 8, so 12 fails, while 8 & 7 leaves 0. Zero passes as
// well.
bool PowerOfTwo(UINT v) { return (v & (v - 1)) == 0; }
// Rounds up by doubling: 300 gives 512, 256 stays 256, 0 gives 1. The second condition ends the
// loop at the top bit; one more shift would make p zero, and the loop would never end.
UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// What a file gives the texture loaders: its levels' bytes, sizes and format.
struct FileLevels {
    // The defaults describe one plain 2D level. For TGA and JPEG files OpenImage leaves type,
    // depth, mipCount and compressed at these values.
    D3DXIMAGE_FILEFORMAT kind = D3DXIFF_FORCE_DWORD;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    UINT width = 0, height = 0, depth = 1, mipCount = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool compressed = false;
    UINT bytesPerPixel = 0;
    UINT linearSize = 0;
    QEL::DDSHeader header;       // DDS files
    // Points into the caller's bytes for a DDS file and into decoded for TGA and JPEG, so it is
    // good only while the input memory and this struct both live; the loaders take the struct by
    // reference.
    const BYTE* first = nullptr; // the first level's pixels
    QEL::DecodedImage decoded;   // TGA and JPEG pixels
};

// Recognises the file and reads its header (DDS, checked against the file's
// length) or its pixels (TGA, JPEG); any other kind is invalid data.
HRESULT OpenImage(const BYTE* bytes, UINT size, FileLevels* file)
{
    file->kind = QEL::RecogniseImageFile(bytes, size);
    if (file->kind == D3DXIFF_DDS) {
        QEL::DDSHeader& header = file->header;
        // The header is read before the length check, which needs its fields, and first is set
        // only when both succeed. The loaders below walk the levels without looking at the size
        // again.
        if (const HRESULT result = QEL::ReadDDSHeader(bytes, size, &header); FAILED(result))
            return result;
        if (const HRESULT result = QEL::CheckDDSData(header, size); FAILED(result))
            return result;
        // The cube test comes first, so a header answering yes to both is taken as a cube map.
        file->type = header.IsCubeMap() ? D3DRTYPE_CUBETEXTURE : header.IsVolume() ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE;
        file->width = header.width, file->height = header.height, file->mipCount = header.mipCount, file->format = header.format;
        // A volume header with depth 0 counts as one slice; the depth field is ignored for the
        // other types.
        file->depth = header.IsVolume() ? std::max(1u, header.depth) : 1;
        file->compressed = header.compressed, file->bytesPerPixel = header.bytesPerPixel, file->linearSize = header.linearSize;
        file->first = bytes + QEL::kDDSHeaderBytes;
        return D3D_OK;
    }
    if (file->kind == D3DXIFF_TGA || file->kind == D3DXIFF_JPG) {
        const HRESULT result = file->kind == D3DXIFF_TGA ? QEL::ReadTGA(bytes, size, &file->decoded) : QEL::ReadJPEG(bytes, size, &file->decoded);
        if (FAILED(result))
            return result;
        file->width = file->decoded.width, file->height = file->decoded.height, file->format = file->decoded.format;
        file->bytesPerPixel = QEL::BytesPerPixel(file->format);
        file->first = file->decoded.pixels.data();
        return D3D_OK;
    }
    return D3DXERR_INVALIDDATA;
}

// Bytes of one file level (one face or every slice) and of one of its rows.
uint64_t LevelBytes(const FileLevels& file, UINT level)
{
    // The other kinds have a single level, so level is ignored for them, and their product is
    // widened to 64 bits before multiplying.
    if (file.kind == D3DXIFF_DDS)
        return QEL::DDSLevelBytes(file.header, level);
    return uint64_t{file.width} * file.height * file.bytesPerPixel;
}

UINT LevelPitch(const FileLevels& file, UINT width)
{
    // Compressed rows are counted in blocks of four pixels, a partial one included: width 10 makes
    // 3 blocks, 24 bytes for DXT1 and 48 for the others. Plain rows have no padding: width 10 at 4
    // bytes a pixel is 40.
    return file.compressed ? ((width + 3) / 4) * (file.format == D3DFMT_DXT1 ? 8 : 16) : width * file.bytesPerPixel;
}

// The file's levels left after skipping the top ones (bits 26 to 30 of the mip
// filter, DDS files only) and the size of the first of them; a skip reaching
// past the file's last level skips nothing.
struct TopLevel {
    UINT skip, width, height, depth;
};
TopLevel SkipTopLevels(const FileLevels& file, DWORD mipFilter)
{
    // A mip filter of 0x08000000 has 2 in these bits: a 256 x 64 file with 9 levels then starts at
    // its 64 x 16 level. D3DX_DEFAULT has all the bits set and asks for 31, more levels than
    // ordinary files have, so it skips nothing.
    UINT skip = file.kind == D3DXIFF_DDS ? (mipFilter >> 26) & 0x1F : 0;
    if (skip >= file.mipCount)
        skip = 0;
    // A narrow side runs out before the other: 4 >> 3 is 0, which is raised to 1.
    return {skip, std::max(1u, file.width >> skip), std::max(1u, file.height >> skip), std::max(1u, file.depth >> skip)};
}

// Loads the file levels of one face (starting at *data, which is moved past
// every file level of the face) into texture levels 0 to levels - 1, the
// requested size halving per level.
HRESULT LoadFaceLevels(const FileLevels& file, const BYTE** data, UINT skip, UINT levels, UINT width, UINT height, DWORD filter,
                       D3DCOLOR colorKey, const std::function<HRESULT(UINT, IDirect3DSurface9**)>& surfaceAt, UINT* loaded)
{
    HRESULT result = D3D_OK;
    UINT fileWidth = file.width, fileHeight = file.height;
    *loaded = 0;
    // Runs over every file level, even after a failure or past the last level wanted, because the
    // next cube face begins only after all of them. With 9 file levels, skip 1 and 4 texture
    // levels, file levels 1 to 4 are loaded, while 0 and 5 to 8 are only stepped over.
    for (UINT i = 0; i < file.mipCount; ++i) {
        if (SUCCEEDED(result) && i >= skip && i < levels + skip) {
            IDirect3DSurface9* surface = nullptr;
            result = surfaceAt(i - skip, &surface);
            if (SUCCEEDED(result)) {
                // The two rectangles differ when the caller asked for another size than the
                // file's; the surface loader then scales this level.
                const RECT destRect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
                const RECT srcRect{0, 0, static_cast<LONG>(fileWidth), static_cast<LONG>(fileHeight)};
                result = D3DXLoadSurfaceFromMemory(surface, nullptr, &destRect, *data, file.format, LevelPitch(file, fileWidth), nullptr,
                                                   &srcRect, filter, colorKey);
                surface->Release();
                ++*loaded;
            }
            // Not halved for skipped levels, since width and height start as the size of texture
            // level 0. The file's own size below is halved every time round.
            width = QEL::HalvedEdge(width), height = QEL::HalvedEdge(height);
        }
        *data += LevelBytes(file, i);
        fileWidth = QEL::HalvedEdge(fileWidth), fileHeight = QEL::HalvedEdge(fileHeight);
    }
    return result;
}

// All three special values mean the image's own size here; an explicit size is used as given,
// without rounding.
UINT Requested(UINT asked, UINT image) { return asked == 0 || asked == D3DX_DEFAULT || asked == D3DX_DEFAULT_NONPOW2 ? image : asked; }

// Opens the file read-only, maps it whole and hands the mapping to load; D3DERR_NOTFOUND when it cannot be read.
HRESULT WithMappedFile(const char* path, const std::function<HRESULT(const void*, UINT)>& load)
{
    if (!path)
        return D3DERR_INVALIDCALL;
    struct stat status {};
    // An empty file is refused because mmap rejects a zero length, and one whose size needs more
    // than 32 bits because the size is handed on as a UINT.
    if (QEL::_stat(path, &status) != 0 || status.st_size <= 0 || static_cast<uint64_t>(status.st_size) > 0xFFFFFFFFu)
        return D3DERR_NOTFOUND;
    const int descriptor = QEL::_open(path, O_RDONLY);
    if (descriptor < 0)
        return D3DERR_NOTFOUND;
    const auto length = static_cast<size_t>(status.st_size);
    // The mapping is read-only and lasts only for the call to load, so load must finish with the
    // bytes before it returns and keep no pointer to them.
    void* mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, 0);
    HRESULT result = D3DERR_NOTFOUND;
    if (mapping != MAP_FAILED) {
        result = load(mapping, static_cast<UINT>(length));
        munmap(mapping, length);
    }
    // Reached after a failed mapping too, so the descriptor is closed either way.
    close(descriptor);
    return result;
}

// Filters the levels the file did not have and hands the texture over; on failure it is released.
template <typename Texture>
HRESULT HandOver(Texture* made, HRESULT result, UINT loaded, UINT levels, DWORD mipFilter, Texture** out)
{
    // With 3 of 9 levels loaded, level 2 is the source and levels 3 to 8 are filtered from it.
    // loaded must be above 0, or loaded - 1 would wrap round to the largest UINT.
    if (SUCCEEDED(result) && loaded < levels && loaded > 0)
        result = D3DXFilterTexture(made, nullptr, loaded - 1, mipFilter);
    // made carries the reference from its creation: it is released here when loading or filtering
    // failed, else it passes to the caller. *out is written only on success.
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *out = made;
    return D3D_OK;
}

HRESULT CreateCubeFromFile(IDirect3DDevice9* device, FileLevels& file, UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                           IDirect3DCubeTexture9** cubeTexture)
{
    if (file.kind != D3DXIFF_DDS || file.type != D3DRTYPE_CUBETEXTURE)
        return D3DXERR_INVALIDDATA;
    const auto [skip, edge, edgeHeight, edgeDepth] = SkipTopLevels(file, mipFilter);
    // Clears bits 26 to 30, the skip count just used, and leaves the other bits for HandOver.
    mipFilter &= 0x83FFFFFF;
    // Filled before the texture is created, so it is set even if a later step fails, and with the
    // size of the file's top level, not of the first level left after the skip.
    if (srcInfo)
        *srcInfo = D3DXIMAGE_INFO{file.width, file.width, file.depth, file.mipCount, file.format, D3DRTYPE_CUBETEXTURE, D3DXIFF_DDS};
    const UINT cubeEdge = Requested(size, edge);
    // D3DX_FROM_FILE takes the levels the file has after the skip, so none are left to filter. 0
    // and D3DX_DEFAULT ask for the full chain, whose missing lower levels HandOver fills in.
    UINT levels = mipLevels;
    if (mipLevels == D3DX_FROM_FILE)
        levels = file.mipCount - skip;
    else if (mipLevels == 0 || mipLevels == D3DX_DEFAULT)
        levels = FullMipChain(cubeEdge, cubeEdge);
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
        format = file.format;
    IDirect3DCubeTexture9* made = nullptr;
    if (const HRESULT result = device->CreateCubeTexture(cubeEdge, levels, usage, format, pool, &made, nullptr); FAILED(result))
        return result;
    // Bounded by the count the texture reports, so the loads ask for no level beyond its chain.
    levels = std::min<UINT>(levels, made->GetLevelCount());
    // The file holds every level of face 0, then every level of face 1, and so on.
    HRESULT result = D3D_OK;
    // One pointer runs through all six faces; each LoadFaceLevels call leaves it at the start of
    // the next face.
    const BYTE* data = file.first;
    UINT loaded = 0;
    for (UINT face = 0; face < 6 && SUCCEEDED(result); ++face) {
        result = LoadFaceLevels(
            file, &data, skip, levels, cubeEdge, cubeEdge, filter, colorKey,
            [&](UINT level, IDirect3DSurface9** surface) { return made->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, surface); },
            &loaded);
    }
    // loaded is reset for each face and holds the last one's count here. The faces share skip,
    // levels and mipCount, so on success their counts agree.
    return HandOver(made, result, loaded, levels, mipFilter, cubeTexture);
}

HRESULT CreateVolumeFromFile(IDirect3DDevice9* device, FileLevels& file, UINT width, UINT height, UINT depth, UINT mipLevels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                             IDirect3DVolumeTexture9** volumeTexture)
{
    // A plain 2D DDS file is accepted as a volume of one slice; cube maps and JPEG files are
    // refused.
    const bool volumeFile = file.kind == D3DXIFF_TGA || (file.kind == D3DXIFF_DDS && file.type != D3DRTYPE_CUBETEXTURE);
    if (!volumeFile)
        return D3DXERR_INVALIDDATA;
    const auto [skip, imageWidth, imageHeight, imageDepth] = SkipTopLevels(file, mipFilter);
    if (srcInfo)
        *srcInfo = D3DXIMAGE_INFO{file.width, file.height, file.depth, file.mipCount, file.format, D3DRTYPE_VOLUMETEXTURE, file.kind};
    // Devices that want powers of two get the image's size rounded up when the caller leaves the size to the file.
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    const bool powersOfTwo = (caps.TextureCaps & 0x102) != 0;
    // With powersOfTwo set, a size left open for an image 100 wide becomes 128.
    // D3DX_DEFAULT_NONPOW2 keeps 100, and an explicit size is never rounded.
    auto requested = [&](UINT asked, UINT image) {
        if (asked == 0 || asked == D3DX_DEFAULT)
            return powersOfTwo ? NextPowerOfTwo(image) : image;
        return asked == D3DX_DEFAULT_NONPOW2 ? image : asked;
    };
    UINT volWidth = requested(width, imageWidth), volHeight = requested(height, imageHeight), volDepth = requested(depth, imageDepth);
    UINT levels = mipLevels;
    if (mipLevels == D3DX_FROM_FILE)
        levels = file.kind == D3DXIFF_DDS ? file.mipCount - skip : 1;
    else if (mipLevels == 0 || mipLevels == D3DX_DEFAULT)
        levels = FullMipChain(imageWidth, imageHeight, imageDepth);
    // One side that is not a power of two limits the volume to a single level, whatever was asked
    // and however many the file has.
    if (!PowerOfTwo(volWidth) || !PowerOfTwo(volHeight) || !PowerOfTwo(volDepth))
        levels = 1;
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
        format = file.format;
    IDirect3DVolumeTexture9* made = nullptr;
    if (const HRESULT result = device->CreateVolumeTexture(volWidth, volHeight, volDepth, levels, usage, format, pool, &made, nullptr);
        FAILED(result))
        return result;
    levels = std::min<UINT>(levels, made->GetLevelCount());
    HRESULT result = D3D_OK;
    const BYTE* data = file.first;
    UINT fileWidth = file.width, fileHeight = file.height, fileDepth = file.depth;
    // Unlike the face loader, this walk may stop at the first failure or after the last wanted
    // level, as nothing behind it is read.
    for (UINT i = 0; i < file.mipCount && i < levels + skip && SUCCEEDED(result); ++i) {
        if (i >= skip) {
            IDirect3DVolume9* volume = nullptr;
            result = made->GetVolumeLevel(i - skip, &volume);
            if (SUCCEEDED(result)) {
                // For an uncompressed level of 32 x 16 at 4 bytes a pixel the row pitch is 128 and
                // the slice pitch 128 * 16 = 2048.
                const UINT rowPitch = LevelPitch(file, fileWidth);
                const UINT rows = file.compressed ? (fileHeight + 3) / 4 : fileHeight;
                // D3DBOX lists left, top, right, bottom, front, back, so the depth range comes
                // last.
                const D3DBOX destBox{0, 0, volWidth, volHeight, 0, volDepth};
                const D3DBOX srcBox{0, 0, fileWidth, fileHeight, 0, fileDepth};
                result = D3DXLoadVolumeFromMemory(volume, nullptr, &destBox, data, file.format, rowPitch, rowPitch * rows, nullptr, &srcBox,
                                                  filter, colorKey);
                volume->Release();
            }
            volWidth = QEL::HalvedEdge(volWidth), volHeight = QEL::HalvedEdge(volHeight), volDepth = QEL::HalvedEdge(volDepth);
        }
        data += LevelBytes(file, i);
        fileWidth = QEL::HalvedEdge(fileWidth), fileHeight = QEL::HalvedEdge(fileHeight), fileDepth = QEL::HalvedEdge(fileDepth);
    }
    // Passing levels as the loaded count too makes HandOver's filter test false; D3DXFilterTexture
    // would refuse a volume texture.
    return HandOver(made, result, levels, levels, 0, volumeTexture); // volumes get no filtered levels
}

} // namespace

// Finds out what the file holds, then makes and fills a 2D texture or leaves the work to the cube
// or volume path. The palette is ignored. The levels are loaded before it returns, so data is
// needed only during the call.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** texture)
{
    if (!device || !data || !texture)
        return D3DERR_INVALIDCALL;
    FileLevels file;
    if (const HRESULT result = OpenImage(static_cast<const BYTE*>(data), size, &file); FAILED(result))
        return result;
    if (file.type != D3DRTYPE_TEXTURE) {
        // A cube map or a volume is made by its own loader; the caller receives
        // its base-texture interface in the texture slot and must look at its
        // type before using it as anything more than a base texture.
        IDirect3DBaseTexture9* made = nullptr;
        HRESULT result = D3D_OK;
        if (file.type == D3DRTYPE_CUBETEXTURE) {
            IDirect3DCubeTexture9* cube = nullptr;
            // width serves as the cube's edge; height plays no part.
            result = CreateCubeFromFile(device, file, width, mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo, &cube);
            made = cube;
        } else {
            IDirect3DVolumeTexture9* volume = nullptr;
            // There is no depth parameter to pass on, so D3DX_DEFAULT takes the depth from the
            // file.
            result = CreateVolumeFromFile(device, file, width, height, D3DX_DEFAULT, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                                          srcInfo, &volume);
            made = volume;
        }
        if (FAILED(result))
            return result;
        // The base interface takes its own reference before the one from creation is dropped, so
        // the texture survives the Release and the caller ends up with one reference.
        IDirect3DBaseTexture9* base = nullptr;
        made->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base));
        made->Release();
        *texture = reinterpret_cast<IDirect3DTexture9*>(base);
        return D3D_OK;
    }
    const auto [skip, imageWidth, imageHeight, imageDepth] = SkipTopLevels(file, mipFilter);
    mipFilter &= 0x83FFFFFF;
    if (srcInfo)
        *srcInfo = D3DXIMAGE_INFO{file.width, file.height, 1, file.mipCount, file.format, D3DRTYPE_TEXTURE, file.kind};
    const UINT texWidth = Requested(width, imageWidth), texHeight = Requested(height, imageHeight);
    UINT levels = mipLevels;
    if (mipLevels == D3DX_FROM_FILE)
        levels = file.kind == D3DXIFF_DDS ? file.mipCount - skip : 1;
    else if (mipLevels == 0 || mipLevels == D3DX_DEFAULT)
        levels = FullMipChain(texWidth, texHeight);
    // A 300 x 256 texture gets one level even if the file has more or the caller asked for more,
    // so nothing is filtered afterwards.
    if (!PowerOfTwo(texWidth) || !PowerOfTwo(texHeight))
        levels = 1;
    // With no format requested the file's is kept, except that DXT2 becomes A8R8G8B8; the formats
    // then differ, and the surface loader has to convert instead of copying blocks.
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
        format = file.format == D3DFMT_DXT2 ? D3DFMT_A8R8G8B8 : file.format;
    IDirect3DTexture9* made = nullptr;
    if (const HRESULT result = device->CreateTexture(texWidth, texHeight, levels, usage, format, pool, &made, nullptr); FAILED(result))
        return result;
    levels = std::min<UINT>(levels, made->GetLevelCount());
    const BYTE* level = file.first;
    UINT loaded = 0;
    // There is only one face, so where level ends up does not matter; loaded tells HandOver which
    // level to filter the rest from.
    HRESULT result = LoadFaceLevels(
        file, &level, skip, levels, texWidth, texHeight, filter, colorKey,
        [&](UINT index, IDirect3DSurface9** surface) { return made->GetSurfaceLevel(index, surface); }, &loaded);
    return HandOver(made, result, loaded, levels, mipFilter, texture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT edge, UINT mipLevels,
                                                DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** cubeTexture)
{
    if (!device || !data || !cubeTexture)
        return D3DERR_INVALIDCALL;
    FileLevels file;
    if (const HRESULT result = OpenImage(static_cast<const BYTE*>(data), size, &file); FAILED(result))
        return result;
    // An image that opens without error but is not a DDS cube map is turned down in here with
    // D3DXERR_INVALIDDATA.
    return CreateCubeFromFile(device, file, edge, mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo, cubeTexture);
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                                                  UINT depth, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                  DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                  IDirect3DVolumeTexture9** volumeTexture)
{
    if (!device || !data || !volumeTexture)
        return D3DERR_INVALIDCALL;
    // Has to outlive the loading below, as the pixels decoded from a TGA file live inside it.
    FileLevels file;
    if (const HRESULT result = OpenImage(static_cast<const BYTE*>(data), size, &file); FAILED(result))
        return result;
    return CreateVolumeFromFile(device, file, width, height, depth, mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                volumeTexture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette, IDirect3DTexture9** texture)
{
    // Capturing by reference works because WithMappedFile calls the lambda before it returns.
    // device and texture are checked only in the in-memory call, so a missing file is reported
    // first, as D3DERR_NOTFOUND.
    return WithMappedFile(path, [&](const void* data, UINT size) {
        return D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, mipLevels, usage, format, pool, filter, mipFilter,
                                                   colorKey, srcInfo, palette, texture);
    });
}

HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT edge, UINT mipLevels, DWORD usage,
                                         D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                         D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette, IDirect3DCubeTexture9** cubeTexture)
{
    // The lambda's result becomes the function's, so a readable file of the wrong kind gives the
    // in-memory loader's error, not D3DERR_NOTFOUND.
    return WithMappedFile(path, [&](const void* data, UINT size) {
        return D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, edge, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                                                       srcInfo, palette, cubeTexture);
    });
}

HRESULT D3DXCreateVolumeTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height, UINT depth,
                                           UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                           D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                           IDirect3DVolumeTexture9** volumeTexture)
{
    // The volume's levels are copied out of the mapping inside this call, so the texture does not
    // depend on the file afterwards.
    return WithMappedFile(path, [&](const void* data, UINT size) {
        return D3DXCreateVolumeTextureFromFileInMemoryEx(device, data, size, width, height, depth, mipLevels, usage, format, pool, filter,
                                                         mipFilter, colorKey, srcInfo, palette, volumeTexture);
    });
}
